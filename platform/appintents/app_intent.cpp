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
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work),
                              Qt::QueuedConnection);
}

}  // namespace

void runIntent(std::shared_ptr<AppIntent> intent, AppOpener openApp, std::function<void()> done) {
    auto finish = [intent, openApp = std::move(openApp), done = std::move(done)] {
        if (intent->openAppWhenRun() && openApp) {
            openApp();
        }
        if (done) {
            done();
        }
    };
    if (intent->executionContext() == ExecutionContext::mainActor) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [intent, finish = std::move(finish)] {
                intent->perform();
                finish();
            },
            Qt::QueuedConnection);
        return;
    }
    QThreadPool::globalInstance()->start([intent, finish = std::move(finish)] {
        intent->perform();
        onMain(finish);
    });
}

void runIntentAndWait(AppIntent& intent, const AppOpener& openApp) {
    if (intent.executionContext() == ExecutionContext::mainActor || !onMainThread()) {
        intent.perform();
    } else {
        QtConcurrent::run([&intent] { intent.perform(); }).waitForFinished();
    }
    if (intent.openAppWhenRun() && openApp) {
        openApp();
    }
}

}  // namespace kavro::appintents
