#pragma once

#include "platform/ui/element.h"
#include "widget-extension/timeline/snapshot_timeline_provider.h"

namespace kavro {

// Today's time blocks with their start labels and lengths under a header with the day's
// focus minutes. Read-only: a tap anywhere opens the workspace. The same in every size.
struct KavroTodayScheduleWidgetView {
    KavroWidgetEntry entry;

    // The whole widget, card included.
    ui::Element body() const;
};

}  // namespace kavro
