// Vertex mode: picking the shared vertices and edges of the selected brushes by click and box, dragging them
// in the orthographic views on the grid and along one axis handle in the perspective view, and drawing them.

#include "shell/Interface.h"

#include "renderer/gx.h"
#include "scene/UndoAction.h"
#include "scene/World.h"
#include "shell/PerspectiveView.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float VERTEX_PICK_SQUARED = 25.0f;  // strictly under 5 pixels
// Inclusive, in pixels; serves both the edges and the axis handles.
constexpr float EDGE_PICK_DISTANCE = 3.0f;
constexpr float MIN_SEGMENT_SQUARED = 1.0f;  // a segment shorter than a pixel on the screen is not picked
// Measured from the vertex to each side, so a whole handle is 64 units long.
constexpr float HANDLE_LENGTH = 32.0f;
// Stretches the drag box along the axis the view looks down, so that depth does not exclude a
// vertex.
constexpr float BOX_DEPTH = 10000000000.0f;
// Texture u per world unit at scale 1: an edge 64 units long runs from u 0 to u 8.
constexpr float DASH_STEP = 0.125f;
// The same v at both ends keeps the line on a single row of the texture.
constexpr float DASH_ROW = 0.5625f;

constexpr uint32_t CURVED_EDGE_COLOR = 0xFFFF0000;
constexpr uint32_t SELECTED_EDGE_COLOR = 0xFFFFFF00;
constexpr uint32_t EDGE_COLOR = 0xFFFFFFFF;
constexpr uint32_t HANDLE_COLOR = 0xFF808080;
constexpr uint32_t HIGHLIGHT_COLOR = 0xFFFFFF00;
constexpr uint32_t VERTEX_COLOR = 0xFF00FF00;
constexpr uint32_t SELECTED_VERTEX_COLOR = 0xFFFF0000;
constexpr uint32_t SELECTED_VERTEX_BORDER = 0xFF000000;

// A world point on the screen: the whole pixel in client coordinates (`x`, `y`) and on the back buffer
// (`sx`, `sy`), and its w (in front of the camera when above 0).
struct Projected {
    float x, y, sx, sy, w;
};

// View, projection and viewport transform of the renderer's current matrices and viewport.
class ScreenProjection {
public:
    // Matrices and viewport are copied here, once. SetMatrices for the wanted view has to come
    // before construction, and a later change of view needs a new object.
    ScreenProjection()
    {
        gxMMultiply(gxvMatrices[GXM_VIEW], gxvMatrices[GXM_PROJ], m);
        vx = float(gxvViewportX), vy = float(gxvViewportY);
        vw = float(gxvViewportW), vh = float(gxvViewportH);
    }
    // Row vector times matrix, then division by w and the viewport mapping. With a viewport 800
    // wide at 0, x / w = 0.5 gives 200 + 400 + 0.5, cut to pixel 600.
    Projected operator()(const _D3DVECTOR& p) const
    {
        const float x = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
        const float y = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
        const float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
        // Avoids dividing by zero. The true w is still returned, so callers testing for w <= 0
        // reject such a point.
        const float q = w != 0.0f ? w : 1.0f;
        const float sx = std::trunc(x / q * vw / 2.0f + vx + vw / 2.0f + 0.5f);
        // y is negated because it grows upwards in projected space and downwards on the screen.
        const float sy = std::trunc(-y / q * vh / 2.0f + vy + vh / 2.0f + 0.5f);
        // Mouse points are relative to the view, so picking uses the first pair, while DrawSquare
        // needs back buffer pixels and takes the second.
        return Projected{sx - vx, sy - vy, sx, sy, w};
    }

private:
    D3DMATRIX m;
    float vx, vy, vw, vh;
};

