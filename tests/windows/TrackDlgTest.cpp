// The Tracks window's commands without a window: files, zoom, scrolling, lines, grid and snap, the engine
// update and the close question, with the dialog host scripted.

#include "windows/TrackDlg.h"

#include "windows/SmallDialogs.h"

#include "foundation/UChunkFile.h"
#include "platform/FileDialog.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Reads in binary so that the bytes compare as stored. A path that cannot be opened gives an empty
// string, so two missing files would compare equal.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts a tracklist with one line and no key points on disk. The ASSERT macros return from this
// helper alone, so after a failure here the calling test still goes on.
void WriteTracklist(const std::string& path, float total, const char* line_name)
{
    CTrack track;
    track.m_max = total;
    track.CreateTrackLine(line_name, 0xFF);
    UChunkFile file(path.c_str(), CFM_Create);
    ASSERT_EQ(track.Save(file), 0);
    ASSERT_TRUE(file.CloseChunkFile());
}

// The answer to a file dialog: OK with `path`.
std::function<void(DialogModel&)> Choose(const std::string& path)
{
    // The path is captured by value because the function runs later, when the dialog opens, and
    // the caller's string may be gone by then. The cast is unchecked, so queue this answer just
    // for a file dialog.
    return [path](DialogModel& model) { static_cast<FileDialogModel&>(model).path = path; };
}

// Members are destroyed in reverse order, so the dialog goes before the scripted host and the
// temporary folder. Tests queue answers on `host` before the command that asks for them.
class TrackDlgTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        // A time area of 800 pixels beside the 150-pixel name column, ten rows.
        dlg.SetControlSize(950, 230);
    }
    bh_test::TempDir dir;
    ScriptedDialogHost host;
    CTrackDlg dlg;
};

TEST_F(TrackDlgTest, UntitledWindowsStartWithTenSecondsAtAHundredPixelsASecond)
{
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.title, "Tracklist - Untitled");
    EXPECT_EQ(dlg.m_total_time, 10.0f);
    EXPECT_EQ(dlg.m_zoom, 100);
    EXPECT_FLOAT_EQ(dlg.m_track.m_visible, 8.0f);  // 800 pixels at 100 a second
    // The bar counts tenths of a second: 10 s make 100, and the 8 s in view make a page of 80.
    EXPECT_EQ(dlg.m_track_hscroll.max, 100);
    EXPECT_EQ(dlg.m_track_hscroll.page, 80);
    EXPECT_EQ(dlg.m_track_vscroll.page, 10);
}

TEST_F(TrackDlgTest, TheLastTracklistOpensWithItsTimeAndAMissingOneSaysSo)
{
    WriteTracklist("intro.trk", 25.0f, "Camera");
    dlg.m_track_name = "intro.trk";
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.title, "Tracklist - intro.trk");
    EXPECT_EQ(dlg.m_total_time, 25.0f);
    EXPECT_EQ(dlg.m_track_hscroll.max, 250);
    EXPECT_EQ(dlg.m_track_hscroll.page, 80);
    ASSERT_EQ(dlg.m_track.LineCount(), 1);
    EXPECT_TRUE(host.asked.empty());

    // A second window, because the fixture's has already loaded its file. SetUp sized `dlg` alone,
    // so this one needs its own size; `host` is shared and had no entries yet.
    CTrackDlg missing;
    missing.SetControlSize(950, 230);
    missing.m_track_name = "gone.trk";
    missing.OnInitDialog();
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, "Error reading from file while loading last used tracklist.");
    EXPECT_EQ(missing.m_track_name, "");
    EXPECT_EQ(missing.title, "Tracklist - Untitled");
    EXPECT_EQ(missing.m_total_time, 10.0f);
}

