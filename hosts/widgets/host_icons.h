#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace kavro::host {

// The host's own icon: the installed theme icon when there is one, else the built-in drawing.
QIcon appIcon();

// A system symbol (as the controls name them) drawn in `color`, for menus and buttons.
QIcon symbolIcon(const QString& systemName, const QColor& color);

}  // namespace kavro::host
