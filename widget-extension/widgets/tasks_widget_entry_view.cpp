#include "widget-extension/widgets/tasks_widget_entry_view.h"

#include "shared/deep_links.h"
#include "shared/host_contract.h"
#include "widget-extension/actions/widget_actions.h"
#include "widget-extension/widgets/widget_style.h"

#include <QUrl>

namespace kavro {

using namespace ui;
using namespace widget_style;

namespace {

Color brandIconColor() {
    return Color::rgb(0.56, 0.68, 1.0);
}
Color askChipColor() {
    return Color::rgb(0.36, 0.45, 0.98);
}

QUrl fixedURL(const char* url) {
    return QUrl(QString::fromUtf8(url));
}

LocalizedText productWord() {
    return {QStringLiteral("KAVRO"), {}};
}
LocalizedText openCount(qint64 count) {
    return {QStringLiteral("%lld"), {number(count)}};
}

Element brandSymbol() {
    return symbolImage(QStringLiteral("brain.head.profile")) |
           font(Font::system(13, FontWeight::semibold)) | foregroundColor(brandIconColor());
}

// --- Small ------------------------------------------------------------------------------

Element focusChip(qint64 minutes) {
    return keptWhole(text(minutesText(minutes)) |
                     font(Font::system(10.5, FontWeight::semibold, FontDesign::rounded))) |
           padding(Edge::horizontalEdges, 6) | padding(Edge::verticalEdges, 2) |
           background(capsule(CornerStyle::continuous) | fill(Color::white().opacity(0.12))) |
           foregroundColor(secondaryText(0.88)) | layoutPriority(1);
}

Element firstTaskBlock(const KavroWidgetTaskPreview& task) {
    return vstack(
        {
            hstack({circle() | fill(task.isHighPriority ? priorityAccent() : timeAccent()) |
                        frame(FixedFrame{6, 6}),
                    text(task.title) | font(Font::system(11.5, FontWeight::semibold)) |
                        foregroundColor(primaryText()) | lineLimit(2)},
                   VerticalAlignment::center, 4),
            text(task.dueText) | font(Font::system(10)) | foregroundColor(secondaryText(0.62)) |
                lineLimit(1),
        },
        HorizontalAlignment::leading, 2);
}

Element smallLayout(const KavroWidgetSnapshot& snapshot) {
    const bool english = snapshot.isEnglish;
    Element last = snapshot.topTasks.empty()
                       ? text(chosen(english, QStringLiteral("All caught up today"),
                                     QStringLiteral("今日清单已清空"))) |
                             font(Font::system(11.5, FontWeight::medium)) |
                             foregroundColor(doneAccent().opacity(0.9))
                       : firstTaskBlock(snapshot.topTasks.front());
    return vstack(
               {
                   hstack({brandSymbol(),
                           text(productWord()) | font(Font::system(12, FontWeight::bold)) |
                               foregroundColor(secondaryText(0.92)),
                           spacer(), focusChip(snapshot.focusMinutesToday)},
                          VerticalAlignment::center, 6),
                   hstack({keptWhole(text(openCount(snapshot.activeCount)) |
                                     font(Font::system(32, FontWeight::bold, FontDesign::rounded)) |
                                     foregroundColor(primaryText())),
                           text(chosen(english, QStringLiteral("open"), QStringLiteral("项待办"))) |
                               font(Font::system(12, FontWeight::medium)) |
                               foregroundColor(secondaryText(0.72))},
                          VerticalAlignment::firstTextBaseline, 5),
                   spacer(0),
                   std::move(last),
               },
               HorizontalAlignment::leading, 8) |
           padding(2) | widgetURL(fixedURL(contract::workspaceURL));
}

// --- Medium -----------------------------------------------------------------------------

Element askChip(bool english) {
    return label(QStringLiteral("sparkles"),
                 text(chosen(english, QStringLiteral("Ask"), QStringLiteral("问询")))) |
           font(Font::system(10.5, FontWeight::semibold)) | padding(Edge::horizontalEdges, 8) |
           padding(Edge::verticalEdges, 5) |
           background(capsule(CornerStyle::continuous) | fill(askChipColor())) |
           foregroundColor(primaryText()) | link(fixedURL(contract::askURL));
}

Element captureButton() {
    return symbolImage(QStringLiteral("plus")) | font(Font::system(11, FontWeight::bold)) |
           padding(6) | background(circle() | fill(Color::white().opacity(0.14))) |
           foregroundColor(primaryText()) | link(fixedURL(contract::captureURL));
}

Element summaryColumn(const KavroWidgetSnapshot& snapshot) {
    const bool english = snapshot.isEnglish;
    Elements focusLine{
        keptWhole(label(QStringLiteral("timer"), text(minutesText(snapshot.focusMinutesToday))) |
                  font(Font::system(10.5, FontWeight::semibold)) |
                  foregroundColor(timeAccent().opacity(0.95)))};
    if (snapshot.highPriorityCount > 0) {
        focusLine.push_back(keptWhole(
            text(LocalizedText{QStringLiteral("· %lldP1"), {number(snapshot.highPriorityCount)}}) |
            font(Font::system(10.5, FontWeight::bold)) | foregroundColor(priorityAccent())));
    }
    return vstack(
               {
                   hstack({brandSymbol(), text(productWord()) |
                                              font(Font::system(12, FontWeight::bold)) |
                                              foregroundColor(primaryText())},
                          VerticalAlignment::center, 5),
                   hstack({keptWhole(text(openCount(snapshot.activeCount)) |
                                     font(Font::system(28, FontWeight::bold, FontDesign::rounded)) |
                                     foregroundColor(primaryText())),
                           text(chosen(english, QStringLiteral("open"), QStringLiteral("待办"))) |
                               font(Font::system(11)) | foregroundColor(secondaryText(0.7))},
                          VerticalAlignment::firstTextBaseline, 4),
                   hstack(std::move(focusLine), VerticalAlignment::center, 5),
                   spacer(2),
                   hstack({askChip(english), captureButton()}, VerticalAlignment::center, 6),
               },
               HorizontalAlignment::leading, 6) |
           frame(FixedFrame{.width = 112, .alignment = Alignment::leading()});
}

Element taskRow(const KavroWidgetTaskPreview& task) {
    Elements row{symbolImage(QStringLiteral("circle")) |
                 font(Font::system(14, FontWeight::semibold)) |
                 foregroundColor(task.isHighPriority ? priorityAccent() : secondaryText(0.65)) |
                 intentButton(CompleteWidgetTaskIntent(task.id))};
    // A link the URL parser refuses is left out rather than opening something else.
    const QUrl url = taskURL(task.id);
    if (url.isValid()) {
        row.push_back(
            vstack(
                {text(task.title) | font(Font::system(11.5, FontWeight::semibold)) |
                     foregroundColor(primaryText()) | lineLimit(1),
                 text(LocalizedText{QStringLiteral("%@ · %@"), {task.project, task.dueText}}) |
                     font(Font::system(9.5)) | foregroundColor(secondaryText(0.62)) | lineLimit(1)},
                HorizontalAlignment::leading, 1) |
            frame(FlexibleFrame{.maxWidth = infinity, .alignment = Alignment::leading()}) |
            link(url));
    }
    return hstack(std::move(row), VerticalAlignment::center, 8);
}

Elements allDoneBlock(bool english) {
    return {
        spacer(),
        vstack({label(QStringLiteral("checkmark.seal.fill"),
                      text(chosen(english, QStringLiteral("All today's tasks complete"),
                                  QStringLiteral("今日任务已全部完成")))) |
                    font(Font::system(12.5, FontWeight::semibold)) | foregroundColor(doneAccent()),
                text(chosen(english, QStringLiteral("Tap + to capture or ask KAVRO AI."),
                            QStringLiteral("轻点左侧 + 快速记录灵感或发起 AI 问询。"))) |
                    font(Font::system(10.5)) | foregroundColor(secondaryText(0.68))},
               HorizontalAlignment::leading, 4),
        spacer(),
    };
}

Element taskColumn(const KavroWidgetSnapshot& snapshot) {
    Elements content = snapshot.topTasks.empty()
                           ? allDoneBlock(snapshot.isEnglish)
                           : rowList<KavroWidgetTaskPreview>(snapshot.topTasks, taskRow);
    return vstack(std::move(content), HorizontalAlignment::leading, 7) |
           frame(FlexibleFrame{.maxWidth = infinity, .alignment = Alignment::leading()});
}

Element mediumLayout(const KavroWidgetSnapshot& snapshot) {
    return hstack({summaryColumn(snapshot),
                   rectangle() | fill(Color::white().opacity(0.12)) | frame(FixedFrame{.width = 1}),
                   taskColumn(snapshot)},
                  VerticalAlignment::center, 12) |
           padding(Edge::verticalEdges, 2);
}

}  // namespace

Element KavroTasksWidgetEntryView::body() const {
    // The widget is declared small and medium only; anything else gets the roomier layout.
    if (family == widgetkit::WidgetFamily::systemSmall) return smallLayout(entry.snapshot);
    return mediumLayout(entry.snapshot);
}

Element KavroTasksWidgetEntryView::bodyWithCard() const {
    return body() | cardFraming();
}

}  // namespace kavro
