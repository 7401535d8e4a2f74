#include "platform/vision/tesseract_engine.h"

#include "platform/vision/page_image.h"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace kavro::vision::detail {
namespace {

using tesseract::PageIteratorLevel;
using tesseract::TessBaseAPI;

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

struct TextDeleter {
    void operator()(char* text) const { delete[] text; }
};
using TextPtr = std::unique_ptr<char[], TextDeleter>;

enum class Script { han, latin };

Script scriptOf(const QString& model) {
    return model.startsWith(QLatin1String("chi_")) ? Script::han : Script::latin;
}

bool containsHan(const QString& text) {
    for (char32_t c : text.toUcs4()) {
        if (QChar::script(c) == QChar::Script_Han) {
            return true;
        }
    }
    return false;
}

PixPtr toPix(const QImage& gray) {
    PixPtr pix(pixCreate(gray.width(), gray.height(), 8));
    l_uint32* data = pixGetData(pix.get());
    const int wordsPerLine = pixGetWpl(pix.get());
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* source = gray.constScanLine(y);
        l_uint32* line = data + static_cast<ptrdiff_t>(y) * wordsPerLine;
        for (int x = 0; x < gray.width(); ++x) {
            SET_DATA_BYTE(line, x, source[x]);
        }
    }
    return pix;
}

QString lineText(const TextPtr& text) {
    return text ? QString::fromUtf8(text.get()).trimmed() : QString();
}

class Engine {
public:
    // Guards every use of the models: a TessBaseAPI is not safe to share between threads.
    std::mutex mutex;

    TessBaseAPI* model(const QString& name, bool languageCorrection, QString* error) {
        const auto key = std::make_pair(name, languageCorrection);
        if (auto found = models_.find(key); found != models_.end()) {
            return found->second.get();
        }
        auto api = std::make_unique<TessBaseAPI>();
        std::vector<std::string> names = {"debug_file"};
        std::vector<std::string> values = {"/dev/null"};
        if (!languageCorrection) {
            for (const char* dictionary : {"load_system_dawg", "load_freq_dawg",
                                           "load_punc_dawg", "load_number_dawg"}) {
                names.emplace_back(dictionary);
                values.emplace_back("0");
            }
        }
        if (api->Init(nullptr, name.toUtf8().constData(), tesseract::OEM_LSTM_ONLY, nullptr, 0,
                      &names, &values, false) != 0) {
            if (error) {
                *error = QStringLiteral("the %1 language model could not be loaded").arg(name);
            }
            return nullptr;
        }
        // Chinese has no spaces between words; the engine would otherwise put one between
        // every two characters it reads as separate words.
        api->SetVariable("preserve_interword_spaces", "1");
        return models_.emplace(key, std::move(api)).first->second.get();
    }

private:
    std::map<std::pair<QString, bool>, std::unique_ptr<TessBaseAPI>> models_;
};

Engine& engine() {
    // Never destroyed: a pool thread may still be reading when the process exits.
    static Engine* const instance = new Engine;
    return *instance;
}

// Reads the single line inside `box` with `api`, whose image is already set.
RecognizedText readLine(TessBaseAPI* api, const QRect& box) {
    api->SetRectangle(box.x(), box.y(), box.width(), box.height());
    if (api->Recognize(nullptr) != 0) {
        return {};
    }
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (!it || it->Empty(tesseract::RIL_TEXTLINE)) {
        return {};
    }
    QStringList parts;
    float confidence = 0;
    int lines = 0;
    do {
        parts << lineText(TextPtr(it->GetUTF8Text(tesseract::RIL_TEXTLINE)));
        confidence += it->Confidence(tesseract::RIL_TEXTLINE);
        ++lines;
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return {parts.join(QLatin1Char(' ')), confidence / static_cast<float>(lines) / 100.0F};
}

std::vector<QRect> lineBoxes(TessBaseAPI* api) {
    std::vector<QRect> boxes;
    std::unique_ptr<tesseract::PageIterator> layout(api->AnalyseLayout());
    if (layout && !layout->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            int left = 0, top = 0, right = 0, bottom = 0;
            if (layout->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) {
                boxes.emplace_back(QPoint(left, top), QPoint(right - 1, bottom - 1));
            }
        } while (layout->Next(tesseract::RIL_TEXTLINE));
    }
    return boxes;
}

