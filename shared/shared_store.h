#pragma once

#include "platform/foundation/key_value_domain.h"
#include "shared/host_contract.h"
#include "shared/snapshot.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace kavro {

// Byte strings under fixed keys, shared with the host app through the application group's
// domain, with this process's private domain as fallback and mirror. Holds no state: the
// group domain is looked up and opened on every call.
//
// What our processes promise each other: every read-modify-write of a shared value runs in
// edit(), which holds storeLock (threads) and one write transaction on each domain it touches
// (processes), so no process of ours loses another's write. A read that fails is reported as
// unreadable, never taken as absent, and an edit that met one writes nothing.
namespace KavroSharedStore {

using foundation::ReadResult;
using foundation::StoreResult;

inline constexpr const char* snapshotKey = contract::snapshotKey;
inline constexpr const char* completedTaskIDsKey = contract::completedTaskIDsKey;
inline constexpr const char* toggledHabitIDsKey = contract::toggledHabitIDsKey;
inline constexpr const char* pendingDeepLinkKey = contract::pendingDeepLinkKey;
inline constexpr const char* requestedFocusMinutesKey = contract::requestedFocusMinutesKey;
inline constexpr const char* pendingCapturesKey = contract::pendingCapturesKey;

// A snapshot larger than this reads as unreadable (the widgets show their empty states):
// decoding and drawing one would cost seconds and hundreds of megabytes.
inline constexpr qint64 maxSnapshotBytes = 4 * 1024 * 1024;

// The group domain, or none while the group container does not exist.
std::optional<foundation::KeyValueDomain> groupDefaults();
// This process's own domain; always there.
foundation::KeyValueDomain standardDefaults();

// Group domain first; the private domain when the group is missing, cannot serve at all, or
// lacks the key. Unreadable when the group is there but busy past the wait.
ReadResult readData(const QString& key, qint64 maxBytes = foundation::anySize);
// Group domain when it exists, then always the private domain. Fails only when the value
// reached neither.
StoreResult writeData(const QByteArray& bytes, const QString& key);

// The reads and writes of one edit(). Reads see the shared copy: the group domain while it can
// serve (its private mirror may still hold requests the host app has consumed since), the
// private domain only when there is no usable group domain. Writes go to both.
class Edit {
  public:
    ReadResult read(const QString& key, qint64 maxBytes = foundation::anySize);
    // As read(), but a key the group domain lacks is looked for in the private domain too.
    ReadResult readWithFallback(const QString& key, qint64 maxBytes = foundation::anySize);
    StoreResult write(const QByteArray& bytes, const QString& key);
    // Keeps what a read found and could not decode under `key` + ".unreadable", before the
    // caller replaces it, so the host app or a person can still recover it.
    StoreResult keepUndecodable(const ReadResult& read, const QString& key);

  private:
    friend StoreResult editLocked(const std::function<StoreResult(Edit&)>&);
    Edit(foundation::KeyValueDomain::Transaction* group,
         foundation::KeyValueDomain::Transaction* mirror)
        : group_(group), mirror_(mirror) {}

    foundation::KeyValueDomain::Transaction* group_;   // none: no usable group domain
    foundation::KeyValueDomain::Transaction* mirror_;  // none: the private domain refused
    bool mirrorFailed_ = false;
};

// Runs `body` as one read-modify-write: takes storeLock, opens a write transaction on the group
// domain (when there is a usable one) and on the private domain, runs `body`, and commits when
// it succeeds. Then releases the lock and, when `reload` says so, asks the widgets to reload
// (whatever happened: they show what is stored). A failure of the private mirror alone, or a
// group domain that cannot serve at all, goes to the store's log; the result fails only when
// the edit reached neither domain, or the group was busy past the wait (nothing is written then:
// a later write to the group would lose what only the private domain holds).
StoreResult edit(const std::function<StoreResult(Edit&)>& body, bool reload);

// The stored snapshot, or KavroWidgetSnapshot::empty() when absent, unreadable, too large or
// not a snapshot. Callers hold storeLock() around it.
KavroWidgetSnapshot loadSnapshot();
// The stored snapshot's language flag, as loadSnapshot() gives it (Chinese when there is no
// usable snapshot). Takes storeLock itself; read afresh on every call, since the host app may
// switch languages at any time and tells no one.
bool loadIsEnglish();

// Leaves a route name (trimmed) for the host app; blank routes are ignored (success, no lock).
// No reload.
StoreResult writePendingDeepLink(const QString& route);
// Leaves a focus length, clamped to 5...180, then asks the widgets to reload.
StoreResult writeRequestedFocusMinutes(qint64 minutes);

}  // namespace KavroSharedStore

// The one lock of the process: made on first use, never destroyed, not recursive. It
// serialises every snapshot load and every read-modify-write of the store in this process.
std::mutex& storeLock();

}  // namespace kavro
