// The extrudable brush: a prism over a simple polygon clicked point by point in a flat view. The outline is
// cut into ears for the two caps and extruded through the creation box, one quad side per outline edge.
// Every triangle (a, b, c) is wound so that (b - a) x (c - a) points out of the solid, whichever way round
// the outline was clicked.
#include "objects/Brush.h"

#include "objects/Brush_Internal.h"
#include "shell/Log.h"

#include <vector>

namespace {

constexpr uint32_t MIN_OUTLINE_POINTS = 3;
constexpr uint32_t MAX_OUTLINE_POINTS = 256;  // the controller's point array holds 256
constexpr float PI = 3.1415927f;

// The outline in the plane of the view (x = h, y = v, z = 0), the clip marks and the interior angles of
// the winding in use.
struct Outline {
    std::vector<_D3DVECTOR> points;
    std::vector<bool> clipped;
    std::vector<float> angle;
    int winding = 1;

    int Count() const { return int(points.size()); }
    int PrevUnclipped(int i) const
    {
        const int n = Count();
        for (int k = 1; k < n; k++)
            if (!clipped[(i - k + n) % n]) return (i - k + n) % n;
        return i;
    }
    int NextUnclipped(int i) const
    {
        const int n = Count();
        for (int k = 1; k < n; k++)
            if (!clipped[(i + k) % n]) return (i + k) % n;
        return i;
    }
};

// The angle at c from the edge towards q to the edge towards p, measured on the side the winding names.
float InteriorAngle(const Outline& o, int c, int p, int q, int winding)
{
    const _D3DVECTOR a = o.points[q] - o.points[c];
    const _D3DVECTOR b = o.points[p] - o.points[c];
    const _D3DVECTOR r = winding == 0 ? _D3DVECTOR(-a.y, a.x, 0.0f) : _D3DVECTOR(a.y, -a.x, 0.0f);
    return SpecialMath::CalculateFullAngle(a, b, r);
}

// Both windings for every point; the one whose angles add up to less is the inside (ties take winding 1).
void ChooseWinding(Outline& o)
{
    const int n = o.Count();
    std::vector<float> angles[2] = {std::vector<float>(size_t(n)), std::vector<float>(size_t(n))};
    float sum[2] = {0.0f, 0.0f};
    for (int w = 0; w < 2; w++)
        for (int i = 0; i < n; i++) {
            angles[w][size_t(i)] = InteriorAngle(o, i, (i + n - 1) % n, (i + 1) % n, w);
            sum[w] += angles[w][size_t(i)];
        }
    o.winding = sum[0] < sum[1] ? 0 : 1;
    o.angle = angles[o.winding];
}

float CrossZ(const _D3DVECTOR& a, const _D3DVECTOR& b)
{
    return a.x * b.y - a.y * b.x;
}

// The diagonal p -> q crosses an edge between two unclipped points.
bool DiagonalCrosses(const Outline& o, int p, int q)
{
    for (int j = 0; j < o.Count(); j++) {
        if (o.clipped[size_t(j)] || j == p) continue;
        const int next = o.NextUnclipped(j);
        if (SpecialMath::LineIntersect2d(o.points[p], o.points[j], o.points[q] - o.points[p],
                                         o.points[next] - o.points[j]))
            return true;
    }
    return false;
}

// Some other outline point (clipped ones included) lies inside the triangle p, i, q or on its border.
bool TriangleHoldsAPoint(const Outline& o, int i, int p, int q)
{
    const float s = o.winding == 1 ? 1.0f : -1.0f;
    const _D3DVECTOR &pp = o.points[p], &pi = o.points[i], &pq = o.points[q];
    for (int k = 0; k < o.Count(); k++) {
        if (k == i || k == p || k == q) continue;
        const _D3DVECTOR& pk = o.points[k];
        if (s * CrossZ(pk - pq, pp - pq) >= 0.0f && s * CrossZ(pk - pp, pi - pp) >= 0.0f &&
            s * CrossZ(pk - pi, pq - pi) >= 0.0f)
            return true;
    }
    return false;
}

TRIANGLE EarTriangle(int winding, int p, int i, int q)
{
    return winding == 1 ? MakeTri(p, i, q) : MakeTri(q, i, p);
}

// Clips the first ear in index order; false when no point is an ear.
bool ClipOneEar(Outline& o, std::vector<TRIANGLE>& ears)
{
    for (int i = 0; i < o.Count(); i++) {
        if (o.clipped[size_t(i)] || !(o.angle[size_t(i)] < PI)) continue;
        const int p = o.PrevUnclipped(i), q = o.NextUnclipped(i);
        if (DiagonalCrosses(o, p, q) || TriangleHoldsAPoint(o, i, p, q)) continue;
        ears.push_back(EarTriangle(o.winding, p, i, q));
        o.clipped[size_t(i)] = true;
        o.angle[size_t(p)] = InteriorAngle(o, p, o.PrevUnclipped(p), q, o.winding);
        o.angle[size_t(q)] = InteriorAngle(o, q, p, o.NextUnclipped(q), o.winding);
        return true;
    }
    return false;
}

// n - 2 cap triangles. An outline made degenerate by rounding can leave no ear; the remaining points are
// then closed as a fan in the same turning sense, so the caps stay closed and the builder always ends.
std::vector<TRIANGLE> TriangulateOutline(Outline& o)
{
    std::vector<TRIANGLE> ears;
    int remaining = o.Count();
    while (remaining > 2 && ClipOneEar(o, ears)) remaining--;
    if (remaining > 2) {
        LOG("Extrudable brush: no ear among %d outline points, closing them as a fan", remaining);
        std::vector<int> rest;
        for (int i = 0; i < o.Count(); i++)
            if (!o.clipped[size_t(i)]) rest.push_back(i);
        for (size_t k = 1; k + 1 < rest.size(); k++)
            ears.push_back(EarTriangle(o.winding, rest[0], rest[k], rest[k + 1]));
    }
    return ears;
}

}  // namespace

