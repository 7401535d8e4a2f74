#pragma once

#include <QString>

namespace kavro::foundation {

// The running program's bundle identifier, which names its private key-value domain.
// Each host sets it once at start (dev.kavro.widgets, dev.kavro.share); when unset it is
// the build's bundle identifier prefix followed by "." and the executable's name.
QString mainBundleIdentifier();
void setMainBundleIdentifier(const QString& identifier);

}  // namespace kavro::foundation
