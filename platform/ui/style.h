#pragma once

#include <QColor>
#include <QString>
#include <limits>
#include <optional>
#include <vector>

// Value types that describe how elements look and where they sit. Sizes are points.
namespace kavro::ui {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

enum class Axis { horizontal, vertical };

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom, firstTextBaseline };

struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;

    static constexpr Alignment center() { return {}; }
    static constexpr Alignment leading() { return {HorizontalAlignment::leading}; }
    static constexpr Alignment trailing() { return {HorizontalAlignment::trailing}; }
    static constexpr Alignment top() {
        return {HorizontalAlignment::center, VerticalAlignment::top};
    }
    static constexpr Alignment bottom() {
        return {HorizontalAlignment::center, VerticalAlignment::bottom};
    }
    static constexpr Alignment topLeading() {
        return {HorizontalAlignment::leading, VerticalAlignment::top};
    }
    bool operator==(const Alignment&) const = default;
};

// Edges as flags, for paddings that apply to some sides only.
enum Edge : unsigned {
    top = 1,
    leading = 2,
    bottom = 4,
    trailing = 8,
    horizontalEdges = leading | trailing,
    verticalEdges = top | bottom,
    allEdges = top | leading | bottom | trailing,
};

struct EdgeInsets {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    static EdgeInsets all(double length) { return {length, length, length, length}; }
    static EdgeInsets edges(unsigned edges, double length);
    bool operator==(const EdgeInsets&) const = default;
};

// An sRGB colour with opacity. Standard colours carry their name, so that dumps and tests
// can say "cyan" rather than three numbers.
struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;
    QString name;

    static Color rgb(double red, double green, double blue, double alpha = 1);
    static Color white();
    static Color black();
    static Color clear();
    // The platform's standard accent colours, in their dark-appearance values: widgets only
    // ever draw them on a dark card.
    static Color cyan();
    static Color orange();
    static Color green();

    // The same colour with its opacity multiplied by `opacity`.
    Color opacity(double opacity) const;
    QColor toQColor() const;
    bool operator==(const Color&) const = default;
};

// A point in a rectangle in unit coordinates: (0, 0) top-leading, (1, 1) bottom-trailing.
struct UnitPoint {
    double x = 0;
    double y = 0;

    static constexpr UnitPoint topLeading() { return {0, 0}; }
    static constexpr UnitPoint bottomTrailing() { return {1, 1}; }
    bool operator==(const UnitPoint&) const = default;
};

struct GradientStop {
    Color color;
    double location = 0;
    bool operator==(const GradientStop&) const = default;
};

struct LinearGradient {
    std::vector<GradientStop> stops;
    UnitPoint start = UnitPoint::topLeading();
    UnitPoint end = UnitPoint::bottomTrailing();
    bool operator==(const LinearGradient&) const = default;
};

enum class FontWeight { regular, medium, semibold, bold };
enum class FontDesign { standard, rounded };
// The platform's named text styles; `none` for fixed sizes.
enum class TextStyle { none, caption, caption2, subheadline, body };

struct Font {
    double pointSize = 13;
    FontWeight fontWeight = FontWeight::regular;
    FontDesign design = FontDesign::standard;
    bool hasMonospacedDigits = false;
    TextStyle style = TextStyle::body;

    static Font system(double size, FontWeight weight = FontWeight::regular,
                       FontDesign design = FontDesign::standard);
    static Font body();         // 13
    static Font caption();      // 10
    static Font caption2();     // 9
    static Font subheadline();  // 11

    Font weight(FontWeight weight) const;
    Font bold() const { return weight(FontWeight::bold); }
    // Every digit as wide as every other, so that figures line up.
    Font monospacedDigit() const;
    bool operator==(const Font&) const = default;
};

enum class CornerStyle { circular, continuous };

// What an intent button runs when tapped: the intent's registered type name and its one
// string parameter. The host rebuilds the intent from these two strings.
struct IntentTarget {
    QString typeName;
    QString parameter;
    bool operator==(const IntentTarget&) const = default;
};

QString weightName(FontWeight weight);
QString designName(FontDesign design);
QString styleName(TextStyle style);

}  // namespace kavro::ui
