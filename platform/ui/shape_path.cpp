#include "platform/ui/shape_path.h"

#include <algorithm>
#include <cmath>

namespace kavro::ui {

namespace {

// How far a continuous corner reaches along an edge, in radii.
constexpr double cornerReach = 1.528;
// Steps per corner; enough for a smooth outline at any widget size.
constexpr int cornerSteps = 16;
// Where a circular corner of radius r is at 45 degrees: r (1 - 1/sqrt 2) inside each edge.
constexpr double circularInset = 0.29289321881345254;
// The flattest exponent kept, so that a corner with no room to reach further still blends
// into its edges.
constexpr double minimumExponent = 2.5;

// Quarter superellipse |x/a|^n + |y/a|^n = 1 around `centre`, from angle `from` (radians),
// through a quarter turn, with (cos, sin) signs giving the corner's direction.
void addCorner(QPainterPath& path, QPointF centre, double reach, double exponent, double from) {
    for (int step = 0; step <= cornerSteps; ++step) {
        const double angle = from + (M_PI / 2) * step / cornerSteps;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const double x = std::copysign(std::pow(std::abs(c), 2 / exponent), c);
        const double y = std::copysign(std::pow(std::abs(s), 2 / exponent), s);
        const QPointF point(centre.x() + reach * x, centre.y() + reach * y);
        if (path.elementCount() == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
}

}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    const double half = std::min(rect.width(), rect.height()) / 2;
    if (radius <= 0 || half <= 0) {
        path.addRect(rect);
        return path;
    }
    const double r = std::min(radius, half);
    const double reach = std::min(r * cornerReach, half);
    // Pick the exponent that keeps the corner's 45-degree point where a circular corner of
    // radius r has it: reach (1 - 2^(-1/n)) = r (1 - 1/sqrt 2).
    const double exponent =
        std::max(minimumExponent, -1 / std::log2(1 - circularInset * r / reach));
    const double left = rect.left() + reach;
    const double right = rect.right() - reach;
    const double top = rect.top() + reach;
    const double bottom = rect.bottom() - reach;
    // Clockwise in screen coordinates (y down): top-right, bottom-right, bottom-left, top-left.
    addCorner(path, QPointF(right, top), reach, exponent, -M_PI / 2);
    addCorner(path, QPointF(right, bottom), reach, exponent, 0);
    addCorner(path, QPointF(left, bottom), reach, exponent, M_PI / 2);
    addCorner(path, QPointF(left, top), reach, exponent, M_PI);
    path.closeSubpath();
    return path;
}

QPainterPath shapePath(const ShapeContent& shape, const QRectF& rect) {
    QPainterPath path;
    const double half = std::min(rect.width(), rect.height()) / 2;
    switch (shape.kind) {
        case ShapeKind::rectangle:
            path.addRect(rect);
            return path;
        case ShapeKind::circle:
            path.addEllipse(rect.center(), half, half);
            return path;
        case ShapeKind::capsule:
        case ShapeKind::roundedRectangle: {
            const double radius =
                shape.kind == ShapeKind::capsule ? half : std::min(shape.cornerRadius, half);
            if (shape.cornerStyle == CornerStyle::continuous)
                return continuousRoundedRect(rect, radius);
            path.addRoundedRect(rect, radius, radius);
            return path;
        }
    }
    return path;
}

}  // namespace kavro::ui
