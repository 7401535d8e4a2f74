#include "hosts/share/region_picker.h"

#include <qcoro/qcorosignal.h>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace kavro::share {

namespace {

// A press and release closer than this (logical pixels) on either axis is a click, not a region.
constexpr qreal smallestSide = 3;

const QColor shade(0, 0, 0, 110);
const QColor edge(0x0a, 0x84, 0xff);
const QColor labelBackground(0x1d, 0x1d, 0x1f, 220);
const QColor labelText(0xff, 0xff, 0xff);

// Draws `text` in a rounded dark box whose top-left corner is `at`, kept inside `bounds`.
void drawLabel(QPainter& painter, const QString& text, QPointF at, const QRectF& bounds) {
    const QFontMetricsF metrics(painter.font());
    const QSizeF padding(8, 4);
    QRectF box(at, QSizeF(metrics.horizontalAdvance(text) + 2 * padding.width(),
                          metrics.height() + 2 * padding.height()));
    box.moveRight(std::min(box.right(), bounds.right()));
    box.moveBottom(std::min(box.bottom(), bounds.bottom()));
    box.moveLeft(std::max(box.left(), bounds.left()));
    box.moveTop(std::max(box.top(), bounds.top()));
    QPainterPath path;
    path.addRoundedRect(box, 5, 5);
    painter.fillPath(path, labelBackground);
    painter.setPen(labelText);
    painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

std::vector<FrozenScreen> freezeScreens() {
    std::vector<FrozenScreen> frozen;
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return frozen;
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        QImage image = screen->grabWindow(0).toImage();
        if (image.isNull() || geometry.isEmpty()) {
            return {};
        }
        // The grab is in device pixels; its ratio to the logical size is the screen's.
        image.setDevicePixelRatio(static_cast<qreal>(image.width()) / geometry.width());
        frozen.push_back({geometry, std::move(image), screen});
    }
    return frozen;
}

QRect deviceRegion(const FrozenScreen& screen, QPointF from, QPointF to) {
    const qreal ratio = screen.image.devicePixelRatio();
    const auto device = [ratio](qreal logical) {
        return static_cast<int>(std::lround(logical * ratio));
    };
    const int left = device(std::min(from.x(), to.x()));
    const int right = device(std::max(from.x(), to.x()));
    const int top = device(std::min(from.y(), to.y()));
    const int bottom = device(std::max(from.y(), to.y()));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(screen.image.rect());
}

PickerOverlay::PickerOverlay(const FrozenScreen& screen, QString hint)
    : screen_(screen), hint_(std::move(hint)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    // Over everything, panels included, and out of the window manager's way: no frame, no
    // animation, no placement of its own.
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (screen_.screen != nullptr) {
        flags |= Qt::BypassWindowManagerHint;
    }
    setWindowFlags(flags);
    setWindowTitle(QStringLiteral("kavro-share"));
    setGeometry(screen_.geometry);
}

QRect PickerOverlay::selection() const {
    if (!dragging_) {
        return {};
    }
    return deviceRegion(screen_, from_, to_);
}

QString PickerOverlay::sizeText() const {
    const QRect region = selection();
    if (region.isEmpty()) {
        return {};
    }
    return QStringLiteral("%1 × %2").arg(region.width()).arg(region.height());
}

QPointF PickerOverlay::clamped(QPointF point) const {
    return {std::clamp(point.x(), 0.0, static_cast<qreal>(width())),
            std::clamp(point.y(), 0.0, static_cast<qreal>(height()))};
}

QRectF PickerOverlay::logicalSelection() const {
    return QRectF(from_, to_).normalized();
}

void PickerOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), screen_.image);
    const QRectF area = rect();
    if (!dragging_) {
        painter.fillRect(area, shade);
        if (!hint_.isEmpty()) {
            QFont font = painter.font();
            font.setPointSizeF(font.pointSizeF() * 1.15);
            painter.setFont(font);
            const QFontMetricsF metrics(font);
            const qreal width = metrics.horizontalAdvance(hint_) + 16;
            drawLabel(painter, hint_, QPointF(area.center().x() - width / 2, area.height() / 4),
                      area);
        }
        return;
    }
    const QRectF selected = logicalSelection();
    QPainterPath outside;
    outside.addRect(area);
    outside.addRect(selected);
    painter.fillPath(outside, shade);
    QPen pen(edge);
    pen.setWidthF(1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawRect(selected.adjusted(-0.5, -0.5, 0.5, 0.5));
    const QString size = sizeText();
    if (!size.isEmpty()) {
        // Above the selection, else below it, else inside its top-left corner: never over the
        // pixels being picked while there is room outside.
        const qreal labelHeight = QFontMetricsF(painter.font()).height() + 8;
        const qreal gap = 6;
        QPointF at(selected.left() + gap, selected.top() + gap);
        if (selected.top() >= labelHeight + gap) {
            at = QPointF(selected.left(), selected.top() - labelHeight - gap);
        } else if (area.bottom() - selected.bottom() >= labelHeight + gap) {
            at = QPointF(selected.left(), selected.bottom() + gap);
        }
        drawLabel(painter, size, at, area);
    }
}

void PickerOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        emit cancelRequested();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    dragging_ = true;
    from_ = to_ = clamped(event->position());
    update();
}

void PickerOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        return;
    }
    to_ = clamped(event->position());
    update();
}

void PickerOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) {
        return;
    }
    to_ = clamped(event->position());
    const QRectF logical = logicalSelection();
    const QRect region = selection();
    dragging_ = false;
    update();
    if (logical.width() < smallestSide || logical.height() < smallestSide || region.isEmpty()) {
        return;
    }
    emit regionChosen(region);
}

void PickerOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit cancelRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PickerOverlay::closeEvent(QCloseEvent* event) {
    emit cancelRequested();
    event->accept();
}

RegionPicker::RegionPicker(std::vector<FrozenScreen> screens, QString hint, QObject* parent)
    : QObject(parent), screens_(std::move(screens)) {
    for (const FrozenScreen& screen : screens_) {
        auto* overlay = new PickerOverlay(screen, hint);
        const QImage picture = screen.image;
        connect(overlay, &PickerOverlay::regionChosen, this, [this, picture](const QRect& region) {
            QImage pixels = picture.copy(region);
            pixels.setDevicePixelRatio(1);
            finishWith(std::move(pixels));
        });
        connect(overlay, &PickerOverlay::cancelRequested, this,
                [this] { finishWith(std::nullopt); });
        overlays_.emplace_back(overlay);
    }
}

RegionPicker::~RegionPicker() {
    for (const QPointer<PickerOverlay>& overlay : overlays_) {
        delete overlay.data();
    }
}

void RegionPicker::show() {
    for (std::size_t i = 0; i < overlays_.size(); ++i) {
        PickerOverlay* overlay = overlays_[i];
        if (QScreen* screen = screens_[i].screen) {
            overlay->setScreen(screen);
        }
        overlay->setGeometry(screens_[i].geometry);
        overlay->show();
    }
    if (overlays_.empty()) {
        finishWith(std::nullopt);
        return;
    }
    PickerOverlay* first = overlays_.front();
    first->activateWindow();
    first->setFocus();
    if (screens_.front().screen != nullptr) {
        // The window manager does not hand focus to windows it does not manage: take the
        // keyboard, so that Escape reaches the picker wherever the pointer is.
        first->grabKeyboard();
    }
}

std::vector<PickerOverlay*> RegionPicker::overlays() const {
    std::vector<PickerOverlay*> out;
    for (const QPointer<PickerOverlay>& overlay : overlays_) {
        out.push_back(overlay.data());
    }
    return out;
}

void RegionPicker::finishWith(std::optional<QImage> region) {
    if (finished_) {
        return;
    }
    finished_ = true;
    result_ = std::move(region);
    for (const QPointer<PickerOverlay>& overlay : overlays_) {
        if (overlay) {
            if (QWidget::keyboardGrabber() == overlay) {
                overlay->releaseKeyboard();
            }
            overlay->hide();
        }
    }
    emit finished();
}

QCoro::Task<std::optional<QImage>> pickRegion(std::vector<FrozenScreen> screens, QString hint) {
    RegionPicker picker(std::move(screens), std::move(hint));
    picker.show();
    if (!picker.isFinished()) {
        co_await qCoro(&picker, &RegionPicker::finished);
    }
    co_return picker.result();
}

}  // namespace kavro::share
