/*
 * Runs the task, habit and launch intents against a temporary store: a test seeds the group domain
 * with a snapshot or raw bytes, calls perform(), then reads back the queue, the snapshot and the
 * reload count. A task or habit id goes into a JSON queue first and into the snapshot second, and
 * the tests pin that order as well as the outcome when either value is missing, unreadable or
 * locked. The reload count belongs to a process-wide WidgetCenter, so it is compared with a
 * reading taken earlier in the same test. The last two tests cover the route a launch intent
 * leaves behind and the descriptions of the controls.
 */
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
#include <QJsonObject>

using namespace kavro;

namespace {

const QString tasksKey = QString::fromLatin1(KavroSharedStore::completedTaskIDsKey);
const QString habitsKey = QString::fromLatin1(KavroSharedStore::toggledHabitIDsKey);
const QString snapshotKey = QString::fromLatin1(KavroSharedStore::snapshotKey);
const QString routeKey = QString::fromLatin1(KavroSharedStore::pendingDeepLinkKey);
const QString minutesKey = QString::fromLatin1(KavroSharedStore::requestedFocusMinutesKey);

// Baseline for the cases. activeCount is 4 although three tasks are listed, so a count recomputed
// from the list after one completion (2) would differ from the expected decrement (3). Rows a and
// c are the two high-priority ones.
KavroWidgetSnapshot makeSnapshot() {
    KavroWidgetSnapshot s = KavroWidgetSnapshot::empty();
    // A whole second in UTC (2025-01-31T08:00:00Z). The document keeps no fractions, so updatedAt
    // can be compared exactly after a round trip.
    s.updatedAt = QDateTime::fromSecsSinceEpoch(1738310400, Qt::UTC);
    s.activeCount = 4;
    s.highPriorityCount = 2;
    s.topTasks = {
        {"a", "A", "p", "d", true}, {"b", "B", "p", "d", false}, {"c", "C", "p", "d", true}};
    s.habitsSummary = {{"h1", "Run", 3, false}, {"h2", "Read", 0, true}};
    return s;
}

// gtest builds a new fixture object for every test, so queues and snapshots do not carry over from
// one to the next. The reload count does.
class ActionsTest : public ::testing::Test {
  protected:
    void SetUp() override { store.provision(); }

    void storeSnapshot(const KavroWidgetSnapshot& s) const {
        EXPECT_TRUE(KavroSharedStore::writeData(*encode(s), snapshotKey));
    }
    // Gives nothing both for an absent snapshot and for one that does not decode; a test that must
    // tell these apart reads the raw bytes.
    std::optional<KavroWidgetSnapshot> storedSnapshot() const {
        const auto bytes = store.group().data(snapshotKey);
        return bytes ? decode(*bytes) : std::nullopt;
    }
    // An absent key, bytes that are not JSON and JSON other than an array all come back as an
    // empty list, and an element that is not a string as an empty string. Checks that a key was
    // never written therefore go to the group domain directly.
    QStringList queue(const QString& key) const {
        QStringList ids;
        for (const auto& v :
             QJsonDocument::fromJson(store.group().data(key).value_or("")).array()) {
            ids << v.toString();
        }
        return ids;
    }
    static int reloads() { return widgetkit::WidgetCenter::shared().requestCount(); }

    test::TemporaryStore store;
};

}  // namespace

