#include "hosts/widgets/host_icons.h"

#include "kavro_config.h"
#include "platform/ui/fonts.h"
#include "platform/ui/symbols.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace kavro::host {

QIcon appIcon() {
    const QString name =
        QString::fromUtf8(config::bundleIdentifierPrefix) + QStringLiteral(".widgets");
    return QIcon::fromTheme(name, QIcon(QStringLiteral(":/kavro/dev.kavro.widgets.svg")));
}

QIcon symbolIcon(const QString& systemName, const QColor& color) {
    const auto glyph = ui::symbolGlyph(systemName);
    if (!glyph) return {};
    QIcon icon;
    for (const int size : {16, 22, 32, 48}) {
        // Drawn at twice the size so the icon stays sharp on high-density screens.
        // The symbol font is sized for a canvas of 72 dots per inch, as the renderer's.
        QImage image(size * 2, size * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(ui::dotsPerMeterAt72Dpi);
        image.setDotsPerMeterY(ui::dotsPerMeterAt72Dpi);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setFont(ui::qtSymbolFont(size * 2 * 0.85));
            painter.setPen(color);
            painter.drawText(image.rect(), Qt::AlignCenter, *glyph);
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(2);
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace kavro::host
