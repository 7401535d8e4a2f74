#include "platform/appintents/app_intent.h"
#include "platform/widgetkit/widget_center.h"
#include "shared/shared_store.h"
#include "tests/support/store_fixture.h"
#include "widget-extension/actions/launch_intents.h"
#include "widget-extension/actions/widget_actions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace kavro;

namespace {

const QString tasksKey = QString::fromLatin1(KavroSharedStore::completedTaskIDsKey);
const QString habitsKey = QString::fromLatin1(KavroSharedStore::toggledHabitIDsKey);
const QString snapshotKey = QString::fromLatin1(KavroSharedStore::snapshotKey);
const QString routeKey = QString::fromLatin1(KavroSharedStore::pendingDeepLinkKey);
const QString minutesKey = QString::fromLatin1(KavroSharedStore::requestedFocusMinutesKey);

KavroWidgetSnapshot makeSnapshot() {
    KavroWidgetSnapshot s = KavroWidgetSnapshot::empty();
    s.updatedAt = QDateTime::fromSecsSinceEpoch(1738310400, Qt::UTC);
    s.activeCount = 4;
    s.highPriorityCount = 2;
    s.topTasks = {{"a", "A", "p", "d", true}, {"b", "B", "p", "d", false},
                  {"c", "C", "p", "d", true}};
    s.habitsSummary = {{"h1", "Run", 3, false}, {"h2", "Read", 0, true}};
    return s;
}

class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override { store.provision(); }

    void storeSnapshot(const KavroWidgetSnapshot& s) const {
        KavroSharedStore::writeData(*encode(s), snapshotKey);
    }
    std::optional<KavroWidgetSnapshot> storedSnapshot() const {
        const auto bytes = store.group().data(snapshotKey);
        return bytes ? decode(*bytes) : std::nullopt;
    }
    QStringList queue(const QString& key) const {
        QStringList ids;
        for (const auto& v : QJsonDocument::fromJson(store.group().data(key).value_or("")).array()) {
            ids << v.toString();
        }
        return ids;
    }
    static int reloads() { return widgetkit::WidgetCenter::shared().requestCount(); }

    test::TemporaryStore store;
};

}  // namespace

