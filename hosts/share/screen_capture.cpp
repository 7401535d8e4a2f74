#include "hosts/share/screen_capture.h"

#include "hosts/share/print_mode.h"
#include "hosts/share/share_session.h"
#include "platform/appkit/error.h"
#include "platform/appkit/uttype.h"
#include "platform/foundation/logging.h"
#include "shared/shared_store.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <cstdio>

namespace kavro::share {

namespace {

constexpr const char* program = "kavro-share";

int failure(const QString& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.toLocal8Bit().constData());
    std::fflush(stderr);
    return 1;
}

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Our picker reads the X server's screens. Under XWayland those hold only the X clients'
// windows, so a Wayland session needs the portal.
bool canPickOnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           qgetenv("XDG_SESSION_TYPE") != "wayland";
}

// The portal's picture as a file to share, if it is a local image file.
std::optional<ShareInput> portalPicture(const QUrl& uri) {
    if (!uri.isLocalFile()) {
        return std::nullopt;
    }
    const QFileInfo file(uri.toLocalFile());
    // Typed by content, and only regular files are opened: a pipe would block the read.
    if (!file.isFile() ||
        !appkit::UTType::conforms(appkit::UTType::typeOfFile(file.absoluteFilePath()),
                                  QString::fromLatin1(appkit::UTType::image))) {
        return std::nullopt;
    }
    return ShareInput{ShareInput::Kind::file, file.absoluteFilePath()};
}

void replaceScreenInput(ShareCommand& command, const ShareInput& by) {
    for (ShareInput& input : command.inputs) {
        if (input.kind == ShareInput::Kind::screen) {
            input = by;
        }
    }
}

}  // namespace

QString pickerHint() {
    return KavroSharedStore::loadIsEnglish()
               ? QStringLiteral("Drag over the text to capture  ·  Esc cancels")
               : QStringLiteral("拖动框选要识别的文字  ·  Esc 取消");
}

QCoro::Task<ScreenCapture> captureScreen(ShareCommand command, ScreenSources sources,
                                         QString hint) {
    using Outcome = PortalScreenshot::Outcome;
    PortalScreenshot portal;
    if (sources.portal) {
        portal = co_await sources.portal();
    } else {
        portal = co_await takePortalScreenshot(QDBusConnection::sessionBus());
    }
    switch (portal.outcome) {
        case Outcome::taken: {
            const auto picture = portalPicture(portal.uri);
            if (!picture) {
                co_return ScreenCaptureFailed{
                    QStringLiteral("the screenshot portal's picture is not a readable image: %1")
                        .arg(portal.uri.toDisplayString())};
            }
            replaceScreenInput(command, *picture);
            co_return command;
        }
        case Outcome::cancelled:
            co_return ScreenCaptureCancelled{};
        case Outcome::failed:
        case Outcome::unavailable:
            qCDebug(shareLog) << "screenshot portal:" << portal.detail;
            break;
    }

    std::vector<FrozenScreen> screens;
    if (sources.freeze) {
        screens = sources.freeze();
    } else if (canPickOnX11()) {
        screens = freezeScreens();
    }
    if (screens.empty()) {
        co_return ScreenCaptureFailed{
            portal.outcome == Outcome::failed
                ? portal.detail
                : QStringLiteral(
                      "no screenshot portal on the session bus, and no X11 display to pick a "
                      "region on")};
    }
    std::optional<QImage> region = co_await pickRegion(std::move(screens), std::move(hint));
    if (!region) {
        co_return ScreenCaptureCancelled{};
    }
    command.screenImage = std::move(*region);
    co_return command;
}

int runScreenShare(const ShareCommand& command, ScreenSources sources) {
    ScreenCapture capture =
        QCoro::waitFor(captureScreen(command, std::move(sources), pickerHint()));
    if (std::holds_alternative<ScreenCaptureCancelled>(capture)) {
        return failure(QStringLiteral("cancelled (%1 %2)")
                           .arg(QString::fromLatin1(appkit::cocoaErrorDomain))
                           .arg(appkit::userCancelledError));
    }
    if (const auto* failed = std::get_if<ScreenCaptureFailed>(&capture)) {
        return failure(failed->message);
    }
    const ShareCommand& resolved = std::get<ShareCommand>(capture);
    switch (resolved.mode) {
        case ShareCommand::Mode::print:
            return runPrint(resolved);
        case ShareCommand::Mode::commit:
            return runCommit(resolved);
        case ShareCommand::Mode::window:
        case ShareCommand::Mode::help:
        case ShareCommand::Mode::version:
            break;
    }
    return runWindow(resolved);
}

int runScreenShareProcess(int& argc, char** argv, const ShareCommand& command) {
    if (!hasDisplay()) {
        if (command.mode == ShareCommand::Mode::window) {
            return failure(QStringLiteral("no display to show the composer on"));
        }
        if (command.readsClipboard()) {
            return failure(QStringLiteral("no display, so no clipboard to share"));
        }
        // The portal needs no window of ours; the composer is not shown.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return runScreenShare(command);
}

}  // namespace kavro::share
