#include "hosts/widgets/screen_capture_launcher.h"

#include "platform/foundation/bundle.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kavro::host {

// Beside this program when installed, in the build tree when run from there, else on PATH.
QString shareProgram() {
    const QString beside = foundation::executableDirectory() + QStringLiteral("/kavro-share");
    for (const QString& candidate :
         {beside, foundation::buildTreeFile(QStringLiteral("hosts/share/kavro-share"))}) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable()) {
            return file.absoluteFilePath();
        }
    }
    return QStandardPaths::findExecutable(QStringLiteral("kavro-share"));
}

bool startScreenCapture() {
    const QString program = shareProgram();
    if (program.isEmpty()) {
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("--screen")});
    // The host itself runs through XWayland on a Wayland session; the capture should not: it
    // reads the screen through the portal and shows its composer as a native window.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() &&
        environment.value(QStringLiteral("QT_QPA_PLATFORM")) == QLatin1String("xcb")) {
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    }
    process.setProcessEnvironment(environment);
    return process.startDetached();
}

}  // namespace kavro::host
