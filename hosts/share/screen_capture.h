#pragma once

#include "hosts/share/command_line.h"
#include "hosts/share/region_picker.h"
#include "hosts/share/screen_portal.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <variant>
#include <vector>

namespace kavro::share {

// Where --screen gets its picture. Empty members mean the product's own: the screenshot portal
// on the session bus, and on X11 our picker over freezeScreens().
struct ScreenSources {
    std::function<QCoro::Task<PortalScreenshot>()> portal;
    std::function<std::vector<FrozenScreen>()> freeze;
};

struct ScreenCaptureCancelled {};
struct ScreenCaptureFailed {
    QString message;  // one line, without the program name
};

// `command` with its --screen input resolved: a portal's picture becomes a file input (the file
// stays where the portal put it), our picker's becomes the command's screenImage.
using ScreenCapture = std::variant<ShareCommand, ScreenCaptureCancelled, ScreenCaptureFailed>;

// Lets the user pick a region: through the portal when one answers; on X11 without a portal
// (or when the portal failed) through our picker, which shows `hint`. Main thread, in a
// running QApplication.
QCoro::Task<ScreenCapture> captureScreen(ShareCommand command, ScreenSources sources, QString hint);

// The hint the picker shows, in the language of the stored snapshot.
QString pickerHint();

// --screen in a running QApplication: the capture, then the command's mode on the picture.
// Cancelling exits 1 with the cancellation printed, as the composer's cancel does; a capture
// that cannot be made exits 1 with a one-line error. Nothing is queued in either case.
int runScreenShare(const ShareCommand& command, ScreenSources sources = {});

// The process for --screen: chooses the platform (offscreen without a display when nothing is
// to be shown), makes the application and runs runScreenShare().
int runScreenShareProcess(int& argc, char** argv, const ShareCommand& command);

}  // namespace kavro::share
