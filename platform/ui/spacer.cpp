#include "platform/ui/element.h"
#include "platform/ui/node.h"

#include <algorithm>

namespace kavro::ui {

namespace {

constexpr double defaultMinLength = 8;

// Grows along its stack's axis and has no breadth across it; outside a stack it takes
// whatever room it is offered.
class SpacerNode final : public Node {
  public:
    explicit SpacerNode(std::optional<double> minLength)
        : minLength_(minLength.value_or(defaultMinLength)) {}

    void place(const QRectF& bounds, const ProposedSize&, const Environment&, LayoutContext&,
               LaidOutNode& out) const override {
        out.kind = NodeKind::spacer;
        out.frame = bounds;
    }

    int layoutPriority() const override { return -1; }

  protected:
    Fit computeFit(const ProposedSize& proposal, const Environment& environment,
                   LayoutContext&) const override {
        const auto grow = [this](std::optional<double> offer) {
            return offer ? std::max(minLength_, *offer) : minLength_;
        };
        QSizeF size;
        if (!environment.stackAxis)
            size = QSizeF(grow(proposal.width), grow(proposal.height));
        else if (*environment.stackAxis == Axis::horizontal)
            size = QSizeF(grow(proposal.width), 0);
        else
            size = QSizeF(0, grow(proposal.height));
        return {size, size.height()};
    }

  private:
    double minLength_;
};

}  // namespace

Element spacer(std::optional<double> minLength) {
    return Element(std::make_shared<SpacerNode>(minLength));
}

}  // namespace kavro::ui
