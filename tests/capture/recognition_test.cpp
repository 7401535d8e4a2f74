#include "platform/appkit/image.h"
#include "platform/vision/image_request_handler.h"
#include "platform/vision/page_image.h"
#include "share-extension/capture/text_recognition.h"
#include "tests/capture/rendered_text.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <array>

// Readable failures: gtest finds this through QString's namespace.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kavro {
namespace {

using testing::PageStyle;
using testing::RenderedLine;
using testing::renderPage;
using testing::Script;

RenderedLine latin(const char* text) {
    return {QString::fromUtf8(text), Script::latin};
}
RenderedLine simplified(const char* text) {
    return {QString::fromUtf8(text), Script::simplified};
}
RenderedLine traditional(const char* text) {
    return {QString::fromUtf8(text), Script::traditional};
}

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// A picture from the test data folder.
QImage fixture(const char* file) {
    return QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/") + QLatin1String(file));
}

QString withoutSpaces(QString text) {
    return text.remove(QLatin1Char(' '));
}

// A fixture and the lines it reads as, spaces aside.
struct FixtureCase {
    const char* why;
    const char* file;
    QStringList expected;
};

void expectReadAs(const std::vector<FixtureCase>& cases) {
    for (const FixtureCase& c : cases) {
        const auto block = runTextRecognition(fixture(c.file));
        ASSERT_TRUE(block.has_value()) << c.why;
        EXPECT_EQ(withoutSpaces(*block),
                  withoutSpaces(QStringLiteral("[OCR] ") + c.expected.join(QLatin1Char('\n'))))
            << c.why;
    }
}

TEST(TextRecognitionTest, TwoWordsAroundABlankLineGiveTwoLinesAndOneMarker) {
    const QImage image = renderPage({latin("Budget"), latin(""), latin("Review")}, PageStyle{});
    EXPECT_EQ(runTextRecognition(image), utf8("[OCR] Budget\nReview"));
}

TEST(TextRecognitionTest, OneLineHasNoLineFeed) {
    const QImage image = renderPage({latin("Quarterly planning notes")}, PageStyle{});
    EXPECT_EQ(runTextRecognition(image), utf8("[OCR] Quarterly planning notes"));
}

TEST(TextRecognitionTest, NoTextGivesNoBlock) {
    for (const bool dark : {false, true}) {
        PageStyle style;
        style.dark = dark;
        style.width = 400;
        style.height = 300;
        EXPECT_EQ(runTextRecognition(renderPage({}, style)), std::nullopt) << "dark " << dark;
    }
    EXPECT_EQ(runTextRecognition(QImage()), std::nullopt);
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::black);
    EXPECT_EQ(runTextRecognition(pixel), std::nullopt);
}

struct ScriptCase {
    const char* name;
    std::vector<RenderedLine> lines;
    bool dark;
    qreal scale;
};

// Both scripts share most characters, and each language model reads the other script's
// glyphs as its own; a wrong choice turns whole lines into the other script.
TEST(TextRecognitionTest, KeepsTheScriptOfEachLine) {
    const std::vector<ScriptCase> cases = {
        {"simplified, light, 1x",
         {simplified("学习新语言需要长期坚持"), simplified("这本书的内容非常丰富")},
         false,
         1},
        {"simplified, dark, 2x",
         {simplified("今天下午三点在会议室讨论项目进度"), simplified("这本书的内容非常丰富")},
         true,
         2},
        {"traditional, light, 2x",
         {traditional("學習新語言需要長期堅持"), traditional("天氣預報說明天會下雨，出門帶傘")},
         false,
         2},
        {"traditional, dark, 1x",
         {traditional("今天下午三點在會議室討論項目進度"), traditional("下午 3 點與 Alice 開會")},
         true,
         1},
        {"both scripts on one page, light, 2x",
         {simplified("请记得把报告发给经理审阅"), traditional("體檢報告顯示一切正常"),
          simplified("这个周末我们一起去图书馆学习"), traditional("記錄每天的習慣和專注時間")},
         false,
         2},
    };
    for (const ScriptCase& c : cases) {
        PageStyle style;
        style.dark = c.dark;
        style.scale = c.scale;
        QStringList expected;
        for (const RenderedLine& line : c.lines) {
            expected << line.text;
        }
        const auto block = runTextRecognition(renderPage(c.lines, style));
        ASSERT_TRUE(block.has_value()) << c.name;
        // Spaces next to Latin text vary with the reading; the characters may not.
        EXPECT_EQ(withoutSpaces(*block),
                  withoutSpaces(QStringLiteral("[OCR] ") + expected.join(QLatin1Char('\n'))))
            << c.name;
        EXPECT_FALSE(testing::hasSpaceBetweenIdeographs(*block)) << c.name;
    }
}

// A small screen for one failure class: text drawn in a face on a fill, on a page of its own
// colour.
struct Piece {
    QString text;
    QPointF topLeft;
    int pixelSize;
    QColor colour;
    QString family = {};  // Noto Sans CJK SC when empty
    QRectF fill = {};     // drawn behind the text when not empty
    QColor fillColour = {};
    bool bold = false;
    bool ring = false;  // the fill's circle outlined in fillColour, not filled
    qreal radius = 12;  // of the fill's corners
    QColor edge = {};   // a 1 px outline around the fill when valid
};

QImage drawScene(QSize size, QColor page, const std::vector<Piece>& pieces) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(page);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Piece& piece : pieces) {
        if (piece.ring) {
            painter.setPen(QPen(piece.fillColour, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(piece.fill);
        } else if (!piece.fill.isEmpty()) {
            painter.setPen(piece.edge.isValid() ? QPen(piece.edge, 1) : QPen(Qt::NoPen));
            painter.setBrush(piece.fillColour);
            painter.drawRoundedRect(piece.fill, piece.radius, piece.radius);
        }
        if (piece.text.isEmpty()) {
            continue;
        }
        QFont font(piece.family.isEmpty() ? QStringLiteral("Noto Sans CJK SC") : piece.family);
        font.setPixelSize(piece.pixelSize);
        font.setBold(piece.bold);
        painter.setFont(font);
        painter.setPen(piece.colour);
        painter.drawText(piece.topLeft + QPointF(0, QFontMetricsF(font).ascent()), piece.text);
    }
    return image;
}

// Sensor noise on every pixel, from -`amplitude` to just under it, the same for a seed.
void addGrain(QImage& image, quint32 seed, int amplitude) {
    quint32 state = seed;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525U + 1013904223U;
            const int n = static_cast<int>(state >> 28) * amplitude / 8 - amplitude;
            row[x] =
                qRgb(std::clamp(qRed(row[x]) + n, 0, 255), std::clamp(qGreen(row[x]) + n, 0, 255),
                     std::clamp(qBlue(row[x]) + n, 0, 255));
        }
    }
}

// A photograph of `image`: out of focus, with sensor noise, saved as a JPEG of quality 50.
QImage photographed(const QImage& image) {
    QImage photo = image
                       .scaled(image.width() * 2 / 3, image.height() * 2 / 3, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation)
                       .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
    addGrain(photo, 12345, 8);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 50);
    return QImage::fromData(buffer.data(), "JPG");
}

// `image` turned by `degrees` about its middle, as a camera held at a slant sees it.
QImage tilted(const QImage& image, qreal degrees) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(image.pixel(0, 0));
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(out.width() / 2.0, out.height() / 2.0);
    painter.rotate(degrees);
    painter.translate(-out.width() / 2.0, -out.height() / 2.0);
    painter.drawImage(0, 0, image);
    return out;
}

struct SceneCase {
    const char* name;
    QImage image;
    QStringList expected;  // the block's lines; spaces next to Latin text may vary
};