// Each case runs its ids in order over a freshly stored snapshot. Completing a, a high-priority
// row, queues a, drops the row and takes the counts from 4 and 2 to 3 and 1; completing b, a
// normal row, leaves the second count at 2.
TEST_F(ActionsTest, CompletingTasks) {
    struct Case {
        const char* name;
        KavroWidgetSnapshot snapshot;
        QStringList ids;  // completed in this order
        QStringList expectedQueue;
        std::vector<QString> remaining;  // ids of topTasks afterwards
        qint64 activeCount;
        qint64 highPriorityCount;
    };
    // Completing the high-priority row c with this count already at 0 has to leave 0, not -1.
    auto zeroHigh = makeSnapshot();
    zeroHigh.highPriorityCount = 0;
    // A plain decrement would give -4; the expected result is 0, so the new count is also raised
    // to zero when it would be negative.
    auto negative = makeSnapshot();
    negative.activeCount = -3;
    // Both rows with id a go, yet activeCount drops by one only, from 4 to 3. highPriorityCount
    // stays at 2 because the first match, A1, decides the priority, although A2 is high.
    auto duplicates = makeSnapshot();
    duplicates.topTasks = {
        {"a", "A1", "p", "d", false}, {"b", "B", "p", "d", true}, {"a", "A2", "p", "d", true}};
    // "é" as one code point in the snapshot, completed as "e" and a combining accent too.
    const QString precomposed = QStringLiteral("caf\u00E9");
    // Five UTF-16 units against four in the precomposed form, so a plain QString comparison calls
    // them different. The first run must still remove the precomposed row, and the second must see
    // its id as already queued; the queue keeps the spelling that came first.
    const QString decomposed = QStringLiteral("cafe\u0301");
    auto accented = makeSnapshot();
    accented.topTasks[2].id = precomposed;
    // An id is trimmed before it is queued or matched, so "  c \n" counts as c. A repeated id is
    // queued once and lowers the counts once. An unknown id is still queued, while the rows and
    // both counts stay as they were.
    const Case cases[] = {
        {"one id in two canonical forms",
         accented,
         {decomposed, precomposed},
         {decomposed},
         {"a", "b"},
         3,
         1},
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
        // Cleared in the group domain and in the private copy, so that ids left by the previous
        // case cannot turn this case's ids into repeats. On the first pass neither key exists, and
        // remove() has to report success for that too.
        EXPECT_TRUE(store.group().remove(tasksKey));
        EXPECT_TRUE(KavroSharedStore::standardDefaults().remove(tasksKey));
        storeSnapshot(c.snapshot);
        // One second of slack, because the stored timestamp holds whole seconds: a run at
        // 10:00:00.7 can be stored as 10:00:00, earlier than the moment the case began.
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
        // Among these cases only the unknown task leaves all three ids, so this branch checks that
        // a run without a match keeps the old timestamp.
        if (ids == std::vector<QString>{"a", "b", "c"}) {
            EXPECT_EQ(after->updatedAt, c.snapshot.updatedAt) << "untouched when nothing removed";
        } else {
            EXPECT_GE(after->updatedAt, before);
        }
    }
}

// A toggle undoes itself, so its queue keeps repeats where the task queue drops them: h, h means
// two flips and no net change, and losing one of them would leave a tick.
TEST_F(ActionsTest, TogglingHabits) {
    auto duplicates = makeSnapshot();
    duplicates.habitsSummary = {{"h", "first", 1, false}, {"h", "second", 2, false}};
    storeSnapshot(duplicates);

    ToggleWidgetHabitIntent("h").perform();
    auto after = storedSnapshot();
    EXPECT_TRUE(after->habitsSummary[0].isCompletedToday);
    EXPECT_FALSE(after->habitsSummary[1].isCompletedToday) << "only the first row flips";
    // The flip touches isCompletedToday alone; the streak is not raised along with it.
    EXPECT_EQ(after->habitsSummary[0].streak, 1);

    const QDateTime firstRun = after->updatedAt;
    ToggleWidgetHabitIntent(" h\n").perform();
    after = storedSnapshot();
    EXPECT_FALSE(after->habitsSummary[0].isCompletedToday) << "back to where it was";
    // Not strictly greater, since both runs can fall within the same whole second.
    EXPECT_GE(after->updatedAt, firstRun);
    EXPECT_EQ(queue(habitsKey), (QStringList{"h", "h"})) << "repeats are kept";

    const int before = reloads();
    // An id without a row is still queued and still reloads the widgets, but the habit rows must
    // come out equal to what they were.
    ToggleWidgetHabitIntent("unknown").perform();
    EXPECT_EQ(reloads(), before + 1);
    EXPECT_EQ(queue(habitsKey), (QStringList{"h", "h", "unknown"}));
    EXPECT_EQ(storedSnapshot()->habitsSummary, after->habitsSummary);
}

