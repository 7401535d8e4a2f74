#pragma once

#include <QPainter>

namespace kavro::ui {

// Saves the painter's state (pen, brush, font, transform, clip) on entry and restores it on
// exit, however the scope is left. Qt has its own only from 6.9 on.
class PainterStateGuard {
  public:
    explicit PainterStateGuard(QPainter& painter) : painter_(painter) { painter_.save(); }
    ~PainterStateGuard() { painter_.restore(); }
    PainterStateGuard(const PainterStateGuard&) = delete;
    PainterStateGuard& operator=(const PainterStateGuard&) = delete;

  private:
    QPainter& painter_;
};

}  // namespace kavro::ui
