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

std::optional<QDateTime> nextWake(const WidgetTimeline& timeline, const QDateTime& now) {
    std::optional<QDateTime> wake = reloadDate(timeline);
    for (const KavroWidgetEntry& entry : timeline.entries) {
        if (entry.date > now && (!wake || entry.date < *wake)) wake = entry.date;
    }
    return wake;
}

}  // namespace kavro::host
