// The desktop widget host in this process, on the offscreen platform and a private session bus:
// placed widgets follow the store, coalesce reloads, honour reload dates, act on clicks and
// keep their places across restarts.
#include "hosts/widgets/widget_host.h"
#include "hosts/widgets/gallery_window.h"
#include "hosts/widgets/placed_widget_window.h"
#include "hosts/widgets/single_instance.h"
#include "hosts/widgets/widget_image.h"
#include "platform/ui/hit_test.h"
#include "platform/widgetkit/widget_center.h"
#include "shared/host_contract.h"
#include "shared/shared_store.h"
#include "tests/support/programs.h"
#include "tests/support/store_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace kavro;
using namespace kavro::host;
using namespace std::chrono_literals;
using widgetkit::WidgetFamily;

// The test program doubles as its own helper: the burst test starts it again with "--send-reloads
// 50". That branch returns before QApplication and GoogleTest are set up, so the child needs no
// display and runs no tests. The TEST macros register their tests during static initialisation, so
// RUN_ALL_TESTS finds the ones defined further down.
int main(int argc, char** argv) {
    // Helper mode: another process on the same bus that asks for reloads.
    if (argc == 3 && std::string(argv[1]) == "--send-reloads") {
        for (int i = 0; i < std::atoi(argv[2]); ++i)
            widgetkit::WidgetCenter::shared().reloadAllTimelines();
        // No event loop runs in helper mode, so the requests have to go out before the process
        // returns.
        widgetkit::WidgetCenter::shared().flush();
        return 0;
    }
    // Qt and GoogleTest each take argc by reference and strip the options they know, so a
    // --gtest_filter passed to a child run still reaches GoogleTest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

QString binary(const char* relative) {
    return qEnvironmentVariable("KAVRO_BINARY_DIR") + '/' + QLatin1String(relative);
}

using ProcessResult = test::ProgramResult;

// The default environment is read afresh at each call, so a child started from a fixture test
// inherits the XDG_CONFIG_HOME that SetUp put in place.
ProcessResult run(const QString& program, const QStringList& args, const QByteArray& input = {},
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    return test::runProgram(program, args,
                            {.input = input, .environment = env, .timeoutMs = 30000});
}

// Reads the file anew on each call, so a test can alter its copy without affecting others. A file
// that cannot be read or parsed yields an empty object.
QJsonObject exampleSnapshot() {
    QFile file(qEnvironmentVariable("KAVRO_SOURCE_DIR") + "/examples/snapshot.json");
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

QByteArray bytes(const QJsonObject& snapshot) {
    return QJsonDocument(snapshot).toJson(QJsonDocument::Compact);
}

// Only reports a failed write; the test carries on, because EXPECT does not return. Tests with a
// host already running ask for the reload themselves after publishing.
void publish(const QJsonObject& snapshot) {
    EXPECT_TRUE(
        KavroSharedStore::writeData(bytes(snapshot), QString::fromLatin1(contract::snapshotKey)));
}

// Reads the laid-out tree instead of pixels. Callers use QStringList::contains, which compares
// whole entries, so a title matches only when it is the complete text of one node.
QStringList shownTexts(const PlacedWidgetWindow& window) {
    QStringList texts;
    for (const ui::LaidOutNode* node : ui::findAll(window.tree().root, ui::NodeKind::text))
        texts << node->text()->text;
    return texts;
}

// The centre of the intent button whose parameter is `parameter`.
std::optional<QPoint> buttonCentre(const PlacedWidgetWindow& window, const QString& parameter) {
    // The first match wins, and a task whose row is not laid out gives nullopt, which callers
    // assert on before clicking. The node's frame is used directly as a position within the
    // window, the form QTest's mouse functions take.
    for (const ui::LaidOutNode* node :
         ui::findAll(window.tree().root, ui::NodeKind::intentButton)) {
        if (node->intent && node->intent->parameter == parameter)
            return node->frame.center().toPoint();
    }
    return std::nullopt;
}

// Answers like the product's provider but asks to be reloaded `life` after each timeline.
class ShortLivedProvider : public KavroSnapshotTimelineProvider {
  public:
    explicit ShortLivedProvider(std::chrono::milliseconds life) : life_(life) {}
    void getTimeline(const widgetkit::TimelineProviderContext& context,
                     const std::function<void(WidgetTimeline)>& completion) const override {
        // Wraps the caller's completion so the base class still builds the timeline and only its
        // policy is replaced. The lambda holds completion by reference, so it relies on the base
        // calling back before getTimeline returns.
        KavroSnapshotTimelineProvider::getTimeline(context, [&](WidgetTimeline timeline) {
            // The date comes from the real clock, not from HostServices::now, so this provider
            // suits tests that wait in real time.
            timeline.policy = widgetkit::TimelineReloadPolicy::after(
                QDateTime::currentDateTime().addMSecs(life_.count()));
            completion(std::move(timeline));
        });
    }

  private:
    std::chrono::milliseconds life_;
};

// GoogleTest builds a new fixture for each test, so store, settings and counters start fresh. The
// host is left to the test body: two hosts built one after the other from services() share a
// settings file, which is how the tests play a restart.
class WidgetHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The store is provisioned before anything is published to it, and both happen before a
        // test builds its host, so the first timeline already finds the example data.
        store.provision();
        publish(exampleSnapshot());
        // Points at the directory that services() also uses for its settings path, so child
        // processes and the autostart entry stay inside the temporary directory too.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }
    // The environment belongs to the whole process and would outlast the fixture, leaving later
    // tests pointed at a directory that has been deleted.
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    // The callbacks capture the fixture and record calls instead of starting anything, so a host
    // built from them must not outlive it. Hosts are locals of the test body, which ends before
    // the fixture is destroyed.
    HostServices services() {
        HostServices services;
        services.settingsPath = config.filePath("dev.kavro.widgets/host.ini");
        services.openApp = [this] { ++appOpens; };
        services.openUrl = [this](const QUrl& url) { openedUrls.push_back(url); };
        // Reload dates are then checked only by the host's own timers and by tests that call
        // checkReloadDates, not because the machine running the tests slept.
        services.followSystemSleep = false;
        return services;
    }

    test::TemporaryStore store;
    QTemporaryDir config;
    int appOpens = 0;
    std::vector<QUrl> openedUrls;
};

}  // namespace

