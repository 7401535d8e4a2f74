#pragma once

#include "platform/widgetkit/widget_family.h"

#include <QProcessEnvironment>
#include <QString>

// The host's own texts (gallery, menus, tray, the autostart switch), in the language the
// widgets speak, so that one screen never mixes two.
namespace kavro::host {

// The desktop's language from the locale variables, in the order the C library reads them
// (LANGUAGE, whose first entry counts, then LC_ALL, LC_MESSAGES and LANG): Chinese when it
// names a Chinese locale, else English ("C" and no locale at all included).
bool desktopLocaleIsEnglish(const QProcessEnvironment& environment);

// The widgets' language: the stored snapshot's `isEnglish`; with no usable snapshot stored,
// the desktop's language.
bool hostIsEnglish(
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

struct HostTexts {
    QString appName;
    QString widgetsHeading;
    QString widgetsHint;
    QString controlsHeading;
    QString controlsHint;
    QString autostart;
    QString small;
    QString medium;
    QString addSmall;
    QString addMedium;
    QString removeWidget;
    QString widgetGallery;
    QString quit;
    QString captureScreenText;
    QString shareNotStarted;

    // The family's name ("Small") and its place button's text ("Add small").
    QString familyTitle(widgetkit::WidgetFamily family) const;
    QString addFamily(widgetkit::WidgetFamily family) const;
};

HostTexts hostTexts(bool english);

}  // namespace kavro::host
