#pragma once

#include "platform/widgetkit/control.h"
#include "platform/widgetkit/timeline.h"
#include "platform/widgetkit/widget_family.h"

#include <QString>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace kavro::widgetkit {

// A widget without user settings: its content depends only on the entries its provider
// supplies. Built like the platform's declarations: kind, provider and content first, then
// the gallery name, the gallery description and the sizes.
template <typename Entry, typename Content>
struct StaticConfiguration {
    using ContentBuilder = std::function<Content(const Entry&, WidgetFamily)>;

    QString kind;
    std::shared_ptr<const TimelineProvider<Entry>> provider;
    ContentBuilder content;
    QString displayName;
    QString description;
    std::vector<WidgetFamily> supportedFamilies;

    static StaticConfiguration make(QString kind,
                                    std::shared_ptr<const TimelineProvider<Entry>> provider,
                                    ContentBuilder content) {
        StaticConfiguration configuration;
        configuration.kind = std::move(kind);
        configuration.provider = std::move(provider);
        configuration.content = std::move(content);
        return configuration;
    }

    StaticConfiguration configurationDisplayName(QString name) && {
        displayName = std::move(name);
        return std::move(*this);
    }
    StaticConfiguration withDescription(QString text) && {
        description = std::move(text);
        return std::move(*this);
    }
    StaticConfiguration withSupportedFamilies(std::vector<WidgetFamily> families) && {
        supportedFamilies = std::move(families);
        return std::move(*this);
    }
};

// A version of the running platform, compared as (major, minor).
struct PlatformVersion {
    int major = 0;
    int minor = 0;
    auto operator<=>(const PlatformVersion&) const = default;
};

// What our desktop host reports: a platform that supports control widgets.
inline constexpr PlatformVersion hostPlatformVersion{26, 0};

}  // namespace kavro::widgetkit