TEST_F(ActionsTest, CompletingTasks) {
    struct Case {
        const char* name;
        KavroWidgetSnapshot snapshot;
        QStringList ids;                // completed in this order
        QStringList expectedQueue;
        std::vector<QString> remaining;  // ids of topTasks afterwards
        qint64 activeCount;
        qint64 highPriorityCount;
    };
    auto zeroHigh = makeSnapshot();
    zeroHigh.highPriorityCount = 0;
    auto negative = makeSnapshot();
    negative.activeCount = -3;
    auto duplicates = makeSnapshot();
    duplicates.topTasks = {{"a", "A1", "p", "d", false}, {"b", "B", "p", "d", true},
                           {"a", "A2", "p", "d", true}};
    const Case cases[] = {
        {"one high-priority task", makeSnapshot(), {"a"}, {"a"}, {"b", "c"}, 3, 1},
        {"one normal task", makeSnapshot(), {"b"}, {"b"}, {"a", "c"}, 3, 2},
        {"the same task twice", makeSnapshot(), {"a", "a"}, {"a"}, {"b", "c"}, 3, 1},
        {"high priority at zero", zeroHigh, {"c"}, {"c"}, {"a", "b"}, 3, 0},
        {"negative active count", negative, {"b"}, {"b"}, {"a", "c"}, 0, 2},
        {"spaces and a trailing newline", makeSnapshot(), {"  c \n"}, {"c"}, {"a", "b"}, 3, 1},
        {"duplicate rows, first not high", duplicates, {"a"}, {"a"}, {"b"}, 3, 2},
        {"unknown task", makeSnapshot(), {"zzz"}, {"zzz"}, {"a", "b", "c"}, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.group().remove(tasksKey);
        KavroSharedStore::standardDefaults().remove(tasksKey);
        storeSnapshot(c.snapshot);
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

        for (const QString& id : c.ids) {
            const int reloadsBefore = reloads();
            CompleteWidgetTaskIntent(id).perform();
            EXPECT_EQ(reloads(), reloadsBefore + 1) << "every run reloads";
        }
        EXPECT_EQ(queue(tasksKey), c.expectedQueue);
        const auto after = storedSnapshot();
        ASSERT_TRUE(after);
        std::vector<QString> ids;
        for (const auto& t : after->topTasks) {
            ids.push_back(t.id);
        }
        EXPECT_EQ(ids, c.remaining);
        EXPECT_EQ(after->activeCount, c.activeCount);
        EXPECT_EQ(after->highPriorityCount, c.highPriorityCount);
        if (ids == std::vector<QString>{"a", "b", "c"}) {
            EXPECT_EQ(after->updatedAt, c.snapshot.updatedAt) << "untouched when nothing removed";
        } else {
            EXPECT_GE(after->updatedAt, before);
        }
    }
}

TEST_F(ActionsTest, TogglingHabits) {
    auto duplicates = makeSnapshot();
    duplicates.habitsSummary = {{"h", "first", 1, false}, {"h", "second", 2, false}};
    storeSnapshot(duplicates);

    ToggleWidgetHabitIntent("h").perform();
    auto after = storedSnapshot();
    EXPECT_TRUE(after->habitsSummary[0].isCompletedToday);
    EXPECT_FALSE(after->habitsSummary[1].isCompletedToday) << "only the first row flips";
    EXPECT_EQ(after->habitsSummary[0].streak, 1);

    const QDateTime firstRun = after->updatedAt;
    ToggleWidgetHabitIntent(" h\n").perform();
    after = storedSnapshot();
    EXPECT_FALSE(after->habitsSummary[0].isCompletedToday) << "back to where it was";
    EXPECT_GE(after->updatedAt, firstRun);
    EXPECT_EQ(queue(habitsKey), (QStringList{"h", "h"})) << "repeats are kept";

    const int before = reloads();
    ToggleWidgetHabitIntent("unknown").perform();
    EXPECT_EQ(reloads(), before + 1);
    EXPECT_EQ(queue(habitsKey), (QStringList{"h", "h", "unknown"}));
    EXPECT_EQ(storedSnapshot()->habitsSummary, after->habitsSummary);
}

TEST_F(ActionsTest, WithoutASnapshotQueuesStillGrowAndReload) {
    const int before = reloads();
    CompleteWidgetTaskIntent("t").perform();
    ToggleWidgetHabitIntent("h").perform();
    EXPECT_EQ(reloads(), before + 2);
    EXPECT_EQ(queue(tasksKey), QStringList{"t"});
    EXPECT_EQ(queue(habitsKey), QStringList{"h"});
    EXPECT_FALSE(store.group().data(snapshotKey)) << "no snapshot is invented";

    // A snapshot that does not decode stays exactly as it was.
    store.group().setData("{broken", snapshotKey);
    CompleteWidgetTaskIntent("t2").perform();
    EXPECT_EQ(store.group().data(snapshotKey), QByteArray("{broken"));
}

TEST_F(ActionsTest, UnreadableQueuesRestartAndBlankIdsDoNothing) {
    for (const QByteArray& bad : {QByteArray("not json"), QByteArray("[1, 2]"),
                                  QByteArray("{\"a\": 1}")}) {
        store.group().setData(bad, tasksKey);
        CompleteWidgetTaskIntent("x").perform();
        EXPECT_EQ(queue(tasksKey), QStringList{"x"}) << bad.constData();
    }

    storeSnapshot(makeSnapshot());
    const auto snapshotBefore = store.group().data(snapshotKey);
    const int before = reloads();
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t\n")}) {
        CompleteWidgetTaskIntent(blank).perform();
        ToggleWidgetHabitIntent(blank).perform();
    }
    EXPECT_EQ(reloads(), before);
    EXPECT_EQ(queue(tasksKey), QStringList{"x"});
    EXPECT_FALSE(store.group().data(habitsKey));
    EXPECT_EQ(store.group().data(snapshotKey), snapshotBefore);
}

TEST_F(ActionsTest, QueueRemovedFromTheGroupIsRebuiltFromThePrivateCopy) {
    CompleteWidgetTaskIntent("a").perform();
    store.group().remove(tasksKey);  // the host app consumed it
    CompleteWidgetTaskIntent("b").perform();
    EXPECT_EQ(queue(tasksKey), (QStringList{"a", "b"}));
}

