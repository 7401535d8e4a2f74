// The baseline of the start-up benchmark: the least a Qt Widgets program does to paint an empty
// window of the composer's size. Prints when it was painted (see first_paint.h), then exits.

#include "bench/interface/first_paint.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    FirstPaint painted([&](QObject* watched) { return watched == &window; },
                       [](QObject*) { return 0; });
    app.installEventFilter(&painted);
    window.resize(440, 340);
    window.show();
    return QApplication::exec();
}
