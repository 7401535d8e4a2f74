// The host-app tool and the widget timeline command, run as separate processes against a
// temporary store.
#include "tests/support/store_fixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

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

namespace {

// The centre of the intent button for `parameter` in a rendered widget's tree, in points.
std::optional<QPointF> buttonCentre(const QJsonObject& node, const QString& parameter) {
    if (node["kind"].toString() == "intentButton" &&
        node["intent"].toObject()["parameter"].toString() == parameter) {
        const QJsonObject f = node["frame"].toObject();
        return QPointF(f["x"].toDouble() + f["width"].toDouble() / 2,
                       f["y"].toDouble() + f["height"].toDouble() / 2);
    }
    for (const auto& child : node["children"].toArray()) {
        if (auto found = buttonCentre(child.toObject(), parameter)) {
            return found;
        }
    }
    return std::nullopt;
}

struct Rendered {
    QJsonObject tree;
    QJsonObject snapshot;
};

Rendered renderAndRead(const QString& kind, const QTemporaryDir& dir) {
    const QString tree = dir.filePath(kind + ".json");
    const Result r = run("hosts/widgets/kavro-widgets",
                         {"render", "--kind", kind, "--family", "medium", "--out",
                          dir.filePath(kind + ".png"), "--tree", tree});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    QFile file(tree);
    file.open(QIODevice::ReadOnly);
    return {QJsonDocument::fromJson(file.readAll()).object()["root"].toObject(),
            QJsonDocument::fromJson(store({"get", "kavro_widget_snapshot_v1"}).out).object()};
}

int countButtons(const QJsonObject& node) {
    int n = node["kind"].toString() == "intentButton" ? 1 : 0;
    for (const auto& child : node["children"].toArray()) {
        n += countButtons(child.toObject());
    }
    return n;
}

bool containsText(const QJsonObject& node, const QString& text) {
    if (node["text"].toString() == text) {
        return true;
    }
    for (const auto& child : node["children"].toArray()) {
        if (containsText(child.toObject(), text)) {
            return true;
        }
    }
    return false;
}

}  // namespace

TEST(EndToEnd, TappingATaskCircleAndAHabitRowChangesStoreAndNextRender) {
    kavro::test::TemporaryStore temp;
    QTemporaryDir dir;
    store({"provision"});
    QFile example(QString::fromLocal8Bit(qgetenv("KAVRO_SOURCE_DIR")) + "/examples/snapshot.json");
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    ASSERT_EQ(store({"publish", "-"}, example.readAll()).status, 0);

    // Tasks: the second row's circle.
    const Rendered before = renderAndRead("tasks", dir);
    EXPECT_EQ(countButtons(before.tree), 3);
    const auto circle = buttonCentre(before.tree, "task-102");
    ASSERT_TRUE(circle);
    const Result tap = run("hosts/widgets/kavro-widgets",
                           {"tap", "--kind", "tasks", "--family", "medium", "--x",
                            QString::number(circle->x()), "--y", QString::number(circle->y())});
    ASSERT_EQ(tap.status, 0) << tap.err.constData();
    EXPECT_TRUE(tap.out.contains("CompleteWidgetTaskIntent(task-102)")) << tap.out.constData();
    EXPECT_EQ(QJsonDocument::fromJson(store({"get", "kavro_ext_completed_task_ids_v1"}).out).array(),
              QJsonArray{"task-102"});
    const Rendered after = renderAndRead("tasks", dir);
    EXPECT_EQ(after.snapshot["activeCount"].toInt(), before.snapshot["activeCount"].toInt() - 1);
    EXPECT_EQ(after.snapshot["topTasks"].toArray().size(), 3);  // four stored, one gone
    EXPECT_FALSE(buttonCentre(after.tree, "task-102"));
    EXPECT_EQ(countButtons(after.tree), 3) << "the fourth task moves up into view";

    // Habits: the second row, which is not done yet.
    const Rendered habitsBefore = renderAndRead("habits", dir);
    EXPECT_TRUE(containsText(habitsBefore.tree, "2/4"));
    const auto row = buttonCentre(habitsBefore.tree, "habit-run");
    ASSERT_TRUE(row);
    const Result tick = run("hosts/widgets/kavro-widgets",
                            {"tap", "--kind", "habits", "--family", "medium", "--x",
                             QString::number(row->x()), "--y", QString::number(row->y())});
    ASSERT_EQ(tick.status, 0) << tick.err.constData();
    EXPECT_EQ(QJsonDocument::fromJson(store({"get", "kavro_ext_toggled_habit_ids_v1"}).out).array(),
              QJsonArray{"habit-run"});
    const Rendered habitsAfter = renderAndRead("habits", dir);
    EXPECT_TRUE(containsText(habitsAfter.tree, "3/4"));
}
