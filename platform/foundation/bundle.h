#pragma once

#include <QString>

namespace kavro::foundation {

// The running program's bundle identifier, which names its private key-value domain.
// Each host sets it once at start (dev.kavro.widgets, dev.kavro.share); when unset it is
// the build's bundle identifier prefix followed by "." and the executable's name.
QString mainBundleIdentifier();
void setMainBundleIdentifier(const QString& identifier);

// The program's own files are found from where the running executable is, never from where it
// was built: an installed program looks beside itself (<prefix>/bin → <prefix>/lib/kavro), a
// program run from the build tree in the tree's layout.

// The running executable's directory, links resolved; empty when it cannot be told.
QString executableDirectory();

// `relative` (a path from the build tree's top, e.g. "hosts/share/kavro-share") in the build
// tree that holds the running executable: the nearest of its ancestors with a CMakeCache.txt.
// Empty when the executable is not in a build tree or the file is not there.
QString buildTreeFile(const QString& relative);

}  // namespace kavro::foundation
