#include "platform/vision/image_request_handler.h"

#include "platform/vision/tesseract_engine.h"

namespace kavro::vision {
namespace {

std::optional<QString> modelFor(const QString& language) {
    if (language == QLatin1String("zh-Hans")) {
        return QStringLiteral("chi_sim");
    }
    if (language == QLatin1String("zh-Hant")) {
        return QStringLiteral("chi_tra");
    }
    if (language == QLatin1String("en-US") || language == QLatin1String("en")) {
        return QStringLiteral("eng");
    }
    return std::nullopt;
}

bool fail(QString* error, QString message) {
    if (error) {
        *error = std::move(message);
    }
    return false;
}

}  // namespace

ImageRequestHandler::ImageRequestHandler(QImage image, QVariantMap options)
    : image_(std::move(image)), options_(std::move(options)) {}

bool ImageRequestHandler::performRequests(const std::vector<RecognizeTextRequest*>& requests,
                                          QString* error) {
    for (RecognizeTextRequest* request : requests) {
        request->results_.reset();
    }
    if (image_.isNull()) {
        return fail(error, QStringLiteral("the image is empty"));
    }
    for (RecognizeTextRequest* request : requests) {
        detail::EngineSettings settings;
        settings.readEveryFittingModel =
            request->recognitionLevel() == RequestTextRecognitionLevel::accurate;
        settings.languageCorrection = request->usesLanguageCorrection();
        for (const QString& language : request->recognitionLanguages()) {
            const auto model = modelFor(language);
            if (!model) {
                return fail(
                    error, QStringLiteral("unsupported recognition language \"%1\"").arg(language));
            }
            if (!settings.models.contains(*model)) {
                settings.models << *model;
            }
        }
        if (settings.models.isEmpty()) {
            return fail(error, QStringLiteral("no recognition language"));
        }
        auto lines = detail::recognizeLines(image_, settings, error);
        if (!lines) {
            return false;
        }
        std::vector<RecognizedTextObservation> observations;
        observations.reserve(lines->size());
        for (auto& line : *lines) {
            observations.emplace_back(line.boundingBox, std::move(line.readings));
        }
        request->results_ = std::move(observations);
    }
    return true;
}

}  // namespace kavro::vision
