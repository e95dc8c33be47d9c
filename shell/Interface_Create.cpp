// Brush creation by dragging a box in an orthographic view, and the extrudable outline clicked point by point.

#include "shell/Interface.h"

#include "objects/Brush.h"
#include "scene/World.h"
#include "windows/PrefabDlg.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Turns mouse input in a flat view into brushes by two routes. A dragged box goes through
// StartBrushCreation, DragCreationBox and CreateBrush; an outline goes through StartExtrudable, a
// NextExtrudableSegment for each click, and CloseExtrudable. Both work on selection_box, whose
// depth along the view axis comes from the previous selection, and both set selection_pivot and
// editor_state. The box methods depend on the corner order set by LayOutBox.
constexpr float BOX_START = 1000000.0f;
constexpr float MIN_EXTENT = 1.0f;
constexpr float GROWTH = 32.0f;
constexpr int MAX_OUTLINE_POINTS = 256;
constexpr int MIN_OUTLINE_POINTS = 3;

// The range test requires the templates between these two to stay consecutive.
bool IsCurvedTemplate(unsigned long t)
{
    return t >= BRUSH_PATCH && t <= BRUSH_ELASTIC_BOX;
}

// The eight corners of the box from `lo` to `hi` in the corner layout.
void LayOutBox(const _D3DVECTOR& lo, const _D3DVECTOR& hi, _D3DVECTOR* box)
{
    // Corners 0 to 3 lie on the high y side and 4 to 7 on the low one; corner 1 is the highest in
    // all axes, corner 7 the lowest. The index lists in this file rely on it.
    box[0] = {lo.x, hi.y, hi.z};
    box[1] = {hi.x, hi.y, hi.z};
    box[2] = {hi.x, hi.y, lo.z};
    box[3] = {lo.x, hi.y, lo.z};
    box[4] = {lo.x, lo.y, hi.z};
    box[5] = {hi.x, lo.y, hi.z};
    box[6] = {hi.x, lo.y, lo.z};
    box[7] = {lo.x, lo.y, lo.z};
}

// Exact comparison, without tolerance: closing an outline takes a click on precisely the first
// point.
bool SamePoint(const _D3DVECTOR& a, const _D3DVECTOR& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

// Curved and other templates remember separate segment counts. The current count must be stored
// under the old template before the new one replaces it.
void CInterface::SetActiveBrushTemplate(unsigned long abt)
{
    if (IsCurvedTemplate(active_brush_template))
        curved_segments = active_brush_segments;
    else
        normal_segments = active_brush_segments;
    active_brush_template = abt;
    active_brush_segments = IsCurvedTemplate(abt) ? curved_segments : normal_segments;
}

// A drag can leave corners swapped: with corner 0 at x = 100 and corner 1 at x = 20, the rebuilt
// box runs from 20 to 100.
void CInterface::ValidateBBox(_D3DVECTOR* box)
{
    _D3DVECTOR lo(BOX_START), hi(-BOX_START);
    for (int k = 0; k < 8; ++k)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::fmin(lo[a], box[k][a]);
            hi[a] = std::fmax(hi[a], box[k][a]);
        }
    LayOutBox(lo, hi, box);
}

// Gives the middle of a box already in corner order. Corner 0 has the low x but the high y and z,
// so half the size is added in x and subtracted in y and z: y from 0 to 128 gives 128 - 64 = 64.
_D3DVECTOR CInterface::BoxPivot(const _D3DVECTOR* box)
{
    return _D3DVECTOR(box[0].x + std::fabs(box[1].x - box[0].x) / 2.0f,
                      box[0].y - std::fabs(box[4].y - box[0].y) / 2.0f,
                      box[0].z - std::fabs(box[3].z - box[0].z) / 2.0f);
}

// Collapses the box onto the cursor in the two axes of the view and leaves the depth as it was.
void CInterface::SetBoxInPlane(_D3DVECTOR* box) const
{
    const _D3DVECTOR& p = world_position;
    for (int k = 0; k < 8; ++k) {
        if (active_view == 0) box[k].x = p.x, box[k].z = p.z;
        if (active_view == 1) box[k].x = p.x, box[k].y = p.y;
        if (active_view == 2) box[k].y = p.y, box[k].z = p.z;
    }
}

