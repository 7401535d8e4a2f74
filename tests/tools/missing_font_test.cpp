// A desktop without the symbol font: the widgets draw nothing where symbols go (another font
// would spell out the ligatures' letters) and say once, in their log, which font is missing.
#include "tests/support/programs.h"
#include "tests/support/store_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString binary(const char* relative) {
    return qEnvironmentVariable("KAVRO_BINARY_DIR") + '/' + QLatin1String(relative);
}

// Frames are added parent first and children in order. Two renders with the same layout therefore
// give lists in which index i is the same symbol.
void symbolFrames(const QJsonObject& node, std::vector<QRectF>& frames) {
    if (node["kind"].toString() == "symbol") {
        const QJsonObject f = node["frame"].toObject();
        frames.emplace_back(f["x"].toDouble(), f["y"].toDouble(), f["width"].toDouble(),
                            f["height"].toDouble());
    }
    for (const auto& child : node["children"].toArray()) {
        symbolFrames(child.toObject(), frames);
    }
}

// The largest difference of any channel between a pixel inside `area` and its first pixel:
// near 0 where only a background (or a gentle gradient) lies, large where a glyph was drawn.
int spread(const QImage& image, const QRect& area) {
    // The first pixel stands for the background, so the area must not be empty and must lie within
    // the image.
    const QColor first = image.pixelColor(area.topLeft());
    int widest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Channels are compared singly, not summed. Against a first pixel of (250, 250, 250),
            // a pixel of (40, 240, 250) gives 210.
            widest =
                std::max({widest, std::abs(c.red() - first.red()),
                          std::abs(c.green() - first.green()), std::abs(c.blue() - first.blue())});
        }
    }
    return widest;
}

struct Render {
    QImage image;
    std::vector<QRectF> symbols;
    QByteArray err;
};

// Both renders use the same two file names. That works because the image and the frames are loaded
// before returning, so the next call can overwrite the files.
Render render(const QTemporaryDir& dir, const QProcessEnvironment& environment) {
    const kavro::test::ProgramResult run =
        kavro::test::runProgram(binary("hosts/widgets/kavro-widgets"),
                                {"render", "--kind", "tasks", "--family", "medium", "--scale", "2",
                                 "--out", dir.filePath("w.png"), "--tree", dir.filePath("w.json")},
                                {.environment = environment});
    EXPECT_EQ(run.status, 0);
    Render result{QImage(dir.filePath("w.png")), {}, run.err};
    QFile tree(dir.filePath("w.json"));
    EXPECT_TRUE(tree.open(QIODevice::ReadOnly));
    symbolFrames(QJsonDocument::fromJson(tree.readAll()).object()["root"].toObject(),
                 result.symbols);
    return result;
}

}  // namespace

TEST(MissingSymbolFont, NothingIsDrawnForSymbolsAndTheFontIsNamedOnce) {
    kavro::test::TemporaryStore store;
    store.provision();
    QFile example(qEnvironmentVariable("KAVRO_SOURCE_DIR") + "/examples/snapshot.json");
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    const kavro::test::ProgramResult publish =
        kavro::test::runProgram(binary("tools/kavro-store/kavro-store"), {"publish", "-"},
                                {.input = example.readAll(),
                                 .environment = QProcessEnvironment::systemEnvironment(),
                                 .timeoutMs = 30000});
    ASSERT_NE(publish.status, -1);

    QTemporaryDir dir;
    // The system's font configuration with the symbol font left out.
    QFile config(dir.filePath("fonts.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // The XML declaration must be the very first thing in the file, so no line break may follow
    // the opening of the raw string. The system's configuration is included first, which leaves
    // the other fonts available.
    config.write(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont><pattern>
    <patelt name="family"><string>Material Icons</string></patelt>
  </pattern></rejectfont></selectfont>
</fontconfig>
)");
    config.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The programs' log categories are switched on so that the message about the font reaches
    // standard error, where the counts at the end look for it.
    environment.insert("QT_LOGGING_RULES", "kavro.*=true");

    // This render has to come before FONTCONFIG_FILE is set. The two then differ in the font
    // alone, and the first serves as the control.
    const Render installed = render(dir, environment);
    environment.insert("FONTCONFIG_FILE", config.fileName());
    const Render missing = render(dir, environment);

    // Without any symbols the loop below would check nothing and the drawing test would pass
    // empty.
    ASSERT_FALSE(missing.symbols.empty());
    ASSERT_EQ(missing.symbols.size(), installed.symbols.size());
    bool anyDrawn = false;
    for (std::size_t i = 0; i < missing.symbols.size(); ++i) {
        // Frames are in points and the image was drawn at scale 2, so both are doubled. A span
        // from 20.5 to 44.5 pixels widens to 20 to 45 and is then trimmed to 21 to 44, which keeps
        // blended edges out. The intersection keeps pixelColor() inside the image.
        const QRect area = QRectF(missing.symbols[i].topLeft() * 2, missing.symbols[i].size() * 2)
                               .toAlignedRect()
                               .adjusted(1, 1, -1, -1)
                               .intersected(missing.image.rect());
        // The same limit of 24 divides both ways: below it an area counts as bare background, from
        // it upwards as drawn. Changing it in one place only would leave a gap or an overlap.
        EXPECT_LT(spread(missing.image, area), 24) << "symbol " << i;
        // One clearly drawn symbol is enough here, as a single one may be faint against its
        // background.
        anyDrawn = anyDrawn || spread(installed.image, area) >= 24;
    }
    EXPECT_TRUE(anyDrawn) << "with the font installed the symbols are drawn";
    // One message is expected however many symbols the widget holds, so the warning must not be
    // repeated for each.
    EXPECT_EQ(missing.err.count("Material Icons"), 1) << missing.err.constData();
    EXPECT_EQ(installed.err.count("Material Icons"), 0) << installed.err.constData();
}