TEST_F(TrackDlgTest, TheZoomIsHeldTo30To500AndTheSpinUsesWhereItMovedTo)
{
    dlg.OnInitDialog();
    for (auto [typed, shown] : {std::pair{1000, 500}, {10, 30}, {250, 250}}) {
        SCOPED_TRACE(typed);
        dlg.m_zoom = typed;
        dlg.OnOK();
        EXPECT_EQ(dlg.m_zoom, shown);
        // Pixels per second worked back from the control, which shows that the held value reached
        // the view and not just the field. At 500 the 800 pixels show 1.6 s.
        EXPECT_FLOAT_EQ(float(dlg.m_track.TimeAreaWidth()) / dlg.m_track.m_visible, float(shown));
    }
    dlg.OnZoomSpin(400);
    EXPECT_EQ(dlg.m_zoom, 400);
    EXPECT_FLOAT_EQ(float(dlg.m_track.TimeAreaWidth()) / dlg.m_track.m_visible, 400.0f);
}

TEST_F(TrackDlgTest, ScrollingHoldsTheBarInItsRangeAndMovesTheTimeLine)
{
    dlg.OnInitDialog();  // range 0..100, page 80
    dlg.OnHScroll(CTrackDlg::SB_PAGERIGHT, 0);
    EXPECT_EQ(dlg.m_track_hscroll.pos, 21);  // at most max - page + 1
    EXPECT_FLOAT_EQ(dlg.m_track.m_pos, 2.1f);
    dlg.OnHScroll(CTrackDlg::SB_LINELEFT, 0);
    EXPECT_EQ(dlg.m_track_hscroll.pos, 20);
    dlg.OnHScroll(CTrackDlg::SB_THUMBTRACK, -40);
    EXPECT_EQ(dlg.m_track_hscroll.pos, 0);
    // No total time: a range of nothing divides by nothing.
    dlg.m_total_time = 0.0f;
    dlg.OnOK();
    dlg.OnHScroll(CTrackDlg::SB_LINERIGHT, 0);
    // Zero divided by zero would leave a NaN here, which equals nothing, so this comparison
    // catches that too.
    EXPECT_EQ(dlg.m_track.m_pos, 0.0f);
}

TEST_F(TrackDlgTest, SavingWritesTheFileAndAReadOnlyOneIsRefused)
{
    dlg.OnInitDialog();
    dlg.m_track.CreateTrackLine("Speech", 0x00FF00);
    host.QueueDialogAnswer(IDOK, Choose("new.trk"));
    ASSERT_TRUE(dlg.OnSave());  // untitled: Save as first
    EXPECT_EQ(dlg.m_track_name, "new.trk");
    EXPECT_EQ(dlg.title, "Tracks - new.trk");
    CTrack back;
    UChunkFile file("new.trk", CFM_Open);
    ASSERT_EQ(back.Load(file), 0);
    EXPECT_EQ(back.Line(0)->m_name, "Speech");

    const std::string before = FileBytes("new.trk");
    ASSERT_EQ(::chmod("new.trk", 0444), 0);
    // The extra line makes the tracklist differ from the file, so equal bytes afterwards prove
    // that nothing was written.
    dlg.m_track.CreateTrackLine("More", 0);
    EXPECT_FALSE(dlg.OnSave());
    EXPECT_EQ(host.asked.back().text, "Track file is read only! Check it out from vaultrun.");
    EXPECT_EQ(host.asked.back().caption, "Warning");
    EXPECT_EQ(FileBytes("new.trk"), before);
    EXPECT_EQ(dlg.m_track_name, "new.trk");
}

