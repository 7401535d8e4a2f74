#pragma once

#include "platform/widgetkit/timeline.h"
#include "widget-extension/timeline/snapshot_timeline_provider.h"

#include <QDateTime>
#include <cstddef>
#include <optional>

// When a placed widget shows which entry of its timeline, and when it wakes up next.
namespace kavro::host {

using WidgetTimeline = widgetkit::Timeline<KavroWidgetEntry>;

// The entry to show at `now`: the last one dated at or before it, else the first. Nothing for
// a timeline without entries.
std::optional<std::size_t> currentEntryIndex(const WidgetTimeline& timeline, const QDateTime& now);

// When the timeline asks for a new one: the policy's date, the last entry's date for "at end",
// never for "never".
std::optional<QDateTime> reloadDate(const WidgetTimeline& timeline);

// When the entry after the one shown at `now` comes due; nothing when there is none.
std::optional<QDateTime> nextEntryDate(const WidgetTimeline& timeline, const QDateTime& now);

// The next moment the widget must act after `now`: a later entry comes due or the reload date
// arrives, whichever is first. Nothing when neither will happen.
std::optional<QDateTime> nextWake(const WidgetTimeline& timeline, const QDateTime& now);

}  // namespace kavro::host
