/*
 * Holds the state of a tabbed tool window that a host draws: which page is active, which pages are
 * visible and which tab is marked. A tab click goes through OnSelchangeTab to SelectTab, which
 * swaps the pages, runs the new page's refill and records the id in theInterface; Changed then
 * tells the host. Shortcut keys go the other way, to the controller. OnClose, OnOK and OnCancel
 * only hide the window.
 */
#include "windows/Console.h"

#include "platform/WindowMessages.h"
#include "shell/Interface.h"

#include <utility>

namespace {

struct TabEntry {
    const char* label;
    int page_id;
};

// Tab positions in strip order; ids 3 and 6 have none.
constexpr TabEntry TABS[CONSOLE_TAB_COUNT] = {
    {"Texture", CONSOLE_PAGE_TEXTURE},         {"Entity", CONSOLE_PAGE_ENTITY}, {"Prefab", CONSOLE_PAGE_PREFAB},
    {"Preferences", CONSOLE_PAGE_PREFERENCES}, {"AI", CONSOLE_PAGE_AI},
};

constexpr uint32_t VKEY_TOGGLE = 0xC0;  // the key left of 1 (grave accent, tilde)
constexpr uint32_t VKEY_F8 = 0x77;

}  // namespace

CConsole::~CConsole()
{
    if (host) host->ConsoleGone();
}

int CConsole::TabOfPage(int id)
{
    // Page ids have gaps, so a page's id is not its tab position and the table must be searched.
    for (int tab = 0; tab < CONSOLE_TAB_COUNT; ++tab)
        if (TABS[tab].page_id == id) return tab;
    return -1;
}

int CConsole::PageOfTab(int tab)
{
    return tab >= 0 && tab < CONSOLE_TAB_COUNT ? TABS[tab].page_id : -1;
}

const char* CConsole::TabLabel(int tab)
{
    return tab >= 0 && tab < CONSOLE_TAB_COUNT ? TABS[tab].label : nullptr;
}

bool CConsole::HasPage(int id)
{
    return TabOfPage(id) >= 0;
}

void CConsole::OnInitDialog()
{
    tab_count = CONSOLE_TAB_COUNT;
    tab_selection = 0;
    for (bool& shown : page_visible) shown = false;
    // -1 is no page, so the first SelectTab has nothing to hide.
    active_tab = -1;
    Changed();
}

void CConsole::SelectTab(int id)
{
    // Hiding comes before showing, so choosing the active page again leaves it visible. The refill
    // runs before Changed, so the host is told only once the page is filled.
    if (HasPage(active_tab)) ShowPage(active_tab, false);
    if (HasPage(id)) {
        ShowPage(id, true);
        if (page_refill[id]) page_refill[id]();
    }
    if (theInterface) theInterface->selected_tab = id;
    active_tab = id;
    const int tab = TabOfPage(id);
    if (tab >= 0) tab_selection = tab;
    Changed();
}

void CConsole::OnSelchangeTab(int tab)
{
    const int id = PageOfTab(tab);
    if (id < 0) return;
    // The strip moved by itself: the model follows before the page is switched.
    tab_selection = tab;
    SelectTab(id);
}

bool CConsole::PreTranslateMessage(uint32_t message, uint32_t virtual_key)
{
    if (message != WM_KEYDOWN || !theInterface) return false;
    CInterface& controller = *theInterface;
    switch (virtual_key) {
        case VKEY_TOGGLE:
            controller.Console();
            break;
        case 'T':
            controller.ShowTextureWindow();
            break;
        case 'E':
            controller.ShowEntityWindow();
            break;
        case 'P':
            controller.ShowPrefabWindow();
            break;
        case VKEY_F8:
            controller.ShowPreferencesWindow();
            break;
        case 'A':
            controller.ShowAIWindow();
            break;
        case 'U':
            controller.ShowUndoWindow();
            break;
        default:
            break;
    }
    // Returned after a shortcut as well, so the caller is never told that the key was used up.
    return false;
}

void CConsole::OnClose()
{
    HideOnClose();
}

void CConsole::OnOK()
{
    HideOnClose();
}

void CConsole::OnCancel()
{
    HideOnClose();
}

void CConsole::ShowWindow(bool show)
{
    if (window_visible == show) return;
    window_visible = show;
    Changed();
}

bool CConsole::IsPageVisible(int id) const
{
    return HasPage(id) && page_visible[id];
}

void CConsole::SetHost(ConsoleHost* console_host)
{
    host = console_host;
}

void CConsole::SetPageRefill(int id, std::function<void()> refill)
{
    if (HasPage(id)) page_refill[id] = std::move(refill);
}

void CConsole::ShowPage(int id, bool show)
{
    // The id is not checked here, so callers pass a page constant or test HasPage first.
    page_visible[id] = show;
}

void CConsole::HideOnClose()
{
    if (theInterface) theInterface->console_onscreen = 0;
    ShowPage(CONSOLE_PAGE_TEXTURE, false);
    // Set directly, not through ShowWindow, so the host is told even when the window was already
    // hidden.
    window_visible = false;
    Changed();
}

void CConsole::Changed()
{
    if (host) host->ConsoleChanged();
}
