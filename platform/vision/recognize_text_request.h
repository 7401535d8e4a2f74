#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

namespace kavro::vision {

// One reading of a line of text, with the engine's confidence in it (0 to 1).
struct RecognizedText {
    QString string;
    float confidence = 0;
};

// A line of text found in the image. Observations come in the order the recogniser reads the
// page: blocks top to bottom, lines within a block top to bottom.
class RecognizedTextObservation {
  public:
    RecognizedTextObservation(QRect boundingBox, std::vector<RecognizedText> candidates);

    // At most `maxCandidateCount` readings, best first; possibly empty.
    std::vector<RecognizedText> topCandidates(std::size_t maxCandidateCount) const;

    // Where the line stands, in pixels of the image given to the request handler.
    QRect boundingBox() const { return boundingBox_; }

  private:
    QRect boundingBox_;
    std::vector<RecognizedText> candidates_;
};

enum class RequestTextRecognitionLevel {
    accurate = 0,  // every line read by each fitting language model, the best reading first
    fast = 1,      // one reading per line, by the first language only
};

// What to recognise and how. Hand it to ImageRequestHandler::performRequests; afterwards
// results() holds the observations.
class RecognizeTextRequest {
  public:
    void setRecognitionLevel(RequestTextRecognitionLevel level) { level_ = level; }
    RequestTextRecognitionLevel recognitionLevel() const { return level_; }

    // With language correction on, the language models' word lists steer the readings.
    void setUsesLanguageCorrection(bool on) { usesLanguageCorrection_ = on; }
    bool usesLanguageCorrection() const { return usesLanguageCorrection_; }

    // BCP 47 tags in order of preference, from supportedRecognitionLanguages().
    void setRecognitionLanguages(QStringList languages) { languages_ = std::move(languages); }
    const QStringList& recognitionLanguages() const { return languages_; }

    // Empty until the request has been performed successfully.
    const std::optional<std::vector<RecognizedTextObservation>>& results() const {
        return results_;
    }

    // "zh-Hans", "zh-Hant" and "en-US" (with "en" accepted for the last).
    static QStringList supportedRecognitionLanguages();

  private:
    friend class ImageRequestHandler;

    RequestTextRecognitionLevel level_ = RequestTextRecognitionLevel::accurate;
    bool usesLanguageCorrection_ = true;
    QStringList languages_ = {QStringLiteral("en-US")};
    std::optional<std::vector<RecognizedTextObservation>> results_;
};

}  // namespace kavro::vision