TEST_F(WidgetHostTest, RepaintsWithinASecondOfAnotherProcessPublishingAndReloading) {
    WidgetHost host(services());
    PlacedWidgetWindow* window = host.place(KavroWidgetKind::tasks, WidgetFamily::systemMedium);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(shownTexts(*window).contains("完成季度产品规划评审"));
    const int renders = window->renderCount();

    // QJsonObject and QJsonArray hand out copies, so the edited task goes back into the array and
    // the array back into the object. Without both assignments the old title would be published.
    QJsonObject changed = exampleSnapshot();
    QJsonArray tasks = changed["topTasks"].toArray();
    QJsonObject first = tasks[0].toObject();
    first["title"] = "发布 2.0 版本";
    tasks[0] = first;
    changed["topTasks"] = tasks;
    const ProcessResult published =
        run(binary("tools/kavro-store/kavro-store"), {"publish", "-"}, bytes(changed));
    ASSERT_EQ(published.status, 0) << published.err.constData();
    ASSERT_EQ(run(binary("hosts/widgets/kavro-widgets"), {"reload"}).status, 0);

    // The clock starts once both child processes have exited, so their start-up time does not
    // count against the one second.
    QElapsedTimer sinceReload;
    sinceReload.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->renderCount() > renders; }, 1000));
    // qWaitFor can overrun its timeout while it handles events, so the elapsed time is checked
    // separately.
    EXPECT_LT(sinceReload.elapsed(), 1000);
    EXPECT_TRUE(shownTexts(*window).contains("发布 2.0 版本"));
    EXPECT_FALSE(shownTexts(*window).contains("完成季度产品规划评审"));
}

