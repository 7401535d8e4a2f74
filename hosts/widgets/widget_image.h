#pragma once

#include "platform/ui/layout.h"

#include <QImage>
#include <QPainterPath>
#include <QSizeF>

namespace kavro::host {

// Corner radius of a placed widget's card, in points.
inline constexpr double widgetCornerRadius = 20.0;

// The outline of a placed widget of `size` points.
QPainterPath widgetOutline(QSizeF size);

// The laid-out widget painted for a screen of `devicePixelRatio`, one image pixel per device
// pixel, with its corners rounded off (transparent, antialiased) and the ratio set on the
// image, so that it is drawn unscaled.
QImage renderWidgetImage(const ui::LayoutTree& tree, double devicePixelRatio);

}  // namespace kavro::host
