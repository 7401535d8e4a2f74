#include "bench/capture/ocr_corpus.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace kavro::bench {
namespace {

enum class Script { simplified, traditional, latin };

class Random {
  public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}

    int range(int low, int high) {  // inclusive
        return std::uniform_int_distribution<int>(low, high)(engine_);
    }
    double real(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(engine_);
    }
    bool chance(double p) { return real(0, 1) < p; }
    double gaussian(double sigma) { return std::normal_distribution<double>(0, sigma)(engine_); }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<size_t>(range(0, static_cast<int>(items.size()) - 1))];
    }
    template <typename T>
    void shuffle(std::vector<T>& items) {
        std::shuffle(items.begin(), items.end(), engine_);
    }

  private:
    std::mt19937 engine_;
};

// ---------------------------------------------------------------------------------------------
// Texts. Each Chinese phrase is given in both scripts, so every page can be drawn in either.

struct Phrase {
    const char* simplified;
    const char* traditional;
};

const std::vector<Phrase>& phrases() {
    static const std::vector<Phrase> all = {
        {"今天下午三点开会讨论新版本", "今天下午三點開會討論新版本"},
        {"请在周五之前提交报告", "請在週五之前提交報告"},
        {"项目进度比预期快了两天", "項目進度比預期快了兩天"},
        {"记得给妈妈打电话", "記得給媽媽打電話"},
        {"明天早上八点起床跑步", "明天早上八點起床跑步"},
        {"这个功能什么时候上线", "這個功能什麼時候上線"},
        {"我们下周一再确认一下细节", "我們下週一再確認一下細節"},
        {"会议纪要已经整理好了", "會議紀要已經整理好了"},
        {"欢迎使用新的工作空间", "歡迎使用新的工作空間"},
        {"网络连接失败请重试", "網絡連接失敗請重試"},
        {"这家餐厅的菜很好吃", "這家餐廳的菜很好吃"},
        {"周末一起去爬山吗", "週末一起去爬山嗎"},
        {"好的没问题", "好的沒問題"},
        {"我已经到楼下了", "我已經到樓下了"},
        {"图片发给你了", "圖片發給你了"},
        {"天气晴最高气温二十六度", "天氣晴最高氣溫二十六度"},
        {"健身房周三晚上人很多", "健身房週三晚上人很多"},
        {"别忘了带伞", "別忘了帶傘"},
        {"这篇文章写得非常好", "這篇文章寫得非常好"},
        {"数据分析报告已经更新", "數據分析報告已經更新"},
        {"产品设计评审推迟到下午", "產品設計評審推遲到下午"},
        {"第一季度总结", "第一季度總結"},
        {"存储空间不足", "存儲空間不足"},
        {"备份与恢复", "備份與恢復"},
        {"学习计划", "學習計劃"},
        {"读书笔记", "讀書筆記"},
        {"团队成员", "團隊成員"},
        {"订单编号", "訂單編號"},
        {"付款金额", "付款金額"},
        {"配送地址", "配送地址"},
        {"预计送达时间", "預計送達時間"},
        {"专注时间", "專注時間"},
        {"习惯打卡", "習慣打卡"},
        {"今日任务", "今日任務"},
        {"长期记忆", "長期記憶"},
        {"问问助手", "問問助手"},
        {"电子邮件", "電子郵件"},
        {"手机号码", "手機號碼"},
        {"用户名称", "用戶名稱"},
        {"保存修改", "保存修改"},
        {"显示更多", "顯示更多"},
        {"最近使用的文件", "最近使用的文件"},
        {"下载完成", "下載完成"},
        {"账户与安全", "帳戶與安全"},
        {"隐私设置", "隱私設置"},
        {"语言与地区", "語言與地區"},
        {"深色模式", "深色模式"},
        {"自动更新", "自動更新"},
        {"关于本机", "關於本機"},
        {"蓝牙设备", "藍牙設備"},
        {"显示器亮度", "顯示器亮度"},
        {"声音与触感", "聲音與觸感"},
        {"电池健康", "電池健康"},
        {"通知中心", "通知中心"},
        {"买菜做饭打扫房间", "買菜做飯打掃房間"},
        {"整理桌面上的文件", "整理桌面上的文件"},
        {"给客户回复邮件", "給客戶回覆郵件"},
        {"预约下周的体检", "預約下週的體檢"},
        {"复习英语单词三十个", "複習英語單詞三十個"},
        {"晚饭后散步半小时", "晚飯後散步半小時"},
        {"检查服务器日志", "檢查服務器日誌"},
        {"修复登录页面的问题", "修復登錄頁面的問題"},
        {"准备季度预算", "準備季度預算"},
        {"联系物业维修水管", "聯繫物業維修水管"},
        {"旅行行李清单", "旅行行李清單"},
        {"孩子的家长会在周四", "孩子的家長會在週四"},
    };
    return all;
}

const std::vector<const char*>& englishPhrases() {
    static const std::vector<const char*> all = {
        "Weekly planning",
        "Meeting notes",
        "Ship the new onboarding flow",
        "Review pull requests before lunch",
        "Dark mode is now available",
        "Your download is ready",
        "Notifications",
        "Privacy & Security",
        "Storage almost full",
        "Sign in with your email",
        "Forgot password?",
        "Team members",
        "Project timeline",
        "Budget overview",
        "Send feedback",
        "Recent files",
        "Share with others",
        "Open in browser",
        "Reply to all",
        "Call the bank back today",
        "Lunch with the design team",
        "Book flights for the conference",
        "Update the quarterly forecast",
        "Pay the electricity bill",
        "Read two chapters tonight",
        "Morning run, 5 km",
        "Check the server logs",
        "Deploy to staging",
        "Fix the login bug",
        "Write the release notes",
        "Ask AI: summarize this page",
        "Export as PDF",
        "Battery Health",
        "Keyboard Shortcuts",
        "Software Update",
        "Language & Region",
        "Help Center",
        "Invite your team",
        "Last edited by Maria",
        "Water the plants",
        "Renew the passport",
        "Submit expense report",
        "Plan the birthday party",
        "Backup completed",
        "Quarterly review deck",
    };
    return all;
}

const std::vector<const char*>& englishWords() {
    static const std::vector<const char*> all = {
        "PDF",   "Q3",     "API",   "Figma",  "GitHub", "iPhone", "Excel", "Zoom",
        "Slack", "Notion", "Alice", "Bob",    "OKR",    "Demo",   "Email", "Wi-Fi",
        "App",   "Mac",    "AI",    "Python", "Linux",  "Review", "Sprint"};
    return all;
}

QString chinese(const Phrase& phrase, Script script) {
    return QString::fromUtf8(script == Script::traditional ? phrase.traditional
                                                           : phrase.simplified);
}

QString zhPhrase(Random& random, Script script) {
    return chinese(random.pick(phrases()), script);
}

QString zhSentence(Random& random, Script script) {
    QString text = zhPhrase(random, script);
    if (random.chance(0.6)) {
        text += random.chance(0.7) ? QStringLiteral("，") : QStringLiteral("；");
        text += zhPhrase(random, script);
    }
    if (random.chance(0.5)) {
        text += QStringLiteral("。");
    }
    return text;
}

QString enPhrase(Random& random) {
    return QString::fromUtf8(random.pick(englishPhrases()));
}

QString mixedLine(Random& random, Script script) {
    const QString word = QString::fromUtf8(random.pick(englishWords()));
    switch (random.range(0, 3)) {
        case 0:
            return zhPhrase(random, script) + QLatin1Char(' ') + word;
        case 1:
            return word + QLatin1Char(' ') + zhPhrase(random, script);
        case 2:
            return zhPhrase(random, script) + QLatin1Char(' ') + word + QLatin1Char(' ') +
                   zhPhrase(random, script);
        default:
            return QStringLiteral("%1 %2 %3")
                .arg(zhPhrase(random, script), QString::number(random.range(2, 30)),
                     QString::fromUtf8(random.pick(englishWords())));
    }
}

QString money(Random& random) {
    return QStringLiteral("¥") +
           QLocale(QLocale::English)
               .toString(random.range(12, 99) * 1000 + random.range(0, 9) * 100);
}

QString clock(Random& random) {
    return QStringLiteral("%1:%2")
        .arg(random.range(7, 22), 2, 10, QLatin1Char('0'))
        .arg(random.range(0, 11) * 5, 2, 10, QLatin1Char('0'));
}

