/*
 * Checks the share composer widget against its payload model in both directions: typing and
 * clicking must reach the model, and model changes must reach the widgets. A typical test
 * publishes a language, calls show() to build the view over the fixture's model, then calls
 * finishExtraction() to move it from the progress state to the editable one. Widgets are looked up
 * by object name, so those names are part of the contract here. The stored language is read when
 * the view builds, so it has to be published before the build that should use it. The commit
 * button's colours are tested separately, from palettes alone.
 */
#include "share-extension/interface/composer_parts.h"
#include "share-extension/interface/composer_view.h"
#include "tests/interface/interface_support.h"
#include "tests/support/store_fixture.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

namespace kavro {
namespace {

using Destination = KavroExtensionPendingCapture::Destination;

// A composer on screen (offscreen), over a fresh store and a fresh model.
class ComposerTest : public ::testing::Test {
  protected:
    // Hands over whatever `model` points to at this moment, so a test that wants a fresh model
    // must assign it first. Calling this again replaces the earlier composer. The two actions only
    // count their calls, which lets a test tell a click that did nothing from one that ran.
    void show() {
        composer = std::make_unique<KavroShareComposerView>(
            model, [this] { ++commits; }, [this] { ++cancels; });
        // The same size as the controller's root view, and the limit that the fitting test
        // measures against.
        composer->resize(440, 340);
        composer->show();
        // A fatal assertion inside a helper returns from the helper only; the test that called
        // show() still carries on after a failure here.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(composer.get()));
    }

    // The extraction's final writes, in its order.
    void finishExtraction(const QString& note, qint64 sources = 0, qint64 lines = 0) {
        model->setNoteText(note);
        model->setOcrLineCount(lines);
        model->setAttachedSourceCount(sources);
        // Cleared last, so that the note and both counts are already in place when the view leaves
        // its progress state. In the opposite order a build could show the editor with an empty
        // note.
        model->setIsExtracting(false);
    }

