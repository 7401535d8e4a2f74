#include "platform/ui/element.h"
#include "platform/ui/node.h"

namespace kavro::ui {

namespace {

// A layer behind or in front of its child. The child alone decides the size; the layer is
// offered exactly that size and aligned on it.
class LayerNode final : public Node {
  public:
    enum class Side { behind, inFront };

    LayerNode(Element child, Element layer, Alignment alignment, Side side)
        : child_(std::move(child)), layer_(std::move(layer)), alignment_(alignment), side_(side) {}

    void place(const QRectF& bounds, const ProposedSize& proposal, const Environment& environment,
               LayoutContext& context, LaidOutNode& out) const override {
        out.kind = side_ == Side::behind ? NodeKind::background : NodeKind::overlay;
        out.frame = bounds;
        Environment layerEnvironment = environment;
        layerEnvironment.stackAxis.reset();
        const ProposedSize layerOffer = ProposedSize::of(bounds.size());
        const Fit layer = layer_.node().fit(layerOffer, layerEnvironment, context);
        const QRectF layerBounds(
            QPointF(bounds.left() +
                        alignedOffset(alignment_.horizontal, bounds.width(), layer.size.width()),
                    bounds.top() +
                        alignedOffset(alignment_.vertical, bounds.height(), layer.size.height())),
            layer.size);
        const auto placeLayer = [&] {
            layer_.node().place(layerBounds, layerOffer, layerEnvironment, context,
                                out.children.emplace_back());
        };
        if (side_ == Side::behind) placeLayer();
        child_.node().place(bounds, proposal, environment, context, out.children.emplace_back());
        if (side_ == Side::inFront) placeLayer();
    }

  protected:
    Fit computeFit(const ProposedSize& proposal, const Environment& environment,
                   LayoutContext& context) const override {
        return child_.node().fit(proposal, environment, context);
    }

  private:
    Element child_;
    Element layer_;
    Alignment alignment_;
    Side side_;
};

}  // namespace

Decorator background(Element layer, Alignment alignment) {
    return Decorator([layer, alignment](Element element) {
        return Element(std::make_shared<LayerNode>(std::move(element), layer, alignment,
                                                   LayerNode::Side::behind));
    });
}

Decorator overlay(Element layer, Alignment alignment) {
    return Decorator([layer, alignment](Element element) {
        return Element(std::make_shared<LayerNode>(std::move(element), layer, alignment,
                                                   LayerNode::Side::inFront));
    });
}

}  // namespace kavro::ui
