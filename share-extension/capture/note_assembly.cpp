#include "share-extension/capture/note_assembly.h"

#include "platform/foundation/trimming.h"

#include <QSet>

namespace kavro {

namespace {

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

}  // namespace

QString assembleNote(const std::vector<QString>& textParts, const std::vector<QString>& ocrParts) {
    QStringList kept;
    QSet<QString> seen;  // canonical (NFC) forms of the kept pieces
    const auto consider = [&](const QString& part) {
        QString piece = foundation::trimmed(part);
        if (piece.isEmpty()) {
            return;
        }
        QString canonical = piece.normalized(QString::NormalizationForm_C);
        if (seen.contains(canonical)) {
            return;
        }
        seen.insert(std::move(canonical));
        kept.push_back(std::move(piece));
    };
    for (const QString& part : textParts) {
        consider(part);
    }
    for (const QString& part : ocrParts) {
        consider(part);
    }
    return kept.join(QStringLiteral("\n\n"));
}

qint64 countRecognisedLines(const std::vector<QString>& ocrParts) {
    qint64 lines = 0;
    for (const QString& block : ocrParts) {
        bool inLine = false;
        for (QChar c : block) {
            if (isLineBreak(c)) {
                inLine = false;
            } else if (!inLine) {
                inLine = true;
                ++lines;
            }
        }
    }
    return lines;
}

}  // namespace kavro
