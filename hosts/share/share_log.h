#pragma once

#include <QLoggingCategory>

namespace kavro::share {

// The share host's failures. Silent unless QT_LOGGING_RULES turns it on
// (e.g. "kavro.share.debug=true").
Q_DECLARE_LOGGING_CATEGORY(shareLog)

}  // namespace kavro::share
