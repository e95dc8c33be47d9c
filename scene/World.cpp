/*
 * Owns the objects of a scene and keeps what refers to them in step as they come and go. Brushes
 * and entities lie in arrays without gaps; selections, groups and shared vertices hold positions
 * in these arrays, while links and first_selected_id hold object ids. Adding appends and leaves
 * positions as they are. Removal goes through RemoveObjects, which closes the gaps, gets a map
 * from old to new positions and sends the holders of positions through it. Scenes can share
 * textures, so the constructor enters each one in a list that ReleaseTextures consults.
 */
#include "scene/World.h"

#include "entities/ActorGroup.h"
#include "entities/DecalTemplate.h"
#include "entities/Entity.h"
#include "platform/DialogHost.h"
#include "platform/sw/SwSurface.h"
#include "renderer/gx.h"
#include "renderer/gx_Texture.h"
#include "scene/UndoAction.h"
#include "shell/Interface.h"
#include "windows/DlgExtendedSelect.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

World* world = nullptr;
// 0xFFFFFFFF stands for no texture, and NamesTexture turns it down by range before reading the
// table.
uint32_t darkmap = 0xFFFFFFFF;

namespace {

// Removes from `object`'s links every id of `gone`, keeping the order of the rest.
void DropLinks(BaseObject* object, const std::unordered_set<uint32_t>& gone)
{
    // Runs from the end, so a removal shifts only links that have been looked at.
    for (int k = object->GetLinkedObjectsCount() - 1; k >= 0; k--) {
        if (gone.count(object->GetLinkedObjectID(k))) object->RemoveLinkedObjectIDAtIndex(k);
    }
}

// The selection's values through `map` (old index to new, -1 for gone), in their order.
void MapSelection(Selection& selection, const std::vector<int>& map)
{
    // The new values are gathered before the list is cleared. With the map {0, -1, 1}, a selection
    // of 2, 1, 0 becomes 1, 0; an index outside the map counts as gone.
    std::vector<int> kept;
    kept.reserve(selection.GetItemCount());
    bool changed = false;
    for (int i = 0; i < selection.GetItemCount(); i++) {
        const int v = selection.GetItem(i);
        const int to = v >= 0 && v < int(map.size()) ? map[v] : -1;
        changed |= to != v;
        if (to >= 0) kept.push_back(to);
    }
    if (!changed) return;
    selection.ClearList();
    for (int v : kept) selection.AddItemMulti(v);
}

// Compacts `slots` (count live entries) by `gone`, deleting the gone objects; returns old-to-new positions.
template <class T>
std::vector<int> CompactSlots(T** slots, int& count, const std::vector<char>& gone)
{
    // `gone` may be shorter than the array or empty, and slots past its end stay. With the second
    // of four slots marked, the map is {0, -1, 1, 2}, the count 3 and the last slot null.
    std::vector<int> map(count, -1);
    int to = 0;
    for (int i = 0; i < count; i++) {
        if (i < int(gone.size()) && gone[i]) {
            delete slots[i];
            continue;
        }
        map[i] = to;
        // `to` is at most i, so no slot is overwritten before it has been read.
        slots[to++] = slots[i];
    }
    for (int i = to; i < count; i++) slots[i] = nullptr;
    count = to;
    return map;
}

// Every scene alive. The loader builds a level in a fresh scene while the open one still stands, so two can
// live at once: the textures they share by group (the darkmap, material textures of level 4) may only go
// with the last of them.
std::vector<const World*>& LiveScenes()
{
    static std::vector<const World*> scenes;
    return scenes;
}

bool NamesTexture(uint32_t handle)
{
    return handle < GX_TEXTURE_COUNT && gxvTTable[handle] != nullptr;
}

// The 4 x 4 black texture drawn on surfaces without material in the lightmapped view, at its fixed slot.
void CreateDarkmap()
{
    gxvTForceMipmap = 0;
    darkmap = gxTCreate(4, 4, 32, DARKMAP_LEVEL, 0, 1, 0, DARKMAP_SLOT);
    if (NamesTexture(darkmap)) {
        GXTexture& t = *gxvTTable[darkmap];
        bh::sw::SwSurfaceDesc desc{};
        if (t.surface && t.surface->Lock(nullptr, &desc, bh::sw::SW_LOCK_WAIT) == bh::sw::SW_OK) {
            const size_t row = size_t(4) * t.actformat->pixelsize;  // the surface's own pixel width
            // Rows lie pitch bytes apart, which can be more than their pixels take up. At 2 bytes
            // per pixel each row clears 8 bytes; assuming the 32 bits asked for would clear 16 and
            // could run past the row.
            for (uint32_t y = 0; y < 4; y++) std::memset(desc.bits + size_t(y) * size_t(desc.pitch), 0, row);
            t.surface->Unlock(nullptr);
        }
    }
    gxvTForceMipmap = 0xFFFFFFFF;
}

}  // namespace

