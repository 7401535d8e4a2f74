#include "platform/vision/glyph_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <mutex>
#include <utility>

namespace kavro::vision::detail {
namespace {

class FontLibrary {
  public:
    FontLibrary() {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
        }
    }

    // The face fontconfig matches for the family and language, opened once; null when none.
    FT_Face face(const QString& family, const QString& language) {
        const auto key = std::make_pair(family, language);
        if (auto found = faces_.find(key); found != faces_.end()) {
            return found->second;
        }
        FT_Face face = nullptr;
        if (library_) {
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
            FcPatternAddString(pattern, FC_LANG,
                               reinterpret_cast<const FcChar8*>(language.toUtf8().constData()));
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
                FcChar8* file = nullptr;
                int index = 0;
                if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                    FcPatternGetInteger(match, FC_INDEX, 0, &index);
                    if (FT_New_Face(library_, reinterpret_cast<const char*>(file), index, &face) !=
                        0) {
                        face = nullptr;
                    }
                }
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
        faces_.emplace(key, face);
        return face;
    }

  private:
    FT_Library library_ = nullptr;
    std::map<std::pair<QString, QString>, FT_Face> faces_;
};

}  // namespace

QImage drawCharacter(const QString& family, const QString& language, char32_t character,
                     int pixelSize) {
    static std::mutex mutex;
    // Never destroyed, like the faces it keeps: drawing may go on while the process exits.
    static FontLibrary* const fonts = new FontLibrary;
    std::lock_guard lock(mutex);

    FT_Face face = fonts->face(family, language);
    if (!face || FT_Get_Char_Index(face, character) == 0 ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0 ||
        FT_Load_Char(face, character, FT_LOAD_DEFAULT | FT_LOAD_RENDER) != 0) {
        return {};
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) {
        return {};
    }
    QImage image(static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows),
                 QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        const unsigned char* coverage = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            row[x] = static_cast<uchar>(255 - coverage[x]);
        }
    }
    return image;
}

}  // namespace kavro::vision::detail
