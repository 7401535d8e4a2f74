#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <optional>

// Image decoding for shared images. Safe on any thread, and bounded: a decoded image has at most
// maxDecodedPixels pixels. A larger picture is scaled down while it is decoded (JPEG by its
// decoder, in eighths; PNG row by row; a still WebP by libwebp, from its compressed bytes read
// whole), so it never takes its full size in memory; other formats larger than that (animated
// WebP too: Qt's reader takes the whole canvas first), interlaced PNGs larger than that, and
// anything above maxSourcePixels (a decompression bomb, a 50,000 × 50,000 PNG) are refused.
namespace kavro::appkit {

inline constexpr qint64 maxDecodedPixels = 12'000'000;
inline constexpr qint64 maxDecodedImageBytes = maxDecodedPixels * 4;
inline constexpr qint64 maxSourcePixels = 16384LL * 16384;

// Nothing when the bytes are not an image this build can decode, or too large.
std::optional<QImage> decodeImage(const QByteArray& bytes);

// Reads and decodes a local image file; nothing when it cannot be read or decoded.
std::optional<QImage> imageWithContentsOfFile(const QString& path);

// Local file URLs only: the extension never fetches from the network to read a shared image.
std::optional<QImage> imageWithContentsOfURL(const QUrl& url);

}  // namespace kavro::appkit
