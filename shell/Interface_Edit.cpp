// Editing the selection with the mouse: grid alignment, move, scale and shear drags on the sides of the
// selection box, rotation by drag and by command, flips and clones.

#include "shell/Interface.h"

#include "platform/DialogHost.h"
#include "platform/KeyState.h"
#include "renderer/gx.h"
#include "scene/UndoAction.h"
#include "scene/World.h"
#include "windows/EntityDlg.h"
#include "windows/SmallDialogs.h"

#include <cmath>

namespace {

constexpr float TINY = 0.00001f;
constexpr float ONE_OVER_360 = 0.0027777778f;
constexpr float TWO_PI = 6.283185307179586f;
// Below this determinant the turns of a drag add up to whole turns: what is left is a translation.
constexpr float FULL_TURN_DET = 1e-6f;

// In-plane axes of an orthographic view: horizontal, vertical.
void PlaneAxes(unsigned long view, int& h, int& v)
{
    h = view == 2 ? 2 : 0;
    v = view == 0 ? 2 : 1;
}

// The screen position of a world point under `m` (view times projection) in a viewport of w x h pixels.
void ProjectToScreen(const D3DMATRIX& m, const _D3DVECTOR& p, float w, float h, float& sx, float& sy)
{
    const float x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
    const float y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
    float q = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
    if (q == 0.0f) q = 1.0f;
    sx = (x / q + 1.0f) * w / 2.0f;
    sy = h - (y / q + 1.0f) * h / 2.0f;
}

// The rotation of `angle` about the axis of `view` through `pivot`, as the scene turns brushes.
D3DMATRIX RotationAbout(unsigned long view, float angle, const _D3DVECTOR& pivot)
{
    _D3DVECTOR axis(0.0f, 1.0f, 0.0f);
    Brush::RotationAxis(uint32_t(view), axis);
    Quaternion q;
    q.from_rotation(axis, angle);
    gxMCurrent(GXM_USER1);
    gxMSetIdentity();
    gxMMove(pivot);
    gxMRot(q);
    gxMMove(-pivot);
    return gxMGet();
}

}  // namespace

_D3DVECTOR CInterface::AlignToGrid(const _D3DVECTOR& point, const _D3DVECTOR& change) const
{
    const float g = float(grid_size);
    _D3DVECTOR result = change;
    for (int a = 0; a < 3; ++a) {
        const float c = change[a];
        float& out = result[a];
        const float r = g != 0.0f ? std::fmod(point[a], g) : 0.0f;  // truncating: r has the sign of the point
        if (std::fabs(c) > TINY && std::fabs(r) > TINY) {
            if (c > 0.0f)
                out = r >= 0.0f ? g - r : -r;
            else
                out = r >= 0.0f ? -r : -(g + r);
        }
        if (std::fabs(out) < 1.0f) out += c;
    }
    return result;
}

uint32_t CInterface::GrabbedSides(CPoint point, const _D3DVECTOR* box)
{
    if (active_view > 2) return 0;
    SetMatrices(active_view);
    D3DMATRIX m;
    gxMMultiply(gxvMatrices[GXM_VIEW], gxvMatrices[GXM_PROJ], m);
    const float w = float(gxvViewportW), h = float(gxvViewportH);
    float sx[8], sy[8];
    for (int k = 0; k < 8; ++k) ProjectToScreen(m, box[k], w, h, sx[k], sy[k]);
    // Corners per view: left, top, right and bottom side of the box on the screen.
    static const int SIDES[3][4] = {{3, 0, 2, 3}, {3, 3, 2, 4}, {3, 3, 0, 4}};
    const int* c = SIDES[active_view];
    const float x = float(point.x), y = float(point.y);
    uint32_t sides = 0;
    if (x < sx[c[0]]) sides |= EDIT_LEFT;
    if (y < sy[c[1]]) sides |= EDIT_TOP;
    if (x > sx[c[2]]) sides |= EDIT_RIGHT;
    if (y > sy[c[3]]) sides |= EDIT_BOTTOM;
    return sides;
}

