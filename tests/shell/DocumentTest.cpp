// The document's file commands: incremental names, titles and the modified marker, the save question with
// a disk that refuses the save, Save As and Open through the file dialog, refused files.

#include "entities/ActorGroup.h"
#include "objects/Brush.h"
#include "platform/FileDialog.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/ProjectFile.h"
#include "shell/RecentFileList.h"
#include "support/ShellFixture.h"
#include "windows/AIDlg.h"
#include "windows/PreferencesDlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace shelltest {
namespace {

// Reads the whole file as raw bytes, so that two saves can be compared byte for byte. Binary mode
// keeps line endings as they are on disk; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every test starts with a running editor, an existing project folder and the unnamed title.
// Commands go through doc or its static functions, and their effects are read back from the shared
// theInterface, world and frame, so the order of steps within a test matters.
class DocumentTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        StartEditor();
        std::filesystem::create_directories("Brackenhold/Projects");
        // The title is set through a static function, so it is put back here; the first title
        // check of the naming test relies on this exact text.
        CBrackenhold2Doc::SetTitle("Brackenhold 2000 - Untitled");
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The failed save test leaves level.bhp read-only, so write access comes back before the
        // base class tears down. The error_code overload keeps this from throwing in tests that
        // never wrote the file.
        std::filesystem::permissions("Brackenhold/Projects/level.bhp", std::filesystem::perms::owner_all, ignored);
        ShellTest::TearDown();
    }

    static Brush* AddBox(float x) { return AddBoxBrush(BRUSH_BOX, x); }

    // A named, saved project of `boxes` boxes in Brackenhold/Projects/level.bhp.
    void SavedProject(int boxes)
    {
        for (int i = 0; i < boxes; i++) AddBox(32.0f * float(i));
        // A failed assertion here leaves only this helper; the calling test runs on.
        ASSERT_TRUE(CBrackenhold2Doc::SaveProject("Brackenhold\\Projects", "level.bhp", true));
    }

    // Queues OK for the next dialog and fills in its path, so it must come before the command that
    // opens the dialog. The lambda runs later and therefore holds its own copy of the path. The
    // cast is unchecked: the dialog that takes this answer has to be the file dialog.
    static void Choose(ScriptedDialogHost& host, const std::string& path)
    {
        host.QueueDialogAnswer(IDOK, [path](DialogModel& d) { static_cast<FileDialogModel&>(d).path = path; });
    }

    CBrackenhold2Doc doc;
};

// The digits that count are those directly before the last extension, and their width stays: 0009
// becomes 0010, but 9 or 9999 would need one more digit and is refused. A name without such digits
// gets _0000, one without an extension gets .bhp, and in a1.b2.bhp only the 2 counts.
TEST(IncrementalNameTest, CountsTheTrailingNumberUpWithoutAddingADigit)
{
    const struct {
        const char* name;
        const char* next;  // null: refused
    } cases[] = {
        {"level.bhp", "level_0000.bhp"},
        {"level_0000.bhp", "level_0001.bhp"},
        {"level_0009.bhp", "level_0010.bhp"},
        {"level_0999.bhp", "level_1000.bhp"},
        {"level_9999.bhp", nullptr},
        {"level7.bhp", "level8.bhp"},
        {"level9.bhp", nullptr},
        {"19.bhp", "20.bhp"},
        {"9.bhp", nullptr},
        {"level3", "level4.bhp"},
        {"my.level.bhp", "my.level_0000.bhp"},
        {"a1.b2.bhp", "a1.b3.bhp"},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A sentinel, so that a refused name also proves that the output string is left alone.
        std::string out = "untouched";
        EXPECT_EQ(CBrackenhold2Doc::IncrementalName(c.name, out), c.next != nullptr);
        EXPECT_EQ(out, c.next ? c.next : "untouched");
    }
}

