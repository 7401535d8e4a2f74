#include "platform/vision/text_lines.h"

#include <QtMath>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>
#include <numeric>
#include <optional>
#include <span>

namespace kavro::vision::detail {
namespace {

// The least difference between a glyph and its background that is taken as text: low-contrast
// grey on grey (about 3:1) differs by some 60 grey levels, anti-aliased small type by less.
constexpr int kMinimumContrast = 24;

// The least difference between a filled shape and the page around it: a light grey badge or a
// pale selection on a white page.
constexpr int kFillContrast = 12;
// A fill's soft edge reaches this many pixels past the even grey of its inside.
constexpr int kFillEdge = 2;
// The runs along the top of a component tried as the top of a fill in it, after the longest.
constexpr size_t kFillTries = 3;

// Beyond this difference a solid region is ink: the thick strokes of a large glyph, black on
// white or white on black. Coloured badges, bubbles and highlights stay well inside it.
constexpr int kMaximumFillContrast = 170;

// Components shorter than this are pieces (dots, commas, the strokes of 二) that join a line
// found from taller ones, never a line on their own.
constexpr int kMinimumGlyphHeight = 6;

// A line is cut where a gap is wider than this many ems: wider than the space after a full-width
// comma (about 0.7 em), narrower than the space between a label and its value or two cells.
constexpr double kSplitGap = 1.0;

// A faint outline breaks into pieces up to kOutlineBreak pixels apart, each within
// kOutlineBorder pixels of the outline's line.
constexpr int kOutlineBreak = 2;
constexpr int kOutlineBorder = 4;

// Neighbours further apart than this are not on one line, whatever their band.
constexpr double kJoinGap = 2.5;

// A ring this far (in ems) ahead of the text after it is a control, not a letter. Measured between
// edges, the space after a one-letter word is under 0.25 em; a checkbox keeps half an em or more.
constexpr double kControlGap = 0.35;

// A piece of a line whose contrast is below this many tenths of its glyphs' is no part of its
// text: pale text beside dark (a placeholder, a caption) keeps 0.4 of it.
constexpr int kFaintPiece = 3;

// An outline about as tall as wide is a panel's (a photographed screen's) when it holds at
// least kPanelGlyphs glyphs and is kPanelTowers times as tall as the tallest.
constexpr int kPanelGlyphs = 8;
constexpr int kPanelTowers = 4;

// Beyond this median spread of a pixel's neighbourhood the page is a photograph, noisy
// everywhere; a drawn screen is flat between its edges.
constexpr int kPhotoNoise = 3;

// A segment's glyphs are drawn one way round (dark on light, or light on dark) when those drawn
// so cover this many times the area of the others.
constexpr long long kPolarityMajority = 3;

struct Component {
    QRect box;
    int pixels = 0;
    int rim = 0;  // pixels near the box's edge: within a quarter of its height, two at least
    bool seed = false;
    bool frame = false;  // the outline of something else, never text
    bool ring = false;   // a closed round outline with nothing inside (see isRing)
    QPoint first;        // its first pixel, top left
};

// Which component each run of a mask's pixels belongs to, row by row: which component a pixel
// lies in, without a label for every pixel of the page.
class ComponentRuns {
  public:
    struct Run {
        int x0, x1;
        size_t component;
    };
    void startRow() { rows_.push_back(runs_.size()); }
    void add(Run run) { runs_.push_back(run); }
    // The runs of row `y`, left to right; none outside the map.
    std::span<const Run> row(int y) const {
        const auto at = static_cast<size_t>(y);
        if (y < 0 || at >= rows_.size()) {
            return {};
        }
        const size_t end = at + 1 < rows_.size() ? rows_[at + 1] : runs_.size();
        return std::span<const Run>(runs_).subspan(rows_[at], end - rows_[at]);
    }
    // The component of the set pixel `p`; nothing when `p` is not set.
    std::optional<size_t> at(QPoint p) const {
        const std::span<const Run> runs = row(p.y());
        const auto run = std::partition_point(runs.begin(), runs.end(),
                                              [&](const Run& r) { return r.x1 < p.x(); });
        if (run == runs.end() || run->x0 > p.x()) {
            return std::nullopt;
        }
        return run->component;
    }

  private:
    std::vector<size_t> rows_;
    std::vector<Run> runs_;
};

// How far below a line's band (`em` tall) a piece of it may reach: a little, or, for a comma in
// Latin type, which starts in the band's lower half and hangs below the baseline, a third of an
// em.
int reachBelow(const QRect& piece, const QRect& band, int em) {
    const bool hanging = piece.height() <= em / 2 && piece.width() <= em * 2 / 5 &&
                         piece.top() >= band.center().y() && piece.top() <= band.bottom();
    return em * (hanging ? 35 : 15) / 100;
}

// The spread of each pixel's 3×3 neighbourhood, largest minus smallest grey level.
std::vector<uchar> localRange(const QImage& gray) {
    const int w = gray.width();
    const int h = gray.height();
    std::vector<uchar> rowMax(static_cast<size_t>(w) * h);
    std::vector<uchar> rowMin(rowMax.size());
    for (int y = 0; y < h; ++y) {
        const uchar* row = gray.constScanLine(y);
        uchar* mx = rowMax.data() + static_cast<size_t>(y) * w;
        uchar* mn = rowMin.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const uchar a = row[std::max(0, x - 1)];
            const uchar b = row[x];
            const uchar c = row[std::min(w - 1, x + 1)];
            mx[x] = std::max({a, b, c});
            mn[x] = std::min({a, b, c});
        }
    }
    std::vector<uchar> range(rowMax.size());
    for (int y = 0; y < h; ++y) {
        const size_t up = static_cast<size_t>(std::max(0, y - 1)) * w;
        const size_t mid = static_cast<size_t>(y) * w;
        const size_t down = static_cast<size_t>(std::min(h - 1, y + 1)) * w;
        for (int x = 0; x < w; ++x) {
            const uchar hi = std::max({rowMax[up + x], rowMax[mid + x], rowMax[down + x]});
            const uchar lo = std::min({rowMin[up + x], rowMin[mid + x], rowMin[down + x]});
            range[mid + x] = static_cast<uchar>(hi - lo);
        }
    }
    return range;
}

int median(const std::vector<uchar>& values) {
    std::array<size_t, 256> histogram{};
    for (uchar v : values) {
        ++histogram[v];
    }
    size_t seen = 0;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[static_cast<size_t>(v)];
        if (seen * 2 >= values.size()) {
            return v;
        }
    }
    return 255;
}

// A 3×3 box blur: photographs carry sensor noise and JPEG speckle that would otherwise count as
// edges.
QImage smoothed(const QImage& gray) {
    QImage out(gray.size(), QImage::Format_Grayscale8);
    const int w = gray.width();
    const int h = gray.height();
    for (int y = 0; y < h; ++y) {
        const uchar* rows[3] = {gray.constScanLine(std::max(0, y - 1)), gray.constScanLine(y),
                                gray.constScanLine(std::min(h - 1, y + 1))};
        uchar* target = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int l = std::max(0, x - 1);
            const int r = std::min(w - 1, x + 1);
            int sum = 0;
            for (const uchar* row : rows) {
                sum += row[l] + row[x] + row[r];
            }
            target[x] = static_cast<uchar>((sum + 4) / 9);
        }
    }
    return out;
}

class DisjointSets {
  public:
    int add() {
        parent_.push_back(static_cast<int>(parent_.size()));
        return parent_.back();
    }
    int find(int i) {
        while (parent_[static_cast<size_t>(i)] != i) {
            parent_[static_cast<size_t>(i)] =
                parent_[static_cast<size_t>(parent_[static_cast<size_t>(i)])];
            i = parent_[static_cast<size_t>(i)];
        }
        return i;
    }
    void unite(int a, int b) {
        a = find(a);
        b = find(b);
        if (a != b) {
            parent_[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
        }
    }

  private:
    std::vector<int> parent_;
};

// The 8-connected components of the pixels of `mask` (a w×h map) that are set.
// With `where`, also where each component's runs lie.
std::vector<Component> components(const std::vector<uchar>& mask, int w, int h,
                                  ComponentRuns* where = nullptr) {
    struct Run {
        int y, x0, x1, set;
    };
    std::vector<Run> runs;
    DisjointSets sets;
    size_t previousBegin = 0, previousEnd = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* row = mask.data() + static_cast<size_t>(y) * w;
        const size_t begin = runs.size();
        for (int x = 0; x < w;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < w && row[x]) {
                ++x;
            }
            Run run{y, x0, x - 1, sets.add()};
            for (size_t p = previousBegin; p < previousEnd; ++p) {
                if (runs[p].x1 >= x0 - 1 && runs[p].x0 <= run.x1 + 1) {
                    sets.unite(runs[p].set, run.set);
                }
            }
            runs.push_back(run);
        }
        previousBegin = begin;
        previousEnd = runs.size();
    }
    std::vector<int> index(runs.size(), -1);
    std::vector<Component> out;
    int row = -1;
    for (const Run& run : runs) {
        const int root = sets.find(run.set);
        if (index[static_cast<size_t>(root)] < 0) {
            index[static_cast<size_t>(root)] = static_cast<int>(out.size());
            Component c;
            c.box = QRect(run.x0, run.y, run.x1 - run.x0 + 1, 1);
            c.first = QPoint(run.x0, run.y);
            out.push_back(c);
        }
        const auto component = static_cast<size_t>(index[static_cast<size_t>(root)]);
        Component& c = out[component];
        c.box = c.box.united(QRect(run.x0, run.y, run.x1 - run.x0 + 1, 1));
        c.pixels += run.x1 - run.x0 + 1;
        if (where) {
            for (; row < run.y; ++row) {
                where->startRow();
            }
            where->add({run.x0, run.x1, component});
        }
    }
    if (where) {
        for (; row < h - 1; ++row) {
            where->startRow();
        }
    }
    for (const Run& run : runs) {
        Component& c = out[static_cast<size_t>(index[static_cast<size_t>(sets.find(run.set))])];
        const QRect& b = c.box;
        const int reach = std::max(2, b.height() / 4);
        if (run.y - b.top() < reach || b.bottom() - run.y < reach) {
            c.rim += run.x1 - run.x0 + 1;
        } else {
            // The parts of the run near the left and right edges.
            const int left = std::min(run.x1, b.left() + reach - 1) - run.x0 + 1;
            const int right = run.x1 - std::max(run.x0, b.right() - reach + 1) + 1;
            c.rim += std::max(0, left) + std::max(0, right);
            if (left > 0 && right > 0 && left + right > run.x1 - run.x0 + 1) {
                c.rim -= left + right - (run.x1 - run.x0 + 1);
            }
        }
    }
    return out;
}

