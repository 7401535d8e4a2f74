/*
 * Runs the share view controller from an incoming request to its result, with a temporary store
 * and a recorder in place of the desktop's link handler. start() gives a request to a controller,
 * pins its view into a window and normally waits for the extraction; the tests then press the real
 * buttons. What happened is read from the stored queue, the ordered list of events and the state
 * of the request. The order is the main rule: the note is queued first, then an ask link is
 * opened, then the request completes. Some tests hold a provider back to catch the controller in
 * mid-extraction, and others check askQueryURL on its own.
 */
#include "platform/appkit/uttype.h"
#include "platform/appkit/workspace.h"
#include "share-extension/interface/composer_parts.h"
#include "share-extension/interface/share_view_controller.h"
#include "tests/interface/interface_support.h"
#include "tests/support/store_fixture.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QTest>
#include <atomic>

namespace kavro {

// Stands in for the desktop's handler of kavro:// links, and notes what had happened to the
// request and the queue when the link was opened.
class LinkRecorder : public QObject {
    Q_OBJECT
  public:
    // Must be set before a link is opened, since open() calls it unchecked and an empty
    // std::function throws. SetUp does so for each test.
    std::function<void(const QUrl&)> onOpen;

  public slots:
    void open(const QUrl& url) { onOpen(url); }
};

namespace {

using appkit::ExtensionContext;
using Destination = KavroExtensionPendingCapture::Destination;

// Reads and decodes the stored data afresh at each call, so the tests see what was really written
// and not something the controller holds in memory.
std::vector<KavroExtensionPendingCapture> storedQueue() {
    return decodePendingCaptures(
        KavroSharedStore::readData(KavroSharedStore::pendingCapturesKey).value());
}

// Builds a request with one item and one plain-text attachment, which the extraction counts as one
// source.
std::shared_ptr<ExtensionContext> sharingText(const QString& text) {
    appkit::ExtensionItem item;
    item.attachments =
        std::vector<std::shared_ptr<appkit::ItemProvider>>{appkit::ItemProvider::withItem(
            appkit::ProviderItem(text), QString::fromLatin1(appkit::UTType::utf8PlainText))};
    return std::make_shared<ExtensionContext>(std::vector<appkit::InputItem>{item});
}

class ControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store.provision();
        // The workspace is shared by the whole process and the handler captures this fixture, so
        // TearDown has to clear it before the fixture goes away.
        appkit::Workspace::shared().setHandler(QStringLiteral("kavro"), [this](const QUrl& url) {
            links.open(url);
            return true;
        });
        // The queue and the state are sampled while the link is being opened, because both may
        // have moved on by the time a test can look. It dereferences `context`, so a test that
        // opens a link needs one even if the controller has none.
        links.onOpen = [this](const QUrl& url) {
            events.push_back(QStringLiteral("open ") + url.toString(QUrl::FullyEncoded));
            // The note must already be queued, and the request still open.
            queuedWhenOpened = storedQueue().size();
            openWhileRequestOpen = context->state() == ExtensionContext::State::open;
        };
    }
    void TearDown() override {
        appkit::Workspace::shared().setHandler(QStringLiteral("kavro"), {});
    }

    // A controller serving `request`, with its view loaded and the extraction finished.
    void start(std::shared_ptr<ExtensionContext> request, bool waitForExtraction = true) {
        // The handlers are in place before the controller receives the request, so no completion
        // or cancellation can go unrecorded.
        context = std::move(request);
        context->setCompletedHandler([this](const auto&) { events.push_back("complete"); });
        context->setCancelledHandler([this](const appkit::Error& error) {
            events.push_back(QStringLiteral("cancel %1 %2").arg(error.domain).arg(error.code));
        });
        controller = std::make_shared<KavroShareViewController>();
        // Set before view() is first called, so that the request is already there when the view
        // loads.
        controller->setExtensionContext(context);
        window = std::make_unique<QWidget>();
        // As the share host does: a window the size of the root view, which fills it.
        window->setFixedSize(controller->view()->size());
        appkit::pinToEdges(controller->view(), window.get());
        window->show();
        // Tests whose provider blocks pass false; waiting here would only run into the timeout, as
        // they release the provider later.
        if (waitForExtraction) {
            ASSERT_TRUE(
                test::waitUntil([this] { return !controller->payloadModel->isExtracting(); }));
        }
    }

    // Searches from the window and not from the controller, so it still works after the controller
    // has been released.
    QAbstractButton* button(const char* name) const {
        return window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }
    void commit() { QTest::mouseClick(button("commitButton"), Qt::LeftButton); }

