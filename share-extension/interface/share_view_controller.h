#pragma once

#include "platform/appkit/view_controller.h"
#include "share-extension/capture/payload_model.h"

#include <QStringView>
#include <QUrl>
#include <memory>
#include <optional>

namespace kavro {

namespace detail {

// Holds the run's model. A base listed before the view controller base, so that the model
// exists before the view controller base is initialised, whichever initialiser runs.
struct SharePayloadModelOwner {
    const std::shared_ptr<KavroSharePayloadModel> payloadModel =
        std::make_shared<KavroSharePayloadModel>();
};

}  // namespace detail

// The share extension's principal view controller: shows the composer over the whole
// 440 by 340 view, extracts the shared items into the model, and ends the share request when
// the user commits (queue the note, open the assistant for ask, complete) or cancels.
// Create it with std::make_shared and hand it its request with setExtensionContext() before
// asking for its view. Main thread only.
class KavroShareViewController : private detail::SharePayloadModelOwner,
                                 public appkit::ViewController {
  public:
    explicit KavroShareViewController(std::optional<QString> nibName = std::nullopt,
                                      std::optional<QString> nibBundle = std::nullopt);
    // Throws appkit::DecodingError when the archive does not describe a view controller.
    explicit KavroShareViewController(const appkit::Coder& coder);

    // The run's state, for its whole life; never replaced.
    using detail::SharePayloadModelOwner::payloadModel;

  protected:
    void loadView() override;
    void viewDidLoad() override;

  private:
    void commitShare();
    void cancelShare();
};

// "kavro://ask?q=" followed by `note` percent-encoded as a URL query value (UTF-8, upper-case
// hex), with ASCII letters, digits and ! $ ' ( ) * , - . / : _ ~ @ left as they are, so that any
// URL reader decodes the value back to the exact note. None when the link does not parse.
std::optional<QUrl> askQueryURL(QStringView note);

}  // namespace kavro