// Whether the mouse lies within `limit` pixels of the segment a-b (perpendicular distance, with the foot
// of the perpendicular on the segment). A segment under a pixel long is never near.
bool NearSegment(const Projected& a, const Projected& b, CPoint mouse, float limit)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length_squared = dx * dx + dy * dy;
    // Also keeps the divisions below away from zero.
    if (length_squared < MIN_SEGMENT_SQUARED) return false;
    const float mx = float(mouse.x) - a.x, my = float(mouse.y) - a.y;
    // Place of the perpendicular's foot along the segment, 0 at a and 1 at b. For a (0, 0), b (10,
    // 0) and the mouse at (4, 2), t is 0.4 and the distance 2; at (12, 0) t is 1.2 and the segment
    // is missed.
    const float t = (mx * dx + my * dy) / length_squared;
    if (t < 0.0f || t > 1.0f) return false;
    const float distance = std::fabs(mx * dy - my * dx) / std::sqrt(length_squared);
    return distance <= limit;
}

_D3DVECTOR AxisVector(int axis)
{
    _D3DVECTOR e(0.0f, 0.0f, 0.0f);
    e[axis] = 1.0f;
    return e;
}

// Writes the colour into the vertex being built, at the diffuse offset of the current format. The
// drawing code here calls it for each vertex, ahead of gxXYZ.
void SetDiffuse(uint32_t color)
{
    std::memcpy(gxvPtr + gxvFvfOffsets[GXO_DIFF], &color, 4);
}

void DrawLine(const _D3DVECTOR& a, const _D3DVECTOR& b, uint32_t color)
{
    gxBegin(PT_LINE_LIST, VT_XYZ | VT_DIFFUSE);
    // Vertices are written only when the reservation returns 0; gxEnd closes the gxBegin either
    // way.
    if (gxReserve(2, 0) == 0) {
        SetDiffuse(color);
        gxXYZ(a.x, a.y, a.z);
        SetDiffuse(color);
        gxXYZ(b.x, b.y, b.z);
    }
    gxEnd(0);
}

// A screen-aligned square of 2 * half pixels around (x, y) on the back buffer.
void DrawSquare(float x, float y, float half, uint32_t color)
{
    gxBegin(PT_TRI_LIST, VT_XYZRHW | VT_DIFFUSE);
    if (gxReserve(6, 0) == 0) {
        // Two triangles sharing the diagonal from the first corner to the third.
        const float xs[6] = {x - half, x + half, x + half, x - half, x + half, x - half};
        const float ys[6] = {y - half, y - half, y + half, y - half, y + half, y + half};
        for (int i = 0; i < 6; ++i) {
            SetDiffuse(color);
            // The vertices are already in screen pixels (XYZRHW), so the view and projection
            // matrices do not apply to them.
            gxRHW(1.0f);
            gxXYZ(xs[i], ys[i], 0.0f);
        }
    }
    gxEnd(0);
}

}  // namespace

// ----- picking ----------------------------------------------------------------------------------------------

void CInterface::DeselectSOVerticesWithUndo()
{
    CUndoActionDeselect* action = new CUndoActionDeselect(1);
    SO_VERTEX* so = world->GetSoVertexPtr();
    for (int i = 0; i < world->GetSOVertexCount(); ++i) {
        // Only vertices that really were selected go into the action, so undoing it does not
        // select others.
        if (!so[i].selected) continue;
        so[i].selected = 0;
        action->AddID(uint32_t(i));
    }
    world->AddUndoAction(action);
}

// Unlike the vertex picks, edge picks are cleared without an undo action.
void CInterface::DeselectSOEdges()
{
    SO_EDGE* edges = world->GetSoEdgePtr();
    for (int i = 0; i < world->GetSOEdgeCount(); ++i) edges[i].selected = 0;
}

