#include "widget-extension/widgets/widget_rendering.h"

#include "widget-extension/widgets/widget_bundle.h"

#include "kavro_config.h"
#include "platform/ui/render.h"
#include "widget-extension/widgets/habits_widget_view.h"
#include "widget-extension/widgets/tasks_widget_entry_view.h"
#include "widget-extension/widgets/today_schedule_widget_view.h"

#include <array>

namespace kavro {

namespace {

constexpr std::array allKinds{KavroWidgetKind::tasks, KavroWidgetKind::schedule,
                              KavroWidgetKind::habits};

}  // namespace

QString widgetKindShortName(KavroWidgetKind kind) {
    switch (kind) {
        case KavroWidgetKind::tasks:
            return QStringLiteral("tasks");
        case KavroWidgetKind::schedule:
            return QStringLiteral("schedule");
        case KavroWidgetKind::habits:
            return QStringLiteral("habits");
    }
    return {};
}

QString widgetKindIdentifier(KavroWidgetKind kind) {
    return QString::fromUtf8(config::bundleIdentifierPrefix) + QStringLiteral(".widget.") +
           widgetKindShortName(kind);
}

std::optional<KavroWidgetKind> widgetKindFromName(const QString& name) {
    for (const KavroWidgetKind kind : allKinds) {
        if (name == widgetKindIdentifier(kind) || name == widgetKindShortName(kind)) return kind;
    }
    return std::nullopt;
}

ui::Element widgetContent(KavroWidgetKind kind, widgetkit::WidgetFamily family,
                          const KavroWidgetEntry& entry) {
    // The declarations decide what each widget shows (and where its card comes from).
    switch (kind) {
        case KavroWidgetKind::tasks:
            return KavroTasksFocusWidget().body().content(entry, family);
        case KavroWidgetKind::schedule:
            return KavroTodayScheduleWidget().body().content(entry, family);
        case KavroWidgetKind::habits:
            return KavroHabitsWidget().body().content(entry, family);
    }
    return KavroTodayScheduleWidget().body().content(entry, family);
}

ui::LayoutTree layoutWidget(const ui::Element& content, widgetkit::WidgetFamily family) {
    return ui::layoutWidget(content, widgetkit::widgetSize(family), widgetkit::contentMargin);
}

ui::LayoutTree layoutWidget(KavroWidgetKind kind, widgetkit::WidgetFamily family,
                            const KavroWidgetEntry& entry) {
    return layoutWidget(widgetContent(kind, family, entry), family);
}

RenderedWidget renderWidget(KavroWidgetKind kind, widgetkit::WidgetFamily family,
                            const KavroWidgetEntry& entry, double scale) {
    RenderedWidget rendered;
    rendered.tree = layoutWidget(kind, family, entry);
    rendered.image = ui::render(rendered.tree, scale);
    return rendered;
}

ui::HitTarget hitTestWidget(KavroWidgetKind kind, widgetkit::WidgetFamily family,
                            const KavroWidgetEntry& entry, QPointF point) {
    return ui::hitTest(layoutWidget(kind, family, entry), point);
}

}  // namespace kavro
