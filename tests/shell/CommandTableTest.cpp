// The command table: the menu bar's shape, the keys and the ids they send, the update rules, and every id
// of the menus and keys run on a scene without crashing, built or not.

#include "foundation/RegistryClass.h"
#include "objects/Brush.h"
#include "resources/Accelerators.h"
#include "resources/Menus.h"
#include "resources/Toolbars.h"
#include "support/ShellFixture.h"
#include "windows/TerrainDlg.h"
#include "windows/TextureDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace shelltest {
namespace {

// Checks the menu, key and toolbar tables as plain data, then runs their command ids through the
// frame on small scenes. The usual path is State(id) to ask whether a command is enabled or
// checked and what its text is, then OnCommand(id) to run it, then a look at the scene, the
// interface or a flag for the result. Commands change process-wide flags, so the fixture saves
// these before a test and puts them back after it. Tests whose commands open dialogs first create
// a ScriptedDialogHost, which answers in place of a user and records what was asked.
struct Popup {
    std::string text;
    int items = 0;
    std::vector<std::string> popups;
};

// The top-level popups with their own items (nested popups counted apart).
std::vector<Popup> TopPopups(std::map<std::string, int>& nested_items)
{
    std::vector<Popup> top;
    // Holds the names of the popups that are open at the current entry, outermost first. Its depth
    // tells a top-level popup from a nested one.
    std::vector<std::string> stack;
    for (const MenuEntry& e : MAIN_MENU) {
        if (e.kind == MENU_POPUP) {
            // With nothing open this is a new top-level popup. Otherwise it hangs under
            // top.back(), which is still open because its end entry has not come yet.
            if (stack.empty())
                top.push_back({e.text});
            else
                top.back().popups.push_back(e.text);
            stack.push_back(e.text);
        } else if (e.kind == MENU_END) {
            stack.pop_back();
        } else if (e.kind == MENU_ITEM) {
            // A depth of 1 means directly inside a top-level popup. Deeper items are counted under
            // the innermost popup's text, so two nested popups with the same text would share one
            // count. Entries that are neither popup, end nor item are not counted.
            if (stack.size() == 1)
                top.back().items++;
            else
                nested_items[stack.back()]++;
        }
    }
    // A name left over here means a popup without its end entry, which would have shifted the
    // counts of those after it.
    EXPECT_TRUE(stack.empty());
    return top;
}

TEST(CommandTableTest, TheMenuBarHoldsNinePopupsWithTheirItems)
{
    std::map<std::string, int> nested;
    const std::vector<Popup> top = TopPopups(nested);
    // clang-format off
    const std::vector<std::tuple<std::string, int>> expected = {
        {"&File", 16}, {"&Edit", 11}, {"&Brush", 16}, {"&Tools", 25}, {"&Selection", 17}, {"&View", 12},
        {"&Movie", 8}, {"Settings", 6}, {"&Help", 2}};
    // clang-format on
    ASSERT_EQ(top.size(), expected.size());
    // The size check above keeps expected[i] within its bounds.
    for (size_t i = 0; i < top.size(); i++) {
        EXPECT_EQ(top[i].text, std::get<0>(expected[i]));
        EXPECT_EQ(top[i].items, std::get<1>(expected[i])) << top[i].text;
    }
    // Indexes 3 and 4 are "&Tools" and "&Selection", the two popups that hold a nested one.
    EXPECT_EQ(top[3].popups, std::vector<std::string>{"C&lipper"});
    EXPECT_EQ(top[4].popups, std::vector<std::string>{"Show"});
    EXPECT_EQ(nested["C&lipper"], 3);
    EXPECT_EQ(nested["Show"], 9);
    // One set serves the whole menu, nested popups included, so an id may not appear in two
    // different popups either.
    std::set<uint32_t> ids;
    for (const MenuEntry& e : MAIN_MENU)
        if (e.kind == MENU_ITEM) EXPECT_TRUE(ids.insert(e.command).second) << "menu id " << e.command << " twice";
}

// Returns the command of the first entry whose flags and key both match, or 0 when there is none.
// The flags must be equal as a whole: Ctrl+G is not found through the entry for plain G.
uint32_t CommandOfKey(uint8_t flags, uint16_t key)
{
    for (const Accelerator& a : ACCELERATORS)
        if (a.flags == flags && a.key == key) return a.command;
    return 0;
}

TEST(CommandTableTest, EachKeySendsItsCommandAndNoKeyIsTakenTwice)
{
    std::set<std::pair<uint8_t, uint16_t>> seen;
    // Only the pair of flags and key has to be unique. Several keys may send one command, as
    // Ctrl+Z and Alt+Backspace both send 57643.
    for (const Accelerator& a : ACCELERATORS)
        EXPECT_TRUE(seen.insert({a.flags, a.key}).second) << "key " << a.key << " with flags " << int(a.flags);
    // Rows with V name a virtual key, rows without it a character, so '?' works wherever the
    // keyboard layout puts it. Function keys are consecutive: VKEY_F1 + 3 is F4.
    const uint8_t V = ACCEL_VIRTKEY, S = ACCEL_SHIFT, C = ACCEL_CONTROL, A = ACCEL_ALT;
    // clang-format off
    const struct { uint8_t flags; uint16_t key; uint32_t command; } cases[] = {
        {V | C, 'N', 57600}, {V | C | S, 'S', 32772}, {V | C, 'Z', 57643}, {V | A, VKEY_BACK, 57643},
        {V, VKEY_BACK, 32787}, {V, VKEY_SPACE, 32786}, {V | C | A | S, 'E', 33014}, {V | A | S, 'E', 32977},
        {V | C, 'M', 32918}, {V | A, 'M', 59412}, {V, 'K', 32781}, {V, 'L', 32905}, {V | S, VKEY_TAB, 32914},
        {V, VKEY_ESCAPE, 32792}, {V | S, '1', 32777}, {V | A, '0', 32961}, {V | A, 'G', 32775},
        {V | C, 'G', 32775}, {V | S, 'G', 32776}, {0, '?', 259}, {0, '>', 33013}, {V | C, 'L', 33013},
        {V, VKEY_OEM_3, 32828}, {0, ';', 32927}, {V, 'M', 32927}, {0, '/', 32928}, {V | A, VKEY_SPACE, 32928},
        {0, '.', 32951}, {0, ',', 32952}, {A, '.', 32955}, {A, ',', 32956}, {V | A, 'W', 32983}, {V, 'W', 32771},
        {V, VKEY_F1, 32990}, {V, VKEY_F1 + 3, 32993}, {V, VKEY_F1 + 6, 32782}, {V | C, VKEY_F1 + 6, 32967},
        {V | C | S, VKEY_F1 + 6, 32969}, {V, VKEY_F1 + 9, 32783}, {V | A, VKEY_F1 + 10, 33010},
        {V, VKEY_F1 + 11, 57680}, {V | S, VKEY_F1 + 5, 57681}, {0, '[', 32853}, {0, ']', 32852},
        {V, VKEY_CAPITAL, 32791}, {V | C, 'A', 32997}, {V, 'A', 32923}, {V, 'Z', 32923}, {V | C, 'X', 57635},
        {V | S, VKEY_DELETE, 57635}, {V, VKEY_DELETE, 32835}, {V, VKEY_DECIMAL, 32835}, {V, VKEY_PRIOR, 32830},
        {V, VKEY_NUMPAD0 + 6, 32836}, {V | S, VKEY_RIGHT, 32836}, {V | C, VKEY_DOWN, 32843},
        {V, VKEY_ADD, 32937}, {V, VKEY_SUBTRACT, 32934}, {V | C, VKEY_NUMPAD0 + 5, 32970},
        {V, VKEY_NUMPAD0 + 5, 32936}, {V, 'Q', 32846}, {V, VKEY_LEFT, 32847}, {V | C, '3', 32986},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(CommandOfKey(c.flags, c.key), c.command) << "key " << c.key << " flags " << int(c.flags);
    // An unbound combination must give 0 and not fall back to an entry for the same letter with
    // fewer modifiers.
    EXPECT_EQ(CommandOfKey(V | C | A | S, 'F'), 0u);
}

// Starts the editor for each test and keeps the flags that commands toggle from leaking into the
// next one.
class CommandUpdateTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        StartEditor();
    }
    void TearDown() override
    {
        // The commands toggle process-wide flags: the tests after these must not see them changed.
        for (unsigned char* flag : {&movie_editing, &reload_last_project, &create_prj_backup,
                                    &multiple_entity_selection, &show_sel_wire, &bkp_before_compile, &show_links})
            *flag = saved_flags.at(flag);
        ShellTest::TearDown();
    }
    // A member initialiser runs when the fixture is constructed, before SetUp, so these are the
    // values from before the test. TearDown looks flags up with at(), which throws for a missing
    // one: a flag added to its list must be added here as well.
    const std::map<unsigned char*, unsigned char> saved_flags = {
        {&movie_editing, movie_editing},
        {&reload_last_project, reload_last_project},
        {&create_prj_backup, create_prj_backup},
        {&multiple_entity_selection, multiple_entity_selection},
        {&show_sel_wire, show_sel_wire},
        {&bkp_before_compile, bkp_before_compile},
        {&show_links, show_links}};
    static Brush* AddBrush(uint32_t type, float x) { return AddBoxBrush(type, x); }
    CommandState State(uint32_t id) { return frame->OnUpdateCommand(id); }
};

