#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace kavro {

struct KavroWidgetTaskPreview {
    QString id;
    QString title;
    QString project;
    QString dueText;
    bool isHighPriority = false;

    bool operator==(const KavroWidgetTaskPreview&) const = default;
};

struct KavroWidgetScheduleItem {
    QString id;
    QString title;
    QString timeLabel;
    qint64 durationMinutes = 0;
    QString project;

    bool operator==(const KavroWidgetScheduleItem&) const = default;
};

struct KavroWidgetHabitPreview {
    QString id;
    QString title;
    qint64 streak = 0;
    bool isCompletedToday = false;

    bool operator==(const KavroWidgetHabitPreview&) const = default;
};

// The host app's published summary of the user's day. The counts are independent of the
// lists: nothing here recomputes one from the other.
struct KavroWidgetSnapshot {
    QDateTime updatedAt;
    bool isEnglish = false;
    qint64 activeCount = 0;
    qint64 highPriorityCount = 0;
    qint64 focusMinutesToday = 0;
    qint64 focusSessionsToday = 0;
    std::vector<KavroWidgetTaskPreview> topTasks;
    std::vector<KavroWidgetScheduleItem> scheduledEventsToday;
    std::vector<KavroWidgetHabitPreview> habitsSummary;

    // Timestamps compare exactly (to the millisecond QDateTime keeps).
    bool operator==(const KavroWidgetSnapshot& other) const;

    // Stands for a store without a usable snapshot: updatedAt at the distant past, Chinese,
    // all counts 0, all lists empty.
    static KavroWidgetSnapshot empty();

    // The gallery preview content, made once per process on first use. Defined by the
    // widget extension, which is the only user.
    static const KavroWidgetSnapshot& sample();
};

// The JSON document, compact, every key written; nothing when encoding fails.
std::optional<QByteArray> encode(const KavroWidgetSnapshot& snapshot);

// Reads a document by the strict rules (required keys, 64-bit integers, literal booleans,
// whole-second zoned timestamps, unknown keys ignored); any failure makes the whole
// document unreadable. When `problem` is given it receives why a document was refused.
std::optional<KavroWidgetSnapshot> decode(const QByteArray& bytes, QString* problem = nullptr);

// Encodes `edited` over `original`, the document it was decoded from, so that what this
// version does not know survives a rewrite: members it does not read, in the document and in
// every row, stay as they were, in their order. Rows are matched to the original's by id, in
// order (an edit may drop rows and change them, not add or reorder them). Nothing when
// `original` is not a JSON object or encoding fails.
std::optional<QByteArray> encodeOver(const QByteArray& original, const KavroWidgetSnapshot& edited);

}  // namespace kavro

template <>
struct std::hash<kavro::KavroWidgetTaskPreview> {
    std::size_t operator()(const kavro::KavroWidgetTaskPreview& row) const noexcept;
};
template <>
struct std::hash<kavro::KavroWidgetScheduleItem> {
    std::size_t operator()(const kavro::KavroWidgetScheduleItem& row) const noexcept;
};
template <>
struct std::hash<kavro::KavroWidgetHabitPreview> {
    std::size_t operator()(const kavro::KavroWidgetHabitPreview& row) const noexcept;
};
