#include "platform/ui/fonts.h"

#include <QFontMetricsF>
#include <QImage>

namespace kavro::ui {

namespace {

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::regular: return QFont::Normal;
        case FontWeight::medium: return QFont::Medium;
        case FontWeight::semibold: return QFont::DemiBold;
        case FontWeight::bold: return QFont::Bold;
    }
    return QFont::Normal;
}

}  // namespace

QStringList fontFamilies(FontDesign design) {
    static const QStringList standard = {QStringLiteral("Noto Sans"),
                                         QStringLiteral("Noto Sans CJK SC"),
                                         QStringLiteral("Noto Color Emoji")};
    static const QStringList rounded = {QStringLiteral("Quicksand"), QStringLiteral("Noto Sans"),
                                        QStringLiteral("Noto Sans CJK SC"),
                                        QStringLiteral("Noto Color Emoji")};
    return design == FontDesign::rounded ? rounded : standard;
}

QString symbolFontFamily() { return QStringLiteral("Material Icons"); }

QFont qtFont(const Font& font, bool strikethrough) {
    QFont result;
    // Noto Sans draws every digit equally wide already; the rounded face does not, so figures
    // that must line up use the standard face.
    const bool rounded = font.design == FontDesign::rounded && !font.hasMonospacedDigits;
    result.setFamilies(fontFamilies(rounded ? FontDesign::rounded : FontDesign::standard));
    result.setPointSizeF(font.pointSize);
    result.setWeight(qtWeight(font.fontWeight));
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setStrikeOut(strikethrough);
    return result;
}

QFont qtSymbolFont(double pixelSize) {
    QFont result(symbolFontFamily());
    result.setPointSizeF(pixelSize);
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

QPaintDevice* layoutDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(dotsPerMeterAt72Dpi);
        image.setDotsPerMeterY(dotsPerMeterAt72Dpi);
        return image;
    }();
    return &device;
}

LineMetrics lineMetrics(const Font& font) {
    const QFontMetricsF metrics(qtFont(font), layoutDevice());
    return {metrics.ascent(), metrics.descent()};
}

}  // namespace kavro::ui
