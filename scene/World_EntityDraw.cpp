// World: drawing entities in a view (wire boxes, bitmap cubes, preview meshes, range marks, facing lines and
// their paths) and picking them by a click or a drag box.
#include "scene/World.h"

#include "entities/Entity.h"
#include "entities/Mesh.h"
#include "platform/CaseCompare.h"
#include "renderer/gx.h"
#include "renderer/gx_Aux.h"
#include "renderer/gx_Texture.h"
#include "scene/UndoAction.h"
#include "shell/Interface.h"
#include "windows/EntityDlg.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr float DEG_TO_RAD = 3.14159265358979323846f / 180.0f;
// The colours are packed as alpha, red, green, blue from the top byte down, with alpha at 0xFF in
// each.
constexpr uint32_t SELECTED_RED = 0xFFFF0000u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t RANGE_YELLOW = 0xFFFFFF00u;
constexpr uint32_t FALLOFF_ORANGE = 0xFFF4BE00u;

// The comparison respects case, and an entity without a type string matches nothing.
bool TypeIs(const Entity* e, const char* type)
{
    return e->GetTypeStr() != nullptr && std::strcmp(e->GetTypeStr(), type) == 0;
}

// The display switches' filter: hidden entities and switched-off kinds take no part.
bool TakesPart(const Entity* e)
{
    // Hidden entities drop out even when there is no interface; the kind switches apply only when
    // there is one.
    if (e->IsHidden()) return false;
    if (!theInterface) return true;
    if (!theInterface->show_lights && (TypeIs(e, "POINT_LIGHT") || TypeIs(e, "CORONA"))) return false;
    if (!theInterface->show_eyes && TypeIs(e, "VISIBILITY_EYE")) return false;
    if (!theInterface->show_particles && TypeIs(e, "PARTICLE")) return false;
    return true;
}

bool ShowEntities()
{
    return !theInterface || theInterface->show_entities;
}

// A parameter's float value (an INT counts too); `fallback` without one.
float FloatParameter(Entity* e, const char* name, float fallback)
{
    // A parameter of some other type gives the fallback too, just like a missing one.
    const EntityParameter* p = e->GetParameterStr(name);
    if (p == nullptr) return fallback;
    if (p->type == EPT_FLOAT) return p->p_float;
    if (p->type == EPT_INT) return float(p->p_int);
    return fallback;
}

// `s` holds half extents. Corners 0 to 3 form the +y ring and corner k + 4 lies straight below
// corner k. With p at the origin and s = (1, 2, 3), c[1] is the maximum (1, 2, 3) and c[7] the
// minimum (-1, -2, -3), the two corners that the drag box selection reads.
void Corners(const _D3DVECTOR& p, const _D3DVECTOR& s, _D3DVECTOR* c)
{
    c[0] = {p.x - s.x, p.y + s.y, p.z + s.z}, c[1] = {p.x + s.x, p.y + s.y, p.z + s.z};
    c[2] = {p.x + s.x, p.y + s.y, p.z - s.z}, c[3] = {p.x - s.x, p.y + s.y, p.z - s.z};
    c[4] = {p.x - s.x, p.y - s.y, p.z + s.z}, c[5] = {p.x + s.x, p.y - s.y, p.z + s.z};
    c[6] = {p.x + s.x, p.y - s.y, p.z - s.z}, c[7] = {p.x - s.x, p.y - s.y, p.z - s.z};
}

// Colour goes before position, the order in which the vertices of the cubes and meshes below are
// sent too.
void Vertex(const _D3DVECTOR& p, uint32_t color)
{
    gxiDiffuse(color);
    gxXYZ(p.x, p.y, p.z);
}

