#include "platform/appkit/image.h"

#include <QBuffer>
#include <QImageReader>
#include <QSysInfo>
#include <QtEndian>

#include <png.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <mutex>
#include <vector>

namespace kavro::appkit {

namespace {

// The largest size with at most maxDecodedPixels pixels and the shape of `size`.
QSize boundedSize(QSize size) {
    const double pixels = static_cast<double>(size.width()) * size.height();
    if (pixels <= static_cast<double>(maxDecodedPixels)) {
        return size;
    }
    const double factor = std::sqrt(static_cast<double>(maxDecodedPixels) / pixels);
    return {std::max(1, static_cast<int>(size.width() * factor)),
            std::max(1, static_cast<int>(size.height() * factor))};
}

// The largest size of `size` in whole eighths that is no larger than `bound` (an eighth at
// least).
QSize inEighths(QSize size, QSize bound) {
    const int eighths = std::clamp(8 * bound.width() / size.width(), 1, 8);
    return {std::max(1, size.width() * eighths / 8), std::max(1, size.height() * eighths / 8)};
}

// Decodes a PNG row by row, averaging the rows and columns that fall on each pixel of a
// `target`-sized image, so memory stays at one row of the source plus the result. Interlaced
// PNGs, whose rows arrive in seven passes, are not decoded this way.
class ScaledPngDecoder {
  public:
    ScaledPngDecoder(QIODevice* device, QSize target) : device_(device), target_(target) {}

    std::optional<QImage> decode() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (!png_) {
            return std::nullopt;
        }
        info_ = png_create_info_struct(png_);
        const bool ok = info_ && run();
        png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
        if (!ok) {
            return std::nullopt;
        }
        return std::move(image_);
    }

  private:
    static void readBytes(png_structp png, png_bytep data, png_size_t length) {
        auto* self = static_cast<ScaledPngDecoder*>(png_get_io_ptr(png));
        if (self->device_->read(reinterpret_cast<char*>(data), static_cast<qint64>(length)) !=
            static_cast<qint64>(length)) {
            png_error(png, "truncated");
        }
    }

    // Every libpng call happens inside this frame: an error jumps back to its setjmp. All
    // state lives in members, so nothing is lost to the jump.
    bool run() {
        if (setjmp(png_jmpbuf(png_))) {
            return false;
        }
        png_set_read_fn(png_, this, &ScaledPngDecoder::readBytes);
        png_read_info(png_, info_);
        width_ = png_get_image_width(png_, info_);
        height_ = png_get_image_height(png_, info_);
        if (png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE || width_ == 0 ||
            height_ == 0) {
            return false;
        }
        png_set_expand(png_);
        png_set_strip_16(png_);
        png_set_gray_to_rgb(png_);
        png_set_filler(png_, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png_, info_);
        if (png_get_rowbytes(png_, info_) != static_cast<size_t>(width_) * 4) {
            return false;
        }
        image_ = QImage(target_, QImage::Format_RGB32);
        if (image_.isNull()) {
            return false;
        }
        row_.resize(static_cast<size_t>(width_) * 4);
        sums_.assign(static_cast<size_t>(target_.width()) * 3, 0);
        counts_.assign(static_cast<size_t>(target_.width()), 0);
        for (y_ = 0; y_ < height_; ++y_) {
            png_read_row(png_, row_.data(), nullptr);
            accumulate();
            const png_uint_32 ty = y_ * static_cast<png_uint_32>(target_.height()) / height_;
            const png_uint_32 nextTy =
                (y_ + 1) * static_cast<png_uint_32>(target_.height()) / height_;
            if (y_ + 1 == height_ || nextTy != ty) {
                flush(static_cast<int>(ty));
            }
        }
        return true;
    }

    // Adds one source row, shown over white as a viewer shows transparency.
    void accumulate() {
        const auto tw = static_cast<png_uint_32>(target_.width());
        for (png_uint_32 x = 0; x < width_; ++x) {
            const png_byte* p = row_.data() + static_cast<size_t>(x) * 4;
            const unsigned alpha = p[3];
            const size_t tx = x * tw / width_;
            for (int c = 0; c < 3; ++c) {
                sums_[tx * 3 + static_cast<size_t>(c)] +=
                    (p[c] * alpha + 255 * (255 - alpha)) / 255;
            }
            ++counts_[tx];
        }
    }

