// World: terrain generation from a height map as a grid of segments, smoothing normals across the seams,
// finding a segment's neighbour vertex for the per-segment terrain tools, and the terrain modifier: sculpting,
// scattering copies of the selection (DECORATE) and the modifier's circle on the ground.
#include "scene/World.h"

#include "entities/Entity.h"
#include "foundation/SpecialMath.h"
#include "foundation/TGAClass.h"
#include "platform/DialogHost.h"
#include "renderer/gx.h"
#include "renderer/gx_Aux.h"
#include "shell/Interface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Vertices are stored row by row, so i / cx is the row and i % cx the column. In a 3 x 3 grid only
// vertex 4 is not on the edge.
bool IsEdgeVertex(int i, int cx, int cy)
{
    const int r = i / cx, c = i % cx;
    return r == 0 || r == cy - 1 || c == 0 || c == cx - 1;
}

// The grid of a terrain brush: its first surface's vertices, when they match its vertex size.
bool HasGrid(const Brush* b)
{
    const int cx = b->terrain_vertex_size.cx, cy = b->terrain_vertex_size.cy;
    // The normals must match the vertices in number as well, because the seam code reads both
    // arrays with one index.
    return b->type == BRUSH_TERRAIN && cx > 0 && cy > 0 && !b->surface_vertices.empty() &&
           b->surface_vertices[0].size() == size_t(cx) * size_t(cy) && !b->surface_normal.empty() &&
           b->surface_normal[0].size() == b->surface_vertices[0].size();
}

// Compares axis by axis, not by distance, and a difference of exactly `within` does not count.
bool Coincide(const _D3DVECTOR& a, const _D3DVECTOR& b, float within)
{
    return std::fabs(a.x - b.x) < within && std::fabs(a.y - b.y) < within && std::fabs(a.z - b.z) < within;
}

void TerrainError(const char* text)
{
    ShowMessageBox(text, "Error", MB_OK | MB_ICONERROR);
}

constexpr float PROBE_HEIGHT = 1000000.0f;
constexpr float TWO_PI = 6.28318530717958647692f;

// The noise tool's field of 50 x 50 values in 0.00 .. 0.99, drawn once per program from rand().
float* RandomField()
{
    static std::vector<float> field = [] {
        std::vector<float> f(2500);
        for (float& v : f) v = float(std::rand() % 100) * 0.01f;
        return f;
    }();
    return field.data();
}

// The ground height under (x, z) on brush b: a ray straight down from PROBE_HEIGHT, nearer than `nearest`
// (which the hit lowers, so probing several brushes with one value keeps the highest ground).
bool ProbeGround(Brush* b, float x, float z, float& nearest, float& height)
{
    if (!b->TestSolidSelection(_D3DVECTOR(x, PROBE_HEIGHT, z), _D3DVECTOR(0.0f, -1.0f, 0.0f), nearest, nullptr, nullptr,
                               nullptr, nullptr))
        return false;
    // The ray points straight down with length 1, so the distance travelled is the drop from the
    // start. A hit at 999900 means ground at height 100.
    height = PROBE_HEIGHT - nearest;
    return true;
}

_D3DMATRIX Translation(float x, float y, float z)
{
    // The offset sits in the fourth row, the layout for row vectors. In a product of such matrices
    // the left one therefore acts first.
    _D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    m._41 = x, m._42 = y, m._43 = z;
    return m;
}

}  // namespace

