#pragma once

#include <QString>
#include <QUrl>

namespace kavro {

// "kavro://task/" followed by `id` percent-encoded as one path segment (UTF-8, upper-case hex),
// so that any URL reader gives back the exact id: a '/', '?', '#', '%' or space in it cannot
// start another segment, a query or a fragment. Ids made of letters, digits and - . _ ~ go in
// as they are stored. Invalid when the link does not parse.
QUrl taskURL(const QString& id);

}  // namespace kavro
