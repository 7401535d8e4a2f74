// Shared text: bytes offered as plain text become the note's text only when they are UTF-8, and
// then without loss; any pieces of text and recognised blocks assemble into a note that is
// already in its final form (trimmed, and assembling it again changes nothing).
//
// The input is split at U+001E into pieces; pieces after a U+001D are recognised blocks.
#include "fuzz/fuzz_check.h"
#include "platform/appkit/attributed_string.h"
#include "platform/foundation/trimming.h"
#include "share-extension/capture/item_loading.h"
#include "share-extension/capture/note_assembly.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kavro::fuzz::check;
    const QByteArray bytes = kavro::fuzz::bytesOf(data, size);

    const auto text =
        kavro::textFromItem(kavro::appkit::ProviderItem(std::in_place_type<QByteArray>, bytes));
    if (text) {
        // A leading byte order mark is not part of the text.
        static const QByteArray bom("\xEF\xBB\xBF");
        const QByteArray again = text->toUtf8();
        check(again == bytes || bom + again == bytes, "UTF-8 text is taken without loss");
    }
    const QString whole = QString::fromUtf8(bytes);
    check(kavro::textFromItem(kavro::appkit::ProviderItem(std::in_place_type<QString>, whole)) ==
              whole,
          "a string item is taken unchanged");
    check(kavro::textFromItem(kavro::appkit::ProviderItem(
              std::in_place_type<kavro::appkit::AttributedString>, whole)) == whole,
          "an attributed string gives its characters");

    std::vector<QString> textParts;
    std::vector<QString> ocrParts;
    const qsizetype ocrFrom = whole.indexOf(QChar(0x1D));
    qsizetype start = 0;
    while (start <= whole.size()) {
        qsizetype end = whole.indexOf(QChar(0x1E), start);
        if (end < 0) {
            end = whole.size();
        }
        const QString piece = whole.mid(start, end - start);
        (ocrFrom >= 0 && start > ocrFrom ? ocrParts : textParts).push_back(piece);
        start = end + 1;
    }

    const QString note = kavro::assembleNote(textParts, ocrParts);
    check(note == kavro::foundation::trimmed(note), "the note is trimmed", note);
    check(kavro::assembleNote({note}, {}) == note, "assembling a note again changes nothing", note);
    qint64 characters = 0;
    for (const QString& block : ocrParts) {
        characters += block.size();
    }
    const qint64 lines = kavro::countRecognisedLines(ocrParts);
    check(lines >= 0 && lines <= characters, "every counted line has a character");
    return 0;
}
