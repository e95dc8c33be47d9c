#pragma once
// CSplashWnd: the start-up splash window. Shown while the main window is made, it goes after one second
// (timer 1) or at the first key or mouse button press anywhere in the application, which it swallows.
// Qt-free: the window itself is the installed SplashHost's (windows/ui/SplashWndWidget in the editor).

#include "platform/WindowMessages.h"

#include <cstdint>

constexpr uint32_t SPLASH_TIMER_ID = 1;
constexpr uint32_t SPLASH_TIMER_MS = 1000;

// The window of the splash screen.
class SplashHost {
public:
    virtual ~SplashHost() = default;
    // Shows the picture in a pop-up window of its size, centred; false when it cannot.
    virtual bool Create() = 0;
    // Starts a timer that calls CSplashWnd::OnTimer(id) on the splash window every `ms` milliseconds.
    virtual void StartTimer(uint32_t id, uint32_t ms) = 0;
    // Destroys the pop-up window (and its timer).
    virtual void Destroy() = 0;
    // Repaints the main window the splash window covered.
    virtual void RepaintMainWindow() = 0;
};

class CSplashWnd {
public:
    // Whether this start shows the splash window.
    static void EnableSplashScreen(bool enable);
    // Shows it through `host` unless it is disabled or one is shown already; a window that cannot be made
    // leaves none.
    static void ShowSplashScreen(SplashHost* host);
    // Every message of the application passes here first: a key or button press while the splash window
    // stands hides it, and true says the message is used up.
    static bool PreTranslateAppMessage(uint32_t message);
    // Hides (destroys) the splash window, if any, and repaints the main window.
    static void HideSplashScreen();
    // Timer 1 hides the splash window.
    void OnTimer(uint32_t id);

    static CSplashWnd* c_pSplashWnd;  // the splash window while it stands
    static bool c_bShowSplashWnd;

private:
    explicit CSplashWnd(SplashHost* window_host) : host(window_host) {}
    SplashHost* host;
};