World::World()
{
    // A darkmap a scene still alive made is shared; a renderer started or restarted since needs a new one.
    if (!NamesTexture(darkmap) || darkmap != DARKMAP_SLOT) CreateDarkmap();
    LiveScenes().push_back(this);
    AddDefaultGroups();
}

void World::ReleaseTextures()
{
    // This scene leaves the list first. An empty list then means it was the last one, and the
    // search below cannot match the scene's own textures.
    std::vector<const World*>& live = LiveScenes();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (live.empty()) {
        if (darkmap != 0xFFFFFFFF) gxTDestroy(darkmap);
        darkmap = 0xFFFFFFFF;
        gxTDestroyAll(12);
        return;
    }
    // Another scene goes on (a level loaded into a fresh scene replaces this one): lightmap pages are this
    // scene's alone; a material texture goes only when no other scene draws with it.
    gxTDestroyAll(8);
    for (int i = 1; i < material_count; i++) {
        const uint32_t handle = texture_index[i];
        if (!NamesTexture(handle)) continue;
        // The whole list of each other scene is searched, so a texture counts as shared even when
        // the scenes keep it at different positions.
        bool shared = false;
        for (const World* other : live)
            for (int k = 1; k < other->material_count && !shared; k++) shared = other->texture_index[k] == handle;
        if (!shared) gxTRelease(handle, 4);
    }
}

World::~World()
{
    // Deleted directly and not through RemoveObjects, since the selections, groups and links it
    // would repair go with the scene.
    for (int i = 0; i < brush_count; i++) delete brush[i];
    for (int i = 0; i < entity_count; i++) delete entity[i];
    brush_count = entity_count = 0;
    ReleaseTextures();
    delete[] so_vertex;
    delete[] so_edge;
    for (int i = 0; i < cb_brush_count; i++) delete cb_brush[i];
    for (int g = 0; g < group_count; g++) {
        delete group[g][0];
        delete group[g][1];
    }
    group_count = 0;
    for (int i = 0; i < decal_template_count; i++) delete decal_template[i];
    decal_template_count = 0;
    ClearActorGroups();
    delete[] movie_name;
    if (extended_sel_dlg) {
        delete extended_sel_dlg;
        extended_sel_dlg = nullptr;
    }
}

void World::ClearAllDecals()
{
    // Templates, their slots, the decal selection and the decals on the brushes are cleared
    // together, so that none is left referring to a deleted template.
    for (int i = 0; i < decal_template_count; i++) delete decal_template[i];
    for (int i = 0; i < decal_template_count; i++) decal_template[i] = nullptr;
    decal_template_count = 0;
    decal_selection.ClearList();
    for (int i = 0; i < brush_count; i++) brush[i]->ResetDecals();
}

