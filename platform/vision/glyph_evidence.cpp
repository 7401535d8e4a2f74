#include "platform/vision/glyph_evidence.h"

#include "platform/vision/glyph_font.h"

#include <QChar>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace kavro::vision::detail {
namespace {

bool isHan(char32_t c) {
    return QChar::script(c) == QChar::Script_Han;
}

QRect inkBounds(const QImage& gray, int threshold) {
    int left = gray.width(), top = gray.height(), right = -1, bottom = -1;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x) {
            if (row[x] < threshold) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// `character` as the picture would show it with its em `em` pixels tall: drawn at the size it
// had before the page was scaled by `pageScale`, scaled the same way, and cropped to its ink.
QImage drawnGlyph(const GlyphFont& font, char32_t character, int em, double pageScale) {
    static std::mutex mutex;
    static std::map<std::tuple<QString, QString, char32_t, int, int>, QImage> cache;
    std::lock_guard lock(mutex);
    const int scalePercent = qRound(pageScale * 100);
    const auto key = std::make_tuple(font.family, font.language, character, em, scalePercent);
    if (auto found = cache.find(key); found != cache.end()) {
        return found->second;
    }
    const QImage drawn =
        drawCharacter(font.family, font.language, character, std::max(4, qRound(em / pageScale)));
    QImage glyph;
    if (const QRect ink = drawn.isNull() ? QRect() : inkBounds(drawn, 192); !ink.isEmpty()) {
        glyph = drawn.copy(ink)
                    .scaled(qMax(1, qRound(ink.width() * pageScale)),
                            qMax(1, qRound(ink.height() * pageScale)), Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_Grayscale8);
    }
    if (cache.size() > 4096) {
        cache.clear();
    }
    cache.emplace(key, glyph);
    return glyph;
}

// A glyph cropped to its ink, on a small grid: coarse enough that a stroke a pixel off or a
// little thicker still lands in the same place, fine enough to tell the scripts apart.
QImage normalised(const QImage& glyph) {
    constexpr int grid = 20;
    return glyph.scaled(grid, grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_Grayscale8);
}

// The column ranges [first, last] of the glyphs in a line of ideographs. Ink columns form runs;
// an ideograph is one run or a few side by side (a left and a right part), and ideographs
// advance by about an em, so the runs are grouped into the cells closest to an em's ink, none of
// several runs wider than `widest`.
std::vector<std::pair<int, int>> glyphCells(const QImage& line, const QRect& band, int threshold,
                                            int em, int widest) {
    std::vector<std::pair<int, int>> runs;
    bool inRun = false;
    for (int x = 0; x < line.width(); ++x) {
        bool ink = false;
        for (int y = band.top(); y <= band.bottom() && !ink; ++y) {
            ink = line.constScanLine(y)[x] < threshold;
        }
        if (ink && !inRun) {
            runs.emplace_back(x, x);
        }
        if (ink) {
            runs.back().second = x;
        }
        inRun = ink;
    }
    // Neighbours whose ink touches form one run; cut it into glyphs an em or so wide.
    std::vector<std::pair<int, int>> pieces;
    for (const auto& [first, last] : runs) {
        const int width = last - first + 1;
        const int count = std::max(1, qRound(width / (em * 0.95)));
        for (int k = 0; k < count; ++k) {
            pieces.emplace_back(first + width * k / count, first + width * (k + 1) / count - 1);
        }
    }
    runs = std::move(pieces);
    const size_t n = runs.size();
    const double target = em * 0.9;
    std::vector<double> cost(n + 1, 0.0);
    std::vector<size_t> start(n + 1, 0);
    for (size_t end = 1; end <= n; ++end) {
        cost[end] = -1;
        for (size_t first = end; first-- > 0;) {
            const int width = runs[end - 1].second - runs[first].first + 1;
            if (first + 1 < end && width > widest) {
                break;
            }
            const double c = cost[first] + (width - target) * (width - target);
            if (cost[end] < 0 || c < cost[end]) {
                cost[end] = c;
                start[end] = first;
            }
        }
    }
    std::vector<std::pair<int, int>> cells;
    for (size_t end = n; end > 0; end = start[end]) {
        cells.emplace_back(runs[start[end]].first, runs[end - 1].second);
    }
    std::reverse(cells.begin(), cells.end());
    return cells;
}

// For each character of `reference`, the index of the character of `other` it lines up with in
// the cheapest alignment of the two (substitutions and matches), or nothing where it has none.
std::vector<std::optional<size_t>> alignTo(const std::vector<char32_t>& reference,
                                           const std::vector<char32_t>& other) {
    const size_t n = reference.size();
    const size_t m = other.size();
    std::vector<std::vector<size_t>> cost(n + 1, std::vector<size_t>(m + 1, 0));
    for (size_t i = 0; i <= n; ++i) {
        cost[i][0] = i;
    }
    for (size_t j = 0; j <= m; ++j) {
        cost[0][j] = j;
    }
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            cost[i][j] = std::min({cost[i - 1][j - 1] + (reference[i - 1] == other[j - 1] ? 0 : 1),
                                   cost[i - 1][j] + 1, cost[i][j - 1] + 1});
        }
    }
    std::vector<std::optional<size_t>> aligned(n);
    for (size_t i = n, j = m; i > 0 && j > 0;) {
        if (cost[i][j] == cost[i - 1][j - 1] + (reference[i - 1] == other[j - 1] ? 0 : 1)) {
            aligned[i - 1] = j - 1;
            --i;
            --j;
        } else if (cost[i][j] == cost[i - 1][j] + 1) {
            --i;
        } else {
            --j;
        }
    }
    return aligned;
}