bool fitsScript(Script modelScript, Script primaryScript, const QString& firstReading) {
    const bool han = containsHan(firstReading);
    return modelScript == Script::han ? han : (!han && modelScript != primaryScript);
}

}  // namespace

std::optional<std::vector<RecognizedLine>> recognizeLines(const QImage& image,
                                                          const EngineSettings& settings,
                                                          QString* error) {
    Engine& state = engine();
    std::lock_guard lock(state.mutex);

    // The engine's OpenMP loops fight over the cores and run many times slower than one thread
    // does. OMP_THREAD_LIMIT only counts when set before the process starts; making parallel
    // regions inactive on this thread has the same effect from inside.
    omp_set_max_active_levels(0);

    std::vector<TessBaseAPI*> apis;
    const qsizetype modelCount = settings.readEveryFittingModel ? settings.models.size() : 1;
    for (qsizetype m = 0; m < modelCount; ++m) {
        TessBaseAPI* api = state.model(settings.models[m], settings.languageCorrection, error);
        if (!api) {
            return std::nullopt;
        }
        apis.push_back(api);
    }

    QImage gray = toGrayscale(image);
    if (gray.width() < 3 || gray.height() < 3) {
        return std::vector<RecognizedLine>{};
    }
    if (hasDarkBackground(gray)) {
        gray.invertPixels();
    }
    PixPtr pix = toPix(gray);

    // Lay the page out once at its own size to learn how tall its lines are, then again at the
    // size the models read best.
    TessBaseAPI* primary = apis.front();
    primary->SetPageSegMode(tesseract::PSM_AUTO);
    primary->SetImage(pix.get());
    std::vector<QRect> boxes = lineBoxes(primary);
    std::vector<int> heights;
    for (const QRect& box : boxes) {
        heights.push_back(box.height());
    }
    const double scale = scaleForLineHeights(std::move(heights));
    if (!boxes.empty() && std::abs(scale - 1.0) > 0.1) {
        const auto factor = static_cast<l_float32>(scale);
        pix.reset(pixScale(pix.get(), factor, factor));
        primary->SetImage(pix.get());
        boxes = lineBoxes(primary);
    }
    primary->Clear();
    const QRect page(0, 0, pixGetWidth(pix.get()), pixGetHeight(pix.get()));

    std::vector<RecognizedLine> lines;
    for (const QRect& box : boxes) {
        const QRectF original(box.x() / scale, box.y() / scale, box.width() / scale,
                              box.height() / scale);
        lines.push_back({original.toAlignedRect(), {}});
    }

    // Every line is read by the first model, then again by each further model written in the
    // script that reading shows; the more confident reading wins. Reading the page with all
    // models at once lets a Simplified page turn Traditional word by word, and choosing one
    // model per page breaks pages that mix both scripts.
    const Script primaryScript = scriptOf(settings.models.front());
    for (size_t m = 0; m < apis.size(); ++m) {
        TessBaseAPI* api = apis[m];
        const Script script = scriptOf(settings.models[static_cast<qsizetype>(m)]);
        bool imageSet = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (m > 0 && (lines[i].readings.front().string.isEmpty() ||
                          !fitsScript(script, primaryScript, lines[i].readings.front().string))) {
                continue;
            }
            if (!imageSet) {
                api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
                api->SetImage(pix.get());
                imageSet = true;
            }
            const QRect& box = boxes[i];
            const int margin = std::max(2, box.height() / 6);
            RecognizedText reading =
                readLine(api, box.adjusted(-margin, -margin, margin, margin).intersected(page));
            if (m == 0 || !reading.string.isEmpty()) {
                lines[i].readings.push_back(std::move(reading));
            }
        }
        if (imageSet) {
            api->Clear();
        }
    }
    for (RecognizedLine& line : lines) {
        std::stable_sort(line.readings.begin(), line.readings.end(),
                         [](const RecognizedText& a, const RecognizedText& b) {
                             return a.confidence > b.confidence;
                         });
    }
    return lines;
}

}  // namespace kavro::vision::detail
