// The eye visibility tests of Brush that cell building and entity assignment use: whether an eye sees a
// brush directly, and whether a segment meets a brush. Rays are one-sided: a triangle blocks only a ray that
// reaches it from the side its normal points to.
#include "objects/Brush.h"

#include "compiler/WorldSubdivide.h"
#include "entities/Entity.h"
#include "scene/World.h"
#include "shell/Log.h"

#include <cstring>

namespace {

bool IsLinkedToType(const Brush& b, const char* type)
{
    for (int k = 0; k < b.GetLinkedObjectsCount(); k++) {
        BaseObject* target = BaseObject::GetObjectFromID(b.GetLinkedObjectID(k));
        Entity* e = target ? target->GetEntity() : nullptr;
        if (e && e->GetTypeStr() && std::strcmp(e->GetTypeStr(), type) == 0) return true;
    }
    return false;
}

bool IsPortalOrOccluder(const Brush& b)
{
    return b.type == BRUSH_PORTAL || b.type == BRUSH_OCCLUDER;
}

// The compiled portal of a portal brush; null for an occluder or a portal the compile did not make, which
// then neither shows nor blocks.
const PORTAL* OwnPortal(const Brush& b)
{
    if (!ws) return nullptr;
    for (const PORTAL& p : ws->portal)
        if (p.portalowner == b.index) return &p;
    return nullptr;
}

// Corners of triangle t (0 or 1) of a portal side; false for corner indices outside the quad.
bool PortalTriangle(const PORTAL& p, int side, int t, _D3DVECTOR* v)
{
    for (int k = 0; k < 3; k++) {
        const uint16_t i = p.partindices[side][3 * t + k];
        if (i >= 4) return false;
        v[k] = p.bounds[i];
    }
    return true;
}

// Whether the segment position .. position + direction reaches the triangle's plane from the front at
// 0 <= t <= 1 inside the triangle.
bool SegmentHitsTriangle(const _D3DVECTOR& position, const _D3DVECTOR& direction, const _D3DVECTOR* v,
                         const _D3DVECTOR& n)
{
    _D3DVECTOR hit;
    float t = 0.0f;
    if (!SpecialMath::PlaneIntersectEx(position, direction, v[0], n, hit, t)) return false;
    if (t < 0.0f || t > 1.0f) return false;
    return SpecialMath::PointInTriangle(v[0], v[1], v[2], n, hit);
}

// Corners of triangle t of a surface; false when the triangle or a corner index lies outside the arrays.
bool SurfaceTriangle(const std::vector<std::vector<TRIANGLE>>& tris, const std::vector<std::vector<_D3DVECTOR>>& verts,
                     int s, int t, _D3DVECTOR* v)
{
    if (s < 0 || size_t(s) >= tris.size() || size_t(s) >= verts.size()) return false;
    if (t < 0 || size_t(t) >= tris[size_t(s)].size()) return false;
    const TRIANGLE& tri = tris[size_t(s)][size_t(t)];
    const std::vector<_D3DVECTOR>& vs = verts[size_t(s)];
    for (int k = 0; k < 3; k++) {
        if (tri.i[k] >= vs.size()) return false;
        v[k] = vs[tri.i[k]];
    }
    return true;
}

int TriangleCount(const std::vector<int32_t>& counts, const std::vector<std::vector<TRIANGLE>>& tris, int s)
{
    if (s < 0 || size_t(s) >= counts.size() || size_t(s) >= tris.size()) return 0;
    return std::min(counts[size_t(s)], int32_t(tris[size_t(s)].size()));
}

int MaterialOf(const std::vector<TEX_INFO>& textures, int s)
{
    return s >= 0 && size_t(s) < textures.size() ? textures[size_t(s)].index : 0;
}

bool IsMaterialSeeThrough(int material)
{
    return world && material > 0 && material < World::MAX_MATERIALS && world->IsMaterialTransparent(material);
}

// One kind of surface (flat or curved) of a brush, as the ray test walks it, with its hit cache.
struct SurfaceSet {
    int count;
    const std::vector<int32_t>& tri_counts;
    const std::vector<std::vector<TRIANGLE>>& tris;
    const std::vector<std::vector<_D3DVECTOR>>& verts;
    const std::vector<TEX_INFO>& textures;
    int32_t& cache_surface;
    int32_t& cache_triangle;
    _D3DVECTOR& cache_normal;
};

bool SetBlocksSegment(SurfaceSet set, const _D3DVECTOR& position, const _D3DVECTOR& direction)
{
    _D3DVECTOR v[3];
    // The last blocking triangle first; it stays valid only while the surfaces do (a recomputed box
    // empties the cache).
    if (set.cache_surface >= 0 && set.cache_surface < set.count &&
        set.cache_triangle < TriangleCount(set.tri_counts, set.tris, set.cache_surface) &&
        SurfaceTriangle(set.tris, set.verts, set.cache_surface, set.cache_triangle, v) &&
        SegmentHitsTriangle(position, direction, v, set.cache_normal))
        return true;
    for (int s = 0; s < set.count; s++) {
        if (IsMaterialSeeThrough(MaterialOf(set.textures, s))) continue;
        const int tri_count = TriangleCount(set.tri_counts, set.tris, s);
        for (int t = 0; t < tri_count; t++) {
            if (!SurfaceTriangle(set.tris, set.verts, s, t, v)) continue;
            const _D3DVECTOR n = CrossProduct(v[1] - v[0], v[2] - v[0]);
            if (!SegmentHitsTriangle(position, direction, v, n)) continue;
            set.cache_surface = s;
            set.cache_triangle = t;
            set.cache_normal = n;
            return true;
        }
    }
    return false;
}

}  // namespace