QString email(Random& random) {
    static const std::vector<const char*> names = {"alice",     "li.wei", "support", "team",
                                                   "zhang.min", "hello",  "m.chen"};
    static const std::vector<const char*> domains = {"example.com", "kavro.dev", "mail.cn",
                                                     "company.org"};
    return QString::fromUtf8(random.pick(names)) + QLatin1Char('@') +
           QString::fromUtf8(random.pick(domains));
}

QString symbolLine(Random& random, Script script) {
    const bool tra = script == Script::traditional;
    switch (random.range(0, 13)) {
        case 0:
            return QStringLiteral("%1 · %2 · %3")
                .arg(QString::fromUtf8(random.pick(englishWords())), clock(random),
                     tra ? QStringLiteral("已讀") : QStringLiteral("已读"));
        case 1:
            return QStringLiteral("• ") + zhPhrase(random, script);
        case 2:
            return QStringLiteral("%1 — v%2.%3.%4")
                .arg(QStringLiteral("Release"))
                .arg(random.range(1, 9))
                .arg(random.range(0, 20))
                .arg(random.range(0, 9));
        case 3:
            return (tra ? QStringLiteral("總計：") : QStringLiteral("总计：")) + money(random);
        case 4:
            return QStringLiteral("%1% done / %2 left")
                .arg(random.range(10, 95))
                .arg(random.range(2, 12));
        case 5:
            return QStringLiteral("Contact: ") + email(random);
        case 6:
            return QStringLiteral("https://%1/docs/%2")
                .arg(QStringLiteral("kavro.dev"),
                     QString::fromUtf8(random.pick(englishWords())).toLower());
        case 7:
            return QStringLiteral("R&D #%1 I/O").arg(random.range(100, 9999));
        case 8:
            return QStringLiteral("「") + zhPhrase(random, script) + QStringLiteral("」");
        case 9:
            return QStringLiteral("（") + zhPhrase(random, script) + QStringLiteral("）");
        case 10:
            return (tra ? QStringLiteral("時間：") : QStringLiteral("时间：")) + clock(random) +
                   QStringLiteral("；") + zhPhrase(random, script) + QStringLiteral("。");
        case 11:
            return QStringLiteral("Ask AI: ") + enPhrase(random);
        case 12:
            return QStringLiteral("%1 @%2 & %3")
                .arg(zhPhrase(random, script), QStringLiteral("Alice"), clock(random));
        default:
            return QStringLiteral("%1 %2 %3")
                .arg(clock(random), QStringLiteral("—"), zhPhrase(random, script));
    }
}

Script chineseScript(Random& random) {
    return random.chance(0.5) ? Script::simplified : Script::traditional;
}

// ---------------------------------------------------------------------------------------------
// Faces

enum class Family { sans, serif, mono, rounded };

QString familyFor(Family family, Script script, const QString& text) {
    bool han = false;
    for (char32_t c : text.toUcs4()) {
        han = han || QChar::script(c) == QChar::Script_Han || (c >= 0x3000 && c <= 0x303F) ||
              (c >= 0xFF00 && c <= 0xFFEF);
    }
    const bool tra = script == Script::traditional;
    switch (family) {
        case Family::serif:
            if (han) {
                return tra ? QStringLiteral("Noto Serif CJK TC")
                           : QStringLiteral("Noto Serif CJK SC");
            }
            return QStringLiteral("Noto Serif");
        case Family::mono:
            return tra ? QStringLiteral("Noto Sans Mono CJK TC")
                       : QStringLiteral("Noto Sans Mono CJK SC");
        case Family::rounded:
            if (!han) {
                return QStringLiteral("Quicksand");
            }
            break;
        case Family::sans:
            break;
    }
    if (han) {
        return tra ? QStringLiteral("Noto Sans CJK TC") : QStringLiteral("Noto Sans CJK SC");
    }
    return QStringLiteral("Noto Sans");
}

struct Style {
    qreal size = 14;  // pixels (logical)
    QColor colour = QColor(0x1d, 0x1d, 0x1f);
    bool bold = false;
    Family family = Family::sans;
    Script script = Script::simplified;
};

QFont fontFor(const Style& style, const QString& text) {
    QFont font(familyFor(style.family, style.script, text));
    font.setPixelSize(qMax(1, qRound(style.size)));
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// ---------------------------------------------------------------------------------------------
// Drawing

class Canvas {
  public:
    Canvas(int width, int height, qreal scale, QColor background)
        : image_(qRound(width * scale), qRound(height * scale), QImage::Format_RGB32),
          width_(width),
          height_(height) {
        image_.setDevicePixelRatio(scale);
        image_.fill(background);
        painter_.begin(&image_);
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::TextAntialiasing);
    }

    int width() const { return width_; }
    int height() const { return height_; }
    QPainter& painter() { return painter_; }

    void box(const QRectF& rect, QColor colour, qreal radius = 0) {
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(colour);
        painter_.drawRoundedRect(rect, radius, radius);
    }

    void outline(const QRectF& rect, QColor colour, qreal radius = 0) {
        painter_.setPen(QPen(colour, 1));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRoundedRect(rect, radius, radius);
    }

    void rule(qreal x1, qreal y, qreal x2, QColor colour) {
        painter_.setPen(QPen(colour, 1));
        painter_.drawLine(QPointF(x1, y), QPointF(x2, y));
    }

    void circle(QPointF centre, qreal radius, QColor colour) {
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(colour);
        painter_.drawEllipse(centre, radius, radius);
    }

    static qreal width(const Style& style, const QString& text) {
        return QFontMetricsF(fontFor(style, text)).horizontalAdvance(text);
    }
    static qreal height(const Style& style, const QString& text) {
        return QFontMetricsF(fontFor(style, text)).height();
    }

    // Draws `text` with its top left corner at `topLeft`; records it as text on the page.
    QRectF text(QPointF topLeft, const QString& text, const Style& style, bool truth = true) {
        const QFont font = fontFor(style, text);
        const QFontMetricsF metrics(font);
        painter_.setFont(font);
        painter_.setPen(style.colour);
        painter_.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), text);
        if (truth) {
            truth_ << text;
        }
        return {topLeft, QSizeF(metrics.horizontalAdvance(text), metrics.height())};
    }

    // The same with its right edge at `right`.
    QRectF textRight(qreal right, qreal top, const QString& text, const Style& style) {
        return this->text(QPointF(right - width(style, text), top), text, style);
    }

    // Records text drawn in pieces as one piece of text on the page.
    void note(const QString& text) { truth_ << text; }

    QImage finish(QStringList* truth) {
        painter_.end();
        *truth = truth_;
        QImage out = image_;
        out.setDevicePixelRatio(1);
        return out;
    }

  private:
    QImage image_;
    QPainter painter_;
    int width_;
    int height_;
    QStringList truth_;
};

// Shortens `text` character by character until it fits `room` pixels.
QString fitted(QString text, const Style& style, qreal room) {
    while (text.size() > 1 && Canvas::width(style, text) > room) {
        text.chop(1);
        while (!text.isEmpty() && text.back().isSpace()) {
            text.chop(1);
        }
    }
    return text;
}

struct Theme {
    bool dark = false;
    QColor page, panel, text, secondary, rule, accent;
};

Theme lightTheme(Random& random) {
    Theme t;
    t.page = random.pick(std::vector<QColor>{QColor(0xff, 0xff, 0xff), QColor(0xf5, 0xf5, 0xf7),
                                             QColor(0xfa, 0xfa, 0xf8)});
    t.panel = random.pick(std::vector<QColor>{QColor(0xf2, 0xf2, 0xf7), QColor(0xec, 0xee, 0xf1),
                                              QColor(0xf7, 0xf3, 0xea)});
    t.text = random.pick(
        std::vector<QColor>{QColor(0x1d, 0x1d, 0x1f), QColor(0x20, 0x24, 0x2c), QColor(0, 0, 0)});
    t.secondary =
        random.pick(std::vector<QColor>{QColor(0x6e, 0x6e, 0x73), QColor(0x5f, 0x63, 0x68)});
    t.rule = QColor(0xd8, 0xd8, 0xdc);
    t.accent = random.pick(std::vector<QColor>{QColor(0x00, 0x7a, 0xff), QColor(0x1a, 0x73, 0xe8),
                                               QColor(0x7c, 0x3a, 0xed)});
    return t;
}

