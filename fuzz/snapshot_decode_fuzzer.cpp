// Any bytes under the snapshot key must decode or be refused, never crash; what decodes must
// survive a round trip.
#include "shared/snapshot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString problem;
    const auto snapshot = kavro::decode(bytes, &problem);
    if (!snapshot) {
        return 0;
    }
    const auto encoded = kavro::encode(*snapshot);
    if (!encoded) {
        return 0;
    }
    auto again = kavro::decode(*encoded);
    if (!again) {
        std::abort();
    }
    // Writing drops sub-second parts; everything else must come back equal.
    auto expected = *snapshot;
    expected.updatedAt = expected.updatedAt.addMSecs(-expected.updatedAt.time().msec());
    if (!(*again == expected)) {
        std::abort();
    }
    return 0;
}