    test::TemporaryStore store;
    LinkRecorder links;
    std::shared_ptr<ExtensionContext> context;
    std::shared_ptr<KavroShareViewController> controller;
    std::unique_ptr<QWidget> window;
    QStringList events;
    // This and the flag below are written only when a link opens. They keep 0 and false otherwise,
    // so they mean something only in tests that expect a link.
    std::size_t queuedWhenOpened = 0;
    bool openWhileRequestOpen = false;
};

// Both ways of creating the controller must give the same starting state, and each controller must
// have a model of its own.
TEST_F(ControllerTest, BothInitialisersStartWithAFreshModel) {
    const auto fromNib = std::make_shared<KavroShareViewController>(QStringLiteral("Share"));
    const auto fromArchive = std::make_shared<KavroShareViewController>(
        appkit::Coder({{QString::fromLatin1(appkit::nibNameKey), QStringLiteral("Share")}}));
    for (const auto& made : {fromNib, fromArchive}) {
        ASSERT_NE(made->payloadModel, nullptr);
        EXPECT_TRUE(made->payloadModel->isExtracting());
        EXPECT_EQ(made->payloadModel->destination(), Destination::inbox);
        EXPECT_EQ(made->nibName(), QStringLiteral("Share"));
    }
    EXPECT_NE(fromNib->payloadModel, fromArchive->payloadModel);
    // A nib name stored as the number 42 has to be rejected; turning it into the text "42" would
    // hide a broken archive.
    EXPECT_THROW(KavroShareViewController(
                     appkit::Coder({{QString::fromLatin1(appkit::nibNameKey), QVariant(42)}})),
                 appkit::DecodingError);
}

TEST_F(ControllerTest, TheComposerFillsThe440By340RootAndShowsTheExtractedNote) {
    start(sharingText(QStringLiteral("shared words")));
    QWidget* root = controller->view();
    EXPECT_EQ(root->size(), QSize(440, 340));
    auto* composer = root->findChild<QWidget*>(QStringLiteral("composer"));
    ASSERT_NE(composer, nullptr);
    // The composer must cover the root exactly, with no margin left by the pinning.
    EXPECT_EQ(composer->geometry(), root->rect());
    EXPECT_EQ(controller->payloadModel->noteText(), QStringLiteral("shared words"));
    EXPECT_EQ(controller->payloadModel->attachedSourceCount(), 1);
}

// Notes whether the composer has been painted yet.
class PaintWatch : public QObject {
  public:
    // Atomic because the event filter writes it on the interface thread while the provider's
    // closure, which reads it, can run on another.
    std::atomic<bool> painted = false;

  protected:
    // Installed on the application, so it sees the events of all the widgets and picks the
    // composer by object name. Returning false lets the event go on to its receiver; true would
    // swallow the paint.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint &&
            watched->objectName() == QLatin1StringView("composer")) {
            painted = true;
        }
        return false;
    }
};

TEST_F(ControllerTest, AShownSheetIsPaintedBeforeTheExtractionReadsAnything) {
    PaintWatch watch;
    // Installed before start() creates and shows the window, so the first paint cannot be missed.
    QCoreApplication::instance()->installEventFilter(&watch);
    std::atomic<bool> read = false;
    std::atomic<bool> paintedFirst = false;
    auto provider = std::make_shared<appkit::ItemProvider>();
    provider->registerItemForTypeIdentifier(
        QString::fromLatin1(appkit::UTType::utf8PlainText),
        [&]() -> std::optional<appkit::ProviderItem> {
            // Copied at the moment the provider is asked for its data. Checking the watch after
            // start() would prove nothing, as the window has been painted by then in any case. The
            // closure refers to locals of this test, which works because start() waits until the
            // extraction has ended.
            paintedFirst = watch.painted.load();
            read = true;
            return appkit::ProviderItem(QStringLiteral("words"));
        });
    appkit::ExtensionItem item;
    item.attachments = std::vector<std::shared_ptr<appkit::ItemProvider>>{provider};
    start(std::make_shared<ExtensionContext>(std::vector<appkit::InputItem>{item}));
    QCoreApplication::instance()->removeEventFilter(&watch);
    EXPECT_TRUE(read);
    EXPECT_TRUE(paintedFirst);
    EXPECT_EQ(controller->payloadModel->noteText(), QStringLiteral("words"));
}