namespace {

// Selects every flat edge within 3 pixels of the mouse; when one is, the vertex picks are dropped.
void SelectSOEdgeUnder(World& scene, unsigned long view, CPoint point, const ScreenProjection& project)
{
    SO_VERTEX* so = scene.GetSoVertexPtr();
    SO_EDGE* edges = scene.GetSoEdgePtr();
    const int count = scene.GetSOVertexCount();
    bool any = false;
    for (int i = 0; i < scene.GetSOEdgeCount(); ++i) {
        const EDGE& e = edges[i].e;
        // Curved edges cannot be picked. The bounds test guards the vertex array against an edge
        // whose index lies past its end.
        if (edges[i].curved || e.i[0] >= count || e.i[1] >= count) continue;
        const Projected a = project(so[e.i[0]].v), b = project(so[e.i[1]].v);
        // With an end behind the camera the projected segment is meaningless, so the edge is left
        // out.
        if (view == 3 && (a.w <= 0.0f || b.w <= 0.0f)) continue;
        if (!NearSegment(a, b, point, EDGE_PICK_DISTANCE)) continue;
        edges[i].selected = 1;
        any = true;
    }
    if (any)
        for (int i = 0; i < count; ++i) so[i].selected = 0;
}

}  // namespace

void CInterface::SelectSOVertex(CPoint point)
{
    if (!world) return;
    // Has to precede the ScreenProjection, which copies the matrices when it is built.
    SetMatrices(active_view);
    const ScreenProjection project;
    if (!make_multi_selection) DeselectSOVerticesWithUndo();
    DeselectSOEdges();
    SO_VERTEX* so = world->GetSoVertexPtr();
    CUndoActionSelect* action = new CUndoActionSelect(1);
    for (int i = 0; i < world->GetSOVertexCount(); ++i) {
        const Projected p = project(so[i].v);
        // A point behind the perspective camera lands anywhere on the screen and is not drawn.
        if (active_view == 3 && p.w <= 0.0f) continue;
        // Compared as squares to save the root. An offset of (3, 3) gives 18 and is a hit; (3, 4)
        // gives 25 and is a miss.
        const float dx = p.x - float(point.x), dy = p.y - float(point.y);
        if (dx * dx + dy * dy >= VERTEX_PICK_SQUARED) continue;
        // The loop does not stop at the first hit, so vertices that lie behind one another in an
        // orthographic view are picked together.
        so[i].selected = 1;
        action->AddID(uint32_t(i));
    }
    // Read before the action is handed to the scene; it is not touched after that.
    const bool hit = !action->IsEmpty();
    world->AddUndoAction(action);
    // Vertices take precedence: edges are tried only when no vertex was under the mouse.
    if (!hit) SelectSOEdgeUnder(*world, active_view, point, project);
    RedrawAllViews();
}

void CInterface::SOVertexMultiSelect(CPoint point)
{
    if (!world) return;
    DeselectSOEdges();
    ValidateBBox(drag_box);
    drag_box_active = 0;
    // The two axes the view shows: x and y in view 1, x and z in view 0, z and y in view 2.
    int h = 0, v = 1;
    if (active_view == 0) h = 0, v = 2;
    if (active_view == 2) h = 2, v = 1;
    // Corners 1 and 7 are opposite. Under one unit along either shown axis, the drag is handled as
    // a click.
    if (std::fabs(drag_box[1][h] - drag_box[7][h]) < 1.0f || std::fabs(drag_box[1][v] - drag_box[7][v]) < 1.0f) {
        SelectSOVertex(point);
        return;
    }
    // Corner 7 serves as the low end and corner 1 as the high end, which depends on the
    // ValidateBBox call above.
    _D3DVECTOR lo = drag_box[7], hi = drag_box[1];
    const int depth = active_view == 0 ? 1 : active_view == 1 ? 2 : 0;
    lo[depth] = -BOX_DEPTH, hi[depth] = BOX_DEPTH;
    if (!make_multi_selection) DeselectSOVerticesWithUndo();
    SO_VERTEX* so = world->GetSoVertexPtr();
    CUndoActionSelect* action = new CUndoActionSelect(1);
    for (int i = 0; i < world->GetSOVertexCount(); ++i) {
        const _D3DVECTOR& p = so[i].v;
        // The bounds are inclusive, so a vertex exactly on the border of the box is selected.
        if (p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y || p.z < lo.z || p.z > hi.z) continue;
        so[i].selected = 1;
        action->AddID(uint32_t(i));
    }
    world->AddUndoAction(action);
    RedrawAllViews();
}

