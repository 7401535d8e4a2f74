// The host's logic that needs no window: where widgets go, what the settings file keeps, when a
// timeline wakes its widget, how reload bursts are coalesced, and the desktop entries.
#include "hosts/widgets/autostart.h"
#include "hosts/widgets/host_texts.h"
#include "hosts/widgets/placement.h"
#include "hosts/widgets/reload_coalescer.h"
#include "hosts/widgets/timeline_schedule.h"
#include "platform/widgetkit/configuration.h"
#include "shared/shared_store.h"
#include "tests/support/store_fixture.h"
#include "widget-extension/widgets/widget_bundle.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

using namespace kavro;
using namespace kavro::host;
using namespace std::chrono_literals;
using widgetkit::WidgetFamily;

// Runs the widget host's decision code as Google Test cases under one QCoreApplication, which has
// to exist before the reload tests can wait on timers. The placement cases feed fixed screens and
// widgets to the resolver and hold its answers against hand-worked positions or a brute-force
// scan. The timeline cases use a fixed instant instead of the clock. The autostart and
// desktop-entry cases write or read real files, which pass through an external validator, and the
// language cases store a snapshot and read it back through the host's own lookup.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

// Runs desktop-file-validate on `path`; its complaints, or nothing when the file is valid.
QString validationErrors(const QString& path) {
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    // A tool that is missing or takes longer than ten seconds gives a non-empty text, so a caller
    // that expects an empty string fails instead of passing without validation.
    if (!validate.waitForFinished(10000))
        return QStringLiteral("desktop-file-validate did not run");
    // Both streams are joined, so the failure message shows the complaints whichever stream they
    // went to.
    const QString output =
        QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
    // The exit code decides: text printed alongside a zero exit is dropped and the file counts as
    // valid.
    return validate.exitCode() == 0 ? QString() : output;
}

// The keys of a desktop entry file by group, values as written.
std::map<QString, std::map<QString, QString>> desktopEntryGroups(const QString& path) {
    std::map<QString, std::map<QString, QString>> groups;
    QFile file(path);
    // An unreadable file gives an empty map. Lookups with operator[] then yield empty strings, so
    // comparisons with expected values fail.
    if (!file.open(QIODevice::ReadOnly)) return groups;
    QString group;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        // Trimming removes the spaces around a line and a trailing carriage return, so a header is
        // recognised even in a file with Windows line ends.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith('[')) {
            // Takes off the two brackets: "[Desktop Entry]" has 15 characters, and mid(1, 13)
            // leaves "Desktop Entry".
            group = line.mid(1, line.size() - 2);
        } else if (line.contains('=') && !line.startsWith('#')) {
            // Splits at the first '=' and keeps later ones in the value: "Exec=a --x=1" gives the
            // key "Exec" and the value "a --x=1". A key repeated within a group keeps its last
            // value, and keys ahead of the first header land under an empty group name.
            groups[group][line.section('=', 0, 0)] = line.section('=', 1);
        }
    }
    return groups;
}

// Each entry holds a name, the full geometry and the part left free by panels. DP-1 loses 32
// pixels at the top; HDMI-1 starts at x = 1920 and loses nothing, so the two rectangles differ on
// DP-1 alone.
const std::vector<ScreenArea> twoScreens{
    {"DP-1", QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)},
    {"HDMI-1", QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)},
};

}  // namespace

