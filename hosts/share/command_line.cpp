#include "hosts/share/command_line.h"

#include "hosts/cli.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace kavro::share {

namespace {

// A scheme of two or more letters, so that "C:/x" or "a:b" typed as a path is not a link.
bool looksLikeURL(const QUrl& url) {
    return url.isValid() && url.scheme().size() > 1 && !url.isRelative();
}

std::variant<ShareInput, CommandLineError> positional(const QString& argument) {
    if (argument == QLatin1String("-")) {
        return ShareInput{ShareInput::Kind::standardInput, {}};
    }
    if (argument.isEmpty()) {
        return CommandLineError{QStringLiteral("an empty argument is neither a file nor a URL")};
    }
    // A relative path is under the working directory, also when it starts with ':', which
    // QFileInfo alone would take for one of Qt's embedded resources.
    const auto underWorkingDirectory = [](const QString& path) {
        return QFileInfo(path.startsWith(QLatin1Char('/'))
                             ? path
                             : QDir::currentPath() + QLatin1Char('/') + path);
    };
    // Clean, so that "//" (the root, which QFileInfo leaves as it is) becomes a link to "/".
    const auto fileInput = [](const QFileInfo& file) {
        return ShareInput{ShareInput::Kind::file, QDir::cleanPath(file.absoluteFilePath())};
    };
    // A path that exists is a file, even when its name reads as a link ("shot:1.png").
    if (const QFileInfo file = underWorkingDirectory(argument); file.exists()) {
        return fileInput(file);
    }
    const QUrl url(argument, QUrl::StrictMode);
    if (looksLikeURL(url) && !url.isLocalFile()) {
        return ShareInput{ShareInput::Kind::url, argument};
    }
    if (url.isLocalFile()) {
        if (const QFileInfo file = underWorkingDirectory(url.toLocalFile()); file.exists()) {
            return fileInput(file);
        }
    }
    return CommandLineError{QStringLiteral("no such file, and not a URL: %1").arg(argument)};
}

QString destinationNames() {
    QStringList names;
    for (const auto destination : {KavroExtensionPendingCapture::Destination::inbox,
                                   KavroExtensionPendingCapture::Destination::memory,
                                   KavroExtensionPendingCapture::Destination::ask}) {
        names << KavroExtensionPendingCapture::rawValue(destination);
    }
    return names.join(QStringLiteral(", "));
}

struct Options {
    QCommandLineOption help = cli::helpOption();
    QCommandLineOption version = cli::versionOption();
    QCommandLineOption text{QStringLiteral("text"), QStringLiteral("Share the text <T>."),
                            QStringLiteral("T")};
    QCommandLineOption clipboard{
        QStringLiteral("clipboard"),
        QStringLiteral("Share what the clipboard holds (an image, links or text).")};
    QCommandLineOption screen{
        QStringLiteral("screen"),
        QStringLiteral("Pick a region of the screen and share it; its text is recognised.")};
    QCommandLineOption title{QStringLiteral("title"),
                             QStringLiteral("The title the shared item comes with."),
                             QStringLiteral("T")};
    QCommandLineOption print{QStringLiteral("print"),
                             QStringLiteral("Print the note and its counters instead of showing "
                                            "the composer; nothing is queued.")};
    QCommandLineOption commit{
        QStringLiteral("commit"),
        QStringLiteral("Commit the note without showing the composer, once extracted.")};
    QCommandLineOption destination{
        QStringLiteral("destination"),
        QStringLiteral("With --commit: where the note goes, one of %1 (default inbox).")
            .arg(destinationNames()),
        QStringLiteral("D")};

    // The options whose value may come as the next argument ("--text T").
    bool takesValue(const QString& name) const {
        return name == text.names().constFirst() || name == title.names().constFirst() ||
               name == destination.names().constFirst();
    }
};

void describe(QCommandLineParser& parser, const Options& options) {
    parser.addOptions({options.help, options.version, options.text, options.clipboard,
                       options.screen, options.title, options.print, options.commit,
                       options.destination});
    parser.addPositionalArgument(QStringLiteral("URL|FILE|-"),
                                 QStringLiteral("A link, a file (images are read by text "
                                                "recognition), or - for standard input."),
                                 QStringLiteral("[URL|FILE|-]..."));
}

}  // namespace

bool ShareCommand::readsClipboard() const {
    return std::any_of(inputs.begin(), inputs.end(), [](const ShareInput& input) {
        return input.kind == ShareInput::Kind::clipboard;
    });
}

