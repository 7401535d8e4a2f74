#pragma once

#include <QString>

// The optional entry that starts the widget host when the user logs in.
namespace kavro::host {

// "$XDG_CONFIG_HOME/autostart/<bundleIdentifierPrefix>.widgets.desktop".
QString autostartEntryPath();

// True when the entry is there and not switched off (Hidden=true, or
// X-GNOME-Autostart-enabled=false, as desktops write when the user turns it off).
bool isAutostartEnabled();

// Writes the entry, starting `executable` with no arguments, or removes it. False when the
// file could not be written or removed.
bool setAutostartEnabled(bool enabled, const QString& executable);

// The entry's text.
QString autostartEntry(const QString& executable);

// One argument of a desktop entry's Exec key, quoted where the key's rules need it.
QString quotedExecArgument(const QString& argument);

}  // namespace kavro::host
