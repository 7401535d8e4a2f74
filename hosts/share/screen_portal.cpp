#include "hosts/share/screen_portal.h"

#include "platform/foundation/logging.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QRandomGenerator>
#include <QVariantMap>

#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorosignal.h>
#include <optional>

namespace kavro::share {

namespace {

// The portal's answers on org.freedesktop.portal.Request.Response.
constexpr uint responseSuccess = 0;
constexpr uint responseCancelled = 1;

// The path is not guessable by other clients, and names the call as ours.
QString newHandleToken() {
    return QStringLiteral("kavro_%1")
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// Listens for the Response of one Request object, from the portal's owner only, and notices
// the portal leaving the bus. Keeps the first answer, so a waiter that looks late still finds it.
class ResponseListener : public QObject {
    Q_OBJECT
  public:
    explicit ResponseListener(QDBusConnection bus) : bus_(std::move(bus)) {
        watcher_.setConnection(bus_);
        watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        watcher_.addWatchedService(QString::fromLatin1(portalService));
        connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            finish({PortalScreenshot::Outcome::failed,
                    {},
                    QStringLiteral("the screenshot portal left the session bus")});
        });
    }
    ~ResponseListener() override { unsubscribe(); }

    bool subscribe(const QString& path) {
        unsubscribe();
        // Naming the service makes Qt accept the signal only from the name's current owner.
        if (!bus_.connect(QString::fromLatin1(portalService), path,
                          QString::fromLatin1(portalRequestInterface), QStringLiteral("Response"),
                          this, SLOT(onResponse(uint, QVariantMap)))) {
            return false;
        }
        path_ = path;
        return true;
    }

    const std::optional<PortalScreenshot>& result() const { return result_; }

    void finish(PortalScreenshot result) {
        if (result_) {
            return;
        }
        result_ = std::move(result);
        emit finished();
    }

  signals:
    void finished();

  private slots:
    void onResponse(uint response, const QVariantMap& results) {
        if (response == responseSuccess) {
            // Tolerant: some portals hand over file URIs with spaces left as they are.
            const QUrl uri(results.value(QStringLiteral("uri")).toString());
            if (!uri.isValid() || uri.isEmpty()) {
                finish({PortalScreenshot::Outcome::failed,
                        {},
                        QStringLiteral("the screenshot portal answered without a picture")});
                return;
            }
            finish({PortalScreenshot::Outcome::taken, uri, {}});
        } else if (response == responseCancelled) {
            finish({PortalScreenshot::Outcome::cancelled, {}, {}});
        } else {
            finish({PortalScreenshot::Outcome::failed,
                    {},
                    QStringLiteral("the screenshot portal could not take a screenshot")});
        }
    }

  private:
    void unsubscribe() {
        if (path_.isEmpty()) {
            return;
        }
        bus_.disconnect(QString::fromLatin1(portalService), path_,
                        QString::fromLatin1(portalRequestInterface), QStringLiteral("Response"),
                        this, SLOT(onResponse(uint, QVariantMap)));
        path_.clear();
    }

    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    QString path_;
    std::optional<PortalScreenshot> result_;
};

}  // namespace

QString portalRequestPath(const QDBusConnection& bus, const QString& handleToken) {
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':'))) {
        sender.remove(0, 1);
    }
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, handleToken);
}

QCoro::Task<PortalScreenshot> takePortalScreenshot(QDBusConnection bus) {
    using Outcome = PortalScreenshot::Outcome;
    if (!bus.isConnected()) {
        co_return PortalScreenshot{Outcome::unavailable, {}, QStringLiteral("no session bus")};
    }
    const QString token = newHandleToken();
    ResponseListener listener(bus);
    // Subscribed before the call, so that an answer sent at once is not missed.
    const QString predicted = portalRequestPath(bus, token);
    if (!listener.subscribe(predicted)) {
        co_return PortalScreenshot{
            Outcome::unavailable, {}, QStringLiteral("cannot listen on the session bus")};
    }

    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
        QString::fromLatin1(portalScreenshotInterface), QStringLiteral("Screenshot"));
    const QVariantMap options{
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("interactive"), true},
        {QStringLiteral("modal"), true},
    };
    call << QString() << options;
    const QDBusPendingCall pending = bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCDebug(shareLog) << "screenshot portal:" << reply.errorName() << reply.errorMessage();
        co_return PortalScreenshot{
            Outcome::unavailable,
            {},
            QStringLiteral("no screenshot portal answered (%1)").arg(reply.errorName())};
    }
    const QList<QVariant> arguments = reply.arguments();
    const QDBusObjectPath handle =
        arguments.isEmpty() ? QDBusObjectPath() : arguments.first().value<QDBusObjectPath>();
    if (handle.path().isEmpty()) {
        co_return PortalScreenshot{
            Outcome::failed, {}, QStringLiteral("the screenshot portal gave no request")};
    }
    // Portals older than the handle_token convention choose their own path.
    if (handle.path() != predicted && !listener.result()) {
        listener.subscribe(handle.path());
    }
    if (!listener.result()) {
        co_await qCoro(&listener, &ResponseListener::finished);
    }
    co_return *listener.result();
}

}  // namespace kavro::share

#include "screen_portal.moc"