// A bare name gets "." as its folder, and a file directly under the root keeps "/", because
// cutting at the separator would leave an empty folder there.
TEST(IncrementalNameTest, SplitsChosenPathsAtTheLastSeparatorOfEitherKind)
{
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {{"C:\\maps\\test.bhp", "C:\\maps", "test.bhp"},
                 {"/tmp/x/test.bhp", "/tmp/x", "test.bhp"},
                 {"Brackenhold\\Projects\\a.bhp", "Brackenhold\\Projects", "a.bhp"},
                 {"plain.bhp", ".", "plain.bhp"},
                 {"/root.bhp", "/", "root.bhp"}};
    for (const auto& c : cases) {
        std::string folder, name;
        CBrackenhold2Doc::SplitPath(c.path, folder, name);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST_F(DocumentTest, SavingNamesTheProjectAndEditsShowTheMarkerInTheTitle)
{
    CBrackenhold2Doc::MarkFileAsDirty(true);
    EXPECT_EQ(CBrackenhold2Doc::GetTitle(), "Brackenhold 2000 - Untitled") << "no name: no marker";
    SavedProject(2);
    EXPECT_EQ(frame->GetTitle(), "Brackenhold 2000 - level.bhp ") << "the blank before the empty marker";
    EXPECT_TRUE(theInterface->project_file_has_name);
    EXPECT_STREQ(theInterface->project_file_path, "Brackenhold\\Projects");
    EXPECT_FALSE(theInterface->project_file_need_save);
    // The selection holds brush indices: this picks the first of the two boxes, so one is left
    // after the delete.
    world->brush_selection.AddItem(0);
    theInterface->DeleteSelection();
    EXPECT_EQ(world->brush_count, 1);
    EXPECT_TRUE(theInterface->project_file_need_save);
    EXPECT_EQ(frame->GetTitle(), "Brackenhold 2000 - level.bhp *");
    ASSERT_TRUE(doc.OnFileSave());
    EXPECT_EQ(frame->GetTitle(), "Brackenhold 2000 - level.bhp ");
}

TEST_F(DocumentTest, AFailedSaveIsCancelAndKeepsTheFileTheMarkAndTheTitle)
{
    SavedProject(2);
    const std::string saved = ReadFile("Brackenhold/Projects/level.bhp");
    AddBox(200.0f);
    // The flag and the title marker are checked separately after the failed save, so both are set
    // before it.
    theInterface->project_file_need_save = 1;
    CBrackenhold2Doc::MarkFileAsDirty(true);
    // A read-only project file cannot be replaced without the backup setting: the disk refuses the save.
    ::chmod("Brackenhold/Projects/level.bhp", 0444);
    ScriptedDialogHost host;
    host.QueueMessageBoxAnswer(IDYES);  // "Do you want to save active project?"
    // Kept to tell by address whether File New has replaced the scene.
    World* scene = world;
    doc.OnFileNew();
    // The first box took the queued Yes; the second is the error raised by the failed save, for
    // which no answer was queued.
    ASSERT_EQ(host.asked.size(), 2u);
    EXPECT_EQ(host.asked[0].text, "Do you want to save active project?");
    EXPECT_EQ(host.asked[1].caption, "Error");
    EXPECT_EQ(host.asked[1].text, "There was an error writing the file, please\ncheck if you have enough disk space.");
    EXPECT_EQ(world, scene) << "the failed save stopped File New";
    EXPECT_EQ(world->brush_count, 3);
    EXPECT_TRUE(theInterface->project_file_need_save);
    EXPECT_EQ(frame->GetTitle(), "Brackenhold 2000 - level.bhp *");
    // Comparing inside EXPECT_TRUE keeps the project's bytes out of the failure message.
    EXPECT_TRUE(ReadFile("Brackenhold/Projects/level.bhp") == saved);

    // The close question treats it the same way: the editor stays open.
    host.QueueMessageBoxAnswer(IDYES);
    // The frame saves through this hook when the close question is answered with Yes; its false
    // result is what stops the close.
    frame->save_project = [this] { return doc.OnFileSave(); };
    EXPECT_FALSE(frame->OnClose());
    EXPECT_NE(theInterface, nullptr);

    // Cancel keeps everything; No goes on without saving.
    host.QueueMessageBoxAnswer(IDCANCEL);
    doc.OnFileNew();
    EXPECT_EQ(world, scene);
    // Neither the failed save nor the cancel has cleared the unsaved flag, so the question comes
    // up once more.
    host.QueueMessageBoxAnswer(IDNO);
    doc.OnFileNew();
    EXPECT_EQ(world->brush_count, 0);
    EXPECT_EQ(frame->GetTitle(), "Brackenhold 2000 - Untitled");
    EXPECT_FALSE(theInterface->project_file_has_name);
    EXPECT_TRUE(ReadFile("Brackenhold/Projects/level.bhp") == saved);
}

TEST_F(DocumentTest, SaveAsAndOpenGoThroughTheProjectDialogAndTheRecentList)
{
    AddBox(0.0f), AddBox(64.0f);
    // Saved as 4 and set to 1 before the load, so that the 4 found afterwards can only come from
    // the file.
    theTopView->viewinfo.zoom_out = 4;
    ScriptedDialogHost host;
    host.QueueDialogAnswer(IDCANCEL);
    // Cancelling the dialog counts as not saved and leaves the project without a name.
    EXPECT_FALSE(doc.OnFileSaveAs());
    EXPECT_FALSE(theInterface->project_file_has_name);
    Choose(host, "Brackenhold\\Projects\\test.bhp");
    ASSERT_TRUE(doc.OnFileSaveAs());
    const auto& question = host.asked.back();
    EXPECT_EQ(question.caption, "FileSaveDialog");
    EXPECT_STREQ(theInterface->project_file_name, "test.bhp");
    EXPECT_EQ(frame->GetTitle(), "Brackenhold 2000 - test.bhp ");
    EXPECT_EQ(recent_file_list.Get(0), "Brackenhold\\Projects\\test.bhp");

    doc.OnFileNew();
    theTopView->viewinfo.zoom_out = 1;
    Choose(host, "Brackenhold\\Projects\\test.bhp");
    ASSERT_TRUE(doc.OnFileOpen());
    EXPECT_EQ(world->brush_count, 2);
    EXPECT_EQ(theTopView->viewinfo.zoom_out, 4) << "the views take their stored states";
    // There is no trailing blank here, unlike after a save: the load sets the title without the
    // marker part.
    EXPECT_EQ(frame->GetTitle(), "Brackenhold 2000 - test.bhp");
    EXPECT_TRUE(theInterface->project_file_need_save) << "a load marks the project, the title shows no marker";

    // Incremental save writes the next name beside it and names the project after it.
    ASSERT_TRUE(doc.OnSaveplus());
    EXPECT_STREQ(theInterface->project_file_name, "test_0000.bhp");
    EXPECT_TRUE(std::filesystem::exists("Brackenhold/Projects/test_0000.bhp"));
    EXPECT_EQ(recent_file_list.Get(0), "Brackenhold\\Projects\\test_0000.bhp");
    // The newest file goes to the front of the list and moves the earlier one down.
    EXPECT_EQ(recent_file_list.Get(1), "Brackenhold\\Projects\\test.bhp");
}

TEST_F(DocumentTest, ARefusedFileLeavesTheOpenLevelAndItsProject)
{
    SavedProject(3);
    std::ofstream("Brackenhold/Projects/broken.bhp", std::ios::binary) << "not a chunk file at all";
    ScriptedDialogHost host;
    World* scene = world;
    // With the flag clear, Open asks nothing first and the queued path reaches the file dialog. It
    // also lets the check below show that a refused load does not mark the project.
    theInterface->project_file_need_save = 0;
    Choose(host, "Brackenhold\\Projects\\broken.bhp");
    EXPECT_FALSE(doc.OnFileOpen());
    EXPECT_EQ(world, scene);
    EXPECT_EQ(world->brush_count, 3);
    EXPECT_STREQ(theInterface->project_file_name, "level.bhp");
    EXPECT_FALSE(theInterface->project_file_need_save);
    EXPECT_EQ(host.asked.back().caption, "Error");
    EXPECT_NE(host.asked.back().text.find("broken.bhp"), std::string::npos);
}

TEST_F(DocumentTest, IncrementalSaveOfANameWithoutDigitsLeftRefusesAndSavesNothing)
{
    for (int i = 0; i < 1; i++) AddBox(0.0f);
    // The single digit is already 9, so the next number would need a second one.
    ASSERT_TRUE(CBrackenhold2Doc::SaveProject("Brackenhold\\Projects", "level9.bhp", true));
    ScriptedDialogHost host;
    EXPECT_FALSE(doc.OnSaveplus());
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, "Not enough digits available in project name !\n\nProject was not saved.");
    EXPECT_STREQ(theInterface->project_file_name, "level9.bhp");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("Brackenhold/Projects"))
        names.push_back(e.path().filename().string());
    // The listing shows that the refused save left no second file behind; it relies on the folder
    // being empty when the test starts.
    EXPECT_EQ(names, std::vector<std::string>{"level9.bhp"});
}