// The classes of screen that came back empty, garbled or in the wrong script.
TEST(TextRecognitionTest, ReadsTheScreensPeopleShare) {
    const QColor ink(0x1d, 0x1d, 0x1f);
    const QString tc = QStringLiteral("Noto Sans CJK TC");
    const QString serif = QStringLiteral("Noto Serif CJK SC");
    const QString latin = QStringLiteral("Noto Sans");
    const QString icons = QStringLiteral("Material Icons");
    const QString emoji = QStringLiteral("Noto Color Emoji");
    const QColor grey(0x6e, 0x6e, 0x73);
    const char32_t flame = 0x1F525;
    const char32_t thumbsUp = 0x1F44D;
    const char32_t grin = 0x1F600;
    const char32_t cake = 0x1F382;
    const char32_t party = 0x1F389;
    const char32_t coffee = 0x2615;
    const char32_t bell = 0x1F514;
    const char32_t memo = 0x1F4DD;
    const std::array<char32_t, 3> tomatoes = {0x1F345, 0x1F345, 0x1F345};
    const char32_t apple = 0x1F34E;
    const char32_t bread = 0x1F35E;
    const char32_t sun = 0x1F31E;
    // White bubbles with a faint 1 px outline at fractional positions (left edges at `lefts`),
    // each message followed by an emoji: a music note in pale blue-grey, a check mark, a pin.
    const auto outlinedChat = [&](QColor page, const std::array<qreal, 3>& lefts) {
        const std::array<QString, 3> texts = {utf8("Renew the passport"),
                                              utf8("会议纪要已经整理好了"), utf8("Send feedback")};
        const std::array<char32_t, 3> emojis = {0x1F3B5, 0x2705, 0x1F4CC};
        const std::array<QSizeF, 3> sizes = {QSizeF(186.734, 38.422), QSizeF(197, 39.719),
                                             QSizeF(150.156, 38.422)};
        const std::array<qreal, 3> emojiAt = {156.734, 166, 119.156};
        std::vector<Piece> pieces;
        for (size_t i = 0; i < 3; ++i) {
            const QPointF at(lefts[i], 8.7 + 60.0 * static_cast<qreal>(i));
            pieces.push_back({{},
                              {},
                              0,
                              {},
                              {},
                              QRectF(at, sizes[i]),
                              Qt::white,
                              false,
                              false,
                              16,
                              QColor(0xd8, 0xd8, 0xdc)});
            pieces.push_back({texts[i], at + QPointF(14, 9), 15, QColor(0x11, 0x11, 0x11),
                              i == 1 ? QString() : latin});
            pieces.push_back({QString::fromUcs4(&emojis[i], 1), at + QPointF(emojiAt[i], 9), 15,
                              QColor(0x11, 0x11, 0x11), emoji});
        }
        return drawScene({420, 200}, page, pieces);
    };
    // Two green bubbles and an avatar in `px` type, seen by a camera that shows each pixel as
    // `magnified` of its own, turned by `degrees`.
    const std::array<QString, 2> slanted = {utf8("健身房週三晚上人很多 Demo 整理桌面上的文件"),
                                            utf8("歡迎使用新的工作空間，旅行行李清單")};
    const auto slantedChat = [&](qreal degrees, int px, qreal magnified) {
        QFont font(tc);
        font.setPixelSize(px);
        const QFontMetricsF metrics(font);
        const qreal pad = px * 0.8;
        const qreal height = px * 2.3;
        const qreal left = 20 + px * 2.6;
        const std::array<qreal, 2> tops = {20, 20 + height + px * 1.2};
        std::vector<Piece> pieces = {{{},
                                      {},
                                      0,
                                      {},
                                      {},
                                      {20, 20 + (height - px * 2) / 2, px * 2.0, px * 2.0},
                                      QColor(0xf5, 0xc5, 0x18),
                                      false,
                                      false,
                                      px * 1.0}};
        for (size_t i = 0; i < 2; ++i) {
            pieces.push_back(
                {{},
                 {},
                 0,
                 {},
                 {},
                 {left, tops[i], metrics.horizontalAdvance(slanted[i]) + 2 * pad, height},
                 QColor(0x95, 0xec, 0x69),
                 false,
                 false,
                 height / 2.5});
            pieces.push_back(
                {slanted[i], {left + pad, tops[i] + (height - metrics.height()) / 2}, px, ink, tc});
        }
        const QImage scene =
            drawScene({qRound(left + metrics.horizontalAdvance(slanted[0]) + 2 * pad + 30),
                       qRound(tops[1] + height + 20)},
                      Qt::white, pieces);
        return photographed(tilted(
            scene.scaled(qRound(scene.width() * magnified), qRound(scene.height() * magnified),
                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
            degrees));
    };
    // Two sidebar rows, each with a count in a red pill 22 × 18 at `pill` (the second 28 pixels
    // lower), the count `text` from the pill's corner.
    const auto sidebarCounts = [&](QColor page, QColor colour, QPointF pill, QPointF text) {
        std::vector<Piece> pieces;
        const std::array<QString, 2> rows = {utf8("項目進度比預期快了"),
                                             utf8("Storage almost full")};
        const std::array<QString, 2> counts = {utf8("17"), utf8("25")};
        for (size_t i = 0; i < 2; ++i) {
            const QPointF at = pill + QPointF(0, 28.0 * static_cast<qreal>(i));
            pieces.push_back({rows[i], {16, at.y() + 1}, 15, colour, i == 0 ? tc : latin});
            pieces.push_back({counts[i], at + text, 11, Qt::white, latin,
                              QRectF(at, QSizeF(22, 18)), QColor(0xe5, 0x39, 0x35), true, false,
                              9});
        }
        return drawScene({440, 64}, page, pieces);
    };
    const std::vector<SceneCase> cases = {
        {"white text in blue bubbles on a dark window",
         drawScene({460, 150}, QColor(0x1c, 0x1c, 0x1e),
                   {{utf8("明天上午十点开会"),
                     {204, 24},
                     16,
                     Qt::white,
                     {},
                     {190, 12, 150, 44},
                     QColor(0x0a, 0x84, 0xff)},
                    {utf8("好的，没问题"),
                     {34, 88},
                     16,
                     Qt::white,
                     {},
                     {20, 76, 126, 44},
                     QColor(0x3a, 0x3a, 0x3c)}}),
         {utf8("明天上午十点开会"), utf8("好的，没问题")}},
        {"a form row with a wide gap between label and value",
         drawScene({640, 60}, Qt::white,
                   {{utf8("電子郵件"), {20, 18}, 16, ink, tc},
                    {utf8("li.wei@example.com"), {420, 18}, 16, QColor(0x6e, 0x6e, 0x73), latin}}),
         {utf8("電子郵件 li.wei@example.com")}},
        {"two lines of Traditional at 44 pixels",
         drawScene({520, 160}, Qt::white,
                   {{utf8("我們下週一再確認"), {20, 16}, 44, ink, tc},
                    {utf8("會議紀要已經整理好了"), {20, 88}, 44, ink, tc}}),
         {utf8("我們下週一再確認"), utf8("會議紀要已經整理好了")}},
        {"large bold Traditional on a dark page: 週, not the shared form 周",
         drawScene(
             {760, 200}, QColor(0x21, 0x23, 0x2b),
             {{utf8("我們下週一再確認一下細節"),
               {30, 22},
               50,
               QColor(0xe5, 0xe5, 0xea),
               tc,
               {},
               {},
               true},
              {utf8("檢查服務器日誌"), {30, 102}, 50, QColor(0xe5, 0xe5, 0xea), tc, {}, {}, true}}),
         {utf8("我們下週一再確認一下細節"), utf8("檢查服務器日誌")}},
        {"a dash between a word and a version, read as 一 by the Chinese models",
         drawScene({300, 80}, QColor(0x21, 0x23, 0x2b),
                   {{utf8("Release — v4.0.1"), {16, 12}, 20, QColor(0xe5, 0xe5, 0xea), latin},
                    {utf8("Release — v1.0.8"), {16, 46}, 14, QColor(0xe5, 0xe5, 0xea), latin}}),
         {utf8("Release — v4.0.1"), utf8("Release — v1.0.8")}},
        {"a misread character breaks the words around it: 圖片, not its near twin 圓片",
         drawScene({200, 32}, Qt::white, {{utf8("圖片發給你了"), {5, 5}, 16, ink, tc}}),
         {utf8("圖片發給你了")}},
        {"a misread character breaks the words around it: 圖片 as the other model read "
         "it, not "
         "圖乒",
         drawScene({360, 60}, Qt::white, {{utf8("圖片發給你了"), {10, 10}, 30, ink, tc}}),
         {utf8("圖片發給你了")}},
        {"a page of signs in Traditional: an @ the models fold into the capital after "
         "it, a "
         "separator dot read twice",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/symbols-traditional-page.png")),
         {utf8("（數據分析報告已經更新）"), utf8("https://kavro.dev/docs/ai"),
          utf8("Contact: li.wei@example.com"), utf8("（整理桌面上的文件）"),
          utf8("時間：19:55；會議紀要已經整理好了。"), utf8("Contact: m.chen@kavro.dev"),
          utf8("配送地址 @Alice & 16:30"), utf8("Review · 13:35 · 已讀"),
          utf8("Wi-Fi · 22:10 · 已讀"), utf8("（語言與地區）"), utf8("AI · 08:50 · 已讀")}},
        {"a line written alike in both scripts says nothing of the page's script: 已讀 "
         "stays",
         drawScene({420, 64}, Qt::white,
                   {{utf8("配送地址 @Alice & 16:30"), {6, 6}, 16, ink, tc},
                    {utf8("Review · 13:35 · 已讀"), {6, 32}, 16, ink, tc}}),
         {utf8("配送地址 @Alice & 16:30"), utf8("Review · 13:35 · 已讀")}},
        {"a Song-style numbered list",
         drawScene({360, 130}, Qt::white,
                   {{utf8("一、学习计划"), {20, 14}, 20, ink, serif},
                    {utf8("二、读书笔记"), {20, 52}, 20, ink, serif},
                    {utf8("三、专注时间"), {20, 90}, 20, ink, serif}}),
         {utf8("一、学习计划"), utf8("二、读书笔记"), utf8("三、专注时间")}},
        {"bullets, separators and capitals",
         drawScene({460, 130}, Qt::white,
                   {{utf8("• 今日任务"), {20, 14}, 18, ink},
                    {utf8("Alice · 10:00 · 已读"), {20, 52}, 18, ink},
                    {utf8("Ask AI: summarize this page"), {20, 90}, 18, ink, latin}}),
         {utf8("• 今日任务"), utf8("Alice · 10:00 · 已读"), utf8("Ask AI: summarize this page")}},
        {"low-contrast grey on grey, dark on yellow",
         drawScene({420, 130}, QColor(0x3a, 0x3a, 0x3a),
                   {{utf8("Storage almost full"), {20, 16}, 18, QColor(0x8e, 0x8e, 0x8e), latin},
                    {utf8("请在周五之前提交报告"),
                     {32, 80},
                     18,
                     ink,
                     {},
                     {20, 68, 220, 48},
                     QColor(0xff, 0xd6, 0x0a)}}),
         {utf8("Storage almost full"), utf8("请在周五之前提交报告")}},
        {"badges: light text on a round and a pill fill, grey on a grey pill",
         drawScene({300, 60}, QColor(0xf2, 0xf2, 0xf7),
                   {{utf8("99+"),
                     {30, 21},
                     12,
                     Qt::white,
                     latin,
                     {22, 16, 34, 26},
                     QColor(0xff, 0x3b, 0x30),
                     true},
                    {utf8("v2.4"),
                     {126, 21},
                     12,
                     Qt::white,
                     latin,
                     {116, 16, 46, 26},
                     QColor(0x34, 0xa8, 0x53),
                     true},
                    {utf8("73"),
                     {232, 21},
                     12,
                     QColor(0x8e, 0x8e, 0x93),
                     latin,
                     {224, 16, 32, 26},
                     QColor(0xdc, 0xdc, 0xe0),
                     true}}),
         {utf8("99+ v2.4 73")}},
        {"light chips on a dark page: dark text on a pale grey and on a white pill",
         drawScene({300, 60}, QColor(0x1c, 0x1c, 0x1e),
                   {{utf8("v5.4"),
                     {27, 20},
                     12,
                     QColor(0x1c, 0x1c, 0x1e),
                     latin,
                     {22, 15, 34, 25},
                     QColor(0xe5, 0xe5, 0xea),
                     true},
                    {utf8("已完成"),
                     {130, 20},
                     12,
                     QColor(0x1c, 0x1c, 0x1e),
                     {},
                     {122, 15, 52, 25},
                     Qt::white}}),
         {utf8("v5.4 已完成")}},
        {"a selection highlight over part of a line",
         drawScene({420, 60}, QColor(0xf4, 0xf4, 0xf6),
                   {{{}, {}, 0, {}, {}, {96, 12, 78, 34}, QColor(0xb4, 0xd5, 0xfe)},
                    {utf8("我已經到樓下了 Notion"), {20, 16}, 18, ink, tc}}),
         {utf8("我已經到樓下了 Notion")}},
        {"selection highlights touching the glyphs beside them on a dark page; a count "
         "on a "
         "round grey badge close to its edge",
         drawScene(
             {420, 100}, QColor(0x1c, 0x1c, 0x1e),
             {{utf8("12"),
               {338, 18},
               12,
               QColor(0x8e, 0x8e, 0x93),
               latin,
               {330, 14, 30, 24},
               QColor(0x3a, 0x3a, 0x3c),
               true},
              {utf8("数据分"), {20, 14}, 18, QColor(0xe5, 0xe5, 0xea)},
              {{}, {}, 0, {}, {}, {73, 14, 56, 26}, QColor(0xb4, 0xd5, 0xfe), false, false, 3},
              {utf8("析报告"), {74, 14}, 18, ink},
              {utf8("已经更新"), {128, 14}, 18, QColor(0xe5, 0xe5, 0xea)},
              {utf8("請在"), {20, 60}, 18, QColor(0xe5, 0xe5, 0xea), tc},
              {{}, {}, 0, {}, {}, {55, 60, 38, 26}, QColor(0xff, 0xd6, 0x0a), false, false, 3},
              {utf8("週五"), {56, 60}, 18, ink, tc},
              {utf8("之前提交報告"), {92, 60}, 18, QColor(0xe5, 0xe5, 0xea), tc}}),
         {utf8("数据分析报告已经更新 12"), utf8("請在週五之前提交報告")}},
        {"a highlight about as wide as it is tall over the end of one word and the start of the "
         "next, on a dark page: the soft edge beside it is no glyph standing as tall",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/highlight-across-two-words-dark.png")),
         {utf8("Send feedback")}},
        {"a highlight over the end of a word whose p hangs below it, on a dark page",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/highlight-above-a-descender-dark.png")),
         {utf8("Sprint 用户名称")}},
        {"a highlight amid a word whose y and p hang into its bottom edge, so that no row below "
         "its top is at its colour alone, on a dark page",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA
                               "/highlight-amid-a-word-over-descenders-dark.png")),
         {utf8("Weekly planning 11")}},
        {"a highlight over a single character, about as wide as it is tall; a digit on "
         "a round "
         "badge of its own colour",
         drawScene(
             {420, 100}, QColor(0x1c, 0x1c, 0x1e),
             {{utf8("会议"), {20, 14}, 16, QColor(0xe5, 0xe5, 0xea)},
              {{}, {}, 0, {}, {}, {50, 15, 20, 23}, QColor(0xb4, 0xd5, 0xfe), false, false, 3},
              {utf8("纪"), {52, 14}, 16, ink},
              {utf8("要已经整理好了"), {68, 14}, 16, QColor(0xe5, 0xe5, 0xea)},
              {utf8("準備季度預算"), {20, 62}, 16, QColor(0xe5, 0xe5, 0xea), tc, {}, {}, true},
              {utf8("7"),
               {367, 65},
               12,
               Qt::white,
               latin,
               {360, 62, 22, 22},
               QColor(0x1e, 0x7e, 0x34),
               true}}),
         {utf8("会议纪要已经整理好了"), utf8("準備季度預算 7")}},
        {"dots: the drops of 氵 in large type are no bullet; a tiny separator is one; "
         "a comma set "
         "halfway up stays a comma",
         drawScene({520, 160}, Qt::white,
                   {{utf8("深色模式"), {20, 6}, 56, ink},
                    {utf8("KAVRO 2024 · 2/29"), {20, 96}, 13, ink, latin},
                    {utf8("語言與地區，深色模式。"), {20, 128}, 16, ink, tc}}),
         {utf8("深色模式"), utf8("KAVRO 2024 · 2/29"), utf8("語言與地區，深色模式。")}},
        {"large bold type: the strokes of 心 under 亡, 十 touching 六, are glyphs, not "
         "outlines",
         drawScene({620, 230}, Qt::white,
                   {{utf8("别忘了带伞"), {20, 8}, 96, ink, {}, {}, {}, true},
                    {utf8("气温二十六度"), {20, 168}, 38, ink, {}, {}, {}, true}}),
         {utf8("别忘了带伞"), utf8("气温二十六度")}},
        {"large Latin type: the thin outline of an m holds nothing and is a glyph",
         drawScene(
             {900, 250}, Qt::white,
             {{utf8("Backup completed"), {20, 8}, 76, ink, latin},
              {utf8("Dark mode"), {20, 110}, 96, ink, QStringLiteral("Noto Serif"), {}, {}, true}}),
         {utf8("Backup completed"), utf8("Dark mode")}},
        {"the two Chinese models misread different characters of one line: each place "
         "goes to "
         "the character its glyph shows",
         drawScene({360, 50}, Qt::white, {{utf8("周末一起去爬山吗"), {20, 14}, 15, ink}}),
         {utf8("周末一起去爬山吗")}},
        {"a character one model reads as another (感 as 威): the glyph decides, and a "
         "drawn 威 "
         "stays",
         drawScene({420, 110}, Qt::white,
                   {{utf8("聲音與觸感"), {20, 10}, 34, ink, tc},
                    {utf8("權威的聲音"), {20, 72}, 18, ink, tc}}),
         {utf8("聲音與觸感"), utf8("權威的聲音")}},
        {"爬 read as 假 in small Simplified type",
         drawScene({420, 50}, Qt::white,
                   {{utf8("旅行行李清单，周末一起去爬山吗"), {20, 14}, 14, ink}}),
         {utf8("旅行行李清单，周末一起去爬山吗")}},
        {"a yen sign the models fold into the first digit of an amount",
         drawScene({300, 100}, Qt::white,
                   {{utf8("總計：¥54,000"), {20, 12}, 19, ink, tc},
                    {utf8("總計：¥54,000"), {20, 52}, 26, ink, tc}}),
         {utf8("總計：¥54,000"), utf8("總計：¥54,000")}},
        {"an @ before a name read as a ring, or as a parenthesis and a ring; a real O "
         "stays",
         drawScene({520, 130}, Qt::white,
                   {{utf8("明天早上八點起床跑步 @Alice & 14:45"), {20, 10}, 14, ink, tc},
                    {utf8("明天早上八點起床跑步 @Alice & 14:45"), {20, 50}, 16, ink, tc},
                    {utf8("OK Open OAuth OBob"), {20, 90}, 16, ink, tc}}),
         {utf8("明天早上八點起床跑步 @Alice & 14:45"), utf8("明天早上八點起床跑步 @Alice & 14:45"),
          utf8("OK Open OAuth OBob")}},
        {"a Latin line: the Latin model keeps the signs a Chinese model reads past",
         drawScene({300, 50}, Qt::white, {{utf8("R&D #4545 I/O"), {20, 12}, 16, ink, latin}}),
         {utf8("R&D #4545 I/O")}},
        {"a large separator dot read as a plus; a plus stays",
         drawScene({560, 140}, Qt::white,
                   {{utf8("KAVRO 2024 · 1/13"), {20, 8}, 44, ink},
                    {utf8("KAVRO 2024 + 1/13"), {20, 76}, 44, ink}}),
         {utf8("KAVRO 2024 · 1/13"), utf8("KAVRO 2024 + 1/13")}},
        {"a bullet read as nothing, inside the box of the first character read",
         drawScene({560, 50}, Qt::white,
                   {{utf8("• 会议纪要已经整理好了，给客户回复邮件。"), {20, 12}, 18, ink}}),
         {utf8("• 会议纪要已经整理好了，给客户回复邮件。")}},
        {"a thousands separator hanging below the baseline of large rounded digits",
         drawScene({300, 60}, Qt::white,
                   {{utf8("5,607"), {20, 6}, 44, ink, QStringLiteral("Quicksand")}}),
         {utf8("5,607")}},
        {"small Traditional type whose glyphs touch, before a full stop",
         drawScene({420, 50}, Qt::white, {{utf8("修復登錄頁面的問題。"), {20, 12}, 15, ink, tc}}),
         {utf8("修復登錄頁面的問題。")}},
        {"a full stop set halfway up in a bubble of a dark screenshot is no separator "
         "dot",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/bubble-full-stop-halfway-up.png")),
         {utf8("今天下午三點開會討論新版本。")}},
        {"separators the models read as a full stop beside them; a comma set halfway "
         "up",
         drawScene({420, 90}, Qt::white,
                   {{utf8("Alice · 10:00 · 已读"), {20, 12}, 16, ink},
                    {utf8("付款金額，讀書筆記"), {20, 50}, 16, ink, tc}}),
         {utf8("Alice · 10:00 · 已读"), utf8("付款金額，讀書筆記")}},
        {"a full stop run into the small type before it, with an emoji after it that a model "
         "read as the stop",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/bubble-full-stop-before-emoji.png")),
         {utf8("买菜做饭打扫房间。")}},
        {"a short word in a table's small type, its letters drawn as one piece, is no icon",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/table-row-small-word-in-one-piece.png")),
         {utf8("修復登錄頁面的問題 AI 63%")}},
        {"a semicolon whose dot the models lose, after a time",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/semicolon-after-time.png")),
         {utf8("时间：10:10；预计送达时间。")}},
        {"a full-width semicolon whose dot a Traditional face sets high, read as a comma",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/semicolon-dot-high-traditional.png")),
         {utf8("聯繫物業維修水管；訂單編號。")}},
        {"a sidebar beside a list on the bare page is read before it, not row by row",
         drawScene({560, 230}, Qt::white,
                   {{utf8("今日任务"), {20, 20}, 15, ink},
                    {utf8("习惯打卡"), {20, 56}, 15, ink},
                    {utf8("Settings"), {20, 92}, 15, ink, latin},
                    {utf8("显示更多"), {20, 128}, 15, ink},
                    {utf8("检查服务器日志"), {200, 20}, 17, ink},
                    {utf8("Book flights for the conference"), {200, 64}, 17, ink, latin},
                    {utf8("给客户回复邮件"), {200, 108}, 17, ink},
                    {utf8("周末一起去爬山吗"), {200, 152}, 17, ink},
                    {utf8("记得给妈妈打电话"), {200, 196}, 17, ink}}),
         {utf8("今日任务"), utf8("习惯打卡"), utf8("Settings"), utf8("显示更多"),
          utf8("检查服务器日志"), utf8("Book flights for the conference"), utf8("给客户回复邮件"),
          utf8("周末一起去爬山吗"), utf8("记得给妈妈打电话")}},
        {"a pale sidebar the picture cuts off, its rows in line with the list's, is "
         "read before "
         "the list: its edge divides them. The window's title above both comes first",
         drawScene(
             {560, 210}, QColor(0xfa, 0xfa, 0xfa),
             {{{}, {}, 0, {}, {}, {-20, -20, 190, 270}, QColor(0xf2, 0xf2, 0xf2), false, false, 0},
              {utf8("KAVRO — 今日任务"), {300, 6}, 13, ink},
              {utf8("今日任务"), {16, 50}, 15, ink},
              {utf8("习惯打卡"), {16, 90}, 15, ink},
              {utf8("Settings"), {16, 130}, 15, ink, latin},
              {utf8("显示更多"), {16, 170}, 15, ink},
              {utf8("检查服务器日志"), {200, 49}, 17, ink},
              {utf8("Book flights for the conference"), {200, 89}, 17, ink, latin},
              {utf8("给客户回复邮件"), {200, 129}, 17, ink},
              {utf8("周末一起去爬山吗"), {200, 169}, 17, ink}}),
         {utf8("KAVRO — 今日任务"), utf8("今日任务"), utf8("习惯打卡"), utf8("Settings"),
          utf8("显示更多"), utf8("检查服务器日志"), utf8("Book flights for the conference"),
          utf8("给客户回复邮件"), utf8("周末一起去爬山吗")}},
        {"a short bold hyphen stays a hyphen",
         drawScene({420, 70}, QColor(0x1c, 0x1c, 0x1e),
                   {{utf8("Wi-Fi 配送地址"),
                     {20, 12},
                     36,
                     QColor(0xe5, 0xe5, 0xea),
                     latin,
                     {},
                     {},
                     true}}),
         {utf8("Wi-Fi 配送地址")}},
        {"amounts in yen",
         drawScene({420, 92}, Qt::white,
                   {{utf8("总计：¥99,700"), {20, 14}, 18, ink},
                    {utf8("Total ¥1,299.00"), {20, 52}, 18, ink, latin}}),
         {utf8("总计：¥99,700"), utf8("Total ¥1,299.00")}},
        {"amounts in yen in small type, the sign read as a y or as # and Y",
         drawScene({420, 92}, Qt::white,
                   {{utf8("总计：¥99,700"), {20, 14}, 14, ink},
                    {utf8("总计：¥99,700"), {20, 52}, 16, ink}}),
         {utf8("总计：¥99,700"), utf8("总计：¥99,700")}},
        {"a Traditional line in small type whose last glyph matches its Simplified form better",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA
                               "/traditional-line-small-glyph-like-simplified.png")),
         {utf8("請把報銷單據拍照上傳到共享資料夾")}},
        {"a percent sign read as a 9 and the sign, and a real 9 before one",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/percent-sign-read-with-a-nine.png")),
         {utf8("折扣30% off"), utf8("完成99%"), utf8("今天完成5/8项任务62%")}},
        {"a temperature's degree sign, small and high",
         drawScene({300, 80}, Qt::white,
                   {{utf8("温度 23°C · 湿度 45%"), {20, 12}, 22, ink},
                    {utf8("最高气温 18°C"), {20, 44}, 22, ink}}),
         {utf8("温度23°C·湿度45%"), utf8("最高气温18°C")}},
        {"prices in yen without thousands, the sign read as # or left out",
         drawScene({260, 112}, Qt::white,
                   {{utf8("退款¥15已到账"), {20, 12}, 14, ink},
                    {utf8("咖啡 ¥32.00"), {20, 44}, 14, ink},
                    {utf8("合计：¥9.90"), {20, 76}, 14, ink}}),
         {utf8("退款¥15已到账"), utf8("咖啡¥32.00"), utf8("合计：¥9.90")}},
        {"amounts in yen in small bold type on a dark page, a comma read as a semicolon",
         drawScene({300, 92}, QColor(0x1f, 0x20, 0x24),
                   {{utf8("总计：¥36,500"), {20, 14}, 17, QColor(0xe8, 0xe8, 0xea), {}, {}, {}, true},
                    {utf8("总计：¥70,000"), {20, 52}, 17, QColor(0xe8, 0xe8, 0xea), {}, {}, {},
                     true}}),
         {utf8("总计：¥36,500"), utf8("总计：¥70,000")}},
        {"Traditional labels in corner brackets, small and bold on a dark page: a bracket is "
         "no part of the ideograph beside it",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA
                               "/traditional-bold-labels-in-corner-brackets.png")),
         {utf8("「關於本機」"), utf8("「關於本機」")}},
        {"a Traditional line whose one differing character the other model misread (遇 for 週)",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/traditional-line-one-misread-character.png")),
         {utf8("最近使用的文件"), utf8("健身房週三晚上人")}},
        {"corner brackets around a short label, not square ones",
         drawScene({420, 50}, Qt::white, {{utf8("「显示更多」"), {20, 14}, 16, ink, tc}}),
         {utf8("「显示更多」")}},
        {"full-width parentheses, a colon after Chinese, a dash after a time",
         drawScene({420, 130}, Qt::white,
                   {{utf8("（一）複習英語單詞"), {20, 14}, 18, ink, tc},
                    {utf8("時間：07:05"), {20, 52}, 18, ink, tc},
                    {utf8("11:35 — 下載完成"), {20, 90}, 18, ink, tc}}),
         {utf8("（一）複習英語單詞"), utf8("時間：07:05"), utf8("11:35 — 下載完成")}},
        {"a dash after a time that the models read as 一, which sits higher; 一 in "
         "words stays",
         drawScene({420, 90}, Qt::white,
                   {{utf8("19:30 — 产品设计评审推迟到下午"), {20, 14}, 14, ink},
                    {utf8("22:00 — 我们下周一再确认一下细节"), {20, 52}, 14, ink, serif}}),
         {utf8("19:30 — 产品设计评审推迟到下午"), utf8("22:00 — 我们下周一再确认一下细节")}},
        {"@ read as a letter and the sign; a bullet read as an ellipsis",
         drawScene({420, 90}, Qt::white,
                   {{utf8("@Alice 明天见"), {20, 14}, 16, ink},
                    {utf8("• 产品设计评审推迟到下午"), {20, 52}, 16, ink}}),
         {utf8("@Alice 明天见"), utf8("• 产品设计评审推迟到下午")}},
        {"checkboxes and avatars ahead of their labels; 〇 inside a date",
         drawScene({420, 150}, Qt::white,
                   {{utf8("明天上午十点开会"),
                     {46, 12},
                     16,
                     ink,
                     {},
                     {20, 14, 16, 16},
                     QColor(0x8e, 0x8e, 0x93),
                     false,
                     true},
                    {utf8("Review pull requests"),
                     {56, 54},
                     16,
                     ink,
                     latin,
                     {20, 50, 26, 26},
                     QColor(0x34, 0xa8, 0x53)},
                    {utf8("二〇二六年十二月"), {20, 104}, 18, ink}}),
         {utf8("明天上午十点开会"), utf8("Review pull requests"), utf8("二〇二六年十二月")}},
        {"lines beside a long rule: a divider or the edge of a panel",
         drawScene({420, 170}, Qt::white,
                   {{{}, {}, 0, {}, {}, {12, 8, 2, 154}, QColor(0x3a, 0x3a, 0x3c)},
                    {utf8("會議紀要已經整理好了"), {30, 14}, 16, ink, tc},
                    {utf8("請在週五之前提交報告"), {30, 60}, 16, ink, tc},
                    {utf8("li.wei@kavro.dev"), {30, 106}, 16, ink, latin}}),
         {utf8("會議紀要已經整理好了"), utf8("請在週五之前提交報告"), utf8("li.wei@kavro.dev")}},
        {"a photographed Simplified page",
         photographed(drawScene({520, 130}, QColor(0xf4, 0xf1, 0xea),
                                {{utf8("这篇文章写得非常好"), {24, 18}, 24, ink},
                                 {utf8("请记得把报告发给经理"), {24, 70}, 24, ink}})),
         {utf8("这篇文章写得非常好"), utf8("请记得把报告发给经理")}},
        {"grey values on a photographed form: small blurred words are not fills",
         photographed(drawScene({520, 100}, QColor(0xf4, 0xf1, 0xea),
                                {{utf8("预约时间"), {24, 18}, 16, ink},
                                 {utf8("12:40"), {300, 18}, 15, QColor(0x80, 0x80, 0x80), latin},
                                 {utf8("隐私设置"), {24, 62}, 16, ink},
                                 {utf8("08:10"), {300, 62}, 15, QColor(0x80, 0x80, 0x80), latin}})),
         {utf8("预约时间 12:40"), utf8("隐私设置 08:10")}},
        {"two cards side by side, a pale one among them, are read one after the other",
         drawScene({600, 140}, Qt::white,
                   {{{}, {}, 0, {}, {}, {16, 16, 270, 108}, QColor(0x34, 0xa8, 0x53)},
                    {utf8("Notifications"), {30, 30}, 18, Qt::white, latin},
                    {utf8("图片发给你了"), {30, 84}, 14, Qt::white},
                    {{}, {}, 0, {}, {}, {306, 16, 270, 108}, QColor(0xff, 0xe8, 0x8a)},
                    {utf8("旅行行李清单"), {320, 30}, 18, ink},
                    {utf8("会议纪要已经整理好了"), {320, 84}, 14, ink}}),
         {utf8("Notifications"), utf8("图片发给你了"), utf8("旅行行李清单"),
          utf8("会议纪要已经整理好了")}},
        {"a numbered list in Traditional: the numerals stand well ahead of the text, "
         "and 、 is "
         "set halfway up",
         drawScene({480, 130}, Qt::white,
                   {{utf8("一、藍牙設備。"), {40, 16}, 16, ink, tc},
                    {utf8("二、顯示更多，預計送達時間。"), {40, 52}, 16, ink, tc},
                    {utf8("三、聯繫物業、下載完成"), {40, 88}, 16, ink, tc}}),
         {utf8("一、藍牙設備。"), utf8("二、顯示更多，預計送達時間。"),
          utf8("三、聯繫物業、下載完成")}},
        {"photographed Traditional sentences: the full stop, set halfway up, is no "
         "separator",
         photographed(
             drawScene({420, 130}, QColor(0xf4, 0xf1, 0xea),
                       {{utf8("會議紀要已經整理好了；好的沒問題。"), {16, 18}, 16, ink, tc},
                        {utf8("語言與地區；記得給媽媽打電話。"), {16, 70}, 16, ink, tc}})),
         {utf8("會議紀要已經整理好了；好的沒問題。"), utf8("語言與地區；記得給媽媽打電話。")}},
        {"a line the picture's top edge cuts in half, and one bottom edge, give "
         "nothing",
         drawScene({420, 64}, Qt::white,
                   {{utf8("会议纪要已经整理好了"), {20, -11}, 18, ink},
                    {utf8("项目进度比预期快了两天"), {20, 20}, 18, ink},
                    {utf8("Book flights for the conference"), {20, 53}, 18, ink, latin}}),
         {utf8("项目进度比预期快了两天")}},
        {"small round checkboxes ahead of habits on a dark widget",
         drawScene({300, 80}, QColor(0x1c, 0x1e, 0x30),
                   {{{}, {}, 0, {}, {}, {16, 15, 12, 12}, QColor(0x9a, 0x9c, 0xa8), false, true},
                    {utf8("阅读三十分钟"), {40, 12}, 13, Qt::white},
                    {{}, {}, 0, {}, {}, {16, 49, 12, 12}, QColor(0x9a, 0x9c, 0xa8), false, true},
                    {utf8("晚间复盘"), {40, 46}, 13, Qt::white}}),
         {utf8("阅读三十分钟"), utf8("晚间复盘")}},
        {"avatars beside the broken edge of a panel on a photographed chat",
         photographed(drawScene({420, 130}, QColor(0x1c, 0x1c, 0x1e),
                                {{{}, {}, 0, {}, {}, {10, 4, 2, 46}, QColor(0x5a, 0x5a, 0x5e)},
                                 {{}, {}, 0, {}, {}, {10, 56, 2, 12}, QColor(0x5a, 0x5a, 0x5e)},
                                 {{}, {}, 0, {}, {}, {10, 72, 2, 46}, QColor(0x5a, 0x5a, 0x5e)},
                                 {{}, {}, 0, {}, {}, {24, 14, 28, 28}, QColor(0xd0, 0xd0, 0xd0)},
                                 {utf8("这篇文章写得非常好"), {72, 18}, 18, Qt::white},
                                 {{}, {}, 0, {}, {}, {24, 76, 28, 28}, QColor(0x8e, 0x44, 0xad)},
                                 {utf8("Review pull requests"), {72, 80}, 18, Qt::white, latin}})),
         {utf8("这篇文章写得非常好"), utf8("Review pull requests")}},
        {"icons before, after and apart from labels and a chevron at the row's end are "
         "no text",
         drawScene({420, 130}, Qt::white,
                   {{QString(QChar(0xE8B8)), {14, 8}, 22, grey, icons},
                    {utf8("显示器亮度"), {50, 10}, 16, ink},
                    {QString(QChar(0xE5CC)), {384, 10}, 20, grey, icons},
                    {QString::fromUcs4(&flame, 1), {16, 50}, 18, ink, emoji},
                    {utf8("Read two chapters tonight"), {50, 50}, 16, ink, latin},
                    {QString(QChar(0xE410)), {380, 48}, 20, grey, icons},
                    {QString(QChar(0xE7F4)), {14, 90}, 22, QColor(0x1a, 0x73, 0xe8), icons},
                    {utf8("通知中心"), {50, 92}, 16, ink},
                    {QString(QChar(0xE838)), {128, 92}, 18, grey, icons}}),
         {utf8("显示器亮度"), utf8("Read two chapters tonight"), utf8("通知中心")}},
        {"an emoji right after the text of a message, or touching it, is no text",
         drawScene({320, 170}, Qt::white,
                   {{utf8("好的，明天见。"), {20, 14}, 16, ink},
                    {QString::fromUcs4(&thumbsUp, 1), {134, 14}, 16, ink, emoji},
                    {utf8("周末一起去爬山吗"), {20, 54}, 16, ink},
                    {QString::fromUcs4(&grin, 1), {148, 54}, 16, ink, emoji},
                    {utf8("生日快乐"), {20, 94}, 16, ink},
                    {QString::fromUcs4(&cake, 1), {84, 94}, 16, ink, emoji},
                    {utf8("Sounds good"), {20, 134}, 16, ink, latin},
                    {QString::fromUcs4(&party, 1), {119, 134}, 16, ink, emoji}}),
         {utf8("好的，明天见。"), utf8("周末一起去爬山吗"), utf8("生日快乐"), utf8("Sounds good")}},
        {"emoji amid the words of a message are no text; words in colour amid the text are",
         drawScene({420, 210}, Qt::white,
                   {{utf8("今天完成了三个番茄钟"), {20, 14}, 16, ink},
                    {QString::fromUcs4(tomatoes.data(), 3), {188, 14}, 16, ink, emoji},
                    {utf8("，明天继续加油"), {248, 14}, 16, ink},
                    {utf8("记得买苹果"), {20, 54}, 16, ink},
                    {QString::fromUcs4(&apple, 1), {108, 54}, 16, ink, emoji},
                    {utf8("和面包"), {134, 54}, 16, ink},
                    {QString::fromUcs4(&bread, 1), {190, 54}, 16, ink, emoji},
                    {utf8("回家"), {216, 54}, 16, ink},
                    {utf8("Great job"), {20, 94}, 16, ink, latin},
                    {QString::fromUcs4(&party, 1), {100, 94}, 16, ink, emoji},
                    {utf8("see you at 10:00"), {124, 94}, 16, ink, latin},
                    {utf8("请在"), {20, 134}, 16, ink},
                    {utf8("今天下午五点"), {56, 134}, 16, QColor(0xd3, 0x2f, 0x2f)},
                    {utf8("前提交报告，"), {156, 134}, 16, ink},
                    {utf8("点"), {252, 134}, 16, QColor(0x15, 0x65, 0xc0)},
                    {utf8("击这里"), {268, 134}, 16, QColor(0x15, 0x65, 0xc0)},
                    {utf8("查看详情。"), {320, 134}, 16, ink},
                    {utf8("周末一起去爬山吗"), {20, 174}, 16, ink},
                    {QString::fromUcs4(&sun, 1), {186, 174}, 16, ink, emoji},
                    {utf8("天气很好"), {240, 174}, 16, ink}}),
         {utf8("今天完成了三个番茄钟，明天继续加油"), utf8("记得买苹果和面包回家"),
          utf8("Great job see you at 10:00"),
          utf8("请在今天下午五点前提交报告，点击这里查看详情。"),
          utf8("周末一起去爬山吗 天气很好")}},
        {"an outlined bubble at a fractional position, its faint outline broken",
         drawScene({400, 80}, QColor(0xfa, 0xfa, 0xf8),
                   {{{},
                     {},
                     0,
                     {},
                     {},
                     {100.5, 20.5, 260, 40},
                     Qt::white,
                     false,
                     false,
                     16,
                     QColor(0xd8, 0xd8, 0xdc)},
                    {utf8("会议纪要已经整理好了"), {114, 29}, 15, ink}}),
         {utf8("会议纪要已经整理好了")}},
        {"outlined bubbles whose faint outlines break into many pieces, emoji in pale "
         "colours",
         outlinedChat(QColor(0xfa, 0xfa, 0xf8), {213.066, 190.62, 225.284}),
         {utf8("Renew the passport"), utf8("会议纪要已经整理好了"), utf8("Send feedback")}},
        {"the same on a white page, the bubbles further apart",
         outlinedChat(Qt::white, {213.066, 186.18, 216.404}),
         {utf8("Renew the passport"), utf8("会议纪要已经整理好了"), utf8("Send feedback")}},
        {"emoji taller than the text before each task of a dark list",
         drawScene(
             {360, 132}, QColor(0x1e, 0x1e, 0x1e),
             {{QString::fromUcs4(&coffee, 1), {12, 8}, 22, Qt::white, emoji},
              {utf8("深色模式已經開啟了"), {50, 12}, 15, QColor(0xf2, 0xf2, 0xf7), tc},
              {QString::fromUcs4(&bell, 1), {12, 52}, 22, Qt::white, emoji},
              {utf8("電池健康，健身房週三晚上人很多"), {50, 56}, 15, QColor(0xf2, 0xf2, 0xf7), tc},
              {QString::fromUcs4(&memo, 1), {12, 96}, 22, Qt::white, emoji},
              {utf8("晚飯後散步半小時"), {50, 100}, 15, QColor(0xf2, 0xf2, 0xf7), tc}}),
         {utf8("深色模式已經開啟了"), utf8("電池健康，健身房週三晚上人很多"),
          utf8("晚飯後散步半小時")}},
        {"a count in a red pill at each row's end, on a dark sidebar",
         sidebarCounts(QColor(0x29, 0x2a, 0x2d), QColor(0xe8, 0xea, 0xed), {184, 9}, {4.7, 2.4}),
         {utf8("項目進度比預期快了 17"), utf8("Storage almost full 25")}},
        {"the same on a light sidebar",
         sidebarCounts(QColor(0xf2, 0xf2, 0xf7), ink, {190.6, 9}, {4.9, 2.3}),
         {utf8("項目進度比預期快了 17"), utf8("Storage almost full 25")}},
        {"a pill found apart from its count, which the Latin model reads as 7, on a "
         "dark page",
         sidebarCounts(QColor(0x1f, 0x1f, 0x1f), QColor(0xe8, 0xea, 0xed), {176.3, 9}, {4.9, 2.3}),
         {utf8("項目進度比預期快了 17"), utf8("Storage almost full 25")}},
        {"the same on a white page",
         sidebarCounts(Qt::white, ink, {184.4, 9}, {4.7, 2.6}),
         {utf8("項目進度比預期快了 17"), utf8("Storage almost full 25")}},
        {"a large glyph one model reads as a character nothing like it (典 or 怀 for "
         "感), the "
         "other rightly",
         drawScene({360, 150}, QColor(0xfa, 0xfa, 0xf8),
                   {{utf8("聲音與觸感"), {20, 8}, 56, ink, tc},
                    {utf8("聲音與觸感"), {20, 86}, 48, ink, tc}}),
         {utf8("聲音與觸感"), utf8("聲音與觸感")}},
        {"a chat photographed at a slant: its long lines lean, and the blurred edges "
         "of its "
         "bubbles and the avatar beside them are no text",
         slantedChat(-2.5, 14, 1.9),
         {slanted[0], slanted[1]}},
        {"the same leaning the other way, the camera further off",
         slantedChat(2.5, 15, 1.7),
         {slanted[0], slanted[1]}},
        {"a sidebar's icons in the text's own colour, one under another before their "
         "labels",
         drawScene({260, 200}, QColor(0xee, 0xee, 0xee),
                   {{QString(QChar(0xE935)), {20, 10}, 18, ink, icons},
                    {utf8("買菜做飯打掃房間"), {48, 11}, 15, ink, tc},
                    {QString(QChar(0xE88A)), {20, 48}, 18, ink, icons},
                    {utf8("預約下週的體檢"), {48, 49}, 15, ink, tc},
                    {QString(QChar(0xE935)), {20, 86}, 18, ink, icons},
                    {utf8("會議紀要已經整理好了"), {48, 87}, 15, ink, tc},
                    {QString(QChar(0xE55F)), {20, 124}, 18, ink, icons},
                    {utf8("今日任務"), {48, 125}, 15, ink, tc},
                    {QString(QChar(0xE8F4)), {20, 162}, 18, ink, icons},
                    {utf8("手機號碼"), {48, 163}, 15, ink, tc}}),
         {utf8("買菜做飯打掃房間"), utf8("預約下週的體檢"), utf8("會議紀要已經整理好了"),
          utf8("今日任務"), utf8("手機號碼")}},
        {"a toolbar's icons standing apart on either side of its title, and a row's "
         "icon "
         "between its title and its time",
         drawScene({440, 96}, QColor(0x2b, 0x2b, 0x2e),
                   {{QString(QChar(0xE894)), {14, 14}, 20, QColor(0x9a, 0x9a, 0x9e), icons},
                    {QString(QChar(0xE897)), {48, 14}, 20, QColor(0x9a, 0x9a, 0x9e), icons},
                    {QString(QChar(0xE63E)), {82, 14}, 20, QColor(0x9a, 0x9a, 0x9e), icons},
                    {utf8("习惯打卡"), {140, 16}, 15, Qt::white},
                    {QString(QChar(0xE86C)), {370, 14}, 20, QColor(0x9a, 0x9a, 0x9e), icons},
                    {QString(QChar(0xE2BD)), {404, 14}, 20, QColor(0x9a, 0x9a, 0x9e), icons},
                    {utf8("预约下周的体检"), {20, 62}, 15, QColor(0xee, 0xee, 0xee)},
                    {QString(QChar(0xE050)), {300, 60}, 18, QColor(0x9a, 0x9a, 0x9e), icons},
                    {utf8("20:15"), {380, 63}, 12, QColor(0x9a, 0x9a, 0x9e), latin}}),
         {utf8("习惯打卡"), utf8("预约下周的体检 20:15")}},
        {"a toolbar whose clock the models read as a ring among the other icons' "
         "characters",
         drawScene({300, 48}, QColor(0x2b, 0x2b, 0x2e),
                   {{QString(QChar(0xE1DB)), {14, 14}, 20, QColor(0x9a, 0x9a, 0x9e), icons},
                    {QString(QChar(0xE410)), {48, 14}, 20, QColor(0x9a, 0x9a, 0x9e), icons},
                    {QString(QChar(0xE8B5)), {82, 14}, 20, QColor(0x9a, 0x9a, 0x9e), icons},
                    {utf8("手機號碼"), {140, 16}, 15, Qt::white, tc}}),
         {utf8("手機號碼")}},
        {"a settings list's blue icons, which both models read as one ideograph or as "
         "a mark "
         "that closes something, and the disclosure arrows after its values",
         [&] {
             const QColor blue(0x3b, 0x82, 0xf6);
             const QColor row(0x2a, 0x2c, 0x31);
             const QColor value(0x9a, 0x9c, 0xa3);
             const std::array<char16_t, 4> glyphs = {0xE63E, 0xE88A, 0xE90F, 0xE878};
             const std::array<const char*, 4> labels = {"第一季度總結", "預計送達時間", "深色模式",
                                                        "帳戶與安全"};
             const std::array<const char*, 4> values = {"72%", "14:05", "圖片發給", "12:50"};
             std::vector<Piece> pieces;
             for (size_t i = 0; i < 4; ++i) {
                 const qreal top = 8 + 46.0 * static_cast<qreal>(i);
                 pieces.push_back(
                     {{}, {}, 0, {}, {}, QRectF(8, top, 464, 42), row, false, false, 4});
                 pieces.push_back({QString(QChar(glyphs[i])), {22, top + 10}, 22, blue, icons});
                 pieces.push_back({utf8(labels[i]),
                                   {60, top + 12},
                                   16,
                                   QColor(0xf2, 0xf2, 0xf2),
                                   tc,
                                   {},
                                   {},
                                   true});
                 pieces.push_back({utf8(values[i]), {370, top + 13}, 14, value, tc});
                 pieces.push_back({QString(QChar(0xE5CC)), {444, top + 12}, 18, value, icons});
             }
             return drawScene({480, 196}, QColor(0x1c, 0x1d, 0x21), pieces);
         }(),
         {utf8("第一季度總結 72%"), utf8("預計送達時間 14:05"), utf8("深色模式 圖片發給"),
          utf8("帳戶與安全 12:50")}},
        {"a laptop icon in a settings list's column of icons, wider than the capitals "
         "of its "
         "label are tall",
         [&] {
             const QColor blue(0x25, 0x63, 0xeb);
             const std::array<char16_t, 6> glyphs = {0xE8B8, 0xE1A7, 0xE31E,
                                                     0xE63E, 0xE838, 0xE916};
             const std::array<const char*, 6> labels = {"深色模式",     "Plan the birthday party",
                                                        "Team members", "Your download is ready",
                                                        "帳戶與安全",   "Water the plants"};
             const std::array<const char*, 6> values = {"On",  "11:15", "v5.17",
                                                        "72%", "12:50", "09:10"};
             std::vector<Piece> pieces;
             for (size_t i = 0; i < glyphs.size(); ++i) {
                 const qreal top = 8 + 44.0 * static_cast<qreal>(i);
                 pieces.push_back(
                     {{}, {}, 0, {}, {}, QRectF(8, top, 424, 40), Qt::white, false, false, 6});
                 pieces.push_back({QString(QChar(glyphs[i])), {20, top + 8}, 24, blue, icons});
                 const bool chinese = labels[i][0] & 0x80;
                 pieces.push_back({utf8(labels[i]), {58, top + 10}, 15, ink, chinese ? tc : latin});
                 pieces.push_back({utf8(values[i]), {360, top + 12}, 13, grey, latin});
             }
             return drawScene({440, 274}, QColor(0xf2, 0xf2, 0xf7), pieces);
         }(),
         {utf8("深色模式 On"), utf8("Plan the birthday party 11:15"), utf8("Team members v5.17"),
          utf8("Your download is ready 72%"), utf8("帳戶與安全 12:50"),
          utf8("Water the plants 09:10")}},
        {"a list's number the line's reading passes over, its enumeration comma read",
         drawScene({460, 110}, Qt::white,
                   {{utf8("三、藍牙設備"), {20, 10}, 17, ink, tc},
                    {utf8("四、最近使用的文件；晚飯後散步半小時"), {20, 44}, 17, ink, tc},
                    {utf8("四、明天早上八點起床跑步"), {20, 78}, 15, ink, tc}}),
         {utf8("三、藍牙設備"), utf8("四、最近使用的文件；晚飯後散步半小時"),
          utf8("四、明天早上八點起床跑步")}},
        {"a chat at twice the size with avatars on both sides: short replies beside one's own "
         "avatar (a lone digit in the CJK face's shape), a name over a message, a long message "
         "beside an avatar over twice its height",
         [&] {
             const QColor green(0x95, 0xec, 0x69);
             QFont font(QStringLiteral("Noto Sans CJK SC"));
             font.setPixelSize(32);
             const QFontMetricsF metrics(font);
             std::vector<Piece> pieces;
             // Each message: its bubble, 80 pixels tall, beside a square or round avatar.
             const auto message = [&](const char* text, qreal top, bool own, bool round) {
                 const QString words = utf8(text);
                 const qreal width = metrics.horizontalAdvance(words) + 48;
                 const qreal avatar = own ? 676 : 24;
                 const qreal left = own ? avatar - 20 - width : avatar + 100;
                 pieces.push_back({{},
                                   {},
                                   0,
                                   {},
                                   {},
                                   {avatar, top, 80, 80},
                                   own ? QColor(0xe6, 0x96, 0x3c) : QColor(0x5a, 0x8c, 0xdc),
                                   false,
                                   false,
                                   round ? 40.0 : 8.0});
                 pieces.push_back({{},
                                   {},
                                   0,
                                   {},
                                   {},
                                   {left, top, width, 80},
                                   own ? green : Qt::white,
                                   false,
                                   false,
                                   8});
                 pieces.push_back({words, {left + 24, top + 17}, 32, ink});
             };
             message("明天上午十点开会，记得带电脑", 24, false, false);
             message("好的", 140, true, false);
             message("OK", 256, true, false);
             pieces.push_back({utf8("李娜"), {124, 372}, 24, QColor(0x8a, 0x8a, 0x8a)});
             message("收到", 412, false, true);
             message("1", 528, true, true);
             return drawScene({780, 636}, QColor(0xed, 0xed, 0xed), pieces);
         }(),
         {utf8("明天上午十点开会，记得带电脑"), utf8("好的"), utf8("OK"), utf8("李娜"),
          utf8("收到"), utf8("1")}},
        {"a name in small grey type over a message, Simplified drawn in the Traditional face as a "
         "phone set to Traditional Chinese draws it",
         drawScene({260, 80}, Qt::white,
                   {{utf8("张伟"), {20, 11}, 12, QColor(0x82, 0x82, 0x82), tc},
                    {utf8("文件已发送，请查收"), {20, 38}, 16, ink, tc}}),
         {utf8("张伟"), utf8("文件已发送，请查收")}},
        {"a settings card at 1.5 times the size: a pale disclosure arrow right after a row's "
         "value, and a switch at the end of another row",
         drawScene({585, 180}, QColor(0xf2, 0xf2, 0xf7),
                   {{{}, {}, 0, {}, {}, {24, 20, 537, 144}, Qt::white, false, false, 15},
                    {utf8("声音与触感"), {48, 45}, 24, Qt::black},
                    {utf8("关闭"), {447, 45}, 24, QColor(0x8a, 0x8a, 0x8e)},
                    {utf8(">"), {513, 43}, 26, QColor(0xc4, 0xc4, 0xc7), latin},
                    {utf8("自动锁定"), {48, 117}, 24, Qt::black},
                    {{}, {}, 0, {}, {}, {460.5, 106.5, 76.5, 46.5}, QColor(0x34, 0xc7, 0x59), false, false,
                     23.25},
                    {{}, {}, 0, {}, {}, {493.5, 109.5, 40.5, 40.5}, Qt::white, false, false, 20.25}}),
         {utf8("声音与触感 关闭"), utf8("自动锁定")}},
        {"a capital word run into the word before it in a Chinese line, its I read as 1",
         drawScene({300, 60}, Qt::white, {{utf8("Face ID 与密码"), {20, 12}, 24, Qt::black}}),
         {utf8("Face ID 与密码")}},
        {"a two-character label at three times the size, where the engine finds no line",
         drawScene({1170, 150}, Qt::white,
                   {{utf8("蓝牙"), {96, 40}, 48, Qt::black},
                    {utf8("Home-5G"), {800, 40}, 48, QColor(0x8a, 0x8a, 0x8e)}}),
         {utf8("蓝牙 Home-5G")}},
        {"underscores in a file's name and an address, which the Latin model reads as spaces",
         drawScene({420, 90}, Qt::white,
                   {{utf8("report_2026_final.pdf"), {20, 14}, 16, ink, utf8("DejaVu Sans")},
                    {utf8("li_wei@example.com"), {20, 50}, 16, ink, utf8("DejaVu Sans")}}),
         {utf8("report_2026_final.pdf"), utf8("li_wei@example.com")}},
        {"code in a monospaced face, each line starting with a keyword in colour",
         [&] {
             const QString mono = QStringLiteral("DejaVu Sans Mono");
             QFont font(mono);
             font.setPixelSize(28);
             const QFontMetricsF metrics(font);
             const QColor keyword(0x56, 0x9c, 0xd6);
             const QColor plain(0xd4, 0xd4, 0xd4);
             const std::array<std::pair<const char*, const char*>, 3> lines = {
                 {{"int", " total = count;"},
                  {"if", " (t.done) {"},
                  {"for", " (auto& t : tasks) {"}}};
             std::vector<Piece> pieces;
             for (size_t i = 0; i < lines.size(); ++i) {
                 const QPointF at(24, 20 + 44.0 * static_cast<qreal>(i));
                 const QString word = utf8(lines[i].first);
                 pieces.push_back({word, at, 28, keyword, mono});
                 pieces.push_back({utf8(lines[i].second),
                                   at + QPointF(metrics.horizontalAdvance(word), 0), 28, plain,
                                   mono});
             }
             return drawScene({560, 160}, QColor(0x1e, 0x1e, 0x1e), pieces);
         }(),
         {utf8("int total = count;"), utf8("if (t.done) {"),
          utf8("for (auto& t : tasks) {")}},
        {"list numbers in a Song face stand apart from their text, and are kept",
         drawScene({460, 96}, Qt::white,
                   {{utf8("四、项目进度比预期快了两天"), {16, 12}, 18, ink, serif},
                    {utf8("（五）记得给妈妈打电话"), {16, 54}, 18, ink, serif}}),
         {utf8("四、项目进度比预期快了两天"), utf8("（五）记得给妈妈打电话")}},
    };
    for (const SceneCase& c : cases) {
        const auto block = runTextRecognition(c.image);
        ASSERT_TRUE(block.has_value()) << c.name;
        EXPECT_EQ(withoutSpaces(*block),
                  withoutSpaces(QStringLiteral("[OCR] ") + c.expected.join(QLatin1Char('\n'))))
            << c.name;
        EXPECT_FALSE(testing::hasSpaceBetweenIdeographs(*block)) << c.name;
    }
}

