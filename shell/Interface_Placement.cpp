// Entities placed by mouse: the Ctrl click of movie editing that inserts a key into a movie path, and the
// Ctrl right click that places the entity page's template.

#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "objects/Brush.h"
#include "scene/UndoAction.h"
#include "scene/World.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"
#include "windows/DlgExtendedSelect.h"
#include "windows/EntityDlg.h"

#include <algorithm>
#include <cstring>

namespace {

// The clicked point's in-plane coordinates of flat view `view` replace those of `p`; its depth stays.
void TakeInPlane(_D3DVECTOR& p, const _D3DVECTOR& clicked, unsigned long view)
{
    // For view 0, a click at (64, 0, 32) on p = (5, 40, 7) gives (64, 40, 32): the 0 that
    // SetPositionText stores for the missing axis must not reach p.
    switch (view) {
        case 0:
            p.x = clicked.x, p.z = clicked.z;
            break;
        case 1:
            p.x = clicked.x, p.y = clicked.y;
            break;
        case 2:
            p.y = clicked.y, p.z = clicked.z;
            break;
        default:
            break;
    }
}

}  // namespace

// Finds the object whose path an added key belongs to. A selected brush wins over entities and is
// its own owner. A selected entity may be a key of a path, in which case the object it names as
// path parent is the owner; if that lookup fails, the entity itself is. Only the first selected
// object counts, and with none both results are null.
BaseObject* CInterface::FindPathOwner(BaseObject*& selected) const
{
    selected = nullptr;
    if (world == nullptr) return nullptr;
    World& w = *world;
    for (int i = 0; i < w.brush_count; i++)
        if (w.brush[i]->is_selected) return selected = w.brush[i];
    for (int i = 0; i < w.entity_count; i++) {
        if (w.entity_selection.TestItem(i) < 0) continue;
        selected = w.entity[i];
        BaseObject* owner = BaseObject::GetObjectFromID(w.entity[i]->GetPathParent());
        return owner != nullptr ? owner : selected;
    }
    return nullptr;
}

// Takes over `key`: on false it has been deleted, on true it belongs to the world, so the caller
// must not touch it after a failure.
bool CInterface::InsertKeyIntoPath(Entity* key, bool target, bool clear_first)
{
    BaseObject* selected = nullptr;
    BaseObject* owner = FindPathOwner(selected);
    if (owner == nullptr) {
        delete key;
        return false;
    }
    const uint32_t owner_id = owner->GetObjectID();
    // Starting a new path on an object without path keys clears the animation of the other
    // objects; the owner's own lists are spared.
    if (clear_first && selected == owner && owner->GetPath()->GetCount() == 0) ClearAnimation(owner_id);
    key->SetPathParent(owner_id);
    SimpleList<uint32_t>* list = target ? owner->GetTargetPath() : owner->GetPath();
    // With the owner itself selected the key goes to the front. With a key selected it goes right
    // behind that one: in the list 10, 11, 12 with 11 selected, found is 1 and the new key lands
    // at index 2. A selected key that is not in this list, such as a target key when a path key is
    // added, sends the new one to the end. The index is fixed before Cancel, which can change the
    // selection.
    int at = 0;
    if (selected != owner) {
        const int found = list->GetIndex(selected->GetObjectID());
        at = found >= 0 ? found + 1 : list->GetCount();
    }
    key->SetPosition(last_entity_position);
    if (editor_state != ES_NONE) Cancel();
    if (!world->NewEntityCreated(key, 1)) {
        delete key;
        return false;
    }
    // The owner outlives Cancel and the new entity: neither deletes objects. Its list is found again by id
    // all the same, in case the array moved it.
    BaseObject* still = BaseObject::GetObjectFromID(owner_id);
    // The key is already in the world, so the result stays true although no list receives it.
    if (still == nullptr) return true;
    list = target ? still->GetTargetPath() : still->GetPath();
    // The clamp keeps the index valid should the list have become shorter since it was computed.
    list->Insert(key->GetObjectID(), std::min(at, list->GetCount()));
    return true;
}

// The box is marked active and recomputed before SetSizeText, which reads both and would otherwise
// show a mouse delta or old measurements.
void CInterface::FinishPlacement()
{
    selection_box_active = 1;
    editor_state = ES_SELECTED;
    UpdateSelectionBox();
    SetSizeText();
    SetCountText();
    RedrawAllViews();
}

void CInterface::InsertPathPoint(bool target)
{
    if (active_view > 2 || world == nullptr) return;
    // Without the key template the click is not a path point: nothing happens.
    Entity* key_template =
        entity_parser ? entity_parser->GetTemplate(target ? "target_point" : "object_point", 1) : nullptr;
    if (key_template == nullptr) return;
    // Only the two axes of the view follow the click; the depth is that of the previous placement,
    // so successive clicks stay on one plane.
    TakeInPlane(last_entity_position, world_position, active_view);
    project_file_need_save = 1;
    CBrackenhold2Doc::MarkFileAsDirty(true);
    auto* key = new Entity;
    *key = *key_template;
    InsertKeyIntoPath(key, target, true);
    FinishPlacement();
}

// Places a copy of the template chosen in the entity page, so later changes to the entity leave
// the template alone. Path keys, recognised by their exact name, go through InsertKeyIntoPath and
// therefore need a selected object; anything else is added at the clicked point.
void CInterface::PlaceEntity()
{
    if (active_view > 2 || world == nullptr) return;
    TakeInPlane(last_entity_position, world_position, active_view);
    if (entity_dlg == nullptr || entity_dlg->selected_entity < 0) return;
    EntityParser* parser = entity_dlg->entity_parser ? entity_dlg->entity_parser : entity_parser;
    Entity* chosen = parser ? parser->GetTemplate(entity_dlg->selected_entity, 1) : nullptr;
    if (chosen == nullptr) return;
    // Room is checked before the document is marked as changed and before anything is allocated,
    // so a full array leaves the project unmodified.
    if (!world->HasRoomForEntities(1)) {
        world->HasRoom(0, 1, 0);  // says which array is full
        return;
    }
    project_file_need_save = 1;
    CBrackenhold2Doc::MarkFileAsDirty(true);
    auto* e = new Entity;
    *e = *chosen;
    if (extended_sel_dlg != nullptr) extended_sel_dlg->UpdateETypesAdd(e->GetTypeStr());
    const char* name = e->GetName();
    bool placed;
    if (name && (std::strcmp(name, "object_point") == 0 || std::strcmp(name, "target_point") == 0)) {
        // The last argument is false: placing a key from the entity page keeps the animation of
        // other objects, unlike InsertPathPoint.
        placed = InsertKeyIntoPath(e, std::strcmp(name, "target_point") == 0, false);
    } else {
        e->SetPosition(last_entity_position);
        if (editor_state != ES_NONE) Cancel();
        placed = world->NewEntityCreated(e, 1);
        if (!placed) delete e;
    }
    selection_box_active = 1;
    editor_state = ES_SELECTED;
    // After a failed placement `e` has been deleted, so only a placed entity may be handed to the
    // undo action.
    if (placed) {
        auto* action = new CUndoActionCreate;
        action->AddObject(e);
        world->AddUndoAction(action);
    }
    UpdateSelectionBox();
    SetSizeText();
    SetCountText();
    RedrawAllViews();
}