    // Searches all descendants, so a widget may move to another container without touching the
    // tests, but its object name and a matching class must stay. A miss is recorded under the name
    // asked for.
    template <typename T>
    T* part(const char* name) const {
        T* found = composer->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QPlainTextEdit* editor() const { return part<QPlainTextEdit>("noteEditor"); }
    composer::ProminentButton* commit() const {
        return part<composer::ProminentButton>("commitButton");
    }
    QAbstractButton* cancel() const { return part<QAbstractButton>("cancelButton"); }
    composer::SegmentedPicker* picker() const {
        return part<composer::SegmentedPicker>("destinationPicker");
    }
    // Asks whether the widget would be visible if the composer were, so hidden containers in
    // between count too: a label inside a hidden row is not shown, even if the label itself was
    // never hidden.
    bool shown(const char* name) const { return part<QWidget>(name)->isVisibleTo(composer.get()); }
    QString labelText(const char* name) const { return part<QLabel>(name)->text(); }

    // Declared before the model and the composer, so it is built before them and destroyed after
    // them; the view reads its language from stored data.
    test::TemporaryStore store;
    std::shared_ptr<KavroSharePayloadModel> model = std::make_shared<KavroSharePayloadModel>();
    std::unique_ptr<KavroShareComposerView> composer;
    int commits = 0;
    int cancels = 0;
};

// Pins the state before any extraction result has been written: progress visible, counters hidden,
// cancel usable and commit not.
TEST_F(ComposerTest, RightAfterShowingShowsProgressWithCommitDisabledAndInboxPicked) {
    test::publishLanguage(true);
    show();
    EXPECT_TRUE(shown("progressRow"));
    EXPECT_EQ(labelText("progressText"), QStringLiteral("Extracting shared content & OCR…"));
    // Looked up directly because the editor may not exist yet at this stage. part() would record a
    // missing widget as a failure, while here both a missing and a hidden editor are acceptable.
    const auto* noteEditor = composer->findChild<QPlainTextEdit*>(QStringLiteral("noteEditor"));
    EXPECT_TRUE(noteEditor == nullptr || !noteEditor->isVisibleTo(composer.get()));
    EXPECT_FALSE(shown("countersRow"));
    EXPECT_FALSE(commit()->isEnabled());
    EXPECT_TRUE(cancel()->isEnabled());
    EXPECT_EQ(picker()->currentIndex(), 0);
    EXPECT_EQ(commit()->symbol(), QStringLiteral("tray.and.arrow.down.fill"));
    EXPECT_EQ(commit()->text(), QStringLiteral("Save to Inbox"));

    // A note that arrives while extraction still runs does not enable commit on its own.
    model->setNoteText(QStringLiteral("early"));
    EXPECT_FALSE(commit()->isEnabled());
}

TEST_F(ComposerTest, ExtractionFinishingSwapsProgressForTheNote) {
    show();
    finishExtraction(QStringLiteral("Title\n\nhttps://example.com"), 2, 0);
    EXPECT_FALSE(shown("progressRow"));
    EXPECT_TRUE(shown("noteEditor"));
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("Title\n\nhttps://example.com"));
    EXPECT_TRUE(commit()->isEnabled());
    // Nothing in the test clicks or focuses the editor, so the view itself has to hand it the
    // focus when extraction ends.
    EXPECT_TRUE(editor()->hasFocus());
}

// A pair of counts with the label texts they should give; an empty optional means that the label
// must be hidden. The name becomes the test's suffix, so it has to be unique and made of
// characters GoogleTest accepts in a test name.
struct CountersCase {
    const char* name;
    bool english;
    qint64 sources;
    qint64 lines;
    std::optional<QString> sourcesText;
    std::optional<QString> linesText;
};

class ComposerCountersTest : public ComposerTest,
                             public ::testing::WithParamInterface<CountersCase> {};

TEST_P(ComposerCountersTest, ShowsALabelPerNonZeroCount) {
    const CountersCase& c = GetParam();
    test::publishLanguage(c.english);
    show();
    finishExtraction(QStringLiteral("note"), c.sources, c.lines);

    // The row is visible as soon as one of its labels is. With 0 sources and 12345 lines the row
    // and the line label show while the source label stays hidden; with 0 and 0 the whole row
    // goes.
    EXPECT_EQ(shown("countersRow"), c.sourcesText || c.linesText);
    // Both labels are looked up in all the cases, so they must exist even while hidden.
    const auto* sources = part<composer::SymbolTextLabel>("sourcesLabel");
    const auto* lines = part<composer::SymbolTextLabel>("recognisedLinesLabel");
    EXPECT_EQ(shown("sourcesLabel"), c.sourcesText.has_value());
    EXPECT_EQ(shown("recognisedLinesLabel"), c.linesText.has_value());
    if (c.sourcesText) {
        EXPECT_EQ(sources->text(), *c.sourcesText);
        EXPECT_EQ(sources->symbol(), QStringLiteral("doc.text.magnifyingglass"));
    }
    if (c.linesText) {
        EXPECT_EQ(lines->text(), *c.linesText);
        EXPECT_EQ(lines->symbol(), QStringLiteral("text.viewfinder"));
        if (c.sourcesText) {
            // x() is measured from each label's parent, so comparing the two relies on both
            // sitting in the same container.
            EXPECT_LT(sources->x(), lines->x());
        }
    }
}

// The 12345 case also pins that a large count is printed without a digit group separator. The
// Chinese case is the one with both labels, so it alone reaches the left-to-right check.
INSTANTIATE_TEST_SUITE_P(
    Counts, ComposerCountersTest,
    ::testing::Values(CountersCase{"TwoSourcesEnglish", true, 2, 0, QStringLiteral("2 item(s)"),
                                   std::nullopt},
                      CountersCase{"OneSourceFiveLinesChinese", false, 1, 5,
                                   QStringLiteral("已解析 1 项输入"), QStringLiteral("OCR 5 行")},
                      CountersCase{"LinesOnlyEnglish", true, 0, 12345, std::nullopt,
                                   QStringLiteral("OCR 12345 lines")},
                      CountersCase{"NothingFound", true, 0, 0, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComposerTest, OnlyWhiteSpaceTypedKeepsCommitDisabled) {
    test::publishLanguage(false);
    show();
    finishExtraction(QString());
    QTest::keyClicks(editor(), QStringLiteral("  "));
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClicks(editor(), QStringLiteral(" "));
    // Two spaces, the Return key and one more space arrive in the model exactly as typed. The
    // blank check therefore has to look past white space without stripping it from the note.
    EXPECT_EQ(model->noteText(), QStringLiteral("  \n "));
    EXPECT_FALSE(commit()->isEnabled());
    // A disabled Qt button ignores mouse clicks, so the count must still be 0 afterwards.
    QTest::mouseClick(commit(), Qt::LeftButton);
    EXPECT_EQ(commits, 0);

    // One visible character is enough to enable commit, and the blanks before it stay in the note.
    QTest::keyClicks(editor(), QStringLiteral("x"));
    EXPECT_EQ(model->noteText(), QStringLiteral("  \n x"));
    EXPECT_TRUE(commit()->isEnabled());
    QTest::mouseClick(commit(), Qt::LeftButton);
    EXPECT_EQ(commits, 1);
}

TEST_F(ComposerTest, PickingASegmentWritesTheDestinationAndRelabelsCommitAtOnce) {
    struct Case {
        bool english;
        int segment;
        Destination destination;
        const char* symbol;
        QString text;
    };
    // The order matters: starting from segment 0, the rows go to 2, 1, 2, 1 and 0, so no click
    // lands on the segment that is already picked and every row causes a real change.
    const Case cases[] = {
        {true, 2, Destination::ask, "sparkles", QStringLiteral("Ask KAVRO AI")},
        {true, 1, Destination::memory, "brain", QStringLiteral("Save as Memory")},
        {false, 2, Destination::ask, "sparkles", QStringLiteral("发给 KAVRO AI")},
        {false, 1, Destination::memory, "brain", QStringLiteral("存入记忆库")},
        {false, 0, Destination::inbox, "tray.and.arrow.down.fill", QStringLiteral("存入收集箱")},
    };
    show();
    finishExtraction(QStringLiteral("note"));
    for (const Case& c : cases) {
        // Published before the click, because the build that the click causes is what picks up the
        // new language.
        test::publishLanguage(c.english);
        QTest::mouseClick(picker()->segment(c.segment), Qt::LeftButton);
        // The checks follow the click without waiting, so the model, the symbol, the text and the
        // picker all have to be updated by the time the click returns.
        EXPECT_EQ(model->destination(), c.destination);
        EXPECT_EQ(commit()->symbol(), QString::fromLatin1(c.symbol));
        EXPECT_EQ(commit()->text(), c.text);
        EXPECT_EQ(picker()->currentIndex(), c.segment);
    }
    // And the other way round: the model's destination moves the picker.
    model->setDestination(Destination::ask);
    EXPECT_EQ(picker()->currentIndex(), 2);
}

// No language is published here, so this covers the fallback used when the store holds no
// snapshot.
TEST_F(ComposerTest, WithoutAStoredSnapshotEveryTextIsChinese) {
    show();
    EXPECT_EQ(labelText("title"), QStringLiteral("捕获至 KAVRO"));
    EXPECT_EQ(labelText("subtitle"), QStringLiteral("支持网页、文本与图片 OCR 自动识别"));
    EXPECT_EQ(cancel()->text(), QStringLiteral("取消"));
    EXPECT_EQ(labelText("progressText"), QStringLiteral("正在提取分享内容与图像文字…"));
    EXPECT_EQ(labelText("pickerLabel"), QStringLiteral("目标去向"));
    EXPECT_EQ(picker()->segment(0)->text(), QStringLiteral("收集箱"));
    EXPECT_EQ(picker()->segment(1)->text(), QStringLiteral("长期记忆"));
    EXPECT_EQ(picker()->segment(2)->text(), QStringLiteral("AI 问询"));
    EXPECT_EQ(commit()->text(), QStringLiteral("存入收集箱"));
}

// The English progress text and commit labels are not repeated here; the tests for the first state
// and for picking a segment hold them.
TEST_F(ComposerTest, EveryEnglishTextIsExact) {
    test::publishLanguage(true);
    show();
    EXPECT_EQ(labelText("title"), QStringLiteral("Capture to KAVRO"));
    EXPECT_EQ(labelText("subtitle"), QStringLiteral("Links, text & image OCR extraction"));
    EXPECT_EQ(cancel()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(labelText("pickerLabel"), QStringLiteral("Destination"));
    EXPECT_EQ(picker()->segment(0)->text(), QStringLiteral("Inbox"));
    EXPECT_EQ(picker()->segment(1)->text(), QStringLiteral("Memory"));
    EXPECT_EQ(picker()->segment(2)->text(), QStringLiteral("Ask AI"));
}

TEST_F(ComposerTest, TheLanguageIsReadAgainAtEachBuild) {
    test::publishLanguage(false);
    show();
    // Finds the title again at each call, so it reads the font after the latest build. value(0)
    // gives an empty string for an empty family list, which then fails the comparison instead of
    // reading out of range.
    const auto leadingFace = [this] { return part<QLabel>("title")->font().families().value(0); };
    EXPECT_EQ(leadingFace(), QStringLiteral("Noto Sans CJK SC"));
    test::publishLanguage(true);
    // The title does not depend on the line count; this change is here only to cause a build after
    // the new language has been stored.
    model->setOcrLineCount(3);
    EXPECT_EQ(labelText("title"), QStringLiteral("Capture to KAVRO"));
    // The faces follow the language, and the title keeps its own size and weight.
    EXPECT_EQ(leadingFace(), QStringLiteral("Noto Sans"));
    EXPECT_EQ(part<QLabel>("title")->font().weight(), QFont::Bold);
}

// Each keystroke goes to the model, and the model's change comes back to the view. If that echo
// set the editor's text again, the cursor would move and Qt would clear the undo history.
TEST_F(ComposerTest, TypingKeepsTheCursorSelectionAndUndoHistory) {
    show();
    finishExtraction(QStringLiteral("hello world"));
    QPlainTextEdit* edit = editor();
    // textCursor() returns a copy, so moving it has no effect on the editor until setTextCursor()
    // puts it back.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(5);
    edit->setTextCursor(cursor);
    QTest::keyClicks(edit, QStringLiteral(","));
    EXPECT_EQ(model->noteText(), QStringLiteral("hello, world"));
    // The comma went in at position 5 of "hello world", so the cursor now stands right behind it
    // at 6.
    EXPECT_EQ(edit->textCursor().position(), 6);
    EXPECT_TRUE(edit->document()->isUndoAvailable());

    // A rebuild for another field leaves the selection alone.
    cursor.setPosition(7);
    // In "hello, world" the range from 7 to 12 is exactly "world", with the anchor at 7 and the
    // cursor at the end.
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    model->setDestination(Destination::memory);
    EXPECT_EQ(edit->textCursor().selectedText(), QStringLiteral("world"));

    // Undo takes out the comma and, being an edit like any other, has to reach the model as well.
    edit->undo();
    EXPECT_EQ(model->noteText(), QStringLiteral("hello world"));
}

TEST_F(ComposerTest, NotesWithCarriageReturnsOrNoBreakSpacesSurviveEditing) {
    show();
    // Qt's editor turns "\r\n" into one line break; that must not count as a different note on
    // every build (which would reset the editor at each keystroke).
    finishExtraction(QStringLiteral("a\r\nb\u00a0c"));
    QPlainTextEdit* edit = editor();
    edit->moveCursor(QTextCursor::End);
    // Two separate keystrokes, so that the second arrives after the build caused by the first. A
    // reset between them would lose the undo history.
    QTest::keyClicks(edit, QStringLiteral("d"));
    QTest::keyClicks(edit, QStringLiteral("e"));
    // The no-break space must come back unchanged, although QTextDocument's plain text replaces it
    // with an ordinary space. The line break now has the editor's form, a single "\n".
    EXPECT_EQ(model->noteText(), QStringLiteral("a\nb\u00a0cde"));
    // "a", the line break, "b", the no-break space, "c", "d" and "e" make 7 positions.
    EXPECT_EQ(edit->textCursor().position(), 7);
    EXPECT_TRUE(edit->document()->isUndoAvailable());
}

TEST_F(ComposerTest, ButtonsAndShortcutsRunTheActions) {
    show();
    finishExtraction(QStringLiteral("note"));
    QTest::mouseClick(cancel(), Qt::LeftButton);
    EXPECT_EQ(cancels, 1);
    QTest::mouseClick(commit(), Qt::LeftButton);
    EXPECT_EQ(commits, 1);
    // With Control held, Return commits instead of adding a line, even while the editor has the
    // focus. The counters carry on from the mouse clicks above, hence 2 here and after Escape.
    QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(commits, 2);
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 2);
}

// Works on palettes alone, without a composer. A contrast of 4.5 is the WCAG AA minimum for text
// of normal size.
TEST(ComposerCommitButton, LabelReadsAtFourAndAHalfToOneInTheAccentAndDisabledAtAboutTwoAndAHalf) {
    struct Case {
        const char* name;
        QColor window;
        QColor text;
        QColor accent;
        QColor accentText;
    };
    const Case cases[] = {
        {"toolkit default blue", QColor(239, 239, 239), Qt::black, QColor(48, 140, 198), Qt::white},
        {"GNOME blue", QColor(250, 250, 250), QColor(46, 52, 54), QColor(53, 132, 228), Qt::white},
        {"Breeze light blue", QColor(239, 240, 241), QColor(35, 38, 41), QColor(61, 174, 233),
         Qt::white},
        {"dark window", QColor(46, 46, 46), Qt::white, QColor(42, 130, 218), Qt::white},
        {"yellow accent, dark label", QColor(250, 250, 250), Qt::black, QColor(246, 211, 45),
         Qt::black},
    };
    for (const Case& c : cases) {
        QPalette palette;
        palette.setColor(QPalette::Window, c.window);
        palette.setColor(QPalette::WindowText, c.text);
        palette.setColor(QPalette::Highlight, c.accent);
        palette.setColor(QPalette::HighlightedText, c.accentText);
        const composer::ButtonColours enabled = composer::prominentButtonColours(palette, true);
        EXPECT_GE(composer::contrastRatio(enabled.face, enabled.label), 4.5) << c.name;
        // The label keeps the palette's highlighted text colour, so only the face may move to
        // reach the contrast. The hue tolerance below leaves room for rounding to whole colour
        // channels.
        EXPECT_EQ(enabled.label, c.accentText) << c.name;
        // Still the system's accent: the same hue, changed no more than needed.
        EXPECT_NEAR(enabled.face.hslHue(), c.accent.hslHue(), 3) << c.name;
        // Only the yellow row gets here, with black on yellow at about 14 to 1. White on the first
        // blue gives about 3.7, so that face has to change.
        if (composer::contrastRatio(c.accent, c.accentText) >= 4.5) {
            EXPECT_EQ(enabled.face, c.accent) << c.name;
        }
        const composer::ButtonColours disabled = composer::prominentButtonColours(palette, false);
        EXPECT_NEAR(composer::contrastRatio(disabled.face, disabled.label), 2.5, 0.1) << c.name;
    }
}

TEST_F(ComposerTest, EverythingFitsTheWindowInBothLanguages) {
    for (const bool english : {true, false}) {
        test::publishLanguage(english);
        // The previous pass left its model with extraction finished, so each language starts with
        // a new one, assigned before show() passes it on.
        model = std::make_shared<KavroSharePayloadModel>();
        show();
        // Both counts are non-zero so that the counters row takes up its space too; without it the
        // check would miss a row that needs room.
        finishExtraction(QStringLiteral("note"), 1, 5);
        EXPECT_LE(composer->minimumSizeHint().height(), 340) << english;
        EXPECT_LE(composer->minimumSizeHint().width(), 440) << english;
        // Leaves 18 pixels below the button, the same as the padding above the title: its last
        // pixel row may be at 322 at most.
        EXPECT_LE(commit()->geometry().bottom(), 340 - 18) << english;
    }
}

// Varies language and counters, since label sizes and the appearance of the counters row are what
// could push the other parts around.
struct SteadyLayoutCase {
    const char* name;
    bool english;
    qint64 sources;
    qint64 lines;
};

class ComposerSteadyLayoutTest : public ComposerTest,
                                 public ::testing::WithParamInterface<SteadyLayoutCase> {
  protected:
    // Where the parts the user's eye and pointer rest on sit in the window, once laid out, as
    // "name x,y w×h".
    std::vector<std::string> anchors() const {
        // Qt lays widgets out lazily through posted LayoutRequest events. Delivering them first
        // makes the positions below those of the latest change, not of the state before it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        std::vector<std::string> places;
        for (const char* name :
             {"title", "subtitle", "cancelButton", "destinationPicker", "commitButton"}) {
            const QWidget* widget = part<QWidget>(name);
            // Mapped to the composer, so the position does not depend on how deeply the widget is
            // nested.
            const QPoint at = widget->mapTo(composer.get(), QPoint(0, 0));
            places.push_back(QStringLiteral("%1 %2,%3 %4×%5")
                                 .arg(QLatin1String(name))
                                 .arg(at.x())
                                 .arg(at.y())
                                 .arg(widget->width())
                                 .arg(widget->height())
                                 .toStdString());
        }
        return places;
    }
};

TEST_P(ComposerSteadyLayoutTest, HeaderAndButtonsStayPutWhenExtractionFinishes) {
    const SteadyLayoutCase& c = GetParam();
    test::publishLanguage(c.english);
    show();
    // Taken while the progress row is still up. The editor and any counters must then fit in
    // without moving or resizing these parts by a single pixel.
    const std::vector<std::string> extracting = anchors();
    EXPECT_EQ(part<QWidget>("title")->mapTo(composer.get(), QPoint(0, 0)).y(), 18)
        << "the content starts at the top padding";
    finishExtraction(QStringLiteral("Title\n\nhttps://example.com"), c.sources, c.lines);
    EXPECT_EQ(anchors(), extracting);
}

INSTANTIATE_TEST_SUITE_P(States, ComposerSteadyLayoutTest,
                         ::testing::Values(SteadyLayoutCase{"NoCountersEnglish", true, 0, 0},
                                           SteadyLayoutCase{"NoCountersChinese", false, 0, 0},
                                           SteadyLayoutCase{"CountersEnglish", true, 2, 5},
                                           SteadyLayoutCase{"CountersChinese", false, 1, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

// The two wishes pull against each other, since moving an editor's cursor usually scrolls to it.
// The view has to put the cursor at the end and still show the top.
TEST_F(ComposerTest, ALongNoteOpensAtItsFirstLineWithTheCursorAtItsEnd) {
    QStringList lines;
    for (int i = 1; i <= 60; ++i) {
        lines << QStringLiteral("Line %1 of a long shared note").arg(i);
    }
    const QString note = lines.join(u'\n');
    // The note arrives while the window is up (a running extraction), or is ready before the
    // window is first shown.
    for (const bool readyBeforeShowing : {false, true}) {
        model = std::make_shared<KavroSharePayloadModel>();
        if (readyBeforeShowing) {
            // Here the model is complete before the view exists, so the view must take the note
            // from the model's current state and cannot wait for a change.
            finishExtraction(note);
        }
        show();
        if (!readyBeforeShowing) {
            finishExtraction(note);
        }
        // Layout comes first, then whatever it and the view have posted, so that a late scroll
        // would already have happened when the bar is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QScrollBar* scrollBar = editor()->verticalScrollBar();
        // Proves that the 60 lines overflow the editor. With a note that fits, a scroll value of 0
        // would say nothing.
        EXPECT_GT(scrollBar->maximum(), 0) << readyBeforeShowing;
        EXPECT_EQ(scrollBar->value(), 0) << readyBeforeShowing;
        EXPECT_TRUE(editor()->textCursor().atEnd()) << readyBeforeShowing;
    }
}

}  // namespace
}  // namespace kavro