// The engine now and then finds no line at all in a crop that plainly holds one: at one size
// only, or when blur has run the strokes together. Those lines were lost whole.
TEST(TextRecognitionTest, LinesTheEngineFindsNothingInAreReadAgain) {
    struct Case {
        const char* file;
        QStringList expected;  // what each line holds at least
    };
    const std::vector<Case> cases = {
        {"large-traditional-second-line.png", {utf8("這個功能什麼時候上線"), utf8("聲音與觸感")}},
        // 網絡連接失敗請重試, photographed out of focus.
        {"blurred-photo-line.png", {utf8("失敗")}},
    };
    for (const Case& c : cases) {
        const auto block = runTextRecognition(fixture(c.file));
        ASSERT_TRUE(block.has_value()) << c.file;
        const QStringList lines = block->mid(6).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), c.expected.size()) << c.file << ": " << block->toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].contains(c.expected[i]))
                << c.file << ": " << lines[i].toStdString();
        }
    }
}

TEST(TextRecognitionTest, ACountIsReadWithoutTheIdeographAModelSeesBesideIt) {
    // A sidebar row with a count in a small red disc: the Chinese model read the disc's edge as
    // 了 after the 3, and a line with an ideograph in it was never read by the Latin model.
    const auto block = runTextRecognition(
        QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/sidebar-count-badge.png")));
    ASSERT_TRUE(block.has_value());
    const QStringList lines = block->split(QLatin1Char('\n'));
    const auto row = std::find_if(lines.begin(), lines.end(),
                                  [](const QString& l) { return l.contains(utf8("今日任務")); });
    ASSERT_NE(row, lines.end()) << block->toStdString();
    EXPECT_EQ(withoutSpaces(*row), utf8("今日任務3"));
}

TEST(TextRecognitionTest, AGlyphOneModelReadsAsTwoCharactersIsOne) {
    // Where the Traditional model read one character in the space of one, the Simplified model
    // read two: 了明 for the first glyph of each row of a dark list, 天和气 for 天气 on a card.
    struct Case {
        const char* file;
        std::vector<const char*> lines;  // lines the block holds whole
    };
    const std::vector<Case> cases = {
        {"dark-list-first-glyph.png", {"明天早上八点起床跑步", "Write the release notes"}},
        {"cards-word-split.png", {"天气晴最高气温二十六度"}},
    };
    for (const Case& c : cases) {
        const auto block = runTextRecognition(fixture(c.file));
        ASSERT_TRUE(block.has_value()) << c.file;
        QStringList lines = block->mid(6).split(QLatin1Char('\n'));
        for (QString& line : lines) {
            line = withoutSpaces(line);
        }
        for (const char* line : c.lines) {
            EXPECT_TRUE(lines.contains(withoutSpaces(utf8(line))))
                << c.file << ": " << block->toStdString();
        }
    }
}

TEST(TextRecognitionTest, LinesThatLookLikeLatinTypeKeepTheirIdeographs) {
    // Lines shaped like Latin type are read by the Latin model first and need no Chinese reading
    // when it is sure of them. Small bold ideographs run together like Latin strokes: the header
    // 負責人 of a dark table, read out of turn, left 項目 before it to the Simplified model (项目).
    // And ideographs among English words, which the Latin model reads as letters or signs, leave
    // it unsure of that word: the line is read by the Chinese models too.
    const auto table = runTextRecognition(fixture("table-bold-small-header.png"));
    ASSERT_TRUE(table.has_value());
    EXPECT_TRUE(table->contains(utf8("項目負責人"))) << table->toStdString();
    EXPECT_TRUE(table->contains(utf8("Alice ¥94,200"))) << table->toStdString();

    for (const bool dark : {false, true}) {
        const std::vector<RenderedLine> lines = {
            traditional("Review the 合約 draft before Friday"),
            latin("Remember to water the plants tonight"),
            simplified("Call 王 about the meeting tomorrow"),
            simplified("The 会议 starts at 10:00 in room B"),
            simplified("Buy milk and 面包 on the way home"),
            traditional("Meet 陳 at the station at noon"),
            simplified("Upload the 设计稿 to the shared drive"),
        };
        PageStyle style;
        style.dark = dark;
        const auto block = runTextRecognition(renderPage(lines, style));
        ASSERT_TRUE(block.has_value()) << "dark " << dark;
        for (const char* part : {"合約draft", "Remembertowatertheplantstonight", "王about",
                                 "会议starts", "面包ontheway", "陳atthe", "设计稿tothe"}) {
            EXPECT_TRUE(withoutSpaces(*block).contains(utf8(part)))
                << "dark " << dark << ": " << block->toStdString();
        }
    }
}

TEST(TextRecognitionTest, AListsNumberMisreadIsTheNextOneAfterItemsThatCountUp) {
    // In a bold Song face on a dark page the models read （六） as (CA) after （四） and （五）.
    const auto block = runTextRecognition(fixture("song-list-number-misread.png"));
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(withoutSpaces(*block),
              withoutSpaces(utf8("[OCR] （四）电子邮件；长期记忆。\n（五）存储空间不足。\n"
                                 "（六）习惯打卡，深色模式。")));

    // What follows a list in its column and is no number, a note or a word in brackets, stays.
    const auto note = runTextRecognition(
        renderPage({simplified("（一）整理桌面上的文件"), simplified("（二）关于本机"),
                    simplified("（注）以上内容每周更新"), simplified("（附件）会议纪要")},
                   PageStyle{}));
    ASSERT_TRUE(note.has_value());
    EXPECT_TRUE(withoutSpaces(*note).contains(utf8("（注）以上内容每周更新")))
        << note->toStdString();
    EXPECT_TRUE(withoutSpaces(*note).contains(utf8("（附件）会议纪要"))) << note->toStdString();
}

TEST(TextRecognitionTest, ACapitalBesideTallerGlyphsStaysACapital) {
    // Beside ideographs or an emoji taller than the type, the models read a capital S as the
    // small letter of the same shape.
    expectReadAs({
        {"after ideographs on a card",
         "card-capital-after-ideographs.png",
         {utf8("下載完成 Sprint"), utf8("聯繫物業維修水管")}},
        {"after the emoji a row starts with",
         "rows-capital-after-emoji.png",
         {utf8("配送地址 08:15"), utf8("会议纪要已经整理好了 15:00"), utf8("Software Update 4天"),
          utf8("旅行行李清单 12:50"), utf8("我已经到楼下了 10天"),
          utf8("Privacy & Security 12:15")}},
    });
}

TEST(TextRecognitionTest, AnEmojiReadAsSignsAloneIsNoText) {
    // A list row with a runner before its title: the models read the emoji as 》。, which no
    // glyph matches or fails to match, and it stood before the title.
    const auto block =
        runTextRecognition(QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/emoji-runner-row.png")));
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(withoutSpaces(*block),
              withoutSpaces(QStringLiteral("[OCR] ") + utf8("记得给妈妈打电话")));
}

TEST(TextRecognitionTest, AShortWordBesideAnIconIsReadAsDrawn) {
    // A list row with an emoji before its title and a grey icon before its time: the title's
    // last word came back cut short (bill as bi).
    const auto block = runTextRecognition(
        QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/row-word-beside-icon.png")));
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(*block, QStringLiteral("[OCR] Pay the electricity bill 10:55"));
}

TEST(TextRecognitionTest, AnIconInAColumnOfIconsIsNoText) {
    expectReadAs({
        // 14 px labels match their glyphs only fairly (0.57 in the median), and the pencil before
        // the first was read as 當”.
        {"a sidebar's icons before small labels",
         "sidebar-icons.png",
         {utf8("讀書筆記"), utf8("Send feedback 20"), utf8("Invite your team"),
          utf8("複習英語單詞三十個"), utf8("今日任務"), utf8("顯示更多"), utf8("保存修改"),
          utf8("隱私設置")}},
        // The model boxed the 数 after the calendar icon as a sliver at the icon's edge, an em
        // short of its glyph, and it went with the icon.
        {"an ideograph boxed as a sliver at the icon's edge",
         "sidebar-icon-before-a-sliver-box.png",
         {utf8("周末一起去爬山吗"), utf8("欢迎使用新的工作空"), utf8("团队成员"),
          utf8("这个功能什么时候上"), utf8("数据分析报告已经更"), utf8("习惯打卡"),
          utf8("付款金额 21")}},
        // A share icon matches the < it is read as.
        {"a settings list's share icon read as a sign alone",
         "settings-share-icon.png",
         {utf8("買菜做飯打掃房間"), utf8("買菜做飯打掃房間 v3.11"), utf8("藍牙設備 v8.0"),
          utf8("第一季度總結 v1.5")}},
    });
}

TEST(TextRecognitionTest, OnAPhotographStrokesTooFaintToBeGlyphsAreKept) {
    // Small grey values in a photographed list: blur and grain break their strokes into pieces,
    // and the faint parts between were left out of what the models read (v7.19.4 as w7.19.4,
    // ¥17,900 as vt? 900, v5.3.6 as 虹生大).
    const auto block = runTextRecognition(
        QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/photo-grey-values-column.png")));
    ASSERT_TRUE(block.has_value());
    for (const char* value : {"v7.19.4", "v3.16.9", "¥17,900", "v5.3.6"}) {
        EXPECT_TRUE(block->contains(utf8(value), Qt::CaseInsensitive))
            << value << " in " << block->toStdString();
    }
}

TEST(TextRecognitionTest, OnAPhotographWhiteTextOnColouredBubblesIsRead) {
    // Photographed chats in dim light: the green bubbles' white text differs from the bubble by
    // little in light, and its lines came back garbled (准备季度预简, 天气随, Eminaitl 电池健启),
    // a lone character at a time, or as marks (&e安' 后).
    struct Case {
        const char* file;
        const char* first;               // what the first line starts with: nothing comes before
        std::vector<const char*> lines;  // lines the block holds, whole
    };
    const std::vector<Case> cases = {
        {"photo-dim-green-bubbles.jpg",
         "给客户回复邮件",
         {"准备季度预算 Linux 天气晴最高气温二十六度", "项目进度比预期快了两天 Sprint 深色模式",
          "Call the bank back today", "Email 电池健康"}},
        {"photo-green-bubbles-traditional.jpg", "給客戶回覆郵件，隱私設置", {"學習計劃"}},
    };
    for (const Case& c : cases) {
        const auto block = runTextRecognition(fixture(c.file));
        ASSERT_TRUE(block.has_value()) << c.file;
        const QStringList lines = block->mid(6).split(QLatin1Char('\n'));
        for (const char* line : c.lines) {
            EXPECT_TRUE(lines.contains(utf8(line))) << c.file << ": " << block->toStdString();
        }
        EXPECT_TRUE(lines.front().startsWith(utf8(c.first)))
            << c.file << ": " << block->toStdString();
    }
}

TEST(TextRecognitionTest, APhoneSizedPhotographIsReadAtTheSizeOfItsType) {
    // A phone's photograph of a screen is some twelve million pixels, its type a hundred pixels
    // tall and its edges soft over many: read at that size, its lines came apart and the edges of
    // its bubbles were read as marks (本：和业, i@ =,* 【汪1).
    const QImage small = fixture("photo-dim-green-bubbles.jpg");
    QImage large = small.scaled(small.size() * 2.6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
    addGrain(large, 2027, 4);
    const auto block = runTextRecognition(large);
    ASSERT_TRUE(block.has_value());
    const QStringList lines = block->mid(6).split(QLatin1Char('\n'));
    for (const char* line :
         {"Call the bank back today", "Sign in with your email", "Plan the birthday party",
          "Review pull requests before lunch", "用户名称", "保存修改。"}) {
        EXPECT_TRUE(lines.contains(utf8(line))) << line << " in " << block->toStdString();
    }
    EXPECT_LE(lines.size(), 11) << block->toStdString();
}

TEST(TextRecognitionTest, OnAPhotographALetterThatRunsIntoItsBubblesEdgeIsKept) {
    // Blur thickens a bubble's edge, and a descender over its bottom edge (the g of Sign, the y
    // of your) ran into it: the letter, and the word it joins, were taken for part of the
    // bubble (in with your email, with).
    struct Case {
        QColor page;
        QColor bubble;
    };
    const std::vector<Case> cases = {
        {QColor(0xf2, 0xf2, 0xf7), QColor(0x1a, 0x73, 0xe8)},
        {QColor(0xf2, 0xf2, 0xf7), QColor(0x8e, 0x24, 0xaa)},
        {QColor(0x1c, 0x1f, 0x26), QColor(0xd9, 0x30, 0x25)},
    };
    const QString text = QStringLiteral("Sign in with your email");
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(16);
    const QRectF bubble(20, 12, QFontMetricsF(font).horizontalAdvance(text) + 28, 34);
    for (const Case& c : cases) {
        const std::vector<Piece> pieces = {{text,
                                            bubble.topLeft() + QPointF(14, 7),
                                            16,
                                            QColor(0xf0, 0xf0, 0xf0),
                                            {},
                                            bubble,
                                            c.bubble,
                                            false,
                                            false,
                                            16}};
        const auto block =
            runTextRecognition(photographed(drawScene(QSize(420, 60), c.page, pieces)));
        ASSERT_TRUE(block.has_value()) << c.bubble.name().toStdString();
        EXPECT_EQ(*block, QStringLiteral("[OCR] ") + text) << c.bubble.name().toStdString();
    }
}

TEST(TextRecognitionTest, OnAPhotographedChatAvatarsAndBubbleCornersAreNoText) {
    // On a photographed dark chat the grey bubbles' edges are broken: a corner is left, a small
    // curve of ink above or below the text, right beside the avatar.
    struct Case {
        const char* file;
        const char* start;  // what the line starts with
        const char* end;    // and ends with, where the blurred end is read right
    };
    const std::vector<Case> cases = {
        // The corner passed for the label the avatar stands before, so the avatar was read too.
        {"photo-avatar-beside-bubble.png", "手机", "GitHub"},
        // The corners were read as a quote mark, which took the D with it, and as a bar.
        {"photo-bubble-corner.png", "Dark mode", "is now available"},
        // Specks of the bottom corner, below the text and ahead of it, were read as _.
        {"photo-bubble-bottom-corner.png", "Reply to", nullptr},
        // Grain broke the avatar's outline at the top, so it was not taken for one and made the
        // line twice as tall as its text (@ e210 crapers tonight).
        {"photo-avatar-broken-outline.jpg", "Read two chapters tonight", nullptr},
        // A cut avatar's edge and a speck beside it, read as 了 and a bar with little confidence.
        {"photo-avatar-edge-marks.png", "Renew the passport", "Renew the passport"},
        // A yellow avatar's top arc, broken off by blur, read as roy with hardly any confidence.
        {"photo-avatar-beside-short-bubble.png", "Ship the new onboarding flow",
         "Ship the new onboarding flow"},
    };
    for (const Case& c : cases) {
        const auto block = runTextRecognition(fixture(c.file));
        ASSERT_TRUE(block.has_value()) << c.file;
        EXPECT_TRUE(block->startsWith(QStringLiteral("[OCR] ") + utf8(c.start)))
            << c.file << ": " << block->toStdString();
        if (c.end) {
            EXPECT_TRUE(block->endsWith(utf8(c.end))) << c.file << ": " << block->toStdString();
        }
    }
}

TEST(TextRecognitionTest, OnAPhotographedChatWhatBlurRunsTogetherIsStillText) {
    // Pieces of small type near a bubble, or glyphs that blur into one piece, were taken for
    // outlines and left out of their line.
    struct Case {
        const char* file;
        const char* line;  // a line of the block, whole
    };
    const std::vector<Case> cases = {
        // Under the high end of a tilted bubble, inside its box but clear of its edge: the bottom
        // of the 8 and the 5 were taken for pieces of the bubble's outline (1B4).
        {"photo-time-under-tilted-bubble.png", "18:45"},
        // The 3 and the 0 ran into one piece, which passed for a small fill (07 alone, dropped).
        {"photo-time-digits-run-together.png", "07:30"},
        // So did 設置 at the end of its line.
        {"photo-word-run-together-at-line-end.png", "給客戶回覆郵件，隱私設置"},
        // The 1 of 15:00, thin and pale, came out two thirds as tall as the digits after it: a
        // line of its own, dropped (5:00).
        {"photo-time-thin-one.png", "15:00"},
        // The Chinese models read the small grey time as ideographs (1大仁, 1六1), and only the
        // Latin model reads it as it is.
        {"photo-time-read-as-ideographs.png", "17:15"},
    };
    for (const Case& c : cases) {
        const auto block = runTextRecognition(fixture(c.file));
        ASSERT_TRUE(block.has_value()) << c.file;
        EXPECT_TRUE(block->mid(6).split(QLatin1Char('\n')).contains(utf8(c.line)))
            << c.file << ": " << block->toStdString();
    }
}

TEST(TextRecognitionTest, OnAPhotographAPieceAtALinesEndIsNoIconForItsPoorMatch) {
    // The 35 of a time under a bubble, blurred into one piece, matched what was read of it
    // poorly, and was dropped as an icon: 11, then nothing (two characters, not surely read).
    const auto block = runTextRecognition(fixture("photo-time-end-run-together.png"));
    ASSERT_TRUE(block.has_value());
    const QStringList lines = block->mid(6).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << block->toStdString();
    EXPECT_EQ(lines.front(), utf8("学习计划"));
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral(":35"))) << block->toStdString();
}

TEST(TextRecognitionTest, OnAPhotographALineReadUnsurelyIsReadAgainAtOtherSizes) {
    // Photographed Traditional lines in a serif face, each with a character the models misread
    // at the usual size: 傘 as 全, 恢 as 估.
    const auto block = runTextRecognition(fixture("photo-serif-lines-misread-at-one-size.png"));
    ASSERT_TRUE(block.has_value());
    const QStringList lines = block->mid(6).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(utf8("別忘了帶傘"))) << block->toStdString();
    EXPECT_TRUE(lines.contains(utf8("備份與恢復"))) << block->toStdString();
}

TEST(TextRecognitionTest, OnAPhotographALatinWordOneModelReadsAsAnIdeographIsKept) {
    // AI ahead of Simplified text: the Simplified model read it as 全, the Traditional one as
    // letters.
    const auto block = runTextRecognition(fixture("photo-capitals-read-as-ideograph.png"));
    ASSERT_TRUE(block.has_value());
    const QString line = block->mid(6).trimmed();
    EXPECT_TRUE(line.startsWith(QLatin1Char('A')) && line.endsWith(utf8("学习计划")) &&
                !line.contains(utf8("全")))
        << block->toStdString();
}

TEST(TextRecognitionTest, WhatThePictureCutsOffLeavesNoText) {
    // Photographs of part of a screen: the edge of the sheet runs across the picture, or a panel
    // or a bubble runs off it. Their outlines are open and were taken for text: a line of eeee,
    // one line as tall as the panel (nothing read at all), or a bubble's top edge read as Pe ee.
    struct Case {
        const char* file;
        const char* first;  // what the first line starts with
        qsizetype lines;
    };
    const std::vector<Case> cases = {
        {"photo-sheet-edge.jpg", "点起", 4},
        {"photo-panel-cut-off.jpg", "Read two chapters tonight", 3},
        {"photo-bubble-cut-off.jpg", "Read two chapters tonight", 1},
        // The edge of the photographed screen below the chat, read as a bar.
        {"photo-screen-edge.jpg", "好的没问题", 1},
    };
    for (const Case& c : cases) {
        const auto block = runTextRecognition(fixture(c.file));
        ASSERT_TRUE(block.has_value()) << c.file;
        const QStringList lines = block->mid(6).split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.front().startsWith(utf8(c.first)))
            << c.file << ": " << block->toStdString();
        EXPECT_EQ(lines.size(), c.lines) << c.file << ": " << block->toStdString();
    }
}

TEST(TextRecognitionTest, ATitleAndTheLineUnderItBesideOneCheckboxAreTwoLines) {
    // Our own task widget: each task's round checkbox is centred on its title and the line under
    // it, and it joined the two into one line the models could not read.
    const auto block = runTextRecognition(
        QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/widget-titles-beside-checkboxes.png")));
    ASSERT_TRUE(block.has_value());
    const QStringList lines = block->mid(6).split(QLatin1Char('\n'));
    for (const char* title :
         {"完成季度产品规划评审", "整理系统扩展与端侧推理摘要", "复盘本周长期记忆索引"}) {
        EXPECT_TRUE(lines.contains(utf8(title))) << title << " in " << block->toStdString();
    }
    EXPECT_TRUE(block->contains(utf8("今天 16:00"))) << block->toStdString();
}

TEST(TextRecognitionTest, OnABlurredPhotographThePageDecidesTheScriptOfEveryLine) {
    // Blurred, the denser Traditional glyphs match some Simplified lines better than what is
    // drawn, and the other way round; no line may turn to the other script.
    struct Case {
        const char* file;
        const char* read;         // a phrase the page holds
        const char* otherScript;  // characters of the script the page is not in
    };
    const std::vector<Case> cases = {
        {"blurred-photo-simplified.jpg", "最近使用的文件", "沒問題郵動週嗎專時間飯後"},
        // A chat whose avatars, read as a character or two each, outvoted the lines of text.
        {"photo-chat-simplified-avatars.jpg", "这篇文章写得非常好",
         "這會長顯備與隱設廳學習計劃飯掃間"},
        // A list in Traditional, where the times and icons beside it, each read as a lone
        // character, outvoted the lines of text.
        {"photo-list-traditional.jpg", "項目", "项进预两备与复订单编号"},
        // Printed paper: a line whose only character written otherwise in Traditional (载) took
        // its Traditional form by its own glyphs.
        {"photo-paper-one-differing-character.png", "下载完成，深色模式",
         "載項預兩買飯掃間這個麼線電郵"},
    };
    for (const Case& c : cases) {
        const auto block = runTextRecognition(fixture(c.file));
        ASSERT_TRUE(block.has_value()) << c.file;
        EXPECT_TRUE(block->contains(utf8(c.read))) << c.file << ": " << block->toStdString();
        for (const QChar other : utf8(c.otherScript)) {
            EXPECT_FALSE(block->contains(other)) << c.file << ": " << block->toStdString();
        }
    }
}

TEST(TextRecognitionTest, ALineIsReadAgainWhereACharacterLooksMoreLikeItsOtherScriptForm) {
    // Cards in both scripts, Traditional first. The Traditional model reads the small 模 as 橫,
    // and 橫 matches the glyph well enough, but its Simplified form 横 matches better: the line is
    // read by the other model too.
    const auto block = runTextRecognition(
        QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/cards-in-both-scripts.jpg")));
    ASSERT_TRUE(block.has_value());
    EXPECT_TRUE(block->contains(utf8("OKR 深色模式"))) << block->toStdString();
}

TEST(TextRecognitionTest, WhereTheReadingsDifferInTwoFormsOfACharacterAMisreadingDoesNotDecide) {
    // The Simplified model misreads 爬 as 疏, which the glyph matches far worse than the
    // Traditional model's 爬; the two readings' 吗 and 嗎 are what tells the script.
    const auto block = runTextRecognition(fixture("script-misread-beside-two-forms.png"));
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(withoutSpaces(*block), utf8("[OCR]（周末一起去爬山吗）")) << block->toStdString();
}

TEST(TextRecognitionTest, ASmallLineInTheOtherScriptKeepsItWhereItsModelIsSurer) {
    // Lines in Traditional above a line of small Simplified type, whose glyphs lean only a little
    // to Simplified: the page's Traditional lines outvoted it.
    struct Case {
        const char* file;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"small-line-in-the-other-script.png", "蓝牙设备。"},
        {"small-line-in-the-other-script-bold-above.png", "下载完成。"},
    };
    for (const Case& c : cases) {
        const auto block = runTextRecognition(fixture(c.file));
        ASSERT_TRUE(block.has_value()) << c.file;
        const QStringList lines = withoutSpaces(*block).split(QLatin1Char('\n'));
        EXPECT_EQ(lines.back(), utf8(c.line)) << c.file << ": " << block->toStdString();
    }
}

TEST(TextRecognitionTest, ACharacterReadAsItsLookAlikeIsTheOneItsGlyphShows) {
    const QColor ink(0x1d, 0x1d, 0x1f);
    struct Case {
        const char* name;
        QImage image;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // 10-pixel Traditional type, where the model reads 傘 as 伴: the glyph of 傘 matches far
        // better.
        {"small Traditional type",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/small-traditional-umbrella.png")),
         "別忘了帶傘"},
        // 试 read as 斌 in list rows and chat lines at 14 to 16 pixels.
        {"a row on a light list",
         drawScene({300, 40}, Qt::white, {{utf8("网络连接失败请重试"), {40, 10}, 15, ink}}),
         "网络连接失败请重试"},
        {"a chat line on a dark bubble",
         drawScene({460, 44}, QColor(0x2c, 0x2c, 0x2e),
                   {{utf8("我已经到楼下了；网络连接失败请重试"),
                     {14, 12},
                     16,
                     QColor(0xf2, 0xf2, 0xf7)}}),
         "网络连接失败请重试"},
        // 週 read as 過 in a Traditional line, and 問 as 間 in a small sidebar label.
        {"週 in a line", QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/week-read-as-pass.png")),
         "我們下週一再確認一下細節"},
        {"問 in a label",
         QImage(QStringLiteral(KAVRO_CAPTURE_TEST_DATA "/ask-read-as-between.png")), "問問助手"},
    };
    for (const Case& c : cases) {
        const auto block = runTextRecognition(c.image);
        ASSERT_TRUE(block.has_value()) << c.name;
        EXPECT_TRUE(block->contains(utf8(c.expected))) << c.name << ": " << block->toStdString();
    }
}

TEST(TextRecognitionTest, ACharacterDrawnStaysThoughItHasALookAlike) {
    // 過, 遇 and 間 are read for 週 and 問 now and then, and each is mended when the glyph shows
    // the other. Where they are drawn, they stay: in sans and serif faces, regular and bold,
    // small and large, on a light and a dark page.
    const QString sans = QStringLiteral("Noto Sans CJK TC");
    const QString serif = QStringLiteral("Noto Serif CJK TC");
    const QStringList lines = {utf8("經過三個時間點"), utf8("不過機遇很多"),
                               utf8("房間中間的空間")};
    for (const bool dark : {false, true}) {
        const QColor page = dark ? QColor(0x1c, 0x1c, 0x1e) : Qt::white;
        const QColor ink = dark ? QColor(0xe5, 0xe5, 0xea) : QColor(0x1d, 0x1d, 0x1f);
        for (const int size : {14, 18, 24, 36}) {
            std::vector<Piece> pieces;
            int y = 10;
            for (const QString& face : {sans, serif}) {
                for (const bool bold : {false, true}) {
                    for (const QString& line : lines) {
                        pieces.push_back({line, {20, double(y)}, size, ink, face, {}, {}, bold});
                        y += size * 2;
                    }
                }
            }
            const auto block = runTextRecognition(drawScene({size * 9 + 40, y + 10}, page, pieces));
            ASSERT_TRUE(block.has_value());
            const QString text = withoutSpaces(*block);
            for (const QString& line : lines) {
                EXPECT_EQ(text.count(line), 4)
                    << size << (dark ? " dark: " : " light: ") << block->toStdString();
            }
        }
    }
}

TEST(TextRecognitionTest, AWordTheOtherModelReadMendsACharacter) {
    // Each line is read by both Chinese models, and the one in the page's script misreads a
    // character that the other reads rightly, in its own script or in the page's.
    struct Case {
        const char* file;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // Blurred photographs.
        {"photo-word-payment.png", "付款金額"},           // 款 read as 坎
        {"photo-word-climbing.png", "周末一起去爬山吗"},  // 爬 read as 息
        {"photo-word-question.png", "好的没问题"},        // 题 read as 是; the other has 題
        // A Song face. 感 read as 万 or 歡: only the Simplified model's word list holds the word,
        // as 触感.
        {"serif-word-in-other-dictionary.png", "聲音與觸感；語言與地區"},
        {"serif-word-in-other-dictionary-mixed.png", "聲音與觸感"},
        // Sharp small type: 快 read as 块, and the other model's 快 matches the glyph well (0.90
        // against 0.74), though by less than a variant must.
        {"word-other-model-read-plainly.png", "项目进度比预期快了两天"},
    };
    for (const Case& c : cases) {
        const auto block = runTextRecognition(fixture(c.file));
        ASSERT_TRUE(block.has_value()) << c.file;
        EXPECT_TRUE(block->contains(utf8(c.expected))) << c.file << ": " << block->toStdString();
    }
}

TEST(TextRecognitionTest, DashesBracketsAndMarksBetweenIdeographsKeepTheirShape) {
    struct Case {
        const char* file;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // The models read the dash as 一 and give it a box as tall as the line, or give the
        // ideographs such boxes: where its ink sits tells it from 一.
        {"screen-dash-after-name.png", "[OCR]KAVRO—用户名称"},
        {"screen-dash-after-time.png", "[OCR]18:55—聲音與觸感"},
        // The Simplified model reads corner brackets as [ and 1 or ); the Traditional model
        // reads them as drawn.
        {"screen-corner-brackets-label.png", "[OCR]「显示更多」"},
        {"screen-corner-brackets-dark.png", "[OCR]「周末一起去爬山吗」"},
        // Both models read the opening bracket as [; only the Traditional one reads the closing.
        {"corner-brackets-both-read-square.png", "[OCR]「用户名称」"},
        // Both models read the closing bracket as a stroke of like shape: 1, a bar, a 4. And the
        // 关 after the opening one, small and bold, matched the yen sign better than itself.
        {"corner-brackets-closing-read-as-one.png", "[OCR]「关于本机」"},
        {"corner-brackets-closing-read-as-bar.png", "[OCR]「别忘了带伞」"},
        {"corner-brackets-closing-read-as-four.png", "[OCR]「备份与恢复」"},
        // The Traditional model left the closing bracket out; the Simplified one read it as ].
        {"corner-brackets-closing-only-other-read.png", "[OCR]「複習英語單詞三十個」"},
        // A mark between ideographs that one model passed over (or read as 檢 beside 體), and
        // the other read: its glyph says whether it is a comma or a semicolon.
        {"mark-between-ideographs-semicolon.png", "[OCR]声音与触感；下载完成。"},
        {"mark-between-ideographs-comma.png", "[OCR]預約下週的體檢，帳戶與安全。"},
        // A Traditional face sets the full stop in the middle of its square, not on the baseline.
        {"full-stop-centred-traditional.png", "[OCR]預約下週的體檢。"},
        // The I of AI among ideographs, read as a bar or as an exclamation mark.
        {"ai-read-as-a-bar.png", "[OCR]AI語言與地區"},
        {"ai-read-as-an-exclamation-mark.png", "[OCR]付款金額AI歡迎使用新的工作空間"},
        // Light on dark, small: I/O read as 1/0, and a bold yen sign as an ideograph that took
        // the first digit with it (状6,500).
        {"io-read-with-digits.png", "[OCR]R&D#9629I/O"},
        {"yen-sign-read-as-ideograph.png", "[OCR]总计：¥36,500"},
        // A separator read as a comma set off it, ahead of the digits after it.
        {"separator-read-as-comma.png", "[OCR]Sprint·08:50·已读"},
    };
    for (const Case& c : cases) {
        const auto block = runTextRecognition(fixture(c.file));
        ASSERT_TRUE(block.has_value()) << c.file;
        EXPECT_EQ(withoutSpaces(*block), utf8(c.expected))
            << c.file << ": " << block->toStdString();
    }
}

TEST(TextRecognitionTest, OnABlurredPhotographLettersAndSignsKeepTheirShape) {
    struct Case {
        const char* file;
        std::vector<const char*> expected;
    };
    const std::vector<Case> cases = {
        // The models' box of the @ reaches over the e after it, which was taken for a second
        // reading of the sign's ring and dropped.
        {"photo-email-addresses.png", {"alice@mail.cn", "zhang.min@example.com"}},
        // The first letters run together read as an ideograph, a different one by each Chinese
        // model: the Latin model's reading stands.
        {"photo-email-blurred-start.png", {"li.wei@company.org"}},
        // The Latin model's box of the @ reaches over the n before it, three ems wide: the n was
        // taken for the sign's ring and dropped (zhang.mi@).
        {"photo-email-wide-at-box.png", {"zhang.min@example.com"}},
        // Blur sets the full stop between two letters halfway up: a middle dot (zhang·min@).
        {"photo-email-dot-set-high.png", {"zhang.min@example.com"}},
        // The Chinese models read the small v as its capital; the Latin model reads it rightly.
        {"photo-version-numbers.png", {"v1.2.6", "v9.12.1"}},
        // The last full stop of a version read as a comma (v7.19,4).
        {"photo-version-comma.png", {"v7.19.4"}},
        // The full stop after the last ideograph, read as a bar.
        {"photo-full-stop.png", {"单词三十个。"}},
        // A full stop blurred into the ideograph before it: one glyph, left out of the reading.
        {"photo-full-stop-run-into-ideograph.png", {"通知中心。"}},
        // A time whose colon has one dot faded into the paper: still a colon, not a separator.
        {"photo-time-colon.png", {"21:25"}},
        // Small grey digits on a dark chat, too faint to stand as glyphs where the counter of the
        // 0 and the bay of the 3 do, dark on light (10:21).
        {"photo-time-light-on-dark.png", {"13:20"}},
    };
    for (const Case& c : cases) {
        const auto block = runTextRecognition(fixture(c.file));
        ASSERT_TRUE(block.has_value()) << c.file;
        for (const char* expected : c.expected) {
            EXPECT_TRUE(block->contains(utf8(expected))) << c.file << ": " << block->toStdString();
        }
    }
}

TEST(TextRecognitionTest, EmptySpaceAndShapesGiveNothing) {
    const QImage shapes =
        drawScene({600, 300}, QColor(0x1c, 0x1c, 0x1e),
                  {{{}, {}, 0, {}, {}, {20, 20, 200, 44}, QColor(0x0a, 0x84, 0xff)},
                   {{}, {}, 0, {}, {}, {300, 40, 260, 120}, QColor(0xe5, 0xe5, 0xea)},
                   {{}, {}, 0, {}, {}, {40, 200, 30, 30}, QColor(0x34, 0xa8, 0x53)}});
    EXPECT_EQ(runTextRecognition(shapes), std::nullopt);
}

TEST(TextRecognitionTest, HugeImagesAreReadScaledDown) {
    // Beyond the pixel limit the page is scaled down before anything else; a plain one has no
    // text and costs little.
    QImage plain(5000, 4000, QImage::Format_Grayscale8);
    plain.fill(200);
    EXPECT_EQ(runTextRecognition(plain), std::nullopt);

    QImage page(4200, 3000, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(64);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(200, 400), utf8("请记得把报告发给经理"));
    }
    EXPECT_EQ(runTextRecognition(page), utf8("[OCR] 请记得把报告发给经理"));
}

TEST(ImageDecodingLimitTest, LargePicturesAreDecodedScaledDownToThePixelLimit) {
    struct Case {
        const char* format;
        QSize size;
    };
    for (const Case& c :
         {Case{"PNG", {8000, 8000}}, Case{"JPG", {8000, 6000}}, Case{"PNG", {1080, 20000}},
          // A phone's photo, just over the limit.
          Case{"JPG", {4032, 3024}}}) {
        QImage source(c.size, QImage::Format_Grayscale8);
        source.fill(180);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(source.save(&buffer, c.format)) << c.format;
        source = QImage();
        const auto decoded = appkit::decodeImage(bytes);
        ASSERT_TRUE(decoded.has_value()) << c.format;
        EXPECT_LE(static_cast<qint64>(decoded->width()) * decoded->height(),
                  appkit::maxDecodedPixels)
            << c.format;
        EXPECT_NEAR(static_cast<double>(decoded->width()) / decoded->height(),
                    static_cast<double>(c.size.width()) / c.size.height(), 0.01)
            << c.format;
        EXPECT_NEAR(qGray(decoded->pixel(decoded->width() / 2, decoded->height() / 2)), 180, 2)
            << c.format;
    }
}

TEST(TextRecognitionTest, CallsFromTwoThreadsAtOnceEachGetTheirOwnText) {
    const QImage first = renderPage({latin("First picture")}, PageStyle{});
    const QImage second = renderPage({simplified("第二张图片")}, PageStyle{});
    auto a = QtConcurrent::run([&] { return runTextRecognition(first); });
    auto b = QtConcurrent::run([&] { return runTextRecognition(second); });
    EXPECT_EQ(a.result(), utf8("[OCR] First picture"));
    EXPECT_EQ(b.result(), utf8("[OCR] 第二张图片"));
}

TEST(RecognizeTextTest, ResumesOnceOnTheMainThreadWhileTheEventLoopRuns) {
    const QImage image = renderPage({latin("Off the main thread")}, PageStyle{});
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();

    int resumptions = 0;
    QThread* resumedOn = nullptr;
    std::optional<QString> result;
    auto run = [&]() -> QCoro::Task<> {
        result = co_await recognizeText(image);
        ++resumptions;
        resumedOn = QThread::currentThread();
    };
    QCoro::waitFor(run());

    EXPECT_EQ(result, utf8("[OCR] Off the main thread"));
    EXPECT_EQ(resumptions, 1);
    EXPECT_EQ(resumedOn, qApp->thread());
    EXPECT_GT(ticks, 0) << "the main thread was blocked during recognition";
}

TEST(ImageRequestHandlerTest, ObservationsAreLinesInReadingOrderWithRankedCandidates) {
    const QImage image = renderPage(
        {latin("Weekly report"), traditional("明天上午開會"), latin("Send it by Friday")},
        PageStyle{16, 2, false, 0, 0});
    vision::RecognizeTextRequest request;
    request.setRecognitionLanguages({utf8("zh-Hans"), utf8("zh-Hant"), utf8("en-US")});
    vision::ImageRequestHandler handler(image);
    QString error;
    ASSERT_TRUE(handler.performRequests({&request}, &error)) << error.toStdString();
    ASSERT_TRUE(request.results().has_value());
    const auto& observations = *request.results();
    ASSERT_EQ(observations.size(), 3U);

    const QStringList expected = {utf8("Weekly report"), utf8("明天上午開會"),
                                  utf8("Send it by Friday")};
    int previousTop = -1;
    for (size_t i = 0; i < observations.size(); ++i) {
        const auto& observation = observations[i];
        const auto all = observation.topCandidates(10);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front().string, expected[static_cast<qsizetype>(i)]);
        for (size_t k = 1; k < all.size(); ++k) {
            EXPECT_GE(all[k - 1].confidence, all[k].confidence);
        }
        EXPECT_EQ(observation.topCandidates(1).size(), 1U);
        EXPECT_TRUE(observation.topCandidates(0).empty());
        EXPECT_GT(observation.boundingBox().top(), previousTop);
        EXPECT_TRUE(image.rect().contains(observation.boundingBox()));
        previousTop = observation.boundingBox().top();
    }
    // A Latin line the English model reads surely is read by it alone; a Traditional line by both
    // Chinese models.
    EXPECT_EQ(observations[0].topCandidates(10).size(), 1U);
    EXPECT_EQ(observations[1].topCandidates(10).size(), 2U);
    EXPECT_EQ(observations[2].topCandidates(10).size(), 1U);
}

