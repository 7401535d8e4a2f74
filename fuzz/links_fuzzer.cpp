// The deep links the extensions open carry their text exactly: whatever the note, the ask link
// parses back to a single query item q holding that note; whatever the task id, the task link
// parses back to one path segment holding that id, with no query or fragment. The task link is
// taken from the tasks widget as it is laid out, so the fuzzer checks what a tap opens.
#include "fuzz/fuzz_check.h"
#include "platform/foundation/trimming.h"
#include "platform/ui/layout.h"
#include "share-extension/interface/share_view_controller.h"
#include "widget-extension/widgets/widget_rendering.h"

#include <QGuiApplication>
#include <QUrl>
#include <QUrlQuery>

namespace {

using kavro::fuzz::check;

// What the host app receives: the link's text, parsed again.
QUrl asReceived(const QUrl& link) {
    return QUrl(link.toString(QUrl::FullyEncoded), QUrl::StrictMode);
}

void checkAskLink(const QString& note) {
    const auto link = kavro::askQueryURL(note);
    check(link.has_value(), "every note has an ask link", note);
    const QUrl received = asReceived(*link);
    const QUrlQuery query(received);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    check(received.isValid() && received.scheme() == QLatin1String("kavro") &&
              received.host() == QLatin1String("ask") && received.path().isEmpty() &&
              !received.hasFragment(),
          "the ask link is kavro://ask with a query", link->toString(QUrl::FullyEncoded));
    check(items.size() == 1 && items[0].first == QLatin1String("q") && items[0].second == note,
          "the ask link's query gives back the note exactly", link->toString(QUrl::FullyEncoded));
}

std::optional<QUrl> taskLink(const QString& id) {
    using namespace kavro;
    KavroWidgetSnapshot snapshot;
    snapshot.updatedAt = QDateTime::fromSecsSinceEpoch(1741593600, Qt::UTC);
    snapshot.isEnglish = true;
    snapshot.activeCount = 1;
    snapshot.topTasks.push_back(
        {id, QStringLiteral("Task"), QStringLiteral("Work"), QStringLiteral("Today"), false});
    const ui::LayoutTree tree =
        layoutWidget(KavroWidgetKind::tasks, widgetkit::WidgetFamily::systemMedium,
                     {snapshot.updatedAt, snapshot});
    for (const ui::LaidOutNode* node : ui::findAll(tree.root, ui::NodeKind::link)) {
        if (node->url && node->url->scheme() == QLatin1String("kavro") &&
            node->url->host() == QLatin1String("task")) {
            return *node->url;
        }
    }
    return std::nullopt;
}

void checkTaskLink(const QString& id) {
    const auto link = taskLink(id);
    if (!link) {
        check(kavro::foundation::trimmed(id).isEmpty(), "every task id has a link", id);
        return;
    }
    const QUrl received = asReceived(*link);
    const QString path = received.path(QUrl::FullyEncoded);
    check(received.isValid() && received.scheme() == QLatin1String("kavro") &&
              received.host() == QLatin1String("task") && !received.hasQuery() &&
              !received.hasFragment(),
          "the task link is kavro://task/ with a path only", link->toString(QUrl::FullyEncoded));
    check(path.startsWith(QLatin1Char('/')) && !path.mid(1).contains(QLatin1Char('/')),
          "the task id is one path segment", link->toString(QUrl::FullyEncoded));
    check(QUrl::fromPercentEncoding(path.mid(1).toUtf8()) == id,
          "the task link's path gives back the id exactly", link->toString(QUrl::FullyEncoded));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Laying out the widget measures text, which needs fonts. The application gets arguments of
    // its own: it must not take libFuzzer's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "links_fuzzer";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(kavro::fuzz::bytesOf(data, size));
    checkAskLink(text);
    checkTaskLink(text);
    return 0;
}
