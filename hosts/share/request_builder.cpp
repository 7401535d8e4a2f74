#include "hosts/share/request_builder.h"

#include "platform/appkit/uttype.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

namespace kavro::share {

namespace {

using appkit::ItemProvider;

std::shared_ptr<ItemProvider> standardInputProvider() {
    auto provider = std::make_shared<ItemProvider>();
    provider->registerItemForTypeIdentifier(QString::fromLatin1(appkit::UTType::plainText),
                                            []() -> std::optional<appkit::ProviderItem> {
                                                QFile input;
                                                if (!input.open(stdin, QIODevice::ReadOnly)) {
                                                    return std::nullopt;
                                                }
                                                auto bytes =
                                                    readAllBounded(input, maxStandardInputBytes);
                                                if (!bytes) {
                                                    return std::nullopt;
                                                }
                                                return appkit::ProviderItem(std::move(*bytes));
                                            });
    return provider;
}

std::shared_ptr<ItemProvider> providerForInput(const ShareInput& input) {
    switch (input.kind) {
        case ShareInput::Kind::url:
            // As text, which the link keeps exactly as given (a URL object would normalise it).
            return ItemProvider::withItem(
                appkit::ProviderItem(std::in_place_type<QString>, input.value),
                QString::fromLatin1(appkit::UTType::url));
        case ShareInput::Kind::file:
            return providerForFile(input.value);
        case ShareInput::Kind::text:
            return ItemProvider::withItem(input.value,
                                          QString::fromLatin1(appkit::UTType::plainText));
        case ShareInput::Kind::standardInput:
            return standardInputProvider();
        case ShareInput::Kind::clipboard:
        case ShareInput::Kind::screen:
            break;
    }
    return nullptr;
}

}  // namespace

std::optional<QByteArray> readAllBounded(QIODevice& device, qint64 limit) {
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        // Blocking reads: 0 is the end of the stream.
        const qint64 n = device.read(buffer, sizeof buffer);
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        if (bytes.size() + n > limit) {
            return std::nullopt;
        }
        bytes.append(buffer, n);
    }
    return bytes;
}

std::shared_ptr<ItemProvider> providerForFile(const QString& absolutePath) {
    const QUrl url = QUrl::fromLocalFile(absolutePath);
    // Only regular files are opened to learn their type: reading a pipe or a device could block.
    const QString type = QFileInfo(absolutePath).isFile()
                             ? appkit::UTType::typeOfFile(absolutePath)
                             : QString::fromLatin1(appkit::UTType::data);
    if (appkit::UTType::conforms(type, QString::fromLatin1(appkit::UTType::image))) {
        return ItemProvider::withItem(url, type);
    }
    return ItemProvider::withItem(url, QString::fromLatin1(appkit::UTType::fileURL));
}

std::vector<std::shared_ptr<ItemProvider>> providersForMimeData(const QMimeData& data) {
    std::vector<std::shared_ptr<ItemProvider>> providers;
    if (data.hasImage()) {
        const QImage image = qvariant_cast<QImage>(data.imageData());
        if (!image.isNull()) {
            providers.push_back(
                ItemProvider::withItem(image, QString::fromLatin1(appkit::UTType::image)));
            return providers;
        }
    }
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls()) {
            if (url.isLocalFile()) {
                providers.push_back(providerForFile(url.toLocalFile()));
            } else if (url.isValid() && !url.isEmpty()) {
                providers.push_back(
                    ItemProvider::withItem(url, QString::fromLatin1(appkit::UTType::url)));
            }
        }
        if (!providers.empty()) {
            return providers;
        }
    }
    if (data.hasText()) {
        providers.push_back(
            ItemProvider::withItem(data.text(), QString::fromLatin1(appkit::UTType::plainText)));
    }
    return providers;
}

std::shared_ptr<appkit::ExtensionContext> buildShareRequest(const ShareCommand& command) {
    appkit::ExtensionItem item;
    if (command.title) {
        item.attributedContentText = appkit::AttributedString(*command.title);
    }
    std::vector<std::shared_ptr<ItemProvider>> attachments;
    for (const ShareInput& input : command.inputs) {
        if (input.kind == ShareInput::Kind::clipboard) {
            const QMimeData* clipboard =
                qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                    ? QGuiApplication::clipboard()->mimeData()
                    : nullptr;
            if (clipboard != nullptr) {
                auto fromClipboard = providersForMimeData(*clipboard);
                attachments.insert(attachments.end(), fromClipboard.begin(), fromClipboard.end());
            }
            continue;
        }
        if (input.kind == ShareInput::Kind::screen) {
            // The picked region, as it was on the screen: no file, no re-encoding.
            if (!command.screenImage.isNull()) {
                attachments.push_back(ItemProvider::withItem(
                    command.screenImage, QString::fromLatin1(appkit::UTType::image)));
            }
            continue;
        }
        attachments.push_back(providerForInput(input));
    }
    item.attachments = std::move(attachments);
    return std::make_shared<appkit::ExtensionContext>(
        std::vector<appkit::InputItem>{std::move(item)});
}

}  // namespace kavro::share
