#pragma once

// kavro-widgets with no command: the widget host on the desktop.
namespace kavro::host {

// kavro-widgets [--place KIND:FAMILY[,KIND:FAMILY...]] [--gallery]
// Runs the host until the user quits it. Returns 0 on quit or when another host already runs
// (that one shows its gallery), 1 without a display, 2 for a bad command line.
int runDesktopHost(int argc, char** argv);

inline constexpr const char* desktopHostUsage =
    "[--place KIND:FAMILY,...] [--gallery]\n"
    "                                   (no command) show the widgets on the desktop; --place "
    "puts\n"
    "                                   widgets there unless placed already (e.g. "
    "tasks:medium)";

}  // namespace kavro::host
