/*
 * Keeps a sorted, upper-case list of the scene's entity types and turns the marks on that list
 * into hiding and showing of entities. The list is filled once from the scene and then kept
 * current by single additions and removals. Changes to the list or its marks end in Changed, which
 * tells an attached view, while hiding acts on the entities themselves and is followed by a redraw
 * through the interface. The toggle and close functions work on one global model; its destructor
 * clears that global, so they only need to delete it.
 */
#include "windows/DlgExtendedSelect.h"

#include "entities/Entity.h"
#include "foundation/RegistryClass.h"
#include "platform/CaseCompare.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

DlgExtendedSelect* extended_sel_dlg = nullptr;
void (*extended_select_window_opener)(DlgExtendedSelect* model) = nullptr;

namespace {

constexpr const char* POSITION_VALUE = "ExtendedSelPos";

std::string Upper(const char* text)
{
    std::string s(text ? text : "");
    for (char& c : s) c = bh::AsciiToUpper(c);
    return s;
}

}  // namespace

DlgExtendedSelect::~DlgExtendedSelect()
{
    // Only the model the global points at clears it, so destroying another instance leaves the
    // open window reachable.
    if (extended_sel_dlg == this) extended_sel_dlg = nullptr;
    if (view) view->ModelGone();
}

void DlgExtendedSelect::Changed()
{
    if (view) view->ModelChanged();
}

void DlgExtendedSelect::Sort()
{
    std::stable_sort(types.begin(), types.end(), [](const EntityType& a, const EntityType& b) {
        return bh::StrICmp(a.text.c_str(), b.text.c_str()) < 0;
    });
}

void DlgExtendedSelect::OnInitDialog()
{
    types.clear();
    if (world)
        for (int i = 0; i < world->GetEntityCount(); i++) {
            const char* type = world->GetEntity(i)->GetTypeStr();
            if (!type) continue;
            const std::string upper = Upper(type);
            if (std::none_of(types.begin(), types.end(),
                             [&](const EntityType& t) { return bh::EqualsIgnoreCase(t.text, upper); }))
                types.push_back({upper, false});
        }
    Sort();
    // From here on OnMove stores rectangles; moves reported earlier are dropped.
    position_ready = true;
    Changed();
}

void DlgExtendedSelect::UpdateETypesAdd(const char* type)
{
    if (type == nullptr) return;
    for (const EntityType& t : types)
        if (bh::EqualsIgnoreCase(t.text, type)) return;
    types.push_back({Upper(type), false});
    Sort();
    Changed();
}

void DlgExtendedSelect::UpdateETypesRemove(const char* type)
{
    if (type == nullptr) return;
    // One remaining entity of the type keeps the entry. An entity on its way out must therefore
    // already be gone from the scene, or its own type would be found here.
    if (world) {
        for (int i = 0; i < world->GetEntityCount(); i++) {
            const char* own = world->GetEntity(i)->GetTypeStr();
            if (own && bh::EqualsIgnoreCase(own, type)) return;
        }
    }
    for (size_t k = 0; k < types.size(); k++) {
        if (bh::EqualsIgnoreCase(types[k].text, type)) {
            types.erase(types.begin() + k);
            Changed();
            return;
        }
    }
}

void DlgExtendedSelect::MarkETypesInSelection()
{
    for (EntityType& t : types) t.marked = false;
    if (world) {
        Selection* selection = world->GetEntitySelection();
        for (int i = 0; i < selection->GetItemCount(); i++) {
            const char* own = world->GetEntity(selection->GetItem(i))->GetTypeStr();
            if (own == nullptr) continue;
            for (EntityType& t : types)
                if (bh::EqualsIgnoreCase(t.text, own)) t.marked = true;
        }
    }
    Changed();
}

void DlgExtendedSelect::HideType(const std::string& type, bool hide)
{
    if (!world) return;
    Selection* selection = world->GetEntitySelection();
    for (int i = 0; i < world->GetEntityCount(); i++) {
        Entity* e = world->GetEntity(i);
        if (!e->GetTypeStr() || !bh::EqualsIgnoreCase(e->GetTypeStr(), type)) continue;
        e->Hide(hide ? 1 : 0);
        e->HideSpecialy(hide ? 1 : 0);
        // The selection holds entity indices, so `i` serves both as scene index and as the item to
        // remove.
        if (hide && selection->TestItem(i) >= 0) selection->RemoveItem(i);
    }
}

