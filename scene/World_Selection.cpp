// World: picking, box selection, select all, invert, clear, hiding and the selection box.
#include "scene/World.h"

#include "entities/Entity.h"
#include "renderer/gx.h"
#include "scene/UndoAction.h"
#include "shell/Interface.h"
#include "windows/DlgExtendedSelect.h"
#include "windows/EntityDlg.h"

namespace {

// Starting limit for the perspective pick. Each accepted hit lowers the running distance, so a
// brush counts only if the ray meets it nearer than this.
constexpr float PICK_START_DISTANCE = 1000000.0f;
// A drag box drawn in a flat view has no meaningful depth, so its two extreme corners are pushed
// this far out along the view axis.
constexpr float DEPTH_STRETCH = 1e10f;
// Seed for the min/max search in ComputeSelectionBox. Coordinates are expected to stay within plus
// or minus this value, or the first corner would not replace the seed.
constexpr float BOX_START = 1000000.0f;

// Whether `b` passes the perspective view's display filters.
bool IsShownInPerspective(const Brush* b)
{
    // Without an interface there are no filter switches, so nothing is filtered out.
    if (!theInterface) return true;
    const uint32_t t = b->type;
    // Portals and occluders have switches of their own, so turning brushes off leaves those two
    // types to the tests below.
    if (!theInterface->show_brushes && t != BRUSH_PORTAL && t != BRUSH_OCCLUDER) return false;
    if (!theInterface->show_portals && t == BRUSH_PORTAL) return false;
    if (!theInterface->show_occluders && t == BRUSH_OCCLUDER) return false;
    return true;
}

}  // namespace

void World::MarkExtendedSelection()
{
    if (extended_sel_dlg) extended_sel_dlg->MarkETypesInSelection();
}

void World::ClearSelection()
{
    // The flags are reset while the list still names the brushes. Emptying the list first would
    // leave is_selected set on brushes that no selection holds.
    for (int i = 0; i < brush_selection.GetItemCount(); i++) brush[brush_selection.GetItem(i)]->is_selected = 0;
    brush_selection.ClearList();
    entity_selection.ClearList();
    if (theInterface) {
        if (theInterface->entity_dlg) theInterface->entity_dlg->IsSelection(0);
        theInterface->selection_box_active = 0;
    }
    // The index is -1 when no surface is selected, and it is checked against brush_count before it
    // is used on the array.
    if (selected_surface_brush >= 0 && selected_surface_brush < brush_count) {
        brush[selected_surface_brush]->selected_surface = -1;
        brush[selected_surface_brush]->selected_surface_curved = 0;
    }
    selected_surface_brush = -1;
    group_selection.ClearList();
    first_selected_id = BH_NONE;
    MarkExtendedSelection();
}

// Puts the current selection into an undo action and then empties it. The order matters: after
// ClearSelection there would be nothing left to record.
void World::RecordDeselectAndClear()
{
    CUndoActionDeselect* action = new CUndoActionDeselect(0);
    AddSelectionToUndo(action);
    AddUndoAction(action);
    ClearSelection();
}

// Selects one brush, or the whole group that CheckGroups finds for it. A negative group number
// means the brush stands alone, and ignore_groups forces that case. The optional `added` list
// collects the brushes taken in, not the group's entities, so that a caller looping over brushes
// can see what a group brought along.
void World::SelectBrushOrGroup(int index, unsigned char ignore_groups, Selection* added)
{
    const int g = ignore_groups ? -1 : CheckGroups(index, -1);
    if (g < 0) {
        brush_selection.AddItem(index);
        brush[index]->is_selected = 1;
        if (added) added->AddItem(index);
        return;
    }
    group_selection.AddItem(g);
    // Slot 0 of a group lists its brushes and slot 1 its entities. Brushes need both the list
    // entry and the is_selected flag, and the two must stay in step.
    for (int k = 0; k < group[g][0]->GetItemCount(); k++) {
        const int b = group[g][0]->GetItem(k);
        brush_selection.AddItem(b);
        brush[b]->is_selected = 1;
        if (added) added->AddItem(b);
    }
    for (int k = 0; k < group[g][1]->GetItemCount(); k++) entity_selection.AddItem(group[g][1]->GetItem(k));
}

