/*
 * Drives a World through random edits and judges the result from outside. EditRun::Step takes one
 * byte from Choices to pick an operation and further bytes for its arguments, then calls the World
 * directly or through a private helper that also builds the undo action. CheckInvariants reads the
 * World's arrays and reports the first broken rule as text. DumpScene and CompareDumps take two
 * snapshots and name the first difference, so a dump has to be taken before the run and another
 * after the undoing.
 */
#pragma once
// A random editing run over the scene, shared by the scene tests and the scene fuzz target: operations
// chosen by a byte stream (create each kind of brush, entities, delete, move, rotate, scale, shear, flip,
// clone, group, ungroup, hide, unhide, box and click selection, invert, select all, clip-box hiding, undo,
// redo), the scene's invariants checked after every step, and a canonical dump of the scene (objects by id,
// geometry, positions, links) to compare a scene after undoing back to where it started.
//
// The moves and rotations are recorded the way the controller records them at the end of a drag.

#include "entities/Entity.h"
#include "objects/Brush.h"
#include "scene/UndoAction.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace scene_run {

// What must hold between any two operations; "" when it does, else the first fault found.
inline std::string CheckInvariants(World& w)
{
    auto fail = [](const std::string& what) { return what; };
    // The counts come first because the loops below use them to index the fixed arrays.
    if (w.brush_count < 0 || w.brush_count > World::MAX_BRUSHES) return fail("brush count");
    if (w.entity_count < 0 || w.entity_count > World::MAX_ENTITIES) return fail("entity count");
    for (int i = 0; i < w.brush_count; i++) {
        Brush* b = w.brush[i];
        if (b == nullptr) return fail("null brush slot");
        // Looking the id up must lead back to this very pointer, so an object deleted from the
        // registry, or two objects under one id, shows up here.
        if (BaseObject::GetObjectFromID(b->GetObjectID()) != b) return fail("brush not registered");
        if (b->GetGroupID() != 1) return fail("brush kind");
        // A selected brush is marked; a brush whose normals failed marks itself to be seen, selected or not.
        if (w.brush_selection.TestItem(i) >= 0 && !b->is_selected) return fail("is_selected flag");
    }
    for (int i = 0; i < w.entity_count; i++) {
        Entity* e = w.entity[i];
        if (e == nullptr) return fail("null entity slot");
        if (BaseObject::GetObjectFromID(e->GetObjectID()) != e) return fail("entity not registered");
        if (e->GetGroupID() != 2) return fail("entity kind");
    }
    // The slot just past the last object must be null, so a removal has to clear the slot it
    // frees. A full array has no such slot, hence the count test before the read.
    if (w.brush_count < World::MAX_BRUSHES && w.brush[w.brush_count] != nullptr) return fail("stale brush slot");
    if (w.entity_count < World::MAX_ENTITIES && w.entity[w.entity_count] != nullptr) return fail("stale entity slot");
    // Each entry must be a valid index and TestItem must return its own position. That also
    // catches duplicates: with index 4 stored at positions 0 and 1, TestItem(4) can match only one
    // of them.
    auto in_range = [](const Selection& s, int count) {
        for (int k = 0; k < s.GetItemCount(); k++)
            if (s.GetItem(k) < 0 || s.GetItem(k) >= count || s.TestItem(s.GetItem(k)) != k) return false;
        return true;
    };
    if (!in_range(w.brush_selection, w.brush_count)) return fail("brush selection");
    if (!in_range(w.entity_selection, w.entity_count)) return fail("entity selection");
    if (!in_range(w.group_selection, w.group_count)) return fail("group selection");
    if (w.group_count < 0 || w.group_count > World::MAX_GROUPS) return fail("group count");
    for (int g = 0; g < w.group_count; g++) {
        // Both halves, brushes in 0 and entities in 1, must exist even when one has no members;
        // the checks below dereference them.
        if (!w.group[g][0] || !w.group[g][1]) return fail("group half missing");
        if (!in_range(*w.group[g][0], w.brush_count) || !in_range(*w.group[g][1], w.entity_count))
            return fail("group member");
        // One half may be empty, but not both: a group that loses its last member has to be
        // removed.
        if (w.group[g][0]->GetItemCount() + w.group[g][1]->GetItemCount() == 0) return fail("empty group");
    }
    if (w.group_count < World::MAX_GROUPS && w.group[w.group_count][0] != nullptr) return fail("stale group");
    // -1 is accepted next to the valid brush indices.
    if (w.selected_surface_brush < -1 || w.selected_surface_brush >= w.brush_count) return fail("selected surface");
    // Shared vertices refer to brushes by array index, so they go stale if brushes are removed
    // without updating them.
    for (int i = 0; i < w.so_vertex_count; i++)
        if (w.so_vertex[i].object < 0 || w.so_vertex[i].object >= w.brush_count) return fail("shared vertex");
    for (int i = 0; i < w.so_edge_count; i++)
        if (w.so_edge[i].e.i[0] >= w.so_vertex_count || w.so_edge[i].e.i[1] >= w.so_vertex_count)
            return fail("shared edge");
    // One action above the limit is tolerated: with a limit of 10, 11 actions pass and 12 fail.
    const int limit = CUndoBuffer::UndoLimit(theInterface) + 1;
    if (w.undo_buffer.GetActionCount() > limit || w.redo_buffer.GetActionCount() > limit) return fail("undo bound");
    if (w.ValidateIDs()) return fail("duplicate ids");
    return "";
}