// Thin, and along its box: an outline, or a part of one.
bool liesAlongItsBox(const Component& c) {
    const QRect& b = c.box;
    if (b.height() < 12 || b.width() < 12) {
        return false;
    }
    const double density =
        static_cast<double>(c.pixels) / (static_cast<double>(b.width()) * b.height());
    return density < 0.3 && c.rim * 4 >= c.pixels * 3;
}

// An outline around other things: a chat bubble, a button, a badge, a card. Its edge is a thin
// ring along its box, and it is wider than tall; a glyph's outline is either dense or about
// square, and the strokes of glyphs that touch (十 against 六) or of a part of a large glyph (the
// strokes of 心) cross their box rather than run along it.
bool isFrame(const Component& c) {
    return c.box.width() >= c.box.height() * 3 / 2 && liesAlongItsBox(c);
}

// What a frame's component (`c`, component `frame` of `where`) holds besides the frame: its
// pixels that lie neither in the first or last run of their row nor in the first or last run of
// their column, as components of their own, in page pixels. A frame alone (a bubble's outline with
// its rounded ends, a corner of a panel) is all first and last runs.
std::vector<Component> glyphsInFrame(size_t frame, const Component& c, const ComponentRuns& where) {
    const QRect& b = c.box;
    const int bw = b.width();
    const int bh = b.height();
    const auto index = [&](int x, int y) { return static_cast<size_t>(y) * bw + x; };
    // The frame's own pixels, in its box.
    std::vector<uchar> own(static_cast<size_t>(bw) * bh);
    for (int y = 0; y < bh; ++y) {
        for (const ComponentRuns::Run& run : where.row(b.top() + y)) {
            if (run.component == frame) {
                std::fill_n(own.begin() + static_cast<std::ptrdiff_t>(index(run.x0 - b.left(), y)),
                            run.x1 - run.x0 + 1, uchar{1});
            }
        }
    }
    std::vector<uchar> inner = own;
    // Along a row or a column of `length` pixels from (x, y), in steps (dx, dy): its first run of
    // the frame's pixels, then, from its other end, its last.
    const auto clearEnds = [&](int x, int y, int dx, int dy, int length) {
        for (int end = 0; end < 2; ++end) {
            int at = 0;
            while (at < length && !own[index(x + at * dx, y + at * dy)]) {
                ++at;
            }
            for (; at < length && own[index(x + at * dx, y + at * dy)]; ++at) {
                inner[index(x + at * dx, y + at * dy)] = 0;
            }
            x += (length - 1) * dx;
            y += (length - 1) * dy;
            dx = -dx;
            dy = -dy;
        }
    };
    for (int y = 0; y < bh; ++y) {
        clearEnds(0, y, 1, 0, bw);
    }
    for (int x = 0; x < bw; ++x) {
        clearEnds(x, 0, 0, 1, bh);
    }
    std::vector<Component> held = components(inner, bw, bh);
    std::erase_if(held, [](const Component& c) { return c.pixels < 3; });
    for (Component& c : held) {
        c.box.translate(b.topLeft());
        c.first += b.topLeft();
    }
    return held;
}

// The border between two areas of the page: the edge of a photographed screen or sheet, or of a
// panel or bubble the picture cuts off. It is long and low, and the page is darker on one side of
// it than on the other all along it; around a word that blur has run together, the page is alike
// above and below. Where the picture ends at one side, its last row stands for that side.
bool isBorderBetweenAreas(const Component& c, const QImage& gray) {
    const QRect& b = c.box;
    const int above = std::max(b.top() - 2, 0);
    const int below = std::min(b.bottom() + 2, gray.height() - 1);
    if (b.height() < kMinimumGlyphHeight || b.width() < 8 * b.height() ||
        (above >= b.top() && below <= b.bottom())) {
        return false;
    }
    const uchar* up = gray.constScanLine(above);
    const uchar* down = gray.constScanLine(below);
    int darker = 0;
    int lighter = 0;
    for (int x = b.left(); x <= b.right(); ++x) {
        const int step = up[x] - down[x];
        darker += step <= -kFillContrast;
        lighter += step >= kFillContrast;
    }
    return std::max(darker, lighter) * 5 >= b.width() * 4;
}

// The same border, leaning or bending: the edge of a bubble photographed at a slant, with its
// rounded corner, whose box is taller than the border is thick. Each column of it is looked at
// right above and below its own pixels there.
bool isBentBorder(const Component& c, const std::vector<uchar>& edges, const QImage& gray) {
    const QRect& b = c.box;
    if (b.height() < kMinimumGlyphHeight || 2 * b.width() < 5 * b.height() ||
        b.width() >= 8 * b.height()) {
        return false;
    }
    // The component's own pixels: those of the mask connected to its first one within its box.
    const int w = gray.width();
    std::vector<int> top(static_cast<size_t>(b.width()), INT_MAX);
    std::vector<int> bottom(static_cast<size_t>(b.width()), INT_MIN);
    std::vector<uchar> seen(static_cast<size_t>(b.width()) * b.height());
    const auto index = [&](QPoint p) {
        return static_cast<size_t>(p.y() - b.top()) * b.width() + (p.x() - b.left());
    };
    std::vector<QPoint> stack{c.first};
    seen[index(c.first)] = 1;
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        const auto column = static_cast<size_t>(p.x() - b.left());
        top[column] = std::min(top[column], p.y());
        bottom[column] = std::max(bottom[column], p.y());
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint q(p.x() + dx, p.y() + dy);
                if (b.contains(q) && !seen[index(q)] &&
                    edges[static_cast<size_t>(q.y()) * w + q.x()]) {
                    seen[index(q)] = 1;
                    stack.push_back(q);
                }
            }
        }
    }
    int columns = 0;
    int darker = 0;
    int lighter = 0;
    for (int x = b.left(); x <= b.right(); ++x) {
        const auto column = static_cast<size_t>(x - b.left());
        const int above = top[column] - 2;
        const int below = bottom[column] + 2;
        if (top[column] == INT_MAX || above < 0 || below >= gray.height()) {
            continue;
        }
        ++columns;
        const int step = gray.constScanLine(above)[x] - gray.constScanLine(below)[x];
        darker += step <= -kFillContrast;
        lighter += step >= kFillContrast;
    }
    return columns > 0 && std::max(darker, lighter) * 5 >= columns * 4;
}

// The edge of a filled shape: a badge, a button, a selection highlight, a bubble. Its inside,
// away from any edge, is mostly of a grey other than the page around it; inside a glyph, or a
// word whose edges have merged, the page shows between the strokes.
bool isFillOutline(const Component& c, const std::vector<uchar>& edges, const QImage& gray) {
    const QRect& b = c.box;
    if (b.height() < 12 || b.width() < 12) {
        return false;
    }
    const QRect outer = b.adjusted(-2, -2, 2, 2).intersected(gray.rect());
    std::vector<uchar> around;
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = outer.left(); x <= outer.right(); ++x) {
            if (!b.contains(x, y)) {
                around.push_back(row[x]);
            }
        }
    }
    if (around.empty()) {
        return false;
    }
    const int outside = median(around);
    const int w = gray.width();
    long interior = 0;
    long differing = 0;
    long strong = 0;  // beyond kMaximumFillContrast
    for (int y = b.top() + 1; y < b.bottom(); ++y) {
        const uchar* row = gray.constScanLine(y);
        const uchar* edge = edges.data() + static_cast<size_t>(y) * w;
        for (int x = b.left() + 1; x < b.right(); ++x) {
            if (!edge[x]) {
                ++interior;
                const int contrast = std::abs(row[x] - outside);
                differing += contrast >= kFillContrast && contrast <= kMaximumFillContrast;
                strong += contrast > kMaximumFillContrast;
            }
        }
    }
    if (interior == 0) {
        return false;
    }
    // A light chip on a dark page (or a dark one on white) differs from the page as much as ink
    // does, but it covers nearly all of its inside; a large glyph's strokes leave the page
    // showing between them.
    const bool chip = (differing + strong) * 10 >= interior * 8;
    if (differing * 10 < interior * 6 && !chip) {
        return false;
    }
    const int maximum = chip ? 255 : kMaximumFillContrast;
    // A fill runs unbroken just inside its edge, where text keeps its distance; a glyph's strokes
    // cross that ring with the page between them.
    const int inset = std::max(3, std::min(b.width(), b.height()) / 8);
    const QRect inner = b.adjusted(inset, inset, -inset, -inset);
    if (inner.width() < 3 || inner.height() < 3) {
        return false;
    }
    long ring = 0;
    long filled = 0;
    std::vector<uchar> levels;
    const auto visit = [&](int x, int y) {
        ++ring;
        const uchar v = gray.constScanLine(y)[x];
        levels.push_back(v);
        const int contrast = std::abs(v - outside);
        filled += contrast >= kFillContrast && contrast <= maximum;
    };
    for (int x = inner.left(); x <= inner.right(); ++x) {
        visit(x, inner.top());
        visit(x, inner.bottom());
    }
    for (int y = inner.top() + 1; y < inner.bottom(); ++y) {
        visit(inner.left(), y);
        visit(inner.right(), y);
    }
    if (filled * 100 < ring * 85) {
        return false;
    }
    // And it is even there. The strokes of small blurred type smear into a word-sized blot that
    // differs from the page all over, but its grey still follows the strokes.
    const int level = median(levels);
    const int tolerance = std::max(kFillContrast, std::abs(level - outside) / 3);
    const auto even = std::count_if(levels.begin(), levels.end(),
                                    [&](uchar v) { return std::abs(v - level) <= tolerance; });
    return even * 4 >= ring * 3;
}

