// The splash window's life: shown once when enabled, gone after its timer or at the first press, which it
// swallows; every other message passes.

#include "windows/SplashWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes each call down as text, in order, so that a test can compare the whole sequence with one
// vector. Setting can_create to false makes Create fail on demand, though the attempt is still
// recorded.
class RecordingSplashHost : public SplashHost {
public:
    bool Create() override
    {
        calls.push_back("create");
        return can_create;
    }
    void StartTimer(uint32_t id, uint32_t ms) override
    {
        calls.push_back("timer " + std::to_string(id) + " " + std::to_string(ms));
    }
    void Destroy() override { calls.push_back("destroy"); }
    void RepaintMainWindow() override { calls.push_back("repaint"); }
    bool can_create = true;
    std::vector<std::string> calls;
};

// The splash window and its enabled switch are static and outlive a test, so TearDown resets both.
// It runs while the host member still exists, which matters because hiding calls back into the
// host.
class SplashWndTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        CSplashWnd::HideSplashScreen();
        CSplashWnd::EnableSplashScreen(false);
    }
    RecordingSplashHost host;
};

using Calls = std::vector<std::string>;

// Enabling shows nothing by itself; the window appears at the next ShowSplashScreen. While it is
// up, a further call reaches the host with neither a create nor a timer.
TEST_F(SplashWndTest, ShownOnceWhenEnabledWithItsOneSecondTimer)
{
    CSplashWnd::ShowSplashScreen(&host);
    EXPECT_TRUE(host.calls.empty()) << "disabled: nothing";
    CSplashWnd::EnableSplashScreen(true);
    CSplashWnd::ShowSplashScreen(&host);
    EXPECT_EQ(host.calls, (Calls{"create", "timer 1 1000"}));
    ASSERT_NE(CSplashWnd::c_pSplashWnd, nullptr);
    CSplashWnd::ShowSplashScreen(&host);
    EXPECT_EQ(host.calls.size(), 2u) << "one splash window at a time";
}

TEST_F(SplashWndTest, TimerOneHidesItAndRepaintsTheMainWindow)
{
    CSplashWnd::EnableSplashScreen(true);
    CSplashWnd::ShowSplashScreen(&host);
    CSplashWnd::c_pSplashWnd->OnTimer(2);
    ASSERT_NE(CSplashWnd::c_pSplashWnd, nullptr) << "another timer is not its";
    // This call clears the static pointer, so the window must not be used through it afterwards.
    // The main window is repainted only once the splash is destroyed.
    CSplashWnd::c_pSplashWnd->OnTimer(1);
    EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);
    EXPECT_EQ(host.calls, (Calls{"create", "timer 1 1000", "destroy", "repaint"}));
}

TEST_F(SplashWndTest, TheFirstPressHidesItAndIsSwallowedOtherMessagesPass)
{
    CSplashWnd::EnableSplashScreen(true);
    const struct {
        uint32_t message;
        bool hides;
    } cases[] = {{WM_KEYDOWN, true},           {WM_SYSKEYDOWN, true},      {WM_LBUTTONDOWN, true},
                 {WM_RBUTTONDOWN, true},       {WM_MBUTTONDOWN, true},     {WM_NCLBUTTONDOWN, true},
                 {WM_NCRBUTTONDOWN, true},     {WM_NCMBUTTONDOWN, true},   {0x0200 /* mouse move */, false},
                 {0x0101 /* key up */, false}, {0x000F /* paint */, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        CSplashWnd::ShowSplashScreen(&host);
        EXPECT_EQ(CSplashWnd::PreTranslateAppMessage(c.message), c.hides);
        EXPECT_EQ(CSplashWnd::c_pSplashWnd == nullptr, c.hides);
        // With the window gone, the next press is no longer swallowed and reaches the program.
        if (c.hides) EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(WM_KEYDOWN)) << "only the first press";
        // A message that passes leaves the window up. Without this, the next row's
        // ShowSplashScreen would do nothing and the row would test the old window.
        CSplashWnd::HideSplashScreen();
    }
}

// After a failed Create no timer is started and nothing is destroyed, as there is no window, and
// key presses go through as if the splash were disabled.
TEST_F(SplashWndTest, AWindowThatCannotBeMadeLeavesNoSplash)
{
    CSplashWnd::EnableSplashScreen(true);
    host.can_create = false;
    CSplashWnd::ShowSplashScreen(&host);
    EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);
    EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(WM_KEYDOWN));
    EXPECT_EQ(host.calls, (Calls{"create"}));
}

}  // namespace
