// Renders the composer in the states shown in docs/share.md, one PNG per state:
//   render_composer OUTPUT_DIR
// Runs on any Qt platform (offscreen included; QT_SCALE_FACTOR=2 for sharp pictures); the store
// is a fresh temporary one.

#include "share-extension/interface/composer_view.h"
#include "shared/shared_store.h"
#include "shared/snapshot.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdlib>
#include <mutex>

using kavro::KavroSharePayloadModel;
using Destination = kavro::KavroExtensionPendingCapture::Destination;

namespace {

// Replaces the stored snapshot with an empty one that differs at most in its language. It has to
// run before the view it is meant for is built. A failed write aborts the run, so no picture is
// saved with its language left unset.
void publishLanguage(bool english) {
    kavro::KavroWidgetSnapshot snapshot = kavro::KavroWidgetSnapshot::empty();
    snapshot.isEnglish = english;
    if (!kavro::KavroSharedStore::writeData(*kavro::encode(snapshot),
                                            kavro::KavroSharedStore::snapshotKey)) {
        std::abort();
    }
}

// Returns whether the PNG was written. `prepare` runs after the view is shown and before the grab,
// so the focus and text it sets appear in the picture.
bool render(const std::shared_ptr<KavroSharePayloadModel>& model, const QString& path,
            const std::function<void(kavro::KavroShareComposerView&)>& prepare = {}) {
    kavro::KavroShareComposerView view(model, {}, {});
    view.resize(440, 340);
    view.show();
    if (prepare) {
        prepare(view);
    }
    // Lets the events queued by showing and preparing the view run before its pixels are taken.
    QApplication::processEvents();
    const QPixmap pixmap = view.grab();
    return pixmap.save(path);
}

}  // namespace

int main(int argc, char** argv) {
    // Created and put into the environment ahead of QApplication and the first store write, so
    // that data paths are resolved inside it.
    QTemporaryDir store;
    ::setenv("XDG_DATA_HOME", store.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    // Counted after QApplication has removed Qt's own options, such as `-platform offscreen`, from
    // argv.
    if (argc != 2) {
        QTextStream(stderr) << "usage: render_composer OUTPUT_DIR\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // `&=` does not short-circuit: after a failed save the remaining pictures are still rendered,
    // and the exit status becomes 1.
    bool ok = true;

    publishLanguage(true);
    ok &= render(std::make_shared<KavroSharePayloadModel>(), out.filePath("share-extracting.png"));

    auto ready = std::make_shared<KavroSharePayloadModel>();
    ready->setNoteText(QStringLiteral(
        "Release notes — Kavro 2.4\n\nhttps://kavro.dev/blog/2-4\n\n[OCR] Focus sessions now "
        "sync across devices\nHabits keep their streaks when you travel"));
    ready->setOcrLineCount(2);
    ready->setAttachedSourceCount(2);
    ready->setIsExtracting(false);
    ok &= render(ready, out.filePath("share-ready-en.png"));

    auto ask = std::make_shared<KavroSharePayloadModel>();
    ask->setNoteText(QStringLiteral("What changed in the focus timer since last week?"));
    ask->setAttachedSourceCount(1);
    ask->setDestination(Destination::ask);
    ask->setIsExtracting(false);
    ok &= render(ask, out.filePath("share-ask-en.png"));

    publishLanguage(false);
    auto blank = std::make_shared<KavroSharePayloadModel>();
    blank->setAttachedSourceCount(1);
    blank->setOcrLineCount(5);
    blank->setIsExtracting(false);
    ok &= render(blank, out.filePath("share-blank-zh.png"), [](kavro::KavroShareComposerView& v) {
        auto* editor = v.findChild<QPlainTextEdit*>(QStringLiteral("noteEditor"));
        editor->setFocus();
        // Typed through the editor rather than set on the model, so the note holds three spaces
        // and is still blank.
        editor->insertPlainText(QStringLiteral("   "));
    });
    return ok ? 0 : 1;
}
