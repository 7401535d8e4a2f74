#include "hosts/widgets/single_instance.h"

#include "kavro_config.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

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

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    if (registered_) QDBusConnection::sessionBus().unregisterService(serviceName());
}

QString SingleInstance::serviceName() {
    return QString::fromUtf8(config::bundleIdentifierPrefix) + QStringLiteral(".widgets");
}

bool SingleInstance::claim() {
    if (!haveSessionBus()) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.registerObject(QString::fromLatin1(objectPath), this,
                       QDBusConnection::ExportScriptableSlots);
    const auto reply =
        bus.interface()->registerService(serviceName(), QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    registered_ = reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    if (!registered_) bus.unregisterObject(QString::fromLatin1(objectPath));
    // A bus that refused for another reason should not keep the user from their widgets.
    return registered_ || !bus.interface()->isServiceRegistered(serviceName()).value();
}

bool SingleInstance::showRunningGallery() const {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName(), QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
        QStringLiteral("ShowGallery"));
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000).type() ==
           QDBusMessage::ReplyMessage;
}

void SingleInstance::ShowGallery() {
    emit galleryRequested();
}

}  // namespace kavro::host