// The Han symbols of a reading, and their characters.
struct HanSymbols {
    std::vector<size_t> index;  // into the reading's symbols
    std::vector<char32_t> text;
};

HanSymbols hanOf(const std::vector<ReadSymbol>& symbols) {
    HanSymbols han;
    for (size_t i = 0; i < symbols.size(); ++i) {
        if (isHan(symbols[i].character)) {
            han.index.push_back(i);
            han.text.push_back(symbols[i].character);
        }
    }
    return han;
}

}  // namespace

double bestCorrelation(const QImage& image, const QImage& pattern) {
    const int w = pattern.width();
    const int h = pattern.height();
    const double n = static_cast<double>(w) * h;
    double patternSum = 0;
    double patternSquares = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* row = pattern.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            patternSum += row[x];
            patternSquares += static_cast<double>(row[x]) * row[x];
        }
    }
    const double patternVariance = patternSquares - patternSum * patternSum / n;
    double best = -1;
    for (int oy = 0; oy + h <= image.height(); ++oy) {
        for (int ox = 0; ox + w <= image.width(); ++ox) {
            double sum = 0;
            double squares = 0;
            double cross = 0;
            for (int y = 0; y < h; ++y) {
                const uchar* a = image.constScanLine(oy + y) + ox;
                const uchar* b = pattern.constScanLine(y);
                for (int x = 0; x < w; ++x) {
                    sum += a[x];
                    squares += static_cast<double>(a[x]) * a[x];
                    cross += static_cast<double>(a[x]) * b[x];
                }
            }
            const double variance = squares - sum * sum / n;
            if (variance <= 0 || patternVariance <= 0) {
                continue;
            }
            const double covariance = cross - sum * patternSum / n;
            best = std::max(best, covariance / std::sqrt(variance * patternVariance));
        }
    }
    return best;
}

LineGlyphs::LineGlyphs(QImage line, QPoint origin, double pageScale,
                       const std::vector<std::pair<int, int>>& icons)
    : line_(std::move(line)), origin_(origin), pageScale_(pageScale) {
    int darkest = 255;
    int lightest = 0;
    for (int y = 0; y < line_.height(); ++y) {
        const uchar* row = line_.constScanLine(y);
        for (int x = 0; x < line_.width(); ++x) {
            darkest = std::min<int>(darkest, row[x]);
            lightest = std::max<int>(lightest, row[x]);
        }
    }
    threshold_ = (darkest + lightest + 1) / 2;
    if (icons.empty()) {
        band_ = inkBounds(line_, threshold_);
    } else {
        QImage text = line_.copy();
        for (const auto& [left, right] : icons) {
            for (int y = 0; y < text.height(); ++y) {
                uchar* row = text.scanLine(y);
                for (int x = std::max(0, left); x <= std::min(right, text.width() - 1); ++x) {
                    row[x] = 255;
                }
            }
        }
        band_ = inkBounds(text, threshold_);
    }
    if (band_.height() < 6) {
        return;
    }
    // The ink of an ideograph spans about nine tenths of its em.
    em_ = qRound(band_.height() / 0.9);
    // An ideograph's ink is no wider than its em; with the mark beside it, a fifth more.
    alone_.columns = glyphCells(line_, band_, threshold_, em_, em_);
    alone_.seen.resize(alone_.columns.size());
    withMarks_.columns = glyphCells(line_, band_, threshold_, em_, em_ * 6 / 5);
    withMarks_.seen.resize(withMarks_.columns.size());
}

