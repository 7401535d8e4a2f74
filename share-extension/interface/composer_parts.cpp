#include "share-extension/interface/composer_parts.h"

#include "platform/ui/fonts.h"
#include "platform/ui/painter_state_guard.h"
#include "platform/ui/shape_path.h"
#include "platform/ui/symbols.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kavro::composer {

namespace {

using ui::PainterStateGuard;

// The platform's default control text size.
constexpr qreal controlPoints = 13;

qreal logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

// One segment of a SegmentedPicker: plain text, and a raised face while checked.
class SegmentButton : public QAbstractButton {
  public:
    explicit SegmentButton(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setFont(systemFont(controlPoints));
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 20, 24};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF face = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (isChecked()) {
            PainterStateGuard guard(painter);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 28));
            painter.drawPath(ui::continuousRoundedRect(face.translated(0, 0.5), 5));
            painter.setBrush(palette().color(QPalette::Base));
            painter.drawPath(ui::continuousRoundedRect(face, 5));
        } else if (isDown()) {
            PainterStateGuard guard(painter);
            painter.setPen(Qt::NoPen);
            painter.setBrush(secondaryColor(palette(), 0.12));
            painter.drawPath(ui::continuousRoundedRect(face, 5));
        }
        if (showsFocusRing(this)) {
            PainterStateGuard guard(painter);
            QColor ring = palette().color(QPalette::Highlight);
            ring.setAlphaF(0.6);
            painter.setPen(QPen(ring, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(ui::continuousRoundedRect(face, 5));
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

QFont systemFont(qreal points, QFont::Weight weight) {
    QFont font;
    font.setPointSizeF(points * 72.0 / logicalDpi());
    font.setWeight(weight);
    return font;
}

QStringList interfaceFontFamilies(bool english) {
    QStringList families = ui::fontFamilies(ui::FontDesign::standard);
    if (!english) {
        const QString cjk = QStringLiteral("Noto Sans CJK SC");
        families.removeAll(cjk);
        families.prepend(cjk);
    }
    return families;
}

void useSystemLineHeight(QWidget* label, qreal points) {
    label->setFixedHeight(static_cast<int>(std::ceil(points * 1.25)));
}

bool showsFocusRing(const QWidget* widget) {
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

QString symbolLigature(const QString& symbolName) {
    return ui::symbolGlyph(symbolName).value_or(QString());
}

QFont symbolFont(qreal points) {
    // fontconfig lists the symbol font's WOFF2 build as well, and Qt picks it: decompressing it
    // costs 20 to 50 ms on first use, a good part of the window's start. The TrueType build of
    // the same font, registered with the application, is taken instead. It only wins over the
    // system's entry when registered after the system fonts have been read, so they are read
    // first.
    static const bool trueTypeRegistered = [] {
        QFontDatabase::families();
        const std::optional<QString> path = ui::symbolFontFile();
        return path && QFontDatabase::addApplicationFont(*path) >= 0;
    }();
    Q_UNUSED(trueTypeRegistered);
    QFont font(ui::symbolFontFamily());
    font.setPointSizeF(points * 72.0 / logicalDpi());
    return font;
}

QColor secondaryColor(const QPalette& palette, qreal opacity) {
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.55 * opacity);
    return color;
}

namespace {

double relativeLuminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// `from` moved toward `to` by `amount` (0 to 1), opaque.
QColor mixed(const QColor& from, const QColor& to, double amount) {
    const auto channel = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(static_cast<float>(channel(from.redF(), to.redF())),
                            static_cast<float>(channel(from.greenF(), to.greenF())),
                            static_cast<float>(channel(from.blueF(), to.blueF())));
}

constexpr double labelContrast = 4.5;
constexpr double disabledContrast = 2.5;

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

ButtonColours prominentButtonColours(const QPalette& palette, bool enabled) {
    if (enabled) {
        const QColor label = palette.color(QPalette::HighlightedText);
        QColor face = palette.color(QPalette::Highlight);
        face.setAlpha(255);
        // Away from the label: darker under a light label, lighter under a dark one, in small
        // steps so that the accent keeps its hue and changes no more than it must.
        const bool lightLabel = relativeLuminance(label) > relativeLuminance(face);
        for (int step = 0; step < 100 && contrastRatio(face, label) < labelContrast; ++step)
            face = lightLabel ? face.darker(103) : face.lighter(103);
        return {face, label};
    }
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    const QColor face = mixed(window, text, 0.1);
    // The label's distance from the face for 2.5:1, found by halving.
    double low = 0;
    double high = 1;
    for (int step = 0; step < 30; ++step) {
        const double middle = (low + high) / 2;
        (contrastRatio(face, mixed(face, text, middle)) < disabledContrast ? low : high) = middle;
    }
    return {face, mixed(face, text, high)};
}

SymbolLabel::SymbolLabel(qreal points, QWidget* parent) : QLabel(parent) {
    // A symbol sits a little larger than the text it accompanies, as the platform's do.
    setFont(symbolFont(points * 1.2));
    setAlignment(Qt::AlignCenter);
}

void SymbolLabel::setSymbol(const QString& symbolName) {
    symbol_ = symbolName;
    setText(symbolLigature(symbolName));
}

void useSecondaryText(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, secondaryColor(palette));
    widget->setPalette(palette);
}

SymbolTextLabel::SymbolTextLabel(qreal points, QFont::Weight weight, QWidget* parent)
    : QWidget(parent), icon_(new SymbolLabel(points, this)), text_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(icon_);
    layout->addWidget(text_);
    text_->setFont(systemFont(points, weight));
    text_->setTextFormat(Qt::PlainText);
    useSystemLineHeight(icon_, points);
    useSystemLineHeight(text_, points);
}

IconTile::IconTile(const QString& symbolName, QWidget* parent)
    : QWidget(parent), symbol_(symbolName) {
    setFixedSize(32, 32);
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, 32, 32);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, QColor::fromRgbF(0.36f, 0.45f, 0.98f));
    gradient.setColorAt(1, QColor::fromRgbF(0.56f, 0.38f, 0.96f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(ui::continuousRoundedRect(tile, 9));
    QFont font = symbolFont(16 * 1.25);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(tile, Qt::AlignCenter, symbolLigature(symbol_));
}

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    timer_.setInterval(1000 / 12);
    connect(&timer_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % 12;
        update();
    });
}

