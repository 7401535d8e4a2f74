#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace kavro::testing {

enum class Script { simplified, traditional, latin };

// One line of a rendered page; an empty text leaves a blank line.
struct RenderedLine {
    QString text;
    Script script = Script::latin;
};

struct PageStyle {
    int pointSize = 14;  // logical pixels at 1x
    qreal scale = 1.0;   // device pixel ratio the "screenshot" was taken at
    bool dark = false;
    int width = 0;  // logical size; 0 = fit the text
    int height = 0;
};

// Draws `lines` the way a desktop screenshot shows them: Noto Sans for Latin text, Noto Sans CJK
// SC or TC for Chinese, anti-aliased, on a plain light or dark background. Needs a
// QGuiApplication.
QImage renderPage(const std::vector<RenderedLine>& lines, const PageStyle& style);

// A named page with the text it shows, for recognition quality measurements.
struct SamplePage {
    QString name;
    std::vector<RenderedLine> lines;
    PageStyle style;

    QString expectedText() const;  // the non-blank lines joined by line feeds
};

// Pages of Simplified, Traditional, English and mixed text, light and dark, at 1x and 2x and
// with small text.
std::vector<SamplePage> qualitySamplePages();

// A 1920x1080 screenshot with about twenty lines of mixed Chinese and English.
SamplePage screenshotPage(bool dark);

// Character error rate with white space ignored: edit distance between the two texts after
// removing all white space, divided by the length of the expected text.
double characterErrorRate(const QString& expected, const QString& actual);

// True when white space other than a line feed stands between two CJK ideographs.
bool hasSpaceBetweenIdeographs(const QString& text);

}  // namespace kavro::testing
