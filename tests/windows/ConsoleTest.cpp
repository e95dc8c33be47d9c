// The tool window without a window: page ids and tab positions, SelectTab's hide-then-show, the hot keys,
// the close paths, and the controller's toggle and show-window operations that drive it.

#include "windows/Console.h"

#include "platform/WindowMessages.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Virtual-key codes, as WM_KEYDOWN carries them; the letter hot keys need no constant because
// their codes equal the upper-case characters.
constexpr uint32_t VKEY_GRAVE = 0xC0;
constexpr uint32_t VKEY_F8 = 0x77;
// The ids that own a page, with 3 left out. A search for the page on show asks about these ids
// alone, so -1 or "none" means that none of them is visible.
constexpr int PAGE_IDS[] = {0, 1, 2, 4, 5};

// Records each change the model announces, as the window would show it.
class RecordingConsoleHost : public ConsoleHost {
public:
    // The model is borrowed, not owned: ConsoleChanged reads its state through this pointer, so
    // the model must still exist whenever a change is announced.
    explicit RecordingConsoleHost(const CConsole* shown) : model(shown) {}
    void ConsoleChanged() override
    {
        // "none" stands when the loop finds no visible page. Two visible pages would go unnoticed
        // here, since the higher id overwrites the lower; ShownPage in the fixture is what catches
        // that.
        std::string page = "none";
        for (int id : PAGE_IDS)
            if (model->IsPageVisible(id)) page = std::to_string(id);
        // One line per change, built from the state at the moment of the call: a visible window on
        // page 5 with the strip on its tab gives "shown page 5 tab 4".
        states.push_back(std::string(model->IsWindowVisible() ? "shown" : "hidden") + " page " + page + " tab " +
                         std::to_string(model->GetCurSel()));
    }
    // Sets a flag and reads nothing from the model, as the call comes while a model is ending.
    void ConsoleGone() override { gone = true; }
    const CConsole* model;
    std::vector<std::string> states;
    bool gone = false;
};

// Runs a real model linked to the controller of the global state, with no host attached, so the
// tests read results straight from the model and from the controller's own fields.
class ConsoleTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        console.OnInitDialog();
        controller.console = &console;
    }
    // The console is a member of this class and is destroyed before the base fixture's global
    // state, which holds the controller. Unlinking it here keeps the controller from pointing at a
    // console that is gone.
    void TearDown() override { controller.console = nullptr; }

    // The one page shown inside the window, -1 for none; fails when more than one is.
    int ShownPage() const
    {
        // The loop does not stop at the first hit: a second visible page finds shown already set
        // and fails the test, which is how each use of this helper also checks that pages exclude
        // each other.
        int shown = -1;
        for (int id : PAGE_IDS)
            if (console.IsPageVisible(id)) {
                EXPECT_EQ(shown, -1) << "pages " << shown << " and " << id << " shown at once";
                shown = id;
            }
        return shown;
    }
    void Key(uint32_t vk) { console.PreTranslateMessage(WM_KEYDOWN, vk); }

    CInterface& controller = globals.Controller();
    CConsole console;
};

// Checks both directions of the mapping. Page ids and tab positions drift apart after the gap at
// id 3: page 4 sits on tab 3 and page 5 on tab 4, so the two numbers can't be used for one
// another.
TEST(ConsoleTabsTest, PageIdsAndTabPositionsFollowTheFixedTable)
{
    struct Row {
        int id;
        // -1 marks an id without a page, and its label is then null.
        int tab;
        const char* label;
    };
    // clang-format off
    const Row rows[] = {
        {0, 0, "Texture"}, {1, 1, "Entity"}, {2, 2, "Prefab"}, {3, -1, nullptr},
        {4, 3, "Preferences"}, {5, 4, "AI"}, {6, -1, nullptr}, {-1, -1, nullptr}, {7, -1, nullptr},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(CConsole::TabOfPage(r.id), r.tab);
        EXPECT_EQ(CConsole::HasPage(r.id), r.tab >= 0);
        // Ids without a tab have no way back to check; PageOfTab(-1) is covered by the loop below.
        if (r.tab < 0) continue;
        EXPECT_EQ(CConsole::PageOfTab(r.tab), r.id);
        EXPECT_STREQ(CConsole::TabLabel(r.tab), r.label);
    }
    // The five tabs are 0 to 4, so these are the positions just outside both ends and one further
    // on. They give -1 and a null label, which callers must expect.
    for (int tab : {-1, 5, 6}) {
        EXPECT_EQ(CConsole::PageOfTab(tab), -1) << tab;
        EXPECT_EQ(CConsole::TabLabel(tab), nullptr) << tab;
    }
}

