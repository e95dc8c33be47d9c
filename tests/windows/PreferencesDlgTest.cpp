// The preferences page: every control writes through at once into the controller and the scene, the
// settings reach the settings file when the controller ends and come back in the next one, the game list
// holds at most 8 names and none twice in any case, and undo states outside 0..100 are refused.

#include "windows/PreferencesDlg.h"

#include "platform/DialogHost.h"
#include "scene/UndoAction.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using bh_test::WriteBytes;

// Ten names in the wanted section, more than the eight a scene takes, with one too long for its
// field. The second section checks that reading stops at the first one's closing brace or
// otherwise leaves NotAGame out.
const char* const GAMES =
    "// game types\n#Multiplayer Games\n{\n\tDeathmatch;\n\tTeam Deathmatch;\n\tCapture The Flag;\n\tduel;\n"
    "\tA;\n\tB;\n\tC;\n\tD;\n\tE;\n\tThisGameTypeNameIsLongerThanThirtyOneCharacters;\n}\n#Other\n{\n\tNotAGame;\n}\n";

class PreferencesDlgTest : public bh_test::GlobalStateTest {
protected:
    // The file must be there before OnInitDialog, which is when the page reads the game types.
    void SetUp() override
    {
        WriteBytes("Brackenhold/mpgames.def", GAMES);
        page.OnInitDialog();
    }
    // Chooses a game by its exact name and presses the add button. A name that is not in the list
    // leaves the earlier choice in place, and the button would then add that one. The handler is
    // called even when add_enabled is false.
    void Add(const char* game)
    {
        for (size_t k = 0; k < page.available_mp_games.size(); k++)
            if (page.available_mp_games[k] == game) page.OnSelchangeAvailable(int(k));
        page.OnButton1();
    }
    // Reads the games from the scene and not from the page, so the tests see what was really
    // stored.
    std::vector<std::string> SceneGames()
    {
        std::vector<std::string> games;
        for (int i = 0; i < world->GetMPGamesCount(); i++) games.emplace_back(world->GetMPGamePtr(i));
        return games;
    }

    bh_test::TempDir dir;
    CInterface& c = globals.Controller();
    PreferencesDlg page;
    ScriptedDialogHost host;
};

TEST_F(PreferencesDlgTest, TheGameTypesComeFromTheirSectionInFileOrder)
{
    // The four named modes, the letters A to E and the long name make ten, so NotAGame from the
    // other section is not among them.
    ASSERT_EQ(page.available_mp_games.size(), 10u);
    EXPECT_EQ(page.available_mp_games[0], "Deathmatch");
    EXPECT_EQ(page.available_mp_games[3], "duel");
    EXPECT_EQ(page.available_mp_games[9], "ThisGameTypeNameIsLongerThanThi") << "held to 31 characters";
    EXPECT_EQ(page.available_choice, 0);
}

TEST_F(PreferencesDlgTest, AMissingGameFileLeavesTheListEmpty)
{
    std::filesystem::remove("Brackenhold/mpgames.def");
    // A second page is needed because the fixture's own page read the file in SetUp.
    PreferencesDlg other;
    other.OnInitDialog();
    EXPECT_TRUE(other.available_mp_games.empty());
    EXPECT_EQ(other.available_choice, -1);
    // With the choice at -1 the add button must do nothing, not read an entry of the empty list.
    other.OnButton1();
    EXPECT_TRUE(SceneGames().empty());
    EXPECT_TRUE(host.asked.empty()) << "no message";
}

