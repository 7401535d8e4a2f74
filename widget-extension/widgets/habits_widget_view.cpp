#include "widget-extension/widgets/habits_widget_view.h"

#include "widget-extension/actions/widget_actions.h"
#include "widget-extension/widgets/widget_style.h"

#include <algorithm>

namespace kavro {

using namespace ui;
using namespace widget_style;

namespace {

Element habitRow(const KavroWidgetHabitPreview& habit) {
    const bool done = habit.isCompletedToday;
    Elements row{
        symbolImage(done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle")) |
            foregroundColor(done ? doneAccent() : secondaryText(0.7)) | font(Font::subheadline()),
        text(habit.title) | font(Font::caption().weight(FontWeight::medium)) |
            foregroundColor(primaryText()) | lineLimit(1) | strikethrough(done),
        spacer(),
    };
    if (habit.streak > 0) {
        row.push_back(
            keptWhole(text(LocalizedText{QStringLiteral("🔥%lld"), {number(habit.streak)}}) |
                      font(Font::caption2().weight(FontWeight::semibold)) |
                      foregroundColor(priorityAccent())));
    }
    return hstack(std::move(row), VerticalAlignment::center, 8) |
           intentButton(ToggleWidgetHabitIntent(habit.id));
}

}  // namespace

Element KavroHabitsWidgetView::body() const {
    const KavroWidgetSnapshot& snapshot = entry.snapshot;
    const bool english = snapshot.isEnglish;
    // Counted over the whole list, not only the rows shown.
    const auto done = std::count_if(snapshot.habitsSummary.begin(), snapshot.habitsSummary.end(),
                                    [](const auto& habit) { return habit.isCompletedToday; });
    Element header = headerRow(
        QStringLiteral("flame.fill"),
        chosenKey(english,
                  family == widgetkit::WidgetFamily::systemSmall ? QStringLiteral("Habits")
                                                                 : QStringLiteral("Daily Habits"),
                  QStringLiteral("习惯打卡")),
        priorityAccent(),
        LocalizedText{QStringLiteral("%lld/%lld"),
                      {number(done), number(static_cast<qint64>(snapshot.habitsSummary.size()))}});
    if (snapshot.habitsSummary.empty()) {
        return standardFrame(
            std::move(header),
            emptyStateBlock(chosenKey(english, QStringLiteral("Add daily habits in Workspace"),
                                      QStringLiteral("前往工作台添加日常习惯"))));
    }
    return standardFrame(std::move(header),
                         rowList<KavroWidgetHabitPreview>(snapshot.habitsSummary, habitRow));
}

}  // namespace kavro
