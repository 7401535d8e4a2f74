#pragma once

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace kavro {

// The text of `image` as one recognised-text block: "[OCR] " followed by the recognised lines,
// each trimmed, empty ones dropped, joined by line feeds; nothing when no line is left.
// Synchronous and slow; runs only on the background pool.
std::optional<QString> runTextRecognition(const QImage& image);

// Runs runTextRecognition on the global background pool and resumes the caller exactly once,
// on the main thread, with its result. The image is kept until the work has finished.
QCoro::Task<std::optional<QString>> recognizeText(QImage image);

}  // namespace kavro
