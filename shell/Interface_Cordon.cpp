// The cordon and clip boxes: edited in the orthographic views with the side grabbing and grid snapping of a
// selection drag, and the three commands that switch them.

#include "shell/Interface.h"

#include "scene/World.h"

namespace {

// Moves and resizes the cordon or clip box with the mouse and switches both boxes on and off.
// StartEditCordon must run first: it records the start position and the grabbed sides that
// EditCordon then uses. The grid colours tell whether the bounds are being edited.
constexpr uint32_t GRID_COLORS[3] = {100, 150, 200};
constexpr uint32_t EDIT_BOUNDS_GRID_COLORS[3] = {100u << 16, 150u << 16, 200u << 16};

}  // namespace

// Returns the controller's own corner array, so writes through it change the box itself.
_D3DVECTOR* CInterface::EditedBoundsBox()
{
    return editing_cordon_box ? cordon_box : clip_box;
}

void CInterface::StartEditCordon(CPoint point)
{
    edit_state = 0;
    last_world_position = world_position;
    edit_state = GrabbedSides(point, EditedBoundsBox());
}

// An edit_state of 0 means no side was grabbed and the whole box moves; otherwise the grabbed
// sides follow.
void CInterface::EditCordon()
{
    const _D3DVECTOR move = world_position - last_world_position;
    if (move.x == 0.0f && move.y == 0.0f && move.z == 0.0f) return;
    _D3DVECTOR* edited = EditedBoundsBox();
    _D3DVECTOR box[8];
    for (int k = 0; k < 8; ++k) box[k] = edited[k];
    if (edit_state == 0)
        MoveBox(box, move);
    else
        ScaleBox(box, move, edit_state);
    for (int k = 0; k < 8; ++k) edited[k] = box[k];
    RedrawView(active_view);
    // Taking the new position as the start makes the next call apply just the further movement.
    last_world_position = world_position;
}

void CInterface::SetBoundsGridColors()
{
    const bool editing = edit_cordon_bounds && (cordon_active || clip_active);
    const uint32_t* c = editing ? EDIT_BOUNDS_GRID_COLORS : GRID_COLORS;
    SetGridColor(c[0], c[1], c[2]);
}

void CInterface::ToggleEditBounds()
{
    edit_cordon_bounds = !edit_cordon_bounds;
    const uint32_t* c = edit_cordon_bounds ? EDIT_BOUNDS_GRID_COLORS : GRID_COLORS;
    SetGridColor(c[0], c[1], c[2]);
    RedrawOrthoViews();
}

void CInterface::ToggleCordonState()
{
    cordon_active = !cordon_active;
    SetBoundsGridColors();
    RedrawOrthoViews();
}

void CInterface::ToggleClipState()
{
    clip_active = !clip_active;
    if (world) {
        if (clip_active) {
            world->BoxHide(clip_box);
            ClearedByClipBox();
        } else {
            world->UnhideAll();
        }
    }
    SetBoundsGridColors();
    // The perspective view is redrawn too, since hiding changes the scene itself.
    RedrawAllViews();
}
