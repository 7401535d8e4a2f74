#include "platform/appkit/extension_context.h"
#include "platform/appkit/uttype.h"
#include "platform/foundation/trimming.h"
#include "share-extension/capture/item_loading.h"
#include "share-extension/capture/note_assembly.h"
#include "share-extension/capture/payload_model.h"
#include "share-extension/capture/pending_capture.h"
#include "share-extension/capture/text_recognition.h"

namespace kavro {

namespace {

// The items of the request, or nothing when some element is not an extension item: a request
// the extension does not understand yields no note rather than part of one.
std::optional<std::vector<appkit::ExtensionItem>> extensionItems(
    const appkit::ExtensionContext& context) {
    std::vector<appkit::ExtensionItem> items;
    items.reserve(context.inputItems().size());
    for (const appkit::InputItem& input : context.inputItems()) {
        const auto* item = std::get_if<appkit::ExtensionItem>(&input);
        if (item == nullptr) {
            return std::nullopt;
        }
        items.push_back(*item);
    }
    return items;
}

}  // namespace

QCoro::Task<> KavroSharePayloadModel::extractContent(
    std::shared_ptr<appkit::ExtensionContext> context) {
    // The extraction outlives any one await; the model must outlive the extraction.
    const auto keepAlive = weak_from_this().lock();

    const auto items = context ? extensionItems(*context) : std::nullopt;
    if (!items) {
        setIsExtracting(false);
        co_return;
    }

    std::vector<QString> textParts;
    std::vector<QString> ocrParts;
    qint64 sourceCount = 0;

    for (const appkit::ExtensionItem& item : *items) {
        if (item.attributedContentText) {
            QString text = foundation::trimmed(item.attributedContentText->string());
            if (!text.isEmpty()) {
                textParts.push_back(std::move(text));
            }
        }
        if (!item.attachments) {
            continue;
        }
        for (const std::shared_ptr<appkit::ItemProvider>& provider : *item.attachments) {
            if (!provider) {
                continue;
            }
            // The first kind that matches decides: a file URL of an image is taken as a link.
            if (provider->hasItemConformingToTypeIdentifier(
                    QString::fromLatin1(appkit::UTType::url))) {
                if (const auto url = co_await loadURL(provider)) {
                    textParts.push_back(absoluteString(*url));
                    ++sourceCount;
                }
            } else if (provider->hasItemConformingToTypeIdentifier(
                           QString::fromLatin1(appkit::UTType::plainText))) {
                if (auto text = co_await loadText(provider)) {
                    textParts.push_back(std::move(*text));
                    ++sourceCount;
                }
            } else if (provider->hasItemConformingToTypeIdentifier(
                           QString::fromLatin1(appkit::UTType::image))) {
                // Counted before loading: the user shared an image, readable or not.
                ++sourceCount;
                const auto image = co_await loadCGImage(provider);
                if (!image) {
                    continue;
                }
                if (auto block = co_await recognizeText(*image); block && !block->isEmpty()) {
                    ocrParts.push_back(std::move(*block));
                }
            }
        }
    }

    // A note longer than a capture holds is cut here already, so the editor shows what will be
    // stored, and never has to lay out megabytes of text.
    const QString note = limitedNote(assembleNote(textParts, ocrParts));
    const qint64 lines = countRecognisedLines(ocrParts);
    // One go, no suspension between the writes: a view never sees the note without its counters.
    setNoteText(note);
    setOcrLineCount(lines);
    setAttachedSourceCount(sourceCount);
    setIsExtracting(false);
}

}  // namespace kavro
