#include "platform/appkit/extension_context.h"
#include "platform/appkit/image.h"
#include "platform/appkit/uttype.h"
#include "share-extension/capture/item_loading.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

namespace kavro::appkit {
namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "sharing_platform_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

TEST(UTTypeTest, Conformance) {
    struct Case {
        const char* type;
        const char* to;
        bool conforms;
    };
    const Case cases[] = {
        {"public.file-url", "public.url", true},
        {"public.url", "public.file-url", false},
        {"public.png", "public.image", true},
        {"public.jpeg", "public.image", true},
        {"public.heic", "public.image", true},
        {"com.compuserve.gif", "public.image", true},
        {"org.webmproject.webp", "public.image", true},
        {"public.tiff", "public.image", true},
        {"com.microsoft.bmp", "public.image", true},
        {"public.png", "public.data", false},
        {"public.image", "public.png", false},
        {"public.utf8-plain-text", "public.plain-text", true},
        {"public.utf8-plain-text", "public.text", true},
        {"public.html", "public.plain-text", false},
        {"public.plain-text", "public.url", false},
        {"com.example.unknown", "com.example.unknown", true},
        {"com.example.unknown", "public.item", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UTType::conforms(QString::fromLatin1(c.type), QString::fromLatin1(c.to)),
                  c.conforms)
            << c.type << " → " << c.to;
    }
}

QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : data) {
        crc ^= static_cast<quint8>(byte);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

QByteArray chunk(const char* type, const QByteArray& body) {
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), length.data());
    const QByteArray typed = QByteArray(type) + body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(typed), crc.data());
    return length + typed + crc;
}

// A valid PNG that declares `side` × `side` RGBA pixels; its data is a few kilobytes of zeros.
QByteArray hugePng(quint32 side) {
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(side, header.data());
    qToBigEndian<quint32>(side, header.data() + 4);
    header[8] = 8;  // bit depth
    header[9] = 6;  // RGBA
    QByteArray zeros = qCompress(QByteArray(1 << 20, '\0'));
    zeros.remove(0, 4);  // qCompress puts the length before the zlib stream
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zeros) +
           chunk("IEND", {});
}

TEST(ImageDecodingTest, RefusesWhatIsNotAnImageOrTooLarge) {
    EXPECT_FALSE(decodeImage(QByteArray("definitely not an image")));
    EXPECT_FALSE(decodeImage(QByteArray()));
    EXPECT_FALSE(decodeImage(pngBytes(40, 20).left(30)));  // truncated

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(decodeImage(hugePng(50'000)));
    EXPECT_FALSE(decodeImage(hugePng(9'000)));  // 324 MB of pixels, over the limit
    EXPECT_LT(clock.elapsed(), 2000);

    const auto image = decodeImage(pngBytes(40, 20));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(40, 20));
}

TEST(ImageDecodingTest, FilesAreTypedAndReadByContent) {
    QTemporaryDir dir;
    const QString disguisedImage = dir.filePath("notes.txt");
    const QString disguisedText = dir.filePath("photo.png");
    {
        QFile file(disguisedImage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(8, 8));
    }
    {
        QFile file(disguisedText);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("just some words\n");
    }
    EXPECT_EQ(UTType::typeOfFile(disguisedImage), "public.png");
    EXPECT_EQ(UTType::typeOfFile(disguisedText), "public.plain-text");
    EXPECT_TRUE(imageWithContentsOfURL(QUrl::fromLocalFile(disguisedImage)));
    EXPECT_FALSE(imageWithContentsOfURL(QUrl::fromLocalFile(disguisedText)));
    EXPECT_FALSE(imageWithContentsOfURL(QUrl::fromLocalFile(dir.filePath("missing.png"))));
    EXPECT_FALSE(imageWithContentsOfURL(QUrl("https://example.com/a.png")));
}

TEST(ItemProviderTest, AnswersOnceOnAThreadOfItsOwn) {
    ensureApplication();
    auto provider = ItemProvider::withItem(QUrl("file:///tmp/a.png"), UTType::fileURL);
    EXPECT_TRUE(provider->hasItemConformingToTypeIdentifier(UTType::url));
    EXPECT_FALSE(provider->hasItemConformingToTypeIdentifier(UTType::image));

    struct Answer {
        std::optional<ProviderItem> item;
        std::optional<Error> error;
        QThread* thread = nullptr;
    };
    const auto load = [&](const char* type) {
        Answer answer;
        QSemaphore done;
        provider->loadItemForTypeIdentifier(
            QString::fromLatin1(type),
            [&](std::optional<ProviderItem> item, std::optional<Error> error) {
                answer = {std::move(item), std::move(error), QThread::currentThread()};
                done.release();
            });
        EXPECT_TRUE(done.tryAcquire(1, 5000));
        EXPECT_FALSE(done.tryAcquire(1, 50));  // exactly once
        return answer;
    };

    const Answer url = load(UTType::url);
    ASSERT_TRUE(url.item);
    EXPECT_EQ(std::get<QUrl>(*url.item), QUrl("file:///tmp/a.png"));
    EXPECT_FALSE(url.error);
    EXPECT_NE(url.thread, QThread::currentThread());

    const Answer image = load(UTType::image);
    EXPECT_FALSE(image.item);
    ASSERT_TRUE(image.error);
    EXPECT_EQ(image.error->domain, itemProviderErrorDomain);
}

TEST(ItemLoadingTest, ImagesAreDecodedBoundedFromEveryKindOfItem) {
    ensureApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath("shot.png");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngBytes(30, 10));
    }
    struct Case {
        const char* name;
        std::optional<ProviderItem> item;
        std::optional<QSize> size;
    };
    const Case cases[] = {
        {"image", ProviderItem(QImage(5, 6, QImage::Format_ARGB32)), QSize(5, 6)},
        {"null image", ProviderItem(QImage()), std::nullopt},
        {"file URL", ProviderItem(QUrl::fromLocalFile(path)), QSize(30, 10)},
        {"missing file", ProviderItem(QUrl::fromLocalFile(dir.filePath("gone.png"))), std::nullopt},
        {"bytes", ProviderItem(pngBytes(7, 3)), QSize(7, 3)},
        {"not an image", ProviderItem(QByteArray("GIF89a but not really")), std::nullopt},
        {"a 50,000 × 50,000 PNG", ProviderItem(hugePng(50'000)), std::nullopt},
        {"a string", ProviderItem(QString(path)), std::nullopt},
        {"nothing", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto provider = std::make_shared<ItemProvider>();
        provider->registerItemForTypeIdentifier(UTType::png, [item = c.item] { return item; });
        const auto image = QCoro::waitFor(loadCGImage(provider));
        EXPECT_EQ(image ? std::optional(image->size()) : std::nullopt, c.size) << c.name;
    }
}

TEST(ExtensionContextTest, OnlyTheFirstEndingCounts) {
    ExtensionContext context;
    int completed = 0;
    std::vector<Error> cancelled;
    bool completionHandlerRan = false;
    context.setCompletedHandler([&](const std::vector<ExtensionItem>&) { ++completed; });
    context.setCancelledHandler([&](const Error& error) { cancelled.push_back(error); });

    context.cancelRequestWithError(QString::fromLatin1(cocoaErrorDomain), userCancelledError);
    context.completeRequestReturningItems({}, [&](bool) { completionHandlerRan = true; });
    context.cancelRequestWithError(Error{"Other", 1});

    EXPECT_EQ(context.state(), ExtensionContext::State::cancelled);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(completionHandlerRan);
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(cancelled[0], (Error{"NSCocoaErrorDomain", 3072}));
}

}  // namespace
}  // namespace kavro::appkit
