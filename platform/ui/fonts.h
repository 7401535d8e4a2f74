#pragma once

#include "platform/ui/style.h"

#include <QFont>
#include <QPaintDevice>
#include <QStringList>
#include <optional>

namespace kavro::ui {

// Families in fallback order: the text face, the CJK face, the emoji face.
QStringList fontFamilies(FontDesign design);
// The family that draws symbols.
QString symbolFontFamily();
// The symbol font's file as fontconfig lists it, its TrueType build preferred; nothing when the
// font is not installed.
std::optional<QString> symbolFontFile();
// Whether the symbol font is installed. Without it no symbol is drawn (another font would draw
// the ligature's letters instead); the first ask logs which font is missing.
bool symbolFontInstalled();

// The Qt font for `font`, for use on layoutDevice() or on a canvas made by the renderer
// (both run at 72 dots per inch, so a point of the element tree is one unit there). Glyphs
// are unhinted so that widths scale exactly with the render scale.
QFont qtFont(const Font& font, bool strikethrough = false);
QFont qtSymbolFont(double pixelSize);

// The device texts are measured on.
QPaintDevice* layoutDevice();
inline constexpr int dotsPerMeterAt72Dpi = 2835;

// Vertical metrics of one line of text in `font`, from its primary face.
struct LineMetrics {
    double ascent = 0;
    double descent = 0;
    double height() const { return ascent + descent; }
};
LineMetrics lineMetrics(const Font& font);

}  // namespace kavro::ui