    void flush(int ty) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(ty));
        for (int x = 0; x < target_.width(); ++x) {
            const auto n = std::max<quint64>(1, counts_[static_cast<size_t>(x)]);
            const quint64* s = sums_.data() + static_cast<size_t>(x) * 3;
            line[x] = qRgb(static_cast<int>(s[0] / n), static_cast<int>(s[1] / n),
                           static_cast<int>(s[2] / n));
        }
        std::fill(sums_.begin(), sums_.end(), 0);
        std::fill(counts_.begin(), counts_.end(), 0);
    }

    QIODevice* device_;
    QSize target_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    png_uint_32 width_ = 0;
    png_uint_32 height_ = 0;
    png_uint_32 y_ = 0;
    std::vector<png_byte> row_;
    std::vector<quint64> sums_;
    std::vector<quint64> counts_;
    QImage image_;
};

// A whole WebP file from the start of `device`, as long as its RIFF header says. Nothing when the
// header cannot be read, or when the device holds fewer bytes than the header names: a truncated
// file, or a header naming a length it would have us allocate for nothing.
std::optional<QByteArray> webpFile(QIODevice* device) {
    constexpr qint64 headerLength = 12;  // "RIFF", the length of what follows, "WEBP"
    if (!device || device->isSequential() || !device->seek(0)) {
        return std::nullopt;
    }
    const QByteArray header = device->read(headerLength);
    if (header.size() != headerLength || !header.startsWith("RIFF") || header.sliced(8) != "WEBP") {
        return std::nullopt;
    }
    const qint64 length = 8 + qint64{qFromLittleEndian<quint32>(header.constData() + 4)};
    if (length < headerLength || device->size() < length) {
        return std::nullopt;
    }
    QByteArray bytes(length, Qt::Uninitialized);
    std::copy(header.begin(), header.end(), bytes.begin());
    if (device->read(bytes.data() + headerLength, length - headerLength) != length - headerLength) {
        return std::nullopt;
    }
    return bytes;
}

// Decodes a still WebP at `target` size: libwebp scales the rows as they are decoded, so the
// picture never takes its full size in memory. Transparency is kept, in the formats Qt's own
// WebP reader gives.
std::optional<QImage> decodeScaledWebp(const QByteArray& bytes, QSize target) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return std::nullopt;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const auto size = static_cast<size_t>(bytes.size());
    if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK || config.input.has_animation) {
        return std::nullopt;
    }
    QImage image(target, config.input.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        return std::nullopt;
    }
    // Both formats are 0xAARRGGBB words in the machine's byte order; an opaque picture gets
    // 0xFF alpha, as Format_RGB32 wants.
    config.output.colorspace =
        QSysInfo::ByteOrder == QSysInfo::LittleEndian ? MODE_BGRA : MODE_ARGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = static_cast<int>(image.bytesPerLine());
    config.output.u.RGBA.size = static_cast<size_t>(image.sizeInBytes());
    config.options.use_scaling = 1;
    config.options.scaled_width = target.width();
    config.options.scaled_height = target.height();
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        return std::nullopt;
    }
    return image;
}

std::optional<QImage> read(QImageReader& reader) {
    static std::once_flag limitSet;
    // Qt's own guard, for formats that learn their size only while decoding; the checks below
    // catch the rest before anything is allocated.
    std::call_once(limitSet, [] {
        QImageReader::setAllocationLimit(static_cast<int>(maxDecodedImageBytes / (1024 * 1024)) +
                                         1);
    });

    // Photos carry their orientation in metadata; text must be upright to be recognised.
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        return std::nullopt;
    }
    const QSize size = reader.size();
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > maxSourcePixels) {
        return std::nullopt;
    }
    const QSize target = size.isValid() ? boundedSize(size) : size;
    if (size.isValid() && target != size) {
        const QByteArray format = reader.format();
        if (format == "png") {
            // Qt's PNG reader takes a scaled size but decodes the whole image first.
            QIODevice* device = reader.device();
            if (!device || !device->seek(0)) {
                return std::nullopt;
            }
            return ScaledPngDecoder(device, target).decode();
        }
        if (format == "jpeg" || format == "jpg") {
            // The JPEG decoder scales by eighths while it decodes; any other size it reaches by
            // decoding the next larger eighth and scaling that. A phone's 4032 × 3024 photo,
            // just over the limit, would be decoded whole first, and refused.
            reader.setScaledSize(inEighths(size, target));
        } else if (format == "webp" && !reader.supportsAnimation()) {
            // Qt's WebP reader, like its PNG reader, decodes the whole picture before scaling.
            const auto bytes = webpFile(reader.device());
            return bytes ? decodeScaledWebp(*bytes, target) : std::nullopt;
        } else if (format == "webp") {
            // An animation stays with Qt's reader, whose allocation limit refuses it.
            reader.setScaledSize(target);
        } else {
            return std::nullopt;
        }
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
