// The host-app tool and the widget timeline command, run as separate processes against a
// temporary store.
#include "tests/support/programs.h"
#include "tests/support/store_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <optional>

namespace {

using Result = kavro::test::ProgramResult;

// Everything the tests run is found under KAVRO_BINARY_DIR, so the variable has to be set in the
// test's environment. With it unset, "tools/kavro-store/kavro-store" becomes
// "/tools/kavro-store/kavro-store", a path from the root of the file system.
QString binary(const char* relative) {
    return QString::fromLocal8Bit(qgetenv("KAVRO_BINARY_DIR")) + QLatin1Char('/') +
           QLatin1String(relative);
}

// The default environment is evaluated afresh at each call, not once, so variables the test
// process has set by then reach the child. A test that passes its own environment replaces it
// whole, which is why those start from systemEnvironment() and change single entries.
Result run(const char* program, const QStringList& args, const QByteArray& input = {},
           const QString& workingDirectory = {},
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    // Designated initialisers must keep the order in which the options type declares its fields,
    // so a new option cannot go just anywhere in this list.
    return kavro::test::runProgram(binary(program), args,
                                   {.input = input,
                                    .environment = environment,
                                    .workingDirectory = workingDirectory,
                                    .timeoutMs = 30000});
}

Result store(const QStringList& args, const QByteArray& input = {}) {
    return run("tools/kavro-store/kavro-store", args, input);
}

// The time is written with an offset on purpose of the checks below: 16:00 at +08:00 is 08:00 UTC.
// A reader that dropped the offset would show 16:00, and a store that rewrote the JSON would not
// return these same bytes.
const QByteArray validSnapshot =
    R"({"updatedAt":"2025-01-31T16:00:00+08:00","isEnglish":true,"activeCount":3,)"
    R"("highPriorityCount":1,"focusMinutesToday":50,"focusSessionsToday":2,"topTasks":[],)"
    R"("habitsSummary":null})";

}  // namespace

// The order of the steps carries the meaning: publish before there is a container, publish
// something unreadable, look for leftovers, and only then publish the good snapshot. Moving the
// good one up would leave a value under the key and spoil the "nothing was stored" check.
TEST(KavroStore, PublishesOnlyReadableSnapshotsIntoTheGroup) {
    kavro::test::TemporaryStore temp;
    EXPECT_EQ(store({"publish", "-"}, validSnapshot).status, 1) << "no container yet";
    EXPECT_EQ(store({"provision"}).status, 0);

    // This time has fractional seconds, and the other fields are absent. The message has to name
    // updatedAt, so a refusal that only mentioned some other field would not pass.
    const Result refused = store({"publish", "-"}, R"({"updatedAt":"2025-01-31T08:00:00.250Z"})");
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("updatedAt")) << refused.err.constData();
    EXPECT_EQ(store({"get", "kavro_widget_snapshot_v1"}).status, 1) << "nothing was stored";

    EXPECT_EQ(store({"publish", "-"}, validSnapshot).status, 0);
    // Bytes are compared, not parsed JSON: what comes back is exactly what was published, with its
    // field order and its +08:00 offset.
    EXPECT_EQ(store({"get", "kavro_widget_snapshot_v1"}).out, validSnapshot);

    const Result timeline = run("hosts/widgets/kavro-widgets", {"timeline", "--json"});
    ASSERT_EQ(timeline.status, 0) << timeline.err.constData();
    const QJsonObject entry = QJsonDocument::fromJson(timeline.out).object();
    // The timeline is built by another program from the stored bytes, so this also checks that
    // both agree on key and format. The time comes out normalised: 16:00 less 8 hours is 08:00Z.
    EXPECT_EQ(entry["snapshot"].toObject()["updatedAt"].toString(), "2025-01-31T08:00:00Z");
    EXPECT_EQ(entry["snapshot"].toObject()["activeCount"].toInt(), 3);
    EXPECT_TRUE(entry.contains("reloadDate"));
}

