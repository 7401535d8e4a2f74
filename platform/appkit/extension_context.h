#pragma once

#include "platform/appkit/error.h"
#include "platform/appkit/extension_item.h"

#include <functional>
#include <vector>

namespace kavro::appkit {

// One share request as the extension sees it: the shared input, and the two ways to end the
// request. Main thread. The host learns how the request ended through the handlers it sets.
class ExtensionContext {
  public:
    enum class State { open, completed, cancelled };

    using CompletedHandler = std::function<void(const std::vector<ExtensionItem>& returnedItems)>;
    using CancelledHandler = std::function<void(const Error& error)>;

    explicit ExtensionContext(std::vector<InputItem> inputItems = {});

    const std::vector<InputItem>& inputItems() const { return inputItems_; }

    // Ends the request successfully. The host's handler runs first, then `completionHandler`
    // (with expired = false). Only the first completion or cancellation of a request counts;
    // later calls do nothing.
    void completeRequestReturningItems(std::vector<ExtensionItem> items,
                                       std::function<void(bool expired)> completionHandler = {});

    // Ends the request with `error` (the user cancelling: cocoaErrorDomain, userCancelledError).
    void cancelRequestWithError(const Error& error);
    void cancelRequestWithError(const QString& domain, qint64 code);

    State state() const { return state_; }

    // The share host's side: how the request ended.
    void setCompletedHandler(CompletedHandler handler) { onCompleted_ = std::move(handler); }
    void setCancelledHandler(CancelledHandler handler) { onCancelled_ = std::move(handler); }

  private:
    std::vector<InputItem> inputItems_;
    State state_ = State::open;
    CompletedHandler onCompleted_;
    CancelledHandler onCancelled_;
};

}  // namespace kavro::appkit
