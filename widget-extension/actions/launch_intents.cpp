#include "widget-extension/actions/launch_intents.h"

#include "kavro_config.h"
#include "platform/appintents/app_launcher.h"
#include "shared/host_contract.h"
#include "shared/shared_store.h"
#include "widget-extension/actions/widget_actions.h"

namespace kavro {
namespace {

QString kindWithSuffix(const char* suffix) {
    return QString::fromUtf8(config::bundleIdentifierPrefix) + QLatin1String(suffix);
}

}  // namespace

appintents::IntentResult LaunchKavroFocusControlIntent::perform() {
    // Minutes first: the host app reads the route as "go", so the length must already be there.
    if (auto minutes = KavroSharedStore::writeRequestedFocusMinutes(25); !minutes) {
        return intentResult(minutes);
    }
    return intentResult(
        KavroSharedStore::writePendingDeepLink(QString::fromLatin1(contract::focusRoute)));
}

appintents::IntentResult LaunchKavroCaptureIntent::perform() {
    return intentResult(
        KavroSharedStore::writePendingDeepLink(QString::fromLatin1(contract::captureRoute)));
}

appintents::IntentResult LaunchKavroAskIntent::perform() {
    return intentResult(
        KavroSharedStore::writePendingDeepLink(QString::fromLatin1(contract::askRoute)));
}

widgetkit::StaticControlConfiguration KavroStartFocusControl::body() const {
    return {kindWithSuffix(".control.focus"),
            QStringLiteral("开启深度专注"),
            QStringLiteral("一键进入 KAVRO 工作台专注计时与白噪音引擎。"),
            {QStringLiteral("专注 25m"), QStringLiteral("timer"),
             LaunchKavroFocusControlIntent().typeName()}};
}

widgetkit::StaticControlConfiguration KavroQuickCaptureControl::body() const {
    return {kindWithSuffix(".control.capture"),
            QStringLiteral("KAVRO 快速捕获"),
            QStringLiteral("从控制中心或锁屏按钮一键记录灵感至收集箱。"),
            {QStringLiteral("KAVRO 捕获"), QStringLiteral("plus.bubble.fill"),
             LaunchKavroCaptureIntent().typeName()}};
}

widgetkit::StaticControlConfiguration KavroAskControl::body() const {
    return {kindWithSuffix(".control.ask"),
            QStringLiteral("KAVRO AI 问询"),
            QStringLiteral("从控制中心或锁屏直接唤起 KAVRO 智能问询。"),
            {QStringLiteral("问询 KAVRO"), QStringLiteral("sparkles"),
             LaunchKavroAskIntent().typeName()}};
}

QString hostAppDesktopId() {
    return QString::fromUtf8(config::bundleIdentifierPrefix) + QStringLiteral(".desktop");
}

void openHostApp() {
    appintents::launchDesktopEntry(hostAppDesktopId());
}

void registerWidgetIntents() {
    auto& registry = appintents::IntentRegistry::shared();
    registry.add<CompleteWidgetTaskIntent>();
    registry.add<ToggleWidgetHabitIntent>();
    registry.add<LaunchKavroFocusControlIntent>();
    registry.add<LaunchKavroCaptureIntent>();
    registry.add<LaunchKavroAskIntent>();
}

}  // namespace kavro
