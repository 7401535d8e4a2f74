#pragma once

#include "hosts/share/command_line.h"

namespace kavro::share {

// The default mode: shows the share extension's composer in a window for the request built
// from `command`, and returns when the request ends: 0 completed, 1 cancelled (the error's
// domain and code printed). Closing the window cancels. Needs a running QApplication.
int runWindow(const ShareCommand& command);

// The window mode as a whole process: starts the application and runs runWindow(). The
// start-up benchmark runs exactly this.
int runWindowProcess(int& argc, char** argv, const ShareCommand& command);

// --commit: runs the same view controller without showing it, waits for the extraction, picks
// `command.destination` and commits as the commit button would. 0 once the request completed;
// nothingToCommitStatus (with a one-line message) when the note is blank; notStoredStatus (with
// the reason) when the note reached neither the shared nor the private store; linkNotOpenedStatus
// when the note is queued but no application took its ask link. Needs a running
// QApplication (the offscreen platform will do).
int runCommit(const ShareCommand& command);

inline constexpr int nothingToCommitStatus = 3;
inline constexpr int notStoredStatus = 4;
inline constexpr int linkNotOpenedStatus = 5;

}  // namespace kavro::share
