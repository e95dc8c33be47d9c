#pragma once
// The splash window on the screen: a frameless pop-up showing the splash picture (drawn at run time), and
// the application-wide filter that hands every key and button press to CSplashWnd first.

#include <QObject>
#include <QWidget>

#include "windows/SplashWnd.h"

class QImage;

namespace bh::ui {

// The splash picture: the editor's name over a view of its grid and a wire room, 480 x 270 pixels.
QImage SplashPicture();

class SplashWndWidget : public QWidget, public SplashHost {
public:
    // `main_window` is repainted when the splash window goes.
    explicit SplashWndWidget(QWidget* main_window);
    ~SplashWndWidget() override;

    bool Create() override;
    void StartTimer(uint32_t id, uint32_t ms) override;
    void Destroy() override;
    void RepaintMainWindow() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QWidget* main_window_;
    int timer_ = 0;
    uint32_t timer_id_ = 0;
};

// Installed on the application: presses reach CSplashWnd::PreTranslateAppMessage before any widget.
class SplashMessageFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace bh::ui