Theme darkTheme(Random& random) {
    Theme t;
    t.dark = true;
    t.page = random.pick(std::vector<QColor>{QColor(0x1c, 0x1c, 0x1e), QColor(0x12, 0x12, 0x12),
                                             QColor(0x20, 0x23, 0x2a)});
    t.panel = random.pick(std::vector<QColor>{QColor(0x2c, 0x2c, 0x2e), QColor(0x26, 0x29, 0x30)});
    t.text = random.pick(std::vector<QColor>{QColor(0xf5, 0xf5, 0xf7), QColor(0xe8, 0xea, 0xed),
                                             QColor(0xff, 0xff, 0xff)});
    t.secondary =
        random.pick(std::vector<QColor>{QColor(0xa1, 0xa1, 0xa6), QColor(0x9a, 0xa0, 0xa6)});
    t.rule = QColor(0x3a, 0x3a, 0x3c);
    t.accent = random.pick(std::vector<QColor>{QColor(0x0a, 0x84, 0xff), QColor(0x3b, 0x82, 0xf6),
                                               QColor(0x5e, 0x5c, 0xe6)});
    return t;
}

Theme theme(Random& random, bool dark) {
    return dark ? darkTheme(random) : lightTheme(random);
}

// A filled colour with the text colour that goes on it.
struct Fill {
    QColor fill;
    QColor text;
};

std::vector<Fill> fills() {
    return {
        {QColor(0x00, 0x7a, 0xff), Qt::white},                 // blue
        {QColor(0x1d, 0x4e, 0xd8), Qt::white},                 // dark blue
        {QColor(0x34, 0xa8, 0x53), Qt::white},                 // green
        {QColor(0x15, 0x80, 0x3d), Qt::white},                 // dark green
        {QColor(0xe5, 0x39, 0x35), Qt::white},                 // red
        {QColor(0xaf, 0x52, 0xde), Qt::white},                 // purple
        {QColor(0x6d, 0x28, 0xd9), Qt::white},                 // violet
        {QColor(0xff, 0xd6, 0x0a), QColor(0x1d, 0x1d, 0x1f)},  // yellow
        {QColor(0xfd, 0xe6, 0x8a), QColor(0x42, 0x2c, 0x06)},  // pale yellow
        {QColor(0xe5, 0xe5, 0xea), QColor(0x1d, 0x1d, 0x1f)},  // light grey
        {QColor(0xd0, 0xd0, 0xd0), QColor(0x7a, 0x7a, 0x7a)},  // grey on grey, about 3:1
        {QColor(0x3a, 0x3a, 0x3a), QColor(0x8e, 0x8e, 0x8e)},  // dark grey on grey, about 3:1
    };
}

QString anyText(Random& random, Script script) {
    switch (random.range(0, 3)) {
        case 0:
            return enPhrase(random);
        case 1:
            return mixedLine(random, script);
        default:
            return zhPhrase(random, script);
    }
}

Style styleFor(const QString&, Script script, qreal size, QColor colour, bool bold = false,
               Family family = Family::sans) {
    Style style;
    style.size = size;
    style.colour = colour;
    style.bold = bold;
    style.family = family;
    style.script = script;
    return style;
}

// ---------------------------------------------------------------------------------------------
// Pages

CorpusPage page(const QString& category, const QString& name, Canvas& canvas) {
    CorpusPage p;
    p.category = category;
    p.name = name;
    p.image = canvas.finish(&p.truth);
    return p;
}

// Cards in every fill, each with a title and a line.
CorpusPage fillCards(Random& random, int index) {
    const Theme th = theme(random, random.chance(0.4));
    const int columns = random.range(2, 3);
    const int rows = random.range(3, 4);
    const int cardWidth = random.range(260, 320);
    const int cardHeight = random.range(86, 110);
    const int gap = random.range(14, 28);
    Canvas canvas(columns * (cardWidth + gap) + gap, rows * (cardHeight + gap) + gap, 1, th.page);
    std::vector<Fill> palette = fills();
    random.shuffle(palette);
    size_t next = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const Fill& fill = palette[next++ % palette.size()];
            const QRectF card(gap + c * (cardWidth + gap), gap + r * (cardHeight + gap), cardWidth,
                              cardHeight);
            canvas.box(card, fill.fill, random.range(6, 16));
            const Script script = chineseScript(random);
            const qreal pad = random.range(12, 18);
            Style title = styleFor({}, script, random.range(16, 22), fill.text, random.chance(0.6));
            Style body = styleFor({}, script, random.range(12, 15), fill.text);
            canvas.text(card.topLeft() + QPointF(pad, pad),
                        fitted(anyText(random, script), title, cardWidth - 2 * pad), title);
            canvas.text(QPointF(card.left() + pad, card.bottom() - pad - Canvas::height(body, {})),
                        fitted(anyText(random, script), body, cardWidth - 2 * pad), body);
        }
    }
    return page(QStringLiteral("fills"), QStringLiteral("fills-cards-%1").arg(index), canvas);
}

// A list with a selected row, a highlighted phrase, badges and buttons.
CorpusPage fillList(Random& random, int index) {
    const Theme th = theme(random, index % 2 == 1);
    Canvas canvas(random.range(620, 760), random.range(440, 520), 1, th.page);
    const int rows = 7;
    const qreal rowHeight = random.range(40, 48);
    const int selected = random.range(1, rows - 2);
    const Fill selection =
        random.chance(0.5)
            ? Fill{th.accent, Qt::white}
            : Fill{th.dark ? QColor(0x1f, 0x3a, 0x5f) : QColor(0xcc, 0xe4, 0xff), th.text};
    for (int r = 0; r < rows; ++r) {
        const Script script = chineseScript(random);
        const QRectF row(12, 16 + r * rowHeight, canvas.width() - 24, rowHeight - 4);
        QColor colour = th.text;
        if (r == selected) {
            canvas.box(row, selection.fill, 6);
            colour = selection.text;
        }
        Style label = styleFor({}, script, random.range(13, 16), colour);
        const qreal top = row.center().y() - Canvas::height(label, {}) / 2;
        const QString text = fitted(anyText(random, script), label, row.width() * 0.55);
        if (r == selected + 2) {
            // A highlighted phrase in the middle of a row, as a search result shows it.
            const QString before = text.left(text.size() / 3);
            const QString marked = text.mid(text.size() / 3, text.size() / 3);
            const qreal x = row.left() + 12 + Canvas::width(label, before);
            canvas.box(
                QRectF(x - 1, top, Canvas::width(label, marked) + 2, Canvas::height(label, marked)),
                random.pick(
                    std::vector<QColor>{QColor(0xff, 0xe0, 0x66), QColor(0xb3, 0xd7, 0xff)}),
                2);
            Style marking = label;
            marking.colour = QColor(0x1d, 0x1d, 0x1f);
            canvas.text(QPointF(row.left() + 12, top), text.left(text.size() / 3), label, false);
            canvas.text(QPointF(x, top), marked, marking, false);
            canvas.text(QPointF(x + Canvas::width(label, marked), top),
                        text.mid(2 * (text.size() / 3)), label, false);
            canvas.note(text);
        } else {
            canvas.text(QPointF(row.left() + 12, top), text, label);
        }
        // A badge or a button at the right end.
        const Fill badge = random.pick(fills());
        Style small = styleFor({}, script, random.range(11, 13), badge.text, true);
        const QString badgeText = random.pick(std::vector<QString>{
            QString::number(random.range(1, 99)), QStringLiteral("NEW"), QStringLiteral("99+"),
            QStringLiteral("Beta"),
            script == Script::traditional ? QStringLiteral("已完成") : QStringLiteral("已完成"),
            QStringLiteral("v%1.%2").arg(random.range(1, 5)).arg(random.range(0, 9))});
        const qreal w = Canvas::width(small, badgeText) + 16;
        const qreal h = Canvas::height(small, badgeText) + 6;
        const QRectF pill(row.right() - 12 - w, row.center().y() - h / 2, w, h);
        canvas.box(pill, badge.fill, h / 2);
        canvas.text(pill.topLeft() + QPointF(8, 3), badgeText, small);
    }
    return page(QStringLiteral("fills"), QStringLiteral("fills-list-%1").arg(index), canvas);
}

