#pragma once

#include "hosts/widgets/placement.h"
#include "hosts/widgets/timeline_schedule.h"
#include "platform/appintents/app_intent.h"
#include "platform/ui/style.h"
#include "widget-extension/widgets/widget_bundle.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QScreen;
class QDBusServiceWatcher;
class QSystemTrayIcon;

namespace kavro::widgetkit {
class ReloadListener;
}

namespace kavro::host {

class GalleryWindow;
class PlacedWidgetWindow;
class ReloadCoalescer;

// What the host takes from the outside world. The defaults are the product's; tests replace
// the clock, the provider and the openers.
struct HostServices {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // Answers for every widget when set; otherwise each widget asks its own provider.
    std::shared_ptr<const widgetkit::TimelineProvider<KavroWidgetEntry>> provider;
    appintents::AppOpener openApp;                  // default: the host app's desktop entry
    std::function<void(const QUrl&)> openUrl;       // default: the desktop's URL handler
    QString settingsPath;                           // default: defaultSettingsPath()
    bool listenForReloads = true;                   // the session bus's reload signal
    bool followSystemSleep = true;                  // re-check reload dates after a resume
    std::chrono::milliseconds reloadQuiet{150};     // a burst of requests ends after this
    std::chrono::milliseconds reloadLongest{1000};  // a request waits no longer than this
    // A timeline's own reload date is honoured no sooner than this after it arrived, so a
    // provider whose dates lie in the past cannot keep the host busy.
    std::chrono::milliseconds minimumTimelineLife{std::chrono::seconds(60)};
};

// The desktop widget host: the bundle's widgets placed as windows, their timelines, reloads,
// taps, the gallery and the tray menu.
class WidgetHost : public QObject {
    Q_OBJECT
  public:
    explicit WidgetHost(HostServices services = {}, QObject* parent = nullptr);
    ~WidgetHost() override;

    const std::vector<KavroBundleMember>& bundle() const { return bundle_; }

    // Shows every widget remembered in the settings.
    void restore();
    // Places a new widget at a free spot of `screen` (the primary screen when none) and
    // remembers it. Nothing for a kind the bundle lacks or a family it does not support.
    PlacedWidgetWindow* place(KavroWidgetKind kind, widgetkit::WidgetFamily family,
                              QScreen* screen = nullptr);
    // Places each requested widget that is not on the desktop yet in that size.
    void placeMissing(const std::vector<PlacementRequest>& requests);
    void remove(PlacedWidgetWindow* window);
    std::vector<PlacedWidgetWindow*> placedWidgets() const;

    // A reload request from anywhere: coalesced with the others of its burst.
    void requestReload();
    // Every placed widget asks for a new timeline now.
    void reloadNow();
    // Widgets whose reload date has passed (after a suspend, say) ask for a new timeline.
    void checkReloadDates();

    // What a click at `point` (points) on a placed widget does.
    void tap(PlacedWidgetWindow* window, QPointF point);
    // Runs a control of the bundle by its kind or the kind's last part; false if the kind or
    // its intent is unknown.
    bool runControl(const QString& kind);

    GalleryWindow* showGallery();
    GalleryWindow* gallery() const;
    // A tray icon with the controls, the gallery and quit, when the desktop has a tray: at once,
    // or when a StatusNotifier tray appears later (a panel that starts after the host).
    void enableTray();
    bool hasTray() const { return tray_ != nullptr; }

    // How many timelines the host asked providers for.
    int timelineRequestCount() const { return timelineRequests_; }

  signals:
    void quitRequested();

  private slots:
    void onPrepareForSleep(bool sleeping);

  private:
    const KavroWidgetConfiguration* configuration(KavroWidgetKind kind) const;
    std::shared_ptr<const widgetkit::TimelineProvider<KavroWidgetEntry>> providerFor(
        const KavroWidgetConfiguration& configuration) const;
    PlacedWidgetWindow* addWindow(Placement placement);
    void requestTimeline(PlacedWidgetWindow* window);
    void applyTimeline(PlacedWidgetWindow* window, WidgetTimeline timeline);
    void arm(PlacedWidgetWindow* window);
    void wake(PlacedWidgetWindow* window);
    // Runs the intent a button names; false (and logged) when no intent has that name.
    bool runIntent(const ui::IntentTarget& target);
    // Where the host puts each of `windows`, shown together on today's screens.
    std::vector<QPoint> hostPositions(const std::vector<PlacedWidgetWindow*>& windows) const;
    void positionWindow(PlacedWidgetWindow* window);
    void repositionAll();
    void onWindowMoved(PlacedWidgetWindow* window);
    void showContextMenu(PlacedWidgetWindow* window, QPoint globalPosition);
    void savePlacements();
    void onGalleryClosed();
    void createTray();
    KavroWidgetEntry previewEntry(const KavroWidgetConfiguration& configuration,
                                  widgetkit::WidgetFamily family) const;

    HostServices services_;
    std::vector<KavroBundleMember> bundle_;
    PlacementStore store_;
    std::vector<QPointer<PlacedWidgetWindow>> windows_;
    ReloadCoalescer* coalescer_ = nullptr;
    widgetkit::ReloadListener* listener_ = nullptr;
    QTimer saveTimer_;
    QPointer<GalleryWindow> gallery_;
    QSystemTrayIcon* tray_ = nullptr;
    QDBusServiceWatcher* trayWatcher_ = nullptr;
    int timelineRequests_ = 0;
};

}  // namespace kavro::host