// The same key is written to two domains with different values, so a command that ignored --domain
// would overwrite the first value and fail the reads that follow.
TEST(KavroStore, SetGetListClearAcrossDomains) {
    kavro::test::TemporaryStore temp;
    store({"provision"});
    // The "-" makes the command take the value from standard input, which is the second argument
    // of store(). With no --domain the key goes to the group.
    EXPECT_EQ(store({"set", "k", "-"}, "group bytes").status, 0);
    EXPECT_EQ(store({"--domain", "widgets", "set", "k", "-"}, "private bytes").status, 0);
    EXPECT_EQ(store({"get", "k"}).out, "group bytes");
    EXPECT_EQ(store({"--domain", "widgets", "get", "k"}).out, "private bytes");

    const QByteArray listing = store({"list"}).out;
    EXPECT_TRUE(listing.contains("group")) << listing.constData();
    EXPECT_TRUE(listing.contains("widgets")) << listing.constData();

    // Clearing a key that is no longer there is a failure with status 1, not a silent success, so
    // the second clear must differ from the first.
    EXPECT_EQ(store({"clear", "k"}).status, 0);
    EXPECT_EQ(store({"get", "k"}).status, 1);
    EXPECT_EQ(store({"clear", "k"}).status, 1);
}

// These paths serve twice: binary() turns them into the program to start, and nameOf() takes the
// last part as the prefix expected on the program's own messages.
constexpr const char* storeProgram = "tools/kavro-store/kavro-store";
constexpr const char* widgetsProgram = "hosts/widgets/kavro-widgets";
constexpr const char* shareProgram = "hosts/share/kavro-share";

// For "tools/kavro-store/kavro-store" the last slash is at index 17, so the name starts at 18 and
// is "kavro-store". Without a slash lastIndexOf() gives -1, the start becomes 0 and the whole text
// is kept.
QByteArray nameOf(const char* program) {
    return QByteArray(program).mid(QByteArray(program).lastIndexOf('/') + 1);
}

// The lines a program wrote itself, "PROGRAM: ..." (Qt may add its own about the environment).
QList<QByteArray> ownLines(const QByteArray& err, const QByteArray& name) {
    QList<QByteArray> lines;
    for (const QByteArray& line : err.split('\n')) {
        // The colon and space belong to the match, so a line that merely begins with the program's
        // name is not counted. The empty piece that split() leaves after a final newline does not
        // match either.
        if (line.startsWith(name + ": ")) {
            lines << line;
        }
    }
    return lines;
}

// Status 2 is kept for a command line that cannot be understood, apart from the status 1 of a
// command that was understood and then failed. Standard output must stay empty, so a script
// reading it never takes an error for a result.
TEST(CommandLines, BadArgumentsGetOneLineAndStatusTwo) {
    // The store is not provisioned here, so a bad argument has to be reported as such, with status
    // 2, and not as the missing container that gives status 1.
    kavro::test::TemporaryStore temp;
    QTemporaryDir dir;
    const QString png = dir.filePath("w.png");
    // The text in `shows` is not compared with anything; it names the case when an expectation
    // fails inside the loop.
    struct Case {
        const char* shows;
        const char* program;
        QStringList args;
    };
    // Values are matched with their case: "Inbox" is refused although the help lists "inbox". A
    // new option or command should get a row here for its missing value and, where it takes a
    // fixed set, for an unknown one.
    const Case cases[] = {
        {"kavro-store needs a command", storeProgram, {}},
        {"kavro-store refuses an unknown command", storeProgram, {"frobnicate"}},
        {"get needs a key", storeProgram, {"get"}},
        {"an unknown domain", storeProgram, {"--domain", "elsewhere", "list"}},
        {"--domain needs a value", storeProgram, {"--domain"}},
        {"kavro-store refuses an unknown option", storeProgram, {"-x", "list"}},
        {"kavro-widgets refuses an unknown command", widgetsProgram, {"frobnicate"}},
        {"kavro-widgets refuses an unknown option", widgetsProgram, {"--frobnicate"}},
        {"an unknown family in a placement", widgetsProgram, {"--place", "tasks:huge"}},
        {"timeline refuses an unknown option", widgetsProgram, {"timeline", "--yaml"}},
        {"timeline takes no arguments", widgetsProgram, {"timeline", "extra"}},
        {"reload takes no arguments", widgetsProgram, {"reload", "now"}},
        {"control needs a control", widgetsProgram, {"control"}},
        {"tap without a point", widgetsProgram, {"tap", "--kind", "tasks"}},
        {"an unknown widget kind",
         widgetsProgram,
         {"render", "--kind", "clock", "--family", "small", "--out", png}},
        {"--out needs a file",
         widgetsProgram,
         {"render", "--kind", "tasks", "--family", "small", "--out"}},
        // Options of Qt's own are not ours, and Qt never sees them.
        {"Qt's --title is not taken",
         widgetsProgram,
         {"render", "--kind", "tasks", "--family", "small", "--out", png, "--title", "T"}},
        {"Qt's -reverse is not taken",
         widgetsProgram,
         {"render", "--kind", "tasks", "--family", "small", "--out", png, "-reverse"}},
        {"kavro-share refuses an unknown option", shareProgram, {"--bogus"}},
        {"kavro-share refuses an unknown short option", shareProgram, {"-x"}},
        {"--text needs a value", shareProgram, {"--print", "--text"}},
        {"an input is never empty", shareProgram, {"--print", ""}},
        {"--destination goes only with --commit",
         shareProgram,
         {"--print", "--destination=ask", "--text", "x"}},
        {"an unknown destination",
         shareProgram,
         {"--commit", "--destination=Inbox", "--text", "x"}},
        {"--title needs a value", shareProgram, {"--title"}},
        {"--title given twice", shareProgram, {"--title", "a", "--title", "b"}},
        {"a file that does not exist", shareProgram, {"--print", "/nonexistent/kavro/file.png"}},
        {"an input that is neither a file nor a link", shareProgram, {"--print", "not a url"}},
        {"standard input shared twice", shareProgram, {"-", "-"}},
    };
    for (const Case& c : cases) {
        const Result r = run(c.program, c.args);
        EXPECT_EQ(r.status, 2) << c.shows;
        EXPECT_TRUE(r.out.isEmpty()) << c.shows << ": " << r.out.constData();
        // Exactly one line is asked for: none would leave the user without a reason, and two would
        // mean that the same mistake was reported at two levels.
        EXPECT_EQ(ownLines(r.err, nameOf(c.program)).size(), 1)
            << c.shows << ": " << r.err.constData();
    }
    // Three of the render cases name this file along with a mistake elsewhere. None may have drawn
    // it, so the arguments are checked in full before anything is written.
    EXPECT_FALSE(QFile::exists(png));
}

