/*
 * Checks how KavroSharedStore spreads data over two domains, the group container shared with the
 * host app and a private one. The fixture starts without a container, and a test that needs one
 * calls provision() first. Tests plant values directly in one domain, or damage the group's SQLite
 * file, and then read through the store to see which domain answered. The deep-link and
 * focus-minutes tests also compare WidgetCenter's request count before and after a write.
 */
#include "shared/shared_store.h"

#include "platform/foundation/bundle.h"
#include "platform/widgetkit/widget_center.h"
#include "tests/support/store_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

using namespace kavro;
using foundation::ReadResult;

namespace {

// The INSERT in ReadsTellAbsentNotDataAndUnreadableApart spells this key out, so the two must
// change together.
const QString key = QStringLiteral("kavro_ext_completed_task_ids_v1");

class SharedStoreTest : public ::testing::Test {
  protected:
    // Must stay declared before privateDomain: members are initialised in declaration order, and
    // standardDefaults() has to run with the temporary store already in place.
    test::TemporaryStore store;
    foundation::KeyValueDomain privateDomain = KavroSharedStore::standardDefaults();
};

}  // namespace

TEST_F(SharedStoreTest, WithoutAContainerEverythingStaysPrivate) {
    EXPECT_FALSE(KavroSharedStore::groupDefaults());
    EXPECT_TRUE(KavroSharedStore::writeData("[\"a\"]", key));
    EXPECT_EQ(KavroSharedStore::readData(key).value(), QByteArray("[\"a\"]"));
    EXPECT_EQ(privateDomain.data(key), QByteArray("[\"a\"]"));
    // Writing without a container must not create the group's database as a side effect.
    EXPECT_FALSE(std::filesystem::exists(store.group().file()));
}

TEST_F(SharedStoreTest, WritesMirrorAndReadsFallBack) {
    store.provision();
    ASSERT_TRUE(KavroSharedStore::groupDefaults());

    EXPECT_TRUE(KavroSharedStore::writeData("both", key));
    EXPECT_EQ(store.group().data(key), QByteArray("both"));
    EXPECT_EQ(privateDomain.data(key), QByteArray("both"));

    // The group answers first.
    EXPECT_TRUE(store.group().setData("group", key));
    EXPECT_EQ(KavroSharedStore::readData(key).value(), QByteArray("group"));

    // A key only in the private domain is still read, and so is a queue the host app removed
    // from the group after consuming it.
    EXPECT_TRUE(store.group().remove(key));
    // This is the private copy that the first writeData mirrored. The direct setData changed the
    // group alone, so the private domain still holds "both".
    EXPECT_EQ(KavroSharedStore::readData(key).value(), QByteArray("both"));
    EXPECT_TRUE(privateDomain.setData("private only", QStringLiteral("other")));
    EXPECT_EQ(KavroSharedStore::readData(QStringLiteral("other")).value(),
              QByteArray("private only"));

    // The container going away is noticed on the next call: nothing is cached.
    store.unprovision();
    EXPECT_FALSE(KavroSharedStore::groupDefaults());
    EXPECT_EQ(KavroSharedStore::readData(key).value(), QByteArray("both"));
}

// Takes the snapshot key through nothing stored, SQL text, malformed JSON and a valid document.
// Just the last may yield anything but the empty snapshot.
TEST_F(SharedStoreTest, LoadSnapshotFallsBackToEmpty) {
    store.provision();
    const QString snapshotKey = QString::fromLatin1(KavroSharedStore::snapshotKey);
    EXPECT_EQ(KavroSharedStore::loadSnapshot(), KavroWidgetSnapshot::empty());

    // Text under the key, as another writer might leave it, reads as absent.
    EXPECT_TRUE(store.group().setData("x", snapshotKey));
    // setData has created the table and the row, and raw SQL now turns the value into text. The
    // JSON is itself a complete snapshot, so its storage type is the sole reason for it to be
    // passed over. The UPDATE needs no WHERE because this is the group's one row.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.group().file().c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE kv SET value = '" +
                            std::string(R"({"updatedAt":"2025-01-31T08:00:00Z","isEnglish":true,)"
                                        R"("activeCount":1,"highPriorityCount":0,)"
                                        R"("focusMinutesToday":0,"focusSessionsToday":0,)"
                                        R"("topTasks":[]})") +
                            "'";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(KavroSharedStore::loadSnapshot(), KavroWidgetSnapshot::empty());

    EXPECT_TRUE(KavroSharedStore::writeData("{not json", snapshotKey));
    EXPECT_EQ(KavroSharedStore::loadSnapshot(), KavroWidgetSnapshot::empty());

    auto snapshot = KavroWidgetSnapshot::empty();
    // Whole seconds, here 2025-01-31T08:00:00Z. Encoding drops milliseconds, so a fraction would
    // make the comparison after reading fail.
    snapshot.updatedAt = QDateTime::fromSecsSinceEpoch(1738310400, Qt::UTC);
    snapshot.activeCount = 7;
    EXPECT_TRUE(KavroSharedStore::writeData(*encode(snapshot), snapshotKey));
    EXPECT_EQ(KavroSharedStore::loadSnapshot(), snapshot);
}

TEST_F(SharedStoreTest, AnUnreadableGroupDatabaseFallsBackAndIsNotOverwrittenByReads) {
    store.provision();
    EXPECT_TRUE(privateDomain.setData("private", key));
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the read that follows.
    std::ofstream(store.group().file()) << "this is not a database";
    EXPECT_EQ(KavroSharedStore::readData(key).value(), QByteArray("private"));
    EXPECT_EQ(KavroSharedStore::loadSnapshot(), KavroWidgetSnapshot::empty());
    std::ifstream in(store.group().file());
    // A reader that treated the damaged file as empty and recreated it would change these bytes.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "this is not a database");
}

