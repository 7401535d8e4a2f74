#include "tests/capture/rendered_text.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace kavro::testing {
namespace {

QString fontFamily(Script script) {
    switch (script) {
        case Script::simplified:
            return QStringLiteral("Noto Sans CJK SC");
        case Script::traditional:
            return QStringLiteral("Noto Sans CJK TC");
        case Script::latin:
            break;
    }
    return QStringLiteral("Noto Sans");
}

QFont fontFor(Script script, int pixelSize) {
    QFont font(fontFamily(script));
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

bool isIdeograph(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

std::u32string withoutWhiteSpace(const QString& text) {
    std::u32string out;
    for (char32_t c : text.toUcs4()) {
        if (!QChar::isSpace(c)) {
            out.push_back(c);
        }
    }
    return out;
}

RenderedLine sim(const char* text) {
    return {QString::fromUtf8(text), Script::simplified};
}
RenderedLine tra(const char* text) {
    return {QString::fromUtf8(text), Script::traditional};
}
RenderedLine eng(const char* text) {
    return {QString::fromUtf8(text), Script::latin};
}

// The same sentences in both scripts, so a script swap shows up as errors on either side.
const std::vector<RenderedLine>& simplifiedLines() {
    static const std::vector<RenderedLine> lines = {
        sim("今天下午三点在会议室讨论项目进度"),
        sim("请记得把报告发给经理审阅"),
        sim("这个周末我们一起去图书馆学习"),
        sim("天气预报说明天会下雨，出门带伞"),
        sim("购买机票之前先确认护照有效期"),
        sim("银行账户余额不足，请及时充值"),
        sim("学习新语言需要长期坚持"),
        sim("网络连接不稳定，请稍后再试"),
        sim("体检报告显示一切正常"),
        sim("周五之前完成设计稿的修改"),
        sim("记录每天的习惯和专注时间"),
        sim("这本书的内容非常丰富"),
    };
    return lines;
}

const std::vector<RenderedLine>& traditionalLines() {
    static const std::vector<RenderedLine> lines = {
        tra("今天下午三點在會議室討論項目進度"),
        tra("請記得把報告發給經理審閱"),
        tra("這個週末我們一起去圖書館學習"),
        tra("天氣預報說明天會下雨，出門帶傘"),
        tra("購買機票之前先確認護照有效期"),
        tra("銀行賬戶餘額不足，請及時充值"),
        tra("學習新語言需要長期堅持"),
        tra("網絡連接不穩定，請稍後再試"),
        tra("體檢報告顯示一切正常"),
        tra("週五之前完成設計稿的修改"),
        tra("記錄每天的習慣和專注時間"),
        tra("這本書的內容非常豐富"),
    };
    return lines;
}

const std::vector<RenderedLine>& englishLines() {
    static const std::vector<RenderedLine> lines = {
        eng("Meeting notes for the quarterly review"),
        eng("Remember to send the invoice by Friday"),
        eng("The quick brown fox jumps over the lazy dog"),
        eng("Download the latest version from the website"),
        eng("Server response time improved by 35 percent"),
        eng("Call Alice about the design review at 4 pm"),
        eng("Backup completed without errors"),
        eng("Open Settings and choose Privacy"),
    };
    return lines;
}

const std::vector<RenderedLine>& mixedLines() {
    static const std::vector<RenderedLine> lines = {
        sim("下午 3 点与 Alice 开会讨论 Q3 计划"), sim("请打开 Settings 然后选择 Privacy"),
        sim("新版本 Version 2.4 已经发布"),        sim("把 PDF 文件发送到 team@example.com"),
        sim("明天上午 10:30 提交 Weekly Report"),  sim("使用 Python 处理数据"),
        tra("下午 3 點與 Alice 開會討論 Q3 計劃"), tra("請打開 Settings 然後選擇 Privacy"),
        tra("新版本 Version 2.4 已經發佈"),        tra("明天上午 10:30 提交 Weekly Report"),
    };
    return lines;
}

std::vector<RenderedLine> take(const std::vector<RenderedLine>& from, size_t first, size_t count) {
    std::vector<RenderedLine> out;
    for (size_t i = 0; i < count; ++i) {
        out.push_back(from[(first + i) % from.size()]);
    }
    return out;
}

std::vector<RenderedLine> interleave(std::initializer_list<std::vector<RenderedLine>> groups) {
    std::vector<RenderedLine> out;
    size_t longest = 0;
    for (const auto& group : groups) {
        longest = std::max(longest, group.size());
    }
    for (size_t i = 0; i < longest; ++i) {
        for (const auto& group : groups) {
            if (i < group.size()) {
                out.push_back(group[i]);
            }
        }
    }
    return out;
}

}  // namespace

QImage renderPage(const std::vector<RenderedLine>& lines, const PageStyle& style) {
    const int lineHeight = qRound(style.pointSize * 1.9);
    const int margin = style.pointSize * 2;
    int width = style.width;
    if (width == 0) {
        for (const auto& line : lines) {
            width = std::max(
                width,
                QFontMetrics(fontFor(line.script, style.pointSize)).horizontalAdvance(line.text));
        }
        width += 2 * margin;
    }
    const int height =
        style.height > 0 ? style.height : 2 * margin + lineHeight * static_cast<int>(lines.size());

    QImage image(qRound(width * style.scale), qRound(height * style.scale), QImage::Format_RGB32);
    const QColor background = style.dark ? QColor(0x1e, 0x1e, 0x20) : QColor(0xff, 0xff, 0xff);
    const QColor foreground = style.dark ? QColor(0xe8, 0xe8, 0xea) : QColor(0x1d, 0x1d, 0x1f);
    image.fill(background);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(style.scale, style.scale);
    painter.setPen(foreground);
    int y = margin;
    for (const auto& line : lines) {
        painter.setFont(fontFor(line.script, style.pointSize));
        painter.drawText(QRect(margin, y, width - margin, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, line.text);
        y += lineHeight;
    }
    return image;
}

QString SamplePage::expectedText() const {
    QStringList texts;
    for (const auto& line : lines) {
        if (!line.text.isEmpty()) {
            texts << line.text;
        }
    }
    return texts.join(QLatin1Char('\n'));
}

std::vector<SamplePage> qualitySamplePages() {
    const auto& s = simplifiedLines();
    const auto& t = traditionalLines();
    const auto& e = englishLines();
    const auto& m = mixedLines();
    auto page = [](const char* name, std::vector<RenderedLine> lines, int size, qreal scale,
                   bool dark) {
        return SamplePage{QString::fromUtf8(name), std::move(lines),
                          PageStyle{size, scale, dark, 0, 0}};
    };
    return {
        page("simplified-light-1x", take(s, 0, 6), 14, 1, false),
        page("simplified-dark-2x", take(s, 6, 6), 14, 2, true),
        page("traditional-light-2x", take(t, 0, 6), 14, 2, false),
        page("traditional-dark-1x", take(t, 6, 6), 14, 1, true),
        page("english-light-1x", take(e, 0, 5), 13, 1, false),
        page("english-dark-2x", take(e, 3, 5), 13, 2, true),
        page("mixed-light-1x", take(m, 0, 6), 14, 1, false),
        page("mixed-dark-2x", take(m, 4, 6), 14, 2, true),
        page("both-scripts-light-2x", interleave({take(s, 2, 3), take(t, 7, 3)}), 15, 2, false),
        page("small-simplified-light-1x", take(s, 3, 5), 11, 1, false),
        page("small-traditional-dark-1x", take(t, 5, 5), 11, 1, true),
        page("small-english-light-1x", take(e, 2, 5), 10, 1, false),
        page("large-mixed-dark-1x", interleave({take(m, 1, 3), take(e, 5, 2)}), 28, 1, true),
    };
}

SamplePage screenshotPage(bool dark) {
    auto lines = interleave({take(simplifiedLines(), 0, 6), take(englishLines(), 0, 6),
                             take(mixedLines(), 0, 6), take(traditionalLines(), 0, 2)});
    return SamplePage{
        dark ? QStringLiteral("screenshot-1080p-dark") : QStringLiteral("screenshot-1080p-light"),
        std::move(lines), PageStyle{16, 1, dark, 1920, 1080}};
}

double characterErrorRate(const QString& expected, const QString& actual) {
    const std::u32string a = withoutWhiteSpace(expected);
    const std::u32string b = withoutWhiteSpace(actual);
    if (a.empty()) {
        return b.empty() ? 0.0 : 1.0;
    }
    std::vector<size_t> previous(b.size() + 1);
    std::vector<size_t> current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return static_cast<double>(previous[b.size()]) / static_cast<double>(a.size());
}

bool hasSpaceBetweenIdeographs(const QString& text) {
    const auto chars = text.toUcs4();
    char32_t lastVisible = 0;
    bool spaceSinceVisible = false;
    for (char32_t c : chars) {
        if (c == U'\n') {
            lastVisible = 0;
            spaceSinceVisible = false;
            continue;
        }
        if (QChar::isSpace(c)) {
            spaceSinceVisible = true;
            continue;
        }
        if (spaceSinceVisible && isIdeograph(c) && isIdeograph(lastVisible)) {
            return true;
        }
        lastVisible = c;
        spaceSinceVisible = false;
    }
    return false;
}

}  // namespace kavro::testing
