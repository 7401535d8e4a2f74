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

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Text recognition loads some 100 MB of models in many small allocations. On a heap backed by
// huge pages they load in two thirds of the time: far fewer page faults and TLB misses. glibc
// reads its malloc settings only when a program starts, so the process starts itself again
// with them set, and then gives the caller's environment back to what it starts in turn. A
// caller who set the setting keeps theirs.
constexpr char kTunables[] = "GLIBC_TUNABLES";
constexpr char kHugePageHeap[] = "glibc.malloc.hugetlb=1";
constexpr char kCallerTunables[] = "KAVRO_SHARE_CALLER_TUNABLES";  // set across the restart

// The environment as the caller gave it: their tunables, or none when they set none.
void putBackCallerTunables(const std::string& caller) {
    if (caller.empty()) {
        unsetenv(kTunables);
    } else {
        setenv(kTunables, caller.c_str(), 1);
    }
    unsetenv(kCallerTunables);
}

void startOnHugePages(char** argv) {
    if (const char* caller = std::getenv(kCallerTunables)) {
        putBackCallerTunables(caller);
        return;
    }
    const char* tunables = std::getenv(kTunables);
    const std::string caller = tunables ? tunables : "";
    if (caller.find("glibc.malloc.hugetlb") != std::string::npos) {
        return;
    }
    const std::string wanted = caller.empty() ? kHugePageHeap : caller + ':' + kHugePageHeap;
    setenv(kCallerTunables, caller.c_str(), 1);
    setenv(kTunables, wanted.c_str(), 1);
    execv("/proc/self/exe", argv);
    // Not started again: this process goes on with the heap it has.
    putBackCallerTunables(caller);
}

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
    startOnHugePages(argv);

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
