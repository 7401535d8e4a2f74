#include "platform/ui/tree_json.h"

#include <QJsonArray>
#include <cmath>

namespace kavro::ui {

namespace {

// Thousandths of a point are plenty and keep dumps stable.
double rounded(double value) {
    return std::round(value * 1000) / 1000;
}

QJsonObject toJson(const QRectF& rect) {
    return {{QStringLiteral("x"), rounded(rect.x())},
            {QStringLiteral("y"), rounded(rect.y())},
            {QStringLiteral("width"), rounded(rect.width())},
            {QStringLiteral("height"), rounded(rect.height())}};
}

QJsonObject toJson(const LinearGradient& gradient) {
    QJsonArray stops;
    for (const GradientStop& stop : gradient.stops)
        stops.append(QJsonObject{{QStringLiteral("location"), stop.location},
                                 {QStringLiteral("color"), toJson(stop.color)}});
    return {{QStringLiteral("start"), QJsonArray{gradient.start.x, gradient.start.y}},
            {QStringLiteral("end"), QJsonArray{gradient.end.x, gradient.end.y}},
            {QStringLiteral("stops"), stops}};
}

void addContent(QJsonObject& object, const TextContent& text) {
    object.insert(QStringLiteral("text"), text.text);
    if (!text.key.isEmpty()) object.insert(QStringLiteral("key"), text.key);
    QJsonArray lines;
    for (const TextLine& line : text.lines) lines.append(line.text);
    object.insert(QStringLiteral("lines"), lines);
    if (text.truncated) object.insert(QStringLiteral("truncated"), true);
    if (text.scale < 1) object.insert(QStringLiteral("scale"), rounded(text.scale));
    object.insert(QStringLiteral("font"), toJson(text.font));
    object.insert(QStringLiteral("color"), toJson(text.color));
    if (text.lineLimit) object.insert(QStringLiteral("lineLimit"), *text.lineLimit);
    if (text.strikethrough) object.insert(QStringLiteral("strikethrough"), true);
}

void addContent(QJsonObject& object, const SymbolContent& symbol) {
    object.insert(QStringLiteral("symbol"), symbol.name);
    object.insert(QStringLiteral("font"), toJson(symbol.font));
    object.insert(QStringLiteral("color"), toJson(symbol.color));
}

void addContent(QJsonObject& object, const ShapeContent& shape) {
    object.insert(QStringLiteral("shape"), shapeName(shape.kind));
    if (shape.kind == ShapeKind::roundedRectangle)
        object.insert(QStringLiteral("cornerRadius"), shape.cornerRadius);
    if (shape.kind == ShapeKind::roundedRectangle || shape.kind == ShapeKind::capsule)
        object.insert(QStringLiteral("cornerStyle"), shape.cornerStyle == CornerStyle::continuous
                                                         ? QStringLiteral("continuous")
                                                         : QStringLiteral("circular"));
    if (shape.fill) object.insert(QStringLiteral("fill"), toJson(*shape.fill));
    if (shape.gradient) object.insert(QStringLiteral("gradient"), toJson(*shape.gradient));
    if (shape.stroke) {
        object.insert(QStringLiteral("stroke"), toJson(*shape.stroke));
        object.insert(QStringLiteral("strokeWidth"), shape.strokeWidth);
    }
}

}  // namespace

QJsonObject toJson(const Color& color) {
    QJsonObject object{{QStringLiteral("red"), rounded(color.r)},
                       {QStringLiteral("green"), rounded(color.g)},
                       {QStringLiteral("blue"), rounded(color.b)},
                       {QStringLiteral("opacity"), rounded(color.a)}};
    if (!color.name.isEmpty()) object.insert(QStringLiteral("name"), color.name);
    return object;
}

QJsonObject toJson(const Font& font) {
    QJsonObject object{{QStringLiteral("size"), font.pointSize},
                       {QStringLiteral("weight"), weightName(font.fontWeight)},
                       {QStringLiteral("design"), designName(font.design)}};
    if (font.style != TextStyle::none)
        object.insert(QStringLiteral("style"), styleName(font.style));
    if (font.hasMonospacedDigits) object.insert(QStringLiteral("monospacedDigit"), true);
    return object;
}

QJsonObject toJson(const LaidOutNode& node) {
    QJsonObject object{{QStringLiteral("kind"), kindName(node.kind)},
                       {QStringLiteral("frame"), toJson(node.frame)}};
    std::visit(
        [&object](const auto& content) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(content)>, std::monostate>)
                addContent(object, content);
        },
        node.content);
    if (node.url) object.insert(QStringLiteral("url"), node.url->toString(QUrl::FullyEncoded));
    if (node.intent)
        object.insert(QStringLiteral("intent"),
                      QJsonObject{{QStringLiteral("type"), node.intent->typeName},
                                  {QStringLiteral("parameter"), node.intent->parameter}});
    if (!node.children.empty()) {
        QJsonArray children;
        for (const LaidOutNode& child : node.children) children.append(toJson(child));
        object.insert(QStringLiteral("children"), children);
    }
    return object;
}

QJsonObject toJson(const LayoutTree& tree) {
    QJsonObject object{
        {QStringLiteral("size"), QJsonObject{{QStringLiteral("width"), tree.size.width()},
                                             {QStringLiteral("height"), tree.size.height()}}},
        {QStringLiteral("root"), toJson(tree.root)}};
    if (tree.widgetURL)
        object.insert(QStringLiteral("widgetURL"), tree.widgetURL->toString(QUrl::FullyEncoded));
    return object;
}

}  // namespace kavro::ui
