#include "platform/ui/element.h"
#include "platform/ui/node.h"

namespace kavro::ui {

namespace {

// Wraps one child and gives it a role for taps or for the widget container; it sizes and
// places the child exactly as it is.
class RoleNode final : public Node {
public:
    RoleNode(NodeKind kind, Element child) : kind_(kind), child_(std::move(child)) {}

    std::optional<QUrl> url;
    std::optional<IntentTarget> intent;
    std::optional<Element> containerBackground;

    void place(const QRectF& bounds, const ProposedSize& proposal, const Environment& environment,
               LayoutContext& context, LaidOutNode& out) const override {
        out.kind = kind_;
        out.frame = bounds;
        out.url = url;
        out.intent = intent;
        // Placing runs from the outside in, so the first one met is the outermost.
        if (kind_ == NodeKind::widgetURL && !context.widgetURL) context.widgetURL = url;
        if (containerBackground && context.containerBackground == nullptr)
            context.containerBackground = &containerBackground->node();
        child_.node().place(bounds, proposal, environment, context, out.children.emplace_back());
    }

    int layoutPriority() const override { return child_.node().layoutPriority(); }

protected:
    Fit computeFit(const ProposedSize& proposal, const Environment& environment,
                   LayoutContext& context) const override {
        return child_.node().fit(proposal, environment, context);
    }

private:
    NodeKind kind_;
    Element child_;
};

}  // namespace

Decorator link(QUrl url) {
    return Decorator([url](Element element) {
        auto node = std::make_shared<RoleNode>(NodeKind::link, std::move(element));
        node->url = url;
        return Element(std::move(node));
    });
}

Decorator intentButton(IntentTarget target) {
    return Decorator([target](Element element) {
        auto node = std::make_shared<RoleNode>(NodeKind::intentButton, std::move(element));
        node->intent = target;
        return Element(std::move(node));
    });
}

Decorator widgetURL(QUrl url) {
    return Decorator([url](Element element) {
        auto node = std::make_shared<RoleNode>(NodeKind::widgetURL, std::move(element));
        node->url = url;
        return Element(std::move(node));
    });
}

Decorator containerBackground(Element background) {
    return Decorator([background](Element element) {
        auto node =
            std::make_shared<RoleNode>(NodeKind::containerBackground, std::move(element));
        node->containerBackground = background;
        return Element(std::move(node));
    });
}

}  // namespace kavro::ui
