#include "platform/widgetkit/widget_family.h"

namespace kavro::widgetkit {

QSizeF widgetSize(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall:
            return {170, 170};
        case WidgetFamily::systemMedium:
            return {364, 170};
        case WidgetFamily::systemLarge:
            return {364, 382};
        case WidgetFamily::systemExtraLarge:
            return {768, 382};
    }
    return {170, 170};
}

QString familyName(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::systemSmall:
            return QStringLiteral("small");
        case WidgetFamily::systemMedium:
            return QStringLiteral("medium");
        case WidgetFamily::systemLarge:
            return QStringLiteral("large");
        case WidgetFamily::systemExtraLarge:
            return QStringLiteral("extraLarge");
    }
    return {};
}

std::optional<WidgetFamily> familyFromName(const QString& name) {
    for (WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                WidgetFamily::systemLarge, WidgetFamily::systemExtraLarge}) {
        if (familyName(family) == name) {
            return family;
        }
    }
    return std::nullopt;
}

}  // namespace kavro::widgetkit
