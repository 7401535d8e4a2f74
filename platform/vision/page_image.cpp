#include "platform/vision/page_image.h"

#include <QPainter>

#include <algorithm>

namespace kavro::vision::detail {

namespace {

// The picture as a viewer shows it: its transparent parts over white, in RGB32 (shared with
// `image` when it already is).
QImage overWhite(const QImage& image) {
    if (!image.hasAlphaChannel()) {
        return image.convertToFormat(QImage::Format_RGB32);
    }
    QImage flattened(image.size(), QImage::Format_RGB32);
    flattened.fill(Qt::white);
    QPainter painter(&flattened);
    painter.drawImage(0, 0, image);
    painter.end();
    return flattened;
}

}  // namespace

QImage toGrayscale(const QImage& image) {
    if (image.hasAlphaChannel()) {
        return overWhite(image).convertToFormat(QImage::Format_Grayscale8);
    }
    return image.convertToFormat(QImage::Format_Grayscale8);
}

QImage lumaGrayscale(const QImage& image) {
    const QImage rgb = overWhite(image);
    QImage gray(rgb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* to = gray.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            to[x] = static_cast<uchar>(qGray(from[x]));
        }
    }
    return gray;
}

bool hasDarkBackground(const QImage& gray) {
    const int width = gray.width();
    const int height = gray.height();
    if (width == 0 || height == 0) {
        return false;
    }
    std::vector<uchar> border;
    border.reserve(2 * static_cast<size_t>(width + height));
    const uchar* top = gray.constScanLine(0);
    const uchar* bottom = gray.constScanLine(height - 1);
    border.insert(border.end(), top, top + width);
    border.insert(border.end(), bottom, bottom + width);
    for (int y = 0; y < height; ++y) {
        const uchar* row = gray.constScanLine(y);
        border.push_back(row[0]);
        border.push_back(row[width - 1]);
    }
    auto middle = border.begin() + static_cast<std::ptrdiff_t>(border.size() / 2);
    std::nth_element(border.begin(), middle, border.end());
    return *middle < 128;
}

double scaleForLineHeights(std::vector<int> lineHeights) {
    if (lineHeights.empty()) {
        return 1.0;
    }
    auto middle = lineHeights.begin() + static_cast<std::ptrdiff_t>(lineHeights.size() / 2);
    std::nth_element(lineHeights.begin(), middle, lineHeights.end());
    if (*middle <= 0) {
        return kMaximumScale;
    }
    return std::clamp(kPreferredLineHeight / *middle, kMinimumScale, kMaximumScale);
}

}  // namespace kavro::vision::detail
