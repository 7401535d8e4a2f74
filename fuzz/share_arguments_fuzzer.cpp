// The share host's command line: any arguments parse or are refused with a message, never
// crash. What parses names links that parse and files that exist; each file reaches the note as
// a link that leads back to the same path, and an image file is decoded within its bound.
//
// The input is split at NUL bytes into arguments. "%FILES%" in an argument stands for a folder
// of awkwardly named files made at start-up, so that file paths (plain or as file: URLs) reach
// the code that types and reads them.
#include "fuzz/fuzz_check.h"
#include "hosts/share/command_line.h"
#include "hosts/share/request_builder.h"
#include "platform/appkit/image.h"
#include "platform/appkit/uttype.h"
#include "share-extension/capture/item_loading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <future>

namespace {

QString filesFolder;

// The provider's item, loaded as the extraction loads it.
std::optional<kavro::appkit::ProviderItem> itemOf(kavro::appkit::ItemProvider& provider,
                                                  const QString& type) {
    std::promise<std::optional<kavro::appkit::ProviderItem>> loaded;
    provider.loadItemForTypeIdentifier(
        type,
        [&loaded](std::optional<kavro::appkit::ProviderItem> item,
                  std::optional<kavro::appkit::Error>) { loaded.set_value(std::move(item)); });
    return loaded.get_future().get();
}

void checkFile(const QString& path) {
    using kavro::fuzz::check;
    namespace UTType = kavro::appkit::UTType;
    check(QFileInfo(path).isAbsolute() && QFileInfo::exists(path),
          "a shared file is an existing absolute path", path);
    const auto provider = kavro::share::providerForFile(path);
    const QStringList types = provider->registeredTypeIdentifiers();
    check(types.size() == 1, "a file has one provider type", path);
    if (UTType::conforms(types[0], QString::fromLatin1(UTType::image))) {
        const auto image =
            kavro::imageFromItem(itemOf(*provider, QString::fromLatin1(UTType::image)));
        check(!image || image->sizeInBytes() <= kavro::appkit::maxDecodedImageBytes,
              "an image file decodes within its bound", path);
        return;
    }
    const auto url = kavro::urlFromItem(itemOf(*provider, QString::fromLatin1(UTType::url)));
    check(url.has_value(), "a file gives a link", path);
    const QString shown = kavro::absoluteString(*url);
    check(QUrl(shown, QUrl::StrictMode).toLocalFile() == path,
          "a file's link in the note leads back to the file", shown);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static QTemporaryDir folder;
    filesFolder = folder.path();
    QDir(filesFolder).mkdir(QStringLiteral("a folder"));
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.save(filesFolder + QStringLiteral("/picture 100%.png"), "PNG");
    for (const char* name :
         {"plain.txt", "with space #1?.txt", "%41 hundred%.txt", "ünïcödé 文件.md",
          "line\nbreak.txt", "not-a-picture.png", "-dash.txt", "empty"}) {
        QFile file(filesFolder + QLatin1Char('/') + QString::fromUtf8(name));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(std::string_view(name) == "empty" ? "" : "some text\n");
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kavro::fuzz::check;
    using kavro::share::ShareInput;
    QStringList arguments;
    for (const QByteArray& argument : kavro::fuzz::bytesOf(data, size).split('\0')) {
        arguments << QString::fromUtf8(argument).replace(QLatin1String("%FILES%"), filesFolder);
    }
    const auto parsed = kavro::share::parseShareCommandLine(arguments);
    if (const auto* error = std::get_if<kavro::share::CommandLineError>(&parsed)) {
        check(!error->message.isEmpty(), "a refused command line says why");
        return 0;
    }
    for (const ShareInput& input : std::get<kavro::share::ShareCommand>(parsed).inputs) {
        if (input.kind == ShareInput::Kind::file) {
            checkFile(input.value);
        } else if (input.kind == ShareInput::Kind::url) {
            const auto url = kavro::urlFromItem(kavro::appkit::ProviderItem(
                std::in_place_type<QUrl>, input.value, QUrl::StrictMode));
            check(url.has_value() && !url->url.isLocalFile(), "a link argument is a link",
                  input.value);
        }
    }
    return 0;
}