// Draws the twelve edges from eight shared vertices, then a small star at the centre. The star's
// lines are offset by one unit on each axis whatever `s` is, so the middle of a large box can
// still be found.
void WireBox(const _D3DVECTOR& p, const _D3DVECTOR& s, uint32_t color)
{
    World::SetFlatLineState();
    _D3DVECTOR c[8];
    Corners(p, s, c);
    // Pairs of corner numbers: four edges of the +y ring, four of the -y ring, then the four
    // uprights joining k to k + 4.
    static constexpr uint16_t EDGES[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    gxBeginIndexed(VT_XYZ | VT_DIFFUSE, PT_LINE_LIST);
    for (const _D3DVECTOR& v : c) Vertex(v, color);
    for (uint16_t i : EDGES) gxIndex(i);
    gxEnd(0);
    const _D3DVECTOR star[4][2] = {
        {{1, 1, 1}, {-1, -1, -1}}, {{-1, 1, 1}, {1, -1, -1}}, {{1, -1, 1}, {-1, 1, -1}}, {{1, 1, -1}, {-1, -1, 1}}};
    for (const auto& line : star) World::DrawLine3D(p + line[0], p + line[1], color, color);
}

// Each face gets four vertices of its own, 24 in all, because a corner shared by three faces needs
// different texture coordinates in each of them.
void BitmapCube(const _D3DVECTOR& p, const _D3DVECTOR& s, uint32_t bitmap, uint32_t color)
{
    gxAlphaBlend(BM_ONE, BM_ZERO);
    gxAlphaOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxColorOp(OP_MODULATE, ARG_DIFFUSE, ARG_TEXTURE, 0);
    gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    gxTexture(bitmap, 0);
    _D3DVECTOR c[8];
    Corners(p, s, c);
    static constexpr int FACES[6][4] = {{0, 1, 2, 3}, {6, 7, 4, 5}, {3, 2, 6, 7},
                                        {2, 1, 5, 6}, {1, 0, 4, 5}, {0, 3, 7, 4}};
    static constexpr float UV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    gxBeginIndexed(VT_XYZ | VT_DIFFUSE | VT_TEX1, PT_TRI_LIST);
    for (const auto& face : FACES)
        for (int k = 0; k < 4; k++) {
            gxiDiffuse(color);
            gxUV(UV[k][0], UV[k][1]);
            gxXYZ(c[face[k]].x, c[face[k]].y, c[face[k]].z);
        }
    for (uint16_t f = 0; f < 6; f++) {
        // Face f owns vertices 4f to 4f + 3. Face 2 starts at 8 and sends the triangles 8, 9, 10
        // and 8, 10, 11; face 1 starts at 4 and sends 6, 5, 4 and 7, 6, 4.
        const uint16_t b = uint16_t(4 * f);
        if (f == 1) {  // the -y face is wound the other way
            for (uint16_t i : {uint16_t(b + 2), uint16_t(b + 1), b, uint16_t(b + 3), uint16_t(b + 2), b}) gxIndex(i);
        } else {
            for (uint16_t i : {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)}) gxIndex(i);
        }
    }
    gxEnd(0);
}

// A batch holds GX_DRAW_BUFFER_SIZE bytes of vertices (24 each here: position, colour, one coordinate pair)
// and GX_INDEX_BUFFER_SIZE indices. A surface that does not fit is drawn in parts of MESH_PART_TRIANGLES
// triangles, each part with its own copies of the corners it uses; an overflowing batch would be dropped.
constexpr size_t MESH_VERTEX_BYTES = 24;
// A full part has 8192 * 3 = 24576 corners, so the uint16_t counter that numbers them in DrawMesh
// cannot wrap. Check that limit again when raising this value.
constexpr size_t MESH_PART_TRIANGLES = 8192;