TEST_F(ConsoleTest, AfterCreationTheWindowIsHiddenWithFiveTabsAndNoPage)
{
    EXPECT_FALSE(console.IsWindowVisible());
    EXPECT_EQ(console.GetTabCount(), 5);
    // The active page id starts at -1 and changes with the first SelectTab. It is separate from
    // the strip's selection, which GetCurSel reports.
    EXPECT_EQ(console.GetActiveTab(), -1);
    EXPECT_EQ(ShownPage(), -1);
    EXPECT_STREQ(CConsole::CAPTION, "Brackenhold Console");
}

// The steps run on one console, so each starts from the state the step before left. After {1, 1,
// 1}, selecting 6 hides page 1, shows nothing and leaves the strip on tab 1.
TEST_F(ConsoleTest, SelectTabHidesThePageShownBeforeAndSelectsTheTabOfTheNewOne)
{
    struct Step {
        int id;
        int shown;  // page shown afterwards
        int tab;    // tab strip afterwards
    };
    // Ids without a page (3, 6, out of range) hide the page before, show nothing and keep the tab.
    const Step steps[] = {{4, 4, 3}, {1, 1, 1}, {6, -1, 1}, {5, 5, 4}, {3, -1, 4}, {0, 0, 0}, {42, -1, 0}, {2, 2, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id);
        console.SelectTab(s.id);
        EXPECT_EQ(ShownPage(), s.shown);
        EXPECT_EQ(console.GetCurSel(), s.tab);
        // The active id and the controller's selected_tab record the id asked for even when it has
        // no page, 42 included. They can therefore disagree with both the strip and the page on
        // show.
        EXPECT_EQ(console.GetActiveTab(), s.id);
        EXPECT_EQ(controller.selected_tab, s.id);
    }
}

TEST_F(ConsoleTest, ClickingATabSelectsItsPageAndThePreferencesPageIsRefilledEachTime)
{
    int refills = 0;
    // The callback checks visibility from inside, because the order matters: the page must already
    // be shown when its refill runs.
    console.SetPageRefill(CONSOLE_PAGE_PREFERENCES, [&] {
        EXPECT_TRUE(console.IsPageVisible(CONSOLE_PAGE_PREFERENCES)) << "refilled after it is shown";
        ++refills;
    });
    // OnSelchangeTab takes a tab position, not a page id: tab 3 leads to page 4, the preferences.
    console.OnSelchangeTab(3);
    EXPECT_EQ(ShownPage(), 4);
    EXPECT_EQ(refills, 1);
    console.OnSelchangeTab(4);
    EXPECT_EQ(ShownPage(), 5) << "the AI tab";
    EXPECT_EQ(controller.selected_tab, 5);
    // Coming back to the page refills it a second time; the refill is tied to selecting the page,
    // not to its first showing.
    console.OnSelchangeTab(3);
    EXPECT_EQ(refills, 2);
    // A position without a tab leaves page 4 in place, whereas SelectTab with an id that has no
    // page would have hidden it.
    console.OnSelchangeTab(7);
    EXPECT_EQ(ShownPage(), 4) << "no tab 7";
}

TEST_F(ConsoleTest, ConsoleTogglesOnTheLastSelectedPageFromTextureAtStart)
{
    controller.selected_tab = 0;
    controller.Console();
    EXPECT_TRUE(console.IsWindowVisible());
    EXPECT_EQ(controller.console_onscreen, 1);
    EXPECT_EQ(ShownPage(), 0);
    // The window is already open, so this switches the page without closing it. The next Console()
    // then hides the window, and the one after reopens it on page 2, taken from selected_tab.
    controller.ShowPrefabWindow();
    controller.Console();
    EXPECT_FALSE(console.IsWindowVisible());
    EXPECT_EQ(controller.console_onscreen, 0);
    controller.Console();
    EXPECT_EQ(ShownPage(), 2) << "the page selected last";
    EXPECT_EQ(console.GetCurSel(), 2);
}

