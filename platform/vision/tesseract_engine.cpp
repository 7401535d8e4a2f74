#include "platform/vision/tesseract_engine.h"

#include "platform/foundation/logging.h"
#include "platform/vision/glyph_evidence.h"
#include "platform/vision/page_image.h"
#include "platform/vision/text_lines.h"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>
#include <opencc/DictEntry.hpp>
#include <opencc/MarisaDict.hpp>

#include <QRegularExpression>
#include <QtMath>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <tuple>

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

// The height of a line's tall glyphs, in pixels, at which the models read best.
constexpr double kReadingEm = 30.0;

// A line of a photograph read less surely than this is read again at these sizes, as factors of
// the usual (see readAtOtherSizes).
constexpr float kSurePhotoReading = 0.8F;
constexpr std::array<double, 2> kPhotoRereadSizes = {1.4, 0.75};
// A line with what may be a yen sign read as an ideograph is read again at this size, as a
// factor of the usual (see keepYenSigns).
constexpr double kYenSignReadingSize = 0.75;

// Pages of more than kLargePage pixels are looked at for the size of their type, on a copy of
// about kProbePixels (see fitToItsType), and worked on smaller when that takes them to at most
// kLeastShrink of their size.
constexpr double kLargePage = 4'000'000;
constexpr double kProbePixels = 1'500'000;
constexpr double kLargeTypeEm = 24;
constexpr double kLeastTypeEm = 12;
constexpr double kLeastShrink = 0.8;

// How much unread ink before a line's first character read shows that its list number was
// passed over, in ems: more than the margin and a glyph's side bearing.
constexpr double kUnreadNumber = 0.6;

// A line whose glyphs favour one Chinese script by this much per differing character decides
// for itself; below it, the page's evidence decides.
constexpr double kClearScriptMargin = 0.08;
// On a photograph it takes this many differing characters at least.
constexpr int kLeastPlacesOnAPhotograph = 2;
// How much surer one Chinese model's reading of a line must be than the other's to settle its
// script where the glyphs lean that way but not plainly.
constexpr float kSurerModelMargin = 0.1F;

// How well a page's glyphs match the better of their two Chinese readings, per differing
// character and in the median line, at least, for each line's glyphs to decide its own script.
// Sharp renders match at 0.6 to 0.9 (small type and serif faces down to 0.4); photographs and
// other blurred pictures at 0.2 to 0.5.
constexpr double kSharpGlyphMatch = 0.5;

// How many ideographs both Chinese readings of a line on a blurred picture hold at least for it
// to count in the page's choice of script, and what the more confident of the two readings adds
// to it against a line's glyphs, which count at most 1.
constexpr qsizetype kFewIdeographs = 3;
constexpr double kSurerReadingVote = 0.5;

// How well the ink beside an amount's first digit must match a currency sign to be one.
constexpr double kDroppedSignMatch = 0.6;

// How far down a line's ideographs' ink, as a fraction of its height, the middle of a dash's
// stroke lies at least: 0.52 to 0.64 on screens; the middle of 一 lies higher (0.44 to 0.48 in a
// Song face).
constexpr double kDashMiddle = 0.5;

// How large a comma's or a semicolon's glyph is at most, in ems.
constexpr double kMarkSize = 0.6;

// A line whose ink crosses each of its columns fewer than kLatinInkRuns times in the mean and
// fills less than kLatinInkFill of them looks like Latin type: 1.4 to 1.9 runs of ink down a
// column, a third to a half of it ink. An ideograph's many strokes cross its columns two to four
// times; in small bold type they run together into blots that fill half of them and more. Such a
// line is read by the Latin model first, and its reading stands alone when the model is this sure
// of each of its words and it holds this many letters or digits at least. The Latin model reads
// an ideograph among English words as letters, digits or signs it is less sure of (0.64 to 0.78
// for 44, Bik or = in place of 给, 陳 or 王); it reads English type at 0.9 and more.
constexpr double kLatinInkRuns = 1.7;
constexpr double kLatinInkFill = 0.5;
constexpr float kSureLatinWordConfidence = 0.85F;
constexpr int kSureLatinCharacters = 3;

// How much more confident the Latin model's reading of mostly Latin text must be than a Chinese
// model's reading with an ideograph in it.
constexpr double kLatinMargin = 0.05;

// How much less confident the Latin model's reading may be and still win, where the two Chinese
// models read the ideographs they found differently.
constexpr double kDisputedHanMargin = 0.2;

// On a line without Han the Latin model's reading wins unless a Chinese model's is this much more
// confident: the Chinese models read Latin text with fewer of its signs (I/O as IO, 24% as 240%,
// v2.4.8 as V2.4.8).
constexpr float kLatinPreference = 0.2F;

// A reading of one or two characters (spaces aside) below this confidence is a shape, not text; a
// reading without a letter or a digit needs this much.
constexpr float kLoneShapeConfidence = 0.6F;
constexpr float kSignConfidence = 0.75F;
// On a photograph, so is a reading of kFewCharacters or fewer below kNoConfidence, unless
// another model reads the same characters.
constexpr qsizetype kFewCharacters = 4;
constexpr float kNoConfidence = 0.1F;

// A line the picture's top or bottom edge runs through is read below this confidence: the
// models guess at glyphs cut in half. One that only touches the edge reads as well as any.
constexpr float kCutLineConfidence = 0.5F;

// An icon before or after a label stands this many ems apart from it at least, is this many ems
// wide at most and this many tall at least (a bullet is smaller); on a sharp line the characters
// read in its place match it below kIconMatch. The glyphs of what is read match at 0.65 to 0.95,
// those of a list number in a Song face down to 0.3. A character read from the label's glyph
// next to the icon reaches at most kIconReach ems past the label's edge.
constexpr double kIconGap = 0.5;
constexpr double kIconWidth = 1.6;
constexpr double kIconHeight = 0.7;
// A wider part at the start of a line (a laptop before Latin type, whose em is the height of its
// capitals) is an icon only in line with a column of icons.
constexpr double kWideIconWidth = 2.2;
constexpr double kIconMatch = 0.5;
// Colour that the label lacks says as much: such a part is an icon unless what is read in its
// place matches it as well as characters read rightly mostly do.
constexpr double kColouredIconMatch = 0.7;
constexpr double kIconReach = 0.2;
// Such parts stand in a column when kColumnRows of them or more line up, their left edges and
// their labels' within kColumnAlign ems; what is read there needs kColouredIconMatch to stay.
constexpr size_t kColumnRows = 3;
constexpr double kColumnAlign = 0.15;

// An emoji is kEmojiWidth ems wide at least, has kEmojiColour of its pixels at least coloured
// (channels kChroma apart: the pale blue-grey of a music note, where the grey of text and of its
// smoothed edges has channels a few levels apart), and the text beside it under kTextColour.
constexpr double kEmojiWidth = 0.5;
constexpr double kEmojiColour = 0.1;
constexpr double kTextColour = 0.05;
// Where an emoji amid a line is taken out, a space this many ems wide is left. An emoji on its
// own is judged against the text within kEmojiReach ems of it on its band.
constexpr double kWordSpace = 0.5;
constexpr double kEmojiReach = 3.0;
// Its first coloured column lies within this many pixels of the line's end, and no
// more than that many columns without colour stand between two of its columns.
constexpr int kEmojiInset = 3;
constexpr int kChroma = 25;

// Whether a page is sharp is judged from this many of its lines of this many characters at
// least, and how well a line's characters match from this many of them.
constexpr size_t kSampledLines = 12;
constexpr size_t kSampledLineLength = 4;
constexpr size_t kSampledSymbols = 8;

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

// Whether `c` is a digit or a Chinese numeral: what a list's number is read as.
bool isNumeral(QChar c) {
    return c.isDigit() || QStringLiteral("一二三四五六七八九十〇").contains(c);
}

bool isHanAt(const QString& text, qsizetype at) {
    return text[at].script() == QChar::Script_Han;
}

// Whether `text` holds a Latin letter or digit at `at`; nothing does outside it.
bool isLatinAt(const QString& text, qsizetype at) {
    return at >= 0 && at < text.size() && text[at].unicode() < 0x80 && text[at].isLetterOrNumber();
}

qsizetype hanCount(const QString& text) {
    const auto characters = text.toUcs4();
    return std::count_if(characters.begin(), characters.end(),
                         [](char32_t c) { return QChar::script(c) == QChar::Script_Han; });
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

// Chinese text puts full-width punctuation after ideographs; the models often read it as the
// ASCII sign, with a space after.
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
        // A sign next to an ideograph is set in the Chinese way (時間：07:05；數據); between Latin
        // letters or digits it stays (10:00, Contact: 李).
        const bool afterHan = before > 0 && isHanAt(out, before - 1);
        const bool beforeHan =
            after < out.size() && isHanAt(out, after) &&
            !(before > 0 && out[before - 1].isLetter() && out[before - 1].unicode() < 0x80);
        if (!afterHan && !beforeHan) {
            continue;
        }
        out.replace(before, after - before, fullWidth[sign]);
        i = before;
    }
    // A dot halfway up that ends a sentence separates nothing: it is the full stop, which
    // Traditional faces set there, and which blur fills in.
    static const QRegularExpression finalDot(
        QStringLiteral("(?<=\\p{Han}) *[\\x{00B7}\\x{2027}\\x{30FB}\\x{2022}\\x{2219}] *$"));
    return out.replace(finalDot, QStringLiteral("\u3002"));
}

bool isWide(QChar c);

// The yen sign before an amount: the models read ¥ as a Y, a y or a #, or as one of those beside
// the sign. An amount set in thousands (¥48,000, ¥1,299.00) follows no other letter, and no
// issue or ticket number is grouped so.
QString withYenSign(const QString& text) {
    static const QRegularExpression amount(
        QStringLiteral("(?<![A-Za-z])(?:[Yy#\u00A5] ?)?[Yy#\u00A5]"
                       "(\\d{1,3}(?:[,;]\\d{3})+(?:\\.\\d+)?)(?!\\d)"));
    QString out;
    qsizetype from = 0;
    for (auto it = amount.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Its thousands are set apart by commas; small type turns one into a semicolon.
        QString digits = m.captured(1);
        digits.replace(QLatin1Char(';'), QLatin1Char(','));
        out += text.mid(from, m.capturedStart() - from) + QChar(0x00A5) + digits;
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

// The Chinese models run a short capital word into the word before it and read its I as 1 or l:
// FacelD and Face1D for Face ID, Apple1D for Apple ID. A capitalised word that ends in 1 or l and
// one capital is that word and I with the capital.
QString withIdAfterWord(const QString& text) {
    static const QRegularExpression runTogether(
        QStringLiteral("(?<![A-Za-z0-9])([A-Z][a-z]+)[1l]([A-Z])(?![A-Za-z0-9])"));
    QString out = text;
    out.replace(runTogether, QStringLiteral("\\1 I\\2"));
    return out;
}

// The ideographic zero of a written-out year or number (二〇二六年): the models read its circle
// as a Latin O or 0, beside the 〇 or in its place.
QString withIdeographicZero(const QString& text) {
    static const QRegularExpression doubled(QStringLiteral("[O0o] ?\u3007|\u3007 ?[O0o]"));
    static const QRegularExpression between(QStringLiteral(
        "(?<=[\u3007\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341])[O0o]"
        "(?=[\u3007\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341])"));
    QString out = text;
    out.replace(doubled, QStringLiteral("\u3007"));
    out.replace(between, QStringLiteral("\u3007"));
    return out;
}

// A dash drawn between a time or a word and Chinese text reads as 一: a 一 that follows no
// ideograph and stands before a space is the dash.
QString withDashes(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] != QChar(0x4E00) || (i > 0 && isWide(out[i - 1])) ||
            (i + 1 < out.size() && out[i + 1] != QLatin1Char(' '))) {
            continue;
        }
        out[i] = QChar(0x2014);
        if (i > 0 && out[i - 1] != QLatin1Char(' ')) {
            out.insert(i, QLatin1Char(' '));
            ++i;
        }
    }
    return out;
}

// An ideograph or a full-width sign: Chinese text sets no space between two of them.
bool isWide(QChar c) {
    return c.script() == QChar::Script_Han || (c.unicode() >= 0x3000 && c.unicode() <= 0x303F) ||
           (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF);
}

