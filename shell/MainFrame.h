#pragma once
// CMainFrame: the editor's main window as the Qt-free shell sees it (global `theMainFrame`). It creates the
// controller, holds the 13 status-bar pane texts and the 2 x 2 splitter layout (four equal panes or one view
// filling it), asks to save on close and shuts the editor down, watches the keypad keys of the texture-shift
// commands, starts the game on the compiled map, checks a read-only map before compiling and holds the
// background-colour commands. The main window widget implements MainFrameHost and shows this state.

#include "platform/Rect.h"
#include "shell/PathCommands.h"

#include <cstdint>
#include <functional>
#include <string>

// What the main window widget does for the frame.
class MainFrameHost {
public:
    virtual ~MainFrameHost() = default;
    virtual void PaneTextChanged(int pane) = 0;
    virtual void TitleChanged() = 0;
    // The frame's client rectangle (toolbars, views and status bar), device pixels.
    virtual RECT GetFrameClientRect() const = 0;
    // Lays the splitter out from the frame's column widths and row heights.
    virtual void ApplySplitterLayout() = 0;
    virtual void SetActivePane(int row, int column) = 0;
    virtual void ShowMinimized() = 0;
    virtual void ShowMaximized() = 0;
    // The colour dialog, fully open, starting at `gdi_color` (0x00BBGGRR) with the 16 shared custom colours;
    // true and the chosen colour on OK.
    virtual bool ChooseColor(uint32_t& gdi_color, uint32_t* custom_colors) = 0;
};

// What a menu item or toolbar button shows of its command.
struct CommandState {
    bool enabled = false;
    bool checkable = false;  // has a check mark
    bool checked = false;
    const char* text = nullptr;  // replaces the menu text when set
};

constexpr int STATUS_PANE_COUNT = 13;
constexpr int SPLITTER_MIN_PANE = 5;

class CMainFrame {
public:
    // Creates the controller and sets `theInterface` and `theMainFrame`.
    CMainFrame();
    // Deletes the controller when OnClose has not.
    virtual ~CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    void SetHost(MainFrameHost* h) { host = h; }
    MainFrameHost* GetHost() const { return host; }

    // The initial pane texts and status-bar widths.
    void InitStatusBar();
    void SetPaneText(int pane, const std::string& text);
    const std::string& GetPaneText(int pane) const;
    static int PaneWidth(int pane);
    void SetTitle(const std::string& text);
    const std::string& GetTitle() const { return title; }

    // Pane size of the views when the client area is created, from the screen size.
    void ComputeInitialPaneSize(int screen_width, int screen_height);
    void CenterSplitter();
    // W: back to four panes when one view fills the splitter, else the active view's pane fills it.
    void OnAutocenter();
    // F1..F4: the perspective, top, left or front view fills the splitter.
    void OnView1();
    void OnView2();
    void OnView3();
    void OnView4();
    // Makes the pane of view 0..3 the active one.
    void SetActivePaneOfView(unsigned long view);
    // (row, column) of the pane that shows view 0..3.
    static void PaneOfView(unsigned long view, int& row, int& column);

    // Close: asks to save a modified project (Cancel keeps the editor open, and so does a save that did
    // not happen), deletes the controller, releases the renderer. True when the editor may end.
    bool OnClose();
    // Every 10 ms: the keypad repeat counters restart when their keys are up.
    void OnTimer();
    // Runs the game program of the working folder on the compiled map and waits for it.
    void OnGamemode();
    // The read-only map check, then the compile. False when the check stopped it.
    bool OnCompile();
    void OnSet3dviewbgcolor();
    void OnSetWireviewbgcolor();
    void OnMultiselect();

    // --- the command table (MainFrame_Commands.cpp): every menu item, toolbar button and key sends its id
    // here. Runs the command's operation; false when nothing takes the id (a command not built, or one
    // whose update rule disables it now).
    bool OnCommand(uint32_t id);
    // The update rule of command `id` as the menus and toolbars show it now.
    CommandState OnUpdateCommand(uint32_t id) const;

    // --- path, movie-file and object commands (MainFrame_ObjectCommands.cpp)
    // Copy Path: the clipboard takes copies of the keys of the first selected brush, else of the path owner
    // of the last selected entity (the entity itself without one). Nothing selected keeps the clipboard.
    void OnEditCopypath();
    // Paste Path: every selected brush and every selected entity that is no path key gets new keys copied
    // from the clipboard in place of its own.
    void OnEditPastepath();
    // Align Time Of Points: AlignPaths on the paths of each selected object (a key's owner for a key).
    void OnMovieAligntimeofpoints();
    // New ids 1, 2, 3 ... for the entities, then the brushes; links, paths and path owners follow them, the
    // undo records (which name old ids) are dropped, the project is marked changed.
    void OnToolsReindexallobjectids();
    void OnFileNewmovie();
    void OnFileLoadmovie();
    void OnFileMergemovie();
    void OnFileLoadmovieforselection();
    // Saves the movie under the scene's movie name (Save As without one); false when nothing was written.
    bool SaveMovie();
    bool SaveMovieAs();
    void OnFileMergeDecals();
    // F11: the object with the entered id joins the selection; Alt+F11: that id is the traced entity.
    void OnSelectId();
    void OnTraceId();
    // The colour dialog for the decal colour (decal mode) or the selected brushes' colour.
    void OnBrushColor();

    // The path clipboard: detached copies of the keys of the copied path and target path.
    EntityCopies m_object_path;
    EntityCopies m_target_path;

    // The compiled map's system path, "Maps\<map file>.hxm".
    static std::string CompiledMapPath();

    // Saves the project for the close question; false when nothing was saved. Set by the document layer.
    std::function<bool()> save_project;
    // Starts the compile in place of the controller's Compile when set (tests).
    std::function<void()> compile;

    RECT rect;  // right and bottom: the last computed pane width and height
    int column_width[2] = {0, 0};
    int row_height[2] = {0, 0};

private:
    void FillPane(int row, int column);

    MainFrameHost* host = nullptr;
    std::string pane_text[STATUS_PANE_COUNT];
    std::string title;
};

extern CMainFrame* theMainFrame;
extern int ushift_repeat;
extern int vshift_repeat;
// The custom colours shared by every colour dialog while the editor runs (0x00BBGGRR), never saved.
extern uint32_t custom_colors[16];
