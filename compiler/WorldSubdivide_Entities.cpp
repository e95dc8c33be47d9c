// Entities of a cell: an entity linked to one of the cell's eyes belongs to it; any other entity belongs to
// every cell from one of whose eyes it can be seen along a line that no ordinary brush and no portal
// blocks. Cells without an environment, ambient light or sound effector of their own get the level-wide
// ones. One entity (`traceing_id`) can be traced into the trace log to explain where it went.
#include "compiler/WorldSubdivide.h"

#include "compiler/ProblemSolver.h"
#include "entities/Entity.h"
#include "objects/Brush.h"
#include "platform/CaseCompare.h"
#include "scene/World.h"
#include "shell/Log.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t NO_TRACED_ENTITY = 0xFFFFFFFF;
constexpr uint32_t SEE_PAST_PROPERTIES = BRUSH_PROP_SEE_THROUGH | BRUSH_PROP_HIDDEN;

bool IsType(const Entity& entity, const char* type)
{
    return entity.GetTypeStr() && std::strcmp(entity.GetTypeStr(), type) == 0;
}

bool IsEye(const Entity& entity)
{
    return entity.GetTypeStr() && bh::StrICmp(entity.GetTypeStr(), "VISIBILITY_EYE") == 0;
}

void Trace(const char* text)
{
    if (do_log_trace) LOG("%s", text);
}

// The entity the id names, or null.
Entity* EntityFromID(uint32_t id)
{
    BaseObject* object = BaseObject::GetObjectFromID(id);
    return object ? object->GetEntity() : nullptr;
}

void AddLevelWideEntities(Selection& entity_list, int c, const char* type)
{
    for (int i = 0; i < entity_list.GetItemCount(); i++)
        if (IsType(*world->GetEntity(entity_list.GetItem(i)), type)) return;
    for (int i = 0; i < world->GetEntityCount(); i++) {
        Entity& entity = *world->GetEntity(i);
        const char* name = entity.GetVariableName();
        if (!IsType(entity, type) || !name || bh::StrICmp(name, "world") != 0) continue;
        entity_list.AddItem(i);
        entity.SetCell(c);
    }
}

// Decides the entity by the first eye it links to: true when it has one (whether or not that eye is one of
// cell c's).
bool TakeEntityByEyeLink(WorldSubdivide& compiler, Selection& entity_list, int c, int i)
{
    Entity& entity = *world->GetEntity(i);
    for (int k = 0; k < entity.GetLinkedObjectsCount(); k++) {
        Entity* eye = EntityFromID(entity.GetLinkedObjectID(k));
        if (!eye || !IsEye(*eye)) continue;
        // The first linked eye decides, whichever cell it belongs to.
        if (compiler.cell_eye[size_t(c)].TestItem(world->GetEntityIndex(eye)) >= 0) {
            entity.SetCell(c);
            entity_list.AddItem(i);
            if (entity.IsOneCellOnly() && problem_solver)
                problem_solver->AddOneCellOnlyEntity(int(entity.GetObjectID()), c, int(eye->GetObjectID()));
        }
        Trace("..eye was found for the entity");
        return true;
    }
    return false;
}

bool IsBlockedByBrushes(WorldSubdivide& compiler, _D3DVECTOR& from, _D3DVECTOR& to, _D3DVECTOR& direction,
                        std::vector<int>& leaves)
{
    Selection* met = compiler.TraceOctalTree(from, to);
    leaves.assign(met->list, met->list + met->count);
    for (int leaf : leaves)
        for (int32_t b : compiler.GetOctalLeaf(leaf)->brush_list) {
            if (b < 0 || b >= world->GetBrushCount()) continue;
            Brush& brush = *world->GetBrush(b);
            if (brush.GetProperties() & SEE_PAST_PROPERTIES) continue;
            if (brush.RayIntersectVisibility(from, direction)) return true;
        }
    return false;
}

bool IsBlockedByPortals(WorldSubdivide& compiler, _D3DVECTOR& from, _D3DVECTOR& direction)
{
    for (const PORTAL& p : compiler.portal) {
        if (p.portalowner < 0 || p.portalowner >= world->GetBrushCount()) continue;
        if (world->GetBrush(p.portalowner)->RayIntersectVisibility(from, direction)) return true;
    }
    return false;
}

