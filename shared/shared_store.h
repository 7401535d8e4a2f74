#pragma once

#include "platform/foundation/key_value_domain.h"
#include "shared/host_contract.h"
#include "shared/snapshot.h"

#include <QByteArray>
#include <QString>
#include <mutex>
#include <optional>

namespace kavro {

// Byte strings under fixed keys, shared with the host app through the application group's
// domain, with this process's private domain as fallback and mirror. Holds no state: the
// group domain is looked up and opened on every call.
namespace KavroSharedStore {

inline constexpr const char* snapshotKey = contract::snapshotKey;
inline constexpr const char* completedTaskIDsKey = contract::completedTaskIDsKey;
inline constexpr const char* toggledHabitIDsKey = contract::toggledHabitIDsKey;
inline constexpr const char* pendingDeepLinkKey = contract::pendingDeepLinkKey;
inline constexpr const char* requestedFocusMinutesKey = contract::requestedFocusMinutesKey;
inline constexpr const char* pendingCapturesKey = contract::pendingCapturesKey;

// The group domain, or none while the group container does not exist.
std::optional<foundation::KeyValueDomain> groupDefaults();
// This process's own domain; always there.
foundation::KeyValueDomain standardDefaults();

// Group domain first; the private domain when the group is missing or lacks the key.
std::optional<QByteArray> readData(const QString& key);
// Group domain when it exists, then always the private domain.
void writeData(const QByteArray& bytes, const QString& key);

// The stored snapshot, or KavroWidgetSnapshot::empty() when absent or unreadable.
// Callers hold storeLock() around it.
KavroWidgetSnapshot loadSnapshot();

// Leaves a route name (trimmed) for the host app; blank routes are ignored. No reload.
void writePendingDeepLink(const QString& route);
// Leaves a focus length, clamped to 5...180, then asks the widgets to reload.
void writeRequestedFocusMinutes(qint64 minutes);

}  // namespace KavroSharedStore

// The one lock of the process: made on first use, never destroyed, not recursive. It
// serialises every snapshot load and every read-modify-write of the store in this process.
std::mutex& storeLock();

}  // namespace kavro
