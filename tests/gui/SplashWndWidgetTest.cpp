// The splash window on Qt's offscreen platform: its picture centred on the screen, gone at the first key
// press, which no other widget sees.

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include "gui/OffscreenApplication.h"
#include "windows/SplashWnd.h"
#include "windows/ui/SplashWndWidget.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Shows the splash window beside an ordinary line edit and checks its centring and its dismissal
// by a key. The class-level state of CSplashWnd is switched on in SetUp() and off in TearDown(),
// since it outlives each fixture. The filter and the window work as a pair: keys go to the line
// edit, and the filter hides the splash before they arrive.
class SplashWndWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bh_test::OffscreenApplication();
        main_window = std::make_unique<QLineEdit>();
        main_window->show();
        splash = std::make_unique<bh::ui::SplashWndWidget>(main_window.get());
        // Installed on the application object, the filter sees each event before the widget it is
        // meant for.
        QApplication::instance()->installEventFilter(&filter);
        CSplashWnd::EnableSplashScreen(true);
    }
    void TearDown() override
    {
        // Hidden while the widget still exists, so the static pointer is not left on a destroyed
        // window.
        CSplashWnd::HideSplashScreen();
        CSplashWnd::EnableSplashScreen(false);
        QApplication::instance()->removeEventFilter(&filter);
        splash.reset();
        main_window.reset();
    }
    std::unique_ptr<QLineEdit> main_window;
    std::unique_ptr<bh::ui::SplashWndWidget> splash;
    bh::ui::SplashMessageFilter filter;
};

TEST_F(SplashWndWidgetTest, ThePictureShowsCentredOnTheScreen)
{
    CSplashWnd::ShowSplashScreen(splash.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash.get()));
    const QImage picture = bh::ui::SplashPicture();
    EXPECT_EQ(splash->size(), picture.size());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The screen's own origin is subtracted first. An 800 pixel wide screen and a 300 pixel
    // picture would give (800 - 300) / 2 = 250.
    EXPECT_EQ(splash->x() - screen.x(), (screen.width() - picture.width()) / 2);
    EXPECT_EQ(splash->y() - screen.y(), (screen.height() - picture.height()) / 2);
    EXPECT_EQ(splash->grab().toImage().convertToFormat(QImage::Format_RGB32), picture);
}

TEST_F(SplashWndWidgetTest, TheFirstKeyPressHidesItAndIsSwallowed)
{
    CSplashWnd::ShowSplashScreen(splash.get());
    ASSERT_TRUE(splash->isVisible());
    QTest::keyClick(main_window.get(), Qt::Key_A);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);
    EXPECT_EQ(main_window->text(), QString()) << "the press that hid the splash window went no further";
    // The filter is still installed, so this also shows that it lets keys through once no splash
    // is up.
    QTest::keyClick(main_window.get(), Qt::Key_B);
    EXPECT_EQ(main_window->text(), QStringLiteral("b"));
}

}  // namespace