QString withoutSpacesBetweenWide(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char(' ') && !out.isEmpty() && isWide(out.back())) {
            qsizetype next = i;
            while (next < text.size() && text[next] == QLatin1Char(' ')) {
                ++next;
            }
            if (next < text.size() && isWide(text[next])) {
                i = next - 1;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Parentheses around Chinese text are the full-width ones, set without spaces outside them:
// （一）, 「」-style list numbers and asides. The models read them as the ASCII signs.
QString withChineseParentheses(const QString& text) {
    QString out = text;
    // A closing corner bracket read as a stroke of like shape (「关于本机1, [付款金额|,
    // [备份与恢复4): where an opening half began ideographs that nothing closes, the first such
    // stroke right after them that ends a word closes them. The opening half, read as a square
    // bracket, is then a corner bracket too.
    static const QString closingLookAlikes = QStringLiteral("1lI|J4");
    for (qsizetype open = 0; open + 1 < out.size(); ++open) {
        if ((out[open] != QChar(0x300C) && out[open] != QLatin1Char('[')) ||
            !isHanAt(out, open + 1)) {
            continue;
        }
        qsizetype end = open + 1;
        while (end < out.size() && out[end] != QChar(0x300C) && out[end] != QChar(0x300D) &&
               out[end] != QLatin1Char(']')) {
            ++end;
        }
        if (end < out.size() && out[end] != QChar(0x300C)) {
            continue;  // closed
        }
        for (qsizetype at = open + 2; at < end; ++at) {
            if (closingLookAlikes.contains(out[at]) && isHanAt(out, at - 1) &&
                (at + 1 == out.size() || !out[at + 1].isLetterOrNumber())) {
                out[at] = QChar(0x300D);
                out[open] = QChar(0x300C);
                break;
            }
        }
    }
    // A corner bracket's one half read as a square bracket: the other half says which it is.
    const qsizetype closing = out.indexOf(QChar(0x300D));
    if (const qsizetype open = out.indexOf(QLatin1Char('['));
        open >= 0 && closing > open && !out.mid(open, closing - open).contains(QLatin1Char(']'))) {
        out[open] = QChar(0x300C);
    }
    const qsizetype opening = out.indexOf(QChar(0x300C));
    if (const qsizetype close = out.lastIndexOf(QLatin1Char(']'));
        opening >= 0 && close > opening &&
        !out.mid(opening, close - opening).contains(QChar(0x300D))) {
        out[close] = QChar(0x300D);
    }
    for (qsizetype open = out.indexOf(QLatin1Char('(')); open >= 0;
         open = out.indexOf(QLatin1Char('('), open + 1)) {
        const qsizetype close = out.indexOf(QLatin1Char(')'), open + 1);
        if (close < 0) {
            break;
        }
        const QString inside = out.mid(open + 1, close - open - 1);
        if (inside.contains(QLatin1Char('(')) || !containsHan(inside)) {
            continue;
        }
        out[open] = QChar(0xFF08);
        out[close] = QChar(0xFF09);
        qsizetype after = close + 1;
        while (after < out.size() && out[after] == QLatin1Char(' ')) {
            ++after;
        }
        if (after < out.size() && isHanAt(out, after)) {
            out.remove(close + 1, after - close - 1);
        }
        qsizetype before = open;
        while (before > 0 && out[before - 1] == QLatin1Char(' ')) {
            --before;
        }
        if (before > 0 && isHanAt(out, before - 1)) {
            out.remove(before, open - before);
            open = before;
        }
    }
    return out;
}

QString lineText(const TextPtr& text) {
    return text ? QString::fromUtf8(text.get()).trimmed() : QString();
}

std::unique_ptr<TessBaseAPI> loadModel(const QString& name, bool languageCorrection) {
    auto api = std::make_unique<TessBaseAPI>();
    // Each crop comes already drawn dark on white, whatever its fill (see normalisedSegment). Left
    // to itself, the engine reads a line it is unsure of a second time inverted, and takes that
    // reading when its mean confidence is higher: a short word beside an icon then comes back
    // as an ideograph or cut short (all as 引, bill as bi).
    std::vector<std::string> names = {"debug_file", "invert_threshold"};
    std::vector<std::string> values = {"/dev/null", "0"};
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

    // The model, loaded on first use and kept while it is among the last kResidentModels used;
    // nothing, with `error` set, when it does not load. The pointer holds until the next call.
    // Models load one after another on the calling thread: loading them side by side costs
    // more work than it saves time.
    TessBaseAPI* model(const QString& name, bool languageCorrection, QString* error) {
        const auto key = std::make_pair(name, languageCorrection);
        if (auto found = models_.find(key); found != models_.end()) {
            found->second.lastUse = ++uses_;
            return found->second.api.get();
        }
        if (models_.size() >= kResidentModels) {
            // Freed first, so that the new model's allocations reuse its memory.
            models_.erase(std::min_element(
                models_.begin(), models_.end(),
                [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; }));
        }
        std::unique_ptr<TessBaseAPI> api = loadModel(name, languageCorrection);
        if (!api) {
            if (error) {
                *error = QStringLiteral("the %1 language model could not be loaded").arg(name);
            }
            return nullptr;
        }
        return models_.emplace(key, Loaded{std::move(api), ++uses_}).first->second.api.get();
    }

  private:
    // A Chinese model holds some 45 MB and English 14 MB. A page is read with at most two at
    // once (see readLines), so a third replaces the one used longest ago.
    static constexpr size_t kResidentModels = 2;

    struct Loaded {
        std::unique_ptr<TessBaseAPI> api;
        uint64_t lastUse = 0;
    };
    std::map<std::pair<QString, bool>, Loaded> models_;
    uint64_t uses_ = 0;
};

Engine& engine() {
    // Never destroyed: a pool thread may still be reading when the process exits.
    static Engine* const instance = new Engine;
    return *instance;
}

// ---------------------------------------------------------------------------------------------
// One record per line of the page, filled in phase by phase.

struct Reading {
    size_t model = 0;  // index into the settings' models
    RecognizedText text;
    float leastWordConfidence = 0;    // of its least sure word
    std::vector<ReadSymbol> symbols;  // in pixels of the line's crop
    bool atOtherSizes = false;        // read at other sizes too (see readAtOtherSizes)
};

// Evidence for a line's Chinese script, where its two Chinese readings differ.
struct ScriptEvidence {
    // How much better the glyphs match the first model's reading than the other Chinese
    // model's (positive: the first), per differing character.
    double margin = 0;
    // How well the glyphs match the better of the two, per differing character: on blurred
    // pictures every candidate matches poorly, and the margin between them says little.
    double match = 0;
    // How many differing characters say so.
    int places = 0;
};

struct PageLine {
    TextSegment segment;            // where the line is on the working page
    QImage crop;                    // dark ink on white, scaled for reading
    QPoint origin;                  // the working-page pixel at the crop's top left corner
    double scale = 1;               // crop pixels per working-page pixel
    std::vector<Reading> readings;  // best first once ranked
    std::optional<ScriptEvidence> script;
    bool settled = false;  // the glyphs plainly show the first model's script
    bool neutral = false;  // settled, but every character read is written alike in both scripts
    bool keep = true;
    bool loneIcon = false;      // an icon of a column before labels, apart from its own label
    bool photographed = false;  // on a photograph: blurred and noisy all over
    bool latinFirst = false;    // shaped as Latin type: read by the Latin models first
    // The crop columns (both included) of what stands at either end and may be an icon: left out
    // when the glyphs measure the type.
    std::vector<std::pair<int, int>> icons;
};

// The working page: the picture as grey, no larger than kMaximumPixels.
struct Page {
    QImage gray;
    bool photograph = false;
    double scale = 1;  // working-page pixels per picture pixel
};

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------------
// Phase 1: the working page.

// A large page of large type, a phone's photograph of a screen or of paper (twelve million
// pixels, its type a hundred pixels tall), is worked on smaller. Its strokes' edges are soft over
// many pixels, where the edges of type a third as large are sharp; its lines come apart in
// pieces, and the blurred edges of its bubbles and panels are read as marks. How large the type
// is, a copy of the page at about kProbePixels tells; the page is then scaled so that its usual
// type is kLargeTypeEm tall, and its smallest (a tenth of its lines) no less than kLeastTypeEm.
void fitToItsType(Page& page) {
    const double pixels = static_cast<double>(page.gray.width()) * page.gray.height();
    if (pixels <= kLargePage) {
        return;
    }
    const auto scaledBy = [&](double factor) {
        return page.gray.scaled(qMax(1, qRound(page.gray.width() * factor)),
                                qMax(1, qRound(page.gray.height() * factor)), Qt::IgnoreAspectRatio,
                                Qt::SmoothTransformation);
    };
    const double probe = std::sqrt(kProbePixels / pixels);
    std::vector<int> ems;
    for (const TextSegment& segment : findTextSegments(scaledBy(probe))) {
        ems.push_back(segment.em);
    }
    if (ems.size() < 3) {
        return;
    }
    std::sort(ems.begin(), ems.end());
    const double usual = ems[ems.size() / 2] / probe;
    const double least = ems[ems.size() / 10] / probe;
    const double factor = std::max({kLargeTypeEm / usual, kLeastTypeEm / least, probe});
    if (factor > kLeastShrink) {
        return;
    }
    page.gray = scaledBy(factor);
    page.scale *= factor;
}

Page preparePage(const QImage& image) {
    Page page;
    page.gray = toGrayscale(image);
    // A photograph's detail is in its luma: the camera's JPEG keeps only that at full
    // resolution, and the light a drawn screen is best measured by blurs a photographed
    // bubble's white text into its fill.
    const bool photograph = isPhotograph(page.gray);
    if (photograph) {
        page.gray = lumaGrayscale(image);
    }
    const double pixels = static_cast<double>(page.gray.width()) * page.gray.height();
    if (pixels > static_cast<double>(kMaximumPixels)) {
        page.scale = std::sqrt(static_cast<double>(kMaximumPixels) / pixels);
        page.gray = page.gray.scaled(qMax(1, qFloor(page.gray.width() * page.scale)),
                                     qMax(1, qFloor(page.gray.height() * page.scale)),
                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (photograph) {
        fitToItsType(page);
    }
    page.photograph = photograph;
    return page;
}

// ---------------------------------------------------------------------------------------------
// Phase 2: lines, each cropped as dark ink on white at the size the models read best.

std::vector<PageLine> findLines(const Page& page) {
    std::vector<PageLine> lines;
    for (TextSegment& segment : findTextSegments(page.gray)) {
        PageLine line;
        const int margin = std::max(3, segment.em * 2 / 5);
        QImage crop = normalisedSegment(page.gray, segment, margin);
        level(crop, segment);
        line.scale = std::clamp(kReadingEm / segment.em, kMinimumScale, kMaximumScale);
        if (std::abs(line.scale - 1.0) > 0.05) {
            crop = crop.scaled(qMax(1, qRound(crop.width() * line.scale)),
                               qMax(1, qRound(crop.height() * line.scale)), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
        }
        line.crop = std::move(crop);
        line.origin = segment.box.topLeft() - QPoint(margin, margin);
        line.photographed = page.photograph;
        line.segment = std::move(segment);
        lines.push_back(std::move(line));
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------
// Phase 3: reading, and the Chinese script of each line. The models' confidence cannot tell the
// scripts apart; the glyphs can.
//
// Lines are read in page order. Each is read first by the Chinese model that has won the page so
// far (the first model, until the other wins more lines by their glyphs), and is done when every
// Han glyph plainly is the character read, in the shape of that model's script: on a page in one
// script most lines are read once, whichever script it is. Otherwise the line is read again by
// each further model written in the script the reading shows: the other Chinese model for Han
// text, the Latin model for text without Han. The Latin model reads after every line has had its
// Chinese readings, so that no more than two models are needed at once.

// One reading of a picture as a single line; `border` white pixels around it are taken off the
// symbols' boxes.
Reading readPix(TessBaseAPI* api, Pix* pix, int border, tesseract::PageSegMode mode,
                Clock::time_point deadline) {
    Reading reading;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
        return reading;
    }
    api->SetPageSegMode(mode);
    api->SetImage(pix);
    tesseract::ETEXT_DESC monitor;
    monitor.set_deadline_msecs(static_cast<int32_t>(std::min<long long>(left.count(), INT32_MAX)));
    if (api->Recognize(&monitor) != 0) {
        api->Clear();
        return reading;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
        QStringList parts;
        float confidence = 0;
        int count = 0;
        do {
            parts << lineText(TextPtr(it->GetUTF8Text(tesseract::RIL_TEXTLINE)));
            confidence += it->Confidence(tesseract::RIL_TEXTLINE);
            ++count;
        } while (it->Next(tesseract::RIL_TEXTLINE));
        reading.text = {parts.join(QLatin1Char(' ')),
                        confidence / static_cast<float>(count) / 100.0F};
        it->Begin();
        float least = 100;
        do {
            least = std::min(least, it->Confidence(tesseract::RIL_WORD));
        } while (it->Next(tesseract::RIL_WORD));
        reading.leastWordConfidence = least / 100.0F;
        it->Begin();
        do {
            const TextPtr symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
            int l = 0, t = 0, r = 0, b = 0;
            if (!symbol || !it->BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b)) {
                continue;
            }
            const auto characters = QString::fromUtf8(symbol.get()).toUcs4();
            if (characters.size() == 1) {
                reading.symbols.push_back(
                    {characters.front(),
                     QRect(QPoint(l, t), QPoint(r - 1, b - 1)).translated(-border, -border)});
            }
        } while (it->Next(tesseract::RIL_SYMBOL));
    }
    api->Clear();
    return reading;
}

// A list's number in a line read as one (四、 before its item) is now and then left out, and the
// reading starts at its enumeration comma with the number's ink unread before it. Read as a raw
// line, without the layout analysis that passes over it, the number is there.
void keepListNumber(TessBaseAPI* api, Pix* pix, const PageLine& line, double scale,
                    Reading& reading, Clock::time_point deadline) {
    const QString text = reading.text.string.trimmed();
    if (reading.symbols.empty() || !text.startsWith(QChar(0x3001))) {
        return;
    }
    const double ink = (line.segment.box.left() - line.origin.x()) * scale;
    if (reading.symbols.front().box.left() - ink < kUnreadNumber * line.segment.em * scale) {
        return;
    }
    const Reading raw = readPix(api, pix, 0, tesseract::PSM_RAW_LINE, deadline);
    const auto comma = std::find_if(raw.symbols.begin(), raw.symbols.end(),
                                    [](const ReadSymbol& s) { return s.character == 0x3001; });
    if (comma == raw.symbols.begin() || comma == raw.symbols.end() ||
        !std::all_of(raw.symbols.begin(), comma, [](const ReadSymbol& s) {
            return s.character < 0x10000 && isNumeral(QChar(static_cast<char16_t>(s.character)));
        })) {
        return;
    }
    QString number;
    for (auto s = raw.symbols.begin(); s != comma; ++s) {
        number += QChar(static_cast<char16_t>(s->character));
    }
    reading.text.string = number + text;
    reading.symbols.insert(reading.symbols.begin(), raw.symbols.begin(), comma);
}

// Now and then the engine finds no line at all in a crop that plainly holds one: at that one
// size, where a wider margin is enough for it to find the line, or because blur has run the
// strokes together into shapes its layout analysis takes for no text. The crop is then read with
// a margin. One as long as a few characters is read last as a raw line, which no layout analysis
// judges. A shorter one is more likely an icon or an avatar, which a raw reading would turn into
// characters; it is read last as a single word, which finds a two-character label (蓝牙 in
// 48-pixel type) the line modes miss. `crop` is the line's crop at `scale` pixels per page pixel.
Reading readCrop(TessBaseAPI* api, const PageLine& line, const QImage& crop, double scale,
                 Clock::time_point deadline) {
    PixPtr pix = toPix(crop);
    Reading reading = readPix(api, pix.get(), 0, tesseract::PSM_SINGLE_LINE, deadline);
    const bool narrow = line.segment.box.width() < 3 * line.segment.em;
    if (!narrow) {
        keepListNumber(api, pix.get(), line, scale, reading, deadline);
    }
    if (reading.text.string.isEmpty()) {
        const int border = std::max(4, crop.height() / 10);
        PixPtr bordered(pixAddBorder(pix.get(), border, 255));
        if (bordered) {
            reading = readPix(api, bordered.get(), border, tesseract::PSM_SINGLE_LINE, deadline);
        }
    }
    if (narrow) {
        if (reading.text.string.isEmpty()) {
            reading = readPix(api, pix.get(), 0, tesseract::PSM_SINGLE_WORD, deadline);
        }
        return reading;
    }
    if (reading.text.string.isEmpty()) {
        reading = readPix(api, pix.get(), 0, tesseract::PSM_RAW_LINE, deadline);
    }
    return reading;
}

// The line read from its crop scaled by `factor`, the symbols' boxes on the crop as it is.
Reading readAtSize(TessBaseAPI* api, const PageLine& line, double factor,
                   Clock::time_point deadline) {
    const QImage crop = line.crop.scaled(qMax(1, qRound(line.crop.width() * factor)),
                                         qMax(1, qRound(line.crop.height() * factor)),
                                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Reading reading = readCrop(api, line, crop, line.scale * factor, deadline);
    const auto back = [&](int v) { return qRound(v / factor); };
    for (ReadSymbol& symbol : reading.symbols) {
        symbol.box = QRect(QPoint(back(symbol.box.left()), back(symbol.box.top())),
                           QPoint(back(symbol.box.right()), back(symbol.box.bottom())));
    }
    return reading;
}

// On a photograph the models misread a blurred character at one size and read it rightly at
// another (恢 in 恢復 as 人 at the usual size, and rightly at half as large again), and which size
// reads best differs from line to line. A photograph's line read unsurely is read again a size
// larger and a size smaller, once, and the surest of the readings stands. Whether one of the
// others stood.
bool readAtOtherSizes(TessBaseAPI* api, const PageLine& line, Reading& reading,
                      Clock::time_point deadline) {
    if (!line.photographed || reading.atOtherSizes ||
        reading.text.confidence >= kSurePhotoReading) {
        return false;
    }
    reading.atOtherSizes = true;
    bool better = false;
    for (const double factor : kPhotoRereadSizes) {
        Reading other = readAtSize(api, line, factor, deadline);
        if (other.text.confidence <= reading.text.confidence) {
            continue;
        }
        other.model = reading.model;
        other.atOtherSizes = true;
        reading = std::move(other);
        better = true;
    }
    return better;
}

// A yen sign in small bold type, scaled up to be read, turns into an ideograph that takes the
// amount's first digit with it (总计：¥36,500 as 总计：状6,500); a size smaller, the models read
// the sign. Where an ideograph that follows no other stands right before an amount, the line is
// read at that size too, and that reading stands when it reads a yen sign there (or the Y or #
// the models make of one, see withYenSign) and the words and what follows the amount alike.
void keepYenSigns(TessBaseAPI* api, const PageLine& line, Reading& reading,
                  Clock::time_point deadline) {
    static const QRegularExpression signAsIdeograph(
        QStringLiteral("(?<!\\p{Han})\\p{Han}(?=\\d[\\d,.]{2,})"));
    static const QRegularExpression sign(QStringLiteral("[\u00A5Yy#] ?\\d[\\d,.]*"));
    const QString& text = reading.text.string;
    const QRegularExpressionMatch found = signAsIdeograph.match(text);
    if (!found.hasMatch()) {
        return;
    }
    const qsizetype at = found.capturedStart();
    qsizetype amountEnd = at + 1;
    while (amountEnd < text.size() &&
           (text[amountEnd].isDigit() || text[amountEnd] == QLatin1Char(',') ||
            text[amountEnd] == QLatin1Char('.'))) {
        ++amountEnd;
    }
    Reading other = readAtSize(api, line, kYenSignReadingSize, deadline);
    const QString& read = other.text.string;
    const QRegularExpressionMatch yen = sign.match(read);
    // The signs before it may differ: the ideograph often comes with a mark (；当0,000).
    const auto words = [](const QString& part) {
        QString kept;
        for (const QChar c : part) {
            if (c.isLetterOrNumber()) {
                kept += c;
            }
        }
        return kept;
    };
    if (!yen.hasMatch() || words(read.left(yen.capturedStart())) != words(text.left(at)) ||
        read.mid(yen.capturedEnd()) != text.mid(amountEnd)) {
        return;
    }
    other.model = reading.model;
    other.atOtherSizes = reading.atOtherSizes;
    reading = std::move(other);
}

bool isHanModel(const EngineSettings& settings, size_t model) {
    return scriptOf(settings.models[static_cast<qsizetype>(model)]) == Script::han;
}

bool isTraditionalModel(const EngineSettings& settings, size_t model) {
    return settings.models[static_cast<qsizetype>(model)] == QLatin1String("chi_tra");
}

// The other Traditional forms of a character whose Simplified form stands for several (周 for 周
// and 週, 里 for 里 and 裡, 台 for 台 and 臺): the Traditional model often reads the shared form
// where the page has the other. And a character's forms in the other script. Taken from the
// Chinese conversion dictionaries.
class TraditionalVariants {
  public:
    static const TraditionalVariants& instance() {
        static const TraditionalVariants* const variants = new TraditionalVariants;
        return *variants;
    }

    std::vector<char32_t> alternativesTo(char32_t character) const {
        if (!toSimplified_ || !toTraditional_) {
            return {};
        }
        const std::string key = QString::fromUcs4(&character, 1).toStdString();
        std::string simplified = key;
        if (const auto entry = toSimplified_->Match(key.c_str(), key.size()); !entry.IsNull()) {
            simplified = entry.Get()->GetDefault();
        }
        return formsOf(*toTraditional_, simplified, character);
    }

    // The forms of `character` in the other script: its Simplified form when `traditional`, its
    // Traditional forms otherwise; nothing when it is written alike in both.
    std::vector<char32_t> otherScriptForms(char32_t character, bool traditional) const {
        const auto& dictionary = traditional ? toSimplified_ : toTraditional_;
        if (!dictionary) {
            return {};
        }
        return formsOf(*dictionary, QString::fromUcs4(&character, 1).toStdString(), character);
    }

  private:
    // The single characters other than `character` that `dictionary` gives for `key`.
    static std::vector<char32_t> formsOf(const opencc::MarisaDict& dictionary,
                                         const std::string& key, char32_t character) {
        const auto forms = dictionary.Match(key.c_str(), key.size());
        if (forms.IsNull()) {
            return {};
        }
        std::vector<char32_t> out;
        for (const std::string& form : forms.Get()->Values()) {
            const auto code = QString::fromStdString(form).toUcs4();
            if (code.size() == 1 && code.front() != character) {
                out.push_back(code.front());
            }
        }
        return out;
    }

    TraditionalVariants()
        : toSimplified_(load("TSCharacters.ocd2")), toTraditional_(load("STCharacters.ocd2")) {
        if (!toSimplified_ || !toTraditional_) {
            qCWarning(ocrLog) << "the Chinese conversion dictionaries could not be read from"
                              << KAVRO_OPENCC_DATA_DIR;
        }
    }

    static opencc::MarisaDictPtr load(const char* name) {
        const std::string path = std::string(KAVRO_OPENCC_DATA_DIR "/") + name;
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            return nullptr;
        }
        opencc::MarisaDictPtr dictionary;
        try {
            dictionary = opencc::MarisaDict::NewFromFile(file);
        } catch (const std::exception&) {
            dictionary = nullptr;
        }
        std::fclose(file);
        return dictionary;
    }

    opencc::MarisaDictPtr toSimplified_;
    opencc::MarisaDictPtr toTraditional_;
};

// Every Han glyph of the line's first reading plainly is the character read.
bool plainlyAsRead(const EngineSettings& settings, const PageLine& line) {
    const Reading& reading = line.readings.front();
    if (!isHanModel(settings, reading.model) || !containsHan(reading.text.string)) {
        return false;
    }
    const LineGlyphs glyphs(line.crop, QPoint(0, 0), line.scale);
    const QString& model = settings.models[static_cast<qsizetype>(reading.model)];
    // A mark beside an ideograph keeps the line from being plain: the other model's reading
    // often has the mark the first misread or left out.
    constexpr auto cells = LineGlyphs::Cells::withMarks;
    const auto weakest = weakestGlyphMatch(glyphs, {reading.symbols, fontOf(model)}, cells);
    if (!weakest || *weakest < kPlainGlyphMatch) {
        return false;
    }
    // In small type a character and its form in the other script can both match well: the one
    // read must match better.
    const bool traditional = model == QLatin1String("chi_tra");
    const GlyphFont other = fontOf(QLatin1String(traditional ? "chi_sim" : "chi_tra"));
    for (const ReadSymbol& symbol : reading.symbols) {
        const std::vector<char32_t> forms =
            TraditionalVariants::instance().otherScriptForms(symbol.character, traditional);
        if (forms.empty()) {
            continue;
        }
        const int centre = symbol.box.center().x();
        const auto asRead = glyphs.bestMatchNear(fontOf(model), symbol.character, centre, cells);
        for (const char32_t form : forms) {
            const auto asForm = glyphs.bestMatchNear(other, form, centre, cells);
            if (!asRead || (asForm && *asForm >= *asRead)) {
                return false;
            }
        }
    }
    return true;
}

// No Han character of the reading has a form of its own in the other Chinese script.
bool writtenAlikeInBothScripts(const EngineSettings& settings, const Reading& reading) {
    const bool traditional = isTraditionalModel(settings, reading.model);
    return std::none_of(reading.symbols.begin(), reading.symbols.end(), [&](const ReadSymbol& s) {
        return !TraditionalVariants::instance().otherScriptForms(s.character, traditional).empty();
    });
}

// How the glyphs match the line's first reading against its other Chinese reading; nothing when
// the line has no two such readings or they do not differ. Where the readings hold a character's
// two forms (吗 and 嗎), the glyphs speak for the script; elsewhere one model misread a character
// (疏 for 爬), and the glyphs say how well each model read. Both count, but the forms win when
// they say it plainly, or when the misreadings point the other way: the line's margin is then
// theirs, and small, so that the page decides. How sharp the glyphs are is measured on all.
std::optional<ScriptEvidence> scriptEvidenceOf(const EngineSettings& settings,
                                               const PageLine& line) {
    std::vector<ScriptReading> scripts;
    for (const Reading& reading : line.readings) {
        if (isHanModel(settings, reading.model) && containsHan(reading.text.string)) {
            scripts.push_back(
                {reading.symbols, fontOf(settings.models[static_cast<qsizetype>(reading.model)])});
        } else if (&reading == &line.readings.front()) {
            return std::nullopt;
        }
    }
    if (scripts.size() != 2) {
        return std::nullopt;
    }
    const LineGlyphs glyphs(line.crop, QPoint(0, 0), line.scale);
    const auto vote = compareReadingsByGlyphs(glyphs, scripts);
    if (!vote) {
        return std::nullopt;
    }
    const ScriptEvidence all{(vote->match[0] - vote->match[1]) / vote->differing,
                             std::max(vote->match[0], vote->match[1]) / vote->differing,
                             static_cast<int>(vote->differing)};
    // scripts[0] is the first reading: the loop above gives up on a line whose first has no Han.
    const bool traditional = isTraditionalModel(settings, line.readings.front().model);
    double formsMargin = 0;
    int formsPlaces = 0;
    for (const GlyphVote::Place& place : vote->places) {
        const auto forms =
            TraditionalVariants::instance().otherScriptForms(place.characters[0], traditional);
        if (std::find(forms.begin(), forms.end(), place.characters[1]) != forms.end()) {
            formsMargin += place.match[0] - place.match[1];
            ++formsPlaces;
        }
    }
    if (formsPlaces > 0) {
        const double forms = formsMargin / formsPlaces;
        if (std::abs(forms) >= kClearScriptMargin || (forms > 0) != (all.margin > 0)) {
            return ScriptEvidence{forms, all.match, formsPlaces};
        }
    }
    return all;
}

// Where each symbol of a reading stands in its text (-1 when it cannot be found): the symbols are
// the text's characters in order, with spaces between words.
std::vector<qsizetype> symbolPositions(const Reading& reading) {
    std::vector<qsizetype> positions;
    const QString& text = reading.text.string;
    qsizetype from = 0;
    for (const ReadSymbol& s : reading.symbols) {
        const QString character = QString::fromUcs4(&s.character, 1);
        const qsizetype at = text.indexOf(character, from);
        positions.push_back(at);
        if (at >= 0) {
            from = at + character.size();
        }
    }
    return positions;
}

// Pairs of ideographs whose glyphs differ by a stroke or two: in small type neither the models
// nor the glyphs tell them apart, and only the words around them can.
const std::vector<std::pair<char32_t, char32_t>>& nearTwins() {
    static const std::vector<std::pair<char32_t, char32_t>> twins = {
        {U'\u672B', U'\u672A'},  // 末 未
        {U'\u58EB', U'\u571F'},  // 士 土
        {U'\u554F', U'\u9593'},  // 問 間
        {U'\u95EE', U'\u95F4'},  // 问 间
        {U'\u6674', U'\u775B'},  // 晴 睛
        {U'\u5716', U'\u5713'},  // 圖 圓
        {U'\u986F', U'\u9867'},  // 顯 顧
        {U'\u55AE', U'\u8ECD'},  // 單 軍
        {U'\u5DF2', U'\u5DF1'},  // 已 己
        {U'\u5343', U'\u5E72'},  // 千 干
        {U'\u611F', U'\u5A01'},  // 感 威
        {U'\u4EBA', U'\u5165'},  // 人 入
        {U'\u8A00', U'\u76F2'},  // 言 盲
        {U'\u8CB7', U'\u8CC8'},  // 買 賈
        {U'\u5E73', U'\u4E4E'},  // 平 乎
        {U'\u7DB2', U'\u7DB1'},  // 網 綱
        {U'\u9583', U'\u60B6'},  // 閃 悶
        {U'\u5BC6', U'\u871C'},  // 密 蜜
        {U'\u5FAE', U'\u5FBD'},  // 微 徽
        {U'\u5FAE', U'\u5FB9'},  // 微 徹
        {U'\u64A4', U'\u6492'},  // 撤 撒
        {U'\u6817', U'\u7968'},  // 栗 票
        {U'\u8BDA', U'\u8BEB'},  // 诚 诫
        {U'\u6C27', U'\u6C2F'},  // 氧 氯
        {U'\u722C', U'\u5047'},  // 爬 假
    };
    return twins;
}

// For each Han character of `reading` that forms no word with its neighbours, the characters it
// may have been misread for that would: its near twin, and what the line's other Chinese reading
// (`other`, in Traditional when `otherTraditional`) holds in its place, as it is and in this
// reading's script. The characters the model weighed there are no such evidence: they are mostly
// its neighbours' (快了兩天 would become 快了天天). A word is one of the model's dictionary, or
// written in the other script, of the other model's (`otherApi`): neither list holds all words
// (觸感 is only in the Simplified one, as 触感).
void noteWordsFormed(TessBaseAPI* api, Reading& reading, const Reading* other,
                     bool otherTraditional, TessBaseAPI* otherApi) {
    const std::vector<qsizetype> positions = symbolPositions(reading);
    const QString& text = reading.text.string;
    const auto inOtherScript = [&](const QString& word) {
        QString out;
        for (const char32_t c : word.toUcs4()) {
            const auto forms =
                TraditionalVariants::instance().otherScriptForms(c, !otherTraditional);
            const char32_t form = forms.empty() ? c : forms.front();
            out += QString::fromUcs4(&form, 1);
        }
        return out;
    };
    // A character written only in the other script is not looked up in that script's list: the
    // reading keeps to its own script.
    const auto valid = [&](const QString& word, char32_t character) {
        return api->IsValidWord(word.toUtf8().constData()) ||
               (otherApi &&
                TraditionalVariants::instance()
                    .otherScriptForms(character, otherTraditional)
                    .empty() &&
                otherApi->IsValidWord(inOtherScript(word).toUtf8().constData()));
    };
    const auto formsWord = [&](size_t i, char32_t character) {
        QString before, after;
        for (qsizetype k = positions[i] - 1; k >= 0 && isHanAt(text, k) && before.size() < 2; --k) {
            before.prepend(text[k]);
        }
        for (qsizetype k = positions[i] + 1;
             k < text.size() && isHanAt(text, k) && after.size() < 2; ++k) {
            after.append(text[k]);
        }
        const QString self = QString::fromUcs4(&character, 1);
        for (const QString& word : {before.right(1) + self, self + after.left(1), before + self,
                                    self + after, before.right(1) + self + after.left(1)}) {
            if (word.size() >= 2 && valid(word, character)) {
                return true;
            }
        }
        return false;
    };
    const std::vector<std::optional<char32_t>> othersAt =
        other ? differingHan(reading.symbols, other->symbols)
              : std::vector<std::optional<char32_t>>(reading.symbols.size());
    for (size_t i = 0; i < reading.symbols.size(); ++i) {
        ReadSymbol& symbol = reading.symbols[i];
        if (positions[i] < 0 || QChar::script(symbol.character) != QChar::Script_Han ||
            QChar::requiresSurrogates(symbol.character)) {
            continue;
        }
        std::vector<char32_t> candidates;
        for (const auto& [a, b] : nearTwins()) {
            if (symbol.character == a || symbol.character == b) {
                candidates.push_back(symbol.character == a ? b : a);
            }
        }
        // What the other reading holds here, unless it is a character read beside this one: the
        // readings' characters line up a place off now and then.
        const auto besideRead = [&](char32_t c) {
            for (size_t j = i >= 2 ? i - 2 : 0; j < std::min(reading.symbols.size(), i + 3); ++j) {
                if (j != i && reading.symbols[j].character == c) {
                    return true;
                }
            }
            return false;
        };
        // Read in the other script, it stands for its forms in this one (題 for 题).
        if (othersAt[i] && !besideRead(*othersAt[i]) && !QChar::requiresSurrogates(*othersAt[i])) {
            candidates.push_back(*othersAt[i]);
            for (const char32_t form :
                 TraditionalVariants::instance().otherScriptForms(*othersAt[i], otherTraditional)) {
                if (form != symbol.character && !besideRead(form)) {
                    candidates.push_back(form);
                }
            }
        }
        if (candidates.empty() || formsWord(i, symbol.character)) {
            continue;
        }
        for (const char32_t candidate : candidates) {
            if (formsWord(i, candidate) &&
                std::find(symbol.formingWords.begin(), symbol.formingWords.end(), candidate) ==
                    symbol.formingWords.end()) {
                symbol.formingWords.push_back(candidate);
            }
        }
    }
}

// Latin text whose only ideograph is a 一 between Latin words or numbers: a dash the Chinese
// models read as the ideograph it looks like (Release — v4.0.1 as Release 一V4.0.1).
bool onlyDashesForHan(const QString& text) {
    const auto latinAt = [&](qsizetype i, int step) {
        for (i += step; i >= 0 && i < text.size() && text[i].isSpace(); i += step) {
        }
        return isLatinAt(text, i);
    };
    bool dash = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isHanAt(text, i)) {
            continue;
        }
        if (text[i] != QChar(0x4E00) || !latinAt(i, -1) || !latinAt(i, 1)) {
            return false;
        }
        dash = true;
    }
    return dash;
}

// Latin text in which a Chinese model saw an ideograph or two (an e-mail address, a version), one
// among two or more letters or digits (了 in 7了2%), or one at either end (an icon, a badge's edge
// read as 了 beside its count): the Latin model reads it too, and the more confident reading wins.
bool mostlyLatin(const QString& text) {
    int han = 0;
    int latin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        han += isHanAt(text, i);
        latin += text[i].unicode() < 0x80 && text[i].isLetterOrNumber();
    }
    const QString ends = text.trimmed();
    const bool atEnd = latin > 0 && (isHanAt(ends, 0) || isHanAt(ends, ends.size() - 1));
    return (han <= 2 && han * 4 <= latin) || (han == 1 && (latin >= 2 || atEnd));
}

// The Chinese models read the digits of a time or a count, blurred or small, as ideographs now
// and then (17:15 as 1大仁 or 1六1): a short reading with a digit in it and an ideograph or two is
// read by the Latin model too, and the surer reading wins (see rankReadings).
bool numberReadAsHan(const QString& text) {
    int han = 0;
    int digits = 0;
    int drawn = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        han += isHanAt(text, i) ? 1 : 0;
        digits += text[i].isDigit() ? 1 : 0;
        drawn += text[i].isSpace() ? 0 : 1;
    }
    return han <= 2 && digits >= 1 && drawn <= 5;
}

// The words a Chinese reading's characters would form (see noteWordsFormed): where `other`, the
// line's other Chinese reading, is there, each reading is weighed against the other, whichever
// wins the line.
bool noteWords(Engine& engine, const EngineSettings& settings, Reading& reading, Reading* other,
               QString* error) {
    const auto api = [&](const Reading& r) {
        return engine.model(settings.models[static_cast<qsizetype>(r.model)],
                            settings.languageCorrection, error);
    };
    TessBaseAPI* own = api(reading);
    TessBaseAPI* theirs = other ? api(*other) : nullptr;
    if (!own || (other && !theirs)) {
        return false;
    }
    if (!other) {
        noteWordsFormed(own, reading, nullptr, false, nullptr);
        return true;
    }
    noteWordsFormed(own, reading, other, isTraditionalModel(settings, other->model), theirs);
    noteWordsFormed(theirs, *other, &reading, isTraditionalModel(settings, reading.model), own);
    return true;
}

// Reads the line with one model and adds the reading to the line's, unless it is empty and the
// line has one already, noting the words its characters would form. `leading`: the model is the
// Chinese model the page leads with so far, or one of another script. Only such a model reads an
// unsure line of a photograph at other sizes too: the other Chinese model's reading is there to
// weigh the script by, and on a photograph the page decides the script of its lines.
bool readWith(Engine& engine, const EngineSettings& settings, PageLine& line, size_t model,
              bool leading, Clock::time_point deadline, QString* error) {
    TessBaseAPI* api = engine.model(settings.models[static_cast<qsizetype>(model)],
                                    settings.languageCorrection, error);
    if (!api) {
        return false;
    }
    Reading reading = readCrop(api, line, line.crop, line.scale, deadline);
    reading.model = model;
    if (isHanModel(settings, model)) {
        keepYenSigns(api, line, reading, deadline);
    }
    if (leading) {
        readAtOtherSizes(api, line, reading, deadline);
    }
    if (settings.languageCorrection && isHanModel(settings, model)) {
        const auto other = std::find_if(
            line.readings.begin(), line.readings.end(),
            [&](const Reading& r) { return isHanModel(settings, r.model) && r.model != model; });
        if (!noteWords(engine, settings, reading, other == line.readings.end() ? nullptr : &*other,
                       error)) {
            return false;
        }
    }
    if (line.readings.empty() || !reading.text.string.isEmpty()) {
        line.readings.push_back(std::move(reading));
    }
    return true;
}

// How the ink of a crop (dark on white) lies over the rows that hold all but 2 % of it at either
// end, the ascenders' and descenders' tips left out.
struct InkProfile {
    double runsPerColumn = 0;  // strokes crossing a column that holds ink, in the mean
    double fill = 0;           // the share of those columns' pixels that is ink
};

InkProfile inkProfile(const QImage& crop) {
    std::vector<long> rows(static_cast<size_t>(crop.height()), 0);
    long total = 0;
    for (int y = 0; y < crop.height(); ++y) {
        const uchar* pixels = crop.constScanLine(y);
        for (int x = 0; x < crop.width(); ++x) {
            rows[static_cast<size_t>(y)] += pixels[x] < 128 ? 1 : 0;
        }
        total += rows[static_cast<size_t>(y)];
    }
    if (total == 0) {
        return {};
    }
    const auto edge = [&](int from, int step) {
        long seen = 0;
        int y = from;
        for (; y >= 0 && y < crop.height(); y += step) {
            seen += rows[static_cast<size_t>(y)];
            if (seen * 50 >= total) {
                break;
            }
        }
        return y;
    };
    const int top = edge(0, 1);
    const int bottom = edge(crop.height() - 1, -1);
    long runs = 0;
    long columns = 0;
    long ink = 0;
    for (int x = 0; x < crop.width(); ++x) {
        int crossings = 0;
        int inked = 0;
        bool inInk = false;
        for (int y = top; y <= bottom; ++y) {
            const bool dark = crop.constScanLine(y)[x] < 128;
            crossings += dark && !inInk ? 1 : 0;
            inked += dark ? 1 : 0;
            inInk = dark;
        }
        runs += crossings;
        ink += inked;
        columns += crossings > 0 ? 1 : 0;
    }
    if (columns == 0) {
        return {};
    }
    return {static_cast<double>(runs) / static_cast<double>(columns),
            static_cast<double>(ink) / static_cast<double>(columns * (bottom - top + 1))};
}

// Whether the Latin model's reading of a line read by it first is sure enough to stand without a
// Chinese model's (see kLatinInkRuns).
bool sureLatin(const Reading& reading) {
    const QString& text = reading.text.string;
    const auto characters = std::count_if(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x80 && c.isLetterOrNumber();
    });
    return reading.leastWordConfidence >= kSureLatinWordConfidence &&
           characters >= kSureLatinCharacters;
}

