#include "platform/vision/tesseract_engine.h"

#include "platform/vision/glyph_evidence.h"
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

// How well every Han glyph of a line must match the first reading's characters, drawn in its
// script, for the line to be taken as written in that script without a second reading. Glyphs
// of the same character in similar fonts match at 0.65 to 0.95; a Traditional glyph matched with
// its Simplified counterpart mostly below 0.5.
constexpr double kPlainGlyphMatch = 0.6;

constexpr double kLayoutScale = 1.5;

Script scriptOf(const QString& model) {
    return model.startsWith(QLatin1String("chi_")) ? Script::han : Script::latin;
}

// A font that draws a model's characters in the model's script.
GlyphFont fontOf(const QString& model) {
    if (model == QLatin1String("chi_sim")) {
        return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("zh-cn")};
    }
    if (model == QLatin1String("chi_tra")) {
        return {QStringLiteral("Noto Sans CJK TC"), QStringLiteral("zh-tw")};
    }
    return {QStringLiteral("Noto Sans"), QStringLiteral("en")};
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

// Chinese text puts full-width punctuation between ideographs; the Traditional model often
// reads it as the ASCII sign, with a space after.
QString withChinesePunctuation(const QString& text) {
    static const QString ascii = QStringLiteral(",;:?!");
    static const QString fullWidth = QStringLiteral("\uFF0C\uFF1B\uFF1A\uFF1F\uFF01");
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const qsizetype sign = ascii.indexOf(out[i]);
        if (sign < 0) {
            continue;
        }
        qsizetype before = i;
        while (before > 0 && out[before - 1] == QLatin1Char(' ')) {
            --before;
        }
        qsizetype after = i + 1;
        while (after < out.size() && out[after] == QLatin1Char(' ')) {
            ++after;
        }
        if (before == 0 || after == out.size() || !containsHan(out.mid(before - 1, 1)) ||
            !containsHan(out.mid(after, 1))) {
            continue;
        }
        out.replace(before, after - before, fullWidth[sign]);
        i = before;
    }
    return out;
}

QImage toImage(Pix* pix) {
    QImage image(pixGetWidth(pix), pixGetHeight(pix), QImage::Format_Grayscale8);
    const l_uint32* data = pixGetData(pix);
    const int wordsPerLine = pixGetWpl(pix);
    for (int y = 0; y < image.height(); ++y) {
        const l_uint32* line = data + static_cast<ptrdiff_t>(y) * wordsPerLine;
        uchar* target = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            target[x] = static_cast<uchar>(GET_DATA_BYTE(line, x));
        }
    }
    return image;
}

QString lineText(const TextPtr& text) {
    return text ? QString::fromUtf8(text.get()).trimmed() : QString();
}

