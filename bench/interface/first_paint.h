#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <chrono>
#include <cstdio>
#include <functional>

// Watches every event of the application for the first paint of a widget `accepts`; once that
// paint is over, prints the steady-clock time (nanoseconds) and `detail()`, and leaves the
// event loop. Used by the start-up probes.
class FirstPaint : public QObject {
public:
    FirstPaint(std::function<bool(QObject*)> accepts, std::function<int(QObject*)> detail)
        : accepts_(std::move(accepts)), detail_(std::move(detail)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint && accepts_(watched)) {
            done_ = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this, watched] {
                    const auto now = std::chrono::steady_clock::now().time_since_epoch();
                    std::printf(
                        "%lld %d\n",
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()),
                        detail_(watched));
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<bool(QObject*)> accepts_;
    std::function<int(QObject*)> detail_;
    bool done_ = false;
};
