#pragma once
// DlgExtendedSelect: the extended selection window's model, reached through the global `extended_sel_dlg`
// (null while the window does not exist). It lists the entity types of the scene (upper case, each once)
// and hides, shows or isolates every entity of the chosen types. The scene keeps the list current as
// entities come and go and marks the types of the selected entities after each selection change. The
// window's position is kept in the settings store as "ExtendedSelPos". Qt-free: the widget in windows/ui
// shows `types` and calls the handlers.

#include <string>
#include <vector>

class DlgExtendedSelect {
public:
    // Told when the list changes or the model goes (a window showing it).
    class View {
    public:
        virtual ~View() = default;
        virtual void ModelChanged() = 0;
        virtual void ModelGone() = 0;
    };

    DlgExtendedSelect() = default;
    virtual ~DlgExtendedSelect();
    DlgExtendedSelect(const DlgExtendedSelect&) = delete;
    DlgExtendedSelect& operator=(const DlgExtendedSelect&) = delete;

    // Lists the type of every entity of the scene once, then allows the position to be stored.
    void OnInitDialog();
    // Adds `type` (upper-cased) unless an entry equal to it ignoring case exists.
    void UpdateETypesAdd(const char* type);
    // Removes `type` from the list when no remaining entity of the scene has that type (ignoring case).
    void UpdateETypesRemove(const char* type);
    // Unmarks every type, then marks the type of each selected entity.
    void MarkETypesInSelection();

    // "Hide": every entity of a marked type is hidden and leaves the selection. "Show": shown again.
    void OnEsHide();
    void OnEsUnhide();
    // "None", "All", "Invert": the marks of the list only.
    void OnEsNone();
    void OnEsAll();
    void OnEsInvert();
    // A double click. With Ctrl the entry `caret` is isolated (its entities shown, those of every other
    // listed type hidden, only it marked); without, the first marked type is toggled (shown when any of its
    // entities is hidden, else hidden).
    void OnDblclkEtypeList(bool ctrl, int caret);

    // The window moved: its screen rectangle is stored (once the window is set up).
    void OnMove(int left, int top, int right, int bottom);
    // The stored rectangle; false when there is none.
    static bool ReadStoredPosition(int& left, int& top, int& right, int& bottom);

    struct EntityType {
        std::string text;
        bool marked = false;
    };
    std::vector<EntityType> types;
    bool position_ready = false;
    View* view = nullptr;

private:
    void Changed();
    void HideType(const std::string& type, bool hide);
    void Sort();
};

extern DlgExtendedSelect* extended_sel_dlg;
// Shows a window over a new model (set by the editor's window layer; null without one).
extern void (*extended_select_window_opener)(DlgExtendedSelect* model);

// The main frame's toggle: deletes the window when it exists, else makes a new one (listed from the scene).
// Returns the window, null after deleting it.
DlgExtendedSelect* ToggleExtendedSelectWindow();
// The close box: the window goes and the global is cleared.
void CloseExtendedSelectWindow();
