#include "widget-extension/timeline/snapshot_timeline_provider.h"

#include "platform/foundation/iso8601.h"
#include "shared/shared_store.h"

#include <mutex>

namespace kavro {
namespace {

KavroWidgetSnapshot loadStoredSnapshot() {
    std::lock_guard guard(storeLock());
    return KavroSharedStore::loadSnapshot();
}

// Fifteen minutes on, by the local calendar; 900 seconds when the calendar has no answer.
QDateTime refreshDate(const QDateTime& now) {
    const QDateTime byCalendar = now.toLocalTime().addSecs(15 * 60);
    return byCalendar.isValid() ? byCalendar : now.addSecs(900);
}

}  // namespace

KavroWidgetEntry KavroSnapshotTimelineProvider::placeholder(
    const widgetkit::TimelineProviderContext&) const {
    return {QDateTime::currentDateTimeUtc(), KavroWidgetSnapshot::sample()};
}

void KavroSnapshotTimelineProvider::getSnapshot(
    const widgetkit::TimelineProviderContext&,
    const std::function<void(KavroWidgetEntry)>& completion) const {
    KavroWidgetSnapshot snapshot = loadStoredSnapshot();
    // Only the sentinel date marks "nothing stored"; an old but real snapshot is shown.
    if (snapshot.updatedAt == foundation::distantPast()) {
        snapshot = KavroWidgetSnapshot::sample();
    }
    completion({QDateTime::currentDateTimeUtc(), std::move(snapshot)});
}

void KavroSnapshotTimelineProvider::getTimeline(
    const widgetkit::TimelineProviderContext&,
    const std::function<void(widgetkit::Timeline<KavroWidgetEntry>)>& completion) const {
    KavroWidgetSnapshot snapshot = loadStoredSnapshot();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    widgetkit::Timeline<KavroWidgetEntry> timeline;
    timeline.entries.push_back({now, std::move(snapshot)});
    timeline.policy = widgetkit::TimelineReloadPolicy::after(refreshDate(now));
    completion(std::move(timeline));
}

}  // namespace kavro
