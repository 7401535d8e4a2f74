#pragma once

#include "platform/ui/layout.h"

#include <QImage>
#include <QPainter>

namespace kavro::ui {

// Paints a laid-out tree into a new image of the tree's size times `scale`, transparent
// where nothing is drawn.
QImage render(const LayoutTree& tree, double scale = 2.0);

// Paints `node` and everything inside it with `painter`, whose transform maps points to
// device pixels `scale` times larger (the painter's device must run at 72 dots per inch
// before scaling, as the renderer's images do). Leaves the painter's state as it found it.
void paint(QPainter& painter, const LaidOutNode& node, double scale);

// `rect` with every edge moved to the nearest device pixel at `scale`.
QRectF snappedToPixels(const QRectF& rect, double scale);

}  // namespace kavro::ui