// Exact reverse of SelectBrushOrGroup: with groups respected, deselecting one member drops the
// whole group, entities included.
void World::DeselectBrushOrGroup(int index, unsigned char ignore_groups)
{
    const int g = ignore_groups ? -1 : CheckGroups(index, -1);
    if (g < 0) {
        brush_selection.RemoveItem(index);
        brush[index]->is_selected = 0;
        return;
    }
    group_selection.RemoveItem(g);
    for (int k = 0; k < group[g][0]->GetItemCount(); k++) {
        const int b = group[g][0]->GetItem(k);
        brush_selection.RemoveItem(b);
        brush[b]->is_selected = 0;
    }
    for (int k = 0; k < group[g][1]->GetItemCount(); k++) entity_selection.RemoveItem(group[g][1]->GetItem(k));
}

// Closes a pick by comparing the selection with the copy taken before it. The caller must take
// that copy after any clearing, since the clearing has its own undo action. Returns 0 when no
// brush is selected, whatever the entity selection holds.
unsigned char World::FinishPick(const Selection& old_selection)
{
    CUndoActionSelect* action = new CUndoActionSelect(0);
    for (int i = 0; i < brush_selection.GetItemCount(); i++) {
        const int b = brush_selection.GetItem(i);
        // TestItem gives a negative result for an item that is not in the list, so just the newly
        // selected brushes enter the action.
        if (old_selection.TestItem(b) < 0) action->AddObject(brush[b]);
    }
    AddUndoAction(action);
    MarkExtendedSelection();
    if (brush_selection.GetItemCount() == 0) return 0;
    // Set only while empty, so additive picks keep the object that was selected first.
    if (first_selected_id == BH_NONE) first_selected_id = brush[brush_selection.GetItem(0)]->GetObjectID();
    return 1;
}

unsigned char World::PointSelection(CPoint point, uint32_t view, unsigned char additive, unsigned char ignore_groups)
{
    if (!additive) RecordDeselectAndClear();
    const Selection old_selection = brush_selection;
    int picked = -1;
    if (view == VIEW_PERSPECTIVE) {
        const _D3DVECTOR direction = SpecialMath::GetSelectionRay(point.x, point.y, camera_position);
        PLANE planes[6];
        gxGetClipPlanes(planes);
        // Every hit lowers `nearest`, so a later brush replaces `picked` only when it is closer to
        // the camera. With hits at 500, 800 and 300 in array order, the third brush wins.
        float nearest = PICK_START_DISTANCE;
        for (int i = 0; i < brush_count; i++) {
            Brush* b = brush[i];
            if (b->is_hidden || !b->Visible(planes) || !IsShownInPerspective(b)) continue;
            if (b->TestSolidSelection(camera_position, direction, nearest, nullptr, nullptr, nullptr, nullptr))
                picked = i;
        }
    } else if (view <= VIEW_LEFT) {
        // Wire picking has no depth to compare. The search runs from the end of the array and
        // stops at the first match, so of several brushes under the point the one with the highest
        // index is taken.
        for (int i = brush_count - 1; i >= 0 && picked < 0; i--)
            if (!brush[i]->is_hidden && brush[i]->TestWireSelection(point)) picked = i;
    }
    if (picked >= 0) {
        // A click on an unselected brush selects it, and an additive click on a selected one
        // removes it, so additive clicks work as a toggle.
        if (!brush[picked]->is_selected)
            SelectBrushOrGroup(picked, ignore_groups, nullptr);
        else if (additive)
            DeselectBrushOrGroup(picked, ignore_groups);
    }
    const unsigned char result = FinishPick(old_selection);
    // The shared-vertex lists are built from the selected brushes and must be rebuilt once the
    // selection changes. InitSOVertices allocates without freeing, so the old lists are destroyed
    // first.
    if (show_sel_wire) {
        DestroySOVertices();
        InitSOVertices();
    }
    return result;
}