// Draws the surfaces of the entity's mesh at `p`, turned about the y axis by the "orientation"
// parameter in degrees. The mesh must exist: it is dereferenced without a test, and RenderEntities
// calls this only after GetMesh returned one.
void DrawMesh(Entity* e, const _D3DVECTOR& p, uint32_t color)
{
    const Mesh* mesh = e->GetMesh();
    const float a = FloatParameter(e, "orientation", 0.0f) * DEG_TO_RAD;
    const float cs = std::cos(a), sn = std::sin(a);
    for (int s = 0; s < mesh->surface_count; s++) {
        const size_t si = size_t(s);
        // surface_count may exceed the arrays that hold the surfaces, so drawing ends at the first
        // surface without vertices or triangles of its own.
        if (si >= mesh->vertices.size() || si >= mesh->tri_indices.size()) break;
        gxAlphaBlend(BM_ONE, BM_ZERO);
        const uint32_t texture = si < mesh->texture.size() ? mesh->texture[si] : GX_NO_TEXTURE;
        if (texture != GX_NO_TEXTURE) {
            gxColorOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
            gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 1);
            gxTexture(texture, 0);
        } else {
            gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_DIFFUSE, 0);
        }
        const auto& vertices = mesh->vertices[si];
        const auto& triangles = mesh->tri_indices[si];
        // Coordinates count only when there is one for each vertex; `corner` can then index them
        // without a further check.
        const bool has_uv = si < mesh->uv.size() && mesh->uv[si].size() >= vertices.size();
        auto corner = [&](size_t v) {
            const _D3DVECTOR& q = vertices[v];
            gxiDiffuse(color);
            if (has_uv) gxUV(mesh->uv[si][v].u, mesh->uv[si][v].v);
            // The turn takes +x towards +z: at 90 degrees the point (1, 0, 0) lands on (0, 0, 1).
            // Height is only shifted, never turned.
            gxXYZ(p.x + q.x * cs - q.z * sn, p.y + q.y, p.z + q.z * cs + q.x * sn);
        };
        // Indices past the surface's vertices would draw from another batch's memory.
        auto valid = [&](const TRIANGLE& t) {
            return t.i[0] < vertices.size() && t.i[1] < vertices.size() && t.i[2] < vertices.size();
        };
        // The usual case: the surface fits in one batch, its vertices are sent once and the
        // triangles share them by their own indices.
        if (vertices.size() * MESH_VERTEX_BYTES <= GX_DRAW_BUFFER_SIZE &&
            triangles.size() * 3 <= GX_INDEX_BUFFER_SIZE) {
            gxBeginIndexed(VT_XYZ | VT_DIFFUSE | VT_TEX1, PT_TRI_LIST);
            for (size_t v = 0; v < vertices.size(); v++) corner(v);
            for (const TRIANGLE& t : triangles)
                if (valid(t)) gxIndexFace(t.i[0], t.i[1], t.i[2]);
            gxEnd(0);
            continue;
        }
        // The header has no step because the inner loop advances `next`, which carries on from one
        // part to the following one. With 20000 valid triangles the parts hold 8192, 8192 and
        // 3616.
        for (size_t next = 0; next < triangles.size();) {
            gxBeginIndexed(VT_XYZ | VT_DIFFUSE | VT_TEX1, PT_TRI_LIST);
            // Corners are renumbered from 0 in each part, since an index refers to the vertices of
            // its own batch and not to the surface's list.
            uint16_t written = 0;
            for (size_t taken = 0; next < triangles.size() && taken < MESH_PART_TRIANGLES; next++) {
                const TRIANGLE& t = triangles[next];
                // A skipped triangle moves `next` on but does not count as taken, and it leaves no
                // gap in the numbering.
                if (!valid(t)) continue;
                for (uint16_t k : t.i) corner(k);
                gxIndexFace(written, uint16_t(written + 1), uint16_t(written + 2));
                written = uint16_t(written + 3);
                taken++;
            }
            gxEnd(0);
        }
    }
}

}  // namespace

// Case matters here, and a null name counts as no movie entity.
unsigned char World::IsMovieModeEntity(const char* entity_type_name)
{
    if (entity_type_name == nullptr) return 0;
    return std::strcmp(entity_type_name, "CAMERA") == 0 || std::strcmp(entity_type_name, "PATH_POINT_TGT") == 0 ||
           std::strcmp(entity_type_name, "PATH_POINT_POS") == 0;
}

void World::MakeEntityCopy(Entity* src, Entity* dst)
{
    if (src == nullptr || dst == nullptr) return;
    *dst = *src;
    // The ID is generated after the assignment, so the copy ends with an ID of its own whatever
    // the assignment did to it.
    dst->GenerateNewObjectID();
}

