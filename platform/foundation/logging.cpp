#include "platform/foundation/logging.h"

namespace kavro {

// Enabled from QtFatalMsg up: nothing below fatal shows until a rule asks for it.
Q_LOGGING_CATEGORY(storeLog, "kavro.store", QtFatalMsg)
Q_LOGGING_CATEGORY(widgetsLog, "kavro.widgets", QtFatalMsg)
Q_LOGGING_CATEGORY(shareLog, "kavro.share", QtFatalMsg)
Q_LOGGING_CATEGORY(ocrLog, "kavro.ocr", QtFatalMsg)

}  // namespace kavro
