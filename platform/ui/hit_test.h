#pragma once

#include "platform/ui/layout.h"

#include <QPointF>
#include <QRectF>
#include <QUrl>

namespace kavro::ui {

// What a tap at a point lands on.
struct HitTarget {
    enum class Kind {
        nothing,    // outside the tree, or no target and no widget URL
        intent,     // an intent button: run `intent`
        link,       // a link: open `url`
        widgetURL,  // no link or button there: open the widget's URL
    };
    Kind kind = Kind::nothing;
    IntentTarget intent;
    QUrl url;
    QRectF frame;  // the area that answered (the whole tree for the widget URL)
};

// The innermost intent button or link under `point` (topmost first where they overlap),
// else the tree's widget URL. Reads the frames stored by layout; lays nothing out.
HitTarget hitTest(const LayoutTree& tree, QPointF point);

}  // namespace kavro::ui
