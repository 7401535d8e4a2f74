#include "platform/ui/hit_test.h"
#include "platform/ui/tree_json.h"
#include "widget-extension/widgets/tasks_widget_entry_view.h"
#include "widget_test_support.h"

#include <gtest/gtest.h>
#include <QJsonDocument>

namespace kavro {
namespace {

using namespace testing_support;
using ui::NodeKind;
using widgetkit::WidgetFamily;

KavroWidgetTaskPreview task(const QString& id, const QString& title, bool high) {
    return {id, title, QStringLiteral("Work"), QStringLiteral("Today 16:00"), high};
}

KavroWidgetSnapshot tasksSnapshot(bool english, int count) {
    KavroWidgetSnapshot snapshot = snapshotIn(english);
    snapshot.activeCount = 4;
    snapshot.highPriorityCount = 2;
    snapshot.focusMinutesToday = 50;
    for (int i = 1; i <= count; ++i)
        snapshot.topTasks.push_back(
            task(QStringLiteral("T-%1").arg(i), QStringLiteral("Task number %1").arg(i), i == 1));
    return snapshot;
}

ui::LayoutTree tasksTree(const KavroWidgetSnapshot& snapshot, WidgetFamily family) {
    return layoutWidget(KavroWidgetKind::tasks, family, entryWith(snapshot));
}

const ui::LaidOutNode* circleOf(const ui::LayoutTree& tree) {
    for (const ui::LaidOutNode* shape : ui::findAll(tree.root, NodeKind::shape))
        if (shape->shape()->kind == ui::ShapeKind::circle) return shape;
    return nullptr;
}

TEST(TasksWidgetSmall, EmptyInEnglishShowsTheCountAndTheAllClearLineAtTheBottom) {
    const ui::LayoutTree tree = tasksTree(tasksSnapshot(true, 0), WidgetFamily::systemSmall);
    EXPECT_EQ(textStrings(tree), (QStringList{"KAVRO", "50m", "4", "open", "All caught up today"}));
    const ui::LaidOutNode* line = findText(tree, "All caught up today");
    EXPECT_EQ(line->text()->color, ui::Color::green().opacity(0.9));
    EXPECT_EQ(line->text()->font, ui::Font::system(11.5, ui::FontWeight::medium));
    EXPECT_TRUE(line->text()->key.isEmpty()) << "verbatim";
    EXPECT_DOUBLE_EQ(line->frame.bottom(), paddedContent(WidgetFamily::systemSmall, 2).bottom());
    EXPECT_EQ(ui::hitTest(tree, line->frame.center()).url, QUrl("kavro://workspace"));
}

TEST(TasksWidgetSmall, ShowsOnlyTheFirstTaskWithItsPriorityDot) {
    for (const bool high : {true, false}) {
        KavroWidgetSnapshot snapshot = tasksSnapshot(false, 3);
        snapshot.topTasks[0].isHighPriority = high;
        const ui::LayoutTree tree = tasksTree(snapshot, WidgetFamily::systemSmall);
        EXPECT_EQ(textStrings(tree),
                  (QStringList{"KAVRO", "50m", "4", "项待办", "Task number 1", "Today 16:00"}));
        const ui::LaidOutNode* dot = circleOf(tree);
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->frame.size(), QSizeF(6, 6));
        EXPECT_EQ(*dot->shape()->fill, high ? ui::Color::orange() : ui::Color::cyan());
        EXPECT_EQ(findText(tree, "Task number 1")->text()->lineLimit, 2);
        EXPECT_EQ(findText(tree, "Today 16:00")->text()->lineLimit, 1);
        EXPECT_TRUE(ui::findAll(tree.root, NodeKind::link).empty());
        EXPECT_TRUE(ui::findAll(tree.root, NodeKind::intentButton).empty());
    }
}

TEST(TasksWidgetSmall, FocusChipAndCountLineUseTheRoundedFace) {
    const ui::LayoutTree tree = tasksTree(tasksSnapshot(true, 1), WidgetFamily::systemSmall);
    const ui::LaidOutNode* chip = findText(tree, "50m");
    EXPECT_EQ(chip->text()->font,
              ui::Font::system(10.5, ui::FontWeight::semibold, ui::FontDesign::rounded));
    EXPECT_EQ(chip->text()->color, ui::Color::white().opacity(0.88));
    const auto capsules = ui::findAll(tree.root, NodeKind::background);
    ASSERT_EQ(capsules.size(), 1u);
    const ui::ShapeContent& capsule = *capsules[0]->children[0].shape();
    EXPECT_EQ(capsule.kind, ui::ShapeKind::capsule);
    EXPECT_EQ(capsule.cornerStyle, ui::CornerStyle::continuous);
    EXPECT_EQ(capsules[0]->children[0].frame,
              chip->frame.adjusted(-6, -2, 6, 2));  // padded 6 across and 2 up and down
    const ui::LaidOutNode* count = findText(tree, "4");
    const ui::LaidOutNode* word = findText(tree, "open");
    EXPECT_EQ(count->text()->font,
              ui::Font::system(32, ui::FontWeight::bold, ui::FontDesign::rounded));
    EXPECT_NEAR(count->frame.top() + count->text()->lines[0].baseline,
                word->frame.top() + word->text()->lines[0].baseline, 1e-9);
    EXPECT_DOUBLE_EQ(word->frame.left(), count->frame.right() + 5);
}

TEST(TasksWidgetMedium, FiveTasksShowThreeRowsWhoseButtonsAndLinksCarryTheirIds) {
    const ui::LayoutTree tree = tasksTree(tasksSnapshot(true, 5), WidgetFamily::systemMedium);
    const auto buttons = ui::findAll(tree.root, NodeKind::intentButton);
    ASSERT_EQ(buttons.size(), 3u);
    std::vector<const ui::LaidOutNode*> taskLinks;
    for (const ui::LaidOutNode* link : ui::findAll(tree.root, NodeKind::link))
        if (link->url->toString().startsWith(QStringLiteral("kavro://task/")))
            taskLinks.push_back(link);
    ASSERT_EQ(taskLinks.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const QString id = QStringLiteral("T-%1").arg(i + 1);
        EXPECT_EQ(*buttons[i]->intent,
                  (ui::IntentTarget{QStringLiteral("CompleteWidgetTaskIntent"), id}));
        EXPECT_EQ(*taskLinks[i]->url, QUrl(QStringLiteral("kavro://task/") + id));
        EXPECT_NE(findText(tree, QStringLiteral("Task number %1").arg(i + 1)), nullptr);
    }
    EXPECT_EQ(findText(tree, "Task number 4"), nullptr);

    const ui::HitTarget circle = ui::hitTest(tree, buttons[1]->frame.center());
    EXPECT_EQ(circle.kind, ui::HitTarget::Kind::intent);
    EXPECT_EQ(circle.intent.parameter, QStringLiteral("T-2"));
    const ui::HitTarget title = ui::hitTest(tree, findText(tree, "Task number 2")->frame.center());
    EXPECT_EQ(title.kind, ui::HitTarget::Kind::link);
    EXPECT_EQ(title.url, QUrl(QStringLiteral("kavro://task/T-2")));
    // The title block takes the rest of the row, so its empty right part opens the task too.
    EXPECT_EQ(ui::hitTest(tree, QPointF(330, taskLinks[1]->frame.center().y())).url,
              QUrl(QStringLiteral("kavro://task/T-2")));

    const ui::SymbolContent& high = *buttons[0]->children[0].symbol();
    const ui::SymbolContent& normal = *buttons[1]->children[0].symbol();
    EXPECT_EQ(high.name, QStringLiteral("circle"));
    EXPECT_EQ(high.color, ui::Color::orange());
    EXPECT_EQ(normal.color, ui::Color::white().opacity(0.65));
    EXPECT_EQ(high.font, ui::Font::system(14, ui::FontWeight::semibold));
    const ui::LaidOutNode* meta = findText(tree, "Work · Today 16:00");
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->text()->key, QStringLiteral("%@ · %@"));
    EXPECT_EQ(meta->text()->color, ui::Color::white().opacity(0.62));
}

