#pragma once

#include <QObject>

namespace kavro::widgetkit {

// The session-bus signal that carries reload requests between processes.
inline constexpr const char* reloadSignalPath = "/dev/kavro/Widgets";
inline constexpr const char* reloadSignalInterface = "dev.kavro.Widgets";
inline constexpr const char* reloadSignalName = "ReloadAllTimelines";

// Asks the widget host to rebuild every widget's timeline.
class WidgetCenter {
  public:
    static WidgetCenter& shared();

    // Sends the reload signal on the session bus and returns at once. Without a session bus
    // it does nothing, silently.
    void reloadAllTimelines();

    // Blocks until the signals sent so far have left the process; for programs that exit
    // right after a request. Cheap when nothing was sent.
    void flush();

    // How many reload requests this process made; for tests and logging.
    int requestCount() const;

  private:
    WidgetCenter() = default;
};

// Receives reload requests from every process on the session bus (including this one).
class ReloadListener : public QObject {
    Q_OBJECT
  public:
    explicit ReloadListener(QObject* parent = nullptr);
    // False when there is no session bus to listen on.
    bool isListening() const { return listening_; }

  signals:
    void reloadRequested();

  private slots:
    void onSignal();

  private:
    bool listening_ = false;
};

}  // namespace kavro::widgetkit
