#include "platform/ui/hit_test.h"
#include "widget-extension/widgets/habits_widget_view.h"
#include "widget_test_support.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

using namespace testing_support;
using ui::NodeKind;
using widgetkit::WidgetFamily;

ui::LayoutTree habitsTree(const KavroWidgetSnapshot& snapshot, WidgetFamily family) {
    return layoutWidget(KavroWidgetKind::habits, family, entryWith(snapshot));
}

KavroWidgetSnapshot fiveHabits() {
    KavroWidgetSnapshot snapshot = snapshotIn(true);
    snapshot.habitsSummary = {{"h1", "Meditate", 0, false},
                              {"h2", "Read", 12, false},
                              {"h3", "Walk", 3, false},
                              {"h4", "Water", 5, true},
                              {"h5", "Journal", 1, true}};
    return snapshot;
}

TEST(HabitsWidget, NoHabitsInEnglishShowsZeroOfZeroAndTheHintHalfwayDown) {
    for (const WidgetFamily family : bothFamilies) {
        const ui::LayoutTree tree = habitsTree(snapshotIn(true), family);
        // The small widget's English header is shorter, so that it is not cut.
        const QString header = family == WidgetFamily::systemSmall ? "Habits" : "Daily Habits";
        EXPECT_EQ(textStrings(tree), (QStringList{header, "0/0", "Add daily habits in Workspace"}));
        const auto spacers = ui::findAll(tree.root, NodeKind::spacer);
        ASSERT_EQ(spacers.size(), 3u);
        EXPECT_DOUBLE_EQ(spacers[1]->frame.height(), spacers[2]->frame.height());
        const ui::HitTarget hit =
            ui::hitTest(tree, findText(tree, "Add daily habits in Workspace")->frame.center());
        EXPECT_EQ(hit.kind, ui::HitTarget::Kind::widgetURL);
        EXPECT_EQ(hit.url, QUrl(QStringLiteral("kavro://workspace")));
    }
}

TEST(HabitsWidget, DoneCountIsOverTheWholeListWhileThreeRowsAreShown) {
    const ui::LayoutTree tree = habitsTree(fiveHabits(), WidgetFamily::systemMedium);
    EXPECT_EQ(textStrings(tree),
              (QStringList{"Daily Habits", "2/5", "Meditate", "Read", "🔥12", "Walk", "🔥3"}));
    const auto buttons = ui::findAll(tree.root, NodeKind::intentButton);
    ASSERT_EQ(buttons.size(), 3u);
    for (const ui::LaidOutNode* button : buttons) {
        const ui::SymbolContent& tick = *ui::findAll(*button, NodeKind::symbol).front()->symbol();
        EXPECT_EQ(tick.name, QStringLiteral("circle"));
        EXPECT_EQ(tick.color, ui::Color::white().opacity(0.7));
        EXPECT_EQ(tick.font, ui::Font::subheadline());
    }
    const ui::LaidOutNode* header = ui::findAll(tree.root, NodeKind::label).front();
    EXPECT_EQ(header->children[0].symbol()->name, QStringLiteral("flame.fill"));
    EXPECT_EQ(header->children[0].symbol()->color, ui::Color::orange());
}

TEST(HabitsWidget, DoneAndOpenRowsDifferInTickAndStrikethrough) {
    KavroWidgetSnapshot snapshot = snapshotIn(false);
    snapshot.habitsSummary = {{"h1", "晨间冥想", 0, true}, {"h2", "阅读", 12, false}};
    const ui::LayoutTree tree = habitsTree(snapshot, WidgetFamily::systemSmall);
    const auto buttons = ui::findAll(tree.root, NodeKind::intentButton);
    ASSERT_EQ(buttons.size(), 2u);

    const ui::SymbolContent& doneTick = *ui::findAll(*buttons[0], NodeKind::symbol)[0]->symbol();
    EXPECT_EQ(doneTick.name, QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(doneTick.color, ui::Color::green());
    const ui::TextContent& doneTitle = *findText(tree, "晨间冥想")->text();
    EXPECT_TRUE(doneTitle.strikethrough);
    EXPECT_EQ(doneTitle.color, ui::Color::white());
    EXPECT_EQ(doneTitle.font, ui::Font::caption().weight(ui::FontWeight::medium));
    EXPECT_EQ(doneTitle.lineLimit, 1);
    EXPECT_EQ(ui::findAll(*buttons[0], NodeKind::text).size(), 1u) << "streak 0 shows nothing";

    const ui::TextContent& openTitle = *findText(tree, "阅读")->text();
    EXPECT_FALSE(openTitle.strikethrough);
    const ui::LaidOutNode* streak = findText(tree, "🔥12");
    ASSERT_NE(streak, nullptr);
    EXPECT_EQ(streak->text()->key, QStringLiteral("🔥%lld"));
    EXPECT_EQ(streak->text()->color, ui::Color::orange());
    EXPECT_EQ(streak->text()->font, ui::Font::caption2().weight(ui::FontWeight::semibold));
    EXPECT_DOUBLE_EQ(streak->frame.right(), paddedContent(WidgetFamily::systemSmall, 14).right());
    EXPECT_EQ(findText(tree, "1/2")->text()->key, QStringLiteral("%lld/%lld"));
}

TEST(HabitsWidget, TheWholeRowIsAButtonThatTogglesItsHabit) {
    const ui::LayoutTree tree = habitsTree(fiveHabits(), WidgetFamily::systemMedium);
    const auto buttons = ui::findAll(tree.root, NodeKind::intentButton);
    ASSERT_EQ(buttons.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const QRectF row = buttons[i]->frame;
        EXPECT_DOUBLE_EQ(row.width(), paddedContent(WidgetFamily::systemMedium, 14).width());
        // The empty middle of the row belongs to the button as well.
        const ui::HitTarget hit = ui::hitTest(tree, QPointF(row.center().x(), row.center().y()));
        EXPECT_EQ(hit.kind, ui::HitTarget::Kind::intent);
        EXPECT_EQ(hit.intent, (ui::IntentTarget{QStringLiteral("ToggleWidgetHabitIntent"),
                                                QStringLiteral("h%1").arg(i + 1)}));
    }
    EXPECT_EQ(ui::hitTest(tree, QPointF(100, 150)).kind, ui::HitTarget::Kind::widgetURL);
}

TEST(HabitsWidget, SmallAndMediumShowTheSameRows) {
    // Past the header's title, which is shorter in the small widget.
    EXPECT_EQ(textStrings(habitsTree(fiveHabits(), WidgetFamily::systemSmall)).mid(1),
              textStrings(habitsTree(fiveHabits(), WidgetFamily::systemMedium)).mid(1));
}

TEST(HabitsWidget, WithNoSnapshotEveryTextIsChinese) {
    KavroWidgetSnapshot snapshot = KavroWidgetSnapshot::empty();
    EXPECT_EQ(textStrings(habitsTree(snapshot, WidgetFamily::systemSmall)),
              (QStringList{"习惯打卡", "0/0", "前往工作台添加日常习惯"}));
    EXPECT_EQ(textStrings(layoutWidget(KavroWidgetKind::tasks, WidgetFamily::systemSmall,
                                       entryWith(snapshot))),
              (QStringList{"KAVRO", "0m", "0", "项待办", "今日清单已清空"}));
}

}  // namespace
}  // namespace kavro
