/*
 * Keeps the state of the compile window (text, bar, button flags) and tells the installed host
 * about it, so the compile stages need no user interface code. Members change first and the host
 * hears afterwards, so a host that reads the window back sees the new values. Without a host the
 * state is kept all the same.
 */
#include "compiler/ProgressDlg.h"

#include <algorithm>

CProgressDlg* progress_dlg = nullptr;

namespace {

ProgressHost* installed_host = nullptr;
// The window OpenCompileWindow made; it lives until the next compile opens its own.
std::unique_ptr<CProgressDlg> compile_window;

}  // namespace

ProgressHost* InstallProgressHost(ProgressHost* host)
{
    ProgressHost* previous = installed_host;
    installed_host = host;
    return previous;
}

ProgressHost* GetProgressHost()
{
    return installed_host;
}

CProgressDlg::CProgressDlg()
{
    progress_dlg = this;
    if (installed_host) installed_host->WindowCreated(*this);
}

CProgressDlg::~CProgressDlg()
{
    // The host is told first, while the members can still be read and the global still points
    // here.
    if (installed_host) installed_host->WindowDestroyed(*this);
    if (progress_dlg == this) progress_dlg = nullptr;
    // unique_ptr::reset swaps its pointer out before deleting, so this matches only a deletion
    // from outside; without the release the pointer would delete the window a second time.
    if (compile_window.get() == this) (void)compile_window.release();  // deleted by someone else: forget it
}

CProgressDlg* CProgressDlg::OpenCompileWindow()
{
    // The old window goes before the new one is built, so the host gets WindowDestroyed before the
    // next WindowCreated.
    compile_window.reset();
    compile_window = std::make_unique<CProgressDlg>();
    return compile_window.get();
}

void CProgressDlg::DestroyCompileWindow()
{
    compile_window.reset();
}

void CProgressDlg::Notify(void (ProgressHost::*event)(CProgressDlg&))
{
    if (installed_host) (installed_host->*event)(*this);
}

void CProgressDlg::InitProgress(int n)
{
    progress_range = std::max(n, 0);
    progress_position = 0;
    if (installed_host) installed_host->ProgressChanged(*this, true);
}

void CProgressDlg::IncrementProgress(int n)
{
    // Widened so that a huge step can neither overflow nor leave the range.
    const long long position = static_cast<long long>(progress_position) + n;
    // With a range of 40 and position 38, a step of 5 gives 43 and is held at 40; a negative step
    // stops at 0.
    progress_position = static_cast<int>(std::clamp<long long>(position, 0, progress_range));
    if (installed_host) installed_host->ProgressChanged(*this, false);
}

void CProgressDlg::AddText(const char* s)
{
    if (!s || !*s) return;
    // The copy stays valid even when `s` points into m_edit, which the append may reallocate.
    const std::string appended(s);
    m_edit += appended;
    if (installed_host) installed_host->TextAppended(*this, appended);
}

void CProgressDlg::Finish()
{
    if (installed_host) installed_host->Beep();
    stop_enabled = false;
    close_enabled = true;
    close_focused = true;
    Notify(&ProgressHost::StateChanged);
}

void CProgressDlg::PumpMessages()
{
    if (installed_host) installed_host->PumpMessages(*this);
}

void CProgressDlg::OnStopCompilation()
{
    if (!stop_enabled) return;
    compilation_canceled = 1;
    stop_enabled = false;
    Notify(&ProgressHost::StateChanged);
}

void CProgressDlg::OnCancel()
{
    if (!close_enabled || !visible) return;
    visible = false;
    Notify(&ProgressHost::StateChanged);
}