void CInterface::StartEdit(CPoint point)
{
    edit_state = 0;
    editor_state = ES_EDIT;
    last_world_position = world_position;
    tmp_move = _D3DVECTOR(0.0f, 0.0f, 0.0f);
    if (world && world->GetEntitySelection()->GetItemCount() > 0) return;  // with entities, always a move
    edit_state = GrabbedSides(point, selection_box);
}

_D3DVECTOR CInterface::MoveBox(_D3DVECTOR* box, const _D3DVECTOR& move) const
{
    // The corner that leads in the direction of the motion is the one brought onto the grid.
    const bool hp = move[active_view == 2 ? 2 : 0] >= 0.0f;
    const bool vp = move[active_view == 0 ? 2 : 1] >= 0.0f;
    int corner = 0;
    if (active_view == 0) corner = hp ? (vp ? 1 : 2) : (vp ? 0 : 3);
    if (active_view == 1) corner = hp ? (vp ? 2 : 6) : (vp ? 3 : 7);
    if (active_view == 2) corner = hp ? (vp ? 1 : 5) : (vp ? 6 : 2);
    _D3DVECTOR change = AlignToGrid(box[corner], move);
    if (active_view <= 2) change = DepthCleared(change);
    for (int k = 0; k < 8; ++k) box[k] = box[k] + change;
    return change;
}

_D3DVECTOR CInterface::DepthCleared(_D3DVECTOR p) const
{
    if (active_view == 0) p.y = 0.0f;
    if (active_view == 1) p.z = 0.0f;
    if (active_view == 2) p.x = 0.0f;
    return p;
}

void CInterface::ScaleBox(_D3DVECTOR* b, const _D3DVECTOR& move, uint32_t sides) const
{
    const float g = float(grid_size);
    const bool top = active_view == 0, front = active_view == 1, left = active_view == 2;
    const auto add = [b](std::initializer_list<int> corners, int axis, float amount) {
        for (int k : corners) b[k][axis] += amount;
    };
    const auto set = [b](std::initializer_list<int> corners, int axis, float value) {
        for (int k : corners) b[k][axis] = value;
    };
    if (sides & EDIT_LEFT) {
        const _D3DVECTOR c = AlignToGrid(b[7], move);
        add({0, 3, 4, 7}, 0, c.x);
        if (b[0].x >= b[1].x) set({0, 3, 4, 7}, 0, b[1].x - g);
        if (front || left) {
            add({2, 3, 6, 7}, 2, c.z);
            if (b[2].z >= b[1].z) set({2, 3, 6, 7}, 2, b[1].z - g);
        }
    }
    if (sides & EDIT_TOP) {
        const _D3DVECTOR c = AlignToGrid(b[1], move);
        add({0, 1, 2, 3}, 1, c.y);
        if (b[0].y <= b[4].y) set({0, 1, 2, 3}, 1, b[4].y + g);
        if (top || front) {
            add({0, 1, 4, 5}, 2, c.z);
            if (b[0].z <= b[3].z) set({0, 1, 4, 5}, 2, b[3].z + g);
        }
    }
    if (sides & EDIT_RIGHT) {
        const _D3DVECTOR c = AlignToGrid(b[1], move);
        add({1, 2, 5, 6}, 0, c.x);
        if (b[1].x <= b[4].x) set({1, 2, 5, 6}, 0, b[0].x + g);
        if (front || left) {
            add({0, 1, 4, 5}, 2, c.z);
            if (b[0].z <= b[2].z) set({0, 1, 4, 5}, 2, b[2].z + g);
        }
    }
    if (sides & EDIT_BOTTOM) {
        const _D3DVECTOR c = AlignToGrid(b[7], move);
        add({4, 5, 6, 7}, 1, c.y);
        if (b[4].y >= b[0].y) set({4, 5, 6, 7}, 1, b[3].y - g);
        if (top || front) {
            add({2, 3, 6, 7}, 2, c.z);
            if (b[0].z <= b[3].z) set({2, 3, 6, 7}, 2, b[4].z - g);
        }
    }
}