bool readLines(Engine& engine, const EngineSettings& settings, std::vector<PageLine>& lines,
               Clock::time_point deadline, QString* error) {
    const size_t count = static_cast<size_t>(settings.models.size());
    std::vector<int> won(count, 0);  // lines each Chinese model plainly read
    size_t leader = 0;
    const auto read = [&](PageLine& line, size_t model) {
        const bool leading = model == leader || !isHanModel(settings, model);
        return readWith(engine, settings, line, model, leading, deadline, error);
    };
    const Script primary = scriptOf(settings.models.front());
    const auto latinModel = [&](size_t m) {
        const Script script = scriptOf(settings.models[static_cast<qsizetype>(m)]);
        return script != Script::han && script != primary;
    };
    bool anyLatinModel = false;
    for (size_t m = 0; m < count; ++m) {
        anyLatinModel = anyLatinModel || latinModel(m);
    }
    std::vector<PageLine*> latinLines;  // lines the Latin models read after the Chinese ones
    // A line's further readings stand in the models' order, as if read one after another.
    const auto byModel = [](const Reading& a, const Reading& b) { return a.model < b.model; };
    // Reads the line with the Chinese models, `first` first; false when a model fails. A line
    // shown to be Latin text joins `latinLines`.
    const auto readInChinese = [&](PageLine& line, size_t first) {
        if (!read(line, first)) {
            return false;
        }
        if (!settings.readEveryFittingModel || line.readings.front().text.string.isEmpty()) {
            return true;
        }
        line.settled = plainlyAsRead(settings, line);
        if (line.settled) {
            // 配送地址 is read alike by both models and says nothing of the page's script.
            line.neutral = writtenAlikeInBothScripts(settings, line.readings.front());
            won[first] += line.neutral ? 0 : 1;
            return true;
        }
        const bool han = containsHan(line.readings.front().text.string);
        if (!han || mostlyLatin(line.readings.front().text.string) ||
            numberReadAsHan(line.readings.front().text.string)) {
            latinLines.push_back(&line);
        }
        for (size_t m = 0; m < count; ++m) {
            if (m != first && han && isHanModel(settings, m) && !read(line, m)) {
                return false;
            }
        }
        line.script = scriptEvidenceOf(settings, line);
        if (line.script && line.script->margin <= -kClearScriptMargin) {
            const auto other =
                std::find_if(line.readings.begin() + 1, line.readings.end(), [&](const Reading& r) {
                    return isHanModel(settings, r.model) && containsHan(r.text.string);
                });
            ++won[other->model];
        } else if (line.script && line.script->margin >= kClearScriptMargin) {
            ++won[first];
        }
        for (size_t m = 0; m < count; ++m) {
            if (isHanModel(settings, m) && won[m] > won[leader]) {
                leader = m;
            }
        }
        return true;
    };
    // A line marked as Latin type is read by the Latin models first, with the other Latin lines;
    // most such lines need no Chinese reading at all. Each is kept with the Chinese model that led
    // the page when its turn came, which reads it first if it needs one.
    std::vector<std::pair<PageLine*, size_t>> latinFirst;
    for (PageLine& line : lines) {
        if (Clock::now() >= deadline) {
            break;
        }
        const size_t first = settings.readEveryFittingModel ? leader : 0;
        if (settings.readEveryFittingModel && anyLatinModel && line.latinFirst) {
            latinFirst.emplace_back(&line, first);
            latinLines.push_back(&line);
            continue;
        }
        if (!readInChinese(line, first)) {
            return false;
        }
    }
    // The lines of a photograph read before the page's leading model was known are read at other
    // sizes by it now, as every later line was.
    for (PageLine& line : lines) {
        const auto lead = std::find_if(line.readings.begin(), line.readings.end(),
                                       [&](const Reading& r) { return r.model == leader; });
        if (Clock::now() >= deadline || !line.photographed || lead == line.readings.end()) {
            continue;
        }
        TessBaseAPI* api = engine.model(settings.models[static_cast<qsizetype>(leader)],
                                        settings.languageCorrection, error);
        if (!api) {
            return false;
        }
        if (!readAtOtherSizes(api, line, *lead, deadline) || !settings.languageCorrection) {
            continue;
        }
        // The words each Chinese reading forms are noted again, in the order they were read.
        std::vector<Reading*> han;
        for (Reading& r : line.readings) {
            if (isHanModel(settings, r.model)) {
                for (ReadSymbol& symbol : r.symbols) {
                    symbol.formingWords.clear();
                }
                han.push_back(&r);
            }
        }
        for (size_t i = 0; i < han.size() && i < 2; ++i) {
            if (!noteWords(engine, settings, *han[i], i == 0 ? nullptr : han[0], error)) {
                return false;
            }
        }
    }
    for (PageLine* line : latinLines) {
        if (Clock::now() >= deadline) {
            break;
        }
        for (size_t m = 0; m < count; ++m) {
            if (latinModel(m) && !read(*line, m)) {
                return false;
            }
        }
        std::stable_sort(line->readings.begin() + 1, line->readings.end(), byModel);
    }
    // A line read first by the Latin models that none of them read surely may be Chinese text
    // after all: it is read as every other line is. Its Latin readings stand after the Chinese
    // ones where those show Latin text, as any other line's would.
    for (const auto& [line, first] : latinFirst) {
        if (Clock::now() >= deadline) {
            break;
        }
        if (std::any_of(line->readings.begin(), line->readings.end(), sureLatin)) {
            continue;
        }
        std::vector<Reading> latin = std::move(line->readings);
        line->readings.clear();
        const size_t known = latinLines.size();
        if (!readInChinese(*line, first)) {
            return false;
        }
        if (latinLines.size() == known) {
            continue;
        }
        latinLines.resize(known);
        for (Reading& reading : latin) {
            if (!reading.text.string.isEmpty()) {
                line->readings.push_back(std::move(reading));
            }
        }
        std::stable_sort(line->readings.begin() + 1, line->readings.end(), byModel);
    }
    return true;
}