// A closed outline about as wide as tall with nothing inside: a checkbox, a radio button, an
// avatar or a status dot (a filled disc's edge is such a ring as well). Letters have this shape
// too (O, 〇, 口), so a ring is dropped only where it stands apart from the text after it.
bool isRing(const Component& c, const std::vector<uchar>& edges, int w) {
    const QRect& b = c.box;
    if (b.height() < 8 || b.width() * 5 < b.height() * 4 || b.width() * 4 > b.height() * 5) {
        return false;
    }
    // Nothing near the centre. The edge of a thin outline spreads a pixel inward, which leaves a
    // small ring (a checkbox in 13-pixel type) little of its hollow.
    const QPointF centre = QRectF(b).center();
    const int size = std::min(b.width(), b.height());
    const double hollow = size * 0.22 - (size < 16 ? 1.0 : 0.0);
    for (int y = qFloor(centre.y() - hollow); y <= qCeil(centre.y() + hollow); ++y) {
        for (int x = qFloor(centre.x() - hollow); x <= qCeil(centre.x() + hollow); ++x) {
            if (std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) <= hollow &&
                b.contains(x, y) && edges[static_cast<size_t>(y) * w + x]) {
                return false;
            }
        }
    }
    // Closed: every ray from the centre meets the outline, but for one, as blur and grain
    // break a photographed outline here and there. C and G are open far wider.
    const double reach = std::max(b.width(), b.height()) * 0.75;
    int missed = 0;
    for (int k = 0; k < 16; ++k) {
        const double angle = k * std::numbers::pi / 8;
        bool met = false;
        for (double r = std::min(b.width(), b.height()) * 0.25; r <= reach && !met; r += 0.5) {
            const QPoint p(qRound(centre.x() + r * std::cos(angle)),
                           qRound(centre.y() + r * std::sin(angle)));
            met = b.contains(p) && edges[static_cast<size_t>(p.y()) * w + p.x()];
        }
        if (!met && ++missed > 1) {
            return false;
        }
    }
    return true;
}

// A thin upright stroke: l, I, |, or a piece of a rule.
bool isSliver(const QRect& box) {
    return box.width() * 4 <= box.height();
}

int percentile(std::vector<int> values, double p) {
    if (values.empty()) {
        return 0;
    }
    const auto k = static_cast<std::ptrdiff_t>(p * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + k, values.end());
    return values[static_cast<size_t>(k)];
}

struct Line {
    QRect band;
    std::vector<size_t> members;
    struct Size {
        int height;
        int width;
        bool holds;  // other parts of glyph height lie inside it: a fill, not glyphs
    };
    std::vector<Size> sizes;  // of each seed
    // The height of its tall glyphs, three quarters of the way up its seeds' heights. Glyphs
    // that touch form one part, though: a part that makes most of the line's width beside
    // nothing but marks (a run of small type before a full stop) sets it at least, unless it is a
    // fill with text inside.
    int em() const {
        std::vector<int> heights;
        long width = 0;
        for (const Size& size : sizes) {
            heights.push_back(size.height);
            width += size.width;
        }
        int em = percentile(std::move(heights), 0.75);
        for (const Size& size : sizes) {
            const bool marks = std::all_of(sizes.begin(), sizes.end(), [&](const Size& other) {
                return &other == &size || other.height * 10 <= size.height * 6;
            });
            if (size.width * 2 > width && !size.holds && marks) {
                em = std::max(em, size.height);
            }
        }
        return std::max(kMinimumGlyphHeight, em);
    }
};

// The em of a line of these parts, as Line::em measures it from its seeds.
int emOf(const std::vector<Component>& parts, const std::vector<size_t>& members) {
    Line line;
    for (size_t i : members) {
        if (parts[i].seed) {
            const QRect& box = parts[i].box;
            const bool holds = std::any_of(members.begin(), members.end(), [&](size_t other) {
                return other != i && parts[other].seed && box.contains(parts[other].box, true);
            });
            line.sizes.push_back({box.height(), box.width(), holds});
        }
    }
    return line.em();
}

// The middle of `values`, each counted by its weight (second).
int weightedMedian(std::vector<std::pair<int, long long>> values) {
    std::sort(values.begin(), values.end());
    long long total = 0;
    for (const auto& value : values) {
        total += value.second;
    }
    long long seen = 0;
    for (const auto& [value, weight] : values) {
        seen += weight;
        if (2 * seen > total) {
            return value;
        }
    }
    return values.back().first;
}

int verticalOverlap(const QRect& a, const QRect& b) {
    return std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
}

// The grey of strokes among `values`: near the darkest end when more of them are darker than
// their background, near the lightest otherwise, a twentieth in to pass over noise.
int inkOf(std::vector<uchar> values, bool darker) {
    std::sort(values.begin(), values.end());
    const size_t tail = values.size() / 20;
    return darker ? values[tail] : values[values.size() - 1 - tail];
}

// The grey level around `box` and of the strokes inside it; nothing when they hardly differ.
std::optional<Glyph> measureGlyph(const QImage& gray, const QRect& box, int pad) {
    const QRect outer = box.adjusted(-pad, -pad, pad, pad).intersected(gray.rect());
    std::vector<uchar> ring;
    std::vector<uchar> inside;
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = outer.left(); x <= outer.right(); ++x) {
            (box.contains(x, y) ? inside : ring).push_back(row[x]);
        }
    }
    if (ring.empty() || inside.empty()) {
        return std::nullopt;
    }
    const int background = median(ring);
    int darker = 0;
    int lighter = 0;
    for (uchar v : inside) {
        darker += v + kMinimumContrast / 2 < background;
        lighter += v > background + kMinimumContrast / 2;
    }
    const int ink = inkOf(std::move(inside), darker >= lighter);
    if (std::abs(ink - background) < kMinimumContrast) {
        return std::nullopt;
    }
    return Glyph{box, background, ink, QRect(), false, false};
}

// The pixels of a fill of grey `fill`, and of what is drawn on it, counted one by one.
struct OnFill {
    explicit OnFill(int grey) : fill(grey) {}

    int fill = 0;
    long filled = 0;  // pixels of the fill's grey
    long darker = 0, lighter = 0;
    std::vector<uchar> content;  // what differs from the fill as text does

    void add(int v, bool even) {
        filled += even;
        if (std::abs(v - fill) >= kMinimumContrast) {
            content.push_back(static_cast<uchar>(v));
            darker += v < fill;
            lighter += v > fill;
        }
    }
    Glyph glyph(const QRect& box, bool round) {
        return Glyph{box, fill, inkOf(std::move(content), darker >= lighter), QRect(), true, round};
    }
};

// A count badge: a circle or a pill of one grey with a number on it, rounded at both ends. Its
// top is a curve, and the number fills most of its height, so the even band a highlight has
// across its top is not there. Its grey shows beside the number, halfway between the middle of
// each rounded end and its edge; its box's corners lie outside it; and most of the box is that
// grey, with something on it.
std::optional<Glyph> roundFill(const QImage& gray, const Glyph& glyph) {
    const QRect& b = glyph.box;
    if (b.height() < 2 * kMinimumGlyphHeight || b.width() * 10 < b.height() * 9 ||
        b.width() > 4 * b.height()) {
        return std::nullopt;
    }
    const auto level = [&](int x, int y) { return static_cast<int>(gray.constScanLine(y)[x]); };
    const int q = std::max(2, b.height() / 4);
    const int middle = b.center().y();
    std::vector<uchar> beside;
    for (int y = middle - 1; y <= middle + 1; ++y) {
        beside.push_back(static_cast<uchar>(level(b.left() + q, y)));
        beside.push_back(static_cast<uchar>(level(b.right() - q, y)));
    }
    const int fill = median(beside);
    if (std::abs(fill - glyph.background) < kFillContrast) {
        return std::nullopt;
    }
    const int tolerance = std::max(kFillContrast, std::abs(fill - glyph.background) / 4);
    const auto even = [&](int x, int y) { return std::abs(level(x, y) - fill) <= tolerance; };
    // A wide digit may reach one of the places.
    if (std::count_if(beside.begin(), beside.end(),
                      [&](uchar v) { return std::abs(v - fill) <= tolerance; }) < 4) {
        return std::nullopt;
    }
    // Its ends are sharp: from the page to the fill in a pixel or two. A word that blur has run
    // together is a blob of one grey too, but it fades into the page.
    const auto sharpEnd = [&](int from, int step) {
        int x = from;
        while (x != from + step * q && std::abs(level(x, middle) - glyph.background) < tolerance) {
            x += step;
        }
        int fade = 0;
        while (x != from + step * q && !even(x, middle)) {
            x += step;
            ++fade;
        }
        return fade <= 2 && even(x, middle);
    };
    if (!sharpEnd(b.left(), 1) || !sharpEnd(b.right(), -1)) {
        return std::nullopt;
    }
    // The fill's own box: the component's reaches a pixel or so into the page around it.
    QRect box;
    for (int y = b.top(); y <= b.bottom(); ++y) {
        for (int x = b.left(); x <= b.right(); ++x) {
            if (even(x, y)) {
                box = box.united(QRect(x, y, 1, 1));
            }
        }
    }
    if (box.height() < 2 * kMinimumGlyphHeight || box.width() * 20 < box.height() * 23) {
        return std::nullopt;
    }
    // Row by row, between the first and the last pixel of the fill's grey: the fill, and what is
    // drawn on it. Those pixels follow the rounded ends; a glyph's strokes do not.
    const double r = box.height() / 2.0;
    long area = 0;
    int rounded = 0;
    OnFill on(fill);
    for (int y = box.top(); y <= box.bottom(); ++y) {
        int first = box.left();
        while (first <= box.right() && !even(first, y)) {
            ++first;
        }
        int last = box.right();
        while (last > first && !even(last, y)) {
            --last;
        }
        const double dy = y + 0.5 - (box.top() + r);
        const double inward = r - std::sqrt(std::max(0.0, r * r - dy * dy));
        rounded += std::abs(first - box.left() - inward) <= 1.5 &&
                   std::abs(box.right() - last - inward) <= 1.5;
        for (int x = first; x <= last; ++x) {
            on.add(level(x, y), even(x, y));
        }
        area += box.width();
    }
    const auto content = static_cast<long>(on.content.size());
    if (rounded * 10 < box.height() * 9 || on.filled * 2 < area || content * 20 < on.filled ||
        content * 10 > on.filled * 3) {
        return std::nullopt;
    }
    return on.glyph(box, true);
}

