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
    for (const WidgetFamily family : {WidgetFamily::systemMedium}) {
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

TEST(ScheduleWidget, MediumLabelColumnIsFortyWideAndGrowsToItsWidestLabel) {
    KavroWidgetSnapshot shortLabels = fourBlocks(false);
    shortLabels.scheduledEventsToday[2].timeLabel = QStringLiteral("13:00");
    const double left = paddedContent(WidgetFamily::systemMedium, 14).left();
    for (const KavroWidgetSnapshot& snapshot : {shortLabels, fourBlocks(false)}) {
        const ui::LayoutTree tree = scheduleTree(snapshot, WidgetFamily::systemMedium);
        double widest = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            const ui::LaidOutNode* start =
                findText(tree, snapshot.scheduledEventsToday[i].timeLabel);
            ASSERT_NE(start, nullptr);
            EXPECT_DOUBLE_EQ(start->frame.left(), left);
            EXPECT_EQ(start->text()->lines.size(), 1u);
            EXPECT_EQ(start->text()->font,
                      ui::Font::caption2().monospacedDigit().weight(ui::FontWeight::semibold));
            EXPECT_EQ(start->text()->color, ui::Color::cyan());
            widest = std::max(widest, start->frame.width());
        }
        const double column = std::max(40.0, std::ceil(widest));
        const auto frames = ui::findAll(tree.root, NodeKind::frame);
        ASSERT_EQ(frames.size(), 3u);
        for (const ui::LaidOutNode* frame : frames) EXPECT_DOUBLE_EQ(frame->frame.width(), column);
        for (const char* title : {"Planning review", "Deep work", "Lunch retro"})
            EXPECT_DOUBLE_EQ(findText(tree, title)->frame.left(), left + column + 8) << title;
    }
    EXPECT_GT(ui::findAll(scheduleTree(fourBlocks(false), WidgetFamily::systemMedium).root,
                          NodeKind::frame)
                  .front()
                  ->frame.width(),
              40)
        << "Tomorrow 13:00 widens the column rather than wrapping";
}

// The start of `title` that carries meaning: its first word, or its first four characters
// when it has no spaces (Chinese).
QString firstWord(const QString& title) {
    const qsizetype space = title.indexOf(u' ');
    return space > 0 ? title.left(space) : title.left(4);
}

TEST(ScheduleWidget, SmallTitlesKeepAtLeastTheirFirstWord) {
    struct Case {
        bool english;
        std::vector<KavroWidgetScheduleItem> blocks;
    };
    const Case cases[] = {
        {true,
         {block("b1", "Planning review", "09:00", 60),
          block("b2", "Deep work: inference performance", "10:30", 90),
          block("b3", "Lunch retro", "13:00", 30)}},
        {false,
         {block("b1", "产品规划评审会", "09:00", 60),
          block("b2", "深度工作：端侧推理性能优化与系统扩展摘要", "10:30", 90),
          block("b3", "午间复盘", "13:00", 30)}},
        {true,
         {block("b1", "Standup", "9:00 AM", 15), block("b2", "Design critique", "10:00 AM", 1200),
          block("b3", "Write", "12:30 PM", 120)}},
    };
    for (const Case& c : cases) {
        KavroWidgetSnapshot snapshot = snapshotIn(c.english);
        snapshot.focusMinutesToday = 50;
        snapshot.scheduledEventsToday = c.blocks;
        const ui::LayoutTree tree = scheduleTree(snapshot, WidgetFamily::systemSmall);
        double titleLeft = -1;
        for (const KavroWidgetScheduleItem& item : c.blocks) {
            const ui::LaidOutNode* title = findText(tree, item.title);
            ASSERT_NE(title, nullptr) << item.title.toStdString();
            const QString shown = title->text()->lines.front().text;
            EXPECT_TRUE(shown.startsWith(firstWord(item.title))) << "shows " << shown.toStdString();
            if (titleLeft < 0) titleLeft = title->frame.left();
            EXPECT_DOUBLE_EQ(title->frame.left(), titleLeft) << "titles line up";
            // The small widget leaves the lengths out; the medium one keeps them.
            EXPECT_EQ(findText(tree, QStringLiteral("%1m").arg(item.durationMinutes)), nullptr);
        }
        const ui::LayoutTree medium = scheduleTree(snapshot, WidgetFamily::systemMedium);
        for (const KavroWidgetScheduleItem& item : c.blocks)
            EXPECT_NE(findText(medium, QStringLiteral("%1m").arg(item.durationMinutes)), nullptr);
    }
}

TEST(ScheduleWidget, NumbersAndTimesNeverBreakInside) {
    struct Case {
        QString time;
        qint64 minutes;
    };
    const Case cases[] = {
        {"10:00 AM", 120}, {"上午 10:00", 1200}, {"9:00", 45}, {"下午 12:30", 90}};
    for (const bool english : {true, false}) {
        KavroWidgetSnapshot snapshot = snapshotIn(english);
        snapshot.focusMinutesToday = 1200;
        for (const Case& c : cases)
            snapshot.scheduledEventsToday.push_back(
                block(c.time, english ? "Design critique with the team" : "与团队进行设计评审",
                      c.time, c.minutes));
        for (const WidgetFamily family : bothFamilies) {
            const ui::LayoutTree tree = scheduleTree(snapshot, family);
            const auto whole = [&](const QString& shown) {
                const ui::LaidOutNode* node = findText(tree, shown);
                ASSERT_NE(node, nullptr) << shown.toStdString();
                ASSERT_EQ(node->text()->lines.size(), 1u) << shown.toStdString();
                EXPECT_EQ(node->text()->lines.front().text, shown);
                EXPECT_GE(node->text()->scale, 0.8) << shown.toStdString();
            };
            whole(QStringLiteral("1200m"));  // the header counter
            for (std::size_t i = 0; i < 3; ++i) {
                whole(cases[i].time);
                if (family == WidgetFamily::systemMedium)
                    whole(QStringLiteral("%1m").arg(cases[i].minutes));
            }
        }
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
        if (family == WidgetFamily::systemSmall) continue;
        EXPECT_DOUBLE_EQ(findText(tree, "90m")->frame.right(), paddedContent(family, 14).right());
        EXPECT_LE(title->frame.right() + 8 + 8 + 8, findText(tree, "90m")->frame.left() + 1e-9);
    }
}

TEST(ScheduleWidget, SmallAndMediumShowTheSameBlocks) {
    QStringList medium = textStrings(scheduleTree(fourBlocks(false), WidgetFamily::systemMedium));
    for (const char* length : {"60m", "90m", "0m"}) medium.removeOne(QString::fromUtf8(length));
    EXPECT_EQ(textStrings(scheduleTree(fourBlocks(false), WidgetFamily::systemSmall)), medium);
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
