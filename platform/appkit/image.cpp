#include "platform/appkit/image.h"

#include <QBuffer>
#include <QImageReader>
#include <mutex>

namespace kavro::appkit {

namespace {

std::optional<QImage> read(QImageReader& reader) {
    static std::once_flag limitSet;
    // Qt's own guard, for formats that learn their size only while decoding; the check below
    // catches the rest before anything is allocated.
    std::call_once(limitSet, [] {
        QImageReader::setAllocationLimit(static_cast<int>(maxDecodedImageBytes / (1024 * 1024)));
    });

    // Photos carry their orientation in metadata; text must be upright to be recognised.
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        return std::nullopt;
    }
    const QSize size = reader.size();
    if (size.isValid() &&
        static_cast<qint64>(size.width()) * size.height() * 4 > maxDecodedImageBytes) {
        return std::nullopt;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return std::nullopt;
    }
    return image;
}

}  // namespace

std::optional<QImage> decodeImage(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return read(reader);
}

std::optional<QImage> imageWithContentsOfFile(const QString& path) {
    if (path.isEmpty()) {
        return std::nullopt;
    }
    QImageReader reader(path);
    // The content decides, not the name: a shared file's extension may lie.
    reader.setDecideFormatFromContent(true);
    return read(reader);
}

std::optional<QImage> imageWithContentsOfURL(const QUrl& url) {
    if (!url.isValid() || !url.isLocalFile()) {
        return std::nullopt;
    }
    return imageWithContentsOfFile(url.toLocalFile());
}

}  // namespace kavro::appkit