// Checks the values, the image and the free room, builds all segments outside the scene, and only
// then adds, smooths and groups them. Each failure returns false before the scene's brushes or
// selection are touched.
bool World::GenerateTerrain(const char* hmap, float size_x, float size_y, float size_z, int seg_x, int seg_y,
                            int detail)
{
    // Written as a negated "greater than" so that NaN is refused too. The height scale size_y only
    // has to be finite and may be zero or negative.
    if (seg_x <= 0 || seg_y <= 0 || !(size_x > 0.0f) || !(size_z > 0.0f) || !std::isfinite(size_x) ||
        !std::isfinite(size_z) || !std::isfinite(size_y)) {
        TerrainError("The terrain needs at least one segment along each side and a size above 0.");
        return false;
    }
    TGAClass image;
    TGAInfoStruct info;
    // The tests run left to right: the file must load before its info is read, and the info must
    // be filled before the pixel pointer is looked at.
    if (hmap == nullptr || image.LoadImageA(hmap) != 0 || image.GetImageInfo(&info) != 0 || info.imgPtr == nullptr) {
        TerrainError("The height map cannot be read.");
        return false;
    }
    // Heights are one byte per pixel: a colour image would be read as the wrong bytes.
    if (info.pixel_size != 8 || info.width == 0 || info.height == 0) {
        TerrainError("The height map must be an 8-bit grey image.");
        return false;
    }
    // Counted in 64 bits: a grid of 65,536 x 65,536 segments must not wrap to an empty one.
    const int64_t segments_wanted = int64_t(seg_x) * int64_t(seg_y);
    // The count is capped at one above the brush limit. That still fails the room check and fits
    // an int, which the full 64-bit product might not.
    if (!HasRoom(int(std::min<int64_t>(segments_wanted, MAX_BRUSHES + int64_t(1))), 0, 1)) return false;
    const float seg_size_x = size_x / float(seg_x), seg_size_y = size_z / float(seg_y);
    // The terrain is centred on the world origin. Columns run towards +x and rows towards -z, so
    // the first segment starts at the low x, high z corner. A size_x of 4096 with 4 segments puts
    // the columns at -2048, -1024, 0 and 1024.
    _D3DVECTOR origin(-size_x * 0.5f, 0.0f, size_z * 0.5f);
    // World units covered by one map pixel: 4096 units over 256 pixels gives 16.
    const float tpu_x = size_x / float(info.width), tpu_y = size_z / float(info.height);

    // Every segment is built first: a map that a segment refuses leaves the scene as it was.
    std::vector<Brush*> segments;
    for (int y = 0; y < seg_y; y++)
        for (int x = 0; x < seg_x; x++) {
            _D3DVECTOR s_origin(origin.x + float(x) * seg_size_x, 0.0f, origin.z - float(y) * seg_size_y);
            Brush* b = new Brush;
            if (!b->GenerateTerrainSegment(info.imgPtr, info.width, info.height, tpu_x, tpu_y, origin, s_origin,
                                           seg_size_x, seg_size_y, size_y, detail)) {
                delete b;
                // The segments built so far belong to this function until AddBrush takes them, so
                // they are deleted by hand here.
                for (Brush* s : segments) delete s;
                TerrainError("The terrain cannot be built from these values.");
                return false;
            }
            segments.push_back(b);
        }
    ClearSelection();
    for (Brush* b : segments) {
        // AddBrush appends, so the present brush_count is the index the segment is about to get.
        // The order of these two lines matters.
        brush_selection.AddItem(brush_count);
        AddBrush(b);
        b->is_selected = 1;
    }
    // Smoothing needs all the segments in the scene, since it looks up neighbours in the brush
    // array. The selection made above is still in place for CreateGroup and is cleared afterwards.
    SmoothTerrainEdgeNormals();
    CreateGroup();
    ClearSelection();
    return true;
}

