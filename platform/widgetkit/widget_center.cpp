#include "platform/widgetkit/widget_center.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <atomic>
#include <optional>

namespace kavro::widgetkit {
namespace {

std::atomic<int> requests{0};
std::atomic<bool> sentAny{false};

// The session bus, or none. Connecting is attempted once per call; QtDBus keeps the
// connection for the life of the process, so later calls are cheap.
std::optional<QDBusConnection> sessionBus() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") &&
        qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        return std::nullopt;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    return bus;
}

}  // namespace

WidgetCenter& WidgetCenter::shared() {
    static WidgetCenter* center = new WidgetCenter;
    return *center;
}

void WidgetCenter::reloadAllTimelines() {
    ++requests;
    auto bus = sessionBus();
    if (!bus) {
        return;
    }
    // A signal has no reply: send() queues it and returns without waiting.
    const QDBusMessage message = QDBusMessage::createSignal(
        QString::fromLatin1(reloadSignalPath), QString::fromLatin1(reloadSignalInterface),
        QString::fromLatin1(reloadSignalName));
    if (bus->send(message)) {
        sentAny = true;
    }
}

void WidgetCenter::flush() {
    if (!sentAny) {
        return;
    }
    auto bus = sessionBus();
    if (!bus) {
        return;
    }
    // Messages on one connection leave in order, so a round trip to the bus daemon proves
    // that every signal queued before it has gone out.
    bus->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
}

int WidgetCenter::requestCount() const {
    return requests;
}

ReloadListener::ReloadListener(QObject* parent) : QObject(parent) {
    auto bus = sessionBus();
    if (!bus) {
        return;
    }
    listening_ = bus->connect(QString(), QString::fromLatin1(reloadSignalPath),
                              QString::fromLatin1(reloadSignalInterface),
                              QString::fromLatin1(reloadSignalName), this, SLOT(onSignal()));
}

void ReloadListener::onSignal() {
    emit reloadRequested();
}

}  // namespace kavro::widgetkit
