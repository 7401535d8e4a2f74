#include "shared/snapshot.h"

#include "platform/foundation/iso8601.h"

#include <QCborValue>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <functional>

namespace kavro {
namespace {

// --- reading ----------------------------------------------------------------------------
// Each reader returns nothing on the first value that breaks the rules; the caller then
// drops the whole document.

std::optional<QString> readString(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<bool> readBool(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isBool()) {
        return std::nullopt;
    }
    return value.toBool();
}

// A JSON number with an integral value that fits a signed 64-bit integer. The parser keeps
// integer literals exactly when they fit; anything else arrives as a double.
std::optional<qint64> readInteger(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const QCborValue number = QCborValue::fromJsonValue(value);
    if (number.isInteger()) {
        return number.toInteger();
    }
    const double d = number.toDouble();
    // 2^63 is exactly representable; every double below it in magnitude fits.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(d) || std::trunc(d) != d || d < -limit || d >= limit) {
        return std::nullopt;
    }
    return static_cast<qint64>(d);
}

std::optional<QDateTime> readTimestamp(const QJsonObject& object, QLatin1StringView key) {
    const auto text = readString(object, key);
    if (!text) {
        return std::nullopt;
    }
    return foundation::parseInternetDateTime(*text);
}

std::optional<KavroWidgetTaskPreview> readTask(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    auto id = readString(o, QLatin1StringView("id"));
    auto title = readString(o, QLatin1StringView("title"));
    auto project = readString(o, QLatin1StringView("project"));
    auto dueText = readString(o, QLatin1StringView("dueText"));
    auto isHighPriority = readBool(o, QLatin1StringView("isHighPriority"));
    if (!id || !title || !project || !dueText || !isHighPriority) {
        return std::nullopt;
    }
    return KavroWidgetTaskPreview{*id, *title, *project, *dueText, *isHighPriority};
}

std::optional<KavroWidgetScheduleItem> readScheduleItem(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    auto id = readString(o, QLatin1StringView("id"));
    auto title = readString(o, QLatin1StringView("title"));
    auto timeLabel = readString(o, QLatin1StringView("timeLabel"));
    auto durationMinutes = readInteger(o, QLatin1StringView("durationMinutes"));
    auto project = readString(o, QLatin1StringView("project"));
    if (!id || !title || !timeLabel || !durationMinutes || !project) {
        return std::nullopt;
    }
    return KavroWidgetScheduleItem{*id, *title, *timeLabel, *durationMinutes, *project};
}

std::optional<KavroWidgetHabitPreview> readHabit(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    auto id = readString(o, QLatin1StringView("id"));
    auto title = readString(o, QLatin1StringView("title"));
    auto streak = readInteger(o, QLatin1StringView("streak"));
    auto isCompletedToday = readBool(o, QLatin1StringView("isCompletedToday"));
    if (!id || !title || !streak || !isCompletedToday) {
        return std::nullopt;
    }
    return KavroWidgetHabitPreview{*id, *title, *streak, *isCompletedToday};
}

// A list of rows; `optional` lists read absent or null as empty.
template <typename Row, typename Reader>
std::optional<std::vector<Row>> readRows(const QJsonObject& object, QLatin1StringView key,
                                         bool optional, Reader read) {
    const QJsonValue value = object.value(key);
    if (optional && (value.isUndefined() || value.isNull())) {
        return std::vector<Row>{};
    }
    if (!value.isArray()) {
        return std::nullopt;
    }
    std::vector<Row> rows;
    const QJsonArray array = value.toArray();
    rows.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& element : array) {
        auto row = read(element);
        if (!row) {
            return std::nullopt;
        }
        rows.push_back(std::move(*row));
    }
    return rows;
}

// --- writing ----------------------------------------------------------------------------

QJsonObject writeTask(const KavroWidgetTaskPreview& row) {
    return QJsonObject{{QStringLiteral("id"), row.id},
                       {QStringLiteral("title"), row.title},
                       {QStringLiteral("project"), row.project},
                       {QStringLiteral("dueText"), row.dueText},
                       {QStringLiteral("isHighPriority"), row.isHighPriority}};
}

QJsonObject writeScheduleItem(const KavroWidgetScheduleItem& row) {
    return QJsonObject{{QStringLiteral("id"), row.id},
                       {QStringLiteral("title"), row.title},
                       {QStringLiteral("timeLabel"), row.timeLabel},
                       {QStringLiteral("durationMinutes"), row.durationMinutes},
                       {QStringLiteral("project"), row.project}};
}

QJsonObject writeHabit(const KavroWidgetHabitPreview& row) {
    return QJsonObject{{QStringLiteral("id"), row.id},
                       {QStringLiteral("title"), row.title},
                       {QStringLiteral("streak"), row.streak},
                       {QStringLiteral("isCompletedToday"), row.isCompletedToday}};
}

template <typename Row, typename Writer>
QJsonArray writeRows(const std::vector<Row>& rows, Writer write) {
    QJsonArray array;
    for (const Row& row : rows) {
        array.append(write(row));
    }
    return array;
}

