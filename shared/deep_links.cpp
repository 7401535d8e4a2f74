#include "shared/deep_links.h"

#include "shared/host_contract.h"

namespace kavro {

namespace {

// What a path segment may hold as it is besides the unreserved characters. '/' is not among
// them: it would end the segment.
constexpr char segmentCharactersKept[] = "!$&'()*+,;=:@";

}  // namespace

QUrl taskURL(const QString& id) {
    const QByteArray segment = QUrl::toPercentEncoding(id, QByteArray(segmentCharactersKept));
    return QUrl(QString::fromLatin1(contract::taskURLPrefix) + QString::fromLatin1(segment),
                QUrl::StrictMode);
}

}  // namespace kavro