TEST_F(CommandUpdateTest, GreyedItemsStayGreyedAndTheirKeysDoNothing)
{
    for (uint32_t id : {33015u, 32815u, 32892u, 32893u}) {
        EXPECT_FALSE(State(id).enabled) << id;
        // A key can send an id without going through the greyed menu item, so the frame itself has
        // to refuse it and return false.
        EXPECT_FALSE(frame->OnCommand(id)) << id;
    }
    EXPECT_TRUE(State(33014).enabled) << "Ctrl+Shift+Alt+E links all to the first";
    EXPECT_TRUE(State(57600).enabled);
}

TEST_F(CommandUpdateTest, SelectWrongObjectsPrefabsBrushPropertiesAndTheFilePickerTryReachTheirOperations)
{
    ScriptedDialogHost host;
    Brush* flat = AddBrush(BRUSH_BOX, 0.0f);
    // Selecting by hand takes two steps that must agree: the brush's index goes into the selection
    // list and the brush's own flag is set.
    world->brush_selection.AddItem(0);
    flat->is_selected = 1;
    EXPECT_TRUE(State(33004).enabled);
    ASSERT_TRUE(frame->OnCommand(33004));  // a sound box: the selection goes, nothing wrong comes
    EXPECT_EQ(world->brush_selection.GetItemCount(), 0);
    ASSERT_TRUE(frame->OnCommand(33024));
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].caption, "MyFileDialog");
    // The command 33004 has emptied the selection, and the brush properties need one, so it is
    // made again.
    world->brush_selection.AddItem(0);
    flat->is_selected = 1;
    ASSERT_TRUE(frame->OnCommand(32915));  // B: the brush properties of the selection
    ASSERT_EQ(host.asked.size(), 2u);
    EXPECT_EQ(host.asked[1].caption, "BrushPropertiesDlg");
    // The console is set up first, because 32901 is expected to bring it on screen and turn it to
    // the right tab.
    theInterface->InitConsole();
    ASSERT_TRUE(frame->OnCommand(32901));
    EXPECT_TRUE(theInterface->console_onscreen);
    EXPECT_EQ(theInterface->selected_tab, 2);  // the prefab page
}