std::optional<double> LineGlyphs::matchBetween(const GlyphFont& font, char32_t character, int left,
                                               int right) const {
    if (!usable()) {
        return std::nullopt;
    }
    const QImage glyph = inkIn(QRect(QPoint(left - origin_.x(), band_.top()),
                                     QPoint(right - origin_.x(), band_.bottom())));
    const QImage drawn = drawnGlyph(font, character, em_, pageScale_);
    if (glyph.isNull() || drawn.isNull()) {
        return std::nullopt;
    }
    return bestCorrelation(glyph, normalised(drawn));
}

QImage LineGlyphs::inkIn(const QRect& area) const {
    const QRect within = area.intersected(line_.rect());
    if (within.isEmpty()) {
        return {};
    }
    const QRect ink = inkBounds(line_.copy(within), threshold_).translated(within.topLeft());
    return ink.width() < 4 || ink.height() < 4 ? QImage() : normalised(line_.copy(ink));
}

const QImage* LineGlyphs::seen(Cells cells, size_t c) const {
    const CellSet& set = cellSet(cells);
    if (!set.seen[c]) {
        set.seen[c] = inkIn(QRect(QPoint(set.columns[c].first, band_.top()),
                                  QPoint(set.columns[c].second, band_.bottom())));
    }
    return set.seen[c]->isNull() ? nullptr : &*set.seen[c];
}

std::optional<double> LineGlyphs::bestMatchNear(const GlyphFont& font, char32_t character,
                                                int centre, Cells cells) const {
    if (!usable()) {
        return std::nullopt;
    }
    const QImage drawn = drawnGlyph(font, character, em_, pageScale_);
    if (drawn.isNull()) {
        return std::nullopt;
    }
    const QImage pattern = normalised(drawn);
    std::optional<double> best;
    const std::vector<std::pair<int, int>>& columns = cellSet(cells).columns;
    for (size_t c = 0; c < columns.size(); ++c) {
        const double cellCentre = (columns[c].first + columns[c].second) / 2.0 + origin_.x();
        if (std::abs(cellCentre - centre) > 2 * em_) {
            continue;
        }
        if (const QImage* glyph = seen(cells, c)) {
            best = std::max(best.value_or(-1.0), bestCorrelation(*glyph, pattern));
        }
    }
    return best;
}