// No temporary store is set up, as help and version must answer without one. The texts are looked
// for as fragments, so wording around them can change while the listed values cannot drop out.
TEST(CommandLines, HelpAndVersionListWhatTheyTake) {
    struct Case {
        const char* program;
        QStringList args;
        QList<QByteArray> shown;
    };
    // Help is also asked for beside arguments that would otherwise be incomplete: "render --help"
    // has no kind or family, and "--help --print" has nothing to print. Status 0 is expected all
    // the same. The version rows stop at "0." so that later digits may change.
    const Case cases[] = {
        {storeProgram,
         {"-h"},
         {"Usage: kavro-store", "--domain", "group, widgets, share", "publish"}},
        {storeProgram, {"--help"}, {"Usage: kavro-store"}},
        {widgetsProgram,
         {"-h"},
         {"Usage: kavro-widgets", "--place", "render", "tasks, schedule, habits", "small, medium",
          "focus, capture, ask"}},
        {widgetsProgram,
         {"render", "--help"},
         {"Usage: kavro-widgets render", "--scale", "habits"}},
        {widgetsProgram, {"tap", "-h"}, {"Usage: kavro-widgets tap", "--dry-run"}},
        {widgetsProgram, {"control", "--help"}, {"Usage: kavro-widgets control", "capture"}},
        {shareProgram,
         {"-h"},
         {"Usage: kavro-share", "--print", "inbox, memory, ask", "Exit status"}},
        {shareProgram, {"--help", "--print"}, {"Usage: kavro-share"}},
        {storeProgram, {"--version"}, {"kavro-store 0."}},
        {widgetsProgram, {"--version"}, {"kavro-widgets 0."}},
        {shareProgram, {"--version"}, {"kavro-share 0."}},
    };
    for (const Case& c : cases) {
        const Result r = run(c.program, c.args);
        const QByteArray what = nameOf(c.program) + ' ' + c.args.join(' ').toUtf8();
        EXPECT_EQ(r.status, 0) << what.constData() << ": " << r.err.constData();
        for (const QByteArray& text : c.shown) {
            EXPECT_TRUE(r.out.contains(text))
                << what.constData() << " lacks " << text.constData() << ":\n"
                << r.out.constData();
        }
    }
}