void World::AddDefaultGroups()
{
    // Player is added at position 0 and Bots at 1, and the first argument of SetType follows these
    // positions: each group is its own ally and the other's enemy. The order of the two Add calls
    // therefore matters.
    CActorGroup* player = new CActorGroup;
    player->SetName("Player");
    player->SetType(0, AGT_Ally);
    player->SetType(1, AGT_Enemy);
    actor_groups.Add(player);
    CActorGroup* bots = new CActorGroup;
    bots->SetName("Bots");
    bots->SetType(0, AGT_Enemy);
    bots->SetType(1, AGT_Ally);
    actor_groups.Add(bots);
}

void World::ClearActorGroups()
{
    for (int i = 0; i < actor_groups.GetCount(); i++) delete actor_groups.Get(i);
    actor_groups.Reset();
}

// ----- capacity ---------------------------------------------------------------------------------------

bool World::Fits(int brushes, int entities, int groups) const
{
    // Compares with the free space instead of adding to the count, so a huge request cannot
    // overflow. With 10 brushes free, 10 fits and 11 does not.
    return brushes >= 0 && entities >= 0 && groups >= 0 && brushes <= MAX_BRUSHES - brush_count &&
           entities <= MAX_ENTITIES - entity_count && groups <= MAX_GROUPS - group_count;
}

bool World::HasRoom(int brushes, int entities, int groups) const
{
    if (Fits(brushes, entities, groups)) return true;
    // The group text stands unless brushes or entities are short, and brushes are named first when
    // both are. Call this before the first change, as the message says that nothing was changed.
    const char* text = "Group limit exceeded. Nothing was changed.";
    if (brushes > MAX_BRUSHES - brush_count)
        text = "Brush limit exceeded. Nothing was changed.";
    else if (entities > MAX_ENTITIES - entity_count)
        text = "Entity limit exceeded. Nothing was changed.";
    ShowMessageBox(text, "Warning", MB_OK | MB_ICONWARNING);
    return false;
}

// ----- adding and removing ------------------------------------------------------------------------------

bool World::AddBrush(Brush* b)
{
    // On false the brush still belongs to the caller; once added, it is deleted by the scene.
    if (b == nullptr || brush_count >= MAX_BRUSHES) return false;
    b->index = brush_count;
    brush[brush_count++] = b;
    return true;
}

bool World::AddEntity(Entity* e)
{
    if (e == nullptr || entity_count >= MAX_ENTITIES) return false;
    // The entity keeps the id it came with, unlike in NewEntityCreated. Undoing a deletion relies
    // on this.
    entity[entity_count++] = e;
    return true;
}

void World::DeleteBrush(int index)
{
    if (index < 0 || index >= brush_count) return;
    std::vector<char> gone(brush_count, 0);
    gone[index] = 1;
    RemoveObjects(gone, {});
}

void World::DeleteEntity(int index)
{
    if (index < 0 || index >= entity_count) return;
    std::vector<char> gone(entity_count, 0);
    gone[index] = 1;
    RemoveObjects({}, gone);
}

bool World::DeleteEntityByID(uint32_t id)
{
    Entity* e = GetEntityFromID(id);
    const int index = e ? GetEntityIndex(e) : -1;
    // An id may be known while its entity is not in this scene's array; then nothing is removed.
    if (index < 0) return false;
    DeleteEntity(index);
    return true;
}

