#pragma once
// CConsole: the tool window, reached through the controller's `console`. A tab strip at the bottom edge
// switches between the pages (texture, entity, prefab, preferences, AI); the window forwards a few hot keys
// to the controller and hides itself when closed (it is never destroyed before the controller).
//
// Qt-free: it holds whether the window is shown, which page is shown and which tab is selected; the window
// on the screen is the installed ConsoleHost's (windows/ui/ConsoleWidget in the editor), which shows that
// state and hands the user's input back here. The controller's Console and Show*Window operations drive it.

#include <cstdint>
#include <functional>

// Page ids. 3 and 6 have no page and no tab; 6 is what the undo-buffer command selects.
constexpr int CONSOLE_PAGE_TEXTURE = 0;
constexpr int CONSOLE_PAGE_ENTITY = 1;
constexpr int CONSOLE_PAGE_PREFAB = 2;
constexpr int CONSOLE_PAGE_PREFERENCES = 4;
constexpr int CONSOLE_PAGE_AI = 5;
constexpr int CONSOLE_PAGE_UNDO = 6;
constexpr int CONSOLE_PAGE_ID_COUNT = 7;  // ids 0 .. 6
constexpr int CONSOLE_TAB_COUNT = 5;

// The window of the tool window.
class ConsoleHost {
public:
    virtual ~ConsoleHost() = default;
    // The window's visibility, the page shown or the selected tab changed: show the model as it is now.
    virtual void ConsoleChanged() = 0;
    // The model is being deleted: the window forgets it and hides.
    virtual void ConsoleGone() = 0;
};

class CConsole {
public:
    static constexpr int IDD = 175;
    static constexpr const char* CAPTION = "Brackenhold Console";

    CConsole() = default;
    ~CConsole();
    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;

    // The tab position of page `id`; -1 for an id without a tab (3, 6 and anything outside 0 .. 6).
    static int TabOfPage(int id);
    // The page id of tab position `tab`; -1 outside 0 .. 4.
    static int PageOfTab(int tab);
    // "Texture", "Entity", "Prefab", "Preferences", "AI" for tab positions 0 .. 4; null outside.
    static const char* TabLabel(int tab);
    // True for the ids that have a page: 0, 1, 2, 4, 5.
    static bool HasPage(int id);

    // The window was created: the five tabs are in the strip (the first selected), no page is shown and
    // `active_tab` is -1. The window stays hidden.
    void OnInitDialog();
    // Hides the page of `active_tab`, shows the page of `id` (for the preferences page, then refills it),
    // stores `id` in the controller's `selected_tab` and in `active_tab`, and selects the tab of `id` in the
    // strip. An id without a page shows nothing and changes no tab.
    void SelectTab(int id);
    int GetActiveTab() const { return active_tab; }
    // The tab strip's selection moved to position `tab` (the user clicked a tab).
    void OnSelchangeTab(int tab);
    // A message reaching the tool window itself (the tab strip or the window has the focus, not a control
    // inside a page). On WM_KEYDOWN the hot keys call the controller: 0xC0 Console, T ShowTextureWindow,
    // E ShowEntityWindow, P ShowPrefabWindow, F8 ShowPreferencesWindow, A ShowAIWindow, U ShowUndoWindow.
    // Returns false: the message is never used up, the window's usual handling follows.
    bool PreTranslateMessage(uint32_t message, uint32_t virtual_key);
    // The close box, Enter and Escape on the tool window: the controller's `console_onscreen` is cleared,
    // the texture page hidden and the window hidden.
    void OnClose();
    void OnOK();
    void OnCancel();

    // Shows or hides the window (pages keep what they were).
    void ShowWindow(bool show);
    bool IsWindowVisible() const { return window_visible; }
    // Whether the page of `id` is shown inside the window; false for ids without a page.
    bool IsPageVisible(int id) const;
    // The selected position of the tab strip (0 .. 4).
    int GetCurSel() const { return tab_selection; }
    int GetTabCount() const { return tab_count; }

    // The window that shows this model; null for none (batch runs, tests).
    void SetHost(ConsoleHost* console_host);
    // What runs each time SelectTab shows the page of `id` (the preferences page refills itself from the
    // current settings); an empty function for none.
    void SetPageRefill(int id, std::function<void()> refill);

    int active_tab = -1;  // the page id whose page is shown; -1 after OnInitDialog

private:
    void ShowPage(int id, bool show);
    void HideOnClose();
    void Changed();

    ConsoleHost* host = nullptr;
    bool window_visible = false;
    bool page_visible[CONSOLE_PAGE_ID_COUNT] = {};
    int tab_selection = 0;
    int tab_count = 0;
    std::function<void()> page_refill[CONSOLE_PAGE_ID_COUNT];
};
