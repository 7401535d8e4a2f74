// The programs against a store that misbehaves: broken, foreign, read-only, full or locked
// files. None may crash or overwrite a file it cannot use; a note or a request that could not
// be kept is an error, and whatever was stored before survives.
#include "kavro_config.h"
#include "platform/foundation/bundle.h"
#include "tests/support/programs.h"
#include "tests/support/store_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <fstream>

using namespace kavro;
using namespace kavro::test;

namespace {

const QString capturesKey = QStringLiteral("kavro_ext_pending_captures_v1");
const QString snapshotKey = QStringLiteral("kavro_widget_snapshot_v1");

QByteArray fileBytes(const std::filesystem::path& file) {
    if (!std::filesystem::is_regular_file(file)) {
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    return QByteArray::fromStdString(std::string((std::istreambuf_iterator<char>(in)), {}));
}

// What every case starts from: a provisioned store with a snapshot and one queued capture.
struct Seeded {
    TemporaryStore store;
    QByteArray snapshot;
    Seeded() {
        store.provision();
        // The host app is installed (an entry that runs a program doing nothing), so a
        // control's launch succeeds and the store alone decides how it ends.
        QDir(QString::fromStdString(dataHome().string())).mkpath("applications");
        QFile entry(QString::fromStdString((dataHome() / "applications").string()) + '/' +
                    config::bundleIdentifierPrefix + ".desktop");
        entry.open(QIODevice::WriteOnly);
        entry.write("[Desktop Entry]\nType=Application\nName=KAVRO\nExec=true\n");
        entry.close();
        QFile example(qEnvironmentVariable("KAVRO_SOURCE_DIR") + "/examples/snapshot.json");
        example.open(QIODevice::ReadOnly);
        snapshot = example.readAll();
        EXPECT_EQ(runProgram("kavro-store", {"publish", "-"}, snapshot).status, 0);
        EXPECT_EQ(runProgram("kavro-share", {"--commit", "--text", "kept from before"}).status, 0);
    }
    std::filesystem::path groupFile() const { return store.group().file(); }
    std::filesystem::path dataHome() const { return store.root(); }
    // The first capture's text in the domain at `file`, read with plain SQLite.
    static QString firstCapture(const std::filesystem::path& file) {
        const auto bytes = foundation::KeyValueDomain(file).data(capturesKey);
        return bytes ? QJsonDocument::fromJson(*bytes).array().first()["text"].toString()
                     : QString();
    }
    std::filesystem::path shareDomain() const {
        return dataHome() / (std::string(config::bundleIdentifierPrefix) + ".share") /
               "defaults.sqlite3";
    }
};

struct Expected {
    int commit;   // kavro-share --commit
    int control;  // kavro-widgets control focus
};

struct FaultCase {
    const char* name;
    // Breaks the seeded store; returns the child setup that completes the fault, if any.
    std::function<std::function<void()>(Seeded&)> inject;
    Expected expected;
    bool groupFileUntouched;  // the group file's bytes must be exactly as the fault left them
    bool needsPrivilege;      // mount namespaces or another user
};

void writeFile(const std::filesystem::path& file, const QByteArray& bytes) {
    std::filesystem::remove_all(file);
    std::ofstream(file, std::ios::binary) << bytes.toStdString();
}

const FaultCase faultCases[] = {
    {"GroupFileOfRandomBytes",
     [](Seeded& s) -> std::function<void()> {
         QByteArray noise(8192, Qt::Uninitialized);
         QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
         writeFile(s.groupFile(), noise);
         return {};
     },
     {0, 0},
     true,
     false},
    {"GroupFileTruncated",
     [](Seeded& s) -> std::function<void()> {
         const QByteArray whole = fileBytes(s.groupFile());
         writeFile(s.groupFile(), whole.left(whole.size() / 2 + 100));
         return {};
     },
     {0, 0},
     false,
     false},
    {"GroupFileEmpty",
     [](Seeded& s) -> std::function<void()> {
         writeFile(s.groupFile(), {});
         return {};
     },
     {0, 0},
     false,
     false},
    {"GroupFileIsADirectory",
     [](Seeded& s) -> std::function<void()> {
         std::filesystem::remove_all(s.groupFile());
         std::filesystem::create_directory(s.groupFile());
         return {};
     },
     {0, 0},
     false,
     false},
    {"GroupFileReadOnly",
     [](Seeded& s) -> std::function<void()> {
         const std::string file = s.groupFile().string();
         return [file] { childsetup::readOnly(file.c_str()); };
     },
     {0, 0},
     true,
     true},
    {"GroupFileOwnedByAnotherUser",
     [](Seeded& s) -> std::function<void()> {
         // Everything the child needs is the other user's, except the group database.
         for (const auto& entry : std::filesystem::recursive_directory_iterator(s.dataHome())) {
             ::chown(entry.path().c_str(), 65534, 65534);
         }
         ::chown(s.dataHome().c_str(), 65534, 65534);
         ::chown(s.groupFile().c_str(), 0, 0);
         ::chmod(s.groupFile().c_str(), 0600);
         return [] { childsetup::asUser(65534, 65534); };
     },
     {0, 0},
     true,
     true},
    {"DataDirectoryOnAReadOnlyMount",
     [](Seeded& s) -> std::function<void()> {
         const std::string root = s.dataHome().string();
         return [root] { childsetup::readOnly(root.c_str()); };
     },
     {4, 1},
     true,
     true},
    {"DiskFull",
     [](Seeded&) -> std::function<void()> { return [] { childsetup::fileSizeLimit(512); }; },
     {4, 1},
     false,
     false},
};

class StoreFaults : public ::testing::TestWithParam<FaultCase> {};

}  // namespace

TEST_P(StoreFaults, NoCrashNoOverwriteAndAnErrorWhereNothingWasKept) {
    const FaultCase& fault = GetParam();
    if (fault.needsPrivilege && (::geteuid() != 0 || !canMountPrivately())) {
        GTEST_SKIP() << "needs root to mount privately or to be another user";
    }
    Seeded seeded;
    const QByteArray privateBefore = fileBytes(seeded.shareDomain());
    const std::function<void()> setup = fault.inject(seeded);
    const QByteArray groupBefore = fileBytes(seeded.groupFile());

    const ProgramResult commit =
        runProgram("kavro-share", {"--commit", "--text", "the new note"}, {}, setup);
    EXPECT_EQ(commit.status, fault.expected.commit) << commit.err.constData();
    const ProgramResult control = runProgram("kavro-widgets", {"control", "focus"}, {}, setup);
    EXPECT_EQ(control.status, fault.expected.control) << control.err.constData();
    for (const ProgramResult* r : {&commit, &control}) {
        if (r->status != 0) {
            EXPECT_EQ(r->err.count('\n'), 1) << "one line of error: " << r->err.constData();
            EXPECT_FALSE(r->err.contains("the new note")) << "no note text in messages";
        }
    }

    if (fault.groupFileUntouched) {
        EXPECT_EQ(fileBytes(seeded.groupFile()), groupBefore) << "the group file was written";
    }
    // Where the note was kept, it is the newest capture there; where it was not, what the
    // private domain held before is still there.
    if (fault.expected.commit == 0) {
        const QString shared = Seeded::firstCapture(seeded.groupFile());
        const QString mine = Seeded::firstCapture(seeded.shareDomain());
        EXPECT_TRUE(shared == "the new note" || mine == "the new note");
    } else {
        EXPECT_EQ(fileBytes(seeded.shareDomain()), privateBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, StoreFaults, ::testing::ValuesIn(faultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoreFaultsReading, AReadOnlyMountStillShowsTheSnapshot) {
    if (::geteuid() != 0 || !canMountPrivately()) {
        GTEST_SKIP() << "needs root to mount privately";
    }
    Seeded seeded;
    const std::string root = seeded.dataHome().string();
    const ProgramResult timeline = runProgram("kavro-widgets", {"timeline", "--json"}, {},
                                              [root] { childsetup::readOnly(root.c_str()); });
    ASSERT_EQ(timeline.status, 0) << timeline.err.constData();
    const QJsonObject snapshot =
        QJsonDocument::fromJson(timeline.out).object()["snapshot"].toObject();
    EXPECT_EQ(snapshot["activeCount"], QJsonDocument::fromJson(seeded.snapshot)["activeCount"]);
}

TEST(StoreFaultsLocking, AWriteLockHeldPastTheWaitRefusesTheTickAndChangesNothing) {
    Seeded seeded;
    const auto habitsKey = QStringLiteral("kavro_ext_toggled_habit_ids_v1");
    // A habit row to tap, from a render of the healthy store.
    QTemporaryDir dir;
    const std::vector<QPointF> rows = widgetButtonCentres(QStringLiteral("habits"), dir);
    ASSERT_FALSE(rows.empty());
    const std::optional<QPointF> row = rows.front();
    ASSERT_TRUE(row);

    const QByteArray groupSnapshot = *seeded.store.group().data(snapshotKey);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(seeded.groupFile().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const ProgramResult tap =
        runProgram("kavro-widgets", {"tap", "--kind", "habits", "--family", "medium", "--x",
                                     QString::number(row->x()), "--y", QString::number(row->y())});
    const ProgramResult commit = runProgram("kavro-share", {"--commit", "--text", "the new note"});
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    EXPECT_EQ(tap.status, 1) << tap.out.constData();
    EXPECT_TRUE(tap.err.contains("not stored")) << tap.err.constData();
    EXPECT_EQ(commit.status, 4) << commit.err.constData();
    EXPECT_FALSE(seeded.store.group().data(habitsKey)) << "no toggle queued";
    EXPECT_EQ(seeded.store.group().data(snapshotKey), groupSnapshot) << "no tick shown";
    EXPECT_EQ(Seeded::firstCapture(seeded.groupFile()), "kept from before");
    EXPECT_EQ(Seeded::firstCapture(seeded.shareDomain()), "kept from before")
        << "nothing kept privately that the shared queue will never have";
}

TEST(StoreFaultsProvisioning, TheContainerAndItsParentArePrivate) {
    TemporaryStore store;
    ASSERT_EQ(runProgram("kavro-store", {"provision"}).status, 0);
    for (const auto& dir :
         {store.root() / "app-groups", store.root() / "app-groups" / config::appGroupIdentifier}) {
        struct stat info {};
        ASSERT_EQ(::stat(dir.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << dir;
    }
}