// The order of steps matters: ids and type names are read while the objects exist, the remaining
// objects lose their links to them, CompactSlots deletes them, and then positions are mapped. The
// vectors mark objects by array position, and an empty one removes nothing of its kind.
void World::RemoveObjects(const std::vector<char>& brush_gone, const std::vector<char>& entity_gone)
{
    std::unordered_set<uint32_t> gone_ids;
    std::vector<std::string> gone_types;
    for (int i = 0; i < brush_count && i < int(brush_gone.size()); i++)
        if (brush_gone[i]) gone_ids.insert(brush[i]->GetObjectID());
    for (int i = 0; i < entity_count && i < int(entity_gone.size()); i++) {
        if (!entity_gone[i]) continue;
        gone_ids.insert(entity[i]->GetObjectID());
        // Copied, because the entity is deleted before the dialog is told of its type.
        gone_types.emplace_back(entity[i]->GetTypeStr() ? entity[i]->GetTypeStr() : "");
    }
    if (gone_ids.empty() && gone_types.empty()) return;
    // Done after the test above, so that an object without an id is still removed. As BH_NONE
    // names no object, it must not match links either.
    gone_ids.erase(BH_NONE);
    if (!gone_ids.empty()) {
        for (int i = 0; i < brush_count; i++)
            if (i >= int(brush_gone.size()) || !brush_gone[i]) DropLinks(brush[i], gone_ids);
        for (int i = 0; i < entity_count; i++)
            if (i >= int(entity_gone.size()) || !entity_gone[i]) DropLinks(entity[i], gone_ids);
    }
    if (selected_surface_brush >= 0 && selected_surface_brush < int(brush_gone.size()) &&
        brush_gone[selected_surface_brush])
        selected_surface_brush = -1;

    const std::vector<int> brush_map = CompactSlots(brush, brush_count, brush_gone);
    const std::vector<int> entity_map = CompactSlots(entity, entity_count, entity_gone);
    if (extended_sel_dlg)
        for (const std::string& t : gone_types) extended_sel_dlg->UpdateETypesRemove(t.c_str());

    RemoveFromGroups(brush_map, entity_map);
    MapSelection(brush_selection, brush_map);
    MapSelection(b_list, brush_map);
    MapSelection(entity_selection, entity_map);
    // Still a position from before the removal. With brushes 1 and 3 of five gone, the map is {0,
    // -1, 1, -1, 2}, and 4 becomes 2.
    if (selected_surface_brush >= 0) selected_surface_brush = brush_map[selected_surface_brush];
    RemapSOVertices(brush_map);
    if (first_selected_id != BH_NONE && gone_ids.count(first_selected_id)) first_selected_id = BH_NONE;
}

void World::RemoveFromGroups(const std::vector<int>& brush_map, const std::vector<int>& entity_map)
{
    std::vector<int> group_map(group_count, -1);
    int to = 0;
    for (int g = 0; g < group_count; g++) {
        MapSelection(*group[g][0], brush_map);
        MapSelection(*group[g][1], entity_map);
        // A group needs two members, brushes and entities counted together. Survivors are numbered
        // in order: with the middle one of three dissolved, the map is {0, -1, 1}. CompactGroups
        // has to close the gaps in that same order.
        if (group[g][0]->GetItemCount() + group[g][1]->GetItemCount() < 2)
            DeleteGroupSlot(g);
        else
            group_map[g] = to++;
    }
    CompactGroups();
    MapSelection(group_selection, group_map);
}

void World::RemapSOVertices(const std::vector<int>& brush_map)
{
    if (so_vertex_count == 0 && so_edge_count == 0) return;
    std::vector<int> vertex_map(so_vertex_count, -1);
    int kept = 0;
    for (int i = 0; i < so_vertex_count; i++) {
        const int b = so_vertex[i].object;
        const int to = b >= 0 && b < int(brush_map.size()) ? brush_map[b] : -1;
        if (to < 0) continue;
        vertex_map[i] = kept;
        so_vertex[kept] = so_vertex[i];
        so_vertex[kept++].object = to;
    }
    const bool changed = kept != so_vertex_count;
    so_vertex_count = kept;
    int kept_edges = 0;
    // Edges come second because they need the finished vertex map. One stays if its brush and both
    // its ends stay: when vertices 0 to 7 are dropped, the edge 8-9 becomes 0-1.
    for (int i = 0; i < so_edge_count; i++) {
        const int b = so_edge[i].object;
        const int to = b >= 0 && b < int(brush_map.size()) ? brush_map[b] : -1;
        const int e0 = so_edge[i].e.i[0] < vertex_map.size() ? vertex_map[so_edge[i].e.i[0]] : -1;
        const int e1 = so_edge[i].e.i[1] < vertex_map.size() ? vertex_map[so_edge[i].e.i[1]] : -1;
        if (to < 0 || e0 < 0 || e1 < 0) continue;
        SO_EDGE edge = so_edge[i];
        edge.object = to;
        edge.e.i[0] = uint16_t(e0);
        edge.e.i[1] = uint16_t(e1);
        so_edge[kept_edges++] = edge;
    }
    so_edge_count = kept_edges;
    // Vertices keep their order, so while none is lost the indices stay valid; otherwise the
    // stored one could mean another vertex.
    if (changed && theInterface) theInterface->selected_cross_vertex = -1;
}