// `queued` is the note as it should be stored, after trimming. `link` is set only for the ask
// destination; the other two must not open anything.
struct CommitCase {
    const char* name;
    QString note;
    Destination destination;
    QString queued;
    std::optional<QString> link;
};

class CommitTest : public ControllerTest, public ::testing::WithParamInterface<CommitCase> {};

TEST_P(CommitTest, QueuesTheTrimmedNoteThenOpensTheAskLinkThenCompletes) {
    const CommitCase& c = GetParam();
    // An empty request, whose extraction has finished when start() returns. Setting the note
    // earlier would let the extraction's own final writes replace it.
    start(std::make_shared<ExtensionContext>());
    controller->payloadModel->setNoteText(c.note);
    controller->payloadModel->setDestination(c.destination);
    commit();

    const auto queue = storedQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].text, c.queued);
    EXPECT_EQ(queue[0].destination, c.destination);
    // The whole list is compared, so an unexpected link for inbox or memory, a second completion
    // or a swapped order fails as well.
    QStringList expected;
    if (c.link) {
        expected << QStringLiteral("open ") + *c.link;
        EXPECT_EQ(queuedWhenOpened, 1u);
        EXPECT_TRUE(openWhileRequestOpen);
    }
    expected << QStringLiteral("complete");
    EXPECT_EQ(events, expected);
    // The model keeps the note as the user left it.
    EXPECT_EQ(controller->payloadModel->noteText(), c.note);
}

