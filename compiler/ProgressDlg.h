#pragma once
// CProgressDlg: the "Map Compilation" window of a running compile, reached through the global
// `progress_dlg`. Every compile stage reports through it: text lines (ending in "\r\n") that also become the
// compile log, a progress bar for the current stage, the stop flag the stages poll, and the close button
// that the end of a successful compile enables.
//
// Qt-free. What the window shows goes to the installed ProgressHost: the editor's host is a Qt window
// (compiler/ui), the batch compile's writes the text and a line per stage with its share done to standard
// error, and without a host (tests) nothing is shown. The polling protocol of a long stage is, per unit of
// work:
//     progress_dlg->IncrementProgress(1);
//     progress_dlg->PumpMessages();                       // the window repaints, Stop can be pressed
//     if (progress_dlg->CompilationCancelled()) return false;
// (WorldSubdivide::CheckMessages is that drain for the compiler's stages.)

#include <cstdint>
#include <memory>
#include <string>

class CProgressDlg;

// What shows a progress window. Every call names the window it is about; the host keeps nothing of it once
// WindowDestroyed was called.
class ProgressHost {
public:
    virtual ~ProgressHost() = default;
    // A new window: visible, text empty, stop enabled, close disabled.
    virtual void WindowCreated(CProgressDlg& dlg) = 0;
    // `text` was appended to the window's text (GetText holds the whole text already).
    virtual void TextAppended(CProgressDlg& dlg, const std::string& text) = 0;
    // The bar changed: a new range from InitProgress (`new_range`), else a new position.
    virtual void ProgressChanged(CProgressDlg& dlg, bool new_range) = 0;
    // The buttons' states, the visibility or the focus changed (Stop pressed, Finish, Close).
    virtual void StateChanged(CProgressDlg& dlg) = 0;
    // The end of a successful compile: the default system beep.
    virtual void Beep() = 0;
    // Handles the waiting window events (paint, the stop button, other windows) and returns.
    virtual void PumpMessages(CProgressDlg& dlg) = 0;
    virtual void WindowDestroyed(CProgressDlg& dlg) = 0;
};

// The host every window reports to; null: none (nothing is shown). Returns the host installed before.
ProgressHost* InstallProgressHost(ProgressHost* host);
ProgressHost* GetProgressHost();

class CProgressDlg {
public:
    // An empty window, not cancelled; becomes `progress_dlg` and is announced to the host.
    CProgressDlg();
    // Announces the end to the host; clears `progress_dlg` when it is this window, so it never dangles.
    virtual ~CProgressDlg();
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    // The window of a new compile. The window of the compile before (finished, perhaps only hidden by its
    // Close) is destroyed first. The object stays owned here until DestroyCompileWindow or the next Open.
    static CProgressDlg* OpenCompileWindow();
    // Destroys the window OpenCompileWindow made last, if it still exists.
    static void DestroyCompileWindow();

    // The bar's range becomes 0..n (n below 0 counts as 0), its position 0.
    void InitProgress(int n);
    // Moves the bar forward by n units, held inside the range.
    void IncrementProgress(int n);
    // Appends `s` to the text and shows it at once; null appends nothing.
    void AddText(const char* s);
    const std::string& GetText() const { return m_edit; }
    unsigned char CompilationCancelled() const { return compilation_canceled; }
    // The end of a successful compile: beeps, disables Stop, enables and focuses Close.
    void Finish();
    // Lets the host handle waiting window events; nothing without a host.
    void PumpMessages();

    // The user's buttons. Stop sets the cancel flag for the rest of the window's life and disables itself;
    // a second press changes nothing. Close (or Esc) hides the window, but only once Close is enabled, so a
    // running compile cannot lose its window and with it the stop button.
    void OnStopCompilation();
    void OnCancel();

    int GetProgressRange() const { return progress_range; }
    int GetProgressPosition() const { return progress_position; }
    bool IsStopEnabled() const { return stop_enabled; }
    bool IsCloseEnabled() const { return close_enabled; }
    bool IsVisible() const { return visible; }
    // True once Finish has given the focus to Close.
    bool IsCloseFocused() const { return close_focused; }

private:
    void Notify(void (ProgressHost::*event)(CProgressDlg&));

    std::string m_edit;  // the accumulated compile text
    unsigned char compilation_canceled = 0;
    int progress_range = 0;
    int progress_position = 0;
    bool stop_enabled = true;
    bool close_enabled = false;
    bool close_focused = false;
    bool visible = true;
};

// The window of the running (or last finished) compile; null when there is none.
extern CProgressDlg* progress_dlg;
