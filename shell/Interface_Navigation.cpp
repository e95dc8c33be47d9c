// Navigation of the orthographic views (grid size, zoom, centring), the status-bar texts and the new empty
// scene. The pan drag is the mouse dispatch's.

#include "shell/Interface.h"

#include "platform/NumberText.h"
#include "scene/World.h"
#include "shell/MainFrame.h"
#include "shell/OrthoView.h"
#include "shell/PerspectiveView.h"
#include "shell/ViewInfo.h"

#include <cmath>

namespace {

constexpr int PANE_POSITION = 3;
constexpr int PANE_SIZE = 5;
constexpr int PANE_COUNTS = 7;
constexpr int PANE_INFO = 9;
constexpr int PANE_LOCK = 11;

// Refreshes the view's rectangles from its window (left as they are without one).
void RefreshRects(unsigned long view)
{
    VIEWINFO* info = CInterface::GetViewInfo(view);
    ViewWindow* window = CInterface::GetViewWindow(view);
    if (!info || !window) return;
    info->client_rect = window->GetClientRect();
    info->window_rect = window->GetWindowRect();
}

// The zoom number of the status bar: zoom_in, or -zoom_out when zooming out.
int ZoomNumber(const VIEWINFO& info)
{
    // ZoomView keeps at least one of the two factors at 1, so a single signed number tells the
    // whole zoom: zoom_out 4 gives -4, zoom_in 4 gives 4, and no zoom gives 1.
    return info.zoom_out > 1 ? -info.zoom_out : info.zoom_in;
}

}  // namespace

// Turns a pixel offset from the world origin into world units on the grid. The grid step is first
// expressed in pixels, so the division works on what the view shows. With zoom_in 2 and grid 16 a
// step is 32 pixels, and s = 70 gives 2 steps, 64 / 2 = 32 units. With zoom_out 4 and grid 64 a
// step is 16 pixels, and s = 70 gives 4 steps, 4 * 4 * 16 = 256 units.
int CInterface::SnappedValue(const VIEWINFO& info, int s) const
{
    // Integer division truncates toward zero, so left of the origin positions snap toward it.
    if (info.zoom_out == 1) {
        const int g = info.zoom_in * grid_size;
        if (g == 0) return 0;
        return (s / g) * g / info.zoom_in;
    }
    int g = grid_size / info.zoom_out;
    // A grid finer than one pixel would give a step of 0 and a division by zero. Snapping then
    // goes by whole pixels: grid 1 at zoom_out 4 yields multiples of 4 units.
    if (g == 0) g = 1;
    return (s / g) * info.zoom_out * g;
}

std::string CInterface::CoordinateText(float value) const
{
    // 64 units make one metre, so 96 reads " 1.50m". Without metric units the fraction is cut off
    // toward zero: -3.7 reads "-3".
    if (use_metric_units) return bh::Format(" %.2fm", double(value) / 64.0);
    return bh::Format("%d", int(value));
}

void CInterface::SetPaneText(int pane, const std::string& text)
{
    if (theMainFrame) theMainFrame->SetPaneText(pane, text);
}

// A negative delta doubles the grid, anything else halves it. The limits are tested by equality,
// so the grid size has to stay a power of two from 1 to 512. The position text is renewed as well,
// because the same mouse pixel may snap to another coordinate on the new grid.
void CInterface::GridSize(int delta)
{
    if (delta < 0) {
        if (grid_size != 512) grid_size *= 2;
    } else if (grid_size != 1) {
        grid_size /= 2;
    }
    RedrawView(1);
    RedrawView(0);
    RedrawView(2);
    SetInfoText();
    SetPositionText(last_position);
}

// Doubles or halves the scale of the active flat view about its centre. The snapped world point
// under the centre pixel is taken before and after the change, and the view is shifted by the
// difference. With grid 16 and centre offset 160, going from zoom_in 1 to 2 turns the reading from
// 160 into 80; the shift of (160 - 80) * 2 = 160 pixels makes the offset 320, which is 160 units
// again.
void CInterface::ZoomView(int delta)
{
    VIEWINFO* info = GetViewInfo(active_view);
    if (!info || active_view > 2) return;
    RefreshRects(active_view);
    const int cw = info->client_rect.right / 2;
    const int ch = info->client_rect.bottom / 2;
    const bool zoom_out = delta < 1;
    if (zoom_out && info->zoom_out == 128) return;
    if (!zoom_out && info->zoom_in == 128) return;
    const int wx = SnappedValue(*info, info->view_position.x + cw);
    // World coordinates grow upward and pixels downward, hence the minus sign here and the
    // subtraction when view_position.y is corrected.
    const int wy = -SnappedValue(*info, info->view_position.y + ch);
    // The opposite factor is brought back to 1 before this one grows: zooming out from zoom_in 2
    // passes 1 and then goes to zoom_out 2. SnappedValue relies on the two never being above 1
    // together.
    if (zoom_out) {
        if (info->zoom_in == 1)
            info->zoom_out *= 2;
        else
            info->zoom_in /= 2;
    } else if (info->zoom_out != 1) {
        info->zoom_out /= 2;
    } else {
        info->zoom_in *= 2;
    }
    const int cx = SnappedValue(*info, info->view_position.x + cw);
    const int cy = -SnappedValue(*info, info->view_position.y + ch);
    // The difference is in world units and view_position in pixels, so it is divided when zoomed
    // out and multiplied otherwise.
    if (info->zoom_out != 1) {
        info->view_position.x += (wx - cx) / info->zoom_out;
        info->view_position.y -= (wy - cy) / info->zoom_out;
    } else {
        info->view_position.x += (wx - cx) * info->zoom_in;
        info->view_position.y -= (wy - cy) * info->zoom_in;
    }
    RedrawView(active_view);
    SetInfoText();
    SetPositionText(last_position);
}

