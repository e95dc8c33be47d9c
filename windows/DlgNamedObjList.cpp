/*
 * Builds a text line with an object id for each listed brush and entity, and turns a
 * double-clicked id back into a scene selection. UpdateList rebuilds the whole list from the
 * scene; the check box and filter handlers store their setting and call it again with the last
 * sort method. Lines hold ids rather than scene indices, so a line that has outlived its object is
 * noticed when the id is looked up.
 */
#include "windows/DlgNamedObjList.h"

#include "entities/Entity.h"
#include "objects/Brush.h"
#include "platform/CaseCompare.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "windows/EntityDlg.h"

#include <algorithm>

DlgNamedObjList* named_objects_dlg = nullptr;
void (*named_objects_window_opener)(DlgNamedObjList* model) = nullptr;

namespace {

std::string Upper(std::string s)
{
    for (char& c : s) c = bh::AsciiToUpper(c);
    return s;
}

bool IsNoName(const char* name)
{
    // The word "none" in any case counts as having no name, just like a null or empty one.
    return !name || !*name || bh::StrICmp(name, "none") == 0;
}

}  // namespace

DlgNamedObjList::~DlgNamedObjList()
{
    if (named_objects_dlg == this) named_objects_dlg = nullptr;
    if (view) view->ModelGone();
}

void DlgNamedObjList::OnInitDialog()
{
    ignore_no_name = true;
    UpdateList(NOL_BY_TYPE);
}

void DlgNamedObjList::UpdateList(NOLSortMethod sort)
{
    last_sort_method = sort;
    items.clear();
    if (!world) return;
    const std::string filter = Upper(m_filter);
    // The filter is searched in the finished line, not just in the name, so "brush" keeps every
    // brush line. Both sides are upper-cased first, and an empty filter keeps everything.
    auto keep = [&](const std::string& line, uint32_t id) {
        if (!filter.empty() && Upper(line).find(filter) == std::string::npos) return;
        items.push_back({line, id});
    };
    for (int i = 0; i < world->GetBrushCount(); i++) {
        const Brush* b = world->GetBrush(i);
        if (ignore_no_name && IsNoName(b->name)) continue;
        const std::string name = b->name ? b->name : "";
        // A brush named door becomes "door [BRUSH]" by name and "BRUSH [door]" by type. The sort
        // below compares whole lines, so this layout alone decides the order.
        keep(sort == NOL_BY_NAME ? name + " [BRUSH]" : "BRUSH [" + name + "]", b->GetObjectID());
    }
    for (int i = 0; i < world->GetEntityCount(); i++) {
        Entity* e = world->GetEntity(i);
        if (ignore_no_name && IsNoName(e->GetVariableName())) continue;
        const std::string name = e->GetVariableName() ? e->GetVariableName() : "";
        const std::string type = Upper(e->GetTypeStr() ? e->GetTypeStr() : "");
        keep(sort == NOL_BY_NAME ? name + " [" + type + "]" : type + " [" + name + "]", e->GetObjectID());
    }
    std::stable_sort(items.begin(), items.end(), [](const ObjListItem& a, const ObjListItem& b) {
        return bh::StrICmp(a.name.c_str(), b.name.c_str()) < 0;
    });
}

void DlgNamedObjList::OnIgnoreNoName(bool checked)
{
    ignore_no_name = checked;
    UpdateList(last_sort_method);
}

void DlgNamedObjList::OnChangeFilter(const std::string& text)
{
    m_filter = text;
    UpdateList(last_sort_method);
}

bool DlgNamedObjList::OnDblclkNamedobjslist(uint32_t id)
{
    if (!world) return false;
    int entity = -1, brush = -1;
    for (int i = 0; i < world->GetEntityCount() && entity < 0; i++)
        if (world->GetEntity(i)->GetObjectID() == id) entity = i;
    // Brushes are searched only when no entity has the id, so at most one of the two indices is
    // set.
    for (int i = 0; i < world->GetBrushCount() && entity < 0 && brush < 0; i++)
        if (world->GetBrush(i)->GetObjectID() == id) brush = i;
    // Leaving before ClearSelection keeps the current selection when the object no longer exists.
    if (entity < 0 && brush < 0) return false;
    world->ClearSelection();
    if (entity >= 0) {
        world->GetEntitySelection()->AddItem(entity);
    } else {
        world->GetBrushSelection()->AddItem(brush);
        // A brush carries its own selected flag beside the selection list; both must be set
        // together.
        world->GetBrush(brush)->is_selected = 1;
    }
    if (theInterface) {
        theInterface->SetEditorState(ES_SELECTED);
        theInterface->ChangeCursor();
        if (entity >= 0 && theInterface->GetEntityWindow()) {
            EntityDlg* page = theInterface->GetEntityWindow();
            page->Clear();
            page->IsSelection(true);
            page->SetTemplate(world->GetEntity(entity));
        }
        theInterface->RedrawAllViews();
    }
    return true;
}

DlgNamedObjList* OpenNamedObjectsWindow()
{
    // The destructor clears the global and tells the old view before the new model takes its
    // place; with no previous model the delete does nothing.
    delete named_objects_dlg;
    named_objects_dlg = new DlgNamedObjList;
    named_objects_dlg->OnInitDialog();
    if (named_objects_window_opener) named_objects_window_opener(named_objects_dlg);
    return named_objects_dlg;
}
