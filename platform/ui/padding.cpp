#include "platform/ui/element.h"
#include "platform/ui/node.h"

#include <algorithm>

namespace kavro::ui {

namespace {

std::optional<double> inset(std::optional<double> offer, double amount) {
    if (!offer) return std::nullopt;
    return std::max(0.0, *offer - amount);
}

// Offers the child the room less the insets and adds them back around the child's choice.
class PaddingNode final : public Node {
  public:
    PaddingNode(Element child, EdgeInsets insets) : child_(std::move(child)), insets_(insets) {}

    void place(const QRectF& bounds, const ProposedSize& proposal, const Environment& environment,
               LayoutContext& context, LaidOutNode& out) const override {
        out.kind = NodeKind::padding;
        out.frame = bounds;
        const ProposedSize offer = childProposal(proposal);
        const Fit child = child_.node().fit(offer, environment, context);
        child_.node().place(
            QRectF(QPointF(bounds.left() + insets_.leading, bounds.top() + insets_.top),
                   child.size),
            offer, environment, context, out.children.emplace_back());
    }

  protected:
    Fit computeFit(const ProposedSize& proposal, const Environment& environment,
                   LayoutContext& context) const override {
        const Fit child = child_.node().fit(childProposal(proposal), environment, context);
        return {QSizeF(child.size.width() + insets_.leading + insets_.trailing,
                       child.size.height() + insets_.top + insets_.bottom),
                insets_.top + child.baseline};
    }

  private:
    ProposedSize childProposal(const ProposedSize& proposal) const {
        return {inset(proposal.width, insets_.leading + insets_.trailing),
                inset(proposal.height, insets_.top + insets_.bottom)};
    }

    Element child_;
    EdgeInsets insets_;
};

}  // namespace

Decorator padding(EdgeInsets insets) {
    return Decorator([insets](Element element) {
        return Element(std::make_shared<PaddingNode>(std::move(element), insets));
    });
}

Decorator padding(double length) {
    return padding(EdgeInsets::all(length));
}

Decorator padding(unsigned edges, double length) {
    return padding(EdgeInsets::edges(edges, length));
}

}  // namespace kavro::ui
