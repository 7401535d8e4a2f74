#include "platform/ui/hit_test.h"

namespace kavro::ui {

namespace {

std::optional<HitTarget> innermost(const LaidOutNode& node, QPointF point) {
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
        if (auto hit = innermost(*child, point)) return hit;
    }
    if (!node.frame.contains(point)) return std::nullopt;
    if (node.kind == NodeKind::intentButton && node.intent)
        return HitTarget{HitTarget::Kind::intent, *node.intent, {}, node.frame};
    if (node.kind == NodeKind::link && node.url)
        return HitTarget{HitTarget::Kind::link, {}, *node.url, node.frame};
    return std::nullopt;
}

}  // namespace

HitTarget hitTest(const LayoutTree& tree, QPointF point) {
    const QRectF whole(QPointF(0, 0), tree.size);
    if (!whole.contains(point)) return {};
    if (auto hit = innermost(tree.root, point)) return *hit;
    if (tree.widgetURL) return {HitTarget::Kind::widgetURL, {}, *tree.widgetURL, whole};
    return {HitTarget::Kind::nothing, {}, {}, whole};
}

}  // namespace kavro::ui