// Gives vertices that meet at a seam one common normal, so that lighting runs on across segments.
// It first lists each segment's possible neighbours, then averages along the edges, and relights
// all terrain at the end.
void World::SmoothTerrainEdgeNormals()
{
    std::vector<int> terrain;
    for (int i = 0; i < brush_count; i++)
        if (HasGrid(brush[i])) terrain.push_back(i);
    for (int a : terrain) {
        Brush* A = brush[a];
        A->tn_list.ClearList();
        // Both boxes grow by 4 on every side, so segments with a gap of up to about 8 units are
        // still listed. The vertex test below decides what really meets.
        const _D3DVECTOR grow(4, 4, 4);
        for (int b : terrain) {
            if (b == a) continue;
            if (SpecialMath::BoxBoxIntersect(A->bbox[7] - grow, A->bbox[1] + grow, brush[b]->bbox[7] - grow,
                                             brush[b]->bbox[1] + grow))
                A->tn_list.AddItem(b);
        }
    }
    // One copy of a seam vertex: the segment it belongs to and its index there. All copies receive
    // the same normal.
    struct Touched {
        Brush* b;
        int i;
    };
    std::vector<Touched> touched;
    for (int a : terrain) {
        Brush* A = brush[a];
        const int cx = A->terrain_vertex_size.cx, cy = A->terrain_vertex_size.cy;
        // The results are written in place. When the neighbour's turn comes, its copies already
        // hold equal unit normals, and adding equal normals and scaling back gives the same
        // direction again.
        for (int i = 0; i < cx * cy; i++) {
            if (!IsEdgeVertex(i, cx, cy)) continue;
            const _D3DVECTOR p = A->surface_vertices[0][size_t(i)];
            _D3DVECTOR n = A->surface_normal[0][size_t(i)];
            touched.assign(1, {A, i});
            for (int k = 0; k < A->tn_list.GetItemCount(); k++) {
                Brush* B = brush[A->tn_list.GetItem(k)];
                const int bx = B->terrain_vertex_size.cx, by = B->terrain_vertex_size.cy;
                for (int j = 0; j < bx * by; j++) {
                    if (!IsEdgeVertex(j, bx, by) || !Coincide(p, B->surface_vertices[0][size_t(j)], 1.0f)) continue;
                    n = n + B->surface_normal[0][size_t(j)];
                    touched.push_back({B, j});
                    // A neighbour gives at most one vertex, so it cannot weigh more than once in
                    // the sum.
                    break;
                }
            }
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            if (!(length > 0.0f) || !std::isfinite(length)) continue;  // a zero sum keeps the old normals
            // Scaling the sum to length 1 gives the average direction: (0, 1, 0) and (1, 0, 0) add
            // up to (1, 1, 0), which becomes about (0.707, 0.707, 0).
            n = n * (1.0f / length);
            for (const Touched& t : touched) t.b->surface_normal[0][size_t(t.i)] = n;
        }
    }
    // Lighting waits until all seams are done, because a segment's normals can still change while
    // its neighbours are processed.
    for (int a : terrain) brush[a]->SurfaceLight();
    if (theInterface) {
        theInterface->project_file_need_save = 1;
    }
}

// Steps across a seam: finds the edge vertex of another segment that lies on `origin`, then goes
// sx columns and sy rows from it. It searches b_list, so CollectTerrainNear must have filled that
// first. The result points into the segment's own vertices, or back to `origin` when no neighbour
// has such a vertex.
_D3DVECTOR* World::GetNeighbourTerrainVertex(_D3DVECTOR& origin, Brush* origin_ptr, int sx, int sy)
{
    for (int k = 0; k < b_list.GetItemCount(); k++) {
        const int index = b_list.GetItem(k);
        if (index < 0 || index >= brush_count) continue;
        Brush* B = brush[index];
        if (B == origin_ptr || !HasGrid(B)) continue;
        const int cx = B->terrain_vertex_size.cx, cy = B->terrain_vertex_size.cy;
        for (int i = 0; i < cx * cy; i++) {
            if (!IsEdgeVertex(i, cx, cy) || !Coincide(origin, B->surface_vertices[0][size_t(i)], 0.1f)) continue;
            // In a grid 5 wide, a match at row 2, column 0 with sx 1 and sy 0 gives index 2 * 5 +
            // 1 = 11. A step that leaves this grid is passed over and the search goes on.
            const int r = i / cx + sy, c = i % cx + sx;
            if (r >= 0 && r < cy && c >= 0 && c < cx) return &B->surface_vertices[0][size_t(r * cx + c)];
        }
    }
    return &origin;
}

// Finds the ground point under the cursor. Brushes of all types take part, so a wall in front of
// the terrain blocks the pick. On failure `center` is left unset.
bool World::PickTerrainCenter(CPoint point, _D3DVECTOR& center)
{
    const _D3DVECTOR direction = SpecialMath::GetSelectionRay(point.x, point.y, camera_position);
    PLANE planes[6];
    gxGetClipPlanes(planes);
    float nearest = 1000000.0f;
    const Brush* hit = nullptr;
    for (int i = 0; i < brush_count; i++) {
        Brush* b = brush[i];
        if (b->is_hidden || !b->Visible(planes)) continue;
        if (b->TestSolidSelection(camera_position, direction, nearest, nullptr, nullptr, nullptr, nullptr)) hit = b;
    }
    if (hit == nullptr || hit->type != BRUSH_TERRAIN) return false;
    // `nearest` now holds the distance to the closest hit along the ray, which turns back into a
    // point here.
    center = camera_position + direction * nearest;
    return true;
}

// Fills b_list, which the terrain tools, the neighbour search and the circle share. The test uses
// a cube around the centre, so a listed segment may still lie outside the round brush.
void World::CollectTerrainNear(const _D3DVECTOR& center, float radius)
{
    b_list.ClearList();
    const _D3DVECTOR r(radius, radius, radius);
    for (int i = 0; i < brush_count; i++)
        if (brush[i]->type == BRUSH_TERRAIN &&
            SpecialMath::BoxBoxIntersect(brush[i]->bbox[7], brush[i]->bbox[1], center - r, center + r))
            b_list.AddItem(i);
}

