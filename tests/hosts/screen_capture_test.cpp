// kavro-share --screen: the portal path end to end against a test portal on the test's own
// session bus, our region picker on the offscreen platform with events sent by the test, and
// the whole capture in this process with the picker standing in for the portal.
#include "hosts/share/screen_capture.h"
#include "hosts/share/command_line.h"
#include "hosts/share/region_picker.h"
#include "tests/capture/rendered_text.h"
#include "tests/support/programs.h"
#include "tests/support/store_fixture.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

// Runs under a QApplication because the picker opens real widgets. The portal cases start a test
// portal and kavro-share as separate processes that meet on the session bus, then read the result
// back through kavro-store. The picker cases send mouse and key events to an overlay and inspect
// the crop. The last cases call the capture in this process with replaced screen sources, while a
// timer plays the user. A capture case needs its temporary store provisioned first, and a portal
// case needs its portal ready before kavro-share starts.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace kavro {
namespace {

using share::FrozenScreen;
using share::PickerOverlay;
using share::RegionPicker;

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested ahead of the deadline, so one that becomes true during the final
    // round of events still counts as met.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Handles pending events for at most 20 ms per round, so a busy queue cannot keep the loop
        // from looking at the deadline.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct QueuedCapture {
    QString text;
    QString destination;
};