TEST_F(PreferencesDlgTest, EveryControlStoresItsValueAtOnce)
{
    page.OnMethod(1);
    EXPECT_EQ(c.lighting_method, 1);
    page.OnMethod(2);
    EXPECT_EQ(c.lighting_method, 2);
    page.OnDetail(2);
    EXPECT_EQ(c.lightmap_detail, 2);
    struct Case {
        PreferencesDlg::Check check;
        unsigned char* member;
    };
    // Pairs each check box with the controller byte it must write, so a box wired to the wrong
    // byte fails on its own row.
    const Case cases[] = {{PreferencesDlg::CHECK_CLIP_BOX_COMPILATION, &c.clip_box_compilation},
                          {PreferencesDlg::CHECK_SMOOTH_SHADOWS, &c.smooth_shadows},
                          {PreferencesDlg::CHECK_SUBDIVIDE_WORLD, &c.subdivide_world},
                          {PreferencesDlg::CHECK_SAVE_FINALMAP, &c.save_finalmap},
                          {PreferencesDlg::CHECK_RENDER_GROUPS, &c.create_render_groups},
                          {PreferencesDlg::CHECK_METRIC_UNITS, &c.use_metric_units},
                          {PreferencesDlg::CHECK_MULTISELECTION, &c.multiselection_as_default}};
    for (const Case& k : cases) {
        // Starts from whatever the byte holds, flips it and then puts it back, so the test does
        // not depend on the defaults.
        const unsigned char before = *k.member;
        page.OnCheck(k.check, !before);
        EXPECT_EQ(*k.member, before ? 0 : 1) << int(k.check);
        page.OnCheck(k.check, before != 0);
        EXPECT_EQ(*k.member, before) << int(k.check);
    }
    page.OnChangeMapFile("dm_castle");
    EXPECT_STREQ(world->GetMapFile(), "dm_castle");
    page.OnChangeMapName("The Castle");
    EXPECT_STREQ(world->GetMapName(), "The Castle");
    page.OnChangeMovieName("intro");
    EXPECT_STREQ(world->GetMovieName(), "intro");
    page.OnChangeUpdateDir("/srv/update");
    EXPECT_EQ(c.update_dir, "/srv/update");
}

TEST_F(PreferencesDlgTest, ProjectTextsAndGamesMarkTheProjectChangedWhenTheyChangeAndOnlyThen)
{
    // Written straight into the scene, past the page's handlers. The flag is cleared after this,
    // so what follows is due to InitData alone.
    std::strcpy(world->map_file, "castle");
    std::strcpy(world->map_name, "The Castle");
    world->SetMovieName("intro");
    c.project_file_need_save = 0;
    page.InitData();
    EXPECT_EQ(c.project_file_need_save, 0) << "showing the values changes nothing";
    struct Case {
        const char* what;
        std::function<void()> edit;
        unsigned char marks;
    };
    // The rows run in order and build on each other: the same game can be refused as a repeat only
    // after it was added, and the removal needs it in the list. A repeated text must compare equal
    // to what the scene holds, and settings of the controller never mark the project.
    const Case cases[] = {
        {"same map file", [&] { page.OnChangeMapFile("castle"); }, 0},
        {"map file", [&] { page.OnChangeMapFile("castle2"); }, 1},
        {"same map name", [&] { page.OnChangeMapName("The Castle"); }, 0},
        {"map name", [&] { page.OnChangeMapName("The Keep"); }, 1},
        {"same movie", [&] { page.OnChangeMovieName("intro"); }, 0},
        {"movie", [&] { page.OnChangeMovieName("outro"); }, 1},
        {"a game added", [&] { Add("Deathmatch"); }, 1},
        {"the same game again", [&] { Add("Deathmatch"); }, 0},
        {"the game removed",
         [&] {
             // Deathmatch is the one game at this point, so it sits at index 0; the remove button
             // needs it chosen first.
             page.OnSelchangeList1(0);
             page.OnButton15();
         },
         1},
        {"lighting method (a setting, not the project)", [&] { page.OnMethod(2); }, 0},
        {"a check box (a setting)", [&] { page.OnCheck(PreferencesDlg::CHECK_SMOOTH_SHADOWS, true); }, 0},
        {"buffer detail (a setting)", [&] { page.OnChangeVoxel("64"); }, 0},
    };
    for (const Case& k : cases) {
        // Cleared before each edit, or one changed row would make the rows after it look changed
        // too.
        c.project_file_need_save = 0;
        k.edit();
        EXPECT_EQ(c.project_file_need_save, k.marks) << k.what;
    }
    EXPECT_STREQ(world->GetMapFile(), "castle2");
    EXPECT_TRUE(SceneGames().empty());
}

