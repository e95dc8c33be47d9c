// The compile driver: the order of the stages, how each way a compile ends shows in its result, its window
// and the compile log, the automatic backup, and what a compile refuses while it runs.

#include "compiler/CapturingProblemsHost.h"
#include "compiler/CompileDriver.h"
#include "compiler/ProblemSolver.h"
#include "compiler/ProgressDlg.h"
#include "compiler/WorldSubdivide.h"
#include "renderer/gx.h"
#include "scene/SceneTestSetup.h"
#include "shell/Brackenhold2App.h"
#include "shell/ProjectFile.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The clock behind gxvTickCount during these tests. It moves only when a test adds to it, so a
// compile takes zero time unless a stage action says otherwise, and the times in the log can be
// compared as exact text.
uint32_t fake_ticks = 0;
uint32_t FakeTickCount()
{
    return fake_ticks;
}

// Stages that record their calls and do what the test asks of them.
class FakeStages : public CompileStages {
public:
    // Installing hands back the stages that were active before. They are kept so the destructor
    // can restore them, and no later test is left calling into a destroyed object.
    FakeStages() { previous = InstallCompileStages(this); }
    ~FakeStages() override { InstallCompileStages(previous); }

    void BuildOctalTree() override { Call("BuildOctalTree"); }
    void CalculatePhysicsData(unsigned char compute) override
    {
        // std::to_string promotes the unsigned char to an integer, so 1 is recorded as the digit
        // "1" and not as a control character.
        Call("CalculatePhysicsData " + std::to_string(compute));
    }
    // Call stands on the left of &&, so the stage is recorded and its action run even when the
    // flag makes it fail. The size is cut to an int to keep the entry short: 256.0 becomes
    // "SubdivideWorld 256".
    bool SubdivideWorld(float bs) override { return Call("SubdivideWorld " + std::to_string(int(bs))) && subdivide_ok; }
    void ComputeLightRange(int voxel_size) override { Call("ComputeLightRange " + std::to_string(voxel_size)); }
    bool CalculateLightmaps(int detail, unsigned char smooth, int method) override
    {
        return Call("CalculateLightmaps " + std::to_string(detail) + " " + std::to_string(smooth) + " " +
                    std::to_string(method)) &&
               lighting_ok;
    }
    void ResetLightmaps() override { Call("ResetLightmaps"); }
    bool SaveMap() override { return Call("SaveMap") && save_ok; }
    bool SubdivideEntities() override { return Call("SubdivideEntities"); }
    bool SaveFinalMapEntitiesUpdate(CProgressDlg* dlg, unsigned char update) override
    {
        // The window handed to the stage must be the same one the global points to, because the
        // tests read the text through the global.
        EXPECT_EQ(dlg, progress_dlg);
        return Call("SaveFinalMapEntitiesUpdate " + std::to_string(update)) && save_ok;
    }

    // Runs the stage's action (if any) and records it; always true.
    bool Call(const std::string& stage)
    {
        // Recorded before the action runs, so if an action managed to start another compile, its
        // stages would show up after this entry.
        calls.push_back(stage);
        // Arguments are cut off to get the key: "SubdivideWorld 256" looks up "SubdivideWorld".
        // Without a space, find gives npos and substr keeps the whole string.
        const std::string name = stage.substr(0, stage.find(' '));
        // The count check comes first because operator[] would insert an empty function for an
        // unknown name, and calling an empty function throws.
        if (actions.count(name)) actions[name]();
        return true;
    }

    std::vector<std::string> calls;
    std::map<std::string, std::function<void()>> actions;  // by stage name
    // Results of the stages that can fail. save_ok serves both SaveMap and
    // SaveFinalMapEntitiesUpdate.
    bool subdivide_ok = true, lighting_ok = true, save_ok = true;
    CompileStages* previous;
};

class CompileDriverTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // The compile log is kept only when the Brackenhold folder exists, so it has to be there
        // before a test compiles.
        std::filesystem::create_directories("Brackenhold/Projects");
        std::filesystem::create_directories("Maps");
        saved_ticks = gxvTickCount;
        gxvTickCount = FakeTickCount;
        // A start other than zero proves that the reported time is a difference: printing the raw
        // tick would give 00h 00m 05s instead of 00h 00m 00s.
        fake_ticks = 5000;
        // Off by default here, so that only the backup test, which turns it on itself, writes
        // project files.
        bkp_before_compile = 0;
    }
    void TearDown() override
    {
        gxvTickCount = saved_ticks;
        // Set to a fixed 1, not to a remembered value, so each test of this fixture leaves the
        // global in the same state whatever it did with it.
        bkp_before_compile = 1;
    }

    static std::string Log() { return bh_test::ReadBytes("Brackenhold/Brackenhold2000.log"); }
    // The compile log with the date line of every header made the same.
    static std::string LogWithoutDates()
    {
        // Only a line of the exact shape dd.mm yyyy - hh:mm is replaced. A date in another format
        // stays in the text and makes the comparison fail.
        return std::regex_replace(Log(), std::regex(R"(##  \[\d\d\.\d\d \d{4} - \d\d:\d\d\]\r\n)"), "##  [date]\r\n");
    }
    static std::string Header(const std::string& target, const std::string& project = "")
    {
        // Round brackets matter: they give 70 copies of '#', while braces would build the
        // two-character string "F#" from the codes.
        const std::string rule(70, '#');
        return rule + "\r\n" + (project.empty() ? "" : "##  Project: " + project + "\r\n") + "##   Target: " + target +
               "\r\n##  [date]\r\n" + rule + "\r\n\r\n";
    }
    // Builds the text for scenes of plain boxes, six surfaces each, so EntryData(1) says 1 Brushes
    // and 6 Surfaces. The other counts are fixed at zero; a scene with portals, occluders or
    // materials has to spell out its own text.
    static std::string EntryData(int brushes = 0, int entities = 0)
    {
        return "Map compilation started...\r\n\r\nEntry data:\r\n" + std::to_string(brushes) + " Brushes\r\n" +
               std::to_string(brushes * 6) + " Surfaces\r\n0 Curved Surfaces\r\n0 Portals\r\n0 Occluders\r\n" +
               std::to_string(entities) + " Entities\r\n0 Materials\r\n\r\n";
    }

    // Members are destroyed in reverse order, so the stages are uninstalled before the folder
    // object goes.
    bh_test::TempDir folder;
    FakeStages stages;
    uint32_t (*saved_ticks)() = nullptr;
};

TEST(ConvertTimeTest, SplitsMillisecondsIntoWholeHoursMinutesAndSeconds)
{
    // Parts of a second are dropped, not rounded: 999 ms gives 0 s. Hours don't wrap at 24: the
    // largest 32-bit value is 4294967 whole seconds, which is 1193 h (4294800 s) and 167 s left,
    // or 2 min 47 s.
    struct Case {
        uint32_t ms;
        int h, m, s;
    };
    // clang-format off
    const Case cases[] = {
        {3725000, 1, 2, 5},  {0, 0, 0, 0},       {999, 0, 0, 0},        {59999, 0, 0, 59},
        {60000, 0, 1, 0},    {3600000, 1, 0, 0}, {86399999, 23, 59, 59}, {4294967295u, 1193, 2, 47},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        // Starting at -1, which no case expects, exposes an output that ConvertTime leaves
        // unwritten.
        int h = -1, m = -1, s = -1;
        CInterface::ConvertTime(c.ms, h, m, s);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(s, c.s);
    }
}

