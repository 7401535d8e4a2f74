#include "hosts/widgets/desktop_hints.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

namespace kavro::host {
namespace {

xcb_connection_t* x11Connection() {
    auto* app = qGuiApp;
    if (app == nullptr) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The X screen number of $DISPLAY (":0.1" is screen 1).
int displayScreen() {
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.lastIndexOf('.');
    const qsizetype colon = display.lastIndexOf(':');
    if (dot <= colon) return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok ? screen : 0;
}

}  // namespace

bool onX11() {
    return x11Connection() != nullptr;
}

void applyDesktopWidgetHints(QWidget* window) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) return;
    const auto id = static_cast<xcb_window_t>(window->winId());

    const uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    const xcb_atom_t states[] = {
        atom(connection, "_NET_WM_STATE_STICKY"),
        atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
        atom(connection, "_NET_WM_STATE_SKIP_PAGER"),
        atom(connection, "_NET_WM_STATE_BELOW"),
    };
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, std::size(states), states);
    xcb_flush(connection);
}

// True when some client owns the selection `prefix` followed by the screen number (managers
// announce themselves that way: a compositor, a system tray).
bool screenSelectionOwned(xcb_connection_t* connection, const QByteArray& prefix) {
    const QByteArray name = prefix + QByteArray::number(displayScreen());
    const xcb_get_selection_owner_cookie_t cookie =
        xcb_get_selection_owner(connection, atom(connection, name.constData()));
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(connection, cookie, nullptr), &std::free);
    return reply && reply->owner != XCB_WINDOW_NONE;
}

bool windowsAreComposited() {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) return true;
    return screenSelectionOwned(connection, "_NET_WM_CM_S");
}

bool hasXEmbedTray() {
    xcb_connection_t* connection = x11Connection();
    return connection != nullptr && screenSelectionOwned(connection, "_NET_SYSTEM_TRAY_S");
}

}  // namespace kavro::host