// A fill inside a glyph's component: a selection highlight over part of a line touches the
// glyphs beside it, so the fill, the text on it and its neighbours are one component, measured
// against the page. On the fill the polarity is the fill's own (dark text on a pale highlight
// in a dark page), so its inside is measured against the fill. A fill is an even band of one
// grey across its top, with even sides and an even band at its bottom; most of its inside is
// that grey, and something on it is not. A highlight over a single character is about as wide as
// it is tall, as is the frame of 口 or 田 in a bold glyph; it stands out above and below the
// glyphs beside it, a frame does not.
std::optional<Glyph> fillWithin(const QImage& gray, const Glyph& glyph, int em) {
    const QRect& b = glyph.box;
    const int shortest = b.height() * 3 / 5;  // the narrowest fill looked for
    if (b.height() < 2 * kMinimumGlyphHeight || b.width() < b.height()) {
        return roundFill(gray, glyph);
    }
    const auto level = [&](int x, int y) { return static_cast<int>(gray.constScanLine(y)[x]); };
    // The longest run of pixels of row `y` from `from` to `to` that `in` takes; empty (right
    // before left) when there is none.
    const auto longestRun = [](int y, int from, int to, const auto& in) {
        std::pair<int, int> longest{0, -1};
        for (int x = from; x <= to;) {
            if (!in(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x <= to && in(x, y)) {
                ++x;
            }
            if (x - start > longest.second - longest.first + 1) {
                longest = {start, x - 1};
            }
        }
        return longest;
    };
    const auto offPage = [&](int x, int y) {
        return std::abs(level(x, y) - glyph.background) >= kFillContrast;
    };
    // The longest run of pixels off the page's grey in a row of the top third; of rows with
    // about as long a run, the one that differs most from the page (the anti-aliased edge of the
    // fill is a row of paler grey).
    struct Run {
        int y, left, right, grey;
    };
    std::vector<Run> runs;
    std::vector<uchar> values;
    for (int y = b.top(); y <= b.top() + b.height() / 3; ++y) {
        const auto [from, to] = longestRun(y, b.left(), b.right(), offPage);
        Run longest{y, from, to, 0};
        if (longest.right - longest.left + 1 >= shortest) {
            values.clear();
            for (int x = longest.left; x <= longest.right; ++x) {
                values.push_back(static_cast<uchar>(level(x, y)));
            }
            longest.grey = median(values);
            runs.push_back(longest);
        }
    }
    if (runs.empty()) {
        return roundFill(gray, glyph);
    }
    const auto length = [](const Run& r) { return r.right - r.left + 1; };
    const int longest =
        length(*std::max_element(runs.begin(), runs.end(), [&](const Run& a, const Run& c) {
            return length(a) < length(c);
        }));
    const Run* best = nullptr;
    for (const Run& r : runs) {
        if (length(r) * 10 >= longest * 9 &&
            (!best ||
             std::abs(r.grey - glyph.background) > std::abs(best->grey - glyph.background))) {
            best = &r;
        }
    }
    // The fill that the run `start` is the top of, if it is one.
    const auto fillFrom = [&](const Run& start) {
        const int row = start.y;
        const int fill = start.grey;
        if (std::abs(fill - glyph.background) < kFillContrast) {
            return std::optional<Glyph>();
        }
        const int tolerance = std::max(kFillContrast, std::abs(fill - glyph.background) / 4);
        const auto even = [&](int x, int y) { return std::abs(level(x, y) - fill) <= tolerance; };
        // The part of the run at the fill's grey: a stroke of a glyph beside it may touch its end.
        auto [left, right] = longestRun(row, start.left, start.right, even);
        if (right - left + 1 < shortest) {
            return std::optional<Glyph>();
        }
        // Whether at least `tenths` of row `y` is at the fill's grey.
        const auto evenShare = [&](int y, int tenths) {
            int n = 0;
            for (int x = left; x <= right; ++x) {
                n += even(x, y);
            }
            return n * 10 >= (right - left + 1) * tenths;
        };
        const auto evenRow = [&](int y) { return evenShare(y, 9); };
        int top = row;
        while (top > b.top() && evenRow(top - 1)) {
            --top;
        }
        // The band of even rows at the top: its widest rows are below the rounded corners.
        int band = row;
        while (band < b.bottom() && evenRow(band + 1)) {
            ++band;
        }
        const int centre = (left + right) / 2;
        for (int y = top; y <= band; ++y) {
            if (!even(centre, y)) {
                continue;
            }
            int l = centre, r = centre;
            while (l > b.left() && even(l - 1, y)) {
                --l;
            }
            while (r < b.right() && even(r + 1, y)) {
                ++r;
            }
            left = std::min(left, l);
            right = std::max(right, r);
        }
        // Down the sides to the last even row; text on the fill may touch its sides here and there.
        // A highlight amid a word may have no even row below its top: the type it covers crosses
        // every row down to the descenders at its bottom edge (ly pla in Weekly planning). A row
        // whose ends and seven tenths of its pixels are at the fill's grey counts too; the legs of
        // a large bold m take up half of a row and a little more.
        const auto mostlyEvenRow = [&](int y) {
            return evenShare(y, 7) && even(left, y) && even(right, y);
        };
        int bottom = band;
        int rows = 0, sides = 0;
        for (int y = band + 1; y <= b.bottom(); ++y) {
            ++rows;
            sides += even(left, y) && even(right, y);
            if ((evenRow(y) || mostlyEvenRow(y)) && sides * 4 >= rows * 3) {
                bottom = y;
            }
        }
        while (bottom < b.bottom() && evenRow(bottom + 1)) {
            ++bottom;
        }
        const QRect box(QPoint(left, top), QPoint(right, bottom));
        // A highlight is as tall as the line's text, or taller, and wider than a glyph: the frame
        // of 口 or 田 in a bold glyph is part of a glyph, that of 四 not much wider than tall.
        if (box.height() < 2 * kMinimumGlyphHeight || box.height() * 10 < em * 7 ||
            box.width() < shortest || box.height() * 2 < b.height() ||
            bottom - band < box.height() / 2) {
            return std::optional<Glyph>();
        }
        // One as narrow is a highlight only where it stands out above and below the glyphs beside
        // it: a frame is no taller than they are.
        if (box.width() * 2 < box.height() * 3) {
            // Amid a word, with glyphs well beyond it (not the sides of a frame), the fill's own
            // soft edge lies just outside it, and the glyphs beside it end where most of their
            // columns do: a descender (the p of Sprint) hangs below a highlight.
            const bool amid = b.left() < box.left() - em / 2 || b.right() > box.right() + em / 2;
            const int edge = amid ? kFillEdge : 0;
            int above = b.bottom();
            std::vector<int> bottoms;  // the lowest ink of each column beside the fill
            for (int x = b.left(); x <= b.right(); ++x) {
                if (x >= box.left() - edge && x <= box.right() + edge) {
                    continue;
                }
                int lowest = -1;
                for (int y = b.top(); y <= b.bottom(); ++y) {
                    if (offPage(x, y)) {
                        above = std::min(above, y);
                        lowest = y;
                    }
                }
                if (lowest >= 0) {
                    bottoms.push_back(lowest);
                }
            }
            std::sort(bottoms.begin(), bottoms.end());
            const int below = bottoms.empty() ? b.top()
                              : amid          ? bottoms[bottoms.size() / 2]
                                              : bottoms.back();
            // Type sits a little low or high in the line a highlight covers.
            const int over = above - box.top();
            const int under = box.bottom() - below;
            if (below < above || over < 1 || under < 1 ||
                over + under < 2 * std::max(2, box.height() / 10)) {
                return std::optional<Glyph>();
            }
        }
        const QRect inside = box.adjusted(1, 1, -1, -1);
        long area = 0;
        OnFill on(fill);
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                ++area;
                on.add(level(x, y), even(x, y));
            }
        }
        if (on.filled * 2 < area || static_cast<long>(on.content.size()) * 20 < area) {
            return std::optional<Glyph>();
        }
        return std::optional<Glyph>(on.glyph(box, false));
    };
    if (auto fill = fillFrom(*best)) {
        return fill;
    }
    // A highlight over one character is shorter than the top stroke of a word beside it: the
    // other runs, longest first, each span once.
    std::vector<const Run*> others;
    for (const Run& r : runs) {
        const bool seen = (r.left == best->left && r.right == best->right) ||
                          std::any_of(others.begin(), others.end(), [&](const Run* o) {
                              return o->left == r.left && o->right == r.right;
                          });
        if (!seen) {
            others.push_back(&r);
        }
    }
    std::stable_sort(others.begin(), others.end(),
                     [&](const Run* a, const Run* c) { return length(*a) > length(*c); });
    for (size_t i = 0; i < std::min(others.size(), kFillTries); ++i) {
        if (auto fill = fillFrom(*others[i])) {
            return fill;
        }
    }
    return roundFill(gray, glyph);
}

// The pieces of a bubble's edge that blur has broken on a photographed screen, and specks of
// noise, lie on a line's band far fainter than its glyphs. They would bridge the gap between an
// avatar and the text, and be read as marks at the text's ends. A piece of the edge is drawn in
// the bubble's own colour against the page around it, so it may stand out a little more than
// noise, but its ink is the background of the text. Fills and what is as tall as the type stay:
// a pale highlight's edge is as faint, and holds text.
void dropFaintPieces(const std::vector<Component>& parts,
                     const std::vector<std::optional<Glyph>>& glyphOf, std::vector<size_t>& members,
                     int em) {
    std::vector<std::pair<int, long long>> contrasts;
    std::vector<std::pair<int, long long>> backgrounds;
    for (size_t i : members) {
        const Component& c = parts[i];
        if (glyphOf[i] && c.seed) {
            const long long area = static_cast<long long>(c.box.width()) * c.box.height();
            contrasts.emplace_back(std::abs(glyphOf[i]->background - glyphOf[i]->ink), area);
            backgrounds.emplace_back(glyphOf[i]->background, area);
        }
    }
    if (contrasts.empty()) {
        return;
    }
    const int usual = weightedMedian(std::move(contrasts));
    const int background = weightedMedian(std::move(backgrounds));
    std::erase_if(members, [&](size_t i) {
        const std::optional<Glyph>& glyph = glyphOf[i];
        if (!glyph || parts[i].box.height() >= em) {
            return false;
        }
        const int own = std::abs(glyph->background - glyph->ink);
        const bool edge = own * 2 < usual && std::abs(glyph->ink - background) * 4 < usual;
        return own * 10 < usual * kFaintPiece || edge;
    });
}

}  // namespace

