#include "platform/ui/style.h"

#include <algorithm>

namespace kavro::ui {

EdgeInsets EdgeInsets::edges(unsigned edges, double length) {
    return {
        (edges & Edge::top) ? length : 0,
        (edges & Edge::leading) ? length : 0,
        (edges & Edge::bottom) ? length : 0,
        (edges & Edge::trailing) ? length : 0,
    };
}

Color Color::rgb(double red, double green, double blue, double alpha) {
    return {red, green, blue, alpha, {}};
}

Color Color::white() {
    return {1, 1, 1, 1, QStringLiteral("white")};
}
Color Color::black() {
    return {0, 0, 0, 1, QStringLiteral("black")};
}
Color Color::clear() {
    return {0, 0, 0, 0, QStringLiteral("clear")};
}
Color Color::cyan() {
    return {100 / 255.0, 210 / 255.0, 1, 1, QStringLiteral("cyan")};
}
Color Color::orange() {
    return {1, 159 / 255.0, 10 / 255.0, 1, QStringLiteral("orange")};
}
Color Color::green() {
    return {48 / 255.0, 209 / 255.0, 88 / 255.0, 1, QStringLiteral("green")};
}

Color Color::opacity(double opacity) const {
    Color result = *this;
    result.a = std::clamp(a * opacity, 0.0, 1.0);
    return result;
}

QColor Color::toQColor() const {
    return QColor::fromRgbF(r, g, b, a);
}

Font Font::system(double size, FontWeight weight, FontDesign design) {
    return {size, weight, design, false, TextStyle::none};
}

Font Font::body() {
    return {13, FontWeight::regular, FontDesign::standard, false, TextStyle::body};
}
Font Font::caption() {
    return {10, FontWeight::regular, FontDesign::standard, false, TextStyle::caption};
}
Font Font::caption2() {
    return {9, FontWeight::regular, FontDesign::standard, false, TextStyle::caption2};
}
Font Font::subheadline() {
    return {11, FontWeight::regular, FontDesign::standard, false, TextStyle::subheadline};
}

Font Font::weight(FontWeight weight) const {
    Font result = *this;
    result.fontWeight = weight;
    return result;
}

Font Font::monospacedDigit() const {
    Font result = *this;
    result.hasMonospacedDigits = true;
    return result;
}

QString weightName(FontWeight weight) {
    switch (weight) {
        case FontWeight::regular:
            return QStringLiteral("regular");
        case FontWeight::medium:
            return QStringLiteral("medium");
        case FontWeight::semibold:
            return QStringLiteral("semibold");
        case FontWeight::bold:
            return QStringLiteral("bold");
    }
    return {};
}

QString designName(FontDesign design) {
    return design == FontDesign::rounded ? QStringLiteral("rounded") : QStringLiteral("default");
}

QString styleName(TextStyle style) {
    switch (style) {
        case TextStyle::none:
            return {};
        case TextStyle::caption:
            return QStringLiteral("caption");
        case TextStyle::caption2:
            return QStringLiteral("caption2");
        case TextStyle::subheadline:
            return QStringLiteral("subheadline");
        case TextStyle::body:
            return QStringLiteral("body");
    }
    return {};
}

}  // namespace kavro::ui