void ActivityIndicator::showEvent(QShowEvent*) {
    timer_.start();
}

void ActivityIndicator::hideEvent(QHideEvent*) {
    timer_.stop();
}

void ActivityIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2 - 1, inner = outer * 0.45, thickness = side / 11;
    QColor color = palette().color(QPalette::WindowText);
    for (int spoke = 0; spoke < 12; ++spoke) {
        // The leading spoke is the darkest; the trail fades over the next eleven.
        const int age = (phase_ - spoke + 12) % 12;
        color.setAlphaF(0.85 - 0.65 * age / 11.0);
        PainterStateGuard guard(painter);
        painter.rotate(spoke * 30.0);
        painter.setPen(QPen(color, thickness, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + thickness / 2));
    }
}

void useWorkAreaHeight(QWidget* widget) {
    // The editor itself is framed between 120 and 200 points high; the padding adds 12.
    widget->setMinimumHeight(120 + 12);
    widget->setMaximumHeight(200 + 12);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

EditorFrame::EditorFrame(QWidget* parent) : QWidget(parent), editor_(new QPlainTextEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(editor_);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(systemFont(13.5));
    editor_->setBackgroundVisible(false);
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    editor_->setTabChangesFocus(true);
    // A slim scroll bar in the text colour, closer to the platform's overlay scrollers than
    // the desktop style's full-width one.
    const QColor handle = secondaryColor(palette(), 0.6);
    editor_->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px;"
                       " min-height: 24px; margin: 0 1px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"
                       " background: none; }")
            .arg(handle.name(QColor::HexArgb)));
    useWorkAreaHeight(this);
}

void EditorFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(secondaryColor(palette(), 0.08));
    painter.drawPath(ui::continuousRoundedRect(bounds, 12));
    // The hairline lies wholly inside the shape: stroke the shape inset by half its width.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(secondaryColor(palette(), 0.18), 1));
    painter.drawPath(ui::continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 12 - 0.5));
}

