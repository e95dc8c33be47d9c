/*
 * Joins one orthographic or perspective view to a Qt widget in both directions. Outward, Show
 * copies presented pixels into an image the size of the widget, and paintEvent draws that image.
 * Inward, the event handlers turn logical positions into device pixels and call the view. Moves
 * wait in a single pending slot that a zero timer empties; press, release and wheel empty it
 * first, so the view gets its input in order. The view's window pointer is set on construction and
 * cleared on destruction.
 */
#include "shell/ui/ViewWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include "platform/KeyState.h"
#include "platform/qt/QtKeys.h"
#include "shell/Interface.h"
#include "shell/OrthoView.h"
#include "shell/PerspectiveView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bh::ui {

namespace {
constexpr int WHEEL_STEP = 120;  // angle delta of one notch
}

ViewWidget::ViewWidget(COrthoView* o, CPerspectiveView* p, sw::SwWindowId window_id, QWidget* parent)
    : QWidget(parent), ortho(o), perspective(p), id(window_id)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer erases the background, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(0, 0);
    if (ortho) ortho->window = this;
    if (perspective) perspective->window = this;
}

ViewWidget::~ViewWidget()
{
    // Cleared only while it still points here; another widget may have taken over the view since.
    if (ortho && ortho->window == this) ortho->window = nullptr;
    if (perspective && perspective->window == this) perspective->window = nullptr;
}

unsigned long ViewWidget::ViewNumber() const
{
    return ortho ? ortho->ViewNumber() : 3;
}

RECT ViewWidget::GetClientRect() const
{
    const RECT r = GetWindowRect();
    return RECT{0, 0, r.Width(), r.Height()};
}

// Each edge is rounded by itself, not the size, so neighbours meet without gap or overlap. At
// ratio 1.5 a widget at x 101 with width 101 spans 152 to 303, and one starting at 202 begins at
// 303.
RECT ViewWidget::GetWindowRect() const
{
    // Device pixels of the main window's client area: the back buffer's coordinates.
    const qreal dpr = devicePixelRatioF();
    const QPoint origin = mapTo(window(), QPoint(0, 0));
    const int left = int(std::lround(origin.x() * dpr));
    const int top = int(std::lround(origin.y() * dpr));
    const int right = int(std::lround((origin.x() + width()) * dpr));
    const int bottom = int(std::lround((origin.y() + height()) * dpr));
    return RECT{left, top, right, bottom};
}

sw::SwRect ViewWidget::ScreenRect() const
{
    const RECT r = GetWindowRect();
    return sw::SwRect{r.left, r.top, r.right, r.bottom};
}

void ViewWidget::SetCapture()
{
    grabMouse();
}

void ViewWidget::ReleaseCapture()
{
    releaseMouse();
}

void ViewWidget::SetCursor(HICON cursor)
{
    setCursor(qt::CursorOf(cursor));
}

void ViewWidget::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void ViewWidget::Show(const sw::SwRect& rect, const uint8_t* pixels, int32_t pitch)
{
    const RECT me = GetWindowRect();
    // A new image starts black because this call may fill only part of it. The minimum of 1 keeps
    // the image from being null when the widget has no area.
    if (image.width() != me.Width() || image.height() != me.Height()) {
        image = QImage(std::max(me.Width(), 1), std::max(me.Height(), 1), QImage::Format_RGB32);
        image.fill(Qt::black);
    }
    image.setDevicePixelRatio(devicePixelRatioF());
    const int x0 = std::max(rect.left, me.left), x1 = std::min(rect.right, me.right);
    const int y0 = std::max(rect.top, me.top), y1 = std::min(rect.bottom, me.bottom);
    if (x1 <= x0 || y1 <= y0) return;
    for (int y = y0; y < y1; ++y) {
        // pixels points at the top left of rect, with 4 bytes per pixel. If rect.left is 0 and the
        // widget starts at 100, copying starts 400 bytes into the source row and at byte 0 of the
        // image row.
        const uint8_t* src = pixels + size_t(y - rect.top) * size_t(pitch) + size_t(x0 - rect.left) * 4;
        std::memcpy(image.scanLine(y - me.top) + size_t(x0 - me.left) * 4, src, size_t(x1 - x0) * 4);
    }
    update();
}

void ViewWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // One image pixel to one device pixel: the image carries the ratio, so nothing is scaled or blurred.
    if (!image.isNull()) painter.drawImage(QPointF(0, 0), image);
    // After the widget grows, the image stays smaller until the next Show; the uncovered strips
    // are painted black.
    const QSizeF shown = image.isNull() ? QSizeF(0, 0) : QSizeF(image.size()) / devicePixelRatioF();
    if (shown.width() < width()) painter.fillRect(QRectF(shown.width(), 0, width(), height()), Qt::black);
    if (shown.height() < height()) painter.fillRect(QRectF(0, shown.height(), width(), height()), Qt::black);
    (void)event;
}

void ViewWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (on_geometry_changed) on_geometry_changed();
}

void ViewWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (on_geometry_changed) on_geometry_changed();
}

CPoint ViewWidget::DevicePoint(const QPointF& logical) const
{
    const qreal dpr = devicePixelRatioF();
    // Rounds down so that a point maps to the pixel it lies in. Left of the widget, -0.5 becomes
    // -1 and not 0.
    return CPoint(int32_t(std::floor(logical.x() * dpr)), int32_t(std::floor(logical.y() * dpr)));
}

void ViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    pending_flags = qt::MouseFlags(event->buttons(), event->modifiers());
    pending_point = DevicePoint(event->position());
    if (move_pending) return;
    move_pending = true;
    // Runs once the event loop gets back to its timers; until then later moves only overwrite the
    // pending values. With this as context, Qt drops the call if the widget is gone.
    QTimer::singleShot(0, this, [this] { DeliverMove(); });
}

void ViewWidget::DeliverMove()
{
    // The timer may still fire after FlushMove has delivered the move; it then finds nothing to
    // do.
    if (!move_pending) return;
    // Cleared before the calls, so a move arriving while the view handles this one schedules a
    // delivery of its own.
    move_pending = false;
    if (ortho) ortho->OnMouseMove(pending_flags, pending_point);
    if (perspective) perspective->OnMouseMove(pending_flags, pending_point);
}

void ViewWidget::FlushMove()
{
    DeliverMove();
}

void ViewWidget::mousePressEvent(QMouseEvent* event)
{
    FlushMove();
    const uint32_t flags = qt::MouseFlags(event->buttons(), event->modifiers());
    const CPoint point = DevicePoint(event->position());
    switch (event->button()) {
        case Qt::LeftButton:
            if (ortho) ortho->OnLButtonDown(flags, point);
            if (perspective) perspective->OnLButtonDown(flags, point);
            break;
        case Qt::MiddleButton:
            if (ortho) ortho->OnMButtonDown(flags, point);
            break;
        case Qt::RightButton:
            if (ortho) ortho->OnRButtonDown(flags, point);
            if (perspective) perspective->OnRButtonDown(flags, point);
            break;
        default:
            break;
    }
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    FlushMove();
    const uint32_t flags = qt::MouseFlags(event->buttons(), event->modifiers());
    const CPoint point = DevicePoint(event->position());
    switch (event->button()) {
        case Qt::LeftButton:
            if (ortho) ortho->OnLButtonUp(flags, point);
            if (perspective) perspective->OnLButtonUp(flags, point);
            break;
        case Qt::MiddleButton:
            if (ortho) ortho->OnMButtonUp(flags, point);
            break;
        case Qt::RightButton:
            if (ortho) ortho->OnRButtonUp(flags, point);
            if (perspective) perspective->OnRButtonUp(flags, point);
            break;
        default:
            break;
    }
}

void ViewWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The perspective view takes the second left press of a double click as a double click; everywhere else
    // it is a second press.
    if (perspective && event->button() == Qt::LeftButton) {
        FlushMove();
        perspective->OnLButtonDblClk(qt::MouseFlags(event->buttons(), event->modifiers()),
                                     DevicePoint(event->position()));
        event->accept();
        return;
    }
    mousePressEvent(event);
}

void ViewWidget::wheelEvent(QWheelEvent* event)
{
    FlushMove();
    // Fine wheels send parts of a notch, which add up here. Three deltas of 50 make 150: one step
    // is sent and 30 is kept for the next event.
    wheel_remainder += event->angleDelta().y();
    const uint32_t flags = qt::MouseFlags(event->buttons(), event->modifiers());
    const CPoint point = DevicePoint(event->position());
    while (std::abs(wheel_remainder) >= WHEEL_STEP) {
        const int delta = wheel_remainder > 0 ? 1 : -1;
        wheel_remainder -= delta * WHEEL_STEP;
        if (ortho) ortho->OnMouseWheel(flags, delta, point);
        if (perspective) perspective->OnMouseWheel(flags, delta, point);
    }
    event->accept();
}

void ViewWidget::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeats of the space bar go to QWidget, so holding the key gives the view a single key
    // down.
    if (ortho && event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        ortho->OnKeyDown(VK_SPACE);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ViewWidget::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (theInterface) SetCursor(theInterface->GetCursor());
}

}  // namespace bh::ui
