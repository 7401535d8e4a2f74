// Any bytes under the capture queue key decode all-or-nothing, never crash; a queue that
// decodes is written back to bytes that decode to the same queue.
#include "fuzz/fuzz_check.h"
#include "share-extension/capture/pending_capture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kavro::fuzz::check;
    const auto queue = kavro::decodePendingCaptures(kavro::fuzz::bytesOf(data, size));
    if (queue.empty()) {
        return 0;
    }
    const auto encoded = kavro::encodePendingCaptures(queue);
    check(encoded.has_value(), "a decoded queue encodes");
    check(kavro::decodePendingCaptures(*encoded) == queue, "a queue survives a round trip",
          QString::fromUtf8(*encoded));
    return 0;
}
