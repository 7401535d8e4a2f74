// kavro-share --screen in its window mode, run by the share host's own code with our picker over
// a frozen "screen" read from a PNG (the portal stands aside): once the picker is up, the probe
// drags over the given region and releases the mouse. It prints two steady-clock times in
// nanoseconds, the moment the release was sent and the end of the first paint of the composer
// showing the recognised text (see first_paint.h), followed by the note's line count.
//
//   screen_capture_probe SCREEN.png X Y WIDTH HEIGHT

#include "bench/interface/first_paint.h"
#include "hosts/share/command_line.h"
#include "hosts/share/region_picker.h"
#include "hosts/share/screen_capture.h"
#include "share-extension/interface/composer_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace {

using kavro::KavroShareComposerView;
using kavro::share::PickerOverlay;

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The composer in `watched`'s window, once it shows a recognised note.
KavroShareComposerView* composerWithText(QObject* watched) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr) {
        return nullptr;
    }
    auto* composer = widget->window()->findChild<KavroShareComposerView*>();
    if (composer == nullptr || composer->model()->isExtracting() ||
        composer->model()->noteText().isEmpty()) {
        return nullptr;
    }
    return composer;
}

void send(QWidget* overlay, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const QPointF local(at);
    QMouseEvent event(type, local, overlay->mapToGlobal(local), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(overlay, &event);
}

// Drags over `region` as soon as the picker's overlay has been painted.
void dragWhenShown(QRect region) {
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, [poll, region] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* overlay = qobject_cast<PickerOverlay*>(widget);
            if (overlay == nullptr || !overlay->isVisible()) {
                continue;
            }
            poll->stop();
            poll->deleteLater();
            send(overlay, QEvent::MouseButtonPress, region.topLeft(), Qt::LeftButton);
            send(overlay, QEvent::MouseMove, region.center(), Qt::LeftButton);
            send(overlay, QEvent::MouseMove, region.bottomRight() + QPoint(1, 1), Qt::LeftButton);
            std::printf("%lld\n", nowNs());
            std::fflush(stdout);
            send(overlay, QEvent::MouseButtonRelease, region.bottomRight() + QPoint(1, 1),
                 Qt::NoButton);
            return;
        }
    });
    poll->start(5);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: screen_capture_probe SCREEN.png X Y WIDTH HEIGHT\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QImage screen(QString::fromLocal8Bit(argv[1]));
    const QRect region(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                       std::atoi(argv[5]));
    if (screen.isNull() || region.isEmpty()) {
        return 2;
    }
    FirstPaint painted(
        [](QObject* watched) { return composerWithText(watched) != nullptr; },
        [](QObject* watched) { return composerWithText(watched)->model()->ocrLineCount(); });
    app.installEventFilter(&painted);

    kavro::share::ScreenSources sources;
    sources.portal = []() -> QCoro::Task<kavro::share::PortalScreenshot> {
        co_return kavro::share::PortalScreenshot{};
    };
    sources.freeze = [screen] {
        return std::vector<kavro::share::FrozenScreen>{{screen.rect(), screen}};
    };
    dragWhenShown(region);
    const auto command =
        std::get<kavro::share::ShareCommand>(kavro::share::parseShareCommandLine({"--screen"}));
    kavro::share::runScreenShare(command, std::move(sources));
    return 0;
}
