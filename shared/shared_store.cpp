/*
 * Reads and writes the values shared with the host app, over two key-value domains: the group's
 * and this process's private one. Plain reads go through readData(), which picks the domain;
 * changes go through edit(), which takes the process lock, lets editLocked() open both
 * transactions, hands the body an Edit and commits group before private. The small writers at the
 * end are edits with one write each. Trouble with the private copy alone is logged, while trouble
 * with the shared copy decides the result.
 */
#include "shared/shared_store.h"

#include "kavro_config.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/logging.h"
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

using foundation::KeyValueDomain;
using foundation::StoreError;

std::optional<KeyValueDomain> groupDefaults() {
    return foundation::groupDomain(QString::fromUtf8(config::appGroupIdentifier));
}

KeyValueDomain standardDefaults() {
    return foundation::privateDomain(foundation::mainBundleIdentifier());
}

ReadResult readData(const QString& key, qint64 maxBytes) {
    if (const auto group = groupDefaults()) {
        ReadResult shared = group->read(key, maxBytes);
        // Busy is returned as it is instead of falling back: the group's value exists but cannot
        // be seen now, and the private copy may be older. A missing key or any other failure goes
        // on to the private domain.
        if (shared.found() || (shared.unreadable() && shared.error == StoreError::busy)) {
            return shared;
        }
        if (shared.unreadable()) {
            qCWarning(storeLog) << "group domain unreadable, reading the private domain:"
                                << shared.message;
        }
    }
    return standardDefaults().read(key, maxBytes);
}

StoreResult writeData(const QByteArray& bytes, const QString& key) {
    return edit([&](Edit& edit) { return edit.write(bytes, key); }, false);
}

ReadResult Edit::read(const QString& key, qint64 maxBytes) {
    // With a group transaction, its answer is final here, even when the key is missing or the read
    // fails.
    if (group_ != nullptr) {
        return group_->read(key, maxBytes);
    }
    return mirror_->read(key, maxBytes);
}

ReadResult Edit::readWithFallback(const QString& key, qint64 maxBytes) {
    ReadResult result = read(key, maxBytes);
    // Only a key that is plainly missing leads to the private domain; a failed group read is
    // returned unchanged.
    if (group_ != nullptr && !result.found() && !result.unreadable()) {
        if (mirror_ == nullptr) {
            // Nobody can tell whether the refused domain holds the key. Answering "absent" would
            // let the caller start from nothing and overwrite a value it never saw.
            return ReadResult::unreadableBecause(StoreError::unusable,
                                                 QStringLiteral("the private domain refused"));
        }
        return mirror_->read(key, maxBytes);
    }
    return result;
}

StoreResult Edit::write(const QByteArray& bytes, const QString& key) {
    if (group_ != nullptr) {
        // A group failure ends the write before the mirror is touched.
        if (StoreResult written = group_->write(bytes, key); !written) {
            return written;
        }
    }
    if (mirror_ != nullptr && !mirrorFailed_) {
        StoreResult mirrored = mirror_->write(bytes, key);
        if (!mirrored) {
            // Without a group the private domain holds the only copy, so its failure is the
            // failure of the write.
            if (group_ == nullptr) {
                return mirrored;
            }
            // The shared copy is what counts; a half-written mirror is rolled back whole.
            qCWarning(storeLog) << "private mirror not written:" << mirrored.message();
            // From here on, later writes of this edit skip the mirror and editLocked() does not
            // commit it, so it never receives just some of the edit's writes.
            mirrorFailed_ = true;
        }
    }
    return StoreResult::success();
}

StoreResult Edit::keepUndecodable(const ReadResult& read, const QString& key) {
    // Only these two outcomes carry bytes worth keeping; for the rest there is nothing to save and
    // that counts as success. Each key has a single ".unreadable" slot.
    if (read.status != ReadResult::Status::found && read.status != ReadResult::Status::notData) {
        return StoreResult::success();
    }
    qCWarning(storeLog) << "kept a value that does not decode under" << key + ".unreadable";
    return write(read.bytes, key + QStringLiteral(".unreadable"));
}

