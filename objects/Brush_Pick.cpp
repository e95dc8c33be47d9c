// Brush picking: edges near a mouse point in a wire view, the nearest triangle along a pick ray, the touch of
// a box, and stepping the selected surface. Each test looks at this brush only; the scene keeps the best.
#include "objects/Brush.h"

#include "renderer/gx.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float WIRE_PICK_PIXELS = 3.0f;
// Projected edges shorter than this (squared pixels) have no direction to measure from.
constexpr float DEGENERATE_EDGE = 0.00001f;
constexpr size_t MIN_SCRATCH_POINTS = 1024;

struct ScreenPoint {
    float x, y;
};

// Viewport pixels of v under m (view x projection). The 1 is added before the division by w, as the wire
// views (w = 1) have always done it.
ScreenPoint Project(const D3DMATRIX& m, const _D3DVECTOR& v, float width, float height)
{
    const float cx = v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41;
    const float cy = v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42;
    const float cw = v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44;
    return {width * (cx + 1.0f) / cw * 0.5f, height - height * (cy + 1.0f) / cw * 0.5f};
}

bool EdgeNearPoint(const ScreenPoint& a, const ScreenPoint& b, const CPoint& mouse)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    if (length2 < DEGENERATE_EDGE) return false;
    const float mx = float(mouse.x) - a.x, my = float(mouse.y) - a.y;
    const float distance = std::fabs(dy * mx - dx * my) / std::sqrt(length2);
    if (distance > WIRE_PICK_PIXELS) return false;
    const float t = (mx * dx + my * dy) / length2;
    return t >= 0.0f && t <= 1.0f;
}

// Whether an edge of one surface passes near the mouse. Edges naming a vertex past the surface's own are
// passed over (a damaged record must not read outside the arrays).
bool SurfaceEdgesNear(const std::vector<_D3DVECTOR>& vertices, int32_t vertex_count, const std::vector<EDGE>& edges,
                      int32_t edge_count, const D3DMATRIX& m, std::vector<ScreenPoint>& screen, const CPoint& mouse)
{
    const size_t n = std::min(size_t(std::max(vertex_count, 0)), vertices.size());
    const float width = float(gxvViewportW), height = float(gxvViewportH);
    for (size_t k = 0; k < n; k++) screen[k] = Project(m, vertices[k], width, height);
    const size_t e_count = std::min(size_t(std::max(edge_count, 0)), edges.size());
    for (size_t e = 0; e < e_count; e++) {
        const EDGE& edge = edges[e];
        if (edge.i[0] >= n || edge.i[1] >= n) continue;
        if (EdgeNearPoint(screen[edge.i[0]], screen[edge.i[1]], mouse)) return true;
    }
    return false;
}

// Calls f(a, b, c) for each triangle of one surface, passing over a triangle that names a vertex past the
// surface's own (a damaged record must not read outside the arrays); stops early when f returns true.
template <typename F>
bool AnyTriangle(const std::vector<_D3DVECTOR>& vertices, int32_t vertex_count, const std::vector<TRIANGLE>& tris,
                 int32_t tri_count, F f)
{
    const size_t n = std::min(size_t(std::max(vertex_count, 0)), vertices.size());
    const size_t t_count = std::min(size_t(std::max(tri_count, 0)), tris.size());
    for (size_t t = 0; t < t_count; t++) {
        const TRIANGLE& tri = tris[t];
        if (tri.i[0] >= n || tri.i[1] >= n || tri.i[2] >= n) continue;
        if (f(vertices[tri.i[0]], vertices[tri.i[1]], vertices[tri.i[2]])) return true;
    }
    return false;
}

// The nearest hit of one surface's triangles better than p; p, the point and the normal are updated.
bool NearestTriangleHit(const std::vector<_D3DVECTOR>& vertices, int32_t vertex_count,
                        const std::vector<TRIANGLE>& tris, int32_t tri_count, const _D3DVECTOR& position,
                        const _D3DVECTOR& direction, float& p, _D3DVECTOR& hit, _D3DVECTOR& normal)
{
    bool improved = false;
    AnyTriangle(vertices, vertex_count, tris, tri_count,
                [&](const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& c) {
                    const _D3DVECTOR n_face = CrossProduct(b - a, c - a);
                    _D3DVECTOR point;
                    float along;
                    if (!SpecialMath::PlaneIntersectEx(position, direction, a, n_face, point, along)) return false;
                    if (!SpecialMath::PointInTriangle(a, b, c, n_face, point) || !(along < p)) return false;
                    p = along, hit = point, normal = n_face, improved = true;
                    return false;
                });
    return improved;
}

// The line of the ray misses the brush's box (centred on the pivot).
bool MissesBox(const Brush& b, const _D3DVECTOR& position, const _D3DVECTOR& direction)
{
    const _D3DVECTOR half = (b.bbox[1] - b.bbox[7]) * 0.5f;
    return !SpecialMath::BoxRayIntersectInner(position, direction, b.pivot, half);
}

struct RayHit {
    float p = 0.0f;
    _D3DVECTOR point = _D3DVECTOR(0.0f);
    _D3DVECTOR normal = _D3DVECTOR(0.0f);
    int surface = -1;
    unsigned char curved = 0;
};