TEST_F(DocumentTest, TheFileIsReopenedByTheOpenHookAsTheRecentListDoes)
{
    SavedProject(2);
    doc.OnFileNew();
    ASSERT_TRUE(doc.OnOpenDocument("Brackenhold\\Projects\\level.bhp"));
    EXPECT_EQ(world->brush_count, 2);
    EXPECT_STREQ(theInterface->project_file_path, "Brackenhold\\Projects");
    // Before the controller is initialised (start-up) the hook loads nothing.
    theInterface->is_initialized = 0;
    // The load above has marked the project, and File New would ask about saving it.
    theInterface->project_file_need_save = 0;
    doc.OnFileNew();
    // The hook reports success even though it loads nothing, so only the brush count tells the two
    // cases apart.
    EXPECT_TRUE(doc.OnOpenDocument("Brackenhold\\Projects\\level.bhp"));
    EXPECT_EQ(world->brush_count, 0);
}

}  // namespace
// The AI and preferences pages show the scene that is open: after a load its AI groups, map name and
// games, after File New the empty level's; a refused load leaves them showing the open level.
TEST_F(DocumentTest, TheAIAndPreferencesPagesFollowTheOpenLevel)
{
    AIDlg ai;
    PreferencesDlg preferences;
    // The interface gets plain pointers to these local pages, which is why the test sets them back
    // to null before the pages go out of scope.
    theInterface->ai_dlg = &ai;
    theInterface->preferences_dlg = &preferences;
    world->AddDefaultGroups();
    auto* guards = new CActorGroup;
    guards->SetName("Guards");
    world->GetActorGroups()->Add(guards);
    std::snprintf(world->map_name, sizeof world->map_name, "%s", "The Tower");
    // The count has to match the number of filled mp_games entries.
    world->mp_games_count = 1;
    std::snprintf(world->mp_games[0], sizeof world->mp_games[0], "%s", "deathmatch");
    SavedProject(1);

    // No dialog host is scripted yet, so File New must not have a save question to ask.
    theInterface->project_file_need_save = 0;
    doc.OnFileNew();
    EXPECT_EQ(ai.m_name, (std::vector<std::string>{"Player", "Bots"}));
    EXPECT_EQ(preferences.m_map_name, world->GetMapName());
    // Makes sure that the empty level's own name differs from the saved one; otherwise the check
    // above could pass with a stale page.
    EXPECT_NE(preferences.m_map_name, "The Tower");
    EXPECT_TRUE(preferences.selected_games.empty());

    ScriptedDialogHost host;
    Choose(host, "Brackenhold\\Projects\\level.bhp");
    ASSERT_TRUE(doc.OnFileOpen());
    // File New had dropped Guards from the page, so its return shows that the group came from the
    // file and that the load refreshed the page.
    EXPECT_EQ(ai.m_name, (std::vector<std::string>{"Player", "Bots", "Guards"}));
    EXPECT_EQ(preferences.m_map_name, "The Tower");
    EXPECT_EQ(preferences.selected_games, std::vector<std::string>{"deathmatch"});

    std::ofstream("Brackenhold/Projects/junk.bhp") << "not a project";
    // The successful load marked the project; clearing the flag leaves the file dialog as the
    // first thing asked.
    theInterface->project_file_need_save = 0;
    Choose(host, "Brackenhold\\Projects\\junk.bhp");
    EXPECT_FALSE(doc.OnFileOpen());
    EXPECT_EQ(ai.m_name, (std::vector<std::string>{"Player", "Bots", "Guards"}));
    EXPECT_EQ(preferences.m_map_name, "The Tower");
    theInterface->ai_dlg = nullptr;
    theInterface->preferences_dlg = nullptr;
}

}  // namespace shelltest
