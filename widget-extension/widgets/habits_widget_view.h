#pragma once

#include "platform/ui/element.h"
#include "platform/widgetkit/widget_family.h"
#include "widget-extension/timeline/snapshot_timeline_provider.h"

namespace kavro {

// Today's habits with their streaks and how many are done; each row ticks or unticks its
// habit. A tap outside the rows opens the workspace. The same rows in every size; the small
// widget's English header is shorter, so that it is not cut.
struct KavroHabitsWidgetView {
    KavroWidgetEntry entry;
    widgetkit::WidgetFamily family = widgetkit::WidgetFamily::systemMedium;

    // The whole widget, card included.
    ui::Element body() const;
};

}  // namespace kavro
