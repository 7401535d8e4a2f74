#include "platform/appkit/extension_context.h"
#include "platform/appkit/uttype.h"
#include "share-extension/capture/item_loading.h"
#include "share-extension/capture/payload_model.h"
#include "tests/capture/rendered_text.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

namespace kavro {
namespace {

using appkit::ExtensionContext;
using appkit::ExtensionItem;
using appkit::ItemProvider;
using appkit::ProviderItem;
using namespace std::chrono_literals;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "extraction_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// Stands in for another application's provider: offers fixed types and answers every load from a
// thread of its own after `delay`, recording what it was asked and where it answered.
class FakeProvider : public ItemProvider {
  public:
    FakeProvider(QStringList types, std::optional<ProviderItem> answer,
                 std::chrono::milliseconds delay = 5ms)
        : types_(std::move(types)), answer_(std::move(answer)), delay_(delay) {}

    QStringList registeredTypeIdentifiers() const override { return types_; }

    void loadItemForTypeIdentifier(const QString& type, CompletionHandler completion) override {
        askedTypes.push_back(type);
        std::thread([this, self = shared_from_this(), completion = std::move(completion)] {
            std::this_thread::sleep_for(delay_);
            answeredOffMainThread = QThread::currentThread() != qApp->thread();
            completion(answer_, std::nullopt);
        }).detach();
    }

    QStringList askedTypes;
    std::atomic<bool> answeredOffMainThread{false};

