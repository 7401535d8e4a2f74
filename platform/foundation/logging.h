#pragma once

#include <QLoggingCategory>

namespace kavro {

// Where failures are logged. Every category is off unless QT_LOGGING_RULES turns it on (for
// example QT_LOGGING_RULES="kavro.*=true"): the extensions log nothing by default. Messages
// never hold a note's text or a task's title.
Q_DECLARE_LOGGING_CATEGORY(storeLog)    // kavro.store
Q_DECLARE_LOGGING_CATEGORY(widgetsLog)  // kavro.widgets
Q_DECLARE_LOGGING_CATEGORY(shareLog)    // kavro.share
Q_DECLARE_LOGGING_CATEGORY(ocrLog)      // kavro.ocr

}  // namespace kavro
