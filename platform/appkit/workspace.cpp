#include "platform/appkit/workspace.h"

#include <QDesktopServices>

namespace kavro::appkit {

Workspace& Workspace::shared() {
    static Workspace workspace;
    return workspace;
}

bool Workspace::openURL(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace kavro::appkit