TEST_F(PreferencesDlgTest, BufferDetailFollowsEveryKeystroke)
{
    page.OnChangeVoxel("3");
    EXPECT_EQ(c.voxel_size, 3);
    page.OnChangeVoxel("32");
    EXPECT_EQ(c.voxel_size, 32);
    // An emptied field is an ordinary step while typing, so it stores 0 and is not refused.
    page.OnChangeVoxel("");
    EXPECT_EQ(c.voxel_size, 0);
    page.OnChangeVoxel("1x2");
    EXPECT_EQ(page.m_voxel, "12") << "digits only";
    EXPECT_EQ(c.voxel_size, 12);
    // Ten digits are cut to the first eight, which keeps the number well inside an int.
    page.OnChangeVoxel("1234567890");
    EXPECT_EQ(page.m_voxel, "12345678") << "at most 8 digits";
    EXPECT_EQ(c.voxel_size, 12345678);
}

TEST_F(PreferencesDlgTest, SceneTextsAreCutToTheirBuffers)
{
    page.OnChangeMapName(std::string(400, 'n'));
    // 259 characters and the closing NUL fill 260 bytes.
    EXPECT_EQ(std::string(world->GetMapName()), std::string(259, 'n'));
    page.OnChangeMapFile(std::string(300, 'f'));
    EXPECT_EQ(std::string(world->GetMapFile()), std::string(259, 'f'));
}

TEST_F(PreferencesDlgTest, UndoStatesOutsideTheRangeAreRefused)
{
    struct Case {
        const char* text;
        bool taken;
        int stored;
    };
    // The order matters: 55 is the last value accepted, so each refused row after it must leave 55
    // stored. 99999999999 is too large for a 32-bit int and must be refused, not wrapped, and 4x
    // is refused whole, unlike the buffer detail, which drops the letters.
    const Case cases[] = {{"0", true, 0},    {"100", true, 100}, {"55", true, 55},  {"101", false, 55},
                          {"-1", false, 55}, {"", false, 55},    {"4x", false, 55}, {"99999999999", false, 55}};
    for (const Case& k : cases) {
        // Emptied so that the count below belongs to this row alone.
        host.asked.clear();
        EXPECT_EQ(page.OnChangeUndoStates(k.text), k.taken) << k.text;
        EXPECT_EQ(c.undo_states, k.stored) << k.text;
        // The page's own value must agree with the controller's after a refusal too, or the field
        // would show a number that is not in use.
        EXPECT_EQ(page.m_undo_states, k.stored) << k.text;
        ASSERT_EQ(host.asked.size(), k.taken ? 0u : 1u) << k.text;
        if (!k.taken) EXPECT_EQ(host.asked[0].text, "Please enter an integer between 0 and 100.");
    }
}

TEST_F(PreferencesDlgTest, GamesAreAddedOnceInAnyCaseAndAtMostEight)
{
    Add("Deathmatch");
    Add("Deathmatch");
    EXPECT_EQ(SceneGames(), (std::vector<std::string>{"Deathmatch"}));
    // The scene already holding a name in another case: adding it again changes nothing.
    std::strcpy(world->GetMPGamePtr(1), "DUEL");
    // The name goes into its slot before the count takes it in. InitData must follow, since the
    // page keeps its own copy of the list in selected_games.
    world->SetMPGamesCount(2);
    page.InitData();
    Add("duel");
    EXPECT_EQ(SceneGames(), (std::vector<std::string>{"Deathmatch", "DUEL"}));

    // Two games are present, so these five make seven and adding stays enabled before each of
    // them; Team Deathmatch is the eighth.
    for (const char* g : {"A", "B", "C", "D", "E"}) {
        EXPECT_TRUE(page.add_enabled) << g;
        Add(g);
    }
    Add("Team Deathmatch");
    EXPECT_EQ(SceneGames().size(), 8u);
    EXPECT_FALSE(page.add_enabled) << "the eighth game disables adding";
    // Add calls the handler although the button is disabled, so this checks the handler's own
    // limit.
    Add("Capture The Flag");
    EXPECT_EQ(SceneGames().size(), 8u) << "a full list takes no more";
    EXPECT_EQ(SceneGames().back(), "Team Deathmatch");

    EXPECT_FALSE(page.remove_enabled);
    // Index 1 is DUEL. Removing it moves the later games up by one and keeps their order.
    page.OnSelchangeList1(1);
    EXPECT_TRUE(page.remove_enabled);
    page.OnButton15();
    EXPECT_EQ(SceneGames(), (std::vector<std::string>{"Deathmatch", "A", "B", "C", "D", "E", "Team Deathmatch"}));
    EXPECT_TRUE(page.add_enabled);
    EXPECT_FALSE(page.remove_enabled);
    // The removal cleared the choice, so a second press must not take the game that moved into the
    // same place.
    page.OnButton15();
    EXPECT_EQ(SceneGames().size(), 7u) << "nothing chosen, nothing removed";
}

