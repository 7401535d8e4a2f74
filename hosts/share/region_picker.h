#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>
#include <optional>
#include <vector>

class QScreen;

namespace kavro::share {

// One screen as it was when the picker started: where it lies on the desktop (logical pixels)
// and its picture in device pixels, with the picture's devicePixelRatio saying how many device
// pixels a logical one holds.
struct FrozenScreen {
    QRect geometry;
    QImage image;
    QScreen* screen = nullptr;  // where the overlay goes; none on the offscreen platform
};

// Grabs every screen at its own device pixel ratio. Works on X11 only: empty on platforms whose
// screens cannot be read (Wayland, offscreen).
std::vector<FrozenScreen> freezeScreens();

// The region of `screen` between two corners given in the overlay's logical pixels, in the
// picture's device pixels, clipped to the picture.
QRect deviceRegion(const FrozenScreen& screen, QPointF from, QPointF to);

// A full-screen window over one frozen screen, where the rectangle is dragged.
class PickerOverlay : public QWidget {
    Q_OBJECT
  public:
    PickerOverlay(const FrozenScreen& screen, QString hint);

    // The selection in device pixels while dragging, else empty.
    QRect selection() const;
    // "W × H" of the selection in device pixels while dragging, else empty.
    QString sizeText() const;

  signals:
    void regionChosen(const QRect& deviceRegion);
    void cancelRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QPointF clamped(QPointF point) const;
    QRectF logicalSelection() const;

    FrozenScreen screen_;
    QString hint_;
    bool dragging_ = false;
    QPointF from_;
    QPointF to_;
};

// Our own region picker: every screen frozen under a full-screen overlay; the user drags a
// rectangle on one of them (its size shown in pixels while dragging), and the pixels under it
// are the answer, at full resolution. Escape, a right click or closing an overlay cancels.
// Selections smaller than a few pixels are taken for stray clicks and ignored. Main thread.
class RegionPicker : public QObject {
    Q_OBJECT
  public:
    // `hint` is shown on the overlays until the user starts dragging.
    RegionPicker(std::vector<FrozenScreen> screens, QString hint, QObject* parent = nullptr);
    ~RegionPicker() override;

    void show();
    // One per screen, in the order given.
    std::vector<PickerOverlay*> overlays() const;

    // Set once the user picked a region or cancelled; the region, or nothing when cancelled.
    bool isFinished() const { return finished_; }
    const std::optional<QImage>& result() const { return result_; }

  signals:
    void finished();

  private:
    void finishWith(std::optional<QImage> region);

    std::vector<FrozenScreen> screens_;
    std::vector<QPointer<PickerOverlay>> overlays_;
    bool finished_ = false;
    std::optional<QImage> result_;
};

// Shows a picker over `screens` and waits for its answer: the picked pixels, or nothing when
// the user cancelled.
QCoro::Task<std::optional<QImage>> pickRegion(std::vector<FrozenScreen> screens, QString hint);

}  // namespace kavro::share
