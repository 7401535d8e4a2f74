#include "platform/appkit/extension_context.h"

namespace kavro::appkit {

ExtensionContext::ExtensionContext(std::vector<InputItem> inputItems)
    : inputItems_(std::move(inputItems)) {}

void ExtensionContext::completeRequestReturningItems(
    std::vector<ExtensionItem> items, std::function<void(bool expired)> completionHandler) {
    if (state_ != State::open) {
        return;
    }
    state_ = State::completed;
    if (onCompleted_) {
        onCompleted_(items);
    }
    if (completionHandler) {
        completionHandler(false);
    }
}

void ExtensionContext::cancelRequestWithError(const Error& error) {
    if (state_ != State::open) {
        return;
    }
    state_ = State::cancelled;
    if (onCancelled_) {
        onCancelled_(error);
    }
}

void ExtensionContext::cancelRequestWithError(const QString& domain, qint64 code) {
    cancelRequestWithError(Error{domain, code});
}

}  // namespace kavro::appkit