TEST_F(PreferencesDlgTest, InitDataShowsTheCurrentValues)
{
    // Changes the controller and the scene behind the page's back; InitData has to copy the values
    // into the page's fields.
    c.lighting_method = 2;
    c.lightmap_detail = 1;
    c.voxel_size = 64;
    c.undo_states = 12;
    c.smooth_shadows = 1;
    c.update_dir = "upd";
    world->SetMovieName("m1");
    std::strcpy(world->map_file, "castle");
    std::strcpy(world->GetMPGamePtr(0), "Deathmatch");
    world->SetMPGamesCount(1);
    page.InitData();
    EXPECT_EQ(page.m_method, 2);
    EXPECT_EQ(page.m_detail, 1);
    EXPECT_EQ(page.m_voxel, "64");
    EXPECT_EQ(page.m_undo_states, 12);
    EXPECT_TRUE(page.m_checks[PreferencesDlg::CHECK_SMOOTH_SHADOWS]);
    EXPECT_FALSE(page.m_checks[PreferencesDlg::CHECK_SUBDIVIDE_WORLD]);
    EXPECT_EQ(page.m_update_dir, "upd");
    EXPECT_EQ(page.m_movie_name, "m1");
    EXPECT_EQ(page.m_mapname, "castle");
    EXPECT_EQ(page.selected_games, (std::vector<std::string>{"Deathmatch"}));
    // One game out of eight leaves room to add, but none is chosen in the list, so nothing can be
    // removed.
    EXPECT_TRUE(page.add_enabled);
    EXPECT_FALSE(page.remove_enabled);
}

TEST_F(PreferencesDlgTest, SettingsReachTheSettingsFileWhenTheControllerEndsAndComeBack)
{
    page.OnMethod(0);
    page.OnDetail(2);
    page.OnCheck(PreferencesDlg::CHECK_SUBDIVIDE_WORLD, true);
    page.OnCheck(PreferencesDlg::CHECK_MULTISELECTION, true);
    page.OnChangeVoxel("256");
    page.OnChangeUndoStates("42");
    page.OnChangeUpdateDir("Updates");
    delete theInterface;  // writes the settings back
    // A controller must be in place again before the next page reads its values. The test does not
    // touch c after this, as that reference was taken before the controller was replaced.
    theInterface = new CInterface;
    PreferencesDlg next;
    next.InitData();
    EXPECT_EQ(next.m_method, 0);
    EXPECT_EQ(next.m_detail, 2);
    EXPECT_TRUE(next.m_checks[PreferencesDlg::CHECK_SUBDIVIDE_WORLD]);
    EXPECT_TRUE(next.m_checks[PreferencesDlg::CHECK_MULTISELECTION]);
    // Never switched on, so it must come back off; a mix-up between the stored check boxes would
    // show here.
    EXPECT_FALSE(next.m_checks[PreferencesDlg::CHECK_SMOOTH_SHADOWS]);
    EXPECT_EQ(next.m_voxel, "256");
    EXPECT_EQ(next.m_undo_states, 42);
    EXPECT_EQ(next.m_update_dir, "Updates");
}

TEST_F(PreferencesDlgTest, PurgeEmptiesBothUndoBuffers)
{
    // The actions are created here and not deleted here: the buffers they are added to are left to
    // deal with them.
    for (int k = 0; k < 3; k++) world->GetUndoBuffer()->AddAction(&c, new CUndoActionSelect);
    world->GetRedoBuffer()->AddAction(&c, new CUndoActionSelect);
    // Both buffers are shown to hold something first, so the zeros below prove that the purge
    // emptied them.
    ASSERT_EQ(world->GetUndoBuffer()->GetActionCount(), 3);
    ASSERT_EQ(world->GetRedoBuffer()->GetActionCount(), 1);
    page.OnUndoPurge();
    EXPECT_EQ(world->GetUndoBuffer()->GetActionCount(), 0);
    EXPECT_EQ(world->GetRedoBuffer()->GetActionCount(), 0);
}

}  // namespace