// Offsets count from the corner of the screen's full geometry, while the result must lie in its
// available area. That is why (40, 80) on DP-1 stays (40, 80) and is not shifted by the panel's 32
// pixels.
TEST(Placement, ResolvesOnItsScreenOrFallsBackToThePrimary) {
    struct Case {
        const char* name;
        QString screen;
        QPoint offset;
        QPoint expected;
    };
    const QSize small(170, 170);
    // A position is clamped to its own screen. On HDMI-1 the offset -100 gives 1920 - 100 = 1820,
    // which is on DP-1, and is pulled back to 1920. For the missing DP-9, (1850, 1000) plus 170
    // passes both edges of 1920x1080 and ends at (1750, 910).
    const std::vector<Case> cases{
        {"on its own screen", "HDMI-1", QPoint(100, 200), QPoint(2020, 200)},
        {"on the primary screen", "DP-1", QPoint(40, 80), QPoint(40, 80)},
        {"screen gone: same offset on the primary", "DP-9", QPoint(40, 80), QPoint(40, 80)},
        {"screen gone and offset beyond the primary: pulled inside", "DP-9", QPoint(1850, 1000),
         QPoint(1920 - 170, 1080 - 170)},
        {"under the top panel: moved below it", "DP-1", QPoint(500, 0), QPoint(500, 32)},
        {"off the left edge of its screen", "HDMI-1", QPoint(-100, 10), QPoint(1920, 10)},
    };
    for (const Case& c : cases) {
        // Resolved alone, so another widget cannot be what moved it.
        Placement placement{"id", KavroWidgetKind::tasks, WidgetFamily::systemSmall, c.screen,
                            c.offset};
        EXPECT_EQ(resolvePositions({{placement, small}}, twoScreens, "DP-1"),
                  std::vector<QPoint>{c.expected})
            << c.name;
    }
    // The primary is found by the name passed in and not by list order: HDMI-1 is second in the
    // list and still becomes the fallback.
    Placement lost{"id", KavroWidgetKind::tasks, WidgetFamily::systemSmall, "gone", {}};
    EXPECT_EQ(placementScreen(lost, twoScreens, "HDMI-1")->name, "HDMI-1");
}

TEST(Placement, SuggestsFreeSpotsThatDoNotOverlap) {
    const QRect available(0, 0, 1280, 800);
    std::vector<QRect> taken;
    for (const QSize size : {QSize(364, 170), QSize(170, 170), QSize(170, 170), QSize(364, 170),
                             QSize(170, 170), QSize(170, 170)}) {
        // Each suggestion joins the taken list below, so the next one has to avoid it. The sizes
        // are mixed so that small widgets must fit in beside medium ones.
        const QRect spot(suggestPosition(available, size, taken), size);
        EXPECT_TRUE(available.contains(spot)) << spot.x() << "," << spot.y();
        for (const QRect& other : taken) EXPECT_FALSE(spot.intersects(other));
        taken.push_back(spot);
    }
    // QRect's right edge is x + width - 1, hence the extra 1. With a 16 pixel margin the first
    // widget spans x from 900 to 1263.
    EXPECT_EQ(taken.front().topRight(), QPoint(1280 - 16 - 1, 16)) << "starts top right";
}

// Six widgets as a user lays them out on a 1920x1080 screen: a column of three small ones at
// the right edge, two medium ones beside them, and a small one near the bottom left.
std::vector<SizedPlacement> sixWidgets() {
    const QSize small(170, 170);
    const QSize medium(364, 170);
    // The family is derived from the size, so the two cannot disagree within one entry.
    const auto at = [](const char* id, QPoint offset, QSize size) {
        return SizedPlacement{Placement{id, KavroWidgetKind::tasks,
                                        size == QSize(170, 170) ? WidgetFamily::systemSmall
                                                                : WidgetFamily::systemMedium,
                                        "eDP-1", offset},
                              size};
    };
    // Neighbours are 16 pixels apart: plan ends at 1354 + 364 = 1718 and the right column starts
    // at 1734; tasks ends at 48 + 170 = 218 and schedule starts at 234. The order matters, because
    // resolved positions are matched to widgets by index.
    return {at("tasks", QPoint(1734, 48), small),   at("schedule", QPoint(1734, 234), small),
            at("habits", QPoint(1734, 420), small), at("plan", QPoint(1354, 48), medium),
            at("week", QPoint(1354, 234), medium),  at("note", QPoint(40, 880), small)};
}

