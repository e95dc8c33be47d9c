// The main frame's splitter layout, close question, keypad watch, read-only map check and colours.

#include "support/ShellFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace shelltest {
namespace {

class MainFrameTest : public ShellTest {};

TEST_F(MainFrameTest, PaneSizesFollowTheScreenAndTheClientArea)
{
    frame->ComputeInitialPaneSize(1920, 1080);
    // For a 1920 by 1080 screen this gives (1920 - 220) / 2 - 4 = 846 across and (1080 - 82) / 2 -
    // 4 = 495 down.
    EXPECT_EQ(frame->rect.right, (1920 - 220) / 2 - 4);
    EXPECT_EQ(frame->rect.bottom, (1080 - 82) / 2 - 4);
    frame_host.client = RECT{0, 0, 1000, 700};
    frame->CenterSplitter();
    // Two columns of 495 take 990 of the 1000 client units, and two rows of 304 take 608 of the
    // 700. The panes are equal, but they do not use up the whole client area.
    EXPECT_EQ(frame->column_width[0], 495);
    EXPECT_EQ(frame->column_width[1], 495);
    EXPECT_EQ(frame->row_height[0], 304);
    EXPECT_EQ(frame->row_height[1], 304);
    // Both columns and both rows are set before one single layout, not one layout for each size.
    EXPECT_EQ(frame_host.layouts, 1);
}

TEST_F(MainFrameTest, FunctionKeysFillTheSplitterWithTheirViewAndWRestoresFourPanes)
{
    frame_host.client = RECT{0, 0, 1000, 700};
    struct Case {
        void (CMainFrame::*command)();
        int row, column;
    };
    const Case cases[] = {{&CMainFrame::OnView1, 0, 0},
                          {&CMainFrame::OnView2, 0, 1},
                          {&CMainFrame::OnView3, 1, 0},
                          {&CMainFrame::OnView4, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        // Set again in every round, so the pane that gets filled must follow from the command
        // called and not from the view that happens to be active.
        theInterface->active_view = 1;  // whichever view is active
        (frame.get()->*c.command)();
        EXPECT_TRUE(theInterface->full_view);
        EXPECT_EQ(frame->column_width[c.column], 1000);
        EXPECT_EQ(frame->column_width[1 - c.column], 0);
        EXPECT_EQ(frame->row_height[c.row], 700);
        EXPECT_EQ(frame->row_height[1 - c.row], 0);
        // OnAutocenter works as a toggle on full_view. Here the flag is set, so the call goes back
        // to four panes and clears it. After the loop it is clear, so the same call fills the
        // splitter instead.
        frame->OnAutocenter();
        EXPECT_FALSE(theInterface->full_view);
        EXPECT_EQ(frame->column_width[0], frame->column_width[1]);
    }
    // Views count from zero along the rows, so 2 = 1 * 2 + 0 means row 1, column 0.
    theInterface->active_view = 2;  // W fills the splitter with the active view: left is (1, 0)
    frame->OnAutocenter();
    EXPECT_EQ(frame->column_width[0], 1000);
    EXPECT_EQ(frame->row_height[1], 700);
}

TEST_F(MainFrameTest, CloseAsksOnlyForAModifiedProjectAndCancelKeepsTheEditor)
{
    {
        ScriptedDialogHost dialogs;
        // Answers are queued ahead, because OnClose asks and reads the answer within the one call.
        dialogs.QueueMessageBoxAnswer(IDCANCEL);
        theInterface->project_file_need_save = 1;
        EXPECT_FALSE(frame->OnClose());
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].text, "Do you want to save active project?");
        EXPECT_EQ(dialogs.asked[0].caption, "Brackenhold 2000");
        EXPECT_EQ(dialogs.asked[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
        ASSERT_NE(theInterface, nullptr);
        EXPECT_TRUE(theInterface->project_file_need_save);

        dialogs.QueueMessageBoxAnswer(IDYES);  // no document layer saved anything: still open
        EXPECT_FALSE(frame->OnClose());
        ASSERT_NE(theInterface, nullptr);

        int saves = 0;
        // The callback counts its calls and reports success from the first one on. That success is
        // what lets OnClose go through after the same Yes that kept the editor open before.
        frame->save_project = [&] { return ++saves > 0; };
        dialogs.QueueMessageBoxAnswer(IDYES);
        EXPECT_TRUE(frame->OnClose());
        EXPECT_EQ(saves, 1);
        // A successful close leaves theInterface null, so nothing after this point may read
        // through it. The earlier refusals are followed by ASSERT_NE for the same reason.
        EXPECT_EQ(theInterface, nullptr);
    }
    EXPECT_TRUE(std::filesystem::exists(globals.ConfigHome() + "/Tallowin/Brackenhold.settings"));  // settings written
}

TEST_F(MainFrameTest, AnUnchangedProjectClosesWithoutAQuestion)
{
    ScriptedDialogHost dialogs;
    EXPECT_TRUE(frame->OnClose());
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_TRUE(std::filesystem::exists(globals.ConfigHome() + "/Tallowin/Brackenhold.settings"));
}

TEST_F(MainFrameTest, CloseIsRefusedWithoutAQuestionWhileACompileRuns)
{
    ScriptedDialogHost dialogs;
    // Both values matter: without the compile, 0 would close silently and 1 would bring up the
    // save question. A running compile comes before either.
    for (const unsigned char changed : {0, 1}) {
        theInterface->project_file_need_save = changed;
        theInterface->compilation_active = 1;
        EXPECT_FALSE(frame->OnClose()) << int(changed);
        ASSERT_NE(theInterface, nullptr) << "the compile's controller and scene stay";
        EXPECT_TRUE(dialogs.asked.empty());
    }
    theInterface->project_file_need_save = 0;
    theInterface->compilation_active = 0;
    EXPECT_TRUE(frame->OnClose());
    EXPECT_EQ(theInterface, nullptr);
}

TEST_F(MainFrameTest, KeypadRepeatCountersRestartWhenTheirKeysAreUp)
{
    // Values other than zero, so that a restart can be told from a counter that was left alone.
    ushift_repeat = 5, vshift_repeat = 7;
    bh::SetKeyDown(VK_NUMPAD6, true);
    bh::SetKeyDown(VK_NUMPAD2, true);
    frame->OnTimer();
    EXPECT_EQ(ushift_repeat, 5);
    EXPECT_EQ(vshift_repeat, 7);
    // Only one of the two keys goes up. The next timer call clears ushift_repeat, while
    // vshift_repeat stays at 7 because its key is still held.
    bh::SetKeyDown(VK_NUMPAD6, false);
    frame->OnTimer();
    EXPECT_EQ(ushift_repeat, 0);
    EXPECT_EQ(vshift_repeat, 7);
}

TEST_F(MainFrameTest, AReadOnlyCompiledMapBlocksTheCompileAndIsNamedWithoutItsFolder)
{
    world = new World;
    // The world holds the bare map name. The folder and the extension are added by the code under
    // test, which is why the file below is Maps/arena.hxm.
    std::strcpy(world->map_file, "arena");
    bh_test::WriteBytes("Maps/arena.hxm", "map");
    ::chmod("Maps/arena.hxm", 0444);
    int compiles = 0;
    // Counting the calls shows that the refusal happens before the compile is started, not after.
    frame->compile = [&] { ++compiles; };
    ScriptedDialogHost dialogs;
    EXPECT_FALSE(frame->OnCompile());
    EXPECT_EQ(compiles, 0);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].caption, "Error");
    EXPECT_EQ(dialogs.asked[0].text,
              "Warning target file: \"arena.hxm\" is read only.\nPlease, remove read-only flag (or use "
              "Vaultrun)\nbefore compiling it.\n");
    ::chmod("Maps/arena.hxm", 0644);
    EXPECT_TRUE(frame->OnCompile());
    EXPECT_EQ(compiles, 1);
}

