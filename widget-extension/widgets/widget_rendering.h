#pragma once

#include "platform/ui/element.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/layout.h"
#include "platform/widgetkit/widget_family.h"
#include "widget-extension/timeline/snapshot_timeline_provider.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <optional>

// From a timeline entry to what a placed widget shows and what a tap on it does: the entry
// point for the render and tap commands and for the desktop widget host.
namespace kavro {

enum class KavroWidgetKind { tasks, schedule, habits };

// The kind string: the bundle identifier prefix followed by ".widget.tasks", ".widget.schedule"
// or ".widget.habits".
QString widgetKindIdentifier(KavroWidgetKind kind);
// "tasks", "schedule", "habits".
QString widgetKindShortName(KavroWidgetKind kind);
// Accepts the kind string or the short name.
std::optional<KavroWidgetKind> widgetKindFromName(const QString& name);

// What the widget's declaration renders for an entry: the widget's view, card attached.
ui::Element widgetContent(KavroWidgetKind kind, widgetkit::WidgetFamily family,
                          const KavroWidgetEntry& entry);

// Lays out content at the family's size, inside the host's content margins.
ui::LayoutTree layoutWidget(const ui::Element& content, widgetkit::WidgetFamily family);
ui::LayoutTree layoutWidget(KavroWidgetKind kind, widgetkit::WidgetFamily family,
                            const KavroWidgetEntry& entry);

struct RenderedWidget {
    ui::LayoutTree tree;  // frames in points; the image is `scale` times larger
    QImage image;
};

// Builds, lays out and paints one widget. Needs a QGuiApplication (the offscreen platform is
// enough).
RenderedWidget renderWidget(KavroWidgetKind kind, widgetkit::WidgetFamily family,
                            const KavroWidgetEntry& entry, double scale = 2.0);

// What a tap at `point` (in points, from the widget's top-left corner) lands on: an intent
// button (its intent target), a link (its URL), else the widget URL, else nothing (the host
// then opens the app at its default place).
ui::HitTarget hitTestWidget(KavroWidgetKind kind, widgetkit::WidgetFamily family,
                            const KavroWidgetEntry& entry, QPointF point);

}  // namespace kavro