// Sizes from captions to headlines on one page.
CorpusPage sizeLadder(Random& random, int index) {
    const Theme th = theme(random, random.chance(0.4));
    std::vector<int> sizes = {10, 12, 14, 18, 24, 32, 44, 56, 72, 96};
    random.shuffle(sizes);
    sizes.resize(6);
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    const int width = 1200;
    qreal height = 40;
    for (int size : sizes) {
        height += size * 1.6 + 10;
    }
    Canvas canvas(width, qRound(height), 1, th.page);
    qreal y = 24;
    for (int size : sizes) {
        const Script script = random.chance(0.4) ? Script::latin : chineseScript(random);
        Style style = styleFor({}, script, size, th.text, random.chance(0.4),
                               random.chance(0.25) ? Family::serif : Family::sans);
        const QString text =
            script == Script::latin ? enPhrase(random) : zhSentence(random, script);
        canvas.text(QPointF(random.range(20, 60), y), fitted(text, style, width - 80), style);
        y += Canvas::height(style, text) + random.range(6, 14);
    }
    return page(QStringLiteral("sizes"), QStringLiteral("sizes-ladder-%1").arg(index), canvas);
}

// A presentation slide: a large title, bullets, a footer.
CorpusPage slide(Random& random, int index) {
    Fill background =
        random.pick(std::vector<Fill>{{QColor(0xff, 0xff, 0xff), QColor(0x11, 0x18, 0x27)},
                                      {QColor(0x0f, 0x17, 0x2a), QColor(0xf8, 0xfa, 0xfc)},
                                      {QColor(0x1d, 0x4e, 0xd8), Qt::white},
                                      {QColor(0xfe, 0xf3, 0xc7), QColor(0x42, 0x2c, 0x06)}});
    Canvas canvas(1280, 720, 1, background.fill);
    const Script script = chineseScript(random);
    Style title = styleFor({}, script, random.range(64, 96), background.text, true);
    canvas.text(QPointF(80, 60), fitted(zhPhrase(random, script), title, 1120), title);
    qreal y = 60 + Canvas::height(title, {}) + 40;
    Style bullet = styleFor({}, script, random.range(28, 40), background.text);
    for (int i = 0; i < 3; ++i) {
        const QString text =
            (random.chance(0.5) ? QStringLiteral("• ") : QString()) +
            (random.chance(0.3) ? mixedLine(random, script) : zhPhrase(random, script));
        canvas.text(QPointF(110, y), fitted(text, bullet, 1080), bullet);
        y += Canvas::height(bullet, {}) + 18;
    }
    Style footer = styleFor({}, Script::latin, 12, background.text);
    canvas.text(QPointF(80, 720 - 40),
                QStringLiteral("KAVRO %1 · %2/%3")
                    .arg(random.range(2023, 2026))
                    .arg(random.range(1, 9))
                    .arg(random.range(10, 30)),
                footer);
    return page(QStringLiteral("sizes"), QStringLiteral("sizes-slide-%1").arg(index), canvas);
}

// Two lines of large Chinese with nothing else around them.
CorpusPage largeLines(Random& random, int index) {
    const Theme th = theme(random, random.chance(0.5));
    const int size = random.range(40, 64);
    const Script script = chineseScript(random);
    Canvas canvas(random.range(700, 900), size * 4, 1, th.page);
    Style style = styleFor({}, script, size, th.text, random.chance(0.5));
    canvas.text(QPointF(30, size * 0.5),
                fitted(zhPhrase(random, script), style, canvas.width() - 60), style);
    canvas.text(QPointF(30, size * 2.1),
                fitted(zhPhrase(random, script), style, canvas.width() - 60), style);
    return page(QStringLiteral("sizes"), QStringLiteral("sizes-large-%1").arg(index), canvas);
}

// A row of a sidebar, highlighted in the accent colour when selected; the style of its label.
Style navigationRow(Canvas& canvas, const QRectF& row, const Style& label, bool selected,
                    const Theme& th) {
    Style s = label;
    if (selected) {
        canvas.box(row, th.accent, 6);
        s.colour = Qt::white;
    }
    return s;
}

// A sidebar of navigation labels beside a page of content.
CorpusPage sidebarPage(Random& random, int index, bool dark) {
    const Theme th = theme(random, dark);
    Canvas canvas(random.range(960, 1100), random.range(560, 640), 1, th.page);
    const int side = random.range(190, 240);
    canvas.box(QRectF(0, 0, side, canvas.height()), th.panel);
    const Script script = chineseScript(random);
    Style nav = styleFor({}, script, random.range(13, 15), th.text);
    const int selected = random.range(0, 6);
    for (int i = 0; i < 9; ++i) {
        const QRectF row(8, 20 + i * 38, side - 16, 32);
        const Style s = navigationRow(canvas, row, nav, i == selected, th);
        canvas.text(QPointF(row.left() + 12, row.center().y() - Canvas::height(s, {}) / 2),
                    fitted(random.chance(0.3) ? enPhrase(random) : zhPhrase(random, script), s,
                           row.width() - 20),
                    s);
    }
    const qreal left = side + 36;
    const qreal room = canvas.width() - left - 36;
    Style heading = styleFor({}, script, random.range(24, 30), th.text, true);
    canvas.text(QPointF(left, 28), fitted(zhPhrase(random, script), heading, room), heading);
    qreal y = 28 + Canvas::height(heading, {}) + 16;
    Style body = styleFor({}, script, random.range(14, 16), th.text);
    while (y < canvas.height() - 50) {
        const QString text =
            random.chance(0.25) ? mixedLine(random, script) : zhSentence(random, script);
        canvas.text(QPointF(left, y), fitted(text, body, room), body);
        y += Canvas::height(body, {}) * 1.6;
    }
    return page(QStringLiteral("layouts"), QStringLiteral("layouts-sidebar-%1").arg(index), canvas);
}

// A settings form: labels on the left, values far to the right.
CorpusPage formPage(Random& random, int index, bool dark) {
    const Theme th = theme(random, dark);
    Canvas canvas(random.range(760, 980), random.range(460, 560), 1, th.page);
    const Script script = chineseScript(random);
    const bool rightAligned = random.chance(0.6);
    const qreal valueX = canvas.width() * random.real(0.42, 0.55);
    Style label = styleFor({}, script, random.range(14, 16), th.text);
    Style value = styleFor({}, script, random.range(14, 16), th.secondary);
    canvas.box(QRectF(24, 20, canvas.width() - 48, canvas.height() - 40), th.panel, 10);
    const int rows = 8;
    const qreal rowHeight = (canvas.height() - 60) / rows;
    for (int r = 0; r < rows; ++r) {
        const qreal top = 30 + r * rowHeight;
        const qreal textTop = top + (rowHeight - Canvas::height(label, {})) / 2;
        canvas.text(QPointF(44, textTop), fitted(zhPhrase(random, script), label, valueX - 80),
                    label);
        QString v;
        switch (random.range(0, 5)) {
            case 0:
                v = email(random);
                break;
            case 1:
                v = money(random);
                break;
            case 2:
                v = clock(random);
                break;
            case 3:
                v = QStringLiteral("v%1.%2.%3")
                        .arg(random.range(1, 9))
                        .arg(random.range(0, 20))
                        .arg(random.range(0, 9));
                break;
            case 4:
                v = QStringLiteral("+86 1%1").arg(random.range(30000000, 99999999));
                break;
            default:
                v = zhPhrase(random, script);
                break;
        }
        if (rightAligned) {
            canvas.textRight(canvas.width() - 48, textTop, v, value);
        } else {
            canvas.text(QPointF(valueX, textTop), fitted(v, value, canvas.width() - valueX - 60),
                        value);
        }
        if (r + 1 < rows) {
            canvas.rule(44, top + rowHeight, canvas.width() - 44, th.rule);
        }
    }
    return page(QStringLiteral("layouts"), QStringLiteral("layouts-form-%1").arg(index), canvas);
}

