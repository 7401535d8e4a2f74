#include "hosts/widgets/widget_host.h"

#include "hosts/widgets/autostart.h"
#include "hosts/widgets/desktop_hints.h"
#include "hosts/widgets/gallery_window.h"
#include "hosts/widgets/host_icons.h"
#include "hosts/widgets/host_texts.h"
#include "hosts/widgets/placed_widget_window.h"
#include "hosts/widgets/reload_coalescer.h"
#include "hosts/widgets/screen_capture_launcher.h"
#include "platform/appkit/workspace.h"
#include "platform/foundation/logging.h"
#include "platform/ui/hit_test.h"
#include "platform/widgetkit/widget_center.h"
#include "widget-extension/actions/launch_intents.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <variant>

namespace kavro::host {
namespace {

using namespace std::chrono_literals;

// The StatusNotifier tray's watcher, which every such tray (Plasma, the AppIndicator extension,
// panels of other desktops) puts on the session bus.
constexpr const char* trayWatcherName = "org.kde.StatusNotifierWatcher";

// A coarse timer may fire this much before its time; a reload date that close counts as come.
constexpr auto timerSlack = 1000ms;
// QTimer counts in int milliseconds; a longer wait is taken in steps.
constexpr qint64 longestWait = 24LL * 60 * 60 * 1000;
// Moves are saved once the window has rested this long, not on every step of a drag.
constexpr auto saveDelay = 400ms;

std::vector<ScreenArea> screenAreas() {
    std::vector<ScreenArea> areas;
    for (QScreen* screen : QGuiApplication::screens()) {
        areas.push_back({screen->name(), screen->geometry(), screen->availableGeometry()});
    }
    return areas;
}

QString primaryScreenName() {
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary != nullptr ? primary->name() : QString();
}

// Runs `work` on the main thread: at once when already there, else queued to it.
void onMainThread(std::function<void()> work) {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

}  // namespace

WidgetHost::WidgetHost(HostServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      bundle_(KAVROWidgetBundle().body(widgetkit::hostPlatformVersion)),
      store_(services_.settingsPath.isEmpty() ? defaultSettingsPath() : services_.settingsPath) {
    if (!services_.openApp) services_.openApp = openHostApp;
    if (!services_.openUrl)
        services_.openUrl = [](const QUrl& url) {
            // The link names a task at most; the workspace logs the scheme it failed on.
            if (!appkit::Workspace::shared().openURL(url)) {
                qCWarning(widgetsLog, "a tapped %s: link opened nothing", qPrintable(url.scheme()));
            }
        };
    registerWidgetIntents();

    coalescer_ = new ReloadCoalescer(services_.reloadQuiet, services_.reloadLongest, this);
    connect(coalescer_, &ReloadCoalescer::fire, this, &WidgetHost::reloadNow);
    if (services_.listenForReloads) {
        listener_ = new widgetkit::ReloadListener(this);
        connect(listener_, &widgetkit::ReloadListener::reloadRequested, this,
                &WidgetHost::requestReload);
    }
    if (services_.followSystemSleep && QDBusConnection::systemBus().isConnected()) {
        QDBusConnection::systemBus().connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
            this, SLOT(onPrepareForSleep(bool)));
    }

    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(saveDelay);
    connect(&saveTimer_, &QTimer::timeout, this, &WidgetHost::savePlacements);

    // Screens come and go (a laptop leaves its dock): widgets follow their screen, or wait on
    // the primary one until it is back. Queued, so Qt has finished moving its own windows.
    const auto reposition = [this] {
        QMetaObject::invokeMethod(this, &WidgetHost::repositionAll, Qt::QueuedConnection);
    };
    const auto watchScreen = [this, reposition](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, reposition);
        connect(screen, &QScreen::availableGeometryChanged, this, reposition);
    };
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [watchScreen, reposition](QScreen* s) {
        watchScreen(s);
        reposition();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, reposition);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, reposition);
}

WidgetHost::~WidgetHost() {
    if (saveTimer_.isActive()) savePlacements();
    for (const QPointer<PlacedWidgetWindow>& window : windows_) delete window.data();
    delete gallery_.data();
}