bool isPhotograph(const QImage& gray) {
    const int w = gray.width();
    const int h = gray.height();
    if (w < 3 || h < 3) {
        return false;
    }
    // The spread of every pixel's 3×3 neighbourhood on every eighth row, as findTextSegments
    // measures the page's noise on all of them.
    std::vector<uchar> spread;
    spread.reserve(static_cast<size_t>(w) * (h / 8 + 1));
    for (int y = 1; y < h - 1; y += 8) {
        const uchar* rows[3] = {gray.constScanLine(y - 1), gray.constScanLine(y),
                                gray.constScanLine(y + 1)};
        for (int x = 0; x < w; ++x) {
            const int l = std::max(0, x - 1);
            const int r = std::min(w - 1, x + 1);
            uchar hi = 0;
            uchar lo = 255;
            for (const uchar* row : rows) {
                hi = std::max({hi, row[l], row[x], row[r]});
                lo = std::min({lo, row[l], row[x], row[r]});
            }
            spread.push_back(static_cast<uchar>(hi - lo));
        }
    }
    return median(spread) > kPhotoNoise;
}

std::vector<TextSegment> findTextSegments(const QImage& gray) {
    const int w = gray.width();
    const int h = gray.height();
    if (w < 3 || h < 3) {
        return {};
    }
    std::vector<uchar> range = localRange(gray);
    int noise = median(range);
    const bool photograph = noise > kPhotoNoise;
    const QImage page = photograph ? smoothed(gray) : gray;
    if (photograph) {
        range = localRange(page);
        noise = median(range);
    }
    const int threshold = std::max(kMinimumContrast, 3 * noise + 8);
    // Pale cards and panels (yellow or light grey on white) have edges too faint for text; they
    // are looked for apart, only to know which lines sit together on one.
    std::vector<uchar> faint(range.size());
    const int faintThreshold = std::max(kFillContrast, 2 * noise + 4);
    for (size_t i = 0; i < range.size(); ++i) {
        faint[i] = range[i] >= faintThreshold && range[i] < threshold ? 1 : 0;
        range[i] = range[i] >= threshold ? 1 : 0;
    }
    ComponentRuns partAt;
    std::vector<Component> parts = components(range, w, h, &partAt);
    for (Component& c : parts) {
        // A filled shape holds what is drawn on it; a solid blob of ink (a thick stroke of a large
        // glyph, or a blurred word with a speck of noise inside) holds nothing of a glyph's height.
        // An outline holds something too: the edge of a large glyph (the arches and stems of a
        // bold m) can be as thin and as wide as a bubble's, but nothing stands inside it.
        const auto inside = [&](const Component& other) {
            return &other != &c && other.box.height() >= kMinimumGlyphHeight &&
                   c.box.contains(other.box, true);
        };
        const auto holdsGlyph = [&] { return std::any_of(parts.begin(), parts.end(), inside); };
        // A panel the picture cuts off (a photograph of part of a screen) leaves a corner or a
        // side of its outline, as tall as it is wide or taller, but it too lies along its box.
        const bool cutOff = c.box.left() == 0 || c.box.top() == 0 || c.box.right() == w - 1 ||
                            c.box.bottom() == h - 1;
        // A photographed screen or sheet, or a panel, whose outline is about as tall as wide (or
        // a corner of it) holds lines of text and towers over each of their glyphs. The edges of
        // the strokes of a large glyph (用, 記) hold a few pieces of it, and the frame of 回 one
        // almost half its height.
        const auto holdsOnlySmall = [&] {
            int tallest = 0;
            int held = 0;
            for (const Component& other : parts) {
                if (inside(other)) {
                    tallest = std::max(tallest, other.box.height());
                    ++held;
                }
            }
            return held >= kPanelGlyphs && c.box.height() >= kPanelTowers * tallest;
        };
        const bool panelOutline = c.box.height() >= kPanelTowers * kMinimumGlyphHeight &&
                                  liesAlongItsBox(c) && holdsOnlySmall();
        // On a photograph blur runs a few glyphs of a word into one piece, whose edge can look
        // like a small fill's; unlike a fill, it stands beside a glyph of its own height, close
        // by: within a word, or the two digits of a time after its colon.
        const auto besideAGlyph = [&] {
            const int height = c.box.height();
            const auto beside = [&](bool left) {
                return std::any_of(parts.begin(), parts.end(), [&](const Component& other) {
                    const QRect& o = other.box;
                    const int gap = left ? c.box.left() - o.right() : o.left() - c.box.right();
                    const int overlap =
                        std::min(o.bottom(), c.box.bottom()) - std::max(o.top(), c.box.top()) + 1;
                    return &other != &c && gap >= 0 && gap <= height / 2 &&
                           o.height() * 5 >= height * 4 && o.height() * 4 <= height * 5 &&
                           overlap * 10 >= std::min(o.height(), height) * 7;
                });
            };
            return beside(true) || beside(false);
        };
        c.frame = (isFrame(c) || isFillOutline(c, range, page) || (cutOff && liesAlongItsBox(c)) ||
                   panelOutline) &&
                  holdsGlyph() && !(photograph && besideAGlyph());
        // A rule, or a piece of one: far taller than wide and taller than small type.
        c.frame = c.frame || (c.box.width() * 10 <= c.box.height() &&
                              c.box.height() >= 3 * kMinimumGlyphHeight);
        c.frame = c.frame || isBorderBetweenAreas(c, page) || isBentBorder(c, range, page);
        c.ring = !c.frame && isRing(c, range, w);
    }
    // On a photograph the blurred edge of a bubble is thick, and a glyph that comes near it (a
    // descender over its bottom edge, the first letter by its rounded end) runs into it: the
    // glyph is lost with the frame. What is drawn inside the frame is set apart again.
    if (photograph) {
        const size_t before = parts.size();
        for (size_t i = 0; i < before; ++i) {
            if (parts[i].frame && parts[i].pixels > parts[i].rim) {
                std::vector<Component> freed = glyphsInFrame(i, parts[i], partAt);
                parts.insert(parts.end(), freed.begin(), freed.end());
            }
        }
    }
    // A thin outline drawn between pixels (a bubble at a fractional position) is a faint line
    // two pixels wide, and its edge breaks: a side or a corner comes off the rest of the frame.
    // Such a piece lies along the frame, right outside it or in its border, and is thin.
    const size_t count = parts.size();
    const auto besideEachOther = [](const QRect& a, const QRect& b) {
        return a.adjusted(-kOutlineBreak, -kOutlineBreak, kOutlineBreak, kOutlineBreak)
            .intersects(b);
    };
    // Beside the frame's own pixels, not only its box: a bubble's rounded corner, or the high end
    // of its bottom edge on a tilted photograph, leaves room in its box for small type (the time
    // under a message).
    const auto besideItsPixels = [&](const QRect& piece, size_t frame) {
        const int reach = kOutlineBreak + 1;
        const QRect around =
            piece.adjusted(-reach, -reach, reach, reach).intersected(QRect(0, 0, w, h));
        for (int y = around.top(); y <= around.bottom(); ++y) {
            for (const ComponentRuns::Run& run : partAt.row(y)) {
                if (run.component == frame && run.x1 >= around.left() && run.x0 <= around.right()) {
                    return true;
                }
            }
        }
        return false;
    };
    std::vector<size_t> frames;
    for (size_t i = 0; i < count; ++i) {
        if (parts[i].frame && !isSliver(parts[i].box)) {
            frames.push_back(i);
        }
    }
    for (const size_t f : frames) {
        const QRect frame = parts[f].box;
        const QRect inner =
            frame.adjusted(kOutlineBorder, kOutlineBorder, -kOutlineBorder, -kOutlineBorder);
        for (Component& c : parts) {
            const bool thin = std::min(c.box.width(), c.box.height()) <= kOutlineBorder * 2;
            const bool beside = besideEachOther(c.box, frame);
            const bool along = frame.united(c.box).width() <= frame.width() + kOutlineBorder * 2 &&
                               frame.united(c.box).height() <= frame.height() + kOutlineBorder * 2;
            if (!c.frame && thin && beside && along && !inner.intersects(c.box) &&
                besideItsPixels(c.box, f)) {
                c.frame = true;
                c.ring = false;
            }
        }
    }
    partAt = ComponentRuns();
    // Broken in two (its top half and its bottom half), neither piece holds the text; together
    // they do.
    std::vector<size_t> halves;
    for (size_t i = 0; i < count; ++i) {
        if (!parts[i].frame && isFrame(parts[i])) {
            halves.push_back(i);
        }
    }
    for (size_t a = 0; a < halves.size(); ++a) {
        for (size_t b = a + 1; b < halves.size(); ++b) {
            Component& first = parts[halves[a]];
            Component& second = parts[halves[b]];
            // One above the other, as wide, and no further apart than either is tall: the sides
            // between them may be lost whole.
            const QRect& up = first.box.top() <= second.box.top() ? first.box : second.box;
            const QRect& down = &up == &first.box ? second.box : first.box;
            const bool stacked = std::abs(up.left() - down.left()) <= kOutlineBreak &&
                                 std::abs(up.right() - down.right()) <= kOutlineBreak &&
                                 down.top() - up.bottom() <= std::min(up.height(), down.height());
            if (!stacked) {
                continue;
            }
            const QRect whole = first.box.united(second.box);
            const bool holds = std::any_of(parts.begin(), parts.end(), [&](const Component& c) {
                return c.box.height() >= kMinimumGlyphHeight && whole.contains(c.box, true) &&
                       !first.box.contains(c.box) && !second.box.contains(c.box);
            });
            if (holds) {
                first.frame = second.frame = true;
                first.ring = second.ring = false;
            }
        }
    }
    // Broken in more pieces still, with no frame among them: the outline's faint pixels join the
    // pieces again. A ring of edge and faint pixels around a glyph is a frame, and every thin
    // piece of it along its box is part of it.
    std::vector<QRect> looseFrames;
    {
        std::vector<uchar> loose(range.size());
        for (size_t i = 0; i < range.size(); ++i) {
            loose[i] = range[i] | faint[i];
        }
        ComponentRuns where;
        const std::vector<Component> rings = components(loose, w, h, &where);
        loose = {};
        std::vector<bool> ringIsFrame(rings.size());
        for (size_t r = 0; r < rings.size(); ++r) {
            const QRect& box = rings[r].box;
            ringIsFrame[r] = isFrame(rings[r]) &&
                             std::any_of(parts.begin(), parts.end(), [&](const Component& c) {
                                 return c.box.height() >= kMinimumGlyphHeight &&
                                        box.contains(c.box, true) && where.at(c.first) != r;
                             });
            if (ringIsFrame[r]) {
                looseFrames.push_back(box);
            }
        }
        for (Component& c : parts) {
            const std::optional<size_t> r = where.at(c.first);
            if (c.frame || !r || !ringIsFrame[*r]) {
                continue;
            }
            const QRect& ring = rings[*r].box;
            // Thin, or a stretch of the outline with its corners: sparse in its box.
            const bool thin = std::min(c.box.width(), c.box.height()) <= kOutlineBorder * 2 ||
                              c.pixels * 10 < c.box.width() * c.box.height() * 3;
            const bool alongEdge = c.box.left() - ring.left() <= kOutlineBorder ||
                                   ring.right() - c.box.right() <= kOutlineBorder ||
                                   c.box.top() - ring.top() <= kOutlineBorder ||
                                   ring.bottom() - c.box.bottom() <= kOutlineBorder;
            if (thin && alongEdge) {
                c.frame = true;
                c.ring = false;
            }
        }
    }
    range = {};

    const int tallest = std::max(240, h / 3);
    std::vector<size_t> seeds;
    for (size_t i = 0; i < parts.size(); ++i) {
        Component& c = parts[i];
        c.seed = c.box.height() >= kMinimumGlyphHeight && c.box.height() <= tallest && !c.frame;
        if (c.seed) {
            seeds.push_back(i);
        }
    }
    std::sort(seeds.begin(), seeds.end(),
              [&](size_t a, size_t b) { return parts[a].box.left() < parts[b].box.left(); });

    // Seeds side by side on one band form lines. Rings come last: an avatar or a checkbox,
    // taller than its label, would otherwise take some of the label's glyphs into a line of its
    // own and leave the rest (which its height keeps out) to another. A ring joins the line
    // beside it, and is taken off again when the line is cut in pieces.
    std::vector<Line> lines;
    const auto isControl = [&](const Line& line) {
        return line.members.size() == 1 && parts[line.members.front()].ring;
    };
    std::vector<size_t> order = seeds;
    std::stable_partition(order.begin(), order.end(), [&](size_t i) { return !parts[i].ring; });
    for (size_t i : order) {
        const QRect& box = parts[i].box;
        Line* best = nullptr;
        int bestOverlap = 0;
        for (Line& line : lines) {
            // Measured from the line's right end: its last seed may be a part inside a glyph. A
            // ring, taken after the rest, may lie before the line.
            const int em = std::max(line.em(), box.height());
            if (std::max(box.left() - line.band.right(), line.band.left() - box.right()) >
                kJoinGap * em) {
                continue;
            }
            const int reference = std::min(box.height(), line.band.height());
            const int overlap = verticalOverlap(box, line.band);
            const int taller = std::max(box.height(), line.em());
            const int shorter = std::min(box.height(), line.em());
            // A thin part far taller than the type of a line of a few glyphs is no glyph of it
            // (a bracket is not half as tall again): the rounded end of a bubble around it, say.
            // Measured against the band too: large CJK type breaks into many short parts (the
            // three boxes of 品), which put the line's em below the height of its own glyphs.
            const bool sliver = box.width() * 2 <= box.height() &&
                                box.height() * 2 > std::max(line.em(), line.band.height()) * 3 &&
                                line.band.width() >= 3 * line.em();
            if (overlap * 2 >= reference && taller <= shorter * 5 / 2 && !sliver &&
                overlap > bestOverlap) {
                best = &line;
                bestOverlap = overlap;
            }
        }
        if (!best) {
            lines.push_back({box, {}, {}});
            best = &lines.back();
        }
        best->members.push_back(i);
        // Seeds go by their left edge: only those that start within the box can lie inside it.
        const auto from =
            std::lower_bound(seeds.begin(), seeds.end(), box.left(),
                             [&](size_t other, int x) { return parts[other].box.left() < x; });
        const auto to = std::upper_bound(from, seeds.end(), box.right(), [&](int x, size_t other) {
            return x < parts[other].box.left();
        });
        const bool holds = std::any_of(from, to, [&](size_t other) {
            return other != i && box.contains(parts[other].box, true);
        });
        best->sizes.push_back({box.height(), box.width(), holds});
        // A control beside a line leaves its band as its text has it: a round checkbox centred
        // on a title and the line under it reaches the other line's dots and commas.
        if (!parts[i].ring || best->members.size() == 1) {
            best->band = best->band.united(box);
        }
    }

    // Two lines of text, a title and the line under it, that a shape beside both (a round
    // checkbox centred on the pair, an icon) has joined into one: no text crosses the rows
    // between them, only shapes about an em wide, and text lies on both sides.
    const auto split = [&](size_t l) {
        const int em = lines[l].em();
        const QRect band = lines[l].band;
        if (band.height() * 10 < em * 17) {
            return false;
        }
        const auto bridge = [&](size_t i) { return parts[i].box.width() * 10 <= em * 13; };
        std::optional<int> gap;
        for (int y = band.top() + em / 2; y <= band.bottom() - em / 2 && !gap; ++y) {
            const bool crossed =
                std::any_of(lines[l].members.begin(), lines[l].members.end(), [&](size_t i) {
                    return !bridge(i) && parts[i].box.top() <= y && parts[i].box.bottom() >= y;
                });
            if (!crossed) {
                gap = y;
            }
        }
        if (!gap) {
            return false;
        }
        const auto textWidth = [&](bool above) {
            int width = 0;
            for (size_t i : lines[l].members) {
                const QRect& b = parts[i].box;
                if (!bridge(i) && (above ? b.bottom() < *gap : b.top() > *gap)) {
                    width += b.width();
                }
            }
            return width;
        };
        if (textWidth(true) < 2 * em || textWidth(false) < 2 * em) {
            return false;
        }
        // The shapes that bridge the two stand on their own. The upper line is looked at again,
        // the lower one in its turn.
        Line sides[3] = {};
        for (size_t k = 0; k < lines[l].members.size(); ++k) {
            const size_t i = lines[l].members[k];
            const QRect& b = parts[i].box;
            Line& side = sides[b.bottom() < *gap ? 0 : b.top() > *gap ? 1 : 2];
            side.members.push_back(i);
            side.sizes.push_back(lines[l].sizes[k]);
            side.band = side.band.isNull() ? b : side.band.united(b);
        }
        lines[l] = std::move(sides[0]);
        lines.push_back(std::move(sides[1]));
        if (!sides[2].members.empty()) {
            lines.push_back(std::move(sides[2]));
        }
        return true;
    };
    for (size_t l = 0; l < lines.size();) {
        if (!split(l)) {
            ++l;
        }
    }

    // A "line" of short pieces inside the band of a line of much taller glyphs belongs to it:
    // the flat strokes of large 一, 二 and 三, a dash in a headline. The band grows with every
    // piece taken, so a numeral reaches the line through the 、 after it; the vertical reach
    // stays that of the tall glyphs.
    std::sort(lines.begin(), lines.end(),
              [](const Line& a, const Line& b) { return a.em() > b.em(); });
    for (bool absorbed = true; absorbed;) {
        absorbed = false;
        for (size_t small = lines.size(); small-- > 0;) {
            Line& piece = lines[small];
            if (piece.members.empty()) {
                continue;
            }
            for (size_t host = 0; host < small; ++host) {
                Line& line = lines[host];
                const int em = line.em();
                const bool beside = piece.band.right() >= line.band.left() - em &&
                                    piece.band.left() <= line.band.right() + em;
                const bool within = piece.band.top() >= line.band.top() - em * 35 / 100 &&
                                    piece.band.bottom() <=
                                        line.band.bottom() + reachBelow(piece.band, line.band, em);
                // A host is text, at least a glyph wide: never a rule, the edge of a panel or a
                // control.
                const bool text = line.band.width() * 5 >= em * 4 && !isControl(line);
                // A piece not much shorter belongs to it too where it stands right beside the
                // line, inside its band: the 1 of a small time under a photographed bubble,
                // thinner and paler than the 5:00 after it, which blur leaves two thirds as tall.
                const int apart = std::max(piece.band.left() - line.band.right(),
                                           line.band.left() - piece.band.right());
                const bool inBand = piece.band.top() >= line.band.top() - em / 10 &&
                                    piece.band.bottom() <= line.band.bottom() + em / 10;
                const bool shorter =
                    piece.em() * 2 <= em || (piece.em() * 4 <= em * 3 && apart <= em / 2 && inBand);
                if (!line.members.empty() && text && shorter && beside && within) {
                    line.members.insert(line.members.end(), piece.members.begin(),
                                        piece.members.end());
                    line.band.setLeft(std::min(line.band.left(), piece.band.left()));
                    line.band.setRight(std::max(line.band.right(), piece.band.right()));
                    piece.members.clear();
                    absorbed = true;
                    break;
                }
            }
        }
    }
    lines.erase(
        std::remove_if(lines.begin(), lines.end(), [](const Line& l) { return l.members.empty(); }),
        lines.end());

    // Small pieces join the line whose band they lie in: punctuation, dots, 一 and the strokes of
    // 二 and 三. A piece may reach the line through others (二 before 、 before the first tall
    // glyph), so the band's reach grows sideways with every piece taken.
    std::vector<size_t> loose;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Component& c = parts[i];
        if (!c.seed && !c.frame && c.pixels >= 3) {
            loose.push_back(i);
        }
    }
    std::vector<QRect> reachBand(lines.size());
    for (size_t l = 0; l < lines.size(); ++l) {
        reachBand[l] = lines[l].band;
    }
    for (bool joined = true; joined && !loose.empty();) {
        joined = false;
        for (auto it = loose.begin(); it != loose.end();) {
            const Component& c = parts[*it];
            size_t best = lines.size();
            int bestDistance = 0;
            for (size_t l = 0; l < lines.size(); ++l) {
                const int em = lines[l].em();
                const QRect& band = reachBand[l];
                const int below = reachBelow(c.box, lines[l].band, em);
                // Within an em of the band's reach, though not wholly: a numeral's flat stroke
                // may start further out than that.
                const int distance =
                    std::max({0, band.left() - c.box.right(), c.box.left() - band.right()});
                const bool within = c.box.top() >= lines[l].band.top() - em * 35 / 100 &&
                                    c.box.bottom() <= lines[l].band.bottom() + below &&
                                    distance <= em;
                if (!within || c.box.height() > em || c.box.width() > em * 5 / 2) {
                    continue;
                }
                if (best == lines.size() || distance < bestDistance) {
                    best = l;
                    bestDistance = distance;
                }
            }
            if (best == lines.size()) {
                ++it;
                continue;
            }
            lines[best].members.push_back(*it);
            reachBand[best] = reachBand[best].united(
                QRect(c.box.left(), reachBand[best].top(), c.box.width(), 1));
            it = loose.erase(it);
            joined = true;
        }
    }

    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return a.band.top() != b.band.top() ? a.band.top() < b.band.top()
                                            : a.band.left() < b.band.left();
    });

    // The fills and outlines text can sit on, smallest first.
    std::vector<QRect> containers = std::move(looseFrames);
    for (const Component& c : parts) {
        if (c.frame && !isSliver(c.box)) {
            containers.push_back(c.box);
        }
    }

    for (const Component& c : components(faint, w, h)) {
        if (c.box.height() >= 4 * kMinimumGlyphHeight && c.box.width() >= 4 * kMinimumGlyphHeight &&
            isFillOutline(c, faint, page) &&
            std::any_of(lines.begin(), lines.end(),
                        [&](const Line& l) { return c.box.contains(l.band, true); })) {
            containers.push_back(c.box);
        }
    }
    faint = {};
    std::sort(containers.begin(), containers.end(), smallerArea);

    std::vector<TextSegment> segments;
    // Each part measured against the page right around it, once: a part belongs to one line.
    std::vector<std::optional<Glyph>> glyphOf(parts.size());
    for (Line& line : lines) {
        const int em = line.em();
        std::sort(line.members.begin(), line.members.end(),
                  [&](size_t a, size_t b) { return parts[a].box.left() < parts[b].box.left(); });
        const int pad = std::max(2, em / 6);
        for (size_t i : line.members) {
            glyphOf[i] = measureGlyph(page, parts[i].box, pad);
        }
        dropFaintPieces(parts, glyphOf, line.members, em);
        std::vector<std::vector<size_t>> pieces;
        int right = 0;
        for (size_t i : line.members) {
            if (pieces.empty() || parts[i].box.left() - right > kSplitGap * em) {
                pieces.emplace_back();
                right = parts[i].box.right();
            }
            pieces.back().push_back(i);
            right = std::max(right, parts[i].box.right());
        }
        // A checkbox, a radio button or an avatar ahead of its label. Specks of noise and the
        // broken edge of a panel around it (a photographed screen) neither hide it nor count as
        // the label, which keeps its own type: a short label beside an avatar twice its height.
        std::vector<bool> labelled(pieces.size());
        for (size_t p = 0; p < pieces.size(); ++p) {
            auto& piece = pieces[p];
            const auto ring = std::find_if(piece.begin(), piece.end(), [&](size_t i) {
                return parts[i].seed && !isSliver(parts[i].box);
            });
            if (ring == piece.end()) {
                continue;
            }
            const Component& first = parts[*ring];
            if (!first.ring || first.box.height() * 10 < em * 7) {
                continue;
            }
            // The label's first glyph crosses the middle of the control; the corner of a bubble
            // beside an avatar and a speck of its broken edge do not.
            const int middle = first.box.center().y();
            const auto next = std::find_if(ring + 1, piece.end(), [&](size_t i) {
                const QRect& b = parts[i].box;
                return parts[i].seed && !first.box.contains(b) && b.top() <= middle &&
                       b.bottom() >= middle && b.height() * 10 >= first.box.height() * 3;
            });
            if (next == piece.end() ||
                parts[*next].box.left() - first.box.right() >= kControlGap * em) {
                piece.erase(piece.begin(), std::find_if(ring + 1, piece.end(), [&](size_t i) {
                                return parts[i].box.left() > first.box.right();
                            }));
                labelled[p] = true;
            }
        }
        // An avatar after its label: one's own message in a chat, with the avatar right of its
        // bubble. A letter that is a ring (O, 口) is no taller than the glyphs before it; an
        // avatar stands well above them, and apart.
        for (size_t p = 0; p < pieces.size(); ++p) {
            auto& piece = pieces[p];
            const auto ring = std::find_if(piece.rbegin(), piece.rend(), [&](size_t i) {
                return parts[i].seed && !isSliver(parts[i].box);
            });
            if (ring == piece.rend() || !parts[*ring].ring ||
                parts[*ring].box.height() * 10 < em * 7) {
                continue;
            }
            // The line's last part: nothing reaches past its left edge but what lies inside it.
            const QRect avatar = parts[*ring].box;
            const bool last = std::all_of(piece.begin(), piece.end(), [&](size_t i) {
                return parts[i].box.right() < avatar.left() || avatar.contains(parts[i].box);
            });
            if (!last) {
                continue;
            }
            std::vector<size_t> label;
            std::copy_if(piece.begin(), piece.end(), std::back_inserter(label),
                         [&](size_t i) { return parts[i].box.right() < avatar.left(); });
            const int labelEm = emOf(parts, label);
            const int middle = avatar.center().y();
            int end = INT_MIN;
            for (size_t i : label) {
                const QRect& b = parts[i].box;
                if (parts[i].seed && b.top() <= middle && b.bottom() >= middle) {
                    end = std::max(end, b.right());
                }
            }
            if (end != INT_MIN && avatar.height() * 3 >= labelEm * 4 &&
                avatar.left() - end >= kControlGap * labelEm) {
                piece = std::move(label);
                labelled[p] = true;
            }
        }
        // The corners of a bubble whose edge blur has broken: small pieces at either end of the
        // line, wholly above or below its text with nothing over or under them. A quote mark or
        // an accent reaches into the text's band; the dot of an i has its stem below.
        for (auto& piece : pieces) {
            const auto outside = [&](const QRect& b, size_t skip) {
                int top = INT_MAX;
                int bottom = INT_MIN;
                for (size_t i : piece) {
                    if (i != skip && parts[i].seed && parts[i].box.height() * 2 >= em) {
                        top = std::min(top, parts[i].box.top());
                        bottom = std::max(bottom, parts[i].box.bottom());
                    }
                }
                return top <= bottom && (b.bottom() < top || b.top() > bottom);
            };
            for (const bool fromLeft : {true, false}) {
                std::vector<size_t> seedsOf;
                std::copy_if(piece.begin(), piece.end(), std::back_inserter(seedsOf),
                             [&](size_t i) { return parts[i].seed; });
                if (seedsOf.size() < 3) {
                    break;
                }
                // The seed furthest out on this side.
                const auto outermost = [&] {
                    return *std::min_element(
                        seedsOf.begin(), seedsOf.end(), [&](size_t a, size_t b) {
                            return fromLeft ? parts[a].box.left() < parts[b].box.left()
                                            : parts[a].box.right() > parts[b].box.right();
                        });
                };
                const size_t end = outermost();
                const QRect corner = parts[end].box;
                const bool stacked = std::any_of(seedsOf.begin(), seedsOf.end(), [&](size_t i) {
                    return i != end && parts[i].box.left() <= corner.right() &&
                           parts[i].box.right() >= corner.left();
                });
                const bool dropped = corner.height() * 10 <= em * 7 && corner.width() <= em &&
                                     !stacked && outside(corner, end);
                if (dropped) {
                    std::erase(piece, end);
                    std::erase(seedsOf, end);
                }
                // Specks of the edge: under or over the corner, or beyond the text and out of
                // its band.
                const QRect& first = parts[outermost()].box;
                std::erase_if(piece, [&](size_t i) {
                    const QRect& b = parts[i].box;
                    const bool under =
                        fromLeft ? b.left() <= corner.right() : b.right() >= corner.left();
                    const bool past =
                        fromLeft ? b.right() < first.left() : b.left() > first.right();
                    return !parts[i].seed && ((dropped && under) || (past && outside(b, SIZE_MAX)));
                });
            }
        }
        for (size_t p = 0; p < pieces.size(); ++p) {
            const auto& piece = pieces[p];
            TextSegment segment;
            segment.em = labelled[p] ? std::min(em, emOf(parts, piece)) : em;
            bool hasSeed = false;
            for (size_t i : piece) {
                hasSeed = hasSeed || parts[i].seed;
                // A counter or a dot inside another glyph's box is drawn with that glyph.
                const bool inside = std::any_of(piece.begin(), piece.end(), [&](size_t j) {
                    return j != i && parts[j].box.contains(parts[i].box) &&
                           parts[j].box != parts[i].box;
                });
                if (inside) {
                    continue;
                }
                if (std::optional<Glyph> glyph = glyphOf[i]) {
                    const std::optional<Glyph> fill = fillWithin(page, *glyph, em);
                    if (fill) {
                        // A badge whose text touches its edge is a fill alone: what is left of
                        // the component is its edge and rounded ends.
                        const bool alone = fill->box.left() - glyph->box.left() < em / 2 &&
                                           glyph->box.right() - fill->box.right() < em / 2;
                        glyph->hole = (alone ? glyph->box : fill->box).adjusted(-1, -1, 1, 1);
                    }
                    segment.glyphs.push_back(*glyph);
                    segment.box = segment.box.united(glyph->box);
                    if (fill) {
                        segment.glyphs.push_back(*fill);
                    }
                }
            }
            if (hasSeed && !segment.glyphs.empty()) {
                const auto around =
                    std::find_if(containers.begin(), containers.end(),
                                 [&](const QRect& c) { return c.contains(segment.box); });
                if (around != containers.end()) {
                    segment.container = *around;
                    // A count on a badge no taller than the line's type is set smaller than it.
                    int tallest = 0;
                    for (size_t i : piece) {
                        tallest = std::max(tallest, parts[i].seed ? parts[i].box.height() : 0);
                    }
                    if (around->height() * 2 < em * 3 && tallest * 4 < em * 3) {
                        segment.em = tallest;
                    }
                }
                segments.push_back(std::move(segment));
            }
        }
    }
    return segments;
}

