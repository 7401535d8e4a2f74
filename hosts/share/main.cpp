// kavro-share: the share host. It turns its command line into a share request for the share
// extension and, depending on the mode, prints what the extension gathers or shows its composer.

#include "hosts/cli.h"
#include "hosts/share/command_line.h"
#include "hosts/share/print_mode.h"
#include "hosts/share/screen_capture.h"
#include "hosts/share/share_session.h"
#include "kavro_config.h"
#include "platform/foundation/bundle.h"

#include <malloc.h>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    using kavro::cli::error;
    // Text recognition allocates its large models and pictures on a worker thread; one heap for
    // all threads keeps memory freed on one from being held apart from the other's.
    mallopt(M_ARENA_MAX, 1);
    kavro::cli::programName() = QStringLiteral("kavro-share");
    const auto parsed = kavro::share::parseShareCommandLine(kavro::cli::arguments(argc, argv));
    if (const auto* error = std::get_if<kavro::share::CommandLineError>(&parsed)) {
        return kavro::cli::usageError(error->message);
    }
    const auto& command = std::get<kavro::share::ShareCommand>(parsed);

    using Mode = kavro::share::ShareCommand::Mode;
    if (command.mode == Mode::help) {
        std::fputs(kavro::share::shareUsage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (command.mode == Mode::version) {
        kavro::cli::printVersion();
        return 0;
    }
    // The command line is ours alone: Qt sees the program's name and nothing else.
    kavro::cli::QtArguments qt(argv[0]);

    kavro::foundation::setMainBundleIdentifier(
        QString::fromLatin1(kavro::config::bundleIdentifierPrefix) + QStringLiteral(".share"));

    // The region is picked first; the mode then runs on the picture.
    if (command.capturesScreen()) {
        return kavro::share::runScreenShareProcess(qt.argc, qt.argv, command);
    }

    switch (command.mode) {
        case Mode::print: {
            // Headless: a GUI connection only when the clipboard must be read. Otherwise the
            // offscreen platform, since decoding an image can need fonts (text in an SVG).
            if (command.readsClipboard()) {
                if (!hasDisplay()) {
                    return error(QStringLiteral("no display, so no clipboard to share"));
                }
            } else {
                qputenv("QT_QPA_PLATFORM", "offscreen");
            }
            QGuiApplication app(qt.argc, qt.argv);
            return kavro::share::runPrint(command);
        }
        case Mode::window: {
            if (!hasDisplay()) {
                return error(QStringLiteral("no display to show the composer on"));
            }
            return kavro::share::runWindowProcess(qt.argc, qt.argv, command);
        }
        case Mode::commit: {
            // Nothing is shown: without a display the offscreen platform will do, unless the
            // clipboard is to be read.
            if (!hasDisplay()) {
                if (command.readsClipboard()) {
                    return error(QStringLiteral("no display, so no clipboard to share"));
                }
                qputenv("QT_QPA_PLATFORM", "offscreen");
            }
            QApplication app(qt.argc, qt.argv);
            return kavro::share::runCommit(command);
        }
        case Mode::help:
        case Mode::version:
            break;
    }
    return 0;
}
