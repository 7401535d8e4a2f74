#pragma once

#include "platform/widgetkit/timeline.h"
#include "shared/snapshot.h"

#include <QDateTime>

namespace kavro {

// The entry every widget view renders.
struct KavroWidgetEntry {
    QDateTime date;
    KavroWidgetSnapshot snapshot;

    bool operator==(const KavroWidgetEntry&) const = default;
};

// The timeline provider of all three widgets. Holds no state and never writes the store.
class KavroSnapshotTimelineProvider : public widgetkit::TimelineProvider<KavroWidgetEntry> {
  public:
    // The sample, now; touches nothing.
    KavroWidgetEntry placeholder(const widgetkit::TimelineProviderContext& context) const override;
    // The stored snapshot, or the sample when nothing usable is stored.
    void getSnapshot(const widgetkit::TimelineProviderContext& context,
                     const std::function<void(KavroWidgetEntry)>& completion) const override;
    // One entry with the stored snapshot (the empty one when nothing usable is stored),
    // reloaded 15 minutes later.
    void getTimeline(const widgetkit::TimelineProviderContext& context,
                     const std::function<void(widgetkit::Timeline<KavroWidgetEntry>)>& completion)
        const override;
};

}  // namespace kavro
