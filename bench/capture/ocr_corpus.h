#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// An evaluation corpus of pages that look like what people share: app screens, forms, chats,
// tables, slides and photographs of screens and paper, in Simplified and Traditional Chinese,
// English and both on one line. Every page is drawn with Qt in fonts from the Debian packages and
// knows the text it shows. Texts, positions, colours, faces and sizes come from a seeded random
// generator, so another seed gives another corpus of the same kinds.
namespace kavro::bench {

struct CorpusPage {
    QString category;  // fills, sizes, layouts, faces, scripts, symbols, photos, screens, icons
    QString name;      // unique within the corpus, usable as a file name
    QImage image;
    // Every piece of text on the page, one entry per drawn line or table cell.
    QStringList truth;
};

// Needs a QGuiApplication (fonts). Deterministic for a seed.
std::vector<CorpusPage> generateCorpus(std::uint32_t seed);

}  // namespace kavro::bench
