// The widget host's tray icon on a desktop whose StatusNotifier tray starts after the host, as
// at login: the host runs on a virtual X display (Xvfb) and the test's private session bus; the
// test then plays the panel, putting the tray's watcher on the bus, and waits for the icon.
#include "tests/support/store_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The watcher a StatusNotifier tray puts on the bus: it notes each item that registers.
class TrayWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

  public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // (service, object path) of each registered item.
    std::vector<std::pair<QString, QString>> items;

  public slots:
    void RegisterStatusNotifierItem(const QString& item) {
        // An item names its own bus name, or only its object path on the caller's connection.
        if (item.startsWith('/')) {
            items.emplace_back(message().service(), item);
        } else {
            items.emplace_back(item, QStringLiteral("/StatusNotifierItem"));
        }
    }
    void RegisterStatusNotifierHost(const QString&) {}
};

}  // namespace

TEST(Tray, TheIconAppearsWhenTheTrayStartsAfterTheHost) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    // A virtual X display; Xvfb picks a free display number and writes it.
    QProcess display;
    display.start(xvfb, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return display.canReadLine(); }, 20000))
        << display.readAllStandardError().constData();
    const QString displayName = ':' + QString::fromLatin1(display.readLine().trimmed());
    kavro::test::TemporaryStore store;
    QTemporaryDir home;
    // The host's icon, installed in an icon theme of its own.
    const QString icons = home.filePath("share/icons/hicolor");
    QDir().mkpath(icons + "/scalable/apps");
    QFile::copy("/usr/share/icons/hicolor/index.theme", icons + "/index.theme");
    QFile::copy(qEnvironmentVariable("KAVRO_SOURCE_DIR") + "/hosts/widgets/dev.kavro.widgets.svg",
                icons + "/scalable/apps/dev.kavro.widgets.svg");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", displayName);
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_DIRS", home.filePath("share") + ":/usr/share");
    for (const char* desktop : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "QT_QPA_PLATFORMTHEME"}) {
        environment.remove(desktop);
    }
    QProcess host;
    host.setProcessEnvironment(environment);
    host.start(qEnvironmentVariable("KAVRO_BINARY_DIR") + "/hosts/widgets/kavro-widgets",
               {"--place", "tasks:small"});
    ASSERT_TRUE(host.waitForStarted());

    // The host is up once it answers on the bus as the one running instance.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const auto hostOnBus = [&] {
        for (const QString& name : bus->registeredServiceNames().value()) {
            if (name.startsWith("dev.kavro.widgets")) return true;
        }
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(hostOnBus, 20000)) << host.readAllStandardError().constData();
    QTest::qWait(500);

    TrayWatcher watcher;
    ASSERT_TRUE(QDBusConnection::sessionBus().registerObject(
        "/StatusNotifierWatcher", &watcher,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService("org.kde.StatusNotifierWatcher"));

    EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.items.empty(); }, 15000))
        << host.readAllStandardError().constData();
    if (!watcher.items.empty()) {
        const auto& [service, path] = watcher.items.front();
        QDBusInterface item(service, path, "org.kde.StatusNotifierItem");
        EXPECT_EQ(item.property("Title").toString(), "KAVRO");
        EXPECT_EQ(item.property("IconName").toString(), "dev.kavro.widgets");
    }
    for (QProcess* process : {&host, &display}) {
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished();
        }
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "tray_test.moc"