TEST_F(CommandUpdateTest, ShiftTSwitchesTheTerrainModifierOnAndEscapeOff)
{
    EXPECT_EQ(CommandOfKey(ACCEL_VIRTKEY | ACCEL_SHIFT, 'T'), 32987u);
    EXPECT_TRUE(State(32987).enabled);
    ASSERT_TRUE(frame->OnCommand(32987));
    EXPECT_EQ(theInterface->editor_state, ES_TERRAIN);
    ASSERT_NE(theInterface->terrain_modifier_dlg, nullptr);
    // Kept to compare addresses: a second Shift+T must neither close the window nor replace it
    // with a new one.
    TerrainModifierDlg* window = theInterface->terrain_modifier_dlg;
    ASSERT_TRUE(frame->OnCommand(32987));
    EXPECT_EQ(theInterface->terrain_modifier_dlg, window) << "a second Shift+T keeps the window";
    ASSERT_TRUE(frame->OnCommand(32792));  // Esc
    // Escape has to end both halves of the mode, the editor state and the window, or one would be
    // left without the other.
    EXPECT_EQ(theInterface->editor_state, ES_NONE);
    EXPECT_EQ(theInterface->terrain_modifier_dlg, nullptr);
}

// The path, movie, scene, export and report commands: each stands in the menu under its own text (or is
// sent by its key), is enabled on a plain scene with a brush selected, and is taken when sent.
TEST_F(CommandUpdateTest, PathMovieSceneAndReportCommandsAreListedEnabledAndTaken)
{
    struct Row {
        uint32_t id;
        const char* menu_text;  // nullptr: a key-only command
    };
    const Row rows[] = {{32930, "New Movie"},
                        {32926, "Load Movie"},
                        {33018, "Load Movie For Selection"},
                        {32931, "Merge Movie"},
                        {32925, "Save Movie"},
                        {32957, "Save Movie As"},
                        {32938, "&Export..."},
                        {33022, "Load decals from project..."},
                        {32958, "Copy Path"},
                        {32959, "Paste Path"},
                        {32812, "Co&lor..."},
                        {32989, "Create pivo&t"},
                        {32971, "Terrain &Generator...\tCtrl+T"},
                        {32987, "Terrain Modifier...\tShift+T"},
                        {32995, "Track Edit\tAlt+T"},
                        {257, "Reindex all object IDs"},
                        {33019, "Log all entities params"},
                        {33020, "Log all entities scripts"},
                        {32964, "Select relevant\tShift-R"},
                        {33012, "Select relevant (ignore triggers)\tCtrl-R"},
                        {259, "Show level summary\t?"},
                        {32975, "UndoBuffer\tU"},
                        {32965, "Align Time Of Points"},
                        {32928, "&Stop\t/"},
                        {33007, nullptr},
                        {33010, nullptr},
                        {33011, nullptr}};
    ScriptedDialogHost host;  // every dialog cancelled
    AddBrush(BRUSH_BOX, 0.0f);
    world->brush_selection.AddItem(0);
    world->brush[0]->is_selected = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        if (row.menu_text) {
            // Taking the first match is enough, since another test makes sure that no id stands in
            // the menu twice.
            const auto item = std::find_if(std::begin(MAIN_MENU), std::end(MAIN_MENU), [&](const MenuEntry& e) {
                return e.kind == MENU_ITEM && e.command == row.id;
            });
            // An ASSERT and not an EXPECT, because the next line reads through the iterator, which
            // must not be the end.
            ASSERT_NE(item, std::end(MAIN_MENU));
            EXPECT_STREQ(item->text, row.menu_text);
        } else {
            EXPECT_TRUE(std::any_of(std::begin(ACCELERATORS), std::end(ACCELERATORS),
                                    [&](const Accelerator& a) { return a.command == row.id; }));
        }
        // The state is asked for before the command is sent, since running it may change the
        // answer.
        EXPECT_TRUE(State(row.id).enabled);
        EXPECT_TRUE(frame->OnCommand(row.id));
        theInterface->Cancel();  // the terrain modifier and the selection id leave their states
    }
}

