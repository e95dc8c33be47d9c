#pragma once
// ViewWidget: the window of one view. It shows its rectangle of the screen as the controller presents it
// (device pixels, one to one) and turns Qt's mouse, wheel and key events into calls on its view; mouse moves
// that arrive before the last one was handled are collated, so a slow redraw never builds a backlog.

#include <QImage>
#include <QWidget>

#include <functional>

#include "platform/Point.h"
#include "platform/qt/QtPresentHost.h"
#include "shell/ViewWindow.h"

class COrthoView;
class CPerspectiveView;

namespace bh::ui {

class ViewWidget : public QWidget, public ViewWindow, public qt::PresentTarget {
public:
    // Exactly one of `ortho` and `perspective` is set. `window_id` names the window for the device.
    ViewWidget(COrthoView* ortho, CPerspectiveView* perspective, sw::SwWindowId window_id, QWidget* parent);
    ~ViewWidget() override;

    // ViewWindow
    sw::SwWindowId GetWindowId() const override { return id; }
    RECT GetClientRect() const override;
    RECT GetWindowRect() const override;
    void SetCapture() override;
    void ReleaseCapture() override;
    void SetCursor(HICON cursor) override;
    void SetFocus() override;

    // PresentTarget
    sw::SwRect ScreenRect() const override;
    void Show(const sw::SwRect& rect, const uint8_t* pixels, int32_t pitch) override;

    unsigned long ViewNumber() const;
    const QImage& Shown() const { return image; }
    // Called once the widget's place or size changed (the main window redraws the views then).
    std::function<void()> on_geometry_changed;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    CPoint DevicePoint(const QPointF& logical) const;
    void DeliverMove();
    void FlushMove();

    COrthoView* ortho;
    CPerspectiveView* perspective;
    sw::SwWindowId id;
    QImage image;
    bool move_pending = false;
    uint32_t pending_flags = 0;
    CPoint pending_point;
    int wheel_remainder = 0;
};

}  // namespace bh::ui