TEST_F(SharedStoreTest, PendingDeepLinkIsTrimmedAndNeverReloads) {
    const QString routeKey = QString::fromLatin1(KavroSharedStore::pendingDeepLinkKey);
    // The counter is shared by the whole process and other tests raise it, so a difference is
    // checked and not an absolute value.
    const int reloadsBefore = widgetkit::WidgetCenter::shared().requestCount();

    EXPECT_TRUE(KavroSharedStore::writePendingDeepLink(QStringLiteral("  focus \n")));
    EXPECT_EQ(KavroSharedStore::readData(routeKey).value(), QByteArray("focus"));

    // A blank route counts as success but writes nothing, so the earlier "focus" stays pending.
    EXPECT_TRUE(KavroSharedStore::writePendingDeepLink(QStringLiteral(" \t\n")));
    EXPECT_EQ(KavroSharedStore::readData(routeKey).value(), QByteArray("focus"));

    // Blank routes must not even take the lock: a held lock would block here.
    {
        std::lock_guard held(storeLock());
        EXPECT_TRUE(KavroSharedStore::writePendingDeepLink(QStringLiteral("   ")));
    }
    EXPECT_EQ(widgetkit::WidgetCenter::shared().requestCount(), reloadsBefore);
}

TEST_F(SharedStoreTest, FocusMinutesAreClampedAndAlwaysReload) {
    const QString minutesKey = QString::fromLatin1(KavroSharedStore::requestedFocusMinutesKey);
    // Minutes are held to 5 through 180 and stored as decimal text: 0 and -40 become "5", 500
    // becomes "180", and 25 and both limits stay as they are.
    const std::pair<qint64, const char*> cases[] = {{0, "5"},   {500, "180"}, {25, "25"},
                                                    {-40, "5"}, {5, "5"},     {180, "180"}};
    for (const auto& [minutes, stored] : cases) {
        // Read afresh for each case, since each write must ask for exactly one reload. The case 5
        // follows -40, which already stored "5", so a write that leaves the value unchanged still
        // has to reload.
        const int before = widgetkit::WidgetCenter::shared().requestCount();
        EXPECT_TRUE(KavroSharedStore::writeRequestedFocusMinutes(minutes));
        EXPECT_EQ(KavroSharedStore::readData(minutesKey).value(), QByteArray(stored)) << minutes;
        EXPECT_EQ(widgetkit::WidgetCenter::shared().requestCount(), before + 1) << minutes;
    }
}

TEST(StoreLock, IsOneLockForTheProcess) {
    EXPECT_EQ(&storeLock(), &storeLock());
    std::unique_lock held(storeLock());
    EXPECT_FALSE(storeLock().try_lock()) << "the lock is not recursive";
}

TEST_F(SharedStoreTest, ASnapshotAboveTheSizeLimitReadsAsUnreadableWithoutBeingLoaded) {
    store.provision();
    const QString snapshotKey = QString::fromLatin1(KavroSharedStore::snapshotKey);
    auto snapshot = KavroWidgetSnapshot::empty();
    snapshot.updatedAt = QDateTime::fromSecsSinceEpoch(1738310400, Qt::UTC);
    // Each `x` takes one byte in UTF-8, so the title alone uses up the whole limit and the JSON
    // around it goes over.
    snapshot.topTasks = {
        {"t", QString(KavroSharedStore::maxSnapshotBytes, QLatin1Char('x')), "p", "d", false}};
    // The limit applies to reading: the oversized write itself must succeed.
    ASSERT_TRUE(KavroSharedStore::writeData(*encode(snapshot), snapshotKey));

    const ReadResult read =
        KavroSharedStore::readData(snapshotKey, KavroSharedStore::maxSnapshotBytes);
    EXPECT_TRUE(read.unreadable());
    EXPECT_TRUE(read.bytes.isEmpty());
    EXPECT_EQ(KavroSharedStore::loadSnapshot(), KavroWidgetSnapshot::empty());
}

// Callers depend on the three outcomes being distinct: a missing key, a value that is not stored
// as data, and a database that cannot be read.
TEST_F(SharedStoreTest, ReadsTellAbsentNotDataAndUnreadableApart) {
    store.provision();
    EXPECT_EQ(store.group().read(key).status, ReadResult::Status::absent) << "no file yet";
    // Writing another key creates the file and the kv table, which the INSERT below needs, while
    // `key` itself stays absent.
    ASSERT_TRUE(store.group().setData("x", QStringLiteral("other")));
    EXPECT_EQ(store.group().read(key).status, ReadResult::Status::absent);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.group().file().c_str(), &db), SQLITE_OK);
    // A quoted SQL literal is stored as text, which read() reports as notData.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO kv VALUES ('kavro_ext_completed_task_ids_v1', 'text')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const ReadResult text = store.group().read(key);
    EXPECT_EQ(text.status, ReadResult::Status::notData);
    EXPECT_EQ(text.bytes, QByteArray("text")) << "kept for whoever replaces it";

    // Opening the stream truncates the database, so the row inserted above is gone as well.
    std::ofstream(store.group().file()) << "this is not a database";
    EXPECT_TRUE(store.group().read(key).unreadable());
    EXPECT_FALSE(store.group().setData("y", key)) << "never written over";
}
