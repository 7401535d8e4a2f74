#pragma once

#include "platform/ui/element.h"
#include "platform/widgetkit/configuration.h"
#include "widget-extension/timeline/snapshot_timeline_provider.h"

#include <variant>
#include <vector>

namespace kavro {

using KavroWidgetConfiguration = widgetkit::StaticConfiguration<KavroWidgetEntry, ui::Element>;

struct KavroTasksFocusWidget {
    QString kind;
    KavroTasksFocusWidget();
    KavroWidgetConfiguration body() const;
};

struct KavroTodayScheduleWidget {
    KavroWidgetConfiguration body() const;
};

struct KavroHabitsWidget {
    KavroWidgetConfiguration body() const;
};

// One member of the bundle: a widget or a control.
using KavroBundleMember =
    std::variant<KavroWidgetConfiguration, widgetkit::StaticControlConfiguration>;

// What the widget extension offers: the three widgets, then, on platforms that support control
// widgets (26.0 and later), quick capture, ask and start focus. The version is tested on every
// build of the body.
struct KAVROWidgetBundle {
    std::vector<KavroBundleMember> body(widgetkit::PlatformVersion running) const;
};

}  // namespace kavro
