#include "platform/ui/render.h"
#include "platform/ui/element.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layout.h"
#include "platform/ui/shape_path.h"

#include <gtest/gtest.h>
#include <QRawFont>
#include <QTextLayout>

namespace kavro::ui {
namespace {

int distance(QRgb a, QColor b) {
    return std::max({std::abs(qRed(a) - b.red()), std::abs(qGreen(a) - b.green()),
                     std::abs(qBlue(a) - b.blue()), std::abs(qAlpha(a) - b.alpha())});
}

// How many pixels of `image` inside `rect` (points at `scale`) are close to `color`.
int pixelsNear(const QImage& image, const QRectF& rect, double scale, QColor color, int tolerance) {
    int count = 0;
    const QRect pixels(QPoint(int(rect.left() * scale), int(rect.top() * scale)),
                       QPoint(int(rect.right() * scale) - 1, int(rect.bottom() * scale) - 1));
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (distance(image.pixel(x, y), color) <= tolerance) ++count;
    return count;
}

TEST(Render, ImageIsTheTreeSizeTimesTheScale) {
    const LayoutTree tree = layoutWidget(rectangle(), QSizeF(170, 170), 16);
    EXPECT_EQ(render(tree).size(), QSize(340, 340));
    EXPECT_EQ(render(tree, 3).size(), QSize(510, 510));
    EXPECT_EQ(render(tree, 1).size(), QSize(170, 170));
}

TEST(Render, LinearGradientRunsCornerToCorner) {
    const Color start = Color::rgb(0.08, 0.09, 0.16);
    const Color end = Color::rgb(0.12, 0.14, 0.25);
    const LayoutTree tree =
        layout(linearGradient(
                   {{{start, 0}, {end, 1}}, UnitPoint::topLeading(), UnitPoint::bottomTrailing()}),
               QSizeF(364, 170));
    const QImage image = render(tree, 2);
    EXPECT_LE(distance(image.pixel(0, 0), start.toQColor()), 1);
    EXPECT_LE(distance(image.pixel(image.width() - 1, image.height() - 1), end.toQColor()), 1);
    const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
    EXPECT_GT(qBlue(middle), qBlue(image.pixel(0, 0)));
    EXPECT_LT(qBlue(middle), qBlue(image.pixel(image.width() - 1, image.height() - 1)));
}

TEST(Render, ContinuousCornersBendEarlierThanACircularArc) {
    const QRectF rect(0, 0, 200, 200);
    const double radius = 40;
    QPainterPath circular;
    circular.addRoundedRect(rect, radius, radius);
    const QPainterPath continuous = continuousRoundedRect(rect, radius);
    // Where the circular arc ends the straight edge begins; the continuous corner is still
    // curving there, so a point just inside the edge lies outside it.
    const QPointF onEdge(0.3, radius);
    EXPECT_TRUE(circular.contains(onEdge));
    EXPECT_FALSE(continuous.contains(onEdge));
    // Both pass the diagonal at the same distance from the corner.
    const double inset = radius * (1 - 1 / std::sqrt(2.0));
    EXPECT_TRUE(continuous.contains(QPointF(inset + 0.2, inset + 0.2)));
    EXPECT_FALSE(continuous.contains(QPointF(inset - 0.2, inset - 0.2)));
    // The middle of each side is on the outline; the corner point is not inside.
    EXPECT_TRUE(continuous.contains(QPointF(100, 0.1)));
    EXPECT_TRUE(continuous.contains(QPointF(199.9, 100)));
    EXPECT_FALSE(continuous.contains(QPointF(1, 1)));
    EXPECT_EQ(continuous.boundingRect(), rect);
}

TEST(Render, CapsuleChipIsFilledAndRoundedAtTheEnds) {
    const Color fillColor = Color::rgb(0.36, 0.45, 0.98);
    const LayoutTree tree =
        layout(capsule() | fill(fillColor) | frame(FixedFrame{60, 20, {}}), QSizeF(60, 20));
    const QImage image = render(tree, 2);
    EXPECT_LE(distance(image.pixel(60, 20), fillColor.toQColor()), 1);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(119, 39)), 0);
}

