// Controller commands on the scene as a whole: growing the selection by what is linked to it, pivot
// entities for brushes and the terrain modifier tool.

#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "foundation/Selection.h"
#include "objects/Brush.h"
#include "platform/CaseCompare.h"
#include "scene/World.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"
#include "windows/TerrainDlg.h"

#include <cstring>
#include <vector>

namespace {

// A null entity, or one without a type string, yields false, so the results of GetEntityFromID go
// in unchecked. Case is ignored: "Pivot" matches "pivot".
bool TypeIs(const Entity* e, const char* type)
{
    const char* t = e ? e->GetTypeStr() : nullptr;
    return t && bh::StrICmp(t, type) == 0;
}

bool IsEye(const Entity* e)
{
    return TypeIs(e, "VISIBILITY_EYE");
}

// The two volume triggers match in any case, while KEY_TRIGGER has to match letter for letter. A
// null entity is no trigger.
bool IsTrigger(const Entity* e)
{
    const char* t = e ? e->GetTypeStr() : nullptr;
    return TypeIs(e, "BOX_TRIGGER") || TypeIs(e, "RADIAL_TRIGGER") || (t && std::strcmp(t, "KEY_TRIGGER") == 0);
}

// One growing pass over the scene's selections; `added` is set when anything joined them.
class RelevantPass {
public:
    RelevantPass(World& scene, bool ignore_triggers, bool eye_only) : w(scene), ignore(ignore_triggers), eyes(eye_only)
    {
    }

    // An entity outside the scene's list or already selected is passed over, so `added` rises only
    // on real growth. SelectRelevant relies on that to stop.
    void AddEntity(const Entity* e)
    {
        const int i = w.GetEntityIndex(e);
        if (i < 0 || w.entity_selection.TestItem(i) >= 0) return;
        w.entity_selection.AddItem(i);
        added = true;
    }
    // The selection list and the brush's own is_selected flag change together here; code that adds
    // brushes to the list has to keep both in step.
    void AddBrush(Brush* b)
    {
        const int i = w.GetBrushIndex(b);
        if (i < 0 || w.brush_selection.TestItem(i) >= 0) return;
        w.brush_selection.AddItem(i);
        b->is_selected = 1;
        added = true;
    }

    // Links are stored on one side only, so they are followed both ways: first what this entity
    // links to, then whatever links to its ID.
    void FromEntity(Entity* e)
    {
        for (int k = 0; k < e->GetLinkedObjectsCount(); k++) {
            const uint32_t id = e->GetLinkedObjectID(k);
            Entity* linked = w.GetEntityFromID(id);
            if (ignore && IsTrigger(linked)) continue;
            // An eye pass takes in eyes alone and any other pass takes in non-eyes alone. An ID
            // that fails this test is still tried as a brush, except in an eye pass.
            if (linked && IsEye(linked) == eyes)
                AddEntity(linked);
            else if (!eyes)
                if (Brush* b = w.GetBrushFromID(id)) AddBrush(b);
        }
        const uint32_t id = e->GetObjectID();
        for (int i = 0; i < w.entity_count; i++) {
            Entity* other = w.entity[i];
            if (other->HasLinkedObjectID(id) && IsEye(other) == eyes && !(ignore && IsTrigger(other))) AddEntity(other);
        }
        if (!eyes)
            for (int i = 0; i < w.brush_count; i++)
                if (w.brush[i]->HasLinkedObjectID(id)) AddBrush(w.brush[i]);
    }

    // SelectRelevant calls this only when the pass is not for eyes, so eyes are refused here
    // without a look at `eyes`.
    void FromBrush(Brush* b)
    {
        for (int k = 0; k < b->GetLinkedObjectsCount(); k++) {
            const uint32_t id = b->GetLinkedObjectID(k);
            Entity* linked = w.GetEntityFromID(id);
            if (ignore && IsTrigger(linked)) continue;
            if (linked && !IsEye(linked)) AddEntity(linked);
            if (Brush* other = w.GetBrushFromID(id)) AddBrush(other);
        }
        const uint32_t id = b->GetObjectID();
        for (int i = 0; i < w.entity_count; i++) {
            Entity* e = w.entity[i];
            if (!IsEye(e) && e->HasLinkedObjectID(id) && !(ignore && IsTrigger(e))) AddEntity(e);
        }
        for (int i = 0; i < w.brush_count; i++)
            if (w.brush[i]->HasLinkedObjectID(id)) AddBrush(w.brush[i]);
    }

    World& w;
    bool ignore, eyes;
    bool added = false;
};

}  // namespace