// The ideographic space U+3000 shows that trimming covers Unicode white space and not just ASCII.
// In " a b#c " the outer blanks go, while the inner one stays and becomes %20. The delimiter case
// leaves "/" as it is but encodes "&", "=", "+" and "?".
INSTANTIATE_TEST_SUITE_P(
    Notes, CommitTest,
    ::testing::Values(CommitCase{"PaddedHelloToInbox", QStringLiteral("  hello\n"),
                                 Destination::inbox, QStringLiteral("hello"), std::nullopt},
                      CommitCase{"MemoryOpensNothing", QStringLiteral("remember\u3000"),
                                 Destination::memory, QStringLiteral("remember"), std::nullopt},
                      CommitCase{"ChineseAndEnglishAsked", QStringLiteral("你好 world"),
                                 Destination::ask, QStringLiteral("你好 world"),
                                 QStringLiteral("kavro://ask?q=%E4%BD%A0%E5%A5%BD%20world")},
                      CommitCase{"NumberSignEncoded", QStringLiteral(" a b#c "), Destination::ask,
                                 QStringLiteral("a b#c"),
                                 QStringLiteral("kavro://ask?q=a%20b%23c")},
                      CommitCase{"QueryDelimitersEncoded", QStringLiteral("x & = + / ?"),
                                 Destination::ask, QStringLiteral("x & = + / ?"),
                                 QStringLiteral("kavro://ask?q=x%20%26%20%3D%20%2B%20/%20%3F")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AskQueryURLTest, KeepsExactlyTheQueryCharactersAndEncodesTheRestInUpperCase) {
    // These 14 signs, with the 52 letters and 10 digits, make up the 76 characters counted at the
    // end. The count catches a slip in the loop's own rule.
    const QString kept = QStringLiteral("!$'()*,-./:_~@");
    int keptCount = 0;
    // Walks through printable ASCII, from the space to "~", one character per link.
    for (char16_t c = 0x20; c < 0x7f; ++c) {
        const QString character(QChar{c});
        const auto url = askQueryURL(character);
        ASSERT_TRUE(url.has_value()) << int(c);
        const QString query = url->toString(QUrl::FullyEncoded).mid(14);
        const bool keeps = QChar(c).isLetterOrNumber() || kept.contains(character);
        keptCount += keeps ? 1 : 0;
        // The expected code is a percent sign and two upper-case hex digits: "+" is 0x2b and gives
        // "%2B".
        EXPECT_EQ(query, keeps ? character
                               : QStringLiteral("%%1").arg(int(c), 2, 16, QChar(u'0')).toUpper())
            << "character " << int(c);
    }
    EXPECT_EQ(keptCount, 76);
    // Outside ASCII the UTF-8 bytes are encoded one by one, so "é" gives two codes. The newline
    // and the no-break space survive, so trimming is not done by this function.
    EXPECT_EQ(askQueryURL(u"é\n\u00a0")->toString(QUrl::FullyEncoded),
              QStringLiteral("kavro://ask?q=%C3%A9%0A%C2%A0"));
}

// What the host app gets back from the link, by the rules every URL reader follows: the query
// split at '&', the value after "q=", percent-decoded.
QString noteFromAskLink(const QUrl& url) {
    // Taken in its encoded form, because decoding first would turn "%26" back into "&" and make an
    // intact note look split.
    const QString query = url.query(QUrl::FullyEncoded);
    // A bare "&" would end the value early and cut the note. The marker text returned here then
    // fails the comparison and shows the query that caused it.
    if (query.contains(QLatin1Char('&')) || !query.startsWith(QLatin1String("q="))) {
        return QStringLiteral("<split: %1>").arg(query);
    }
    // Drops "q=" and decodes the rest. Percent-decoding leaves a "+" alone, so "1+1=2" comes back
    // as written.
    return QUrl::fromPercentEncoding(query.mid(2).toUtf8());
}

TEST(AskQueryURLTest, TheHostAppReadsBackTheExactNote) {
    for (const QString& note :
         {QStringLiteral("a&b=c#frag?x"), QStringLiteral("1+1=2; 50% off"),
          QStringLiteral("q=already&q=twice"), QStringLiteral("路径 /a/b?c=d#e 😀")}) {
        const auto url = askQueryURL(note);
        ASSERT_TRUE(url) << note.toStdString();
        EXPECT_EQ(noteFromAskLink(*url), note);
        // A "#" left unencoded would move the rest of the note into the fragment, where the query
        // no longer has it.
        EXPECT_EQ(url->fragment(), QString()) << note.toStdString();
    }
}

TEST_F(ControllerTest, ANoteThatCannotBeStoredKeepsTheWindowAndSaysSo) {
    // Neither domain can take it: no group container, and a directory where the private
    // database should be.
    store.unprovision();
    // A directory at the database's path cannot be opened as a file, which makes the write fail
    // without touching permissions.
    std::filesystem::create_directories(KavroSharedStore::standardDefaults().file());
    start(sharingText(QStringLiteral("keep me")));
    controller->payloadModel->setDestination(Destination::ask);
    button("commitButton")->click();

    // The ask destination was chosen so that both later steps could go wrong: a failed write must
    // stop the link as well as the completion.
    EXPECT_TRUE(events.isEmpty()) << "no link, no completion";
    EXPECT_FALSE(controller->payloadModel->commitError().isEmpty());
    EXPECT_EQ(controller->payloadModel->noteText(), QStringLiteral("keep me"));
    auto* error = window->findChild<QLabel*>(QStringLiteral("commitError"));
    ASSERT_TRUE(test::waitUntil([&] { return error->isVisible(); }));
    // In Chinese because this test publishes no language.
    EXPECT_EQ(error->text(), QStringLiteral("笔记未能保存，请重试或复制内容。"));

    // Once the store takes notes again, the same window commits.
    std::filesystem::remove(KavroSharedStore::standardDefaults().file());
    // The group container is still missing, so the private database alone has to take the note.
    // The second press needs no change to the note or the destination.
    button("commitButton")->click();
    EXPECT_EQ(events, QStringList({QStringLiteral("open kavro://ask?q=keep%20me"),
                                   QStringLiteral("complete")}));
    EXPECT_TRUE(controller->payloadModel->commitError().isEmpty());
    // One entry only: the failed attempt must not have left a copy to be written along with the
    // retry.
    ASSERT_EQ(storedQueue().size(), 1u);
}

TEST_F(ControllerTest, ABlankNoteDoesNothingAndLeavesTheRequestOpen) {
    start(std::make_shared<ExtensionContext>());
    // Spaces, line breaks and a tab trim down to nothing. With ask as the destination, a missing
    // blank check would show up as a link as well as a queued entry.
    controller->payloadModel->setNoteText(QStringLiteral("  \n \n\t"));
    controller->payloadModel->setDestination(Destination::ask);
    // The button is disabled for such a note; the shortcut path goes through it as well, so
    // reach commit the way a stale click would, through the button's action.
    button("commitButton")->setEnabled(true);
    button("commitButton")->click();
    EXPECT_TRUE(storedQueue().empty());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(context->state(), ExtensionContext::State::open);
    // The window stays up, so the user can still write something or cancel.
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ControllerTest, CancelWhileExtractingCancelsWithUserCancelledAndQueuesNothing) {
    // A provider that answers only when the test lets it.
    QSemaphore answer;
    auto provider = std::make_shared<appkit::ItemProvider>();
    provider->registerItemForTypeIdentifier(
        QString::fromLatin1(appkit::UTType::utf8PlainText), [&answer] {
            // Blocks the provider until the test releases the semaphore, which keeps the
            // extraction running for as long as the test needs.
            answer.acquire();
            return std::optional<appkit::ProviderItem>(QStringLiteral("late text"));
        });
    appkit::ExtensionItem item;
    item.attachments = std::vector<std::shared_ptr<appkit::ItemProvider>>{provider};
    start(std::make_shared<ExtensionContext>(std::vector<appkit::InputItem>{item}), false);
    ASSERT_TRUE(controller->payloadModel->isExtracting());

    QTest::mouseClick(button("cancelButton"), Qt::LeftButton);
    // 3072 is Cocoa's code for a cancellation by the user, so the caller can tell it from a real
    // failure.
    EXPECT_EQ(events, QStringList{QStringLiteral("cancel NSCocoaErrorDomain 3072")});
    EXPECT_EQ(context->state(), ExtensionContext::State::cancelled);

    // The extraction is not cancelled: it still finishes into the model, and nothing is queued.
    answer.release();
    // Also makes sure that the provider has got past the semaphore, a local of this test that its
    // closure holds by reference.
    ASSERT_TRUE(test::waitUntil([this] { return !controller->payloadModel->isExtracting(); }));
    EXPECT_EQ(controller->payloadModel->noteText(), QStringLiteral("late text"));
    EXPECT_TRUE(storedQueue().empty());
}

TEST_F(ControllerTest, TheExtractionKeepsTheControllerAliveUntilItEnds) {
    QSemaphore answer;
    auto provider = std::make_shared<appkit::ItemProvider>();
    provider->registerItemForTypeIdentifier(
        QString::fromLatin1(appkit::UTType::utf8PlainText), [&answer] {
            answer.acquire();
            return std::optional<appkit::ProviderItem>(QStringLiteral("text"));
        });
    appkit::ExtensionItem item;
    item.attachments = std::vector<std::shared_ptr<appkit::ItemProvider>>{provider};
    start(std::make_shared<ExtensionContext>(std::vector<appkit::InputItem>{item}), false);
    // Waits until something besides the fixture owns the controller, that is, until the extraction
    // has taken its own reference. Dropping ours before that would destroy the controller at once.
    ASSERT_TRUE(test::waitUntil([this] { return controller.use_count() > 1; }));
    const std::weak_ptr<KavroShareViewController> weak = controller;
    controller.reset();
    // The fixture's reference is gone, so only the running extraction keeps the controller now.
    EXPECT_FALSE(weak.expired());
    answer.release();
    // The reference must be given back when the extraction ends; a lasting one would show up here
    // as a timeout.
    ASSERT_TRUE(test::waitUntil([&] { return weak.expired(); }));
}

TEST_F(ControllerTest, ButtonsPressedAfterTheControllerIsGoneDoNothing) {
    start(std::make_shared<ExtensionContext>());
    controller->payloadModel->setNoteText(QStringLiteral("orphaned"));
    const std::weak_ptr<KavroShareViewController> weak = controller;
    controller.reset();
    // With the extraction over, the fixture held the last reference. This fails if the view or its
    // button actions own the controller, even though the window still holds the view.
    ASSERT_TRUE(weak.expired());
    // The window kept the view (and the composer in it) alive.
    button("commitButton")->click();
    button("cancelButton")->click();
    // The note is not blank, so commit would have queued it had its action still reached a
    // controller. The open request below rules out a cancellation in the same way.
    EXPECT_TRUE(storedQueue().empty());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(context->state(), ExtensionContext::State::open);
}

TEST_F(ControllerTest, WithoutARequestCommitStillQueuesAndOpensTheLink) {
    controller = std::make_shared<KavroShareViewController>();
    window = std::make_unique<QWidget>();
    appkit::pinToEdges(controller->view(), window.get());
    context = std::make_shared<ExtensionContext>();  // only for the link recorder's check
    ASSERT_TRUE(test::waitUntil([this] { return !controller->payloadModel->isExtracting(); }));
    controller->payloadModel->setNoteText(QStringLiteral("question"));
    controller->payloadModel->setDestination(Destination::ask);
    commit();
    EXPECT_EQ(storedQueue().size(), 1u);
    // Only the link is expected, since the controller was given no request to complete.
    EXPECT_EQ(events, QStringList{QStringLiteral("open kavro://ask?q=question")});
}

}  // namespace
}  // namespace kavro

#include "controller_test.moc"
