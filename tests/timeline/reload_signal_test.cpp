// Runs under its own session bus (dbus-run-session): a reload requested by another process
// reaches a listener here.
#include "platform/widgetkit/widget_center.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <cstdlib>

using namespace kavro;

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--send") {
        widgetkit::WidgetCenter::shared().reloadAllTimelines();
        widgetkit::WidgetCenter::shared().flush();
        return 0;
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST(ReloadSignal, CrossesProcessesOnTheSessionBus) {
    widgetkit::ReloadListener listener;
    ASSERT_TRUE(listener.isListening()) << "run under dbus-run-session";
    QSignalSpy spy(&listener, &widgetkit::ReloadListener::reloadRequested);

    ASSERT_EQ(QProcess::execute(QCoreApplication::applicationFilePath(), {"--send"}), 0);
    EXPECT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.count(), 1);
}

TEST(ReloadSignal, WithoutASessionBusNothingHappens) {
    QProcess sender;
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    env.remove("XDG_RUNTIME_DIR");
    env.remove("DISPLAY");
    sender.setProcessEnvironment(env);
    sender.start(QCoreApplication::applicationFilePath(), {"--send"});
    ASSERT_TRUE(sender.waitForFinished(5000));
    EXPECT_EQ(sender.exitCode(), 0);
    EXPECT_TRUE(sender.readAllStandardError().isEmpty());
}
