/*
 * Keeps at most one splash window in a static pointer, set once the host has made its window and
 * cleared before that window is destroyed. The flag starts false, so nothing shows until
 * EnableSplashScreen has been called.
 */
#include "windows/SplashWnd.h"

CSplashWnd* CSplashWnd::c_pSplashWnd = nullptr;
bool CSplashWnd::c_bShowSplashWnd = false;

void CSplashWnd::EnableSplashScreen(bool enable)
{
    c_bShowSplashWnd = enable;
}

void CSplashWnd::ShowSplashScreen(SplashHost* host)
{
    if (!c_bShowSplashWnd || c_pSplashWnd || !host) return;
    auto* splash = new CSplashWnd(host);
    if (!host->Create()) {
        delete splash;
        return;
    }
    c_pSplashWnd = splash;
    host->StartTimer(SPLASH_TIMER_ID, SPLASH_TIMER_MS);
}

bool CSplashWnd::PreTranslateAppMessage(uint32_t message)
{
    if (!c_pSplashWnd) return false;
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_NCMBUTTONDOWN:
            HideSplashScreen();
            return true;
        default:
            return false;
    }
}

void CSplashWnd::HideSplashScreen()
{
    CSplashWnd* splash = c_pSplashWnd;
    if (!splash) return;
    // Cleared first, so a nested call during the teardown finds nothing to hide. The host is
    // copied out because the object holding it is deleted before the host is used.
    c_pSplashWnd = nullptr;
    SplashHost* host = splash->host;
    delete splash;
    host->Destroy();
    host->RepaintMainWindow();
}

void CSplashWnd::OnTimer(uint32_t id)
{
    if (id == SPLASH_TIMER_ID) HideSplashScreen();
}
