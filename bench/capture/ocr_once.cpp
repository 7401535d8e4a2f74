// Recognises the text of one image file as the share extension does, in a fresh process: what a
// first share of a screenshot costs, model loading included. Prints the recognised-text block.
// The benchmark runs it next to the Tesseract command line.

#include "share-extension/capture/text_recognition.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ocr_once IMAGE\n");
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "ocr_once: %s is not an image\n", argv[1]);
        return 1;
    }
    if (const auto block = kavro::runTextRecognition(image)) {
        std::printf("%s\n", block->toUtf8().constData());
    }
    return 0;
}
