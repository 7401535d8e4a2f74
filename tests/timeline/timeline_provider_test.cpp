#include "widget-extension/timeline/snapshot_timeline_provider.h"

#include "platform/foundation/iso8601.h"
#include "shared/shared_store.h"
#include "tests/support/store_fixture.h"

#include <gtest/gtest.h>

using namespace kavro;

namespace {

class ProviderTest : public ::testing::Test {
  protected:
    void SetUp() override { store.provision(); }

    KavroWidgetEntry snapshotEntry() const {
        std::optional<KavroWidgetEntry> result;
        provider.getSnapshot({}, [&](KavroWidgetEntry e) { result = std::move(e); });
        EXPECT_TRUE(result) << "completion is called before returning";
        return result.value_or(KavroWidgetEntry{});
    }
    widgetkit::Timeline<KavroWidgetEntry> timeline() const {
        std::optional<widgetkit::Timeline<KavroWidgetEntry>> result;
        int calls = 0;
        provider.getTimeline({}, [&](widgetkit::Timeline<KavroWidgetEntry> t) {
            result = std::move(t);
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return result.value_or(widgetkit::Timeline<KavroWidgetEntry>{});
    }
    void store_(const QByteArray& bytes) const {
        EXPECT_TRUE(
            KavroSharedStore::writeData(bytes, QString::fromLatin1(KavroSharedStore::snapshotKey)));
    }

    test::TemporaryStore store;
    KavroSnapshotTimelineProvider provider;
};

}  // namespace

TEST_F(ProviderTest, SampleForPreviewsEmptyForTimelinesWhenNothingUsableIsStored) {
    for (const QByteArray& stored : {QByteArray(), QByteArray("{broken")}) {
        if (!stored.isNull()) {
            store_(stored);
        }
        const auto placeholder = provider.placeholder({});
        const auto preview = snapshotEntry();
        for (const auto* s : {&placeholder.snapshot, &preview.snapshot}) {
            EXPECT_EQ(s->topTasks.size(), 3u);
            EXPECT_EQ(s->activeCount, 4);
            EXPECT_EQ(s->highPriorityCount, 2);
            EXPECT_EQ(s->focusMinutesToday, 50);
            EXPECT_EQ(s->focusSessionsToday, 2);
            EXPECT_EQ(s->topTasks[0].id, QStringLiteral("preview-1"));
            EXPECT_FALSE(s->isEnglish);
        }
        const auto t = timeline();
        ASSERT_EQ(t.entries.size(), 1u);
        EXPECT_EQ(t.entries[0].snapshot, KavroWidgetSnapshot::empty());
    }
}

TEST_F(ProviderTest, OnlyTheSentinelDateSelectsTheSample) {
    auto sentinel = KavroWidgetSnapshot::empty();
    sentinel.activeCount = 9;
    store_(*encode(sentinel));
    EXPECT_EQ(snapshotEntry().snapshot, KavroWidgetSnapshot::sample());
    EXPECT_EQ(timeline().entries.at(0).snapshot, sentinel);

    auto old = KavroWidgetSnapshot::empty();
    old.updatedAt = *foundation::parseInternetDateTime(u"0001-01-01T00:00:01Z");
    old.isEnglish = true;
    store_(*encode(old));
    EXPECT_EQ(snapshotEntry().snapshot, old);
    EXPECT_EQ(timeline().entries.at(0).snapshot, old);
}

TEST_F(ProviderTest, OneEntryReloadedFifteenMinutesLater) {
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto t = timeline();
    ASSERT_EQ(t.entries.size(), 1u);
    EXPECT_GE(t.entries[0].date, before.addMSecs(-1));
    EXPECT_LE(t.entries[0].date, QDateTime::currentDateTimeUtc());
    ASSERT_EQ(t.policy.kind, widgetkit::TimelineReloadPolicy::Kind::after);
    EXPECT_EQ(t.entries[0].date.secsTo(t.policy.date), 15 * 60);
}

TEST_F(ProviderTest, TheSampleIsMadeOncePerProcess) {
    const auto first = provider.placeholder({});
    const auto second = provider.placeholder({});
    EXPECT_EQ(first.snapshot.updatedAt, second.snapshot.updatedAt);
    EXPECT_EQ(&KavroWidgetSnapshot::sample(), &KavroWidgetSnapshot::sample());
}