// The edit itself; the caller holds storeLock.
StoreResult editLocked(const std::function<StoreResult(Edit&)>& body) {
    // Group before private, in every process: two edits never wait for each other's second
    // lock while holding their first.
    std::optional<KeyValueDomain::Transaction> group;
    if (const auto domain = groupDefaults()) {
        group = domain->begin();
        if (!group->began()) {
            // Busy is temporary and ends the edit; a group that cannot serve is dropped instead,
            // and the edit goes on as if there were none.
            if (group->began().error() == StoreError::busy) {
                return group->began();
            }
            qCWarning(storeLog) << "group domain cannot serve, keeping to the private domain:"
                                << group->began().message();
            group.reset();
        }
    }
    std::optional<KeyValueDomain::Transaction> mirror = standardDefaults().begin();
    if (!mirror->began()) {
        if (!group) {
            return mirror->began();
        }
        qCWarning(storeLog) << "private mirror not written:" << mirror->began().message();
        mirror.reset();
    }

    // Edit points into the two optionals above, so the body must not keep it beyond its own call.
    // At least one pointer is set by now.
    Edit edit(group ? &*group : nullptr, mirror ? &*mirror : nullptr);
    if (StoreResult result = body(edit); !result) {
        // Leaves with neither transaction committed.
        return result;
    }
    // The shared copy first: once it is in, the mirror only follows it.
    if (group) {
        if (StoreResult committed = group->commit(); !committed) {
            // Returning here keeps the mirror from getting ahead of the shared copy.
            return committed;
        }
    }
    if (mirror && !edit.mirrorFailed_) {
        if (StoreResult committed = mirror->commit(); !committed) {
            if (!group) {
                return committed;
            }
            qCWarning(storeLog) << "private mirror not written:" << committed.message();
        }
    }
    return StoreResult::success();
}

StoreResult edit(const std::function<StoreResult(Edit&)>& body, bool reload) {
    StoreResult result = [&] {
        // The lock is not recursive, so a body must not call edit(), loadIsEnglish() or the
        // writers below: that would deadlock.
        std::lock_guard guard(storeLock());
        return editLocked(body);
    }();
    if (!result) {
        qCWarning(storeLog) << "edit not stored:" << result.message();
    }
    // The lock is free by now: the reload can come straight back into the provider, which
    // takes it.
    if (reload) {
        widgetkit::WidgetCenter::shared().reloadAllTimelines();
    }
    return result;
}

KavroWidgetSnapshot loadSnapshot() {
    const ReadResult read = readData(QString::fromLatin1(snapshotKey), maxSnapshotBytes);
    if (read.unreadable()) {
        qCWarning(storeLog) << "snapshot unreadable:" << read.message;
    }
    if (!read.found()) {
        return KavroWidgetSnapshot::empty();
    }
    // Bytes that do not decode give the empty snapshot without a log line, unlike an unreadable
    // value.
    return decode(read.bytes).value_or(KavroWidgetSnapshot::empty());
}

bool loadIsEnglish() {
    std::lock_guard lock(storeLock());
    return loadSnapshot().isEnglish;
}

StoreResult writePendingDeepLink(const QString& route) {
    const QString trimmed = foundation::trimmed(route);
    if (trimmed.isEmpty()) {
        return StoreResult::success();
    }
    const QByteArray bytes = trimmed.toUtf8();
    return edit(
        [&](Edit& edit) { return edit.write(bytes, QString::fromLatin1(pendingDeepLinkKey)); },
        false);
}

StoreResult writeRequestedFocusMinutes(qint64 minutes) {
    // 3 becomes 5 and 500 becomes 180; the result is stored as decimal text, such as "180".
    const qint64 clamped =
        std::clamp<qint64>(minutes, contract::minimumFocusMinutes, contract::maximumFocusMinutes);
    const QByteArray bytes = QByteArray::number(clamped);
    return edit(
        [&](Edit& edit) {
            return edit.write(bytes, QString::fromLatin1(requestedFocusMinutesKey));
        },
        true);
}

}  // namespace KavroSharedStore
}  // namespace kavro