const KavroWidgetConfiguration* WidgetHost::configuration(KavroWidgetKind kind) const {
    const QString wanted = widgetKindIdentifier(kind);
    for (const KavroBundleMember& member : bundle_) {
        const auto* widget = std::get_if<KavroWidgetConfiguration>(&member);
        if (widget != nullptr && widget->kind == wanted) return widget;
    }
    return nullptr;
}

std::shared_ptr<const widgetkit::TimelineProvider<KavroWidgetEntry>> WidgetHost::providerFor(
    const KavroWidgetConfiguration& configuration) const {
    return services_.provider ? services_.provider : configuration.provider;
}

std::vector<PlacedWidgetWindow*> WidgetHost::placedWidgets() const {
    std::vector<PlacedWidgetWindow*> placed;
    for (const QPointer<PlacedWidgetWindow>& window : windows_) {
        if (window) placed.push_back(window.data());
    }
    return placed;
}

void WidgetHost::restore() {
    for (Placement& placement : store_.load()) addWindow(std::move(placement));
    // Each was placed clear of those before it; now place them clear of all.
    repositionAll();
}

PlacedWidgetWindow* WidgetHost::addWindow(Placement placement) {
    const KavroWidgetConfiguration* widget = configuration(placement.kind);
    if (widget == nullptr ||
        std::find(widget->supportedFamilies.begin(), widget->supportedFamilies.end(),
                  placement.family) == widget->supportedFamilies.end())
        return nullptr;
    auto* window = new PlacedWidgetWindow(std::move(placement), *widget);
    windows_.emplace_back(window);
    connect(&window->wakeTimer(), &QTimer::timeout, this, [this, window] { wake(window); });
    connect(window, &PlacedWidgetWindow::tapped, this,
            [this, window](QPointF point) { tap(window, point); });
    connect(window, &PlacedWidgetWindow::moved, this, [this, window] { onWindowMoved(window); });
    connect(window, &PlacedWidgetWindow::contextMenuRequested, this,
            [this, window](QPoint at) { showContextMenu(window, at); });
    positionWindow(window);
    requestTimeline(window);
    window->showOnDesktop();
    return window;
}

PlacedWidgetWindow* WidgetHost::place(KavroWidgetKind kind, widgetkit::WidgetFamily family,
                                      QScreen* screen) {
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return nullptr;
    std::vector<QRect> taken;
    for (PlacedWidgetWindow* window : placedWidgets()) taken.push_back(window->frameGeometry());
    const QSize size = widgetkit::widgetSize(family).toSize();
    const QPoint at = suggestPosition(screen->availableGeometry(), size, taken);

    Placement placement;
    placement.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    placement.kind = kind;
    placement.family = family;
    placement.screen = screen->name();
    placement.offset = at - screen->geometry().topLeft();
    PlacedWidgetWindow* window = addWindow(std::move(placement));
    if (window != nullptr) savePlacements();
    return window;
}

void WidgetHost::placeMissing(const std::vector<PlacementRequest>& requests) {
    for (const PlacementRequest& request : requests) {
        const auto placed = placedWidgets();
        const bool there = std::any_of(placed.begin(), placed.end(), [&](PlacedWidgetWindow* w) {
            return w->placement().kind == request.kind && w->placement().family == request.family;
        });
        if (!there) place(request.kind, request.family);
    }
}

void WidgetHost::remove(PlacedWidgetWindow* window) {
    const auto it = std::find(windows_.begin(), windows_.end(), window);
    if (it == windows_.end()) return;
    windows_.erase(it);
    window->wakeTimer().stop();
    window->hide();
    // Usually called from the window's own menu: let its event return first.
    window->deleteLater();
    savePlacements();
}

void WidgetHost::requestReload() {
    coalescer_->request();
}

void WidgetHost::reloadNow() {
    coalescer_->cancel();
    for (PlacedWidgetWindow* window : placedWidgets()) requestTimeline(window);
    if (gallery_) gallery_->refreshPreviews();
}

