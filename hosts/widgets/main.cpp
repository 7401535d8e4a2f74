// kavro-widgets: the widget extension together with the host that shows it on the desktop.
#include "hosts/cli.h"
#include "hosts/widgets/commands.h"
#include "hosts/widgets/desktop_host.h"
#include "hosts/widgets/render_command.h"
#include "kavro_config.h"
#include "platform/foundation/bundle.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <array>
#include <memory>

namespace {

using namespace kavro;

// Which Qt application a subcommand needs: plain commands need no display, renders paint
// offscreen, and only the desktop host opens windows.
enum class AppKind { core, offscreenGui };

struct Command {
    const char* name;
    AppKind app;
    int (*run)(const QStringList&);
    const char* usage;
};

const std::array commands{
    Command{"timeline", AppKind::core, host::runTimelineCommand,
            "timeline [--snapshot] [--json]   print the current timeline entry (or the gallery "
            "preview)"},
    Command{"tap", AppKind::offscreenGui, host::runTapCommand,
            "tap --kind K --family small|medium --x X --y Y [--dry-run]\n"
            "                                   run what lies under a point of the current widget"},
    Command{"render", AppKind::offscreenGui, host::runRenderCommand,
            "render --kind K --family small|medium [--preview] [--scale 2] --out FILE.png "
            "[--tree FILE.json]\n"
            "                                   draw one widget from the current entry"},
    Command{"gallery", AppKind::core, host::runGalleryCommand,
            "gallery [--json]                 list the widgets and controls on offer"},
    Command{"control", AppKind::core, host::runControlCommand,
            "control KIND                     run a control (focus, capture, ask or its full kind)"},
    Command{"reload", AppKind::core, host::runReloadCommand,
            "reload                           ask every placed widget to reload"},
};

void printHelp() {
    cli::out(QStringLiteral("usage: kavro-widgets [COMMAND [ARGS]]\n\ncommands:"));
    cli::out(QStringLiteral("  ") + QString::fromUtf8(host::desktopHostUsage));
    for (const Command& command : commands) {
        cli::out(QStringLiteral("  ") + QString::fromUtf8(command.usage));
    }
}

}  // namespace

int main(int argc, char** argv) {
    foundation::setMainBundleIdentifier(QString::fromUtf8(config::bundleIdentifierPrefix) +
                                        QStringLiteral(".widgets"));
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        printHelp();
        return 0;
    }
    if (name.isEmpty() || name.startsWith(QLatin1String("--"))) {
        return host::runDesktopHost(argc, argv);
    }
    for (const Command& command : commands) {
        if (name != QLatin1String(command.name)) {
            continue;
        }
        std::unique_ptr<QCoreApplication> app;
        if (command.app == AppKind::offscreenGui) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv);
        } else {
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        QStringList args = app->arguments().mid(2);
        if (args.contains(QStringLiteral("--help"))) {
            cli::out(QStringLiteral("usage: kavro-widgets ") + QString::fromUtf8(command.usage));
            return 0;
        }
        return command.run(args);
    }
    return cli::usageError(QStringLiteral("kavro-widgets: unknown command '%1'").arg(name));
}
