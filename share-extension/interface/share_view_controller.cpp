#include "share-extension/interface/share_view_controller.h"

#include "platform/appkit/workspace.h"
#include "platform/foundation/trimming.h"
#include "share-extension/capture/pending_capture.h"
#include "share-extension/interface/composer_view.h"
#include "shared/host_contract.h"

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

namespace kavro {

namespace {

// The characters a note keeps in the ask link besides ASCII letters, digits and - . _ ~ (which
// QUrl::toPercentEncoding never encodes): those of the URL query set that no reader takes for
// a separator. & = + ; ? and # are encoded, or a note "a&b=c" would reach the host app as "a".
constexpr char queryCharactersKept[] = "!$'()*,/:@";

// Runs the extraction with a strong hold on the controller, so the request stays served for as
// long as the extraction writes into its model, even after the window is gone.
QCoro::Task<> extractSharedItems(std::shared_ptr<KavroShareViewController> controller) {
    const std::shared_ptr<KavroSharePayloadModel> model = controller->payloadModel;
    co_await model->extractContent(controller->extensionContext());
}

// Runs `start` from the event loop once `view` has been painted for the first time: the
// extraction's threads (reading files, decoding an image, loading the text recogniser) would
// otherwise compete with the window's first frame, and the sheet would appear later. A view
// that is not showing when the event loop gets to it (nothing shows it when committing from
// the command line) starts at once; one that is showing but not painted within a quarter of a
// second (a minimised window, say) starts then. Belongs to the application, so closing the
// window never stops it.
class AfterFirstFrame : public QObject {
  public:
    static void run(QWidget* view, std::function<void()> start) {
        new AfterFirstFrame(view, std::move(start));
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            // After the rest of this paint, and its flush, are done.
            QMetaObject::invokeMethod(
                this, [this] { fire(); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    AfterFirstFrame(QWidget* view, std::function<void()> start)
        : QObject(QCoreApplication::instance()), view_(view), start_(std::move(start)) {
        view->installEventFilter(this);
        QMetaObject::invokeMethod(
            this, [this] { decide(); }, Qt::QueuedConnection);
    }

    void decide() {
        if (painted_) {
            return;
        }
        if (view_ == nullptr || !view_->isVisible()) {
            fire();
            return;
        }
        QTimer::singleShot(std::chrono::milliseconds(250), this, [this] { fire(); });
    }

    void fire() {
        if (fired_) {
            return;
        }
        fired_ = true;
        if (view_ != nullptr) {
            view_->removeEventFilter(this);
        }
        start_();
        deleteLater();
    }

    QPointer<QWidget> view_;
    std::function<void()> start_;
    bool painted_ = false;
    bool fired_ = false;
};

}  // namespace

std::optional<QUrl> askQueryURL(QStringView note) {
    const QByteArray encoded =
        QUrl::toPercentEncoding(note.toString(), QByteArray(queryCharactersKept));
    const QUrl url(QString::fromLatin1(contract::askQueryURLPrefix) + QString::fromLatin1(encoded),
                   QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

KavroShareViewController::KavroShareViewController(std::optional<QString> nibName,
                                                   std::optional<QString> nibBundle)
    : appkit::ViewController(std::move(nibName), std::move(nibBundle)) {}

KavroShareViewController::KavroShareViewController(const appkit::Coder& coder)
    : appkit::ViewController(coder) {}

void KavroShareViewController::loadView() {
    auto* root = new QWidget;
    root->setGeometry(0, 0, 440, 340);
    setView(root);
}

void KavroShareViewController::viewDidLoad() {
    appkit::ViewController::viewDidLoad();

    // The actions must not keep the controller alive: the host releases it once the request
    // ends, and a button pressed after that has nothing left to act on.
    const auto self = std::static_pointer_cast<KavroShareViewController>(weak_from_this().lock());
    const std::weak_ptr<KavroShareViewController> commitTarget = self;
    const std::weak_ptr<KavroShareViewController> cancelTarget = self;
    auto* composer = new KavroShareComposerView(
        payloadModel,
        [commitTarget] {
            if (const auto controller = commitTarget.lock()) {
                controller->commitShare();
            }
        },
        [cancelTarget] {
            if (const auto controller = cancelTarget.lock()) {
                controller->cancelShare();
            }
        });

    const auto hosting = std::make_shared<appkit::HostingController>(composer);
    addChildViewController(hosting);
    appkit::pinToEdges(hosting->view(), view());

    if (self == nullptr) {
        return;
    }
    // Like a task handed to the main actor: it starts from the event loop, after the view
    // exists (and, when it is shown, has been painted), and nothing ever cancels it (cancelling
    // the request included).
    AfterFirstFrame::run(view(), [self] { extractSharedItems(self); });
}

void KavroShareViewController::commitShare() {
    const QString text = foundation::trimmed(payloadModel->noteText());
    if (text.isEmpty()) {
        return;
    }
    // A note that could not be stored keeps the window open, with the note and a line saying
    // so: the user can try again or copy it, and nothing claims it was saved.
    if (const auto stored = enqueuePendingCapture(text, payloadModel->destination()); !stored) {
        payloadModel->setCommitError(stored.message());
        return;
    }
    payloadModel->setCommitError({});

    if (payloadModel->destination() == KavroSharePayloadModel::Destination::ask) {
        if (const std::optional<QUrl> url = askQueryURL(text)) {
            // The host app may not be installed; the note is queued either way.
            appkit::Workspace::shared().openURL(*url);
        }
    }
    if (const auto& context = extensionContext()) {
        context->completeRequestReturningItems({});
    }
}

void KavroShareViewController::cancelShare() {
    const appkit::Error error{QString::fromLatin1(appkit::cocoaErrorDomain),
                              appkit::userCancelledError};
    if (const auto& context = extensionContext()) {
        context->cancelRequestWithError(error);
    }
}

}  // namespace kavro