unsigned char World::DragBoxSelection(_D3DVECTOR* box, uint32_t view, unsigned char additive,
                                      unsigned char ignore_groups)
{
    _D3DVECTOR b[8];
    // The corners are copied because two of them are stretched below, and the caller's box must
    // keep its values.
    for (int k = 0; k < 8; k++) b[k] = box[k];
    // Index of the coordinate the view looks along: y for top, z for front, x for left. Any other
    // view gives -1 and uses the box as it was passed.
    const int axis = view == VIEW_TOP ? 1 : view == VIEW_FRONT ? 2 : view == VIEW_LEFT ? 0 : -1;
    if (axis >= 0) {
        // Corner 7 is the low corner and corner 1 the high one, the same order that
        // ComputeSelectionBox writes.
        b[7][axis] = -DEPTH_STRETCH;
        b[1][axis] = DEPTH_STRETCH;
    }
    if (!additive) RecordDeselectAndClear();
    const Selection old_selection = brush_selection;
    Selection added;
    for (int i = 0; i < brush_count; i++) {
        // Selecting one group member brings in the others, so brushes later in the loop may
        // already be selected. Skipping them keeps a group from being added once per member.
        if (brush[i]->is_hidden || added.TestItem(i) >= 0 || brush_selection.TestItem(i) >= 0) continue;
        if (brush[i]->IsInVoxel(b[7], b[1])) SelectBrushOrGroup(i, ignore_groups, &added);
    }
    if (show_sel_wire) {
        DestroySOVertices();
        InitSOVertices();
    }
    return FinishPick(old_selection);
}

unsigned char World::IsSomethingSelected() const
{
    return brush_selection.GetItemCount() > 0 || entity_selection.GetItemCount() > 0;
}

// Writes the eight corners of the box around the selection. Brushes count with all their bbox
// corners, entities with their position alone, so one entity at (5, 0, 2) gives eight equal
// corners.
void World::ComputeSelectionBox(_D3DVECTOR* box) const
{
    // Low starts high and high starts low, so the first point replaces both. With nothing selected
    // the box stays inside out, from 1000000 down to -1000000; callers can ask IsSomethingSelected
    // first.
    _D3DVECTOR lo(BOX_START), hi(-BOX_START);
    auto widen = [&lo, &hi](const _D3DVECTOR& p) {
        for (int a = 0; a < 3; a++) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    };
    for (int i = 0; i < brush_selection.GetItemCount(); i++)
        for (const _D3DVECTOR& corner : brush[brush_selection.GetItem(i)]->bbox) widen(corner);
    for (int i = 0; i < entity_selection.GetItemCount(); i++) widen(entity[entity_selection.GetItem(i)]->GetPosition());
    box[0] = {lo.x, hi.y, hi.z};
    box[1] = {hi.x, hi.y, hi.z};
    box[2] = {hi.x, hi.y, lo.z};
    box[3] = {lo.x, hi.y, lo.z};
    box[4] = {lo.x, lo.y, hi.z};
    box[5] = {hi.x, lo.y, hi.z};
    box[6] = {hi.x, lo.y, lo.z};
    box[7] = {lo.x, lo.y, lo.z};
}

// Swaps selected and unselected objects, leaving hidden ones out. With brushes 0 to 3, 1 selected
// and 3 hidden, the result is 0 and 2. The return value reports brushes only.
unsigned char World::InvertSelection()
{
    // The loop refills the live list, so membership is tested against this copy.
    const Selection old_brushes = brush_selection;
    brush_selection.ClearList();
    for (int i = 0; i < brush_count; i++) {
        if (old_brushes.TestItem(i) >= 0) {
            brush[i]->is_selected = 0;
        } else if (!brush[i]->is_hidden) {
            brush_selection.AddItem(i);
            brush[i]->is_selected = 1;
        }
    }
    const Selection old_entities = entity_selection;
    entity_selection.ClearList();
    for (int i = 0; i < entity_count; i++)
        if (old_entities.TestItem(i) < 0 && !entity[i]->IsHidden()) entity_selection.AddItem(i);
    MarkExtendedSelection();
    return brush_selection.GetItemCount() > 0;
}