// The selection grows to everything reachable through links, however many steps away. With A
// linked to B and B to C, selecting A brings in all three.
void CInterface::SelectRelevant(bool ignore_triggers)
{
    if (!world) return;
    World& w = *world;
    // True when no brush is selected and each selected entity is an eye. An empty selection counts
    // too, and then the first pass adds nothing and ends the loop.
    bool eye_only = w.brush_selection.GetItemCount() == 0;
    // Taken before the selection grows, because path keys are completed only for the entities
    // selected at the start.
    std::vector<int> initial;
    for (int k = 0; k < w.entity_selection.GetItemCount(); k++) {
        initial.push_back(w.entity_selection.GetItem(k));
        eye_only = eye_only && IsEye(w.entity[initial.back()]);
    }
    for (;;) {
        RelevantPass pass(w, ignore_triggers, eye_only);
        // The loops see entries added during the same pass: the counts are read at every step.
        for (int k = 0; k < w.entity_selection.GetItemCount(); k++)
            pass.FromEntity(w.entity[w.entity_selection.GetItem(k)]);
        if (!eye_only)
            for (int k = 0; k < w.brush_selection.GetItemCount(); k++)
                pass.FromBrush(w.brush[w.brush_selection.GetItem(k)]);
        // A further pass is needed after any growth, since brushes are walked after entities and
        // may have added entities. Selected items are never added twice, so the loop ends.
        if (!pass.added) break;
    }
    // The other keys of the path each first selected key belongs to.
    if (!eye_only)
        for (int i : initial) {
            Entity* key = w.entity[i];
            BaseObject* owner = BaseObject::GetObjectFromID(key->path_parent_id);
            if (!owner) continue;
            // A key belongs to one of its owner's two lists. When the main path does not hold its
            // ID, the target path is used.
            SimpleList<uint32_t>* keys =
                owner->GetPath()->GetIndex(key->GetObjectID()) >= 0 ? owner->GetPath() : owner->GetTargetPath();
            // AddEntity applies no trigger or eye filter, so all keys of the path join whatever
            // ignore_triggers says. Their own links are not followed.
            RelevantPass pass(w, false, false);
            for (int k = 0; k < keys->GetCount(); k++)
                if (Entity* e = w.GetEntityFromID(keys->Get(k))) pass.AddEntity(e);
        }
    w.ComputeSelectionBox(selection_box);
    RedrawAllViews();
}

// Gives each selected brush a chain of two entities: the brush links to a pivot, and the pivot
// links to a target_position.
void CInterface::CreatePivotForSelection()
{
    if (!world || !entity_parser) return;
    World& w = *world;
    Entity* target_template = entity_parser->GetTemplate("target_position", 1);
    Entity* pivot_template = entity_parser->GetTemplate("pivot", 1);
    if (!target_template || !pivot_template) return;
    // The brushes are collected first, so the loop below does not depend on what creating entities
    // does to the selection.
    std::vector<Brush*> brushes;
    for (int k = 0; k < w.brush_selection.GetItemCount(); k++) brushes.push_back(w.brush[w.brush_selection.GetItem(k)]);
    bool changed = false;
    for (Brush* b : brushes) {
        bool has_pivot = false;
        for (int k = 0; k < b->GetLinkedObjectsCount() && !has_pivot; k++)
            has_pivot = TypeIs(w.GetEntityFromID(b->GetLinkedObjectID(k)), "pivot");
        // A brush already linked to a pivot is skipped, so repeating the command adds no second
        // one. Room for both entities is checked up front so that no half chain is left.
        if (has_pivot || !w.HasRoomForEntities(2)) continue;
        auto* target = new Entity;
        *target = *target_template;
        // The target stands 50 units above the pivot point: a brush pivot at (10, 20, 0) puts it
        // at (10, 20, 50).
        target->SetPosition(b->pivot + _D3DVECTOR(0.0f, 0.0f, 50.0f));
        w.NewEntityCreated(target, 1);
        auto* pivot = new Entity;
        *pivot = *pivot_template;
        pivot->SetPosition(b->pivot);
        // The target has been handed to the scene by now, and its object ID is read only after
        // that.
        pivot->AddLinkedObjectID(target->GetObjectID());
        w.NewEntityCreated(pivot, 1);
        b->AddLinkedObjectID(pivot->GetObjectID());
        changed = true;
    }
    if (!changed) return;
    SetCountText();
    project_file_need_save = 1;
    CBrackenhold2Doc::MarkFileAsDirty(true);
}

void CInterface::EnableTerrainModifier(bool enable)
{
    if (!enable) {
        // Cancel runs only while the terrain tool is the current state, so switching it off does
        // not interrupt another tool.
        if (editor_state == ES_TERRAIN) Cancel();
        return;
    }
    // Enabling twice keeps the open window instead of replacing it.
    if (editor_state == ES_TERRAIN) return;
    // A window left over from a terrain editing that ended without Cancel (a selection dialog or an undo set
    // another state) goes before the new one comes.
    delete terrain_modifier_dlg;
    terrain_modifier_dlg = OpenTerrainModifierWindow();
    SetEditorState(ES_TERRAIN);
    ChangeCursor();
    RedrawView(3);
}
