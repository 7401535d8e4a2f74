#pragma once

#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace kavro::share {

// What the desktop's screenshot portal answered.
struct PortalScreenshot {
    enum class Outcome {
        taken,        // `uri` is the picture the user took
        cancelled,    // the user closed the portal's dialog
        failed,       // the portal answered, but took no picture
        unavailable,  // no portal answered the call (no bus, no service, no Screenshot interface)
    };
    Outcome outcome = Outcome::unavailable;
    QUrl uri;
    QString detail;  // failed and unavailable: why, in one line
};

inline constexpr const char* portalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* portalScreenshotInterface = "org.freedesktop.portal.Screenshot";
inline constexpr const char* portalRequestInterface = "org.freedesktop.portal.Request";

// The Request object path a portal gives a call made from `bus` with `handleToken`: the
// caller's unique name without its ':' and with '.' as '_', then the token.
QString portalRequestPath(const QDBusConnection& bus, const QString& handleToken);

// Asks the portal on `bus` for an interactive screenshot (the desktop's own region picker) and
// waits, without blocking the event loop, for the user to take or dismiss it. Only the portal's
// owner is listened to; if the portal leaves the bus while the dialog is up, the result is
// `failed`. Main thread.
QCoro::Task<PortalScreenshot> takePortalScreenshot(QDBusConnection bus);

}  // namespace kavro::share
