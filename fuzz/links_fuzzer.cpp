// The deep links the extensions open carry their text exactly: whatever the note, the ask link
// parses back to a single query item q holding that note; whatever the task id, the task link
// parses back to one path segment holding that id, with no query or fragment.
//
// The link is read as a host app reads it: its text parsed by QUrl, then split at the URL's own
// separators and percent-decoded. (QUrl's own decoding leaves non-characters such as U+FFFF
// encoded, so it is not the reader here.)
#include "fuzz/fuzz_check.h"
#include "share-extension/interface/share_view_controller.h"
#include "shared/deep_links.h"

#include <QUrl>

namespace {

using kavro::fuzz::check;

// What the host app receives: the link's text, parsed again.
QUrl asReceived(const QUrl& link) {
    return QUrl(link.toString(QUrl::FullyEncoded), QUrl::StrictMode);
}

QString decoded(const QString& encoded) {
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

void checkAskLink(const QString& note) {
    const auto link = kavro::askQueryURL(note);
    check(link.has_value(), "every note has an ask link", note);
    const QString text = link->toString(QUrl::FullyEncoded);
    const QUrl received = asReceived(*link);
    check(received.isValid() && received.scheme() == QLatin1String("kavro") &&
              received.host() == QLatin1String("ask") && received.path().isEmpty() &&
              !received.hasFragment() && received.hasQuery(),
          "the ask link is kavro://ask with a query", text);
    // One item, named q; a '+' would read as a space to a form decoder.
    const QString query = received.query(QUrl::FullyEncoded);
    check(query.startsWith(QLatin1String("q=")) && !query.contains(QLatin1Char('&')) &&
              !query.contains(QLatin1Char('+')) && query.indexOf(QLatin1Char('='), 2) < 0,
          "the ask link's query is the one item q", text);
    check(decoded(query.mid(2)) == note, "the ask link's query gives back the note exactly", text);
}

void checkTaskLink(const QString& id) {
    const QUrl link = kavro::taskURL(id);
    check(link.isValid(), "every task id has a link", id);
    const QString text = link.toString(QUrl::FullyEncoded);
    const QUrl received = asReceived(link);
    check(received.isValid() && received.scheme() == QLatin1String("kavro") &&
              received.host() == QLatin1String("task") && !received.hasQuery() &&
              !received.hasFragment(),
          "the task link is kavro://task/ with a path only", text);
    const QString path = received.path(QUrl::FullyEncoded);
    check(path.startsWith(QLatin1Char('/')) && !path.mid(1).contains(QLatin1Char('/')),
          "the task id is one path segment", text);
    check(decoded(path.mid(1)) == id, "the task link's path gives back the id exactly", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(kavro::fuzz::bytesOf(data, size));
    checkAskLink(text);
    checkTaskLink(text);
    return 0;
}
