/*
 * Carries out the undo of each kind of scene action and fills the action that reverses it. An
 * action collects ids or objects through AddID and AddObject, and CUndoBuffer later calls its
 * CreateRedo and Undo. Ids are turned into array positions at undo time, because positions shift
 * when objects are removed. A delete action stands apart: it owns copies of its objects, and its
 * CreateRedo has to run after its Undo. Undoing creations, deletions and object selections also
 * sets the controller's editor state, which moves and rotations leave alone.
 */
#include "scene/UndoAction.h"

#include "entities/Entity.h"
#include "objects/Brush.h"
#include "platform/NumberText.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <cstring>
#include <string>

namespace {

// The controller's editor state pushed down one step, then `state`.
void PushEditorState(CInterface* iface, uint32_t state)
{
    if (!iface) return;
    // The oldest place is written first. With current 3 and previous 0, pushing 0 gives current 0,
    // previous 3, older 0; in the opposite order the new state would fill all three.
    iface->older_editor_state = iface->old_editor_state;
    iface->old_editor_state = iface->editor_state;
    iface->editor_state = state;
    iface->ChangeCursor();
}

// The ids are indices into so_vertex here. That list may have shrunk since they were recorded, so
// an index past its end is passed over.
void SetVertexSelected(const SimpleList<uint32_t>& ids, unsigned char selected)
{
    if (!world) return;
    for (int i = 0; i < ids.GetCount(); i++)
        if (ids.Get(i) < uint32_t(world->so_vertex_count)) world->so_vertex[ids.Get(i)].selected = selected;
}

// Puts the objects named by `ids` into the selection or takes them out; ids of nothing are skipped.
void SetObjectsSelected(const SimpleList<uint32_t>& ids, bool selected)
{
    // Callers have checked `world`. A brush is marked both in its own flag and in the selection
    // list, and the two must agree; for an entity only the list changes here.
    for (int i = 0; i < ids.GetCount(); i++) {
        const uint32_t id = ids.Get(i);
        if (Brush* b = world->GetBrushFromID(id)) {
            b->is_selected = selected;
            const int index = world->GetBrushIndex(b);
            selected ? world->brush_selection.AddItem(index) : world->brush_selection.RemoveItem(index);
        } else if (Entity* e = world->GetEntityFromID(id)) {
            const int index = world->GetEntityIndex(e);
            selected ? world->entity_selection.AddItem(index) : world->entity_selection.RemoveItem(index);
        }
    }
}

}  // namespace

// ----- base ------------------------------------------------------------------------------------------

CUndoAction::~CUndoAction()
{
    delete[] desc;
}

const char* CUndoAction::GetActionDescription()
{
    // Built at the first request and then kept, so a count in the text is the count at that
    // moment.
    if (desc == nullptr) GenerateDescription();
    return desc;
}

void CUndoAction::SetDescription(const char* text)
{
    // The old text is freed before the new one is read, so `text` must not point into desc.
    delete[] desc;
    const size_t n = std::strlen(text);
    desc = new char[n + 1];
    std::memcpy(desc, text, n + 1);
}

// ----- id lists ---------------------------------------------------------------------------------------

void CUndoActionCommon::CreateRedo(CUndoAction* redo)
{
    // AddID lets the receiver choose what to store: an id list keeps the number, while a delete
    // action copies the live object and so has to be filled before that object is removed.
    for (int i = 0; i < objects.GetCount(); i++) redo->AddID(objects.Get(i));
}

void CUndoActionCommon::AddObject(BaseObject* object)
{
    if (object) objects.Add(object->GetObjectID());
}

void CUndoActionCreate::GenerateDescription()
{
    SetDescription(bh::Format("Create %d object(s).", objects.GetCount()).c_str());
}

void CUndoActionCreate::Undo(CInterface* iface)
{
    if (world) {
        world->ClearSelection();
        for (int i = 0; i < objects.GetCount(); i++) {
            const uint32_t id = objects.Get(i);
            // The index is looked up afresh for each id, since a removal moves the later brushes
            // down.
            if (Brush* b = world->GetBrushFromID(id))
                world->DeleteBrush(world->GetBrushIndex(b));
            else
                world->DeleteEntityByID(id);
        }
    }
    PushEditorState(iface, 0);
}

void CUndoActionSelect::GenerateDescription()
{
    SetDescription(bh::Format("Select %d object(s).", objects.GetCount()).c_str());
}

