#include "platform/vision/recognize_text_request.h"

#include <algorithm>

namespace kavro::vision {

RecognizedTextObservation::RecognizedTextObservation(QRect boundingBox,
                                                     std::vector<RecognizedText> candidates)
    : boundingBox_(boundingBox), candidates_(std::move(candidates)) {}

std::vector<RecognizedText> RecognizedTextObservation::topCandidates(
    std::size_t maxCandidateCount) const {
    const auto count = std::min(maxCandidateCount, candidates_.size());
    return {candidates_.begin(), candidates_.begin() + static_cast<std::ptrdiff_t>(count)};
}

QStringList RecognizeTextRequest::supportedRecognitionLanguages() {
    return {QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"), QStringLiteral("en-US")};
}

}  // namespace kavro::vision