TEST_F(ActionsTest, TheQueueIsWrittenBeforeTheSnapshot) {
    storeSnapshot(makeSnapshot());
    // Log every write to the group database in order, with a trigger.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.group().file().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE log (n INTEGER PRIMARY KEY, key TEXT);"
                           "CREATE TRIGGER ins AFTER INSERT ON kv BEGIN "
                           "  INSERT INTO log (key) VALUES (new.key); END;"
                           "CREATE TRIGGER upd AFTER UPDATE ON kv BEGIN "
                           "  INSERT INTO log (key) VALUES (new.key); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    CompleteWidgetTaskIntent("a").perform();
    ToggleWidgetHabitIntent("h1").perform();
    std::vector<std::string> order;
    sqlite3_exec(
        db, "SELECT key FROM log ORDER BY n",
        [](void* out, int, char** values, char**) {
            static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
            return 0;
        },
        &order, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(order, (std::vector<std::string>{tasksKey.toStdString(), snapshotKey.toStdString(),
                                               habitsKey.toStdString(),
                                               snapshotKey.toStdString()}));
}

TEST_F(ActionsTest, LaunchIntents) {
    struct Case {
        const char* name;
        std::vector<QString> intents;
        QByteArray route;
        std::optional<QByteArray> minutes;
        int reloads;
    };
    const Case cases[] = {
        {"focus", {"LaunchKavroFocusControlIntent"}, "focus", "25", 1},
        {"capture twice", {"LaunchKavroCaptureIntent", "LaunchKavroCaptureIntent"}, "capture",
         std::nullopt, 0},
        {"ask after focus", {"LaunchKavroFocusControlIntent", "LaunchKavroAskIntent"}, "ask", "25",
         1},
        {"ask", {"LaunchKavroAskIntent"}, "ask", std::nullopt, 0},
    };
    registerWidgetIntents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryStore fresh;
        fresh.provision();
        const int before = reloads();
        int opened = 0;
        for (const QString& type : c.intents) {
            auto intent = appintents::IntentRegistry::shared().make(type);
            ASSERT_TRUE(intent);
            EXPECT_TRUE(intent->openAppWhenRun());
            appintents::runIntentAndWait(*intent, [&] { ++opened; });
        }
        EXPECT_EQ(opened, static_cast<int>(c.intents.size()));
        EXPECT_EQ(fresh.group().data(routeKey), c.route);
        EXPECT_EQ(fresh.group().data(minutesKey), c.minutes);
        EXPECT_EQ(reloads() - before, c.reloads);
    }
}

TEST(Controls, KindsTextsSymbolsAndIntents) {
    const auto focus = KavroStartFocusControl().body();
    const auto capture = KavroQuickCaptureControl().body();
    const auto ask = KavroAskControl().body();
    EXPECT_EQ(focus.kind, "dev.kavro.control.focus");
    EXPECT_EQ(capture.kind, "dev.kavro.control.capture");
    EXPECT_EQ(ask.kind, "dev.kavro.control.ask");
    EXPECT_EQ(focus.displayName, "开启深度专注");
    EXPECT_EQ(capture.description, "从控制中心或锁屏按钮一键记录灵感至收集箱。");
    EXPECT_EQ(ask.button.label, "问询 KAVRO");
    EXPECT_EQ(focus.button.systemImage, "timer");
    EXPECT_EQ(capture.button.systemImage, "plus.bubble.fill");
    EXPECT_EQ(ask.button.intentTypeName, "LaunchKavroAskIntent");

    registerWidgetIntents();
    const auto rebuilt = appintents::IntentRegistry::shared().make("CompleteWidgetTaskIntent");
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->parameter()->value, QString()) << "parameterless construction";
    EXPECT_EQ(rebuilt->parameter()->title, "任务标识");
    EXPECT_EQ(rebuilt->title(), "完成 KAVRO 任务");
    EXPECT_FALSE(rebuilt->openAppWhenRun());
    EXPECT_EQ(appintents::IntentRegistry::shared().make("ToggleWidgetHabitIntent", "h")
                  ->parameter()->value, "h");
    EXPECT_FALSE(appintents::IntentRegistry::shared().make("NoSuchIntent"));
}
