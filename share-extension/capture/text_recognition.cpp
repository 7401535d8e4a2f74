#include "share-extension/capture/text_recognition.h"

#include "platform/foundation/trimming.h"
#include "platform/vision/image_request_handler.h"

#include <QStringList>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace kavro {

std::optional<QString> runTextRecognition(const QImage& image) {
    vision::RecognizeTextRequest request;
    request.setRecognitionLevel(vision::RequestTextRecognitionLevel::accurate);
    request.setUsesLanguageCorrection(true);
    request.setRecognitionLanguages(
        {QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"), QStringLiteral("en-US")});

    vision::ImageRequestHandler handler(image, {});
    // A failed run is not reported: whatever results the request holds are used.
    handler.performRequests({&request});

    QStringList lines;
    if (const auto& observations = request.results()) {
        for (const auto& observation : *observations) {
            const auto candidates = observation.topCandidates(1);
            if (candidates.empty()) {
                continue;
            }
            QString line = foundation::trimmed(candidates.front().string);
            if (!line.isEmpty()) {
                lines << std::move(line);
            }
        }
    }
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("[OCR] ") + lines.join(QLatin1Char('\n'));
}

QCoro::Task<std::optional<QString>> recognizeText(QImage image) {
    // Built outside the co_await expression: GCC 12 destroys a capturing lambda that is a
    // temporary of that expression twice.
    QFuture<std::optional<QString>> recognition =
        QtConcurrent::run(QThreadPool::globalInstance(),
                          [image = std::move(image)] { return runTextRecognition(image); });
    // The future's watcher lives on the calling (main) thread, so the coroutine resumes there,
    // once, when the pool has finished.
    co_return co_await recognition;
}

}  // namespace kavro
