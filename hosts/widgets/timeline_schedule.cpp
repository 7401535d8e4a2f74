#include "hosts/widgets/timeline_schedule.h"

namespace kavro::host {

std::optional<std::size_t> currentEntryIndex(const WidgetTimeline& timeline, const QDateTime& now) {
    if (timeline.entries.empty()) return std::nullopt;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < timeline.entries.size(); ++i) {
        if (timeline.entries[i].date <= now) shown = i;
    }
    return shown;
}

std::optional<QDateTime> reloadDate(const WidgetTimeline& timeline) {
    using Kind = widgetkit::TimelineReloadPolicy::Kind;
    switch (timeline.policy.kind) {
        case Kind::after:
            return timeline.policy.date.isValid() ? std::optional(timeline.policy.date)
                                                  : std::nullopt;
        case Kind::atEnd:
            if (timeline.entries.empty()) return std::nullopt;
            return timeline.entries.back().date;
        case Kind::never:
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QDateTime> nextEntryDate(const WidgetTimeline& timeline, const QDateTime& now) {
    const auto shown = currentEntryIndex(timeline, now);
    // The first entry is shown even before its date, so only a later one can come due.
    if (!shown || *shown + 1 >= timeline.entries.size()) return std::nullopt;
    return timeline.entries[*shown + 1].date;
}

std::optional<QDateTime> nextWake(const WidgetTimeline& timeline, const QDateTime& now) {
    const auto entry = nextEntryDate(timeline, now);
    const auto reload = reloadDate(timeline);
    if (entry && reload) return std::min(*entry, *reload);
    return entry ? entry : reload;
}

}  // namespace kavro::host
