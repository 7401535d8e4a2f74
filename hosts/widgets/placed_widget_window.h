#pragma once

#include "hosts/widgets/placement.h"
#include "hosts/widgets/timeline_schedule.h"
#include "platform/ui/layout.h"
#include "widget-extension/widgets/widget_bundle.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace kavro::host {

// One placed widget: a small frameless window kept below other windows, on every workspace,
// out of the taskbar and never taking the keyboard focus. It shows the current entry of its
// timeline, painted for its screen's pixel density, and reports taps, moves and menu requests
// to the host. A press that moves beyond the drag distance drags the widget instead of tapping.
class PlacedWidgetWindow : public QWidget {
    Q_OBJECT
  public:
    PlacedWidgetWindow(Placement placement, const KavroWidgetConfiguration& configuration);

    const Placement& placement() const { return placement_; }
    void setPlacement(Placement placement) { placement_ = std::move(placement); }
    const KavroWidgetConfiguration& configuration() const { return configuration_; }
    widgetkit::TimelineProviderContext providerContext() const;

    // Takes a new timeline and shows its entry for `now`.
    void setTimeline(WidgetTimeline timeline, const QDateTime& now);
    // Shows the timeline's entry for `now` (a later entry may have come due).
    void showCurrentEntry(const QDateTime& now);
    const std::optional<WidgetTimeline>& timeline() const { return timeline_; }
    // Time since the current timeline arrived; invalid before the first.
    const QElapsedTimer& timelineAge() const { return timelineAge_; }

    // The entry shown, its laid-out tree (frames in points) and its image.
    const std::optional<KavroWidgetEntry>& entry() const { return entry_; }
    const ui::LayoutTree& tree() const { return tree_; }
    const QImage& image() const { return image_; }
    // How many times the widget was painted afresh (a new entry, or a new pixel density).
    int renderCount() const { return renderCount_; }

    // The one timer that wakes the widget: at its next entry or its reload date.
    QTimer& wakeTimer() { return wakeTimer_; }

    // Shows the window with the window-manager hints of a desktop widget.
    void showOnDesktop();

  signals:
    // A click that did not turn into a drag, at a point in points from the top-left corner.
    void tapped(QPointF point);
    // The user dragged the window somewhere else.
    void moved();
    void contextMenuRequested(QPoint globalPosition);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void present(const KavroWidgetEntry& entry);
    void renderImage();
    void updateCursor(QPointF point);

    Placement placement_;
    const KavroWidgetConfiguration& configuration_;
    std::optional<WidgetTimeline> timeline_;
    QElapsedTimer timelineAge_;
    std::optional<KavroWidgetEntry> entry_;
    ui::LayoutTree tree_;
    QImage image_;
    int renderCount_ = 0;
    QTimer wakeTimer_;

    // Pointer state between press and release.
    enum class Gesture { none, pressed, draggingByHand, movedByWindowManager };
    Gesture gesture_ = Gesture::none;
    QPointF pressPoint_;
};

}  // namespace kavro::host