// The queue does not depend on the snapshot: a request made before any snapshot is published is
// recorded and the widgets are reloaded all the same.
TEST_F(ActionsTest, WithoutASnapshotQueuesStillGrowAndReload) {
    const int before = reloads();
    CompleteWidgetTaskIntent("t").perform();
    ToggleWidgetHabitIntent("h").perform();
    EXPECT_EQ(reloads(), before + 2);
    EXPECT_EQ(queue(tasksKey), QStringList{"t"});
    EXPECT_EQ(queue(habitsKey), QStringList{"h"});
    EXPECT_FALSE(store.group().data(snapshotKey)) << "no snapshot is invented";

    // A snapshot that does not decode stays exactly as it was.
    EXPECT_TRUE(store.group().setData("{broken", snapshotKey));
    CompleteWidgetTaskIntent("t2").perform();
    EXPECT_EQ(store.group().data(snapshotKey), QByteArray("{broken"));
}

// The bad values fail in three ways: not JSON at all, an array whose elements are not strings, and
// JSON that is not an array. After each the queue holds just x, and the second half of the test
// starts from that state.
TEST_F(ActionsTest, UnreadableQueuesRestartAndBlankIdsDoNothing) {
    for (const QByteArray& bad :
         {QByteArray("not json"), QByteArray("[1, 2]"), QByteArray("{\"a\": 1}")}) {
        EXPECT_TRUE(store.group().setData(bad, tasksKey));
        CompleteWidgetTaskIntent("x").perform();
        EXPECT_EQ(queue(tasksKey), QStringList{"x"}) << bad.constData();
    }

    storeSnapshot(makeSnapshot());
    const auto snapshotBefore = store.group().data(snapshotKey);
    const int before = reloads();
    // An id that is empty after trimming stops the intent before any effect. Unlike an unknown id
    // it causes no reload, and the habit queue is not even created.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t\n")}) {
        CompleteWidgetTaskIntent(blank).perform();
        ToggleWidgetHabitIntent(blank).perform();
    }
    EXPECT_EQ(reloads(), before);
    EXPECT_EQ(queue(tasksKey), QStringList{"x"});
    EXPECT_FALSE(store.group().data(habitsKey));
    EXPECT_EQ(store.group().data(snapshotKey), snapshotBefore);
}

// The three toggles fill the group queue and its private mirror. If a missing group queue were
// refilled from the mirror, h1 to h3 would return after the host app had handled them and be
// flipped a second time.
TEST_F(ActionsTest, RequestsTheHostAppConsumedDoNotComeBack) {
    for (const char* id : {"h1", "h2", "h3"}) {
        EXPECT_TRUE(ToggleWidgetHabitIntent(id).perform().ok());
    }
    EXPECT_TRUE(store.group().remove(habitsKey));  // the host app consumed them
    EXPECT_TRUE(ToggleWidgetHabitIntent("h4").perform().ok());
    EXPECT_EQ(queue(habitsKey), QStringList{"h4"}) << "the private mirror is not read back";
    // The mirror is replaced by the group's new value instead of being appended to, so it too
    // holds h4 alone.
    EXPECT_EQ(KavroSharedStore::standardDefaults().data(habitsKey), store.group().data(habitsKey));

    // Without a usable group domain the private copy is the queue.
    store.unprovision();
    // The run still succeeds without the group domain, and h5 joins the h4 that the mirror already
    // held.
    EXPECT_TRUE(ToggleWidgetHabitIntent("h5").perform().ok());
    EXPECT_EQ(KavroSharedStore::standardDefaults().data(habitsKey), QByteArray(R"(["h4","h5"])"));
}