// Moves the corners opposite the starting point; the others stay at the start. The sides may cross
// during the drag, which CreateBrush sorts out.
void CInterface::DragBoxCorners(_D3DVECTOR* box) const
{
    const _D3DVECTOR& p = world_position;
    switch (active_view) {
        case 0:
            for (int k : {1, 2, 5, 6}) box[k].x = p.x;
            for (int k : {2, 3, 6, 7}) box[k].z = p.z;
            break;
        case 1:
            for (int k : {1, 2, 5, 6}) box[k].x = p.x;
            for (int k : {4, 5, 6, 7}) box[k].y = p.y;
            break;
        case 2:
            for (int k : {4, 5, 6, 7}) box[k].y = p.y;
            for (int k : {0, 1, 4, 5}) box[k].z = p.z;
            break;
        default:
            break;
    }
}

void CInterface::ClearEmptyDepth()
{
    // The box of an empty selection runs from +1,000,000 down to -1,000,000: a brush drawn with that depth
    // would span two million units. A depth of nothing grows to 32 when the brush is made.
    const int axis = active_view == 0 ? 1 : active_view == 1 ? 2 : 0;
    // Both corners must hold the start values, so the depth of a real selection is kept for the
    // new brush.
    if (selection_box[1][axis] != -BOX_START || selection_box[7][axis] != BOX_START) return;
    for (int k = 0; k < 8; ++k) selection_box[k][axis] = 0.0f;
}

void CInterface::StartBrushCreation()
{
    editor_state = ES_CREATE_BRUSH;
    if (active_view > 2) return;
    selection_box_active = 1;
    ClearEmptyDepth();
    SetBoxInPlane(selection_box);
}

void CInterface::DragCreationBox()
{
    DragBoxCorners(selection_box);
    RedrawView(active_view);
    SetSizeText();
}

void CInterface::CreateBrush()
{
    // Sorting comes first, because the growth below moves the corners taken to be on the high
    // side.
    ValidateBBox(selection_box);
    _D3DVECTOR* b = selection_box;
    // A click without a drag gives no extent: x from 40 to 40 becomes 40 to 72.
    if (std::fabs(b[1].x - b[0].x) < MIN_EXTENT)
        for (int k : {1, 2, 5, 6}) b[k].x += GROWTH;
    if (std::fabs(b[4].y - b[0].y) < MIN_EXTENT)
        for (int k : {0, 1, 2, 3}) b[k].y += GROWTH;
    if (std::fabs(b[3].z - b[0].z) < MIN_EXTENT)
        for (int k : {0, 1, 4, 5}) b[k].z += GROWTH;
    editor_state = ES_SELECTED;
    if (!world) return;
    world->ClearSelection();
    // Custom meshes and prefabs are chosen in the prefab page; without a choice there nothing is made.
    bool is_prefab = false;
    if (active_brush_template == BRUSH_CUSTOM) {
        if (!prefab_dlg || !prefab_dlg->IsAnythingSelected()) return;
        const std::string path = prefab_dlg->GetSelectedPath();
        // The path has to fit together with its terminating zero; a longer one is refused, not
        // cut.
        if (path.size() >= sizeof active_custom_brush) return;
        std::memcpy(active_custom_brush, path.c_str(), path.size() + 1);
        is_prefab = !prefab_dlg->IsBrushSelected();
    }
    selection_pivot = BoxPivot(selection_box);
    if (is_prefab) {
        world->PlacePrefab(active_custom_brush, selection_pivot);
        UpdateSelectionBox();
        SetCountText();
        SetSizeText();
        RedrawAllViews();
        MarkModified();
        return;
    }
    _D3DCOLORVALUE color = active_brush_color;
    if (!world->CreateBrush(uint32_t(active_brush_template), uint32_t(active_brush_segments), color, selection_box,
                            selection_pivot, uint32_t(active_view), ex_point, active_custom_brush, nullptr, 0, 0.0f,
                            nullptr)) {
        // The scene is full (it said so): nothing is selected.
        editor_state = ES_NONE;
        selection_box_active = 0;
        SetSizeText();
        RedrawAllViews();
        return;
    }
    UpdateSelectionBox();
    SetCountText();
    SetSizeText();
    RedrawAllViews();
    MarkModified();
}

// ----- the extrudable outline -----------------------------------------------------------------------------

_D3DVECTOR CInterface::ExtrudablePoint() const
{
    // The outline lies on one face of the box: high y in view 0, low z in view 1, high x in view
    // 2. MakeBBoxForExtrudable supplies the opposite face.
    _D3DVECTOR p = world_position;
    if (active_view == 0) p.y = selection_box[0].y;
    if (active_view == 1) p.z = selection_box[3].z;
    if (active_view == 2) p.x = selection_box[1].x;
    return p;
}