TEST_F(TrackDlgTest, SaveAsOntoAnotherFileAsksAndNoChangesNothing)
{
    WriteTracklist("other.trk", 5.0f, "Theirs");
    const std::string theirs = FileBytes("other.trk");
    dlg.m_track_name = "mine.trk";
    dlg.OnInitDialog();  // mine.trk does not exist: untitled
    // OnInitDialog cleared the name when the file failed to open. Setting it again gives the
    // window a name, so other.trk counts as another file.
    dlg.m_track_name = "mine.trk";
    host.QueueDialogAnswer(IDOK, Choose("other.trk"));
    host.QueueMessageBoxAnswer(IDNO);
    EXPECT_FALSE(dlg.OnSaveAs());
    EXPECT_EQ(host.asked.back().text, "Tracklist with this name already exists. Overwrite?");
    EXPECT_EQ(FileBytes("other.trk"), theirs);
    EXPECT_EQ(dlg.m_track_name, "mine.trk");

    host.QueueDialogAnswer(IDOK, Choose(""));
    EXPECT_FALSE(dlg.OnSaveAs());
    EXPECT_EQ(host.asked.back().text, "Name could not be empty string.");

    host.QueueDialogAnswer(IDOK, Choose("other.trk"));
    host.QueueMessageBoxAnswer(IDYES);
    EXPECT_TRUE(dlg.OnSaveAs());
    // The window's tracklist has no lines and 10 s, theirs had one line and 5 s, so the bytes must
    // differ once it is overwritten.
    EXPECT_NE(FileBytes("other.trk"), theirs);
    EXPECT_EQ(dlg.m_track_name, "other.trk");
}

TEST_F(TrackDlgTest, TheCloseQuestionKeepsTheWindowOpenUnlessTheAnswerIsNoOrTheSaveWorked)
{
    dlg.OnInitDialog();
    host.QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_FALSE(dlg.OnClose());
    host.QueueMessageBoxAnswer(IDYES);
    // The window is untitled, so Yes leads on to the file dialog; with that cancelled nothing is
    // saved and the window must stay open.
    host.QueueDialogAnswer(IDCANCEL);  // the save dialog cancelled
    EXPECT_FALSE(dlg.OnClose());
    host.QueueMessageBoxAnswer(IDNO);
    EXPECT_TRUE(dlg.OnClose());
    host.QueueMessageBoxAnswer(IDYES);
    host.QueueDialogAnswer(IDOK, Choose("closing.trk"));
    EXPECT_TRUE(dlg.OnClose());
    EXPECT_TRUE(std::filesystem::exists("closing.trk"));
}

TEST_F(TrackDlgTest, NewAsksWhetherTheLinesGoTooAndLoadReplacesThem)
{
    dlg.OnInitDialog();
    dlg.m_track.CreateTrackLine("A", 0);
    auto* key = new SKeyPoint;
    // The raw pointer goes to the line and the test does not delete it. It must not be used once
    // OnNew has emptied the line.
    dlg.m_track.Line(0)->InsertKeyPoint(key, 0.0f);
    host.QueueMessageBoxAnswer(IDCANCEL);
    dlg.OnNew();
    EXPECT_EQ(dlg.m_track.Line(0)->KeyCount(), 1);
    // Cancel left everything as it was; No drops the key points but keeps the lines, and Yes,
    // further down, drops the lines as well.
    host.QueueMessageBoxAnswer(IDNO);
    dlg.OnNew();
    ASSERT_EQ(dlg.m_track.LineCount(), 1);
    EXPECT_EQ(dlg.m_track.Line(0)->KeyCount(), 0);
    host.QueueMessageBoxAnswer(IDYES);
    dlg.OnNew();
    EXPECT_EQ(dlg.m_track.LineCount(), 0);

    WriteTracklist("loaded.trk", 12.0f, "Loaded");
    dlg.m_track.CreateTrackLine("Old", 0);
    host.QueueDialogAnswer(IDOK, Choose("loaded.trk"));
    dlg.OnLoad();
    // One line, not two: the window's load replaces "Old", whereas CTrack::Load by itself appends
    // to the lines it finds.
    ASSERT_EQ(dlg.m_track.LineCount(), 1);
    EXPECT_EQ(dlg.m_track.Line(0)->m_name, "Loaded");
    EXPECT_EQ(dlg.m_total_time, 12.0f);
    // This file does not exist. The failed load still costs the lines held before it, and the
    // window goes back to untitled.
    host.QueueDialogAnswer(IDOK, Choose("nothing.trk"));
    dlg.OnLoad();
    EXPECT_EQ(host.asked.back().text, "Error reading from file nothing.trk");
    EXPECT_EQ(dlg.m_track.LineCount(), 0);
    EXPECT_EQ(dlg.title, "Tracklist - Untitled");
}

