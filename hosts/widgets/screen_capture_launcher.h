#pragma once

#include <QString>

namespace kavro::host {

// The tray's "Capture screen text": the same as the share entry's desktop action, running
// `kavro-share --screen` as a program of its own.

// Where kavro-share is: beside this program when installed, the build tree's when run from
// there, else found on PATH. Empty when there is none.
QString shareProgram();

// Starts `kavro-share --screen` detached; false when it could not be started.
bool startScreenCapture();

}  // namespace kavro::host