template <typename T>
T medianOf(std::vector<T> values) {
    std::nth_element(values.begin(),
                     values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// A line whose own glyphs say little (blurred, or only a character or two that differ) follows
// the rest of the page.
void settleScripts(const EngineSettings& settings, std::vector<PageLine>& lines) {
    const auto otherChinese = [&](PageLine& line) {
        return std::find_if(line.readings.begin() + 1, line.readings.end(), [&](const Reading& r) {
            return isHanModel(settings, r.model) && containsHan(r.text.string);
        });
    };
    // On a blurred picture (a photograph) the glyphs of every line match every candidate poorly,
    // and a line's own margin is noise: the page decides for all of them.
    std::vector<double> matches;
    for (const PageLine& line : lines) {
        if (line.script) {
            matches.push_back(line.script->match);
        }
    }
    const bool sharp = matches.empty() || medianOf(matches) >= kSharpGlyphMatch;
    // Evidence that the page is in the first model's script (positive) or the other's. Blurred,
    // a line of a character or two is as often an avatar, an icon or a time as text, and its
    // glyphs are even less to go by: the lines of a few ideographs decide, and each also votes
    // with which model read it the more surely, as a model reading the other script's shapes is
    // unsure of many of them. The short lines count only when there are no others.
    const auto sign = [](const Reading& first) { return first.model == 0 ? 1.0 : -1.0; };
    double pageEvidence = 0;
    double shortLinesEvidence = 0;
    bool anyLongLine = false;
    for (PageLine& line : lines) {
        if (line.readings.empty()) {
            continue;
        }
        const Reading& first = line.readings.front();
        const double margin =
            line.script ? std::clamp(line.script->margin / kClearScriptMargin, -1.0, 1.0) : 0.0;
        if (line.settled) {
            pageEvidence += line.neutral ? 0.0 : sign(first);
            anyLongLine = anyLongLine || !line.neutral;
        } else if (sharp) {
            pageEvidence += sign(first) * margin;
        } else if (line.readings.size() >= 2 && containsHan(first.text.string)) {
            const auto other = otherChinese(line);
            if (other == line.readings.end()) {
                continue;
            }
            if (std::min(hanCount(first.text.string), hanCount(other->text.string)) <
                kFewIdeographs) {
                shortLinesEvidence += sign(first) * margin;
                continue;
            }
            const float surer = first.text.confidence - other->text.confidence;
            const double vote = (surer > 0 ? 1.0 : 0.0) - (surer < 0 ? 1.0 : 0.0);
            pageEvidence += sign(first) * (margin + kSurerReadingVote * vote);
            anyLongLine = true;
        }
    }
    if (!sharp && !anyLongLine) {
        pageEvidence = shortLinesEvidence;
    }
    for (PageLine& line : lines) {
        if (line.settled || line.readings.size() < 2) {
            continue;
        }
        const auto other = otherChinese(line);
        if (other == line.readings.end() || !containsHan(line.readings.front().text.string)) {
            continue;
        }
        const double margin = line.script ? line.script->margin : 0.0;
        // On a photograph one character that differs is too little for a line to decide by:
        // blurred, its two forms look alike (下載 for 下载 on a Simplified page).
        const bool tooFew =
            line.photographed && line.script && line.script->places < kLeastPlacesOnAPhotograph;
        // Nor does one character decide for a reading the model is not sure of at all, against
        // one the other model is sure of: a misread (佈 for 伟) beside the character compared.
        const float favoured =
            margin > 0 ? line.readings.front().text.confidence : other->text.confidence;
        const float against =
            margin > 0 ? other->text.confidence : line.readings.front().text.confidence;
        const bool unsure = line.script && line.script->places < 2 && favoured < kNoConfidence &&
                            against >= kLoneShapeConfidence;
        const bool clear = sharp && std::abs(margin) >= kClearScriptMargin && !tooFew && !unsure;
        // Small type leans only a little to its script, and a page can hold lines of both: where
        // the model of the script it leans to is plainly the surer, the line is in that script.
        const float surer = line.readings.front().text.confidence - other->text.confidence;
        const bool leansToTheSurer = sharp && margin != 0 && std::abs(surer) >= kSurerModelMargin &&
                                     (surer > 0) == (margin > 0);
        const bool firstWins = clear ? margin > 0
                               : leansToTheSurer
                                   ? surer > 0
                                   : (pageEvidence >= 0) == (line.readings.front().model == 0);
        if (!firstWins) {
            std::rotate(line.readings.begin(), other, other + 1);
        }
        line.settled = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Phase 5: ranking. Lines without Han put the more confident reading first; Chinese readings get
// full-width punctuation between ideographs, and signs keep the shape they are drawn in.

// The band the line's tall glyphs stand in, on the working page: the median top and bottom of
// the glyphs at least six tenths of an em tall; nothing when there are none.
std::optional<std::pair<int, int>> tallGlyphBand(const TextSegment& segment) {
    std::vector<int> tops, bottoms;
    for (const Glyph& g : segment.glyphs) {
        if (g.box.height() >= segment.em * 6 / 10) {
            tops.push_back(g.box.top());
            bottoms.push_back(g.box.bottom());
        }
    }
    if (tops.empty()) {
        return std::nullopt;
    }
    return std::make_pair(medianOf(tops), medianOf(bottoms));
}

// The symbol nearest page column `x` (in the crop's pixels) that stands in the reading's text,
// is no further than `reach` and passes `wanted`; nothing when there is none.
template <typename Wanted>
std::optional<size_t> nearestSymbol(const Reading& reading, const std::vector<qsizetype>& positions,
                                    double x, double reach, Wanted wanted) {
    std::optional<size_t> at;
    double nearest = reach;
    for (size_t i = 0; i < reading.symbols.size(); ++i) {
        const double off = std::abs(reading.symbols[i].box.center().x() - x);
        if (positions[i] >= 0 && off <= nearest && (!at || off < nearest) &&
            wanted(reading.symbols[i].character)) {
            at = i;
            nearest = off;
        }
    }
    return at;
}

// Where `box` (on the working page) stands on the line's crop.
QRect inCrop(const PageLine& line, const QRect& box) {
    return QRect((QRectF(box).translated(-QPointF(line.origin)).topLeft() * line.scale).toPoint(),
                 QSize(qRound(box.width() * line.scale), qRound(box.height() * line.scale)));
}

// Whether the mark of `width` × `height` page pixels centred at `middle` (in the crop's pixels) is
// dark halfway from its centre to each corner, as a dot is and a plus or a ring is not.
bool filledAt(const PageLine& line, QPointF middle, int width, int height) {
    const double dx = width * line.scale / 4;
    const double dy = height * line.scale / 4;
    for (const QPointF off :
         {QPointF(-dx, -dy), QPointF(dx, -dy), QPointF(-dx, dy), QPointF(dx, dy)}) {
        const QPoint p = (middle + off).toPoint();
        if (!line.crop.rect().contains(p) || qGray(line.crop.pixel(p)) > 128) {
            return false;
        }
    }
    return true;
}

// A small round mark halfway up the line's tall glyphs is a bullet when it starts the line and a
// separator within it, whatever a model read it as (。, a full stop, a quote mark, o) or when it
// read nothing there: a full stop and 。 sit on the baseline, quote marks at the top.
void keepDrawnDots(Reading& reading, const PageLine& line) {
    const TextSegment& segment = line.segment;
    const int em = segment.em;
    const auto band = tallGlyphBand(segment);
    if (!band || reading.text.string.isEmpty()) {
        return;
    }
    const auto [top, bottom] = *band;
    QString& text = reading.text.string;
    static const QString misread = QStringLiteral("。.·•・‧°*“”‘’'\"oO0,，、-:：");
    for (const Glyph& g : segment.glyphs) {
        // The box holds the mark's edge, a pixel beyond its ink on every side.
        const QRect& box = g.box;
        const int inkWidth = box.width() - 2;
        const int inkHeight = box.height() - 2;
        // Round, or wider than tall; a comma set halfway up (as Traditional fonts set it) is
        // taller than wide.
        if (inkHeight > em * 45 / 100 || inkWidth > em * 45 / 100 || inkWidth > inkHeight * 2 + 1 ||
            inkHeight > inkWidth + 1) {
            continue;
        }
        const double relative =
            (box.center().y() - top) / std::max(1.0, static_cast<double>(bottom - top));
        if (relative < 0.3 || relative > 0.7) {
            continue;
        }
        // A dot is filled; a small o is a ring. A dot of a pixel or two is faint at its very
        // centre once scaled, so the darkest pixel next to it counts; anything larger must be
        // dark right at its centre. The centre is looked at in two places, the middle of the box
        // and the pixel before it, and a dot is dark at both: the middle of a small 。 is its
        // hole, the pixel before it its ring.
        const QPointF middle = (QRectF(box).center() - QPointF(line.origin)) * line.scale;
        const QPoint centres[] = {middle.toPoint(),
                                  QPoint(qFloor(middle.x() - 0.5), qFloor(middle.y() - 0.5))};
        if (!line.crop.rect().contains(centres[0]) || !line.crop.rect().contains(centres[1])) {
            continue;
        }
        const int near = std::max(inkWidth, inkHeight) <= 2 ? 1 : 0;
        int darkest = 0;
        for (const QPoint& centre : centres) {
            int dark = 255;
            for (int dy = -near; dy <= near; ++dy) {
                for (int dx = -near; dx <= near; ++dx) {
                    const QPoint p = centre + QPoint(dx, dy);
                    if (line.crop.rect().contains(p)) {
                        dark = std::min(dark, qGray(line.crop.pixel(p)));
                    }
                }
            }
            darkest = std::max(darkest, dark);
        }
        if (darkest > 128) {
            continue;
        }
        // A bullet or a separator stands alone in its column; the dots of 氵 and 冫 have strokes
        // under them.
        const bool stacked =
            std::any_of(segment.glyphs.begin(), segment.glyphs.end(), [&](const Glyph& other) {
                return &other != &g && other.box.left() <= box.right() &&
                       other.box.right() >= box.left();
            });
        if (stacked) {
            continue;
        }
        const bool first =
            std::none_of(segment.glyphs.begin(), segment.glyphs.end(),
                         [&](const Glyph& other) { return other.box.right() < box.left(); });
        const QChar drawn = first ? QChar(0x2022) : QChar(0x00B7);
        const double x = (box.center().x() - line.origin.x()) * line.scale;
        const double reach = em * line.scale * 0.5;
        const std::vector<qsizetype> positions = symbolPositions(reading);
        std::optional<size_t> at =
            nearestSymbol(reading, positions, x, reach, [](char32_t) { return true; });
        // The models place a full stop they read for a dot up to an em and a half off it.
        static const QString stops = QStringLiteral("。.‧・°");
        const auto markRead = [&](size_t i) {
            const char32_t c = reading.symbols[i].character;
            return positions[i] >= 0 && c <= 0xFFFF &&
                   stops.contains(QChar(static_cast<char16_t>(c)));
        };
        for (size_t i = 0; i < reading.symbols.size() && !at; ++i) {
            if (markRead(i) && std::abs(reading.symbols[i].box.center().x() - x) <= 3 * reach) {
                at = i;
            }
        }
        // A letter or an ideograph nearest the mark was read for itself: beside the mark, its box
        // clear of it, or first on the line, where the mark stands before every glyph.
        if (at) {
            const ReadSymbol& near = reading.symbols[*at];
            const bool mark = near.character <= 0xFFFF &&
                              misread.contains(QChar(static_cast<char16_t>(near.character)));
            if (QChar::isLetterOrNumber(near.character) && !mark &&
                (first || x < near.box.left() || x > near.box.right())) {
                at.reset();
            }
        }
        if (at) {
            const char32_t read = reading.symbols[*at].character;
            const qsizetype p = positions[*at];
            const bool alone = (p == 0 || text[p - 1].isSpace()) &&
                               (p + 1 == text.size() || text[p + 1].isSpace());
            // A hyphen in small type is barely wider than tall; a dot read as one is no wider.
            const bool hyphen = read == U'-' && inkWidth > inkHeight;
            // A small comma set halfway up is a pixel taller than wide; a dot read as one is not.
            const bool comma = (read == U'，' || read == U',') && inkHeight > inkWidth;
            // Between ideographs and after a numeral (一、), a mark read as 、 is one: Traditional
            // faces set it halfway up.
            qsizetype before = p;
            while (before > 0 && text[before - 1].isSpace()) {
                --before;
            }
            const bool enumeration = read == U'、' && before > 0 && isHanAt(text, before - 1);
            // A bullet reads as an ellipsis too; only ahead of the line, where no ellipsis
            // stands, is that taken for one.
            const bool ellipsis = read == U'\u2026' && first;
            // Large dots read as a plus; a plus is white between its arms, a dot is not.
            const bool plus = read == U'+' && filledAt(line, middle, inkWidth, inkHeight);
            // A colon between digits is a time's (21:25): blurred, one of its dots may fade
            // into the paper and the other look like a separator.
            const bool time = (read == U':' || read == U'\uFF1A') && p > 0 && p + 1 < text.size() &&
                              text[p - 1].isDigit() && text[p + 1].isDigit();
            // A full stop run into the letters or digits on both sides is an address's or a
            // version's (zhang.min@, v2.3.1): blur may set it higher than it stands.
            const bool inWord = read == U'.' && isLatinAt(text, p - 1) && isLatinAt(text, p + 1);
            if (read <= 0xFFFF &&
                (misread.contains(QChar(static_cast<char16_t>(read))) || ellipsis || plus) &&
                (alone || !QChar::isLetterOrNumber(read)) && !hyphen && !comma && !enumeration &&
                !time && !inWord) {
                text[positions[*at]] = drawn;
                reading.symbols[*at].character = drawn.unicode();
                // The mark read twice, as 。 and ‧ side by side in its box, is one mark.
                const QRect& box = reading.symbols[*at].box;
                for (const size_t other : {*at + 1, *at - 1}) {
                    if (other >= reading.symbols.size() || positions[other] < 0) {
                        continue;
                    }
                    const ReadSymbol& twin = reading.symbols[other];
                    if (twin.character <= 0xFFFF &&
                        stops.contains(QChar(static_cast<char16_t>(twin.character))) &&
                        twin.box.left() >= box.left() - 1 && twin.box.right() <= box.right() + 1) {
                        qsizetype from = positions[other];
                        qsizetype count = 1;
                        // With the space the models set between the two.
                        if (other > *at && from > 0 && text[from - 1].isSpace()) {
                            --from;
                            ++count;
                        } else if (other < *at && from + 1 < text.size() &&
                                   text[from + 1].isSpace()) {
                            ++count;
                        }
                        text.remove(from, count);
                        reading.symbols.erase(reading.symbols.begin() +
                                              static_cast<std::ptrdiff_t>(other));
                        break;
                    }
                }
            }
            continue;
        }
        // Nothing was read there: the mark goes before the first symbol to its right.
        qsizetype insertAt = text.size();
        for (size_t i = 0; i < reading.symbols.size(); ++i) {
            if (positions[i] >= 0 && reading.symbols[i].box.center().x() > x) {
                insertAt = positions[i];
                break;
            }
        }
        if (first) {
            text.insert(0, QStringLiteral("\u2022 "));
        } else if (insertAt > 0 && insertAt < text.size()) {
            while (insertAt > 0 && text[insertAt - 1].isSpace()) {
                --insertAt;
            }
            text.insert(insertAt, QStringLiteral(" \u00B7"));
        } else {
            continue;
        }
        reading.symbols.push_back({drawn.unicode(), QRect(qRound(x), 0, 1, 1)});
    }
    // No comma stands next to a separator: one there is what the models read for the dot, set
    // off it (·，08:50).
    const std::vector<qsizetype> positions = symbolPositions(reading);
    for (size_t i = reading.symbols.size(); i-- > 0;) {
        const qsizetype p = positions[i];
        if (p < 0 || (text[p] != QLatin1Char(',') && text[p] != QChar(0xFF0C))) {
            continue;
        }
        qsizetype before = p;
        while (before > 0 && text[before - 1].isSpace()) {
            --before;
        }
        qsizetype after = p + 1;
        while (after < text.size() && text[after].isSpace()) {
            ++after;
        }
        if ((before > 0 && text[before - 1] == QChar(0x00B7)) ||
            (after < text.size() && text[after] == QChar(0x00B7))) {
            text.remove(p, 1);
            reading.symbols.erase(reading.symbols.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// The first and last rows of `crop` (dark ink on white) that hold ink between columns `left` and
// `right`: where a glyph's strokes reach, whatever box a model gave it.
std::optional<std::pair<int, int>> inkRows(const QImage& crop, int left, int right) {
    left = std::max(0, left);
    right = std::min(crop.width() - 1, right);
    std::optional<std::pair<int, int>> rows;
    for (int y = 0; y < crop.height(); ++y) {
        const uchar* row = crop.constScanLine(y);
        if (std::any_of(row + left, row + right + 1, [](uchar v) { return v < 128; })) {
            rows = {rows ? rows->first : y, y};
        }
    }
    return rows;
}

// A dash drawn after a word or a time reads as 一, which is as long. The dash sits lower, below
// kDashMiddle. A 一 after something other than an ideograph or an opening bracket (a list's
// （一）), drawn alone that low, is the dash. Both are measured by their ink: the models' boxes
// often reach from the line's top to its bottom.
void keepDrawnDashes(Reading& reading, const PageLine& line) {
    if (line.crop.format() != QImage::Format_Grayscale8) {
        return;
    }
    std::vector<int> tops, bottoms;
    for (const ReadSymbol& s : reading.symbols) {
        if (QChar::script(s.character) == QChar::Script_Han && s.character != U'\u4E00') {
            if (const auto rows = inkRows(line.crop, s.box.left(), s.box.right())) {
                tops.push_back(rows->first);
                bottoms.push_back(rows->second);
            }
        }
    }
    if (tops.size() < 2) {
        return;
    }
    const double top = medianOf(tops);
    const double height = std::max(1, medianOf(bottoms) - medianOf(tops) + 1);
    QString& text = reading.text.string;
    std::vector<qsizetype> positions = symbolPositions(reading);
    for (size_t i = 0; i < reading.symbols.size(); ++i) {
        ReadSymbol& symbol = reading.symbols[i];
        qsizetype before = positions[i] - 1;
        while (before >= 0 && text[before].isSpace()) {
            --before;
        }
        if (symbol.character != U'\u4E00' || before < 0 || isWide(text[before]) ||
            text[before] == QLatin1Char('(')) {
            continue;
        }
        // The columns of the box that hold a thin stroke alone: the box may reach into the glyphs
        // beside it. They must add up to a third of an em at least; ink as tall as a glyph in all
        // of them is more than a stroke.
        std::vector<double> middles;
        for (int x = symbol.box.left(); x <= symbol.box.right(); ++x) {
            const auto rows = inkRows(line.crop, x, x);
            if (rows && rows->second - rows->first + 1 <= height * 0.3) {
                middles.push_back((rows->first + rows->second + 1) / 2.0);
            }
        }
        if (middles.size() < height / 3 || (medianOf(middles) - top) / height < kDashMiddle) {
            continue;
        }
        symbol.character = U'\u2014';
        const qsizetype at = positions[i];
        text[at] = QChar(0x2014);
        // Spaced on one side, spaced on both, as withDashes sets it.
        if (at + 1 < text.size() && text[at + 1] == QLatin1Char(' ') &&
            text[at - 1] != QLatin1Char(' ')) {
            text.insert(at, QLatin1Char(' '));
            for (qsizetype& p : positions) {
                p += p >= at ? 1 : 0;
            }
        }
    }
}

// A colon between two digits read as a hyphen (18-45 for 18:45): blurred, one of its dots may
// fade to a pale grey, and what is left looks like a hyphen. Down the mark's darkest column, the
// colon shows as two dark runs, one over the other; a hyphen is one.
void keepTimeColons(Reading& reading, const PageLine& line) {
    if (line.crop.format() != QImage::Format_Grayscale8) {
        return;
    }
    const QImage& crop = line.crop;
    QString& text = reading.text.string;
    const std::vector<qsizetype> positions = symbolPositions(reading);
    for (size_t i = 1; i + 1 < reading.symbols.size(); ++i) {
        ReadSymbol& symbol = reading.symbols[i];
        const qsizetype at = positions[i];
        if (symbol.character != U'-' || at <= 0 || at + 1 >= text.size() ||
            !text[at - 1].isDigit() || !text[at + 1].isDigit()) {
            continue;
        }
        // The columns between the digits' boxes.
        const int left = std::max({0, symbol.box.left(), reading.symbols[i - 1].box.right() + 1});
        const int right =
            std::min({crop.width() - 1, symbol.box.right(), reading.symbols[i + 1].box.left() - 1});
        int darkest = 255;
        int column = -1;
        for (int y = 0; y < crop.height(); ++y) {
            const uchar* row = crop.constScanLine(y);
            for (int x = left; x <= right; ++x) {
                if (row[x] < darkest) {
                    darkest = row[x];
                    column = x;
                }
            }
        }
        if (column < 0 || darkest >= 128) {
            continue;
        }
        const int threshold = (darkest + 255) / 2;
        int runs = 0;
        bool inRun = false;
        for (int y = 0; y < crop.height(); ++y) {
            const uchar* row = crop.constScanLine(y);
            bool dark = false;
            for (int x = std::max(left, column - 1); x <= std::min(right, column + 1); ++x) {
                dark = dark || row[x] < threshold;
            }
            runs += dark && !inRun;
            inRun = dark;
        }
        if (runs == 2) {
            symbol.character = U':';
            text[at] = QLatin1Char(':');
        }
    }
}

// An underscore between two words' letters (focus_minutes, li_wei@example.com), which the Latin
// model reads as a space or leaves out: a flat stroke at the foot of the line's glyphs, no wider
// than a letter or two, with letters right beside it and none over it (a link's underline runs
// under its letters).
void keepDrawnUnderscores(Reading& reading, const PageLine& line) {
    const TextSegment& segment = line.segment;
    const int em = segment.em;
    const auto band = tallGlyphBand(segment);
    if (!band || reading.symbols.empty()) {
        return;
    }
    const int baseline = band->second;
    QString& text = reading.text.string;
    const auto letter = [](char32_t c) { return c < 0x80 && QChar::isLetterOrNumber(c); };
    for (const Glyph& g : segment.glyphs) {
        // The box holds the stroke's edge, a pixel beyond its ink on every side.
        const QRect& box = g.box;
        const int inkWidth = box.width() - 2;
        const int inkHeight = box.height() - 2;
        if (g.fill || inkHeight > std::max(2, em / 8) || inkWidth * 10 < em * 3 ||
            inkWidth * 10 > em * 13 || box.top() < baseline - 1 ||
            box.top() > baseline + em * 4 / 10) {
            continue;
        }
        bool over = false;
        bool before = false;
        bool after = false;
        for (const Glyph& other : segment.glyphs) {
            const QRect& o = other.box;
            if (&other == &g || other.fill || o.bottom() >= box.top()) {
                continue;
            }
            const int shared = std::min(o.right(), box.right()) - std::max(o.left(), box.left());
            over = over || shared * 3 > inkWidth;
            before = before || (o.right() <= box.left() + inkWidth / 3 &&
                                box.left() - o.right() <= em * 4 / 10);
            after = after || (o.left() >= box.right() - inkWidth / 3 &&
                              o.left() - box.right() <= em * 4 / 10);
        }
        if (over || !before || !after) {
            continue;
        }
        // The space read between two letters nearest to it, unless the models read it there.
        const double middle = (box.center().x() - line.origin.x()) * line.scale;
        const std::vector<qsizetype> positions = symbolPositions(reading);
        std::optional<size_t> space;
        double nearest = em * line.scale * 0.6;
        bool read = false;
        for (size_t i = 0; i < reading.symbols.size(); ++i) {
            const QRect& s = reading.symbols[i].box;
            read = read || (reading.symbols[i].character == U'_' && s.left() <= middle + 1 &&
                            s.right() >= middle - 1);
            if (i + 1 == reading.symbols.size() || positions[i] < 0 ||
                positions[i + 1] <= positions[i] + 1 || !letter(reading.symbols[i].character) ||
                !letter(reading.symbols[i + 1].character) ||
                !text.mid(positions[i] + 1, positions[i + 1] - positions[i] - 1)
                     .trimmed()
                     .isEmpty()) {
                continue;
            }
            const double gap = (s.right() + reading.symbols[i + 1].box.left()) / 2.0;
            if (std::abs(gap - middle) < nearest) {
                nearest = std::abs(gap - middle);
                space = i;
            }
        }
        if (read || !space) {
            continue;
        }
        const qsizetype from = positions[*space] + 1;
        text.replace(from, positions[*space + 1] - from, QLatin1Char('_'));
        reading.symbols.insert(reading.symbols.begin() + static_cast<std::ptrdiff_t>(*space + 1),
                               ReadSymbol{U'_', inCrop(line, box)});
    }
}

// Characters the models read for a look-alike with full confidence, in context or alone: the
// drawn shape decides between them, and the look-alike must match clearly better to win.
constexpr double kLookAlikeMargin = 0.08;
// The same for look-alikes that differ only inside the same frame (see keepLookAlikes). Drawn,
// 間 at 36 pixels and 過 at 14 matched theirs up to 0.095 better than themselves; misread,
// the glyph matches the look-alike by 0.12 to 0.3.
constexpr double kEnclosedLookAlikeMargin = 0.12;

// An @ before a name read as a ring alone (OAlice): the glyph decides between the two.
void keepAtsReadAsRings(Reading& reading, const PageLine& line, std::optional<LineGlyphs>& glyphs) {
    const GlyphFont font{QStringLiteral("Noto Sans"), QStringLiteral("en")};
    const std::vector<qsizetype> positions = symbolPositions(reading);
    QString& text = reading.text.string;
    for (size_t i = 0; i + 1 < reading.symbols.size(); ++i) {
        const char32_t c = reading.symbols[i].character;
        if ((c != U'O' && c != U'o' && c != U'0') || positions[i] < 0 ||
            positions[i + 1] != positions[i] + 1 ||
            (positions[i] > 0 && !text[positions[i] - 1].isSpace()) ||
            !QChar::isUpper(reading.symbols[i + 1].character)) {
            continue;
        }
        if (!glyphs) {
            glyphs.emplace(line.crop, QPoint(0, 0), line.scale, line.icons);
        }
        const QRect& box = reading.symbols[i].box;
        const auto asRing = glyphs->matchBetween(font, c, box.left(), box.right());
        const auto asAt = glyphs->matchBetween(font, U'@', box.left(), box.right());
        if (asRing && asAt && *asAt >= *asRing + kLookAlikeMargin) {
            reading.symbols[i].character = U'@';
            text[positions[i]] = QLatin1Char('@');
        }
    }
}

// Whether column `x` of a line's crop holds no ink between rows `top` and `bottom`.
bool inkFreeColumn(const QImage& crop, int x, int top, int bottom) {
    for (int y = std::max(0, top); y <= std::min(crop.height() - 1, bottom); ++y) {
        if (qGray(crop.pixel(x, y)) < 128) {
            return false;
        }
    }
    return true;
}

// An @ before a name that the models fold into the name's capital (@Alice read as Alice): the
// capital's box holds both. The ink from its left up to the first empty column at least half an
// em in must plainly be an @.
void keepAtsFoldedIntoCapitals(Reading& reading, const PageLine& line,
                               std::optional<LineGlyphs>& glyphs) {
    const GlyphFont font{QStringLiteral("Noto Sans"), QStringLiteral("en")};
    const double em = line.segment.em * line.scale;
    QString& text = reading.text.string;
    const std::vector<qsizetype> positions = symbolPositions(reading);
    for (size_t i = reading.symbols.size(); i-- > 1;) {
        const size_t at = i - 1;
        QRect& box = reading.symbols[at].box;
        if (!QChar::isUpper(reading.symbols[at].character) ||
            !QChar::isLower(reading.symbols[i].character) || positions[at] < 0 ||
            positions[i] != positions[at] + 1 ||
            (positions[at] > 0 && !text[positions[at] - 1].isSpace() &&
             !isWide(text[positions[at] - 1])) ||
            box.width() < em) {
            continue;
        }
        const auto empty = [&](int x) {
            return inkFreeColumn(line.crop, x, box.top(), box.bottom());
        };
        int gap = -1;
        for (int x = box.left() + qRound(em / 2); x < std::min(box.right(), line.crop.width());
             ++x) {
            if (empty(x)) {
                gap = x;
                break;
            }
        }
        if (gap < 0) {
            continue;
        }
        if (!glyphs) {
            glyphs.emplace(line.crop, QPoint(0, 0), line.scale, line.icons);
        }
        const auto match = glyphs->matchBetween(font, U'@', box.left(), gap - 1);
        if (!match || *match < kDroppedSignMatch) {
            continue;
        }
        const QRect sign(QPoint(box.left(), box.top()), QPoint(gap - 1, box.bottom()));
        box.setLeft(gap);
        text.insert(positions[at], QLatin1Char('@'));
        reading.symbols.insert(reading.symbols.begin() + static_cast<std::ptrdiff_t>(at),
                               ReadSymbol{U'@', sign});
    }
}

// A comma or a semicolon between two ideographs that this reading passed over, or read as an
// ideograph of its own, where the other reading has it between the same two and a small glyph of
// its own stands there.
void keepMarksTheOtherRead(Reading& reading, const Reading& other, const PageLine& line) {
    const auto aligned = alignedHan(reading.symbols, other.symbols);
    const std::vector<qsizetype> positions = symbolPositions(reading);
    const double em = line.segment.em;
    // The small glyphs standing where `box` is: one for a comma, a dot over a comma for a
    // semicolon.
    const auto smallGlyphsAt = [&](const QRect& box) {
        return std::count_if(
            line.segment.glyphs.begin(), line.segment.glyphs.end(), [&](const Glyph& glyph) {
                const double centre = (glyph.box.center().x() - line.origin.x()) * line.scale;
                return glyph.box.height() <= kMarkSize * em &&
                       glyph.box.width() <= kMarkSize * em &&
                       centre >= box.left() - 0.25 * em * line.scale &&
                       centre <= box.right() + 0.25 * em * line.scale;
            });
    };
    static const QString marks = QStringLiteral(",;\uFF0C\uFF1B");
    struct Insertion {
        qsizetype at;
        size_t symbol;
        ReadSymbol mark;
    };
    std::vector<Insertion> insertions;
    for (size_t i = 0; i + 1 < reading.symbols.size(); ++i) {
        if (!aligned[i] || !aligned[i + 1] || *aligned[i + 1] != *aligned[i] + 2 ||
            positions[i] < 0 || positions[i + 1] < 0) {
            continue;
        }
        const ReadSymbol& between = other.symbols[*aligned[i] + 1];
        if (between.character > 0xFFFF ||
            !marks.contains(QChar(static_cast<char16_t>(between.character)))) {
            continue;
        }
        const auto glyphs = smallGlyphsAt(between.box);
        // Between the two ideographs here too: where the readings' ideographs, differing in
        // script, line up a place off, the other's mark stands elsewhere.
        const double centre = QRectF(between.box).center().x();
        const double reach = 0.1 * em * line.scale;
        if (glyphs == 0 || centre < QRectF(reading.symbols[i].box).center().x() - reach ||
            centre > QRectF(reading.symbols[i + 1].box).center().x() + reach) {
            continue;
        }
        const char32_t mark = glyphs >= 2 ? U'\uFF1B' : U'\uFF0C';
        insertions.push_back({positions[i + 1], i + 1, {mark, between.box}});
    }
    for (auto it = insertions.rbegin(); it != insertions.rend(); ++it) {
        reading.text.string.insert(it->at, QChar(static_cast<char16_t>(it->mark.character)));
        reading.symbols.insert(reading.symbols.begin() + static_cast<std::ptrdiff_t>(it->symbol),
                               it->mark);
    }
}

// How much taller than the small letters after it a word's first letter is drawn, at least, to
// be a capital. Capitals stand about a third taller than small letters in the faces screens use
// (1.29 to 1.36 measured in 13 to 19 px type); a round small letter rises a pixel or two above
// flat ones in small type (the o of overview, 1.18).
constexpr double kCapitalHeight = 1.25;

// A word's first letter read small where its ink stands as tall as a capital, well above the
// small letters after it: beside an icon or ideographs taller than the type, the models take a
// capital for the small letter of the same shape (Submit expense report as submit..., 下載完成
// Sprint as sprint). Only letters whose capital is the small letter drawn larger (c o s v w x z)
// are measured. The models' boxes overlap and lie a little off, so the ink says where the letter
// is: the word's first run of inked columns. Its top is set against the top of the rest of the
// word in the median column, where small letters outnumber those that rise above them.
void keepCapitalsDrawnTall(Reading& reading, const PageLine& line) {
    static const QString sameShape = QStringLiteral("cosvwxz");
    const std::vector<qsizetype> positions = symbolPositions(reading);
    const std::vector<ReadSymbol>& symbols = reading.symbols;
    const QString& text = reading.text.string;
    const auto letterAt = [&](size_t i) {
        return i < symbols.size() && positions[i] >= 0 && symbols[i].character < 0x80 &&
               QChar::isLetter(symbols[i].character);
    };
    const auto afterSpace = [&](size_t i) {
        return positions[i] > 0 && text[positions[i] - 1].isSpace();
    };
    // A word starts the line, or follows a space or an ideograph: not a dot or an @ (m.chen,
    // team@company), after which no capital is written.
    const auto startsWord = [&](size_t i) {
        return i == 0 || afterSpace(i) ||
               (i > 0 && QChar::script(symbols[i - 1].character) == QChar::Script_Han);
    };
    for (size_t i = 0; i < symbols.size(); ++i) {
        if (!letterAt(i) || !sameShape.contains(QChar(symbols[i].character)) || !startsWord(i)) {
            continue;
        }
        size_t end = i + 1;
        while (letterAt(end) && !afterSpace(end)) {
            ++end;
        }
        if (end - i < 3) {
            continue;
        }
        const int from =
            std::max(0, i > 0 ? std::max(symbols[i].box.left(), symbols[i - 1].box.right() + 1)
                              : symbols[i].box.left());
        const int to = std::min(line.crop.width() - 1, symbols[end - 1].box.right());
        // The first letter's top is looked for from a quarter into its box, since the glyph
        // before may reach past its own box's edge. Its run ends with its box, or where the next
        // box starts if that leaves half of it: the letters of small type touch (st, ch), and the
        // next one may rise higher.
        const QRect& own = symbols[i].box;
        const int ownStart = own.left() + own.width() / 4;
        int ownEnd = own.right();
        if (symbols[i + 1].box.left() - 1 >= own.left() + own.width() / 2) {
            ownEnd = std::min(ownEnd, symbols[i + 1].box.left() - 1);
        }
        // Each inked column's top and bottom, the first letter's columns apart.
        std::vector<int> tops, bottoms;
        int ownTop = line.crop.height();
        bool inFirst = true;
        bool started = false;
        for (int x = from; x <= to; ++x) {
            const auto rows = inkRows(line.crop, x, x);
            if (!rows) {
                inFirst = inFirst && !started;
                continue;
            }
            started = true;
            inFirst = inFirst && x <= ownEnd;
            if (inFirst) {
                if (x >= ownStart) {
                    ownTop = std::min(ownTop, rows->first);
                }
            } else {
                tops.push_back(rows->first);
            }
            bottoms.push_back(rows->second);
        }
        if (tops.size() < 4 || ownTop >= line.crop.height()) {
            continue;
        }
        const int baseline = medianOf(bottoms);
        const int small = baseline - medianOf(tops) + 1;
        if (small < 2 || baseline - ownTop + 1 < kCapitalHeight * small) {
            continue;
        }
        const char32_t capital = QChar::toUpper(symbols[i].character);
        reading.symbols[i].character = capital;
        reading.text.string[positions[i]] = QChar(static_cast<char16_t>(capital));
    }
}

// A short Latin word read as one ideograph (AI 学习计划 as 全学习计划). Where this reading has an
// ideograph that none of the other reading's lines up with, and the other reading has a whole
// word of two or more letters across its place, the first a capital, the word stands.
void keepCapitalsTheOtherRead(Reading& reading, const Reading& other) {
    const auto aligned = alignedHan(reading.symbols, other.symbols);
    const std::vector<qsizetype> positions = symbolPositions(reading);
    const std::vector<qsizetype> theirs = symbolPositions(other);
    const auto overlap = [](const QRect& a, const QRect& b) {
        return std::min(a.right(), b.right()) - std::max(a.left(), b.left()) + 1;
    };
    QString& text = reading.text.string;
    for (size_t i = reading.symbols.size(); i-- > 0;) {
        const QRect box = reading.symbols[i].box;
        if (aligned[i] || positions[i] < 0 || !isHanAt(text, positions[i])) {
            continue;
        }
        std::vector<size_t> across;
        QRect word;
        for (size_t j = 0; j < other.symbols.size(); ++j) {
            const QRect& b = other.symbols[j].box;
            if (theirs[j] >= 0 && 2 * overlap(b, box) >= b.width()) {
                across.push_back(j);
                word |= b;
            }
        }
        const auto capital = [&](size_t j) {
            return other.symbols[j].character >= U'A' && other.symbols[j].character <= U'Z';
        };
        if (across.size() < 2 || !capital(across.front()) ||
            std::any_of(across.begin(), across.end(), [&](size_t j) {
                return other.symbols[j].character > 0x7F ||
                       !QChar::isLetter(other.symbols[j].character);
            })) {
            continue;
        }
        const qsizetype from = theirs[across.front()];
        const qsizetype to = theirs[across.back()];
        // One whole word, which the ideograph's box spans most of.
        if (to - from + 1 != static_cast<qsizetype>(across.size()) ||
            isLatinAt(other.text.string, from - 1) || isLatinAt(other.text.string, to + 1) ||
            4 * overlap(word, box) < 3 * word.width()) {
            continue;
        }
        const qsizetype at = positions[i];
        QString replacement = other.text.string.mid(from, to - from + 1);
        if (at + 1 < text.size() && isHanAt(text, at + 1)) {
            replacement += QLatin1Char(' ');
        }
        if (at > 0 && isHanAt(text, at - 1)) {
            replacement.prepend(QLatin1Char(' '));
        }
        text.replace(at, 1, replacement);
        std::vector<ReadSymbol> letters;
        for (const size_t j : across) {
            letters.push_back({other.symbols[j].character, other.symbols[j].box});
        }
        const auto where = reading.symbols.begin() + static_cast<std::ptrdiff_t>(i);
        reading.symbols.insert(reading.symbols.erase(where), letters.begin(), letters.end());
    }
}

// The Simplified model reads the corner brackets around a quotation as the Latin signs they look
// like ([ for 「, and ], J, 1 or | for 」); the Traditional model reads them as drawn. Where the
// other reading has a corner bracket in the same place, beside an ideograph, it stands. Where
// this reading lost the closing one after its last ideograph, and the other read it there (as
// drawn or as its look-alike), it is added.
void keepCornerBrackets(Reading& reading, const Reading& other) {
    static const QString lookAlikes = QStringLiteral("[]()|1lIJ");
    const auto opening = [](char32_t c) { return c == U'\u300C' || c == U'\u300E'; };
    const auto closing = [](char32_t c) { return c == U'\u300D' || c == U'\u300F'; };
    const auto isHanSymbol = [&](size_t j) {
        return j < reading.symbols.size() &&
               QChar::script(reading.symbols[j].character) == QChar::Script_Han;
    };
    const std::vector<qsizetype> positions = symbolPositions(reading);
    QString& text = reading.text.string;
    bool open = false;
    for (size_t i = 0; i < reading.symbols.size(); ++i) {
        ReadSymbol& symbol = reading.symbols[i];
        // A square bracket before an ideograph opens as well: both models may read the corner
        // bracket so, and the closing one the other reads says which it is.
        open = (open || opening(symbol.character) ||
                (symbol.character == U'[' && isHanSymbol(i + 1))) &&
               !closing(symbol.character) && symbol.character != U']';
        if (positions[i] < 0 || symbol.character > 0x7F ||
            !lookAlikes.contains(QChar(static_cast<char16_t>(symbol.character)))) {
            continue;
        }
        const int centre = symbol.box.center().x();
        const auto corner =
            std::find_if(other.symbols.begin(), other.symbols.end(), [&](const ReadSymbol& o) {
                return (opening(o.character) || closing(o.character)) &&
                       std::abs(o.box.center().x() - centre) * 2 <=
                           std::max(o.box.width(), symbol.box.width());
            });
        if (corner == other.symbols.end() ||
            !(opening(corner->character) ? isHanSymbol(i + 1) : i > 0 && isHanSymbol(i - 1))) {
            continue;
        }
        symbol.character = corner->character;
        text[positions[i]] = QChar(static_cast<char16_t>(corner->character));
        open = opening(corner->character);
    }
    if (!open || reading.symbols.empty() || !isHanSymbol(reading.symbols.size() - 1) ||
        other.symbols.empty() ||
        other.symbols.back().box.center().x() <= reading.symbols.back().box.center().x()) {
        return;
    }
    // The other reading's closing bracket, or its look-alike after an ideograph where that
    // reading opened one: its signs are made Chinese only after this reading's (see
    // rankReadings).
    const size_t last = other.symbols.size() - 1;
    const char32_t c = other.symbols.back().character;
    const bool opened = std::any_of(
        other.symbols.begin(), other.symbols.end() - 1,
        [&](const ReadSymbol& o) { return opening(o.character) || o.character == U'['; });
    const bool lookAlike = c <= 0x7F && c != U'[' && c != U'(' &&
                           lookAlikes.contains(QChar(static_cast<char16_t>(c))) && opened &&
                           last > 0 &&
                           QChar::script(other.symbols[last - 1].character) == QChar::Script_Han;
    if (closing(c) || lookAlike) {
        const char32_t bracket = closing(c) ? c : U'\u300D';
        text = text.trimmed() + QChar(static_cast<char16_t>(bracket));
        reading.symbols.push_back({bracket, other.symbols.back().box});
    }
}

// How much wider than tall the models' box of an @ is at most, for what lies within it to be
// taken for the sign's ring: the sign is about as wide as tall.
constexpr double kAtBoxAspect = 1.4;

// The models read @ now and then as two characters: a letter or a parenthesis for the outer
// ring, then the sign, both in the sign's place. One whose box lies within the box of the @ beside
// it, or a parenthesis whose box covers half the sign's, is that ring; a parenthesis over an O
// before a name ((OAlice) is the whole sign. (A digit inside the box of a % can be the digit
// before it, so % is left be.)
void keepWholeAts(Reading& reading) {
    // The sign's box must be about as wide as the sign is: on a blurred photograph the models' box
    // of an @ may reach over a letter or two beside it (the n of min@ in a box three ems wide),
    // which lies within it and is no ring.
    const auto within = [](const QRect& part, const QRect& whole) {
        return whole.width() > part.width() && whole.width() <= kAtBoxAspect * whole.height() &&
               part.left() >= whole.left() - 1 && part.right() <= whole.right() + 1;
    };
    // After the sign, a ring is about as wide as the sign: the models' box of an @ reaches into
    // the letter after it now and then (the e of @example).
    const auto ringAfter = [](const QRect& part, const QRect& sign) {
        return part.width() * 2 >= sign.width();
    };
    // Boxes of one drawn glyph split in two overlap by half the narrower; neighbours barely.
    const auto halfCovers = [](const QRect& a, const QRect& b) {
        const int overlap = std::min(a.right(), b.right()) - std::max(a.left(), b.left()) + 1;
        return overlap * 2 >= std::min(a.width(), b.width());
    };
    const auto ringLetter = [](char32_t c) { return c == U'O' || c == U'o' || c == U'0'; };
    const std::vector<qsizetype> positions = symbolPositions(reading);
    const auto at = [&](size_t j, auto wanted) {
        return j < reading.symbols.size() && positions[j] >= 0 &&
               wanted(reading.symbols[j].character);
    };
    std::vector<size_t> rings;
    for (size_t i = 0; i < reading.symbols.size(); ++i) {
        const char32_t c = reading.symbols[i].character;
        if (positions[i] < 0 || c > 0x7F || !(QChar::isLetter(c) || c == U'(' || c == U'[')) {
            continue;
        }
        const QRect& box = reading.symbols[i].box;
        for (const size_t j : {i - 1, i + 1}) {
            if (at(j, [](char32_t d) { return d == U'@'; }) &&
                ((within(box, reading.symbols[j].box) &&
                  (j == i + 1 || ringAfter(box, reading.symbols[j].box))) ||
                 (j == i + 1 && c == U'(' && halfCovers(box, reading.symbols[j].box)))) {
                rings.push_back(i);
                break;
            }
        }
        if (c == U'(' && at(i + 1, ringLetter) &&
            at(i + 2, [](char32_t d) { return QChar::isLetter(d); }) &&
            halfCovers(box, reading.symbols[i + 1].box)) {
            reading.symbols[i + 1].character = U'@';
            reading.text.string[positions[i + 1]] = QLatin1Char('@');
            rings.push_back(i);
        }
    }
    for (auto r = rings.rbegin(); r != rings.rend(); ++r) {
        reading.text.string.remove(positions[*r], 1);
        reading.symbols.erase(reading.symbols.begin() + static_cast<std::ptrdiff_t>(*r));
    }
}

// A semicolon read as a comma: its dot is small, and the models lose it. A comma-shaped mark on
// the baseline with a dot above it, halfway up the line and apart from it, is a semicolon.
void keepSemicolons(Reading& reading, const PageLine& line) {
    const TextSegment& segment = line.segment;
    const int em = segment.em;
    const auto band = tallGlyphBand(segment);
    if (!band || reading.symbols.empty()) {
        return;
    }
    const double top = band->first;
    const double height = std::max(1, band->second - band->first);
    const auto toCrop = [&](QPointF p) { return (p - QPointF(line.origin)) * line.scale; };
    const std::vector<qsizetype> positions = symbolPositions(reading);
    QString& text = reading.text.string;
    for (const Glyph& g : segment.glyphs) {
        // The box holds the mark's edge, a pixel beyond its ink on every side.
        const int inkWidth = g.box.width() - 2;
        const int inkHeight = g.box.height() - 2;
        if (inkWidth > em * 35 / 100 || inkHeight > em * 6 / 10 || inkHeight < inkWidth ||
            (g.box.center().y() - top) / height < 0.7) {
            continue;
        }
        const QPointF to = toCrop(QPointF(g.box.right(), g.box.top()));
        const double dotEm = em * line.scale;
        // The dot: the dark pixels in the mark's columns, from `down` of the way down the line to
        // just above the mark, and where its middle lies; nothing unless they are a dot apart.
        // `inside`: clear of the first and last of those columns, where a stroke of the glyph
        // beside the mark reaches in (a Song face's serifs).
        const auto dotFrom = [&](double down, bool inside) -> std::optional<double> {
            const QPointF from = toCrop(QPointF(g.box.left() + 1, top + height * down));
            QRect dot;
            for (int y = qCeil(from.y()); y < qFloor(to.y()); ++y) {
                for (int x = qCeil(from.x()); x < qFloor(to.x()); ++x) {
                    if (line.crop.rect().contains(x, y) && qGray(line.crop.pixel(x, y)) < 128) {
                        dot = dot.united(QRect(x, y, 1, 1));
                    }
                }
            }
            if (dot.isEmpty() || dot.width() > dotEm * 0.35 || dot.height() > dotEm * 0.35 ||
                dot.bottom() + 1 >= qFloor(to.y()) ||
                (inside && (dot.left() <= qCeil(from.x()) || dot.right() + 1 >= qFloor(to.x())))) {
                return std::nullopt;
            }
            return (dot.center().y() / line.scale + line.origin.y() - top) / height;
        };
        // Halfway up the line, below the tops of Latin letters beside the mark (the hook of the f
        // after a comma). A full-width semicolon in a Traditional face sets its dot higher, a
        // fifth of the way down: after an ideograph, nothing but the dot stands in its columns.
        bool afterIdeograph = false;
        std::optional<double> middle = dotFrom(0.25, false);
        if (!middle || *middle < 0.3 || *middle > 0.7) {
            middle = dotFrom(0, true);
            afterIdeograph = true;
            if (!middle || *middle < 0.1 || *middle > 0.7) {
                continue;
            }
        }
        const double x = toCrop(QPointF(g.box.center())).x();
        const std::optional<size_t> at = nearestSymbol(
            reading, positions, x, dotEm, [](char32_t c) { return c == U',' || c == U'\uFF0C'; });
        if (at &&
            (!afterIdeograph ||
             (*at > 0 && QChar::script(reading.symbols[*at - 1].character) == QChar::Script_Han))) {
            const char32_t semicolon = reading.symbols[*at].character == U',' ? U';' : U'\uFF1B';
            reading.symbols[*at].character = semicolon;
            text[positions[*at]] = QChar(static_cast<char16_t>(semicolon));
        }
    }
}

// How far down the line's tall glyphs the middle of a full stop lies at least.
constexpr double kFullStopLow = 0.7;

// How far down the line's tall glyphs the middle of a full stop in a Traditional face lies at
// least: the faces set it in the middle of its square.
constexpr double kCentredFullStopLow = 0.3;

// How wide a full stop's ink is at least, in ems: a middle dot is narrower.
constexpr double kFullStopWidth = 0.25;

// The last piece of ink on a line's band in its crop (dark on white), in page pixels, when it
// stands apart from all the others, of those whose middle is left of the crop column `before`:
// on a photograph blur runs a full stop and the ideograph before it into one glyph, where the
// crop's darker ink still shows them apart (心。).
std::optional<QRect> lastInkPiece(const PageLine& line, std::pair<int, int> band, double before) {
    const PixPtr gray = toPix(line.crop);
    const PixPtr ink(gray ? pixThresholdToBinary(gray.get(), 128) : nullptr);
    if (!ink) {
        return std::nullopt;
    }
    BOXA* boxes = pixConnCompBB(ink.get(), 8);
    if (!boxes) {
        return std::nullopt;
    }
    std::vector<QRect> pieces;
    for (l_int32 i = 0; i < boxaGetCount(boxes); ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        if (boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h) == 0) {
            pieces.emplace_back(x, y, w, h);
        }
    }
    boxaDestroy(&boxes);
    // What lies on the line's band: not a remnant of a bubble's edge above or below it.
    const double reach = line.segment.em * 0.25;
    const double top = (band.first - reach - line.origin.y()) * line.scale;
    const double bottom = (band.second + reach - line.origin.y()) * line.scale;
    std::erase_if(pieces, [&](const QRect& p) {
        const double middle = p.top() + p.height() / 2.0;
        return middle < top || middle > bottom || p.left() + p.width() / 2.0 >= before;
    });
    if (pieces.size() < 2) {
        return std::nullopt;
    }
    const auto last =
        std::max_element(pieces.begin(), pieces.end(),
                         [](const QRect& a, const QRect& b) { return a.right() < b.right(); });
    if (std::any_of(pieces.begin(), pieces.end(), [&](const QRect& p) {
            return &p != &*last && (p.intersects(*last) || p.left() > last->center().x());
        })) {
        return std::nullopt;
    }
    const QRectF page(line.origin.x() + last->left() / line.scale,
                      line.origin.y() + last->top() / line.scale, last->width() / line.scale,
                      last->height() / line.scale);
    return page.toAlignedRect();
}

// A small round mark on the baseline, standing apart after the line's last ideograph, is its
// full stop, whatever a model read it as (| or : on a blurred photograph), and also where it read
// nothing there; in a Traditional reading, also one in the middle of the line. A comma reaches
// below the baseline and is taller than wide, and is left be. On a photograph the mark may be
// part of the last glyph, and is looked for in the crop's ink.
void keepFinalFullStop(Reading& reading, const PageLine& line, bool traditional) {
    const TextSegment& segment = line.segment;
    const auto band = tallGlyphBand(segment);
    if (!band || segment.glyphs.empty()) {
        return;
    }
    const int em = segment.em;
    const auto isMark = [&](const QRect& ink) {
        const auto [top, bottom] = *band;
        const double relative =
            (ink.center().y() - top) / std::max(1.0, static_cast<double>(bottom - top));
        const bool low = relative >= kFullStopLow;
        const bool centred =
            traditional && relative >= kCentredFullStopLow && ink.width() >= kFullStopWidth * em;
        return ink.width() <= em * 45 / 100 && ink.height() <= em * 45 / 100 &&
               ink.width() * 3 >= ink.height() * 2 && ink.height() * 3 >= ink.width() * 2 &&
               (low || centred);
    };
    // The mark is looked for among the line's glyphs but those of an icon after its last word
    // that the reading leaves out: an emoji after a message, which a model read as the full stop
    // before it, went with what was read of it.
    const int readTo = reading.symbols.empty() ? 0 : reading.symbols.back().box.right();
    std::optional<std::pair<int, int>> leftOut;  // crop columns
    for (const auto& icon : line.icons) {
        if (icon.first > readTo && (!leftOut || icon.first < leftOut->first)) {
            leftOut = icon;
        }
    }
    std::vector<const Glyph*> glyphs;
    for (const Glyph& glyph : segment.glyphs) {
        const double middle = (glyph.box.center().x() - line.origin.x()) * line.scale;
        if (!leftOut || middle < leftOut->first || middle > leftOut->second) {
            glyphs.push_back(&glyph);
        }
    }
    if (glyphs.empty()) {
        return;
    }
    const Glyph* last = *std::max_element(
        glyphs.begin(), glyphs.end(),
        [](const Glyph* a, const Glyph* b) { return a->box.right() < b->box.right(); });
    // Each box holds a pixel of edge beyond the ink on every side.
    QRect box = last->box.adjusted(1, 1, -1, -1);
    const bool apart =
        glyphs.size() >= 2 && std::none_of(glyphs.begin(), glyphs.end(), [&](const Glyph* g) {
            return g != last && g->box.right() - 1 >= box.left();
        });
    if (!apart || !isMark(box)) {
        // Or in the crop's ink, before the icon left out: a small line's glyphs run together.
        const std::optional<QRect> piece =
            line.photographed || glyphs.size() < segment.glyphs.size()
                ? lastInkPiece(line, *band, leftOut ? leftOut->first : line.crop.width())
                : std::nullopt;
        if (!piece || piece->width() < kFullStopWidth * em || !isMark(*piece)) {
            return;
        }
        box = *piece;
    }
    QString& text = reading.text.string;
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace()) {
        --end;
    }
    static const QString misread = QStringLiteral("|:\uFF1A;\uFF1B.'\"");
    // Read as a comma only where the mark is as round as a full stop: a comma's tail makes it
    // taller than wide, blurred or not.
    static const QString commas = QStringLiteral(",\uFF0C");
    const bool round = box.width() * 6 >= box.height() * 5;
    const QChar stop(0x3002);
    if (end >= 1 && isHanAt(text, end - 1)) {
        text.insert(end, stop);
        reading.symbols.push_back({U'\u3002', inCrop(line, box)});
    } else if (end >= 2 &&
               (misread.contains(text[end - 1]) || (round && commas.contains(text[end - 1]))) &&
               isHanAt(text, end - 2)) {
        if (!reading.symbols.empty() &&
            reading.symbols.back().character == text[end - 1].unicode()) {
            reading.symbols.back().character = U'\u3002';
        }
        text[end - 1] = stop;
    }
}

// A comma or a quote mark read where the picture shows a mark on the baseline between
// ideographs is the full-width comma: blurred, the two look alike.
void keepLowCommas(Reading& reading) {
    QString& text = reading.text.string;
    double bandTop = 1e9, bandBottom = -1e9;
    for (const ReadSymbol& s : reading.symbols) {
        if (QChar::script(s.character) == QChar::Script_Han) {
            bandTop = std::min<double>(bandTop, s.box.top());
            bandBottom = std::max<double>(bandBottom, s.box.bottom());
        }
    }
    if (bandBottom < bandTop) {
        return;
    }
    static const QString marks = QStringLiteral("\u201C\u201D\u2018\u2019\"',");
    qsizetype from = 0;
    for (const ReadSymbol& s : reading.symbols) {
        const qsizetype at = text.indexOf(QChar(s.character), from);
        if (at < 0) {
            continue;
        }
        from = at + 1;
        if (!marks.contains(QChar(s.character)) || at == 0 || at + 1 >= text.size() ||
            !isHanAt(text, at - 1) || !isHanAt(text, at + 1)) {
            continue;
        }
        const double relative =
            (s.box.center().y() - bandTop) / std::max(1.0, bandBottom - bandTop);
        if (relative > 0.6) {
            text[at] = QChar(0xFF0C);
        }
    }
}

// A temperature's degree sign, small and high, read as a quotation mark, an asterisk or a small
// o (23"C, 23*C, 23oC): between a number and the C or F of a scale no other sign stands.
QString withDegreeSigns(const QString& text) {
    static const QRegularExpression degree(QStringLiteral(
        "(?<=\\d) ?[\"'*?o\u00BA\u00B0\u2018\u2019\u201C\u201D] ?(?=[CF](?![A-Za-z]))"));
    QString out = text;
    return out.replace(degree, QStringLiteral("\u00B0"));
}

// A version (v5.16.1) whose full stop blur has made a comma (v5.16,1): no version holds one.
// Only where one of its separators is read as a full stop: v1,2 may be a list.
QString withVersionDots(const QString& text) {
    static const QRegularExpression version(
        QStringLiteral("(?<![A-Za-z0-9])[vV]\\d+(?:[.,]\\d+)+(?![0-9])"));
    QString out = text;
    for (auto m = version.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        if (!found.captured().contains(QLatin1Char('.'))) {
            continue;
        }
        for (qsizetype i = found.capturedStart(); i < found.capturedEnd(); ++i) {
            if (out[i] == QLatin1Char(',')) {
                out[i] = QLatin1Char('.');
            }
        }
    }
    return out;
}

// In a word of capitals, a lower-case l is a capital I: "AI", "I/O", "API". So is a bar right
// after capitals, and an exclamation mark there before an ideograph, which Chinese text writes
// full-width: the Chinese models read the I of "AI" as either (A| 語言與地區, A! 歡迎). And I/O
// read as 1/0 is I/O.
QString withCapitalI(const QString& text) {
    QString out = text;
    const auto capitalAt = [&](qsizetype k) {
        return k >= 0 && k < out.size() && out[k].unicode() <= 0x7F && out[k].isUpper();
    };
    const auto letterAt = [&](qsizetype k) {
        return k >= 0 && k < out.size() && out[k].unicode() <= 0x7F && out[k].isLetter();
    };
    for (qsizetype k = 1; k < out.size(); ++k) {
        if (!capitalAt(k - 1) || letterAt(k + 1)) {
            continue;
        }
        qsizetype next = k + 1;
        while (next < out.size() && out[next].isSpace()) {
            ++next;
        }
        if (out[k] == QLatin1Char('|') ||
            (out[k] == QLatin1Char('!') && next < out.size() && isHanAt(out, next))) {
            out[k] = QLatin1Char('I');
        }
    }
    qsizetype i = 0;
    while (i < out.size()) {
        if (!out[i].isLetter() || out[i].unicode() > 0x7F) {
            ++i;
            continue;
        }
        qsizetype end = i;
        int capitals = 0, ells = 0, others = 0;
        while (end < out.size() && ((out[end].isLetter() && out[end].unicode() <= 0x7F) ||
                                    out[end] == QLatin1Char('/'))) {
            if (out[end] == QLatin1Char('l')) {
                ++ells;
            } else if (out[end].isUpper()) {
                ++capitals;
            } else if (out[end] != QLatin1Char('/')) {
                ++others;
            }
            ++end;
        }
        if (ells > 0 && capitals > 0 && others == 0) {
            for (qsizetype k = i; k < end; ++k) {
                if (out[k] == QLatin1Char('l')) {
                    out[k] = QLatin1Char('I');
                }
            }
        }
        i = end;
    }
    // I/O read with digits (1/0, l/O): no fraction or date has a lone zero after its slash.
    static const QRegularExpression inputOutput(
        QStringLiteral("(?<![A-Za-z0-9/])[1lI|]/[0Oo](?![A-Za-z0-9/])"));
    out.replace(inputOutput, QStringLiteral("I/O"));
    return out;
}

// The Chinese models know no word spacing and often run Latin words together ("Offthe"), and
// they take a small letter for its capital where the two differ only in size (V1.2.6 for a
// blurred v1.2.6); where the Latin model read the same characters, its spaces and letters stand.
void preferLatinSpacingAndCase(const EngineSettings& settings, std::vector<Reading>& readings) {
    if (readings.size() < 2 ||
        scriptOf(settings.models[static_cast<qsizetype>(readings.front().model)]) != Script::han) {
        return;
    }
    const auto squeezed = [](QString text) { return text.remove(QLatin1Char(' ')); };
    Reading& first = readings.front();
    const QString letters = squeezed(first.text.string);
    for (auto it = readings.begin() + 1; it != readings.end(); ++it) {
        const QString latin = squeezed(it->text.string);
        if (scriptOf(settings.models[static_cast<qsizetype>(it->model)]) != Script::latin ||
            latin.compare(letters, Qt::CaseInsensitive) != 0) {
            continue;
        }
        first.text.string = it->text.string;
        const auto characters = latin.toUcs4();
        if (static_cast<size_t>(characters.size()) == first.symbols.size()) {
            for (size_t i = 0; i < first.symbols.size(); ++i) {
                first.symbols[i].character = characters[static_cast<qsizetype>(i)];
            }
        }
        return;
    }
}

// A Traditional variant replaces the form read only when it plainly is what is drawn and matches
// far better: small glyphs match rare variants (脩 for 修, 彆 for 別) nearly as well.
constexpr double kVariantMargin = 0.2;

// What the other Chinese model read replaces the character read only when it matches the glyph
// as well as a character matches itself in a similar font: where touching glyphs cannot be told
// apart, every candidate matches poorly and the better of two poor matches says nothing.
constexpr double kOtherReadingMatch = 0.7;
// Where it matches as well as a sharp render of a character matches that character, it needs to
// match only this much better than the character read (快 for 块, 0.90 against 0.74).
constexpr double kPlainOtherReadingMatch = 0.85;
constexpr double kPlainOtherReadingMargin = 0.1;
// Where the character read matches its glyph below kUnlikeMatch, what the other model read needs
// kOtherReadingUnlikeMatch.
constexpr double kUnlikeMatch = 0.3;
constexpr double kOtherReadingUnlikeMatch = 0.3;
// On a line whose ideographs match this well in the median: a sharp render, where a glyph that
// matches poorly plainly is another character.
constexpr double kSharpLineMatch = 0.7;

// A currency sign the models fold into the first digit of an amount set in thousands or with
// cents (¥54,000 read as 54,000, ¥32.00 as 32.00): that digit's box is about twice as wide as the
// amount's other digits, and the ink in its left part is the sign that matches it best.
void keepDroppedSigns(Reading& reading, const PageLine& line, std::optional<LineGlyphs>& glyphs) {
    static const QRegularExpression amount(
        QStringLiteral("(?<![\\d.,#A-Za-z\u00A5$\u20AC\u00A3])"
                       "(?:\\d{1,3}(?:,\\d{3})+|\\d+\\.\\d{2}(?!\\d))"));
    static const char32_t signs[] = {U'\u00A5', U'$', U'\u20AC', U'\u00A3'};
    const GlyphFont font{QStringLiteral("Noto Sans"), QStringLiteral("en")};
    QString& text = reading.text.string;
    std::vector<qsizetype> positions = symbolPositions(reading);
    std::vector<QRegularExpressionMatch> found;
    for (auto it = amount.globalMatch(text); it.hasNext();) {
        found.push_back(it.next());
    }
    // From the last amount back, so that inserting a sign leaves the earlier positions alone.
    for (auto m = found.rbegin(); m != found.rend(); ++m) {
        const auto first = std::find(positions.begin(), positions.end(), m->capturedStart());
        if (first == positions.end()) {
            continue;
        }
        const auto at = static_cast<size_t>(first - positions.begin());
        std::vector<int> widths;
        for (size_t i = at + 1;
             i < reading.symbols.size() && positions[i] >= 0 && positions[i] < m->capturedEnd();
             ++i) {
            if (QChar::isDigit(reading.symbols[i].character)) {
                widths.push_back(reading.symbols[i].box.width());
            }
        }
        QRect& digit = reading.symbols[at].box;
        if (widths.size() < 2 || digit.width() < medianOf(widths) * 8 / 5) {
            continue;
        }
        if (!glyphs) {
            glyphs.emplace(line.crop, QPoint(0, 0), line.scale, line.icons);
        }
        const int right = digit.right() - medianOf(widths);
        std::optional<char32_t> best;
        double bestMatch = kDroppedSignMatch;
        for (const char32_t sign : signs) {
            const auto match = glyphs->matchBetween(font, sign, digit.left(), right);
            if (match && *match >= bestMatch) {
                bestMatch = *match;
                best = sign;
            }
        }
        if (!best) {
            continue;
        }
        const QRect sign(QPoint(digit.left(), digit.top()), QPoint(right, digit.bottom()));
        digit.setLeft(right + 1);
        text.insert(m->capturedStart(), QChar(static_cast<char16_t>(*best)));
        reading.symbols.insert(reading.symbols.begin() + static_cast<std::ptrdiff_t>(at),
                               ReadSymbol{*best, sign});
        positions = symbolPositions(reading);
    }
}

// The yen sign before a price (¥25, ¥9.90): the models read it as a sign or a letter of about its
// shape (#25, *6, Y15). The boxes they give it drift, so the ink is found from the first digit's
// box: the piece across the empty columns left of it. It becomes the sign where the sign matches
// it plainly and better than what was read does (a hash or a capital Y as drawn matches itself
// far better than a yen sign).
void keepYenSignsBeforePrices(Reading& reading, const PageLine& line,
                              std::optional<LineGlyphs>& glyphs) {
    const GlyphFont font{QStringLiteral("Noto Sans"), QStringLiteral("en")};
    const double em = line.segment.em * line.scale;
    QString& text = reading.text.string;
    const std::vector<qsizetype> positions = symbolPositions(reading);
    for (size_t at = 1; at + 1 < reading.symbols.size(); ++at) {
        ReadSymbol& sign = reading.symbols[at];
        const char32_t c = sign.character;
        const bool lookAlike = c == U'#' || c == U'*' || c == U'Y' || c == U'y';
        if (!lookAlike || positions[at] < 0 || positions[at + 1] != positions[at] + 1 ||
            !QChar::isDigit(reading.symbols[at + 1].character) ||
            (positions[at] > 0 && text[positions[at] - 1].isLetterOrNumber() &&
             text[positions[at] - 1].unicode() < 0x80)) {
            continue;
        }
        // The sign's ink: the piece left of the digit, across the empty columns before it.
        const QRect& digitBox = reading.symbols[at + 1].box;
        const int top = std::min(sign.box.top(), digitBox.top());
        const int bottom = std::max(sign.box.bottom(), digitBox.bottom());
        const auto empty = [&](int x) { return inkFreeColumn(line.crop, x, top, bottom); };
        int right = std::min(digitBox.left(), line.crop.width()) - 1;
        while (right >= 0 && right > digitBox.left() - em && empty(right)) {
            --right;
        }
        int left = right;
        while (left > 0 && !empty(left - 1)) {
            --left;
        }
        if (right < 0 || empty(right) || right - left + 1 < em / 4 || right - left + 1 > em) {
            continue;
        }
        if (!glyphs) {
            glyphs.emplace(line.crop, QPoint(0, 0), line.scale, line.icons);
        }
        const auto asRead = glyphs->matchBetween(font, c, left, right);
        const auto asYen = glyphs->matchBetween(font, U'\u00A5', left, right);
        if (asRead && asYen && *asYen >= kDroppedSignMatch &&
            *asYen >= *asRead + kLookAlikeMargin) {
            sign.character = U'\u00A5';
            text[positions[at]] = QChar(0x00A5);
        }
    }
}

// How much of a digit's box lies inside the next symbol's for the two to be read from one glyph.
constexpr double kSharedGlyph = 0.5;

// A percent sign read as a 9 and the sign (30% as 309%) or as two digits (62% as 6296): the
// boxes of the two lie one inside the other, on the one glyph. The 9 read from the sign's ink is
// dropped; two digits read from one glyph become the sign where it plainly matches the ink.
void keepPercentSigns(Reading& reading, const PageLine& line, std::optional<LineGlyphs>& glyphs) {
    const GlyphFont font{QStringLiteral("Noto Sans"), QStringLiteral("en")};
    const auto inside = [&](size_t a, size_t b) {
        const QRect& box = reading.symbols[a].box;
        const QRect shared = box.intersected(reading.symbols[b].box);
        return box.width() > 0 && shared.width() >= kSharedGlyph * box.width();
    };
    QString& text = reading.text.string;
    std::vector<qsizetype> positions = symbolPositions(reading);
    // From the last symbol back, so that a change leaves the earlier positions alone.
    for (size_t i = reading.symbols.size(); i-- > 1;) {
        const size_t at = i - 1;
        const char32_t next = reading.symbols[i].character;
        // A digit before it, so that the glyph ends an amount.
        if (at == 0 || reading.symbols[at].character != U'9' ||
            !QChar::isDigit(reading.symbols[at - 1].character) || positions[at] < 0 ||
            positions[i] != positions[at] + 1) {
            continue;
        }
        // Pieces of ink from the digit before to the sign's end: a 9 drawn apart from the sign
        // is one more piece than a 9 read from the sign's own ink.
        const auto pieces = [&] {
            const QRect& before = reading.symbols[at - 1].box;
            const QRect& sign = reading.symbols[i].box;
            const int top = std::min(before.top(), sign.top());
            const int bottom = std::max(before.bottom(), sign.bottom());
            int count = 0;
            bool ink = false;
            for (int x = std::max(0, before.right() + 1);
                 x <= std::min(sign.right(), line.crop.width() - 1); ++x) {
                const bool here = !inkFreeColumn(line.crop, x, top, bottom);
                count += here && !ink ? 1 : 0;
                ink = here;
            }
            return count;
        };
        if (next == U'%' && inside(at, i) && pieces() == 1) {
            text.remove(positions[at], 1);
            reading.symbols.erase(reading.symbols.begin() + static_cast<std::ptrdiff_t>(at));
            positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(at));
            continue;
        }
        const bool last =
            i + 1 == reading.symbols.size() || !QChar::isDigit(reading.symbols[i + 1].character);
        if (next != U'6' || !last || !(inside(i, at) || inside(at, i))) {
            continue;
        }
        if (!glyphs) {
            glyphs.emplace(line.crop, QPoint(0, 0), line.scale, line.icons);
        }
        const QRect both = reading.symbols[at].box.united(reading.symbols[i].box);
        const auto asPercent = glyphs->matchBetween(font, U'%', both.left(), both.right());
        const auto asNine = glyphs->matchBetween(font, U'9', both.left(), both.right());
        if (asPercent && asNine && *asPercent >= kDroppedSignMatch &&
            *asPercent >= *asNine + kLookAlikeMargin) {
            text.replace(positions[at], 2, QStringLiteral("%"));
            reading.symbols[at] = ReadSymbol{U'%', both};
            reading.symbols.erase(reading.symbols.begin() + static_cast<std::ptrdiff_t>(i));
            positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Where the words decide between two readings of a glyph, how much worse than the character read
// its near twin may match, and how much better what the other Chinese model read there must match
// (less than nothing: it may match a little worse too). On a blurred photograph every glyph
// matches poorly, and the right character as often a hair worse as better (题 at 0.00 where 是
// matches 0.01): asking for more would leave the words no say.
constexpr double kWordGlyphTolerance = 0.05;
constexpr double kOtherWordMargin = -0.05;

// How wide one glyph read as two characters is at most, in ems: the two boxes together.
constexpr double kSplitGlyphWidth = 1.15;

// An ideograph for which the line's other Chinese reading (`other`) holds none, where its box and
// a neighbour's together are no wider than one character: one glyph read as two, as where the
// crop's margin meets the line's first glyph (了明天 for 明天) or a wide gap splits a word (天和气
// for 天气).
void dropSplitGlyphs(Reading& reading, const Reading& other, const PageLine& line) {
    const size_t n = reading.symbols.size();
    if (n < 2) {
        return;
    }
    const std::vector<bool> only = hanOnlyIn(reading.symbols, other.symbols);
    const std::vector<qsizetype> positions = symbolPositions(reading);
    const double em = line.segment.em * line.scale;
    const auto oneGlyph = [&](size_t at, size_t beside) {
        return beside < n && !only[beside] &&
               QChar::script(reading.symbols[beside].character) == QChar::Script_Han &&
               reading.symbols[at].box.united(reading.symbols[beside].box).width() <=
                   kSplitGlyphWidth * em;
    };
    // One character only: where the other reading holds none for several in a row, it lost
    // them (to an icon's ink beside them, say), and their boxes say little.
    const auto alone = [&](size_t at) {
        return only[at] && (at == 0 || !only[at - 1]) && (at + 1 == n || !only[at + 1]);
    };
    std::vector<size_t> split;
    for (size_t at = 0; at < n; ++at) {
        if (alone(at) && positions[at] >= 0 && (oneGlyph(at, at + 1) || oneGlyph(at, at - 1))) {
            split.push_back(at);
        }
    }
    // From the last back, so that the earlier positions hold.
    for (auto at = split.rbegin(); at != split.rend(); ++at) {
        reading.text.string.remove(positions[*at],
                                   QString::fromUcs4(&reading.symbols[*at].character, 1).size());
        reading.symbols.erase(reading.symbols.begin() + static_cast<std::ptrdiff_t>(*at));
    }
}

// Where the glyph plainly is another character than the one read: a look-alike the models
// confuse, a Traditional variant of a shared form, or what the other Chinese model read there
// (`other`, when given: the models misread different characters, one 假 where the other reads
// 爬), or a character that forms words where the one read forms none. Each is drawn and must
// match the glyph clearly better, or, where words decide, about as well.
void keepLookAlikes(const EngineSettings& settings, Reading& reading, const Reading* other,
                    const PageLine& line, std::optional<LineGlyphs>& glyphs) {
    static const std::vector<std::pair<char32_t, char32_t>> pairs = {
        {U'\u5169', U'\u96E8'},  // 兩 → 雨
        {U'\u96E8', U'\u5169'},  // 雨 → 兩
        // Pairs the models often read one for the other (measured on rendered dictionary words
        // in sans and serif faces at 18 and 30 px, and on screens), where the character read, drawn
        // in any Noto CJK face and weight from 14 to 72 px, never matches its look-alike by the
        // margin.
        {U'\u5A01', U'\u611F'},  // 威 → 感
        {U'\u4EBA', U'\u5165'},  // 人 → 入
        {U'\u5343', U'\u5E72'},  // 千 → 干
        {U'\u5DF1', U'\u5DF2'},  // 己 → 已
        {U'\u6817', U'\u7968'},  // 栗 → 票
        {U'\u9583', U'\u60B6'},  // 閃 → 悶
        {U'\u5BC6', U'\u871C'},  // 密 → 蜜
        {U'\u5047', U'\u722C'},  // 假 → 爬
        {U'\u775B', U'\u6674'},  // 睛 → 晴
        {U'\u758F', U'\u722C'},  // 疏 → 爬
        {U'\u4F34', U'\u4F1E'},  // 伴 → 伞
        {U'\u4F34', U'\u5098'},  // 伴 → 傘
        {U'\u5BA2', U'\u989D'},  // 客 → 额
        {U'\u5BA2', U'\u984D'},  // 客 → 額
        {U'\u658C', U'\u8BD5'},  // 斌 → 试
        {U'\u658C', U'\u8A66'},  // 斌 → 試
        // Signs: a corner bracket gains a second arm, the yen sign turns into the ideograph it
        // resembles. Small signs (a comma against a semicolon, O against @) match too loosely
        // to be told apart this way.
        {U'[', U'\u300C'},       // [ → 「
        {U']', U'\u300D'},       // ] → 」
        {U'\u5173', U'\u00A5'},  // 关 → ¥
    };
    // Pairs that differ only inside the same frame (門 around 日 or 口, 辶 around 咼, 禺 or
    // 周): the character read may match its look-alike a little better than itself.
    static const std::vector<std::pair<char32_t, char32_t>> enclosedPairs = {
        {U'\u904E', U'\u9031'},  // 過 → 週
        {U'\u9047', U'\u9031'},  // 遇 → 週
        {U'\u9593', U'\u554F'},  // 間 → 問
    };
    const auto lookAlike = [&](char32_t c) {
        return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == c; });
    };
    const QString& model = settings.models[static_cast<qsizetype>(reading.model)];
    if (scriptOf(model) != Script::han) {
        return;
    }
    const bool traditional = model == QLatin1String("chi_tra");
    const std::vector<qsizetype> positions = symbolPositions(reading);
    const std::vector<std::optional<char32_t>> othersAt =
        other ? differingHan(reading.symbols, other->symbols)
              : std::vector<std::optional<char32_t>>(reading.symbols.size());
    std::optional<double> lineMatch;  // how well the line's ideographs match, in the median
    std::vector<std::optional<char32_t>> chosen(reading.symbols.size());  // what each glyph shows
    for (size_t i = 0; i < reading.symbols.size(); ++i) {
        ReadSymbol& symbol = reading.symbols[i];
        if (positions[i] < 0 || (QChar::script(symbol.character) != QChar::Script_Han &&
                                 !lookAlike(symbol.character))) {
            continue;
        }
        struct Alike {
            char32_t character;
            double margin;
            double least;  // the match the alike needs at least
            GlyphFont font;
            bool otherReading = false;  // what the other Chinese model read there
        };
        std::vector<Alike> alikes;
        // Characters that form words where the one read forms none (see noteWordsFormed): a near
        // twin may match a little worse, since the glyphs hardly tell the two apart.
        for (const char32_t candidate : symbol.formingWords) {
            const bool twins =
                std::any_of(nearTwins().begin(), nearTwins().end(), [&](const auto& p) {
                    return (p.first == candidate && p.second == symbol.character) ||
                           (p.second == candidate && p.first == symbol.character);
                });
            alikes.push_back(
                {candidate, twins ? -kWordGlyphTolerance : kOtherWordMargin, -1.0, fontOf(model)});
        }
        // The yen sign stands before an amount: 关 before anything but a digit (关于, drawn
        // small and bold) is the ideograph, however its glyph matches the sign.
        const bool beforeDigit = i + 1 < reading.symbols.size() &&
                                 reading.symbols[i + 1].character >= U'0' &&
                                 reading.symbols[i + 1].character <= U'9';
        for (const auto& [read, alike] : pairs) {
            if (symbol.character == read && (alike != U'\u00A5' || beforeDigit)) {
                alikes.push_back({alike, kLookAlikeMargin, 0.0, fontOf(model)});
            }
        }
        for (const auto& [read, alike] : enclosedPairs) {
            if (symbol.character == read) {
                alikes.push_back({alike, kEnclosedLookAlikeMargin, 0.0, fontOf(model)});
            }
        }
        if (traditional) {
            for (const char32_t variant :
                 TraditionalVariants::instance().alternativesTo(symbol.character)) {
                alikes.push_back({variant, kVariantMargin, kPlainGlyphMatch, fontOf(model)});
            }
        }
        if (othersAt[i]) {
            alikes.push_back({*othersAt[i], kVariantMargin, kOtherReadingMatch,
                              fontOf(settings.models[static_cast<qsizetype>(other->model)]), true});
        }
        if (alikes.empty()) {
            continue;
        }
        if (!glyphs) {
            glyphs.emplace(line.crop, QPoint(0, 0), line.scale, line.icons);
        }
        if (!glyphs->usable()) {
            return;
        }
        const int centre = symbol.box.center().x();
        const auto asRead = glyphs->bestMatchNear(fontOf(model), symbol.character, centre);
        if (!asRead) {
            continue;
        }
        // A character that plainly is not what is drawn (典 read for a large 感) needs less of
        // what the other model read there than a character that may be. Only in large type,
        // scaled down to be read: in small type a glyph the models read rightly may match
        // poorly where they say it stands (開 at 14 pixels, 0.06).
        // Not the same character in the other script: that the glyphs decide (see
        // settleScripts).
        const auto counterparts = [](char32_t a, char32_t b) {
            const auto forms = TraditionalVariants::instance().alternativesTo(a);
            return std::find(forms.begin(), forms.end(), b) != forms.end();
        };
        if (othersAt[i] && *asRead < kUnlikeMatch && line.scale < 1 &&
            !counterparts(symbol.character, *othersAt[i]) &&
            !counterparts(*othersAt[i], symbol.character)) {
            // And only on a sharp line: on a blurred one every glyph matches poorly.
            if (!lineMatch) {
                std::vector<double> matches;
                for (const ReadSymbol& s : reading.symbols) {
                    if (QChar::script(s.character) == QChar::Script_Han &&
                        matches.size() < kSampledSymbols) {
                        if (const auto m = glyphs->bestMatchNear(fontOf(model), s.character,
                                                                 s.box.center().x())) {
                            matches.push_back(*m);
                        }
                    }
                }
                lineMatch = matches.empty() ? 0.0 : medianOf(matches);
            }
            if (*lineMatch >= kSharpLineMatch) {
                alikes.back().least = kOtherReadingUnlikeMatch;
            }
        }
        double best = -1;
        for (const Alike& alike : alikes) {
            const auto asAlike = glyphs->bestMatchNear(alike.font, alike.character, centre);
            const double margin =
                alike.otherReading && asAlike && *asAlike >= kPlainOtherReadingMatch
                    ? kPlainOtherReadingMargin
                    : alike.margin;
            if (asAlike && *asAlike >= std::max(best, *asRead + margin) &&
                *asAlike >= alike.least && !QChar::requiresSurrogates(alike.character)) {
                best = *asAlike;
                chosen[i] = alike.character;
            }
        }
    }
    // A character's form in the other script, where the glyphs pick it, mends a line whose
    // script was settled wrongly (八点 on a Traditional page: 八點), but only where they pick it
    // at every place the other model read such a form. Picked at one place of several, it is a
    // small glyph that matches its other form as well as itself or better (夾 at 14 pixels, 0.73
    // against 夹 0.87), and the line would mix the two scripts.
    std::vector<bool> crosses(reading.symbols.size());  // the glyphs pick the other form here
    int otherForms = 0;  // places where the other model read the character in its script
    int crossing = 0;
    for (size_t i = 0; i < reading.symbols.size(); ++i) {
        const auto forms = TraditionalVariants::instance().otherScriptForms(
            reading.symbols[i].character, traditional);
        const auto isForm = [&](const std::optional<char32_t>& c) {
            return c && std::find(forms.begin(), forms.end(), *c) != forms.end();
        };
        otherForms += isForm(othersAt[i]) ? 1 : 0;
        crosses[i] = isForm(chosen[i]);
        crossing += crosses[i] ? 1 : 0;
    }
    for (size_t i = 0; i < reading.symbols.size(); ++i) {
        if (!chosen[i] || (crossing < otherForms && crosses[i])) {
            continue;
        }
        reading.symbols[i].character = *chosen[i];
        reading.text.string[positions[i]] = QChar(static_cast<char16_t>(*chosen[i]));
    }
}

// An icon before a label, or after it: a glyph of an icon font, an emoji, a symbol on a coloured
// tile. It stands apart from the label, further than a space, and the models read it as a
// character or two that its shape is nothing like. A bullet, a list number or a sign ahead of its
// text stands apart as well, but looks like what is read.
struct EndPart {
    bool leading = true;    // at the line's start, or else at its end
    int boundary = 0;       // the crop column the rest of the line starts (or ends) at
    QRect box;              // the part, on the working page
    bool coloured = false;  // in colours the rest of the line lacks
    bool column = false;    // one of a column of such parts before their labels: a sidebar's icons
};

// Whether the models read a disclosure arrow as `c`.
bool isArrow(QChar c) {
    return QStringLiteral("<>\u2039\u203A\u00AB\u00BB\u3008\u3009").contains(c);
}

// The picture the working page was made from, to tell colours apart.
struct Picture {
    const QImage& image;
    double scale = 1;  // working-page pixels per picture pixel
};

// The share of the pixels under `box` (on the working page) that are coloured.
double colouredShare(const Picture& picture, const QRect& box) {
    const QRect area = QRectF(box.x() / picture.scale, box.y() / picture.scale,
                              box.width() / picture.scale, box.height() / picture.scale)
                           .toAlignedRect()
                           .intersected(picture.image.rect());
    if (area.isEmpty()) {
        return 0;
    }
    long coloured = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = picture.image.pixel(x, y);
            const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
            const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
            coloured += high - low >= kChroma ? 1 : 0;
        }
    }
    return static_cast<double>(coloured) / (static_cast<double>(area.width()) * area.height());
}

// The line's glyphs (not the text on fills inside them), from one end inward.
std::vector<QRect> glyphsFromEnd(const PageLine& line, bool leading) {
    std::vector<QRect> boxes;
    for (const Glyph& glyph : line.segment.glyphs) {
        if (!glyph.fill) {
            boxes.push_back(glyph.box);
        }
    }
    std::sort(boxes.begin(), boxes.end(), [&](const QRect& a, const QRect& b) {
        return leading ? a.left() < b.left() : a.right() > b.right();
    });
    return boxes;
}

// The end part made of the first `count` of `boxes`, if it has the size of an icon.
std::optional<EndPart> partOf(const PageLine& line, bool leading, const std::vector<QRect>& boxes,
                              size_t count, double widest) {
    if (count == 0 || count >= boxes.size()) {
        return std::nullopt;
    }
    QRect box;
    for (size_t i = 0; i < count; ++i) {
        box = box.united(boxes[i]);
    }
    const double em = line.segment.em;
    if (box.width() > widest * em || box.height() < kIconHeight * em) {
        return std::nullopt;
    }
    int edge = leading ? INT_MAX : INT_MIN;
    for (size_t i = count; i < boxes.size(); ++i) {
        edge = leading ? std::min(edge, boxes[i].left()) : std::max(edge, boxes[i].right());
    }
    return EndPart{leading, qRound((edge - line.origin.x()) * line.scale), box};
}

// An icon stands apart from its label. An emoji at the end of a message may follow the text as
// closely as a character does, or touch it, but it is in colours the text does not have.
std::optional<EndPart> endPart(const PageLine& line, bool leading, const Picture& picture,
                               double widest = kIconWidth) {
    const std::vector<QRect> boxes = glyphsFromEnd(line, leading);
    const double em = line.segment.em;
    if (!boxes.empty()) {
        QRect box = boxes.front();
        size_t apart = 1;
        while (apart < boxes.size() &&
               (leading ? boxes[apart].left() - box.right() : box.left() - boxes[apart].right()) <
                   kIconGap * em) {
            box = box.united(boxes[apart]);
            ++apart;
        }
        if (auto part = partOf(line, leading, boxes, apart, widest)) {
            QRect rest;
            for (size_t i = apart; i < boxes.size(); ++i) {
                rest = rest.united(boxes[i]);
            }
            part->coloured = colouredShare(picture, part->box) >= kEmojiColour &&
                             colouredShare(picture, rest) < kTextColour;
            return part;
        }
        size_t coloured = 0;
        while (coloured < boxes.size() && colouredShare(picture, boxes[coloured]) >= kEmojiColour) {
            ++coloured;
        }
        QRect rest;
        for (size_t i = coloured; i < boxes.size(); ++i) {
            rest = rest.united(boxes[i]);
        }
        auto part = partOf(line, leading, boxes, coloured, widest);
        if (part && colouredShare(picture, rest) < kTextColour) {
            part->coloured = true;
            return part;
        }
    }
    // The columns from the line's end inward that hold colour: glyphs that touch merge
    // into one component, so the emoji is told from its text column by column.
    const QRect& band = line.segment.box;
    const int step = leading ? 1 : -1;
    const int end = leading ? band.left() : band.right();
    const auto coloured = [&](int x) {
        return colouredShare(picture, QRect(x, band.top(), 1, band.height())) > 0;
    };
    int x = end;
    while (std::abs(x - end) < kEmojiInset && !coloured(x)) {
        x += step;
    }
    if (!coloured(x)) {
        return std::nullopt;
    }
    const int start = x;
    // White or grey parts of the emoji leave a column or two without colour.
    for (int next = x + step; band.contains(next, band.top()) && std::abs(next - x) <= kEmojiInset;
         next += step) {
        if (coloured(next)) {
            x = next;
        }
    }
    const QRect emoji =
        QRect(QPoint(std::min(start, x), band.top()), QPoint(std::max(start, x), band.bottom()));
    const QRect rest = leading ? QRect(QPoint(x + 1, band.top()), band.bottomRight())
                               : QRect(band.topLeft(), QPoint(x - 1, band.bottom()));
    if (emoji.width() < kEmojiWidth * em || emoji.width() > widest * em || rest.width() < em ||
        colouredShare(picture, emoji) < kEmojiColour ||
        colouredShare(picture, rest) >= kTextColour) {
        return std::nullopt;
    }
    return EndPart{leading,
                   qRound(((leading ? rest.left() : rest.right()) - line.origin.x()) * line.scale),
                   emoji, true};
}

// The face `character` is drawn in to be matched: an ideograph in the script of the model that
// read it, anything else in Noto Sans.
GlyphFont symbolFont(const EngineSettings& settings, const Reading& reading, char32_t character) {
    if (QChar::script(character) == QChar::Script_Han) {
        return fontOf(settings.models[static_cast<qsizetype>(reading.model)]);
    }
    return GlyphFont{QStringLiteral("Noto Sans"), QStringLiteral("en")};
}

// How well `symbol`, drawn in the script of the model that read it, matches the ink where it
// stands; an ideograph the best glyph near it, as the models' positions drift.
std::optional<double> symbolMatch(const EngineSettings& settings, const Reading& reading,
                                  const ReadSymbol& symbol, const LineGlyphs& glyphs) {
    const GlyphFont font = symbolFont(settings, reading, symbol.character);
    if (QChar::script(symbol.character) == QChar::Script_Han) {
        return glyphs.bestMatchNear(font, symbol.character, symbol.box.center().x());
    }
    return glyphs.matchBetween(font, symbol.character, symbol.box.left(), symbol.box.right());
}

// How well a lone symbol matches its ink, a digit in the face that draws it best: a Chinese
// screen draws its digits in its CJK face, whose 1 stands on a foot. Other signs keep the Latin
// face: in the CJK face, $ matches a coin or a tag icon.
std::optional<double> bestFaceMatch(const EngineSettings& settings, const Reading& reading,
                                    const ReadSymbol& symbol, const LineGlyphs& glyphs) {
    std::optional<double> best = symbolMatch(settings, reading, symbol, glyphs);
    if (symbol.character > 0x7F || !QChar::isDigit(symbol.character)) {
        return best;
    }
    for (const QString& model : settings.models) {
        if (scriptOf(model) == Script::han) {
            const auto m = glyphs.matchBetween(fontOf(model), symbol.character, symbol.box.left(),
                                               symbol.box.right());
            if (m && (!best || *m > *best)) {
                best = m;
            }
        }
    }
    return best;
}

// The median match of up to kSampledSymbols of `reading`'s symbols from `first` to `last`.
std::optional<double> medianSymbolMatch(const EngineSettings& settings, const Reading& reading,
                                        size_t first, size_t last, const LineGlyphs& glyphs) {
    std::vector<double> matches;
    for (size_t i = first; i < last && matches.size() < kSampledSymbols; ++i) {
        if (const auto m = symbolMatch(settings, reading, reading.symbols[i], glyphs)) {
            matches.push_back(*m);
        }
    }
    if (matches.empty()) {
        return std::nullopt;
    }
    return medianOf(matches);
}

// How a reading reads a line's end part: its symbols there (`first` to `last`) and how well
// they match the ink where each stands, on average; and how well the rest of the line's symbols
// match theirs, in the median.
struct EndReading {
    size_t first = 0;
    size_t last = 0;
    QString text;
    std::optional<double> match;  // nothing when none of its characters could be drawn
    double rest = -1;
    bool chinese = false;  // the rest of the line holds ideographs

    size_t count() const { return last - first; }
};

std::optional<QChar> firstHan(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isHanAt(text, i)) {
            return text[i];
        }
    }
    return std::nullopt;
}

EndReading readEnd(const EngineSettings& settings, const PageLine& line, const Reading& reading,
                   const EndPart& part, const LineGlyphs& glyphs) {
    // A symbol of the part lies mostly beyond the boundary: the glyph of the text that an emoji
    // touches reaches a little past it.
    const int reach = qRound(kIconReach * line.segment.em * line.scale);
    // Now and then the engine gives a symbol a box as wide as the whole line: only its edge on
    // the part's side says where it stands.
    const int em = qRound(line.segment.em * line.scale);
    const size_t size = reading.symbols.size();
    const auto within = [&](size_t i) {
        QRect box = reading.symbols[i].box;
        if (box.width() > 4 * em) {
            box = part.leading ? QRect(box.left(), box.top(), em, box.height())
                               : QRect(box.right() - em + 1, box.top(), em, box.height());
        }
        // Or a box a sliver wide, at the edge of the one before it: no ideograph is drawn that
        // narrow (数 read right after the icon, where its glyph stands an em further on). It
        // stands in the gap between the boxes of the symbols read beside it.
        if (QChar::script(reading.symbols[i].character) == QChar::Script_Han &&
            box.width() * 4 < em) {
            const int left = i > 0 ? reading.symbols[i - 1].box.right() + 1 : box.left();
            const int right = i + 1 < size ? reading.symbols[i + 1].box.left() - 1 : box.right();
            if (right > left) {
                box = QRect(left, box.top(), right - left + 1, box.height());
            }
        }
        return part.leading
                   ? box.center().x() < part.boundary && box.right() <= part.boundary + reach
                   : box.center().x() > part.boundary && box.left() >= part.boundary - reach;
    };
    EndReading out;
    out.first = out.last = part.leading ? 0 : size;
    if (part.leading) {
        while (out.last < size && within(out.last)) {
            ++out.last;
        }
    } else {
        while (out.first > 0 && within(out.first - 1)) {
            --out.first;
        }
        // The full stop a sentence ends with, right before the emoji; a mark read where the
        // emoji is drawn (a check mark read as !) is the emoji's.
        static const QString stops = QStringLiteral("\u3002\uFF0C\u3001\uFF01\uFF1F.,!?");
        const double emoji = (part.box.left() - line.origin.x()) * line.scale;
        while (out.first < out.last &&
               stops.contains(QString::fromUcs4(&reading.symbols[out.first].character, 1)) &&
               reading.symbols[out.first].box.center().x() < emoji) {
            ++out.first;
        }
    }
    if (out.count() == 0 || out.count() == size) {
        return out;
    }
    double sum = 0;
    int matched = 0;
    for (size_t i = out.first; i < out.last; ++i) {
        const ReadSymbol& s = reading.symbols[i];
        out.text += QString::fromUcs4(&s.character, 1);
        if (const auto m = symbolMatch(settings, reading, s, glyphs)) {
            sum += *m;
            ++matched;
        }
    }
    if (matched > 0) {
        out.match = sum / matched;
    }
    for (size_t i = part.leading ? out.last : 0; i < (part.leading ? size : out.first); ++i) {
        out.chinese =
            out.chinese || QChar::script(reading.symbols[i].character) == QChar::Script_Han;
    }
    out.rest = medianSymbolMatch(settings, reading, part.leading ? out.last : 0,
                                 part.leading ? size : out.first, glyphs)
                   .value_or(-1);
    return out;
}

// Whether the page's glyphs are sharp enough to tell a shape from the character read in its
// place: how well the characters of its longer lines match the ink, in the median line.
bool glyphsAreSharp(const EngineSettings& settings, const std::vector<PageLine>& lines) {
    std::vector<double> matches;
    for (const PageLine& line : lines) {
        if (matches.size() >= kSampledLines) {
            break;
        }
        if (!line.keep || line.readings.empty() ||
            line.readings.front().symbols.size() < kSampledLineLength) {
            continue;
        }
        const LineGlyphs glyphs(line.crop, QPoint(0, 0), line.scale, line.icons);
        const Reading& reading = line.readings.front();
        if (const auto m =
                medianSymbolMatch(settings, reading, 0, reading.symbols.size(), glyphs)) {
            matches.push_back(*m);
        }
    }
    return !matches.empty() && medianOf(matches) >= kSharpGlyphMatch;
}

// Takes the icon's characters out of every reading of a line whose end part none of its
// readings looks like. On a blurred page (a photograph) no glyph looks like what is read.
void dropIconAtEnd(const EngineSettings& settings, const std::vector<PageLine>& lines,
                   PageLine& line, const std::optional<EndPart>& part, std::optional<bool>& sharp,
                   std::optional<LineGlyphs>& glyphs) {
    if (!part || line.readings.empty()) {
        return;
    }
    const bool leading = part->leading;
    // On a photograph blur runs glyphs together, and what is read of such a piece matches it
    // poorly, an icon or not (the 35 of 11:35 at the end of a time). Only colour the rest of the
    // line lacks, or a column of such parts, tells an icon there.
    if (line.photographed && !part->coloured && !part->column) {
        return;
    }
    if (!sharp) {
        sharp = glyphsAreSharp(settings, lines);
    }
    if (!*sharp) {
        return;
    }
    if (!glyphs) {
        glyphs.emplace(line.crop, QPoint(0, 0), line.scale, line.icons);
    }
    std::vector<EndReading> ends;
    std::optional<double> match;
    double rest = -1;
    bool agree = false;
    // A disclosure arrow at a row's end, after its value.
    bool arrow = false;
    // An emoji read as signs alone (》。 for a runner): no text is drawn in colours the rest of
    // the line lacks. Nor does a column of icons hold signs (< for a share icon, which matches
    // it well); a list's bullets are too small to be such parts.
    bool signs = part->coloured || part->column;
    bool read = false;
    for (const Reading& reading : line.readings) {
        ends.push_back(readEnd(settings, line, reading, *part, *glyphs));
        const EndReading& e = ends.back();
        if (e.match) {
            match = std::max(match.value_or(-1), *e.match);
        }
        rest = std::max(rest, e.rest);
        arrow = arrow || (!leading && e.text.size() == 1 && isArrow(e.text.front()));
        read = read || !e.text.isEmpty();
        signs = signs && std::none_of(e.text.begin(), e.text.end(),
                                      [](QChar c) { return c.isLetterOrNumber(); });
        // Both Chinese models read the same numeral on a Chinese line: a list number in a face
        // the glyphs are drawn in another way (二、 or （五） in a Song face), not a shape they
        // guess at. On a line of Latin text they guess alike as often, and at an icon they
        // agree on other ideographs (全 for a Wi-Fi sign).
        for (size_t i = 0; i + 1 < ends.size(); ++i) {
            agree = agree ||
                    (e.chinese && ends[i].chinese && firstHan(e.text) &&
                     isNumeral(*firstHan(e.text)) && firstHan(e.text) == firstHan(ends[i].text));
        }
    }
    // The best reading and another at least (a third model may differ: 1f for if) read the same
    // Latin word there: a keyword in colour at the start of a line of code. Either two letters or
    // more, drawn in as many pieces (if, for; an icon is one shape, of which the models may make
    // two letters, QJ), or one letter read as the start of the word after it (in a monospaced
    // face the narrow i of int stands as far from its n as an icon from its label).
    const auto ascii = [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); };
    const QString& first = ends.front().text;
    std::vector<size_t> alike;
    for (size_t r = 0; r < ends.size(); ++r) {
        if (ends[r].text == first) {
            alike.push_back(r);
        }
    }
    const bool same =
        alike.size() >= 2 && !first.isEmpty() && std::all_of(first.begin(), first.end(), ascii);
    int pieces = 0;
    for (const Glyph& glyph : line.segment.glyphs) {
        pieces += !glyph.fill && part->box.contains(glyph.box.center()) ? 1 : 0;
    }
    const bool wordStart = same && leading && first.size() == 1 &&
                           std::all_of(alike.begin(), alike.end(), [&](size_t r) {
                               const EndReading& e = ends[r];
                               const Reading& reading = line.readings[r];
                               const std::vector<qsizetype> positions = symbolPositions(reading);
                               return e.count() == 1 && e.last < reading.symbols.size() &&
                                      positions[e.first] >= 0 &&
                                      positions[e.last] == positions[e.first] + 1 &&
                                      ascii(reading.text.string[positions[e.last]]);
                           });
    agree = agree || (same && first.size() >= 2 && pieces >= first.size()) || wordStart;
    // A list's numbers stand in a column as well.
    const bool numbered = std::any_of(ends.begin(), ends.end(), [](const EndReading& e) {
        return std::any_of(e.text.begin(), e.text.end(), isNumeral);
    });
    // A poor match there says something only where the rest of the line's characters match
    // their glyphs plainly; where a column of icons or colours the label lacks mark the part,
    // as well as on a sharp page (small labels match at 0.5 to 0.6).
    const double plain = part->column || part->coloured ? kSharpGlyphMatch : kPlainGlyphMatch;
    // A part none of whose characters could be drawn is left be.
    if (!arrow && !(signs && read) &&
        (rest < plain || !match ||
         *match >=
             (part->coloured || (part->column && !numbered) ? kColouredIconMatch : kIconMatch) ||
         agree)) {
        return;
    }
    for (size_t r = 0; r < line.readings.size(); ++r) {
        Reading& reading = line.readings[r];
        EndReading& end = ends[r];
        if (end.count() == 0 || end.count() == reading.symbols.size()) {
            continue;
        }
        const std::vector<qsizetype> positions = symbolPositions(reading);
        QString& text = reading.text.string;
        if (!leading) {
            if (positions[end.first] < 0) {
                continue;
            }
            text = text.left(positions[end.first]).trimmed();
        } else {
            if (positions[end.last] < 0) {
                continue;
            }
            text = text.mid(positions[end.last]).trimmed();
            // A quote mark the models make of the icon's edge, set against the first glyph: one
            // that opens a quotation has a closing one after it. No label starts with a mark
            // that closes something.
            static const QString marks = QStringLiteral("\u201C\u201D\"'|");
            static const QString closing = QStringLiteral("\u3002\uFF0C\u3001])\uFF09\u300D\u3011");
            if (end.last + 1 < reading.symbols.size() && !text.isEmpty() &&
                (closing.contains(text.front()) ||
                 (marks.contains(text.front()) &&
                  text.indexOf(QRegularExpression(QStringLiteral("[\u201C\u201D\"]")), 1) < 0))) {
                text = text.mid(1).trimmed();
                ++end.last;
            }
        }
        reading.symbols.erase(reading.symbols.begin() + static_cast<std::ptrdiff_t>(end.first),
                              reading.symbols.begin() + static_cast<std::ptrdiff_t>(end.last));
    }
}

// A disclosure arrow drawn right after a row's value, closer than an icon stands to its label,
// and read as > or ›: it is drawn far paler than the text before it. Taken off every reading.
void dropPaleArrowAtEnd(PageLine& line) {
    std::vector<const Glyph*> glyphs;
    for (const Glyph& glyph : line.segment.glyphs) {
        if (!glyph.fill) {
            glyphs.push_back(&glyph);
        }
    }
    if (glyphs.size() < 2) {
        return;
    }
    const auto last = std::max_element(
        glyphs.begin(), glyphs.end(),
        [](const Glyph* a, const Glyph* b) { return a->box.right() < b->box.right(); });
    const Glyph& arrow = **last;
    std::vector<int> contrasts;
    for (const Glyph* glyph : glyphs) {
        if (glyph != &arrow) {
            contrasts.push_back(std::abs(glyph->background - glyph->ink));
        }
    }
    const int textContrast = medianOf(contrasts);
    const int drawn = std::abs(arrow.background - arrow.ink);
    if (arrow.box.width() > line.segment.em || drawn * 4 > textContrast * 3) {
        return;
    }
    const double left = (arrow.box.left() - line.origin.x()) * line.scale;
    for (Reading& reading : line.readings) {
        QString& text = reading.text.string;
        if (reading.symbols.size() < 2 || text.isEmpty() || !isArrow(text.back()) ||
            reading.symbols.back().character != text.back().unicode() ||
            reading.symbols.back().box.right() < left) {
            continue;
        }
        text.chop(1);
        text = text.trimmed();
        reading.symbols.pop_back();
    }
}

// The share of the pixels under `boxes` (on the working page) that are coloured.
double colouredShare(const Picture& picture, const std::vector<QRect>& boxes) {
    double coloured = 0;
    double area = 0;
    for (const QRect& box : boxes) {
        const double a = static_cast<double>(box.width()) * box.height();
        coloured += colouredShare(picture, box) * a;
        area += a;
    }
    return area > 0 ? coloured / area : 0;
}

// Whether `a` and `b` are one character, in either script.
bool alikeInEitherScript(char32_t a, char32_t b) {
    const auto& variants = TraditionalVariants::instance();
    const auto among = [&](const std::vector<char32_t>& forms) {
        return std::find(forms.begin(), forms.end(), b) != forms.end();
    };
    return a == b || among(variants.otherScriptForms(a, true)) ||
           among(variants.otherScriptForms(a, false));
}

// Emoji in a message, amid its words or set apart from them by spaces: glyphs an emoji's size in
// colours the text lacks, which the models read as characters they look nothing like and differ
// on (昌 and 盒 for a tomato, 定 and 谷 for a loaf), or as signs (@ for a face). Coloured words
// amid the text (a red date, a blue link) match what the models read in them, and the models agree
// on them. An emoji at the end of a line is left to the icon steps (see dropIconAtEnd).
struct EmojiInLine {
    std::vector<std::pair<int, int>> spans;  // crop columns, both included
    bool whole = false;                      // the line holds nothing else
};

// The runs of columns on the line's band that hold colour (on the working page, band high),
// kEmojiWidth ems wide at least. Colour, not the glyphs, says where an emoji is: a pale one (a
// glass of milk on white) is hardly found as a glyph, but the models see it. White or grey parts
// of an emoji leave a column or two without colour.
std::vector<QRect> colouredRuns(const Picture& picture, const PageLine& line) {
    const QRect& band = line.segment.box;
    std::vector<QRect> runs;
    int start = -1;
    int last = -1;
    const auto close = [&] {
        if (start >= 0 && last - start + 1 >= kEmojiWidth * line.segment.em) {
            runs.emplace_back(QPoint(start, band.top()), QPoint(last, band.bottom()));
        }
        start = -1;
    };
    for (int x = band.left(); x <= band.right(); ++x) {
        if (colouredShare(picture, QRect(x, band.top(), 1, band.height())) <= 0) {
            if (start >= 0 && x - last > kEmojiInset) {
                close();
            }
            continue;
        }
        start = start < 0 ? x : start;
        last = x;
    }
    close();
    return runs;
}

EmojiInLine emojiIn(const EngineSettings& settings, const Picture& picture,
                    const std::vector<PageLine>& lines, const PageLine& line) {
    if (line.readings.size() < 2 || line.photographed) {
        return {};
    }
    std::vector<QRect> runs = colouredRuns(picture, line);
    std::erase_if(runs,
                  [&](const QRect& run) { return colouredShare(picture, run) < kEmojiColour; });
    if (runs.empty()) {
        return {};
    }
    // The text: the glyphs clear of the runs, or the lines beside it on its band.
    std::vector<QRect> rest;
    for (const QRect& box : glyphsFromEnd(line, true)) {
        if (std::none_of(runs.begin(), runs.end(),
                         [&](const QRect& run) { return run.intersects(box); })) {
            rest.push_back(box);
        }
    }
    const double em = line.segment.em;
    std::vector<QRect> beside;
    if (rest.empty()) {
        const QRect& box = line.segment.box;
        for (const PageLine& other : lines) {
            const QRect& b = other.segment.box;
            const int overlap = std::min(b.bottom(), box.bottom()) - std::max(b.top(), box.top());
            const int apart = std::max(b.left() - box.right(), box.left() - b.right());
            if (&other != &line && overlap * 2 >= std::min(b.height(), box.height()) &&
                apart <= kEmojiReach * em) {
                for (const QRect& g : glyphsFromEnd(other, true)) {
                    beside.push_back(g);
                }
            }
        }
    }
    if ((rest.empty() && beside.empty()) ||
        colouredShare(picture, rest.empty() ? beside : rest) >= kTextColour) {
        return {};
    }
    const LineGlyphs glyphs(line.crop, QPoint(0, 0), line.scale, line.icons);
    const auto column = [&](int x) { return qRound((x - line.origin.x()) * line.scale); };
    EmojiInLine found;
    size_t emoji = 0;
    for (const QRect& run : runs) {
        const int left = column(run.left());
        const int right = column(run.right());
        // What each reading holds over it. The models' positions drift by a character or so:
        // whether it is one of the characters read is asked of those read beside it too.
        const int reach = qRound(em * line.scale);
        std::vector<std::vector<char32_t>> held;
        bool matches = false;
        for (const Reading& reading : line.readings) {
            held.emplace_back();
            for (const ReadSymbol& symbol : reading.symbols) {
                const int centre = symbol.box.center().x();
                if (centre < left - reach || centre > right + reach) {
                    continue;
                }
                if (centre >= left && centre <= right) {
                    held.back().push_back(symbol.character);
                }
                const auto m = glyphs.matchBetween(symbolFont(settings, reading, symbol.character),
                                                   symbol.character, left, right);
                matches = matches || (m && *m >= kColouredIconMatch);
            }
        }
        // Only letters and digits: the models guess alike at signs.
        const bool agree = std::any_of(held.begin() + 1, held.end(), [&](const auto& other) {
            return std::any_of(held.front().begin(), held.front().end(), [&](char32_t a) {
                return QChar::isLetterOrNumber(a) &&
                       std::any_of(other.begin(), other.end(),
                                   [&](char32_t b) { return alikeInEitherScript(a, b); });
            });
        });
        if (held.front().empty() || matches || agree) {
            continue;
        }
        ++emoji;
        // The glyphs either side of it; at either end of the line, the icon steps see to it
        // (see dropIconAtEnd).
        const auto before = std::find_if(rest.rbegin(), rest.rend(),
                                         [&](const QRect& g) { return g.right() < run.left(); });
        const auto after = std::find_if(rest.begin(), rest.end(),
                                        [&](const QRect& g) { return g.left() > run.right(); });
        if (before == rest.rend() || after == rest.end()) {
            continue;
        }
        // Its soft edge reaches past its colour: all of the space up to those glyphs goes with
        // it.
        const std::pair<int, int> span(column(before->right() + 1), column(after->left()) - 1);
        // Emoji side by side make one blank.
        if (!found.spans.empty() && found.spans.back().second + 1 >= span.first) {
            found.spans.back().second = std::max(found.spans.back().second, span.second);
        } else {
            found.spans.push_back(span);
        }
    }
    found.whole = rest.empty() && emoji == runs.size();
    return found;
}

// Lines with emoji amid their text are read again, by the models that read them, with the emoji
// whitened out of their crops, so that no reading holds what the models made of them. The models
// read into a wide blank what is not there (。” between two words), so each is read from a copy
// of the crop that leaves a word space in its place, and the symbols are put back where they
// stand on the crop.
bool readAgainWithoutEmoji(Engine& engine, const EngineSettings& settings, const Picture& picture,
                           std::vector<PageLine>& lines, Clock::time_point deadline,
                           QString* error) {
    for (PageLine& line : lines) {
        if (Clock::now() >= deadline) {
            break;
        }
        const EmojiInLine found = emojiIn(settings, picture, lines, line);
        if (found.whole) {
            line.keep = false;
            continue;
        }
        const auto& emoji = found.spans;
        if (emoji.empty() || line.crop.format() != QImage::Format_Grayscale8) {
            continue;
        }
        const int space = std::max(1, qRound(kWordSpace * line.segment.em * line.scale));
        // The crop's columns the copy keeps, and where each of them stands on the crop.
        std::vector<int> kept;
        for (int x = 0; x < line.crop.width(); ++x) {
            const bool cut = std::any_of(emoji.begin(), emoji.end(), [&](const auto& e) {
                return x >= e.first + space && x <= e.second;
            });
            if (!cut) {
                kept.push_back(x);
            }
        }
        for (const auto& [left, right] : emoji) {
            for (int y = 0; y < line.crop.height(); ++y) {
                uchar* row = line.crop.scanLine(y);
                for (int x = std::max(0, left); x <= std::min(right, line.crop.width() - 1); ++x) {
                    row[x] = 255;
                }
            }
        }
        QImage copy(static_cast<int>(kept.size()), line.crop.height(), QImage::Format_Grayscale8);
        for (int y = 0; y < line.crop.height(); ++y) {
            const uchar* from = line.crop.constScanLine(y);
            uchar* to = copy.scanLine(y);
            for (size_t x = 0; x < kept.size(); ++x) {
                to[x] = from[kept[x]];
            }
        }
        std::vector<size_t> models;
        for (const Reading& reading : line.readings) {
            models.push_back(reading.model);
        }
        line.readings.clear();
        QImage whitened = std::exchange(line.crop, copy);
        bool read = true;
        for (const size_t model : models) {
            const bool leading = model == models.front() || !isHanModel(settings, model);
            read = read && readWith(engine, settings, line, model, leading, deadline, error);
        }
        // What the emoji hid may be a line of Latin text, which the Latin model reads too (see
        // readLines).
        const auto latin = [&] {
            const QString& text = line.readings.front().text.string;
            return !containsHan(text) || mostlyLatin(text);
        };
        if (read && latin()) {
            for (size_t m = 0; m < static_cast<size_t>(settings.models.size()); ++m) {
                if (!isHanModel(settings, m) &&
                    std::find(models.begin(), models.end(), m) == models.end()) {
                    read = read && readWith(engine, settings, line, m, true, deadline, error);
                }
            }
        }
        if (!read) {
            line.crop = std::move(whitened);
            return false;
        }
        line.crop = std::move(whitened);
        const auto onCrop = [&](int x) {
            return kept[static_cast<size_t>(std::clamp(x, 0, static_cast<int>(kept.size()) - 1))];
        };
        for (Reading& reading : line.readings) {
            for (ReadSymbol& symbol : reading.symbols) {
                const int left = onCrop(symbol.box.left());
                const int right = onCrop(symbol.box.right());
                symbol.box = QRect(left, symbol.box.top(), right - left + 1, symbol.box.height());
            }
        }
        if (line.script) {
            line.script = scriptEvidenceOf(settings, line);
        }
    }
    return true;
}

// Icons down a sidebar or a list stand one under another, each the same way before its label:
// parts at the start of kColumnRows lines or more whose left edges line up, as do their labels'.
// A list's numbers line up too, but are read as drawn.
void markColumns(const std::vector<PageLine>& lines,
                 std::vector<std::array<std::optional<EndPart>, 2>>& ends) {
    const auto labelAt = [&](size_t i) {
        return lines[i].origin.x() + ends[i][0]->boundary / lines[i].scale;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!ends[i][0]) {
            continue;
        }
        const double reach = std::max(2.0, lines[i].segment.em * kColumnAlign);
        size_t alike = 1;
        for (size_t j = 0; j < lines.size(); ++j) {
            if (j != i && ends[j][0] &&
                std::abs(ends[j][0]->box.left() - ends[i][0]->box.left()) <= reach &&
                std::abs(labelAt(j) - labelAt(i)) <= reach) {
                ++alike;
            }
        }
        ends[i][0]->column = alike >= kColumnRows;
    }
}

