#pragma once

#include "platform/widgetkit/widget_family.h"
#include "widget-extension/widgets/widget_rendering.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

// Where placed widgets sit on the desktop, and the settings file that remembers them.
namespace kavro::host {

struct Placement {
    QString id;  // stable across restarts, so two widgets of one kind stay apart
    KavroWidgetKind kind = KavroWidgetKind::tasks;
    widgetkit::WidgetFamily family = widgetkit::WidgetFamily::systemSmall;
    QString screen;  // QScreen::name() of the screen it was put on
    QPoint offset;   // top-left corner from that screen's top-left corner, in logical pixels

    bool operator==(const Placement&) const = default;
};

// "$XDG_CONFIG_HOME/<bundleIdentifierPrefix>.widgets/host.ini" (~/.config when unset).
QString defaultSettingsPath();

// The placements in the host's settings file, in the order they were placed. Entries that
// name an unknown kind or a family the host does not place are skipped on reading, so a
// settings file from another version never stops the host.
class PlacementStore {
  public:
    explicit PlacementStore(QString path);

    std::vector<Placement> load() const;
    // False when the file could not be written.
    bool save(const std::vector<Placement>& placements) const;
    const QString& path() const { return path_; }

  private:
    QString path_;
};

// A screen as the placement logic sees it.
struct ScreenArea {
    QString name;
    QRect geometry;
    QRect available;  // less panels and docks
};

// Where every widget goes when they are shown together. A widget whose place lies wholly
// inside its screen's available area stays there, even on another one the user dropped it
// on. One that has to move (its screen shrank, or is gone) goes to the free spot nearest to
// where it wanted to be, clear of every other widget, in placement order; only when no spot
// is free is it just pulled onto the screen. The answer is in the order of `widgets`.
struct SizedPlacement {
    Placement placement;
    QSize size;
};
std::vector<QPoint> resolvePositions(const std::vector<SizedPlacement>& widgets,
                                     const std::vector<ScreenArea>& screens,
                                     const QString& primary);

// The screen a placement is shown on: its own, or the primary when its own is gone.
const ScreenArea* placementScreen(const Placement& placement,
                                  const std::vector<ScreenArea>& screens, const QString& primary);

// A free spot for a new widget of `size` in `available`: from the top-right corner down, then
// column by column to the left, clear of `taken`; the top-right corner when nothing is free.
QPoint suggestPosition(const QRect& available, QSize size, const std::vector<QRect>& taken);

// "tasks:medium" and back; nothing for an unknown kind or a family other than small or medium.
struct PlacementRequest {
    KavroWidgetKind kind;
    widgetkit::WidgetFamily family;
    bool operator==(const PlacementRequest&) const = default;
};
std::optional<PlacementRequest> parsePlacementRequest(const QString& text);

}  // namespace kavro::host