TEST_F(WidgetHostTest, ABurstOfFiftyReloadRequestsAsksForOneOrTwoTimelines) {
    WidgetHost host(services());
    host.place(KavroWidgetKind::schedule, WidgetFamily::systemSmall);
    // Placing the widget has already asked for a timeline, so the burst is measured as a
    // difference from this count.
    const int before = host.timelineRequestCount();

    // execute blocks this thread without running its event loop, so whatever the helper sent is
    // handled only in the wait that follows.
    ASSERT_EQ(QProcess::execute(QCoreApplication::applicationFilePath(), {"--send-reloads", "50"}),
              0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.timelineRequestCount() > before; }, 1500));
    QTest::qWait(600);  // anything still to come would have come by now
    const int requests = host.timelineRequestCount() - before;
    EXPECT_GE(requests, 1);
    EXPECT_LE(requests, 2);
}

TEST_F(WidgetHostTest, AnUnchangedSnapshotIsNotRepainted) {
    WidgetHost host(services());
    PlacedWidgetWindow* window = host.place(KavroWidgetKind::habits, WidgetFamily::systemSmall);
    const int renders = window->renderCount();
    const int requests = host.timelineRequestCount();
    host.reloadNow();
    host.reloadNow();
    // One widget is placed, so each reloadNow asks for exactly one timeline, and it does so before
    // returning: no event loop runs in between. The provider is therefore asked twice while the
    // render count stays at the 1 from placing.
    EXPECT_EQ(host.timelineRequestCount(), requests + 2);
    EXPECT_EQ(window->renderCount(), renders);
    EXPECT_EQ(renders, 1);
}

TEST_F(WidgetHostTest, ClickingATasksCircleCompletesItAndShowsTheNextRows) {
    WidgetHost host(services());
    PlacedWidgetWindow* window = host.place(KavroWidgetKind::tasks, WidgetFamily::systemMedium);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_FALSE(shownTexts(*window).contains("预约牙医")) << "the fourth task is not shown yet";
    const auto circle = buttonCentre(*window, "task-101");
    ASSERT_TRUE(circle);

    QTest::mouseClick(window, Qt::LeftButton, {}, *circle);
    // The completion takes effect after the click returns, so the test polls. Once task-101 leaves
    // the list, the fourth task moves up into the rows the medium size shows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownTexts(*window).contains("预约牙医"); }, 2000));
    EXPECT_FALSE(shownTexts(*window).contains("完成季度产品规划评审"));
    EXPECT_EQ(
        KavroSharedStore::readData(QString::fromLatin1(contract::completedTaskIDsKey)).value(),
        QByteArray(R"(["task-101"])"));
    EXPECT_EQ(appOpens, 0) << "completing a task does not open the app";
}

TEST_F(WidgetHostTest, ClicksOpenLinksTheWidgetURLOrTheApp) {
    WidgetHost host(services());
    PlacedWidgetWindow* tasks = host.place(KavroWidgetKind::tasks, WidgetFamily::systemMedium);
    PlacedWidgetWindow* habits = host.place(KavroWidgetKind::habits, WidgetFamily::systemSmall);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tasks));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(habits));

    const auto links = ui::findAll(tasks->tree().root, ui::NodeKind::link);
    ASSERT_FALSE(links.empty());
    QTest::mouseClick(tasks, Qt::LeftButton, {}, links.front()->frame.center().toPoint());
    QTest::mouseClick(habits, Qt::LeftButton, {}, QPoint(160, 160));  // the empty bottom corner
    // Fatal on purpose, since the next lines index both entries.
    ASSERT_EQ(openedUrls.size(), 2u);
    EXPECT_EQ(openedUrls[0], *links.front()->url);
    EXPECT_EQ(openedUrls[1], QUrl("kavro://workspace"));

    // A position outside the window cannot come from a click delivered to it, so the tap is handed
    // to the host directly. The count of exactly 1 also shows that neither earlier click opened
    // the app.
    host.tap(habits, QPointF(-5, -5));  // outside the widget: nothing there
    EXPECT_EQ(appOpens, 1);
}