TEST_F(TrackDlgTest, NewLinesGetANumberedNameAndGridAndSnapAreTheControllersFlags)
{
    dlg.OnInitDialog();
    host.QueueDialogAnswer(IDOK);
    dlg.OnNewTrack();
    host.QueueDialogAnswer(IDCANCEL);
    dlg.OnNewTrack();
    ASSERT_EQ(dlg.m_track.LineCount(), 1);
    EXPECT_EQ(dlg.m_track.Line(0)->m_name, "Track 1");

    // A start between whole seconds shows that the grid command also moves the view back to one:
    // 3.7 becomes 3.0.
    dlg.m_track.SetXPosition(3.7f, 0);
    dlg.OnGrid();
    EXPECT_EQ(dlg.m_track.m_pos, 3.0f);
    EXPECT_EQ(theInterface->GetFlags() & CTrack::GRID_FLAG, CTrack::GRID_FLAG);
    dlg.OnSnap();
    EXPECT_EQ(theInterface->GetFlags() & CTrack::SNAP_FLAG, CTrack::SNAP_FLAG);
    dlg.OnSnap();
    EXPECT_EQ(theInterface->GetFlags() & CTrack::SNAP_FLAG, 0u);
}

TEST_F(TrackDlgTest, TheEngineUpdateNeedsAFolderAndSaysWhenItCannotWrite)
{
    // An empty folder joined with a slash and the name would land in the root. The file may be
    // there already, so the test compares with the state before.
    const bool at_root_before = std::filesystem::exists("/pokus.dat");
    theInterface->update_dir.clear();
    dlg.OnEngineUpdate();
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(std::filesystem::exists("/pokus.dat"), at_root_before);
    std::filesystem::create_directory("update");
    theInterface->update_dir = "update";
    dlg.OnEngineUpdate();
    EXPECT_EQ(host.asked.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists("update/pokus.dat"));
    theInterface->update_dir = "no such folder";
    dlg.OnEngineUpdate();
    EXPECT_EQ(host.asked.size(), 2u);
}

}  // namespace

namespace {

TEST_F(TrackDlgTest, ADoubleClickOnALineNameRenamesItThroughTheRenameDialog)
{
    dlg.OnInitDialog();
    dlg.m_track.CreateTrackLine("Camera", 0);
    // Runs while the rename dialog is up, in the user's place: it checks the name the dialog was
    // given, then enters another.
    host.QueueDialogAnswer(IDOK, [](DialogModel& model) {
        auto& rename = static_cast<CRenameDlg&>(model);
        EXPECT_EQ(rename.GetName(), "Camera");
        rename.SetName("Intro camera");
    });
    // x = 40 is inside the 150-pixel name column and y = 10 in the first 20-pixel row.
    dlg.m_track.OnLButtonDblClk({40, 10});
    EXPECT_EQ(dlg.m_track.Line(0)->m_name, "Intro camera");
    host.QueueDialogAnswer(IDCANCEL);
    dlg.m_track.OnLButtonDblClk({40, 10});
    EXPECT_EQ(dlg.m_track.Line(0)->m_name, "Intro camera");
}

TEST_F(TrackDlgTest, TheControllerOpensTheLastTracklistAndKeepsTheOneTheWindowEndedOn)
{
    theInterface->m_last_track_name = "first.trk";
    std::string opened;
    // The dialog ends with Cancel and the controller still takes its name back, so the result code
    // does not decide that.
    host.QueueDialogAnswer(IDCANCEL, [&opened](DialogModel& model) {
        auto& tracks = static_cast<CTrackDlg&>(model);
        opened = tracks.m_track_name;
        tracks.m_track_name = "second.trk";  // as a Save as in the window would
    });
    theInterface->OnTrackEdit();
    EXPECT_EQ(opened, "first.trk");
    EXPECT_EQ(theInterface->m_last_track_name, "second.trk");
}

}  // namespace
