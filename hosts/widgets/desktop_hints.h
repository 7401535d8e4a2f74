#pragma once

class QWidget;

// What the window manager is told about placed widgets beyond Qt's own window flags.
namespace kavro::host {

// Asks the window manager to show `window` on every workspace and to leave it out of taskbars
// and pagers (_NET_WM_DESKTOP "all", _NET_WM_STATE sticky, skip taskbar, skip pager). Call it
// before the window is shown: Qt keeps these states when it maps the window. Does nothing off
// X11.
void applyDesktopWidgetHints(QWidget* window);

// True when an X11 compositing manager runs, so translucent windows really are translucent;
// also true off X11, where the display server composites.
bool windowsAreComposited();

// True when an X11 system tray of the older kind (XEmbed) runs on the screen.
bool hasXEmbedTray();

// True on the X11 platform.
bool onX11();

}  // namespace kavro::host
