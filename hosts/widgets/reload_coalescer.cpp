#include "hosts/widgets/reload_coalescer.h"

#include <algorithm>

namespace kavro::host {

ReloadCoalescer::ReloadCoalescer(std::chrono::milliseconds quiet, std::chrono::milliseconds longest,
                                 QObject* parent)
    : QObject(parent), quiet_(quiet), longest_(std::max(longest, quiet)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ReloadCoalescer::onTimeout);
}

void ReloadCoalescer::request() {
    if (!timer_.isActive()) sinceFirst_.start();
    const auto waited = std::chrono::milliseconds(sinceFirst_.elapsed());
    timer_.start(std::clamp(longest_ - waited, std::chrono::milliseconds(0), quiet_));
}

void ReloadCoalescer::cancel() {
    timer_.stop();
}

void ReloadCoalescer::onTimeout() {
    emit fire();
}

}  // namespace kavro::host
