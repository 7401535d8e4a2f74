#pragma once

#include "platform/ui/layout.h"

#include <QPainterPath>
#include <QRectF>

namespace kavro::ui {

// A rounded rectangle whose corners are quarter superellipses: the curvature grows from zero
// where a corner leaves a straight edge, so the corner blends in (continuous corners) rather
// than meeting the edge as a circular arc does. A corner of radius r reaches about 1.53 r
// along each edge, less where the sides are too short.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

// The outline of a laid-out shape in `rect`.
QPainterPath shapePath(const ShapeContent& shape, const QRectF& rect);

}  // namespace kavro::ui
