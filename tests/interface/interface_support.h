#pragma once

#include "shared/shared_store.h"
#include "shared/snapshot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>
#include <mutex>

namespace kavro::test {

// Runs the event loop until `done` holds or `timeoutMs` passes; returns whether it held.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Publishes a snapshot as the host app would, to choose the interface language.
inline void publishLanguage(bool english) {
    KavroWidgetSnapshot snapshot = KavroWidgetSnapshot::empty();
    snapshot.isEnglish = english;
    if (!KavroSharedStore::writeData(*encode(snapshot), KavroSharedStore::snapshotKey)) {
        std::abort();
    }
}

}  // namespace kavro::test
