#pragma once

#include "platform/appkit/item_provider.h"

#include <qcoro/qcorotask.h>
#include <QImage>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

// Loading one shared item of a given kind. Each call asks the provider for its item with no
// options, suspends without blocking while the provider works on its own thread, converts the
// item there, and resumes the caller on the caller's thread (the main thread) exactly once. The
// provider's error is not looked at: no usable item means nothing.
namespace kavro {

// A shared link: the URL, and its text exactly as it was shared, which is what the note shows
// (the scheme's and host's case and percent-escapes such as %7e stay as written).
struct LoadedURL {
    QUrl url;
    QString text;
};

// public.url: a URL item; bytes that form a URL; a string that parses as one.
QCoro::Task<std::optional<LoadedURL>> loadURL(std::shared_ptr<appkit::ItemProvider> provider);

// public.plain-text: a string unchanged; an attributed string's characters; bytes that are valid
// UTF-8.
QCoro::Task<std::optional<QString>> loadText(std::shared_ptr<appkit::ItemProvider> provider);

// public.image: an image item; the local image file a URL item points to; image bytes. Decoding
// happens on the provider's thread and is bounded (appkit::maxDecodedImageBytes).
QCoro::Task<std::optional<QImage>> loadCGImage(std::shared_ptr<appkit::ItemProvider> provider);

// The conversions, exposed for the share host's own checks and for tests.
std::optional<LoadedURL> urlFromItem(const std::optional<appkit::ProviderItem>& item);
std::optional<QString> textFromItem(const std::optional<appkit::ProviderItem>& item);
std::optional<QImage> imageFromItem(const std::optional<appkit::ProviderItem>& item);

// A URL's full text, scheme included, as a note shows it: a shared link's text as shared; a
// URL object's in its encoded form.
QString absoluteString(const LoadedURL& url);
QString absoluteString(const QUrl& url);

}  // namespace kavro
