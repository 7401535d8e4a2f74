// Writes the evaluation corpus to a folder, to look at: for every page NAME.png and
// NAME.truth.txt (the text it shows, one piece a line).
//   ocr_corpus_pages OUTDIR [SEED]

#include "bench/capture/ocr_corpus.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: ocr_corpus_pages OUTDIR [SEED]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    const uint seed = argc == 3 ? QString::fromLocal8Bit(argv[2]).toUInt(&ok) : 14;
    if (!ok || !QDir().mkpath(dir)) {
        std::fprintf(stderr, "ocr_corpus_pages: bad seed or folder\n");
        return 2;
    }
    for (const auto& page : kavro::bench::generateCorpus(seed)) {
        page.image.save(dir + QLatin1Char('/') + page.name + QStringLiteral(".png"));
        QFile truth(dir + QLatin1Char('/') + page.name + QStringLiteral(".truth.txt"));
        if (truth.open(QIODevice::WriteOnly)) {
            truth.write(page.truth.join(QLatin1Char('\n')).toUtf8() + '\n');
        }
    }
    return 0;
}