  private:
    QStringList types_;
    std::optional<ProviderItem> answer_;
    std::chrono::milliseconds delay_;
};

std::shared_ptr<FakeProvider> fake(QStringList types, std::optional<ProviderItem> answer,
                                   std::chrono::milliseconds delay = 5ms) {
    return std::make_shared<FakeProvider>(std::move(types), std::move(answer), delay);
}

std::shared_ptr<FakeProvider> link(const QString& url) {
    return fake({appkit::UTType::url}, ProviderItem(QUrl(url)));
}
// A link offered as its text, or as the bytes of its text (a URL's data representation).
std::shared_ptr<FakeProvider> linkText(const QString& url) {
    return fake({appkit::UTType::url}, ProviderItem(std::in_place_type<QString>, url));
}
std::shared_ptr<FakeProvider> linkBytes(const QString& url) {
    return fake({appkit::UTType::url}, ProviderItem(std::in_place_type<QByteArray>, url.toUtf8()));
}
std::shared_ptr<FakeProvider> text(const QString& value) {
    return fake({appkit::UTType::utf8PlainText}, ProviderItem(value));
}
std::shared_ptr<FakeProvider> image(const QImage& value) {
    return fake({appkit::UTType::png}, ProviderItem(value));
}

ExtensionItem item(std::optional<QString> title,
                   std::vector<std::shared_ptr<ItemProvider>> attachments) {
    ExtensionItem result;
    if (title) {
        result.attributedContentText = appkit::AttributedString(*title);
    }
    result.attachments = std::move(attachments);
    return result;
}

// Large text on a light background, the kind of picture recognition reads without doubt.
QImage picture(const QStringList& lines) {
    std::vector<testing::RenderedLine> rendered;
    for (const QString& line : lines) {
        rendered.push_back({line, testing::Script::latin});
    }
    testing::PageStyle style;
    style.pointSize = 28;
    return testing::renderPage(rendered, style);
}

struct Result {
    QString noteText;
    qint64 ocrLineCount = 0;
    qint64 attachedSourceCount = 0;
    bool isExtracting = true;
};

Result extract(std::shared_ptr<ExtensionContext> context) {
    ensureApplication();
    auto model = std::make_shared<KavroSharePayloadModel>();
    QCoro::waitFor(model->extractContent(std::move(context)));
    return {model->noteText(), model->ocrLineCount(), model->attachedSourceCount(),
            model->isExtracting()};
}

Result extract(std::vector<ExtensionItem> items) {
    std::vector<appkit::InputItem> inputs(items.begin(), items.end());
    return extract(std::make_shared<ExtensionContext>(std::move(inputs)));
}

TEST(ExtractionTest, PiecesAreMergedTrimmedAndCounted) {
    struct Case {
        const char* name;
        std::vector<ExtensionItem> items;
        QString note;
        qint64 sources;
    };
    const Case cases[] = {
        {"title plus link",
         {item("Kavro — Plans", {link("https://example.com/a?b=1")})},
         "Kavro — Plans\n\nhttps://example.com/a?b=1",
         1},
        {"the same link as title and as attachment",
         {item("https://example.com/a", {link("https://example.com/a")})},
         "https://example.com/a",
         1},
        {"a link's text exactly as shared",
         {item(std::nullopt, {linkText("HTTPS://Example.COM/%7euser?q=A%2fb")})},
         "HTTPS://Example.COM/%7euser?q=A%2fb",
         1},
        {"the same unusual link as title and as link bytes",
         {item("HTTP://Example.com/%7Ea", {linkBytes("HTTP://Example.com/%7Ea")})},
         "HTTP://Example.com/%7Ea",
         1},
        {"padded title", {item(" \n\t Title \r\n ", {})}, "Title", 0},
        {"link before text, across items",
         {item(std::nullopt, {text("words"), link("https://a.example/")}),
          item("Second", {text("Words")})},
         "words\n\nhttps://a.example/\n\nSecond\n\nWords",
         3},
        {"whitespace-only text counts but leaves no piece",
         {item(std::nullopt, {text(" \n \t"), text("kept")})},
         "kept",
         2},
        {"canonically equal pieces once",
         {item(QStringLiteral("caf\u00e9"), {text(QStringLiteral("  cafe\u0301\n"))})},
         QStringLiteral("caf\u00e9"),
         1},
        {"a bad link item is not counted",
         {item(std::nullopt,
               {fake({appkit::UTType::url}, ProviderItem(QStringLiteral("no spaces in links"))),
                fake({appkit::UTType::url}, ProviderItem(QImage(4, 4, QImage::Format_RGB32))),
                fake({appkit::UTType::url}, std::nullopt)})},
         "",
         0},
        {"link items as bytes and strings",
         {item(
             std::nullopt,
             {fake({appkit::UTType::url}, ProviderItem(QByteArray("https://b.example/x"))),
              fake({appkit::UTType::url}, ProviderItem(QStringLiteral("mailto:me@example.com")))})},
         "https://b.example/x\n\nmailto:me@example.com",
         2},
        {"text that is not UTF-8 is not counted",
         {item(std::nullopt,
               {fake({appkit::UTType::plainText}, ProviderItem(QByteArray("\xff\xfe\x00x", 4)))})},
         "",
         0},
        {"a provider of no known kind is skipped",
         {item(std::nullopt, {fake({"com.adobe.pdf"}, ProviderItem(QByteArray("%PDF")))})},
         "",
         0},
        {"no input items", {}, "", 0},
    };
    for (const Case& c : cases) {
        const Result result = extract(c.items);
        EXPECT_EQ(result.noteText, c.note) << c.name;
        EXPECT_EQ(result.attachedSourceCount, c.sources) << c.name;
        EXPECT_EQ(result.ocrLineCount, 0) << c.name;
        EXPECT_FALSE(result.isExtracting) << c.name;
    }
}

TEST(ExtractionTest, TheFirstMatchingKindDecides) {
    // A file URL of an image is a link: its text is the URL and nothing is recognised.
    auto fileImage = fake({appkit::UTType::fileURL, appkit::UTType::png},
                          ProviderItem(QUrl(QStringLiteral("file:///tmp/shot%201.png"))));
    auto linkAndText = fake({appkit::UTType::utf8PlainText, appkit::UTType::url},
                            ProviderItem(QUrl(QStringLiteral("https://c.example/"))));
    const Result result = extract({item(std::nullopt, {fileImage, linkAndText})});
    EXPECT_EQ(result.noteText, "file:///tmp/shot%201.png\n\nhttps://c.example/");
    EXPECT_EQ(result.attachedSourceCount, 2);
    EXPECT_EQ(result.ocrLineCount, 0);
    EXPECT_EQ(fileImage->askedTypes, QStringList{appkit::UTType::url});
    EXPECT_EQ(linkAndText->askedTypes, QStringList{appkit::UTType::url});
    EXPECT_TRUE(fileImage->answeredOffMainThread);
}

TEST(ExtractionTest, ImagesAreCountedWhetherOrNotTheyHoldText) {
    ensureApplication();
    QImage blank(400, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const QImage words = picture({"Quarterly budget review", "Tuesday at noon"});

    struct Case {
        const char* name;
        std::vector<std::shared_ptr<ItemProvider>> attachments;
        QString note;
        qint64 lines;
        qint64 sources;
    };
    const Case cases[] = {
        {"an image without text", {image(blank)}, "", 0, 1},
        {"bytes that are not an image",
         {fake({appkit::UTType::jpeg}, ProviderItem(QByteArray("not an image")))},
         "",
         0,
         1},
        {"a file that cannot be opened",
         {fake({appkit::UTType::image}, ProviderItem(QUrl("file:///nonexistent/kavro.png")))},
         "",
         0,
         1},
        {"no item at all", {fake({appkit::UTType::image}, std::nullopt)}, "", 0, 1},
        {"two images with the same text",
         {image(words), text("before"), image(words)},
         "before\n\n[OCR] Quarterly budget review\nTuesday at noon",
         4,
         3},
    };
    for (const Case& c : cases) {
        const Result result = extract({item(std::nullopt, c.attachments)});
        EXPECT_EQ(result.noteText, c.note) << c.name;
        EXPECT_EQ(result.ocrLineCount, c.lines) << c.name;
        EXPECT_EQ(result.attachedSourceCount, c.sources) << c.name;
    }
}

TEST(ExtractionTest, WithoutAUsableRequestOnlyExtractingEnds) {
    ExtensionItem valid = item("Title", {link("https://example.com/")});
    const std::vector<std::shared_ptr<ExtensionContext>> contexts = {
        nullptr,
        std::make_shared<ExtensionContext>(
            std::vector<appkit::InputItem>{valid, QVariant(QStringLiteral("not an item")), valid}),
    };
    for (const auto& context : contexts) {
        ensureApplication();
        auto model = std::make_shared<KavroSharePayloadModel>();
        model->setNoteText(QStringLiteral("kept"));
        int changes = 0;
        observation::Tracker view([&] { ++changes; });
        view.track([&] {
            (void)model->noteText();
            (void)model->ocrLineCount();
            (void)model->attachedSourceCount();
            (void)model->isExtracting();
        });
        QCoro::waitFor(model->extractContent(context));
        EXPECT_FALSE(model->isExtracting());
        EXPECT_EQ(model->noteText(), "kept");
        EXPECT_EQ(model->attachedSourceCount(), 0);
        EXPECT_EQ(changes, 1);
    }
}

TEST(ExtractionTest, TheEventLoopRunsWhileAProviderIsSlowAndTheModelIsWrittenOnce) {
    ensureApplication();
    auto model = std::make_shared<KavroSharePayloadModel>();
    std::vector<QString> seen;  // note text at each announced change, in order
    std::vector<bool> onMainThread;
    observation::Tracker view([&] {
        seen.push_back(model->noteText());
        onMainThread.push_back(QThread::currentThread() == qApp->thread());
    });
    view.track([&] {
        (void)model->noteText();
        (void)model->attachedSourceCount();
        (void)model->isExtracting();
    });

    int ticksWhileExtracting = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (model->isExtracting()) {
            ++ticksWhileExtracting;
        }
    });
    timer.start(10);

