#include "scene/World.h"

#include "entities/ActorGroup.h"
#include "entities/Entity.h"

#include <cstring>

World* world = nullptr;
uint32_t darkmap = 0xFFFFFFFF;

World::World()
{
    AddDefaultGroups();
}

World::~World()
{
    for (int i = 0; i < entity_count; i++) delete entity[i];
    ClearActorGroups();
}

void World::AddDefaultGroups()
{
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

void World::ReplaceDecal(uint32_t /*id*/) {}

bool World::NewEntityCreated(Entity* ent, uint32_t flags)
{
    // The array is fixed; appending past it would overwrite the scene's other members.
    if (ent == nullptr || !HasRoomForEntities(1)) return false;
    entity[entity_count] = ent;
    ent->GenerateNewObjectID();
    entity_count++;
    if (flags & 1) {
        entity_selection.ClearList();
        entity_selection.AddItem(entity_count - 1);
        first_selected_id = ent->GetObjectID();
    }
    return true;
}

Entity* World::GetEntityFromName(const char* name) const
{
    if (name == nullptr) return nullptr;
    for (int i = 0; i < entity_count; i++) {
        const char* own = entity[i]->GetVariableName();
        if (own != nullptr && std::strcmp(own, name) == 0) return entity[i];
    }
    return nullptr;
}

_D3DVECTOR* World::GetNeighbourTerrainVertex(_D3DVECTOR& origin, Brush* /*origin_ptr*/, int /*sx*/, int /*sy*/)
{
    return &origin;
}
