#include "platform/appkit/extension_context.h"
#include "platform/appkit/image.h"
#include "platform/appkit/uttype.h"
#include "share-extension/capture/item_loading.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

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

// White (or clear), with a blue top-left quarter and a red bottom-right quarter.
QImage quarters(QSize size, bool transparent) {
    QImage image(size, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(transparent ? Qt::transparent : Qt::white);
    QPainter painter(&image);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::red);
    return image;
}

// Qt's writer makes quality 100 lossless.
QByteArray webpBytes(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// Two frames, all blue then all red; Qt writes still WebPs only.
QByteArray animatedWebp(QSize size) {
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) {
        return {};
    }
    config.lossless = 1;
    config.method = 0;
    const std::unique_ptr<WebPAnimEncoder, decltype(&WebPAnimEncoderDelete)> encoder(
        WebPAnimEncoderNew(size.width(), size.height(), &options), &WebPAnimEncoderDelete);
    const quint32 colours[] = {0xFF0000FFu, 0xFFFF0000u};
    for (int frame = 0; frame < 2; ++frame) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = size.width();
        picture.height = size.height();
        if (!WebPPictureAlloc(&picture)) {
            return {};
        }
        std::fill_n(picture.argb, static_cast<qint64>(size.width()) * size.height(),
                    colours[frame]);
        const bool added = WebPAnimEncoderAdd(encoder.get(), &picture, frame * 100, &config);
        WebPPictureFree(&picture);
        if (!added) {
            return {};
        }
    }
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, 200, nullptr) ||
        !WebPAnimEncoderAssemble(encoder.get(), &data)) {
        return {};
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data.bytes),
                           static_cast<qsizetype>(data.size));
    WebPDataClear(&data);
    return bytes;
}

void expectColour(const QImage& image, QPoint at, QColor colour, const char* name) {
    const QColor got = image.pixelColor(at);
    const auto near = [](int a, int b) { return std::abs(a - b) <= 24; };
    EXPECT_TRUE(near(got.red(), colour.red()) && near(got.green(), colour.green()) &&
                near(got.blue(), colour.blue()) && near(got.alpha(), colour.alpha()))
        << name << " at " << at.x() << "," << at.y() << ": "
        << got.name(QColor::HexArgb).toStdString() << " for "
        << colour.name(QColor::HexArgb).toStdString();
}

TEST(ImageDecodingTest, StillWebpsAreDecodedWithinTheBoundWithTheirShapeAndTransparency) {
    ensureApplication();
    struct Case {
        const char* name;
        QSize size;
        bool transparent;
        int quality;
    };
    const Case cases[] = {
        {"a small photo", QSize(40, 30), false, 80},
        {"a small picture with transparency", QSize(40, 30), true, 100},
        {"a 4032 × 3024 photo", QSize(4032, 3024), false, 10},
        {"a wide lossless picture with transparency", QSize(7000, 2500), true, 100},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QByteArray bytes = webpBytes(quarters(c.size, c.transparent), c.quality);
        const QString path = dir.filePath("shared.webp");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        for (const auto& image : {decodeImage(bytes), imageWithContentsOfFile(path)}) {
            ASSERT_TRUE(image) << c.name;
            const qint64 pixels = static_cast<qint64>(c.size.width()) * c.size.height();
            if (pixels <= maxDecodedPixels) {
                EXPECT_EQ(image->size(), c.size) << c.name;
            } else {
                const qint64 decoded = static_cast<qint64>(image->width()) * image->height();
                EXPECT_LE(decoded, maxDecodedPixels) << c.name;
                EXPECT_GT(decoded, maxDecodedPixels * 99 / 100) << c.name;
                EXPECT_NEAR(image->width() / double(image->height()),
                            c.size.width() / double(c.size.height()), 0.002)
                    << c.name;
            }
            EXPECT_EQ(image->hasAlphaChannel(), c.transparent) << c.name;
            const int w = image->width();
            const int h = image->height();
            expectColour(*image, {w / 4, h / 4}, Qt::blue, c.name);
            expectColour(*image, {w * 3 / 4, h * 3 / 4}, Qt::red, c.name);
            expectColour(*image, {w * 3 / 4, h / 4},
                         c.transparent ? QColor(Qt::transparent) : QColor(Qt::white), c.name);
        }
    }
}

TEST(ImageDecodingTest, DamagedWebpsAndLargeAnimationsGiveNothing) {
    ensureApplication();
    const QByteArray small = webpBytes(quarters(QSize(40, 30), false), 80);
    const QByteArray large = webpBytes(quarters(QSize(4032, 3024), false), 10);
    QByteArray cutSayingSo = large.left(large.size() / 2);
    qToLittleEndian<quint32>(static_cast<quint32>(cutSayingSo.size() - 8), cutSayingSo.data() + 4);

    const auto smallAnimation = decodeImage(animatedWebp(QSize(40, 30)));
    ASSERT_TRUE(smallAnimation);
    EXPECT_EQ(smallAnimation->size(), QSize(40, 30));

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a small one cut in half", small.left(small.size() / 2)},
        {"a large one cut in half", large.left(large.size() / 2)},
        {"a large one cut in half, its header saying so", cutSayingSo},
        {"a large animation", animatedWebp(QSize(4200, 3150))},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        EXPECT_FALSE(decodeImage(c.bytes)) << c.name;
    }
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
