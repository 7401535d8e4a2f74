#include "shared/shared_store.h"

#include "kavro_config.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/trimming.h"
#include "platform/widgetkit/widget_center.h"

#include <algorithm>

namespace kavro {

std::mutex& storeLock() {
    // Made on first use (thread-safe static initialisation) and deliberately leaked, so that
    // threads still running at exit never lock a destroyed mutex.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

namespace KavroSharedStore {

std::optional<foundation::KeyValueDomain> groupDefaults() {
    return foundation::groupDomain(QString::fromUtf8(config::appGroupIdentifier));
}

foundation::KeyValueDomain standardDefaults() {
    return foundation::privateDomain(foundation::mainBundleIdentifier());
}

std::optional<QByteArray> readData(const QString& key) {
    if (const auto group = groupDefaults()) {
        if (auto bytes = group->data(key)) {
            return bytes;
        }
    }
    return standardDefaults().data(key);
}

void writeData(const QByteArray& bytes, const QString& key) {
    if (const auto group = groupDefaults()) {
        group->setData(bytes, key);
    }
    standardDefaults().setData(bytes, key);
}

KavroWidgetSnapshot loadSnapshot() {
    const auto bytes = readData(QString::fromLatin1(snapshotKey));
    if (!bytes) {
        return KavroWidgetSnapshot::empty();
    }
    return decode(*bytes).value_or(KavroWidgetSnapshot::empty());
}

void writePendingDeepLink(const QString& route) {
    const QString trimmed = foundation::trimmed(route);
    if (trimmed.isEmpty()) {
        return;
    }
    const QByteArray bytes = trimmed.toUtf8();
    std::lock_guard guard(storeLock());
    writeData(bytes, QString::fromLatin1(pendingDeepLinkKey));
}

void writeRequestedFocusMinutes(qint64 minutes) {
    const qint64 clamped = std::clamp<qint64>(minutes, contract::minimumFocusMinutes,
                                              contract::maximumFocusMinutes);
    {
        std::lock_guard guard(storeLock());
        writeData(QByteArray::number(clamped), QString::fromLatin1(requestedFocusMinutesKey));
    }
    // The reload waits until the lock is free: the host may call back into the provider,
    // which takes the same lock.
    widgetkit::WidgetCenter::shared().reloadAllTimelines();
}

}  // namespace KavroSharedStore
}  // namespace kavro