void CInterface::Edit()
{
    const _D3DVECTOR move = world_position - last_world_position;
    if (move.x == 0.0f && move.y == 0.0f && move.z == 0.0f) return;
    _D3DVECTOR box[8];
    for (int k = 0; k < 8; ++k) box[k] = selection_box[k];
    bool sheared = false;
    if (edit_state == 0) {
        const _D3DVECTOR change = MoveBox(box, move);
        tmp_move = tmp_move - change;
        if (world) {
            world->MoveEntity(change);
            world->MoveBrush(change);
        }
    } else if (shearing) {
        ShearSelection(box, move);
        sheared = true;
    } else if (!(GetAsyncKeyState(VK_CONTROL) & 0x8000)) {
        ScaleBox(box, move, edit_state);
        if (world) world->ScaleBrush(box, selection_box);
    }
    if (!sheared)
        for (int k = 0; k < 8; ++k) selection_box[k] = box[k];
    selection_pivot = BoxPivot(selection_box);
    RedrawView(active_view);
    SetSizeText();
    MarkModified();
}

void CInterface::ShearSelection(_D3DVECTOR* box, const _D3DVECTOR& move)
{
    const _D3DVECTOR change = AlignToGrid(box[1], move);
    int side = 0;
    if (edit_state & (EDIT_TOP | EDIT_BOTTOM)) {
        // The right edge of the box on the screen slides along the view's horizontal axis.
        static const int MAX_Z_FACE[4] = {0, 1, 4, 5}, MAX_X_FACE[4] = {1, 2, 5, 6};
        const int axis = active_view == 2 ? 2 : 0;
        for (int k : active_view == 2 ? MAX_Z_FACE : MAX_X_FACE) box[k][axis] += change[axis];
        side = (edit_state & EDIT_TOP) ? 0 : 2;
    } else {
        // The top edge slides along the vertical axis.
        static const int MAX_Z_FACE[4] = {0, 1, 4, 5}, MAX_Y_FACE[4] = {0, 1, 2, 3};
        const int axis = active_view == 0 ? 2 : 1;
        for (int k : active_view == 0 ? MAX_Z_FACE : MAX_Y_FACE) box[k][axis] += change[axis];
        side = (edit_state & EDIT_LEFT) ? 3 : 1;
    }
    if (!world) return;
    world->ShearBrush(box, selection_box, int(active_view), side);
    world->ComputeSelectionBox(selection_box);
}

void CInterface::ToggleShearing()
{
    if (editor_state != ES_SELECTED && editor_state != ES_ROTATE) return;
    editor_state = ES_SELECTED;
    shearing = !shearing;
    ChangeCursor();
}

// ----- rotation -----------------------------------------------------------------------------------------

void CInterface::StartRotationDrag()
{
    tmp_rotate = 0.0f;
    editor_state = ES_ROTATING;
    selection_box_active = 0;
    rotation_start_pivot = selection_pivot;
    rotation_tracked_point = selection_pivot;
}

void CInterface::RotateByDrag(CPoint point)
{
    const float angle = float(rotation_grid_size) * ONE_OVER_360 * TWO_PI * float(last_position.y - point.y);
    tmp_rotate -= angle;
    if (world) world->RotateBrush(angle, uint32_t(active_view));
    if (active_view <= 2) {
        // Followed through every step, so the undo can turn the whole drag back at once.
        D3DVECTOR moved;
        gxMTransform(RotationAbout(active_view, angle, selection_pivot), rotation_tracked_point, moved);
        rotation_tracked_point = moved;
    }
    UpdateSelectionBox();
    RedrawView(active_view);
    SetSizeText();
    MarkModified();
    RebuildSharedVertices();
}