// ----- dragging ---------------------------------------------------------------------------------------------

bool CInterface::SOVertexReference(_D3DVECTOR& reference) const
{
    if (!world) return false;
    const SO_VERTEX* so = world->so_vertex;
    const int count = world->GetSOVertexCount();
    // The first selected vertex in index order is the point the whole move is aligned by.
    for (int i = 0; i < count; ++i)
        if (so[i].selected) return reference = so[i].v, true;
    // With no vertex selected, the first end of the first selected edge takes its place. If there
    // is none either, the result is false and `reference` is not written.
    for (int i = 0; i < world->GetSOEdgeCount(); ++i) {
        const SO_EDGE& e = world->so_edge[i];
        if (e.selected && e.e.i[0] < count) return reference = so[e.e.i[0]].v, true;
    }
    return false;
}

void CInterface::ApplySOVertexMove(const _D3DVECTOR& change)
{
    // Collects the opposite of the moves made: from zero, two moves of (8, 0, 0) leave (-16, 0,
    // 0).
    tmp_move = tmp_move - change;
    world->SOVertexMove(change);
    // Follows the move, because the box is computed from the moved geometry.
    UpdateSelectionBox();
    SetSizeText();
    RedrawAllViews();
    MarkModified();
}

void CInterface::SOVertexMove()
{
    if (world_position.x == last_world_position.x && world_position.y == last_world_position.y &&
        world_position.z == last_world_position.z)
        return;
    _D3DVECTOR reference;
    if (!SOVertexReference(reference)) return;
    // One aligned change is applied to the whole selection, which keeps its shape.
    // last_world_position is not advanced here, unlike in MoveSOVertexInPerspective.
    ApplySOVertexMove(AlignToGrid(reference, world_position - last_world_position));
}

void CInterface::TestCrossEdgeSelection(CPoint point)
{
    if (!world) return;
    // Kept so that the views are redrawn when a highlight appears or vanishes, not on every mouse
    // move.
    const bool was_highlighted = selected_cross_vertex != -1;
    selected_cross_vertex = -1;
    SetMatrices(3);
    const ScreenProjection project;
    const SO_VERTEX* so = world->GetSoVertexPtr();
    for (int i = 0; i < world->GetSOVertexCount(); ++i) {
        if (!so[i].selected) continue;
        for (int a = 0; a < 3; ++a) {
            const _D3DVECTOR e = AxisVector(a) * HANDLE_LENGTH;
            const Projected p0 = project(so[i].v - e), p1 = project(so[i].v + e);
            // Both ends of the handle have to be in front of the camera for its screen segment to
            // mean anything.
            if (p0.w <= 0.0f || p1.w <= 0.0f) continue;
            if (!NearSegment(p0, p1, point, EDGE_PICK_DISTANCE)) continue;
            // The search goes on after a hit, so where several handles overlap the last one tested
            // wins.
            selected_cross_edge = a;
            selected_cross_vertex = i;
        }
    }
    if (was_highlighted != (selected_cross_vertex != -1)) RedrawAllViews();
}