TEST_F(CommandUpdateTest, TemplateCommandsCheckTheActiveTemplate)
{
    ASSERT_TRUE(frame->OnCommand(32806));  // Cone
    EXPECT_EQ(theInterface->active_brush_template, 6u);
    EXPECT_TRUE(State(32806).checked);
    // The template commands act like a radio group: choosing one leaves the others unchecked,
    // though they can still be checked.
    EXPECT_FALSE(State(32800).checked);
    EXPECT_TRUE(State(32800).checkable);
    ASSERT_TRUE(frame->OnCommand(32911));  // the occluder button
    EXPECT_EQ(theInterface->active_brush_template, 13u);
}

TEST_F(CommandUpdateTest, MovieEditingGreysTheGridAndEndsBoundsEditing)
{
    // Switched on by hand so that the command has bounds editing to end.
    theInterface->edit_cordon_bounds = 1;
    ASSERT_TRUE(frame->OnCommand(32918));
    EXPECT_TRUE(movie_editing);
    EXPECT_FALSE(theInterface->edit_cordon_bounds);
    EXPECT_EQ(theInterface->view_grid_color[0], 0x444444u);
    EXPECT_EQ(theInterface->view_grid_color[2], 0x888888u);
    EXPECT_TRUE(State(32918).checked);
    // The same id switches movie editing off again, and the grid gets its coloured lines back in
    // place of the greys.
    ASSERT_TRUE(frame->OnCommand(32918));
    EXPECT_EQ(theInterface->view_grid_color[1], 0x96u);
    EXPECT_FALSE(State(32918).checked);
}