TEST_F(WidgetHostTest, APressThatMovesDragsInsteadOfTapping) {
    WidgetHost host(services());
    PlacedWidgetWindow* window = host.place(KavroWidgetKind::tasks, WidgetFamily::systemMedium);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QPoint start = window->pos();
    const auto circle = buttonCentre(*window, "task-101");
    ASSERT_TRUE(circle);

    // The press lands on the same circle that completes the task when clicked. Moving 40 left and
    // 30 down is a distance of 50 pixels, so only the movement separates this from the click test.
    QTest::mousePress(window, Qt::LeftButton, {}, *circle);
    QTest::mouseMove(window, *circle + QPoint(-40, 30));
    QTest::mouseRelease(window, Qt::LeftButton, {}, *circle + QPoint(-40, 30));
    EXPECT_EQ(window->pos(), start + QPoint(-40, 30));
    // A completion shows up only some time after the release, so checking at once could pass
    // before a wrong one had reached the store.
    QTest::qWait(100);
    EXPECT_FALSE(
        KavroSharedStore::readData(QString::fromLatin1(contract::completedTaskIDsKey)).value())
        << "a drag completes nothing";
    // The saved offset is relative to the top-left corner of the window's screen, not to the whole
    // desktop, so it still makes sense when applied to another screen.
    EXPECT_EQ(window->placement().offset, window->pos() - window->screen()->geometry().topLeft());
}

// Runs in three steps: a host that places and moves widgets, a second that restores them, and a
// third that restores after the settings file was edited. Each earlier scope must end before the
// next host reads the file.
TEST_F(WidgetHostTest, PlacementSurvivesARestartAndFallsBackToThePrimaryScreen) {
    QString id;
    QPoint where;
    {
        WidgetHost host(services());
        host.place(KavroWidgetKind::tasks, WidgetFamily::systemMedium);
        PlacedWidgetWindow* habits = host.place(KavroWidgetKind::habits, WidgetFamily::systemSmall);
        // Subtracting (300, -50) moves the window 300 pixels left and 50 down.
        habits->move(habits->pos() - QPoint(300, -50));  // as a drag would
        where = habits->pos();
        id = habits->placement().id;
    }  // quitting saves a move still waiting to be saved
    {
        WidgetHost host(services());
        host.restore();
        const auto placed = host.placedWidgets();
        ASSERT_EQ(placed.size(), 2u);
        // Widgets come back in the order they were placed, which the indexes here and the settings
        // edit below depend on.
        EXPECT_EQ(placed[0]->placement().kind, KavroWidgetKind::tasks);
        EXPECT_EQ(placed[0]->placement().family, WidgetFamily::systemMedium);
        EXPECT_EQ(placed[1]->placement().id, id);
        EXPECT_EQ(placed[1]->pos(), where);
        EXPECT_TRUE(shownTexts(*placed[1]).contains("晨跑")) << "restored widgets show the store";
    }
    {
        // The screen it was on is gone: it waits on the primary screen, and its own screen is
        // remembered for when it comes back.
        QSettings settings(config.filePath("dev.kavro.widgets/host.ini"), QSettings::IniFormat);
        // Array mode for reading is used although a value is written, because it leaves the stored
        // array size alone. Index 1 is the second widget, the habits one, which QSettings keeps
        // under widgets/2. The scope closes before the host is built, so the change is on disk by
        // then.
        settings.beginReadArray("widgets");
        settings.setArrayIndex(1);
        settings.setValue("screen", "HDMI-9");
        settings.endArray();
    }
    WidgetHost host(services());
    host.restore();
    const auto placed = host.placedWidgets();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[1]->screen(), QGuiApplication::primaryScreen());
    EXPECT_EQ(placed[1]->pos(), QGuiApplication::primaryScreen()->geometry().topLeft() +
                                    placed[1]->placement().offset);
    // The placement keeps the missing screen's name although the window now sits on another one;
    // overwriting it would lose the way back.
    EXPECT_EQ(placed[1]->placement().screen, "HDMI-9");
}

