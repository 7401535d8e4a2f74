#include "platform/ui/render.h"

#include "platform/ui/fonts.h"
#include "platform/ui/painter_state_guard.h"
#include "platform/ui/shape_path.h"

#include <QLinearGradient>
#include <cmath>

namespace kavro::ui {

namespace {

double snapped(double value, double scale) {
    return std::round(value * scale) / scale;
}

QBrush shapeBrush(const ShapeContent& shape, const QRectF& rect) {
    if (shape.gradient) {
        const LinearGradient& gradient = *shape.gradient;
        QLinearGradient brush(QPointF(rect.left() + gradient.start.x * rect.width(),
                                      rect.top() + gradient.start.y * rect.height()),
                              QPointF(rect.left() + gradient.end.x * rect.width(),
                                      rect.top() + gradient.end.y * rect.height()));
        for (const GradientStop& stop : gradient.stops)
            brush.setColorAt(stop.location, stop.color.toQColor());
        return QBrush(brush);
    }
    return QBrush(shape.fill ? shape.fill->toQColor() : QColor(Qt::transparent));
}

void paintShape(QPainter& painter, const ShapeContent& shape, const QRectF& frame, double scale) {
    const QRectF rect = snappedToPixels(frame, scale);
    if (rect.isEmpty()) return;
    PainterStateGuard state(painter);
    painter.setPen(Qt::NoPen);
    if (shape.fill || shape.gradient) {
        painter.setBrush(shapeBrush(shape, rect));
        painter.drawPath(shapePath(shape, rect));
    }
    if (shape.stroke && shape.strokeWidth > 0) {
        // A border lies inside the shape's bounds.
        const double half = shape.strokeWidth / 2;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(shape.stroke->toQColor(), shape.strokeWidth));
        painter.drawPath(shapePath(shape, rect.adjusted(half, half, -half, -half)));
    }
}

void paintText(QPainter& painter, const TextContent& text, const QRectF& frame, double scale) {
    PainterStateGuard state(painter);
    Font drawn = text.font;
    drawn.pointSize *= text.scale;
    painter.setFont(qtFont(drawn, text.strikethrough));
    painter.setPen(text.color.toQColor());
    for (const TextLine& line : text.lines) {
        if (line.text.isEmpty()) continue;
        painter.drawText(QPointF(frame.left(), snapped(frame.top() + line.baseline, scale)),
                         line.text);
    }
}

void paintSymbol(QPainter& painter, const SymbolContent& symbol, const QRectF& frame,
                 double scale) {
    if (symbol.glyph.isEmpty()) return;
    PainterStateGuard state(painter);
    const QRectF rect = snappedToPixels(frame, scale);
    painter.setFont(qtSymbolFont(rect.height()));
    painter.setPen(symbol.color.toQColor());
    painter.drawText(rect, Qt::AlignCenter, symbol.glyph);
}

}  // namespace

QRectF snappedToPixels(const QRectF& rect, double scale) {
    const double left = snapped(rect.left(), scale);
    const double top = snapped(rect.top(), scale);
    return {QPointF(left, top),
            QPointF(snapped(rect.right(), scale), snapped(rect.bottom(), scale))};
}

void paint(QPainter& painter, const LaidOutNode& node, double scale) {
    if (const auto* shape = node.shape()) paintShape(painter, *shape, node.frame, scale);
    if (const auto* text = node.text()) paintText(painter, *text, node.frame, scale);
    if (const auto* symbol = node.symbol()) paintSymbol(painter, *symbol, node.frame, scale);
    for (const LaidOutNode& child : node.children) paint(painter, child, scale);
}

QImage render(const LayoutTree& tree, double scale) {
    QImage image(static_cast<int>(std::ceil(tree.size.width() * scale)),
                 static_cast<int>(std::ceil(tree.size.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(dotsPerMeterAt72Dpi);
    image.setDotsPerMeterY(dotsPerMeterAt72Dpi);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                               QPainter::SmoothPixmapTransform);
        painter.scale(scale, scale);
        paint(painter, tree.root, scale);
    }
    // Tell viewers the true size: `scale` pixels per point.
    image.setDotsPerMeterX(static_cast<int>(std::lround(dotsPerMeterAt72Dpi * scale)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(dotsPerMeterAt72Dpi * scale)));
    return image;
}

}  // namespace kavro::ui
