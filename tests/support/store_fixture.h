#pragma once

#include "kavro_config.h"
#include "platform/foundation/key_value_domain.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>

namespace kavro::test {

// Points XDG_DATA_HOME at a fresh directory for the life of the object, so every test sees an
// empty store; `provision()` makes the group container as the host app would.
class TemporaryStore {
  public:
    TemporaryStore() {
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            previous_ = old;
            hadPrevious_ = true;
        }
        ::setenv("XDG_DATA_HOME", dir_.path().toLocal8Bit().constData(), 1);
    }
    ~TemporaryStore() {
        if (hadPrevious_) {
            ::setenv("XDG_DATA_HOME", previous_.c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }
    TemporaryStore(const TemporaryStore&) = delete;
    TemporaryStore& operator=(const TemporaryStore&) = delete;

    std::filesystem::path root() const { return dir_.path().toStdString(); }

    void provision() const {
        std::filesystem::create_directories(
            foundation::groupContainerPath(QString::fromUtf8(config::appGroupIdentifier)));
    }
    void unprovision() const {
        std::filesystem::remove_all(
            foundation::groupContainerPath(QString::fromUtf8(config::appGroupIdentifier)));
    }
    foundation::KeyValueDomain group() const {
        return foundation::KeyValueDomain(
            foundation::groupContainerPath(QString::fromUtf8(config::appGroupIdentifier)) /
            "defaults.sqlite3");
    }

  private:
    QTemporaryDir dir_;
    std::string previous_;
    bool hadPrevious_ = false;
};

}  // namespace kavro::test