void WidgetHost::requestTimeline(PlacedWidgetWindow* window) {
    ++timelineRequests_;
    QPointer<PlacedWidgetWindow> target(window);
    QPointer<WidgetHost> self(this);
    // The protocol lets a provider answer on any thread and later; ours answers at once.
    providerFor(window->configuration())
        ->getTimeline(window->providerContext(), [self, target](WidgetTimeline timeline) {
            onMainThread([self, target, timeline = std::move(timeline)]() mutable {
                if (self && target) self->applyTimeline(target, std::move(timeline));
            });
        });
}

void WidgetHost::applyTimeline(PlacedWidgetWindow* window, WidgetTimeline timeline) {
    window->setTimeline(std::move(timeline), services_.now());
    arm(window);
}

void WidgetHost::arm(PlacedWidgetWindow* window) {
    const auto& timeline = window->timeline();
    if (!timeline) return;
    const QDateTime now = services_.now();
    std::optional<qint64> delay;
    if (const auto entry = nextEntryDate(*timeline, now)) delay = now.msecsTo(*entry);
    if (const auto reload = reloadDate(*timeline)) {
        const qint64 rest = services_.minimumTimelineLife.count() - window->timelineAge().elapsed();
        const qint64 wait = std::max(now.msecsTo(*reload), rest);
        delay = std::min(delay.value_or(wait), wait);
    }
    if (!delay) {
        window->wakeTimer().stop();
        return;
    }
    window->wakeTimer().start(static_cast<int>(std::clamp(*delay, qint64(0), longestWait)));
}

void WidgetHost::wake(PlacedWidgetWindow* window) {
    const auto& timeline = window->timeline();
    if (!timeline) return;
    const QDateTime now = services_.now();
    const auto reload = reloadDate(*timeline);
    const bool lived = window->timelineAge().elapsed() >= services_.minimumTimelineLife.count();
    if (reload && now.msecsTo(*reload) <= timerSlack.count() && lived) {
        requestTimeline(window);
        return;
    }
    window->showCurrentEntry(now);
    arm(window);
}

void WidgetHost::checkReloadDates() {
    for (PlacedWidgetWindow* window : placedWidgets()) wake(window);
}

void WidgetHost::onPrepareForSleep(bool sleeping) {
    // Timers stand still while the machine sleeps; on waking, dates may have passed.
    if (!sleeping) checkReloadDates();
}

void WidgetHost::tap(PlacedWidgetWindow* window, QPointF point) {
    const ui::HitTarget target = ui::hitTest(window->tree(), point);
    switch (target.kind) {
        case ui::HitTarget::Kind::intent:
            runIntent(target.intent);
            return;
        case ui::HitTarget::Kind::link:
        case ui::HitTarget::Kind::widgetURL:
            services_.openUrl(target.url);
            return;
        case ui::HitTarget::Kind::nothing:
            services_.openApp();
            return;
    }
}

bool WidgetHost::runIntent(const ui::IntentTarget& target) {
    std::shared_ptr<appintents::AppIntent> intent =
        appintents::IntentRegistry::shared().make(target.typeName, target.parameter);
    if (!intent) {
        // A button that names no known intent would otherwise do nothing without a trace.
        qCWarning(widgetsLog) << "unknown intent:" << target.typeName;
        return false;
    }
    // The intent asks every widget to reload through the bus as well; this widget's own click
    // should not wait for that round trip and the quiet period.
    QPointer<WidgetHost> self(this);
    appintents::runIntent(std::move(intent), services_.openApp,
                          [self](const appintents::IntentResult& result) {
                              // After a failure the widget shows what is stored again.
                              if (!result.ok())
                                  qCWarning(widgetsLog) << "action not stored:" << *result.error;
                              if (self) self->reloadNow();
                          });
    return true;
}

bool WidgetHost::runControl(const QString& kind) {
    for (const KavroBundleMember& member : bundle_) {
        const auto* control = std::get_if<widgetkit::StaticControlConfiguration>(&member);
        if (control == nullptr) continue;
        if (control->kind != kind && control->kind.section(QLatin1Char('.'), -1) != kind) continue;
        std::shared_ptr<appintents::AppIntent> intent =
            appintents::IntentRegistry::shared().make(control->button.intentTypeName);
        if (!intent) {
            qCWarning(widgetsLog) << "unknown intent:" << control->button.intentTypeName;
            return false;
        }
        appintents::runIntent(
            std::move(intent), services_.openApp, [](const appintents::IntentResult& result) {
                if (!result.ok()) qCWarning(widgetsLog) << "control not stored:" << *result.error;
            });
        return true;
    }
    return false;
}

