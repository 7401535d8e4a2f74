/*
 * Exercises kavro-share in two ways and then reads the pending-capture queue back to see what was
 * committed. The commit tests start the real binary as a child process and check its exit status
 * and its own stderr lines. The window tests call share::runWindow in this process, with a timer
 * that acts on the composer while that call is blocking. In both, the TemporaryStore has to exist
 * before the run starts, because the run and the later queue read must meet in the same store.
 */
#include "hosts/share/command_line.h"
#include "hosts/share/share_session.h"
#include "share-extension/capture/pending_capture.h"
#include "tests/capture/rendered_text.h"
#include "tests/interface/interface_support.h"
#include "tests/support/programs.h"
#include "tests/support/store_fixture.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

namespace kavro {
namespace {

using Destination = KavroExtensionPendingCapture::Destination;

// Decodes whatever is stored under the queue key at the time of the call. The tests that expect no
// commit rely on a key that was not written decoding to an empty vector.
std::vector<KavroExtensionPendingCapture> storedQueue() {
    return decodePendingCaptures(
        KavroSharedStore::readData(KavroSharedStore::pendingCapturesKey).value());
}

struct ShareRun {
    int exitCode = -1;
    QString err;
};

// kavro-share as a script or a keyboard shortcut runs it, over the test's store.
ShareRun runShare(const QStringList& arguments) {
    // The child gets a copy of this process's environment as it is now, so the test's store must
    // already be set up.
    const test::ProgramResult run = test::runProgram(
        QStringLiteral(KAVRO_SHARE_BINARY), arguments,
        {.environment = QProcessEnvironment::systemEnvironment(), .timeoutMs = 120'000});
    // A status of -1 fails the calling test here, whatever that test goes on to expect.
    EXPECT_NE(run.status, -1);
    return {run.status, QString::fromUtf8(run.err)};
}

// The lines kavro-share itself wrote (Qt may add its own about the environment).
QStringList ownLines(const QString& err) {
    // The anchored pattern also drops the empty string that split leaves after the final newline,
    // so the size of the result is the number of messages.
    return err.split(QLatin1Char('\n'))
        .filter(QRegularExpression(QStringLiteral("^kavro-share: ")));
}

// For arguments the parser must accept. With any other result the expectation fails and std::get
// then throws, so the test stops instead of running with a made-up command.
share::ShareCommand parsed(const QStringList& arguments) {
    auto result = share::parseShareCommandLine(arguments);
    EXPECT_TRUE(std::holds_alternative<share::ShareCommand>(result));
    return std::get<share::ShareCommand>(result);
}

TEST(ShareCommitTest, CommitsTheTrimmedNoteToTheChosenDestination) {
    test::TemporaryStore store;
    store.provision();
    // The arguments reach the program without a shell, so the leading spaces and the trailing
    // newline are really there to be trimmed.
    const ShareRun run =
        runShare({"--commit", "--destination", "memory", "--text", "  keep this \n"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto queue = storedQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].text, QStringLiteral("keep this"));
    EXPECT_EQ(queue[0].destination, Destination::memory);
}

TEST(ShareCommitTest, ABlankNoteQueuesNothingAndSaysSoInOneLine) {
    test::TemporaryStore store;
    const ShareRun run = runShare({"--commit", "--text", " \n\t "});
    EXPECT_EQ(run.exitCode, share::nothingToCommitStatus);
    // Comparing the whole list checks the wording and also that there is exactly one message.
    EXPECT_EQ(ownLines(run.err),
              QStringList{QStringLiteral("kavro-share: nothing to commit: the note is empty")});
    EXPECT_TRUE(storedQueue().empty());
}

// Covers a refused name, an empty value, a missing value, a destination without `--commit`, and
// `--commit` together with `--print`. Each must exit with 2 and a single message.
TEST(ShareCommitTest, BadDestinationsAreBadCommandLines) {
    test::TemporaryStore store;
    const QStringList bad[] = {
        {"--commit", "--destination", "Inbox", "--text", "x"},
        {"--commit", "--destination", "", "--text", "x"},
        {"--commit", "--text", "x", "--destination"},
        {"--destination", "memory", "--text", "x"},
        {"--commit", "--print", "--text", "x"},
    };
    for (const QStringList& arguments : bad) {
        const ShareRun run = runShare(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_EQ(ownLines(run.err).size(), 1) << run.err.toStdString();
    }
    // One store serves the whole loop, so this single check covers all five runs.
    EXPECT_TRUE(storedQueue().empty());
}

TEST(ShareCommitTest, ARenderedScreenshotIsRecognisedIntoTheQueuedNote) {
    test::TemporaryStore store;
    store.provision();
    QTemporaryDir files;
    const QString image = files.filePath(QStringLiteral("screenshot.png"));
    testing::PageStyle style;
    style.pointSize = 24;
    ASSERT_TRUE(testing::renderPage({{QStringLiteral("Quarterly planning notes")},
                                     {QStringLiteral("Ship the capture window")}},
                                    style)
                    .save(image));
    const ShareRun run = runShare({"--commit", "--destination", "memory", image});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto queue = storedQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_TRUE(queue[0].text.startsWith(QStringLiteral("[OCR] "))) << queue[0].text.toStdString();
    // These words come from the second rendered line, so recognising the first line alone would
    // not pass.
    EXPECT_TRUE(queue[0].text.contains(QStringLiteral("capture window")));
    EXPECT_EQ(queue[0].destination, Destination::memory);
}

// The window mode in this process: `act` runs once the composer window is up.
int runWindowAnd(const share::ShareCommand& command, std::function<void(QWidget& window)> act) {
    // A timer event rather than a posted call (what a zero timeout becomes): posted events do
    // not run from inside another posted event's handler, and the extraction needs them.
    QTimer::singleShot(1, [act = std::move(act)] {
        QWidget* window = nullptr;
        // The wait pumps events inside the timer's handler, which lets the window appear while
        // this handler is still running.
        ASSERT_TRUE(test::waitUntil([&] {
            const auto windows = QApplication::topLevelWidgets();
            for (QWidget* candidate : windows) {
                if (candidate->isVisible()) {
                    window = candidate;
                }
            }
            return window != nullptr;
        }));
        // The window is the receiver of the delayed close below, so Qt drops that close if the
        // window is destroyed before the ten seconds are up.
        act(*window);
        // Whatever the action did, the run must end: a window still up means the test failed.
        QTimer::singleShot(10'000, window, &QWidget::close);
    });
    // Blocks until the composer is finished, which is why the timer is armed first. `act` runs
    // inside this call, so callers may let it capture their locals by reference.
    return share::runWindow(command);
}

TEST(ShareWindowTest, ShowsTheComposerAtItsSizeAndCompletesOnCommit) {
    test::TemporaryStore store;
    test::publishLanguage(true);
    QSize size;
    QString title;
    const int status = runWindowAnd(parsed({"--text", "from the window"}), [&](QWidget& window) {
        size = window.size();
        title = window.windowTitle();
        auto* commit = window.findChild<QAbstractButton*>(QStringLiteral("commitButton"));
        // QAbstractButton::click does nothing on a disabled button. Without this wait an early
        // click would be lost, and the window would stay up until the delayed close.
        ASSERT_TRUE(test::waitUntil([&] { return commit->isEnabled(); }));
        commit->click();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(size, QSize(440, 340));
    EXPECT_EQ(title, QStringLiteral("Capture to KAVRO"));
    ASSERT_EQ(storedQueue().size(), 1u);
    EXPECT_EQ(storedQueue()[0].text, QStringLiteral("from the window"));
}

TEST(ShareWindowTest, ClosingTheWindowCancels) {
    test::TemporaryStore store;
    // Dismissing the window gives status 1, where a commit gives 0, so a calling script can tell
    // the two apart.
    const int status =
        runWindowAnd(parsed({"--text", "never sent"}), [](QWidget& window) { window.close(); });
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(storedQueue().empty());
}

TEST(ShareWindowTest, TheCancelButtonCancels) {
    test::TemporaryStore store;
    const int status = runWindowAnd(parsed({"--text", "never sent"}), [](QWidget& window) {
        // Clicked without waiting for the button to be enabled: cancelling has to work as soon as
        // the window is visible.
        window.findChild<QAbstractButton*>(QStringLiteral("cancelButton"))->click();
    });
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(storedQueue().empty());
}

}  // namespace
}  // namespace kavro