// Draws each entity that passes the display switches: its paths first, then its body, then the
// range marks of selected ones and the facing line of actors and respawn points. An entity skipped
// by `continue` gets none of these.
void World::RenderEntities(int view)
{
    if (!ShowEntities()) return;
    const bool boxes_only = theInterface && !theInterface->show_nonbox_entities;
    for (int i = 0; i < entity_count; i++) {
        Entity* e = entity[i];
        if (!TakesPart(e)) continue;
        const bool selected = entity_selection.TestItem(i) >= 0;
        if (selected) {
            RenderObjectPaths(view, e);
        } else {
            // An entity that belongs to an existing object's path is shown only while that path
            // counts as selected, which keeps the points of other paths out of the view. A
            // selected entity never comes to this test.
            const uint32_t parent = e->GetPathParent();
            if (BaseObject::GetObjectFromID(parent) != nullptr && !IsPathSelected(parent)) continue;
            // The owner's paths are drawn even though it is not selected itself, as long as one of
            // their keys is.
            if (HasSelectedKey(e->GetPath()) || HasSelectedKey(e->GetTargetPath())) RenderObjectPaths(view, e);
        }
        const _D3DVECTOR p = e->GetPosition() + e->GetOffset();
        const _D3DVECTOR size = e->GetModelSize();
        // The first form that applies wins: the plain box when non-box display is off, then
        // bitmap, mesh and box model. An entity with none of them has no body but still goes on to
        // the marks below.
        if (boxes_only)
            WireBox(p, size, selected ? SELECTED_RED : e->GetColor());
        else if (e->GetBitmap() != GX_NO_TEXTURE)
            BitmapCube(p, size, e->GetBitmap(), selected ? SELECTED_RED : WHITE);
        else if (e->GetMesh() != nullptr)
            DrawMesh(e, p, selected ? SELECTED_RED : WHITE);
        else if (e->GetModel() == EM_BOX)
            WireBox(p, size, selected ? SELECTED_RED : e->GetColor());

        if (selected) {
            const EntityParameter* range_p = e->GetParameterStr("range");
            // An entity without a "range" parameter gets a circle of radius 100 when it is the
            // only one selected and radius 0 among several. One that has the parameter uses its
            // value, or 0 if it is not a number.
            const float range = range_p                                ? FloatParameter(e, "range", 0.0f)
                                : entity_selection.GetItemCount() == 1 ? 100.0f
                                                                       : 0.0f;
            const EntityParameter* spot = e->GetParameterStr("spotlight_enable");
            const bool spot_on = spot && spot->type == EPT_BOOL && spot->p_bool;
            // The spotlight replaces the range circle and is drawn in any view; the circles are
            // limited to views 0 to 2.
            if (spot_on)
                DrawSpotlight(e, RANGE_YELLOW, view);
            else if (view >= 0 && view <= 2)
                DrawCircle(p, range, 64, RANGE_YELLOW, view);
            if (e->GetParameterStr("falloff") && view >= 0 && view <= 2)
                DrawCircle(p, FloatParameter(e, "falloff", 0.0f), 64, FALLOFF_ORANGE, view);
        }
        if (e->GetTypeStr() && (bh::EqualsIgnoreCase(e->GetTypeStr(), "actor") ||
                                bh::EqualsIgnoreCase(e->GetTypeStr(), "respawn_point"))) {
            // The 90 degrees make orientation 0 point along +z: the cosine is 0 and the sine 1, so
            // the line ends 2 * size.z from the centre. This is also where DrawMesh turns the
            // mesh's +z axis, so line and mesh agree.
            const float a = (FloatParameter(e, "orientation", 0.0f) + 90.0f) * DEG_TO_RAD;
            SetFlatLineState();
            DrawLine3D(p, p + _D3DVECTOR(2 * size.x * std::cos(a), 0, 2 * size.z * std::sin(a)), WHITE, WHITE);
        }
    }
}