    auto slow = fake({appkit::UTType::url}, ProviderItem(QUrl("https://slow.example/")), 400ms);
    auto context =
        std::make_shared<ExtensionContext>(std::vector<appkit::InputItem>{item("Title", {slow})});
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(model->extractContent(context));

    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_GE(ticksWhileExtracting, 10);
    // noteText, attachedSourceCount and isExtracting each changed once, all at the end.
    EXPECT_EQ(seen.size(), 3u);
    for (const QString& note : seen) {
        EXPECT_EQ(note, "Title\n\nhttps://slow.example/");
    }
    EXPECT_EQ(onMainThread, std::vector<bool>(3, true));
}

TEST(ExtractionTest, ARunOutlivesItsCaller) {
    ensureApplication();
    auto slow = fake({appkit::UTType::plainText}, ProviderItem(QStringLiteral("late")), 100ms);
    auto context = std::make_shared<ExtensionContext>(
        std::vector<appkit::InputItem>{item(std::nullopt, {slow})});
    std::weak_ptr<KavroSharePayloadModel> weak;
    {
        auto model = std::make_shared<KavroSharePayloadModel>();
        weak = model;
        (void)model->extractContent(context);  // fire and forget, as the controller does
    }
    ASSERT_FALSE(weak.expired());  // the running extraction holds the model
    QElapsedTimer clock;
    clock.start();
    while (!weak.expired() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace kavro
