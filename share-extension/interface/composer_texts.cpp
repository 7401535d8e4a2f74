/*
 * Turns a language flag, a count or a destination into the wording and symbol names the composer
 * puts on screen. The functions keep no state, so a change of language or destination shows only
 * when the caller asks again. KavroShareComposerView::build does so on each pass, handing one
 * language flag to all of them so that a build never mixes languages.
 */
#include "share-extension/interface/composer_texts.h"

namespace kavro {

using Destination = KavroExtensionPendingCapture::Destination;

KavroComposerTexts composerTexts(bool isEnglish) {
    if (isEnglish) {
        // Designated initialisers must follow the struct's declaration order, and a field left out
        // becomes an empty string, so a new text belongs in both branches.
        return {
            .title = QStringLiteral("Capture to KAVRO"),
            .subtitle = QStringLiteral("Links, text & image OCR extraction"),
            .cancel = QStringLiteral("Cancel"),
            .progress = QStringLiteral("Extracting shared content & OCR…"),
            .pickerLabel = QStringLiteral("Destination"),
            .inboxSegment = QStringLiteral("Inbox"),
            .memorySegment = QStringLiteral("Memory"),
            .askSegment = QStringLiteral("Ask AI"),
            .notStored = QStringLiteral("Could not save the note. Try again, or copy it."),
        };
    }
    return {
        .title = QStringLiteral("捕获至 KAVRO"),
        .subtitle = QStringLiteral("支持网页、文本与图片 OCR 自动识别"),
        .cancel = QStringLiteral("取消"),
        .progress = QStringLiteral("正在提取分享内容与图像文字…"),
        .pickerLabel = QStringLiteral("目标去向"),
        .inboxSegment = QStringLiteral("收集箱"),
        .memorySegment = QStringLiteral("长期记忆"),
        .askSegment = QStringLiteral("AI 问询"),
        .notStored = QStringLiteral("笔记未能保存，请重试或复制内容。"),
    };
}

QString sourcesText(qint64 count, bool isEnglish) {
    const QString n = QString::number(count);
    // The number leads in English but sits mid-phrase in Chinese: 2 gives "2 item(s)" or "已解析 2
    // 项输入".
    return isEnglish ? n + QStringLiteral(" item(s)")
                     : QStringLiteral("已解析 ") + n + QStringLiteral(" 项输入");
}

QString recognisedLinesText(qint64 count, bool isEnglish) {
    const QString n = QString::number(count);
    return QStringLiteral("OCR ") + n +
           (isEnglish ? QStringLiteral(" lines") : QStringLiteral(" 行"));
}

QString commitSymbol(Destination destination) {
    // Without a default case, compilers can warn when a new destination lacks a symbol.
    switch (destination) {
        case Destination::inbox:
            return QStringLiteral("tray.and.arrow.down.fill");
        case Destination::memory:
            return QStringLiteral("brain");
        case Destination::ask:
            return QStringLiteral("sparkles");
    }
    // Reaching this is undefined behaviour in release builds, so the argument must be one of the
    // three enumerators.
    Q_UNREACHABLE();
}

QString commitText(Destination destination, bool isEnglish) {
    switch (destination) {
        case Destination::inbox:
            return isEnglish ? QStringLiteral("Save to Inbox") : QStringLiteral("存入收集箱");
        case Destination::memory:
            return isEnglish ? QStringLiteral("Save as Memory") : QStringLiteral("存入记忆库");
        case Destination::ask:
            return isEnglish ? QStringLiteral("Ask KAVRO AI") : QStringLiteral("发给 KAVRO AI");
    }
    Q_UNREACHABLE();
}

}  // namespace kavro
