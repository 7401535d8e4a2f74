#include "platform/vision/tesseract_engine.h"

#include "platform/foundation/bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <mutex>

namespace kavro::vision::detail {
namespace {

using Entry = void (*)(const QImage*, const EngineSettings*,
                       std::optional<std::vector<RecognizedLine>>*, QString*);

// Where the engine module may be, relative to the running program only (never a path fixed at
// build time, which anyone able to write there could plant a library in): beside an installed
// program (<prefix>/bin → <prefix>/lib/kavro), else in the build tree the program runs from.
QStringList candidates() {
    QStringList paths;
    const QString directory = foundation::executableDirectory();
    if (!directory.isEmpty()) {
        paths << QDir::cleanPath(directory + QStringLiteral("/" KAVRO_VISION_ENGINE_FROM_BINDIR
                                                            "/" KAVRO_VISION_ENGINE_FILE_NAME));
    }
    const QString built = foundation::buildTreeFile(
        QStringLiteral(KAVRO_VISION_ENGINE_IN_BUILD_TREE "/" KAVRO_VISION_ENGINE_FILE_NAME));
    if (!built.isEmpty()) {
        paths << built;
    }
    return paths;
}

struct LoadedEngine {
    Entry entry = nullptr;
    QString error;
};

const LoadedEngine& loadedEngine() {
    static LoadedEngine engine;
    static std::once_flag once;
    std::call_once(once, [] {
        for (const QString& path : candidates()) {
            if (!QFileInfo::exists(path)) {
                continue;
            }
            QLibrary library(path);
            // Never unloaded: the engine keeps its models between pages.
            if (library.load()) {
                engine.entry =
                    reinterpret_cast<Entry>(library.resolve("kavro_vision_recognize_lines"));
                if (engine.entry != nullptr) {
                    return;
                }
            }
            engine.error = library.errorString();
        }
        if (engine.error.isEmpty()) {
            engine.error = QStringLiteral("the text recognition engine is not installed");
        }
    });
    return engine;
}

}  // namespace

std::optional<std::vector<RecognizedLine>> recognizeLines(const QImage& image,
                                                          const EngineSettings& settings,
                                                          QString* error) {
    const LoadedEngine& engine = loadedEngine();
    if (engine.entry == nullptr) {
        if (error != nullptr) {
            *error = engine.error;
        }
        return std::nullopt;
    }
    std::optional<std::vector<RecognizedLine>> lines;
    engine.entry(&image, &settings, &lines, error);
    return lines;
}

}  // namespace kavro::vision::detail
