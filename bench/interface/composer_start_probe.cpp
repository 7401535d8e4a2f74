// kavro-share's window mode, run by the share host's own code on the given arguments, until the
// composer has been painted once. Prints when that was (see first_paint.h) and whether the
// extraction was still running then (1) — it is, when an image is still being recognised.

#include "bench/interface/first_paint.h"
#include "hosts/share/command_line.h"
#include "hosts/share/share_session.h"
#include "share-extension/interface/composer_view.h"

#include <QCoreApplication>

namespace {

FirstPaint& composerPainted() {
    static FirstPaint painted(
        [](QObject* watched) {
            return qobject_cast<kavro::KavroShareComposerView*>(watched) != nullptr;
        },
        [](QObject* watched) {
            return static_cast<kavro::KavroShareComposerView*>(watched)->model()->isExtracting()
                       ? 1
                       : 0;
        });
    return painted;
}

// The share host makes its own application; watch it from the moment it exists.
void watchApplication() {
    QCoreApplication::instance()->installEventFilter(&composerPainted());
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const auto parsed = kavro::share::parseShareCommandLine(arguments);
    if (!std::holds_alternative<kavro::share::ShareCommand>(parsed)) {
        return 2;
    }
    qAddPreRoutine(watchApplication);
    kavro::share::runWindowProcess(argc, argv, std::get<kavro::share::ShareCommand>(parsed));
    return 0;
}
