#pragma once

#include "share-extension/capture/pending_capture.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace kavro::share {

// One thing to share, in command-line order.
struct ShareInput {
    enum class Kind {
        url,            // a link (any scheme but file:)
        file,           // an existing local path, absolute
        text,           // --text T
        standardInput,  // "-"
        clipboard,      // --clipboard
        screen,         // --screen: a region of the screen the user picks
    };
    Kind kind;
    QString value;  // the URL, path or text; empty for standard input and the clipboard

    friend bool operator==(const ShareInput&, const ShareInput&) = default;
};

struct ShareCommand {
    enum class Mode {
        window,   // show the composer (the default)
        print,    // --print: extract, print the note and counters, queue nothing
        commit,   // --commit: extract and commit to `destination` without showing the composer
        help,     // -h, --help
        version,  // --version
    };
    Mode mode = Mode::window;
    std::vector<ShareInput> inputs;
    std::optional<QString> title;  // --title T: the item's attributed content text
    // --destination D (only with --commit): where the committed note goes.
    KavroExtensionPendingCapture::Destination destination =
        KavroExtensionPendingCapture::Destination::inbox;

    // The region --screen picked, once the picker has answered (a portal's screenshot
    // replaces the screen input by its file instead).
    QImage screenImage;

    bool readsClipboard() const;
    bool capturesScreen() const;
};

struct CommandLineError {
    QString message;  // one line, without the program name
};

// `arguments` without the program name. Positional arguments are "-", an existing file or
// directory (a path or a file: URL), or a URL with a scheme; a path that exists is a file even
// when it reads like a URL ("shot:1.png"). Relative paths resolve against the working
// directory. Inputs keep their command-line order, options and positional arguments mixed.
std::variant<ShareCommand, CommandLineError> parseShareCommandLine(const QStringList& arguments);

// The --help text: options, destinations and exit statuses.
QString shareUsage();

}  // namespace kavro::share
