#include "platform/ui/hit_test.h"
#include "widget-extension/widgets/today_schedule_widget_view.h"
#include "widget_test_support.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

using namespace testing_support;
using ui::NodeKind;
using widgetkit::WidgetFamily;

KavroWidgetScheduleItem block(const QString& id, const QString& title, const QString& time,
                              qint64 minutes) {
    return {id, title, time, minutes, QStringLiteral("project")};
}

ui::LayoutTree scheduleTree(const KavroWidgetSnapshot& snapshot, WidgetFamily family) {
    return layoutWidget(KavroWidgetKind::schedule, family, entryWith(snapshot));
}

KavroWidgetSnapshot fourBlocks(bool english) {
    KavroWidgetSnapshot snapshot = snapshotIn(english);
    snapshot.focusMinutesToday = 50;
    snapshot.scheduledEventsToday = {
        block("b1", "Planning review", "9:00", 60),
        block("b2", "Deep work", "10:30", 90),
        block("b3", "Lunch retro", "Tomorrow 13:00", 0),
        block("b4", "Fourth block", "15:00", 30),
    };
    return snapshot;
}

TEST(ScheduleWidget, EmptyInChineseShowsTheHeaderAndTheMessageHalfwayDown) {
    KavroWidgetSnapshot snapshot = KavroWidgetSnapshot::empty();
    snapshot.focusMinutesToday = 50;
    for (const WidgetFamily family : bothFamilies) {
        const ui::LayoutTree tree = scheduleTree(snapshot, family);
        EXPECT_EQ(textStrings(tree), (QStringList{"今日时间块", "50m", "今日暂未设置时间块排期"}));
        const ui::LaidOutNode* message = findText(tree, "今日暂未设置时间块排期");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text()->font, ui::Font::caption());
        EXPECT_EQ(message->text()->color, ui::Color::white().opacity(0.75));
        EXPECT_FALSE(message->text()->lineLimit.has_value());
        EXPECT_EQ(message->text()->key, QStringLiteral("今日暂未设置时间块排期"));

        // Two equal flexible spaces around it, between the header and the bottom edge.
        const auto spacers = ui::findAll(tree.root, NodeKind::spacer);
        ASSERT_EQ(spacers.size(), 3u);  // the header's, then the two around the message
        EXPECT_DOUBLE_EQ(spacers[1]->frame.height(), spacers[2]->frame.height());
        EXPECT_GT(spacers[1]->frame.height(), 10);
        EXPECT_DOUBLE_EQ(spacers[2]->frame.bottom(), paddedContent(family, 14).bottom());
        const ui::LaidOutNode* header = findText(tree, "今日时间块");
        const double above = message->frame.top() - header->frame.bottom();
        const double below = paddedContent(family, 14).bottom() - message->frame.bottom();
        EXPECT_NEAR(above, below, 8.0 + 1e-9) << "halfway, give or take one stack spacing";
    }
}

TEST(ScheduleWidget, FourBlocksShowTheFirstThreeInOrderWithLengthsAtTheTrailingEdge) {
    for (const WidgetFamily family : bothFamilies) {
        const ui::LayoutTree tree = scheduleTree(fourBlocks(true), family);
        EXPECT_EQ(textStrings(tree),
                  (QStringList{"Today Schedule", "50m", "9:00", "Planning review", "60m", "10:30",
                               "Deep work", "90m", "Tomorrow 13:00", "Lunch retro", "0m"}));
        const double trailing = paddedContent(family, 14).right();
        for (const char* length : {"60m", "90m", "0m"})
            EXPECT_DOUBLE_EQ(findText(tree, length)->frame.right(), trailing) << length;
        EXPECT_DOUBLE_EQ(findText(tree, "50m")->frame.right(), trailing);
        // Rows sit at the top, one below the other, 8 apart; the room below stays empty.
        const double firstRow = findText(tree, "Planning review")->frame.top();
        EXPECT_LT(firstRow, findText(tree, "Deep work")->frame.top());
        EXPECT_LT(findText(tree, "Lunch retro")->frame.bottom(),
                  paddedContent(family, 14).bottom() - 20);
    }
}

TEST(ScheduleWidget, TitlesOfAllRowsStartAtTheSamePositionAfterTheStartLabelColumn) {
    for (const WidgetFamily family : bothFamilies) {
        const ui::LayoutTree tree = scheduleTree(fourBlocks(false), family);
        const double left = paddedContent(family, 14).left();
        for (const char* title : {"Planning review", "Deep work", "Lunch retro"})
            EXPECT_DOUBLE_EQ(findText(tree, title)->frame.left(), left + 40 + 8) << title;
        for (const char* label : {"9:00", "10:30", "Tomorrow 13:00"}) {
            const ui::LaidOutNode* start = findText(tree, label);
            EXPECT_DOUBLE_EQ(start->frame.left(), left) << label;
            EXPECT_LE(start->frame.width(), 40) << label;
            EXPECT_EQ(start->text()->font,
                      ui::Font::caption2().monospacedDigit().weight(ui::FontWeight::semibold));
            EXPECT_EQ(start->text()->color, ui::Color::cyan());
        }
        const auto frames = ui::findAll(tree.root, NodeKind::frame);
        ASSERT_EQ(frames.size(), 3u);
        for (const ui::LaidOutNode* column : frames) EXPECT_DOUBLE_EQ(column->frame.width(), 40);
    }
}