std::unique_ptr<TessBaseAPI> loadModel(const QString& name, bool languageCorrection) {
    auto api = std::make_unique<TessBaseAPI>();
    std::vector<std::string> names = {"debug_file"};
    std::vector<std::string> values = {"/dev/null"};
    if (!languageCorrection) {
        for (const char* dictionary :
             {"load_system_dawg", "load_freq_dawg", "load_punc_dawg", "load_number_dawg"}) {
            names.emplace_back(dictionary);
            values.emplace_back("0");
        }
    }
    if (api->Init(nullptr, name.toUtf8().constData(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names,
                  &values, false) != 0) {
        return nullptr;
    }
    // Chinese has no spaces between words; the engine would otherwise put one between every two
    // characters it reads as separate words.
    api->SetVariable("preserve_interword_spaces", "1");
    return api;
}

class Engine {
public:
    // Guards every use of the models: a TessBaseAPI is not safe to share between threads.
    std::mutex mutex;

    // The model, loaded on first use and kept for the life of the process; nothing, with
    // `error` set, when it does not load. Models load one after another on the calling thread:
    // loading them side by side costs more work than it saves time.
    TessBaseAPI* model(const QString& name, bool languageCorrection, QString* error) {
        const auto key = std::make_pair(name, languageCorrection);
        if (auto found = models_.find(key); found != models_.end()) {
            return found->second.get();
        }
        std::unique_ptr<TessBaseAPI> api = loadModel(name, languageCorrection);
        if (!api) {
            if (error) {
                *error = QStringLiteral("the %1 language model could not be loaded").arg(name);
            }
            return nullptr;
        }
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

struct LineReading {
    RecognizedText text;
    std::vector<ReadSymbol> symbols;
    size_t model = 0;
};

// Reads the single line `line`, which stands at `origin` on the page, with `api`. Positions
// come back in page coordinates.
LineReading readLine(TessBaseAPI* api, Pix* line, QPoint origin) {
    api->SetImage(line);
    LineReading reading;
    if (api->Recognize(nullptr) != 0) {
        return reading;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (!it || it->Empty(tesseract::RIL_TEXTLINE)) {
        return reading;
    }
    QStringList parts;
    float confidence = 0;
    int lines = 0;
    do {
        parts << lineText(TextPtr(it->GetUTF8Text(tesseract::RIL_TEXTLINE)));
        confidence += it->Confidence(tesseract::RIL_TEXTLINE);
        ++lines;
    } while (it->Next(tesseract::RIL_TEXTLINE));
    reading.text = {parts.join(QLatin1Char(' ')),
                    confidence / static_cast<float>(lines) / 100.0F};

    it->Begin();
    do {
        const TextPtr symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!symbol || !it->BoundingBox(tesseract::RIL_SYMBOL, &left, &top, &right, &bottom)) {
            continue;
        }
        const auto characters = QString::fromUtf8(symbol.get()).toUcs4();
        if (characters.size() == 1) {
            reading.symbols.push_back(
                {characters.front(),
                 QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).translated(origin)});
        }
    } while (it->Next(tesseract::RIL_SYMBOL));
    return reading;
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

std::optional<std::vector<RecognizedLine>> recognizeLinesWithTesseract(
    const QImage& image, const EngineSettings& settings, QString* error) {
    Engine& state = engine();
    std::lock_guard lock(state.mutex);

    // The engine's OpenMP loops fight over the cores and run many times slower than one thread
    // does. OMP_THREAD_LIMIT only counts when set before the process starts; making parallel
    // regions inactive on this thread has the same effect from inside.
    omp_set_max_active_levels(0);

    const qsizetype modelCount = settings.readEveryFittingModel ? settings.models.size() : 1;
    TessBaseAPI* primary =
        state.model(settings.models.front(), settings.languageCorrection, error);
    if (!primary) {
        return std::nullopt;
    }

    QImage gray = toGrayscale(image);
    if (gray.width() < 3 || gray.height() < 3) {
        return std::vector<RecognizedLine>{};
    }
    if (hasDarkBackground(gray)) {
        gray.invertPixels();
    }
    PixPtr pix = toPix(gray);

    // Lay the page out once at its own size to learn how tall its lines are, then again larger,
    // where small text separates into lines better; the lines are read at the size the models
    // read best. The second layout is done at no more than kLayoutScale: beyond that it only
    // costs time.
    primary->SetPageSegMode(tesseract::PSM_AUTO);
    primary->SetImage(pix.get());
    std::vector<QRect> boxes = lineBoxes(primary);
    std::vector<int> heights;
    for (const QRect& box : boxes) {
        heights.push_back(box.height());
    }
    double scale = scaleForLineHeights(std::move(heights));
    if (boxes.empty() || std::abs(scale - 1.0) <= 0.1) {
        scale = 1.0;
    } else {
        const double layoutScale = std::min(scale, kLayoutScale);
        if (std::abs(layoutScale - 1.0) > 0.1) {
            const auto factor = static_cast<l_float32>(layoutScale);
            PixPtr layoutPix(pixScale(pix.get(), factor, factor));
            primary->SetImage(layoutPix.get());
            boxes = lineBoxes(primary);
        }
        const double toReading = scale / layoutScale;
        for (QRect& box : boxes) {
            box = QRectF(box.x() * toReading, box.y() * toReading, box.width() * toReading,
                         box.height() * toReading)
                      .toAlignedRect();
        }
    }
    primary->Clear();

    // Only the lines are scaled to the size the models read, not the whole page: most of a
    // screenshot is not text.
    const QRect source(0, 0, pixGetWidth(pix.get()), pixGetHeight(pix.get()));
    struct Line {
        PixPtr pix;     // the line with a margin, scaled
        QPoint origin;  // where it stands on the scaled page
    };
    std::vector<std::optional<Line>> scaledLines(boxes.size());
    const auto lineOf = [&](size_t i) -> const Line& {
        if (!scaledLines[i]) {
            const int margin = std::max(2, boxes[i].height() / 6);
            const QRectF padded = boxes[i].adjusted(-margin, -margin, margin, margin);
            const QRect from = QRectF(padded.x() / scale, padded.y() / scale,
                                      padded.width() / scale, padded.height() / scale)
                                   .toAlignedRect()
                                   .intersected(source);
            BOX* clip = boxCreate(from.x(), from.y(), from.width(), from.height());
            PixPtr clipped(pixClipRectangle(pix.get(), clip, nullptr));
            boxDestroy(&clip);
            const auto factor = static_cast<l_float32>(scale);
            PixPtr scaled(scale == 1.0 ? clipped.release()
                                       : pixScale(clipped.get(), factor, factor));
            scaledLines[i].emplace(Line{std::move(scaled),
                                        QPoint(qRound(from.x() * scale), qRound(from.y() * scale))});
        }
        return *scaledLines[i];
    };

    // Every line is read by the first model, then again by each further model written in the
    // script that reading shows. Reading the page with all models at once lets a Simplified
    // page turn Traditional word by word, and choosing one model per page breaks pages that mix
    // both scripts.
    std::vector<std::vector<LineReading>> readings(boxes.size());
    std::vector<std::optional<LineGlyphs>> glyphs(boxes.size());
    std::vector<bool> settled(boxes.size(), false);
    const auto glyphsOf = [&](size_t i) -> const LineGlyphs& {
        if (!glyphs[i]) {
            const Line& line = lineOf(i);
            glyphs[i].emplace(toImage(line.pix.get()), line.origin, scale);
        }
        return *glyphs[i];
    };
    const QString& primaryModel = settings.models.front();
    const Script primaryScript = scriptOf(primaryModel);
    for (qsizetype m = 0; m < modelCount; ++m) {
        TessBaseAPI* api = m == 0 ? primary : nullptr;
        const Script script = scriptOf(settings.models[m]);
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (m > 0 && (settled[i] || readings[i].front().text.string.isEmpty() ||
                          !fitsScript(script, primaryScript, readings[i].front().text.string))) {
                continue;
            }
            if (!api) {
                api = state.model(settings.models[m], settings.languageCorrection, error);
                if (!api) {
                    return std::nullopt;
                }
            }
            // The layout has found the line already; finding it again would only cost time.
            api->SetPageSegMode(tesseract::PSM_RAW_LINE);
            const Line& line = lineOf(i);
            LineReading reading = readLine(api, line.pix.get(), line.origin);
            reading.model = static_cast<size_t>(m);
            if (m == 0 || !reading.text.string.isEmpty()) {
                readings[i].push_back(std::move(reading));
            }
        }
        if (api) {
            api->Clear();
        }
        if (m == 0 && primaryScript == Script::han) {
            // When every Han glyph of a line plainly is the character the first model read, in
            // the shape of its script, reading it in the other script cannot win; most lines
            // of a page in one script end here.
            for (size_t i = 0; i < boxes.size(); ++i) {
                const LineReading& first = readings[i].front();
                if (!containsHan(first.text.string)) {
                    continue;
                }
                const auto weakest =
                    weakestGlyphMatch(glyphsOf(i), {first.symbols, fontOf(primaryModel)});
                settled[i] = weakest && *weakest >= kPlainGlyphMatch;
            }
        }
    }

    std::vector<RecognizedLine> lines;
    for (size_t i = 0; i < boxes.size(); ++i) {
        auto& candidates = readings[i];
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const LineReading& a, const LineReading& b) {
                             return a.text.confidence > b.text.confidence;
                         });
        // The models' confidence cannot tell the Chinese scripts apart; the glyphs can.
        std::vector<size_t> han;
        std::vector<ScriptReading> scripts;
        for (size_t c = 0; c < candidates.size(); ++c) {
            const QString& model = settings.models[static_cast<qsizetype>(candidates[c].model)];
            if (scriptOf(model) == Script::han && containsHan(candidates[c].text.string)) {
                han.push_back(c);
                scripts.push_back({candidates[c].symbols, fontOf(model)});
            }
        }
        if (scripts.size() > 1) {
            if (const auto best = bestReadingByGlyphs(glyphsOf(i), scripts)) {
                std::rotate(candidates.begin(),
                            candidates.begin() + static_cast<std::ptrdiff_t>(han[*best]),
                            candidates.begin() + static_cast<std::ptrdiff_t>(han[*best]) + 1);
            }
        }
        if (settings.languageCorrection) {
            for (auto& candidate : candidates) {
                if (scriptOf(settings.models[static_cast<qsizetype>(candidate.model)]) ==
                    Script::han) {
                    candidate.text.string = withChinesePunctuation(candidate.text.string);
                }
            }
        }
        const QRectF original(boxes[i].x() / scale, boxes[i].y() / scale,
                              boxes[i].width() / scale, boxes[i].height() / scale);
        RecognizedLine line{original.toAlignedRect().intersected(image.rect()), {}};
        for (auto& candidate : candidates) {
            line.readings.push_back(std::move(candidate.text));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace kavro::vision::detail

// The engine module's one entry point, looked up by name the first time a page is read (see
// engine_loader.cpp): the share window starts without Tesseract and its libraries loaded.
extern "C" __attribute__((visibility("default"))) void kavro_vision_recognize_lines(
    const QImage* image, const kavro::vision::detail::EngineSettings* settings,
    std::optional<std::vector<kavro::vision::detail::RecognizedLine>>* result, QString* error) {
    *result = kavro::vision::detail::recognizeLinesWithTesseract(*image, *settings, error);
}