void World::ModifyTerrain(TERRAIN_MODIFIER tm, CPoint point, unsigned char up)
{
    _D3DVECTOR center;
    if (!PickTerrainCenter(point, center)) {
        if (theInterface) theInterface->RedrawView(3);
        return;
    }
    CollectTerrainNear(center, tm.radius);
    // This range test relies on the sculpting modifiers standing next to each other in the
    // enumeration, from RAISE to FLATTEN.
    if (tm.type >= TERRAIN_MODIFIER_RAISE && tm.type <= TERRAIN_MODIFIER_FLATTEN) {
        float* field = RandomField();
        for (int k = 0; k < b_list.GetItemCount(); k++) brush[b_list.GetItem(k)]->ModifyTerrain(center, tm, up, field);
        // Smoothing stages its heights so that no segment reads heights another has already changed.
        if (tm.type == TERRAIN_MODIFIER_SMOOTH)
            for (int k = 0; k < b_list.GetItemCount(); k++) brush[b_list.GetItem(k)]->UpdateTerrainHeights();
        if (theInterface) theInterface->RedrawView(3);
        return;
    }
    if (tm.type == TERRAIN_MODIFIER_DECORATE) Decorate(tm, center);
}

// Scatters copies of the selected brushes and entities over the terrain listed in b_list. The
// selection lists are borrowed to gather the copies and are set back to the sources at the end,
// also when there was no room.
void World::Decorate(const TERRAIN_MODIFIER& tm, const _D3DVECTOR& center)
{
    const std::vector<int> source_brushes(brush_selection.list, brush_selection.list + brush_selection.GetItemCount());
    const std::vector<int> source_entities(entity_selection.list,
                                           entity_selection.list + entity_selection.GetItemCount());
    if (source_brushes.empty() && source_entities.empty()) return;
    // The copies are placed so that the sources' mean pivot (x and z) lands on the ground point; without
    // brushes the entities' mean position stands in for it.
    _D3DVECTOR avg(0.0f, 0.0f, 0.0f);
    if (!source_brushes.empty()) {
        for (int i : source_brushes) avg = avg + brush[i]->pivot;
        avg = avg * (1.0f / float(source_brushes.size()));
    } else {
        for (int i : source_entities) avg = avg + entity[i]->GetPosition();
        avg = avg * (1.0f / float(source_entities.size()));
    }
    brush_selection.ClearList();
    entity_selection.ClearList();
    // Every ground point and turn is found first, so that the room for all copies is counted before any is
    // made: a scattering that does not fit is refused whole with the scene's "Warning" box.
    struct Placement {
        float x, height, z, angle;
    };
    std::vector<Placement> placements;
    // Each repetition draws one ground point. If 128 attempts all miss the circle, that repetition
    // places nothing.
    for (int repetition = 0; repetition < tm.density; repetition++) {
        float x = 0.0f, z = 0.0f;
        bool inside = false;
        for (int attempt = 0; attempt < 128 && !inside; attempt++) {
            // Points are drawn in the square around the circle, in steps of a hundredth, and those
            // outside the radius are thrown away. With centre x 100 and radius 50, u = 0.25 gives
            // x = 75; u = v = 0 is a corner about 70.7 away and is drawn again.
            const float u = float(std::rand() % 100) * 0.01f;
            const float v = float(std::rand() % 100) * 0.01f;
            x = center.x - tm.radius + 2.0f * tm.radius * u;
            z = center.z + tm.radius - 2.0f * tm.radius * v;
            inside = std::sqrt((x - center.x) * (x - center.x) + (z - center.z) * (z - center.z)) <= tm.radius;
        }
        if (!inside) continue;
        for (int k = 0; k < b_list.GetItemCount(); k++) {
            // The distance starts afresh for each segment, so every listed segment under the point
            // gets its own placement, not just the highest one.
            float nearest = 10000000.0f, height = 0.0f;
            if (!ProbeGround(brush[b_list.GetItem(k)], x, z, nearest, height)) continue;
            // A whole number of degrees turned into radians: 90 becomes about 1.5708.
            const float angle = float(std::rand() % 360) * TWO_PI / 360.0f;
            placements.push_back({x, height, z, angle});
        }
    }
    const int64_t copies = int64_t(placements.size());
    const auto wanted = [&](size_t sources) {
        // The product is formed in 64 bits and capped at the sum of both limits, so a huge density
        // cannot wrap to a small number that would seem to fit.
        return int(std::min<int64_t>(copies * int64_t(sources), int64_t(MAX_BRUSHES) + MAX_ENTITIES));
    };
    if (!HasRoom(wanted(source_brushes.size()), wanted(source_entities.size()), 0)) placements.clear();
    for (const Placement& at : placements) {
        Quaternion turn;
        turn.from_rotation(_D3DVECTOR(0.0f, 1.0f, 0.0f), at.angle);
        _D3DMATRIX moved, m;
        // Moves the sources' mean pivot to the origin, turns about the vertical axis, then moves
        // to the ground point. Height is only added: with mean (10, 20) in x and z, no turn and
        // ground at (100, 30, 200), a point (12, 5, 20) lands at (102, 35, 200).
        gxMMultiply(Translation(-avg.x, 0.0f, -avg.z), turn.to_matrix(), moved);
        gxMMultiply(moved, Translation(at.x, at.height, at.z), m);
        for (int i : source_brushes) {
            Brush* copy = new Brush;
            *copy = *brush[i];
            // The assignment copies the source's object ID along with everything else, so the copy
            // needs a new one before it joins the scene.
            copy->GenerateNewObjectID();
            copy->is_selected = 0;
            AddBrush(copy);
            copy->Transform(m, 0);
            brush_selection.AddItem(brush_count - 1);
        }
        for (int i : source_entities) {
            Entity* copy = new Entity;
            *copy = *entity[i];
            copy->GenerateNewObjectID();
            AddEntity(copy);
            _D3DVECTOR position;
            // Only an entity's position goes through the matrix; the random turn moves it around
            // the mean but does not rotate the entity itself.
            gxMTransform(m, entity[i]->GetPosition(), position);
            copy->SetPosition(position);
            entity_selection.AddItem(entity_count - 1);
        }
    }
    // Collapse works on the selection, which at this point names just the new copies. The brush it
    // leaves at the end of the array is unmarked, because the sources become the selection again.
    if (tm.collapse && brush_selection.GetItemCount() > 0) {
        Collapse();
        if (brush_count > 0) brush[brush_count - 1]->is_selected = 0;
    }
    brush_selection.ClearList();
    entity_selection.ClearList();
    for (int i : source_brushes) brush_selection.AddItem(i);
    for (int i : source_entities) entity_selection.AddItem(i);
    if (theInterface) theInterface->SetCountText();
}

