#pragma once

#include <QString>
#include <QStringList>

// How far a recognised text is from the text on the page, in characters, white space ignored.
// Each piece of the page's text (a line, a cell) is matched to the place in the output where it
// fits best, within one output line, so a reading order that differs from the one the truth was
// written in costs nothing; each output character is used by one piece at most. Whatever the
// output holds beyond the matched places is text that is not on the page, and counts in full.
namespace kavro::bench {

struct TextScore {
    qsizetype truthCharacters = 0;
    qsizetype errors = 0;  // edits inside the matched places plus the unmatched output
    qsizetype extra = 0;   // output characters matched by no piece of the page

    double errorRate() const {
        return truthCharacters > 0 ? static_cast<double>(errors) / truthCharacters : 0.0;
    }
};

TextScore scoreText(const QStringList& truth, const QString& output);

// True when white space other than a line feed stands between two ideographs.
bool hasSpaceBetweenIdeographs(const QString& text);

}  // namespace kavro::bench
