// Flat builders: rectangle, box, pyramid and prism from the creation box. Every triangle (a, b, c) is wound
// so that (b - a) x (c - a) points out of the solid.
#include "objects/Brush.h"

#include "objects/Brush_Internal.h"
#include "renderer/gx.h"

#include <cmath>

namespace {

constexpr uint32_t MIN_RING_SEGMENTS = 3;  // fewer sides than 3 enclose no volume
// A cap holds its centre and one point per side, indexed by 16 bits: more sides would wrap the indices.
constexpr uint32_t MAX_RING_SEGMENTS = 65535;

// Where the elliptic ring of a pyramid or prism lies for a view: the world axis that takes the cosine, the
// one that takes the sine, the solid's axis, and the base and top planes on that axis.
struct RingFrame {
    int cos_axis, sin_axis, axis;
    float base, top;
};

RingFrame RingFrameFor(uint32_t view, const _D3DVECTOR* c)
{
    switch (view) {
        case VIEW_FRONT:
            return {0, 1, 2, c[0].z, c[7].z};  // base at max z, apex at min z
        case VIEW_LEFT:
            return {2, 1, 0, c[7].x, c[1].x};  // base at min x, apex at max x
        default:
            return {0, 2, 1, c[7].y, c[0].y};  // base at min y, apex at max y
    }
}

// Base points k = 0 .. n-1 of the ring around the pivot, at angles accumulated in single precision.
std::vector<_D3DVECTOR> RingPoints(const RingFrame& f, const _D3DVECTOR& pivot, const _D3DVECTOR& low, uint32_t n)
{
    const _D3DVECTOR radius(std::fabs(pivot.x - low.x), std::fabs(pivot.y - low.y), std::fabs(pivot.z - low.z));
    const float step = BRUSH_TWO_PI / float(n);
    std::vector<_D3DVECTOR> points(n);
    float theta = 0.0f;
    for (uint32_t k = 0; k < n; k++) {
        _D3DVECTOR p = pivot;
        p[f.cos_axis] = pivot[f.cos_axis] + radius[f.cos_axis] * std::cos(theta);
        p[f.sin_axis] = pivot[f.sin_axis] + radius[f.sin_axis] * std::sin(theta);
        p[f.axis] = f.base;
        points[k] = p;
        theta += step;
    }
    return points;
}

_D3DVECTOR OnPlane(_D3DVECTOR p, int axis, float value)
{
    p[axis] = value;
    return p;
}

uint32_t RingSegments(uint32_t segments)
{
    if (segments < MIN_RING_SEGMENTS) return MIN_RING_SEGMENTS;
    return segments > MAX_RING_SEGMENTS ? MAX_RING_SEGMENTS : segments;
}

}  // namespace

BrushFrame BrushFrameFor(uint32_t view, const _D3DVECTOR* c, const _D3DVECTOR& p)
{
    // c[7] holds every minimum, c[1] the maximum x, c[0] the maximum y and z.
    switch (view) {
        case VIEW_FRONT:
            return {0, 2, 1, c[7].x, c[1].x, c[0].z, c[7].z, c[7].y, c[0].y, p.x, p.z, p.y};
        case VIEW_LEFT:
            return {2, 0, 1, c[7].z, c[0].z, c[7].x, c[1].x, c[7].y, c[0].y, p.z, p.x, p.y};
        default:
            return {0, 1, 2, c[7].x, c[1].x, c[7].y, c[0].y, c[7].z, c[0].z, p.x, p.y, p.z};
    }
}

// The front view exchanges y and z; the left view reads (x, y, z) as (z, x, y).
void LoadViewFrame(uint32_t view)
{
    gxMCurrent(GXM_USER1);
    gxMSetIdentity();
    D3DMATRIX m = gxMGet();
    if (view == VIEW_FRONT) {
        m._22 = 0.0f, m._23 = 1.0f, m._32 = 1.0f, m._33 = 0.0f;
        gxMSet(m);
    } else if (view == VIEW_LEFT) {
        m._11 = 0.0f, m._13 = 1.0f, m._21 = 1.0f, m._22 = 0.0f, m._32 = 1.0f, m._33 = 0.0f;
        gxMSet(m);
    }
}

void Brush::SetSurfaceCounts(int s, int vertex_count, int tri_count, int edge_count)
{
    surface_vertex_count[s] = vertex_count;
    surface_tri_count[s] = tri_count;
    surface_edge_count[s] = edge_count;
}

void Brush::SetQuadSurface(int s, const _D3DVECTOR& v0, const _D3DVECTOR& v1, const _D3DVECTOR& v2,
                           const _D3DVECTOR& v3)
{
    surface_vertices[s] = {v0, v1, v2, v3};
    surface_tri_indices[s] = {MakeTri(0, 1, 2), MakeTri(0, 2, 3)};
    surface_edge_indices[s] = {MakeEdge(0, 1), MakeEdge(1, 2), MakeEdge(2, 3), MakeEdge(3, 0)};
}

