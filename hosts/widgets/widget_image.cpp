#include "hosts/widgets/widget_image.h"

#include "platform/ui/render.h"

#include <QPainter>
#include <array>
#include <cmath>
#include <map>

namespace kavro::host {
namespace {

// The four corners of the outline as alpha tiles of `radius` device pixels (top-left,
// top-right, bottom-left, bottom-right): opaque inside the arc, transparent outside,
// antialiased between. Kept per radius: every repaint of every widget needs them.
const std::array<QImage, 4>& cornerTiles(int radius) {
    static std::map<int, std::array<QImage, 4>> tiles;
    auto it = tiles.find(radius);
    if (it != tiles.end()) return it->second;
    QImage topLeft(radius, radius, QImage::Format_ARGB32_Premultiplied);
    topLeft.fill(Qt::transparent);
    {
        QPainter painter(&topLeft);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QRectF(0, 0, 2.0 * radius, 2.0 * radius));
    }
    const QImage topRight = topLeft.mirrored(true, false);
    return tiles
        .emplace(radius, std::array{topLeft, topRight, topLeft.mirrored(false, true),
                                    topRight.mirrored(false, true)})
        .first->second;
}

}  // namespace

QPainterPath widgetOutline(QSizeF size) {
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), size), widgetCornerRadius, widgetCornerRadius);
    return outline;
}

QImage renderWidgetImage(const ui::LayoutTree& tree, double devicePixelRatio) {
    QImage image = ui::render(tree, devicePixelRatio);
    const int radius =
        std::min({static_cast<int>(std::lround(widgetCornerRadius * devicePixelRatio)),
                  image.width() / 2, image.height() / 2});
    if (radius > 0) {
        // Only the corners change: each keeps what lies inside its arc, antialiased at the
        // screen's own resolution.
        const auto& tiles = cornerTiles(radius);
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(QPoint(0, 0), tiles[0]);
        painter.drawImage(QPoint(image.width() - radius, 0), tiles[1]);
        painter.drawImage(QPoint(0, image.height() - radius), tiles[2]);
        painter.drawImage(QPoint(image.width() - radius, image.height() - radius), tiles[3]);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

}  // namespace kavro::host