// The capture queue as the host app reads it (through kavro-store, as documented).
std::vector<QueuedCapture> storedQueue() {
    // The child gets this process's current environment, including variables changed since the
    // program started.
    const test::ProgramResult store = test::runProgram(
        QStringLiteral(KAVRO_STORE_BINARY),
        {QStringLiteral("get"), QStringLiteral("kavro_ext_pending_captures_v1")},
        {.environment = QProcessEnvironment::systemEnvironment(), .timeoutMs = 30'000});
    EXPECT_NE(store.status, -1);
    std::vector<QueuedCapture> queue;
    // Output that is not a JSON array parses to an empty one, so it looks the same as a queue
    // without captures. The status check above helps to tell the two apart.
    for (const QJsonValue& record : QJsonDocument::fromJson(store.out).array()) {
        // A field that is missing or not a string becomes an empty string, which the callers'
        // comparisons reject.
        queue.push_back({record[QStringLiteral("text")].toString(),
                         record[QStringLiteral("destination")].toString()});
    }
    return queue;
}

// The lines kavro-share itself wrote (Qt may add its own about the environment).
QStringList ownLines(const QString& err) {
    // The pattern is anchored at the start of a line, so a message that mentions the program name
    // further along is not counted.
    return err.split(QLatin1Char('\n'))
        .filter(QRegularExpression(QStringLiteral("^kavro-share: ")));
}

QImage textPicture(const QStringList& lines) {
    std::vector<testing::RenderedLine> rendered;
    for (const QString& line : lines) {
        rendered.push_back({line});
    }
    testing::PageStyle style;
    // Large type, so that the portal cases test the path of the picture and not the limits of text
    // recognition; small type has its own case further down.
    style.pointSize = 24;
    return testing::renderPage(rendered, style);
}

// ---- The portal path, as a keyboard shortcut runs it -------------------------------------------

class TestPortal {
  public:
    explicit TestPortal(const QStringList& arguments) {
        process_.start(QStringLiteral(KAVRO_TEST_PORTAL), arguments);
        // Blocks until the portal prints its first line or exits. A portal that dies at once
        // therefore ends the wait early, and its missing "ready" line leaves ready_ false. Callers
        // must check that before they run kavro-share.
        ready_ =
            waitUntil(
                [&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; },
                10'000) &&
            process_.readLine().trimmed() == "ready";
    }
    // Waiting after the kill makes sure that the process has ended before the next case starts its
    // own portal on the same bus.
    ~TestPortal() {
        process_.kill();
        process_.waitForFinished();
    }
    bool ready() const { return ready_; }

  private:
    QProcess process_;
    bool ready_ = false;
};

struct ShareRun {
    // Stays -1 until a run has filled it in, a value none of the expected exit codes uses.
    int exitCode = -1;
    QString err;
};

// Without an X11 display, so that the portal is the only way to the screen.
ShareRun runShare(const QStringList& arguments, bool withBus = true) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!withBus) {
        // Without the bus address the child cannot be told where the session bus is, which is the
        // case with no bus at all.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    }
    // Two minutes, because a run may include text recognition and not just the exchange with the
    // portal.
    const test::ProgramResult run =
        test::runProgram(QStringLiteral(KAVRO_SHARE_BINARY), arguments,
                         {.environment = environment, .timeoutMs = 120'000});
    EXPECT_NE(run.status, -1);
    return {run.status, QString::fromUtf8(run.err)};
}

TEST(ScreenPortalTest, ThePortalsPictureIsRecognisedIntoTheQueuedNote) {
    // The portal's answer arrives on a request path. The caller can work it out beforehand, but a
    // portal may also return a different one, and the picture has to arrive either way.
    for (const bool ownHandle : {false, true}) {
        SCOPED_TRACE(ownHandle ? "portal chooses its own request path" : "predicted request path");
        // A fresh store in each round, so that the queue size of 1 below cannot include the note
        // from the round before.
        test::TemporaryStore store;
        store.provision();
        QTemporaryDir files;
        const QString picture = files.filePath(QStringLiteral("Screenshot.png"));
        ASSERT_TRUE(textPicture({QStringLiteral("Quarterly planning notes"),
                                 QStringLiteral("Ship the capture window")})
                        .save(picture));
        // The portal writes the options it was called with to this file, and the checks at the end
        // read them.
        const QString record = files.filePath(QStringLiteral("call.json"));
        QStringList portalArguments{"--picture", picture, "--record", record};
        if (ownHandle) {
            portalArguments << QStringLiteral("--own-handle");
        }
        // Declared after the temporary folder and so destroyed before it: the portal is gone by
        // the time its picture and record file are deleted.
        TestPortal portal(portalArguments);
        ASSERT_TRUE(portal.ready());

        const ShareRun run = runShare({"--screen", "--commit", "--destination", "memory"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const auto queue = storedQueue();
        ASSERT_EQ(queue.size(), 1u);
        EXPECT_TRUE(queue[0].text.startsWith(QStringLiteral("[OCR] ")))
            << queue[0].text.toStdString();
        // Looks for two words and not the whole text, so a misread letter elsewhere does not fail
        // the case.
        EXPECT_TRUE(queue[0].text.contains(QStringLiteral("capture window")))
            << queue[0].text.toStdString();
        EXPECT_EQ(queue[0].destination, QStringLiteral("memory"));
        // Some desktops save the picture in the user's pictures folder: it stays.
        EXPECT_TRUE(QFile::exists(picture));

        QFile recorded(record);
        ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
        const QJsonObject call = QJsonDocument::fromJson(recorded.readAll()).object();
        EXPECT_EQ(call.value("parent_window").toString(), QString());
        // A missing option reads as false here, so the check passes only if the caller sent it as
        // true.
        EXPECT_EQ(call.value("interactive").toBool(false), true);
        EXPECT_EQ(call.value("modal").toBool(false), true);
        // Just the prefix is compared, which leaves the rest of the token free to differ between
        // calls.
        EXPECT_TRUE(call.value("handle_token").toString().startsWith(QStringLiteral("kavro_")));
    }
}

bool portalIsActivatable() {
    // The interface is null when there is no session bus, and a failed query gives an empty list;
    // both count as not activatable.
    const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus != nullptr && bus->activatableServiceNames().value().contains(
                                 QStringLiteral("org.freedesktop.portal.Desktop"));
}

TEST(ScreenPortalTest, WithoutAPictureNothingIsQueuedAndOneLineSaysWhy) {
    QTemporaryDir files;
    const QString picture = files.filePath(QStringLiteral("impostor.png"));
    ASSERT_TRUE(textPicture({QStringLiteral("Not from the portal")}).save(picture));
    // Named like a PNG but filled with plain text, so it is the content that cannot be read as an
    // image.
    const QString notAnImage = files.filePath(QStringLiteral("notes.png"));
    {
        // The inner block closes the file, so its text is on disk before the portal hands out the
        // path.
        QFile file(notAnImage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture\n");
    }
    struct Case {
        const char* name;
        QStringList portal;  // empty: no portal on the bus
        QString line;
        bool withBus = true;
    };
    // Shared by two cases: a bus without a portal and no bus at all must end in the same message,
    // since neither leaves a way to the screen.
    const QString noPortal = QStringLiteral(
        "kavro-share: no screenshot portal on the session bus, and no X11 display to pick a "
        "region on");
    // In the impostor case a readable picture arrives from another client before the real portal
    // cancels. The expected line is still the cancellation, so an answer counts only if it comes
    // from the portal itself.
    const Case cases[] = {
        {"cancelled", {"--cancel"}, "kavro-share: cancelled (NSCocoaErrorDomain 3072)"},
        {"another client answers before the portal cancels",
         {"--impostor", picture, "--cancel"},
         "kavro-share: cancelled (NSCocoaErrorDomain 3072)"},
        {"no portal on the bus", {}, noPortal},
        {"no session bus at all", {}, noPortal, false},
        {"portal failed",
         {"--fail"},
         "kavro-share: the screenshot portal could not take a screenshot"},
        {"portal left", {"--leave"}, "kavro-share: the screenshot portal left the session bus"},
        {"not an image",
         {"--picture", notAnImage},
         "kavro-share: the screenshot portal's picture is not a readable image: file://" +
             notAnImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryStore store;
        store.provision();
        // Optional, because two of the cases run without a portal. It lives for one round, so its
        // process ends before the next case begins.
        std::optional<TestPortal> portal;
        if (!c.portal.isEmpty()) {
            portal.emplace(c.portal);
            ASSERT_TRUE(portal->ready());
        } else if (c.withBus && portalIsActivatable()) {
            // The machine's own portal would be started on this bus to answer.
            std::fprintf(stderr, "skipped \"%s\": this machine's portal is activatable\n", c.name);
            continue;
        }
        const ShareRun run = runShare({"--screen", "--commit"}, c.withBus);
        EXPECT_EQ(run.exitCode, 1);
        // Comparing whole lists requires exactly one line from kavro-share, so a second message
        // would fail as well as a wrong one.
        EXPECT_EQ(ownLines(run.err), QStringList{c.line}) << run.err.toStdString();
        EXPECT_TRUE(storedQueue().empty());
    }
}

TEST(ScreenCommandLineTest, ScreenIsOneInputAmongTheOthers) {
    // Inputs keep their order on the command line, so the screen is at index 1, behind the text.
    const auto parsed = share::parseShareCommandLine({"--text", "a", "--screen", "--commit"});
    ASSERT_TRUE(std::holds_alternative<share::ShareCommand>(parsed));
    const auto& command = std::get<share::ShareCommand>(parsed);
    ASSERT_EQ(command.inputs.size(), 2u);
    EXPECT_EQ(command.inputs[1].kind, share::ShareInput::Kind::screen);
    EXPECT_TRUE(command.capturesScreen());

    // A repeated option is an error that names it; it is not merged into one capture.
    const auto twice = share::parseShareCommandLine({"--screen", "--screen"});
    ASSERT_TRUE(std::holds_alternative<share::CommandLineError>(twice));
    EXPECT_EQ(std::get<share::CommandLineError>(twice).message,
              QStringLiteral("--screen given twice"));
}

// ---- Our picker, offscreen ----------------------------------------------------------------------

// A picture whose every device pixel tells where it is, so a crop shows which region it took.
QImage coordinatePicture(QSize logical, qreal ratio) {
    // The logical size times the ratio gives device pixels: 400x300 at ratio 2 is an image of
    // 800x600.
    QImage image(logical * ratio, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Red and green hold the low 8 bits of x and y, and blue holds the block numbers, x in
            // its upper four bits and y in its lower four. Pixel (700, 500) becomes red 188, green
            // 244 and blue 2 * 16 + 1 = 33. This is unambiguous for coordinates below 4096.
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
        }
    }
    // Set after the pixels are written; it changes no pixel, just the logical size that the image
    // reports.
    image.setDevicePixelRatio(ratio);
    return image;
}

QPoint whereFrom(const QImage& crop) {
    const QRgb first = crop.pixel(0, 0);
    // Reverses the encoding from the crop's first pixel: blue 33 gives blocks 2 and 1, so x = 512
    // + 188 = 700 and y = 256 + 244 = 500. It works only on a crop whose pixels were copied
    // without scaling or blending.
    return {(qBlue(first) / 16) * 256 + qRed(first), (qBlue(first) % 16) * 256 + qGreen(first)};
}

void drag(PickerOverlay* overlay, QPoint from, QPoint to) {
    QTest::mousePress(overlay, Qt::LeftButton, {}, from);
    // A halfway point makes this a drag with several steps. Points are logical and relative to the
    // overlay, not to the desktop.
    QTest::mouseMove(overlay, (from + to) / 2);
    QTest::mouseMove(overlay, to);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, to);
}

TEST(RegionPickerTest, CropsTheDraggedRectangleInDevicePixels) {
    struct Case {
        const char* name;
        qreal ratio;
        QPoint from, to;  // logical, on the second screen
        QRect expected;   // device pixels of that screen
    };
    // Logical points are multiplied by the ratio: (10, 20) to (110, 70) at ratio 2 becomes 200x100
    // pixels at (20, 40), whichever corner the drag starts from. The last drag is cut at the edge
    // of the 400x300 screen, which leaves 50x50 logical from (350, 250), or 100x100 pixels at
    // (700, 500).
    const Case cases[] = {
        {"ratio 1", 1, {10, 20}, {110, 70}, {10, 20, 100, 50}},
        {"ratio 2", 2, {10, 20}, {110, 70}, {20, 40, 200, 100}},
        {"ratio 2, dragged up and left", 2, {110, 70}, {10, 20}, {20, 40, 200, 100}},
        {"ratio 2, past the edge", 2, {350, 250}, {450, 350}, {700, 500, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two screens side by side; the second one at the case's ratio.
        RegionPicker picker({{QRect(0, 0, 400, 300), coordinatePicture({400, 300}, 1)},
                             {QRect(400, 0, 400, 300), coordinatePicture({400, 300}, c.ratio)}},
                            QStringLiteral("hint"));
        picker.show();
        // The second overlay belongs to the screen at x = 400. The expected rectangles still start
        // from that screen's own corner, so an offset by the desktop position would be noticed.
        PickerOverlay* overlay = picker.overlays()[1];
        // Events are sent only once the window is exposed, because showing it does not put it on
        // screen at once.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
        drag(overlay, c.from, c.to);
        // Asked straight after the release, with no event loop in between, so the release itself
        // must finish the picker.
        ASSERT_TRUE(picker.isFinished());
        // Fatal on failure, because the checks below dereference the result.
        ASSERT_TRUE(picker.result().has_value());
        EXPECT_EQ(picker.result()->size(), c.expected.size());
        EXPECT_EQ(whereFrom(*picker.result()), c.expected.topLeft());
        EXPECT_FALSE(overlay->isVisible());
    }
}

TEST(RegionPickerTest, ShowsTheSizeInPixelsWhileDragging) {
    RegionPicker picker({{QRect(0, 0, 400, 300), coordinatePicture({400, 300}, 2)}}, {});
    picker.show();
    PickerOverlay* overlay = picker.overlays()[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
    // Before the press there is no rectangle and so no text to show.
    EXPECT_EQ(overlay->sizeText(), QString());
    QTest::mousePress(overlay, Qt::LeftButton, {}, {10, 10});
    QTest::mouseMove(overlay, {110, 60});
    // The drag covers 100x50 logical pixels; at ratio 2 the text gives the device pixels the crop
    // will have.
    EXPECT_EQ(overlay->sizeText(), QStringLiteral("200 × 100"));
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, {110, 60});
    EXPECT_TRUE(picker.isFinished());
}

TEST(RegionPickerTest, EscapeAndRightClickCancelAndAStrayClickIsIgnored) {
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escape" : "right click");
        RegionPicker picker({{QRect(0, 0, 400, 300), coordinatePicture({400, 300}, 1)}}, {});
        picker.show();
        PickerOverlay* overlay = picker.overlays()[0];
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
        // A press and release on the same point spans no area. The picker has to stay open, and
        // the cancel that follows shows that it still takes input.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, {50, 50});
        EXPECT_FALSE(picker.isFinished());
        if (escape) {
            QTest::keyClick(overlay, Qt::Key_Escape);
        } else {
            QTest::mouseClick(overlay, Qt::RightButton, {}, {50, 50});
        }
        EXPECT_TRUE(picker.isFinished());
        // Finished without a result is how a caller recognises a cancelled pick.
        EXPECT_FALSE(picker.result().has_value());
        EXPECT_FALSE(overlay->isVisible());
    }
}

// ---- The whole capture in this process, through the picker -------------------------------------

share::ScreenSources pickerOnly(QImage screen) {
    share::ScreenSources sources;
    // Answers at once that no portal is available, which sends the capture on to the frozen
    // screens and the picker.
    sources.portal = []() -> QCoro::Task<share::PortalScreenshot> {
        co_return share::PortalScreenshot{share::PortalScreenshot::Outcome::unavailable, {}, {}};
    };
    // The picture is captured by value, because this function is called after pickerOnly has
    // returned.
    sources.freeze = [screen] {
        // The geometry is logical while the image keeps its device pixels: 1600x600 at ratio 2 is
        // placed as a screen of 800x300.
        return std::vector<FrozenScreen>{
            {QRect(QPoint(0, 0), screen.deviceIndependentSize().toSize()), screen}};
    };
    return sources;
}

// Runs `act` on the picker's overlay once it is up.
void whenPickerShows(std::function<void(PickerOverlay*)> act) {
    // Must be called before the capture starts. The capture does not return until the picker is
    // done, so the timer has to go off inside the capture's own event loop.
    QTimer::singleShot(1, [act = std::move(act)] {
        PickerOverlay* overlay = nullptr;
        // Processes events while it waits, so the overlay can still appear. On a timeout the
        // assertion leaves just this lambda, and act is not called.
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // Asks for visibility, so an overlay that exists but is not shown yet, or is
                // already hidden, is not used.
                if (auto* candidate = qobject_cast<PickerOverlay*>(widget);
                    candidate && candidate->isVisible()) {
                    overlay = candidate;
                }
            }
            return overlay != nullptr;
        }));
        act(overlay);
    });
}

share::ShareCommand screenCommit() {
    // std::get throws if these arguments stop parsing as a command, which fails the calling test
    // at once.
    return std::get<share::ShareCommand>(
        share::parseShareCommandLine({"--screen", "--commit", "--destination", "inbox"}));
}

TEST(ScreenCaptureTest, ThePickedRegionIsRecognisedIntoTheQueuedNoteAtFullResolution) {
    test::TemporaryStore store;
    store.provision();
    // Small text on a 2x screen, read from the full-resolution pixels.
    QImage screen(QSize(800, 300) * 2, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        std::vector<testing::RenderedLine> lines = {{QStringLiteral("Invoice due on Friday")},
                                                    {QStringLiteral("Call the bank at noon")}};
        testing::PageStyle style;
        style.pointSize = 11;
        // Doubling the scale renders the 11 point text with the pixels a 2x screen would have. A
        // crop reduced to logical size would lose half of them in each direction.
        style.scale = 2;
        const QImage page = testing::renderPage(lines, style);
        QPainter painter(&screen);
        // Drawn while the ratio is still 1, so (200, 100) is in device pixels, which is (100, 50)
        // in the overlay's logical coordinates.
        painter.drawImage(QPoint(200, 100), page);
    }
    screen.setDevicePixelRatio(2);
    // The drag starts 10 logical pixels above and to the left of the page, and the crop measures
    // (500 - 90) * 2 = 820 by (200 - 40) * 2 = 320 device pixels.
    whenPickerShows([](PickerOverlay* overlay) { drag(overlay, {90, 40}, {500, 200}); });
    EXPECT_EQ(share::runScreenShare(screenCommit(), pickerOnly(screen)), 0);
    // Completing the request asked the application to leave its event loop, which would end
    // every later loop at once; entering it again clears that.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    const auto queue = storedQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_TRUE(queue[0].text.startsWith(QStringLiteral("[OCR] "))) << queue[0].text.toStdString();
    EXPECT_TRUE(queue[0].text.contains(QStringLiteral("Invoice due on Friday")))
        << queue[0].text.toStdString();
}

TEST(ScreenCaptureTest, EscapeInThePickerCancelsWithStatusOneAndQueuesNothing) {
    test::TemporaryStore store;
    store.provision();
    // Set up before the capture for the same reason as the drag above: the key press has to happen
    // while the call below is still running.
    whenPickerShows([](PickerOverlay* overlay) { QTest::keyClick(overlay, Qt::Key_Escape); });
    // The picture's content does not matter here, since the pick is cancelled before a region is
    // cropped.
    EXPECT_EQ(share::runScreenShare(screenCommit(), pickerOnly(coordinatePicture({400, 300}, 1))),
              1);
    EXPECT_TRUE(storedQueue().empty());
}

}  // namespace
}  // namespace kavro
