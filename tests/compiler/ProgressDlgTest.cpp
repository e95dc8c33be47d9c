// The compile progress window's model: its text, bar, stop flag and buttons, what its host is told, and the
// batch run's text host.

#include "compiler/ProgressDlg.h"
#include "compiler/TextProgressHost.h"
#include "support/GlobalState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Records every event as a short word, with the window's state at that moment.
class RecordingHost : public ProgressHost {
public:
    RecordingHost() { previous = InstallProgressHost(this); }
    ~RecordingHost() override { InstallProgressHost(previous); }

    void WindowCreated(CProgressDlg&) override { events.push_back("created"); }
    void TextAppended(CProgressDlg& dlg, const std::string& text) override
    {
        events.push_back("text:" + text);
        shown_text = dlg.GetText();
    }
    void ProgressChanged(CProgressDlg& dlg, bool new_range) override
    {
        events.push_back((new_range ? "range:" : "pos:") + std::to_string(dlg.GetProgressRange()) + "/" +
                         std::to_string(dlg.GetProgressPosition()));
    }
    void StateChanged(CProgressDlg&) override { events.push_back("state"); }
    void Beep() override { events.push_back("beep"); }
    void PumpMessages(CProgressDlg& dlg) override
    {
        events.push_back("pump");
        if (press_stop_on_pump) dlg.OnStopCompilation();
    }
    void WindowDestroyed(CProgressDlg&) override { events.push_back("destroyed"); }

    std::vector<std::string> events;
    std::string shown_text;
    bool press_stop_on_pump = false;
    ProgressHost* previous;
};

class ProgressDlgTest : public bh_test::GlobalStateTest {};

TEST_F(ProgressDlgTest, TheWindowIsTheGlobalWhileItLivesAndNeverDangles)
{
    {
        CProgressDlg dlg;
        EXPECT_EQ(progress_dlg, &dlg);
        EXPECT_EQ(dlg.CompilationCancelled(), 0);
        EXPECT_TRUE(dlg.IsVisible());
        EXPECT_TRUE(dlg.IsStopEnabled());
        EXPECT_FALSE(dlg.IsCloseEnabled());
        EXPECT_EQ(dlg.GetText(), "");
    }
    EXPECT_EQ(progress_dlg, nullptr);

    // A compile window replaced by the next compile's, and one deleted by hand after a failed compile.
    CProgressDlg* first = CProgressDlg::OpenCompileWindow();
    CProgressDlg* second = CProgressDlg::OpenCompileWindow();
    EXPECT_EQ(progress_dlg, second);
    (void)first;
    delete progress_dlg;
    EXPECT_EQ(progress_dlg, nullptr);
    CProgressDlg::DestroyCompileWindow();  // already gone: nothing is deleted twice
    CProgressDlg::OpenCompileWindow();
    CProgressDlg::DestroyCompileWindow();
    EXPECT_EQ(progress_dlg, nullptr);
}

TEST_F(ProgressDlgTest, TextAccumulatesAndEveryAppendIsShownAtOnce)
{
    RecordingHost host;
    CProgressDlg dlg;
    dlg.AddText("Building Octal Tree...\r\n");
    dlg.AddText(nullptr);
    dlg.AddText("");
    dlg.AddText("Map compilation finished\r\n");
    EXPECT_EQ(dlg.GetText(), "Building Octal Tree...\r\nMap compilation finished\r\n");
    EXPECT_EQ(host.shown_text, dlg.GetText());
    const std::vector<std::string> expected = {"created", "text:Building Octal Tree...\r\n",
                                               "text:Map compilation finished\r\n"};
    EXPECT_EQ(host.events, expected);
}