void CUndoActionSelect::Undo(CInterface* iface)
{
    if (vertex) {
        SetVertexSelected(objects, 0);
        return;
    }
    if (!world) return;
    SetObjectsSelected(objects, false);
    // State 3 goes with a selection and 0 with none; other objects may still be selected, hence
    // the test.
    PushEditorState(iface, world->IsSomethingSelected() ? 3 : 0);
}

void CUndoActionDeselect::GenerateDescription()
{
    SetDescription(bh::Format("Deselect %d object(s).", objects.GetCount()).c_str());
}

void CUndoActionDeselect::Undo(CInterface* iface)
{
    if (vertex) {
        SetVertexSelected(objects, 1);
        return;
    }
    if (!world) return;
    SetObjectsSelected(objects, true);
    PushEditorState(iface, 3);
}

// ----- delete -----------------------------------------------------------------------------------------

CUndoActionDelete::~CUndoActionDelete()
{
    // The base destructor frees only the text, so the copies have to be deleted here.
    Empty();
}

void CUndoActionDelete::Empty()
{
    for (int i = 0; i < objects.GetCount(); i++) {
        delete objects.Get(i)->object;
        delete objects.Get(i);
    }
    objects.Reset();
}

void CUndoActionDelete::GenerateDescription()
{
    SetDescription(bh::Format("Delete %d object(s).", objects.GetCount()).c_str());
}

void CUndoActionDelete::AddObject(BaseObject* object)
{
    if (object == nullptr) return;
    // The id is kept beside the copy so that Undo can give it back, and other actions naming that
    // id find the object again.
    objects.Add(new SDeleteList{object->GetCopy(), object->GetObjectID()});
}

void CUndoActionDelete::AddID(uint32_t id)
{
    AddObject(BaseObject::GetObjectFromID(id));
}

void CUndoActionDelete::Undo(CInterface* iface)
{
    if (!world) return;
    world->ClearSelection();
    // Whatever is not a brush counts as an entity. Entries skipped below because their id is in
    // use are counted too, so the request may be larger than needed.
    int brushes = 0, entities = 0;
    for (int i = 0; i < objects.GetCount(); i++) {
        if (objects.Get(i)->object->GetBrush())
            brushes++;
        else
            entities++;
    }
    // Nothing comes back when it cannot all come back.
    if (world->HasRoom(brushes, entities, 0)) {
        for (int i = 0; i < objects.GetCount(); i++) {
            SDeleteList* entry = objects.Get(i);
            // An object that was re-created meanwhile (by a redo of its creation) keeps the id.
            if (BaseObject::GetObjectFromID(entry->id) != nullptr) continue;
            // The scene gets the object made from the copy; the copy stays with the action until
            // Empty.
            BaseObject* object = entry->object->CreateFromCopy(entry->id);
            if (Brush* b = object->GetBrush()) {
                world->AddBrush(b);
                b->is_selected = 1;
                world->brush_selection.AddItem(world->brush_count - 1);
            } else if (Entity* e = object->GetEntity()) {
                world->AddEntity(e);
                world->entity_selection.AddItem(world->entity_count - 1);
            } else {
                delete object;
            }
        }
    }
    PushEditorState(iface, 3);
}

void CUndoActionDelete::CreateRedo(CUndoAction* redo)
{
    for (int i = 0; i < objects.GetCount(); i++) {
        const uint32_t id = objects.Get(i)->id;
        // An id that names nothing, as after a refusal by HasRoom, is left out, so the redo has
        // nothing to remove for it.
        if (BaseObject::GetObjectFromID(id) != nullptr) redo->AddID(id);
    }
}

// ----- move and rotate ----------------------------------------------------------------------------------

void CUndoActionMove::GenerateDescription()
{
    SetDescription(vertex ? "Move vertices." : "Move objects.");
}

void CUndoActionMove::Undo(CInterface* /*iface*/)
{
    if (!world) return;
    if (vertex)
        world->SOVertexMove(delta);
    else
        world->MoveObjects(objects, delta);
}

void CUndoActionRotate::GenerateDescription()
{
    SetDescription(bh::Format("Rotate objects in view %d.", view).c_str());
}

void CUndoActionRotate::Undo(CInterface* /*iface*/)
{
    if (world) world->RotateObjects(objects, angle, uint32_t(view), pivot);
}
