#include "platform/ui/element.h"
#include "platform/ui/node.h"

#include <algorithm>
#include <variant>

namespace kavro::ui {

namespace {

struct Bounds {
    std::optional<double> minimum;
    std::optional<double> ideal;
    std::optional<double> maximum;
};

// The offer passed on along one axis: the parent's (or the ideal length when the parent asks
// for the ideal), kept within the bounds.
std::optional<double> boundedOffer(std::optional<double> offer, const Bounds& bounds) {
    std::optional<double> result = offer ? offer : bounds.ideal;
    if (!result) return std::nullopt;
    if (bounds.minimum && *bounds.minimum > *result) result = bounds.minimum;
    if (bounds.maximum && *bounds.maximum < *result) result = bounds.maximum;
    return result;
}

// The frame's length along one axis: the child's length, raised towards the offer by a
// minimum and stretched towards it by a maximum, within the bounds. So a maximum of infinity
// takes the whole offer, and with no offer the child's length stands within the bounds.
double boundedLength(double child, std::optional<double> offer, const Bounds& bounds) {
    const double reference = offer.value_or(child);
    double length = child;
    if (bounds.minimum) length = std::max(*bounds.minimum, std::min(length, reference));
    if (bounds.maximum) length = std::min(*bounds.maximum, std::max(length, reference));
    return length;
}

// A fixed frame proposes its own lengths where it has them and keeps the parent's offer
// elsewhere; its size is its own lengths, or the child's. A flexible frame keeps the offer
// within its bounds and sizes itself by boundedLength. Either way the child is placed in it
// by the frame's alignment.
class FrameNode final : public Node {
  public:
    using Sizing = std::variant<FixedFrame, FlexibleFrame>;

    FrameNode(Element child, Sizing sizing) : child_(std::move(child)), sizing_(sizing) {}

    void place(const QRectF& bounds, const ProposedSize& proposal, const Environment& environment,
               LayoutContext& context, LaidOutNode& out) const override {
        out.kind = NodeKind::frame;
        out.frame = bounds;
        const ProposedSize offer = childProposal(proposal);
        const QSizeF child = child_.node().fit(offer, environment, context).size;
        const Alignment alignment = this->alignment();
        const QPointF origin(
            bounds.left() + alignedOffset(alignment.horizontal, bounds.width(), child.width()),
            bounds.top() + alignedOffset(alignment.vertical, bounds.height(), child.height()));
        child_.node().place(QRectF(origin, child), offer, environment, context,
                            out.children.emplace_back());
    }

  protected:
    Fit computeFit(const ProposedSize& proposal, const Environment& environment,
                   LayoutContext& context) const override {
        const ProposedSize offer = childProposal(proposal);
        const Fit child = child_.node().fit(offer, environment, context);
        QSizeF size;
        if (const auto* fixed = std::get_if<FixedFrame>(&sizing_)) {
            size = QSizeF(fixed->width.value_or(child.size.width()),
                          fixed->height.value_or(child.size.height()));
        } else {
            size = QSizeF(boundedLength(child.size.width(), offer.width, horizontal()),
                          boundedLength(child.size.height(), offer.height, vertical()));
        }
        return {size, alignedOffset(alignment().vertical, size.height(), child.size.height()) +
                          child.baseline};
    }

  private:
    Alignment alignment() const {
        return std::visit([](const auto& sizing) { return sizing.alignment; }, sizing_);
    }

    Bounds horizontal() const {
        const auto& sizing = std::get<FlexibleFrame>(sizing_);
        return {sizing.minWidth, sizing.idealWidth, sizing.maxWidth};
    }

    Bounds vertical() const {
        const auto& sizing = std::get<FlexibleFrame>(sizing_);
        return {sizing.minHeight, sizing.idealHeight, sizing.maxHeight};
    }

    ProposedSize childProposal(const ProposedSize& proposal) const {
        if (const auto* fixed = std::get_if<FixedFrame>(&sizing_)) {
            return {fixed->width ? fixed->width : proposal.width,
                    fixed->height ? fixed->height : proposal.height};
        }
        return {boundedOffer(proposal.width, horizontal()),
                boundedOffer(proposal.height, vertical())};
    }

    Element child_;
    Sizing sizing_;
};

Decorator framed(FrameNode::Sizing sizing) {
    return Decorator([sizing](Element element) {
        return Element(std::make_shared<FrameNode>(std::move(element), sizing));
    });
}

}  // namespace

Decorator frame(FixedFrame frame) {
    return framed(frame);
}

Decorator frame(FlexibleFrame frame) {
    return framed(frame);
}

}  // namespace kavro::ui
