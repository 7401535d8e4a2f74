#include "share-extension/interface/composer_view.h"

#include "platform/foundation/trimming.h"
#include "share-extension/interface/composer_parts.h"
#include "share-extension/interface/composer_texts.h"
#include "shared/shared_store.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

namespace kavro {

using Destination = KavroExtensionPendingCapture::Destination;

namespace {

// The note in the form the editor holds it: Qt's text document turns "\r\n", a lone "\r" and
// the paragraph separator into one line feed each.
QString editorForm(const QString& text) {
    QString form = text;
    form.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    form.replace(QChar(u'\r'), QChar(u'\n'));
    form.replace(QChar::ParagraphSeparator, QChar(u'\n'));
    return form;
}

// The editor's text with everything the user typed; unlike toPlainText() this keeps
// no-break spaces and line separators as they are.
QString editorText(const QPlainTextEdit& editor) {
    QString text = editor.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QChar(u'\n'));
    return text;
}

int destinationIndex(Destination destination) {
    const auto& all = KavroExtensionPendingCapture::allDestinations();
    return static_cast<int>(std::find(all.begin(), all.end(), destination) - all.begin());
}

// What one build shows, gathered from the model in a single tracked pass.
struct ComposerContent {
    bool isExtracting;
    qint64 ocrLineCount;
    qint64 attachedSourceCount;
    Destination destination;
    QString noteText;
    QString commitError;
};

}  // namespace

KavroShareComposerView::KavroShareComposerView(std::shared_ptr<KavroSharePayloadModel> model,
                                               std::function<void()> onCommit,
                                               std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      noteText_(model_->noteTextBinding()),
      destination_(model_->destinationBinding()),
      onCommit_(std::move(onCommit)),
      onCancel_(std::move(onCancel)),
      tracker_([this] { build(); }) {
    setObjectName(QStringLiteral("composer"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(18, 18, 18, 18);
    root->setSpacing(14);
    // The content is pinned to the top: the work area (progress row or editor) takes the
    // window's spare height, and any height beyond its maximum goes below the footer.

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new composer::IconTile(QStringLiteral("brain.head.profile"), this));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = new QLabel(this);
    title_->setFont(composer::systemFont(16, QFont::Bold));
    composer::useSystemLineHeight(title_, 16);
    subtitle_ = new QLabel(this);
    subtitle_->setFont(composer::systemFont(11.5));
    composer::useSystemLineHeight(subtitle_, 11.5);
    composer::useSecondaryText(subtitle_);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles);
    header->addStretch();
    cancel_ = new composer::BorderlessButton(this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    header->addWidget(cancel_);
    root->addLayout(header);

    // Work area: the progress row while extracting, the editor afterwards.
    progressRow_ = new QWidget(this);
    progressRow_->setObjectName(QStringLiteral("progressRow"));
    composer::useWorkAreaHeight(progressRow_);
    auto* progress = new QHBoxLayout(progressRow_);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    indicator_ = new composer::ActivityIndicator(progressRow_);
    progressText_ = new QLabel(progressRow_);
    progressText_->setFont(composer::systemFont(12.5));
    composer::useSecondaryText(progressText_);
    progress->addStretch();
    progress->addWidget(indicator_);
    progress->addWidget(progressText_);
    progress->addStretch();
    root->addWidget(progressRow_, 1);

    // The note editor goes here, below the progress row, made by the first build that shows it
    // (see showEditor).

    // Counters.
    countersRow_ = new QWidget(this);
    countersRow_->setObjectName(QStringLiteral("countersRow"));
    composer::useSecondaryText(countersRow_);
    auto* counters = new QHBoxLayout(countersRow_);
    counters->setContentsMargins(0, 0, 0, 0);
    counters->setSpacing(8);
    sources_ = new composer::SymbolTextLabel(11, QFont::Medium, countersRow_);
    sources_->setObjectName(QStringLiteral("sourcesLabel"));
    sources_->setSymbol(QStringLiteral("doc.text.magnifyingglass"));
    recognisedLines_ = new composer::SymbolTextLabel(11, QFont::Medium, countersRow_);
    recognisedLines_->setObjectName(QStringLiteral("recognisedLinesLabel"));
    recognisedLines_->setSymbol(QStringLiteral("text.viewfinder"));
    counters->addWidget(sources_);
    counters->addWidget(recognisedLines_);
    counters->addStretch();
    root->addWidget(countersRow_);

    // Destination picker.
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(8);
    pickerLabel_ = new QLabel(this);
    pickerLabel_->setFont(composer::systemFont(13));
    picker_ = new composer::SegmentedPicker(
        static_cast<int>(KavroExtensionPendingCapture::allDestinations().size()), this);
    picker_->setObjectName(QStringLiteral("destinationPicker"));
    pickerRow->addWidget(pickerLabel_);
    pickerRow->addWidget(picker_, 1);
    root->addLayout(pickerRow);

    // Footer: a failed commit says so beside the button, and the note stays for another try.
    auto* footer = new QHBoxLayout;
    commitError_ = new QLabel(this);
    commitError_->setObjectName(QStringLiteral("commitError"));
    commitError_->setFont(composer::systemFont(11));
    commitError_->setWordWrap(true);
    commitError_->setStyleSheet(QStringLiteral("color: #D93A2F;"));
    commitError_->hide();
    footer->addWidget(commitError_, 1);
    footer->addStretch();
    commit_ = new composer::ProminentButton(this);
    commit_->setObjectName(QStringLiteral("commitButton"));
    footer->addWidget(commit_);
    root->addLayout(footer);
    root->addStretch();

    title_->setObjectName(QStringLiteral("title"));
    subtitle_->setObjectName(QStringLiteral("subtitle"));
    progressText_->setObjectName(QStringLiteral("progressText"));
    pickerLabel_->setObjectName(QStringLiteral("pickerLabel"));
    for (QLabel* label : {title_, subtitle_, progressText_, pickerLabel_, commitError_}) {
        label->setTextFormat(Qt::PlainText);
    }
    // Escape dismisses and Ctrl+Return commits, as in the platform's share sheets; the commit
    // shortcut goes through the button so that it obeys the button's enabled state.
    auto* cancelShortcut = new QShortcut(QKeySequence::Cancel, this);
    connect(cancelShortcut, &QShortcut::activated, cancel_, &QAbstractButton::click);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* commitShortcut = new QShortcut(keys, this);
        connect(commitShortcut, &QShortcut::activated, commit_, &QAbstractButton::click);
    }

    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (onCancel_) {
            onCancel_();
        }
    });
    connect(commit_, &QAbstractButton::clicked, this, [this] {
        if (onCommit_) {
            onCommit_();
        }
    });
    connect(picker_, &composer::SegmentedPicker::activated, this, [this](int index) {
        destination_.set(KavroExtensionPendingCapture::allDestinations().at(index));
    });

    build();
}