// Whether kColumnRows icons stand in a column with one whose middle is at `centre`, counting it:
// icons are drawn in the middle of boxes of one size, so their middles line up.
bool inIconColumn(const std::vector<std::array<std::optional<EndPart>, 2>>& ends, int centre,
                  double em) {
    const double reach = std::max(2.0, em * kColumnAlign);
    const auto inLine = std::count_if(ends.begin(), ends.end(), [&](const auto& e) {
        return e[0] && e[0]->column && std::abs(e[0]->box.center().x() - centre) <= reach;
    });
    return static_cast<size_t>(inLine) + 1 >= kColumnRows;
}

// Leaves the ink of `part` out where the line's glyphs are measured.
void noteIcon(PageLine& line, const EndPart& part) {
    line.icons.emplace_back(qFloor((part.box.left() - line.origin.x()) * line.scale),
                            qCeil((part.box.right() + 1 - line.origin.x()) * line.scale));
}

// An icon of such a column too wide for an icon alone (a laptop before Latin type): a part at
// the start of a line no wider than kWideIconWidth whose middle lines up with the column's icons.
void markWideIcons(std::vector<PageLine>& lines, const Picture& picture,
                   std::vector<std::array<std::optional<EndPart>, 2>>& ends) {
    for (size_t i = 0; i < lines.size(); ++i) {
        PageLine& line = lines[i];
        if (ends[i][0]) {
            continue;
        }
        std::optional<EndPart> part = endPart(line, true, picture, kWideIconWidth);
        if (!part || !inIconColumn(ends, part->box.center().x(), line.segment.em)) {
            continue;
        }
        part->column = true;
        noteIcon(line, *part);
        ends[i][0] = part;
    }
}

