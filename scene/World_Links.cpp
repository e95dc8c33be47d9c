// World: the link commands among selected objects, the queries on selected paths, the movie name.
#include "scene/World.h"

#include "entities/Entity.h"
#include "foundation/CommonUtility.h"
#include "shell/Interface.h"

#include <utility>
#include <vector>

namespace {

void RedrawAll()
{
    if (theInterface) theInterface->RedrawAllViews();
}

}  // namespace

// Brushes come first, then entities, each in the order of its selection list. The pointers are not
// owned.
std::vector<BaseObject*> World::SelectedObjects() const
{
    std::vector<BaseObject*> objects;
    objects.reserve(size_t(brush_selection.GetItemCount() + entity_selection.GetItemCount()));
    for (int i = 0; i < brush_selection.GetItemCount(); i++) objects.push_back(brush[brush_selection.GetItem(i)]);
    for (int i = 0; i < entity_selection.GetItemCount(); i++) objects.push_back(entity[entity_selection.GetItem(i)]);
    return objects;
}

// Links the selected objects in one of three ways: all with the first one, all brushes to a single
// entity, or the entities as a chain. Any other selection changes nothing and causes no redraw.
void World::Link(unsigned char link_first, unsigned char link_method_2)
{
    const int brushes = brush_selection.GetItemCount();
    const int entities = entity_selection.GetItemCount();
    BaseObject* first = nullptr;
    // A remembered ID counts only if its object heads one of the two selection lists. Otherwise
    // `first` stays null, and even a link_first call falls through to the other two ways.
    if (first_selected_id != BH_NONE) {
        if (brushes > 0 && brush[brush_selection.GetItem(0)]->GetObjectID() == first_selected_id)
            first = brush[brush_selection.GetItem(0)];
        if (entities > 0 && entity[entity_selection.GetItem(0)]->GetObjectID() == first_selected_id)
            first = entity[entity_selection.GetItem(0)];
    } else {
        if (brushes > 0) first = brush[brush_selection.GetItem(0)];
        // With nothing remembered, the first entity takes precedence over the first brush.
        if (entities > 0) first = entity[entity_selection.GetItem(0)];
    }

    if (link_first && first) {
        for (BaseObject* o : SelectedObjects()) {
            if (o->GetObjectID() == first->GetObjectID()) continue;
            // The flag sets the direction: with it the others link to `first`, without it `first`
            // links to each of them.
            if (link_method_2)
                o->AddLinkedObjectID(first->GetObjectID());
            else
                first->AddLinkedObjectID(o->GetObjectID());
        }
    } else if (entities == 1 && brushes >= 1) {
        const uint32_t target = entity[entity_selection.GetItem(0)]->GetObjectID();
        for (int i = 0; i < brushes; i++) brush[brush_selection.GetItem(i)]->AddLinkedObjectID(target);
    } else if (entities >= 2 && brushes == 0) {
        // Each entity links to the next and the last to none: A, B, C gives A to B and B to C.
        for (int i = 0; i + 1 < entities; i++)
            entity[entity_selection.GetItem(i)]->AddLinkedObjectID(
                entity[entity_selection.GetItem(i + 1)]->GetObjectID());
    } else {
        return;
    }
    RedrawAll();
}

void World::Unlink()
{
    const std::vector<BaseObject*> objects = SelectedObjects();
    // Goes through all ordered pairs, so links in both directions disappear; links to objects
    // outside the selection stay.
    for (BaseObject* x : objects)
        for (BaseObject* o : objects) o->RemoveLinkedObjectID(x->GetObjectID());
    RedrawAll();
}

// Reverses the links among the selected objects in two passes: all are removed and noted first,
// then added the other way round. Adding at once would let a later pair find the new link and turn
// it back: B to A becomes A to B, which the pair (B, A) would then remove again.
void World::Changelink()
{
    const std::vector<BaseObject*> objects = SelectedObjects();
    std::vector<std::pair<uint32_t, uint32_t>> reversed;
    for (BaseObject* a : objects)
        for (BaseObject* b : objects)
            if (b->RemoveLinkedObjectID(a->GetObjectID())) reversed.emplace_back(a->GetObjectID(), b->GetObjectID());
    for (const auto& [a, b] : reversed) {
        BaseObject* from = BaseObject::GetObjectFromID(a);
        // Both ends are looked up again by ID, and a link is added only if both still exist.
        if (from && BaseObject::GetObjectFromID(b)) from->AddLinkedObjectID(b);
    }
    RedrawAll();
}

unsigned char World::IsEntitySelected(uint32_t id) const
{
    for (int i = 0; i < entity_selection.GetItemCount(); i++)
        if (entity[entity_selection.GetItem(i)]->GetObjectID() == id) return 1;
    return 0;
}

// A path counts as selected when a key of the object's path or target path is a selected entity,
// or when the object itself is selected as an entity or a brush. An unknown ID gives 0.
unsigned char World::IsPathSelected(uint32_t object_id) const
{
    BaseObject* object = BaseObject::GetObjectFromID(object_id);
    if (object == nullptr) return 0;
    for (SimpleList<uint32_t>* keys : {object->GetPath(), object->GetTargetPath()})
        for (int k = 0; k < keys->GetCount(); k++)
            if (IsEntitySelected(keys->Get(k))) return 1;
    if (IsEntitySelected(object_id)) return 1;
    for (int i = 0; i < brush_selection.GetItemCount(); i++)
        if (brush[brush_selection.GetItem(i)]->GetObjectID() == object_id) return 1;
    return 0;
}

void World::SetMovieName(const char* name)
{
    // Copied before the old name is deleted, so `name` may point to the current movie name.
    char* copy = CopyString(name);
    delete[] movie_name;
    movie_name = copy;
}

// Returns the longer of the path and target path times of one object found from the selection, or
// 0 when no object is found.
float World::ComputePathTimeForSelection()
{
    BaseObject* candidate = nullptr;
    for (int i = 0; i < brush_selection.GetItemCount() && !candidate; i++)
        if (brush[brush_selection.GetItem(i)]->GetPath()->GetCount() > 0) candidate = brush[brush_selection.GetItem(i)];
    if (entity_selection.GetItemCount() > 0) {
        // Any selected entity discards the brush found above, even if no entity then leads to a
        // path.
        candidate = nullptr;
        for (int i = 0; i < entity_selection.GetItemCount() && !candidate; i++) {
            Entity* e = entity[entity_selection.GetItem(i)];
            if (e->GetPath()->GetCount() > 0)
                candidate = e;
            else
                candidate = BaseObject::GetObjectFromID(e->GetPathParent());
        }
    }
    if (candidate == nullptr) return 0.0f;
    const float path_time = candidate->ComputePathTime(0);
    const float target_time = candidate->ComputePathTime(1);
    return path_time > target_time ? path_time : target_time;
}