// Draws the modifier's circle draped over the ground. It refills b_list for the point under the
// cursor and draws nothing when that point is not on terrain.
void World::RenderTerrainBrush(TERRAIN_MODIFIER tm, CPoint point)
{
    _D3DVECTOR center;
    if (!PickTerrainCenter(point, center)) return;
    CollectTerrainNear(center, tm.radius);
    _D3DVECTOR points[65];
    for (int k = 0; k < 64; k++) {
        // 0.015625 is 1/64, so the points are spaced evenly around the circle; k = 16 is a quarter
        // turn.
        const float a = float(k) * TWO_PI * 0.015625f;
        // Starts one unit above the centre's height. A point with no terrain beneath it, past the
        // edge of the map, keeps that height.
        _D3DVECTOR p(center.x + tm.radius * std::cos(a), center.y + 1.0f, center.z + tm.radius * std::sin(a));
        // Shared by all segments probed for this point, so the highest ground wins and the line is
        // not drawn below it.
        float nearest = PROBE_HEIGHT, height = 0.0f;
        bool hit = false;
        for (int j = 0; j < b_list.GetItemCount(); j++)
            hit |= ProbeGround(brush[b_list.GetItem(j)], p.x, p.z, nearest, height);
        if (hit) p.y = height + 1.0f;
        points[k] = p;
    }
    // The strip needs the first point again as its 65th to close the circle.
    points[64] = points[0];
    gxBegin(PT_LINE_STRIP, VT_XYZ | VT_DIFFUSE);
    for (const _D3DVECTOR& p : points) {
        gxiDiffuse(0xFF00FF00);
        gxXYZ(p.x, p.y, p.z);
    }
    gxEnd(0);
}