void CInterface::RecordRotationDrag()
{
    if (!world || active_view > 2) return;
    // Each step turned about the centre of the box as it was then, so the drag as a whole is one turn by
    // the summed angle about the point it leaves in place (or, for whole turns, a translation).
    int h = 0, v = 0;
    PlaneAxes(active_view, h, v);
    const D3DMATRIX r = RotationAbout(active_view, -tmp_rotate, _D3DVECTOR(0.0f, 0.0f, 0.0f));
    const _D3DVECTOR d = rotation_tracked_point - rotation_start_pivot;
    const float a11 = 1.0f - r(h, h), a12 = -r(v, h);
    const float a21 = -r(h, v), a22 = 1.0f - r(v, v);
    const float det = a11 * a22 - a12 * a21;
    CUndoActionCommon* action = nullptr;
    if (std::fabs(det) < FULL_TURN_DET) {
        action = new CUndoActionMove(-d, 0);
    } else {
        _D3DVECTOR centre = rotation_start_pivot;
        centre[h] += (d[h] * a22 - a12 * d[v]) / det;
        centre[v] += (a11 * d[v] - a21 * d[h]) / det;
        action = new CUndoActionRotate(tmp_rotate, int(active_view), centre);
    }
    world->AddSelectionToUndo(action);
    world->AddUndoAction(action);
}

void CInterface::RotateBrush(float angle)
{
    if (active_view > 2) return;
    if (world) world->RotateBrush(angle, uint32_t(active_view));
    UpdateSelectionBox();
    RebuildSharedVertices();
    RedrawAllViews();
    SetSizeText();
    MarkModified();
}

// ----- flips and clones -----------------------------------------------------------------------------------

void CInterface::FlipHorizontally()
{
    if (active_view <= 2 && world) {
        world->FlipHorizontally(int(active_view));
        RedrawAllViews();
    }
    MarkModified();
}

void CInterface::FlipVertically()
{
    if (active_view <= 2 && world) {
        world->FlipVertically(int(active_view));
        RedrawAllViews();
    }
    MarkModified();
}

bool CInterface::CloneMoved(const _D3DVECTOR& offset)
{
    const int brushes = world->GetBrushCount(), entities = world->GetEntityCount();
    world->Clone();
    // A full scene refuses the copy (with its warning): the originals must not move instead.
    if (world->GetBrushCount() == brushes && world->GetEntityCount() == entities) return false;
    world->MoveBrush(offset);
    world->MoveEntity(offset);
    return true;
}

void CInterface::Clone()
{
    if (!world || shearing) return;
    if (editor_state != ES_SELECTED && !(editor_state == ES_EDIT && edit_state == 0)) return;
    const float g = float(grid_size);
    if (editor_state == ES_SELECTED) {
        static const float OFFSETS[4][3] = {{1, 0, -1}, {1, -1, 0}, {0, -1, 1}, {1, 0, -1}};
        const float* o = OFFSETS[active_view <= 3 ? active_view : 3];
        CloneMoved(_D3DVECTOR(o[0] * g, o[1] * g, o[2] * g));
    } else if (!CloneDuringMove()) {
        return;
    }
    if (world->GetBrushSelectionCount() > 0) {
        UpdateSelectionBox();
        selection_box_active = 1;
        SetSizeText();
    }
    if (entity_dlg) entity_dlg->IsSelection(true);
    SetCountText();
    RedrawAllViews();
    MarkModified();
}

bool CInterface::CloneDuringMove()
{
    const _D3DVECTOR d = world_position - original_world_position;
    CCopyDlg dialog;
    const int answer = GetDialogHost().DoModal(dialog);
    copy_count = answer == IDOK ? dialog.Count() : 0;
    world->MoveBrush(-d);
    world->MoveEntity(-d);
    if (answer != IDOK) {
        UpdateSelectionBox();
        RedrawAllViews();
        return false;
    }
    for (int i = 0; i < copy_count; ++i)
        if (!CloneMoved(d)) break;
    return true;
}