QImage normalisedSegment(const QImage& gray, const TextSegment& segment, int margin) {
    const QRect crop = segment.box.adjusted(-margin, -margin, margin, margin);
    QImage out(crop.size(), QImage::Format_Grayscale8);
    out.fill(255);
    std::vector<bool> claimed(static_cast<size_t>(crop.width()) *
                              static_cast<size_t>(crop.height()));
    const auto at = [&](int x, int y) {
        return static_cast<size_t>(y - crop.top()) * static_cast<size_t>(crop.width()) +
               static_cast<size_t>(x - crop.left());
    };
    // On a blurred photograph of light type on a dark fill, the strokes of small type may be too
    // faint to stand as glyphs where the dark counter of a 0 or the bay of a 3 between them does,
    // dark on light. Mapped by its own levels, such a piece turns the strokes around it white and
    // itself black. A small piece drawn the other way round from most of the segment is left to
    // the segment's usual levels.
    long long darkArea = 0;
    long long lightArea = 0;
    for (const Glyph& glyph : segment.glyphs) {
        if (!glyph.fill && glyph.hole.isNull()) {
            const long long area = static_cast<long long>(glyph.box.width()) * glyph.box.height();
            (glyph.ink < glyph.background ? darkArea : lightArea) += area;
        }
    }
    const bool darkText = darkArea >= lightArea;
    const bool mostlyOneWay =
        kPolarityMajority * std::min(darkArea, lightArea) <= std::max(darkArea, lightArea);
    const auto drawnTheOtherWay = [&](const Glyph& glyph) {
        return mostlyOneWay && !glyph.fill && glyph.hole.isNull() &&
               (glyph.ink < glyph.background) != darkText &&
               glyph.box.height() * 4 < segment.em * 3;
    };
    // Grey levels, each weighed by the area of its glyph.
    std::vector<std::pair<int, long long>> backgrounds;
    std::vector<std::pair<int, long long>> inks;
    for (const Glyph& glyph : segment.glyphs) {
        if (drawnTheOtherWay(glyph)) {
            continue;
        }
        // A fill's edge and rounded corners are the page's grey, as dark as the text on it: they
        // are left white.
        const QRect area =
            (glyph.fill ? glyph.box.adjusted(1, 1, -1, -1) : glyph.box.adjusted(-1, -1, 1, 1))
                .intersected(gray.rect());
        const auto corner = [&](int x, int y) {
            if (glyph.round) {
                // Outside the circle of the nearer rounded end.
                const double r = glyph.box.height() / 2.0;
                const double cx = std::clamp(x + 0.5, glyph.box.left() + r,
                                             glyph.box.left() + glyph.box.width() - r);
                const double cy = glyph.box.top() + r;
                return std::hypot(x + 0.5 - cx, y + 0.5 - cy) > r - 1.5;
            }
            return std::min(x - area.left(), area.right() - x) +
                       std::min(y - area.top(), area.bottom() - y) <
                   2;
        };
        const QRect own = (glyph.fill ? glyph.box : area).intersected(crop);
        for (int y = own.top(); y <= own.bottom(); ++y) {
            for (int x = own.left(); x <= own.right(); ++x) {
                claimed[at(x, y)] = true;
            }
        }
        if (!glyph.fill && glyph.hole.isNull()) {
            const long long area = static_cast<long long>(glyph.box.width()) * glyph.box.height();
            backgrounds.emplace_back(glyph.background, area);
            inks.emplace_back(glyph.ink, area);
        }
        const int span = glyph.background - glyph.ink;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const uchar* source = gray.constScanLine(y);
            uchar* target = out.scanLine(y - crop.top());
            for (int x = area.left(); x <= area.right(); ++x) {
                if (glyph.hole.contains(x, y) || (glyph.fill && corner(x, y))) {
                    continue;
                }
                const int v = std::clamp(255 * (source[x] - glyph.ink) / span, 0, 255);
                uchar& t = target[x - crop.left()];
                t = std::min<uchar>(t, static_cast<uchar>(v));
            }
        }
    }
    // What no glyph claims within the segment: on a blurred photograph, strokes too faint to
    // stand as glyphs of their own (half a character, the thin side of a stroke). They are
    // mapped from the segment's usual background to its usual ink, by area: blur runs a line's
    // characters together into a few wide pieces, and the many small pieces of a bubble's edge
    // beside them would otherwise make the bubble's colour its ink.
    if (inks.empty()) {
        return out;
    }
    const int background = weightedMedian(std::move(backgrounds));
    const int ink = weightedMedian(std::move(inks));
    if (std::abs(background - ink) < kMinimumContrast) {
        return out;
    }
    const QRect area = segment.box.intersected(gray.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* source = gray.constScanLine(y);
        uchar* target = out.scanLine(y - crop.top());
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!claimed[at(x, y)]) {
                target[x - crop.left()] = static_cast<uchar>(
                    std::clamp(255 * (source[x] - ink) / (background - ink), 0, 255));
            }
        }
    }
    return out;
}

