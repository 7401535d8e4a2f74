#pragma once

#include "platform/appintents/app_intent.h"
#include "platform/widgetkit/control.h"

namespace kavro {

// Launch intents leave a request for the host app in the store; the host app is opened after
// perform() because each of them opens the app when run. All run on the main actor.
class KavroLaunchIntent : public appintents::AppIntent {
  public:
    bool openAppWhenRun() const override { return true; }
    appintents::ExecutionContext executionContext() const override {
        return appintents::ExecutionContext::mainActor;
    }
};

class LaunchKavroFocusControlIntent : public KavroLaunchIntent {
  public:
    QString typeName() const override { return QStringLiteral("LaunchKavroFocusControlIntent"); }
    QString title() const override { return QStringLiteral("开启 KAVRO 25 分钟专注"); }
    appintents::IntentResult perform() override;
};

// Capture and ask bring the app to the foreground at once.
class KavroForegroundLaunchIntent : public KavroLaunchIntent {
  public:
    appintents::IntentModes supportedModes() const override {
        return appintents::IntentMode::foreground | appintents::IntentMode::immediate;
    }
};

class LaunchKavroCaptureIntent : public KavroForegroundLaunchIntent {
  public:
    QString typeName() const override { return QStringLiteral("LaunchKavroCaptureIntent"); }
    QString title() const override { return QStringLiteral("打开 KAVRO 快速捕获"); }
    appintents::IntentResult perform() override;
};

class LaunchKavroAskIntent : public KavroForegroundLaunchIntent {
  public:
    QString typeName() const override { return QStringLiteral("LaunchKavroAskIntent"); }
    QString title() const override { return QStringLiteral("打开 KAVRO AI 问询"); }
    appintents::IntentResult perform() override;
};

// The three controls.
struct KavroStartFocusControl {
    widgetkit::StaticControlConfiguration body() const;
};
struct KavroQuickCaptureControl {
    widgetkit::StaticControlConfiguration body() const;
};
struct KavroAskControl {
    widgetkit::StaticControlConfiguration body() const;
};

// The host app's desktop entry: "<bundleIdentifierPrefix>.desktop".
QString hostAppDesktopId();
// Brings up the host app through its desktop entry; silently nothing when it is not installed.
void openHostApp();

// Makes every intent of the widget extension known to the registry, so tapped buttons and
// controls can be rebuilt from their type name. Safe to call more than once.
void registerWidgetIntents();

}  // namespace kavro
