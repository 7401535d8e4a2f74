#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Uniform type identifiers: the names shared data is offered under, and which names conform to
// which (a PNG is an image, a file URL is a URL, UTF-8 text is plain text).
namespace kavro::appkit::UTType {

inline constexpr const char* item = "public.item";
inline constexpr const char* content = "public.content";
inline constexpr const char* data = "public.data";
inline constexpr const char* url = "public.url";
inline constexpr const char* fileURL = "public.file-url";
inline constexpr const char* text = "public.text";
inline constexpr const char* plainText = "public.plain-text";
inline constexpr const char* utf8PlainText = "public.utf8-plain-text";
inline constexpr const char* html = "public.html";
inline constexpr const char* image = "public.image";
inline constexpr const char* png = "public.png";
inline constexpr const char* jpeg = "public.jpeg";

// True when `type` is `conformsTo` or declares it among its ancestors. Types the table does not
// know conform only to themselves.
bool conforms(QStringView type, QStringView conformsTo);

// The type of a MIME type (image/png → public.png); unknown image/* and text/* types map to
// public.image and public.plain-text, anything else to public.data.
QString typeForMimeType(QStringView mimeType);

// The type of a local file judged by its content alone (a .png that holds text is not an
// image), as public.data when unknown or unreadable.
QString typeOfFile(const QString& path);

}  // namespace kavro::appkit::UTType
