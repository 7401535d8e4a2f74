#pragma once

#include "platform/ui/layout.h"
#include "platform/widgetkit/widget_family.h"
#include "widget-extension/timeline/snapshot_timeline_provider.h"
#include "widget-extension/widgets/widget_rendering.h"

#include <QStringList>
#include <vector>

namespace kavro::testing_support {

inline KavroWidgetEntry entryWith(KavroWidgetSnapshot snapshot) {
    return {QDateTime::currentDateTimeUtc(), std::move(snapshot)};
}

inline KavroWidgetSnapshot snapshotIn(bool english) {
    KavroWidgetSnapshot snapshot;
    snapshot.updatedAt = QDateTime::fromString(QStringLiteral("2025-03-10T08:00:00Z"), Qt::ISODate);
    snapshot.isEnglish = english;
    return snapshot;
}

inline std::vector<const ui::LaidOutNode*> texts(const ui::LayoutTree& tree) {
    return ui::findAll(tree.root, ui::NodeKind::text);
}

inline QStringList textStrings(const ui::LayoutTree& tree) {
    QStringList strings;
    for (const ui::LaidOutNode* node : texts(tree)) strings.push_back(node->text()->text);
    return strings;
}

// The first text node showing exactly `text`, or null.
inline const ui::LaidOutNode* findText(const ui::LayoutTree& tree, const QString& text) {
    for (const ui::LaidOutNode* node : texts(tree))
        if (node->text()->text == text) return node;
    return nullptr;
}

// The content area of a widget laid out by the standard frame: the margins and the 14-point
// padding taken off.
inline QRectF paddedContent(widgetkit::WidgetFamily family, double padding) {
    const QSizeF size = widgetkit::widgetSize(family);
    const double inset = widgetkit::contentMargin + padding;
    return {inset, inset, size.width() - 2 * inset, size.height() - 2 * inset};
}

inline constexpr widgetkit::WidgetFamily bothFamilies[] = {widgetkit::WidgetFamily::systemSmall,
                                                           widgetkit::WidgetFamily::systemMedium};

}  // namespace kavro::testing_support
