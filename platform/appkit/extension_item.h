#pragma once

#include "platform/appkit/attributed_string.h"
#include "platform/appkit/item_provider.h"

#include <QVariant>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace kavro::appkit {

// One shared item: text the sharing application attached (a selection, a page title) and the
// providers of its data, in the order they were offered.
struct ExtensionItem {
    std::optional<AttributedString> attributedContentText;
    std::optional<std::vector<std::shared_ptr<ItemProvider>>> attachments;
};

// An element of a share request's input: normally an extension item, but the host may put any
// other value there, which the extension must not mistake for an item.
using InputItem = std::variant<ExtensionItem, QVariant>;

}  // namespace kavro::appkit