// The free spot nearest to `wanted`, by trying every position on a grid of `step`.
double nearestFreeByScan(QPoint wanted, QSize size, const QRect& area,
                         const std::vector<QRect>& taken, int step) {
    // Stays infinite when no position is free, and then sets no limit on how far a widget may
    // move.
    double best = std::numeric_limits<double>::infinity();
    // The -1 matches QRect's inclusive right and bottom edges, so a spot flush with the border is
    // still tried.
    for (int x = area.left(); x + size.width() - 1 <= area.right(); x += step) {
        for (int y = area.top(); y + size.height() - 1 <= area.bottom(); y += step) {
            const QRect spot(QPoint(x, y), size);
            const bool free = std::none_of(taken.begin(), taken.end(), [&](const QRect& other) {
                // Growing the spot by 8 on each side demands a gap of 8 free pixels. If the other
                // widget's last column is 99, a spot at x = 108 passes, since 108 - 8 = 100, and
                // one at 107 does not.
                return spot.adjusted(-8, -8, 8, 8).intersects(other);
            });
            if (free) best = std::min(best, std::hypot(x - wanted.x(), y - wanted.y()));
        }
    }
    return best;
}

TEST(Placement, WidgetsThatMustMoveGoToTheNearestFreeSpotAndNeverPileUp) {
    // Logical screen sizes: a lower resolution, a larger scale factor, both.
    struct Case {
        const char* name;
        QSize pixels;
        double scale;
        int panel;  // top panel height, logical
    };
    // The first screen keeps all six widgets and the others keep none: the leftmost widgets of the
    // right-hand block end at 1354 + 364 = 1718 against a widest screen of 1366, and note ends at
    // 880 + 170 = 1050 against a tallest of 768.
    const Case cases[] = {
        {"1920x1080 at 1: nothing moves", {1920, 1080}, 1, 32},
        {"1366x768 at 1", {1366, 768}, 1, 32},
        {"1920x1080 at 1.5", {1920, 1080}, 1.5, 32},
        {"1920x1080 at 2", {1920, 1080}, 2, 27},
        {"1366x768 at 1.5", {1366, 768}, 1.5, 27},
        {"2560x1440 at 2", {2560, 1440}, 2, 32},
    };
    const std::vector<SizedPlacement> widgets = sixWidgets();
    for (const Case& c : cases) {
        // The cast drops the fraction: 1366x768 at 1.5 is 910.67 by 512 and becomes 910x512.
        const QSize logical(static_cast<int>(c.pixels.width() / c.scale),
                            static_cast<int>(c.pixels.height() / c.scale));
        const ScreenArea screen{"eDP-1", QRect(QPoint(0, 0), logical),
                                QRect(0, c.panel, logical.width(), logical.height() - c.panel)};
        const std::vector<QPoint> positions = resolvePositions(widgets, {screen}, "eDP-1");
        ASSERT_EQ(positions.size(), widgets.size()) << c.name;
        // Collected in a pass of its own, because a widget that fits keeps its place wherever it
        // stands in the list, so it also blocks widgets listed before it.
        std::vector<QRect> stayed;
        for (std::size_t i = 0; i < widgets.size(); ++i) {
            const QRect wanted(widgets[i].placement.offset, widgets[i].size);
            if (screen.available.contains(wanted)) {
                EXPECT_EQ(positions[i], wanted.topLeft()) << c.name << ": " << i << " stays";
                stayed.push_back(wanted);
            }
        }
        std::vector<QRect> placed;
        for (std::size_t i = 0; i < widgets.size(); ++i) {
            const QRect rect(positions[i], widgets[i].size);
            EXPECT_TRUE(screen.available.contains(rect)) << c.name << ": " << i;
            // Comparing with the widgets placed so far covers each pair once.
            for (const QRect& other : placed)
                EXPECT_FALSE(rect.intersects(other)) << c.name << ": " << i << " overlaps";
            placed.push_back(rect);
        }
        // A widget that moved is no farther from its place than the nearest free spot a scan
        // finds (clear of the widgets that stayed and of those moved before it).
        std::vector<QRect> taken = stayed;
        for (std::size_t i = 0; i < widgets.size(); ++i) {
            const QRect wanted(widgets[i].placement.offset, widgets[i].size);
            if (screen.available.contains(wanted)) continue;
            // The scan visits every second pixel, so its best spot may be slightly farther than
            // the true nearest one. The check is therefore an upper limit and not an equality.
            const double scanned =
                nearestFreeByScan(wanted.topLeft(), widgets[i].size, screen.available, taken, 2);
            // Measured from the wanted corner before any clamping, the same reference point the
            // scan uses.
            const double moved =
                std::hypot(positions[i].x() - wanted.x(), positions[i].y() - wanted.y());
            // The small tolerance absorbs rounding in the two distances when both name the same
            // spot.
            EXPECT_LE(moved, scanned + 1e-9) << c.name << ": " << i;
            // Records the resolver's position and not the scan's, so the next scan faces the same
            // obstacles the resolver had.
            taken.emplace_back(positions[i], widgets[i].size);
        }
    }
}

