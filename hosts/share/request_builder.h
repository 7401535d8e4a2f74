#pragma once

#include "hosts/share/command_line.h"
#include "platform/appkit/extension_context.h"

#include <QIODevice>
#include <QMimeData>
#include <memory>
#include <vector>

namespace kavro::share {

// What the share host hands the extension: one extension item whose attachments are the
// command line's inputs in order, and whose attributed content text is the --title.
//
// A link becomes a public.url provider; a file whose content is an image becomes a provider of
// its image type with the file's URL as the item (so it is read by text recognition rather than
// shared as a link); any other file a public.file-url provider; --text and "-" public.plain-text
// providers (standard input is read when the extension asks for it, on the provider's thread).
// The clipboard is read when the request is built, on the main thread; it needs a
// QGuiApplication. A --screen input is the command's screenImage as a public.image provider
// (nothing while no region has been picked).
std::shared_ptr<appkit::ExtensionContext> buildShareRequest(const ShareCommand& command);

// The providers for what a clipboard (or drag) holds: the image if there is one, else its links
// (files typed as above), else its text. Nothing when it holds none of these.
std::vector<std::shared_ptr<appkit::ItemProvider>> providersForMimeData(const QMimeData& data);

// The provider for one local file.
std::shared_ptr<appkit::ItemProvider> providerForFile(const QString& absolutePath);

// Standard input larger than this is not shared: a note is not the place for it.
inline constexpr qint64 maxStandardInputBytes = 16LL * 1024 * 1024;

// Reads `device` to its end; nothing when it is larger than `limit`.
std::optional<QByteArray> readAllBounded(QIODevice& device, qint64 limit);

}  // namespace kavro::share