void CInterface::StartExtrudable()
{
    editor_state = ES_EXTRUDABLE;
    ClearEmptyDepth();
    // The last point is the open one, which the next click fixes; at the start it coincides with
    // the first.
    ex_point_count = 2;
    ex_point[0] = ExtrudablePoint();
    mouse_release = 0;
    ex_point[1] = ex_point[0];
    RedrawView(active_view);
}

// Besides testing, this fills `v` with the outline in the view's plane, which CloseExtrudable
// hands to the world. Neighbouring segments are tested as well, so LineIntersect2d must not count
// a shared end as a crossing.
bool CInterface::OutlineCrosses(int n)
{
    for (int i = 0; i < n; ++i) {
        const _D3DVECTOR& p = ex_point[i];
        if (active_view == 0)
            v[i] = _D3DVECTOR(p.x, p.z, 0.0f);
        else if (active_view == 2)
            v[i] = _D3DVECTOR(p.z, p.y, 0.0f);
        else
            v[i] = p;
    }
    for (int s = 0; s + 1 < n; ++s)
        for (int t = s + 1; t + 1 < n; ++t)
            if (SpecialMath::LineIntersect2d(v[s], v[t], v[s + 1] - v[s], v[t + 1] - v[t])) return true;
    return false;
}

// Fixes the open point and appends a copy of it as the new open one. Clicking A, B, C, D and A
// again brings the count from 2 to 5, and the last click closes a four-point outline.
void CInterface::NextExtrudableSegment()
{
    const int n = ex_point_count;
    if (n < 2 || n > MAX_OUTLINE_POINTS) return;
    const _D3DVECTOR p = ex_point[n - 1];
    // The search starts at 1 because a match with point 0 is the closing click.
    for (int i = 1; i <= n - 2; ++i)
        if (SamePoint(p, ex_point[i])) return;
    if (OutlineCrosses(n)) return;
    if (SamePoint(p, ex_point[0])) {
        // Fewer than three distinct points make no solid: the closing click is refused.
        if (n - 1 < MIN_OUTLINE_POINTS) return;
        CloseExtrudable();
        return;
    }
    // The outline array holds 256 points: a click that needs a 257th is refused.
    if (n >= MAX_OUTLINE_POINTS) return;
    ex_point[n] = p;
    ex_point_count = n + 1;
    RedrawView(active_view);
}

void CInterface::CloseExtrudable()
{
    mouse_release = 1;
    MakeBBoxForExtrudable(selection_box);
    // Drops the closing point, a repeat of the first: 5 stored points make 4 corners.
    ex_point_count--;
    selection_pivot = BoxPivot(selection_box);
    editor_state = ES_SELECTED;
    if (world) {
        _D3DCOLORVALUE color = active_brush_color;
        if (!world->CreateBrush(uint32_t(active_brush_template), uint32_t(ex_point_count), color, selection_box,
                                selection_pivot, uint32_t(active_view), v, active_custom_brush, nullptr, 0, 0.0f,
                                nullptr) &&
            !world->IsSomethingSelected())
            editor_state = ES_NONE;
    }
    RedrawAllViews();
    MarkModified();
}

// The points alone span a flat box, so the far face takes its depth from the box passed in. In
// view 0, points at y = 64 and an incoming corner 4 at y = 0 give a box from 0 to 64.
void CInterface::MakeBBoxForExtrudable(_D3DVECTOR* final_box)
{
    _D3DVECTOR lo(BOX_START), hi(-BOX_START);
    for (int i = 0; i < ex_point_count && i < MAX_OUTLINE_POINTS; ++i)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::fmin(lo[a], ex_point[i][a]);
            hi[a] = std::fmax(hi[a], ex_point[i][a]);
        }
    _D3DVECTOR box[8];
    LayOutBox(lo, hi, box);
    // Read before final_box is overwritten below; corner 4 holds the low x, low y and high z, the
    // faces opposite the outline.
    const _D3DVECTOR depth = final_box[4];
    if (active_view == 0)
        for (int k : {4, 5, 6, 7}) box[k].y = depth.y;
    if (active_view == 1)
        for (int k : {0, 1, 4, 5}) box[k].z = depth.z;
    if (active_view == 2)
        for (int k : {0, 3, 4, 7}) box[k].x = depth.x;
    for (int k = 0; k < 8; ++k) final_box[k] = box[k];
}