TEST_F(CompileDriverTest, ASuccessfulCompileRunsTheStagesInOrderAndLeavesItsWindowOpen)
{
    // These values differ from the ones the failure test gets with untouched settings (128, 0, 0,
    // 1), so the arguments in the recorded calls show that the settings reach the stages.
    controller.voxel_size = 256;
    controller.lightmap_detail = 2;
    controller.smooth_shadows = 1;
    controller.lighting_method = 2;
    controller.save_finalmap = 1;
    AddBox(0);
    // Time passes inside a stage: 3600000 + 120000 + 5000 ms, which the final line must show as
    // 01h 02m 05s.
    stages.actions["SubdivideWorld"] = [] { fake_ticks += 3725000; };
    controller.Compile();
    const std::vector<std::string> expected = {
        "BuildOctalTree",        "CalculatePhysicsData 1",   "SubdivideWorld 256",
        "ComputeLightRange 256", "CalculateLightmaps 2 1 2", "SaveMap",
    };
    EXPECT_EQ(stages.calls, expected);
    EXPECT_EQ(GetLastCompileResult(), COMPILE_SUCCEEDED);
    EXPECT_EQ(controller.compilation_active, 0);
    ASSERT_NE(progress_dlg, nullptr);
    EXPECT_TRUE(progress_dlg->IsCloseEnabled());
    EXPECT_FALSE(progress_dlg->IsStopEnabled());
    // The window text ends without a line break. The log entry is the same text with a header in
    // front and three line breaks behind it.
    const std::string text = EntryData(1) +
                             "Building Octal Tree...\r\n"
                             "Map compilation finished\r\nTotal compilation time: 01h 02m 05s";
    EXPECT_EQ(progress_dlg->GetText(), text);
    EXPECT_EQ(LogWithoutDates(), Header("Default") + text + "\r\n\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists("Brackenhold/Brackenhold2000.new"));
}

TEST_F(CompileDriverTest, TheNewestCompileComesFirstInTheLogAndTheDateLineIsLocalTime)
{
    std::snprintf(scene->map_file, sizeof(scene->map_file), "first");
    controller.Compile();
    std::snprintf(scene->map_file, sizeof(scene->map_file), "second");
    controller.project_file_has_name = 1;
    std::snprintf(controller.project_file_name, sizeof(controller.project_file_name), "level.bhp");
    // The second compile fails on purpose: its entry lacks "Map compilation finished", so the two
    // entries differ in their bodies too, and a failed compile is shown to be logged as well.
    stages.subdivide_ok = false;
    controller.Compile();
    const std::string first = Header("first") + EntryData() +
                              "Building Octal Tree...\r\nMap compilation finished\r\n"
                              "Total compilation time: 00h 00m 00s\r\n\r\n\r\n";
    const std::string second = Header("second", "level.bhp") + EntryData() +
                               "Building Octal Tree...\r\nTotal compilation time: 00h 00m 00s\r\n\r\n\r\n";
    EXPECT_EQ(LogWithoutDates(), second + first);

    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    std::smatch date;
    // The match results hold iterators into the searched string, so the log needs a named variable
    // that lives as long as they do.
    const std::string log = Log();
    ASSERT_TRUE(std::regex_search(log, date, std::regex(R"(##  \[(\d\d)\.(\d\d) (\d{4}) - \d\d:\d\d\]\r\n)")));
    // The second group is the month, since the day comes first. tm_mon counts from 0 and tm_year
    // from 1900, hence the two additions.
    EXPECT_EQ(std::stoi(date[2]), local.tm_mon + 1);
    EXPECT_EQ(std::stoi(date[3]), local.tm_year + 1900);
}

TEST_F(CompileDriverTest, EachWayACompileFailsShowsInItsResultWindowAndLog)
{
    // Problems and a stop both make SubdivideWorld return false; only press_stop tells them apart.
    // A false from CalculateLightmaps counts as a stop by itself, without the button: the
    // lightmaps are reset and SaveMap is skipped, yet the log still says the compilation finished.
    struct Case {
        const char* name;
        bool subdivide_ok, press_stop, lighting_ok, save_ok;
        CompileResult result;
        std::vector<std::string> last_stages;  // the stages after the physics
        const char* text_end;
    };
    const Case cases[] = {
        {"problems in subdivision",
         false,
         false,
         true,
         true,
         COMPILE_PROBLEMS,
         {"SubdivideWorld 128"},
         "Building Octal Tree...\r\nTotal compilation time: 00h 00m 00s"},
        {"stopped in subdivision",
         false,
         true,
         true,
         true,
         COMPILE_STOPPED,
         {"SubdivideWorld 128"},
         "Building Octal Tree...\r\nTotal compilation time: 00h 00m 00s"},
        {"stopped in lighting",
         true,
         false,
         false,
         true,
         COMPILE_STOPPED,
         {"SubdivideWorld 128", "ComputeLightRange 128", "CalculateLightmaps 0 0 1", "ResetLightmaps"},
         "Building Octal Tree...\r\nMap compilation finished\r\nTotal compilation time: 00h 00m 00s"},
        {"map not written",
         true,
         false,
         true,
         false,
         COMPILE_MAP_FAILED,
         {"SubdivideWorld 128", "ComputeLightRange 128", "CalculateLightmaps 0 0 1", "SaveMap"},
         "Building Octal Tree...\r\n!!!! Error !!!! The map file could not be written.\r\n"
         "Map compilation finished\r\nTotal compilation time: 00h 00m 00s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New entries are added to an existing log, so the file is removed to leave just this
        // case's entry for the comparison.
        std::filesystem::remove("Brackenhold/Brackenhold2000.log");
        stages.calls.clear();
        stages.subdivide_ok = c.subdivide_ok, stages.lighting_ok = c.lighting_ok, stages.save_ok = c.save_ok;
        // Otherwise the stop pressed in the second case would be pressed again in the cases after
        // it.
        stages.actions.clear();
        // The button is pressed from within the stage, when the window exists and the compile is
        // under way.
        if (c.press_stop) stages.actions["SubdivideWorld"] = [] { progress_dlg->OnStopCompilation(); };
        controller.Compile();
        EXPECT_EQ(GetLastCompileResult(), c.result);
        std::vector<std::string> expected = {"BuildOctalTree", "CalculatePhysicsData 0"};
        expected.insert(expected.end(), c.last_stages.begin(), c.last_stages.end());
        EXPECT_EQ(stages.calls, expected);
        EXPECT_EQ(progress_dlg, nullptr);  // a failed compile closes its window at once
        // The flag must also drop after a failure, or the next round's Compile would be refused.
        EXPECT_EQ(controller.compilation_active, 0);
        EXPECT_EQ(LogWithoutDates(), Header("Default") + EntryData() + c.text_end + "\r\n\r\n\r\n");
    }
}

TEST_F(CompileDriverTest, NothingStartsASecondCompileOrChangesTheSettingsOfTheRunningOne)
{
    controller.voxel_size = 64;
    controller.lighting_method = 0;
    // Runs in the middle of the outer compile. Both nested calls must return without running a
    // stage; any stage they started would appear as an extra entry in the expected list.
    stages.actions["SubdivideWorld"] = [this] {
        EXPECT_EQ(controller.compilation_active, 1);
        controller.voxel_size = 512;  // the preferences page while the compile runs
        controller.lighting_method = 2;
        controller.Compile();
        controller.CompileEntities(1);
    };
    controller.Compile();
    // ComputeLightRange and CalculateLightmaps run after the settings changed but still get 64 and
    // 0, so the compile works from values taken at its start.
    const std::vector<std::string> expected = {"BuildOctalTree",       "CalculatePhysicsData 0",   "SubdivideWorld 64",
                                               "ComputeLightRange 64", "CalculateLightmaps 0 0 0", "SaveMap"};
    EXPECT_EQ(stages.calls, expected);
    EXPECT_EQ(GetLastCompileResult(), COMPILE_SUCCEEDED);

    // The next compile takes the new settings.
    stages.actions.clear();
    stages.calls.clear();
    controller.Compile();
    // The calls were cleared, so index 2 is the third stage of this compile, after the octal tree
    // and the physics.
    EXPECT_EQ(stages.calls[2], "SubdivideWorld 512");
    EXPECT_EQ(stages.calls[4], "CalculateLightmaps 0 0 2");
}

TEST_F(CompileDriverTest, ACompileStartsWithAnEmptyTraceLogAndWithoutALogFolderKeepsNoLog)
{
    bh_test::WriteBytes("Brackenhold/trace.log", "\nold trace");
    // Checked during the stage because the old trace has to be gone while the compile runs, not
    // just after it.
    stages.actions["SubdivideWorld"] = [] { EXPECT_FALSE(std::filesystem::exists("Brackenhold/trace.log")); };
    controller.Compile();
    // All six stages ran, so the check inside the action was really made and not silently skipped.
    ASSERT_EQ(stages.calls.size(), 6u);

    // With the folder gone, the compile must still succeed and must not create the folder again.
    std::filesystem::remove_all("Brackenhold");
    controller.Compile();
    EXPECT_EQ(GetLastCompileResult(), COMPILE_SUCCEEDED);
    EXPECT_FALSE(std::filesystem::exists("Brackenhold"));
}

TEST_F(CompileDriverTest, TheAutomaticBackupIsTheProjectAsItStandsAndLeavesTheProjectUnsaved)
{
    AddBox(0);
    AddBox(32);
    controller.SetNeedSave(true);
    controller.Compile();
    EXPECT_FALSE(std::filesystem::exists("Brackenhold/Projects/__autosave__.bhp"));  // "BkpBeforeCompile" off

    bkp_before_compile = 1;
    controller.Compile();
    ASSERT_TRUE(std::filesystem::exists("Brackenhold/Projects/__autosave__.bhp"));  // never saved: projects folder
    // Writing the backup must neither clear the unsaved mark nor give the project a name, or the
    // user could lose changes without being asked to save.
    EXPECT_TRUE(controller.NeedSave());
    EXPECT_EQ(controller.project_file_has_name, 0);

    // A saved project's backup goes beside it; loading it gives the two brushes back.
    std::filesystem::create_directories("work");
    controller.project_file_has_name = 1;
    std::snprintf(controller.project_file_path, sizeof(controller.project_file_path), "work");
    std::snprintf(controller.project_file_name, sizeof(controller.project_file_name), "level.bhp");
    controller.Compile();
    ASSERT_TRUE(std::filesystem::exists("work/__autosave__.bhp"));
    EXPECT_STREQ(controller.project_file_name, "level.bhp");
    ProjectControllerState state;
    std::string error;
    // The load's controller settings go into a separate state, so this controller keeps its own.
    // The path uses a backslash, as the loader has to accept it.
    ASSERT_TRUE(LoadProjectFile("work\\__autosave__.bhp", ProjectLoadContext{}, state, error)) << error;
    // Two and not four: the loaded brushes replace the ones that were already in the world.
    EXPECT_EQ(world->GetBrushCount(), 2);
}

TEST_F(CompileDriverTest, EntryDataCountsBrushKindsSurfacesEntitiesAndMaterialsBeforeTheFlush)
{
    AddBox(0);
    AddBox(32);
    // Portals and occluders are counted on their own lines only. Of the four brushes here two
    // count as Brushes, and the 12 surfaces are theirs alone, 2 x 6.
    AddBrush({64, 0, 0}, {80, 16, 16}, BRUSH_PORTAL);
    AddBrush({96, 0, 0}, {112, 16, 16}, BRUSH_OCCLUDER);
    AddEntity({0, 0, 0});
    // A count of 4 is reported as 3 Materials because one entry is left out of the figure; that
    // entry is also what remains after the unused ones are dropped.
    scene->material_count = 4;  // three materials no surface uses
    controller.Compile();
    ASSERT_NE(progress_dlg, nullptr);
    const std::string text = progress_dlg->GetText();
    EXPECT_EQ(text.substr(0, text.find("Building")),
              "Map compilation started...\r\n\r\nEntry data:\r\n2 Brushes\r\n12 Surfaces\r\n0 Curved Surfaces\r\n"
              "1 Portals\r\n1 Occluders\r\n1 Entities\r\n3 Materials\r\n\r\n");
    EXPECT_EQ(scene->material_count, 1);  // dropped before anything is written
}

TEST_F(CompileDriverTest, AnEntityCompileRewritesTheMapUnlessAVisibilityUpdateFindsEntitiesNoCellTook)
{
    CapturingProblemsHost problems;
    // None of the three entities has been given a cell, but only this one may be reported: the
    // corona is exempt by its type and the sound because its tracing is off.
    Entity* lost = AddEntity({0, 0, 0});
    lost->SetStrType("ITEM");
    Entity* corona = AddEntity({0, 0, 0});
    corona->SetStrType("corona");
    Entity* untraced = AddEntity({0, 0, 0});
    untraced->SetStrType("SOUND");
    untraced->SetTraceEntity(0);
    // A stale id must be cleared when the entity compile starts, or it would be listed among the
    // new problems.
    problem_solver->AddWrongEntity(12345);  // left from an earlier compile

    controller.CompileEntities(0);  // never looks at cells
    EXPECT_EQ(stages.calls, (std::vector<std::string>{"BuildOctalTree", "SaveFinalMapEntitiesUpdate 0"}));
    EXPECT_EQ(GetLastCompileResult(), COMPILE_SUCCEEDED);
    EXPECT_TRUE(problems.shown.empty());
    EXPECT_EQ(problem_solver->wrong_entity_ids.GetCount(), 0);
    ASSERT_NE(progress_dlg, nullptr);
    EXPECT_TRUE(progress_dlg->IsCloseEnabled());
    EXPECT_EQ(progress_dlg->GetText(),
              "Building Octal Tree...\r\nCopying old data and updateing entity data...\r\n"
              "\r\nTotal compilation time: 00:00:00");
    EXPECT_FALSE(std::filesystem::exists("Brackenhold/Brackenhold2000.log"));  // no log, no backup

    stages.calls.clear();
    controller.CompileEntities(1);
    // The compile ends after SubdivideEntities; the missing save call shows that the map is left
    // untouched when an entity has no cell.
    EXPECT_EQ(stages.calls, (std::vector<std::string>{"BuildOctalTree", "SubdivideEntities"}));
    EXPECT_EQ(GetLastCompileResult(), COMPILE_PROBLEMS);
    ASSERT_EQ(problems.shown.size(), 1u);
    std::vector<std::string> lines;
    // The list holds the group's heading first and then one line for each entity in it.
    for (const DlgCompProblems::Item& item : problems.shown[0].GetItems()) lines.push_back(item.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"Wrong entities", "Entity #" + std::to_string(lost->GetObjectID()) +
                                                                     " (item at 0.00,0.00,0.00)"}));
    ASSERT_NE(progress_dlg, nullptr);  // the window stays open with the problem text
    EXPECT_TRUE(progress_dlg->IsCloseEnabled());
    EXPECT_THAT(progress_dlg->GetText(), testing::EndsWith("\r\n!!!! Compilation problems found !!!!\r\n\r\n"));

    // Cell 0 is a real cell, not a mark for "none", so the entity now passes the check and the
    // compile goes on to the save, which is set to fail.
    lost->SetCell(0);
    stages.calls.clear();
    stages.save_ok = false;
    controller.CompileEntities(1);
    EXPECT_EQ(stages.calls.back(), "SaveFinalMapEntitiesUpdate 1");
    EXPECT_EQ(GetLastCompileResult(), COMPILE_MAP_FAILED);
}

