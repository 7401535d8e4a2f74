#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

namespace kavro::host {

// Turns a burst of reload requests into one reload. Each request restarts a short quiet period
// and the reload fires when it runs out, so the last request of a burst always lands; a stream
// that never goes quiet still fires once `longest` after its first request.
class ReloadCoalescer : public QObject {
    Q_OBJECT
  public:
    ReloadCoalescer(std::chrono::milliseconds quiet, std::chrono::milliseconds longest,
                    QObject* parent = nullptr);

    void request();
    // Drops a pending request, for a reload that happens right now anyway.
    void cancel();
    bool isPending() const { return timer_.isActive(); }

  signals:
    void fire();

  private:
    void onTimeout();

    std::chrono::milliseconds quiet_;
    std::chrono::milliseconds longest_;
    QTimer timer_;
    QElapsedTimer sinceFirst_;
};

}  // namespace kavro::host
