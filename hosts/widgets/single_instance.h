#pragma once

#include <QObject>
#include <QString>

namespace kavro::host {

// One widget host per session: the first claims a name on the session bus; a later start asks
// it to show its gallery and leaves. Without a session bus every start runs on its own.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "dev.kavro.widgets.Host")
  public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the host (or there is no bus to share).
    bool claim();
    // Asks the running host to show its gallery; false when it did not answer.
    bool showRunningGallery() const;

    static QString serviceName();

  public slots:
    Q_SCRIPTABLE void ShowGallery();

  signals:
    void galleryRequested();

  private:
    bool registered_ = false;
};

}  // namespace kavro::host
