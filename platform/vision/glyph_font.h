#pragma once

#include <QImage>
#include <QString>

// Single characters drawn the way a screen shows them, with FreeType in fonts that fontconfig
// finds. No GUI application is needed, so recognition draws the same in every process.
namespace kavro::vision::detail {

// `character` in the font fontconfig picks for `family` and `language` (e.g. "zh-cn"), its em
// `pixelSize` pixels tall, anti-aliased, as an 8-bit grey image of dark ink on white cropped to
// the ink. A null image when no such font draws the character. Thread-safe.
QImage drawCharacter(const QString& family, const QString& language, char32_t character,
                     int pixelSize);

}  // namespace kavro::vision::detail
