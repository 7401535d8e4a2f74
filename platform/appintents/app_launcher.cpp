#include "platform/appintents/app_launcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QVariantMap>

namespace kavro::appintents {
namespace {

QStringList applicationDirectories() {
    QStringList dirs;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    dirs << (dataHome.startsWith(QLatin1Char('/')) ? dataHome : QDir::homePath() + "/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) {
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    }
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (dir.startsWith(QLatin1Char('/'))) {
            dirs << dir;
        }
    }
    for (QString& dir : dirs) {
        dir += QStringLiteral("/applications");
    }
    return dirs;
}

bool isDBusActivatable(const QString& file) {
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    QTextStream in(&entry);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
        } else if (inMainGroup && line.startsWith(QLatin1String("DBusActivatable"))) {
            const QString value = line.section(QLatin1Char('='), 1).trimmed();
            return value == QLatin1String("true");
        }
    }
    return false;
}

// org.freedesktop.Application: the bus name is the desktop id without ".desktop", the object
// path the same name with dots as slashes (and dashes as underscores).
bool activateOverDBus(const QString& desktopId) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    const QString name = desktopId.chopped(QStringLiteral(".desktop").size());
    QString path = QLatin1Char('/') + name;
    path.replace(QLatin1Char('.'), QLatin1Char('/')).replace(QLatin1Char('-'), QLatin1Char('_'));
    QDBusMessage call = QDBusMessage::createMethodCall(
        name, path, QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    call << QVariantMap();
    return bus.send(call);
}

}  // namespace

std::optional<QString> findDesktopEntry(const QString& desktopId) {
    // Desktop ids are plain file names; anything with a path in it is not one.
    if (desktopId.isEmpty() || desktopId.contains(QLatin1Char('/')) ||
        !desktopId.endsWith(QLatin1String(".desktop"))) {
        return std::nullopt;
    }
    for (const QString& dir : applicationDirectories()) {
        const QString file = dir + QLatin1Char('/') + desktopId;
        if (QFileInfo(file).isFile()) {
            return file;
        }
    }
    return std::nullopt;
}

bool launchDesktopEntry(const QString& desktopId) {
    const auto file = findDesktopEntry(desktopId);
    if (!file) {
        return false;
    }
    if (isDBusActivatable(*file) && activateOverDBus(desktopId)) {
        return true;
    }
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty()) {
        return false;
    }
    return QProcess::startDetached(gio, {QStringLiteral("launch"), *file});
}

}  // namespace kavro::appintents
