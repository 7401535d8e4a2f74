#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <optional>

// Image decoding for shared images. Safe on any thread. Images whose decoded pixels would take
// more than maxDecodedImageBytes (a decompression bomb, a 50,000 × 50,000 PNG) are refused up
// front rather than allocated.
namespace kavro::appkit {

inline constexpr qint64 maxDecodedImageBytes = 256LL * 1024 * 1024;

// Nothing when the bytes are not an image this build can decode, or too large.
std::optional<QImage> decodeImage(const QByteArray& bytes);

// Reads and decodes a local image file; nothing when it cannot be read or decoded.
std::optional<QImage> imageWithContentsOfFile(const QString& path);

// Local file URLs only: the extension never fetches from the network to read a shared image.
std::optional<QImage> imageWithContentsOfURL(const QUrl& url);

}  // namespace kavro::appkit
