#include "platform/appkit/image.h"
#include "platform/vision/image_request_handler.h"
#include "platform/vision/page_image.h"
#include "share-extension/capture/text_recognition.h"
#include "tests/capture/rendered_text.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

// Readable failures: gtest finds this through QString's namespace.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kavro {
namespace {

using testing::PageStyle;
using testing::renderPage;
using testing::RenderedLine;
using testing::Script;

RenderedLine latin(const char* text) { return {QString::fromUtf8(text), Script::latin}; }
RenderedLine simplified(const char* text) { return {QString::fromUtf8(text), Script::simplified}; }
RenderedLine traditional(const char* text) {
    return {QString::fromUtf8(text), Script::traditional};
}

QString utf8(const char* text) { return QString::fromUtf8(text); }

QString withoutSpaces(QString text) { return text.remove(QLatin1Char(' ')); }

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

TEST(ImageDecodingLimitTest, LargePicturesAreDecodedScaledDownToThePixelLimit) {
    struct Case {
        const char* format;
        QSize size;
    };
    for (const Case& c : {Case{"PNG", {8000, 8000}}, Case{"JPG", {8000, 6000}}, Case{"PNG", {1080, 20000}}}) {
        QImage source(c.size, QImage::Format_Grayscale8);
        source.fill(180);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(source.save(&buffer, c.format)) << c.format;
        source = QImage();
        const auto decoded = appkit::decodeImage(bytes);
        ASSERT_TRUE(decoded.has_value()) << c.format;
        EXPECT_LE(static_cast<qint64>(decoded->width()) * decoded->height(), appkit::maxDecodedPixels) << c.format;
        EXPECT_NEAR(static_cast<double>(decoded->width()) / decoded->height(),
                    static_cast<double>(c.size.width()) / c.size.height(), 0.01)
            << c.format;
        EXPECT_NEAR(qGray(decoded->pixel(decoded->width() / 2, decoded->height() / 2)), 180, 2) << c.format;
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
    // Latin lines are read by the Chinese and the English model, a Traditional line by both
    // Chinese models.
    for (const auto& observation : observations) {
        EXPECT_EQ(observation.topCandidates(10).size(), 2U);
    }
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
        {{}, 1.0},       {{32}, 1.0},       {{16, 14, 90}, 2.0}, {{64, 64, 10}, 0.5},
        {{200}, 0.5},    {{4}, 4.0},        {{0}, 4.0},          {{20, 40}, 0.8},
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