// One object of the canonical dump.
struct DumpedObject {
    // 1 for a brush, 2 for an entity, the same numbers as their group ids.
    uint32_t kind = 0;
    // Filled for brushes only; entities keep 0.
    uint32_t type = 0;
    std::vector<float> values;  // every flat vertex and control point, or the entity position
    // Kept in the object's own order, so the same links in another order count as a difference.
    std::vector<uint32_t> links;
};
using Dump = std::map<uint32_t, DumpedObject>;

// Keyed by object id, so an object that returns to another array slot after an undo still compares
// equal. Selection, groups and hidden flags are not part of the dump.
inline Dump DumpScene(World& w)
{
    Dump dump;
    for (int i = 0; i < w.brush_count; i++) {
        Brush* b = w.brush[i];
        DumpedObject& o = dump[b->GetObjectID()];
        o.kind = 1;
        o.type = b->type;
        // Flat vertices go in first, then control points, three floats each. Value 7 in a failure
        // message is therefore the y of the third point, as 7 = 2 * 3 + 1.
        for (const auto& surface : b->surface_vertices)
            for (const _D3DVECTOR& v : surface) o.values.insert(o.values.end(), {v.x, v.y, v.z});
        for (const auto& surface : b->curved_surface_cp)
            for (const _D3DVECTOR& v : surface) o.values.insert(o.values.end(), {v.x, v.y, v.z});
        for (int k = 0; k < b->GetLinkedObjectsCount(); k++) o.links.push_back(b->GetLinkedObjectID(k));
    }
    for (int i = 0; i < w.entity_count; i++) {
        Entity* e = w.entity[i];
        DumpedObject& o = dump[e->GetObjectID()];
        o.kind = 2;
        const _D3DVECTOR& p = e->GetPosition();
        o.values = {p.x, p.y, p.z};
        for (int k = 0; k < e->GetLinkedObjectsCount(); k++) o.links.push_back(e->GetLinkedObjectID(k));
    }
    return dump;
}

