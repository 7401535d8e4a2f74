#include "hosts/share/share_log.h"

namespace kavro::share {

// Fatal as the threshold: no message of this category is shown by default.
Q_LOGGING_CATEGORY(shareLog, "kavro.share", QtFatalMsg)

}  // namespace kavro::share
