#include "platform/ui/element.h"
#include "platform/ui/fonts.h"
#include "platform/ui/node.h"
#include "platform/ui/string_table.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace kavro::ui {

namespace {

constexpr double unlimitedWidth = 1e7;

// The lines a text shows for one proposal.
struct TextLines {
    std::vector<TextLine> lines;
    QSizeF size;
    double baseline = 0;
    bool truncated = false;
    double scale = 1;
};

const QString& ellipsis() {
    static const QString mark(QChar(0x2026));
    return mark;
}

// The longest start of `text` that fits `width` with an ellipsis after it, cut between
// graphemes, never inside a number ("冥想…", not "冥想 1…" for "冥想 10 分钟"), and without the
// white space before the ellipsis ("Walk…", never "Walk …").
QString elided(const QString& text, const QFontMetricsF& metrics, double width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    std::vector<qsizetype> cuts;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = graphemes.toNextBoundary(); at > 0 && at < text.size();
         at = graphemes.toNextBoundary())
        cuts.push_back(at);
    const auto shortened = [&](qsizetype cut) {
        QString start = text.left(cut);
        while (!start.isEmpty() && start.back().isSpace()) start.chop(1);
        return start + ellipsis();
    };
    // Widths grow with the cut, so the last cut that fits is found by halving.
    std::size_t low = 0;
    std::size_t high = cuts.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (metrics.horizontalAdvance(shortened(cuts[middle])) <= width)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0) return ellipsis();
    qsizetype cut = cuts[low - 1];
    if (text.at(cut - 1).isDigit() && text.at(cut).isDigit()) {
        qsizetype start = cut;
        while (start > 0 && text.at(start - 1).isDigit()) --start;
        // A text that starts with the number keeps the cut: some digits beat none.
        if (!text.left(start).trimmed().isEmpty()) cut = start;
    }
    return shortened(cut);
}

// Breaks `text` into lines in `font` for a width (none: no wrapping): it wraps at word
// boundaries, and anywhere inside a word too long for a line. It keeps at most `cap` lines;
// a text cut short ends its last line in an ellipsis.
TextLines wrapped(const QString& text, const Font& font, std::optional<double> width, int cap) {
    const QFont qfont = qtFont(font);
    const QFontMetricsF metrics(qfont, layoutDevice());
    const double lineWidth = width.value_or(unlimitedWidth);

    QTextLayout layout(text, qfont, layoutDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    struct Span {
        int start;
        int length;
        double width;
    };
    std::vector<Span> spans;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        spans.push_back({line.textStart(), line.textLength(), line.naturalTextWidth()});
    }
    layout.endLayout();
    if (spans.empty()) spans.push_back({0, 0, 0});

    TextLines result;
    const std::size_t shown = std::min<std::size_t>(spans.size(), static_cast<std::size_t>(cap));
    result.truncated = shown < spans.size();
    double widest = 0;
    for (std::size_t i = 0; i < shown; ++i) {
        QString line;
        double advance = spans[i].width;
        if (result.truncated && i + 1 == shown) {
            QString rest = text.mid(spans[i].start);
            rest.replace(QChar::LineSeparator, u' ');
            line = width ? elided(rest, metrics, lineWidth)
                         : text.mid(spans[i].start, spans[i].length).trimmed() + ellipsis();
            advance = metrics.horizontalAdvance(line);
        } else {
            line = text.mid(spans[i].start, spans[i].length);
            while (line.endsWith(QChar::LineSeparator)) line.chop(1);
        }
        widest = std::max(widest, advance);
        result.lines.push_back({line, advance, 0});
    }
    result.size = QSizeF(widest, 0);
    return result;
}