void DlgExtendedSelect::OnEsHide()
{
    for (const EntityType& t : types)
        if (t.marked) HideType(t.text, true);
    if (theInterface) {
        theInterface->UpdateSelectionBox();
        theInterface->RedrawAllViews();
    }
}

void DlgExtendedSelect::OnEsUnhide()
{
    for (const EntityType& t : types)
        if (t.marked) HideType(t.text, false);
    // Showing entities does not touch the selection, so unlike OnEsHide only a redraw follows.
    if (theInterface) theInterface->RedrawAllViews();
}

void DlgExtendedSelect::OnEsNone()
{
    for (EntityType& t : types) t.marked = false;
    Changed();
}

void DlgExtendedSelect::OnEsAll()
{
    for (EntityType& t : types) t.marked = true;
    Changed();
}

void DlgExtendedSelect::OnEsInvert()
{
    for (EntityType& t : types) t.marked = !t.marked;
    Changed();
}

void DlgExtendedSelect::OnDblclkEtypeList(bool ctrl, int caret)
{
    if (ctrl) {
        // `caret` indexes `types` in its sorted order; a click outside the entries changes
        // nothing.
        if (caret < 0 || size_t(caret) >= types.size()) return;
        // With three types and caret 1, types 0 and 2 are hidden and type 1 is shown. Entities
        // without a type string match no entry and keep their state.
        for (size_t k = 0; k < types.size(); k++) HideType(types[k].text, int(k) != caret);
        for (size_t k = 0; k < types.size(); k++) types[k].marked = int(k) == caret;
    } else {
        const auto first = std::find_if(types.begin(), types.end(), [](const EntityType& t) { return t.marked; });
        if (first == types.end()) return;
        // A mixed state resolves to shown: with one of three entities hidden, HideType gets false
        // and all three are shown. Only when none is hidden does the double click hide them.
        bool any_hidden = false;
        if (world)
            for (int i = 0; i < world->GetEntityCount(); i++) {
                Entity* e = world->GetEntity(i);
                if (e->GetTypeStr() && bh::EqualsIgnoreCase(e->GetTypeStr(), first->text) && e->IsHidden())
                    any_hidden = true;
            }
        HideType(first->text, !any_hidden);
    }
    if (theInterface) {
        theInterface->UpdateSelectionBox();
        theInterface->RedrawAllViews();
    }
    Changed();
}

void DlgExtendedSelect::OnMove(int left, int top, int right, int bottom)
{
    if (!position_ready) return;
    int32_t rect[4] = {left, top, right, bottom};
    RegistryClass registry;
    // A result of 0 means the key could not be opened; the move is then simply not remembered.
    if (registry.OpenKeyDirectory(HKEY_CURRENT_USER, BH_SETTINGS_KEY) == 0) return;
    registry.SetKeyValue(POSITION_VALUE, rect, sizeof rect);
}

bool DlgExtendedSelect::ReadStoredPosition(int& left, int& top, int& right, int& bottom)
{
    int32_t rect[4] = {};
    RegistryClass registry;
    if (registry.OpenKeyDirectory(HKEY_CURRENT_USER, BH_SETTINGS_KEY) == 0) return false;
    // Anything but the full 16 bytes counts as no stored position. The outputs are written only
    // after this test, so on false the caller's values stay as they were.
    if (registry.GetKeyValue(POSITION_VALUE, rect, sizeof rect) != sizeof rect) return false;
    left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
    return true;
}

DlgExtendedSelect* ToggleExtendedSelectWindow()
{
    if (extended_sel_dlg) {
        delete extended_sel_dlg;
        return nullptr;
    }
    extended_sel_dlg = new DlgExtendedSelect;
    // The list is filled before the opener runs, so the window starts with complete contents.
    extended_sel_dlg->OnInitDialog();
    if (extended_select_window_opener) extended_select_window_opener(extended_sel_dlg);
    return extended_sel_dlg;
}

void CloseExtendedSelectWindow()
{
    // The window is deleted with its close box rather than left hidden behind a cleared global.
    delete extended_sel_dlg;
}
