#include "share-extension/capture/item_loading.h"

#include "platform/appkit/image.h"
#include "platform/appkit/uttype.h"

#include <QMetaObject>
#include <QObject>
#include <QStringDecoder>
#include <atomic>
#include <coroutine>

namespace kavro {

namespace {

// Suspends the awaiting coroutine until the provider answers, then resumes it through the event
// loop of the thread it suspended on. The conversion runs in the provider's completion, on the
// provider's thread, so decoding an image never touches the main thread.
template <typename T, typename Convert>
class ProviderLoad {
  public:
    ProviderLoad(std::shared_ptr<appkit::ItemProvider> provider, QString typeIdentifier,
                 Convert convert)
        : provider_(std::move(provider)),
          typeIdentifier_(std::move(typeIdentifier)),
          convert_(std::move(convert)),
          state_(std::make_shared<State>()) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting) {
        state_->awaiting = awaiting;
        // Lives on the awaiting thread, so a queued call to it runs there.
        state_->resumer = new QObject;
        provider_->loadItemForTypeIdentifier(
            typeIdentifier_,
            [state = state_, convert = convert_](std::optional<appkit::ProviderItem> item,
                                                 std::optional<appkit::Error>) {
                // A provider that answers twice must not resume a coroutine twice.
                if (state->answered.exchange(true)) {
                    return;
                }
                state->result = convert(item);
                QObject* resumer = state->resumer;
                QMetaObject::invokeMethod(
                    resumer,
                    [state, resumer] {
                        resumer->deleteLater();
                        state->awaiting.resume();
                    },
                    Qt::QueuedConnection);
            });
    }

    std::optional<T> await_resume() { return std::move(state_->result); }

  private:
    struct State {
        std::coroutine_handle<> awaiting;
        QObject* resumer = nullptr;
        std::atomic<bool> answered{false};
        std::optional<T> result;
    };

    std::shared_ptr<appkit::ItemProvider> provider_;
    QString typeIdentifier_;
    Convert convert_;
    std::shared_ptr<State> state_;
};

template <typename T, typename Convert>
ProviderLoad<T, Convert> load(std::shared_ptr<appkit::ItemProvider> provider, const char* type,
                              Convert convert) {
    return ProviderLoad<T, Convert>(std::move(provider), QString::fromLatin1(type),
                                    std::move(convert));
}

std::optional<LoadedURL> parseURL(const QString& text) {
    QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) {
        return std::nullopt;
    }
    return LoadedURL{std::move(url), text};
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

QString absoluteString(const QUrl& url) {
    return url.toString(QUrl::FullyEncoded);
}

QString absoluteString(const LoadedURL& url) {
    return url.text;
}

std::optional<LoadedURL> urlFromItem(const std::optional<appkit::ProviderItem>& item) {
    if (!item) {
        return std::nullopt;
    }
    if (const auto* url = std::get_if<QUrl>(&*item)) {
        if (!url->isValid() || url->isEmpty()) {
            return std::nullopt;
        }
        return LoadedURL{*url, absoluteString(*url)};
    }
    if (const auto* bytes = std::get_if<QByteArray>(&*item)) {
        // A URL's data representation is its text, in UTF-8 or, failing that, Latin-1.
        const auto text = decodeUtf8(*bytes);
        return parseURL(text ? *text : QString::fromLatin1(*bytes));
    }
    if (const auto* text = std::get_if<QString>(&*item)) {
        return parseURL(*text);
    }
    return std::nullopt;
}

std::optional<QString> textFromItem(const std::optional<appkit::ProviderItem>& item) {
    if (!item) {
        return std::nullopt;
    }
    if (const auto* text = std::get_if<QString>(&*item)) {
        return *text;
    }
    if (const auto* attributed = std::get_if<appkit::AttributedString>(&*item)) {
        return attributed->string();
    }
    if (const auto* bytes = std::get_if<QByteArray>(&*item)) {
        return decodeUtf8(*bytes);
    }
    return std::nullopt;
}

std::optional<QImage> imageFromItem(const std::optional<appkit::ProviderItem>& item) {
    if (!item) {
        return std::nullopt;
    }
    if (const auto* image = std::get_if<QImage>(&*item)) {
        return image->isNull() ? std::nullopt : std::optional(*image);
    }
    if (const auto* url = std::get_if<QUrl>(&*item)) {
        return appkit::imageWithContentsOfURL(*url);
    }
    if (const auto* bytes = std::get_if<QByteArray>(&*item)) {
        return appkit::decodeImage(*bytes);
    }
    return std::nullopt;
}

QCoro::Task<std::optional<LoadedURL>> loadURL(std::shared_ptr<appkit::ItemProvider> provider) {
    co_return co_await load<LoadedURL>(std::move(provider), appkit::UTType::url, urlFromItem);
}

QCoro::Task<std::optional<QString>> loadText(std::shared_ptr<appkit::ItemProvider> provider) {
    co_return co_await load<QString>(std::move(provider), appkit::UTType::plainText, textFromItem);
}

QCoro::Task<std::optional<QImage>> loadCGImage(std::shared_ptr<appkit::ItemProvider> provider) {
    co_return co_await load<QImage>(std::move(provider), appkit::UTType::image, imageFromItem);
}

}  // namespace kavro