TEST(Placement, WidgetsTheUserDroppedOnEachOtherStayWhereTheyWere) {
    const ScreenArea screen{"eDP-1", QRect(0, 0, 1366, 768), QRect(0, 32, 1366, 736)};
    const QSize small(170, 170);
    // a and b overlap on purpose: a covers x 400 to 569 and b starts at 450. d stands after c in
    // the list, yet it fits the screen and so holds its place while c has to give way.
    const std::vector<SizedPlacement> widgets{
        {Placement{"a", KavroWidgetKind::tasks, WidgetFamily::systemSmall, "eDP-1", {400, 300}},
         small},
        {Placement{"b", KavroWidgetKind::habits, WidgetFamily::systemSmall, "eDP-1", {450, 320}},
         small},
        // Pulled in from beyond the right edge onto d: goes just below d instead.
        {Placement{"c", KavroWidgetKind::habits, WidgetFamily::systemSmall, "eDP-1", {1800, 300}},
         small},
        {Placement{"d", KavroWidgetKind::tasks, WidgetFamily::systemSmall, "eDP-1", {1196, 200}},
         small},
    };
    const std::vector<QPoint> positions = resolvePositions(widgets, {screen}, "eDP-1");
    EXPECT_EQ(positions[0], QPoint(400, 300));
    EXPECT_EQ(positions[1], QPoint(450, 320));
    // Clamping puts c at x = 1366 - 170 = 1196 and y = 300, inside d, which covers y 200 to 369.
    // Just below d with the 8 pixel gap is y = 378, nearer to the wanted (1800, 300) than the spot
    // left of d at x = 1018.
    EXPECT_EQ(positions[2], QPoint(1196, 200 + 170 + 8));
    EXPECT_EQ(positions[3], QPoint(1196, 200));
}

TEST(Placement, SettingsKeepPlacementsInOrderAndSkipWhatTheyCannotRead) {
    QTemporaryDir dir;
    // The folder "sub" does not exist yet, so saving must also work when the settings file's
    // directory is missing.
    const QString path = dir.filePath("sub/host.ini");
    PlacementStore store(path);
    EXPECT_TRUE(store.load().empty()) << "no file yet";

    const std::vector<Placement> placements{
        {"a", KavroWidgetKind::habits, WidgetFamily::systemMedium, "HDMI-1", QPoint(10, -20)},
        {"b", KavroWidgetKind::tasks, WidgetFamily::systemSmall, "DP-1", QPoint(300, 400)},
    };
    ASSERT_TRUE(store.save(placements));
    EXPECT_EQ(store.load(), placements);

    {
        // A later version's kind and a family the host does not place are passed over.
        QSettings settings(path, QSettings::IniFormat);
        // No size is passed, so QSettings derives it from the indexes written. Starting at 2
        // leaves the saved records 0 and 1 alone, and the array grows to four.
        settings.beginWriteArray("widgets");
        settings.setArrayIndex(2);
        // This record pairs an unknown kind with a readable family, and the next one a readable
        // kind with an unplaced family, so both fields are tested for rejection.
        settings.setValue("kind", "dev.kavro.widget.weather");
        settings.setValue("family", "small");
        settings.setArrayIndex(3);
        settings.setValue("kind", "tasks");
        settings.setValue("family", "large");
        // The block ends after this, and destroying the QSettings object writes its changes to
        // disk before the store loads the file again.
        settings.endArray();
    }
    EXPECT_EQ(store.load(), placements);
}