// A table of three columns with a header row and grid lines.
CorpusPage tablePage(Random& random, int index, bool dark) {
    const Theme th = theme(random, dark);
    const Script script = chineseScript(random);
    const int rows = random.range(6, 9);
    const std::vector<qreal> widths = {random.range(220, 280) * 1.0, random.range(160, 220) * 1.0,
                                       random.range(140, 180) * 1.0};
    const qreal rowHeight = random.range(34, 42);
    Canvas canvas(qRound(widths[0] + widths[1] + widths[2] + 60),
                  qRound((rows + 1) * rowHeight + 60), 1, th.page);
    Style header = styleFor({}, script, 14, th.text, true);
    Style cell = styleFor({}, script, random.range(13, 15), th.text);
    canvas.box(QRectF(30, 30, widths[0] + widths[1] + widths[2], rowHeight), th.panel);
    const bool tra = script == Script::traditional;
    const QStringList heads = {tra ? QStringLiteral("項目") : QStringLiteral("项目"),
                               tra ? QStringLiteral("負責人") : QStringLiteral("负责人"),
                               tra ? QStringLiteral("金額") : QStringLiteral("金额")};
    for (int r = 0; r <= rows; ++r) {
        qreal x = 30;
        const qreal top = 30 + r * rowHeight;
        for (int c = 0; c < 3; ++c) {
            const Style& s = r == 0 ? header : cell;
            QString text;
            if (r == 0) {
                text = heads[c];
            } else if (c == 0) {
                text = random.chance(0.3) ? enPhrase(random) : zhPhrase(random, script);
            } else if (c == 1) {
                text = random.chance(0.5) ? QString::fromUtf8(random.pick(englishWords()))
                                          : zhPhrase(random, script).left(3);
            } else {
                text = random.chance(0.5) ? money(random)
                                          : QStringLiteral("%1%").arg(random.range(1, 99));
            }
            text = fitted(text, s, widths[c] - 20);
            const qreal textTop = top + (rowHeight - Canvas::height(s, text)) / 2;
            if (c == 2) {
                canvas.textRight(x + widths[c] - 10, textTop, text, s);
            } else {
                canvas.text(QPointF(x + 10, textTop), text, s);
            }
            x += widths[c];
        }
        canvas.rule(30, top + rowHeight, 30 + widths[0] + widths[1] + widths[2], th.rule);
    }
    return page(QStringLiteral("layouts"), QStringLiteral("layouts-table-%1").arg(index), canvas);
}

// A chat: bubbles alternating left and right.
CorpusPage chatPage(Random& random, int index, bool dark, int width = 0, int height = 0,
                    const QString& category = QStringLiteral("layouts")) {
    const Theme th = theme(random, dark);
    Canvas canvas(width > 0 ? width : random.range(520, 640),
                  height > 0 ? height : random.range(600, 720), 1, th.page);
    const Script script = chineseScript(random);
    const Fill mine =
        random.pick(std::vector<Fill>{{QColor(0x0a, 0x84, 0xff), Qt::white},
                                      {QColor(0x34, 0xc7, 0x59), Qt::white},
                                      {QColor(0x95, 0xec, 0x69), QColor(0x11, 0x11, 0x11)}});
    const Fill theirs = dark ? Fill{QColor(0x3a, 0x3a, 0x3c), Qt::white}
                             : Fill{QColor(0xe9, 0xe9, 0xeb), QColor(0x11, 0x11, 0x11)};
    Style meta = styleFor({}, script, 11, th.secondary);
    qreal y = 20;
    bool right = random.chance(0.5);
    while (y < canvas.height() - 80) {
        const Fill& fill = right ? mine : theirs;
        Style style = styleFor({}, script, random.range(14, 16), fill.text);
        const QString text =
            fitted(random.chance(0.3)
                       ? mixedLine(random, script)
                       : (random.chance(0.3) ? enPhrase(random) : zhSentence(random, script)),
                   style, canvas.width() * 0.65);
        const qreal w = Canvas::width(style, text) + 28;
        const qreal h = Canvas::height(style, text) + 18;
        const qreal x = right ? canvas.width() - 20 - w : 56;
        if (!right) {
            canvas.circle(QPointF(32, y + h / 2), 14, random.pick(fills()).fill);
        }
        canvas.box(QRectF(x, y, w, h), fill.fill, 16);
        canvas.text(QPointF(x + 14, y + 9), text, style);
        y += h + 6;
        if (random.chance(0.3)) {
            const QString stamp = clock(random);
            canvas.text(QPointF(right ? canvas.width() - 20 - Canvas::width(meta, stamp) : 56, y),
                        stamp, meta);
            y += Canvas::height(meta, stamp) + 4;
        }
        y += random.range(6, 14);
        right = !right;
    }
    return page(category, QStringLiteral("%1-chat-%2").arg(category).arg(index), canvas);
}

// A Song-style numbered list, or a list in another face.
CorpusPage listPage(Random& random, int index) {
    const Theme th = theme(random, random.chance(0.3));
    const Script script = chineseScript(random);
    const Family family = index % 2 == 0 ? Family::serif : Family::sans;
    Canvas canvas(random.range(700, 860), random.range(420, 520), 1, th.page);
    static const QStringList numerals = {QStringLiteral("一"), QStringLiteral("二"),
                                         QStringLiteral("三"), QStringLiteral("四"),
                                         QStringLiteral("五"), QStringLiteral("六")};
    const int kind = random.range(0, 3);
    Style style = styleFor({}, script, random.range(16, 22), th.text, random.chance(0.3), family);
    qreal y = 30;
    for (int i = 0; i < 6 && y < canvas.height() - 50; ++i) {
        QString marker;
        switch (kind) {
            case 0:
                marker = numerals[i] + QStringLiteral("、");
                break;
            case 1:
                marker = QStringLiteral("（") + numerals[i] + QStringLiteral("）");
                break;
            case 2:
                marker = QStringLiteral("%1. ").arg(i + 1);
                break;
            default:
                marker = QStringLiteral("• ");
                break;
        }
        canvas.text(QPointF(40, y),
                    fitted(marker + zhSentence(random, script), style, canvas.width() - 80), style);
        y += Canvas::height(style, {}) * 1.7;
    }
    return page(QStringLiteral("faces"), QStringLiteral("faces-list-%1").arg(index), canvas);
}

// Bold headings, a block of code in a monospace face, figures in a rounded face.
CorpusPage facesPage(Random& random, int index) {
    const Theme th = theme(random, random.chance(0.5));
    Canvas canvas(random.range(760, 900), random.range(480, 560), 1, th.page);
    const Script script = chineseScript(random);
    Style heading = styleFor({}, script, random.range(22, 28), th.text, true);
    canvas.text(QPointF(32, 24), fitted(zhPhrase(random, script), heading, canvas.width() - 64),
                heading);
    Style code = styleFor({}, script, random.range(13, 15),
                          th.dark ? QColor(0xe6, 0xed, 0xf3) : QColor(0x24, 0x29, 0x2f), false,
                          Family::mono);
    const QRectF block(32, 80, canvas.width() - 64, 150);
    canvas.box(block, th.dark ? QColor(0x16, 0x1b, 0x22) : QColor(0xf6, 0xf8, 0xfa), 8);
    const std::vector<QString> lines = {
        QStringLiteral("git commit -m \"fix: %1\"")
            .arg(QString::fromUtf8(random.pick(englishWords())).toLower()),
        QStringLiteral("let total = %1 * rate;").arg(random.range(2, 99)),
        QStringLiteral("curl https://kavro.dev/api/v%1").arg(random.range(1, 3)),
        QStringLiteral("# %1").arg(zhPhrase(random, script)),
        QStringLiteral("if (count > %1) return;").arg(random.range(3, 50)),
    };
    qreal y = block.top() + 14;
    for (int i = 0; i < 4; ++i) {
        canvas.text(QPointF(block.left() + 16, y), lines[static_cast<size_t>(random.range(0, 4))],
                    code);
        y += Canvas::height(code, {}) * 1.35;
    }
    Style figure =
        styleFor({}, Script::latin, random.range(28, 44), th.accent, true, Family::rounded);
    Style caption = styleFor({}, script, 13, th.secondary);
    qreal x = 32;
    for (int i = 0; i < 3; ++i) {
        const QString number = random.chance(0.5)
                                   ? clock(random)
                                   : QLocale(QLocale::English).toString(random.range(100, 9999));
        const QRectF r = canvas.text(QPointF(x, 270), number, figure);
        canvas.text(QPointF(x, r.bottom() + 4), zhPhrase(random, script).left(4), caption);
        x += std::max<qreal>(r.width(), 100) + 60;
    }
    Style boldBody = styleFor({}, script, random.range(15, 18), th.text, true);
    canvas.text(QPointF(32, 400), fitted(mixedLine(random, script), boldBody, canvas.width() - 64),
                boldBody);
    return page(QStringLiteral("faces"), QStringLiteral("faces-mixed-%1").arg(index), canvas);
}

