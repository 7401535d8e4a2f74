#pragma once

#include "platform/ui/element.h"
#include "platform/ui/style.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>
#include <vector>

namespace kavro::ui {

// What a parent offers a child, per axis. No value asks for the child's ideal length; 0 for
// its minimum; `infinity` for its maximum; any other value for the best fit within it.
struct ProposedSize {
    std::optional<double> width;
    std::optional<double> height;

    static ProposedSize ideal() { return {}; }
    static ProposedSize of(QSizeF size) { return {size.width(), size.height()}; }
    bool operator==(const ProposedSize&) const = default;
};

enum class NodeKind {
    widget,  // the root of a laid-out widget: container background, then content
    vstack,
    hstack,
    text,
    label,
    symbol,
    spacer,
    shape,
    gradient,
    frame,
    padding,
    background,  // children: the layer, then the content
    overlay,     // children: the content, then the layer
    containerBackground,
    widgetURL,
    link,
    intentButton,
};
QString kindName(NodeKind kind);

// One line of a laid-out text: what it shows (the last line of a cut text ends in "…") and
// where its baseline lies below the text's top edge.
struct TextLine {
    QString text;
    double width = 0;
    double baseline = 0;
};

struct TextContent {
    QString text;  // the whole text, before wrapping or cutting
    QString key;   // the string-table key, empty for verbatim text
    Font font;
    Color color;
    std::optional<int> lineLimit;
    bool strikethrough = false;
    std::vector<TextLine> lines;
    bool truncated = false;
    // The factor the glyphs are drawn at, below 1 when the text shrank to fit (the line
    // height stays that of `font`).
    double scale = 1;
};

struct SymbolContent {
    QString name;   // the system symbol name
    QString glyph;  // what draws it in the symbol font, empty for an unknown name
    Font font;
    Color color;
};

enum class ShapeKind { rectangle, circle, capsule, roundedRectangle };
QString shapeName(ShapeKind kind);

struct ShapeContent {
    ShapeKind kind = ShapeKind::rectangle;
    double cornerRadius = 0;
    CornerStyle cornerStyle = CornerStyle::circular;
    std::optional<Color> fill;
    std::optional<LinearGradient> gradient;
    std::optional<Color> stroke;
    double strokeWidth = 0;
};

// A node after layout: its final rectangle in points, in the coordinates of the whole tree,
// and what it draws or does. Children are in painting order (last on top).
struct LaidOutNode {
    NodeKind kind = NodeKind::vstack;
    QRectF frame;
    std::variant<std::monostate, TextContent, SymbolContent, ShapeContent> content;
    std::optional<IntentTarget> intent;  // intent buttons
    std::optional<QUrl> url;             // links and the widget URL
    std::vector<LaidOutNode> children;

    const TextContent* text() const { return std::get_if<TextContent>(&content); }
    const SymbolContent* symbol() const { return std::get_if<SymbolContent>(&content); }
    const ShapeContent* shape() const { return std::get_if<ShapeContent>(&content); }
};

struct LayoutTree {
    QSizeF size;  // the canvas
    LaidOutNode root;
    std::optional<QUrl> widgetURL;
};

// Lays `root` out for `proposal` and places it at the origin with the size it chose.
LayoutTree layout(const Element& root, QSizeF proposal);

// Lays out a widget of `widgetSize`: the content is offered the size less `contentMargin` on
// every side and centred there; its container background, if any, covers the whole widget.
LayoutTree layoutWidget(const Element& content, QSizeF widgetSize, double contentMargin);

// The size `element` takes when offered no constraint: a text on its longest line, a stack
// with every child at its own ideal size. For views that line columns up across rows.
QSizeF idealSize(const Element& element);

// Every node of `kind` under `node` (itself included), in painting order.
std::vector<const LaidOutNode*> findAll(const LaidOutNode& node, NodeKind kind);

}  // namespace kavro::ui
