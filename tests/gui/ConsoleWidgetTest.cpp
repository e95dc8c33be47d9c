// The tool window's widget on Qt's offscreen platform: the tab strip at the bottom with its five tabs, each
// tab's slot showing the page the model shows, clicks and keys reaching the model and the controller, pages
// put into their slots, and the close box.

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "gui/OffscreenApplication.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"
#include "windows/Console.h"
#include "windows/ui/ConsoleWidget.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Tests the tool window's widget together with the model it shows (CConsole) and the global
// controller. Clicks and keys on the tab strip reach the controller and the model, and the widget
// then shows the page the model has active; calls on the controller travel the same way and move
// the highlighted tab. SetUp initialises the model before it builds the widget on it, and the
// tests compare all three, since each keeps its own idea of what is on the screen.
class ConsoleWidgetTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        bh_test::OffscreenApplication();
        console.OnInitDialog();
        controller.console = &console;
        main_window = std::make_unique<QWidget>();
        main_window->resize(1200, 800);
        main_window->show();
        widget = new bh::ui::ConsoleWidget(&console, main_window.get());
    }
    void TearDown() override
    {
        main_window.reset();  // deletes the tool window with it
        // The controller is global and outlives the fixture, so it must not keep a pointer to the
        // console member.
        controller.console = nullptr;
    }
    QTabBar* Strip() const { return widget->Tabs()->tabBar(); }
    // The page id whose slot is on the screen with its page, -1 for none.
    int PageOnScreen() const
    {
        // Looks at every page instead of stopping at the first, so a second visible one fails the
        // test. isVisible() is false inside a hidden window, so -1 also comes back while the tool
        // window is hidden.
        int shown = -1;
        // Ids skip 3, which has no slot, so tab index and page id part from the fourth tab on: tab
        // 3 is page 4 and tab 4 is page 5.
        for (int id : {0, 1, 2, 4, 5})
            if (widget->Page(id)->isVisible()) {
                EXPECT_EQ(shown, -1) << "two pages on the screen";
                shown = id;
            }
        return shown;
    }

    CInterface& controller = globals.Controller();
    CConsole console;
    std::unique_ptr<QWidget> main_window;
    // Not owned: main_window is its parent and deletes it, so the pointer dangles once TearDown
    // has reset main_window.
    bh::ui::ConsoleWidget* widget = nullptr;
};

