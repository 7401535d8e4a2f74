#include "platform/ui/hit_test.h"
#include "platform/ui/element.h"
#include "platform/ui/layout.h"
#include "platform/ui/tree_json.h"

#include <gtest/gtest.h>
#include <QJsonArray>

namespace kavro::ui {
namespace {

Element box(double width, double height) {
    return rectangle() | frame(FixedFrame{width, height, {}});
}

const IntentTarget complete{QStringLiteral("CompleteWidgetTaskIntent"), QStringLiteral("t-1")};
const IntentTarget toggle{QStringLiteral("ToggleWidgetHabitIntent"), QStringLiteral("h-1")};
const QUrl workspace(QStringLiteral("kavro://workspace"));
const QUrl task(QStringLiteral("kavro://task/t-1"));

// 200 x 100 widget, no margins: a row at the top with a button (0..20) and a link (28..200),
// a link nested inside a button below it, and an overlay link on top of a button at the
// bottom.
LayoutTree fixture() {
    const Element content =
        vstack({hstack({box(20, 20) | intentButton(complete),
                        box(100, 20) | frame(FlexibleFrame{.maxWidth = infinity}) | link(task)},
                       VerticalAlignment::center, 8),
                hstack({box(30, 20), box(30, 20) | link(task)}, VerticalAlignment::center, 0) |
                    intentButton(toggle),
                box(60, 20) | intentButton(toggle) |
                    overlay(box(20, 20) | link(workspace), Alignment::leading()),
                spacer(0)},
               HorizontalAlignment::leading, 0) |
        frame(FlexibleFrame{
            .maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()}) |
        widgetURL(workspace);
    return layoutWidget(content, QSizeF(200, 100), 0);
}

TEST(HitTest, FindsTheInnermostTopmostTargetElseTheWidgetURL) {
    const LayoutTree tree = fixture();
    struct Case {
        const char* name;
        QPointF point;
        HitTarget::Kind kind;
        IntentTarget intent;
        QUrl url;
    };
    const Case cases[] = {
        {"the button", {10, 10}, HitTarget::Kind::intent, complete, {}},
        {"the link fills the rest of the row", {150, 10}, HitTarget::Kind::link, {}, task},
        {"the gap between them belongs to no target",
         {24, 10},
         HitTarget::Kind::widgetURL,
         {},
         workspace},
        {"a button's plain part", {10, 30}, HitTarget::Kind::intent, toggle, {}},
        {"a link inside a button wins", {40, 30}, HitTarget::Kind::link, {}, task},
        {"an overlay link on top of a button wins", {10, 50}, HitTarget::Kind::link, {}, workspace},
        {"the button beside the overlay", {50, 50}, HitTarget::Kind::intent, toggle, {}},
        {"empty room below", {100, 90}, HitTarget::Kind::widgetURL, {}, workspace},
        {"outside the widget", {250, 10}, HitTarget::Kind::nothing, {}, {}},
    };
    for (const Case& c : cases) {
        const HitTarget hit = hitTest(tree, c.point);
        EXPECT_EQ(hit.kind, c.kind) << c.name;
        EXPECT_EQ(hit.intent, c.intent) << c.name;
        EXPECT_EQ(hit.url, c.url) << c.name;
    }
}

TEST(HitTest, WithoutWidgetURLNothingAnswers) {
    const LayoutTree tree = layoutWidget(box(20, 20), QSizeF(100, 100), 16);
    EXPECT_EQ(hitTest(tree, QPointF(50, 50)).kind, HitTarget::Kind::nothing);
}

TEST(TreeJson, DumpsKindFrameTextFontColourAndTargets) {
    const Element content =
        vstack({text(LocalizedText{QStringLiteral("%lldm"), {QStringLiteral("50")}}) |
                    font(Font::caption2().weight(FontWeight::semibold).monospacedDigit()) |
                    foregroundColor(Color::white().opacity(0.75)) | lineLimit(1),
                box(10, 10) | intentButton(complete)}) |
        widgetURL(workspace);
    const QJsonObject json = toJson(layoutWidget(content, QSizeF(170, 170), 16));
    EXPECT_EQ(json[QStringLiteral("widgetURL")].toString(), QStringLiteral("kavro://workspace"));
    const QJsonObject stack =
        json[QStringLiteral("root")][QStringLiteral("children")][0][QStringLiteral("children")][0]
            .toObject();
    EXPECT_EQ(stack[QStringLiteral("kind")].toString(), QStringLiteral("vstack"));
    const QJsonObject label = stack[QStringLiteral("children")][0].toObject();
    EXPECT_EQ(label[QStringLiteral("kind")].toString(), QStringLiteral("text"));
    EXPECT_EQ(label[QStringLiteral("text")].toString(), QStringLiteral("50m"));
    EXPECT_EQ(label[QStringLiteral("key")].toString(), QStringLiteral("%lldm"));
    EXPECT_EQ(label[QStringLiteral("lineLimit")].toInt(), 1);
    EXPECT_EQ(label[QStringLiteral("font")][QStringLiteral("style")].toString(),
              QStringLiteral("caption2"));
    EXPECT_EQ(label[QStringLiteral("font")][QStringLiteral("weight")].toString(),
              QStringLiteral("semibold"));
    EXPECT_TRUE(label[QStringLiteral("font")][QStringLiteral("monospacedDigit")].toBool());
    EXPECT_EQ(label[QStringLiteral("color")][QStringLiteral("name")].toString(),
              QStringLiteral("white"));
    EXPECT_DOUBLE_EQ(label[QStringLiteral("color")][QStringLiteral("opacity")].toDouble(), 0.75);
    EXPECT_GT(label[QStringLiteral("frame")][QStringLiteral("width")].toDouble(), 0);
    const QJsonObject button = stack[QStringLiteral("children")][1].toObject();
    EXPECT_EQ(button[QStringLiteral("kind")].toString(), QStringLiteral("intentButton"));
    EXPECT_EQ(button[QStringLiteral("intent")][QStringLiteral("type")].toString(),
              QStringLiteral("CompleteWidgetTaskIntent"));
    EXPECT_EQ(button[QStringLiteral("intent")][QStringLiteral("parameter")].toString(),
              QStringLiteral("t-1"));
}

}  // namespace
}  // namespace kavro::ui
