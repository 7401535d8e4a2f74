#pragma once

// Runs the project's programs as separate processes against the test's private store (the
// XDG_DATA_HOME of a TemporaryStore), with no display and no session bus.

#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointF>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kavro::test {

struct ProgramResult {
    int status = -1;  // the exit status; -1 when the program crashed or did not finish
    QByteArray out;
    QByteArray err;
};

inline QString programPath(const char* program) {
    static const char* const paths[][2] = {
        {"kavro-store", "tools/kavro-store/kavro-store"},
        {"kavro-widgets", "hosts/widgets/kavro-widgets"},
        {"kavro-share", "hosts/share/kavro-share"},
    };
    for (const auto& [name, path] : paths) {
        if (QLatin1String(program) == QLatin1String(name)) {
            return QString::fromLocal8Bit(qgetenv("KAVRO_BINARY_DIR")) + QLatin1Char('/') +
                   QLatin1String(path);
        }
    }
    return QString::fromLatin1(program);
}

// The environment every program gets: this process's, with the store it points at, the
// offscreen platform and neither a display nor a session bus.
inline QProcessEnvironment programEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A runtime directory of the test's own, so Qt has nothing to warn about on standard error.
    static const QTemporaryDir runtime;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    return environment;
}

// Starts `program` without waiting; `setup` runs in the child just before it becomes the
// program (to enter a namespace, drop privileges or lower a limit).
inline std::unique_ptr<QProcess> startProgram(const char* program, const QStringList& args,
                                              std::function<void()> setup = {}) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(programEnvironment());
    if (setup) {
        process->setChildProcessModifier(std::move(setup));
    }
    process->start(programPath(program), args);
    process->closeWriteChannel();
    return process;
}

inline ProgramResult finishProgram(QProcess& process, int timeoutMs = 60000) {
    process.waitForFinished(timeoutMs);
    const bool normal =
        process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit;
    return {normal ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// How a test runs a program: what it reads on standard input, its environment (by default
// programEnvironment()), its working directory, a setup for the child, and how long to wait.
struct RunOptions {
    QByteArray input = {};
    QProcessEnvironment environment = programEnvironment();
    QString workingDirectory = {};
    std::function<void()> setup = {};
    int timeoutMs = 60000;
};

// `environment` with `variables` set on top.
inline QProcessEnvironment withVariables(QProcessEnvironment environment,
                                         const std::map<QString, QString>& variables) {
    for (const auto& [name, value] : variables) {
        environment.insert(name, value);
    }
    return environment;
}

// Runs `path` (one of the project's programs by name, see programPath, or any executable) to
// the end.
inline ProgramResult runProgram(const QString& path, const QStringList& args,
                                const RunOptions& options) {
    QProcess process;
    process.setProcessEnvironment(options.environment);
    process.setWorkingDirectory(options.workingDirectory);
    if (options.setup) {
        process.setChildProcessModifier(options.setup);
    }
    process.start(path, args);
    process.write(options.input);
    process.closeWriteChannel();
    return finishProgram(process, options.timeoutMs);
}

inline ProgramResult runProgram(const char* program, const QStringList& args,
                                const QByteArray& input = {}, std::function<void()> setup = {}) {
    RunOptions options;
    options.input = input;
    options.setup = std::move(setup);
    return runProgram(programPath(program), args, options);
}

namespace programsdetail {

inline void buttonCentres(const QJsonObject& node, std::map<QString, QPointF>& out) {
    if (node[QStringLiteral("kind")].toString() == QLatin1String("intentButton")) {
        const QJsonObject f = node[QStringLiteral("frame")].toObject();
        out[node[QStringLiteral("intent")].toObject()[QStringLiteral("parameter")].toString()] =
            QPointF(f[QStringLiteral("x")].toDouble() + f[QStringLiteral("width")].toDouble() / 2,
                    f[QStringLiteral("y")].toDouble() + f[QStringLiteral("height")].toDouble() / 2);
    }
    for (const auto& child : node[QStringLiteral("children")].toArray()) {
        buttonCentres(child.toObject(), out);
    }
}

}  // namespace programsdetail

// The centres (in points) of the intent buttons of the medium widget `kind` as it renders from
// the current store, in the order of their parameters; `dir` takes the render's files.
inline std::vector<QPointF> widgetButtonCentres(const QString& kind, const QTemporaryDir& dir) {
    const QString tree = dir.filePath(kind + QStringLiteral(".json"));
    runProgram("kavro-widgets", {"render", "--kind", kind, "--family", "medium", "--out",
                                 dir.filePath(kind + QStringLiteral(".png")), "--tree", tree});
    QFile file(tree);
    file.open(QIODevice::ReadOnly);
    std::map<QString, QPointF> centres;
    programsdetail::buttonCentres(
        QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("root")].toObject(),
        centres);
    std::vector<QPointF> points;
    for (const auto& [parameter, point] : centres) {
        points.push_back(point);
    }
    return points;
}

// Child-process setups, for the faults a store can meet. Each runs between fork and exec, so it
// only makes system calls; on failure the child exits with 125 and the caller sees it.
namespace childsetup {

// Makes `path` read-only for the child alone (a read-only bind mount in a mount namespace of
// its own). Needs the privilege to make mount namespaces: see canMountPrivately().
inline void readOnly(const char* path) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(path, path, nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ::_exit(125);
    }
}

// No file may grow past `bytes`: writes beyond fail as on a full disk (EFBIG, not a signal).
inline void fileSizeLimit(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        ::_exit(125);
    }
}

// Runs the child as another user.
inline void asUser(uid_t uid, gid_t gid) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
        ::_exit(125);
    }
}

}  // namespace childsetup

// Whether this test may make mount namespaces (root, or a system that allows it).
inline bool canMountPrivately() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(::unshare(CLONE_NEWNS) == 0 &&
                        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                    ? 0
                    : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kavro::test
