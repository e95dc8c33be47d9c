/*
 * The splash picture is painted in code and shown in a centred, frameless window that acts as the
 * host of CSplashWnd. CSplashWnd drives the window through Create, StartTimer, Destroy and
 * RepaintMainWindow, while timer ticks travel back to it under the id it gave. SplashMessageFilter
 * translates Qt key and button presses to Windows message numbers and offers them to CSplashWnd
 * before the target widget sees them. The shared link in both directions is the static pointer
 * `c_pSplashWnd`, which is tested before each use.
 */
#include "windows/ui/SplashWndWidget.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

namespace bh::ui {

namespace {

constexpr int PICTURE_W = 480, PICTURE_H = 270;

// A grid in perspective receding to the horizon, as the perspective view shows a floor.
void DrawFloor(QPainter& p)
{
    p.setPen(QPen(QColor(0, 0, 150), 1));
    const QPointF vanish(PICTURE_W / 2.0, 120.0);
    // The lines start 60 pixels apart on the bottom edge and meet at (240, 120). They run from x =
    // -480 to 960, well beyond the 480 pixel picture, so that the floor also fills the sides near
    // the horizon.
    for (int i = -12; i <= 12; ++i) p.drawLine(QPointF(PICTURE_W / 2.0 + i * 60.0, PICTURE_H), vanish);
    for (int k = 1; k <= 8; ++k) {
        // Squaring k widens the gaps towards the viewer: k = 1 gives about 122.3, k = 4 gives
        // 157.5 and k = 8 gives 270, the bottom edge.
        const double y = 120.0 + 150.0 * (k * k) / 64.0;
        p.drawLine(QPointF(0, y), QPointF(PICTURE_W, y));
    }
}

// A wire box in the editor's selection red, standing on the floor.
void DrawBox(QPainter& p)
{
    p.setPen(QPen(QColor(255, 0, 0), 2));
    // Both outlines list their corners in the same order from the top left, so joining equal
    // indices below gives the four receding edges. The back one is smaller, which makes it look
    // farther away.
    const QPolygonF front({{300, 150}, {380, 150}, {380, 220}, {300, 220}});
    const QPolygonF back({{320, 135}, {390, 135}, {390, 190}, {320, 190}});
    p.drawPolygon(front);
    p.drawPolygon(back);
    for (int i = 0; i < 4; ++i) p.drawLine(front[i], back[i]);
}

}  // namespace

// Paints from back to front: sky, floor, box and then the text, so a later step covers an earlier
// one.
QImage SplashPicture()
{
    QImage image(PICTURE_W, PICTURE_H, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, PICTURE_H);
    sky.setColorAt(0.0, QColor(8, 12, 40));
    sky.setColorAt(1.0, QColor(20, 40, 90));
    p.fillRect(image.rect(), sky);
    DrawFloor(p);
    DrawBox(p);
    QFont title = p.font();
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRect(0, 24, PICTURE_W, 56), Qt::AlignHCenter, QStringLiteral("Brackenhold 2000"));
    // The painter's font is the title font by now, so both the size and the bold flag have to be
    // set back.
    QFont line = p.font();
    line.setPixelSize(16);
    line.setBold(false);
    p.setFont(line);
    p.setPen(QColor(200, 210, 230));
    p.drawText(QRect(0, 82, PICTURE_W, 24), Qt::AlignHCenter,
               QStringLiteral("Level editor and world compiler for Vantle"));
    return image;
}

SplashWndWidget::SplashWndWidget(QWidget* main_window)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), main_window_(main_window)
{
    setWindowTitle(QStringLiteral("Brackenhold splash"));
    setCursor(Qt::ArrowCursor);
    setFixedSize(PICTURE_W, PICTURE_H);
}

SplashWndWidget::~SplashWndWidget()
{
    // The body runs while the overrides of this class are still in force, so a call that
    // CSplashWnd makes back to its host here still lands in a whole object.
    if (CSplashWnd::c_pSplashWnd) CSplashWnd::HideSplashScreen();
}

bool SplashWndWidget::Create()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the area equals the picture and the window goes to (0, 0). On a 1920 x 1080
    // screen at the origin it goes to (720, 405).
    const QRect area = screen ? screen->geometry() : QRect(0, 0, PICTURE_W, PICTURE_H);
    move(area.x() + (area.width() - PICTURE_W) / 2, area.y() + (area.height() - PICTURE_H) / 2);
    show();
    // repaint() paints at once instead of waiting for the event loop, which may not be running yet
    // during startup. It needs a visible widget, so it follows show().
    repaint();
    return true;
}

// Runs one timer at a time: a new one replaces the old. Qt picks its own timer number, so the
// caller's `id` is kept apart for OnTimer; a `timer_` of 0 means none is running.
void SplashWndWidget::StartTimer(uint32_t id, uint32_t ms)
{
    if (timer_) killTimer(timer_);
    timer_ = startTimer(int(ms));
    timer_id_ = id;
}

// Stops the timer and hides the window, but does not delete the object. A second call does no
// harm, as `timer_` is 0 by then.
void SplashWndWidget::Destroy()
{
    if (timer_) killTimer(timer_);
    timer_ = 0;
    hide();
}

void SplashWndWidget::RepaintMainWindow()
{
    if (main_window_) main_window_->update();
}

void SplashWndWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The picture is drawn afresh for each paint event; no copy is kept.
    p.drawImage(0, 0, SplashPicture());
}

void SplashWndWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == timer_ && CSplashWnd::c_pSplashWnd) CSplashWnd::c_pSplashWnd->OnTimer(timer_id_);
}

bool SplashMessageFilter::eventFilter(QObject* watched, QEvent* event)
{
    uint32_t message = 0;
    switch (event->type()) {
        case QEvent::KeyPress:
            message = WM_KEYDOWN;
            break;
        case QEvent::MouseButtonPress: {
            const auto button = static_cast<QMouseEvent*>(event)->button();
            // A button other than right or middle counts as the left one, so the extra buttons of
            // a mouse also arrive as a press.
            message = button == Qt::RightButton    ? WM_RBUTTONDOWN
                      : button == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                   : WM_LBUTTONDOWN;
            break;
        }
        case QEvent::NonClientAreaMouseButtonPress:
            message = WM_NCLBUTTONDOWN;
            break;
        default:
            return QObject::eventFilter(watched, event);
    }
    // Only the first press hides the splash window; the ones after it go their way.
    if (CSplashWnd::PreTranslateAppMessage(message)) return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace bh::ui