KavroShareComposerView::~KavroShareComposerView() {
    // The model may outlive this view (a running extraction holds it): stop its callbacks
    // before the widgets they would touch are gone.
    tracker_.cancel();
}

void KavroShareComposerView::build() {
    const ComposerContent content = tracker_.track([this] {
        return ComposerContent{
            .isExtracting = model_->isExtracting(),
            .ocrLineCount = model_->ocrLineCount(),
            .attachedSourceCount = model_->attachedSourceCount(),
            .destination = destination_.get(),
            .noteText = noteText_.get(),
            .commitError = model_->commitError(),
        };
    });
    const bool english = KavroSharedStore::loadIsEnglish();
    const KavroComposerTexts texts = composerTexts(english);

    // Every part takes its faces from here (its own font sets only size and weight).
    if (const QStringList faces = composer::interfaceFontFamilies(english);
        font().families() != faces) {
        QFont font;
        font.setFamilies(faces);
        setFont(font);
    }

    title_->setText(texts.title);
    subtitle_->setText(texts.subtitle);
    cancel_->setText(texts.cancel);
    cancel_->setEnabled(true);

    progressRow_->setVisible(content.isExtracting);
    progressText_->setText(texts.progress);
    if (!content.isExtracting) {
        const bool editorAppears = showEditor();
        showNote(content.noteText);
        if (editorAppears) {
            // The note is what the user came to edit: the cursor goes to its end, ready for
            // more, while the view opens at its first lines, which say what was shared.
            editor_->moveCursor(QTextCursor::End);
            editor_->verticalScrollBar()->setValue(0);
            editor_->setFocus(Qt::OtherFocusReason);
        }
    } else if (editorFrame_ != nullptr) {
        editorFrame_->hide();
        showNote(content.noteText);
    }

    sources_->setVisible(content.attachedSourceCount > 0);
    sources_->setText(sourcesText(content.attachedSourceCount, english));
    recognisedLines_->setVisible(content.ocrLineCount > 0);
    recognisedLines_->setText(recognisedLinesText(content.ocrLineCount, english));
    countersRow_->setVisible(content.attachedSourceCount > 0 || content.ocrLineCount > 0);

    pickerLabel_->setText(texts.pickerLabel);
    picker_->setSegmentText(destinationIndex(Destination::inbox), texts.inboxSegment);
    picker_->setSegmentText(destinationIndex(Destination::memory), texts.memorySegment);
    picker_->setSegmentText(destinationIndex(Destination::ask), texts.askSegment);
    picker_->setCurrentIndex(destinationIndex(content.destination));

    commitError_->setVisible(!content.commitError.isEmpty());
    commitError_->setText(texts.notStored);
    commitError_->setToolTip(content.commitError);

    commit_->setSymbol(commitSymbol(content.destination));
    commit_->setText(commitText(content.destination, english));
    commit_->setEnabled(!foundation::trimmed(content.noteText).isEmpty() && !content.isExtracting);
}

bool KavroShareComposerView::showEditor() {
    // Nothing shows the editor while the content is being extracted, and making it (a text
    // document, its layout, a styled scroll bar) is a good part of the window's start: it is
    // made when first shown instead.
    if (editorFrame_ == nullptr) {
        editorFrame_ = new composer::EditorFrame(this);
        editor_ = editorFrame_->editor();
        editor_->setObjectName(QStringLiteral("noteEditor"));
        auto* root = static_cast<QVBoxLayout*>(layout());
        root->insertWidget(root->indexOf(progressRow_) + 1, editorFrame_, 1);
        connect(editor_, &QPlainTextEdit::textChanged, this,
                &KavroShareComposerView::editorTextChanged);
        editorFrame_->show();
        return true;
    }
    if (editorFrame_->isHidden()) {
        editorFrame_->show();
        return true;
    }
    return false;
}

void KavroShareComposerView::showNote(const QString& noteText) {
    // Replacing the editor's text would throw away the cursor, the selection and the undo
    // history, so it happens only when the model's note is not what the editor already holds
    // (the extraction's note arriving; never the echo of the user's own typing).
    if (editorForm(noteText) == editorText(*editor_)) {
        return;
    }
    showingNote_ = true;
    editor_->setPlainText(noteText);
    showingNote_ = false;
}

void KavroShareComposerView::editorTextChanged() {
    if (showingNote_) {
        return;
    }
    noteText_.set(editorText(*editor_));
}

}  // namespace kavro
