// The floor of the start-up benchmark: a window of the composer's size that draws only the
// composer's visible texts and symbols of its first paint, in the composer's own faces and
// sizes, and nothing else (no layout, no model, no store, no extraction). What it costs over a
// bare window is the fonts' (the CJK faces above all), which the composer cannot avoid. Prints
// when it was painted (see first_paint.h), then exits.

#include "bench/interface/first_paint.h"
#include "share-extension/capture/pending_capture.h"
#include "share-extension/interface/composer_parts.h"
#include "share-extension/interface/composer_texts.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

using kavro::KavroExtensionPendingCapture;
namespace composer = kavro::composer;

// With no snapshot stored the composer speaks Chinese, as the benchmark's fresh store has it.
constexpr bool english = false;

class TextsWindow : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QStringList faces = composer::interfaceFontFamilies(english);
        const auto face = [&faces](qreal points, QFont::Weight weight = QFont::Normal) {
            QFont font = composer::systemFont(points, weight);
            font.setFamilies(faces);
            return font;
        };
        const kavro::KavroComposerTexts texts = kavro::composerTexts(english);
        const auto draw = [&painter](const QFont& font, QPointF at, const QString& text) {
            painter.setFont(font);
            painter.drawText(at, text);
        };
        draw(composer::symbolFont(16), {26, 42},
             composer::symbolLigature(QStringLiteral("brain.head.profile")));
        draw(face(16, QFont::Bold), {60, 36}, texts.title);
        draw(face(11.5), {60, 52}, texts.subtitle);
        draw(face(13), {380, 40}, texts.cancel);
        draw(face(12.5), {150, 130}, texts.progress);
        draw(face(13), {18, 250}, texts.pickerLabel);
        draw(face(13), {120, 250}, texts.inboxSegment);
        draw(face(13), {220, 250}, texts.memorySegment);
        draw(face(13), {320, 250}, texts.askSegment);
        const auto inbox = KavroExtensionPendingCapture::Destination::inbox;
        draw(composer::symbolFont(13.5 * 1.2), {300, 308},
             composer::symbolLigature(kavro::commitSymbol(inbox)));
        draw(face(13.5, QFont::DemiBold), {322, 306}, kavro::commitText(inbox, english));
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TextsWindow window;
    FirstPaint painted([&](QObject* watched) { return watched == &window; },
                       [](QObject*) { return 0; });
    app.installEventFilter(&painted);
    window.resize(440, 340);
    window.show();
    return QApplication::exec();
}
