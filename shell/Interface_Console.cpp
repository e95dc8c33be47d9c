// The tool window's operations of the controller: the toggle and the show-window commands of the menu, the
// keys and the tool window's own hot keys.

#include "shell/Interface.h"
#include "windows/Console.h"

// Shows and hides the tool window and picks its page. The requested page is kept in selected_tab,
// so the toggle reopens the window where it was left, and console_onscreen is updated with each
// change of visibility made here. Without a tool window these commands do nothing.
void CInterface::Console()
{
    if (!console) return;
    if (!console->IsWindowVisible()) {
        console->ShowWindow(true);
        console->SelectTab(selected_tab);
        console_onscreen = 1;
    } else {
        console->ShowWindow(false);
        console_onscreen = 0;
    }
}

// Unlike the toggle, this leaves an open window open and just switches its page.
void CInterface::ShowConsolePage(int id)
{
    if (!console) return;
    selected_tab = id;
    if (!console->IsWindowVisible()) {
        console->ShowWindow(true);
        console_onscreen = 1;
    }
    console->SelectTab(id);
}

void CInterface::ShowTextureWindow()
{
    ShowConsolePage(CONSOLE_PAGE_TEXTURE);
}

void CInterface::ShowPrefabWindow()
{
    ShowConsolePage(CONSOLE_PAGE_PREFAB);
}

void CInterface::ShowPreferencesWindow()
{
    ShowConsolePage(CONSOLE_PAGE_PREFERENCES);
}

void CInterface::ShowAIWindow()
{
    ShowConsolePage(CONSOLE_PAGE_AI);
}

// A second call while the entity page is in front hides the window.
void CInterface::ShowEntityWindow()
{
    if (!console) return;
    selected_tab = CONSOLE_PAGE_ENTITY;
    if (console->IsWindowVisible() && console->GetActiveTab() == CONSOLE_PAGE_ENTITY) {
        console->ShowWindow(false);
        console_onscreen = 0;
        return;
    }
    ShowConsolePage(CONSOLE_PAGE_ENTITY);
}

void CInterface::ShowUndoWindow()
{
    ShowConsolePage(CONSOLE_PAGE_UNDO);
}
