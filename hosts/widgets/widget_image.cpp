#include "hosts/widgets/widget_image.h"

#include "platform/ui/render.h"

#include <QPainter>

namespace kavro::host {

QPainterPath widgetOutline(QSizeF size) {
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), size), widgetCornerRadius, widgetCornerRadius);
    return outline;
}

QImage renderWidgetImage(const ui::LayoutTree& tree, double devicePixelRatio) {
    QImage image = ui::render(tree, devicePixelRatio);
    {
        // Clear what lies outside the rounded outline, in device pixels so the edge is
        // antialiased at the screen's own resolution.
        QPainterPath corners;
        corners.addRect(QRectF(image.rect()));
        QPainterPath outline;
        outline.addRoundedRect(QRectF(image.rect()), widgetCornerRadius * devicePixelRatio,
                               widgetCornerRadius * devicePixelRatio);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(corners.subtracted(outline), Qt::black);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

}  // namespace kavro::host
