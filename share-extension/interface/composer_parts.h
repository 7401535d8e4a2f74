#pragma once

// The composer's building blocks: each draws one of the platform looks the composer is
// described in (continuous rounded rectangles, symbol images, the spinning indicator, the
// segmented control, the borderless and the prominent buttons) with Qt Widgets.

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <vector>

class QButtonGroup;

namespace kavro::composer {

// The system font at a size in points, where one point is one device-independent pixel as in
// the 440 by 340 window; Qt sizes fonts in typographic points, which vary with the screen's
// logical DPI. It names no family: the faces come from the composer (interfaceFontFamilies),
// which every part of it inherits.
QFont systemFont(qreal points, QFont::Weight weight = QFont::Normal);

// The faces of the interface in the given language, first choice first. Chinese text leads with
// the CJK face, whose own Latin letters and digits then match the Chinese around them in weight
// and baseline (rather than switching faces mid-line), as Chinese desktops set it up.
QStringList interfaceFontFamilies(bool english);

// Gives a label the line height of the platform's system font (1.25 times its size). The
// Noto faces that stand in for it have taller line boxes, and the composer's rows would no
// longer fit the 340-point window with them.
void useSystemLineHeight(QWidget* label, qreal points);

// True when a focus ring should show: the focus reached the widget from the keyboard.
bool showsFocusRing(const QWidget* widget);

// The Material Icons ligature standing for a symbol name; nothing when unmapped or when the
// symbol font is not installed (another font would spell the ligature out).
QString symbolLigature(const QString& symbolName);
QFont symbolFont(qreal points);

// The platform's dimmed foreground colour for secondary text, from the widget's palette.
QColor secondaryColor(const QPalette& palette, qreal opacity = 1.0);
// Makes a widget's text (and its children's) draw in the secondary colour.
void useSecondaryText(QWidget* widget);

// The WCAG contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// The prominent button's face and label colours. Enabled: the system accent (the palette's
// highlight) with the palette's label colour on it, the accent taken just dark (or light)
// enough for the label to read at 4.5:1 at least. Disabled: a quiet face of the window's
// colour with the label at about 2.5:1, legible but plainly off.
struct ButtonColours {
    QColor face;
    QColor label;
};
ButtonColours prominentButtonColours(const QPalette& palette, bool enabled);

// A symbol image, drawn in the label's foreground colour.
class SymbolLabel : public QLabel {
    Q_OBJECT
  public:
    SymbolLabel(qreal points, QWidget* parent = nullptr);
    void setSymbol(const QString& symbolName);
    QString symbol() const { return symbol_; }

  private:
    QString symbol_;
};

// A symbol followed by a text, both in the widget's foreground colour and font size.
class SymbolTextLabel : public QWidget {
    Q_OBJECT
  public:
    SymbolTextLabel(qreal points, QFont::Weight weight, QWidget* parent = nullptr);
    void setSymbol(const QString& symbolName) { icon_->setSymbol(symbolName); }
    void setText(const QString& text) { text_->setText(text); }
    QString symbol() const { return icon_->symbol(); }
    QString text() const { return text_->text(); }

  private:
    SymbolLabel* icon_;
    QLabel* text_;
};

// The app's mark: a white symbol on a blue-violet gradient tile.
class IconTile : public QWidget {
    Q_OBJECT
  public:
    explicit IconTile(const QString& symbolName, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 32}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
};

// The indeterminate circular progress indicator: twelve spokes whose brightness runs round.
// It animates only while visible.
class ActivityIndicator : public QWidget {
    Q_OBJECT
  public:
    explicit ActivityIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {24, 24}; }
    bool isAnimating() const { return timer_.isActive(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QTimer timer_;
    int phase_ = 0;
};

// The note editor on its tinted rounded background with an inner hairline border.
class EditorFrame : public QWidget {
    Q_OBJECT
  public:
    explicit EditorFrame(QWidget* parent = nullptr);
    QPlainTextEdit* editor() const { return editor_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPlainTextEdit* editor_;
};

// Gives a widget the height the note editor's frame takes: the editor's 120 to 200 points plus
// the frame's padding, growing with the window in between. The progress row that stands in the
// editor's place while extracting takes the same height, so nothing around it moves when the
// editor replaces it.
void useWorkAreaHeight(QWidget* widget);

// A text-only button in the secondary colour.
class BorderlessButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit BorderlessButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The filled accent-coloured button with a symbol before its text.
class ProminentButton : public QAbstractButton {
    Q_OBJECT
  public:
    explicit ProminentButton(QWidget* parent = nullptr);
    void setSymbol(const QString& symbolName);
    QString symbol() const { return symbol_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString symbol_;
};

// A segmented control: one checkable segment per choice, exactly one checked.
class SegmentedPicker : public QWidget {
    Q_OBJECT
  public:
    explicit SegmentedPicker(int segmentCount, QWidget* parent = nullptr);
    void setSegmentText(int index, const QString& text);
    void setCurrentIndex(int index);
    int currentIndex() const;
    QAbstractButton* segment(int index) const { return segments_.at(index); }

  signals:
    // The user picked a segment (not emitted by setCurrentIndex).
    void activated(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QButtonGroup* group_;
    std::vector<QAbstractButton*> segments_;
};

}  // namespace kavro::composer
