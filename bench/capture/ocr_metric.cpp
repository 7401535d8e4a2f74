#include "bench/capture/ocr_metric.h"

#include <algorithm>
#include <vector>

namespace kavro::bench {
namespace {

// Stands for an output character that a piece of the truth has already taken.
constexpr char32_t kTaken = 0xFFFFFFFF;

std::u32string squeezed(const QString& text) {
    std::u32string out;
    for (char32_t c : text.toUcs4()) {
        if (!QChar::isSpace(c)) {
            out.push_back(c);
        }
    }
    return out;
}

bool isIdeograph(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

struct Match {
    size_t cost = 0;
    size_t begin = 0;
    size_t end = 0;
};

// The substring of `text` closest to `pattern` by edit distance (Sellers): a match may start and
// end anywhere, at no cost. Taken characters never match.
Match bestSubstring(const std::u32string& pattern, const std::u32string& text) {
    const size_t n = pattern.size();
    const size_t m = text.size();
    // cost[i][j]: pattern[0, i) against a substring of text ending at j; start[i][j] its start.
    std::vector<std::vector<size_t>> cost(n + 1, std::vector<size_t>(m + 1, 0));
    std::vector<std::vector<size_t>> start(n + 1, std::vector<size_t>(m + 1, 0));
    for (size_t j = 0; j <= m; ++j) {
        start[0][j] = j;
    }
    for (size_t i = 1; i <= n; ++i) {
        cost[i][0] = i;
        start[i][0] = 0;
        for (size_t j = 1; j <= m; ++j) {
            const bool same = text[j - 1] != kTaken && pattern[i - 1] == text[j - 1];
            size_t best = cost[i - 1][j - 1] + (same ? 0 : 1);
            size_t from = start[i - 1][j - 1];
            if (cost[i - 1][j] + 1 < best) {
                best = cost[i - 1][j] + 1;
                from = start[i - 1][j];
            }
            if (cost[i][j - 1] + 1 < best) {
                best = cost[i][j - 1] + 1;
                from = start[i][j - 1];
            }
            cost[i][j] = best;
            start[i][j] = from;
        }
    }
    Match match{cost[n][0], 0, 0};
    for (size_t j = 1; j <= m; ++j) {
        if (cost[n][j] < match.cost) {
            match = {cost[n][j], start[n][j], j};
        }
    }
    return match;
}

}  // namespace

TextScore scoreText(const QStringList& truth, const QString& output) {
    std::vector<std::u32string> pieces;
    for (const QString& piece : truth) {
        if (auto s = squeezed(piece); !s.empty()) {
            pieces.push_back(std::move(s));
        }
    }
    // Longest first: a short piece must not take the middle of a long one's place.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    std::vector<std::u32string> lines;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (auto s = squeezed(line); !s.empty()) {
            lines.push_back(std::move(s));
        }
    }

    TextScore score;
    for (const auto& piece : pieces) {
        score.truthCharacters += static_cast<qsizetype>(piece.size());
        Match best{piece.size(), 0, 0};
        size_t bestLine = lines.size();
        for (size_t l = 0; l < lines.size(); ++l) {
            const Match match = bestSubstring(piece, lines[l]);
            if (match.cost < best.cost) {
                best = match;
                bestLine = l;
            }
        }
        score.errors += static_cast<qsizetype>(best.cost);
        if (bestLine < lines.size()) {
            std::fill(lines[bestLine].begin() + static_cast<std::ptrdiff_t>(best.begin),
                      lines[bestLine].begin() + static_cast<std::ptrdiff_t>(best.end), kTaken);
        }
    }
    for (const auto& line : lines) {
        score.extra +=
            std::count_if(line.begin(), line.end(), [](char32_t c) { return c != kTaken; });
    }
    score.errors += score.extra;
    return score;
}

bool hasSpaceBetweenIdeographs(const QString& text) {
    const std::u32string chars = text.toStdU32String();
    for (size_t i = 0; i < chars.size(); ++i) {
        if (!isIdeograph(chars[i])) {
            continue;
        }
        size_t j = i + 1;
        while (j < chars.size() && chars[j] != U'\n' && QChar::isSpace(chars[j])) {
            ++j;
        }
        if (j > i + 1 && j < chars.size() && isIdeograph(chars[j])) {
            return true;
        }
    }
    return false;
}

}  // namespace kavro::bench
