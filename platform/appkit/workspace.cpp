#include "platform/appkit/workspace.h"

#include "platform/foundation/logging.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QThread>
#include <array>
#include <chrono>
#include <utility>

extern char** environ;

namespace kavro::appkit {
namespace {

// Qt's offscreen and minimal platforms open nothing (and name the link in a warning); without
// a GUI application Qt has no platform at all.
bool platformOpensLinks() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// The exit status of `program arguments...`, run with standard streams on /dev/null (openers
// print the link in their complaints), or nothing when it cannot start; `running` when it was
// still running after `patience` milliseconds.
enum class Outcome { succeeded, failed, running, notStarted };

Outcome run(const QString& program, const QStringList& arguments, int patience) {
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments) {
        storage.push_back(argument.toLocal8Bit());
    }
    std::vector<char*> argv;
    argv.reserve(storage.size() + 1);
    for (QByteArray& bytes : storage) {
        argv.push_back(bytes.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                         fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    // Its own process group, so that the opener outlives a terminal's Ctrl-C on us.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        return Outcome::notStarted;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::succeeded
                                                                 : Outcome::failed;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
            // Generic xdg-open runs the application itself and returns when it quits: an
            // opener still running has found one.
            return done < 0 ? Outcome::failed : Outcome::running;
        }
        QThread::msleep(20);
    }
}

}  // namespace

bool openWithDesktopOpener(const QUrl& url, int patience) {
    const QString link = url.toString(QUrl::FullyEncoded);
    const std::array<std::pair<const char*, QStringList>, 2> openers{
        std::pair{"xdg-open", QStringList{link}},
        std::pair{"gio", QStringList{QStringLiteral("open"), link}}};
    for (const auto& [name, arguments] : openers) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (program.isEmpty()) {
            continue;
        }
        switch (run(program, arguments, patience)) {
            case Outcome::succeeded:
            case Outcome::running:
                return true;
            case Outcome::failed:
                qCWarning(shareLog, "%s found no application for a %s: link", name,
                          qPrintable(url.scheme()));
                return false;
            case Outcome::notStarted:
                break;
        }
    }
    qCWarning(shareLog, "neither xdg-open nor gio is installed to open a %s: link",
              qPrintable(url.scheme()));
    return false;
}

Workspace& Workspace::shared() {
    static Workspace workspace;
    return workspace;
}

void Workspace::setHandler(const QString& scheme, Handler handler) {
    const std::lock_guard lock(mutex_);
    if (handler) {
        handlers_.emplace(scheme.toLower(), std::move(handler));
    } else {
        handlers_.remove(scheme.toLower());
    }
}

bool Workspace::openURL(const QUrl& url) {
    const bool opened = open(url);
    if (!opened) {
        ++failedOpens_;
    }
    return opened;
}

bool Workspace::open(const QUrl& url) {
    if (!url.isValid() || url.scheme().isEmpty()) {
        qCWarning(shareLog, "not a link to open");
        return false;
    }
    Handler handler;
    {
        const std::lock_guard lock(mutex_);
        handler = handlers_.value(url.scheme().toLower());
    }
    if (handler) {
        return handler(url);
    }
    if (platformOpensLinks()) {
        if (QDesktopServices::openUrl(url)) {
            return true;
        }
        qCWarning(shareLog, "the desktop did not open a %s: link", qPrintable(url.scheme()));
        return false;
    }
    return openWithDesktopOpener(url);
}

}  // namespace kavro::appkit
