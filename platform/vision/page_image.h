#pragma once

#include <QImage>

#include <chrono>
#include <vector>

// How a picture is prepared for the text engine. The engine reads dark text on a light ground
// best, and lines of about 32 pixels; screenshots come in any theme and at any scale.
namespace kavro::vision::detail {

inline constexpr double kPreferredLineHeight = 32.0;
inline constexpr double kMinimumScale = 0.5;
inline constexpr double kMaximumScale = 4.0;

// Recognition works on at most this many pixels: a larger picture is scaled down first. Twelve
// million pixels keep a 4000×3000 photo and a 2560×1440 screen at full size.
inline constexpr qint64 kMaximumPixels = 12'000'000;

// Lines not read within this much time after a recognition started are left unread.
inline constexpr std::chrono::seconds kRecognitionBudget{30};

// An 8-bit grey copy, with transparent parts shown over white as a viewer would show them.
QImage toGrayscale(const QImage& image);

// The same picture as grey by its luma, weighed on the stored values (0.299 R + 0.587 G +
// 0.114 B), which is what a JPEG keeps at full resolution; its colours it keeps at half. White
// text on a green or blue bubble also differs from the bubble by more in luma than in light.
QImage lumaGrayscale(const QImage& image);

// True when the median of the outermost pixels of a grey image is darker than mid-grey: a dark
// theme, whose light text the engine reads better (and faster) once inverted.
bool hasDarkBackground(const QImage& gray);

// The factor that brings the median of `lineHeights` to the preferred height, clamped to
// [kMinimumScale, kMaximumScale]; 1 when there are no heights.
double scaleForLineHeights(std::vector<int> lineHeights);

}  // namespace kavro::vision::detail