TEST_F(CommandUpdateTest, ClipperCommandsWaitForMovieEditingToEndAndBoundsNeedACordonOrClip)
{
    theInterface->edit_cordon_bounds = 1;
    // Asking for the state is not a pure query here. With neither cordon nor clip on, the update
    // also clears edit_cordon_bounds, which the next line checks.
    EXPECT_FALSE(State(32781).enabled) << "neither the cordon nor the clip is on";
    EXPECT_FALSE(theInterface->edit_cordon_bounds) << "the update ends bounds editing";
    theInterface->cordon_active = 1;
    EXPECT_TRUE(State(32781).enabled);
    EXPECT_TRUE(State(32780).checked);
    ASSERT_TRUE(frame->OnCommand(32918));  // movie editing on
    for (uint32_t id : {32781u, 32780u, 32793u}) EXPECT_FALSE(State(id).enabled) << id;
    // The cordon is not set again before the checks below, so they also show that it outlasts a
    // spell of movie editing.
    ASSERT_TRUE(frame->OnCommand(32918));
    for (uint32_t id : {32781u, 32780u, 32793u}) EXPECT_TRUE(State(id).enabled) << id;
}

TEST_F(CommandUpdateTest, PlaybackCommandsStepTheClockWithoutClamping)
{
    ASSERT_TRUE(frame->OnCommand(32952));  // Track Bk at 0
    // One step back from 0 gives a negative time, which is kept and not raised to 0.
    EXPECT_FLOAT_EQ(theInterface->anim_time, -0.02f);
    ASSERT_TRUE(frame->OnCommand(32955));
    // The larger step adds 1 to the -0.02 from before, giving 0.98; had the time been clamped at
    // 0, this would be 1.
    EXPECT_FLOAT_EQ(theInterface->anim_time, 0.98f);
    EXPECT_STREQ(State(32927).text, "Play\tM");
    ASSERT_TRUE(frame->OnCommand(32927));
    EXPECT_TRUE(theInterface->playing);
    EXPECT_STREQ(State(32927).text, "Pause\tM");
    EXPECT_TRUE(State(32927).checked);
    // Stop differs from pause in that it also sets the clock back to 0.
    ASSERT_TRUE(frame->OnCommand(32928));
    EXPECT_FALSE(theInterface->playing);
    EXPECT_EQ(theInterface->anim_time, 0.0f);
}