// Takes the entity when one of the eyes of cell c sees it.
void TakeEntityIfSeen(WorldSubdivide& compiler, Selection& entity_list, int c, int i, std::vector<int>& leaves)
{
    Entity& entity = *world->GetEntity(i);
    const Selection& eyes = compiler.cell_eye[size_t(c)];
    for (int e = 0; e < eyes.GetItemCount(); e++) {
        const int eye_index = eyes.GetItem(e);
        if (eye_index < 0 || eye_index >= world->GetEntityCount()) continue;
        Entity& eye = *world->GetEntity(eye_index);
        if (do_log_trace) LOG("..entity is being traced with eye id = %d", int(eye.GetObjectID()));
        _D3DVECTOR from = eye.GetPosition(), to = entity.GetPosition();
        _D3DVECTOR direction = to - from;
        if (IsBlockedByBrushes(compiler, from, to, direction, leaves)) {
            Trace("..obstacle FOUND among normal brushes");
            continue;
        }
        Trace("..no obstacle found among normal brushes");
        if (IsBlockedByPortals(compiler, from, direction)) {
            Trace("..obstacle FOUND among portals");
            continue;
        }
        Trace("..no obstacle found among portals");
        entity.SetCell(c);
        entity_list.AddItem(i);
        Trace("..ENTITY ADDED TO ENTITY LIST");
        if (entity.IsOneCellOnly() && problem_solver)
            problem_solver->AddOneCellOnlyEntity(int(entity.GetObjectID()), c, int(eye.GetObjectID()));
        return;
    }
}

}  // namespace

void WorldSubdivide::GetEntitiesForCell(Selection& entity_list, int c)
{
    do_log_trace = 0;
    if (!world || c < 0 || c >= GetCellCount() || size_t(c) >= cell_eye.size()) return;
    std::vector<int> leaves;  // a copy: the brushes' ray tests may walk the tree themselves
    for (int i = 0; i < world->GetEntityCount(); i++) {
        Entity& entity = *world->GetEntity(i);
        if (!entity.TraceEntity()) continue;
        if (traceing_id != NO_TRACED_ENTITY) {
            do_log_trace = entity.GetObjectID() == traceing_id ? 1 : 0;
            if (do_log_trace) {
                LOG("\n-----------------------------------------------");
                LOG("Starting traceing entity id = %d for cell %d", int(entity.GetObjectID()), c);
            }
        }
        if (settings.clip_box_compilation && IsEntityOutsideClipBox(entity)) {
            entity.SetCell(0);
            removed_entity_list.AddItem(i);
            Trace("..entity removed by clipbox");
            continue;
        }
        if (entity_list.TestItem(i) >= 0) {
            Trace("..entity is already in entity_list");
            continue;
        }
        if (IsEye(entity)) {
            Trace("..entity is visibility eye");
            continue;
        }
        if (TakeEntityByEyeLink(*this, entity_list, c, i)) continue;
        TakeEntityIfSeen(*this, entity_list, c, i, leaves);
        do_log_trace = 0;
    }
    // A traced entity that ended in the steps above must not leave the ray tests tracing.
    do_log_trace = 0;
    AddLevelWideEntities(entity_list, c, "ENVIRONMENT");
    AddLevelWideEntities(entity_list, c, "AMBIENT_LIGHT");
    AddLevelWideEntities(entity_list, c, "SOUND_EFFECTOR");
}

Entity* WorldSubdivide::GetAmbientFromCell(int brush_index)
{
    if (!world) return nullptr;
    for (const CELL& the_cell : cell) {
        bool lists_brush = false;
        for (int32_t b : the_cell.objects)
            if (b == brush_index) {
                lists_brush = true;
                break;
            }
        if (!lists_brush) continue;
        for (int32_t e : the_cell.entities)
            if (e >= 0 && e < world->GetEntityCount() && IsType(*world->GetEntity(e), "AMBIENT_LIGHT"))
                return world->GetEntity(e);
    }
    return nullptr;
}