std::vector<QPoint> WidgetHost::hostPositions(
    const std::vector<PlacedWidgetWindow*>& windows) const {
    std::vector<SizedPlacement> widgets;
    widgets.reserve(windows.size());
    for (PlacedWidgetWindow* window : windows)
        widgets.push_back({window->placement(), window->size()});
    return resolvePositions(widgets, screenAreas(), primaryScreenName());
}

void WidgetHost::positionWindow(PlacedWidgetWindow* window) {
    const std::vector<PlacedWidgetWindow*> windows = placedWidgets();
    const auto at = std::find(windows.begin(), windows.end(), window);
    if (at == windows.end()) return;
    window->move(hostPositions(windows)[static_cast<std::size_t>(at - windows.begin())]);
}

void WidgetHost::repositionAll() {
    // All at once, so that a widget that has to move finds a spot clear of all the others.
    const std::vector<PlacedWidgetWindow*> windows = placedWidgets();
    const std::vector<QPoint> positions = hostPositions(windows);
    for (std::size_t i = 0; i < windows.size(); ++i) windows[i]->move(positions[i]);
}

void WidgetHost::onWindowMoved(PlacedWidgetWindow* window) {
    // Where the host itself put it (restored, moved off a screen that shrank, or waiting on
    // the primary screen for its own): nothing the user did, nothing to remember.
    const std::vector<PlacedWidgetWindow*> windows = placedWidgets();
    const auto at = std::find(windows.begin(), windows.end(), window);
    if (at == windows.end() ||
        window->pos() == hostPositions(windows)[static_cast<std::size_t>(at - windows.begin())])
        return;
    QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
    if (screen == nullptr) screen = window->screen();
    if (screen == nullptr) return;
    Placement placement = window->placement();
    placement.screen = screen->name();
    placement.offset = window->pos() - screen->geometry().topLeft();
    window->setPlacement(std::move(placement));
    saveTimer_.start();
}

void WidgetHost::savePlacements() {
    saveTimer_.stop();
    std::vector<Placement> placements;
    for (PlacedWidgetWindow* window : placedWidgets()) placements.push_back(window->placement());
    store_.save(placements);
}

void WidgetHost::showContextMenu(PlacedWidgetWindow* window, QPoint globalPosition) {
    const HostTexts texts = hostTexts(hostIsEnglish());
    QMenu menu;
    menu.addSection(window->configuration().displayName);
    QPointer<PlacedWidgetWindow> target(window);
    menu.addAction(texts.removeWidget, this, [this, target] {
        if (target) remove(target);
    });
    menu.addSeparator();
    menu.addAction(texts.widgetGallery, this, [this] { showGallery(); });
    menu.addAction(texts.quit, this, &WidgetHost::quitRequested);
    menu.exec(globalPosition);
}

KavroWidgetEntry WidgetHost::previewEntry(const KavroWidgetConfiguration& configuration,
                                          widgetkit::WidgetFamily family) const {
    const auto provider = providerFor(configuration);
    const widgetkit::TimelineProviderContext context{family, widgetkit::widgetSize(family), true};
    // A provider that answers later leaves the placeholder in the gallery until next time.
    auto answer = std::make_shared<std::optional<KavroWidgetEntry>>();
    provider->getSnapshot(context,
                          [answer](KavroWidgetEntry entry) { *answer = std::move(entry); });
    return answer->value_or(provider->placeholder(context));
}

GalleryWindow* WidgetHost::gallery() const {
    return gallery_.data();
}