TEST_F(WidgetHostTest, RemovingAWidgetForgetsIt) {
    {
        WidgetHost host(services());
        host.place(KavroWidgetKind::tasks, WidgetFamily::systemSmall);
        host.remove(host.place(KavroWidgetKind::schedule, WidgetFamily::systemMedium));
        EXPECT_EQ(host.placedWidgets().size(), 1u);
    }
    // A second host reads only what was saved, so this shows the removed widget is gone from the
    // settings file and not just from the first host's list.
    WidgetHost host(services());
    host.restore();
    ASSERT_EQ(host.placedWidgets().size(), 1u);
    EXPECT_EQ(host.placedWidgets()[0]->placement().kind, KavroWidgetKind::tasks);
}

TEST_F(WidgetHostTest, AWidgetWhoseReloadDateCameAsksForANewTimeline) {
    HostServices shortLived = services();
    shortLived.provider = std::make_shared<ShortLivedProvider>(300ms);
    shortLived.minimumTimelineLife = 0ms;
    WidgetHost host(shortLived);
    PlacedWidgetWindow* window = host.place(KavroWidgetKind::tasks, WidgetFamily::systemSmall);
    // place asks for the first timeline before it returns; no event loop has run yet.
    EXPECT_EQ(host.timelineRequestCount(), 1);
    EXPECT_TRUE(window->wakeTimer().isActive()) << "one timer, set to the reload date";
    // At least two, not exactly two: each new timeline again asks for a reload 300 ms on, so the
    // count keeps rising and a poll may see it already past 2.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.timelineRequestCount() >= 2; }, 3000));
}

TEST_F(WidgetHostTest, AfterASleepPassedReloadDatesAreHonouredAndOthersWait) {
    QDateTime now = QDateTime::currentDateTime();
    HostServices clocked = services();
    // The host reads its time through a reference to the local variable, so assigning to now moves
    // the host's clock. The variable is declared before the host and so outlives it.
    clocked.now = [&now] { return now; };
    clocked.minimumTimelineLife = 0ms;
    WidgetHost host(clocked);
    PlacedWidgetWindow* window = host.place(KavroWidgetKind::habits, WidgetFamily::systemMedium);
    // Copied out because the window's timeline is replaced by the last reload, while the test goes
    // on computing times from the first date.
    const QDateTime reload = window->timeline()->policy.date;
    EXPECT_NEAR(window->wakeTimer().interval(), now.msecsTo(reload), 2000)
        << "the timer is set to the provider's reload date, 15 minutes on";

    // Only the simulated clock jumps; the QTimer still counts real time and does not fire, so the
    // check is called by hand. With 120 seconds left the timer must be set to about 120000 ms.
    now = reload.addSecs(-120);
    host.checkReloadDates();
    EXPECT_EQ(host.timelineRequestCount(), 1) << "not due yet";
    EXPECT_NEAR(window->wakeTimer().interval(), 120000, 2000) << "re-armed for the rest";

    now = reload.addSecs(3600);  // the machine slept through the reload date
    host.checkReloadDates();
    // An hour late is four 15-minute periods, yet it adds a single request: missed reloads are not
    // made up one by one.
    EXPECT_EQ(host.timelineRequestCount(), 2);
}

