#pragma once

#include "platform/appintents/app_intent.h"
#include "platform/ui/element.h"

#include <QString>
#include <functional>
#include <vector>

// The look all three widgets share: the card, the colours, the type, the rules for language
// and numbers, and the building blocks that recur.
namespace kavro {

// The dark card behind every widget: a gradient from dark navy at the top-leading corner to a
// lighter navy at the bottom-trailing corner, filling all it is offered.
struct KavroWidgetCardBackground {
    ui::Element body() const;
};

namespace widget_style {

// Every text is white or white at an opacity; accents are the standard colours.
ui::Color primaryText();
ui::Color secondaryText(double opacity);
ui::Color timeAccent();      // cyan: focus minutes, time labels, the schedule header
ui::Color priorityAccent();  // orange: high priority, the habits header, streaks
ui::Color doneAccent();      // green: all done, ticked habits

// The text of the snapshot's language: English when `isEnglish`, else Chinese.
QString chosen(bool isEnglish, const QString& english, const QString& chinese);
// The same choice, as a key of the widget extension's string table.
ui::LocalizedText chosenKey(bool isEnglish, const QString& english, const QString& chinese);

// A count or a number of minutes as stored: plain decimal, a minus sign when negative.
QString number(qint64 value);
// Minutes as the number followed by "m" (25 reads 25m), a key in both languages.
ui::LocalizedText minutesText(qint64 minutes);

// For a number with its unit or a time ("120m", "10:00 AM", "上午 10:00"): kept on one line,
// served before the texts beside it, and when even so its room is short, shrunk down to 0.8
// of its size; it never wraps inside the number.
ui::Element keptWhole(ui::Element number);

// The card as the widget's container background, centred: behind the content and the margins.
ui::Decorator cardFraming();

// A button that runs `intent` when tapped. The host rebuilds the intent from its type name and
// parameter; taking both from the intent itself lets the compiler check what a button runs.
ui::Decorator intentButton(const appintents::AppIntent& intent);

// The frame of the schedule and habits widgets: the header and then the rows (or the empty
// state) in a vertical stack, leading, 8 apart, padded by 14, on the card, tapping through
// to the workspace.
ui::Element standardFrame(ui::Element header, ui::Elements body);

// The widget's symbol and title in its accent colour, then, pushed to the trailing edge, the
// counter.
ui::Element headerRow(const QString& symbol, const ui::LocalizedText& title, ui::Color accent,
                      const ui::LocalizedText& counter);

// In place of an empty row list: the text halfway between the header and the bottom edge.
ui::Elements emptyStateBlock(const ui::LocalizedText& text);

// The first three rows in snapshot order, then room that may shrink to nothing, so that the
// rows sit at the top of their column.
template <typename Row>
ui::Elements rowList(const std::vector<Row>& rows,
                     const std::function<ui::Element(const Row&)>& makeRow) {
    constexpr std::size_t shownRows = 3;
    ui::Elements elements;
    for (std::size_t i = 0; i < rows.size() && i < shownRows; ++i)
        elements.push_back(makeRow(rows[i]));
    elements.push_back(ui::spacer(0));
    return elements;
}

}  // namespace widget_style
}  // namespace kavro
