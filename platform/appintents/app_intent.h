#pragma once

#include <QFlags>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kavro::appintents {

// What perform() hands back. Our intents return no value and no dialog; like an intent that
// throws, one whose work could not be done says why, and the app is not opened after it.
struct IntentResult {
    std::optional<QString> error;

    static IntentResult result() { return {}; }
    static IntentResult failure(QString why) { return IntentResult{std::move(why)}; }
    bool ok() const { return !error; }
};

// Where perform() runs: on the main thread (the main actor) or on any thread.
enum class ExecutionContext { mainActor, anyThread };

// How the system may run the intent. An intent that says nothing gets the platform default.
enum class IntentMode { background = 0x1, foreground = 0x2, immediate = 0x4 };
Q_DECLARE_FLAGS(IntentModes, IntentMode)
Q_DECLARE_OPERATORS_FOR_FLAGS(IntentModes)

// A string parameter: its title as the system shows it, and its value.
struct IntentParameter {
    QString title;
    QString value;
};

// One app intent. Concrete intents are plain values; the registry rebuilds them from their
// type name and parameter, as the system does for a tapped button.
class AppIntent {
  public:
    virtual ~AppIntent() = default;

    virtual QString typeName() const = 0;
    virtual QString title() const = 0;
    virtual IntentResult perform() = 0;

    // The one string parameter, when the intent has one.
    virtual std::optional<IntentParameter> parameter() const { return std::nullopt; }
    virtual void setParameterValue(const QString&) {}

    virtual bool openAppWhenRun() const { return false; }
    // Empty: the platform default.
    virtual IntentModes supportedModes() const { return {}; }
    virtual ExecutionContext executionContext() const { return ExecutionContext::anyThread; }
};

// Rebuilds intents by type name. Each type registers a parameterless constructor, which leaves
// the parameter empty; the caller then sets the parameter it took from the tapped button.
class IntentRegistry {
  public:
    using Factory = std::function<std::unique_ptr<AppIntent>()>;

    static IntentRegistry& shared();

    void add(const QString& typeName, Factory factory);
    template <typename Intent>
    void add() {
        add(Intent().typeName(), [] { return std::make_unique<Intent>(); });
    }

    // The intent of that type with `parameter` set, or none for an unknown type.
    std::unique_ptr<AppIntent> make(const QString& typeName, const QString& parameter = {}) const;

  private:
    std::map<QString, Factory> factories_;
};

// Opens the host app after an intent that asks for it. Replaceable for tests; the product
// launches through the desktop entry (see app_launcher.h).
using AppOpener = std::function<void()>;

// Runs perform() on the thread the intent asks for, then opens the host app when the intent
// says so and its work was done, then calls `done` with the result on the main thread. Needs a
// running Qt application for main-actor intents and for `done`. Returns at once.
void runIntent(std::shared_ptr<AppIntent> intent, AppOpener openApp,
               std::function<void(const IntentResult&)> done = {});

// Runs perform() on the right thread and waits for it, then opens the app when asked and the
// work was done; for command-line use where nothing else is running.
IntentResult runIntentAndWait(AppIntent& intent, const AppOpener& openApp);

}  // namespace kavro::appintents
