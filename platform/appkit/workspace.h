#pragma once

#include <QUrl>

namespace kavro::appkit {

// Opens links with the desktop's handler for their scheme (the host app registers kavro://).
class Workspace {
public:
    static Workspace& shared();

    // Hands `url` to the desktop's URL handler (xdg-open, never a shell). False when no
    // handler took it. Handlers a program registered with QDesktopServices::setUrlHandler for
    // the scheme come first.
    bool openURL(const QUrl& url);

private:
    Workspace() = default;
};

}  // namespace kavro::appkit
