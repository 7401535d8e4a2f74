#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <mutex>

namespace kavro::appkit {

// Opens links with the desktop's handler for their scheme (the host app registers kavro://).
class Workspace {
  public:
    using Handler = std::function<bool(const QUrl&)>;

    static Workspace& shared();

    // Hands `url` to the desktop's URL handler, never through a shell. False when no handler
    // took it. A handler set with setHandler for the scheme comes first. With a display, Qt's
    // platform services open it; without one (the offscreen platform of a shortcut's script,
    // or no GUI at all) the desktop's opener runs as a process of its own (xdg-open, or
    // gio open), whose exit status says whether an application took the link.
    bool openURL(const QUrl& url);

    // Links of `scheme` go to `handler` in this process instead of the desktop (a program that
    // handles a scheme itself). An empty handler removes it.
    void setHandler(const QString& scheme, Handler handler);

    // How many links openURL could not hand to any application, for a host that reports what
    // the extension does not look at.
    int failedOpenCount() const { return failedOpens_; }

  private:
    Workspace() = default;
    bool open(const QUrl& url);

    std::mutex mutex_;
    QHash<QString, Handler> handlers_;
    std::atomic<int> failedOpens_{0};
};

// Runs the desktop's opener (xdg-open, else gio open) on `url` as a process, without a shell,
// and waits for its verdict for up to `patience` milliseconds; an opener still running then
// has found an application and is running it. False when no opener is installed or it failed.
bool openWithDesktopOpener(const QUrl& url, int patience = 10'000);

}  // namespace kavro::appkit