// Paragraph lines in one script.
CorpusPage scriptPage(Random& random, Script script, bool mixed, int index) {
    const Theme th = theme(random, random.chance(0.4));
    Canvas canvas(random.range(760, 960), random.range(380, 480), random.chance(0.3) ? 2 : 1,
                  th.page);
    Style style = styleFor({}, script, random.range(14, 20), th.text, random.chance(0.2),
                           random.chance(0.3) ? Family::serif : Family::sans);
    qreal y = 24;
    while (y < canvas.height() - Canvas::height(style, {}) - 20) {
        QString text;
        if (script == Script::latin) {
            text = enPhrase(random);
            if (random.chance(0.5)) {
                text += QStringLiteral(", ") + enPhrase(random).toLower();
            }
        } else {
            text = mixed ? mixedLine(random, script) : zhSentence(random, script);
        }
        canvas.text(QPointF(32, y), fitted(text, style, canvas.width() - 64), style);
        y += Canvas::height(style, {}) * random.real(1.4, 1.9);
    }
    const QString kind = mixed                           ? QStringLiteral("mixed")
                         : script == Script::latin       ? QStringLiteral("english")
                         : script == Script::traditional ? QStringLiteral("traditional")
                                                         : QStringLiteral("simplified");
    return page(QStringLiteral("scripts"), QStringLiteral("scripts-%1-%2").arg(kind).arg(index),
                canvas);
}

CorpusPage symbolPage(Random& random, int index) {
    const Theme th = theme(random, index % 2 == 1);
    Canvas canvas(random.range(720, 880), random.range(420, 500), 1, th.page);
    const Script script = chineseScript(random);
    Style style = styleFor({}, script, random.range(15, 19), th.text);
    qreal y = 24;
    while (y < canvas.height() - Canvas::height(style, {}) - 20) {
        canvas.text(QPointF(32, y), fitted(symbolLine(random, script), style, canvas.width() - 64),
                    style);
        y += Canvas::height(style, {}) * 1.7;
    }
    return page(QStringLiteral("symbols"), QStringLiteral("symbols-%1").arg(index), canvas);
}

// A printed page: a title and a few paragraphs of black text on white.
CorpusPage paperPage(Random& random) {
    Canvas canvas(900, 640, 1, QColor(0xff, 0xff, 0xfe));
    const Script script = chineseScript(random);
    const Family family = random.chance(0.5) ? Family::serif : Family::sans;
    Style title = styleFor({}, script, 30, Qt::black, true, family);
    canvas.text(QPointF(60, 50), zhPhrase(random, script), title);
    Style body = styleFor({}, script, 22, QColor(0x10, 0x10, 0x10), false, family);
    qreal y = 120;
    while (y < 560) {
        canvas.text(
            QPointF(60, y),
            fitted(random.chance(0.2) ? mixedLine(random, script) : zhSentence(random, script),
                   body, 780),
            body);
        y += 44;
    }
    return page(QStringLiteral("photos"), QString(), canvas);
}

// A photograph of `source`: seen at an angle, slightly out of focus, with sensor noise, light
// falling off to one side, saved as a JPEG of quality 50. The camera sees each of the source's
// pixels as `magnified` of its own.
QImage photographed(Random& random, const QImage& original, qreal magnified) {
    const QImage source =
        original.scaled(qRound(original.width() * magnified), qRound(original.height() * magnified),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int margin = qRound(60 * magnified);
    QImage photo(source.width() + 2 * margin, source.height() + 2 * margin, QImage::Format_RGB32);
    QLinearGradient desk(0, 0, photo.width(), photo.height());
    desk.setColorAt(0, QColor(0x6b, 0x5a, 0x48));
    desk.setColorAt(1, QColor(0x4a, 0x3d, 0x30));
    {
        QPainter painter(&photo);
        painter.fillRect(photo.rect(), desk);
        const qreal w = source.width();
        const qreal h = source.height();
        const qreal j = std::min(w, h) * random.real(0.03, 0.07);
        const QPolygonF from({QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)});
        const QPolygonF to(
            {QPointF(margin + random.real(-j, j), margin + random.real(-j, j)),
             QPointF(margin + w + random.real(-j, j), margin + random.real(-j, j)),
             QPointF(margin + w + random.real(-j, j), margin + h + random.real(-j, j)),
             QPointF(margin + random.real(-j, j), margin + h + random.real(-j, j))});
        QTransform transform;
        QTransform::quadToQuad(from, to, transform);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(transform);
        painter.drawImage(0, 0, source);
        painter.resetTransform();
        // Uneven light: darker away from a lamp at one corner.
        QRadialGradient light(
            QPointF(random.real(0, photo.width()), random.real(0, photo.height())),
            std::max(photo.width(), photo.height()) * 1.1);
        light.setColorAt(0, QColor(255, 255, 255));
        light.setColorAt(1, QColor(150, 150, 140));
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillRect(photo.rect(), light);
    }
    // Out of focus: down and up again.
    const double blur = random.real(0.55, 0.75);
    photo = photo
                .scaled(qRound(photo.width() * blur), qRound(photo.height() * blur),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .scaled(photo.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double sigma = random.real(4, 8);
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int n = static_cast<int>(random.gaussian(sigma));
            row[x] =
                qRgb(std::clamp(qRed(row[x]) + n, 0, 255), std::clamp(qGreen(row[x]) + n, 0, 255),
                     std::clamp(qBlue(row[x]) + n, 0, 255));
        }
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG", 50);
    QImage jpeg;
    jpeg.loadFromData(buffer.data(), "JPG");
    return jpeg;
}

// A photographed page: printed paper, whose type is large, or a screen. A phone's photo of a
// monitor shows each of the screen's pixels as one and a half to two of its own: at one, 13 px
// type blurred as below would be some 8 px tall, which nobody can read.
CorpusPage photoPage(Random& random, int index) {
    CorpusPage source;
    qreal magnified = 1;
    switch (index % 3) {
        case 0:
            source = paperPage(random);
            break;
        case 1:
            source = formPage(random, index, false);
            magnified = random.real(1.5, 2);
            break;
        default:
            source = chatPage(random, index, random.chance(0.5));
            magnified = random.real(1.5, 2);
            break;
    }
    source.image = photographed(random, source.image, magnified);
    source.category = QStringLiteral("photos");
    source.name = QStringLiteral("photos-%1").arg(index);
    return source;
}

// A whole desktop screen: a title bar, a sidebar, a list of tasks, a note and a chat panel.
CorpusPage screenPage(Random& random, int width, int height, qreal scale, bool dark) {
    const Theme th = theme(random, dark);
    const int w = qRound(width / scale);
    const int h = qRound(height / scale);
    Canvas canvas(w, h, scale, th.page);
    const Script script = chineseScript(random);
    // Title bar.
    canvas.box(QRectF(0, 0, w, 36), th.panel);
    Style small = styleFor({}, script, 13, th.text);
    canvas.text(QPointF(w / 2.0 - 60, 10),
                QStringLiteral("KAVRO — ") + zhPhrase(random, script).left(4), small);
    // Sidebar.
    const int side = std::min(240, w / 6);
    canvas.box(QRectF(0, 36, side, h - 36), th.panel);
    Style nav = styleFor({}, script, 13, th.text);
    for (int i = 0; i < std::min(10, (h - 80) / 34); ++i) {
        const bool selected = i == 2;
        Style s = nav;
        if (selected) {
            canvas.box(QRectF(8, 48 + i * 34, side - 16, 28), th.accent, 6);
            s.colour = Qt::white;
        }
        canvas.text(QPointF(20, 48 + i * 34 + 6),
                    fitted(i % 3 == 1 ? enPhrase(random) : zhPhrase(random, script), s, side - 40),
                    s);
    }
    // Task list.
    const qreal listLeft = side + 24;
    const qreal listWidth = (w - side) * 0.42;
    Style heading = styleFor({}, script, 22, th.text, true);
    canvas.text(QPointF(listLeft, 56), zhPhrase(random, script), heading);
    Style item = styleFor({}, script, 14, th.text);
    Style meta = styleFor({}, script, 12, th.secondary);
    qreal y = 100;
    while (y < h - 70) {
        canvas.outline(QRectF(listLeft, y + 2, 14, 14), th.secondary, 7);
        canvas.text(QPointF(listLeft + 24, y),
                    fitted(random.chance(0.3) ? enPhrase(random) : zhPhrase(random, script), item,
                           listWidth - 110),
                    item);
        canvas.textRight(listLeft + listWidth - 8, y + 2, clock(random), meta);
        y += 40;
        canvas.rule(listLeft, y - 10, listLeft + listWidth, th.rule);
    }
    // Note and chat on the right.
    const qreal right = listLeft + listWidth + 24;
    const qreal rightWidth = w - right - 24;
    canvas.box(QRectF(right, 56, rightWidth, h * 0.36), th.panel, 10);
    Style noteTitle = styleFor({}, script, 17, th.text, true);
    canvas.text(QPointF(right + 16, 70),
                fitted(zhPhrase(random, script), noteTitle, rightWidth - 32), noteTitle);
    qreal ny = 106;
    while (ny < 56 + h * 0.36 - 30) {
        canvas.text(
            QPointF(right + 16, ny),
            fitted(random.chance(0.3) ? symbolLine(random, script) : zhSentence(random, script),
                   item, rightWidth - 32),
            item);
        ny += 26;
    }
    qreal cy = 56 + h * 0.36 + 24;
    bool mine = false;
    while (cy < h - 60) {
        const Fill fill = mine ? Fill{th.accent, Qt::white}
                               : Fill{dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xe9, 0xe9, 0xeb),
                                      th.dark ? Qt::white : QColor(0x11, 0x11, 0x11)};
        Style s = styleFor({}, script, 14, fill.text);
        const QString text =
            fitted(random.chance(0.4) ? mixedLine(random, script) : zhSentence(random, script), s,
                   rightWidth * 0.7);
        const qreal bw = Canvas::width(s, text) + 24;
        const qreal bh = Canvas::height(s, text) + 14;
        const qreal bx = mine ? right + rightWidth - bw : right;
        canvas.box(QRectF(bx, cy, bw, bh), fill.fill, 14);
        canvas.text(QPointF(bx + 12, cy + 7), text, s);
        cy += bh + 12;
        mine = !mine;
    }
    return page(QStringLiteral("screens"),
                QStringLiteral("screens-%1x%2-%3")
                    .arg(width)
                    .arg(height)
                    .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")),
                canvas);
}

