#pragma once

#include "share-extension/capture/pending_capture.h"

#include <QString>
#include <QtGlobal>

namespace kavro {

// Every text the composer shows, in one language. The composer shows them exactly as they
// stand here; nothing is looked up in a translation table.
struct KavroComposerTexts {
    QString title;
    QString subtitle;
    QString cancel;
    QString progress;
    QString pickerLabel;
    QString inboxSegment;
    QString memorySegment;
    QString askSegment;
    // Shown when the note could not be stored; the window and the note stay.
    QString notStored;
};

KavroComposerTexts composerTexts(bool isEnglish);

// "2 item(s)" / "已解析 2 项输入"; counts are plain decimal integers without grouping.
QString sourcesText(qint64 count, bool isEnglish);
// "OCR 5 lines" / "OCR 5 行".
QString recognisedLinesText(qint64 count, bool isEnglish);

// The commit button's symbol name and text for a destination.
QString commitSymbol(KavroExtensionPendingCapture::Destination destination);
QString commitText(KavroExtensionPendingCapture::Destination destination, bool isEnglish);

}  // namespace kavro