// Selects or deselects entity `i` and, unless groups are ignored, the whole group that CheckGroups
// finds for it. Brushes of the group change in two places, the selection list and their own
// is_selected flag, and the two must stay in step.
void World::SetEntityOrGroupSelected(int i, bool on)
{
    // The position of an entity being deselected is kept in the interface; this is done for `i`
    // alone, not for the other members of its group.
    if (!on && theInterface) theInterface->last_entity_position = entity[i]->GetPosition();
    const int g = CheckGroups(-1, i);
    const bool ignore = theInterface && theInterface->ignore_groups;
    auto mark = [on](Selection& s, int v) { on ? s.AddItem(v) : s.RemoveItem(v); };
    mark(entity_selection, i);
    // With groups ignored, or for an entity in no group, only the entity itself changes.
    if (ignore || g < 0) return;
    mark(group_selection, g);
    for (int k = 0; k < group[g][0]->GetItemCount(); k++) {
        const int b = group[g][0]->GetItem(k);
        mark(brush_selection, b);
        brush[b]->is_selected = on ? 1 : 0;
    }
    for (int k = 0; k < group[g][1]->GetItemCount(); k++) mark(entity_selection, group[g][1]->GetItem(k));
}

// Ends each pick: records for undo the entities that were not in `before`, then brings the entity
// dialog up to date. `before` must therefore be taken after any clearing, or entities picked again
// would be missing from the action. The result tells whether any entity is selected now, not
// whether this pick added one.
unsigned char World::FinishEntityPick(const Selection& before)
{
    CUndoActionSelect* action = new CUndoActionSelect(0);
    for (int k = 0; k < entity_selection.GetItemCount(); k++)
        if (before.TestItem(entity_selection.GetItem(k)) < 0) action->AddObject(entity[entity_selection.GetItem(k)]);
    AddUndoAction(action);
    MarkExtendedSelection();
    EntityDlg* dlg = theInterface ? theInterface->entity_dlg : nullptr;
    if (entity_selection.GetItemCount() == 0) {
        if (dlg) dlg->IsSelection(false);
        return 0;
    }
    Entity* first = entity[entity_selection.GetItem(0)];
    if (dlg) {
        dlg->IsSelection(true);
        dlg->SetTemplate(first);
    }
    // The ID stays with the object selected first while further ones are added; Link uses it to
    // find the object to link around.
    if (first_selected_id == BH_NONE) first_selected_id = first->GetObjectID();
    return 1;
}

// Adds the entities whose boxes overlap the dragged one. `box` uses the corner order of Corners,
// so element 1 is the maximum and element 7 the minimum.
unsigned char World::EntityDragBoxSelection(_D3DVECTOR* box, uint32_t view, unsigned char additive,
                                            unsigned char all_entities)
{
    _D3DVECTOR hi = box[1], lo = box[7];
    // A flat view gives no depth, so its viewing axis is opened to plus and minus 1e10: y in view
    // 0, z in view 1, x in view 2.
    if (view == 0) hi.y = 1e10f, lo.y = -1e10f;
    if (view == 1) hi.z = 1e10f, lo.z = -1e10f;
    if (view == 2) hi.x = 1e10f, lo.x = -1e10f;
    if (!additive) RecordDeselectAndClear();
    const Selection before = entity_selection;
    EntityDlg* dlg = theInterface ? theInterface->entity_dlg : nullptr;
    for (int i = 0; i < entity_count; i++) {
        Entity* e = entity[i];
        // Once something is selected, only entities of the first one's type may join. After a
        // clearing, the first entity taken in array order thus sets the type for the rest of the
        // drag.
        if (!all_entities && entity_selection.GetItemCount() > 0) {
            const char* first = entity[entity_selection.GetItem(0)]->GetTypeStr();
            if (!bh::EqualsIgnoreCase(e->GetTypeStr() ? e->GetTypeStr() : "", first ? first : "")) continue;
        }
        if (!all_entities && (!ShowEntities() || !TakesPart(e))) continue;
        // TakesPart rejects hidden entities as well, but it is bypassed when all_entities is set,
        // so they need this test of their own.
        if (e->IsHidden()) continue;
        if (movie_editing && !IsMovieModeEntity(e->GetTypeStr())) continue;
        if (e->GetModel() != EM_BOX && e->GetModel() != EM_MESH) continue;
        const _D3DVECTOR c = e->GetPosition() + e->GetOffset(), s = e->GetModelSize();
        // Boxes that merely touch count as overlapping: a centre at 10 with half size 2 reaches
        // 12, and a box starting at 12 still takes it.
        if (c.x - s.x > hi.x || c.y - s.y > hi.y || c.z - s.z > hi.z) continue;
        if (c.x + s.x < lo.x || c.y + s.y < lo.y || c.z + s.z < lo.z) continue;
        // An earlier entity may already have brought this one in through their group.
        if (entity_selection.TestItem(i) >= 0) continue;
        SetEntityOrGroupSelected(i, true);
        if (dlg) dlg->Clear();
    }
    return FinishEntityPick(before);
}

