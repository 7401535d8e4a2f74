#include "platform/vision/glyph_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

namespace kavro::vision::detail {
namespace {

// A font file read with pread rather than mapped. A CJK collection is some 20 MB, and each glyph
// drawn from a mapped file brings the pages around it into the process's memory; read, only the
// bytes the glyph needs pass through a buffer.
unsigned long readFont(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                       unsigned long count) {
    if (count == 0) {
        // A seek: FreeType asks whether the offset lies inside the file (0 means yes).
        return offset <= stream->size ? 0 : 1;
    }
    const int fd = static_cast<int>(stream->descriptor.value);
    unsigned long done = 0;
    while (done < count) {
        const ssize_t n =
            ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (n <= 0) {
            break;
        }
        done += static_cast<unsigned long>(n);
    }
    return done;
}

void closeFont(FT_Stream stream) {
    ::close(static_cast<int>(stream->descriptor.value));
    delete stream;
}

FT_Face openFace(FT_Library library, const char* file, int index) {
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size <= 0) {
        ::close(fd);
        return nullptr;
    }
    auto* stream = new FT_StreamRec{};
    stream->size = static_cast<unsigned long>(status.st_size);
    stream->descriptor.value = fd;
    stream->read = readFont;
    stream->close = closeFont;
    FT_Open_Args arguments{};
    arguments.flags = FT_OPEN_STREAM;
    arguments.stream = stream;
    FT_Face face = nullptr;
    // FreeType closes the stream, on failure as well.
    if (FT_Open_Face(library, &arguments, index, &face) != 0) {
        return nullptr;
    }
    return face;
}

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
                    face = openFace(library_, reinterpret_cast<const char*>(file), index);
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
