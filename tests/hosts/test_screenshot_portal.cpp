// A screenshot portal for tests: owns org.freedesktop.portal.Desktop on the session bus and
// answers org.freedesktop.portal.Screenshot.Screenshot the way xdg-desktop-portal does, with a
// Response signal on the call's Request object. What it answers comes from its command line:
//
//   test_screenshot_portal --picture FILE   success, results {uri: file URL of FILE}
//   test_screenshot_portal --cancel         the user dismissed the dialog (response 1)
//   test_screenshot_portal --fail           response 2
//   test_screenshot_portal --leave          reply to the call, then leave the bus unanswered
//   ... [--impostor PICTURE]               first have another client of the bus answer
//                                           "success, PICTURE" on the same path
//   ... [--own-handle]                      answer on a path of its own choosing, as portals
//                                           before the handle_token convention did
//   ... [--record FILE]                     write the call's parent window and options as JSON
//
// It prints "ready" once it owns the name.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <cstdio>

namespace {

struct Behaviour {
    enum class Answer { picture, cancel, fail, leave } answer = Answer::cancel;
    QString picture;
    bool ownHandle = false;
    QString impostorPicture;
    QString record;
};

class ScreenshotPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
    Q_PROPERTY(uint version READ version)

  public:
    explicit ScreenshotPortal(Behaviour behaviour) : behaviour_(std::move(behaviour)) {}
    uint version() const { return 2; }

  public slots:
    QDBusObjectPath Screenshot(const QString& parentWindow, const QVariantMap& options) {
        if (!behaviour_.record.isEmpty()) {
            QJsonObject call = QJsonObject::fromVariantMap(options);
            call.insert(QStringLiteral("parent_window"), parentWindow);
            QFile file(behaviour_.record);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(QJsonDocument(call).toJson(QJsonDocument::Compact));
            }
        }
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString token = behaviour_.ownHandle
                                  ? QStringLiteral("portal_chose_this")
                                  : options.value(QStringLiteral("handle_token")).toString();
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
        // The answer goes out after the reply, as it does once a real dialog is closed.
        QTimer::singleShot(20, this, [this, path] { answer(path); });
        return QDBusObjectPath(path);
    }

  private:
    void answer(const QString& path) {
        if (behaviour_.answer == Behaviour::Answer::leave) {
            QDBusConnection::sessionBus().unregisterService(
                QStringLiteral("org.freedesktop.portal.Desktop"));
            return;
        }
        if (!behaviour_.impostorPicture.isEmpty()) {
            QDBusConnection impostor = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                                     QStringLiteral("impostor"));
            QDBusMessage fake = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            fake << uint(0)
                 << QVariantMap{{QStringLiteral("uri"),
                                 QUrl::fromLocalFile(behaviour_.impostorPicture).toString()}};
            impostor.send(fake);
            // The real answer comes well after the false one.
            behaviour_.impostorPicture.clear();
            QTimer::singleShot(300, this, [this, path] { answer(path); });
            return;
        }
        uint response = 2;
        QVariantMap results;
        if (behaviour_.answer == Behaviour::Answer::picture) {
            response = 0;
            results.insert(QStringLiteral("uri"),
                           QUrl::fromLocalFile(behaviour_.picture).toString());
        } else if (behaviour_.answer == Behaviour::Answer::cancel) {
            response = 1;
        }
        QDBusMessage signal = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        QDBusConnection::sessionBus().send(signal);
    }

    Behaviour behaviour_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Behaviour behaviour;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--picture") && i + 1 < arguments.size()) {
            behaviour.answer = Behaviour::Answer::picture;
            behaviour.picture = arguments[++i];
        } else if (argument == QLatin1String("--cancel")) {
            behaviour.answer = Behaviour::Answer::cancel;
        } else if (argument == QLatin1String("--fail")) {
            behaviour.answer = Behaviour::Answer::fail;
        } else if (argument == QLatin1String("--leave")) {
            behaviour.answer = Behaviour::Answer::leave;
        } else if (argument == QLatin1String("--impostor") && i + 1 < arguments.size()) {
            behaviour.impostorPicture = arguments[++i];
        } else if (argument == QLatin1String("--own-handle")) {
            behaviour.ownHandle = true;
        } else if (argument == QLatin1String("--record") && i + 1 < arguments.size()) {
            behaviour.record = arguments[++i];
        } else {
            std::fprintf(stderr, "test_screenshot_portal: bad argument %s\n",
                         argument.toLocal8Bit().constData());
            return 2;
        }
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    ScreenshotPortal portal(behaviour);
    if (!bus.registerObject(
            QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "test_screenshot_portal: cannot own the portal's name\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "test_screenshot_portal.moc"