BorderlessButton::BorderlessButton(QWidget* parent) : QAbstractButton(parent) {
    setFont(systemFont(controlPoints));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize BorderlessButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 6};
}

void BorderlessButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal opacity = isEnabled() ? 1.0 : 0.4;
    if (isDown()) {
        opacity *= 1.5;
    }
    painter.setPen(secondaryColor(palette(), opacity));
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (showsFocusRing(this)) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.6);
        painter.setPen(QPen(ring, 2));
        painter.drawPath(ui::continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5));
    }
}

ProminentButton::ProminentButton(QWidget* parent) : QAbstractButton(parent) {
    setFont(systemFont(13.5, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ProminentButton::setSymbol(const QString& symbolName) {
    symbol_ = symbolName;
    updateGeometry();
    update();
}

namespace {
constexpr int labelGap = 5;
}

QSize ProminentButton::sizeHint() const {
    const QFontMetrics textMetrics(font());
    const QFontMetrics symbolMetrics(symbolFont(13.5 * 1.2));
    const int labelWidth = symbolMetrics.horizontalAdvance(symbolLigature(symbol_)) + labelGap +
                           textMetrics.horizontalAdvance(text());
    const int labelHeight = static_cast<int>(std::ceil(13.5 * 1.25));
    // The label's own padding (14 by 8) plus the bordered button's chrome.
    return {labelWidth + 2 * 14 + 4, labelHeight + 2 * 8 + 2};
}

void ProminentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
    const ButtonColours colours = prominentButtonColours(palette(), isEnabled());
    QColor fill = colours.face;
    const QColor ink = colours.label;
    // Pressing shades the face away from the label, so the label only gains contrast.
    if (isEnabled() && isDown()) {
        const QColor darker = fill.darker(115);
        fill = contrastRatio(darker, ink) >= contrastRatio(fill, ink) ? darker : fill.lighter(115);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(ui::continuousRoundedRect(face, 8));
    if (showsFocusRing(this)) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.45);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ui::continuousRoundedRect(QRectF(rect()), 9));
    }

    const QFont symbol = symbolFont(13.5 * 1.2);
    const QString glyph = symbolLigature(symbol_);
    const QFontMetricsF symbolMetrics(symbol);
    const QFontMetricsF textMetrics(font());
    const qreal symbolWidth = symbolMetrics.horizontalAdvance(glyph);
    const qreal total = symbolWidth + labelGap + textMetrics.horizontalAdvance(text());
    const qreal left = face.center().x() - total / 2;
    painter.setPen(ink);
    painter.setFont(symbol);
    painter.drawText(QRectF(left, face.top(), symbolWidth, face.height()), Qt::AlignCenter, glyph);
    painter.setFont(font());
    painter.drawText(QRectF(left + symbolWidth + labelGap, face.top(), total, face.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

SegmentedPicker::SegmentedPicker(int segmentCount, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int index = 0; index < segmentCount; ++index) {
        auto* segment = new SegmentButton(this);
        group_->addButton(segment, index);
        layout->addWidget(segment, 1);
        segments_.push_back(segment);
    }
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedPicker::activated);
    // The hairlines between segments depend on which one is checked.
    connect(group_, &QButtonGroup::idToggled, this, [this] { update(); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentedPicker::setSegmentText(int index, const QString& text) {
    segments_.at(index)->setText(text);
}

void SegmentedPicker::setCurrentIndex(int index) {
    if (QAbstractButton* button = group_->button(index); button != nullptr) {
        button->setChecked(true);
    }
    update();
}

int SegmentedPicker::currentIndex() const {
    return group_->checkedId();
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(secondaryColor(palette(), 0.14));
    painter.drawPath(ui::continuousRoundedRect(rect(), 7));
    // Hairlines between two unchecked neighbours; a checked segment's face separates itself.
    const int checked = currentIndex();
    painter.setPen(QPen(secondaryColor(palette(), 0.35), 1));
    for (std::size_t index = 1; index < segments_.size(); ++index) {
        if (static_cast<int>(index) == checked || static_cast<int>(index) - 1 == checked) {
            continue;
        }
        const qreal x = segments_[index]->geometry().left() + 0.5;
        painter.drawLine(QPointF(x, 6), QPointF(x, height() - 6));
    }
}

}  // namespace kavro::composer