TEST_F(CommandUpdateTest, HeldTextureShiftKeysStepFasterAndTheKeypadWatchStartsThemOver)
{
    TextureDlg page;
    // The interface holds a bare pointer to this local object, so it is cleared at the end of the
    // test, before the page goes away.
    theInterface->texture_dlg = &page;
    // The repeat counts are globals, and the sequence below holds only when they start from 0.
    ushift_repeat = vshift_repeat = 0;
    bh::SetKeyDown(VK_NUMPAD6, true);  // held: the frame's timer keeps the count
    float expected = 0.0f;
    // Integer division makes the steps: repeat 11 gives 1 / 2 + 1 = 1, repeats 12 and 13 give 2,
    // and repeat 28 gives 18 / 2 + 1 = 10. Repeat 30 would give 11, so running to 32 also tests
    // the cap. The sum at the end is 149.
    for (int n = 1; n <= 32; n++) {
        // 1 for ten repeats, then one more every second repeat, never above 10.
        expected += n <= 10 ? 1.0f : float(std::min((n - 10) / 2 + 1, 10));
        ASSERT_TRUE(frame->OnCommand(32836));
        frame->OnTimer();
        EXPECT_FLOAT_EQ(page.t_ushift, expected) << "repeat " << n;
    }
    bh::SetKeyDown(VK_NUMPAD6, false);
    // The timer now finds the key up and sets the count back. Without this tick the next press
    // would carry on at the fast step.
    frame->OnTimer();
    EXPECT_EQ(ushift_repeat, 0);
    // This id shifts the other way. A count left over from the held key would take off 10 and not
    // 1.
    ASSERT_TRUE(frame->OnCommand(32837));
    EXPECT_FLOAT_EQ(page.t_ushift, expected - 1.0f) << "a fresh press steps by one";
    ASSERT_TRUE(frame->OnCommand(32838));
    frame->OnTimer();  // neither keypad 8 nor 2 is down
    ASSERT_TRUE(frame->OnCommand(32838));
    EXPECT_FLOAT_EQ(page.t_vshift, 2.0f);
    theInterface->texture_dlg = nullptr;
}

TEST_F(CommandUpdateTest, StartUpFlagsAreStoredAtOnceAndTheCompileBackupIsNot)
{
    // Set to a known value, so that the toggle must store 1.
    multiple_entity_selection = 0;
    ASSERT_TRUE(frame->OnCommand(256));
    ASSERT_TRUE(frame->OnCommand(32917));
    ASSERT_TRUE(frame->OnCommand(33005));
    RegistryClass registry;
    ASSERT_TRUE(registry.OpenKeyDirectory(HKEY_CURRENT_USER, BH_SETTINGS_KEY));
    // Starts as 7, which neither setting can hold, so a read that leaves the variable alone can't
    // pass for a stored 1.
    uint32_t value = 7;
    // GetKeyValue returns the number of bytes read: 4 for a stored value, and 0 below for one that
    // isn't there.
    ASSERT_EQ(registry.GetKeyValue("MultiEntSel", &value, 4), 4u);
    EXPECT_EQ(value, 1u);
    ASSERT_EQ(registry.GetKeyValue("AutoLoadProject", &value, 4), 4u);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(registry.GetKeyValue("BkpBeforeCompile", &value, 4), 0u) << "written with the settings at the end";
    EXPECT_FALSE(bkp_before_compile);
}

TEST_F(CommandUpdateTest, ShowPortalsHidesEveryPortalAndValidateReports)
{
    Brush* portal = AddBrush(BRUSH_PORTAL, 0.0f);
    // The box is there for contrast: hiding portals must leave other brushes in view.
    Brush* box = AddBrush(BRUSH_BOX, 64.0f);
    ASSERT_TRUE(frame->OnCommand(32909));
    EXPECT_TRUE(portal->is_hidden);
    EXPECT_FALSE(box->is_hidden);
    // A check mark stands for portals being shown, so it goes away when they are hidden.
    EXPECT_FALSE(State(32909).checked);
    ASSERT_TRUE(frame->OnCommand(32909));
    EXPECT_FALSE(portal->is_hidden);
    ScriptedDialogHost host;
    ASSERT_TRUE(frame->OnCommand(32980));
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].caption, "No errors detected.");
    // Gives both brushes one id, the fault that the second run has to find.
    box->SetObjectID(portal->GetObjectID());
    ASSERT_TRUE(frame->OnCommand(32980));
    EXPECT_EQ(host.asked[1].caption, "Same IDs detected.");
    // The command does more than report: after it the two ids differ again.
    EXPECT_NE(box->GetObjectID(), portal->GetObjectID());
}

