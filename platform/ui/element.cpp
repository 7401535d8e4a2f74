#include "platform/ui/element.h"

#include "platform/ui/node.h"

namespace kavro::ui {

Element::Element(std::shared_ptr<const Node> node) : node_(std::move(node)) {}

}  // namespace kavro::ui