TEST(Placement, ParsesPlacementRequests) {
    // The kind may be given in its short form or, as in the next check, with its full dotted name;
    // a space before it is ignored.
    EXPECT_EQ(parsePlacementRequest("tasks:medium"),
              (PlacementRequest{KavroWidgetKind::tasks, WidgetFamily::systemMedium}));
    EXPECT_EQ(parsePlacementRequest(" dev.kavro.widget.habits:small"),
              (PlacementRequest{KavroWidgetKind::habits, WidgetFamily::systemSmall}));
    // In order: no family, a family that is not placed, an unknown kind, a surplus third part, and
    // no text at all.
    for (const char* bad : {"tasks", "tasks:large", "weather:small", "tasks:medium:x", ""})
        EXPECT_FALSE(parsePlacementRequest(bad)) << bad;
}

TEST(TimelineSchedule, PicksTheEntryAndTheNextWake) {
    // A fixed instant is passed as "now" throughout, so the results do not depend on when the test
    // runs.
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    WidgetTimeline timeline;
    timeline.entries = {{t0, {}}, {t0.addSecs(60), {}}, {t0.addSecs(120), {}}};
    timeline.policy = widgetkit::TimelineReloadPolicy::after(t0.addSecs(900));

    EXPECT_EQ(currentEntryIndex(timeline, t0.addSecs(-5)), 0u) << "before all: the first";
    // The current entry is the last one whose date has come: 90 seconds lies between the entries
    // at 60 and 120, which gives index 1.
    EXPECT_EQ(currentEntryIndex(timeline, t0.addSecs(90)), 1u);
    EXPECT_EQ(currentEntryIndex(timeline, t0.addSecs(5000)), 2u);
    EXPECT_EQ(nextWake(timeline, t0.addSecs(-5)), t0.addSecs(60))
        << "the first entry shows early; the second is next";
    EXPECT_EQ(nextWake(timeline, t0.addSecs(90)), t0.addSecs(120)) << "the next entry first";
    EXPECT_EQ(nextWake(timeline, t0.addSecs(130)), t0.addSecs(900)) << "then the reload date";
    // The wake time can lie in the past, here by 100 seconds, so a caller must take such a date as
    // due now and not as an error.
    EXPECT_EQ(nextWake(timeline, t0.addSecs(1000)), t0.addSecs(900)) << "a passed date stays due";

    timeline.policy = widgetkit::TimelineReloadPolicy::atEnd();
    // With this policy the reload date is the date of the last entry, 120 seconds in.
    EXPECT_EQ(reloadDate(timeline), t0.addSecs(120));
    timeline.policy = widgetkit::TimelineReloadPolicy::never();
    // The last entry is already on show and no reload is planned, so there is nothing left to wake
    // for.
    EXPECT_EQ(nextWake(timeline, t0.addSecs(130)), std::nullopt);
    EXPECT_EQ(currentEntryIndex(WidgetTimeline{}, t0), std::nullopt);
}

TEST(ReloadCoalescer, ABurstFiresOnceAfterItsLastRequest) {
    // The first duration is the quiet time that must follow a request, the second the longest a
    // burst can hold the signal back. The cap is set far above the length of this burst, so it
    // plays no part.
    ReloadCoalescer coalescer(100ms, 1000ms);
    int fired = 0;
    QObject::connect(&coalescer, &ReloadCoalescer::fire, [&] { ++fired; });
    // The event loop does not run between these calls, so no timer can go off inside the loop.
    for (int i = 0; i < 50; ++i) coalescer.request();
    // Waiting runs the event loop for 20 ms, well short of the 100 ms quiet time.
    QTest::qWait(20);
    coalescer.request();  // late in the burst: restarts the quiet period
    EXPECT_EQ(fired, 0);
    // The generous limit allows for a slow machine; the wait ends as soon as the signal arrives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, 2000));
    // More than twice the quiet time, so a second signal from a timer left running would show up
    // in the count.
    QTest::qWait(250);
    EXPECT_EQ(fired, 1);
}

