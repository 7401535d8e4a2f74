#pragma once

#include "platform/ui/element.h"
#include "widget-extension/timeline/snapshot_timeline_provider.h"

namespace kavro {

// Today's habits with their streaks and how many are done; each row ticks or unticks its
// habit. A tap outside the rows opens the workspace. The same in every size.
struct KavroHabitsWidgetView {
    KavroWidgetEntry entry;

    // The whole widget, card included.
    ui::Element body() const;
};

}  // namespace kavro