// The text's lines for a proposal: it takes its one-line width when that fits (or no width
// is proposed), otherwise wraps. It keeps at most `lineLimit` lines, and no more than fit a
// proposed height (but always one). Before cutting it short, a text allowed to shrink tries
// smaller sizes down to its minimum scale factor; its line height stays that of its font, so
// that rows keep their heights.
TextLines breakLines(const QString& source, const Environment& environment,
                     const ProposedSize& proposal) {
    QString text = source;
    text.replace(u'\n', QChar::LineSeparator);
    const Font& font = environment.font;
    const LineMetrics vertical = lineMetrics(font);

    const bool wraps = proposal.width && std::isfinite(*proposal.width);
    const std::optional<double> width =
        wraps ? std::optional<double>(std::max(0.0, *proposal.width)) : std::nullopt;
    int cap = environment.lineLimit ? std::max(1, *environment.lineLimit) : INT_MAX;
    if (proposal.height && std::isfinite(*proposal.height)) {
        const int fitting =
            static_cast<int>(std::floor((*proposal.height + 1e-6) / vertical.height()));
        cap = std::min(cap, std::max(1, fitting));
    }

    TextLines result = wrapped(text, font, width, cap);
    const double least = environment.minimumScaleFactor;
    if (result.truncated && width && least < 1) {
        // One line: straight to the scale that fits it; several: down in steps of 5 %. The
        // least scale ends the search, fitting or not.
        const double oneLine = wrapped(text, font, std::nullopt, INT_MAX).size.width();
        double scale = cap == 1 && oneLine > 0 ? std::min(1.0, *width / oneLine) : 0.95;
        for (;;) {
            scale = std::max(least, scale);
            Font smaller = font;
            smaller.pointSize = font.pointSize * scale;
            result = wrapped(text, smaller, width, cap);
            result.scale = scale;
            if (!result.truncated || scale <= least) break;
            scale -= cap == 1 ? 0.01 : 0.05;
        }
    }
    for (std::size_t i = 0; i < result.lines.size(); ++i)
        result.lines[i].baseline = vertical.ascent + static_cast<double>(i) * vertical.height();
    result.size.setHeight(static_cast<double>(result.lines.size()) * vertical.height());
    result.baseline = vertical.ascent;
    return result;
}

// What a text shows for a proposal depends only on the string, the font, the line limit and
// the proposal, and widgets show the same texts render after render; so measurements are
// kept per thread, up to a bound, across layout passes.
struct MeasureKey {
    QString text;
    Font font;
    std::optional<int> lineLimit;
    double minimumScaleFactor;
    ProposedSize proposal;
    bool operator==(const MeasureKey&) const = default;
};

struct MeasureKeyHash {
    std::size_t operator()(const MeasureKey& key) const {
        return qHashMulti(0, key.text, key.font, key.lineLimit.has_value(),
                          key.lineLimit.value_or(0), key.minimumScaleFactor, key.proposal);
    }
};

constexpr std::size_t keptMeasurements = 4096;

TextLines measured(const QString& text, const Environment& environment,
                   const ProposedSize& proposal) {
    thread_local std::unordered_map<MeasureKey, TextLines, MeasureKeyHash> measurements;
    MeasureKey key{text, environment.font, environment.lineLimit, environment.minimumScaleFactor,
                   proposal};
    const auto found = measurements.find(key);
    if (found != measurements.end()) return found->second;
    // Plenty for every widget at every size; past it, start afresh rather than grow.
    if (measurements.size() >= keptMeasurements) measurements.clear();
    return measurements.emplace(std::move(key), breakLines(text, environment, proposal))
        .first->second;
}

class TextNode final : public Node {
  public:
    TextNode(QString text, QString key) : text_(std::move(text)), key_(std::move(key)) {}

    void place(const QRectF& bounds, const ProposedSize& proposal, const Environment& environment,
               LayoutContext&, LaidOutNode& out) const override {
        out.kind = NodeKind::text;
        out.frame = bounds;
        const TextLines lines = linesFor(proposal, environment);
        out.content = TextContent{text_,
                                  key_,
                                  environment.font,
                                  environment.foreground,
                                  environment.lineLimit,
                                  environment.strikethrough,
                                  lines.lines,
                                  lines.truncated,
                                  lines.scale};
    }

  protected:
    Fit computeFit(const ProposedSize& proposal, const Environment& environment,
                   LayoutContext&) const override {
        const TextLines lines = linesFor(proposal, environment);
        return {lines.size, lines.baseline};
    }

  private:
    TextLines linesFor(const ProposedSize& proposal, const Environment& environment) const {
        return measured(text_, environment, proposal);
    }

    QString text_;
    QString key_;
};

}  // namespace

Element text(const QString& verbatim) {
    return Element(std::make_shared<TextNode>(verbatim, QString()));
}

Element text(const LocalizedText& localized) {
    return Element(std::make_shared<TextNode>(StringTable::widgetExtension().lookup(localized),
                                              localized.key));
}

}  // namespace kavro::ui
