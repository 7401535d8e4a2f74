#pragma once

#include "hosts/share/command_line.h"

namespace kavro::share {

// --print: runs the extraction on the request built from `command` and prints the note, then
// "sources: N" and "ocr lines: N". Queues nothing. Needs a running Qt application object.
int runPrint(const ShareCommand& command);

}  // namespace kavro::share
