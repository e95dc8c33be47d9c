// World: editing operations on the selection (create, delete, move, scale, rotate, flip, shear, clone,
// collapse, curve detail). Only creation records undo itself; the controller records deletes, moves and
// rotations.
#include "scene/World.h"

#include "platform/KeyState.h"

#include "entities/Entity.h"
#include "renderer/gx.h"
#include "scene/UndoAction.h"
#include "shell/Interface.h"
#include "windows/EntityDlg.h"

#include <cmath>
#include <unordered_map>

namespace {

constexpr float PI_F = 3.1415927f;
constexpr int RANGE_STEP = 32;

// T(-pivot) * core * T(+pivot), built in GXM_USER1 (left current), as the brush transforms build theirs.
D3DMATRIX AboutPivot(const D3DMATRIX& core, const _D3DVECTOR& pivot)
{
    // Each call here acts on a point ahead of the ones made before it, so the steps are written in
    // reverse. With a pivot at x = 10 and a core that mirrors x, a point at 12 goes to 2, then -2,
    // then 8.
    gxMCurrent(GXM_USER1);
    gxMSetIdentity();
    gxMMove(pivot);
    gxMMultiply(core);
    gxMMove(-pivot);
    return gxMGet();
}

D3DMATRIX Identity()
{
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Without an interface the origin stands in, so the transforms still work with no window behind
// them.
_D3DVECTOR Pivot()
{
    return theInterface ? theInterface->selection_pivot : _D3DVECTOR(0.0f);
}

}  // namespace

Brush* World::CreateBrush(uint32_t brush_template, uint32_t brush_segments, _D3DCOLORVALUE& brush_color, _D3DVECTOR* bb,
                          _D3DVECTOR& p, uint32_t view, _D3DVECTOR* ex_points, char* custom, const char* new_name,
                          uint16_t new_energy, float new_mass, const char* new_death_particle)
{
    // Room is checked before anything is allocated; a null return leaves the world, the selection
    // and the undo list as they were.
    if (!HasRoom(1, 0, 0)) return nullptr;
    Brush* b = new Brush(brush_template, bb, p, brush_color, brush_segments, view, ex_points, custom, new_name,
                         new_energy, new_mass, new_death_particle);
    AddBrush(b);
    // The selection holds indexes, not pointers, so the brush must already be in the array for
    // brush_count - 1 to name it.
    brush_selection.AddItem(brush_count - 1);
    b->is_selected = 1;
    // The new ID has to exist before the next line stores it as the first selected one.
    b->GenerateNewObjectID();
    first_selected_id = b->GetObjectID();
    CUndoActionCreate* action = new CUndoActionCreate;
    action->AddObject(b);
    AddUndoAction(action);
    return b;
}

// Works only on a selection of exactly one brush. The new brush takes the old one's slot, so the
// index in the selection stays good.
void World::RebuildBrush(uint32_t brush_template, uint32_t brush_segments, _D3DCOLORVALUE& brush_color, _D3DVECTOR* bb,
                         _D3DVECTOR& p, uint32_t view, _D3DVECTOR* ex_points, char* custom, const char* new_name,
                         uint16_t new_energy, float new_mass, const char* new_death_particle)
{
    if (brush_selection.GetItemCount() != 1) return;
    const int i = brush_selection.GetItem(0);
    // The old brush is gone before the constructor reads its arguments, so none of the pointers or
    // references passed in may lead into it.
    delete brush[i];
    brush[i] = new Brush(brush_template, bb, p, brush_color, brush_segments, view, ex_points, custom, new_name,
                         new_energy, new_mass, new_death_particle);
    brush[i]->is_selected = 1;
}

void World::DeleteSelection()
{
    // A selected surface takes precedence: only its texture is removed, and selected brushes and
    // entities stay.
    if (selected_surface_brush != -1) {
        RemoveTextureFromSurface(nullptr, nullptr);
        return;
    }
    // Read now because the entity list is emptied before the answer is needed.
    const bool had_entities = entity_selection.GetItemCount() > 0;
    // Path parents are kept by ID, since removing objects can shift the indexes. After the removal
    // they become the new selection.
    std::vector<uint32_t> path_parents;
    // One flag per object, at its index before the removal. Marking first lets RemoveObjects take
    // everything in one call, with no index going stale halfway.
    std::vector<char> brush_gone(brush_count, 0), entity_gone(entity_count, 0);
    for (int i = 0; i < brush_selection.GetItemCount(); i++) brush_gone[brush_selection.GetItem(i)] = 1;
    for (int i = 0; i < entity_selection.GetItemCount(); i++) {
        const int e = entity_selection.GetItem(i);
        entity_gone[e] = 1;
        const uint32_t parent = entity[e]->GetPathParent();
        if (BaseObject::GetObjectFromID(parent) != nullptr) path_parents.push_back(parent);
    }
    RemoveObjects(brush_gone, entity_gone);
    brush_selection.ClearList();
    entity_selection.ClearList();
    group_selection.ClearList();
    if (had_entities) {
        if (theInterface && theInterface->entity_dlg) theInterface->entity_dlg->IsSelection(0);
        first_selected_id = BH_NONE;
    }
    // A parent that was deleted along with its child is found in neither array and is passed over.
    for (uint32_t id : path_parents) {
        for (int i = 0; i < brush_count; i++) {
            if (brush[i]->GetObjectID() != id) continue;
            brush_selection.AddItem(i);
            brush[i]->is_selected = 1;
            break;
        }
        for (int i = 0; i < entity_count; i++) {
            if (entity[i]->GetObjectID() != id) continue;
            entity_selection.AddItem(i);
            break;
        }
    }
    FlushDecalTemplates();
    MarkExtendedSelection();
}

void World::ChangeBrushColor(_D3DCOLORVALUE color)
{
    for (int i = 0; i < brush_selection.GetItemCount(); i++) brush[brush_selection.GetItem(i)]->ChangeColor(color);
}

// Moves brushes only; selected entities stay where they are. MoveObjects handles both kinds, by
// ID.
void World::MoveBrush(_D3DVECTOR move)
{
    for (int i = 0; i < brush_selection.GetItemCount(); i++) brush[brush_selection.GetItem(i)]->Move(move);
}

void World::ScaleBrush(_D3DVECTOR* new_box, _D3DVECTOR* old_box)
{
    for (int i = 0; i < brush_selection.GetItemCount(); i++) brush[brush_selection.GetItem(i)]->Scale(new_box, old_box);
}

void World::RotateEntityParameters(Entity* e, float angle)
{
    // Rounded: truncation turned a small drag (0.99 degrees) into no turn at all.
    const int degrees = int(std::lround(angle * 180.0f / PI_F));
    // The range changes by a fixed step, and only the sign of the angle counts: -0.01 radians
    // gives -1 degree of orientation but a full -32 of range. Zero counts as positive.
    const int step = angle < 0.0f ? -RANGE_STEP : RANGE_STEP;
    // A shift key held turns the range first: an entity with both an orientation and a range (a spot
    // light) changes its range that way.
    const bool shift = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
    // Each Add call reports whether the entity took the change; on a refusal the other one is
    // tried, so an entity with just one of the two responds with or without shift.
    if (shift) {
        if (!e->AddRange(step)) e->AddOrientation(degrees);
    } else if (!e->AddOrientation(degrees)) {
        e->AddRange(step);
    }
}

// Turns the selection into IDs, brushes first, and leaves the work to RotateObjects, which doesn't
// depend on what is selected.
void World::RotateBrush(float angle, uint32_t view)
{
    SimpleList<uint32_t> ids;
    for (int i = 0; i < brush_selection.GetItemCount(); i++) ids.Add(brush[brush_selection.GetItem(i)]->GetObjectID());
    for (int i = 0; i < entity_selection.GetItemCount(); i++)
        ids.Add(entity[entity_selection.GetItem(i)]->GetObjectID());
    RotateObjects(ids, angle, view, Pivot());
}

void World::RotateObjects(const SimpleList<uint32_t>& ids, float angle, uint32_t view, const _D3DVECTOR& pivot)
{
    _D3DVECTOR axis;
    // A view without a rotation axis leaves every object unturned.
    if (!Brush::RotationAxis(view, axis)) return;
    std::vector<Entity*> entities;
    int brushes = 0;
    for (int i = 0; i < ids.GetCount(); i++) {
        // Brushes turn themselves about the pivot at once; entities are gathered so that one
        // matrix serves them all. An ID that matches neither is skipped.
        if (Brush* b = GetBrushFromID(ids.Get(i))) {
            b->Rotate(angle, view, pivot);
            brushes++;
        } else if (Entity* e = GetEntityFromID(ids.Get(i))) {
            entities.push_back(e);
        }
    }
    if (entities.empty()) return;
    Quaternion q;
    q.from_rotation(axis, angle);
    const D3DMATRIX m = AboutPivot(q.to_matrix(), pivot);
    for (Entity* e : entities) {
        D3DVECTOR moved;
        gxMTransform(m, e->GetPosition(), moved);
        e->SetPosition(moved);
    }
    // A lone entity also turns its own orientation or range. In a larger set, or with any brush
    // beside it, entities only change position around the pivot.
    if (entities.size() == 1 && brushes == 0) RotateEntityParameters(entities[0], angle);
}

void World::MoveObjects(const SimpleList<uint32_t>& ids, const _D3DVECTOR& move)
{
    for (int i = 0; i < ids.GetCount(); i++) {
        if (Brush* b = GetBrushFromID(ids.Get(i)))
            b->Move(move);
        else if (Entity* e = GetEntityFromID(ids.Get(i)))
            e->SetPosition(e->GetPosition() + move);
    }
}

// The scale runs backwards: 0 is the highest detail and 3 the lowest. At either end the call
// returns before touching a brush; otherwise all brushes in the world change, not just the
// selected ones.
void World::ChangeCurveDetail(unsigned char higher)
{
    if (higher) {
        if (curve_detail == 0) return;
        curve_detail--;
    } else {
        if (curve_detail == 3) return;
        curve_detail++;
    }
    for (int i = 0; i < brush_count; i++) brush[i]->ChangeCurveDetail(curve_detail);
}

_D3DVECTOR World::GetSpecialRotationCenter() const
{
    // The surface's brush comes first, with its index checked against the present count. A
    // selection of entities alone falls through to the origin.
    if (selected_surface_brush >= 0 && selected_surface_brush < brush_count)
        return brush[selected_surface_brush]->pivot;
    if (brush_selection.GetItemCount() > 0) return Pivot();
    return _D3DVECTOR(0.0f);
}

// Serves both mirrors (flip true) and shears (flip false). Undo is not recorded here.
void World::TransformSelection(const D3DMATRIX& m, bool flip)
{
    for (int i = 0; i < brush_selection.GetItemCount(); i++) {
        Brush* b = brush[brush_selection.GetItem(i)];
        b->Transform(m, 1);
        // A mirror reverses the winding of the faces, which would leave them pointing inwards, so
        // the normals are turned back.
        if (flip) b->FlipNormals();
    }
    // Entities follow a mirror, by position only; a shear leaves them in place.
    if (!flip) return;
    for (int i = 0; i < entity_selection.GetItemCount(); i++) {
        Entity* e = entity[entity_selection.GetItem(i)];
        D3DVECTOR moved;
        gxMTransform(m, e->GetPosition(), moved);
        e->SetPosition(moved);
    }
}

void World::FlipHorizontally(int view)
{
    // A mirror in the perspective view (or a view the controller does not have) has no axis to mirror.
    if (view < 0 || view > 2) return;
    D3DMATRIX s = Identity();
    // The left view shows z across the screen, the top and front views x. With a pivot at x = 64,
    // a mirror takes x = 100 to 28.
    if (view == 2)
        s._33 = -1.0f;
    else
        s._11 = -1.0f;
    TransformSelection(AboutPivot(s, Pivot()), true);
    if (theInterface) theInterface->RedrawAllViews();
}

void World::FlipVertically(int view)
{
    if (view < 0 || view > 2) return;
    D3DMATRIX s = Identity();
    // Up the screen is z in the top view and y in the other two.
    if (view == 0)
        s._33 = -1.0f;
    else
        s._22 = -1.0f;
    TransformSelection(AboutPivot(s, Pivot()), true);
    if (theInterface) theInterface->RedrawAllViews();
}

void World::FlipNormals()
{
    for (int i = 0; i < brush_selection.GetItemCount(); i++) brush[brush_selection.GetItem(i)]->FlipNormals();
    if (theInterface) theInterface->RedrawAllViews();
}

namespace {

// One row of the shear table: S[row][column] = s, with s = sign * (|a - b| / e1 - 1) * e1 / e2, where e1 is
// the extent along the moved axis (column) and e2 along the driving axis (row).
struct ShearRule {
    // Axes are 0 for x, 1 for y and 2 for z. A point's coordinate along row, times s, is added to
    // its coordinate along column.
    int row, column;
    // Opposite handles carry opposite signs, because stretching the measured distance at one side
    // leans the box the other way.
    float sign;
    bool a_new;
    int a_corner, b_corner;  // |new or old a_corner - old or new b_corner| along the column axis
    bool b_new;
    // The anchor is a coordinate along the row axis; points at that height don't move.
    bool anchor_new;
    int anchor_corner;
};

// Extent corners per view: e_column from (c0, c1) along the column axis, e_row from (r0, r1) along the row.
struct ShearExtents {
    // u and v are the view's two axes, and each pair of corners lies at the two ends of its axis.
    int u_axis, u0, u1;  // first extent (W or D) and its corners
    int v_axis, v0, v1;  // second extent (D or H)
};

// clang-format off
const ShearExtents SHEAR_EXTENTS[3] = {
    {0, 1, 0, 2, 0, 3},  // top: W = |O1.x - O0.x|, D = |O0.z - O3.z|
    {0, 2, 3, 1, 3, 7},  // front: W = |O2.x - O3.x|, H = |O3.y - O7.y|
    {2, 1, 2, 1, 2, 6},  // left: D = |O1.z - O2.z|, H = |O2.y - O6.y|
};
// Indexed by view, then by the handle being dragged. Handles 0 and 2 move points along the view's
// u axis, 1 and 3 along its v axis.
const ShearRule SHEAR_RULES[3][4] = {
    {{2, 0,  1.0f, true,  1, 0, false, true,  3}, {0, 2,  1.0f, false, 2, 1, true,  true,  3},
     {2, 0, -1.0f, true,  2, 3, false, false, 1}, {0, 2, -1.0f, false, 3, 0, true,  true,  1}},
    {{1, 0,  1.0f, true,  2, 3, false, true,  7}, {0, 1,  1.0f, false, 6, 2, true,  true,  7},
     {1, 0, -1.0f, true,  6, 7, false, false, 2}, {0, 1, -1.0f, false, 7, 3, true,  true,  2}},
    {{1, 2,  1.0f, true,  1, 2, false, true,  6}, {2, 1,  1.0f, false, 5, 1, true,  true,  6},
     {1, 2, -1.0f, true,  5, 6, false, false, 1}, {2, 1, -1.0f, false, 6, 2, true,  true,  1}},
};
// clang-format on

}  // namespace

void World::ShearBrush(_D3DVECTOR* new_box, _D3DVECTOR* old_box, int view, int activeshearpoint)
{
    // Both numbers index the tables below, so anything out of range has to stop here.
    if (view < 0 || view > 2 || activeshearpoint < 0 || activeshearpoint > 3) return;
    const ShearExtents& ex = SHEAR_EXTENTS[view];
    const ShearRule& r = SHEAR_RULES[view][activeshearpoint];
    const float ext_u = std::fabs(old_box[ex.u0][ex.u_axis] - old_box[ex.u1][ex.u_axis]);
    const float ext_v = std::fabs(old_box[ex.v0][ex.v_axis] - old_box[ex.v1][ex.v_axis]);
    // The moved axis' extent comes first in the formula, the driving axis' second.
    const float e1 = r.column == ex.u_axis ? ext_u : ext_v;
    // Whichever extent e1 did not take, so the two never name the same axis.
    const float e2 = r.column == ex.u_axis ? ext_v : ext_u;
    // A flat selection has no extent to shear against: that axis is left as it is.
    if (e1 == 0.0f || e2 == 0.0f) return;
    const float a = (r.a_new ? new_box : old_box)[r.a_corner][r.column];
    const float b = (r.b_new ? new_box : old_box)[r.b_corner][r.column];
    // With e1 = 64, e2 = 32 and a corner dragged outwards by 16, |a - b| is 80 and s = (80 / 64 -
    // 1) * 64 / 32 = 0.5, so points 32 from the anchor shift by 16. An undragged box gives 0.
    const float s = r.sign * (std::fabs(a - b) / e1 - 1.0f) * e1 / e2;
    const float anchor = (r.anchor_new ? new_box : old_box)[r.anchor_corner][r.row];
    D3DMATRIX m = Identity();
    m(r.row, r.column) = s;
    // The translation cancels the shear at the anchor: there s * anchor - s * anchor is 0. Without
    // it the whole selection would slide by an amount that depends on its distance from the
    // origin.
    m(3, r.column) = -s * anchor;
    TransformSelection(m, false);
}

void World::MakeBrushCopy(Brush* src, Brush* dst)
{
    // Copying a brush onto itself is refused, as it would only give that brush a new ID.
    if (src == nullptr || dst == nullptr || src == dst) return;
    *dst = *src;
    // Comes after the assignment, so that the copy doesn't end up with an ID carried over from the
    // source.
    dst->GenerateNewObjectID();
}

void World::Clone()
{
    const int nb = brush_selection.GetItemCount();
    const int ne = entity_selection.GetItemCount();
    // Room is asked for the whole selection at once, so a clone is made complete or not at all.
    if (nb + ne == 0 || !HasRoom(nb, ne, 0)) return;
    // Copies are appended, so these counts mark where they begin; the groups and the new selection
    // both rely on that.
    const int old_brush_count = brush_count;
    const int old_entity_count = entity_count;
    // Source ID to copy ID, for brushes and entities together, since links can cross between the
    // two.
    std::unordered_map<uint32_t, uint32_t> copy_of;
    std::vector<std::pair<BaseObject*, BaseObject*>> pairs;
    for (int i = 0; i < nb; i++) {
        Brush* src = brush[brush_selection.GetItem(i)];
        Brush* copy = new Brush;
        *copy = *src;  // carries the source's index
        copy->GenerateNewObjectID();
        brush[brush_count++] = copy;
        copy_of[src->GetObjectID()] = copy->GetObjectID();
        pairs.emplace_back(src, copy);
    }
    for (int i = 0; i < ne; i++) {
        Entity* src = entity[entity_selection.GetItem(i)];
        Entity* copy = new Entity;
        *copy = *src;
        copy->GenerateNewObjectID();
        entity[entity_count++] = copy;
        copy_of[src->GetObjectID()] = copy->GetObjectID();
        pairs.emplace_back(src, copy);
    }
    // Links need a second pass because an object may link to one that is copied later.
    for (auto& [src, copy] : pairs) {
        // Links taken over from the source would still point at the originals, so they are dropped
        // and rebuilt. If A links to B and C and only A and B are selected, A's copy links to B's
        // copy and to nothing else.
        copy->RemoveAllLinkedObjectsID();
        for (int k = 0; k < src->GetLinkedObjectsCount(); k++) {
            auto it = copy_of.find(src->GetLinkedObjectID(k));
            if (it != copy_of.end()) copy->AddLinkedObjectID(it->second);
        }
    }
    // Runs while the originals are still selected, before the selection passes to the copies.
    if (!theInterface || !theInterface->ignore_groups) MakeGroupsCopy(old_brush_count, old_entity_count);
    ClearSelection();
    for (int i = old_brush_count; i < brush_count; i++) {
        brush_selection.AddItem(i);
        brush[i]->is_selected = 1;
    }
    for (int i = old_entity_count; i < entity_count; i++) entity_selection.AddItem(i);
}
