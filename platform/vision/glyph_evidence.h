#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

// Evidence from the picture for choosing between readings of one line in the two Chinese
// scripts. Each model reads the other script's glyphs as its own characters, often with full
// confidence, so the models cannot tell which script a line is in; the glyphs can. Where the
// readings differ, each candidate character is drawn in a CJK font the way the picture would show
// it, and the one that matches the glyph in the picture better wins.
//
// Glyphs the fonts cannot draw give no evidence; the readings are then ranked by confidence.
namespace kavro::vision::detail {

struct ReadSymbol {
    char32_t character = 0;
    QRect box;  // in pixels of the page the line was read from
    // Where the character read forms no word of the model's dictionary with the ones beside it:
    // the characters it may have been misread for that do.
    std::vector<char32_t> formingWords = {};
};

// A font that draws characters in one script: a fontconfig family and language.
struct GlyphFont {
    QString family;
    QString language;
};

struct ScriptReading {
    std::vector<ReadSymbol> symbols;
    GlyphFont font;  // draws the reading's characters in its script
};

// How well `pattern` matches `image` at the best offset of the pattern inside the image: the
// largest zero-mean normalised cross-correlation, from -1 to 1. Both are 8-bit grey and the
// pattern is no larger than the image.
double bestCorrelation(const QImage& image, const QImage& pattern);

// The glyphs of one line of a page, ready to be compared with drawn characters.
class LineGlyphs {
  public:
    // `line` is a grey crop of the page (dark text on light) whose top left corner stands at
    // `origin` on the page; the page was scaled by `pageScale` before it was read. The ink
    // between the columns of each of `icons` (in the line's pixels, both included) is no text: an
    // icon before or after it, often taller than the type, left out when the type is measured.
    LineGlyphs(QImage line, QPoint origin, double pageScale,
               const std::vector<std::pair<int, int>>& icons = {});

    // False when the line shows no glyphs to compare.
    bool usable() const { return em_ > 0; }

    // How the line's ink is cut into the glyphs a character is matched against. `alone` cells
    // are no wider than an ideograph, so a corner bracket or a comma beside one is a cell of its
    // own. `withMarks` cells take such a mark in with the ideograph beside it: the ideograph then
    // matches poorly wherever a mark stands next to it, which the models often misread or leave
    // out (a bracket read as 1 or J, a semicolon between two ideographs not read at all).
    enum class Cells { alone, withMarks };

    // How well `character`, drawn in `font`, matches the best of the glyphs within two ems of
    // `centre` (a page column): the positions the models report drift by a character or more.
    std::optional<double> bestMatchNear(const GlyphFont& font, char32_t character, int centre,
                                        Cells cells = Cells::alone) const;

    // How well `character`, drawn in `font`, matches the ink between columns `left` and `right`
    // (page columns, both included); nothing when no ink stands there.
    std::optional<double> matchBetween(const GlyphFont& font, char32_t character, int left,
                                       int right) const;

  private:
    const QImage* seen(Cells cells, size_t cell) const;
    // The ink inside `area` (in the line's pixels), cropped to itself and normalised for
    // comparison; a null image when there is too little of it.
    QImage inkIn(const QRect& area) const;

    QImage line_;
    QPoint origin_;
    double pageScale_ = 1;
    int threshold_ = 128;
    QRect band_;
    int em_ = 0;
    struct CellSet {
        std::vector<std::pair<int, int>> columns;
        mutable std::vector<std::optional<QImage>> seen;
    };
    const CellSet& cellSet(Cells cells) const {
        return cells == Cells::alone ? alone_ : withMarks_;
    }

    CellSet alone_;
    CellSet withMarks_;
};

// How well each reading's Han characters match the glyphs where the readings differ: the sum of
// the matches per reading, over `differing` characters, and each of those places on its own.
struct GlyphVote {
    struct Place {
        std::vector<char32_t> characters;  // per reading
        std::vector<double> match;         // per reading
    };
    std::vector<double> match;
    int differing = 0;
    std::vector<Place> places;
};

// Nothing when the readings do not differ in a Han character or cannot be compared.
std::optional<GlyphVote> compareReadingsByGlyphs(const LineGlyphs& line,
                                                 const std::vector<ScriptReading>& readings);

// For each symbol of `reading`, the Han character `other` reads in its place where that differs
// from the one `reading` reads, the two readings' Han characters lined up; nothing elsewhere.
std::vector<std::optional<char32_t>> differingHan(const std::vector<ReadSymbol>& reading,
                                                  const std::vector<ReadSymbol>& other);

// For each symbol of `reading`, the index of the symbol of `other` that reads the same place, the
// two readings' Han characters lined up; nothing for other symbols and unmatched ones.
std::vector<std::optional<size_t>> alignedHan(const std::vector<ReadSymbol>& reading,
                                              const std::vector<ReadSymbol>& other);

// For each symbol of `reading`, whether it is a Han character in whose place `other` reads none,
// the two readings' Han characters lined up.
std::vector<bool> hanOnlyIn(const std::vector<ReadSymbol>& reading,
                            const std::vector<ReadSymbol>& other);

// The index of the reading whose Han characters, where the readings differ, match the glyphs
// of the line best; nothing when they do not differ in a Han character or cannot be compared.
std::optional<size_t> bestReadingByGlyphs(const LineGlyphs& line,
                                          const std::vector<ScriptReading>& readings);

// The weakest match between a Han character of `reading` and the glyphs where it stands, each
// cut in `cells`: when even that is good, every character was read in the script of the
// reading's font. Nothing when the reading has no Han character or the glyphs cannot be compared.
std::optional<double> weakestGlyphMatch(const LineGlyphs& line, const ScriptReading& reading,
                                        LineGlyphs::Cells cells = LineGlyphs::Cells::alone);

}  // namespace kavro::vision::detail
