#pragma once

#include "platform/appintents/app_intent.h"
#include "shared/shared_store.h"

#include <QString>
#include <functional>

namespace kavro {

// The common frame of the widget buttons: trims the identifier, does nothing at all for a
// blank one, runs `record` as one store edit (under storeLock, in one transaction), then asks
// the widgets to reload. Fails when the edit could not be stored; nothing was changed then.
[[nodiscard]] KavroSharedStore::StoreResult applyWidgetAction(
    const QString& id,
    KavroSharedStore::StoreResult (*record)(KavroSharedStore::Edit& edit, const QString& id));

// An intent's result for a store write: a write that failed fails the intent, which keeps the
// app from being opened without its request.
appintents::IntentResult intentResult(const KavroSharedStore::StoreResult& stored);

// Store edits, run inside KavroSharedStore::edit().
// Queues the task id once, then drops its rows from the snapshot and lowers the counts.
KavroSharedStore::StoreResult recordTaskCompletion(KavroSharedStore::Edit& edit, const QString& id);
// Queues the habit id (repeats kept), then flips the first row with that id.
KavroSharedStore::StoreResult recordHabitToggle(KavroSharedStore::Edit& edit, const QString& id);

class CompleteWidgetTaskIntent : public appintents::AppIntent {
  public:
    CompleteWidgetTaskIntent() = default;
    explicit CompleteWidgetTaskIntent(QString taskID) : taskID(std::move(taskID)) {}

    QString taskID;

    QString typeName() const override { return QStringLiteral("CompleteWidgetTaskIntent"); }
    QString title() const override { return QStringLiteral("完成 KAVRO 任务"); }
    std::optional<appintents::IntentParameter> parameter() const override {
        return appintents::IntentParameter{QStringLiteral("任务标识"), taskID};
    }
    void setParameterValue(const QString& value) override { taskID = value; }
    appintents::ExecutionContext executionContext() const override {
        return appintents::ExecutionContext::mainActor;
    }
    appintents::IntentResult perform() override;
};

class ToggleWidgetHabitIntent : public appintents::AppIntent {
  public:
    ToggleWidgetHabitIntent() = default;
    explicit ToggleWidgetHabitIntent(QString habitID) : habitID(std::move(habitID)) {}

    QString habitID;

    QString typeName() const override { return QStringLiteral("ToggleWidgetHabitIntent"); }
    QString title() const override { return QStringLiteral("习惯打卡"); }
    std::optional<appintents::IntentParameter> parameter() const override {
        return appintents::IntentParameter{QStringLiteral("习惯 ID"), habitID};
    }
    void setParameterValue(const QString& value) override { habitID = value; }
    appintents::IntentResult perform() override;
};

}  // namespace kavro
