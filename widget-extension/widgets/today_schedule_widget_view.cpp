#include "widget-extension/widgets/today_schedule_widget_view.h"

#include "widget-extension/widgets/widget_style.h"

namespace kavro {

using namespace ui;
using namespace widget_style;

namespace {

// The start labels sit in a column of this width, so that every row's title starts at the
// same position.
constexpr double startLabelWidth = 40;

Element blockRow(const KavroWidgetScheduleItem& block) {
    return hstack(
        {
            text(block.timeLabel) |
                font(Font::caption2().monospacedDigit().weight(FontWeight::semibold)) |
                foregroundColor(timeAccent()) |
                frame(FixedFrame{.width = startLabelWidth, .alignment = Alignment::leading()}),
            text(block.title) | font(Font::caption().weight(FontWeight::medium)) |
                foregroundColor(primaryText()) | lineLimit(1),
            spacer(),
            text(minutesText(block.durationMinutes)) | font(Font::caption2()) |
                foregroundColor(secondaryText(0.68)),
        },
        VerticalAlignment::center, 8);
}

}  // namespace

Element KavroTodayScheduleWidgetView::body() const {
    const KavroWidgetSnapshot& snapshot = entry.snapshot;
    const bool english = snapshot.isEnglish;
    // The counter is the day's focus time, not the sum of the blocks' lengths.
    Element header = headerRow(
        QStringLiteral("calendar.badge.clock"),
        chosenKey(english, QStringLiteral("Today Schedule"), QStringLiteral("今日时间块")),
        timeAccent(), minutesText(snapshot.focusMinutesToday));
    if (snapshot.scheduledEventsToday.empty()) {
        return standardFrame(
            std::move(header),
            emptyStateBlock(chosenKey(english, QStringLiteral("No scheduled time blocks today"),
                                      QStringLiteral("今日暂未设置时间块排期"))));
    }
    return standardFrame(std::move(header),
                         rowList<KavroWidgetScheduleItem>(snapshot.scheduledEventsToday, blockRow));
}

}  // namespace kavro
