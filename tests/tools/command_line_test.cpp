// The host-app tool and the widget timeline command, run as separate processes against a
// temporary store.
#include "tests/support/store_fixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

struct Result {
    int status;
    QByteArray out;
    QByteArray err;
};

QString binary(const char* relative) {
    return QString::fromLocal8Bit(qgetenv("KAVRO_BINARY_DIR")) + QLatin1Char('/') +
           QLatin1String(relative);
}

Result run(const char* program, const QStringList& args, const QByteArray& input = {}) {
    QProcess process;
    process.start(binary(program), args);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

Result store(const QStringList& args, const QByteArray& input = {}) {
    return run("tools/kavro-store/kavro-store", args, input);
}

const QByteArray validSnapshot =
    R"({"updatedAt":"2025-01-31T16:00:00+08:00","isEnglish":true,"activeCount":3,)"
    R"("highPriorityCount":1,"focusMinutesToday":50,"focusSessionsToday":2,"topTasks":[],)"
    R"("habitsSummary":null})";

}  // namespace

TEST(KavroStore, PublishesOnlyReadableSnapshotsIntoTheGroup) {
    kavro::test::TemporaryStore temp;
    EXPECT_EQ(store({"publish", "-"}, validSnapshot).status, 1) << "no container yet";
    EXPECT_EQ(store({"provision"}).status, 0);

    const Result refused = store({"publish", "-"}, R"({"updatedAt":"2025-01-31T08:00:00.250Z"})");
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("updatedAt")) << refused.err.constData();
    EXPECT_EQ(store({"get", "kavro_widget_snapshot_v1"}).status, 1) << "nothing was stored";

    EXPECT_EQ(store({"publish", "-"}, validSnapshot).status, 0);
    EXPECT_EQ(store({"get", "kavro_widget_snapshot_v1"}).out, validSnapshot);

    const Result timeline = run("hosts/widgets/kavro-widgets", {"timeline", "--json"});
    ASSERT_EQ(timeline.status, 0) << timeline.err.constData();
    const QJsonObject entry = QJsonDocument::fromJson(timeline.out).object();
    EXPECT_EQ(entry["snapshot"].toObject()["updatedAt"].toString(), "2025-01-31T08:00:00Z");
    EXPECT_EQ(entry["snapshot"].toObject()["activeCount"].toInt(), 3);
    EXPECT_TRUE(entry.contains("reloadDate"));
}

TEST(KavroStore, SetGetListClearAcrossDomains) {
    kavro::test::TemporaryStore temp;
    store({"provision"});
    EXPECT_EQ(store({"set", "k", "-"}, "group bytes").status, 0);
    EXPECT_EQ(store({"--domain", "widgets", "set", "k", "-"}, "private bytes").status, 0);
    EXPECT_EQ(store({"get", "k"}).out, "group bytes");
    EXPECT_EQ(store({"--domain", "widgets", "get", "k"}).out, "private bytes");

    const QByteArray listing = store({"list"}).out;
    EXPECT_TRUE(listing.contains("group")) << listing.constData();
    EXPECT_TRUE(listing.contains("widgets")) << listing.constData();

    EXPECT_EQ(store({"clear", "k"}).status, 0);
    EXPECT_EQ(store({"get", "k"}).status, 1);
    EXPECT_EQ(store({"clear", "k"}).status, 1);
}

TEST(CommandLines, BadArgumentsGetOneLineAndStatusTwo) {
    kavro::test::TemporaryStore temp;
    const std::pair<const char*, QStringList> cases[] = {
        {"tools/kavro-store/kavro-store", {"frobnicate"}},
        {"tools/kavro-store/kavro-store", {"get"}},
        {"tools/kavro-store/kavro-store", {"--domain", "elsewhere", "list"}},
        {"hosts/widgets/kavro-widgets", {"frobnicate"}},
        {"hosts/widgets/kavro-widgets", {"timeline", "--yaml"}},
        {"hosts/widgets/kavro-widgets", {"reload", "now"}},
    };
    for (const auto& [program, args] : cases) {
        const Result r = run(program, args);
        EXPECT_EQ(r.status, 2) << program << ' ' << args.join(' ').toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
    }
}
