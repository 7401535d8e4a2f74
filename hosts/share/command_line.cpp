#include "hosts/share/command_line.h"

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
    const QUrl url(argument, QUrl::StrictMode);
    if (looksLikeURL(url) && !url.isLocalFile()) {
        return ShareInput{ShareInput::Kind::url, argument};
    }
    const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
    // A relative path is under the working directory, also when it starts with ':', which
    // QFileInfo alone would take for one of Qt's embedded resources.
    const QFileInfo file(path.startsWith(QLatin1Char('/'))
                             ? path
                             : QDir::currentPath() + QLatin1Char('/') + path);
    if (!file.exists()) {
        return CommandLineError{QStringLiteral("no such file, and not a URL: %1").arg(argument)};
    }
    // Clean, so that "//" (the root, which QFileInfo leaves as it is) becomes a link to "/".
    return ShareInput{ShareInput::Kind::file, QDir::cleanPath(file.absoluteFilePath())};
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
    ShareCommand command;
    bool optionsEnded = false;
    bool standardInputTaken = false;
    bool destinationGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size()) {
                return std::nullopt;
            }
            return arguments[++i];
        };
        if (!optionsEnded && argument.startsWith(QLatin1String("--"))) {
            if (argument == QLatin1String("--")) {
                optionsEnded = true;
            } else if (argument == QLatin1String("--help")) {
                command.mode = ShareCommand::Mode::help;
            } else if (argument == QLatin1String("--print") ||
                       argument == QLatin1String("--commit")) {
                const auto mode = argument == QLatin1String("--print")
                                      ? ShareCommand::Mode::print
                                      : ShareCommand::Mode::commit;
                if (command.mode != ShareCommand::Mode::window && command.mode != mode &&
                    command.mode != ShareCommand::Mode::help) {
                    return CommandLineError{
                        QStringLiteral("--print and --commit exclude each other")};
                }
                if (command.mode != ShareCommand::Mode::help) {
                    command.mode = mode;
                }
            } else if (argument == QLatin1String("--destination")) {
                const auto name = value();
                if (!name) {
                    return CommandLineError{
                        QStringLiteral("--destination needs inbox, memory or ask")};
                }
                const auto destination =
                    KavroExtensionPendingCapture::destinationFromRawValue(*name);
                if (!destination) {
                    return CommandLineError{
                        QStringLiteral("unknown destination %1: use inbox, memory or ask")
                            .arg(*name)};
                }
                command.destination = *destination;
                destinationGiven = true;
            } else if (argument == QLatin1String("--clipboard")) {
                command.inputs.push_back({ShareInput::Kind::clipboard, {}});
            } else if (argument == QLatin1String("--screen")) {
                if (command.capturesScreen()) {
                    return CommandLineError{QStringLiteral("--screen given twice")};
                }
                command.inputs.push_back({ShareInput::Kind::screen, {}});
            } else if (argument == QLatin1String("--text")) {
                const auto text = value();
                if (!text) {
                    return CommandLineError{QStringLiteral("--text needs a text")};
                }
                command.inputs.push_back({ShareInput::Kind::text, *text});
            } else if (argument == QLatin1String("--title")) {
                const auto title = value();
                if (!title) {
                    return CommandLineError{QStringLiteral("--title needs a text")};
                }
                if (command.title) {
                    return CommandLineError{QStringLiteral("--title given twice")};
                }
                command.title = *title;
            } else {
                return CommandLineError{QStringLiteral("unknown option %1").arg(argument)};
            }
            continue;
        }
        if (!optionsEnded && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            return CommandLineError{QStringLiteral("unknown option %1").arg(argument)};
        }
        auto input = positional(argument);
        if (auto* error = std::get_if<CommandLineError>(&input)) {
            return *error;
        }
        const ShareInput& shared = std::get<ShareInput>(input);
        if (shared.kind == ShareInput::Kind::standardInput) {
            if (standardInputTaken) {
                return CommandLineError{QStringLiteral("standard input (-) can be shared once")};
            }
            standardInputTaken = true;
        }
        command.inputs.push_back(shared);
    }
    if (destinationGiven && command.mode != ShareCommand::Mode::commit &&
        command.mode != ShareCommand::Mode::help) {
        return CommandLineError{QStringLiteral("--destination goes with --commit")};
    }
    return command;
}

QString shareUsage() {
    return QStringLiteral(
        "Usage: kavro-share [OPTIONS] [URL|FILE|-]...\n"
        "Share links, files, text and images with KAVRO.\n"
        "\n"
        "  URL            a link to share\n"
        "  FILE           a file to share; images are read by text recognition\n"
        "  -              share the text read from standard input\n"
        "  --text T       share the text T\n"
        "  --clipboard    share what the clipboard holds (an image, links or text)\n"
        "  --screen       pick a region of the screen and share it; its text is recognised\n"
        "  --title T      the title the shared item comes with\n"
        "  --print        print the note and its counters instead of showing the composer;\n"
        "                 nothing is queued\n"
        "  --commit       commit the note without showing the composer, once extracted\n"
        "  --destination D  with --commit: inbox (default), memory or ask\n"
        "  --help         show this help\n"
        "\n"
        "Exit status: 0 completed, 1 cancelled or failed, 2 bad command line,\n"
        "3 nothing to commit (--commit with an empty note), 4 the note could not be stored.\n");
}

}  // namespace kavro::share