// "" when the two dumps hold the same objects with values within `tolerance` (rotations turned back
// round off), else the first difference.
inline std::string CompareDumps(const Dump& a, const Dump& b, float tolerance)
{
    // Equal sizes let the loop below test only one iterator for the end.
    if (a.size() != b.size()) return "object count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        const std::string id = std::to_string(ia->first);
        // Both maps are sorted by id, so walking them in step meets a missing or extra id as a
        // mismatch here.
        if (ia->first != ib->first) return "ids " + id + " vs " + std::to_string(ib->first);
        const DumpedObject &x = ia->second, &y = ib->second;
        if (x.kind != y.kind || x.type != y.type) return "kind of " + id;
        if (x.links != y.links) return "links of " + id;
        if (x.values.size() != y.values.size()) return "shape of " + id;
        // The allowance grows with the value: a tolerance of 0.001 permits 0.001 at 0 and 1.0 at
        // 999. The comparison is negated so that a NaN on either side counts as a difference.
        for (size_t k = 0; k < x.values.size(); k++)
            if (!(std::fabs(x.values[k] - y.values[k]) <= tolerance * (1.0f + std::fabs(x.values[k]))))
                return "value " + std::to_string(k) + " of " + id;
    }
    return "";
}

// Reads its choices from a byte stream; past the end every read gives 0.
class Choices {
public:
    // Keeps the pointer without copying, so the bytes must outlive this object.
    Choices(const uint8_t* data, size_t size) : bytes(data), length(size) {}
    uint8_t Byte() { return at < length ? bytes[at++] : 0; }
    // A range of zero or less gives 0 without using up a byte. Otherwise one byte is reduced by
    // remainder: with n = 15, byte 17 gives 2. One byte reaches at most 255, so a larger n would
    // not be covered fully.
    int Below(int n) { return n <= 0 ? 0 : Byte() % n; }
    // A step may run out of bytes halfway; it then finishes with zeros for its remaining choices.
    bool Done() const { return at >= length; }

private:
    const uint8_t* bytes;
    size_t length;
    size_t at = 0;
};

class EditRun {
public:
    // With `undoable_only`, the run leaves out what records no undo but changes geometry or adds objects
    // (scale, shear, flip, clone, collapse), so undoing everything must give back the starting scene.
    // A non-zero `max_objects` caps the scene's brushes and entities: creations and clones that would pass it
    // are left out (repeated clones of everything grow the scene exponentially).
    EditRun(World& scene, CInterface& controller, bool undoable_only, int max_objects = 0)
        : w(scene), ui(controller), only_undoable(undoable_only), object_cap(max_objects)
    {
    }

