#include "hosts/share/command_line.h"
#include "hosts/share/request_builder.h"
#include "platform/appkit/uttype.h"
#include "tests/capture/rendered_text.h"
#include "tests/support/programs.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>

namespace kavro::share {
namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "share_print_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

struct ShareRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs kavro-share with `input` on its standard input and, when given, a store of its own.
ShareRun runShare(const QStringList& arguments, const QByteArray& input = {},
                  const QString& dataHome = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!dataHome.isEmpty()) {
        environment.insert("XDG_DATA_HOME", dataHome);
    }
    const test::ProgramResult run = test::runProgram(QStringLiteral(KAVRO_SHARE_BINARY), arguments,
                                                     {.input = input, .environment = environment});
    EXPECT_NE(run.status, -1);
    return {run.status, QString::fromUtf8(run.out), QString::fromUtf8(run.err)};
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray picturePng(const QStringList& lines) {
    ensureApplication();
    std::vector<testing::RenderedLine> rendered;
    for (const QString& line : lines) {
        rendered.push_back({line, testing::Script::latin});
    }
    testing::PageStyle style;
    style.pointSize = 28;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    testing::renderPage(rendered, style).save(&buffer, "PNG");
    return bytes;
}

// Bad command lines are in the table of every program's bad arguments (command_line_test).
TEST(SharePrintTest, HelpNamesPrint) {
    const ShareRun help = runShare({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--print"));
}

TEST(SharePrintTest, PrintsTheNoteAndCountersAndQueuesNothing) {
    QTemporaryDir home;
    QTemporaryDir files;
    const QString notes = files.filePath("notes.txt");
    writeFile(notes, "plain words\n");
    const QString shot = files.filePath("shot.png");
    writeFile(shot, picturePng({"Quarterly budget review", "Tuesday at noon"}));

    const ShareRun run = runShare({"--print", "--title", "  Page title ", "https://example.com/a",
                                   "--text", "hello", "-", notes, shot},
                                  "piped text\n", home.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out,
              QStringLiteral("Page title\n\nhttps://example.com/a\n\nhello\n\npiped text\n\n"
                             "%1\n\n[OCR] Quarterly budget review\nTuesday at noon\n"
                             "sources: 5\nocr lines: 2\n")
                  .arg(QUrl::fromLocalFile(notes).toString(QUrl::FullyEncoded)));
    // Nothing queued: the process did not even open a store.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    const ShareRun empty = runShare({"--print"}, {}, home.path());
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out, "sources: 0\nocr lines: 0\n");
}

TEST(SharePrintTest, AnSvgWithTextIsReadWithoutADisplay) {
    QTemporaryDir dir;
    writeFile(dir.filePath("text.svg"),
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="480" height="120">)"
              R"(<rect width="480" height="120" fill="white"/>)"
              R"(<text x="16" y="72" font-size="48" fill="black">Hello SVG</text></svg>)");
    const ShareRun run = runShare({"--print", dir.filePath("text.svg")}, {}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("sources: 1")) << run.out.toStdString();
}

TEST(ShareCommandLineTest, InputsKeepTheirOrderAndKind) {
    QTemporaryDir dir;
    const QString file = dir.filePath("a b.txt");
    writeFile(file, "x");
    const auto parsed =
        parseShareCommandLine({"--text", "t", QUrl::fromLocalFile(file).toString(),
                               "https://x.example/?q=1", "--clipboard", "--print", "--", "-"});
    ASSERT_TRUE(std::holds_alternative<ShareCommand>(parsed))
        << std::get<CommandLineError>(parsed).message.toStdString();
    const ShareCommand& command = std::get<ShareCommand>(parsed);
    using Kind = ShareInput::Kind;
    EXPECT_EQ(command.mode, ShareCommand::Mode::print);
    ASSERT_EQ(command.inputs.size(), 5u);
    EXPECT_EQ(command.inputs[0], (ShareInput{Kind::text, "t"}));
    EXPECT_EQ(command.inputs[1], (ShareInput{Kind::file, file}));
    EXPECT_EQ(command.inputs[2], (ShareInput{Kind::url, "https://x.example/?q=1"}));
    EXPECT_EQ(command.inputs[3].kind, Kind::clipboard);
    EXPECT_EQ(command.inputs[4].kind, Kind::standardInput);
    EXPECT_TRUE(command.readsClipboard());

    // A path is named in its clean form, so its link in the note leads back to it.
    for (const auto& [spelled, clean] : {std::pair{QString("//"), QString("/")},
                                         std::pair{QString(dir.path() + "//./a b.txt"), file}}) {
        const auto one = parseShareCommandLine({spelled});
        ASSERT_TRUE(std::holds_alternative<ShareCommand>(one)) << spelled.toStdString();
        EXPECT_EQ(std::get<ShareCommand>(one).inputs[0], (ShareInput{Kind::file, clean}));
    }

    // A relative name is a file in the working directory, even one that starts with ':' (not
    // one of Qt's embedded resources).
    // (Built by hand: QDir and QTemporaryDir take ":colon.txt" for a resource path too.)
    const QString colonFile = dir.path() + "/:colon.txt";
    writeFile(colonFile, "x");
    const QString workingDirectory = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const auto colon = parseShareCommandLine({":colon.txt"});
    const auto resource = parseShareCommandLine({":/qt-project.org"});
    QDir::setCurrent(workingDirectory);
    ASSERT_TRUE(std::holds_alternative<ShareCommand>(colon));
    EXPECT_EQ(std::get<ShareCommand>(colon).inputs[0], (ShareInput{Kind::file, colonFile}));
    EXPECT_TRUE(std::holds_alternative<CommandLineError>(resource));

    // After "--" everything is an input.
    const auto afterDashes = parseShareCommandLine({"--", "--print"});
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(afterDashes));
    EXPECT_EQ(std::get<CommandLineError>(afterDashes).message,
              "no such file, and not a URL: --print");
}

