#include "platform/appkit/view_controller.h"

#include <QCborMap>
#include <QCborValue>
#include <QGridLayout>

namespace kavro::appkit {

namespace {

std::optional<QString> decodeOptionalString(const Coder& coder, const char* key) {
    const QString name = QString::fromLatin1(key);
    if (!coder.containsValue(name)) {
        return std::nullopt;
    }
    const QVariant value = coder.decodeObject(name);
    if (value.typeId() != QMetaType::QString) {
        throw DecodingError(std::string("view controller archive: ") + key + " is not a string");
    }
    return value.toString();
}

}  // namespace

std::optional<Coder> Coder::fromArchive(const QByteArray& bytes) {
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap()) {
        return std::nullopt;
    }
    return Coder(value.toMap().toVariantMap());
}

QByteArray Coder::archived() const {
    return QCborMap::fromVariantMap(values_).toCborValue().toCbor();
}

ViewController::ViewController(std::optional<QString> nibName, std::optional<QString> nibBundle)
    : nibName_(std::move(nibName)), nibBundle_(std::move(nibBundle)) {}

ViewController::ViewController(const Coder& coder)
    : nibName_(decodeOptionalString(coder, nibNameKey)),
      nibBundle_(decodeOptionalString(coder, nibBundleKey)) {}

ViewController::~ViewController() {
    // A view that a window adopted belongs to that window now; an orphan goes with us.
    if (view_ != nullptr && view_->parent() == nullptr) {
        delete view_.data();
    }
}

QWidget* ViewController::view() {
    if (view_ == nullptr && !loadingView_) {
        loadingView_ = true;
        loadView();
        if (view_ == nullptr) {
            setView(new QWidget);
        }
        viewDidLoad();
        loadingView_ = false;
    }
    return view_;
}

void ViewController::setView(QWidget* view) {
    view_ = view;
}

void ViewController::setExtensionContext(std::shared_ptr<ExtensionContext> context) {
    extensionContext_ = std::move(context);
}

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
}

void ViewController::loadView() {
    setView(new QWidget);
}

void ViewController::viewDidLoad() {}

HostingController::HostingController(QWidget* rootView)
    : ViewController(std::nullopt, std::nullopt), rootView_(rootView) {}

HostingController::~HostingController() {
    if (!isViewLoaded() && rootView_ != nullptr && rootView_->parent() == nullptr) {
        delete rootView_.data();
    }
}

void HostingController::loadView() {
    setView(rootView_);
}

void pinToEdges(QWidget* subview, QWidget* view) {
    auto* grid = qobject_cast<QGridLayout*>(view->layout());
    if (grid == nullptr) {
        grid = new QGridLayout(view);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
    }
    // Every pinned subview shares the one cell, which spans the whole view.
    grid->addWidget(subview, 0, 0);
}

}  // namespace kavro::appkit
