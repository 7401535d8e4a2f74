#include "platform/appkit/uttype.h"

#include <QMimeDatabase>
#include <algorithm>
#include <array>

namespace kavro::appkit::UTType {

namespace {

struct Declaration {
    const char* identifier;
    const char* parent;  // the one ancestor each declared type needs here
    std::array<const char*, 3> mimeTypes;
};

// Every type the sharing code meets. One parent each is enough for these: public.file-url is a
// URL, every bitmap format an image, the text encodings plain text.
constexpr Declaration declarations[] = {
    {"public.item", nullptr, {}},
    {"public.content", "public.item", {}},
    {"public.data", "public.item", {"application/octet-stream"}},
    {"public.url", "public.data", {}},
    {"public.file-url", "public.url", {}},
    {"public.text", "public.content", {}},
    {"public.plain-text", "public.text", {"text/plain"}},
    {"public.utf8-plain-text", "public.plain-text", {}},
    {"public.utf16-plain-text", "public.plain-text", {}},
    {"public.html", "public.text", {"text/html"}},
    {"public.image", "public.content", {}},
    {"public.png", "public.image", {"image/png"}},
    {"public.jpeg", "public.image", {"image/jpeg"}},
    {"public.heic", "public.image", {"image/heic"}},
    {"public.heif", "public.image", {"image/heif"}},
    {"com.compuserve.gif", "public.image", {"image/gif"}},
    {"org.webmproject.webp", "public.image", {"image/webp"}},
    {"public.tiff", "public.image", {"image/tiff"}},
    {"com.microsoft.bmp", "public.image", {"image/bmp", "image/x-bmp"}},
    {"public.svg-image", "public.image", {"image/svg+xml"}},
    {"com.microsoft.ico", "public.image", {"image/vnd.microsoft.icon", "image/x-icon"}},
    {"public.avif", "public.image", {"image/avif"}},
};

template <typename String>
const Declaration* find(const String& identifier) {
    const auto* end = std::end(declarations);
    const auto* found = std::find_if(std::begin(declarations), end, [&](const Declaration& d) {
        return identifier == QLatin1StringView(d.identifier);
    });
    return found == end ? nullptr : found;
}

}  // namespace

bool conforms(QStringView type, QStringView conformsTo) {
    if (type == conformsTo) {
        return true;
    }
    for (const Declaration* d = find(type); d != nullptr && d->parent != nullptr;
         d = find(QLatin1StringView(d->parent))) {
        if (conformsTo == QLatin1StringView(d->parent)) {
            return true;
        }
    }
    return false;
}

QString typeForMimeType(QStringView mimeType) {
    for (const Declaration& d : declarations) {
        for (const char* mime : d.mimeTypes) {
            if (mime != nullptr && mimeType == QLatin1StringView(mime)) {
                return QString::fromLatin1(d.identifier);
            }
        }
    }
    if (mimeType.startsWith(u"image/")) {
        return QString::fromLatin1(image);
    }
    if (mimeType.startsWith(u"text/")) {
        return QString::fromLatin1(plainText);
    }
    return QString::fromLatin1(data);
}

QString typeOfFile(const QString& path) {
    static const QMimeDatabase database;
    const QMimeType mime = database.mimeTypeForFile(path, QMimeDatabase::MatchContent);
    if (!mime.isValid()) {
        return QString::fromLatin1(data);
    }
    // A subclass (image/x-canon-cr2 is a image/tiff) still types the file when its own name is
    // unknown to the table.
    QString type = typeForMimeType(mime.name());
    if (type == QLatin1StringView(data)) {
        for (const QString& parent : mime.allAncestors()) {
            QString candidate = typeForMimeType(parent);
            if (candidate != QLatin1StringView(data)) {
                return candidate;
            }
        }
    }
    return type;
}

}  // namespace kavro::appkit::UTType
