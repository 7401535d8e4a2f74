#pragma once

#include <QString>
#include <optional>

namespace kavro::appintents {

// The installed desktop entry file for `desktopId` (e.g. "dev.kavro.desktop"), searched in
// $XDG_DATA_HOME/applications then each of $XDG_DATA_DIRS/applications.
std::optional<QString> findDesktopEntry(const QString& desktopId);

// Launches an application through its desktop entry, never through a shell: by D-Bus
// activation when the entry is DBusActivatable, otherwise by the desktop's launcher
// (`gio launch`). False when the entry is not installed or the launch could not start.
bool launchDesktopEntry(const QString& desktopId);

}  // namespace kavro::appintents
