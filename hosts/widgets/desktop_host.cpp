#include "hosts/widgets/desktop_host.h"

#include "hosts/cli.h"
#include "hosts/widgets/host_icons.h"
#include "hosts/widgets/host_texts.h"
#include "hosts/widgets/placement.h"
#include "hosts/widgets/single_instance.h"
#include "hosts/widgets/widget_host.h"
#include "kavro_config.h"

#include <QApplication>

namespace kavro::host {
namespace {

// Placed widgets rely on window-manager hints (below other windows, on every workspace, out of
// the taskbar) that Wayland compositors do not offer to applications, so on a Wayland session
// the host runs through XWayland unless the user chose a platform.
void choosePlatform() {
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

bool haveDisplay() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int runDesktopHost(const DesktopHostOptions& options, cli::QtArguments& qt) {
    if (!haveDisplay()) {
        return cli::error(
            QStringLiteral("no display to show widgets on ($DISPLAY and $WAYLAND_DISPLAY are "
                           "unset); 'kavro-widgets render' draws a widget to a file instead"));
    }
    choosePlatform();

    QApplication app(qt.argc, qt.argv);
    // Trays show the application's name as the title of its item.
    QApplication::setApplicationName(QStringLiteral("KAVRO"));
    // Window managers show it beside the gallery's own title: in the same language.
    QApplication::setApplicationDisplayName(hostTexts(hostIsEnglish()).appName);
    QGuiApplication::setDesktopFileName(QString::fromUtf8(config::bundleIdentifierPrefix) +
                                        QStringLiteral(".widgets"));
    QApplication::setWindowIcon(appIcon());
    // Placed widgets are tool windows and the gallery comes and goes: the host decides itself
    // when it is done.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(defaultSettingsPath());
    if (!instance.claim()) {
        if (!instance.showRunningGallery()) {
            return cli::error(QStringLiteral("another host runs but did not answer"));
        }
        cli::out(QStringLiteral("kavro-widgets is already running; its gallery is shown"));
        return 0;
    }

    WidgetHost host;
    QObject::connect(&host, &WidgetHost::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&instance, &SingleInstance::galleryRequested, &host,
                     [&host] { host.showGallery(); });
    host.restore();
    host.placeMissing(options.place);
    host.enableTray();
    if (options.gallery || host.placedWidgets().empty()) host.showGallery();
    return app.exec();
}

}  // namespace kavro::host
