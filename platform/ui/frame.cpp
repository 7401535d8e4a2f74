#include "platform/ui/element.h"
#include "platform/ui/node.h"

#include <algorithm>

namespace kavro::ui {

namespace {

QPointF alignedOrigin(const QRectF& bounds, QSizeF child, Alignment alignment) {
    return {bounds.left() + alignedOffset(alignment.horizontal, bounds.width(), child.width()),
            bounds.top() + alignedOffset(alignment.vertical, bounds.height(), child.height())};
}

// The child of a frame is placed in it by the frame's alignment; its baseline follows.
double alignedBaseline(QSizeF frame, const Fit& child, Alignment alignment) {
    return alignedOffset(alignment.vertical, frame.height(), child.size.height()) + child.baseline;
}

// A frame proposes its own lengths where it has them and keeps the parent's offer elsewhere;
// its size is its own lengths, or the child's.
class FixedFrameNode final : public Node {
  public:
    FixedFrameNode(Element child, FixedFrame frame) : child_(std::move(child)), frame_(frame) {}

    void place(const QRectF& bounds, const ProposedSize& proposal, const Environment& environment,
               LayoutContext& context, LaidOutNode& out) const override {
        out.kind = NodeKind::frame;
        out.frame = bounds;
        const ProposedSize offer = childProposal(proposal);
        const Fit child = child_.node().fit(offer, environment, context);
        child_.node().place(QRectF(alignedOrigin(bounds, child.size, frame_.alignment), child.size),
                            offer, environment, context, out.children.emplace_back());
    }

  protected:
    Fit computeFit(const ProposedSize& proposal, const Environment& environment,
                   LayoutContext& context) const override {
        const Fit child = child_.node().fit(childProposal(proposal), environment, context);
        const QSizeF size(frame_.width.value_or(child.size.width()),
                          frame_.height.value_or(child.size.height()));
        return {size, alignedBaseline(size, child, frame_.alignment)};
    }

  private:
    ProposedSize childProposal(const ProposedSize& proposal) const {
        return {frame_.width ? frame_.width : proposal.width,
                frame_.height ? frame_.height : proposal.height};
    }

    Element child_;
    FixedFrame frame_;
};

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

class FlexibleFrameNode final : public Node {
  public:
    FlexibleFrameNode(Element child, FlexibleFrame frame)
        : child_(std::move(child)), frame_(frame) {}

    void place(const QRectF& bounds, const ProposedSize& proposal, const Environment& environment,
               LayoutContext& context, LaidOutNode& out) const override {
        out.kind = NodeKind::frame;
        out.frame = bounds;
        const ProposedSize offer = childProposal(proposal);
        const Fit child = child_.node().fit(offer, environment, context);
        child_.node().place(QRectF(alignedOrigin(bounds, child.size, frame_.alignment), child.size),
                            offer, environment, context, out.children.emplace_back());
    }

  protected:
    Fit computeFit(const ProposedSize& proposal, const Environment& environment,
                   LayoutContext& context) const override {
        const ProposedSize offer = childProposal(proposal);
        const Fit child = child_.node().fit(offer, environment, context);
        const QSizeF size(boundedLength(child.size.width(), offer.width, horizontal()),
                          boundedLength(child.size.height(), offer.height, vertical()));
        return {size, alignedBaseline(size, child, frame_.alignment)};
    }

  private:
    Bounds horizontal() const { return {frame_.minWidth, frame_.idealWidth, frame_.maxWidth}; }
    Bounds vertical() const { return {frame_.minHeight, frame_.idealHeight, frame_.maxHeight}; }

    ProposedSize childProposal(const ProposedSize& proposal) const {
        return {boundedOffer(proposal.width, horizontal()),
                boundedOffer(proposal.height, vertical())};
    }

    Element child_;
    FlexibleFrame frame_;
};

}  // namespace

Decorator frame(FixedFrame frame) {
    return Decorator([frame](Element element) {
        return Element(std::make_shared<FixedFrameNode>(std::move(element), frame));
    });
}

Decorator frame(FlexibleFrame frame) {
    return Decorator([frame](Element element) {
        return Element(std::make_shared<FlexibleFrameNode>(std::move(element), frame));
    });
}

}  // namespace kavro::ui