// An icon of such a column that stands far enough from its label to be a line of its own: one
// piece of an icon's size whose middle lines up with the column's icons (a narrow icon starts
// further in).
void markLoneIcons(std::vector<PageLine>& lines,
                   const std::vector<std::array<std::optional<EndPart>, 2>>& ends) {
    for (size_t i = 0; i < lines.size(); ++i) {
        PageLine& line = lines[i];
        const QRect& box = line.segment.box;
        const double em = line.segment.em;
        if (ends[i][0] || ends[i][1] || line.segment.glyphs.size() != 1 ||
            box.width() > kIconWidth * em) {
            continue;
        }
        line.loneIcon = inIconColumn(ends, box.center().x(), em);
    }
}

// Whether the other Chinese model read none of the ideographs of `reading`, in either script, an
// icon at either end aside. On a line of Latin text, an ideograph the two models read differently
// (外 and 上 for `li.`) is letters run together by blur, not a character of the line.
bool ideographsDisputed(const EngineSettings& settings, const Reading& reading,
                        const std::vector<Reading>& readings,
                        const std::array<std::optional<EndPart>, 2>& ends) {
    const auto other = std::find_if(readings.begin(), readings.end(), [&](const Reading& r) {
        return &r != &reading && isHanModel(settings, r.model);
    });
    if (other == readings.end()) {
        return false;
    }
    const auto othersRead = other->text.string.toUcs4();
    const bool traditional = isTraditionalModel(settings, reading.model);
    const auto read = [&](char32_t character) {
        if (std::find(othersRead.begin(), othersRead.end(), character) != othersRead.end()) {
            return true;
        }
        const auto forms = TraditionalVariants::instance().otherScriptForms(character, traditional);
        return std::any_of(forms.begin(), forms.end(), [&](char32_t form) {
            return std::find(othersRead.begin(), othersRead.end(), form) != othersRead.end();
        });
    };
    const auto inIcon = [&](const ReadSymbol& symbol) {
        return std::any_of(ends.begin(), ends.end(), [&](const std::optional<EndPart>& part) {
            return part && (part->leading ? symbol.box.center().x() < part->boundary
                                          : symbol.box.center().x() > part->boundary);
        });
    };
    bool disputed = false;
    for (const ReadSymbol& symbol : reading.symbols) {
        if (QChar::script(symbol.character) != QChar::Script_Han || inIcon(symbol)) {
            continue;
        }
        if (read(symbol.character)) {
            return false;
        }
        disputed = true;
    }
    return disputed;
}