TEST_F(ProgressDlgTest, TheBarStaysInsideItsRange)
{
    CProgressDlg dlg;
    struct Step {
        const char* name;
        bool init;
        int n;
        int range, position;
    };
    // clang-format off
    const Step steps[] = {
        {"init 3",            true,  3,          3, 0},
        {"one unit",          false, 1,          3, 1},
        {"past the end",      false, 5,          3, 3},
        {"backwards",         false, -10,        3, 0},
        {"huge step",         false, 2147483647, 3, 3},
        {"empty range",       true,  0,          0, 0},
        {"nothing to move",   false, 1,          0, 0},
        {"negative range",    true,  -4,         0, 0},
    };
    // clang-format on
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.init)
            dlg.InitProgress(s.n);
        else
            dlg.IncrementProgress(s.n);
        EXPECT_EQ(dlg.GetProgressRange(), s.range);
        EXPECT_EQ(dlg.GetProgressPosition(), s.position);
    }
}

TEST_F(ProgressDlgTest, StopIsHonouredOnceAndCloseOnlyAfterFinish)
{
    RecordingHost host;
    CProgressDlg dlg;
    dlg.OnCancel();  // Esc while the compile runs: the window must stay, with its stop button
    EXPECT_TRUE(dlg.IsVisible());

    host.press_stop_on_pump = true;
    dlg.PumpMessages();
    EXPECT_EQ(dlg.CompilationCancelled(), 1);
    EXPECT_FALSE(dlg.IsStopEnabled());
    host.events.clear();
    dlg.OnStopCompilation();  // the second press changes nothing and tells nobody
    EXPECT_TRUE(host.events.empty());

    dlg.Finish();
    EXPECT_TRUE(dlg.IsCloseEnabled());
    EXPECT_TRUE(dlg.IsCloseFocused());
    EXPECT_FALSE(dlg.IsStopEnabled());
    EXPECT_EQ(dlg.CompilationCancelled(), 1);  // for the rest of the window's life
    dlg.OnCancel();
    EXPECT_FALSE(dlg.IsVisible());
    const std::vector<std::string> expected = {"beep", "state", "state"};
    EXPECT_EQ(host.events, expected);
}

// What the batch run writes for a compile's text and stages.
std::string TextOf(void (*compile)(CProgressDlg&))
{
    std::FILE* out = std::tmpfile();
    {
        TextProgressHost host(out);
        CProgressDlg dlg;
        compile(dlg);
    }
    std::string written;
    std::rewind(out);
    for (int c; (c = std::fgetc(out)) != EOF;) written += static_cast<char>(c);
    std::fclose(out);
    return written;
}

TEST_F(ProgressDlgTest, TheBatchTextHasPlainLineEndsAndOneLinePerStage)
{
    const std::string written = TextOf([](CProgressDlg& dlg) {
        dlg.AddText("Building cells...\r\n");
        dlg.InitProgress(40);
        for (int i = 0; i < 40; i++) dlg.IncrementProgress(1);
        dlg.InitProgress(8);  // a stage that is stopped after 2 of 8
        dlg.IncrementProgress(2);
        dlg.AddText("Portal visibility...\r\n");
        dlg.InitProgress(0);  // a stage with no units says nothing
        dlg.InitProgress(3);
        dlg.IncrementProgress(1);
        dlg.Finish();
        dlg.AddText("Map compilation finished\r\n");
    });
    EXPECT_EQ(written,
              "Building cells...\n"
              "    40 of 40 done (100%)\n"
              "    2 of 8 done (25%)\n"
              "Portal visibility...\n"
              "    1 of 3 done (33%)\n"
              "Map compilation finished\n");
}

TEST_F(ProgressDlgTest, ARequestedStopPressesStopAtTheNextDrain)
{
    std::FILE* out = std::tmpfile();
    TextProgressHost host(out);
    CProgressDlg dlg;
    dlg.PumpMessages();
    EXPECT_EQ(dlg.CompilationCancelled(), 0);
    TextProgressHost::RequestStop();
    EXPECT_EQ(dlg.CompilationCancelled(), 0);  // only the drain looks at it
    dlg.PumpMessages();
    EXPECT_EQ(dlg.CompilationCancelled(), 1);
    std::fclose(out);
}

}  // namespace