TEST_F(CompileDriverTest, EachWayABatchCompileEndsHasItsOwnExitCodeAndMessage)
{
    // The name has no folder or extension; the messages expect it as Maps\level.hxm.
    std::snprintf(scene->map_file, sizeof(scene->map_file), "level");
    struct Case {
        const char* name;
        bool subdivide_ok, press_stop, save_ok;
        int exit_code;
        const char* said;
    };
    // clang-format off
    const Case cases[] = {
        {"compiled",       true,  false, true,  BATCH_COMPILED,         "compiled \"level.bhp\" into Maps\\level.hxm"},
        {"problems",       false, false, true,  BATCH_COMPILE_PROBLEMS, "problems (listed above); Maps\\level.hxm was not written"},
        {"stopped",        false, true,  true,  BATCH_STOPPED,          "stopped; Maps\\level.hxm was not written"},
        {"map not written", true, false, false, BATCH_MAP_NOT_WRITTEN,  "the map Maps\\level.hxm could not be written"},
    };
    // clang-format on
    std::set<int> codes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stages.subdivide_ok = c.subdivide_ok, stages.save_ok = c.save_ok;
        stages.actions.clear();
        if (c.press_stop) stages.actions["SubdivideWorld"] = [] { progress_dlg->OnStopCompilation(); };
        // Capturing starts anew in each round and ends when the text is fetched, so a message
        // can't be matched against an earlier case's output.
        testing::internal::CaptureStderr();
        EXPECT_EQ(CBrackenhold2App::CompileLoadedProject(controller, "level.bhp"), c.exit_code);
        EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr(c.said));
        codes.insert(c.exit_code);
    }
    // A set drops duplicates, so four entries mean that no two endings share a code. The next
    // check keeps them apart from the codes for an unreadable project and a missing renderer.
    EXPECT_EQ(codes.size(), 4u);
    EXPECT_EQ(codes.count(BATCH_PROJECT_UNREADABLE) + codes.count(BATCH_NO_RENDERER), 0u);
}

}  // namespace
