#pragma once

#include "hosts/cli.h"
#include "hosts/widgets/placement.h"

#include <vector>

// kavro-widgets with no command: the widget host on the desktop.
namespace kavro::host {

struct DesktopHostOptions {
    std::vector<PlacementRequest> place;  // --place: widgets to put up unless placed already
    bool gallery = false;                 // --gallery: show the gallery at start
};

// Runs the host until the user quits it. Returns 0 on quit or when another host already runs
// (that one shows its gallery), 1 without a display.
int runDesktopHost(const DesktopHostOptions& options, cli::QtArguments& qt);

}  // namespace kavro::host
