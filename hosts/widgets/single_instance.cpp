#include "hosts/widgets/single_instance.h"

#include "kavro_config.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

namespace kavro::host {
namespace {

constexpr const char* objectPath = "/dev/kavro/widgets/Host";
constexpr const char* interfaceName = "dev.kavro.widgets.Host";

bool haveSessionBus() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return false;
    return QDBusConnection::sessionBus().isConnected();
}

}  // namespace

SingleInstance::SingleInstance(QString settingsPath, QObject* parent)
    : QObject(parent), service_(serviceName(settingsPath)) {}

SingleInstance::~SingleInstance() {
    if (registered_) QDBusConnection::sessionBus().unregisterService(service_);
}

QString SingleInstance::serviceName(const QString& settingsPath) {
    QString base = QString::fromUtf8(config::bundleIdentifierPrefix) + QStringLiteral(".widgets");
    const QString usual =
        QDir::homePath() + QStringLiteral("/.config/") + base + QStringLiteral("/host.ini");
    if (QFileInfo(settingsPath).absoluteFilePath() == usual) return base;
    const QByteArray digest = QCryptographicHash::hash(
        QFileInfo(settingsPath).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1);
    return base + QStringLiteral(".c") + QString::fromLatin1(digest.toHex().left(16));
}

bool SingleInstance::claim() {
    if (!haveSessionBus()) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.registerObject(QString::fromLatin1(objectPath), this,
                       QDBusConnection::ExportScriptableSlots);
    const auto reply =
        bus.interface()->registerService(service_, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    registered_ = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    if (!registered_) bus.unregisterObject(QString::fromLatin1(objectPath));
    // A bus that refused for another reason should not keep the user from their widgets.
    return registered_ || !bus.interface()->isServiceRegistered(service_).value();
}

bool SingleInstance::showRunningGallery() const {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        service_, QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
        QStringLiteral("ShowGallery"));
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000).type() ==
           QDBusMessage::ReplyMessage;
}

void SingleInstance::ShowGallery() {
    emit galleryRequested();
}

}  // namespace kavro::host
