#include "hosts/widgets/host_texts.h"

#include "shared/shared_store.h"

#include <mutex>

namespace kavro::host {

bool desktopLocaleIsEnglish(const QProcessEnvironment& environment) {
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = environment.value(QString::fromLatin1(variable))
                                  .section(QLatin1Char(':'), 0, 0)
                                  .trimmed();
        if (value.isEmpty()) continue;
        return !value.startsWith(QLatin1String("zh"), Qt::CaseInsensitive);
    }
    return true;
}

bool hostIsEnglish(const QProcessEnvironment& environment) {
    std::optional<KavroWidgetSnapshot> snapshot;
    {
        std::lock_guard lock(storeLock());
        const foundation::ReadResult read = KavroSharedStore::readData(
            QString::fromUtf8(KavroSharedStore::snapshotKey), KavroSharedStore::maxSnapshotBytes);
        if (const auto bytes = read.value()) snapshot = decode(*bytes);
    }
    return snapshot ? snapshot->isEnglish : desktopLocaleIsEnglish(environment);
}

QString HostTexts::familyTitle(widgetkit::WidgetFamily family) const {
    return family == widgetkit::WidgetFamily::systemSmall ? small : medium;
}

QString HostTexts::addFamily(widgetkit::WidgetFamily family) const {
    return family == widgetkit::WidgetFamily::systemSmall ? addSmall : addMedium;
}

HostTexts hostTexts(bool english) {
    if (english) {
        return {
            .appName = QStringLiteral("KAVRO Widgets"),
            .widgetsHeading = QStringLiteral("Widgets"),
            .widgetsHint = QStringLiteral("Add a widget to your desktop. Drag a placed widget to "
                                          "move it; right-click it to remove it."),
            .controlsHeading = QStringLiteral("Controls"),
            .controlsHint = QStringLiteral(
                "Each control opens the app with a request waiting. They are also in the tray "
                "menu and the launcher's menu, and can be bound to a keyboard shortcut as "
                "\"kavro-widgets control focus\", \"capture\" or \"ask\"."),
            .autostart = QStringLiteral("Start KAVRO widgets when I log in"),
            .small = QStringLiteral("Small"),
            .medium = QStringLiteral("Medium"),
            .addSmall = QStringLiteral("Add small"),
            .addMedium = QStringLiteral("Add medium"),
            .removeWidget = QStringLiteral("Remove widget"),
            .widgetGallery = QStringLiteral("Widget gallery"),
            .quit = QStringLiteral("Quit"),
            .captureScreenText = QStringLiteral("Capture screen text"),
            .shareNotStarted = QStringLiteral("kavro-share could not be started"),
        };
    }
    return {
        .appName = QStringLiteral("KAVRO 桌面小组件"),
        .widgetsHeading = QStringLiteral("小组件"),
        .widgetsHint =
            QStringLiteral("把小组件添加到桌面。拖动已放置的小组件可移动它，右键点击可移除。"),
        .controlsHeading = QStringLiteral("控件"),
        .controlsHint = QStringLiteral(
            "每个控件都会打开 App，并留下一个等待处理的请求。它们也在托盘菜单和启动器菜单中，"
            "还可以绑定为键盘快捷键：\"kavro-widgets control focus\"、\"capture\" 或 \"ask\"。"),
        .autostart = QStringLiteral("登录时启动 KAVRO 桌面小组件"),
        .small = QStringLiteral("小"),
        .medium = QStringLiteral("中"),
        .addSmall = QStringLiteral("添加小尺寸"),
        .addMedium = QStringLiteral("添加中尺寸"),
        .removeWidget = QStringLiteral("移除小组件"),
        .widgetGallery = QStringLiteral("小组件库"),
        .quit = QStringLiteral("退出"),
        .captureScreenText = QStringLiteral("截屏识字"),
        .shareNotStarted = QStringLiteral("无法启动 kavro-share"),
    };
}

}  // namespace kavro::host
