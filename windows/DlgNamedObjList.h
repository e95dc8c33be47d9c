#pragma once
// DlgNamedObjList: the named objects list's model, reached through `named_objects_dlg`. It lists the
// scene's brushes and entities by name or by type, filtered by a text, and selects the object whose line is
// double-clicked. Qt-free: the widget in windows/ui shows `items` and calls the handlers.

#include <cstdint>
#include <string>
#include <vector>

enum NOLSortMethod { NOL_BY_NAME = 0, NOL_BY_TYPE = 1 };

struct ObjListItem {
    std::string name;
    uint32_t obj_id = 0;
};

class DlgNamedObjList {
public:
    // Told when the model goes (a window showing it).
    class View {
    public:
        virtual ~View() = default;
        virtual void ModelGone() = 0;
    };

    DlgNamedObjList() = default;
    virtual ~DlgNamedObjList();
    DlgNamedObjList(const DlgNamedObjList&) = delete;
    DlgNamedObjList& operator=(const DlgNamedObjList&) = delete;

    // "Type" checked, "Ignore objects without name" checked, the list filled by type.
    void OnInitDialog();
    // Refills the list with the lines of the scene's objects kept by the filter, sorted ignoring case.
    void UpdateList(NOLSortMethod sort);
    void OnIgnoreNoName(bool checked);
    void OnChangeFilter(const std::string& text);
    // A double click on the line of object `id`: the object alone is selected (editor state 3) and an
    // entity is shown by the entity page. False when no object has the id any more.
    bool OnDblclkNamedobjslist(uint32_t id);

    std::string m_filter;
    bool ignore_no_name = true;
    NOLSortMethod last_sort_method = NOL_BY_TYPE;
    std::vector<ObjListItem> items;
    View* view = nullptr;
};

extern DlgNamedObjList* named_objects_dlg;
// Shows a window over a new model (set by the editor's window layer; null without one).
extern void (*named_objects_window_opener)(DlgNamedObjList* model);

// The main frame's command: the previous window goes, a new one is made and filled.
DlgNamedObjList* OpenNamedObjectsWindow();
