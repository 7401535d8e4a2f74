#pragma once

#include <QImage>
#include <QRect>

#include <vector>

// Where the text of a page is, found without knowing its colours. Screens put text on fills of
// every colour and polarity (white on a blue bubble, dark on yellow, grey on grey), at sizes from
// captions to headlines; one threshold for the page cannot serve them all. Instead the page's
// edges (a pixel whose 3×3 neighbourhood spans more than the page's noise) form components;
// components of glyph size that stand side by side on one band form a line; a line is cut where
// a gap is much wider than its letter spacing, so each part (a form's label and its value, the
// cells of a table) is read alone and empty space is never read. Each glyph is then measured
// against the background right around it, which gives its own polarity and contrast.
namespace kavro::vision::detail {

struct Glyph {
    QRect box;
    int background = 255;  // grey level around the glyph
    int ink = 0;           // grey level of its strokes
    QRect hole;            // a fill inside the box, drawn as a glyph of its own
    bool fill = false;     // the inside of such a fill: its text, drawn within the box only
    bool round = false;    // a fill rounded at both ends: what lies outside them is left white
};

// A run of glyphs on one band, read as one piece of text.
struct TextSegment {
    QRect box;
    int em = 0;  // the height of its tall glyphs, in pixels
    std::vector<Glyph> glyphs;
    QRect container;  // the smallest fill or outline around it (a card, a bubble, a badge); none
                      // on the bare page
};

// Orders containers smallest first, so that the first one around a box is the closest.
inline bool smallerArea(const QRect& a, const QRect& b) {
    return static_cast<long long>(a.width()) * a.height() <
           static_cast<long long>(b.width()) * b.height();
}

// True when the grey page is a photograph (noisy everywhere), not a drawn screen.
bool isPhotograph(const QImage& gray);

// The segments of an 8-bit grey page, top to bottom and left to right within a band.
std::vector<TextSegment> findTextSegments(const QImage& gray);

// The segment as dark ink on white: every glyph's pixels mapped from its own background (white)
// to its own ink (black), the rest of the segment's box from the median background to the
// median ink of its glyphs, the margin white. The crop covers `segment.box` grown by `margin` on
// every side, in page pixels.
QImage normalisedSegment(const QImage& gray, const TextSegment& segment, int margin);

// A line photographed at an angle, sheared level in its crop (dark ink on white, as
// normalisedSegment makes it), and its em measured again: a leaning glyph reaches over a taller
// band than its own height. A level line, or one too short to tell, stays as it is.
void level(QImage& crop, TextSegment& segment);

}  // namespace kavro::vision::detail
