#pragma once

#include "platform/vision/recognize_text_request.h"

#include <QImage>
#include <QVariantMap>

#include <vector>

namespace kavro::vision {

// Runs recognition requests on one image. The handler keeps its own copy of the image, so the
// caller may drop theirs.
class ImageRequestHandler {
  public:
    explicit ImageRequestHandler(QImage image, QVariantMap options = {});

    // Performs the requests in order, on the calling thread; recognition in the whole process is
    // serialised, so a second thread waits for the first. Returns false and describes the
    // failure in `error` (when given) if a request could not run: a null image, no or an
    // unsupported language, or a language model that does not load. A request that ran holds
    // its observations, an empty list when the image shows no text.
    bool performRequests(const std::vector<RecognizeTextRequest*>& requests,
                         QString* error = nullptr);

  private:
    QImage image_;
    QVariantMap options_;
};

}  // namespace kavro::vision