// ---------------------------------------------------------------------------------------------
// Icons. Screens put an icon before most labels and after many: a glyph of an icon font in the
// text's colour or the accent, a white glyph on a coloured tile, an emoji, a chevron. None of
// them is text, so none is in the truth.

enum class IconKind { glyph, tile, emoji };

// Settings, navigation and action icons of the Material Icons font.
const std::vector<char32_t>& materialIcons() {
    static const std::vector<char32_t> all = {
        0xE8B8, 0xE7F4, 0xE7FD, 0xE88A, 0xE8B6, 0xE0BE, 0xE897, 0xE63E, 0xE1A7, 0xE894,
        0xE935, 0xE838, 0xE87D, 0xE2C7, 0xE872, 0xE3C9, 0xE80D, 0xE86C, 0xE8B5, 0xE2BD,
        0xE1A4, 0xE050, 0xE410, 0xE88E, 0xE887, 0xE40A, 0xE32A, 0xE1DB, 0xE0B0, 0xE55F,
        0xE8F4, 0xE7EF, 0xE8CC, 0xE227, 0xE8F9, 0xE90F, 0xE3AF, 0xE029, 0xE30A, 0xE878};
    return all;
}

const std::vector<char32_t>& emojiIcons() {
    static const std::vector<char32_t> all = {
        0x1F525, 0x2705,  0x1F4C5, 0x2B50,  0x1F4A1, 0x1F4CC, 0x1F3AF, 0x2615,  0x1F4DA, 0x1F3C3,
        0x1F4AA, 0x1F9D8, 0x1F600, 0x1F44D, 0x1F389, 0x1F4DD, 0x1F514, 0x1F3B5, 0x1F34E, 0x1F4B0};
    return all;
}

// Draws one icon `size` pixels across, centred on `centre`.
void drawIcon(Canvas& canvas, QPointF centre, qreal size, IconKind kind, char32_t code,
              QColor colour, QColor tile = {}) {
    QPainter& painter = canvas.painter();
    const QString text = QString::fromUcs4(&code, 1);
    QFont font(kind == IconKind::emoji ? QStringLiteral("Noto Color Emoji")
                                       : QStringLiteral("Material Icons"));
    qreal glyph = size;
    if (kind == IconKind::tile) {
        const qreal side = size * 1.25;
        canvas.box(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), tile,
                   side * 0.24);
        glyph = size * 0.85;
        colour = Qt::white;
    }
    font.setPixelSize(qMax(1, qRound(glyph)));
    painter.setFont(font);
    painter.setPen(colour);
    const QRectF bounds = QFontMetricsF(font).tightBoundingRect(text);
    painter.drawText(QPointF(centre.x() - bounds.center().x(), centre.y() - bounds.center().y()),
                     text);
}

// A settings list: sections of rows, each an icon, a label, perhaps a value and a chevron.
CorpusPage iconSettings(Random& random, int index, bool dark) {
    const Theme th = theme(random, dark);
    Canvas canvas(random.range(480, 640), random.range(560, 680), 1, th.page);
    const Script script = chineseScript(random);
    const IconKind kind =
        random.pick(std::vector<IconKind>{IconKind::glyph, IconKind::tile, IconKind::emoji});
    const qreal iconSize = random.range(18, 24);
    const qreal rowHeight = random.range(42, 52);
    Style label = styleFor({}, script, random.range(14, 16), th.text);
    Style value = styleFor({}, script, random.range(13, 15), th.secondary);
    Style header = styleFor({}, script, 12, th.secondary);
    const QColor iconColour = random.chance(0.5) ? th.accent : th.secondary;
    const bool chevrons = random.chance(0.7);
    qreal y = 16;
    int row = 0;
    while (y < canvas.height() - rowHeight) {
        if (row % 4 == 0 && random.chance(0.6)) {
            canvas.text(QPointF(20, y + 6), zhPhrase(random, script).left(4), header);
            y += 30;
        }
        const QRectF box(12, y, canvas.width() - 24, rowHeight);
        canvas.box(box, th.panel, 0);
        const QPointF centre(box.left() + 14 + iconSize / 2, box.center().y());
        const char32_t code =
            kind == IconKind::emoji ? random.pick(emojiIcons()) : random.pick(materialIcons());
        drawIcon(canvas, centre, iconSize, kind, code, iconColour, random.pick(fills()).fill);
        const qreal textLeft = centre.x() + iconSize / 2 + random.range(10, 16);
        qreal right = box.right() - 12;
        if (chevrons) {
            drawIcon(canvas, QPointF(right - 9, box.center().y()), 18, IconKind::glyph, 0xE5CC,
                     th.secondary);
            right -= 26;
        }
        if (random.chance(0.5)) {
            const QString v = random.pick(std::vector<QString>{
                QStringLiteral("%1%").arg(random.range(10, 100)), clock(random),
                zhPhrase(random, script).left(random.range(2, 4)), QStringLiteral("Wi-Fi"),
                QStringLiteral("v%1.%2").arg(random.range(1, 9)).arg(random.range(0, 20))});
            right =
                canvas.textRight(right, box.center().y() - Canvas::height(value, v) / 2, v, value)
                    .left() -
                16;
        }
        const QString text =
            fitted(random.chance(0.3) ? enPhrase(random) : zhPhrase(random, script), label,
                   right - textLeft);
        canvas.text(QPointF(textLeft, box.center().y() - Canvas::height(label, text) / 2), text,
                    label);
        canvas.rule(textLeft, box.bottom(), box.right(), th.rule);
        y += rowHeight + 1;
        ++row;
    }
    return page(QStringLiteral("icons"), QStringLiteral("icons-settings-%1").arg(index), canvas);
}