// ----- look-ups -----------------------------------------------------------------------------------------

Brush* World::GetBrushFromID(uint32_t id) const
{
    BaseObject* object = BaseObject::GetObjectFromID(id);
    // Group id 1 marks brushes and 2 entities; an id of another kind gives null here.
    return object && object->GetGroupID() == 1 ? object->GetBrush() : nullptr;
}

Entity* World::GetEntityFromID(uint32_t id) const
{
    BaseObject* object = BaseObject::GetObjectFromID(id);
    return object && object->GetGroupID() == 2 ? object->GetEntity() : nullptr;
}

int World::GetBrushIndex(const Brush* b) const
{
    for (int i = 0; i < brush_count; i++)
        if (brush[i] == b) return i;
    return -1;
}

int World::GetEntityIndex(const Entity* e) const
{
    for (int i = 0; i < entity_count; i++)
        if (entity[i] == e) return i;
    return -1;
}

Entity* World::GetEntityFromName(const char* name) const
{
    if (name == nullptr) return nullptr;
    for (int i = 0; i < entity_count; i++) {
        const char* own = entity[i]->GetVariableName();
        // The match is exact, including case. When names repeat, the first in array order is
        // returned, and entities without a name are passed over.
        if (own != nullptr && std::string_view(own) == name) return entity[i];
    }
    return nullptr;
}

// ----- object ids ---------------------------------------------------------------------------------------

void World::GenerateIDs()
{
    // Existing ids are left alone, since links and undo actions name objects by them.
    for (int i = 0; i < brush_count; i++)
        if (brush[i]->GetObjectID() == BH_NONE) brush[i]->GenerateNewObjectID();
    for (int i = 0; i < entity_count; i++)
        if (entity[i]->GetObjectID() == BH_NONE) entity[i]->GenerateNewObjectID();
}

bool World::ValidateIDs()
{
    bool duplicate = false;
    auto check = [&duplicate](BaseObject* object) {
        BaseObject* registered = BaseObject::GetObjectFromID(object->GetObjectID());
        // An object keeps its id if the look-up leads back to it. If it leads to another object,
        // this one gets a new id and the result is true; an id that leads nowhere is replaced as
        // well, but is not reported as a duplicate.
        if (registered == object) return;
        if (registered != nullptr) duplicate = true;
        object->GenerateNewObjectID();
    };
    for (int i = 0; i < brush_count; i++) check(brush[i]);
    for (int i = 0; i < entity_count; i++) check(entity[i]);
    return duplicate;
}

// ----- entities ---------------------------------------------------------------------------------------

bool World::NewEntityCreated(Entity* ent, uint32_t flags)
{
    // On false the entity is not stored and stays with the caller.
    if (ent == nullptr || !HasRoomForEntities(1)) return false;
    entity[entity_count] = ent;
    ent->GenerateNewObjectID();
    entity_count++;
    if (flags & 1) {
        entity_selection.ClearList();
        entity_selection.AddItem(entity_count - 1);
        // Has to follow GenerateNewObjectID, as it records the new id.
        first_selected_id = ent->GetObjectID();
    }
    return true;
}

void World::MoveEntity(_D3DVECTOR move)
{
    for (int i = 0; i < entity_selection.GetItemCount(); i++) {
        // The index is used unchecked, so entity_selection must hold valid positions;
        // RemoveObjects maps it for this reason.
        Entity* e = entity[entity_selection.GetItem(i)];
        e->SetPosition(e->GetPosition() + move);
    }
}
