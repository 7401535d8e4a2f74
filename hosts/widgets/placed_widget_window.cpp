#include "hosts/widgets/placed_widget_window.h"

#include "hosts/widgets/desktop_hints.h"
#include "hosts/widgets/widget_image.h"
#include "platform/ui/hit_test.h"
#include "widget-extension/widgets/widget_rendering.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWindow>

namespace kavro::host {

PlacedWidgetWindow::PlacedWidgetWindow(Placement placement,
                                       const KavroWidgetConfiguration& configuration)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      placement_(std::move(placement)),
      configuration_(configuration) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setFixedSize(widgetkit::widgetSize(placement_.family).toSize());
    setWindowTitle(configuration_.displayName);
    setAccessibleName(configuration_.displayName);
    setAccessibleDescription(configuration_.description);
    wakeTimer_.setSingleShot(true);
    // Reload dates lie minutes away; a second's slack lets the system batch wake-ups.
    wakeTimer_.setTimerType(Qt::VeryCoarseTimer);
}

widgetkit::TimelineProviderContext PlacedWidgetWindow::providerContext() const {
    return {placement_.family, widgetkit::widgetSize(placement_.family), false};
}

void PlacedWidgetWindow::setTimeline(WidgetTimeline timeline, const QDateTime& now) {
    timeline_ = std::move(timeline);
    timelineAge_.start();
    showCurrentEntry(now);
}

void PlacedWidgetWindow::showCurrentEntry(const QDateTime& now) {
    if (!timeline_) return;
    if (const auto index = currentEntryIndex(*timeline_, now)) present(timeline_->entries[*index]);
}

void PlacedWidgetWindow::present(const KavroWidgetEntry& entry) {
    // The view is built from the entry's snapshot alone: the same snapshot draws the same
    // pixels, so the window is left as it is.
    if (entry_ && entry_->snapshot == entry.snapshot) {
        entry_ = entry;
        return;
    }
    entry_ = entry;
    tree_ = layoutWidget(configuration_.content(entry, placement_.family), placement_.family);
    renderImage();
    update();
}

void PlacedWidgetWindow::renderImage() {
    image_ = renderWidgetImage(tree_, devicePixelRatioF());
    ++renderCount_;
}

void PlacedWidgetWindow::showOnDesktop() {
    winId();  // the native window must exist before the hints go on it
    applyDesktopWidgetHints(this);
    if (onX11() && !windowsAreComposited()) {
        // Without a compositor translucent corners would show black: cut them off instead.
        setMask(QRegion(widgetOutline(size()).toFillPolygon().toPolygon()));
    }
    QWidget::show();
}

void PlacedWidgetWindow::paintEvent(QPaintEvent*) {
    if (!entry_) return;
    // Moved to a screen of another density: paint afresh rather than scale.
    if (!qFuzzyCompare(image_.devicePixelRatio(), devicePixelRatioF())) renderImage();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), image_);
}

void PlacedWidgetWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    gesture_ = Gesture::pressed;
    pressPoint_ = event->position();
}

void PlacedWidgetWindow::mouseMoveEvent(QMouseEvent* event) {
    switch (gesture_) {
        case Gesture::none:
        case Gesture::movedByWindowManager:
            updateCursor(event->position());
            return;
        case Gesture::pressed:
            if ((event->position() - pressPoint_).manhattanLength() <
                QApplication::startDragDistance())
                return;
            unsetCursor();
            // The window manager moves the window itself where it can, snapping and all.
            if (windowHandle() != nullptr && windowHandle()->startSystemMove()) {
                gesture_ = Gesture::movedByWindowManager;
                return;
            }
            gesture_ = Gesture::draggingByHand;
            [[fallthrough]];
        case Gesture::draggingByHand:
            move((event->globalPosition() - pressPoint_).toPoint());
            return;
    }
}

void PlacedWidgetWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const Gesture gesture = gesture_;
    gesture_ = Gesture::none;
    if (gesture == Gesture::pressed && rect().contains(event->position().toPoint())) {
        emit tapped(event->position());
    }
}

void PlacedWidgetWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    // The first click of the pair already acted; a second would hit whatever row moved up
    // under the pointer meanwhile.
    event->accept();
}

void PlacedWidgetWindow::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuRequested(event->globalPos());
}

void PlacedWidgetWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    emit moved();
}

void PlacedWidgetWindow::leaveEvent(QEvent* event) {
    unsetCursor();
    QWidget::leaveEvent(event);
}

void PlacedWidgetWindow::updateCursor(QPointF point) {
    const ui::HitTarget target = ui::hitTest(tree_, point);
    const bool actionable =
        target.kind == ui::HitTarget::Kind::intent || target.kind == ui::HitTarget::Kind::link;
    if (actionable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

}  // namespace kavro::host