    // One operation; returns its name (for failure messages).
    const char* Step(Choices& c)
    {
        // The limit of 15 works only because the cases left out are numbered 15 to 20; an
        // operation added for undoable runs has to be placed below them and the limit raised. The
        // same byte can mean different things in the two modes: 15 is a box creation in one and a
        // scale in the other.
        const int op = c.Below(only_undoable ? 15 : 21);
        switch (op) {
            case 0:
                CreateBrush(c, BRUSH_BOX);
                return "create box";
            case 1:
                CreateBrush(c, uint32_t(c.Below(10)));
                return "create brush";
            case 2:
                CreateEntity(c);
                return "create entity";
            case 3:
                Delete();
                return "delete";
            case 4:
                Move(c);
                return "move";
            case 5:
                Rotate(c);
                return "rotate";
            case 6:
                w.CreateGroup();
                return "group";
            case 7:
                Ungroup(c);
                return "ungroup";
            case 8:
                c.Below(2) ? w.HideSelected() : w.HideUnselected();
                return "hide";
            case 9:
                w.UnhideAll();
                return "unhide";
            case 10:
                BoxSelect(c);
                return "box select";
            case 11:
                c.Below(2) ? (void)w.InvertSelection() : (void)w.SelectAll();
                return "invert or select all";
            case 12:
                Cancel();
                return "cancel";
            case 13:
                w.Undo();
                return "undo";
            case 14:
                w.Redo();
                return "redo";
            case 15:
                Scale(c);
                return "scale";
            case 16:
                Shear(c);
                return "shear";
            case 17:
                c.Below(2) ? w.FlipHorizontally(c.Below(4)) : w.FlipVertically(c.Below(4));
                return "flip";
            case 18:
                // A clone adds as many objects as are selected: with a cap of 10, 6 objects and 5
                // selected, 11 would exceed it and nothing is cloned. The name is returned all the
                // same, since it tells what was chosen, not what changed.
                if (Fits(w.GetBrushSelectionCount() + w.GetEntitySelection()->GetItemCount())) w.Clone();
                return "clone";
            case 19:
                ClipHide(c);
                return "clip hide";
            default:
                w.Collapse();
                return "collapse";
        }
    }

private:
    static _D3DVECTOR GridPoint(Choices& c, int span)
    {
        // Each coordinate is a multiple of 8 centred on zero: a span of 32 gives -128 to 120, a
        // span of 8 gives -32 to 24. The braces guarantee that x, y and z read their bytes in that
        // order.
        return {float(c.Below(span) - span / 2) * 8.0f, float(c.Below(span) - span / 2) * 8.0f,
                float(c.Below(span) - span / 2) * 8.0f};
    }
    // Corners 0 to 3 are the upper face and 4 to 7 the lower one, with box[7] the low corner and
    // box[1] the high one. The pivot, scale and shear helpers rely on this numbering.
    static void Corners(const _D3DVECTOR& lo, const _D3DVECTOR& hi, _D3DVECTOR* box)
    {
        box[0] = {lo.x, hi.y, hi.z}, box[1] = {hi.x, hi.y, hi.z}, box[2] = {hi.x, hi.y, lo.z};
        box[3] = {lo.x, hi.y, lo.z}, box[4] = {lo.x, lo.y, hi.z}, box[5] = {hi.x, lo.y, hi.z};
        box[6] = {hi.x, lo.y, lo.z}, box[7] = {lo.x, lo.y, lo.z};
    }
    // Puts the centre of the selection's box into the controller: a selection from (0,0,0) to
    // (16,16,32) gives (8,8,16).
    void SelectionPivot()
    {
        _D3DVECTOR box[8];
        w.ComputeSelectionBox(box);
        ui.selection_pivot = (box[7] + box[1]) * 0.5f;
    }

    bool Fits(int more) const { return object_cap == 0 || w.GetBrushCount() + w.GetEntityCount() + more <= object_cap; }