bool ShareCommand::capturesScreen() const {
    return std::any_of(inputs.begin(), inputs.end(), [](const ShareInput& input) {
        return input.kind == ShareInput::Kind::screen;
    });
}

std::variant<ShareCommand, CommandLineError> parseShareCommandLine(const QStringList& arguments) {
    const Options options;
    QCommandLineParser parser;
    describe(parser, options);
    if (const auto complaint = cli::parse(parser, arguments)) {
        return CommandLineError{*complaint};
    }
    ShareCommand command;
    if (parser.isSet(options.help) || parser.isSet(options.version)) {
        command.mode =
            parser.isSet(options.help) ? ShareCommand::Mode::help : ShareCommand::Mode::version;
        return command;
    }
    if (parser.isSet(options.print) && parser.isSet(options.commit)) {
        return CommandLineError{QStringLiteral("--print and --commit exclude each other")};
    }
    if (parser.isSet(options.print)) {
        command.mode = ShareCommand::Mode::print;
    } else if (parser.isSet(options.commit)) {
        command.mode = ShareCommand::Mode::commit;
    }
    if (const QStringList titles = parser.values(options.title); !titles.isEmpty()) {
        if (titles.size() > 1) {
            return CommandLineError{QStringLiteral("--title given twice")};
        }
        command.title = titles.front();
    }
    if (parser.isSet(options.destination)) {
        if (command.mode != ShareCommand::Mode::commit) {
            return CommandLineError{QStringLiteral("--destination goes with --commit")};
        }
        const QString name = parser.value(options.destination);
        const auto destination = KavroExtensionPendingCapture::destinationFromRawValue(name);
        if (!destination) {
            return CommandLineError{
                QStringLiteral("unknown destination '%1': use %2").arg(name, destinationNames())};
        }
        command.destination = *destination;
    }

    // The parser keeps option values and positional arguments apart, but the inputs keep the
    // command line's order: walk the arguments once more, each option taking the next name the
    // parser found (and skipping a value given apart), each other argument the next positional.
    const QStringList names = parser.optionNames();
    const QStringList positionals = parser.positionalArguments();
    const QStringList texts = parser.values(options.text);
    qsizetype nextName = 0, nextPositional = 0, nextText = 0;
    bool optionsEnded = false;
    bool standardInputTaken = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool isOption =
            !optionsEnded && argument.size() > 1 && argument.startsWith(QLatin1Char('-'));
        if (!isOption) {
            auto input = positional(positionals.value(nextPositional++));
            if (auto* error = std::get_if<CommandLineError>(&input)) {
                return *error;
            }
            const ShareInput& shared = std::get<ShareInput>(input);
            if (shared.kind == ShareInput::Kind::standardInput) {
                if (standardInputTaken) {
                    return CommandLineError{
                        QStringLiteral("standard input (-) can be shared once")};
                }
                standardInputTaken = true;
            }
            command.inputs.push_back(shared);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // One option per argument (a word after one dash is one option too).
        const QString name = names.value(nextName++);
        if (options.takesValue(name) && !argument.contains(QLatin1Char('='))) {
            ++i;
        }
        if (name == options.text.names().constFirst()) {
            command.inputs.push_back({ShareInput::Kind::text, texts.value(nextText++)});
        } else if (name == options.clipboard.names().constFirst()) {
            command.inputs.push_back({ShareInput::Kind::clipboard, {}});
        } else if (name == options.screen.names().constFirst()) {
            if (command.capturesScreen()) {
                return CommandLineError{QStringLiteral("--screen given twice")};
            }
            command.inputs.push_back({ShareInput::Kind::screen, {}});
        }
    }
    return command;
}

QString shareUsage() {
    const Options options;
    QCommandLineParser parser;
    describe(parser, options);
    return cli::helpText(
        parser, QStringLiteral("kavro-share [options] [URL|FILE|-]..."),
        QStringLiteral("Share links, files, text and images with KAVRO. Inputs are shared in the "
                       "order given.\n\n"
                       "Destinations (--destination): %1.\n\n"
                       "Exit status: 0 completed, 1 cancelled or failed, 2 bad command line,\n"
                       "3 nothing to commit (--commit with an empty note), 4 the note could not "
                       "be stored,\n5 the note is queued but no application opened its ask "
                       "link.\n")
            .arg(destinationNames()));
}

}  // namespace kavro::share