// Every triangle of every flat, then every curved surface; the first of equal hits keeps it.
bool NearestHit(const Brush& b, const _D3DVECTOR& position, const _D3DVECTOR& direction, RayHit& best)
{
    bool improved = false;
    for (int s = 0; s < b.surface_count; s++) {
        if (NearestTriangleHit(b.surface_vertices[s], b.surface_vertex_count[s], b.surface_tri_indices[s],
                               b.surface_tri_count[s], position, direction, best.p, best.point, best.normal)) {
            best.surface = s, best.curved = 0, improved = true;
        }
    }
    for (int s = 0; s < b.curved_surface_count; s++) {
        if (NearestTriangleHit(b.curved_surface_vertices[s], b.curved_surface_vertex_count[s],
                               b.curved_surface_tri_indices[s], b.curved_surface_tri_count[s], position, direction,
                               best.p, best.point, best.normal)) {
            best.surface = s, best.curved = 1, improved = true;
        }
    }
    return improved;
}

bool TouchesBox(const std::vector<_D3DVECTOR>& vertices, int32_t vertex_count, const std::vector<TRIANGLE>& tris,
                int32_t tri_count, const _D3DVECTOR& min, const _D3DVECTOR& max)
{
    return AnyTriangle(vertices, vertex_count, tris, tri_count,
                       [&](const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& c) {
                           const _D3DVECTOR face = CrossProduct(b - a, c - a);
                           const float length = std::sqrt(SquareMagnitude(face));
                           // A collapsed triangle has no plane; its corners and edges still count.
                           const _D3DVECTOR normal = length > 0.0f ? face / length : _D3DVECTOR(0.0f);
                           return SpecialMath::FaceInBox(min, max, a, b, c, normal);
                       });
}

}  // namespace

bool Brush::TestWireSelection(CPoint mouse)
{
    gxMCurrent(GXM_USER1);
    gxMSet(gxvMatrices[GXM_PROJ]);
    gxMMultiply(uint32_t(GXM_VIEW));
    const D3DMATRIX m = gxMGet();

    size_t largest = MIN_SCRATCH_POINTS;
    for (int s = 0; s < surface_count; s++) largest = std::max(largest, surface_vertices[s].size());
    for (int s = 0; s < curved_surface_count; s++) largest = std::max(largest, curved_surface_vertices[s].size());
    std::vector<ScreenPoint> screen(largest);

    for (int s = 0; s < surface_count; s++)
        if (SurfaceEdgesNear(surface_vertices[s], surface_vertex_count[s], surface_edge_indices[s],
                             surface_edge_count[s], m, screen, mouse))
            return true;
    for (int s = 0; s < curved_surface_count; s++)
        if (SurfaceEdgesNear(curved_surface_vertices[s], curved_surface_vertex_count[s], curved_surface_edge_indices[s],
                             curved_surface_edge_count[s], m, screen, mouse))
            return true;
    return false;
}

bool Brush::TestSolidSelection(_D3DVECTOR position, _D3DVECTOR direction, float& p, _D3DVECTOR* i_position,
                               _D3DVECTOR* i_normal, int* i_surface, unsigned char* i_curved)
{
    if (MissesBox(*this, position, direction)) return false;
    RayHit best;
    best.p = p;
    if (!NearestHit(*this, position, direction, best)) return false;
    p = best.p;
    if (i_position) *i_position = best.point;
    if (i_normal) *i_normal = best.normal;
    if (i_surface) *i_surface = best.surface;
    if (i_curved) *i_curved = best.curved;
    return true;
}

int Brush::TestSurfaceSelection(_D3DVECTOR position, _D3DVECTOR direction, float& p, unsigned char& is_curved)
{
    if (type == BRUSH_PORTAL || type == BRUSH_CUSTOM || type == BRUSH_OCCLUDER) return -1;
    if (MissesBox(*this, position, direction)) return -1;
    RayHit best;
    best.p = p;
    if (!NearestHit(*this, position, direction, best)) return -1;
    p = best.p;
    is_curved = best.curved;
    return best.surface;
}

bool Brush::IsInVoxel(_D3DVECTOR& min, _D3DVECTOR& max)
{
    const _D3DVECTOR& box_max = bbox[1];
    const _D3DVECTOR& box_min = bbox[7];
    if (min.x > box_max.x || min.y > box_max.y || min.z > box_max.z) return false;
    if (box_min.x > max.x || box_min.y > max.y || box_min.z > max.z) return false;
    for (int s = 0; s < surface_count; s++)
        if (TouchesBox(surface_vertices[s], surface_vertex_count[s], surface_tri_indices[s], surface_tri_count[s], min,
                       max))
            return true;
    for (int s = 0; s < curved_surface_count; s++)
        if (TouchesBox(curved_surface_vertices[s], curved_surface_vertex_count[s], curved_surface_tri_indices[s],
                       curved_surface_tri_count[s], min, max))
            return true;
    return false;
}

void Brush::SelectNextSurface()
{
    const bool has_flat = surface_count > 0, has_curved = curved_surface_count > 0;
    if (!has_flat && !has_curved) {
        selected_surface = -1;
        selected_surface_curved = 0;
        return;
    }
    const int count = selected_surface_curved ? curved_surface_count : surface_count;
    const int next = selected_surface < 0 ? 0 : selected_surface + 1;
    if (next < count) {
        selected_surface = next;
        return;
    }
    // Past the last of one kind (or on a kind the brush lacks): the first surface of the other kind, if any.
    selected_surface = 0;
    const bool other_exists = selected_surface_curved ? has_flat : has_curved;
    if (other_exists || count == 0) selected_surface_curved = selected_surface_curved ? 0 : 1;
}