    void CreateBrush(Choices& c, uint32_t type)
    {
        if (!Fits(1)) return;
        const _D3DVECTOR lo = GridPoint(c, 32);
        // Sides run from 8 to 64, so a created brush has volume on every axis.
        const _D3DVECTOR size = {float(8 + 8 * c.Below(8)), float(8 + 8 * c.Below(8)), float(8 + 8 * c.Below(8))};
        _D3DVECTOR box[8];
        Corners(lo, lo + size, box);
        _D3DVECTOR pivot = lo + size * 0.5f;
        _D3DCOLORVALUE color = {1.0f, 1.0f, 1.0f, 1.0f};
        w.ClearSelection();
        // No undo action is added here, unlike in CreateEntity, which builds its own.
        w.CreateBrush(type, uint32_t(3 + c.Below(6)), color, box, pivot, uint32_t(c.Below(3)), nullptr, nullptr,
                      nullptr, 0, 1.0f, nullptr);
    }
    void CreateEntity(Choices& c)
    {
        // Room is checked before the entity is allocated, so a full scene leaves nothing behind.
        if (!Fits(1) || !w.HasRoom(0, 1, 0)) return;
        Entity* e = new Entity;
        e->SetPosition(GridPoint(c, 32));
        w.ClearSelection();
        w.NewEntityCreated(e, 1);
        CUndoActionCreate* action = new CUndoActionCreate;
        action->AddObject(e);
        w.AddUndoAction(action);
    }
    void Delete()
    {
        CUndoActionDelete* action = new CUndoActionDelete;
        // The selection has to be recorded before DeleteSelection takes the objects away.
        w.AddSelectionToUndo(action);
        w.AddUndoAction(action);
        w.DeleteSelection();
    }
    void Move(Choices& c)
    {
        if (!w.IsSomethingSelected()) return;
        const _D3DVECTOR delta = GridPoint(c, 8);
        w.MoveBrush(delta);
        w.MoveEntity(delta);
        // The action holds the opposite movement, the one that leads back: after a move by
        // (16,0,-8) it stores (-16,0,8).
        CUndoActionMove* action = new CUndoActionMove(-delta);
        w.AddSelectionToUndo(action);
        w.AddUndoAction(action);
    }
    void Rotate(Choices& c)
    {
        if (!w.IsSomethingSelected()) return;
        // RotateBrush takes no pivot argument, so the controller's pivot is set first; the action
        // below stores the same one, so both turn about one point.
        SelectionPivot();
        // The factor is -8 to 7, which gives -90 to 78.75 degrees.
        const float angle = float(c.Below(16) - 8) * 0.19634954f;  // multiples of 11.25 degrees
        const uint32_t view = uint32_t(c.Below(3));
        w.RotateBrush(angle, view);
        CUndoActionRotate* action = new CUndoActionRotate(-angle, int(view), ui.selection_pivot);
        w.AddSelectionToUndo(action);
        w.AddUndoAction(action);
    }
    void Ungroup(Choices& c)
    {
        if (w.GetGroupCount() == 0) return;
        // Adds to whatever groups are already selected, so DestroyGroup may remove more than this
        // one.
        w.GetGroupSelection()->AddItem(c.Below(w.GetGroupCount()));
        w.DestroyGroup();
    }
    void BoxSelect(Choices& c)
    {
        const _D3DVECTOR lo = GridPoint(c, 32);
        // Sides run from 0 to 248, so flat and point-sized boxes occur too.
        const _D3DVECTOR size = {float(8 * c.Below(32)), float(8 * c.Below(32)), float(8 * c.Below(32))};
        _D3DVECTOR box[8];
        Corners(lo, lo + size, box);
        const uint32_t view = uint32_t(c.Below(4));
        const unsigned char additive = uint8_t(c.Below(2));
        w.DragBoxSelection(box, view, additive, uint8_t(c.Below(2)));
    }
    void Cancel()
    {
        CUndoActionDeselect* action = new CUndoActionDeselect(0);
        // Recorded before clearing, while the selection still lists its objects.
        w.AddSelectionToUndo(action);
        w.AddUndoAction(action);
        w.ClearSelection();
    }
    void Scale(Choices& c)
    {
        if (w.GetBrushSelectionCount() == 0) return;
        _D3DVECTOR old_box[8], new_box[8];
        w.ComputeSelectionBox(old_box);
        // Each axis changes by -16 to 8 while the low corner stays. An 8 wide selection that gets
        // -16 ends up with its high side 8 below its low side, so inverted boxes are exercised as
        // well.
        const _D3DVECTOR grow = GridPoint(c, 4);
        Corners(old_box[7], old_box[1] + grow, new_box);
        w.ScaleBrush(new_box, old_box);
    }
    void Shear(Choices& c)
    {
        if (w.GetBrushSelectionCount() == 0) return;
        _D3DVECTOR old_box[8], new_box[8];
        w.ComputeSelectionBox(old_box);
        const _D3DVECTOR shift = GridPoint(c, 4);
        // Only the upper face, corners 0 to 3, is shifted; the lower one stays in place.
        for (int k = 0; k < 8; k++) new_box[k] = old_box[k] + (k < 4 ? shift : _D3DVECTOR(0.0f));
        w.ShearBrush(new_box, old_box, c.Below(4), c.Below(5));
    }
    void ClipHide(Choices& c)
    {
        const _D3DVECTOR lo = GridPoint(c, 32);
        _D3DVECTOR box[8];
        // One byte sets all three sides, so the box is a cube with an edge of 0 to 248.
        Corners(lo, lo + _D3DVECTOR(float(8 * c.Below(32))), box);
        w.BoxHide(box);
    }

    // Both references are borrowed: the scene and the controller must outlive the run.
    World& w;
    CInterface& ui;
    bool only_undoable;
    int object_cap;
};

}  // namespace scene_run