// Casts a ray from the click and toggles what it meets. Views 0 to 2 shoot along their own axis
// through the mouse position, the perspective view from the camera through the point; any other
// view picks nothing but still finishes the pick.
unsigned char World::EntityPointSelection(CPoint point, uint32_t view, unsigned char additive)
{
    // While movies are edited a click into empty space keeps the entities selected before it.
    const Selection prior = entity_selection;
    if (!additive) RecordDeselectAndClear();
    const Selection before = entity_selection;
    _D3DVECTOR w = camera_position, dir(0, 0, 1);
    if (view <= 2) {
        w = theInterface ? theInterface->GetWorldMousePosition() : _D3DVECTOR(0, 0, 0);
        // The start is moved 100000 units out along the viewing axis and the ray points back
        // through the scene, so that entities at any usual depth lie in front of it.
        if (view == 0) w.y = 100000, dir = {0, -100000, 0};
        if (view == 1) w.z = -100000, dir = {0, 0, 100000};
        if (view == 2) w.x = 100000, dir = {-100000, 0, 0};
    } else if (view == VIEW_PERSPECTIVE) {
        dir = SpecialMath::GetSelectionRay(point.x, point.y, camera_position);
    } else {
        return FinishEntityPick(before);
    }
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // The perspective branch below compares distances and directions with this ray; a ray of
    // length zero is left as it is rather than divided by zero.
    if (length > 0.0f) dir = dir * (1.0f / length);
    EntityDlg* dlg = theInterface ? theInterface->entity_dlg : nullptr;
    auto toggle = [&](int i) {
        // Only an additive click can deselect. Without the flag the selection was cleared first,
        // and an entity selected since then came in through a group and stays selected.
        if (entity_selection.TestItem(i) >= 0 && additive)
            SetEntityOrGroupSelected(i, false);
        else
            SetEntityOrGroupSelected(i, true);
        if (dlg) dlg->Clear();
    };
    auto hit = [&](int i) {
        Entity* e = entity[i];
        return TakesPart(e) &&
               SpecialMath::BoxRayIntersectInner(w, dir, e->GetPosition() + e->GetOffset(), e->GetModelSize());
    };
    if (ShowEntities()) {
        if (view <= 2) {
            // Flat views take the first hit in array order, not the topmost one; with
            // multiple_entity_selection every entity under the point is toggled.
            for (int i = 0; i < entity_count; i++) {
                if (!hit(i)) continue;
                toggle(i);
                if (!multiple_entity_selection) break;
            }
        } else {
            // The perspective view toggles one entity only, the hit one whose position is closest
            // to the camera.
            int best = -1;
            float nearest = FLT_MAX;
            for (int i = 0; i < entity_count; i++) {
                if (!hit(i)) continue;
                const _D3DVECTOR to = entity[i]->GetPosition() - w;
                // A dot product of zero or less means the entity's position is beside or behind
                // the camera, so it cannot be the one clicked.
                if (dir.x * to.x + dir.y * to.y + dir.z * to.z <= 0.0f) continue;
                const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
                if (d < nearest) nearest = d, best = i;
            }
            if (best >= 0) toggle(best);
        }
    }
    // After a non-additive click `before` is empty, so the entities put back here are recorded as
    // selected again, following the deselection recorded earlier. An additive click that removes
    // the last entity is reverted in the same way.
    if (entity_selection.GetItemCount() == 0 && movie_editing) entity_selection = prior;
    return FinishEntityPick(before);
}
