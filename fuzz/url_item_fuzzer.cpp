// Shared links: bytes, strings and URL items offered as public.url either give no link or a
// link whose text, as the note shows it, parses back to the same link.
#include "fuzz/fuzz_check.h"
#include "share-extension/capture/item_loading.h"

#include <QUrl>

namespace {

void checkNoteText(const std::optional<kavro::LoadedURL>& url) {
    if (!url) {
        return;
    }
    const QString shown = kavro::absoluteString(*url);
    kavro::fuzz::check(!shown.isEmpty(), "a link shows as text");
    const QUrl reparsed(shown, QUrl::StrictMode);
    kavro::fuzz::check(reparsed.isValid() && reparsed == url->url,
                       "the note's link text parses back to the same link", shown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kavro::appkit::ProviderItem;
    const QByteArray bytes = kavro::fuzz::bytesOf(data, size);
    const QString text = QString::fromUtf8(bytes);
    checkNoteText(kavro::urlFromItem(ProviderItem(std::in_place_type<QByteArray>, bytes)));
    checkNoteText(kavro::urlFromItem(ProviderItem(std::in_place_type<QString>, text)));
    checkNoteText(
        kavro::urlFromItem(ProviderItem(std::in_place_type<QUrl>, text, QUrl::TolerantMode)));
    return 0;
}
