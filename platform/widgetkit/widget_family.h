#pragma once

#include <QSizeF>
#include <QString>
#include <optional>

namespace kavro::widgetkit {

// Widget sizes. Only small and medium are placed by our host; the others exist so that views
// can be asked what they do with a family they were not declared for.
enum class WidgetFamily { systemSmall, systemMedium, systemLarge, systemExtraLarge };

// Size of a placed widget in points: small 170×170, medium 364×170 (large 364×382,
// extra large 768×382).
QSizeF widgetSize(WidgetFamily family);
// The margins the host keeps around a widget's content, on every side.
inline constexpr double contentMargin = 16.0;

// "small", "medium", "large", "extraLarge"; and back.
QString familyName(WidgetFamily family);
std::optional<WidgetFamily> familyFromName(const QString& name);

}  // namespace kavro::widgetkit