void Brush::CreateRect(uint32_t view)
{
    surface_count = 1;
    AllocMemoryForBrushData();
    SetSurfaceCounts(0, 4, 2, 4);
    AllocMemoryForSurfaceData();
    const _D3DVECTOR* c = bbox;
    if (view == VIEW_FRONT)
        SetQuadSurface(0, c[3], c[2], c[6], c[7]);
    else if (view == VIEW_LEFT)
        SetQuadSurface(0, c[2], c[1], c[5], c[6]);
    else  // the top face also for the views that draw no creation box
        SetQuadSurface(0, c[0], c[1], c[2], c[3]);
    RebuildAfter(Change::FLAT_BUILD);
}

void Brush::CreateBox()
{
    surface_count = 6;
    AllocMemoryForBrushData();
    for (int s = 0; s < 6; s++) SetSurfaceCounts(s, 4, 2, 4);
    AllocMemoryForSurfaceData();
    const _D3DVECTOR* c = bbox;
    SetQuadSurface(0, c[0], c[1], c[2], c[3]);  // top, +y
    SetQuadSurface(1, c[3], c[2], c[6], c[7]);  // front (min z), -z
    SetQuadSurface(2, c[2], c[1], c[5], c[6]);  // max x, +x
    SetQuadSurface(3, c[7], c[6], c[5], c[4]);  // bottom, -y
    SetQuadSurface(4, c[4], c[5], c[1], c[0]);  // back (max z), +z
    SetQuadSurface(5, c[7], c[4], c[0], c[3]);  // min x, -x
    RebuildAfter(Change::FLAT_BUILD);
}

namespace {

// The base cap of a pyramid or prism: centre, then the n ring points; a fan with rim edges.
void FillBaseCap(std::vector<_D3DVECTOR>& v, std::vector<TRIANGLE>& t, std::vector<EDGE>& e, const _D3DVECTOR& centre,
                 const std::vector<_D3DVECTOR>& ring)
{
    const int n = int(ring.size());
    v[0] = centre;
    for (int k = 0; k < n; k++) {
        v[k + 1] = ring[k];
        const int next = k + 1 < n ? k + 2 : 1;
        t[k] = MakeTri(0, k + 1, next);
        e[k] = MakeEdge(k + 1, next);
    }
}

}  // namespace

void Brush::CreatePyramid(uint32_t view, uint32_t segments)
{
    const uint32_t n = RingSegments(segments);
    const RingFrame f = RingFrameFor(view, bbox);
    const std::vector<_D3DVECTOR> ring = RingPoints(f, pivot, bbox[7], n);
    const _D3DVECTOR apex = OnPlane(pivot, f.axis, f.top);

    surface_count = int32_t(n + 1);
    AllocMemoryForBrushData();
    SetSurfaceCounts(0, int(n + 1), int(n), int(n));
    for (uint32_t k = 0; k < n; k++) SetSurfaceCounts(int(k + 1), 3, 1, 3);
    AllocMemoryForSurfaceData();

    FillBaseCap(surface_vertices[0], surface_tri_indices[0], surface_edge_indices[0], OnPlane(pivot, f.axis, f.base),
                ring);
    for (uint32_t k = 0; k < n; k++) {
        const int s = int(k + 1);
        surface_vertices[s] = {apex, ring[k], ring[(k + 1) % n]};
        surface_tri_indices[s] = {MakeTri(2, 1, 0)};
        surface_edge_indices[s] = {MakeEdge(0, 1), MakeEdge(1, 2), MakeEdge(2, 0)};
    }
    LoadViewFrame(view);
    RecalcBBox();
    RebuildAfter(Change::FLAT_BUILD);
}

void Brush::CreatePrism(uint32_t view, uint32_t segments)
{
    const uint32_t n = RingSegments(segments);
    const RingFrame f = RingFrameFor(view, bbox);
    const std::vector<_D3DVECTOR> ring = RingPoints(f, pivot, bbox[7], n);

    surface_count = int32_t(n + 2);
    AllocMemoryForBrushData();
    SetSurfaceCounts(0, int(n + 1), int(n), int(n));
    SetSurfaceCounts(1, int(n + 1), int(n), int(n));
    for (uint32_t k = 0; k < n; k++) SetSurfaceCounts(int(k + 2), 4, 2, 4);
    AllocMemoryForSurfaceData();

    FillBaseCap(surface_vertices[0], surface_tri_indices[0], surface_edge_indices[0], OnPlane(pivot, f.axis, f.base),
                ring);
    // The top cap runs its fan the other way round, so that it faces away from the base.
    surface_vertices[1][0] = OnPlane(pivot, f.axis, f.top);
    for (uint32_t k = 0; k < n; k++) {
        const int next = k + 1 < n ? int(k + 2) : 1;
        surface_vertices[1][k + 1] = OnPlane(ring[k], f.axis, f.top);
        surface_tri_indices[1][k] = MakeTri(next, int(k + 1), 0);
        surface_edge_indices[1][k] = MakeEdge(int(k + 1), next);
    }
    for (uint32_t k = 0; k < n; k++) {
        const _D3DVECTOR& base_k = ring[k];
        const _D3DVECTOR& base_next = ring[(k + 1) % n];
        SetQuadSurface(int(k + 2), OnPlane(base_k, f.axis, f.top), OnPlane(base_next, f.axis, f.top), base_next,
                       base_k);
    }
    LoadViewFrame(view);
    RecalcBBox();
    RebuildAfter(Change::FLAT_BUILD);
}
