#include "hosts/share/share_session.h"

#include "hosts/share/request_builder.h"
#include "platform/appkit/error.h"
#include "platform/appkit/workspace.h"
#include "platform/foundation/trimming.h"
#include "platform/observation/observation.h"
#include "platform/widgetkit/widget_center.h"
#include "share-extension/interface/composer_texts.h"
#include "share-extension/interface/share_view_controller.h"
#include "shared/shared_store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QWidget>
#include <cstdio>
#include <optional>

namespace kavro::share {

namespace {

constexpr const char* program = "kavro-share";

// How a request ended, for the exit status.
struct RequestOutcome {
    std::optional<int> status;
};

void printLine(std::FILE* stream, const QString& line) {
    std::fprintf(stream, "%s: %s\n", program, line.toLocal8Bit().constData());
    std::fflush(stream);
}

// Watches the request: completion gives 0, cancellation 1 with the error printed; either ends
// the event loop.
void observeRequest(appkit::ExtensionContext& context, RequestOutcome& outcome) {
    context.setCompletedHandler([&outcome](const auto&) {
        outcome.status = 0;
        QCoreApplication::exit(0);
    });
    context.setCancelledHandler([&outcome](const appkit::Error& error) {
        printLine(stderr, QStringLiteral("cancelled (%1 %2)").arg(error.domain).arg(error.code));
        outcome.status = 1;
        QCoreApplication::exit(1);
    });
}

// Reload requests go out on the session bus asynchronously: make sure they have left before
// the process ends.
int finish(int status) {
    widgetkit::WidgetCenter::shared().flush();
    return status;
}

QString shareWindowTitle() {
    return composerTexts(KavroSharedStore::loadIsEnglish()).title;
}

// The share sheet: a fixed-size window holding the controller's view. Dismissing it is the
// same as pressing cancel.
class ShareWindow : public QWidget {
  public:
    ShareWindow(QWidget* view, std::shared_ptr<appkit::ExtensionContext> context)
        : context_(std::move(context)) {
        setWindowTitle(shareWindowTitle());
        setFixedSize(view->size());
        appkit::pinToEdges(view, this);
    }

  protected:
    void closeEvent(QCloseEvent* event) override {
        if (context_->state() == appkit::ExtensionContext::State::open) {
            context_->cancelRequestWithError(QString::fromLatin1(appkit::cocoaErrorDomain),
                                             appkit::userCancelledError);
        }
        event->accept();
    }

  private:
    std::shared_ptr<appkit::ExtensionContext> context_;
};

}  // namespace

int runWindow(const ShareCommand& command) {
    const std::shared_ptr<appkit::ExtensionContext> context = buildShareRequest(command);
    RequestOutcome outcome;
    observeRequest(*context, outcome);

    auto controller = std::make_shared<KavroShareViewController>();
    controller->setExtensionContext(context);
    ShareWindow window(controller->view(), context);
    window.show();
    window.raise();
    window.activateWindow();

    QApplication::exec();
    return finish(outcome.status.value_or(1));
}

int runWindowProcess(int& argc, char** argv, const ShareCommand& command) {
    QApplication app(argc, argv);
    return runWindow(command);
}

int runCommit(const ShareCommand& command) {
    const std::shared_ptr<appkit::ExtensionContext> context = buildShareRequest(command);
    RequestOutcome outcome;
    observeRequest(*context, outcome);

    auto controller = std::make_shared<KavroShareViewController>();
    controller->setExtensionContext(context);
    QWidget* view = controller->view();
    const std::shared_ptr<KavroSharePayloadModel> model = controller->payloadModel;

    // Wait for the extraction's last write, without polling.
    QEventLoop extraction;
    observation::Tracker finished([&] {
        if (!model->isExtracting()) {
            extraction.quit();
        }
    });
    if (finished.track([&] { return model->isExtracting(); })) {
        extraction.exec();
    }
    finished.cancel();

    if (foundation::trimmed(model->noteText()).isEmpty()) {
        printLine(stderr, QStringLiteral("nothing to commit: the note is empty"));
        return finish(nothingToCommitStatus);
    }
    model->setDestination(command.destination);
    // Commit exactly as a press of the composer's commit button does.
    auto* commit = view->findChild<QAbstractButton*>(QStringLiteral("commitButton"));
    if (commit == nullptr || !commit->isEnabled()) {
        printLine(stderr, QStringLiteral("the composer cannot commit this note"));
        return finish(1);
    }
    const int failedOpens = appkit::Workspace::shared().failedOpenCount();
    commit->click();
    if (!outcome.status && !model->commitError().isEmpty()) {
        printLine(stderr,
                  QStringLiteral("the note could not be stored: %1").arg(model->commitError()));
        return finish(notStoredStatus);
    }
    // The extension does not look at whether its ask link opened; a script running us does.
    if (outcome.status == 0 && appkit::Workspace::shared().failedOpenCount() != failedOpens) {
        printLine(stderr, QStringLiteral("the note is queued, but no application opened its "
                                         "kavro: link"));
        return finish(linkNotOpenedStatus);
    }
    return finish(outcome.status.value_or(1));
}

}  // namespace kavro::share
