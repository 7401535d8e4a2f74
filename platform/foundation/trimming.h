#pragma once

#include <QString>
#include <QStringView>

namespace kavro::foundation {

// True for the characters trimmed as "white space and line breaks": Unicode general
// category Z (space, line and paragraph separators), U+0009, U+000A to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t c);

// `text` without leading and trailing white space and line breaks; inner white space stays.
// Not QString::trimmed: this set is what stored values are trimmed by, whatever isSpace becomes.
QString trimmed(QStringView text);

}  // namespace kavro::foundation