TEST_F(WidgetHostTest, TheGalleryPreviewsPlacesAndRunsControls) {
    WidgetHost host(services());
    GalleryWindow* gallery = host.showGallery();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(gallery));
    EXPECT_EQ(gallery->previewRenderCount(), 6) << "three widgets in two sizes";

    // Buttons are found by object name, built as place:kind:size, so the lookup does not depend on
    // the gallery's language.
    auto* place = gallery->findChild<QPushButton*>("place:schedule:medium");
    ASSERT_NE(place, nullptr);
    place->click();
    ASSERT_EQ(host.placedWidgets().size(), 1u);
    EXPECT_EQ(host.placedWidgets()[0]->placement().kind, KavroWidgetKind::schedule);
    EXPECT_EQ(host.placedWidgets()[0]->placement().family, WidgetFamily::systemMedium);

    auto* capture = gallery->findChild<QPushButton*>("control:dev.kavro.control.capture");
    ASSERT_NE(capture, nullptr);
    capture->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return appOpens == 1; }, 2000));
    // The control leaves its target in the store under this key besides opening the app, so both
    // effects are checked.
    EXPECT_EQ(KavroSharedStore::readData(QString::fromLatin1(contract::pendingDeepLinkKey)).value(),
              QByteArray("capture"));

    // The preview follows the store while the gallery is open, and only what changed repaints.
    QJsonObject changed = exampleSnapshot();
    changed["activeCount"] = 9;
    publish(changed);
    host.reloadNow();
    // The first 6 renders plus one for each of the 6 previews makes 12. The second reload finds
    // nothing changed and must leave the total there.
    EXPECT_EQ(gallery->previewRenderCount(), 12) << "every widget shows the count or the rows";
    host.reloadNow();
    EXPECT_EQ(gallery->previewRenderCount(), 12);
}

TEST_F(WidgetHostTest, TheGallerysSwitchWritesTheAutostartEntry) {
    WidgetHost host(services());
    GalleryWindow* gallery = host.showGallery();
    auto* autostart = gallery->findChild<QCheckBox*>("autostart");
    ASSERT_NE(autostart, nullptr);
    EXPECT_FALSE(autostart->isChecked());
    autostart->click();
    // The entry's directory follows the XDG_CONFIG_HOME set in SetUp, so flipping the switch does
    // not touch the autostart directory of whoever runs the tests.
    const QString entry = config.filePath("autostart/dev.kavro.widgets.desktop");
    EXPECT_TRUE(QFile::exists(entry));
    autostart->click();
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(WidgetHostTest, TheGallerySpeaksTheWidgetsLanguage) {
    for (const bool english : {true, false}) {
        QJsonObject snapshot = exampleSnapshot();
        snapshot["isEnglish"] = english;
        // Published before the host is built, so the gallery's first labels already follow the
        // isEnglish value of this round.
        publish(snapshot);
        WidgetHost host(services());
        GalleryWindow* gallery = host.showGallery();
        const auto* autostart = gallery->findChild<QCheckBox*>("autostart");
        ASSERT_NE(autostart, nullptr);
        EXPECT_EQ(autostart->text(), english ? QStringLiteral("Start KAVRO widgets when I log in")
                                             : QStringLiteral("登录时启动 KAVRO 桌面小组件"));
        const auto* place = gallery->findChild<QPushButton*>("place:habits:small");
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->text(),
                  english ? QStringLiteral("Add small") : QStringLiteral("添加小尺寸"));
        gallery->close();
    }
}

TEST_F(WidgetHostTest, ClosingTheGalleryQuitsOnlyWhenNothingIsLeftToComeBackThrough) {
    WidgetHost host(services());
    // The test's premise: a tray icon would be another way back to the gallery, and closing it
    // would then not ask to quit.
    ASSERT_FALSE(host.hasTray()) << "the offscreen platform has no tray";
    int quits = 0;
    QObject::connect(&host, &WidgetHost::quitRequested, [&] { ++quits; });

    host.showGallery();
    host.place(KavroWidgetKind::tasks, WidgetFamily::systemSmall);
    host.gallery()->close();
    EXPECT_EQ(quits, 0) << "the placed widget's menu still leads back";

    host.remove(host.placedWidgets().front());
    // The gallery was closed above, so it is shown again just to be closed with no widget left. A
    // total of exactly 1 also means that removing the last widget did not itself ask to quit.
    host.showGallery()->close();
    EXPECT_EQ(quits, 1);
}

