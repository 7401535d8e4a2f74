#include "platform/foundation/bundle.h"

#include <QDir>
#include <QFileInfo>

#include "kavro_config.h"

#include <errno.h>

#include <QMutex>
#include <QMutexLocker>

namespace kavro::foundation {
namespace {

QMutex& identifierMutex() {
    static QMutex mutex;
    return mutex;
}

QString& identifierStorage() {
    static QString identifier;
    return identifier;
}

}  // namespace

QString mainBundleIdentifier() {
    QMutexLocker locker(&identifierMutex());
    if (identifierStorage().isEmpty()) {
        return QString::fromUtf8(config::bundleIdentifierPrefix) + QLatin1Char('.') +
               QString::fromLocal8Bit(program_invocation_short_name);
    }
    return identifierStorage();
}

void setMainBundleIdentifier(const QString& identifier) {
    QMutexLocker locker(&identifierMutex());
    identifierStorage() = identifier;
}

}  // namespace kavro::foundation

namespace kavro::foundation {

QString executableDirectory() {
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return executable.isEmpty() ? QString() : QFileInfo(executable).absolutePath();
}

QString buildTreeFile(const QString& relative) {
    // Programs and tests sit at most a few folders below the top of the tree.
    constexpr int deepest = 4;
    QDir dir(executableDirectory());
    if (dir.path().isEmpty()) {
        return {};
    }
    for (int level = 0; level <= deepest; ++level) {
        if (QFileInfo(dir.filePath(QStringLiteral("CMakeCache.txt"))).isFile()) {
            const QFileInfo file(dir.filePath(relative));
            return file.exists() ? file.absoluteFilePath() : QString();
        }
        if (!dir.cdUp()) {
            break;
        }
    }
    return {};
}

}  // namespace kavro::foundation
