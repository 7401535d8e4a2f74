#pragma once

#include "platform/ui/element.h"
#include "platform/widgetkit/widget_family.h"
#include "widget-extension/timeline/snapshot_timeline_provider.h"

namespace kavro {

// Today's open-task count, focus minutes and next tasks. Small: a glance that opens the
// workspace. Medium (and any other family): a summary column with ask and capture links and
// a task column whose rows complete a task or open it.
struct KavroTasksWidgetEntryView {
    widgetkit::WidgetFamily family = widgetkit::WidgetFamily::systemSmall;
    KavroWidgetEntry entry;

    // The view alone; the widget's declaration attaches the card.
    ui::Element body() const;
    // The view with the card as its container background, as the declaration renders it.
    ui::Element bodyWithCard() const;
};

}  // namespace kavro