_D3DVECTOR CInterface::GetCrossPlaneIntersection(CPoint point)
{
    const _D3DVECTOR origin(0.0f, 0.0f, 0.0f);
    if (!world || selected_cross_vertex < 0 || selected_cross_vertex >= world->GetSOVertexCount() ||
        !thePerspectiveView)
        return origin;
    const _D3DVECTOR vertex = world->GetSoVertexPtr()[selected_cross_vertex].v;
    // The plane has to contain the dragged axis: the y handle uses the plane facing x, the x and z
    // handles the one facing y.
    const _D3DVECTOR normal = selected_cross_edge == 1 ? _D3DVECTOR(1.0f, 0.0f, 0.0f) : _D3DVECTOR(0.0f, 1.0f, 0.0f);
    const _D3DVECTOR camera = thePerspectiveView->viewinfo.camera_position;
    SetMatrices(3);
    const _D3DVECTOR direction = SpecialMath::GetSelectionRay(point.x, point.y, camera);
    const float along = DotProduct(normal, direction);
    // The ray runs parallel to the plane, so there is no intersection to divide for.
    if (along == 0.0f) return origin;
    // Distance along the ray to the plane. With the camera 100 above the vertex in y and a ray
    // direction y of -0.5, t is -100 / -0.5 = 200.
    const float t = DotProduct(normal, vertex - camera) / along;
    _D3DVECTOR hit = camera + direction * t;
    const float g = float(grid_size);
    // Cuts towards zero, not down: on a grid of 16, 37 becomes 32 and -37 becomes -32.
    for (int a = 0; a < 3; ++a) hit[a] = std::trunc(hit[a] / g) * g;
    return hit;
}

void CInterface::MoveSOVertexInPerspective(CPoint point)
{
    if (!world || selected_cross_vertex < 0 || selected_cross_vertex >= world->GetSOVertexCount()) return;
    world_position = GetCrossPlaneIntersection(point);
    const _D3DVECTOR move = world_position - last_world_position;
    const _D3DVECTOR aligned = AlignToGrid(world->GetSoVertexPtr()[selected_cross_vertex].v, move);
    _D3DVECTOR change(0.0f, 0.0f, 0.0f);
    // Only the part along the held handle is kept: an aligned move of (16, 8, 0) on handle 0
    // becomes (16, 0, 0).
    if (selected_cross_edge >= 0 && selected_cross_edge <= 2)
        change[selected_cross_edge] = aligned[selected_cross_edge];
    ApplySOVertexMove(change);
    // Advanced after the move, so the next call measures only the new mouse travel.
    last_world_position = world_position;
}

// ----- drawing ---------------------------------------------------------------------------------------------

