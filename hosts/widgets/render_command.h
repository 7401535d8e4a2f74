#pragma once

#include <QStringList>

namespace kavro::host {

// kavro-widgets render --kind KIND --family small|medium [--preview] [--scale S]
//                      --out FILE.png [--tree FILE.json]
// Renders one widget from the current timeline entry (or the gallery preview) without a
// display. Returns 0 when written, 1 when a file cannot be written, 2 for a bad command line.
int runRenderCommand(const QStringList& args);

}  // namespace kavro::host
