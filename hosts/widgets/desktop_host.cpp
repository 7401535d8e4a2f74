#include "hosts/widgets/desktop_host.h"

#include "hosts/cli.h"
#include "hosts/widgets/host_icons.h"
#include "hosts/widgets/host_texts.h"
#include "hosts/widgets/placement.h"
#include "hosts/widgets/single_instance.h"
#include "hosts/widgets/widget_host.h"
#include "kavro_config.h"

#include <QApplication>
#include <optional>
#include <vector>

namespace kavro::host {
namespace {

struct HostOptions {
    std::vector<PlacementRequest> place;
    bool gallery = false;
};

std::optional<HostOptions> parse(int argc, char** argv, int& status) {
    HostOptions options;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--gallery")) {
            options.gallery = true;
        } else if (arg == QLatin1String("--place")) {
            if (i + 1 >= argc) {
                status = cli::usageError(QStringLiteral("kavro-widgets: --place needs a value"));
                return std::nullopt;
            }
            for (const QString& item : QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','))) {
                const auto request = parsePlacementRequest(item);
                if (!request) {
                    status = cli::usageError(
                        QStringLiteral("kavro-widgets: cannot place '%1' (KIND:FAMILY, kinds "
                                       "tasks, schedule, habits; families small, medium)")
                            .arg(item));
                    return std::nullopt;
                }
                options.place.push_back(*request);
            }
        } else {
            status = cli::usageError(QStringLiteral("kavro-widgets: unknown option '%1'").arg(arg));
            return std::nullopt;
        }
    }
    return options;
}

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

int runDesktopHost(int argc, char** argv) {
    int status = 0;
    const auto options = parse(argc, argv, status);
    if (!options) return status;
    if (!haveDisplay()) {
        return cli::error(QStringLiteral(
            "kavro-widgets: no display to show widgets on ($DISPLAY and $WAYLAND_DISPLAY are "
            "unset); 'kavro-widgets render' draws a widget to a file instead"));
    }
    choosePlatform();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavro-widgets"));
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
            return cli::error(
                QStringLiteral("kavro-widgets: another host runs but did not answer"));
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
    host.placeMissing(options->place);
    host.enableTray();
    if (options->gallery || host.placedWidgets().empty()) host.showGallery();
    return app.exec();
}

}  // namespace kavro::host