TEST(ReloadCoalescer, AStreamThatNeverGoesQuietStillFires) {
    ReloadCoalescer coalescer(100ms, 300ms);
    int fired = 0;
    QObject::connect(&coalescer, &ReloadCoalescer::fire, [&] { ++fired; });
    QElapsedTimer clock;
    clock.start();
    // Requests come about every 40 ms, inside the 100 ms quiet time, so it is the 300 ms cap that
    // fires. Over 900 ms that makes about three signals; the limits of 2 and 4 leave room for
    // timer jitter.
    while (clock.elapsed() < 900) {
        coalescer.request();
        QTest::qWait(40);
    }
    EXPECT_GE(fired, 2) << "one reload at least every 300 ms while requests keep coming";
    EXPECT_LE(fired, 4);
}

TEST(Autostart, SwitchesTheEntryOnAndOffAsAValidDesktopFile) {
    QTemporaryDir config;
    // Points the configuration folder at a temporary one before the first autostart call, so the
    // user's own entry is neither read nor changed.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    EXPECT_FALSE(isAutostartEnabled());
    // The space in the path forces the Exec value to be quoted, which the validator and the text
    // check below then see.
    ASSERT_TRUE(setAutostartEnabled(true, "/opt/KAVRO Apps/bin/kavro-widgets"));
    EXPECT_EQ(autostartEntryPath(), config.filePath("autostart/dev.kavro.widgets.desktop"));
    EXPECT_TRUE(isAutostartEnabled());
    EXPECT_EQ(validationErrors(autostartEntryPath()), QString());
    QFile file(autostartEntryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Including the newline proves that nothing follows the closing quote on that line.
    EXPECT_TRUE(file.readAll().contains("Exec=\"/opt/KAVRO Apps/bin/kavro-widgets\"\n"));
    file.close();

    // The desktop's own switch writes Hidden=true into the user's copy.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Hidden=true\n");
    // Closing flushes the appended line, so the next call reads it from disk.
    file.close();
    EXPECT_FALSE(isAutostartEnabled());

    // Switching off needs no program path, and it removes the file even though the entry was
    // already disabled by its Hidden key.
    ASSERT_TRUE(setAutostartEnabled(false, {}));
    EXPECT_FALSE(QFile::exists(autostartEntryPath()));
    EXPECT_TRUE(setAutostartEnabled(false, {})) << "already off";
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(Autostart, QuotesExecArgumentsByTheDesktopEntryRules) {
    EXPECT_EQ(quotedExecArgument("/usr/bin/kavro-widgets"), "/usr/bin/kavro-widgets");
    // A percent sign starts a field code in Exec values, so a literal one is doubled; it does not
    // call for quotes.
    EXPECT_EQ(quotedExecArgument("/home/me/100%/kavro"), "/home/me/100%%/kavro");
    EXPECT_EQ(quotedExecArgument("/a b/k"), "\"/a b/k\"");
    // On disk this reads "/a \\$x/k" with two backslashes: quoting puts one before the dollar
    // sign, and the escaping of string values in desktop files doubles it.
    EXPECT_EQ(quotedExecArgument("/a $x/k"), "\"/a \\\\$x/k\"");
    // The quote character alone forces quoting, even without a space, and gets the same doubled
    // backslash.
    EXPECT_EQ(quotedExecArgument("/a\"b/k"), "\"/a\\\\\"b/k\"");
}

TEST(DesktopEntry, IsValidAndOffersTheBundlesControlsInOrder) {
    // The variable must name the source tree; without it the path starts at /hosts and the
    // validation below fails.
    const QString path =
        qEnvironmentVariable("KAVRO_SOURCE_DIR") + "/hosts/widgets/dev.kavro.widgets.desktop";
    EXPECT_EQ(validationErrors(path), QString());

    // Not const, because the lookups use operator[]: a missing group or key reads as an empty
    // string and fails its comparison.
    auto groups = desktopEntryGroups(path);
    QStringList actions;
    for (const auto& member : KAVROWidgetBundle().body(widgetkit::hostPlatformVersion)) {
        // The bundle's members are variants; those that are not static controls are passed over.
        const auto* control = std::get_if<widgetkit::StaticControlConfiguration>(&member);
        if (control == nullptr) continue;
        // The action name is the part of the control's kind after its last dot, and it ties
        // together the group name, the Exec argument and the Actions list.
        const QString action = control->kind.section('.', -1);
        actions << action;
        auto& group = groups["Desktop Action " + action];
        EXPECT_EQ(group["Exec"], "kavro-widgets control " + action);
        // English by default, the control's own name for Chinese desktops.
        EXPECT_EQ(group["Name[zh_CN]"], control->displayName);
        EXPECT_FALSE(group["Name"].isEmpty());
        // Limits the default name to ASCII, so a Chinese name put there by mistake is caught.
        for (const QChar c : group["Name"]) EXPECT_LT(c.unicode(), 0x80) << action.toStdString();
    }
    // Also guards the loop above, which would check nothing if the bundle offered no controls.
    EXPECT_EQ(actions, QStringList({"capture", "ask", "focus"}));
    EXPECT_EQ(groups["Desktop Entry"]["Actions"], "capture;ask;focus;");
}

TEST(HostTexts, FollowTheWidgetsLanguageOrElseTheDesktopLocale) {
    struct Case {
        std::vector<std::pair<QString, QString>> variables;
        bool english;
    };
    // LC_ALL and LC_MESSAGES outrank LANG, and so does a non-empty LANGUAGE, whose first entry
    // counts: zh_CN:en_US means Chinese despite an English LANG. An empty LANGUAGE is ignored.
    // Locales that are not Chinese, such as de_DE or C, give English.
    const Case cases[] = {
        {{}, true},
        {{{"LANG", "zh_CN.UTF-8"}}, false},
        {{{"LANG", "en_US.UTF-8"}}, true},
        {{{"LANG", "C"}}, true},
        {{{"LANG", "de_DE.UTF-8"}}, true},
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_TW.UTF-8"}}, false},
        {{{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", "en_GB.UTF-8"}}, true},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_CN:en_US"}}, false},
        {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", ""}}, false},
    };
    for (const Case& c : cases) {
        // Starts empty instead of copying the system's variables, so the locale of the machine
        // running the test has no influence.
        QProcessEnvironment environment;
        QString described;
        for (const auto& [name, value] : c.variables) {
            environment.insert(name, value);
            described += name + "=" + value + " ";
        }
        EXPECT_EQ(desktopLocaleIsEnglish(environment), c.english) << described.toStdString();
    }

    test::TemporaryStore store;
    store.provision();
    QProcessEnvironment chineseDesktop;
    chineseDesktop.insert("LANG", "zh_CN.UTF-8");
    QProcessEnvironment englishDesktop;
    englishDesktop.insert("LANG", "en_US.UTF-8");
    // Must come before the loop below writes a snapshot, since from then on the desktop's locale
    // no longer counts.
    EXPECT_FALSE(hostIsEnglish(chineseDesktop)) << "no snapshot: the desktop's language";
    EXPECT_TRUE(hostIsEnglish(englishDesktop)) << "no snapshot: the desktop's language";
    // Both languages are tried against both desktops, so each snapshot overrules one desktop and
    // agrees with the other. The second write replaces the first under the same key.
    for (const bool english : {true, false}) {
        KavroWidgetSnapshot snapshot = KavroWidgetSnapshot::empty();
        snapshot.isEnglish = english;
        ASSERT_TRUE(KavroSharedStore::writeData(*encode(snapshot),
                                                QString::fromLatin1(contract::snapshotKey))
                        .ok());
        EXPECT_EQ(hostIsEnglish(chineseDesktop), english) << "the snapshot decides";
        EXPECT_EQ(hostIsEnglish(englishDesktop), english) << "the snapshot decides";
    }
    EXPECT_EQ(hostTexts(false).removeWidget, QStringLiteral("移除小组件"));
    EXPECT_EQ(hostTexts(true).addFamily(WidgetFamily::systemSmall), QStringLiteral("Add small"));
}