TEST(TasksWidgetMedium, PriorityTextOnlyWhenThereAreHighPriorityTasks) {
    for (const qint64 count : {0, 2, -1}) {
        KavroWidgetSnapshot snapshot = tasksSnapshot(true, 3);
        snapshot.highPriorityCount = count;
        const ui::LayoutTree tree = tasksTree(snapshot, WidgetFamily::systemMedium);
        const ui::LaidOutNode* priority = findText(tree, "· 2P1");
        EXPECT_EQ(priority != nullptr, count > 0) << count;
        if (priority != nullptr) {
            EXPECT_EQ(priority->text()->color, ui::Color::orange());
            EXPECT_EQ(priority->text()->font, ui::Font::system(10.5, ui::FontWeight::bold));
        }
        const auto labels = ui::findAll(tree.root, NodeKind::label);
        ASSERT_GE(labels.size(), 1u);
        EXPECT_EQ(labels[0]->children[0].symbol()->name, QStringLiteral("timer"));
        EXPECT_EQ(labels[0]->children[1].text()->text, QStringLiteral("50m"));
        EXPECT_EQ(labels[0]->children[1].text()->color, ui::Color::cyan().opacity(0.95));
    }
}

TEST(TasksWidgetMedium, EmptyInChineseCentresTheAllDoneBlockInTheTaskColumn) {
    const ui::LayoutTree tree = tasksTree(tasksSnapshot(false, 0), WidgetFamily::systemMedium);
    const ui::LaidOutNode* title = findText(tree, "今日任务已全部完成");
    const ui::LaidOutNode* hint = findText(tree, "轻点左侧 + 快速记录灵感或发起 AI 问询。");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(title->text()->color, ui::Color::green());
    EXPECT_FALSE(hint->text()->lineLimit.has_value());
    EXPECT_GT(hint->frame.top(), title->frame.bottom());
    const auto labels = ui::findAll(tree.root, NodeKind::label);
    EXPECT_EQ(labels.back()->children[0].symbol()->name, QStringLiteral("checkmark.seal.fill"));
    // The spacers of the task column are the last two; equal, so the block sits halfway.
    const auto spacers = ui::findAll(tree.root, NodeKind::spacer);
    ASSERT_GE(spacers.size(), 2u);
    const ui::LaidOutNode& above = *spacers[spacers.size() - 2];
    const ui::LaidOutNode& below = *spacers.back();
    EXPECT_DOUBLE_EQ(above.frame.height(), below.frame.height());
    EXPECT_LT(above.frame.bottom(), title->frame.top());
    EXPECT_GT(below.frame.top(), hint->frame.bottom());
    EXPECT_TRUE(ui::findAll(tree.root, NodeKind::intentButton).empty());
}