TEST_F(MainFrameTest, RunGameStartsTheProgramOnTheMapAndSaysSoWhenItCannot)
{
    world = new World;
    std::strcpy(world->map_file, "arena");
    {
        ScriptedDialogHost dialogs;
        frame->OnGamemode();
        // Both are set although the program could not be started, so a failed launch still gets as
        // far as maximizing the frame again.
        EXPECT_TRUE(frame_host.minimized);
        EXPECT_TRUE(frame_host.maximized);
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_NE(dialogs.asked[0].text.find("Vantle.exe"), std::string::npos);
    }
    // A stand-in game that writes its argument where the test can read it.
    bh_test::WriteBytes("Vantle.exe", "#!/bin/sh\nprintf '%s' \"$1\" > ran.txt\n");
    ::chmod("Vantle.exe", 0755);
    // A new host begins with an empty list, so the message from the failed start is not counted
    // here.
    ScriptedDialogHost dialogs;
    frame->OnGamemode();
    EXPECT_TRUE(dialogs.asked.empty());
    // The file is read straight after the command, so the test relies on the program having
    // finished by then. The map path arrives with its backslash unchanged.
    EXPECT_EQ(bh_test::ReadBytes("ran.txt"), "Maps\\arena.hxm");
}

TEST_F(MainFrameTest, BackgroundColoursSwapRedAndBlueForTheDialog)
{
    theInterface->bg_color_3D_view = 0x00112233;
    const uint32_t chosen = 0x00AABBCC;
    frame_host.chosen = &chosen;
    frame->OnSet3dviewbgcolor();
    // The first and third colour bytes trade places and the middle one stays: 0x112233 is offered
    // as 0x332211. The answer is swapped back the same way, so 0xAABBCC is stored as 0xCCBBAA.
    EXPECT_EQ(frame_host.offered, 0x00332211u);
    EXPECT_EQ(theInterface->bg_color_3D_view, 0x00CCBBAAu);
    // A null choice plays the part of Cancel in the colour dialog.
    frame_host.chosen = nullptr;
    theInterface->bg_color_vire_view = 0x00010203;
    frame->OnSetWireviewbgcolor();
    EXPECT_EQ(theInterface->bg_color_vire_view, 0x00010203u);  // Cancel keeps the colour
}

}  // namespace
}  // namespace shelltest
