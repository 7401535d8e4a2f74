#include "share-extension/capture/pending_capture.h"

#include "platform/foundation/iso8601.h"
#include "platform/foundation/json_array.h"
#include "platform/foundation/trimming.h"
#include "platform/widgetkit/widget_center.h"
#include "shared/shared_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace kavro {

namespace {

using Destination = KavroExtensionPendingCapture::Destination;
using KavroSharedStore::ReadResult;
using KavroSharedStore::StoreResult;

const QString kId = QStringLiteral("id");
const QString kText = QStringLiteral("text");
const QString kDestination = QStringLiteral("destination");
const QString kCreatedAt = QStringLiteral("createdAt");

// The 36-character hyphenated form only: QUuid alone would also take braces.
std::optional<QUuid> parseUuid(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch()) {
        return std::nullopt;
    }
    return QUuid::fromString(text);
}

std::optional<KavroExtensionPendingCapture> decodeRecord(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(kId);
    const QJsonValue text = object.value(kText);
    const QJsonValue destination = object.value(kDestination);
    const QJsonValue createdAt = object.value(kCreatedAt);
    if (!id.isString() || !text.isString() || !destination.isString() || !createdAt.isString()) {
        return std::nullopt;
    }
    const auto uuid = parseUuid(id.toString());
    const auto target =
        KavroExtensionPendingCapture::destinationFromRawValue(destination.toString());
    const auto date = foundation::parseInternetDateTime(createdAt.toString());
    if (!uuid || !target || !date) {
        return std::nullopt;
    }
    return KavroExtensionPendingCapture{*uuid, text.toString(), *target, *date};
}

}  // namespace

QString limitedNote(const QString& text) {
    if (text.size() <= maxNoteLength) {
        return text;
    }
    // Cut where a character ends, never inside one: a surrogate pair or a base letter with its
    // marks stays whole.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    boundaries.setPosition(maxNoteLength - noteCutMarker().size());
    if (!boundaries.isAtBoundary()) {
        boundaries.toPreviousBoundary();
    }
    const qsizetype cut = std::max<qsizetype>(boundaries.position(), 0);
    return text.left(cut) + noteCutMarker();
}

const QString& noteCutMarker() {
    static const QString marker = QStringLiteral("\n[…]");
    return marker;
}

QString KavroExtensionPendingCapture::rawValue(Destination destination) {
    switch (destination) {
        case Destination::inbox:
            return QStringLiteral("inbox");
        case Destination::memory:
            return QStringLiteral("memory");
        case Destination::ask:
            return QStringLiteral("ask");
    }
    Q_UNREACHABLE();
}

std::optional<Destination> KavroExtensionPendingCapture::destinationFromRawValue(QStringView raw) {
    for (Destination destination : allDestinations()) {
        if (raw == rawValue(destination)) {
            return destination;
        }
    }
    return std::nullopt;
}

const std::vector<Destination>& KavroExtensionPendingCapture::allDestinations() {
    static const std::vector<Destination> all{Destination::inbox, Destination::memory,
                                              Destination::ask};
    return all;
}

std::optional<std::vector<KavroExtensionPendingCapture>> decodePendingCaptureQueue(
    const QByteArray& bytes) {
    return foundation::decodeJsonArray(bytes, decodeRecord);
}

std::vector<KavroExtensionPendingCapture> decodePendingCaptures(
    const std::optional<QByteArray>& bytes) {
    if (!bytes) {
        return {};
    }
    return decodePendingCaptureQueue(*bytes).value_or(std::vector<KavroExtensionPendingCapture>{});
}

std::optional<QByteArray> encodePendingCaptures(
    const std::vector<KavroExtensionPendingCapture>& queue) {
    QJsonArray array;
    for (const KavroExtensionPendingCapture& record : queue) {
        if (!record.createdAt.isValid()) {
            return std::nullopt;
        }
        QJsonObject object;
        object.insert(kId, record.id.toString(QUuid::WithoutBraces).toUpper());
        object.insert(kText, record.text);
        object.insert(kDestination, KavroExtensionPendingCapture::rawValue(record.destination));
        object.insert(kCreatedAt, foundation::formatInternetDateTime(record.createdAt));
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

StoreResult appendPendingCapture(KavroSharedStore::Edit& edit, const QString& text,
                                 Destination destination) {
    const QString key = QString::fromLatin1(KavroSharedStore::pendingCapturesKey);
    const ReadResult stored = edit.read(key);
    if (stored.unreadable()) {
        return stored.failure();
    }
    auto queue = stored.found() ? decodePendingCaptureQueue(stored.bytes) : std::nullopt;
    if (!queue) {
        // A queue that does not decode restarts empty, as before; its bytes are kept aside
        // first, so one bad record cannot take forty notes with it.
        if (StoreResult kept = edit.keepUndecodable(stored, key); !kept) {
            return kept;
        }
        queue.emplace();
    }

    // The stored form keeps whole seconds; the record in memory does too, so it reads back equal.
    QDateTime now = QDateTime::currentDateTimeUtc();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    queue->insert(queue->begin(), KavroExtensionPendingCapture{
                                      QUuid::createUuid(), limitedNote(text), destination, now});
    if (queue->size() > static_cast<size_t>(maxPendingCaptures)) {
        queue->resize(maxPendingCaptures);
    }

    const auto bytes = encodePendingCaptures(*queue);
    if (!bytes) {
        return StoreResult::success();  // nothing written: the stored value stays as it was
    }
    return edit.write(*bytes, key);
}

StoreResult enqueuePendingCapture(const QString& text, Destination destination) {
    const QString note = foundation::trimmed(text);
    if (note.isEmpty()) {
        return StoreResult::success();
    }
    return KavroSharedStore::edit(
        [&](KavroSharedStore::Edit& edit) { return appendPendingCapture(edit, note, destination); },
        true);
}

}  // namespace kavro