TEST(ShareRequestTest, ClipboardContentsBecomeProviders) {
    ensureApplication();
    QTemporaryDir dir;
    const QString png = dir.filePath("shot.dat");
    const QString text = dir.filePath("notes.png");
    writeFile(png, picturePng({"x"}));
    writeFile(text, "words");

    const auto typesOf = [](const std::vector<std::shared_ptr<appkit::ItemProvider>>& providers) {
        QStringList types;
        for (const auto& provider : providers) {
            types << provider->registeredTypeIdentifiers().join('+');
        }
        return types;
    };

    QMimeData image;
    image.setImageData(QImage(4, 4, QImage::Format_RGB32));
    image.setText("ignored when there is an image");
    EXPECT_EQ(typesOf(providersForMimeData(image)), QStringList{"public.image"});

    QMimeData links;
    links.setUrls(
        {QUrl::fromLocalFile(png), QUrl::fromLocalFile(text), QUrl("https://e.example/")});
    links.setText("the paths as text, ignored");
    EXPECT_EQ(typesOf(providersForMimeData(links)),
              (QStringList{"public.png", "public.file-url", "public.url"}));

    QMimeData words;
    words.setText("just text");
    EXPECT_EQ(typesOf(providersForMimeData(words)), QStringList{"public.plain-text"});

    EXPECT_TRUE(providersForMimeData(QMimeData()).empty());

    QGuiApplication::clipboard()->setText("from the clipboard");
    ShareCommand command;
    command.title = "Title";
    command.inputs = {{ShareInput::Kind::clipboard, {}}, {ShareInput::Kind::file, png}};
    const auto context = buildShareRequest(command);
    ASSERT_EQ(context->inputItems().size(), 1u);
    const auto& item = std::get<appkit::ExtensionItem>(context->inputItems()[0]);
    EXPECT_EQ(item.attributedContentText->string(), "Title");
    EXPECT_EQ(typesOf(*item.attachments), (QStringList{"public.plain-text", "public.png"}));
}

}  // namespace
}  // namespace kavro::share
