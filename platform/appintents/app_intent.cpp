#include "platform/appintents/app_intent.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace kavro::appintents {

IntentRegistry& IntentRegistry::shared() {
    static IntentRegistry* registry = new IntentRegistry;
    return *registry;
}

void IntentRegistry::add(const QString& typeName, Factory factory) {
    factories_[typeName] = std::move(factory);
}

std::unique_ptr<AppIntent> IntentRegistry::make(const QString& typeName,
                                                const QString& parameter) const {
    const auto it = factories_.find(typeName);
    if (it == factories_.end()) {
        return nullptr;
    }
    auto intent = it->second();
    if (intent->parameter()) {
        intent->setParameterValue(parameter);
    }
    return intent;
}

namespace {

bool onMainThread() {
    return QCoreApplication::instance() == nullptr ||
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

void onMain(std::function<void()> work) {
    if (onMainThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

void runIntent(std::shared_ptr<AppIntent> intent, AppOpener openApp,
               std::function<void(const IntentResult&)> done) {
    auto finish = [intent, openApp = std::move(openApp),
                   done = std::move(done)](const IntentResult& result) {
        if (result.ok() && intent->openAppWhenRun() && openApp) {
            openApp();
        }
        if (done) {
            done(result);
        }
    };
    if (intent->executionContext() == ExecutionContext::mainActor) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [intent, finish = std::move(finish)] { finish(intent->perform()); },
            Qt::QueuedConnection);
        return;
    }
    QThreadPool::globalInstance()->start([intent, finish = std::move(finish)] {
        IntentResult result = intent->perform();
        onMain([finish, result] { finish(result); });
    });
}

IntentResult runIntentAndWait(AppIntent& intent, const AppOpener& openApp) {
    IntentResult result;
    if (intent.executionContext() == ExecutionContext::mainActor || !onMainThread()) {
        result = intent.perform();
    } else {
        result = QtConcurrent::run([&intent] { return intent.perform(); }).result();
    }
    if (result.ok() && intent.openAppWhenRun() && openApp) {
        openApp();
    }
    return result;
}

}  // namespace kavro::appintents
