#include "platform/ui/fonts.h"
#include "platform/ui/render.h"
#include "widget_test_support.h"

#include <gtest/gtest.h>
#include <QRawFont>
#include <QTextLayout>

namespace kavro {
namespace {

using namespace testing_support;
using widgetkit::WidgetFamily;

KavroWidgetSnapshot chineseDay() {
    KavroWidgetSnapshot snapshot = snapshotIn(false);
    snapshot.activeCount = 4;
    snapshot.highPriorityCount = 2;
    snapshot.focusMinutesToday = 50;
    snapshot.topTasks = {{"t1", "完成季度产品规划评审", "KAVRO", "今天 16:00", true},
                         {"t2", "整理系统扩展与端侧推理摘要", "工作台", "今天", false}};
    snapshot.scheduledEventsToday = {{"b1", "产品规划评审会", "09:00", 60, "KAVRO"},
                                     {"b2", "深度工作：端侧推理性能优化", "10:30", 90, "工作台"}};
    snapshot.habitsSummary = {{"h1", "晨间冥想", 12, true}, {"h2", "阅读三十分钟", 0, false}};
    return snapshot;
}

int distance(QRgb pixel, QColor color) {
    return std::max({std::abs(qRed(pixel) - color.red()), std::abs(qGreen(pixel) - color.green()),
                     std::abs(qBlue(pixel) - color.blue()),
                     std::abs(qAlpha(pixel) - color.alpha())});
}

TEST(WidgetRender, CardCornersHaveTheGradientsEndColours) {
    const QColor topLeading = QColor::fromRgbF(0.08, 0.09, 0.16);
    const QColor bottomTrailing = QColor::fromRgbF(0.12, 0.14, 0.25);
    for (const KavroWidgetKind kind :
         {KavroWidgetKind::tasks, KavroWidgetKind::schedule, KavroWidgetKind::habits}) {
        for (const WidgetFamily family : bothFamilies) {
            const QImage image = renderWidget(kind, family, entryWith(chineseDay())).image;
            ASSERT_EQ(image.size(), (widgetkit::widgetSize(family) * 2).toSize());
            EXPECT_LE(distance(image.pixel(0, 0), topLeading), 1);
            EXPECT_LE(distance(image.pixel(image.width() - 1, image.height() - 1), bottomTrailing),
                      1);
            // The other two corners lie halfway along the gradient, and nothing is transparent.
            EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, 0)), 255);
            EXPECT_EQ(qAlpha(image.pixel(0, image.height() - 1)), 255);
        }
    }
}

// Every character the Chinese widgets show must be drawn by a face that has it: no
// missing-glyph boxes, and only the faces chosen for the widgets.
TEST(WidgetRender, ChineseTextsFindAGlyphForEveryCharacter) {
    for (const KavroWidgetKind kind :
         {KavroWidgetKind::tasks, KavroWidgetKind::schedule, KavroWidgetKind::habits}) {
        const ui::LayoutTree tree =
            layoutWidget(kind, WidgetFamily::systemMedium, entryWith(chineseDay()));
        int checked = 0;
        for (const ui::LaidOutNode* node : texts(tree)) {
            const ui::TextContent& content = *node->text();
            for (const ui::TextLine& line : content.lines) {
                QTextLayout layout(line.text, ui::qtFont(content.font), ui::layoutDevice());
                layout.beginLayout();
                layout.createLine();
                layout.endLayout();
                for (const QGlyphRun& run : layout.glyphRuns()) {
                    EXPECT_TRUE(ui::fontFamilies(ui::FontDesign::rounded)
                                    .contains(run.rawFont().familyName()))
                        << run.rawFont().familyName().toStdString() << " for "
                        << line.text.toStdString();
                    for (const quint32 glyph : run.glyphIndexes()) {
                        EXPECT_NE(glyph, 0u) << "missing glyph in " << line.text.toStdString();
                        ++checked;
                    }
                }
            }
        }
        EXPECT_GT(checked, 10) << widgetKindShortName(kind).toStdString();
    }
}

KavroWidgetSnapshot englishDay() {
    KavroWidgetSnapshot snapshot = snapshotIn(true);
    snapshot.activeCount = 4;
    snapshot.highPriorityCount = 2;
    snapshot.focusMinutesToday = 125;
    snapshot.topTasks = {{"t1", "Review the quarterly product plan", "KAVRO", "Today 16:00", true}};
    snapshot.scheduledEventsToday = {{"b1", "Walk the dog after the standup", "09:00", 60, "Home"}};
    snapshot.habitsSummary = {{"h1", "Walk for thirty minutes", 12, true},
                              {"h2", "Read", 3, false}};
    return snapshot;
}

TEST(WidgetRender, HeadersFitAndCutTextsEndWithoutASpace) {
    const KavroWidgetKind kinds[] = {KavroWidgetKind::tasks, KavroWidgetKind::schedule,
                                     KavroWidgetKind::habits};
    for (const KavroWidgetSnapshot& snapshot : {englishDay(), chineseDay()}) {
        for (const KavroWidgetKind kind : kinds) {
            for (const WidgetFamily family : bothFamilies) {
                const ui::LayoutTree tree = layoutWidget(kind, family, entryWith(snapshot));
                const std::string where = widgetKindShortName(kind).toStdString() + " " +
                                          widgetkit::familyName(family).toStdString() +
                                          (snapshot.isEnglish ? " en" : " zh");
                // The header's title: the first text of the widget.
                const ui::TextContent& header = *texts(tree).front()->text();
                EXPECT_FALSE(header.truncated) << where << ": " << header.text.toStdString();
                for (const ui::LaidOutNode* node : texts(tree)) {
                    const QString last = node->text()->lines.back().text;
                    EXPECT_FALSE(last.endsWith(QStringLiteral(" \u2026")))
                        << where << ": " << last.toStdString();
                }
            }
        }
    }
}

TEST(WidgetRender, KindsAreNamedByThePrefixAndByShortNames) {
    EXPECT_EQ(widgetKindIdentifier(KavroWidgetKind::tasks),
              QStringLiteral("dev.kavro.widget.tasks"));
    EXPECT_EQ(widgetKindFromName(QStringLiteral("dev.kavro.widget.schedule")),
              KavroWidgetKind::schedule);
    EXPECT_EQ(widgetKindFromName(QStringLiteral("habits")), KavroWidgetKind::habits);
    EXPECT_EQ(widgetKindFromName(QStringLiteral("dev.kavro.widget.")), std::nullopt);
    EXPECT_EQ(widgetKindFromName(QStringLiteral("Tasks")), std::nullopt);
}

}  // namespace
}  // namespace kavro
