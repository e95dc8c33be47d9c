#pragma once
// TextProgressHost: the progress window of the batch compile, which has no window at all. The compile text
// goes to a stream (standard error in the batch run, so standard output stays free for scripts) with plain
// "\n" line ends, and each stage that sized the bar ends with one line saying how much of it was done:
//     "    40 of 40 done (100%)"
// A stage ends when the bar is sized again, when text follows its progress, at Finish and when the window
// goes. Nothing else is written, so the output is the same on every run.
//
// The batch run has no stop button: RequestStop (safe in a signal handler) stands in for it, and the next
// message drain presses Stop.

#include "compiler/ProgressDlg.h"

#include <csignal>
#include <cstdio>

class TextProgressHost : public ProgressHost {
public:
    // Writes to `out` (not owned; stderr when null) and installs itself; the destructor puts the previous
    // host back.
    explicit TextProgressHost(std::FILE* out = nullptr);
    ~TextProgressHost() override;
    TextProgressHost(const TextProgressHost&) = delete;
    TextProgressHost& operator=(const TextProgressHost&) = delete;

    void WindowCreated(CProgressDlg& dlg) override;
    void TextAppended(CProgressDlg& dlg, const std::string& text) override;
    void ProgressChanged(CProgressDlg& dlg, bool new_range) override;
    void StateChanged(CProgressDlg& dlg) override;
    void Beep() override {}
    void PumpMessages(CProgressDlg& dlg) override;
    void WindowDestroyed(CProgressDlg& dlg) override;

    // Presses Stop at the next message drain of any window.
    static void RequestStop() { stop_requested = 1; }

private:
    // Writes the share line of the stage in progress, if one made progress, and closes it.
    void EndStage();
    // Ends a text line left open, so that the next line starts on its own.
    void EndLine();

    std::FILE* out_;
    ProgressHost* previous_;
    int range_ = 0;
    int position_ = 0;
    bool stage_open_ = false;
    bool line_open_ = false;  // the last text written did not end its line
    static volatile std::sig_atomic_t stop_requested;
};