void CInterface::CenterWorld(bool all)
{
    for (unsigned long view = 0; view < 4; ++view) {
        if (!all && view != active_view) continue;
        VIEWINFO* info = GetViewInfo(view);
        if (!info) continue;
        RefreshRects(view);
        // view_position is the pixel offset of the view's corner from the world origin; minus half
        // the client size puts the origin in the middle. The zoom stays as it is.
        info->view_position = CPoint(-info->client_rect.right / 2, -info->client_rect.bottom / 2);
        RedrawView(view);
    }
    SetPositionText(last_position);
}

void CInterface::SetInfoText()
{
    RefreshRects(active_view);
    SetPaneText(PANE_LOCK, selection_locked ? "LOCK" : "");
    const VIEWINFO* info = GetViewInfo(active_view);
    const int zoom = info ? ZoomNumber(*info) : 1;
    SetPaneText(PANE_INFO, bh::Format("G: %d  Z: %d  R: %d", grid_size, zoom, rotation_grid_size));
}

void CInterface::SetCountText()
{
    const int brushes = world ? world->brush_count : 0;
    const int entities = world ? world->entity_count : 0;
    SetPaneText(PANE_COUNTS, bh::Format("Brushes: %d   Entities: %d", brushes, entities));
}

// Besides writing the text this sets world_position, which entity placement reads as the clicked
// point, so it must have run for the current mouse pixel before a click is handled. Without view
// information both stay as they were.
void CInterface::SetPositionText(CPoint point)
{
    RefreshRects(active_view);
    const VIEWINFO* info = GetViewInfo(active_view);
    if (!info) return;
    const float h = float(SnappedValue(*info, info->view_position.x + point.x));
    const float v = float(-SnappedValue(*info, info->view_position.y + point.y));
    _D3DVECTOR p(0.0f, 0.0f, 0.0f);
    // Each flat view supplies two axes and leaves the one it looks along at 0: view 0 shows X and
    // Z, view 1 X and Y, view 2 Z across and Y up.
    switch (active_view) {
        case 0:
            p = _D3DVECTOR(h, 0.0f, v);
            break;
        case 1:
            p = _D3DVECTOR(h, v, 0.0f);
            break;
        case 2:
            p = _D3DVECTOR(0.0f, v, h);
            break;
        default: {
            const _D3DVECTOR& c = info->camera_position;
            p = _D3DVECTOR(std::trunc(c.x), std::trunc(c.y), std::trunc(c.z));
        }
    }
    world_position = p;
    SetPaneText(PANE_POSITION, "Position: X: " + CoordinateText(p.x) + ",  Y: " + CoordinateText(p.y) +
                                   ",  Z: " + CoordinateText(p.z));
}

void CInterface::SetSizeText()
{
    if (selection_box_active) {
        // Corners 1, 4 and 3 are read as the neighbours of corner 0 along X, Y and Z; the absolute
        // value makes the result independent of which end corner 0 is at.
        const float x = std::fabs(selection_box[1].x - selection_box[0].x);
        const float y = std::fabs(selection_box[4].y - selection_box[0].y);
        const float z = std::fabs(selection_box[3].z - selection_box[0].z);
        SetPaneText(PANE_SIZE,
                    "Size: X: " + CoordinateText(x) + ",  Y: " + CoordinateText(y) + ",  Z: " + CoordinateText(z));
        return;
    }
    if (!left_button_pressed && !right_button_pressed) {
        SetPaneText(PANE_SIZE, "---");
        return;
    }
    const _D3DVECTOR d = mouse_point - starting_mouse_point;
    SetPaneText(PANE_SIZE,
                "Delta: X: " + CoordinateText(d.x) + ",  Y: " + CoordinateText(d.y) + ",  Z: " + CoordinateText(d.z));
}

void CInterface::SelectionLock()
{
    selection_locked = !selection_locked;
    SetInfoText();
}

void CInterface::InitEditor()
{
    // The second pointer to the same world is cleared before the delete, so it does not dangle
    // while the old world is being destroyed.
    if (world && world == created_world) created_world = nullptr;
    delete world;
    world = new World;
    created_world = world;
    // The splitter comes first because CenterWorld measures the view windows to find their
    // middles.
    if (theMainFrame) theMainFrame->CenterSplitter();
    CenterWorld(true);
    project_file_has_name = 0;
    SetInfoText();
    SetCountText();
}
