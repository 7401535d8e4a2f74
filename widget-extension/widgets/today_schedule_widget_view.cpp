#include "widget-extension/widgets/today_schedule_widget_view.h"

#include "platform/ui/layout.h"
#include "widget-extension/widgets/widget_style.h"

#include <algorithm>
#include <cmath>

namespace kavro {

using namespace ui;
using namespace widget_style;

namespace {

// The start labels sit in one column, so that every row's title starts at the same position.
// In the medium widget the column is 40 wide and grows to its widest label, so that "10:00 AM"
// or "上午 10:00" stays whole; the small widget's column hugs its widest label, since 40
// points and the length would leave a title one or two characters. Past its widest, a label
// shrinks a little and is then cut.
constexpr double mediumStartColumn = 40;
constexpr double widestMediumStartColumn = 96;
constexpr double widestSmallStartColumn = 52;

Element startLabel(const QString& label) {
    return text(label) | font(Font::caption2().monospacedDigit().weight(FontWeight::semibold)) |
           foregroundColor(timeAccent());
}

double startColumnWidth(const std::vector<KavroWidgetScheduleItem>& blocks, bool small) {
    double widest = 0;
    for (std::size_t i = 0; i < blocks.size() && i < 3; ++i)
        widest = std::max(widest, idealSize(startLabel(blocks[i].timeLabel)).width());
    if (small) return std::min(std::ceil(widest), widestSmallStartColumn);
    return std::clamp(std::ceil(widest), mediumStartColumn, widestMediumStartColumn);
}

Element blockRow(const KavroWidgetScheduleItem& block, double startColumn, bool small) {
    Elements row{
        keptWhole(startLabel(block.timeLabel)) |
            frame(FixedFrame{.width = startColumn, .alignment = Alignment::leading()}),
        text(block.title) | font(Font::caption().weight(FontWeight::medium)) |
            foregroundColor(primaryText()) | lineLimit(1),
    };
    // The space pushes the length to the trailing edge; without a length the title keeps it.
    if (!small) {
        row.push_back(spacer());
        row.push_back(keptWhole(text(minutesText(block.durationMinutes)) | font(Font::caption2()) |
                                foregroundColor(secondaryText(0.68))));
    }
    return hstack(std::move(row), VerticalAlignment::center, 8);
}

}  // namespace

Element KavroTodayScheduleWidgetView::body() const {
    const KavroWidgetSnapshot& snapshot = entry.snapshot;
    const bool english = snapshot.isEnglish;
    const bool small = family == widgetkit::WidgetFamily::systemSmall;
    // The counter is the day's focus time, not the sum of the blocks' lengths. The English
    // title is shortened in the small widget, where the full one would be cut.
    Element header = headerRow(
        QStringLiteral("calendar.badge.clock"),
        chosenKey(english, small ? QStringLiteral("Schedule") : QStringLiteral("Today Schedule"),
                  QStringLiteral("今日时间块")),
        timeAccent(), minutesText(snapshot.focusMinutesToday));
    if (snapshot.scheduledEventsToday.empty()) {
        return standardFrame(
            std::move(header),
            emptyStateBlock(chosenKey(english, QStringLiteral("No scheduled time blocks today"),
                                      QStringLiteral("今日暂未设置时间块排期"))));
    }
    const double startColumn = startColumnWidth(snapshot.scheduledEventsToday, small);
    return standardFrame(std::move(header),
                         rowList<KavroWidgetScheduleItem>(
                             snapshot.scheduledEventsToday,
                             [startColumn, small](const KavroWidgetScheduleItem& block) {
                                 return blockRow(block, startColumn, small);
                             }));
}

}  // namespace kavro