namespace {

void DrawSOEdges(World& scene, unsigned long view, float scale, uint32_t dash_texture)
{
    const SO_VERTEX* so = scene.GetSoVertexPtr();
    const SO_EDGE* edges = scene.GetSoEdgePtr();
    const int count = scene.GetSOVertexCount();
    for (int i = 0; i < scene.GetSOEdgeCount(); ++i) {
        const EDGE& e = edges[i].e;
        if (e.i[0] >= count || e.i[1] >= count) continue;
        const _D3DVECTOR& a = so[e.i[0]].v;
        const _D3DVECTOR& b = so[e.i[1]].v;
        if (edges[i].curved) {
            // Render states are set for each edge, because curved and flat edges can alternate in
            // the list and need different ones.
            gxiSetStateValue(GX_RS_ALPHABLENDENABLE, 1);
            gxiSetStateValue(GX_RS_SRCBLEND, BM_SRCALPHA);
            gxiSetStateValue(GX_RS_DESTBLEND, BM_INVSRCALPHA);
            gxColorOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
            gxAlphaOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
            gxTexture(dash_texture, 0);
            gxBegin(PT_LINE_LIST, VT_XYZ | VT_DIFFUSE | VT_TEX1);
            if (gxReserve(2, 0) == 0) {
                SetDiffuse(CURVED_EDGE_COLOR);
                gxUV(0.0f, DASH_ROW);
                gxXYZ(a.x, a.y, a.z);
                SetDiffuse(CURVED_EDGE_COLOR);
                // u grows with the edge's length and with `scale`, so the dashes are not stretched
                // over long edges.
                gxUV(std::sqrt(DotProduct(b - a, b - a)) * DASH_STEP * scale, DASH_ROW);
                gxXYZ(b.x, b.y, b.z);
            }
            gxEnd(0);
            continue;
        }
        // In the orthographic views a flat edge is drawn only while selected; the perspective view
        // shows them all.
        if (!edges[i].selected && view != 3) continue;
        gxiSetStateValue(GX_RS_ALPHABLENDENABLE, 0);
        // Takes the colour from the vertices alone, so a texture left bound by a curved edge has
        // no effect.
        gxColorOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
        gxAlphaOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
        DrawLine(a, b, edges[i].selected ? SELECTED_EDGE_COLOR : EDGE_COLOR);
    }
}

// The three axis handles of every selected vertex in front of the camera, the highlighted one again in yellow.
void DrawAxisHandles(World& scene, int cross_vertex, int cross_edge, const ScreenProjection& project)
{
    const SO_VERTEX* so = scene.GetSoVertexPtr();
    for (int i = 0; i < scene.GetSOVertexCount(); ++i) {
        if (!so[i].selected || project(so[i].v).w <= 0.0f) continue;
        for (int a = 0; a < 3; ++a) {
            const _D3DVECTOR e = AxisVector(a) * HANDLE_LENGTH;
            DrawLine(so[i].v - e, so[i].v + e, HANDLE_COLOR);
        }
    }
    // Both indices are checked again, since -1 means no highlight. Drawn after the grey handles,
    // the yellow line covers the one it repeats.
    if (cross_vertex >= 0 && cross_vertex < scene.GetSOVertexCount() && cross_edge >= 0 && cross_edge <= 2) {
        const _D3DVECTOR e = AxisVector(cross_edge) * HANDLE_LENGTH;
        const _D3DVECTOR& p = so[cross_vertex].v;
        DrawLine(p - e, p + e, HIGHLIGHT_COLOR);
    }
}

}  // namespace

void CInterface::RenderSOVertices(unsigned long view, float scale)
{
    if (!world || (world->GetSOVertexCount() == 0 && world->GetSOEdgeCount() == 0)) return;
    // Takes the matrices as they stand, so the caller has to have set those of `view` already.
    const ScreenProjection project;
    // Without the depth test the edges and vertices stay visible through the brushes, and among
    // themselves the later drawn lies on top.
    gxiSetStateValue(GX_RS_ZENABLE, 0);
    if (view == 3) world->RenderCurveEdges();
    DrawSOEdges(*world, view, scale, brush_texture);
    // A curved edge may have been drawn last and left blending and texture modulation on, which
    // would spoil the handles and squares.
    gxiSetStateValue(GX_RS_ALPHABLENDENABLE, 0);
    gxColorOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxAlphaOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
    // The vertices and handles appear only in the two vertex states, while the edges above are
    // drawn in any state.
    if (editor_state == ES_VERTEX || editor_state == ES_VERTEX_MOVE) {
        const SO_VERTEX* so = world->GetSoVertexPtr();
        if (view == 3) DrawAxisHandles(*world, selected_cross_vertex, selected_cross_edge, project);
        for (int i = 0; i < world->GetSOVertexCount(); ++i) {
            const Projected p = project(so[i].v);
            if (view == 3 && p.w <= 0.0f) continue;
            if (so[i].selected) {
                // The black square is 6 pixels wide and the red one on top 4, which leaves a
                // border of one pixel.
                DrawSquare(p.sx, p.sy, 3.0f, SELECTED_VERTEX_BORDER);
                DrawSquare(p.sx, p.sy, 2.0f, SELECTED_VERTEX_COLOR);
            } else {
                DrawSquare(p.sx, p.sy, 2.0f, VERTEX_COLOR);
            }
        }
    }
    // Turns the depth test back on for whatever is drawn next; the early return above comes before
    // it was switched off.
    gxiSetStateValue(GX_RS_ZENABLE, 1);
}
