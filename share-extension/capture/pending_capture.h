#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>
#include <vector>

namespace kavro {

// A note left in the shared store for the host app to file. Plain value; its JSON form is the
// host app's contract (upper-case UUID, whole-second UTC date with "Z").
struct KavroExtensionPendingCapture {
    // Where the host app puts the note. The raw values are what the stored queue holds.
    enum class Destination { inbox, memory, ask };

    QUuid id;
    QString text;
    Destination destination = Destination::inbox;
    QDateTime createdAt;

    friend bool operator==(const KavroExtensionPendingCapture&,
                           const KavroExtensionPendingCapture&) = default;

    static QString rawValue(Destination destination);
    // Exact and case-sensitive: "Inbox" or " inbox" have no destination.
    static std::optional<Destination> destinationFromRawValue(QStringView rawValue);
    // Every destination, in declaration order (the picker's order).
    static const std::vector<Destination>& allDestinations();
};

inline constexpr int maxPendingCaptures = 40;

// Trims `text`; a blank note is dropped without touching the store or asking for a reload.
// Otherwise the note goes to the front of the stored queue under storeLock, and the widgets are
// asked to reload once the lock is released. Main thread.
void enqueuePendingCapture(const QString& text,
                           KavroExtensionPendingCapture::Destination destination);

// The locked read-modify-write of enqueuePendingCapture. `text` is trimmed and not empty; the
// caller holds storeLock().
void appendPendingCapture(const QString& text,
                          KavroExtensionPendingCapture::Destination destination);

// All or nothing: absent bytes, bytes that are not a JSON array, or any element that lacks a
// member, has a member of the wrong type, an unknown destination or a malformed id or date give
// an empty queue. Unknown members are ignored.
std::vector<KavroExtensionPendingCapture> decodePendingCaptures(
    const std::optional<QByteArray>& bytes);

// Compact JSON array, newest first. Nothing when a record cannot be written (a date that is not
// a valid instant), so the caller leaves the stored value as it was.
std::optional<QByteArray> encodePendingCaptures(
    const std::vector<KavroExtensionPendingCapture>& queue);

}  // namespace kavro