std::optional<GlyphVote> compareReadingsByGlyphs(const LineGlyphs& line,
                                                 const std::vector<ScriptReading>& readings) {
    if (readings.size() < 2 || !line.usable()) {
        return std::nullopt;
    }
    std::vector<HanSymbols> han;
    for (const ScriptReading& reading : readings) {
        han.push_back(hanOf(reading.symbols));
    }
    std::vector<std::vector<std::optional<size_t>>> alignments;
    for (size_t r = 1; r < readings.size(); ++r) {
        alignments.push_back(alignTo(han.front().text, han[r].text));
    }

    GlyphVote vote;
    vote.match.assign(readings.size(), 0.0);
    for (size_t k = 0; k < han.front().text.size(); ++k) {
        std::vector<const ReadSymbol*> tuple = {&readings.front().symbols[han.front().index[k]]};
        for (size_t r = 1; r < readings.size() && tuple.size() == r; ++r) {
            if (const auto j = alignments[r - 1][k]) {
                tuple.push_back(&readings[r].symbols[han[r].index[*j]]);
            }
        }
        if (tuple.size() != readings.size() ||
            std::all_of(tuple.begin(), tuple.end(), [&](const ReadSymbol* symbol) {
                return symbol->character == tuple.front()->character;
            })) {
            continue;
        }
        // The positions the models report drift by a character or more; each candidate is
        // matched against the glyphs around the place the readings put it, and gets its best.
        double centre = 0;
        for (const ReadSymbol* symbol : tuple) {
            centre += symbol->box.center().x();
        }
        centre /= static_cast<double>(tuple.size());
        // Each candidate is drawn in every reading's face as well, and gets its best: a page
        // draws both scripts in one face, and the faces draw a character's details apart (the
        // strokes of 辶 in 週), which would count against the character drawn in the other.
        std::vector<double> scores;
        for (size_t r = 0; r < readings.size(); ++r) {
            auto score = line.bestMatchNear(readings[r].font, tuple[r]->character, qRound(centre));
            if (!score) {
                break;
            }
            for (size_t f = 0; f < readings.size(); ++f) {
                if (f == r) {
                    continue;
                }
                const auto inFace =
                    line.bestMatchNear(readings[f].font, tuple[r]->character, qRound(centre));
                score = std::max(*score, inFace.value_or(-1.0));
            }
            scores.push_back(*score);
        }
        if (scores.size() != readings.size()) {
            continue;
        }
        GlyphVote::Place place{{}, scores};
        for (size_t r = 0; r < readings.size(); ++r) {
            vote.match[r] += scores[r];
            place.characters.push_back(tuple[r]->character);
        }
        vote.places.push_back(std::move(place));
        ++vote.differing;
    }
    if (vote.differing == 0) {
        return std::nullopt;
    }
    return vote;
}

std::vector<std::optional<size_t>> alignedHan(const std::vector<ReadSymbol>& reading,
                                              const std::vector<ReadSymbol>& other) {
    const HanSymbols mine = hanOf(reading);
    const HanSymbols theirs = hanOf(other);
    const auto aligned = alignTo(mine.text, theirs.text);
    std::vector<std::optional<size_t>> at(reading.size());
    for (size_t k = 0; k < mine.text.size(); ++k) {
        if (aligned[k]) {
            at[mine.index[k]] = theirs.index[*aligned[k]];
        }
    }
    return at;
}

std::vector<std::optional<char32_t>> differingHan(const std::vector<ReadSymbol>& reading,
                                                  const std::vector<ReadSymbol>& other) {
    const auto aligned = alignedHan(reading, other);
    std::vector<std::optional<char32_t>> at(reading.size());
    for (size_t i = 0; i < reading.size(); ++i) {
        if (aligned[i] && other[*aligned[i]].character != reading[i].character) {
            at[i] = other[*aligned[i]].character;
        }
    }
    return at;
}

std::vector<bool> hanOnlyIn(const std::vector<ReadSymbol>& reading,
                            const std::vector<ReadSymbol>& other) {
    const HanSymbols mine = hanOf(reading);
    const auto aligned = alignTo(mine.text, hanOf(other).text);
    std::vector<bool> only(reading.size(), false);
    for (size_t k = 0; k < mine.text.size(); ++k) {
        only[mine.index[k]] = !aligned[k];
    }
    return only;
}

std::optional<size_t> bestReadingByGlyphs(const LineGlyphs& line,
                                          const std::vector<ScriptReading>& readings) {
    const auto vote = compareReadingsByGlyphs(line, readings);
    if (!vote) {
        return std::nullopt;
    }
    return static_cast<size_t>(std::max_element(vote->match.begin(), vote->match.end()) -
                               vote->match.begin());
}

std::optional<double> weakestGlyphMatch(const LineGlyphs& line, const ScriptReading& reading,
                                        LineGlyphs::Cells cells) {
    std::optional<double> weakest;
    for (const ReadSymbol& symbol : reading.symbols) {
        if (!isHan(symbol.character)) {
            continue;
        }
        const auto score =
            line.bestMatchNear(reading.font, symbol.character, symbol.box.center().x(), cells);
        if (!score) {
            return std::nullopt;
        }
        weakest = std::min(weakest.value_or(1.0), *score);
    }
    return weakest;
}

}  // namespace kavro::vision::detail