void Brush::ComputeEyeCounterLimit(int /*buffer_detail*/)
{
    eye_counter_limit = 1;
}

bool Brush::TestEyeVisibility(_D3DVECTOR position)
{
    if (IsLinkedToType(*this, "ENVIRONMENT")) return false;
    _D3DVECTOR v[3];
    if (IsPortalOrOccluder(*this)) {
        const PORTAL* p = OwnPortal(*this);
        if (!p) return false;
        for (int side = 0; side < 2; side++) {
            _D3DVECTOR n = p->normal[side];
            for (int t = 0; t < 2; t++)
                if (PortalTriangle(*p, side, t, v) && !TriangleVisibility(v, n, position)) return true;
        }
        return false;
    }
    const SurfaceSet sets[2] = {
        {surface_count, surface_tri_count, surface_tri_indices, surface_vertices, surface_texture, cache_surface_id,
         cache_triangle_id, cache_normal},
        {curved_surface_count, curved_surface_tri_count, curved_surface_tri_indices, curved_surface_vertices,
         curved_surface_texture, cache_curved_surface_id, cache_curved_triangle_id, cache_curved_normal},
    };
    for (const SurfaceSet& set : sets) {
        for (int s = 0; s < set.count; s++) {
            if (MaterialOf(set.textures, s) == 0) continue;
            const int tri_count = TriangleCount(set.tri_counts, set.tris, s);
            for (int t = 0; t < tri_count; t++) {
                if (!SurfaceTriangle(set.tris, set.verts, s, t, v)) continue;
                _D3DVECTOR n = Normalize(CrossProduct(v[1] - v[0], v[2] - v[0]));
                if (!TriangleVisibility(v, n, position)) return true;
            }
        }
    }
    return false;
}

bool Brush::TriangleVisibility(_D3DVECTOR* v, _D3DVECTOR& /*n*/, _D3DVECTOR& position)
{
    if (!ws || !world) return false;
    _D3DVECTOR target = (v[0] + v[1] + v[2]) * 0.33333334f;
    Selection* leaves = ws->TraceOctalTree(position, target);
    if (!leaves || leaves->GetItemCount() == 0) return false;
    _D3DVECTOR direction = target - position;
    for (int l = 0; l < leaves->GetItemCount(); l++) {
        const OCTAL_LEAF* leaf = ws->GetOctalLeaf(leaves->GetItem(l));
        if (!leaf) continue;
        for (int32_t index : leaf->brush_list) {
            if (index < 0 || index >= world->brush_count) continue;
            Brush* other = world->brush[index];
            if (other == this || (other->properties & BRUSH_PROP_SEE_THROUGH)) continue;
            // Doors do not occlude.
            if (!IsPortalOrOccluder(*other) && IsLinkedToType(*other, "BASIC_DOOR")) continue;
            if (other->RayIntersectVisibility(position, direction)) return true;
        }
    }
    // Portals hide everything behind them: an eye judges only what lies in its own cell.
    for (const PORTAL& p : ws->portal) {
        if (p.portalowner < 0 || p.portalowner >= world->brush_count) continue;
        if (world->brush[p.portalowner]->RayIntersectVisibility(position, direction)) return true;
    }
    return false;
}

bool Brush::RayIntersectVisibility(_D3DVECTOR& position, _D3DVECTOR& direction)
{
    const _D3DVECTOR radius = (bbox[1] - bbox[7]) * 0.5f;
    if (!SpecialMath::BoxRayIntersectInner(position, direction, pivot, radius)) {
        if (do_log_trace)
            LOG("....RayIntersectVisibility - s_math.BoxRayIntersectFast (brush id = %d) returned false",
                int(GetObjectID()));
        return false;
    }
    if (IsPortalOrOccluder(*this)) {
        const PORTAL* p = OwnPortal(*this);
        if (!p) return false;
        _D3DVECTOR v[3];
        for (int side = 0; side < 2; side++)
            for (int t = 0; t < 2; t++)
                if (PortalTriangle(*p, side, t, v) && SegmentHitsTriangle(position, direction, v, p->normal[side]))
                    return true;
        return false;
    }
    const SurfaceSet flat{surface_count,   surface_tri_count, surface_tri_indices, surface_vertices,
                          surface_texture, cache_surface_id,  cache_triangle_id,   cache_normal};
    if (SetBlocksSegment(flat, position, direction)) return true;
    const SurfaceSet curved{curved_surface_count,     curved_surface_tri_count, curved_surface_tri_indices,
                            curved_surface_vertices,  curved_surface_texture,   cache_curved_surface_id,
                            cache_curved_triangle_id, cache_curved_normal};
    return SetBlocksSegment(curved, position, direction);
}
