#include "widget-extension/actions/widget_actions.h"

#include "platform/foundation/json_array.h"
#include "platform/foundation/trimming.h"
#include "platform/widgetkit/widget_center.h"
#include "shared/shared_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace kavro {
namespace {

using KavroSharedStore::Edit;
using KavroSharedStore::ReadResult;
using KavroSharedStore::StoreResult;

// The ids of a queue as stored; none when the stored value is not a JSON array of strings.
std::optional<QStringList> decodeIdentifierQueue(const QByteArray& bytes) {
    const auto ids = foundation::decodeJsonArray(bytes, [](const QJsonValue& value) {
        return value.isString() ? std::optional(value.toString()) : std::nullopt;
    });
    if (!ids) {
        return std::nullopt;
    }
    return QStringList(ids->begin(), ids->end());
}

// Adds to a queue with `change` and writes it back. A queue that is absent or not a JSON array
// of strings restarts from an empty list, so it never blocks every later action; what was there
// is kept under the sibling key first. A queue that cannot be read stops the edit.
template <typename Change>
StoreResult editIdentifierQueue(Edit& edit, const char* key, Change change) {
    const QString name = QString::fromLatin1(key);
    const ReadResult stored = edit.read(name);
    if (stored.unreadable()) {
        return stored.failure();
    }
    std::optional<QStringList> queue =
        stored.found() ? decodeIdentifierQueue(stored.bytes) : std::nullopt;
    if (!queue) {
        if (StoreResult kept = edit.keepUndecodable(stored, name); !kept) {
            return kept;
        }
        queue.emplace();
    }
    change(*queue);
    // Written back even when unchanged: the write is what a later reader orders by.
    return edit.write(
        QJsonDocument(QJsonArray::fromStringList(*queue)).toJson(QJsonDocument::Compact), name);
}

// Edits the stored snapshot with `change`, which says whether it changed anything. A missing or
// undecodable snapshot is left alone: an action must not write a snapshot the host app did not
// publish. Members this version does not know survive the rewrite.
template <typename Change>
StoreResult editStoredSnapshot(Edit& edit, Change change) {
    const QString name = QString::fromLatin1(KavroSharedStore::snapshotKey);
    const ReadResult stored = edit.readWithFallback(name, KavroSharedStore::maxSnapshotBytes);
    if (stored.unreadable()) {
        return stored.failure();
    }
    auto snapshot = stored.found() ? decode(stored.bytes) : std::nullopt;
    if (!snapshot || !change(*snapshot)) {
        return StoreResult::success();
    }
    snapshot->updatedAt = QDateTime::currentDateTimeUtc();
    const auto bytes = encodeOver(stored.bytes, *snapshot);
    return bytes ? edit.write(*bytes, name) : StoreResult::success();
}

qint64 oneLessNotBelowZero(qint64 count) {
    return count <= 0 ? 0 : count - 1;
}

}  // namespace

appintents::IntentResult intentResult(const StoreResult& stored) {
    return stored ? appintents::IntentResult::result()
                  : appintents::IntentResult::failure(stored.message());
}

StoreResult applyWidgetAction(const QString& id,
                              StoreResult (*record)(Edit& edit, const QString& id)) {
    const QString trimmed = foundation::trimmed(id);
    if (trimmed.isEmpty()) {
        return StoreResult::success();
    }
    // Whatever the edit found, the widgets reload: the host app may have changed the store
    // since the entry on screen was made, and after a failure they show what is stored.
    return KavroSharedStore::edit([&](Edit& edit) { return record(edit, trimmed); }, true);
}

namespace {

// Identifiers compare under canonical equivalence: "é" as one code point or as "e" and a
// combining accent names one task.
bool sameIdentifier(const QString& a, const QString& b) {
    return a == b ||
           a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

}  // namespace

StoreResult recordTaskCompletion(Edit& edit, const QString& id) {
    // The queue first, in the same transaction: when it cannot be written, the snapshot is not
    // touched and the widget keeps showing the task.
    StoreResult queued =
        editIdentifierQueue(edit, KavroSharedStore::completedTaskIDsKey, [&](QStringList& queue) {
            if (std::none_of(queue.begin(), queue.end(),
                             [&](const QString& queued) { return sameIdentifier(queued, id); })) {
                queue << id;
            }
        });
    if (!queued) {
        return queued;
    }
    return editStoredSnapshot(edit, [&](KavroWidgetSnapshot& snapshot) {
        auto& tasks = snapshot.topTasks;
        const auto first =
            std::find_if(tasks.begin(), tasks.end(),
                         [&](const KavroWidgetTaskPreview& t) { return sameIdentifier(t.id, id); });
        if (first == tasks.end()) {
            return false;
        }
        const bool wasHighPriority = first->isHighPriority;
        std::erase_if(tasks,
                      [&](const KavroWidgetTaskPreview& t) { return sameIdentifier(t.id, id); });
        // One task was completed, however many rows carried its id.
        snapshot.activeCount = oneLessNotBelowZero(snapshot.activeCount);
        if (wasHighPriority) {
            snapshot.highPriorityCount = oneLessNotBelowZero(snapshot.highPriorityCount);
        }
        return true;
    });
}

StoreResult recordHabitToggle(Edit& edit, const QString& id) {
    StoreResult queued =
        editIdentifierQueue(edit, KavroSharedStore::toggledHabitIDsKey, [&](QStringList& queue) {
            queue << id;  // one element per toggle: the host app replays them in order
        });
    if (!queued) {
        return queued;
    }
    return editStoredSnapshot(edit, [&](KavroWidgetSnapshot& snapshot) {
        auto& habits = snapshot.habitsSummary;
        const auto row = std::find_if(
            habits.begin(), habits.end(),
            [&](const KavroWidgetHabitPreview& h) { return sameIdentifier(h.id, id); });
        if (row == habits.end()) {
            return false;
        }
        row->isCompletedToday = !row->isCompletedToday;
        return true;
    });
}

appintents::IntentResult CompleteWidgetTaskIntent::perform() {
    return intentResult(applyWidgetAction(taskID, recordTaskCompletion));
}

appintents::IntentResult ToggleWidgetHabitIntent::perform() {
    return intentResult(applyWidgetAction(habitID, recordHabitToggle));
}

}  // namespace kavro
