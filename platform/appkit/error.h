#pragma once

#include <QString>
#include <QtGlobal>

namespace kavro::appkit {

// An error as the extension host reports it: a domain and a code within it.
struct Error {
    QString domain;
    qint64 code = 0;

    friend bool operator==(const Error&, const Error&) = default;
};

inline constexpr const char* cocoaErrorDomain = "NSCocoaErrorDomain";
// The user cancelled the operation (NSUserCancelledError).
inline constexpr qint64 userCancelledError = 3072;

inline constexpr const char* itemProviderErrorDomain = "NSItemProviderErrorDomain";
// No item of the asked type, or the item could not be produced.
inline constexpr qint64 itemUnavailableError = -1000;

}  // namespace kavro::appkit
