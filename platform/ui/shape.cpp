#include "platform/ui/element.h"
#include "platform/ui/node.h"

#include <stdexcept>

namespace kavro::ui {

namespace {

// A shape with no proposal takes this side; otherwise it takes all the room it is offered.
constexpr double idealShapeSide = 10;

class ShapeNode final : public Node {
  public:
    ShapeNode(NodeKind kind, ShapeContent content) : kind_(kind), content_(std::move(content)) {}

    ShapeNode withFill(Color color) const {
        ShapeNode copy = *this;
        copy.content_.fill = std::move(color);
        return copy;
    }

    ShapeNode withStroke(Color color, double lineWidth) const {
        ShapeNode copy = *this;
        copy.content_.stroke = std::move(color);
        copy.content_.strokeWidth = lineWidth;
        return copy;
    }

    void place(const QRectF& bounds, const ProposedSize&, const Environment& environment,
               LayoutContext&, LaidOutNode& out) const override {
        out.kind = kind_;
        out.frame = bounds;
        ShapeContent content = content_;
        if (!content.fill && !content.gradient && !content.stroke)
            content.fill = environment.foreground;
        out.content = std::move(content);
    }

  protected:
    Fit computeFit(const ProposedSize& proposal, const Environment&,
                   LayoutContext&) const override {
        const QSizeF size(proposal.width.value_or(idealShapeSide),
                          proposal.height.value_or(idealShapeSide));
        return {size, size.height()};
    }

  private:
    NodeKind kind_;
    ShapeContent content_;
};

Element shape(ShapeKind kind, double cornerRadius, CornerStyle style) {
    ShapeContent content;
    content.kind = kind;
    content.cornerRadius = cornerRadius;
    content.cornerStyle = style;
    return Element(std::make_shared<ShapeNode>(NodeKind::shape, std::move(content)));
}

const ShapeNode& shapeOf(const Element& element, const char* decorator) {
    const auto* node = dynamic_cast<const ShapeNode*>(&element.node());
    if (node == nullptr)
        throw std::invalid_argument(std::string(decorator) + " applies to shapes only");
    return *node;
}

}  // namespace

Element rectangle() {
    return shape(ShapeKind::rectangle, 0, CornerStyle::circular);
}
Element circle() {
    return shape(ShapeKind::circle, 0, CornerStyle::circular);
}
Element capsule(CornerStyle style) {
    return shape(ShapeKind::capsule, 0, style);
}
Element roundedRectangle(double cornerRadius, CornerStyle style) {
    return shape(ShapeKind::roundedRectangle, cornerRadius, style);
}

Element linearGradient(LinearGradient gradient) {
    ShapeContent content;
    content.gradient = std::move(gradient);
    return Element(std::make_shared<ShapeNode>(NodeKind::gradient, std::move(content)));
}

Decorator fill(Color color) {
    return Decorator([color](Element element) {
        return Element(std::make_shared<ShapeNode>(shapeOf(element, "fill").withFill(color)));
    });
}

Decorator strokeBorder(Color color, double lineWidth) {
    return Decorator([color, lineWidth](Element element) {
        return Element(std::make_shared<ShapeNode>(
            shapeOf(element, "strokeBorder").withStroke(color, lineWidth)));
    });
}

}  // namespace kavro::ui
