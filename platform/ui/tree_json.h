#pragma once

#include "platform/ui/layout.h"

#include <QJsonObject>

namespace kavro::ui {

// The laid-out tree as JSON, for tests and for people: per node its kind, frame in points,
// and what it shows or does (text and its lines, font, colour, line limit, symbol, shape and
// fill, link URL, intent target), with its children in painting order.
QJsonObject toJson(const LayoutTree& tree);
QJsonObject toJson(const LaidOutNode& node);
QJsonObject toJson(const Color& color);
QJsonObject toJson(const Font& font);

}  // namespace kavro::ui