GalleryWindow* WidgetHost::showGallery() {
    if (!gallery_) {
        gallery_ = new GalleryWindow(
            bundle_,
            [this](const KavroWidgetConfiguration& widget, widgetkit::WidgetFamily family) {
                return previewEntry(widget, family);
            },
            hostTexts(hostIsEnglish()));
        gallery_->setAttribute(Qt::WA_DeleteOnClose);
        connect(gallery_, &GalleryWindow::placeRequested, this,
                [this](KavroWidgetKind kind, widgetkit::WidgetFamily family) {
                    place(kind, family, gallery_ ? gallery_->screen() : nullptr);
                });
        connect(gallery_, &GalleryWindow::controlRequested, this,
                [this](const QString& kind) { runControl(kind); });
        connect(gallery_, &GalleryWindow::autostartToggled, this, [this](bool enabled) {
            if (!setAutostartEnabled(enabled, QCoreApplication::applicationFilePath()) && gallery_)
                gallery_->setAutostartChecked(isAutostartEnabled());
        });
        connect(gallery_, &GalleryWindow::closed, this, &WidgetHost::onGalleryClosed);
    }
    gallery_->setAutostartChecked(isAutostartEnabled());
    gallery_->show();
    gallery_->raise();
    gallery_->activateWindow();
    return gallery_;
}

void WidgetHost::onGalleryClosed() {
    // With nothing on the desktop and no tray there is nothing left to come back through.
    if (placedWidgets().empty() && !hasTray()) emit quitRequested();
}

void WidgetHost::enableTray() {
    if (tray_ != nullptr || trayWatcher_ != nullptr) return;
    // Qt asks once whether a StatusNotifier tray is there and keeps the answer for the life of
    // the process, so it is asked only once the tray's watcher is on the bus, or when an XEmbed
    // tray is there already. Otherwise the host waits for the watcher: at login the host often
    // starts before the panel.
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString watcherName = QString::fromLatin1(trayWatcherName);
    const bool busWatcher = bus.isConnected() && bus.interface() != nullptr &&
                            bus.interface()->isServiceRegistered(watcherName);
    if (busWatcher || hasXEmbedTray()) {
        createTray();
        return;
    }
    if (!bus.isConnected()) {
        qCInfo(widgetsLog, "no session bus: no tray icon unless an XEmbed tray was there at start");
        return;
    }
    trayWatcher_ =
        new QDBusServiceWatcher(watcherName, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(trayWatcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        trayWatcher_->deleteLater();
        trayWatcher_ = nullptr;
        createTray();
    });
}

void WidgetHost::createTray() {
    if (tray_ != nullptr) return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qCInfo(widgetsLog, "the desktop offers no tray for the icon");
        return;
    }
    tray_ = new QSystemTrayIcon(appIcon(), this);
    auto* menu = new QMenu;
    connect(tray_, &QObject::destroyed, menu, &QObject::deleteLater);
    const QColor iconColour = menu->palette().color(QPalette::WindowText);
    for (const KavroBundleMember& member : bundle_) {
        const auto* control = std::get_if<widgetkit::StaticControlConfiguration>(&member);
        if (control == nullptr) continue;
        QAction* action = menu->addAction(symbolIcon(control->button.systemImage, iconColour),
                                          control->displayName);
        action->setToolTip(control->description);
        const QString kind = control->kind;
        connect(action, &QAction::triggered, this, [this, kind] { runControl(kind); });
    }
    QAction* capture =
        menu->addAction(symbolIcon(QStringLiteral("text.viewfinder"), iconColour), QString());
    connect(capture, &QAction::triggered, this, [this] {
        if (!startScreenCapture() && tray_ != nullptr) {
            tray_->showMessage(QStringLiteral("KAVRO"), hostTexts(hostIsEnglish()).shareNotStarted,
                               QSystemTrayIcon::Warning);
        }
    });
    menu->addSeparator();
    QAction* gallery = menu->addAction(QString(), this, [this] { showGallery(); });
    QAction* quit = menu->addAction(QString(), this, &WidgetHost::quitRequested);
    // The language can change while the host runs (the host app publishes a snapshot in the
    // other one): the menu reads it each time it opens.
    const auto speak = [this, capture, gallery, quit] {
        const HostTexts texts = hostTexts(hostIsEnglish());
        if (tray_ != nullptr) tray_->setToolTip(texts.appName);
        capture->setText(texts.captureScreenText);
        gallery->setText(texts.widgetGallery);
        quit->setText(texts.quit);
    };
    speak();
    connect(menu, &QMenu::aboutToShow, this, speak);
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger) showGallery();
            });
    tray_->show();
}

}  // namespace kavro::host