TEST(ScheduleWidget, CounterIsTheFocusMinutesAndNumbersShowAsStored) {
    struct Case {
        qint64 value;
        QString text;
    };
    for (const Case& c : {Case{50, "50m"}, Case{0, "0m"}, Case{-3, "-3m"}, Case{1200, "1200m"}}) {
        KavroWidgetSnapshot snapshot = snapshotIn(true);
        snapshot.focusMinutesToday = c.value;
        snapshot.scheduledEventsToday = {block("b1", "Block", "9:00", c.value),
                                         block("b2", "Other", "10:00", 90)};
        const ui::LayoutTree tree = scheduleTree(snapshot, WidgetFamily::systemMedium);
        const QStringList strings = textStrings(tree);
        EXPECT_EQ(strings.at(1), c.text) << "header counter";
        EXPECT_EQ(strings.at(4), c.text) << "row length";
        EXPECT_EQ(strings.at(7), QStringLiteral("90m"));
        const ui::TextContent& counter = *texts(tree).at(1)->text();
        EXPECT_EQ(counter.key, QStringLiteral("%lldm"));
        EXPECT_EQ(counter.font,
                  ui::Font::caption2().monospacedDigit().weight(ui::FontWeight::semibold));
        EXPECT_EQ(counter.color, ui::Color::white().opacity(0.75));
        const ui::TextContent& length = *texts(tree).at(4)->text();
        EXPECT_EQ(length.font, ui::Font::caption2());
        EXPECT_EQ(length.color, ui::Color::white().opacity(0.68));
    }
}

TEST(ScheduleWidget, LongTitleIsCutToOneLineWithAnEllipsis) {
    KavroWidgetSnapshot snapshot = snapshotIn(false);
    const QString longTitle =
        QStringLiteral("深度工作：端侧推理性能优化与系统扩展摘要整理，并准备下周的季度评审材料");
    snapshot.scheduledEventsToday = {block("b1", longTitle, "10:30", 90)};
    for (const WidgetFamily family : bothFamilies) {
        const ui::LayoutTree tree = scheduleTree(snapshot, family);
        const ui::LaidOutNode* title = findText(tree, longTitle);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text()->lineLimit, 1);
        ASSERT_EQ(title->text()->lines.size(), 1u);
        EXPECT_TRUE(title->text()->truncated);
        EXPECT_TRUE(title->text()->lines[0].text.endsWith(QChar(0x2026)));
        EXPECT_EQ(title->text()->font, ui::Font::caption().weight(ui::FontWeight::medium));
        EXPECT_EQ(title->text()->color, ui::Color::white());
        // The length keeps its place at the trailing edge, after the spacer's minimum.
        EXPECT_DOUBLE_EQ(findText(tree, "90m")->frame.right(), paddedContent(family, 14).right());
        EXPECT_LE(title->frame.right() + 8 + 8 + 8, findText(tree, "90m")->frame.left() + 1e-9);
    }
}

TEST(ScheduleWidget, SmallAndMediumShowTheSameRows) {
    EXPECT_EQ(textStrings(scheduleTree(fourBlocks(false), WidgetFamily::systemSmall)),
              textStrings(scheduleTree(fourBlocks(false), WidgetFamily::systemMedium)));
}

TEST(ScheduleWidget, HeaderUsesTheCalendarSymbolInCyanAndEveryTapOpensTheWorkspace) {
    const ui::LayoutTree tree = scheduleTree(fourBlocks(true), WidgetFamily::systemMedium);
    const auto labels = ui::findAll(tree.root, NodeKind::label);
    ASSERT_EQ(labels.size(), 1u);
    const ui::SymbolContent& symbol = *labels[0]->children[0].symbol();
    EXPECT_EQ(symbol.name, QStringLiteral("calendar.badge.clock"));
    EXPECT_EQ(symbol.color, ui::Color::cyan());
    EXPECT_EQ(symbol.font, ui::Font::caption().bold());
    EXPECT_EQ(labels[0]->children[1].text()->font, ui::Font::caption().bold());
    EXPECT_TRUE(ui::findAll(tree.root, NodeKind::link).empty());
    EXPECT_TRUE(ui::findAll(tree.root, NodeKind::intentButton).empty());
    for (const QPointF point : {QPointF(1, 1), QPointF(60, 60), QPointF(300, 150)}) {
        const ui::HitTarget hit = ui::hitTest(tree, point);
        EXPECT_EQ(hit.kind, ui::HitTarget::Kind::widgetURL);
        EXPECT_EQ(hit.url, QUrl(QStringLiteral("kavro://workspace")));
    }
}

TEST(ScheduleWidget, ViewAttachesTheCardCoveringTheWholeWidget) {
    for (const WidgetFamily family : bothFamilies) {
        const ui::LayoutTree tree = scheduleTree(fourBlocks(true), family);
        const ui::LaidOutNode& card = tree.root.children.front();
        EXPECT_EQ(card.kind, NodeKind::gradient);
        EXPECT_EQ(card.frame, QRectF(QPointF(0, 0), widgetkit::widgetSize(family)));
    }
}

}  // namespace
}  // namespace kavro