void Brush::CreateExtrudable(uint32_t view, uint32_t segments, const _D3DVECTOR* ex_points)
{
    if (ex_points == nullptr || segments < MIN_OUTLINE_POINTS || segments > MAX_OUTLINE_POINTS) {
        LOG("Extrudable brush: %u outline points, needs %u to %u", segments, MIN_OUTLINE_POINTS, MAX_OUTLINE_POINTS);
        return;
    }
    const int n = int(segments);
    Outline outline;
    for (int k = 0; k < n; k++) outline.points.push_back({ex_points[k].x, ex_points[k].y, 0.0f});
    outline.clipped.assign(size_t(n), false);
    ChooseWinding(outline);
    const std::vector<TRIANGLE> ears = TriangulateOutline(outline);
    const int cap_tris = int(ears.size());

    surface_count = n + 2;
    AllocMemoryForBrushData();
    SetSurfaceCounts(0, n, cap_tris, n);
    SetSurfaceCounts(1, n, cap_tris, n);
    for (int k = 0; k < n; k++) SetSurfaceCounts(k + 2, 4, 2, 4);
    AllocMemoryForSurfaceData();

    PlaceExtrudedSolid(view, outline.points, ears, outline.winding == 1);
    LoadViewFrame(view);
    RecalcBBox();
    RebuildAfter(Change::FLAT_BUILD);
}

// Caps on the base and top planes of the view's frame (an ear (a, b, c) turns round in the base cap so
// both face out), then one quad side per outline edge, wound for the outline's winding.
void Brush::PlaceExtrudedSolid(uint32_t view, const std::vector<_D3DVECTOR>& outline, const std::vector<TRIANGLE>& ears,
                               bool winding_1)
{
    const int n = int(outline.size());
    const BrushFrame f = BrushFrameFor(view, bbox, pivot);
    std::vector<_D3DVECTOR> base(static_cast<size_t>(n)), top(static_cast<size_t>(n));
    for (int k = 0; k < n; k++) {
        base[size_t(k)] = f.At(outline[size_t(k)].x, f.h0, outline[size_t(k)].y);
        top[size_t(k)] = f.At(outline[size_t(k)].x, f.h1, outline[size_t(k)].y);
    }
    surface_vertices[0] = base;
    surface_vertices[1] = top;
    for (size_t t = 0; t < ears.size(); t++) {
        surface_tri_indices[0][t] = MakeTri(ears[t].i[2], ears[t].i[1], ears[t].i[0]);
        surface_tri_indices[1][t] = ears[t];
    }
    for (int k = 0; k < n; k++) {
        const int next = (k + 1) % n;
        surface_edge_indices[0][size_t(k)] = surface_edge_indices[1][size_t(k)] = MakeEdge(k, next);
        const int s = k + 2;
        surface_vertices[s] = {top[size_t(k)], top[size_t(next)], base[size_t(next)], base[size_t(k)]};
        if (winding_1)
            surface_tri_indices[s] = {MakeTri(2, 1, 0), MakeTri(3, 2, 0)};
        else
            surface_tri_indices[s] = {MakeTri(0, 1, 2), MakeTri(0, 2, 3)};
        surface_edge_indices[s] = {MakeEdge(0, 1), MakeEdge(1, 2), MakeEdge(2, 3), MakeEdge(3, 0)};
    }
}