namespace {

// How far a line may lean before it is levelled, and how far at most, as rise over run: half a
// degree is a few pixels over a long line, which the models read as well as a level one; beyond
// eight degrees the run is no line of text.
constexpr double kLeastLean = 0.0087;
constexpr double kMostLean = 0.14;

// How long a line is, in ems, at least for its lean to be measured: over a few characters their
// shapes (a 一 beside a 書, an x-height word beside capitals) lean more than a photograph does.
constexpr int kLeanRun = 6;

// The rows of the crop sheared by `lean` (each column moved up by its distance from the middle
// times `lean`): each row's ink.
std::vector<double> rowInk(const QImage& crop, double lean) {
    std::vector<double> rows(static_cast<size_t>(crop.height()));
    const double middle = (crop.width() - 1) / 2.0;
    for (int y = 0; y < crop.height(); ++y) {
        const uchar* line = crop.constScanLine(y);
        for (int x = 0; x < crop.width(); ++x) {
            const int to = y - qRound((x - middle) * lean);
            if (to >= 0 && to < crop.height()) {
                rows[static_cast<size_t>(to)] += 255 - line[x];
            }
        }
    }
    return rows;
}

// How sharply the ink gathers into rows: the higher, the more level the text.
double sharpness(const std::vector<double>& rows) {
    double sum = 0;
    for (const double r : rows) {
        sum += r * r;
    }
    return sum;
}

}  // namespace