TEST(ImageRequestHandlerTest, FastLevelReadsEachLineOnceWithTheFirstLanguage) {
    const QImage image = renderPage({simplified("明天上午开会")}, PageStyle{16, 2, false, 0, 0});
    vision::RecognizeTextRequest request;
    request.setRecognitionLevel(vision::RequestTextRecognitionLevel::fast);
    request.setRecognitionLanguages({utf8("zh-Hans"), utf8("zh-Hant")});
    ASSERT_TRUE(vision::ImageRequestHandler(image).performRequests({&request}));
    ASSERT_EQ(request.results()->size(), 1U);
    const auto candidates = request.results()->front().topCandidates(10);
    ASSERT_EQ(candidates.size(), 1U);
    EXPECT_EQ(candidates.front().string, utf8("明天上午开会"));
}

TEST(ImageRequestHandlerTest, RefusesWhatItCannotRun) {
    const QImage image = renderPage({latin("Text")}, PageStyle{});
    struct Case {
        const char* name;
        QImage image;
        QStringList languages;
    };
    const std::vector<Case> cases = {
        {"unsupported language", image, {utf8("en-US"), utf8("fr-FR")}},
        {"no language", image, {}},
        {"null image", QImage(), {utf8("en-US")}},
    };
    for (const Case& c : cases) {
        vision::RecognizeTextRequest request;
        request.setRecognitionLanguages(c.languages);
        QString error;
        EXPECT_FALSE(vision::ImageRequestHandler(c.image).performRequests({&request}, &error))
            << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_FALSE(request.results().has_value()) << c.name;
    }
}

