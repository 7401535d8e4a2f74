#include "platform/ui/fonts.h"

#include "platform/foundation/logging.h"

#include <fontconfig/fontconfig.h>

#include <QFontMetricsF>
#include <QImage>
#include <unordered_map>

namespace kavro::ui {

namespace {

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
        case FontWeight::regular:
            return QFont::Normal;
        case FontWeight::medium:
            return QFont::Medium;
        case FontWeight::semibold:
            return QFont::DemiBold;
        case FontWeight::bold:
            return QFont::Bold;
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

QString symbolFontFamily() {
    return QStringLiteral("Material Icons");
}

std::optional<QString> symbolFontFile() {
    if (FcInit() == FcFalse) return std::nullopt;
    const QByteArray family = symbolFontFamily().toUtf8();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    std::optional<QString> chosen;
    for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        const QString path = QString::fromLocal8Bit(reinterpret_cast<const char*>(file));
        // A compressed web build (WOFF, WOFF2) only if nothing else is there: it is slow to open.
        const bool web = path.endsWith(QLatin1String(".woff"), Qt::CaseInsensitive) ||
                         path.endsWith(QLatin1String(".woff2"), Qt::CaseInsensitive);
        if (!chosen || !web) chosen = path;
        if (!web) break;
    }
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return chosen;
}

bool symbolFontInstalled() {
    static const bool installed = [] {
        const bool found = symbolFontFile().has_value();
        if (!found) {
            qCWarning(widgetsLog,
                      "the symbol font \"%s\" is not installed (Debian: "
                      "fonts-material-design-icons-iconfont); symbols are left out",
                      qPrintable(symbolFontFamily()));
        }
        return found;
    }();
    return installed;
}

namespace {

QFont makeQtFont(const Font& font, bool strikethrough) {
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

struct FontKey {
    double size;
    FontWeight weight;
    FontDesign design;
    bool monospacedDigits;
    bool strikethrough;
    bool operator==(const FontKey&) const = default;
};

struct FontKeyHash {
    std::size_t operator()(const FontKey& key) const {
        return qHashMulti(0, key.size, qToUnderlying(key.weight), qToUnderlying(key.design),
                          key.monospacedDigits, key.strikethrough);
    }
};

FontKey keyOf(const Font& font, bool strikethrough) {
    return {font.pointSize, font.fontWeight, font.design, font.hasMonospacedDigits, strikethrough};
}

}  // namespace

// Fonts are kept per thread for the life of the thread: holding on to them keeps Qt's font
// engines (and their glyph caches) alive between renders, and widgets use a handful of fonts.
QFont qtFont(const Font& font, bool strikethrough) {
    thread_local std::unordered_map<FontKey, QFont, FontKeyHash> fonts;
    const FontKey key = keyOf(font, strikethrough);
    const auto found = fonts.find(key);
    if (found != fonts.end()) return found->second;
    return fonts.emplace(key, makeQtFont(font, strikethrough)).first->second;
}

QFont qtSymbolFont(double pixelSize) {
    thread_local std::unordered_map<double, QFont> fonts;
    const auto found = fonts.find(pixelSize);
    if (found != fonts.end()) return found->second;
    QFont result(symbolFontFamily());
    result.setPointSizeF(pixelSize);
    result.setHintingPreference(QFont::PreferNoHinting);
    return fonts.emplace(pixelSize, result).first->second;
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
    thread_local std::unordered_map<FontKey, LineMetrics, FontKeyHash> known;
    const FontKey key = keyOf(font, false);
    const auto found = known.find(key);
    if (found != known.end()) return found->second;
    const QFontMetricsF metrics(qtFont(font), layoutDevice());
    return known.emplace(key, LineMetrics{metrics.ascent(), metrics.descent()}).first->second;
}

}  // namespace kavro::ui