TEST(CommandLines, ValuesJoinedByEqualsAndPathsWithColonsAreTaken) {
    kavro::test::TemporaryStore temp;
    QTemporaryDir dir;
    const QString png = dir.filePath("w.png");
    // The store is still unprovisioned, and render has to succeed regardless: a widget without a
    // snapshot is drawn, not refused.
    const Result render = run(
        widgetsProgram, {"render", "--kind=tasks", "--family=small", "--scale=1", "--out=" + png});
    EXPECT_EQ(render.status, 0) << render.err.constData();
    EXPECT_TRUE(QFile::exists(png));
    EXPECT_EQ(run(storeProgram, {"--domain=widgets", "list"}).status, 0);

    // A file whose name reads like a link is the file, in the order the inputs came.
    QFile shot(dir.path() + "/notes:1.txt");
    ASSERT_TRUE(shot.open(QIODevice::WriteOnly));
    shot.write("x");
    // Closing flushes the byte to disk before another process looks at the file.
    shot.close();
    // The working directory is the temporary folder because the input is a bare relative name.
    // Read as a URL, "notes:1.txt" would have the scheme "notes"; the existing file has to win.
    const Result share = run(
        shareProgram, {"--print", "--text=first", "notes:1.txt", "--text", "last"}, {}, dir.path());
    EXPECT_EQ(share.status, 0) << share.err.constData();
    // Sources are parted by a blank line and the file appears as its full URL. The count of 3 is
    // "first", the file and "last". The URL is built with the same encoding as the program's, so a
    // temporary path with unusual characters still matches.
    EXPECT_EQ(
        share.out,
        "first\n\n" +
            QUrl::fromLocalFile(dir.path() + "/notes:1.txt").toString(QUrl::FullyEncoded).toUtf8() +
            "\n\nlast\nsources: 3\nocr lines: 0\n");
}