template <typename T>
void combine(std::size_t& seed, const T& value) {
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

void combine(std::size_t& seed, const QString& value) {
    combine(seed, static_cast<std::size_t>(qHash(value)));
}

}  // namespace

bool KavroWidgetSnapshot::operator==(const KavroWidgetSnapshot& other) const {
    // QDateTime's own equality compares instants, which is what "exactly" means here; the
    // explicit millisecond comparison keeps an invalid date from equalling a valid one.
    return updatedAt.isValid() == other.updatedAt.isValid() &&
           updatedAt.toMSecsSinceEpoch() == other.updatedAt.toMSecsSinceEpoch() &&
           isEnglish == other.isEnglish && activeCount == other.activeCount &&
           highPriorityCount == other.highPriorityCount &&
           focusMinutesToday == other.focusMinutesToday &&
           focusSessionsToday == other.focusSessionsToday && topTasks == other.topTasks &&
           scheduledEventsToday == other.scheduledEventsToday &&
           habitsSummary == other.habitsSummary;
}

KavroWidgetSnapshot KavroWidgetSnapshot::empty() {
    KavroWidgetSnapshot snapshot;
    snapshot.updatedAt = foundation::distantPast();
    return snapshot;
}

std::optional<QByteArray> encode(const KavroWidgetSnapshot& snapshot) {
    if (!snapshot.updatedAt.isValid()) {
        return std::nullopt;
    }
    const QJsonObject document{
        {QStringLiteral("updatedAt"), foundation::formatInternetDateTime(snapshot.updatedAt)},
        {QStringLiteral("isEnglish"), snapshot.isEnglish},
        {QStringLiteral("activeCount"), snapshot.activeCount},
        {QStringLiteral("highPriorityCount"), snapshot.highPriorityCount},
        {QStringLiteral("focusMinutesToday"), snapshot.focusMinutesToday},
        {QStringLiteral("focusSessionsToday"), snapshot.focusSessionsToday},
        {QStringLiteral("topTasks"), writeRows(snapshot.topTasks, writeTask)},
        {QStringLiteral("scheduledEventsToday"),
         writeRows(snapshot.scheduledEventsToday, writeScheduleItem)},
        {QStringLiteral("habitsSummary"), writeRows(snapshot.habitsSummary, writeHabit)},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

std::optional<KavroWidgetSnapshot> decode(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = document.object();
    auto updatedAt = readTimestamp(o, QLatin1StringView("updatedAt"));
    auto isEnglish = readBool(o, QLatin1StringView("isEnglish"));
    auto activeCount = readInteger(o, QLatin1StringView("activeCount"));
    auto highPriorityCount = readInteger(o, QLatin1StringView("highPriorityCount"));
    auto focusMinutesToday = readInteger(o, QLatin1StringView("focusMinutesToday"));
    auto focusSessionsToday = readInteger(o, QLatin1StringView("focusSessionsToday"));
    auto topTasks =
        readRows<KavroWidgetTaskPreview>(o, QLatin1StringView("topTasks"), false, readTask);
    auto scheduled = readRows<KavroWidgetScheduleItem>(
        o, QLatin1StringView("scheduledEventsToday"), true, readScheduleItem);
    auto habits =
        readRows<KavroWidgetHabitPreview>(o, QLatin1StringView("habitsSummary"), true, readHabit);
    if (!updatedAt || !isEnglish || !activeCount || !highPriorityCount || !focusMinutesToday ||
        !focusSessionsToday || !topTasks || !scheduled || !habits) {
        return std::nullopt;
    }
    return KavroWidgetSnapshot{*updatedAt,         *isEnglish,          *activeCount,
                               *highPriorityCount, *focusMinutesToday, *focusSessionsToday,
                               std::move(*topTasks), std::move(*scheduled), std::move(*habits)};
}

}  // namespace kavro

std::size_t std::hash<kavro::KavroWidgetTaskPreview>::operator()(
    const kavro::KavroWidgetTaskPreview& row) const noexcept {
    std::size_t seed = 0;
    kavro::combine(seed, row.id);
    kavro::combine(seed, row.title);
    kavro::combine(seed, row.project);
    kavro::combine(seed, row.dueText);
    kavro::combine(seed, row.isHighPriority);
    return seed;
}

std::size_t std::hash<kavro::KavroWidgetScheduleItem>::operator()(
    const kavro::KavroWidgetScheduleItem& row) const noexcept {
    std::size_t seed = 0;
    kavro::combine(seed, row.id);
    kavro::combine(seed, row.title);
    kavro::combine(seed, row.timeLabel);
    kavro::combine(seed, row.durationMinutes);
    kavro::combine(seed, row.project);
    return seed;
}

std::size_t std::hash<kavro::KavroWidgetHabitPreview>::operator()(
    const kavro::KavroWidgetHabitPreview& row) const noexcept {
    std::size_t seed = 0;
    kavro::combine(seed, row.id);
    kavro::combine(seed, row.title);
    kavro::combine(seed, row.streak);
    kavro::combine(seed, row.isCompletedToday);
    return seed;
}
