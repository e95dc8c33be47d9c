#pragma once
// World: the one scene of the editor, reached through the global `world`.
//
// Only the members that the brushes and path keys call upward are here so far (the curve detail, the
// material table columns a brush reads, the render mode and lightmap pages its drawing reads, decal
// re-placement, the entity array and its look-ups); the rest of the scene joins this class with the
// scene's own code. It is Qt-free and can be constructed without a window or a renderer device.

#include "foundation/Selection.h"
#include "foundation/SimpleList.h"
#include "platform/Types.h"

#include <cstdint>

class CActorGroup;
class Entity;
class Brush;
struct _D3DVECTOR;

class World {
public:
    // Curve detail 2, empty material columns, no entities, the AI groups "Player" and "Bots". Creates no
    // renderer objects.
    World();
    // Deletes the entities it owns.
    virtual ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    int GetCurveDetail() const { return curve_detail; }

    // Projects decal template `id` again after it or a brush changed. Does nothing while the scene holds
    // no decal templates.
    void ReplaceDecal(uint32_t id);

    // Appends `ent` (the scene owns it from now on) and gives it a new object id; with bit 0 of `flags` it
    // becomes the only selected entity and the anchor of linking. False, and nothing taken over, when the
    // entity array is full: the caller still owns `ent`.
    bool NewEntityCreated(Entity* ent, uint32_t flags);
    // The first entity whose variable name equals `name` exactly (case-sensitive), or null.
    Entity* GetEntityFromName(const char* name) const;
    // Room for `count` more entities.
    bool HasRoomForEntities(int count) const { return count >= 0 && count <= MAX_ENTITIES - entity_count; }

    // The vertex `sx` columns and `sy` rows away from the edge vertex of another selected terrain segment
    // that coincides with `origin` (a vertex of `origin_ptr`); `origin` itself when there is none. Until the
    // scene keeps its terrain segments, there never is one.
    _D3DVECTOR* GetNeighbourTerrainVertex(_D3DVECTOR& origin, Brush* origin_ptr, int sx, int sy);

    // Appends "Player" (ally of itself, enemy of "Bots") and "Bots" (enemy of "Player", ally of itself).
    void AddDefaultGroups();
    // Deletes every AI group; the list is empty afterwards.
    void ClearActorGroups();
    SimpleList<CActorGroup*>* GetActorGroups() { return &actor_groups; }

    static constexpr int MAX_MATERIALS = 2047;
    static constexpr int MAX_ENTITIES = 16384;
    static constexpr int MAX_LIGHTMAPS = 1024;

    int curve_detail = 2;                        // tessellation level of curved surfaces, 0..3
    uint32_t texture_index[MAX_MATERIALS] = {};  // renderer texture handle of each material
    unsigned char transparent_material[MAX_MATERIALS] = {};
    int entity_count = 0;
    Entity* entity[MAX_ENTITIES] = {};  // slots 0 .. entity_count - 1, owned
    Selection entity_selection;
    uint32_t first_selected_id = BH_NONE;
    int render_mode = 1;                          // perspective view: 0 wire, 1 solid, 2 lightmapped
    uint32_t lightmap_index[MAX_LIGHTMAPS] = {};  // renderer texture handle of each lightmap page
    SimpleList<CActorGroup*> actor_groups;        // the AI groups in group-number order, owned
};

extern World* world;
// The scene's black 4 x 4 texture, drawn where a lightmapped surface has no material; 0xFFFFFFFF until the
// scene creates it.
extern uint32_t darkmap;
