#include "platform/foundation/trimming.h"

#include <QChar>

namespace kavro::foundation {

bool isWhitespaceOrNewline(char32_t c) {
    if (c == 0x0009 || (c >= 0x000A && c <= 0x000D) || c == 0x0085) {
        return true;
    }
    switch (QChar::category(c)) {
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

QString trimmed(QStringView text) {
    // Every character of the set lies in the Basic Multilingual Plane, so a surrogate is never
    // trimmed and pairs stay whole.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhitespaceOrNewline(text[begin].unicode())) {
        ++begin;
    }
    while (end > begin && isWhitespaceOrNewline(text[end - 1].unicode())) {
        --end;
    }
    return text.sliced(begin, end - begin).toString();
}

}  // namespace kavro::foundation
