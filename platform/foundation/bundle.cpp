#include "platform/foundation/bundle.h"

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