void rankReadings(const EngineSettings& settings, const Picture& picture,
                  std::vector<PageLine>& lines) {
    // What may be an icon at either end of each line, found first: its ink, often taller than the
    // type, is left out wherever glyphs are measured, the page's sharpness among them.
    std::vector<std::array<std::optional<EndPart>, 2>> ends;
    for (PageLine& line : lines) {
        ends.push_back({endPart(line, true, picture), endPart(line, false, picture)});
        for (const auto& part : ends.back()) {
            if (part) {
                noteIcon(line, *part);
            }
        }
    }
    markColumns(lines, ends);
    markWideIcons(lines, picture, ends);
    markLoneIcons(lines, ends);
    std::optional<bool> sharp;  // measured when first needed
    for (PageLine& line : lines) {
        auto& readings = line.readings;
        if (!readings.empty() && containsHan(readings.front().text.string)) {
            const auto latin =
                std::find_if(readings.begin() + 1, readings.end(), [&](const Reading& r) {
                    return !isHanModel(settings, r.model) && !r.text.string.isEmpty() &&
                           !containsHan(r.text.string);
                });
            const double margin =
                ideographsDisputed(settings, readings.front(), readings,
                                   ends[static_cast<size_t>(&line - lines.data())])
                    ? -kDisputedHanMargin
                    : kLatinMargin;
            if (latin != readings.end() &&
                latin->text.confidence >= readings.front().text.confidence + margin) {
                std::rotate(readings.begin(), latin, latin + 1);
            }
        }
        const bool han = !readings.empty() && containsHan(readings.front().text.string) &&
                         !onlyDashesForHan(readings.front().text.string);
        if (!han) {
            const auto score = [&](const Reading& r) {
                return r.text.confidence + (isHanModel(settings, r.model) ? 0.0 : kLatinPreference);
            };
            std::stable_sort(
                readings.begin(), readings.end(),
                [&](const Reading& a, const Reading& b) { return score(a) > score(b); });
            // A reading that leaves a glyph unread (the 1 of a bold 17) loses to one that reads
            // the whole line.
            preferLatinSpacingAndCase(settings, readings);
        }
        std::optional<LineGlyphs> glyphs;
        for (const auto& part : ends[static_cast<size_t>(&line - lines.data())]) {
            dropIconAtEnd(settings, lines, line, part, sharp, glyphs);
        }
        dropPaleArrowAtEnd(line);
        const auto otherHan =
            readings.empty()
                ? readings.end()
                : std::find_if(readings.begin() + 1, readings.end(), [&](const Reading& r) {
                      return isHanModel(settings, r.model) && containsHan(r.text.string);
                  });
        for (Reading& reading : readings) {
            const bool compare = &reading == &readings.front() && otherHan != readings.end() &&
                                 isHanModel(settings, reading.model);
            if (compare) {
                dropSplitGlyphs(reading, *otherHan, line);
                keepCornerBrackets(reading, *otherHan);
                keepMarksTheOtherRead(reading, *otherHan, line);
                keepCapitalsTheOtherRead(reading, *otherHan);
            }
            keepLookAlikes(settings, reading, compare ? &*otherHan : nullptr, line, glyphs);
            keepDrawnDots(reading, line);
            keepFinalFullStop(reading, line, isTraditionalModel(settings, reading.model));
            keepLowCommas(reading);
            keepSemicolons(reading, line);
            keepDrawnDashes(reading, line);
            keepTimeColons(reading, line);
            keepDrawnUnderscores(reading, line);
            keepWholeAts(reading);
            keepCapitalsDrawnTall(reading, line);
            keepAtsReadAsRings(reading, line, glyphs);
            keepAtsFoldedIntoCapitals(reading, line, glyphs);
            keepDroppedSigns(reading, line, glyphs);
            keepYenSignsBeforePrices(reading, line, glyphs);
            keepPercentSigns(reading, line, glyphs);
            if (settings.languageCorrection) {
                if (scriptOf(settings.models[static_cast<qsizetype>(reading.model)]) ==
                    Script::han) {
                    reading.text.string =
                        withIdAfterWord(withoutSpacesBetweenWide(withDashes(withIdeographicZero(
                            withChineseParentheses(withChinesePunctuation(reading.text.string))))));
                }
                reading.text.string = withDegreeSigns(
                    withVersionDots(withYenSign(withCapitalI(reading.text.string))));
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Phase 6: what is not text. A lone shape read as a letter or a sign with little confidence is
// an icon, an avatar or a checkbox; a line read unsurely at the top or bottom edge of the picture
// is one cut in half (a snip or a photograph of part of a screen).

// Whether every piece of a segment is shaped and spaced as an icon is: no wider than kIconWidth
// ems, at least kIconHeight tall, kIconGap apart.
bool onlyIcons(const TextSegment& segment) {
    const double em = std::max(1, segment.em);
    for (size_t i = 0; i < segment.glyphs.size(); ++i) {
        const QRect& box = segment.glyphs[i].box;
        if (box.width() > kIconWidth * em || box.height() < kIconHeight * em ||
            (i > 0 && box.left() - segment.glyphs[i - 1].box.right() < kIconGap * em)) {
            return false;
        }
    }
    return !segment.glyphs.empty();
}

// Whether another model's reading of the line holds the first reading's characters, in either
// script, in at least half of their places (spaces aside).
bool readAlikeByAnother(const PageLine& line) {
    const auto drawnOf = [](const Reading& reading) {
        auto characters = reading.text.string.toUcs4();
        characters.removeIf([](char32_t c) { return QChar::isSpace(c); });
        return characters;
    };
    const auto first = drawnOf(line.readings.front());
    return std::any_of(line.readings.begin() + 1, line.readings.end(), [&](const Reading& other) {
        const auto characters = drawnOf(other);
        if (characters.size() != first.size()) {
            return false;
        }
        qsizetype same = 0;
        for (qsizetype i = 0; i < first.size(); ++i) {
            same += alikeInEitherScript(first[i], characters[i]) ? 1 : 0;
        }
        return same * 2 >= first.size();
    });
}

// Whether the line's one glyph is shaped as a switch: see dropNonText.
bool isSwitch(const PageLine& line) {
    const Glyph& glyph = line.segment.glyphs.front();
    const QRect& box = glyph.box;
    if (glyph.fill || box.width() * 10 < box.height() * 14 ||
        box.width() * 10 > box.height() * 22 || line.crop.format() != QImage::Format_Grayscale8) {
        return false;
    }
    // In the crop the page's colour is white and the glyph's dark.
    const auto grey = [&](double x) {
        const QPoint p =
            ((QPointF(x, QRectF(box).center().y()) - QPointF(line.origin)) * line.scale).toPoint();
        return line.crop.rect().contains(p) ? qGray(line.crop.pixel(p)) : 255;
    };
    const double radius = box.height() / 2.0;
    const int left = grey(box.left() + radius);
    const int right = grey(box.right() + 1 - radius);
    return (left > 192 && right < 64) || (left < 64 && right > 192);
}

void dropNonText(const EngineSettings& settings, std::vector<PageLine>& lines, int pageHeight) {
    std::optional<bool> sharp;  // measured when first needed
    const auto pageIsSharp = [&] {
        if (!sharp) {
            sharp = glyphsAreSharp(settings, lines);
        }
        return *sharp;
    };
    for (PageLine& line : lines) {
        if (line.readings.empty() || line.readings.front().text.string.isEmpty()) {
            line.keep = false;
            continue;
        }
        const RecognizedText& best = line.readings.front().text;
        const auto characters = best.string.toUcs4();
        bool word = false;
        qsizetype drawn = 0;  // characters other than spaces
        bool strokes = true;  // every one a vertical bar: a divider, or the edge of a screen
        for (char32_t c : characters) {
            word = word || QChar::isLetterOrNumber(c);
            drawn += QChar::isSpace(c) ? 0 : 1;
            strokes = strokes && (QChar::isSpace(c) || c == U'|' || c == U'\uFF5C');
        }
        const bool lone = drawn <= 2;
        // On a photograph a blurred avatar's edge, broken in pieces, is read as a few characters
        // the model is hardly sure of at all (和#宮議, roy), and another model reads other
        // characters there. A short blurred word may be read as unsurely, but two models read
        // mostly the same characters in it (隊私設置 and 亚私设置).
        if (line.photographed && drawn <= kFewCharacters && best.confidence < kNoConfidence &&
            !readAlikeByAnother(line)) {
            line.keep = false;
            continue;
        }
        // A short word that another model reads alike is as sure as the surer reading: a name
        // in small grey type, which is the same in either script.
        float sureness = best.confidence;
        for (const Reading& other : line.readings) {
            if (QString(other.text.string).remove(QLatin1Char(' ')) ==
                QString(best.string).remove(QLatin1Char(' '))) {
                sureness = std::max(sureness, other.text.confidence);
            }
        }
        const QRect& box = line.segment.box;
        const bool atEdge = box.top() <= 0 || box.bottom() >= pageHeight - 1;
        if ((lone && sureness < kLoneShapeConfidence) ||
            (!word && best.confidence < kSignConfidence) ||
            (atEdge && best.confidence < kCutLineConfidence) || strokes) {
            line.keep = false;
            continue;
        }
        // What is read in a column's icon is a shape like it ($, or Q for a magnifier), unless it
        // is a list's number.
        if (line.loneIcon && characters.size() <= 2 &&
            std::none_of(best.string.begin(), best.string.end(), isNumeral)) {
            line.keep = false;
            continue;
        }
        // A switch at the end of a row: a pill about twice as wide as tall, one end of it the
        // round knob in the page's colour, the other the pill's own, read unsurely as signs.
        if (line.segment.glyphs.size() == 1 && sureness < kLoneShapeConfidence && isSwitch(line)) {
            line.keep = false;
            continue;
        }
        // A disclosure arrow at the end of a row.
        if (characters.size() == 1 && isArrow(QChar(characters.front()))) {
            line.keep = false;
            continue;
        }
        // An icon on its own (in a toolbar, between a row's title and its time), read as a
        // character whose shape is nothing like it.
        if (const Reading& reading = line.readings.front();
            characters.size() == 1 && reading.symbols.size() == 1) {
            if (pageIsSharp()) {
                const LineGlyphs glyphs(line.crop, QPoint(0, 0), line.scale);
                const auto match =
                    bestFaceMatch(settings, reading, reading.symbols.front(), glyphs);
                if (match && *match < kIconMatch) {
                    // Unless another model read more of it, and each of its characters is drawn
                    // there: the Latin model reads a bold 17 as 7.
                    const auto whole = std::find_if(
                        line.readings.begin() + 1, line.readings.end(), [&](const Reading& r) {
                            if (r.symbols.size() < 2) {
                                return false;
                            }
                            for (const ReadSymbol& symbol : r.symbols) {
                                const auto m = symbolMatch(settings, r, symbol, glyphs);
                                if (!m || *m < kPlainGlyphMatch) {
                                    return false;
                                }
                            }
                            return true;
                        });
                    if (whole == line.readings.end()) {
                        line.keep = false;
                        continue;
                    }
                    std::rotate(line.readings.begin(), whole, whole + 1);
                    continue;
                }
            }
        }
        // A row of icons standing apart (a toolbar's), or one icon read as several characters:
        // pieces no wider than an icon with an icon's gap between them, where most of the
        // characters that can be drawn are not (a ring icon matches 〇 well). Not a word the
        // Latin model reads surely, of letters and digits alone: AI in a table's small type,
        // its two letters drawn as one piece, which match their glyphs poorly there.
        const Reading& front = line.readings.front();
        const bool sureWord =
            !isHanModel(settings, front.model) &&
            front.leastWordConfidence >= kSureLatinWordConfidence &&
            std::all_of(front.text.string.begin(), front.text.string.end(),
                        [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); });
        if (characters.size() >= 2 && !sureWord && onlyIcons(line.segment)) {
            if (pageIsSharp()) {
                const LineGlyphs glyphs(line.crop, QPoint(0, 0), line.scale);
                int measured = 0;
                int drawn = 0;
                for (const ReadSymbol& symbol : line.readings.front().symbols) {
                    if (const auto m =
                            symbolMatch(settings, line.readings.front(), symbol, glyphs)) {
                        ++measured;
                        drawn += *m >= kIconMatch ? 1 : 0;
                    }
                }
                if (measured > 0 && 2 * drawn < measured) {
                    line.keep = false;
                    continue;
                }
            }
        }
        // A ring or a disc as tall as the text beside it, read as a round letter.
        if (characters.size() == 1 && line.segment.glyphs.size() == 1) {
            const double aspect = static_cast<double>(box.width()) / std::max(1, box.height());
            static const QString round = QStringLiteral("OoQ0@©®○◯●eC");
            if (aspect > 0.85 && aspect < 1.2 && round.contains(QChar(characters.front()))) {
                line.keep = false;
            }
        }
    }
}

// The value of a Chinese numeral from 一 to 九十九 (六, 十二, 三十); nothing for other text.
std::optional<int> numeralValue(const QString& text) {
    static const QString digits = QStringLiteral("一二三四五六七八九");
    const auto digit = [&](qsizetype i) { return static_cast<int>(digits.indexOf(text[i])) + 1; };
    const qsizetype ten = text.indexOf(QChar(0x5341));
    if (ten < 0) {
        return text.size() == 1 && digit(0) > 0 ? std::optional<int>(digit(0)) : std::nullopt;
    }
    if (text.size() > 3 || ten > 1 || (ten == 1 && digit(0) <= 0)) {
        return std::nullopt;
    }
    const int tens = ten == 0 ? 1 : digit(0);
    const qsizetype units = ten + 1;
    if (units == text.size()) {
        return tens * 10;
    }
    return units + 1 == text.size() && digit(units) > 0
               ? std::optional<int>(tens * 10 + digit(units))
               : std::nullopt;
}

// A list's number the models read as something else, in a Song face above all ((CA) or （和） for
// （六）), where two items or more before it count up in the same style and column: it is the
// next number. Lists number their items one after another; a wrapped item's further lines stand
// apart from the numbers' column. What is read there is Latin letters or signs between the
// brackets, or one ideograph where another model read the number (（和） beside （六）): an
// ideograph the models read alike (（注）) stays, as do words. The glyphs cannot tell: the models'
// boxes for a bracket and the numeral in it run into each other, and a numeral read rightly
// matches them at -0.1 to 0.9.
void keepListCount(std::vector<PageLine>& lines) {
    // Where a number stands: between （ and ）, or before 、.
    struct Number {
        qsizetype start = 0;  // of what is read as the number
        qsizetype end = 0;
        bool enclosed = false;
    };
    const auto numberOf = [](const QString& text) -> std::optional<Number> {
        if (text.startsWith(QChar(0xFF08)) || text.startsWith(QLatin1Char('('))) {
            for (qsizetype i = 2; i < text.size() && i <= 4; ++i) {
                if (text[i] == QChar(0xFF09) || text[i] == QLatin1Char(')')) {
                    return Number{1, i, true};
                }
            }
            return std::nullopt;
        }
        const qsizetype comma = text.indexOf(QChar(0x3001));
        if (comma >= 1 && comma <= 3) {
            return Number{0, comma, false};
        }
        return std::nullopt;
    };
    const auto numberText = [](const QString& text, const Number& number) {
        return text.mid(number.start, number.end - number.start);
    };
    struct Item {
        int value = 0;
        bool enclosed = false;
        QRect box;
        int run = 1;  // items counting up to it
    };
    std::optional<Item> previous;
    for (PageLine& line : lines) {
        if (!line.keep || line.readings.empty()) {
            continue;
        }
        Reading& reading = line.readings.front();
        QString& text = reading.text.string;
        const std::optional<Number> number = numberOf(text);
        if (!number) {
            continue;
        }
        const QString read = numberText(text, *number);
        const QRect& box = line.segment.box;
        const int em = std::max(1, line.segment.em);
        const bool next = previous && previous->enclosed == number->enclosed &&
                          std::abs(box.left() - previous->box.left()) <= em &&
                          box.top() > previous->box.top() &&
                          box.top() - previous->box.bottom() <= 3 * em;
        if (const auto value = numeralValue(read)) {
            const int run = next && *value == previous->value + 1 ? previous->run + 1 : 1;
            previous = Item{*value, number->enclosed, box, run};
            continue;
        }
        // One ideograph, or between brackets Latin letters or signs that are no number.
        const bool han = containsHan(read);
        if (!next || previous->run < 2 || previous->value >= 9 ||
            (han ? read.size() != 1 : !number->enclosed) ||
            std::any_of(read.begin(), read.end(), [](QChar c) { return c.isDigit(); })) {
            continue;
        }
        const QChar numeral = QStringLiteral("一二三四五六七八九十")[previous->value];
        // An ideograph there is the number where another model read that number in its place.
        const auto readsTheNumber = [&](const Reading& other) {
            const auto theirs = numberOf(other.text.string);
            return theirs &&
                   numeralValue(numberText(other.text.string, *theirs)) == previous->value + 1;
        };
        if (han && std::none_of(line.readings.begin() + 1, line.readings.end(), readsTheNumber)) {
            continue;
        }
        text = number->enclosed ? QString(QChar(0xFF08)) + numeral + QChar(0xFF09) +
                                      text.mid(number->end + 1).trimmed()
                                : numeral + text.mid(number->end);
        previous = Item{previous->value + 1, number->enclosed, box, previous->run + 1};
    }
}

// ---------------------------------------------------------------------------------------------
// Phase 7: the observations. Parts of one row that stand on the same band (a form's label and
// its value, the cells of a table row) become one line; rows go top to bottom.

// Two parts of a page share a row when they mostly overlap around one middle: digits and Latin
// capitals stand lower and shorter than ideographs of the same size. Two cards side by side do
// not.
bool sameRow(const QRect& a, const QRect& b) {
    const int shorter = std::min(a.height(), b.height());
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    const int centres = std::abs((a.top() + a.bottom()) - (b.top() + b.bottom())) / 2;
    return overlap * 3 >= shorter * 2 && centres <= std::max(2, shorter / 4);
}

// Whether something divides the page between `left` and `right` (columns on the working page)
// from `top` to `bottom`: a rule, or the edge of a sidebar's fill, where the page steps from one
// grey to another on nearly every row. Grain does that on a row here and there.
bool dividedBetween(const QImage& gray, int left, int right, int top, int bottom) {
    constexpr int side = 3;
    constexpr int step = 6;
    left = std::max(left + 1, side);
    right = std::min(right - 1, gray.width() - 1 - side);
    top = std::max(top, 0);
    bottom = std::min(bottom, gray.height() - 1);
    if (left > right || bottom - top < 8) {
        return false;
    }
    std::vector<int> rowsDivided(static_cast<size_t>(right - left + 1), 0);
    for (int y = top; y <= bottom; ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = left; x <= right; ++x) {
            int before = 0, after = 0;
            for (int k = 1; k <= side; ++k) {
                before += row[x - k];
                after += row[x + k];
            }
            const int centre = row[x] * side;
            const bool edge = std::abs(before - after) >= step * side;
            const bool rule = std::abs(centre - before) >= step * side &&
                              std::abs(centre - after) >= step * side &&
                              (centre > before) == (centre > after);
            rowsDivided[static_cast<size_t>(x - left)] += edge || rule;
        }
    }
    // The divider may lean a pixel or two over the height (a photograph): neighbouring columns
    // count together.
    const int rows = bottom - top + 1;
    for (size_t x = 0; x < rowsDivided.size(); ++x) {
        int divided = rowsDivided[x];
        for (size_t k = x + 1; k < std::min(rowsDivided.size(), x + 3); ++k) {
            divided = std::max(divided, std::min(rows, rowsDivided[x] + rowsDivided[k]));
        }
        if (divided * 10 >= rows * 9) {
            return true;
        }
    }
    return false;
}

// Columns of the bare page: a sidebar beside a list, a list beside a chat. Lines that stand side
// by side over the same height, with a wide gap between them and rows that do not line up, are
// read one column after the other; a form's labels and values line up, and the bubbles of a chat
// take turns down the page, those sent flush with the right edge. Columns with a rule or a fill's
// edge between them are columns however their rows line up. Each column becomes a panel of its
// own, and is looked at again for columns inside it.
void splitColumns(const QImage& gray, const std::vector<const PageLine*>& bare,
                  std::map<const PageLine*, QRect>& panelOf, int depth) {
    if (bare.size() < 6 || depth > 2) {
        return;
    }
    std::vector<int> ems;
    for (const PageLine* line : bare) {
        ems.push_back(line->segment.em);
    }
    const int em = medianOf(ems);
    struct Cut {
        int gap = 0;
        std::vector<const PageLine*> left, right;
    };
    Cut best;
    const auto topOf = [](const std::vector<const PageLine*>& side) {
        int top = INT_MAX;
        for (const PageLine* line : side) {
            top = std::min(top, line->segment.box.top());
        }
        return top;
    };
    const auto bottomOf = [](const std::vector<const PageLine*>& side) {
        int bottom = INT_MIN;
        for (const PageLine* line : side) {
            bottom = std::max(bottom, line->segment.box.bottom());
        }
        return bottom;
    };
    for (const PageLine* candidate : bare) {
        const int x = candidate->segment.box.right();
        Cut cut;
        std::vector<const PageLine*> crossing;
        int leftEdge = INT_MAX, top = INT_MAX, bottom = INT_MIN;
        for (const PageLine* line : bare) {
            const QRect& box = line->segment.box;
            if (box.right() <= x) {
                cut.left.push_back(line);
            } else if (box.left() > x) {
                cut.right.push_back(line);
                leftEdge = std::min(leftEdge, box.left());
            } else {
                crossing.push_back(line);
                continue;
            }
            top = std::min(top, box.top());
            bottom = std::max(bottom, box.bottom());
        }
        // Only a title above the columns, or a line below them, may run across the gap.
        const bool across = std::any_of(crossing.begin(), crossing.end(), [&](const PageLine* l) {
            return l->segment.box.bottom() >= top && l->segment.box.top() <= bottom;
        });
        if (cut.left.size() < 3 || cut.right.size() < 3 || across) {
            continue;
        }
        cut.gap = leftEdge - x;
        if (cut.gap < 2 * em || cut.gap <= best.gap) {
            continue;
        }
        const auto& fewer = cut.left.size() <= cut.right.size() ? cut.left : cut.right;
        const auto& more = &fewer == &cut.left ? cut.right : cut.left;
        // A column starts its lines at one edge; the bubbles sent in a chat end at one and
        // start where they may.
        std::vector<int> starts;
        for (const PageLine* line : fewer) {
            starts.push_back(line->segment.box.left());
        }
        const int start = medianOf(starts);
        const auto flush = std::count_if(starts.begin(), starts.end(),
                                         [&](int x) { return std::abs(x - start) <= em / 2; });
        if (flush * 5 < static_cast<long>(starts.size()) * 3) {
            continue;
        }
        size_t beside = 0, aligned = 0;
        for (const PageLine* a : fewer) {
            const QRect& box = a->segment.box;
            beside += std::any_of(more.begin(), more.end(), [&](const PageLine* b) {
                return b->segment.box.top() <= box.bottom() && box.top() <= b->segment.box.bottom();
            });
            aligned += std::any_of(more.begin(), more.end(),
                                   [&](const PageLine* b) { return sameRow(box, b->segment.box); });
        }
        if (beside * 2 < fewer.size()) {
            continue;
        }
        if (aligned * 2 < fewer.size() ||
            dividedBetween(gray, x, leftEdge, std::max(topOf(cut.left), topOf(cut.right)),
                           std::min(bottomOf(cut.left), bottomOf(cut.right)))) {
            best = std::move(cut);
        }
    }
    if (best.gap == 0) {
        return;
    }
    // A line above the other column's first line is no part of the columns: a window's title.
    const int top = std::max(topOf(best.left), topOf(best.right));
    for (auto* side : {&best.left, &best.right}) {
        std::erase_if(*side,
                      [&](const PageLine* line) { return line->segment.box.bottom() < top; });
    }
    for (const auto* side : {&best.left, &best.right}) {
        QRect column;
        for (const PageLine* line : *side) {
            column = column.united(line->segment.box);
        }
        for (const PageLine* line : *side) {
            panelOf[line] = column;
        }
        splitColumns(gray, *side, panelOf, depth + 1);
    }
}

std::vector<RecognizedLine> assemble(const Page& page, const QSize& pictureSize,
                                     std::vector<PageLine>& lines) {
    std::vector<PageLine*> kept;
    for (PageLine& line : lines) {
        if (line.keep) {
            kept.push_back(&line);
        }
    }
    // Panels: fills or outlines that hold text on more than one band (cards, sidebars, bubbles
    // of several lines). A badge or a highlight inside a row holds one band and is no panel.
    std::vector<QRect> panels;
    for (const PageLine* line : kept) {
        const QRect& container = line->segment.container;
        if (container.isNull() ||
            std::find(panels.begin(), panels.end(), container) != panels.end()) {
            continue;
        }
        const bool severalBands = std::any_of(kept.begin(), kept.end(), [&](const PageLine* o) {
            const QRect& a = line->segment.box;
            const QRect& b = o->segment.box;
            return o->segment.container == container &&
                   (b.top() > a.bottom() || a.top() > b.bottom());
        });
        if (severalBands) {
            panels.push_back(container);
        }
    }
    std::sort(panels.begin(), panels.end(), smallerArea);
    // The smallest panel around each line; none on the bare page.
    std::map<const PageLine*, QRect> panelOf;
    for (const PageLine* line : kept) {
        const auto around = std::find_if(panels.begin(), panels.end(), [&](const QRect& p) {
            return p.contains(line->segment.box);
        });
        panelOf[line] = around != panels.end() ? *around : QRect();
    }
    std::vector<const PageLine*> bare;
    for (const PageLine* line : kept) {
        if (panelOf[line].isNull()) {
            bare.push_back(line);
        }
    }
    splitColumns(page.gray, bare, panelOf, 0);

    std::vector<std::vector<PageLine*>> rows;
    std::vector<bool> used(kept.size(), false);
    for (size_t i = 0; i < kept.size(); ++i) {
        if (used[i]) {
            continue;
        }
        used[i] = true;
        std::vector<PageLine*> row = {kept[i]};
        const QRect a = kept[i]->segment.box;
        for (size_t j = i + 1; j < kept.size(); ++j) {
            if (!used[j] && sameRow(a, kept[j]->segment.box) &&
                panelOf[kept[i]] == panelOf[kept[j]]) {
                used[j] = true;
                row.push_back(kept[j]);
            }
        }
        std::sort(row.begin(), row.end(), [](const PageLine* x, const PageLine* y) {
            return x->segment.box.left() < y->segment.box.left();
        });
        rows.push_back(std::move(row));
    }
    // Top to bottom, a panel's rows together: the cards of a grid are read one after another,
    // row of cards by row of cards, left to right within one.
    struct Block {
        QRect box;  // the panel, or the row's first part on the bare page
        int top = 0;
        int band = 0;
    };
    std::vector<Block> blocks;
    for (const auto& row : rows) {
        const QRect& panel = panelOf[row.front()];
        blocks.push_back(
            {panel.isNull() ? row.front()->segment.box : panel, row.front()->segment.box.top()});
    }
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return blocks[x].box.top() < blocks[y].box.top(); });
    for (size_t k = 0, bandStart = 0; k < order.size(); ++k) {
        const Block& first = blocks[order[bandStart]];
        Block& block = blocks[order[k]];
        if (block.box.top() - first.box.top() > first.box.height() / 2) {
            bandStart = k;
        }
        block.band = static_cast<int>(bandStart);
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const Block& a = blocks[x];
        const Block& b = blocks[y];
        return std::make_tuple(a.band, a.box.left(), a.box.top(), a.top) <
               std::make_tuple(b.band, b.box.left(), b.box.top(), b.top);
    });
    std::vector<std::vector<PageLine*>> ordered;
    for (size_t k : order) {
        ordered.push_back(std::move(rows[k]));
    }
    rows = std::move(ordered);

    std::vector<RecognizedLine> out;
    const QRect picture(QPoint(0, 0), pictureSize);
    for (const auto& row : rows) {
        QRect box;
        for (const PageLine* part : row) {
            box = box.united(part->segment.box);
        }
        const QRect original = QRectF(box.x() / page.scale, box.y() / page.scale,
                                      box.width() / page.scale, box.height() / page.scale)
                                   .toAlignedRect()
                                   .intersected(picture);
        RecognizedLine line{original, {}};
        if (row.size() == 1) {
            for (const Reading& reading : row.front()->readings) {
                line.readings.push_back(reading.text);
            }
        } else {
            RecognizedText joined{{}, 1.0F};
            for (const PageLine* part : row) {
                const RecognizedText& text = part->readings.front().text;
                if (!joined.string.isEmpty() &&
                    !(isWide(joined.string.back()) && !text.string.isEmpty() &&
                      isWide(text.string.front()))) {
                    joined.string += QLatin1Char(' ');
                }
                joined.string += text.string;
                joined.confidence = std::min(joined.confidence, text.confidence);
            }
            line.readings.push_back(std::move(joined));
        }
        out.push_back(std::move(line));
    }
    return out;
}