TEST_F(CommandUpdateTest, DeleteUndoAndRedoGoThroughTheScene)
{
    AddBrush(BRUSH_BOX, 0.0f);
    AddBrush(BRUSH_BOX, 64.0f);
    world->brush_selection.AddItem(1);
    world->brush[1]->is_selected = 1;
    theInterface->editor_state = ES_VERTEX;
    // The command is still taken in vertex mode and returns true; it just leaves the brushes
    // alone.
    ASSERT_TRUE(frame->OnCommand(32787));
    EXPECT_EQ(world->brush_count, 2) << "vertex mode deletes nothing";
    theInterface->editor_state = ES_NONE;
    ASSERT_TRUE(frame->OnCommand(32787));
    EXPECT_EQ(world->brush_count, 1);
    ASSERT_TRUE(frame->OnCommand(57643));
    EXPECT_EQ(world->brush_count, 2);
    ASSERT_TRUE(frame->OnCommand(57644));
    EXPECT_EQ(world->brush_count, 1);
    // The toolbar button has an id of its own but must undo the same delete that the menu's redo
    // has just repeated.
    ASSERT_TRUE(frame->OnCommand(32788));  // the toolbar's undo button
    EXPECT_EQ(world->brush_count, 2);

    // With undo off nothing is copied and the delete stays.
    theInterface->undo_states = 0;
    // Starts from an empty selection, so that brush 0 alone is deleted and the count goes from 2
    // to 1.
    world->ClearSelection();
    world->brush_selection.AddItem(0);
    world->brush[0]->is_selected = 1;
    ASSERT_TRUE(frame->OnCommand(32787));
    EXPECT_EQ(world->brush_count, 1);
    // The return value is left unchecked on purpose of the count below: what matters is that no
    // brush comes back.
    frame->OnCommand(57643);
    EXPECT_EQ(world->brush_count, 1);
}

TEST_F(CommandUpdateTest, EveryIdOfTheMenusKeysAndToolbarsRunsWithoutHarm)
{
    ScriptedDialogHost host;  // every dialog cancelled, every question answered by its default button
    // A portal and three boxes, spaced 40 apart, with one box selected, give the commands both
    // kinds of brush and both selected and unselected ones to work on.
    for (int i = 0; i < 4; i++) AddBrush(i == 0 ? BRUSH_PORTAL : BRUSH_BOX, 40.0f * float(i));
    world->brush_selection.AddItem(2);
    world->brush[2]->is_selected = 1;
    // A set runs an id shared by menu, key and toolbar just once, and in ascending order. The
    // scene is not reset in between, so each command runs on what the earlier ones left.
    std::set<uint32_t> ids;
    for (const MenuEntry& e : MAIN_MENU)
        if (e.kind == MENU_ITEM) ids.insert(e.command);
    for (const Accelerator& a : ACCELERATORS) ids.insert(a.command);
    for (const ToolbarButton& b : MAIN_TOOLBAR) ids.insert(b.command);
    for (const ToolbarButton& b : BRUSH_TOOLBAR) ids.insert(b.command);
    // The ones that leave the editor or wait on another program are the window's tests'.
    for (uint32_t skip : {0u, 32782u, 32783u, ID_APP_EXIT}) ids.erase(skip);
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        const CommandState state = State(id);
        // The return value must agree with the state read just before: true for an enabled
        // command, false for a greyed one.
        EXPECT_EQ(frame->OnCommand(id), state.enabled);
        // Some command may replace or clear the scene, and the ones after it need a world to run
        // on, so the loop stops here if it is gone.
        ASSERT_NE(world, nullptr);
    }
}

}  // namespace
}  // namespace shelltest