TEST(PixelRatio, TheWindowShowsTheRenderedPixelsUnscaled) {
    test::TemporaryStore store;
    store.provision();
    publish(exampleSnapshot());
    // This test runs both directly, at a ratio of 1, and as a child of the next test, which sets
    // the variable to 1.25 or 2.
    const double expected = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                : 1.0;
    QTemporaryDir config;
    HostServices services;
    services.settingsPath = config.filePath("host.ini");
    services.listenForReloads = false;
    services.followSystemSleep = false;
    WidgetHost host(services);
    PlacedWidgetWindow* window = host.place(KavroWidgetKind::tasks, WidgetFamily::systemMedium);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_DOUBLE_EQ(window->devicePixelRatioF(), expected);
    EXPECT_DOUBLE_EQ(window->image().devicePixelRatio(), expected);

    const QImage shown =
        window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage drawn = renderWidgetImage(window->tree(), expected);
    // The medium widget is 364 units wide, which gives 364, 455 and 728 pixels at ratios 1, 1.25
    // and 2.
    EXPECT_EQ(drawn.width(), std::ceil(364 * expected));
    // The grabbed window may be one pixel narrower through rounding, so the loop below compares
    // only the area both images cover. Each unequal pixel adds 1 to the count.
    ASSERT_GE(shown.width(), drawn.width() - 1);
    int differing = 0;
    for (int y = 0; y < std::min(shown.height(), drawn.height()); ++y) {
        for (int x = 0; x < std::min(shown.width(), drawn.width()); ++x)
            differing += shown.pixel(x, y) != drawn.pixel(x, y);
    }
    EXPECT_EQ(differing, 0) << "the window draws the image pixel for pixel, without resampling";
}

// Qt reads QT_SCALE_FACTOR while the application object starts up, so each ratio needs a process
// of its own. The filter names only the test above, so the child does not start further children.
TEST(PixelRatio, SharpAtOneAndAQuarterAndTwo) {
    for (const char* scale : {"1.25", "2"}) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_SCALE_FACTOR", scale);
        const ProcessResult child =
            run(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=PixelRatio.TheWindowShowsTheRenderedPixelsUnscaled"}, {}, env);
        EXPECT_EQ(child.status, 0) << scale << "\n" << child.out.constData();
    }
}

// The exit status tells the cases apart: 2 for arguments the host refuses, 1 when there is no
// display to run on.
TEST(HostCommandLine, RefusesBadOptionsAndMissingDisplays) {
    const QString widgets = binary("hosts/widgets/kavro-widgets");
    const ProcessResult bad = run(widgets, {"--place", "tasks:huge"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.contains("tasks:huge")) << bad.err.constData();
    EXPECT_EQ(run(widgets, {"--frobnicate"}).status, 2);

    auto env = QProcessEnvironment::systemEnvironment();
    // All three must go: with QT_QPA_PLATFORM left in place, the child could still run on the
    // platform these tests use and would never miss a display.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    const ProcessResult headless = run(widgets, {}, {}, env);
    EXPECT_EQ(headless.status, 1);
    EXPECT_TRUE(headless.err.contains("no display")) << headless.err.constData();
}

TEST(HostCommandLine, ASecondStartShowsTheRunningHostsGallery) {
    test::TemporaryStore store;
    QTemporaryDir config;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(binary("hosts/widgets/kavro-widgets"), {"--place", "habits:small"});
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    // The bus name depends on the settings path, so the test derives it from the file the child
    // will use, given the XDG_CONFIG_HOME set above.
    const QString service =
        SingleInstance::serviceName(config.filePath("dev.kavro.widgets/host.ini"));
    EXPECT_NE(service, "dev.kavro.widgets") << "settings of its own: a name of its own";
    // The second start must wait until the first owns the name; started earlier, it could become
    // the running instance itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus->isServiceRegistered(service); }, 10000))
        << first.readAllStandardError().constData();

    const ProcessResult second = run(binary("hosts/widgets/kavro-widgets"), {}, {}, env);
    EXPECT_EQ(second.status, 0) << second.err.constData();
    EXPECT_TRUE(second.out.contains("already running")) << second.out.constData();
    EXPECT_EQ(first.state(), QProcess::Running);
    // Confirms that the first host really used the settings path from which the expected bus name
    // was derived.
    EXPECT_TRUE(QFile::exists(config.filePath("dev.kavro.widgets/host.ini")));

    first.terminate();
    EXPECT_TRUE(first.waitForFinished(10000));
}