TEST_F(ConsoleTest, ShowWindowOperationsShowTheWindowOnTheirPageAndHighlightItsTab)
{
    struct Row {
        std::function<void(CInterface&)> show;
        int id;
        int tab;
    };
    const Row rows[] = {{[](CInterface& c) { c.ShowPreferencesWindow(); }, 4, 3},
                        {[](CInterface& c) { c.ShowAIWindow(); }, 5, 4},
                        {[](CInterface& c) { c.ShowPrefabWindow(); }, 2, 2},
                        {[](CInterface& c) { c.ShowTextureWindow(); }, 0, 0},
                        {[](CInterface& c) { c.ShowEntityWindow(); }, 1, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        // The window and the controller's flag are reset together by hand, so that each row starts
        // from a closed window in agreement with console_onscreen.
        console.ShowWindow(false);
        controller.console_onscreen = 0;
        r.show(controller);
        EXPECT_TRUE(console.IsWindowVisible());
        EXPECT_EQ(controller.console_onscreen, 1);
        EXPECT_EQ(ShownPage(), r.id);
        EXPECT_EQ(console.GetCurSel(), r.tab);
        EXPECT_EQ(controller.selected_tab, r.id);
        // The second call separates the entity operation from the rest: with page 1 already on
        // show it hides the window, while the other four leave it open.
        r.show(controller);
        EXPECT_TRUE(console.IsWindowVisible() || r.id == 1) << "shown again stays shown, but for the entity page";
    }
}

// The entity operation looks at the window and the page together. It hides only when the window is
// visible on page 1; with another page showing it switches, and with the window hidden it shows.
TEST_F(ConsoleTest, EntityWindowHidesTheWindowWhenItsPageIsShowingAndShowsItAgainNext)
{
    controller.ShowTextureWindow();
    controller.ShowEntityWindow();
    EXPECT_TRUE(console.IsWindowVisible()) << "another page was showing: switch";
    EXPECT_EQ(ShownPage(), 1);
    controller.ShowEntityWindow();
    EXPECT_FALSE(console.IsWindowVisible());
    EXPECT_EQ(controller.console_onscreen, 0);
    controller.ShowEntityWindow();
    EXPECT_TRUE(console.IsWindowVisible());
    EXPECT_EQ(controller.console_onscreen, 1);
    EXPECT_EQ(ShownPage(), 1);
}

TEST_F(ConsoleTest, UndoWindowShowsNoPageAndConsoleKeepsShowingNoPage)
{
    controller.ShowAIWindow();
    controller.ShowUndoWindow();
    EXPECT_TRUE(console.IsWindowVisible());
    EXPECT_EQ(ShownPage(), -1) << "the AI page hidden, none in its place";
    EXPECT_EQ(console.GetCurSel(), 4) << "the strip keeps its tab";
    // The controller remembers 6 although that id has no page, so the later toggles reopen the
    // window with nothing inside instead of going back to the AI page.
    EXPECT_EQ(controller.selected_tab, 6);
    controller.Console();
    EXPECT_FALSE(console.IsWindowVisible());
    controller.Console();
    EXPECT_TRUE(console.IsWindowVisible());
    EXPECT_EQ(ShownPage(), -1);
    controller.ShowUndoWindow();
    EXPECT_TRUE(console.IsWindowVisible()) << "shown stays shown";
}

// The rows are one sequence, not separate cases. The second 'E' hides the window but page 1 stays
// marked visible, which is why shown is still 1 there; the last key, 'X', is no hot key and leaves
// the state of 'U' unchanged.
TEST_F(ConsoleTest, HotKeysCallTheControllerAndNeverUseUpTheMessage)
{
    struct Row {
        uint32_t vk;
        bool visible;
        int shown;
    };
    // From hidden, each key in turn; E right after itself hides, ` toggles.
    const Row rows[] = {{'T', true, 0},        {'P', true, 2},  {VKEY_F8, true, 4}, {'A', true, 5},
                        {'E', true, 1},        {'E', false, 1}, {'E', true, 1},     {VKEY_GRAVE, false, 1},
                        {VKEY_GRAVE, true, 1}, {'U', true, -1}, {'X', true, -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.vk);
        // False lets the message go on to its normal handling even after a hot key has acted on
        // it.
        EXPECT_FALSE(console.PreTranslateMessage(WM_KEYDOWN, r.vk));
        EXPECT_EQ(console.IsWindowVisible(), r.visible);
        EXPECT_EQ(ShownPage(), r.shown);
    }
    EXPECT_FALSE(console.PreTranslateMessage(WM_KEYUP, 'T'));
    EXPECT_EQ(ShownPage(), -1) << "only key-down messages are hot keys";
    EXPECT_FALSE(console.PreTranslateMessage(WM_LBUTTONDOWN, 'T'));
    EXPECT_EQ(ShownPage(), -1);
}

TEST_F(ConsoleTest, CloseOkAndCancelHideTheWindowAndTheTexturePage)
{
    const std::function<void(CConsole&)> closes[] = {[](CConsole& c) { c.OnClose(); }, [](CConsole& c) { c.OnOK(); },
                                                     [](CConsole& c) { c.OnCancel(); }};
    for (const auto& close : closes) {
        controller.ShowTextureWindow();
        ASSERT_EQ(ShownPage(), 0);
        // Closing on the texture page also clears that page's visible mark, unlike a toggle, which
        // hides the window and leaves its page marked. selected_tab is kept, so Console() can
        // select page 0 again.
        close(console);
        EXPECT_FALSE(console.IsWindowVisible());
        EXPECT_EQ(controller.console_onscreen, 0);
        EXPECT_EQ(ShownPage(), -1);
        controller.Console();
        EXPECT_TRUE(console.IsWindowVisible()) << "reopened";
        EXPECT_EQ(ShownPage(), 0) << "on the texture page again";
    }
    controller.ShowPrefabWindow();
    console.OnClose();
    controller.Console();
    EXPECT_EQ(ShownPage(), 2) << "the last page, whatever it was";
}

TEST_F(ConsoleTest, TheHostSeesEachChangeAndTheModelsEnd)
{
    RecordingConsoleHost host(&console);
    console.SetHost(&host);
    // Opening announces two changes, the window first and then the page, hence "shown page none
    // tab 0" before "shown page 1 tab 1". OnCancel adds one and Console() two more, which makes
    // the five states expected below.
    controller.ShowEntityWindow();
    console.OnCancel();
    controller.Console();
    EXPECT_EQ(host.states,
              (std::vector<std::string>{"shown page none tab 0", "shown page 1 tab 1", "hidden page 1 tab 1",
                                        "shown page 1 tab 1", "shown page 1 tab 1"}));
    {
        // This console ends at the closing brace with the host still attached, and its destructor
        // is what reports ConsoleGone.
        CConsole other;
        other.SetHost(&host);
    }
    EXPECT_TRUE(host.gone);
    console.SetHost(nullptr);  // the window goes first here
}

TEST(ConsoleWithoutControllerTest, ControllerOperationsWithoutAToolWindowDoNothing)
{
    bh_test::GlobalState globals;
    CInterface& controller = globals.Controller();
    ASSERT_EQ(controller.console, nullptr);
    controller.ShowEntityWindow();
    controller.Console();
    controller.ShowUndoWindow();
    EXPECT_EQ(controller.console_onscreen, 0);
}

TEST(ConsoleWithoutControllerTest, TheWindowWorksWithoutAControllerAndItsKeysDoNothing)
{
    // An empty global state leaves theInterface null, so the hot key finds no controller to call,
    // while SelectTab and OnClose must work on the console alone.
    bh_test::GlobalState none(bh_test::GlobalState::EMPTY);
    ASSERT_EQ(theInterface, nullptr);
    CConsole console;
    console.OnInitDialog();
    EXPECT_FALSE(console.PreTranslateMessage(WM_KEYDOWN, 'T'));
    console.SelectTab(2);
    console.OnClose();
    EXPECT_EQ(console.GetActiveTab(), 2);
    // Forbids only the two together: a page other than the texture page may stay marked visible
    // inside a hidden window.
    EXPECT_FALSE(console.IsPageVisible(2) && console.IsWindowVisible());
}

}  // namespace
