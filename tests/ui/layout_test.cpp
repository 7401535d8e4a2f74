#include "platform/ui/layout.h"
#include "platform/ui/element.h"
#include "platform/ui/fonts.h"

#include <gtest/gtest.h>
#include <QFontMetricsF>

#include <functional>

namespace kavro::ui {

void PrintTo(const QRectF& rect, std::ostream* os) {
    *os << "[" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height()
        << "]";
}

namespace {

// A box of a fixed size, the simplest leaf with a known answer.
Element box(double width, double height) {
    return rectangle() | frame(FixedFrame{width, height, {}});
}

struct Placed {
    NodeKind kind;
    QRectF frame;
};

void flatten(const LaidOutNode& node, std::vector<Placed>& out) {
    out.push_back({node.kind, node.frame});
    for (const LaidOutNode& child : node.children) flatten(child, out);
}

// The frames of every node of `kind`, in painting order.
std::vector<QRectF> framesOf(const LayoutTree& tree, NodeKind kind) {
    std::vector<Placed> all;
    flatten(tree.root, all);
    std::vector<QRectF> frames;
    for (const Placed& placed : all)
        if (placed.kind == kind) frames.push_back(placed.frame);
    return frames;
}

bool near(const QRectF& a, const QRectF& b) {
    const double e = 1e-6;
    return std::abs(a.x() - b.x()) < e && std::abs(a.y() - b.y()) < e &&
           std::abs(a.width() - b.width()) < e && std::abs(a.height() - b.height()) < e;
}

struct Sized {
    QSizeF proposal;
    std::vector<QRectF> expected;
};

struct LayoutCase {
    const char* name;
    std::function<Element()> tree;
    NodeKind kind;  // whose frames are compared
    std::vector<Sized> sizes;
};

class LayoutTable : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, FramesAtEachProposedSize) {
    const LayoutCase& c = GetParam();
    for (const Sized& sized : c.sizes) {
        const LayoutTree tree = layout(c.tree(), sized.proposal);
        const std::vector<QRectF> frames = framesOf(tree, c.kind);
        ASSERT_EQ(frames.size(), sized.expected.size())
            << c.name << " at " << sized.proposal.width() << "x" << sized.proposal.height();
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_TRUE(near(frames[i], sized.expected[i]))
                << c.name << " at " << sized.proposal.width() << "x" << sized.proposal.height()
                << ": node " << i << " is " << testing::PrintToString(frames[i]) << ", expected "
                << testing::PrintToString(sized.expected[i]);
    }
}

// Frames are compared for the rectangles (the leaves) unless a case says otherwise.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutTable,
    testing::Values(
        LayoutCase{
            "hstack: spacing between neighbours, centred across, spacer takes the rest",
            [] {
                return hstack({box(40, 10), spacer(), box(30, 20)}, VerticalAlignment::center, 6);
            },
            NodeKind::shape,
            {{{200, 50}, {{0, 5, 40, 10}, {170, 0, 30, 20}}},
             // Too narrow: the spacer keeps its default minimum of 8 and the stack
             // overflows rather than squeezing fixed frames.
             {{80, 50}, {{0, 5, 40, 10}, {60, 0, 30, 20}}}}},
        LayoutCase{
            "hstack: the spacer's own frame",
            [] {
                return hstack({box(40, 10), spacer(), box(30, 20)}, VerticalAlignment::top, 6);
            },
            NodeKind::spacer,
            {{{200, 50}, {{46, 0, 118, 0}}}, {{80, 50}, {{46, 0, 8, 0}}}}},
        LayoutCase{"vstack: leading and trailing alignment with default spacing",
                   [] {
                       return vstack({box(50, 10), vstack({box(20, 10), box(40, 10)},
                                                          HorizontalAlignment::trailing)},
                                     HorizontalAlignment::leading);
                   },
                   NodeKind::shape,
                   {{{300, 300}, {{0, 0, 50, 10}, {20, 18, 20, 10}, {0, 36, 40, 10}}}}},
        LayoutCase{"two equal spacers put the middle child halfway",
                   [] {
                       return vstack({box(50, 20), spacer(), box(30, 10), spacer()},
                                     HorizontalAlignment::leading, 8);
                   },
                   NodeKind::spacer,
                   {{{100, 100}, {{0, 28, 0, 23}, {0, 77, 0, 23}}},
                    {{100, 120}, {{0, 28, 0, 33}, {0, 87, 0, 33}}},
                    // No room: both keep the default minimum of 8.
                    {{100, 30}, {{0, 28, 0, 8}, {0, 62, 0, 8}}}}},
        LayoutCase{"a spacer of minimum 0 vanishes",
                   [] {
                       return vstack({box(50, 20), spacer(0)}, HorizontalAlignment::leading, 8);
                   },
                   NodeKind::spacer,
                   {{{100, 100}, {{0, 28, 0, 72}}},
                    {{100, 28}, {{0, 28, 0, 0}}},
                    {{100, 10}, {{0, 28, 0, 0}}}}},
        LayoutCase{"fixed frame: its lengths where given, the child's elsewhere, child centred",
                   [] {
                       return box(20, 10) | frame(FixedFrame{60, std::nullopt, {}});
                   },
                   NodeKind::frame,
                   {{{200, 200}, {{0, 0, 60, 10}, {20, 0, 20, 10}}}}},
        LayoutCase{"infinite maximum takes the whole offer; content aligned leading",
                   [] {
                       return box(30, 10) | frame(FlexibleFrame{.maxWidth = infinity,
                                                                .alignment = Alignment::leading()});
                   },
                   NodeKind::frame,
                   {{{100, 40}, {{0, 0, 100, 10}, {0, 0, 30, 10}}},
                    {{250, 40}, {{0, 0, 250, 10}, {0, 0, 30, 10}}}}},
        LayoutCase{"bounded frame: minimum holds against a small offer, maximum caps a large one",
                   [] {
                       return rectangle() |
                              frame(FlexibleFrame{.minWidth = 50,
                                                  .maxWidth = 120,
                                                  .alignment = Alignment::trailing()});
                   },
                   NodeKind::frame,
                   {{{20, 10}, {{0, 0, 50, 10}}},
                    {{80, 10}, {{0, 0, 80, 10}}},
                    {{400, 10}, {{0, 0, 120, 10}}}}},
        LayoutCase{"padding: smaller offer for the child, child moved by the insets",
                   [] {
                       return rectangle() | padding(EdgeInsets{1, 2, 3, 4});
                   },
                   NodeKind::shape,
                   {{{100, 50}, {{2, 1, 94, 46}}}, {{5, 3}, {{2, 1, 0, 0}}}}},
        LayoutCase{"padding on one pair of edges only",
                   [] { return box(20, 10) | padding(Edge::horizontalEdges, 6); },
                   NodeKind::padding,
                   {{{100, 100}, {{0, 0, 32, 10}}}}},
        LayoutCase{"background is sized to its content, not to the offer",
                   [] { return box(40, 20) | background(rectangle()); },
                   NodeKind::shape,
                   {{{200, 200}, {{0, 0, 40, 20}, {0, 0, 40, 20}}}}},
        LayoutCase{"overlay aligned on its content",
                   [] { return box(40, 20) | overlay(box(10, 10), Alignment::topLeading()); },
                   NodeKind::shape,
                   {{{200, 200}, {{0, 0, 40, 20}, {0, 0, 10, 10}}}}},
        LayoutCase{"a divider in a 1-wide frame is as tall as the stack allows",
                   [] {
                       return hstack(
                           {box(30, 20), rectangle() | frame(FixedFrame{1, {}, {}}), box(30, 40)},
                           VerticalAlignment::center, 12);
                   },
                   NodeKind::shape,
                   {{{300, 100}, {{0, 40, 30, 20}, {42, 0, 1, 100}, {55, 30, 30, 40}}}}},
        LayoutCase{"circles and capsules take what their frame offers",
                   [] {
                       return hstack({circle() | frame(FixedFrame{6, 6, {}}),
                                      capsule() | frame(FixedFrame{30, 12, {}})},
                                     VerticalAlignment::center, 4);
                   },
                   NodeKind::shape,
                   {{{100, 100}, {{0, 3, 6, 6}, {10, 0, 30, 12}}}}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::to_string(info.index); });

// Texts: sizes come from the fonts, so the expectations are stated through the metrics.
class TextLayout : public testing::Test {
  protected:
    static double ideal(const QString& text, const Font& font) {
        return QFontMetricsF(qtFont(font), layoutDevice()).horizontalAdvance(text);
    }
    static const TextContent& content(const LayoutTree& tree) {
        return *findAll(tree.root, NodeKind::text).front()->text();
    }
};

TEST_F(TextLayout, TakesItsIdealWidthUpToTheProposalThenWrapsOrCuts) {
    const QString words = QStringLiteral("Review the quarterly product plan");
    const Font caption = Font::caption();
    const double width = ideal(words, caption);
    const double line = lineMetrics(caption).height();

    struct Case {
        const char* name;
        double proposal;
        std::optional<int> limit;
        int lines;
        bool truncated;
    };
    const Case cases[] = {
        {"room to spare: one line, its own width", width + 50, std::nullopt, 1, false},
        {"exactly its width", width, std::nullopt, 1, false},
        {"narrower: wraps at a word", width * 0.7, std::nullopt, 2, false},
        {"narrower with a limit of one: cut with an ellipsis", width * 0.6, 1, 1, true},
        {"much narrower with a limit of two: two lines, the second cut", width * 0.25, 2, 2, true},
    };
    for (const Case& c : cases) {
        const LayoutTree tree =
            layout(text(words) | font(caption) | lineLimit(c.limit), QSizeF(c.proposal, 500));
        const LaidOutNode& node = *findAll(tree.root, NodeKind::text).front();
        const TextContent& shown = *node.text();
        EXPECT_EQ(static_cast<int>(shown.lines.size()), c.lines) << c.name;
        EXPECT_EQ(shown.truncated, c.truncated) << c.name;
        EXPECT_DOUBLE_EQ(node.frame.height(), c.lines * line) << c.name;
        EXPECT_LE(node.frame.width(), std::min(c.proposal, width) + 1e-9) << c.name;
        if (c.lines == 1 && !c.truncated) {
            EXPECT_DOUBLE_EQ(node.frame.width(), width) << c.name;
        }
        EXPECT_EQ(shown.lines.back().text.endsWith(QChar(0x2026)), c.truncated) << c.name;
    }
}

TEST_F(TextLayout, CutTextsDropTheSpaceBeforeTheEllipsisAndKeepNumbersWhole) {
    const Font caption = Font::caption();
    struct Case {
        QString text;
        QString room;  // the start that just fits with an ellipsis after it
        QString shown;
    };
    const Case cases[] = {
        {"Walk the dog after lunch", "Walk the ", "Walk the…"},
        {"冥想 10 分钟并记录心得", "冥想 10 ", "冥想 10…"},
        {"冥想 10 分钟并记录心得", "冥想 1", "冥想…"},
        {"Read 120 pages", "Read 12", "Read…"},
        {"1200 words to write", "12", "12…"},
    };
    for (const Case& c : cases) {
        const double width = ideal(c.room + QChar(0x2026), caption);
        const LayoutTree tree =
            layout(text(c.text) | font(caption) | lineLimit(1), QSizeF(width, 100));
        EXPECT_TRUE(content(tree).truncated) << c.shown.toStdString();
        EXPECT_EQ(content(tree).lines.front().text, c.shown) << c.shown.toStdString();
    }
}

TEST_F(TextLayout, ShrinksDownToItsMinimumScaleBeforeItIsCut) {
    const QString time = QStringLiteral("上午 10:00");
    const Font caption2 = Font::caption2().weight(FontWeight::semibold);
    const double width = ideal(time, caption2);
    struct Case {
        const char* name;
        double proposal;
        double scale;  // 0: at the least scale and cut
    };
    const Case cases[] = {
        {"room enough: its own size", width + 5, 1},
        {"a little short: shrinks just enough", width * 0.9, 0.9},
        {"at the minimum", width * 0.8, 0.8},
        {"shorter than the minimum: least size, then cut", width * 0.5, 0},
    };
    for (const Case& c : cases) {
        const LayoutTree tree =
            layout(text(time) | font(caption2) | lineLimit(1) | minimumScaleFactor(0.8),
                   QSizeF(c.proposal, 100));
        const TextContent& shown = content(tree);
        ASSERT_EQ(shown.lines.size(), 1u) << c.name;
        EXPECT_EQ(shown.font, caption2) << c.name << ": the font stays; the glyphs shrink";
        EXPECT_DOUBLE_EQ(findAll(tree.root, NodeKind::text).front()->frame.height(),
                         lineMetrics(caption2).height())
            << c.name;
        if (c.scale > 0) {
            EXPECT_FALSE(shown.truncated) << c.name;
            EXPECT_EQ(shown.lines.front().text, time) << c.name;
            EXPECT_NEAR(shown.scale, c.scale, 0.011) << c.name;
            EXPECT_LE(shown.lines.front().width, c.proposal + 1e-6) << c.name;
        } else {
            EXPECT_TRUE(shown.truncated) << c.name;
            EXPECT_DOUBLE_EQ(shown.scale, 0.8) << c.name;
        }
    }
}

TEST_F(TextLayout, StacksServeAHigherPriorityFirst) {
    // Both texts want more than half of the row; the one with priority gets all it wants.
    const Font caption = Font::caption();
    const QString title = QStringLiteral("Planning review with the whole team");
    const QString minutes = QStringLiteral("1200m");
    const double row = ideal(minutes, caption) + 30;
    for (const bool prioritised : {false, true}) {
        Element number = text(minutes) | font(caption);
        if (prioritised) number = number | layoutPriority(1);
        const LayoutTree tree = layout(hstack({text(title) | font(caption) | lineLimit(1), number},
                                              VerticalAlignment::center, 0),
                                       QSizeF(row, 100));
        const auto texts = findAll(tree.root, NodeKind::text);
        const TextContent& shown = *texts[1]->text();
        if (prioritised) {
            ASSERT_EQ(shown.lines.size(), 1u);
            EXPECT_EQ(shown.lines.front().text, minutes);
            EXPECT_LE(texts[0]->frame.width(), 30 + 1e-6) << "the title takes what is left";
        } else {
            EXPECT_GT(shown.lines.size(), 1u) << "without priority the number shares the row";
        }
    }
}

TEST_F(TextLayout, ProposedHeightLimitsLinesButKeepsOne) {
    const QString words = QStringLiteral("one two three four five six seven eight");
    const Font caption = Font::caption();
    const double line = lineMetrics(caption).height();
    const double narrow = ideal(QStringLiteral("three four"), caption);
    const LayoutTree twoLines = layout(text(words) | font(caption), QSizeF(narrow, line * 2.5));
    EXPECT_EQ(content(twoLines).lines.size(), 2u);
    EXPECT_TRUE(content(twoLines).truncated);
    const LayoutTree none = layout(text(words) | font(caption), QSizeF(narrow, 1));
    EXPECT_EQ(content(none).lines.size(), 1u);
}

TEST_F(TextLayout, LineBreaksInTheTextStartNewLines) {
    const LayoutTree tree = layout(text(QStringLiteral("first\nsecond")), QSizeF(500, 500));
    ASSERT_EQ(content(tree).lines.size(), 2u);
    EXPECT_EQ(content(tree).lines[0].text, QStringLiteral("first"));
    EXPECT_EQ(content(tree).lines[1].text, QStringLiteral("second"));
}

TEST_F(TextLayout, ChineseWrapsBetweenCharacters) {
    const QString chinese = QStringLiteral("今日暂未设置时间块排期");
    const Font caption = Font::caption();
    const double width = ideal(chinese, caption);
    const LayoutTree tree = layout(text(chinese) | font(caption), QSizeF(width * 0.7, 500));
    ASSERT_EQ(content(tree).lines.size(), 2u);
    EXPECT_EQ(content(tree).lines[0].text + content(tree).lines[1].text, chinese);
}

TEST_F(TextLayout, FirstTextBaselinesLineUpAcrossSizes) {
    const LayoutTree tree =
        layout(hstack({text(QStringLiteral("4")) |
                           font(Font::system(32, FontWeight::bold, FontDesign::rounded)),
                       text(QStringLiteral("open")) | font(Font::system(12))},
                      VerticalAlignment::firstTextBaseline, 5),
               QSizeF(300, 300));
    const auto texts = findAll(tree.root, NodeKind::text);
    ASSERT_EQ(texts.size(), 2u);
    const double big = texts[0]->frame.top() + texts[0]->text()->lines[0].baseline;
    const double small = texts[1]->frame.top() + texts[1]->text()->lines[0].baseline;
    EXPECT_NEAR(big, small, 1e-9);
    EXPECT_GT(texts[1]->frame.top(), texts[0]->frame.top());
    EXPECT_DOUBLE_EQ(texts[1]->frame.left(), texts[0]->frame.right() + 5);
}

TEST_F(TextLayout, LabelPutsTheSymbolBeforeItsOneLineTitle) {
    const Font chip = Font::system(10.5, FontWeight::semibold);
    const LayoutTree tree = layout(
        label(QStringLiteral("timer"), text(QStringLiteral("50m"))) | font(chip), QSizeF(200, 50));
    const LaidOutNode& node = *findAll(tree.root, NodeKind::label).front();
    ASSERT_EQ(node.children.size(), 2u);
    const LaidOutNode& symbol = node.children[0];
    const LaidOutNode& title = node.children[1];
    EXPECT_EQ(symbol.symbol()->name, QStringLiteral("timer"));
    EXPECT_EQ(symbol.symbol()->glyph, QStringLiteral("timer"));
    EXPECT_EQ(symbol.symbol()->font, chip);
    EXPECT_GT(title.frame.left(), symbol.frame.right());
    EXPECT_EQ(title.text()->lineLimit, 1);
    EXPECT_NEAR(symbol.frame.center().y(), title.frame.center().y(), 1e-9);
}

TEST(WidgetLayout, ContainerBackgroundCoversTheMarginsAndContentSitsInside) {
    const Element content = vstack({hstack({text(QStringLiteral("Header")), spacer()}), spacer()},
                                   HorizontalAlignment::leading, 8) |
                            padding(14) | containerBackground(rectangle() | fill(Color::black())) |
                            widgetURL(QUrl(QStringLiteral("kavro://workspace")));
    for (const QSizeF size : {QSizeF(170, 170), QSizeF(364, 170)}) {
        const LayoutTree tree = layoutWidget(content, size, 16);
        ASSERT_EQ(tree.root.children.size(), 2u);
        EXPECT_EQ(tree.root.children[0].frame, QRectF(QPointF(0, 0), size));
        EXPECT_EQ(tree.root.children[1].frame,
                  QRectF(16, 16, size.width() - 32, size.height() - 32));
        const LaidOutNode& header = *findAll(tree.root, NodeKind::text).front();
        EXPECT_EQ(header.frame.topLeft(), QPointF(30, 30));
        EXPECT_EQ(tree.widgetURL, QUrl(QStringLiteral("kavro://workspace")));
    }
}

TEST(WidgetLayout, ShapeDecoratorsRejectNonShapes) {
    EXPECT_THROW(text(QStringLiteral("x")) | fill(Color::white()), std::invalid_argument);
}

}  // namespace
}  // namespace kavro::ui
