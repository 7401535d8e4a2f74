#pragma once

#include "platform/vision/recognize_text_request.h"

#include <QImage>
#include <QString>

#include <optional>
#include <vector>

// The process's one text engine: Tesseract's LSTM models, each loaded on first use and kept
// while it is among the last two used, used by one thread at a time.
namespace kavro::vision::detail {

struct EngineSettings {
    QStringList models;  // Tesseract model names in order of preference, e.g. "chi_sim"
    bool readEveryFittingModel = true;
    bool languageCorrection = true;
};

struct RecognizedLine {
    QRect boundingBox;
    std::vector<RecognizedText> readings;  // best first
};

// The text lines of `image` in reading order. Nothing, with `error` set, when the engine or a
// model does not load; an empty list when there is no text. The engine lives in a module of its
// own, loaded on the first call.
std::optional<std::vector<RecognizedLine>> recognizeLines(const QImage& image,
                                                          const EngineSettings& settings,
                                                          QString* error);

// The same, inside the engine module.
std::optional<std::vector<RecognizedLine>> recognizeLinesWithTesseract(
    const QImage& image, const EngineSettings& settings, QString* error);

}  // namespace kavro::vision::detail
