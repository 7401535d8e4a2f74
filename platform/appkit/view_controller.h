#pragma once

#include "platform/appkit/extension_context.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kavro::appkit {

// A keyed archive of a view controller, as an interface description would store it: a CBOR map
// of values under string keys.
class Coder {
  public:
    explicit Coder(QVariantMap values = {}) : values_(std::move(values)) {}
    // None when the bytes are not a CBOR map.
    static std::optional<Coder> fromArchive(const QByteArray& bytes);
    QByteArray archived() const;

    bool containsValue(const QString& key) const { return values_.contains(key); }
    QVariant decodeObject(const QString& key) const { return values_.value(key); }

  private:
    QVariantMap values_;
};

// An archive that does not describe what is being decoded from it.
class DecodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The archive keys of a view controller.
inline constexpr const char* nibNameKey = "NSNibName";
inline constexpr const char* nibBundleKey = "NSNibBundleIdentifier";

// Manages one view and the view controllers hosted inside it. The view is made on first use:
// view() runs loadView(), then viewDidLoad(). Create view controllers with std::make_shared
// (children and callbacks refer to them weakly). Main thread only.
class ViewController : public std::enable_shared_from_this<ViewController> {
  public:
    // There are no interface files to load on this platform: the names are kept for
    // subclasses that look for their own resources.
    ViewController(std::optional<QString> nibName, std::optional<QString> nibBundle);
    // Throws DecodingError when the archive's nib name or bundle is not a string.
    explicit ViewController(const Coder& coder);
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    const std::optional<QString>& nibName() const { return nibName_; }
    const std::optional<QString>& nibBundle() const { return nibBundle_; }

    // The root view, made on the first call.
    QWidget* view();
    bool isViewLoaded() const { return !view_.isNull(); }
    // Takes the view; it is deleted with this controller unless a window has adopted it.
    void setView(QWidget* view);

    // The share request this controller serves, when it was started for one.
    const std::shared_ptr<ExtensionContext>& extensionContext() const { return extensionContext_; }
    // The extension host's side: hands the request to the controller before its view loads.
    void setExtensionContext(std::shared_ptr<ExtensionContext> context);

    void addChildViewController(std::shared_ptr<ViewController> child);
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
        return children_;
    }
    ViewController* parentViewController() const { return parent_; }

  protected:
    // Makes the root view; the default is an empty plain view.
    virtual void loadView();
    // Runs once, right after loadView(), to build what the view shows.
    virtual void viewDidLoad();

  private:
    std::optional<QString> nibName_;
    std::optional<QString> nibBundle_;
    QPointer<QWidget> view_;
    bool loadingView_ = false;
    std::shared_ptr<ExtensionContext> extensionContext_;
    std::vector<std::shared_ptr<ViewController>> children_;
    ViewController* parent_ = nullptr;
};

// Shows a widget tree (the composer) as a view controller's view.
class HostingController : public ViewController {
  public:
    explicit HostingController(QWidget* rootView);
    ~HostingController() override;

    QWidget* rootView() const { return rootView_; }

  protected:
    void loadView() override;

  private:
    QPointer<QWidget> rootView_;
};

// Pins `subview` to all four edges of `view` (the layout-anchor constraints top, leading,
// trailing and bottom, each with constant 0).
void pinToEdges(QWidget* subview, QWidget* view);

}  // namespace kavro::appkit