TEST_F(ActionsTest, AQueueThatDoesNotDecodeIsKeptAsideBeforeItRestarts) {
    struct Case {
        const char* name;
        const char* sql;  // puts the bad value in place
        QByteArray kept;
    };
    // The first value keeps the BLOB type and fails on its content, the number 2. The second is a
    // well-formed list of strings that counts as unreadable only because SQLite holds it as TEXT.
    const Case cases[] = {
        {"a number among the ids", R"(UPDATE kv SET value = CAST('["h1",2]' AS BLOB))",
         R"(["h1",2])"},
        {"a queue stored as text", R"(UPDATE kv SET value = '["h1"]')", R"(["h1"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Creates the row first: an UPDATE that matches no row changes nothing and still returns
        // SQLITE_OK, so the bad value would never be put in place.
        EXPECT_TRUE(store.group().setData("[]", habitsKey));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.group().file().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(
                db, (std::string(c.sql) + " WHERE key = '" + habitsKey.toStdString() + "'").c_str(),
                nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
        EXPECT_TRUE(ToggleWidgetHabitIntent("h9").perform().ok());
        EXPECT_EQ(queue(habitsKey), QStringList{"h9"});
        // Both cases use the same side key, so the second kept value has to replace the first.
        EXPECT_EQ(store.group().data(habitsKey + ".unreadable"), c.kept);
    }
}

TEST_F(ActionsTest, MembersThisVersionDoesNotKnowSurviveARewrite) {
    // The unknown members sit at three levels: theme in the document, colour in the task rows and
    // icon in the habit row. scheduledEventsToday is left out, so the test also needs decode() to
    // accept a document without it.
    EXPECT_TRUE(store.group().setData(
        R"({"updatedAt":"2025-01-31T08:00:00Z","isEnglish":true,"theme":{"accent":"#f60"},)"
        R"("activeCount":2,"highPriorityCount":0,"focusMinutesToday":0,"focusSessionsToday":0,)"
        R"("topTasks":[{"id":"a","title":"A","project":"p","dueText":"d","isHighPriority":false,"colour":1},)"
        R"({"id":"b","title":"B","project":"p","dueText":"d","isHighPriority":false,"colour":2}],)"
        R"("habitsSummary":[{"id":"h","title":"H","streak":1,"isCompletedToday":false,"icon":"run"}]})",
        snapshotKey));
    // The second action rewrites the output of the first, so the unknown members have to survive
    // two rewrites in a row.
    EXPECT_TRUE(CompleteWidgetTaskIntent("a").perform().ok());
    EXPECT_TRUE(ToggleWidgetHabitIntent("h").perform().ok());

    const QJsonObject stored = QJsonDocument::fromJson(*store.group().data(snapshotKey)).object();
    EXPECT_EQ(stored["theme"].toObject()["accent"], "#f60");
    ASSERT_EQ(stored["topTasks"].toArray().size(), 1);
    EXPECT_EQ(stored["topTasks"][0]["id"], "b");
    // Row a, which had colour 1, stood first. Finding colour 2 beside id b shows that rows are
    // matched by id; matching by position would have given b the colour of a.
    EXPECT_EQ(stored["topTasks"][0]["colour"], 2);
    EXPECT_EQ(stored["habitsSummary"][0]["icon"], "run");
    EXPECT_EQ(stored["habitsSummary"][0]["isCompletedToday"], true);
    EXPECT_EQ(stored["activeCount"], 1);
}

TEST_F(ActionsTest, AnActionThatCannotWriteItsQueueLeavesEverythingAsItWas) {
    storeSnapshot(makeSnapshot());
    const auto snapshotBefore = store.group().data(snapshotKey);
    // Another process holds the group database's write lock for longer than we wait.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.group().file().c_str(), &db), SQLITE_OK);
    // IMMEDIATE takes the write lock at once, whereas a plain BEGIN would take none until a
    // statement needed it. Reading stays possible, so it is the intent's write that fails.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const int before = reloads();
    const appintents::IntentResult result = ToggleWidgetHabitIntent("h1").perform();
    // The lock is released before the checks below read the store.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    EXPECT_FALSE(result.ok());
    EXPECT_EQ(reloads(), before + 1) << "the widget is redrawn from what is stored";
    EXPECT_FALSE(store.group().data(habitsKey));
    EXPECT_FALSE(KavroSharedStore::standardDefaults().data(habitsKey)) << "no private-only tick";
    EXPECT_EQ(store.group().data(snapshotKey), snapshotBefore);
}

// With this order, a process that stops between the two writes leaves a request the host app can
// still pick up; the other way round the widget could show a change that was never queued.
TEST_F(ActionsTest, TheQueueIsWrittenBeforeTheSnapshot) {
    storeSnapshot(makeSnapshot());
    // Log every write to the group database in order, with a trigger.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.group().file().c_str(), &db), SQLITE_OK);
    // Both triggers are needed, because the first write of a key inserts a row and a later one may
    // update it. The snapshot stored above predates the triggers and is not logged. n grows with
    // each insert, so sorting by it gives the order of the writes.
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
    // sqlite3_exec takes a plain function pointer, so the lambda captures nothing and gets the
    // vector through the void pointer. A return value other than 0 would stop the query after that
    // row.
    sqlite3_exec(
        db, "SELECT key FROM log ORDER BY n",
        [](void* out, int, char** values, char**) {
            static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
            return 0;
        },
        &order, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(order,
              (std::vector<std::string>{tasksKey.toStdString(), snapshotKey.toStdString(),
                                        habitsKey.toStdString(), snapshotKey.toStdString()}));
}

TEST_F(ActionsTest, LaunchIntents) {
    struct Case {
        const char* name;
        std::vector<QString> intents;
        QByteArray route;
        std::optional<QByteArray> minutes;
        int reloads;
    };
    // The route holds the latest launch only, so ask replaces focus. The minutes, written by the
    // focus intent alone, stay at 25 when ask follows it, and focus is also the one launch that
    // reloads the widgets.
    const Case cases[] = {
        {"focus", {"LaunchKavroFocusControlIntent"}, "focus", "25", 1},
        {"capture twice",
         {"LaunchKavroCaptureIntent", "LaunchKavroCaptureIntent"},
         "capture",
         std::nullopt,
         0},
        {"ask after focus",
         {"LaunchKavroFocusControlIntent", "LaunchKavroAskIntent"},
         "ask",
         "25",
         1},
        {"ask", {"LaunchKavroAskIntent"}, "ask", std::nullopt, 0},
    };
    registerWidgetIntents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for every case, so that the 25 minutes of an earlier case cannot show up
        // where none are expected.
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
        // Compares optionals: std::nullopt requires the key to be absent, which an empty value
        // would not satisfy.
        EXPECT_EQ(fresh.group().data(minutesKey), c.minutes);
        EXPECT_EQ(reloads() - before, c.reloads);
    }
}

// A control refers to its intent by type name, a string the compiler cannot check against the
// class, so the names and the registry lookups are pinned here.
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
    // Made without a parameter, the intent must still describe itself, with an empty value as the
    // default. Given one, as with "h" below, the registry hands it on as the parameter's value.
    const auto rebuilt = appintents::IntentRegistry::shared().make("CompleteWidgetTaskIntent");
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->parameter()->value, QString()) << "parameterless construction";
    EXPECT_EQ(rebuilt->parameter()->title, "任务标识");
    EXPECT_EQ(rebuilt->title(), "完成 KAVRO 任务");
    EXPECT_FALSE(rebuilt->openAppWhenRun());
    EXPECT_EQ(appintents::IntentRegistry::shared()
                  .make("ToggleWidgetHabitIntent", "h")
                  ->parameter()
                  ->value,
              "h");
    // An unregistered name gives a null intent, so callers have to test the result before using
    // it.
    EXPECT_FALSE(appintents::IntentRegistry::shared().make("NoSuchIntent"));
}
