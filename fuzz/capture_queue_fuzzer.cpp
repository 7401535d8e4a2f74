// Any bytes under the capture queue key decode all-or-nothing, never crash.
#include "share-extension/capture/pending_capture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto queue = kavro::decodePendingCaptures(bytes);
    (void)queue;
    return 0;
}
