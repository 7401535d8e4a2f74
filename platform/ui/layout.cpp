#include "platform/ui/layout.h"

#include "platform/ui/node.h"

namespace kavro::ui {

QString kindName(NodeKind kind) {
    switch (kind) {
        case NodeKind::widget:
            return QStringLiteral("widget");
        case NodeKind::vstack:
            return QStringLiteral("vstack");
        case NodeKind::hstack:
            return QStringLiteral("hstack");
        case NodeKind::text:
            return QStringLiteral("text");
        case NodeKind::label:
            return QStringLiteral("label");
        case NodeKind::symbol:
            return QStringLiteral("symbol");
        case NodeKind::spacer:
            return QStringLiteral("spacer");
        case NodeKind::shape:
            return QStringLiteral("shape");
        case NodeKind::gradient:
            return QStringLiteral("gradient");
        case NodeKind::frame:
            return QStringLiteral("frame");
        case NodeKind::padding:
            return QStringLiteral("padding");
        case NodeKind::background:
            return QStringLiteral("background");
        case NodeKind::overlay:
            return QStringLiteral("overlay");
        case NodeKind::containerBackground:
            return QStringLiteral("containerBackground");
        case NodeKind::widgetURL:
            return QStringLiteral("widgetURL");
        case NodeKind::link:
            return QStringLiteral("link");
        case NodeKind::intentButton:
            return QStringLiteral("intentButton");
    }
    return {};
}

QString shapeName(ShapeKind kind) {
    switch (kind) {
        case ShapeKind::rectangle:
            return QStringLiteral("rectangle");
        case ShapeKind::circle:
            return QStringLiteral("circle");
        case ShapeKind::capsule:
            return QStringLiteral("capsule");
        case ShapeKind::roundedRectangle:
            return QStringLiteral("roundedRectangle");
    }
    return {};
}

LayoutTree layout(const Element& root, QSizeF proposal) {
    LayoutContext context;
    const Environment environment;
    const ProposedSize offer = ProposedSize::of(proposal);
    const Fit fit = root.node().fit(offer, environment, context);
    LayoutTree tree;
    tree.size = proposal;
    root.node().place(QRectF(QPointF(0, 0), fit.size), offer, environment, context, tree.root);
    tree.widgetURL = context.widgetURL;
    return tree;
}

QSizeF idealSize(const Element& element) {
    LayoutContext context;
    return element.node().fit(ProposedSize::ideal(), Environment(), context).size;
}

LayoutTree layoutWidget(const Element& content, QSizeF widgetSize, double contentMargin) {
    LayoutContext context;
    const Environment environment;
    const QRectF whole(QPointF(0, 0), widgetSize);
    const QRectF room =
        whole.adjusted(contentMargin, contentMargin, -contentMargin, -contentMargin);
    const ProposedSize offer = ProposedSize::of(room.size());
    const Fit fit = content.node().fit(offer, environment, context);
    LaidOutNode placed;
    content.node().place(QRectF(QPointF(room.center().x() - fit.size.width() / 2,
                                        room.center().y() - fit.size.height() / 2),
                                fit.size),
                         offer, environment, context, placed);

    LayoutTree tree;
    tree.size = widgetSize;
    tree.widgetURL = context.widgetURL;
    tree.root.kind = NodeKind::widget;
    tree.root.frame = whole;
    tree.root.url = context.widgetURL;
    if (const Node* background = context.containerBackground) {
        const ProposedSize backgroundOffer = ProposedSize::of(widgetSize);
        const Fit backgroundFit = background->fit(backgroundOffer, environment, context);
        const QRectF bounds(QPointF(whole.center().x() - backgroundFit.size.width() / 2,
                                    whole.center().y() - backgroundFit.size.height() / 2),
                            backgroundFit.size);
        background->place(bounds, backgroundOffer, environment, context,
                          tree.root.children.emplace_back());
    }
    tree.root.children.push_back(std::move(placed));
    return tree;
}

namespace {

void collect(const LaidOutNode& node, NodeKind kind, std::vector<const LaidOutNode*>& found) {
    if (node.kind == kind) found.push_back(&node);
    for (const LaidOutNode& child : node.children) collect(child, kind, found);
}

}  // namespace

std::vector<const LaidOutNode*> findAll(const LaidOutNode& node, NodeKind kind) {
    std::vector<const LaidOutNode*> found;
    collect(node, kind, found);
    return found;
}

}  // namespace kavro::ui
