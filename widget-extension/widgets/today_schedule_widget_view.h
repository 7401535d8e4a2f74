#pragma once

#include "platform/ui/element.h"
#include "platform/widgetkit/widget_family.h"
#include "widget-extension/timeline/snapshot_timeline_provider.h"

namespace kavro {

// Today's time blocks with their start labels and lengths under a header with the day's
// focus minutes. Read-only: a tap anywhere opens the workspace. The medium and the small
// widget show the same rows; the small one leaves the lengths out so that titles keep room.
struct KavroTodayScheduleWidgetView {
    KavroWidgetEntry entry;
    widgetkit::WidgetFamily family = widgetkit::WidgetFamily::systemMedium;

    // The whole widget, card included.
    ui::Element body() const;
};

}  // namespace kavro
