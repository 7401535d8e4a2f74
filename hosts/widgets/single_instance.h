#pragma once

#include <QObject>
#include <QString>

namespace kavro::host {

// One widget host per session and settings file: the first claims a name on the session bus; a
// later start with the same settings asks it to show its gallery and leaves. A host with
// settings of its own (a demo, say, with its own XDG_CONFIG_HOME) runs beside the user's.
// Without a session bus every start runs on its own.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "dev.kavro.widgets.Host")
  public:
    explicit SingleInstance(QString settingsPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the host (or there is no bus to share).
    bool claim();
    // Asks the running host to show its gallery; false when it did not answer.
    bool showRunningGallery() const;

    // "<prefix>.widgets" for the settings under ~/.config, else that name followed by a part
    // drawn from the settings file's path.
    static QString serviceName(const QString& settingsPath);

  public slots:
    Q_SCRIPTABLE void ShowGallery();

  signals:
    void galleryRequested();

  private:
    QString service_;
    bool registered_ = false;
};

}  // namespace kavro::host
