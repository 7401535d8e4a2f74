#include "platform/ui/element.h"
#include "platform/ui/node.h"

namespace kavro::ui {

namespace {

// What a role node adds to its child: a tap target, or something the widget container needs.
struct Role {
    NodeKind kind;
    std::optional<QUrl> url;
    std::optional<IntentTarget> intent;
    std::optional<Element> containerBackground;
};

// Wraps one child and gives it a role for taps or for the widget container; it sizes and
// places the child exactly as it is.
class RoleNode final : public Node {
  public:
    RoleNode(Role role, Element child) : role_(std::move(role)), child_(std::move(child)) {}

    void place(const QRectF& bounds, const ProposedSize& proposal, const Environment& environment,
               LayoutContext& context, LaidOutNode& out) const override {
        out.kind = role_.kind;
        out.frame = bounds;
        out.url = role_.url;
        out.intent = role_.intent;
        // Placing runs from the outside in, so the first one met is the outermost.
        if (role_.kind == NodeKind::widgetURL && !context.widgetURL) context.widgetURL = role_.url;
        if (role_.containerBackground && context.containerBackground == nullptr)
            context.containerBackground = &role_.containerBackground->node();
        child_.node().place(bounds, proposal, environment, context, out.children.emplace_back());
    }

    int layoutPriority() const override { return child_.node().layoutPriority(); }

  protected:
    Fit computeFit(const ProposedSize& proposal, const Environment& environment,
                   LayoutContext& context) const override {
        return child_.node().fit(proposal, environment, context);
    }

  private:
    Role role_;
    Element child_;
};

Decorator withRole(Role role) {
    return Decorator([role = std::move(role)](Element element) {
        return Element(std::make_shared<RoleNode>(role, std::move(element)));
    });
}

}  // namespace

Decorator link(QUrl url) {
    return withRole({NodeKind::link, std::move(url), {}, {}});
}

Decorator intentButton(IntentTarget target) {
    return withRole({NodeKind::intentButton, {}, std::move(target), {}});
}

Decorator widgetURL(QUrl url) {
    return withRole({NodeKind::widgetURL, std::move(url), {}, {}});
}

Decorator containerBackground(Element background) {
    return withRole({NodeKind::containerBackground, {}, {}, std::move(background)});
}

}  // namespace kavro::ui
