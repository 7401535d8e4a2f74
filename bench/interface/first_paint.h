#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <functional>

// Watches every event of the application for the first paint of a widget `accepts`, and
// prints when that paint ended — the widget's own paint and those of its children in the same
// pass — as steady-clock nanoseconds, followed by `detail()`; then leaves the event loop.
// Used by the start-up probes.
//
// The filter delivers those paint events itself so that it can tell when each one is over:
// the print happens from the event loop afterwards, and whatever else was queued by then (an
// extraction finishing, say) must not count as painting.
class FirstPaint : public QObject {
  public:
    FirstPaint(std::function<bool(QObject*)> accepts, std::function<int(QObject*)> detail)
        : accepts_(std::move(accepts)), detail_(std::move(detail)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || reported_) {
            return false;
        }
        if (painted_ == nullptr) {
            if (!accepts_(watched)) {
                return false;
            }
            painted_ = watched;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [this] { report(); }, Qt::QueuedConnection);
        } else if (!isWithinPainted(watched)) {
            return false;
        }
        watched->event(event);
        lastPaintEnded_ = std::chrono::steady_clock::now();
        return true;
    }

  private:
    bool isWithinPainted(QObject* watched) const {
        for (QObject* object = watched; object != nullptr; object = object->parent()) {
            if (object == painted_) {
                return true;
            }
        }
        return false;
    }

    void report() {
        reported_ = true;
        std::printf("%lld %d\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               lastPaintEnded_.time_since_epoch())
                                               .count()),
                    detail_(painted_));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }

    std::function<bool(QObject*)> accepts_;
    std::function<int(QObject*)> detail_;
    QObject* painted_ = nullptr;
    std::chrono::steady_clock::time_point lastPaintEnded_;
    bool reported_ = false;
};
