#pragma once

#include <QString>
#include <optional>

namespace kavro::ui {

// The ligature that draws a system symbol in the symbol font; nothing for a name outside the
// set the extensions use, and nothing when the symbol font is not installed.
std::optional<QString> symbolGlyph(const QString& systemName);

}  // namespace kavro::ui