unsigned char World::SelectAll()
{
    brush_selection.ClearList();
    entity_selection.ClearList();
    for (int i = 0; i < brush_count; i++) {
        brush_selection.AddItem(i);
        brush[i]->is_selected = 1;
    }
    for (int i = 0; i < entity_count; i++) entity_selection.AddItem(i);
    if (brush_count > 0) first_selected_id = brush[0]->GetObjectID();
    // When both kinds exist, the first entity's ID replaces the brush ID set just above.
    if (entity_count > 0) first_selected_id = entity[0]->GetObjectID();
    MarkExtendedSelection();
    return brush_count > 0;
}

void World::HideSelected()
{
    for (int i = 0; i < brush_selection.GetItemCount(); i++) {
        // A hidden object must not remain selected, so the flag goes here and both lists are
        // emptied below.
        Brush* b = brush[brush_selection.GetItem(i)];
        b->is_hidden = 1;
        b->is_selected = 0;
    }
    for (int i = 0; i < entity_selection.GetItemCount(); i++) entity[entity_selection.GetItem(i)]->Hide(1);
    brush_selection.ClearList();
    entity_selection.ClearList();
    MarkExtendedSelection();
}

// Leaves the selection itself alone. It only sets hidden states, so objects hidden earlier stay
// hidden.
void World::HideUnselected()
{
    for (int i = 0; i < brush_count; i++)
        if (brush_selection.TestItem(i) < 0) brush[i]->is_hidden = 1;
    for (int i = 0; i < entity_count; i++)
        if (entity_selection.TestItem(i) < 0) entity[i]->Hide(1);
}

void World::UnhideAll()
{
    for (int i = 0; i < brush_count; i++) brush[i]->is_hidden = 0;
    for (int i = 0; i < entity_count; i++) entity[i]->Hide(0);
    if (!theInterface) return;
    // The clip box still applies after unhiding. BoxHide writes is_hidden for every brush, so the
    // portal switch is applied after it, not before. It also empties the selection.
    if (theInterface->clip_active) BoxHide(theInterface->clip_box);
    if (!theInterface->show_portals) theInterface->ShowPortals(0);
}

void World::BoxHide(_D3DVECTOR* box)
{
    // The flags follow the emptied selection: a brush left marked selected would still draw and act as
    // selected while no selection names it.
    for (int i = 0; i < brush_selection.GetItemCount(); i++) brush[brush_selection.GetItem(i)]->is_selected = 0;
    brush_selection.ClearList();
    entity_selection.ClearList();
    const _D3DVECTOR& lo = box[7];
    const _D3DVECTOR& hi = box[1];
    for (int i = 0; i < brush_count; i++) {
        const _D3DVECTOR* bb = brush[i]->bbox;
        // Two boxes overlap when neither lies wholly beyond the other on any axis. Touching
        // counts: a brush from x 10 to 20 stays visible against a box from 20 to 50.
        const bool overlaps = bb[1].x >= lo.x && bb[1].y >= lo.y && bb[1].z >= lo.z && bb[7].x <= hi.x &&
                              bb[7].y <= hi.y && bb[7].z <= hi.z;
        // Written in both directions, so a brush that was hidden for another reason becomes
        // visible when it overlaps the box.
        brush[i]->is_hidden = overlaps ? 0 : 1;
    }
    for (int i = 0; i < entity_count; i++) {
        const _D3DVECTOR& p = entity[i]->GetPosition();
        const bool inside = p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
        // Clipping goes through its own call rather than Hide, which HideSelected and UnhideAll
        // use.
        entity[i]->HideByClipBox(inside ? 0 : 1);
    }
}
