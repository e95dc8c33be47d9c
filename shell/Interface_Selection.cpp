// Selection by the mouse: brush picks, box selection, select all and invert, hiding, groups and the surface
// pick, each followed by the selection box and the state the pick leaves.

#include "shell/Interface.h"

#include "scene/World.h"

#include <cmath>

namespace {

// In world units, not pixels, so the distance the mouse may travel in a click depends on the zoom.
constexpr float CLICK_EXTENT = 1.0f;

// Whether the box is shorter than one unit along either in-plane axis of `view`.
bool IsClickBox(const _D3DVECTOR* box, unsigned long view)
{
    // The corner order matters: from corner 0, corner 1 differs along x, corner 4 along y and
    // corner 3 along z.
    const float x = std::fabs(box[1].x - box[0].x);
    const float y = std::fabs(box[4].y - box[0].y);
    const float z = std::fabs(box[3].z - box[0].z);
    // One short side is enough, so a drag of 200 by 0.5 units still counts as a click.
    if (view == 0) return x < CLICK_EXTENT || z < CLICK_EXTENT;
    if (view == 1) return x < CLICK_EXTENT || y < CLICK_EXTENT;
    return y < CLICK_EXTENT || z < CLICK_EXTENT;
}

}  // namespace

// The pivot is derived from the box, so the two are refreshed together, the box first.
void CInterface::UpdateSelectionBox()
{
    if (world) world->ComputeSelectionBox(selection_box);
    selection_pivot = BoxPivot(selection_box);
}

void CInterface::Select(CPoint point, unsigned char brush_selection)
{
    (void)brush_selection;  // every caller picks brushes
    // The pick viewport has to match the active view before the scene turns the mouse point into a
    // pick.
    SetPickViewport(active_view);
    if (world && world->PointSelection(point, uint32_t(active_view), make_multi_selection, ignore_groups)) {
        selection_box_active = 1;
        editor_state = ES_SELECTED;
        shearing = 0;
        UpdateSelectionBox();
        SetSizeText();
    } else {
        selection_box_active = 0;
        SetSizeText();
        editor_state = ES_NONE;
    }
    RedrawAllViews();
}

void CInterface::StartMultiSelection()
{
    // Vertex mode keeps its own state, so a box dragged there goes on picking vertices instead of
    // objects.
    if (editor_state != ES_VERTEX) editor_state = ES_BOX_SELECT;
    drag_box_active = 1;
    // Only the orthographic views 0 to 2 have a plane to lay the box in.
    if (active_view <= 2) SetBoxInPlane(drag_box);
}

void CInterface::DragSelectionBox()
{
    DragBoxCorners(drag_box);
    RedrawView(active_view);
}

void CInterface::MultiSelect(CPoint point, unsigned char brush_selection, unsigned char select_all)
{
    // The corners are put in order before anything reads them, both the click test and the box
    // picks below.
    ValidateBBox(drag_box);
    drag_box_active = 0;
    if (!world) return;
    // A drag too small to be a box becomes a point pick: through Select for brushes, through
    // EntityPointSelection for entities.
    if (IsClickBox(drag_box, active_view)) {
        if (brush_selection) {
            Select(point, 1);
            return;
        }
        SetPickViewport(active_view);
        FinishMultiSelect(world->EntityPointSelection(point, uint32_t(active_view), make_multi_selection) != 0,
                          brush_selection);
        return;
    }
    SetPickViewport(active_view);
    bool selected = false;
    if (brush_selection) {
        selected = world->DragBoxSelection(drag_box, uint32_t(active_view), make_multi_selection, ignore_groups);
        // The entity pick stands left of the ||, so it runs even when brushes were already hit.
        // Its multi-selection argument is fixed at 1 here, whatever make_multi_selection says.
        if (select_all) selected = world->EntityDragBoxSelection(drag_box, uint32_t(active_view), 1, 1) || selected;
    } else {
        selected = world->EntityDragBoxSelection(drag_box, uint32_t(active_view), make_multi_selection, select_all);
    }
    FinishMultiSelect(selected, brush_selection);
}

// Shared ending of the box picks and the entity click; a brush click ends in Select instead.
void CInterface::FinishMultiSelect(bool selected, unsigned char brush_selection)
{
    if (selected) {
        selection_box_active = 1;
        editor_state = ES_SELECTED;
        UpdateSelectionBox();
        SetSizeText();
    } else if (brush_selection) {
        selection_box_active = 0;
        SetSizeText();
        editor_state = ES_NONE;
    } else {
        // A missed entity pick resets the state but leaves selection_box_active as it was, unlike
        // a missed brush pick.
        editor_state = ES_NONE;
    }
    RedrawAllViews();
}

void CInterface::InvertSelection()
{
    // When the scene reports that nothing was inverted, the box, the size text and the views stay
    // untouched.
    if (!world || !world->InvertSelection()) return;
    selection_box_active = 1;
    UpdateSelectionBox();
    SetSizeText();
    RedrawAllViews();
}

void CInterface::SelectAll()
{
    if (!world || !world->SelectAll()) return;
    editor_state = ES_SELECTED;
    shearing = 0;
    selection_box_active = 1;
    UpdateSelectionBox();
    SetSizeText();
    RedrawAllViews();
}

void CInterface::HideSelected()
{
    if (world) world->HideSelected();
    selection_box_active = 0;
    SetSizeText();
    RedrawAllViews();
}

void CInterface::HideUnselected()
{
    if (world) world->HideUnselected();
    RedrawAllViews();
}

void CInterface::UnhideAll()
{
    if (world) world->UnhideAll();
    // With the clip on, the scene hides by the clip box again, which empties the selection.
    if (clip_active) ClearedByClipBox();
    RedrawAllViews();
}

void CInterface::CreateGroup()
{
    if (world) world->CreateGroup();
    MarkModified();
}

void CInterface::DestroyGroup()
{
    if (world) world->DestroyGroup();
    MarkModified();
}

void CInterface::SelectSurface(CPoint point)
{
    // Surfaces are picked in the perspective view, number 3, whichever view is active.
    SetPickViewport(3);
    if (world) world->SurfaceSelection(point);
    // Hit or miss, no object selection remains active for the controller: the state is cleared and
    // the box is switched off.
    editor_state = ES_NONE;
    shearing = 0;
    selection_box_active = 0;
    RedrawAllViews();
}
