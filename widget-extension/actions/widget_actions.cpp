#include "widget-extension/actions/widget_actions.h"

#include "platform/foundation/trimming.h"
#include "platform/widgetkit/widget_center.h"
#include "shared/shared_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <mutex>

namespace kavro {
namespace {

// The queue as stored, or an empty list when it is absent or not a JSON array of strings: an
// unreadable queue restarts rather than blocking every later action.
QStringList readIdentifierQueue(const char* key) {
    const auto bytes = KavroSharedStore::readData(QString::fromLatin1(key));
    if (!bytes) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return {};
    }
    QStringList ids;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString()) {
            return {};
        }
        ids << value.toString();
    }
    return ids;
}

void writeIdentifierQueue(const QStringList& ids, const char* key) {
    KavroSharedStore::writeData(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(
                                    QJsonDocument::Compact),
                                QString::fromLatin1(key));
}

// The stored snapshot when there is a readable one. Unlike loadSnapshot() this never stands
// in the empty snapshot: an action must not write a snapshot the host app did not publish.
std::optional<KavroWidgetSnapshot> readStoredSnapshot() {
    const auto bytes = KavroSharedStore::readData(QString::fromLatin1(KavroSharedStore::snapshotKey));
    if (!bytes) {
        return std::nullopt;
    }
    return decode(*bytes);
}

void writeSnapshot(const KavroWidgetSnapshot& snapshot) {
    if (const auto bytes = encode(snapshot)) {
        KavroSharedStore::writeData(*bytes, QString::fromLatin1(KavroSharedStore::snapshotKey));
    }
}

qint64 oneLessNotBelowZero(qint64 count) {
    return count <= 0 ? 0 : count - 1;
}

}  // namespace

void applyWidgetAction(const QString& id, const std::function<void(const QString&)>& edit) {
    const QString trimmed = foundation::trimmed(id);
    if (trimmed.isEmpty()) {
        return;
    }
    {
        std::lock_guard guard(storeLock());
        edit(trimmed);
    }
    // Whatever the edit found, the widgets reload: the host app may have changed the store
    // since the entry on screen was made. The lock is free by now, because the reload can
    // come straight back into the provider, which takes it.
    widgetkit::WidgetCenter::shared().reloadAllTimelines();
}

void recordTaskCompletion(const QString& id) {
    QStringList queue = readIdentifierQueue(KavroSharedStore::completedTaskIDsKey);
    if (!queue.contains(id)) {
        queue << id;
    }
    // Written back even when unchanged, so a queue the host app removed from the group domain
    // is restored there from the private copy.
    writeIdentifierQueue(queue, KavroSharedStore::completedTaskIDsKey);

    auto snapshot = readStoredSnapshot();
    if (!snapshot) {
        return;
    }
    auto& tasks = snapshot->topTasks;
    const auto first = std::find_if(tasks.begin(), tasks.end(),
                                    [&](const KavroWidgetTaskPreview& t) { return t.id == id; });
    if (first == tasks.end()) {
        return;
    }
    const bool wasHighPriority = first->isHighPriority;
    std::erase_if(tasks, [&](const KavroWidgetTaskPreview& t) { return t.id == id; });
    // One task was completed, however many rows carried its id.
    snapshot->activeCount = oneLessNotBelowZero(snapshot->activeCount);
    if (wasHighPriority) {
        snapshot->highPriorityCount = oneLessNotBelowZero(snapshot->highPriorityCount);
    }
    snapshot->updatedAt = QDateTime::currentDateTimeUtc();
    writeSnapshot(*snapshot);
}

void recordHabitToggle(const QString& id) {
    QStringList queue = readIdentifierQueue(KavroSharedStore::toggledHabitIDsKey);
    queue << id;  // one element per toggle: the host app replays them in order
    writeIdentifierQueue(queue, KavroSharedStore::toggledHabitIDsKey);

    auto snapshot = readStoredSnapshot();
    if (!snapshot) {
        return;
    }
    auto& habits = snapshot->habitsSummary;
    const auto row = std::find_if(habits.begin(), habits.end(),
                                  [&](const KavroWidgetHabitPreview& h) { return h.id == id; });
    if (row == habits.end()) {
        return;
    }
    row->isCompletedToday = !row->isCompletedToday;
    snapshot->updatedAt = QDateTime::currentDateTimeUtc();
    writeSnapshot(*snapshot);
}

appintents::IntentResult CompleteWidgetTaskIntent::perform() {
    applyWidgetAction(taskID, recordTaskCompletion);
    return appintents::IntentResult::result();
}

appintents::IntentResult ToggleWidgetHabitIntent::perform() {
    applyWidgetAction(habitID, recordHabitToggle);
    return appintents::IntentResult::result();
}

}  // namespace kavro