TEST_F(ConsoleWidgetTest, AToolWindowWithFiveTabsAtTheBottomHiddenUntilShown)
{
    EXPECT_TRUE(widget->isWindow());
    // Qt::Tool shares bits with other window types, so the whole masked type is compared; testing
    // single bits would accept a dialog too.
    EXPECT_EQ(widget->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(widget->windowTitle(), QStringLiteral("Brackenhold Console"));
    EXPECT_EQ(widget->Tabs()->tabPosition(), QTabWidget::South);
    ASSERT_EQ(widget->Tabs()->count(), 5);
    const char* labels[] = {"Texture", "Entity", "Prefab", "Preferences", "AI"};
    for (int tab = 0; tab < 5; ++tab) EXPECT_EQ(widget->Tabs()->tabText(tab), QString::fromLatin1(labels[tab]));
    EXPECT_FALSE(widget->isVisible());
    EXPECT_GT(widget->width(), 400);
    EXPECT_GT(widget->height(), 250);

    // Console() is a toggle: this call shows the window and the second one below hides it.
    controller.Console();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    EXPECT_EQ(PageOnScreen(), 0) << "the texture page first";
    const QPoint strip = Strip()->mapTo(widget, QPoint(0, 0));
    const QPoint pages = widget->Page(0)->mapTo(widget, QPoint(0, 0));
    // Both points are in the widget's coordinates. A page at y = 2 with height 300 ends at row
    // 301, so the strip must start at 302 or lower.
    EXPECT_GT(strip.y(), pages.y() + widget->Page(0)->height() - 1) << "the strip is below the pages";
    controller.Console();
    EXPECT_FALSE(widget->isVisible());
}

TEST_F(ConsoleWidgetTest, ClickingATabShowsItsPageAndTheControllerRemembersIt)
{
    controller.ShowTextureWindow();
    QTest::mouseClick(Strip(), Qt::LeftButton, {}, Strip()->tabRect(3).center());
    EXPECT_EQ(console.GetActiveTab(), 4);
    EXPECT_EQ(controller.selected_tab, 4);
    EXPECT_EQ(PageOnScreen(), 4);
    QTest::mouseClick(Strip(), Qt::LeftButton, {}, Strip()->tabRect(4).center());
    EXPECT_EQ(PageOnScreen(), 5);
    // The other direction: the choice comes from the controller and the strip has to follow.
    controller.ShowPreferencesWindow();
    EXPECT_EQ(widget->Tabs()->currentIndex(), 3) << "the controller's choice highlights its tab";
    EXPECT_EQ(PageOnScreen(), 4);
}

TEST_F(ConsoleWidgetTest, HotKeysOnTheStripReachTheControllerButKeysInsideAPageDoNot)
{
    controller.ShowTextureWindow();
    auto* edit = new QLineEdit;
    // The edit is made without a parent; an accepted page becomes a child of its slot and is
    // deleted with it.
    ASSERT_TRUE(widget->SetPage(CONSOLE_PAGE_PREFAB, edit));
    QTest::keyClick(Strip(), Qt::Key_E);
    EXPECT_EQ(PageOnScreen(), 1);
    QTest::keyClick(Strip(), Qt::Key_E);
    EXPECT_FALSE(widget->isVisible()) << "E on the entity page hides the window";
    controller.ShowPrefabWindow();
    ASSERT_EQ(PageOnScreen(), 2);
    EXPECT_EQ(widget->Page(2), edit);
    // T must be typed as text, and F8, which a line edit has no use for, must not travel on to the
    // controller either.
    QTest::keyClick(edit, Qt::Key_T);
    QTest::keyClick(edit, Qt::Key_F8);
    EXPECT_EQ(edit->text(), QStringLiteral("t"));
    EXPECT_EQ(PageOnScreen(), 2) << "the page's control has its keys";
    QTest::keyClick(widget->Page(1), Qt::Key_T);  // a placeholder page leaves T unused: it stops at the slot
    EXPECT_EQ(PageOnScreen(), 2);
    QTest::keyClick(Strip(), Qt::Key_F8);
    EXPECT_EQ(PageOnScreen(), 4);
    // The window stays open with no page visible, and the grave-accent key must still hide it from
    // that state.
    QTest::keyClick(Strip(), Qt::Key_U);
    EXPECT_EQ(PageOnScreen(), -1) << "the undo buffer shows no page";
    EXPECT_TRUE(widget->isVisible());
    QTest::keyClick(Strip(), Qt::Key_QuoteLeft);
    EXPECT_FALSE(widget->isVisible());
}

TEST_F(ConsoleWidgetTest, EscapeEnterAndTheCloseBoxHideItAndConsoleBringsTheLastPageBack)
{
    controller.ShowAIWindow();
    QTest::keyClick(Strip(), Qt::Key_Escape);
    EXPECT_FALSE(widget->isVisible());
    EXPECT_EQ(controller.console_onscreen, 0);
    controller.Console();
    EXPECT_EQ(PageOnScreen(), 5);
    QTest::keyClick(Strip(), Qt::Key_Return);
    EXPECT_FALSE(widget->isVisible());
    controller.ShowTextureWindow();
    ASSERT_TRUE(widget->isVisible());
    // Closing the window directly must leave widget, model and controller agreeing that it is
    // hidden, so that the next Console() shows it again.
    widget->close();
    EXPECT_FALSE(widget->isVisible());
    EXPECT_FALSE(console.IsWindowVisible());
    EXPECT_EQ(controller.console_onscreen, 0);
    controller.Console();
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(PageOnScreen(), 0) << "the texture page, hidden by the close, is shown again";
}

TEST_F(ConsoleWidgetTest, APagePutIntoItsSlotReplacesThePlaceholderAndWrongIdsAreRefused)
{
    QWidget* placeholder = widget->Page(CONSOLE_PAGE_AI);
    ASSERT_NE(placeholder, nullptr);
    // A QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching the old pointer.
    QPointer<QWidget> watch(placeholder);
    auto* ai_page = new QWidget;
    EXPECT_TRUE(widget->SetPage(CONSOLE_PAGE_AI, ai_page));
    EXPECT_TRUE(watch.isNull()) << "the placeholder is deleted";
    EXPECT_EQ(widget->Page(CONSOLE_PAGE_AI), ai_page);
    // The tool window itself is still hidden, so isVisible() would be false in any case;
    // isVisibleTo() asks whether the page would show along with it.
    EXPECT_FALSE(ai_page->isVisibleTo(widget)) << "hidden until the model shows it";
    controller.ShowAIWindow();
    EXPECT_TRUE(ai_page->isVisible());
    const QWidget* slot = widget->Tabs()->widget(4);
    // A margin of 2 pixels on each side: in a slot of 500 by 300 the page sits at (2, 2) and
    // measures 496 by 296.
    EXPECT_EQ(ai_page->mapTo(slot, QPoint(0, 0)), QPoint(2, 2));
    EXPECT_EQ(ai_page->size(), slot->size() - QSize(4, 4)) << "the page fills its slot";
    QLineEdit stray;
    // The gap inside the range, the ids just above it and one below it.
    for (int id : {3, 6, -1, 7}) {
        EXPECT_FALSE(widget->SetPage(id, &stray)) << id;
        EXPECT_EQ(widget->Page(id), nullptr) << id;
    }
    // stray lives on the stack, so a refused call must not adopt it: a parent would later try to
    // delete it.
    EXPECT_EQ(stray.parent(), nullptr);
}

TEST_F(ConsoleWidgetTest, TheWidgetOutlivingItsModelForgetsIt)
{
    // Detached so that the controller drives only the second model made below.
    controller.console = nullptr;
    {
        auto model = std::make_unique<CConsole>();
        model->OnInitDialog();
        auto* other = new bh::ui::ConsoleWidget(model.get(), main_window.get());
        controller.console = model.get();
        controller.ShowPrefabWindow();
        EXPECT_TRUE(other->isVisible());
        // Cleared before the model goes, so the controller is never left with a dangling pointer.
        controller.console = nullptr;
        model.reset();
        EXPECT_FALSE(other->isVisible());
        QTest::keyClick(other->Tabs()->tabBar(), Qt::Key_T);  // nothing to reach, nothing breaks
        other->close();
        // Deleting a child takes it out of main_window's children, so TearDown does not delete it
        // again.
        delete other;
    }
    controller.console = &console;
}

}  // namespace
