/*
 * Holds the frame's pane texts, title and splitter sizes as plain values: SetPaneText, SetTitle
 * and the splitter commands store first and notify the host afterwards, so the host reads finished
 * state, and without a host the values are still kept. The constructor creates the controller
 * behind theInterface and either OnClose or the destructor deletes it, so every method that uses
 * it tests it for null. OnClose can refuse, and tears nothing down until it has decided to go
 * ahead. Starting the game blocks the caller until the game ends.
 */
#include "shell/MainFrame.h"

#include "foundation/FileObject.h"
#include "platform/DialogHost.h"
#include "platform/KeyState.h"
#include "platform/Paths.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <string>

// POSIX leaves this declaration to the program. OnGamemode passes it on, so the game inherits the
// editor's environment.
extern char** environ;

CMainFrame* theMainFrame = nullptr;
// Both directions of an axis share one counter. ShiftStep in the command table raises it and
// OnTimer clears it.
int ushift_repeat = 0;
int vshift_repeat = 0;
uint32_t custom_colors[16] = {};

namespace {

// clang-format off
// Pane widths of the status bar in pixels: message, stretch, then spacers and the controller's panes.
constexpr int PANE_WIDTHS[STATUS_PANE_COUNT] = {100, 150, 10, 250, 10, 250, 10, 150, 10, 110, 10, 30, 10};
// clang-format on

constexpr const char* GAME_PROGRAM = "Vantle.exe";

// 0x00RRGGBB <-> 0x00BBGGRR.
uint32_t SwapRedBlue(uint32_t c)
{
    // Swapping twice gives the colour back, so one function serves both directions: 0x112233
    // becomes 0x332211. The top byte is dropped.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace

CMainFrame::CMainFrame()
{
    // Set before the controller is created, so code reached from the controller's constructor
    // already finds the frame.
    theMainFrame = this;
    theInterface = new CInterface;
    InitStatusBar();
}

CMainFrame::~CMainFrame()
{
    delete theInterface;
    theInterface = nullptr;
    // The test leaves the global alone when a frame created later has taken it over.
    if (theMainFrame == this) theMainFrame = nullptr;
}

void CMainFrame::InitStatusBar()
{
    pane_text[0] = "Ready";
    pane_text[3] = "Position: X: 0,  Y: 0,  Z: 0";
    pane_text[5] = "---";
    pane_text[7] = "Brushes: 0  Entities: 0";
    pane_text[9] = "G:8  Z:1  R:5  ";
}

int CMainFrame::PaneWidth(int pane)
{
    return pane >= 0 && pane < STATUS_PANE_COUNT ? PANE_WIDTHS[pane] : 0;
}

void CMainFrame::SetPaneText(int pane, const std::string& text)
{
    // Unchanged text returns before the host is told, so callers can set the same text repeatedly
    // without causing notifications.
    if (pane < 0 || pane >= STATUS_PANE_COUNT || pane_text[pane] == text) return;
    pane_text[pane] = text;
    if (host) host->PaneTextChanged(pane);
}

const std::string& CMainFrame::GetPaneText(int pane) const
{
    // Static, because the function returns a reference that must stay valid for an index out of
    // range too.
    static const std::string none;
    return pane >= 0 && pane < STATUS_PANE_COUNT ? pane_text[pane] : none;
}

void CMainFrame::SetTitle(const std::string& text)
{
    title = text;
    if (host) host->TitleChanged();
}

void CMainFrame::ComputeInitialPaneSize(int screen_width, int screen_height)
{
    // A 1920 x 1080 screen gives (1920 - 220) / 2 - 4 = 846 by (1080 - 82) / 2 - 4 = 495 per pane.
    rect.right = (screen_width - 220) / 2 - 4;
    rect.bottom = (screen_height - 82) / 2 - 4;
    column_width[0] = column_width[1] = rect.right;
    row_height[0] = row_height[1] = rect.bottom;
}

void CMainFrame::CenterSplitter()
{
    const RECT client = host ? host->GetFrameClientRect() : RECT{};
    // A 1000 x 800 client gives panes of 495 x 354. Without a host the rectangle is empty, and
    // both sizes are raised to the minimum of 5.
    rect.right = std::max(client.Width() / 2 - 5, SPLITTER_MIN_PANE);
    rect.bottom = std::max(client.Height() / 2 - 46, SPLITTER_MIN_PANE);
    column_width[0] = column_width[1] = rect.right;
    row_height[0] = row_height[1] = rect.bottom;
    if (host) host->ApplySplitterLayout();
}

void CMainFrame::FillPane(int row, int column)
{
    const RECT client = host ? host->GetFrameClientRect() : RECT{};
    column_width[column] = client.Width();
    // A size of 0 collapses the other column; rect keeps the last four-pane size. Row and column
    // must be 0 or 1.
    column_width[1 - column] = 0;
    row_height[row] = client.Height();
    row_height[1 - row] = 0;
    if (theInterface) theInterface->full_view = 1;
    if (host) host->ApplySplitterLayout();
}

void CMainFrame::OnAutocenter()
{
    // The flag is cleared here and not in CenterSplitter, which changes sizes only. FillPane sets
    // it again.
    if (theInterface && theInterface->full_view) {
        theInterface->full_view = 0;
        CenterSplitter();
        return;
    }
    int row = 0, column = 0;
    PaneOfView(theInterface ? theInterface->active_view : 3, row, column);
    FillPane(row, column);
}

void CMainFrame::OnView1()
{
    FillPane(0, 0);
}

void CMainFrame::OnView2()
{
    FillPane(0, 1);
}

void CMainFrame::OnView3()
{
    FillPane(1, 0);
}

void CMainFrame::OnView4()
{
    FillPane(1, 1);
}

void CMainFrame::PaneOfView(unsigned long view, int& row, int& column)
{
    // Splitter layout: perspective (0, 0), top (0, 1), left (1, 0), front (1, 1).
    switch (view) {
        case 0:
            row = 0, column = 1;
            break;
        case 1:
            row = 1, column = 1;
            break;
        case 2:
            row = 1, column = 0;
            break;
        // View 3 and any number out of range land on the perspective pane.
        default:
            row = 0, column = 0;
            break;
    }
}

void CMainFrame::SetActivePaneOfView(unsigned long view)
{
    int row = 0, column = 0;
    PaneOfView(view, row, column);
    if (host) host->SetActivePane(row, column);
}

bool CMainFrame::OnClose()
{
    // A window manager's close request still reaches the window while a compile runs (the window is only
    // disabled then): the scene and the controller the compile works on must outlive it.
    if (theInterface && theInterface->compilation_active) return false;
    if (theInterface && theInterface->project_file_need_save) {
        const int answer =
            ShowMessageBox("Do you want to save active project?", "Brackenhold 2000", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return false;
        // A save that did not happen (no document layer, a cancelled file dialog, a failed write) keeps
        // the editor open rather than dropping the user's work.
        if (answer == IDYES && !(save_project && save_project())) return false;
    }
    // Also reached after the answer No. The null pointer keeps the destructor from deleting the
    // controller again and makes OnCommand refuse later commands.
    delete theInterface;
    theInterface = nullptr;
    gxRelease();
    return true;
}

void CMainFrame::OnTimer()
{
    if (GetAsyncKeyState(VK_NUMPAD6) == 0 && GetAsyncKeyState(VK_NUMPAD4) == 0) ushift_repeat = 0;
    if (GetAsyncKeyState(VK_NUMPAD8) == 0 && GetAsyncKeyState(VK_NUMPAD2) == 0) vshift_repeat = 0;
}

std::string CMainFrame::CompiledMapPath()
{
    return std::string("Maps\\") + (world ? world->map_file : "") + ".hxm";
}

void CMainFrame::OnGamemode()
{
    const std::string map = CompiledMapPath();
    if (host) host->ShowMinimized();
    const std::string program = bh::ResolvePath(GAME_PROGRAM);
    // The game gets the map as its one argument, as its command line " Maps\<name>.hxm" names it.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(map.c_str()), nullptr};
    pid_t pid = 0;
    // access reports its error through errno while posix_spawn returns it directly; both end up as
    // a nonzero value here.
    const int failed = ::access(program.c_str(), X_OK) != 0
                           ? errno
                           : posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (failed == 0) {
        int status = 0;
        // A signal can interrupt the wait, which is then resumed. The game's exit status is not
        // used.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // The window comes back before the message box, and also when the game did not start.
    if (host) host->ShowMaximized();
    if (failed != 0)
        ShowMessageBox((std::string("Could not start the game \"") + GAME_PROGRAM + "\".").c_str(), "Brackenhold 2000",
                       MB_OK | MB_ICONWARNING);
}

bool CMainFrame::OnCompile()
{
    const std::string map = CompiledMapPath();
    if (bh::IsReadOnlyFile(map)) {
        const std::string name = world ? world->map_file : "";
        const std::string text = "Warning target file: \"" + name +
                                 ".hxm\" is read only.\nPlease, remove read-only flag (or use Vaultrun)\n"
                                 "before compiling it.\n";
        ShowMessageBox(text.c_str(), "Error", MB_OK | MB_ICONWARNING);
        return false;
    }
    // A true result means only that the read-only check passed, not that the compile succeeded.
    if (compile)
        compile();
    else if (theInterface)
        theInterface->Compile();
    return true;
}

void CMainFrame::OnSet3dviewbgcolor()
{
    if (!theInterface || !host) return;
    // The dialog takes and returns its colour through this one variable, in the other byte order
    // than the controller keeps.
    uint32_t gdi = SwapRedBlue(theInterface->bg_color_3D_view);
    if (host->ChooseColor(gdi, custom_colors)) theInterface->bg_color_3D_view = SwapRedBlue(gdi) & 0x00FFFFFF;
}

void CMainFrame::OnSetWireviewbgcolor()
{
    if (!theInterface || !host) return;
    uint32_t gdi = SwapRedBlue(theInterface->bg_color_vire_view);
    if (host->ChooseColor(gdi, custom_colors)) theInterface->bg_color_vire_view = SwapRedBlue(gdi) & 0x00FFFFFF;
    theInterface->RedrawAllViews();
}

void CMainFrame::OnMultiselect()
{
    if (theInterface) theInterface->multi_selection = !theInterface->multi_selection;
}