TEST(TasksWidgetMedium, SummaryShowsCountsAsStoredAndLinksToAskAndCapture) {
    KavroWidgetSnapshot snapshot = tasksSnapshot(false, 3);
    snapshot.activeCount = -2;
    const ui::LayoutTree tree = tasksTree(snapshot, WidgetFamily::systemMedium);
    EXPECT_NE(findText(tree, "-2"), nullptr);
    EXPECT_NE(findText(tree, "待办"), nullptr);
    EXPECT_NE(findText(tree, "问询"), nullptr);
    QStringList urls;
    for (const ui::LaidOutNode* link : ui::findAll(tree.root, NodeKind::link))
        urls.push_back(link->url->toString());
    EXPECT_EQ(urls.mid(0, 2), (QStringList{"kavro://ask", "kavro://capture"}));
    // No whole-widget link in the medium layout: empty room opens the app at its default place.
    EXPECT_FALSE(tree.widgetURL.has_value());
    EXPECT_EQ(ui::hitTest(tree, QPointF(5, 5)).kind, ui::HitTarget::Kind::nothing);
    const auto frames = ui::findAll(tree.root, NodeKind::frame);
    EXPECT_DOUBLE_EQ(frames[0]->frame.width(), 112);
}

TEST(TasksWidgetMedium, AnIdWithSpacesAndBarsStillLinksToItsTask) {
    KavroWidgetSnapshot snapshot = tasksSnapshot(true, 3);
    snapshot.topTasks[1].id = QStringLiteral("bad id|with spaces");
    const ui::LayoutTree tree = tasksTree(snapshot, WidgetFamily::systemMedium);
    EXPECT_NE(findText(tree, "Task number 2"), nullptr);
    QStringList urls;
    for (const ui::LaidOutNode* link : ui::findAll(tree.root, NodeKind::link))
        urls.push_back(link->url->toString(QUrl::FullyEncoded));
    EXPECT_TRUE(urls.contains(QStringLiteral("kavro://task/bad%20id%7Cwith%20spaces")))
        << urls.join(' ').toStdString();
    const auto buttons = ui::findAll(tree.root, NodeKind::intentButton);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[1]->intent->parameter, QStringLiteral("bad id|with spaces"));
}

TEST(TasksWidget, AnyOtherFamilyGetsTheMediumLayout) {
    const KavroWidgetEntry entry = entryWith(tasksSnapshot(true, 3));
    const auto dump = [&](WidgetFamily family) {
        return QJsonDocument(
                   ui::toJson(layoutWidget(KavroTasksWidgetEntryView{family, entry}.bodyWithCard(),
                                           WidgetFamily::systemMedium)))
            .toJson();
    };
    EXPECT_EQ(dump(WidgetFamily::systemLarge), dump(WidgetFamily::systemMedium));
    EXPECT_EQ(dump(WidgetFamily::systemExtraLarge), dump(WidgetFamily::systemMedium));
    EXPECT_NE(dump(WidgetFamily::systemSmall), dump(WidgetFamily::systemMedium));
}

TEST(TasksWidget, TheCardIsAttachedByTheDeclarationNotByTheView) {
    const KavroWidgetEntry entry = entryWith(tasksSnapshot(true, 1));
    for (const WidgetFamily family : bothFamilies) {
        const KavroTasksWidgetEntryView view{family, entry};
        EXPECT_TRUE(
            ui::findAll(layoutWidget(view.body(), family).root, NodeKind::gradient).empty());
        const ui::LayoutTree withCard = layoutWidget(view.bodyWithCard(), family);
        EXPECT_EQ(withCard.root.children.front().kind, NodeKind::gradient);
        EXPECT_EQ(withCard.root.children.front().frame,
                  QRectF(QPointF(0, 0), widgetkit::widgetSize(family)));
    }
}

}  // namespace
}  // namespace kavro