TEST(Render, TextAndSymbolsDrawInTheirColourInsideTheirFrames) {
    const Color cyan = Color::cyan();
    const LayoutTree tree =
        layout(hstack({symbolImage(QStringLiteral("calendar.badge.clock")),
                       text(QStringLiteral("Today Schedule 今日时间块"))}) |
                   font(Font::system(20, FontWeight::bold)) | foregroundColor(cyan),
               QSizeF(600, 100));
    const QImage image = render(tree, 2);
    const auto symbols = findAll(tree.root, NodeKind::symbol);
    const auto texts = findAll(tree.root, NodeKind::text);
    ASSERT_EQ(symbols.size(), 1u);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_GT(pixelsNear(image, symbols[0]->frame, 2, cyan.toQColor(), 8), 100);
    EXPECT_GT(pixelsNear(image, texts[0]->frame, 2, cyan.toQColor(), 8), 300);
    EXPECT_EQ(
        pixelsNear(image, QRectF(0, texts[0]->frame.bottom() + 1, 600, 10), 2, cyan.toQColor(), 60),
        0);
}

// Each character of the Chinese texts must come from a face that has a glyph for it, so it
// renders as itself and not as an empty box.
TEST(Render, ChineseTextFindsAGlyphForEveryCharacter) {
    const QString chinese = QStringLiteral(
        "今日时间块今日暂未设置时间块排期完成季度产品规划评审习惯打卡前往工作台添加日常习惯"
        "轻点左侧快速记录灵感或发起问询今日清单已清空项待办");
    for (const FontDesign design : {FontDesign::standard, FontDesign::rounded}) {
        QTextLayout layout(chinese, qtFont(Font::system(12, FontWeight::regular, design)),
                           layoutDevice());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont face = run.rawFont();
            EXPECT_TRUE(fontFamilies(design).contains(face.familyName()))
                << face.familyName().toStdString();
            for (const quint32 index : run.glyphIndexes()) {
                EXPECT_NE(index, 0u) << "a character fell back to the missing-glyph box";
                ++glyphs;
            }
        }
        EXPECT_EQ(glyphs, chinese.size());
        for (const QChar c : chinese)
            EXPECT_TRUE(
                QRawFont::fromFont(qtFont(Font::caption())).supportsCharacter(c) ||
                QRawFont::fromFont(QFont(QStringLiteral("Noto Sans CJK SC"))).supportsCharacter(c))
                << QString(c).toStdString();
    }
}

TEST(Render, EverySymbolNameHasAGlyphInTheSymbolFont) {
    const QStringList names = {"brain.head.profile",
                               "brain",
                               "calendar.badge.clock",
                               "flame.fill",
                               "checkmark.circle.fill",
                               "circle",
                               "timer",
                               "sparkles",
                               "plus",
                               "checkmark.seal.fill",
                               "plus.bubble.fill",
                               "tray.and.arrow.down.fill",
                               "doc.text.magnifyingglass",
                               "text.viewfinder"};
    for (const QString& name : names) {
        const LayoutTree tree = layout(symbolImage(name) | font(Font::system(20)), QSizeF(50, 50));
        const SymbolContent& symbol = *findAll(tree.root, NodeKind::symbol).front()->symbol();
        ASSERT_FALSE(symbol.glyph.isEmpty()) << name.toStdString();
        // A ligature shapes to one glyph; an unknown word would shape letter by letter.
        QTextLayout shaped(symbol.glyph, qtSymbolFont(24), layoutDevice());
        shaped.beginLayout();
        shaped.createLine();
        shaped.endLayout();
        ASSERT_EQ(shaped.glyphRuns().size(), 1) << name.toStdString();
        EXPECT_EQ(shaped.glyphRuns().front().glyphIndexes().size(), 1) << name.toStdString();
        EXPECT_GT(pixelsNear(render(tree, 2), QRectF(0, 0, 24, 24), 2, Qt::white, 8), 20)
            << name.toStdString();
    }
}

TEST(Render, StrikethroughCrossesTheTextInItsOwnColour) {
    const Color green = Color::green();
    const auto draw = [&](bool struck) {
        return render(layout(text(QStringLiteral("__________")) | font(Font::system(20)) |
                                 foregroundColor(green) | strikethrough(struck),
                             QSizeF(300, 50)),
                      2);
    };
    const QImage plain = draw(false);
    const QImage struck = draw(true);
    EXPECT_GT(pixelsNear(struck, QRectF(0, 0, 300, 50), 2, green.toQColor(), 8),
              pixelsNear(plain, QRectF(0, 0, 300, 50), 2, green.toQColor(), 8) + 100);
}

}  // namespace
}  // namespace kavro::ui
