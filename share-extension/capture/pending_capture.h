#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>

#include <vector>
#include "shared/shared_store.h"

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

// The longest note a capture holds, in UTF-16 code units. Longer notes are cut where a
// character ends and marked with noteCutMarker(): forty of them still make a queue of a few
// megabytes at most, which every later capture reads and writes whole.
inline constexpr qsizetype maxNoteLength = 50000;
const QString& noteCutMarker();
// `text` when it fits maxNoteLength; otherwise its beginning, cut at a character boundary, and
// the marker, maxNoteLength in all.
QString limitedNote(const QString& text);

// Trims `text`; a blank note is dropped without touching the store or asking for a reload
// (success). Otherwise the note goes to the front of the stored queue as one store edit, and the
// widgets are asked to reload. Fails when the note could not be stored. Main thread.
[[nodiscard]] KavroSharedStore::StoreResult enqueuePendingCapture(
    const QString& text, KavroExtensionPendingCapture::Destination destination);

// The read-modify-write of enqueuePendingCapture, inside its edit. `text` is trimmed and not
// empty.
KavroSharedStore::StoreResult appendPendingCapture(
    KavroSharedStore::Edit& edit, const QString& text,
    KavroExtensionPendingCapture::Destination destination);

// All or nothing: bytes that are not a JSON array, or any element that lacks a member, has a
// member of the wrong type, an unknown destination or a malformed id or date give none.
// Unknown members are ignored.
std::optional<std::vector<KavroExtensionPendingCapture>> decodePendingCaptureQueue(
    const QByteArray& bytes);
// The same with the empty queue for absent and undecodable bytes.
std::vector<KavroExtensionPendingCapture> decodePendingCaptures(
    const std::optional<QByteArray>& bytes);

// Compact JSON array, newest first. Nothing when a record cannot be written (a date that is not
// a valid instant), so the caller leaves the stored value as it was.
std::optional<QByteArray> encodePendingCaptures(
    const std::vector<KavroExtensionPendingCapture>& queue);

}  // namespace kavro