// Marks the lines to be read by the Latin models first: sharp lines whose strokes look like
// Latin type (see kLatinInkRuns), with nothing at either end that may be an icon. Whether such a
// part is a word (the keyword that starts a line of code) the readings of several models tell.
void markLatinLooking(const Picture& picture, std::vector<PageLine>& lines) {
    for (PageLine& line : lines) {
        const InkProfile ink = inkProfile(line.crop);
        line.latinFirst = !line.photographed && ink.runsPerColumn > 0 &&
                          ink.runsPerColumn < kLatinInkRuns && ink.fill < kLatinInkFill &&
                          !endPart(line, true, picture) && !endPart(line, false, picture);
    }
}

}  // namespace

std::optional<std::vector<RecognizedLine>> recognizeLinesWithTesseract(
    const QImage& image, const EngineSettings& settings, QString* error) {
    Engine& state = engine();
    std::lock_guard lock(state.mutex);
    const Clock::time_point deadline = Clock::now() + kRecognitionBudget;

    // The engine's OpenMP loops fight over the cores and run many times slower than one thread
    // does. OMP_THREAD_LIMIT only counts when set before the process starts; making parallel
    // regions inactive on this thread has the same effect from inside.
    omp_set_max_active_levels(0);

    // The models load when a line first needs them: a page of English type that the Latin model
    // reads surely needs no Chinese model at all.
    const Page page = preparePage(image);
    std::vector<PageLine> lines = findLines(page);
    const Picture picture{image, page.scale};
    markLatinLooking(picture, lines);
    if (!readLines(state, settings, lines, deadline, error)) {
        return std::nullopt;
    }
    if (!readAgainWithoutEmoji(state, settings, picture, lines, deadline, error)) {
        return std::nullopt;
    }
    settleScripts(settings, lines);
    rankReadings(settings, picture, lines);
    dropNonText(settings, lines, page.gray.height());
    keepListCount(lines);
    return assemble(page, image.size(), lines);
}

}  // namespace kavro::vision::detail

// The engine module's one entry point, looked up by name the first time a page is read (see
// engine_loader.cpp): the share window starts without Tesseract and its libraries loaded.
extern "C" __attribute__((visibility("default"))) void kavro_vision_recognize_lines(
    const QImage* image, const kavro::vision::detail::EngineSettings* settings,
    std::optional<std::vector<kavro::vision::detail::RecognizedLine>>* result, QString* error) {
    *result = kavro::vision::detail::recognizeLinesWithTesseract(*image, *settings, error);
}
