// Intents run where they ask to: the task button on the main thread, the habit toggle on a
// worker; the host app opens after perform() only for intents that open the app.
#include "platform/appintents/app_intent.h"
#include "tests/support/store_fixture.h"
#include "widget-extension/actions/launch_intents.h"
#include "widget-extension/actions/widget_actions.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

using namespace kavro;

namespace {

// Wraps a real intent to note the thread its perform() ran on.
class Recording : public appintents::AppIntent {
  public:
    explicit Recording(std::unique_ptr<appintents::AppIntent> inner) : inner_(std::move(inner)) {}
    QString typeName() const override { return inner_->typeName(); }
    QString title() const override { return inner_->title(); }
    bool openAppWhenRun() const override { return inner_->openAppWhenRun(); }
    // Has to be forwarded, since this is how the wrapped intent says where it wants to run; a
    // default answer here would test the wrapper instead.
    appintents::ExecutionContext executionContext() const override {
        return inner_->executionContext();
    }
    appintents::IntentResult perform() override {
        // Noted inside perform(), so thread stays null and performed stays 0 if the intent is
        // never run.
        thread = QThread::currentThread();
        performed = ++order;
        return inner_->perform();
    }

    QThread* thread = nullptr;
    int performed = 0;
    int order = 0;

  private:
    std::unique_ptr<appintents::AppIntent> inner_;
};

struct RunResult {
    QThread* thread;
    bool opened;
    bool openedAfterPerform;
};

// Runs one registered intent to completion on a local event loop, which lets work posted to the
// main thread proceed while a worker may be busy.
RunResult run(const QString& type, const QString& parameter = {}) {
    registerWidgetIntents();
    auto intent =
        std::make_shared<Recording>(appintents::IntentRegistry::shared().make(type, parameter));
    bool opened = false;
    bool openedAfterPerform = false;
    QEventLoop loop;
    appintents::runIntent(
        intent,
        [&] {
            opened = true;
            // performed is already above 0 if perform() has started by now, which is how the order
            // of the two steps is observed.
            openedAfterPerform = intent->performed > 0;
        },
        [&](const appintents::IntentResult&) { loop.quit(); });
    // Ends the wait after five seconds if completion is never reported. The timer is tied to the
    // loop and goes away with it when the run finishes sooner.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return {intent->thread, opened, openedAfterPerform};
}

}  // namespace

TEST(IntentThreads, EachIntentRunsWhereItAsks) {
    test::TemporaryStore store;
    QThread* main = QCoreApplication::instance()->thread();

    const RunResult task = run("CompleteWidgetTaskIntent", "t");
    EXPECT_EQ(task.thread, main);
    EXPECT_FALSE(task.opened);

    const RunResult habit = run("ToggleWidgetHabitIntent", "h");
    // Checked first, because a null thread would also differ from main and let the next line pass.
    ASSERT_NE(habit.thread, nullptr);
    EXPECT_NE(habit.thread, main);
    EXPECT_FALSE(habit.opened);

    for (const char* type :
         {"LaunchKavroFocusControlIntent", "LaunchKavroCaptureIntent", "LaunchKavroAskIntent"}) {
        const RunResult launch = run(type);
        EXPECT_EQ(launch.thread, main) << type;
        EXPECT_TRUE(launch.opened && launch.openedAfterPerform) << type;
    }
}

int main(int argc, char** argv) {
    // A custom main is needed: the event loops and the lookup of the main thread both rely on an
    // application object that exists before the tests run.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