TEST(PageImageTest, DarkBackgroundIsJudgedByTheMedianBorderPixel) {
    struct Case {
        const char* name;
        int border;
        int inside;
        bool dark;
    };
    const std::vector<Case> cases = {
        {"light page with dark text", 250, 20, false},
        {"dark page with light text", 30, 230, true},
        {"mid-grey border just below half", 127, 255, true},
        {"mid-grey border at half", 128, 0, false},
    };
    for (const Case& c : cases) {
        QImage gray(40, 30, QImage::Format_Grayscale8);
        gray.fill(c.inside);
        for (int x = 0; x < gray.width(); ++x) {
            gray.setPixel(x, 0, qRgb(c.border, c.border, c.border));
            gray.setPixel(x, gray.height() - 1, qRgb(c.border, c.border, c.border));
        }
        for (int y = 0; y < gray.height(); ++y) {
            gray.setPixel(0, y, qRgb(c.border, c.border, c.border));
            gray.setPixel(gray.width() - 1, y, qRgb(c.border, c.border, c.border));
        }
        EXPECT_EQ(vision::detail::hasDarkBackground(gray), c.dark) << c.name;
    }
}

TEST(PageImageTest, ScaleBringsTheMedianLineTo32PixelsWithinLimits) {
    struct Case {
        std::vector<int> heights;
        double scale;
    };
    const std::vector<Case> cases = {
        {{}, 1.0},    {{32}, 1.0}, {{16, 14, 90}, 2.0}, {{64, 64, 10}, 0.5},
        {{200}, 0.5}, {{4}, 4.0},  {{0}, 4.0},          {{20, 40}, 0.8},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(vision::detail::scaleForLineHeights(c.heights), c.scale)
            << c.heights.size() << " heights";
    }
}

}  // namespace
}  // namespace kavro

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
