// kavro-widgets: the widget extension together with the host that shows it on the desktop.
#include "hosts/cli.h"
#include "hosts/widgets/commands.h"
#include "hosts/widgets/desktop_host.h"
#include "hosts/widgets/placement.h"
#include "hosts/widgets/render_command.h"
#include "kavro_config.h"
#include "platform/foundation/bundle.h"

#include <QCommandLineParser>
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
    const char* summary;
};

const std::array commands{
    Command{"timeline", AppKind::core, host::runTimelineCommand,
            "print the current timeline entry (or the gallery preview)"},
    Command{"tap", AppKind::offscreenGui, host::runTapCommand,
            "run what lies under a point of the current widget"},
    Command{"render", AppKind::offscreenGui, host::runRenderCommand,
            "draw one widget from the current entry to a PNG file"},
    Command{"gallery", AppKind::core, host::runGalleryCommand,
            "list the widgets and controls on offer"},
    Command{"control", AppKind::core, host::runControlCommand,
            "run a control (focus, capture, ask or its full kind)"},
    Command{"reload", AppKind::core, host::runReloadCommand, "ask every placed widget to reload"},
};

QString commandList() {
    QString text = QStringLiteral("Commands (kavro-widgets COMMAND --help for each):\n");
    for (const Command& command : commands) {
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromLatin1(command.name), -10)
                    .arg(QString::fromUtf8(command.summary));
    }
    return text + QStringLiteral("\nWith no command, the widgets are shown on the desktop.\n\n") +
           host::kindsAndFamiliesHelp();
}

}  // namespace

int main(int argc, char** argv) {
    cli::programName() = QStringLiteral("kavro-widgets");
    foundation::setMainBundleIdentifier(QString::fromUtf8(config::bundleIdentifierPrefix) +
                                        QStringLiteral(".widgets"));
    const QStringList arguments = cli::arguments(argc, argv);

    QCommandLineParser parser;
    // Everything after the command's name is the command's own.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = cli::helpOption();
    const QCommandLineOption version = cli::versionOption();
    const QCommandLineOption place(
        QStringLiteral("place"),
        QStringLiteral("Put widgets on the desktop unless placed already, e.g. tasks:medium "
                       "(KIND:FAMILY, comma-separated)."),
        QStringLiteral("KIND:FAMILY,..."));
    const QCommandLineOption gallery(QStringLiteral("gallery"),
                                     QStringLiteral("Show the widget gallery at start."));
    parser.addOptions({help, version, place, gallery});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("A command (below) and its arguments."),
                                 QStringLiteral("[COMMAND [ARGS]]"));
    if (const auto status = cli::parseProgram(
            parser, arguments, help, version,
            QStringLiteral("kavro-widgets [options] [COMMAND [ARGS]]"), commandList())) {
        return *status;
    }

    // The command line is ours alone: Qt sees the program's name and nothing else.
    cli::QtArguments qt(argv[0]);
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        host::DesktopHostOptions options;
        options.gallery = parser.isSet(gallery);
        for (const QString& value : parser.values(place)) {
            for (const QString& item : value.split(QLatin1Char(','))) {
                const auto request = host::parsePlacementRequest(item);
                if (!request) {
                    return cli::usageError(
                        QStringLiteral("cannot place '%1' (KIND:FAMILY, kinds tasks, schedule, "
                                       "habits; families small, medium)")
                            .arg(item));
                }
                options.place.push_back(*request);
            }
        }
        return host::runDesktopHost(options, qt);
    }
    const QString& name = positional.front();
    if (parser.isSet(place) || parser.isSet(gallery)) {
        return cli::usageError(QStringLiteral("--place and --gallery go with no command"));
    }
    for (const Command& command : commands) {
        if (name != QLatin1String(command.name)) {
            continue;
        }
        std::unique_ptr<QCoreApplication> app;
        if (command.app == AppKind::offscreenGui) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(qt.argc, qt.argv);
        } else {
            app = std::make_unique<QCoreApplication>(qt.argc, qt.argv);
        }
        return command.run(positional.mid(1));
    }
    return cli::usageError(QStringLiteral("unknown command '%1'").arg(name));
}
