#include "widget-extension/widgets/widget_bundle.h"

#include "kavro_config.h"
#include "platform/ui/string_table.h"
#include "widget-extension/actions/launch_intents.h"
#include "widget-extension/widgets/habits_widget_view.h"
#include "widget-extension/widgets/tasks_widget_entry_view.h"
#include "widget-extension/widgets/today_schedule_widget_view.h"

namespace kavro {
namespace {

QString prefixed(const char* suffix) {
    return QString::fromUtf8(config::bundleIdentifierPrefix) + QLatin1String(suffix);
}

// Gallery texts are keys of the extension's string table; they exist in Chinese only.
QString galleryText(const char* key) {
    return ui::StringTable::widgetExtension().lookup({QString::fromUtf8(key), {}});
}

std::shared_ptr<const KavroSnapshotTimelineProvider> provider() {
    static const auto shared = std::make_shared<const KavroSnapshotTimelineProvider>();
    return shared;
}

const std::vector<widgetkit::WidgetFamily> smallAndMedium{widgetkit::WidgetFamily::systemSmall,
                                                          widgetkit::WidgetFamily::systemMedium};

}  // namespace

KavroTasksFocusWidget::KavroTasksFocusWidget() : kind(prefixed(".widget.tasks")) {}

KavroWidgetConfiguration KavroTasksFocusWidget::body() const {
    return KavroWidgetConfiguration::make(
               kind, provider(),
               // The card is attached here, not by the view.
               [](const KavroWidgetEntry& entry, widgetkit::WidgetFamily family) {
                   return KavroTasksWidgetEntryView{family, entry}.bodyWithCard();
               })
        .configurationDisplayName(galleryText("KAVRO 今日焦点"))
        .withDescription(
            galleryText("实时查看今日待办、专注累计，并直接在桌面交互式勾选完成任务。"))
        .withSupportedFamilies(smallAndMedium);
}

KavroWidgetConfiguration KavroTodayScheduleWidget::body() const {
    return KavroWidgetConfiguration::make(
               prefixed(".widget.schedule"), provider(),
               [](const KavroWidgetEntry& entry, widgetkit::WidgetFamily family) {
                   return KavroTodayScheduleWidgetView{entry, family}.body();
               })
        .configurationDisplayName(galleryText("今日日程时间块"))
        .withDescription(galleryText("集中展示今日 Time Blocking 时间块与即将到来的重点工作安排。"))
        .withSupportedFamilies(smallAndMedium);
}

KavroWidgetConfiguration KavroHabitsWidget::body() const {
    return KavroWidgetConfiguration::make(
               prefixed(".widget.habits"), provider(),
               [](const KavroWidgetEntry& entry, widgetkit::WidgetFamily family) {
                   return KavroHabitsWidgetView{entry, family}.body();
               })
        .configurationDisplayName(galleryText("日常习惯打卡"))
        .withDescription(galleryText("无需打开 App，在桌面直接勾选今日日常习惯并延续连续天数。"))
        .withSupportedFamilies(smallAndMedium);
}

std::vector<KavroBundleMember> KAVROWidgetBundle::body(widgetkit::PlatformVersion running) const {
    std::vector<KavroBundleMember> members{KavroTasksFocusWidget().body(),
                                           KavroTodayScheduleWidget().body(),
                                           KavroHabitsWidget().body()};
    if (running >= widgetkit::PlatformVersion{26, 0}) {
        members.emplace_back(KavroQuickCaptureControl().body());
        members.emplace_back(KavroAskControl().body());
        members.emplace_back(KavroStartFocusControl().body());
    }
    return members;
}

}  // namespace kavro
