#pragma once

#include <QString>

namespace kavro::widgetkit {

// A button control: a label of text and a system symbol that runs one app intent.
struct ControlButton {
    QString label;
    QString systemImage;
    QString intentTypeName;
};

// A control without a value provider, as offered in control surfaces (the tray menu, launcher
// actions and shortcuts on our desktop).
struct StaticControlConfiguration {
    QString kind;
    QString displayName;
    QString description;
    ControlButton button;
};

}  // namespace kavro::widgetkit