// An app window: a toolbar of icon buttons, a sidebar whose labels have icons before them, and a
// list of tasks or habits with emoji before their titles.
CorpusPage iconApp(Random& random, int index, bool dark) {
    const Theme th = theme(random, dark);
    Canvas canvas(random.range(900, 1080), random.range(560, 660), 1, th.page);
    const Script script = chineseScript(random);
    // Toolbar: icons only, and a title.
    canvas.box(QRectF(0, 0, canvas.width(), 48), th.panel);
    for (int i = 0; i < 3; ++i) {
        drawIcon(canvas, QPointF(24 + i * 36, 24), 20, IconKind::glyph,
                 random.pick(materialIcons()), th.secondary);
    }
    Style title = styleFor({}, script, 15, th.text, true);
    canvas.text(QPointF(150, 24 - Canvas::height(title, {}) / 2), zhPhrase(random, script).left(6),
                title);
    for (int i = 0; i < 2; ++i) {
        drawIcon(canvas, QPointF(canvas.width() - 24 - i * 36, 24), 20, IconKind::glyph,
                 random.pick(materialIcons()), th.secondary);
    }
    // Sidebar.
    const int side = random.range(200, 240);
    canvas.box(QRectF(0, 48, side, canvas.height() - 48), th.panel);
    Style nav = styleFor({}, script, random.range(13, 15), th.text);
    const int selected = random.range(0, 4);
    for (int i = 0; i < 8; ++i) {
        const QRectF row(8, 60 + i * 38, side - 16, 32);
        const Style s = navigationRow(canvas, row, nav, i == selected, th);
        drawIcon(canvas, QPointF(row.left() + 20, row.center().y()), 18, IconKind::glyph,
                 random.pick(materialIcons()), s.colour);
        const QString phrase = random.chance(0.3) ? enPhrase(random) : zhPhrase(random, script);
        const auto label = [&](qreal room) {
            const QString text = fitted(phrase, s, room);
            canvas.text(QPointF(row.left() + 40, row.center().y() - Canvas::height(s, text) / 2),
                        text, s);
        };
        if (!random.chance(0.25)) {
            label(row.width() - 60);
        } else {
            // A count badge at the row's end; the label stops short of it.
            Style count = styleFor({}, script, 11, Qt::white, true);
            const QString n = QString::number(random.range(1, 30));
            const qreal w = std::max<qreal>(20, Canvas::width(count, n) + 10);
            const QRectF pill(row.right() - 8 - w, row.center().y() - 9, w, 18);
            label(pill.left() - 8 - (row.left() + 40));
            canvas.box(pill, QColor(0xe5, 0x39, 0x35), 9);
            canvas.text(QPointF(pill.center().x() - Canvas::width(count, n) / 2,
                                pill.center().y() - Canvas::height(count, n) / 2),
                        n, count);
        }
    }
    // Tasks or habits with an emoji before each title and a time or a streak after it.
    const qreal left = side + 32;
    const qreal room = canvas.width() - left - 32;
    Style heading = styleFor({}, script, random.range(20, 26), th.text, true);
    canvas.text(QPointF(left, 68), fitted(zhPhrase(random, script), heading, room), heading);
    Style item = styleFor({}, script, random.range(14, 16), th.text);
    Style meta = styleFor({}, script, 12, th.secondary);
    const qreal emoji = random.range(16, 22);
    qreal y = 120;
    while (y < canvas.height() - 50) {
        const qreal centreY = y + 14;
        drawIcon(canvas, QPointF(left + emoji / 2, centreY), emoji, IconKind::emoji,
                 random.pick(emojiIcons()), th.text);
        const QString stamp =
            random.chance(0.5) ? clock(random) : QStringLiteral("%1 天").arg(random.range(2, 60));
        canvas.textRight(left + room, centreY - Canvas::height(meta, stamp) / 2, stamp, meta);
        const QString text = fitted(
            random.chance(0.3) ? enPhrase(random) : zhPhrase(random, script), item, room * 0.6);
        canvas.text(QPointF(left + emoji + 12, centreY - Canvas::height(item, text) / 2), text,
                    item);
        if (random.chance(0.3)) {
            drawIcon(canvas, QPointF(left + room - 90, centreY), 18, IconKind::glyph,
                     random.pick(materialIcons()), th.secondary);
        }
        y += 44;
        canvas.rule(left, y - 8, left + room, th.rule);
    }
    return page(QStringLiteral("icons"), QStringLiteral("icons-app-%1").arg(index), canvas);
}

// A chat whose messages often end with an emoji, set right after the text.
CorpusPage iconChat(Random& random, int index, bool dark) {
    const Theme th = theme(random, dark);
    Canvas canvas(random.range(520, 620), random.range(560, 660), 1, th.page);
    const Script script = chineseScript(random);
    const Fill theirs = dark ? Fill{QColor(0x3a, 0x3a, 0x3c), Qt::white}
                             : Fill{QColor(0xe9, 0xe9, 0xeb), QColor(0x11, 0x11, 0x11)};
    const Fill mine = dark ? Fill{QColor(0x26, 0x29, 0x30), Qt::white}
                           : Fill{QColor(0xff, 0xff, 0xff), QColor(0x11, 0x11, 0x11)};
    qreal y = 20;
    bool right = random.chance(0.5);
    while (y < canvas.height() - 70) {
        const Fill& fill = right ? mine : theirs;
        Style style = styleFor({}, script, random.range(14, 16), fill.text);
        const QString text =
            fitted(random.chance(0.3) ? enPhrase(random) : zhSentence(random, script), style,
                   canvas.width() * 0.55);
        const bool withEmoji = random.chance(0.6);
        const qreal emoji = withEmoji ? style.size + 4 : 0;
        const qreal w = Canvas::width(style, text) + emoji + 28;
        const qreal h = Canvas::height(style, text) + 18;
        const qreal x = right ? canvas.width() - 20 - w : 20;
        canvas.box(QRectF(x, y, w, h), fill.fill, 16);
        if (right && !dark) {
            canvas.outline(QRectF(x, y, w, h), th.rule, 16);
        }
        const QRectF drawn = canvas.text(QPointF(x + 14, y + 9), text, style);
        if (withEmoji) {
            drawIcon(canvas, QPointF(drawn.right() + 2 + style.size / 2, drawn.center().y()),
                     style.size, IconKind::emoji, random.pick(emojiIcons()), fill.text);
        }
        y += h + random.range(10, 18);
        right = !right;
    }
    return page(QStringLiteral("icons"), QStringLiteral("icons-chat-%1").arg(index), canvas);
}

}  // namespace

std::vector<CorpusPage> generateCorpus(std::uint32_t seed) {
    Random random(seed);
    std::vector<CorpusPage> pages;
    pages.push_back(fillCards(random, 0));
    pages.push_back(fillCards(random, 1));
    pages.push_back(fillList(random, 0));
    pages.push_back(fillList(random, 1));
    pages.push_back(sizeLadder(random, 0));
    pages.push_back(sizeLadder(random, 1));
    pages.push_back(slide(random, 0));
    pages.push_back(largeLines(random, 0));
    pages.push_back(sidebarPage(random, 0, random.chance(0.5)));
    pages.push_back(formPage(random, 0, false));
    pages.push_back(formPage(random, 1, true));
    pages.push_back(tablePage(random, 0, random.chance(0.5)));
    pages.push_back(chatPage(random, 0, true));
    pages.push_back(chatPage(random, 1, false));
    pages.push_back(listPage(random, 0));
    pages.push_back(listPage(random, 1));
    pages.push_back(facesPage(random, 0));
    pages.push_back(scriptPage(random, Script::simplified, false, 0));
    pages.push_back(scriptPage(random, Script::traditional, false, 0));
    pages.push_back(scriptPage(random, Script::latin, false, 0));
    pages.push_back(scriptPage(random, chineseScript(random), true, 0));
    pages.push_back(symbolPage(random, 0));
    pages.push_back(symbolPage(random, 1));
    for (int i = 0; i < 3; ++i) {
        pages.push_back(photoPage(random, i));
    }
    pages.push_back(screenPage(random, 1366, 768, 1, false));
    pages.push_back(screenPage(random, 1366, 768, 1, true));
    pages.push_back(screenPage(random, 1920, 1080, 1, false));
    pages.push_back(screenPage(random, 1920, 1080, 1, true));
    pages.push_back(screenPage(random, 2560, 1440, 2, false));
    pages.push_back(screenPage(random, 2560, 1440, 2, true));
    // Drawn last, so that the pages above stay what they were for every seed.
    pages.push_back(iconSettings(random, 0, false));
    pages.push_back(iconSettings(random, 1, true));
    pages.push_back(iconApp(random, 0, false));
    pages.push_back(iconApp(random, 1, true));
    pages.push_back(iconChat(random, 0, false));
    pages.push_back(iconChat(random, 1, true));
    return pages;
}

}  // namespace kavro::bench