namespace {

// The centre of the intent button for `parameter` in a rendered widget's tree, in points.
std::optional<QPointF> buttonCentre(const QJsonObject& node, const QString& parameter) {
    // A missing key reads as an empty string in Qt's JSON types, so nodes without an intent fall
    // through to their children. The search goes depth first and stops at the first match.
    if (node["kind"].toString() == "intentButton" &&
        node["intent"].toObject()["parameter"].toString() == parameter) {
        // The frame is used as it stands, with no parent offset added, so frames in the tree must
        // be relative to the whole widget. A frame at x 10 with width 20 gives a centre at x 20.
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

// The two halves come from different programs: the tree is what the widget drew, the snapshot is
// what the store held once the drawing was over.
struct Rendered {
    QJsonObject tree;
    QJsonObject snapshot;
};

// EXPECT is used since a function that returns a value cannot use ASSERT. After a failed read the
// tree is an empty object, in which no button or link is found, so callers stop at their own
// checks.
Rendered renderAndRead(const QString& kind, const QTemporaryDir& dir) {
    const QString tree = dir.filePath(kind + ".json");
    const Result r =
        run("hosts/widgets/kavro-widgets", {"render", "--kind", kind, "--family", "medium", "--out",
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

// The whole text must be equal, so "2/4" is not found inside a longer label.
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

// The store made and the example snapshot published, as the host app would; whether the
// snapshot was published.
bool provisionWithExample() {
    // The status of provision is not looked at, because publish fails without a container and so
    // shows the same trouble in the returned value.
    store({"provision"});
    QFile example(QString::fromLocal8Bit(qgetenv("KAVRO_SOURCE_DIR")) + "/examples/snapshot.json");
    return example.open(QIODevice::ReadOnly) &&
           store({"publish", "-"}, example.readAll()).status == 0;
}

}  // namespace

// Each step is a process of its own, so the tap can reach the next render only through the store.
// That is the path this test guards.
TEST(EndToEnd, TappingATaskCircleAndAHabitRowChangesStoreAndNextRender) {
    kavro::test::TemporaryStore temp;
    QTemporaryDir dir;
    ASSERT_TRUE(provisionWithExample());

    // Tasks: the second row's circle.
    const Rendered before = renderAndRead("tasks", dir);
    // Four tasks are stored but the medium family has room for three rows, each with one button.
    EXPECT_EQ(countButtons(before.tree), 3);
    const auto circle = buttonCentre(before.tree, "task-102");
    ASSERT_TRUE(circle);
    // The point comes from a medium tasks render, so the tap has to name the same kind and family;
    // in another layout it could land on something else.
    const Result tap = run("hosts/widgets/kavro-widgets",
                           {"tap", "--kind", "tasks", "--family", "medium", "--x",
                            QString::number(circle->x()), "--y", QString::number(circle->y())});
    ASSERT_EQ(tap.status, 0) << tap.err.constData();
    EXPECT_TRUE(tap.out.contains("CompleteWidgetTaskIntent(task-102)")) << tap.out.constData();
    // The tap leaves the finished task's id in a list of its own in the store, beside the
    // snapshot.
    EXPECT_EQ(
        QJsonDocument::fromJson(store({"get", "kavro_ext_completed_task_ids_v1"}).out).array(),
        QJsonArray{"task-102"});
    const Rendered after = renderAndRead("tasks", dir);
    // The count is compared with the earlier render instead of a fixed number, so the example's
    // activeCount can change. The example must still hold four top tasks: 4 - 1 = 3.
    EXPECT_EQ(after.snapshot["activeCount"].toInt(), before.snapshot["activeCount"].toInt() - 1);
    EXPECT_EQ(after.snapshot["topTasks"].toArray().size(), 3);  // four stored, one gone
    EXPECT_FALSE(buttonCentre(after.tree, "task-102"));
    EXPECT_EQ(countButtons(after.tree), 3) << "the fourth task moves up into view";

    // Habits: the second row, which is not done yet.
    const Rendered habitsBefore = renderAndRead("habits", dir);
    EXPECT_TRUE(containsText(habitsBefore.tree, "2/4"));
    const auto row = buttonCentre(habitsBefore.tree, "habit-run");
    ASSERT_TRUE(row);
    // A habit goes through a separate list of toggled ids. With two of four done and this one not
    // yet done, the tap must give "3/4"; starting from a finished habit, the count would not go
    // up.
    const Result tick = run("hosts/widgets/kavro-widgets",
                            {"tap", "--kind", "habits", "--family", "medium", "--x",
                             QString::number(row->x()), "--y", QString::number(row->y())});
    ASSERT_EQ(tick.status, 0) << tick.err.constData();
    EXPECT_EQ(QJsonDocument::fromJson(store({"get", "kavro_ext_toggled_habit_ids_v1"}).out).array(),
              QJsonArray{"habit-run"});
    const Rendered habitsAfter = renderAndRead("habits", dir);
    EXPECT_TRUE(containsText(habitsAfter.tree, "3/4"));
}

namespace {

// The first link in a rendered widget's tree: its centre in points, and where it leads.
std::optional<std::pair<QPointF, QString>> firstLink(const QJsonObject& node) {
    // The node itself is tested before its children, so an outer link is returned ahead of one
    // nested inside it.
    if (node.contains("url")) {
        const QJsonObject f = node["frame"].toObject();
        return std::pair{QPointF(f["x"].toDouble() + f["width"].toDouble() / 2,
                                 f["y"].toDouble() + f["height"].toDouble() / 2),
                         node["url"].toString()};
    }
    for (const auto& child : node["children"].toArray()) {
        if (auto found = firstLink(child.toObject())) {
            return found;
        }
    }
    return std::nullopt;
}

// The desktop's opener as the test plays it: first (and alone) on PATH, it notes each link it
// is given and exits with `status`; with no status there is no opener at all.
struct DesktopOpener {
    // The order of these members matters: `log` is initialised from `dir`, and members are
    // initialised in the order they are declared.
    QTemporaryDir dir;
    QString log = dir.filePath("opened");

    // The status picks the folder, so 4 gives "bin4" with an opener in it, while no status gives
    // "empty", which exists but holds nothing.
    QProcessEnvironment environment(std::optional<int> status) {
        const QString bin = dir.filePath(status ? QString("bin%1").arg(*status) : "empty");
        QDir().mkpath(bin);
        if (status) {
            // The file is closed at the end of this block, before the environment is handed out,
            // so a child never meets a half-written script.
            QFile script(bin + "/xdg-open");
            script.open(QIODevice::WriteOnly);
            // QString::arg fills only the numbered places, so the "%s" for printf is left alone.
            // Links are appended, one to a line, which makes a second call visible as a second
            // line.
            script.write(QString("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\nexit %2\n")
                             .arg(log)
                             .arg(*status)
                             .toUtf8());
            script.setPermissions(script.permissions() | QFile::ExeOwner);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // PATH is replaced, not extended; otherwise an xdg-open installed on the machine would be
        // found in the case that must have none.
        environment.insert("PATH", bin);
        return environment;
    }

    QByteArray opened() const {
        QFile file(log);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
};

}  // namespace

// The link is taken from a real render, so the test follows the widget's layout instead of fixed
// coordinates.
TEST(LinksWithoutADisplay, OpenThroughTheDesktopOpenerAndFailAloud) {
    kavro::test::TemporaryStore temp;
    QTemporaryDir dir;
    ASSERT_TRUE(provisionWithExample());
    const auto link = firstLink(renderAndRead("tasks", dir).tree);
    ASSERT_TRUE(link);
    const QStringList tap = {"tap",
                             "--kind",
                             "tasks",
                             "--family",
                             "medium",
                             "--x",
                             QString::number(link->first.x()),
                             "--y",
                             QString::number(link->first.y())};

    struct Case {
        std::optional<int> openerStatus;
        int status;
    };
    // The opener's own status is not passed on: 4 becomes 1, the same as when there is no opener.
    for (const Case c : {Case{0, 0}, Case{4, 1}, Case{std::nullopt, 1}}) {
        // A new opener for each round starts with an empty log, so the comparison below also
        // proves there was just one call.
        DesktopOpener opener;
        const Result r = run(widgetsProgram, tap, {}, {}, opener.environment(c.openerStatus));
        EXPECT_EQ(r.status, c.status) << r.err.constData();
        if (c.openerStatus) {
            EXPECT_EQ(opener.opened(), link->second.toUtf8() + "\n");
        }
        if (c.status != 0) {
            EXPECT_EQ(ownLines(r.err, "kavro-widgets").size(), 1) << r.err.constData();
        }
    }

    // The ask link carries the note, which no message may show.
    for (const Case c : {Case{0, 0}, Case{1, 5}, Case{std::nullopt, 5}}) {
        DesktopOpener opener;
        const Result r =
            run(shareProgram, {"--commit", "--destination", "ask", "--text", "secret words"}, {},
                {}, opener.environment(c.openerStatus));
        // The share program has its own status, 5, for a link that could not be opened, whether
        // the opener failed or was not there.
        EXPECT_EQ(r.status, c.status) << r.err.constData();
        EXPECT_FALSE(r.err.contains("secret")) << r.err.constData();
        EXPECT_FALSE(r.out.contains("secret")) << r.out.constData();
        if (c.status != 0) {
            EXPECT_EQ(ownLines(r.err, "kavro-share").size(), 1) << r.err.constData();
        }
        if (c.openerStatus) {
            // The opener does get the note in full, with its space encoded as %20, while both
            // output streams must stay free of it.
            EXPECT_EQ(opener.opened(), "kavro://ask?q=secret%20words\n");
        }
    }
}

// These command lines are well formed and fail because of their surroundings, so the status is 1
// and not 2.
TEST(CommandLines, FailuresAreOneLineAndNonZero) {
    kavro::test::TemporaryStore temp;
    store({"provision"});
    QTemporaryDir nowhere;
    // No desktop entry for the host app anywhere.
    QProcessEnvironment noHostApp = QProcessEnvironment::systemEnvironment();
    noHostApp.insert("XDG_DATA_DIRS", nowhere.path());
    QProcessEnvironment noBus = QProcessEnvironment::systemEnvironment();
    // The address is valid in form, but no socket exists at that path, so connecting fails.
    noBus.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + nowhere.filePath("bus"));
    QProcessEnvironment noBusNamed = QProcessEnvironment::systemEnvironment();
    // Both variables go, since a session bus can also be found as "bus" in the runtime directory
    // when no address is named.
    noBusNamed.remove("DBUS_SESSION_BUS_ADDRESS");
    noBusNamed.remove("XDG_RUNTIME_DIR");

    const std::pair<QStringList, QProcessEnvironment> cases[] = {
        {{"control", "focus"}, noHostApp},
        {{"reload"}, noBus},
        {{"reload"}, noBusNamed},
    };
    for (const auto& [args, environment] : cases) {
        const Result r = run(widgetsProgram, args, {}, {}, environment);
        EXPECT_EQ(r.status, 1) << args.join(' ').toStdString() << ": " << r.out.constData();
        EXPECT_EQ(ownLines(r.err, "kavro-widgets").size(), 1) << r.err.constData();
    }
}