void level(QImage& crop, TextSegment& segment) {
    if (crop.width() < kLeanRun * segment.em || crop.height() < 2) {
        return;
    }
    // The lean: where the ink of each column lies, fitted by a straight line, each column
    // weighed by its ink.
    std::vector<double> columnInk(static_cast<size_t>(crop.width()));
    std::vector<double> columnMoment(static_cast<size_t>(crop.width()));
    for (int y = 0; y < crop.height(); ++y) {
        const uchar* row = crop.constScanLine(y);
        for (int x = 0; x < crop.width(); ++x) {
            columnInk[static_cast<size_t>(x)] += 255 - row[x];
            columnMoment[static_cast<size_t>(x)] += static_cast<double>(255 - row[x]) * y;
        }
    }
    double mass = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int x = 0; x < crop.width(); ++x) {
        const double m = columnInk[static_cast<size_t>(x)];
        if (m <= 0) {
            continue;
        }
        const double cy = columnMoment[static_cast<size_t>(x)] / m;
        mass += m;
        sx += m * x;
        sy += m * cy;
        sxx += m * x * x;
        sxy += m * x * cy;
    }
    const double spread = sxx - sx * sx / std::max(mass, 1.0);
    if (mass <= 0 || spread <= 0) {
        return;
    }
    const double lean = (sxy - sx * sy / mass) / spread;
    if (std::abs(lean) < kLeastLean || std::abs(lean) > kMostLean) {
        return;
    }
    // Glyph shapes lean too; the line leans only if shearing it back gathers its ink into
    // fewer rows.
    const double before = sharpness(rowInk(crop, 0));
    if (sharpness(rowInk(crop, lean)) < 1.15 * before) {
        return;
    }
    QImage levelled(crop.size(), QImage::Format_Grayscale8);
    levelled.fill(255);
    const double middle = (crop.width() - 1) / 2.0;
    for (int y = 0; y < crop.height(); ++y) {
        uchar* target = levelled.scanLine(y);
        for (int x = 0; x < crop.width(); ++x) {
            const double from = y + (x - middle) * lean;
            const int below = qFloor(from);
            const double part = from - below;
            const auto at = [&](int row) {
                return row >= 0 && row < crop.height() ? crop.constScanLine(row)[x] : 255;
            };
            target[x] = static_cast<uchar>(qRound(at(below) * (1 - part) + at(below + 1) * part));
        }
    }
    crop = std::move(levelled);
    // Each part's own height, less what its lean over its width adds.
    std::vector<int> heights;
    for (const Glyph& glyph : segment.glyphs) {
        if (!glyph.fill) {
            heights.push_back(
                std::max(kMinimumGlyphHeight,
                         glyph.box.height() - qRound(std::abs(lean) * (glyph.box.width() - 1))));
        }
    }
    if (!heights.empty()) {
        segment.em = std::clamp(percentile(std::move(heights), 0.75), segment.em / 2, segment.em);
    }
}

}  // namespace kavro::vision::detail
