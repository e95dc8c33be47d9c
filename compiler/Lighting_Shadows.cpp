// Shadow segments through the octal tree and the tint of see-through texels. Everything here reads only the
// frozen LightingScene and writes only the caller's hit list, so any number of threads trace at once.
#include "compiler/Lighting.h"
#include "compiler/OctalTreeWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Crossings this near the sample (squared distance) are the sample's own surface.
constexpr float SELF_SHADOW_DISTANCE2 = 64.0f;
constexpr int MAX_TREE_LEAVES = 2048;  // the compiler's walk lists as many
constexpr float INV_255 = 0.003921569f;

// The fractional part brought into 0..1; a coordinate that is not finite reads the first texel.
float WrapCoordinate(float u)
{
    if (!std::isfinite(u)) return 0.0f;
    float f = u - std::trunc(u);
    if (f < 0.0f) f += 1.0f;
    return f;
}

// The texel column of a wrapped coordinate; addressing wraps, so the column at the width is column 0.
uint32_t TexelIndex(float f, uint32_t size)
{
    uint32_t i = uint32_t(std::trunc(float(size) * f + 0.5f));
    while (i >= size) i -= size;
    return i;
}

// The foundation's one-sided segment, point-in-triangle and box-line tests with the same arithmetic, here
// where the inner loop of ray-traced lighting can inline them.
inline bool CrossesFront(const _D3DVECTOR& a, const _D3DVECTOR& dir, const _D3DVECTOR& p, const _D3DVECTOR& n,
                         _D3DVECTOR& dest, float& t)
{
    const float denominator = DotProduct(dir, n);
    t = DotProduct(p - a, n);
    if (!(denominator <= 1e-5f && denominator != 0.0f) || t > 0.0f || t < denominator) return false;
    t /= denominator;
    dest = a + dir * t;
    return true;
}

inline bool Inside(const ShadowTriangle& tri, const _D3DVECTOR& pt)
{
    const float d1 = DotProduct(CrossProduct(pt - tri.p2, tri.p0 - tri.p2), tri.n);
    const float d2 = DotProduct(CrossProduct(pt - tri.p0, tri.p1 - tri.p0), tri.n);
    const float d3 = DotProduct(CrossProduct(pt - tri.p1, tri.p2 - tri.p1), tri.n);
    return (d1 <= 0.0f && d2 <= 0.0f && d3 <= 0.0f) || (d1 >= 0.0f && d2 >= 0.0f && d3 >= 0.0f);
}

inline bool LineMeetsBox(const _D3DVECTOR& from, const _D3DVECTOR& dir, const _D3DVECTOR& center,
                         const _D3DVECTOR& radius)
{
    const _D3DVECTOR d = from - center;
    const _D3DVECTOR a(std::fabs(dir.x), std::fabs(dir.y), std::fabs(dir.z));
    if (std::fabs(dir.y * d.z - dir.z * d.y) > radius.y * a.z + radius.z * a.y) return false;
    if (std::fabs(d.x * dir.z - d.z * dir.x) > radius.x * a.z + radius.z * a.x) return false;
    if (std::fabs(d.y * dir.x - d.x * dir.y) > radius.x * a.y + radius.y * a.x) return false;
    return true;
}

}  // namespace

// One segment against the brushes of a leaf, four at a time: IntersectAt's box test and line test with the
// same arithmetic, lane by lane, so the brushes met are exactly those IntersectAt goes on to the
// triangles of.
class LightingScene::SegmentBoxes {
public:
    SegmentBoxes(const _D3DVECTOR& from, const _D3DVECTOR& dir)
    {
        const _D3DVECTOR end = from + dir;
        const float f[3] = {from.x, from.y, from.z}, e[3] = {end.x, end.y, end.z}, d[3] = {dir.x, dir.y, dir.z};
        for (int k = 0; k < 3; k++) {
            lo_[k] = std::min(f[k], e[k]), hi_[k] = std::max(f[k], e[k]);
            from_[k] = f[k], dir_[k] = d[k], abs_[k] = std::fabs(d[k]);
        }
#if defined(__SSE2__)
        for (int k = 0; k < 3; k++) {
            vlo_[k] = _mm_set1_ps(lo_[k]), vhi_[k] = _mm_set1_ps(hi_[k]);
            vfrom_[k] = _mm_set1_ps(from_[k]), vdir_[k] = _mm_set1_ps(dir_[k]), vabs_[k] = _mm_set1_ps(abs_[k]);
        }
#endif
    }

    // Bit i set when the segment meets brush i of the block (lanes past the leaf's count are garbage).
    unsigned Meets(const LeafBlock& block) const
    {
#if defined(__SSE2__)
        const __m128 sign = _mm_set1_ps(-0.0f);
        __m128 out = _mm_or_ps(_mm_cmplt_ps(vhi_[0], _mm_loadu_ps(block.lo[0])),
                               _mm_cmpgt_ps(vlo_[0], _mm_loadu_ps(block.hi[0])));
        for (int k = 1; k < 3; k++) {
            out = _mm_or_ps(out, _mm_cmplt_ps(vhi_[k], _mm_loadu_ps(block.lo[k])));
            out = _mm_or_ps(out, _mm_cmpgt_ps(vlo_[k], _mm_loadu_ps(block.hi[k])));
        }
        const __m128 dx = _mm_sub_ps(vfrom_[0], _mm_loadu_ps(block.centre[0]));
        const __m128 dy = _mm_sub_ps(vfrom_[1], _mm_loadu_ps(block.centre[1]));
        const __m128 dz = _mm_sub_ps(vfrom_[2], _mm_loadu_ps(block.centre[2]));
        const __m128 rx = _mm_loadu_ps(block.radius[0]), ry = _mm_loadu_ps(block.radius[1]),
                     rz = _mm_loadu_ps(block.radius[2]);
        const __m128 c1 = _mm_sub_ps(_mm_mul_ps(vdir_[1], dz), _mm_mul_ps(vdir_[2], dy));
        const __m128 c2 = _mm_sub_ps(_mm_mul_ps(dx, vdir_[2]), _mm_mul_ps(dz, vdir_[0]));
        const __m128 c3 = _mm_sub_ps(_mm_mul_ps(dy, vdir_[0]), _mm_mul_ps(dx, vdir_[1]));
        const __m128 l1 = _mm_add_ps(_mm_mul_ps(ry, vabs_[2]), _mm_mul_ps(rz, vabs_[1]));
        const __m128 l2 = _mm_add_ps(_mm_mul_ps(rx, vabs_[2]), _mm_mul_ps(rz, vabs_[0]));
        const __m128 l3 = _mm_add_ps(_mm_mul_ps(rx, vabs_[1]), _mm_mul_ps(ry, vabs_[0]));
        out = _mm_or_ps(out, _mm_cmpgt_ps(_mm_andnot_ps(sign, c1), l1));
        out = _mm_or_ps(out, _mm_cmpgt_ps(_mm_andnot_ps(sign, c2), l2));
        out = _mm_or_ps(out, _mm_cmpgt_ps(_mm_andnot_ps(sign, c3), l3));
        return unsigned(~_mm_movemask_ps(out)) & 0xFu;
#else
        unsigned met = 0;
        for (int i = 0; i < 4; i++) {
            bool out = false;
            for (int k = 0; k < 3; k++) out = out || hi_[k] < block.lo[k][i] || lo_[k] > block.hi[k][i];
            if (out) continue;
            const _D3DVECTOR centre(block.centre[0][i], block.centre[1][i], block.centre[2][i]);
            const _D3DVECTOR radius(block.radius[0][i], block.radius[1][i], block.radius[2][i]);
            if (LineMeetsBox({from_[0], from_[1], from_[2]}, {dir_[0], dir_[1], dir_[2]}, centre, radius))
                met |= 1u << i;
        }
        return met;
#endif
    }

private:
    float lo_[3], hi_[3], from_[3], dir_[3], abs_[3];
#if defined(__SSE2__)
    __m128 vlo_[3], vhi_[3], vfrom_[3], vdir_[3], vabs_[3];
#endif
};

#if defined(__SSE2__)
// One segment against four triangles of a brush at a time, with the arithmetic of CrossesFront, the sample
// distance and Inside lane by lane (the scalar code's products and sums in the same order, no FMA), so a
// lane passes exactly when the scalar tests pass for its triangle.
class LightingScene::SegmentTriangles {
public:
    SegmentTriangles(const _D3DVECTOR& b, const _D3DVECTOR& position, const _D3DVECTOR& direction)
        : ax(_mm_set1_ps(position.x)),
          ay(_mm_set1_ps(position.y)),
          az(_mm_set1_ps(position.z)),
          dx(_mm_set1_ps(direction.x)),
          dy(_mm_set1_ps(direction.y)),
          dz(_mm_set1_ps(direction.z)),
          bx(_mm_set1_ps(b.x)),
          by(_mm_set1_ps(b.y)),
          bz(_mm_set1_ps(b.z))
    {
    }

    // The lanes of `lanes` whose triangle the segment crosses from the front, away from the sample; when
    // there are any, their parameters and crossing points are stored lane by lane.
    unsigned Crossed(const TriangleBlock& block, unsigned lanes, float lane_t[4], float lane_x[4], float lane_y[4],
                     float lane_z[4]) const
    {
        const __m128 zero = _mm_setzero_ps(), front_limit = _mm_set1_ps(1e-5f),
                     self = _mm_set1_ps(SELF_SHADOW_DISTANCE2);
        const __m128 nx = _mm_loadu_ps(block.n[0]), ny = _mm_loadu_ps(block.n[1]), nz = _mm_loadu_ps(block.n[2]);
        const __m128 p0x = _mm_loadu_ps(block.p0[0]), p0y = _mm_loadu_ps(block.p0[1]), p0z = _mm_loadu_ps(block.p0[2]);
        const __m128 den = Dot(dx, dy, dz, nx, ny, nz);
        const __m128 t = Dot(_mm_sub_ps(p0x, ax), _mm_sub_ps(p0y, ay), _mm_sub_ps(p0z, az), nx, ny, nz);
        __m128 pass = _mm_and_ps(_mm_cmple_ps(den, front_limit), _mm_cmpneq_ps(den, zero));
        pass = _mm_and_ps(pass, _mm_and_ps(_mm_cmpngt_ps(t, zero), _mm_cmpnlt_ps(t, den)));
        if ((unsigned(_mm_movemask_ps(pass)) & lanes) == 0) return 0;
        const __m128 tq = _mm_div_ps(t, den);
        const __m128 px = _mm_add_ps(ax, _mm_mul_ps(dx, tq)), py = _mm_add_ps(ay, _mm_mul_ps(dy, tq)),
                     pz = _mm_add_ps(az, _mm_mul_ps(dz, tq));
        const __m128 sx = _mm_sub_ps(px, bx), sy = _mm_sub_ps(py, by), sz = _mm_sub_ps(pz, bz);
        pass = _mm_and_ps(pass, _mm_cmpnlt_ps(Dot(sx, sy, sz, sx, sy, sz), self));
        const __m128 p1x = _mm_loadu_ps(block.p1[0]), p1y = _mm_loadu_ps(block.p1[1]), p1z = _mm_loadu_ps(block.p1[2]);
        const __m128 p2x = _mm_loadu_ps(block.p2[0]), p2y = _mm_loadu_ps(block.p2[1]), p2z = _mm_loadu_ps(block.p2[2]);
        const __m128 d1 = Side(_mm_sub_ps(px, p2x), _mm_sub_ps(py, p2y), _mm_sub_ps(pz, p2z), _mm_sub_ps(p0x, p2x),
                               _mm_sub_ps(p0y, p2y), _mm_sub_ps(p0z, p2z), nx, ny, nz);
        const __m128 d2 = Side(_mm_sub_ps(px, p0x), _mm_sub_ps(py, p0y), _mm_sub_ps(pz, p0z), _mm_sub_ps(p1x, p0x),
                               _mm_sub_ps(p1y, p0y), _mm_sub_ps(p1z, p0z), nx, ny, nz);
        const __m128 d3 = Side(_mm_sub_ps(px, p1x), _mm_sub_ps(py, p1y), _mm_sub_ps(pz, p1z), _mm_sub_ps(p2x, p1x),
                               _mm_sub_ps(p2y, p1y), _mm_sub_ps(p2z, p1z), nx, ny, nz);
        const __m128 below =
            _mm_and_ps(_mm_and_ps(_mm_cmple_ps(d1, zero), _mm_cmple_ps(d2, zero)), _mm_cmple_ps(d3, zero));
        const __m128 above =
            _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(d1, zero), _mm_cmpge_ps(d2, zero)), _mm_cmpge_ps(d3, zero));
        const unsigned crossed = unsigned(_mm_movemask_ps(_mm_and_ps(pass, _mm_or_ps(below, above)))) & lanes;
        if (crossed == 0) return 0;
        _mm_storeu_ps(lane_t, tq), _mm_storeu_ps(lane_x, px), _mm_storeu_ps(lane_y, py), _mm_storeu_ps(lane_z, pz);
        return crossed;
    }

private:
    static __m128 Dot(__m128 x0, __m128 y0, __m128 z0, __m128 x1, __m128 y1, __m128 z1)
    {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x0, x1), _mm_mul_ps(y0, y1)), _mm_mul_ps(z0, z1));
    }
    // (u x v) . n of the vectors u = pt - p, v = q - p.
    static __m128 Side(__m128 ux, __m128 uy, __m128 uz, __m128 vx, __m128 vy, __m128 vz, __m128 nx, __m128 ny,
                       __m128 nz)
    {
        const __m128 cx = _mm_sub_ps(_mm_mul_ps(uy, vz), _mm_mul_ps(uz, vy));
        const __m128 cy = _mm_sub_ps(_mm_mul_ps(uz, vx), _mm_mul_ps(ux, vz));
        const __m128 cz = _mm_sub_ps(_mm_mul_ps(ux, vy), _mm_mul_ps(uy, vx));
        return Dot(cx, cy, cz, nx, ny, nz);
    }
    const __m128 ax, ay, az, dx, dy, dz, bx, by, bz;
};
#endif

void LightingScene::PrepareTree()
{
    walk_nodes.assign(tree.size(), WalkNode{});
    leaf_blocks.clear();
    size_t terminal = 0;
    // Levels of nodes below the root of each entry; a child is always numbered after its node.
    std::vector<uint32_t> depth(tree.size(), 0);
    uint32_t deepest = 0;
    for (size_t i = 0; i < tree.size(); i++) {
        const ShadowLeaf& l = tree[i];
        WalkNode& w = walk_nodes[i];
        w.hx = l.half.x, w.hy = l.half.y, w.hz = l.half.z;
        w.node = l.type == 0;
        w.terminal = l.type == 2;
        if (w.node) deepest = std::max(deepest, depth[i]);
        for (int side = 0; side < 8; side++) {
            const int child = l.child[OctalOctant(side & 1, side & 2, side & 4)];
            const bool usable = w.node && child > int(i) && child < int(tree.size()) && tree[size_t(child)].type != 1;
            w.child[side] = usable ? child : -1;
            if (usable) depth[size_t(child)] = std::max(depth[size_t(child)], depth[i] + 1);
        }
        w.first = uint32_t(leaf_blocks.size());
        if (!w.terminal) continue;
        terminal++;
        for (const int32_t index : l.brushes) {
            if (index < 0 || index >= int(brushes.size()) || !brushes[size_t(index)].casts) continue;
            const uint32_t lane = w.count++ % 4;
            if (lane == 0) leaf_blocks.push_back(LeafBlock{});
            leaf_blocks.back().Put(lane, brushes[size_t(index)], index);
        }
    }
    walk_never_cut = terminal <= size_t(MAX_TREE_LEAVES);
    triangle_blocks.clear();
    brush_triangle_blocks.assign(brushes.size(), BrushTriangleBlocks{});
    laid_out_triangles = triangles.size();
    for (size_t i = 0; i < brushes.size(); i++) {
        const ShadowBrush& b = brushes[i];
        BrushTriangleBlocks& laid = brush_triangle_blocks[i];
        laid = {uint32_t(triangle_blocks.size()), b.first, b.count};
        if (b.first > triangles.size() || b.count > triangles.size() - b.first) {
            laid.count = 0, laid.first = ~0u;  // never matches: such a brush is tested as it stands
            continue;
        }
        for (uint32_t k = 0; k < b.count; k++) {
            if (k % 4 == 0) triangle_blocks.push_back(TriangleBlock{});
            TriangleBlock& block = triangle_blocks.back();
            const ShadowTriangle& tri = triangles[b.first + k];
            const _D3DVECTOR* from[4] = {&tri.p0, &tri.p1, &tri.p2, &tri.n};
            float(*to[4])[4] = {block.p0, block.p1, block.p2, block.n};
            for (int f = 0; f < 4; f++) {
                to[f][0][k % 4] = from[f]->x;
                to[f][1][k % 4] = from[f]->y;
                to[f][2][k % 4] = from[f]->z;
            }
            block.material[k % 4] = tri.material;
        }
    }
    // A split takes one piece off the stack and puts up to four on it; what waits below are at most three
    // siblings for each node above.
    walk_stack_size = 3 * size_t(deepest) + 4;
    BuildBrushHierarchy();
    BuildTriangleHierarchies();
    PrepareSureRegions();
}

void LightingScene::PrepareSureRegions()
{
    sure_regions.clear();
    plane_reach = 0.0f;
    if (tree.empty() || walk_nodes.size() != tree.size()) return;
    struct Region {
        float lo[3], hi[3];
        bool set;
    };
    std::vector<Region> region(tree.size(), Region{{0, 0, 0}, {0, 0, 0}, false});
    const ShadowLeaf& root = tree[0];
    region[0] = {{root.min.x, root.min.y, root.min.z}, {root.max.x, root.max.y, root.max.z}, true};
    float reach = 0.0f;
    for (const float v : {root.min.x, root.min.y, root.min.z, root.max.x, root.max.y, root.max.z})
        reach = std::max(reach, std::fabs(v));
    for (size_t i = 0; i < tree.size(); i++) {
        const WalkNode& w = walk_nodes[i];
        if (!w.node) continue;
        const float c[3] = {w.hx, w.hy, w.hz};
        for (const float v : c) reach = std::max(reach, std::fabs(v));
        if (!region[i].set) continue;
        // A point at or above the centre goes to the high side; a child reached twice keeps its first region
        // (a point inside either still descends to it along the way it was found by).
        for (unsigned side = 0; side < 8; side++) {
            const int32_t child = w.child[side];
            if (child <= int32_t(i) || region[size_t(child)].set) continue;
            Region r = region[i];
            for (int k = 0; k < 3; k++) {
                if (side >> k & 1u)
                    r.lo[k] = std::max(r.lo[k], c[k]);
                else
                    r.hi[k] = std::min(r.hi[k], c[k]);
            }
            region[size_t(child)] = r;
        }
    }
    if (!std::isfinite(reach)) return;
    plane_reach = reach;
    // Per brush the terminal leaves listing it, the largest regions first (by volume, then leaf order).
    std::vector<std::vector<std::pair<double, uint32_t>>> listing(brushes.size());
    for (size_t i = 0; i < tree.size(); i++) {
        const WalkNode& w = walk_nodes[i];
        if (!w.terminal || !region[i].set) continue;
        const Region& r = region[i];
        double volume = 1.0;
        for (int k = 0; k < 3; k++) volume *= std::max(0.0, double(r.hi[k]) - double(r.lo[k]));
        for (uint32_t n = 0; n < w.count; n++) {
            const int32_t index = leaf_blocks[w.first + n / 4].index[n % 4];
            listing[size_t(index)].push_back({-volume, uint32_t(i)});
        }
    }
    SureRegions none;
    for (int k = 0; k < 3; k++)
        for (int lane = 0; lane < 4; lane++) none.lo[k][lane] = INFINITY, none.hi[k][lane] = -INFINITY;
    sure_regions.assign(brushes.size(), none);
    for (size_t b = 0; b < brushes.size(); b++) {
        std::vector<std::pair<double, uint32_t>>& leaves = listing[b];
        std::sort(leaves.begin(), leaves.end());
        leaves.erase(std::unique(leaves.begin(), leaves.end()), leaves.end());
        for (size_t lane = 0; lane < std::min<size_t>(leaves.size(), 4); lane++) {
            const Region& r = region[leaves[lane].second];
            for (int k = 0; k < 3; k++) sure_regions[b].lo[k][lane] = r.lo[k], sure_regions[b].hi[k][lane] = r.hi[k];
        }
    }
}

namespace {

// Levels of nodes of the brushes' hierarchy at most (its traversal keeps a fixed stack): below this many
// levels of surface-area splits a range is halved at its median, which ends any range within a few more.
constexpr int HIERARCHY_SAH_LEVELS = 12;
constexpr int HIERARCHY_LEVELS = 40;
constexpr int HIERARCHY_STACK = 3 * HIERARCHY_LEVELS + 4;
constexpr int HIERARCHY_BINS = 16;
// A brush of more triangles than this has its own hierarchy of triangle blocks.
constexpr uint32_t TRIANGLE_HIERARCHY_MIN = 64;
// The blocks of one brush a segment may meet and still have them taken from the hierarchy (more: all).
constexpr uint32_t MET_BLOCKS_ROOM = 128;

struct HierarchyItem {
    float lo[3], hi[3], c[3];
    int32_t index;
};

struct HierarchyBox {
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    void Add(const float l[3], const float h[3])
    {
        for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], l[k]), hi[k] = std::max(hi[k], h[k]);
    }
    double Area() const
    {
        if (!(lo[0] <= hi[0])) return 0.0;
        const double x = double(hi[0]) - lo[0], y = double(hi[1]) - lo[1], z = double(hi[2]) - lo[2];
        return x * y + y * z + z * x;
    }
};

#if defined(__SSE2__)
// A segment from `a` along `ray` against four boxes at once (`box[0]` low, `box[1]` high corners, lane by
// lane) by the slab test: the lanes whose parameter ranges meet within 0..1.
struct SegmentSlabs {
    __m128 from[3], inv[3];
    int near[3];
    unsigned octant = 0;  // bit k: moving down axis k
    SegmentSlabs(const _D3DVECTOR& a, const _D3DVECTOR& ray)
    {
        const float d[3] = {ray.x, ray.y, ray.z}, s[3] = {a.x, a.y, a.z};
        for (int k = 0; k < 3; k++) {
            const float i = d[k] == 0.0f ? std::copysign(INFINITY, d[k]) : 1.0f / d[k];
            from[k] = _mm_set1_ps(s[k]);
            inv[k] = _mm_set1_ps(i);
            near[k] = std::signbit(i) ? 1 : 0;
            octant |= unsigned(near[k]) << k;
        }
    }
    unsigned Met(const float (&box)[2][3][4]) const
    {
        __m128 t0 = _mm_setzero_ps(), t1 = _mm_set1_ps(1.0f);
        for (int k = 0; k < 3; k++) {
            const __m128 tn = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(box[near[k]][k]), from[k]), inv[k]);
            const __m128 tf = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(box[1 - near[k]][k]), from[k]), inv[k]);
            t0 = _mm_max_ps(tn, t0);  // the second operand where the first is NaN
            t1 = _mm_min_ps(tf, t1);
        }
        return unsigned(_mm_movemask_ps(_mm_cmple_ps(t0, t1)));
    }
};
#endif

// Whether every crossing of the triangle that the segment tests accept lies within a tiny fraction of the
// reach of the triangle itself. Such a crossing point passes the three edge tests, whose roundings (a few
// units in the last place of |point - corner| x |edge| x |n|, at most about 2^-18 of the reach x |edge| x
// |n|) let it lie outside each edge line by at most 2^-18 of the reach / cos(angle of n to the corners'
// plane); with every angle of the triangle at least 2^-5 radians, it then lies within 2 x 32 x 2^-18 / 0.7
// of the reach of the triangle (beyond its sharpest corner at worst), and it lies within a few roundings of
// the segment and of the triangle's plane. Needles, zero-area triangles, normals off their corners' plane
// and coordinates that are not finite do not qualify.
bool CrossingsNearTriangle(const ShadowTriangle& t)
{
    const _D3DVECTOR* v[4] = {&t.p0, &t.p1, &t.p2, &t.n};
    double p[4][3];
    for (int i = 0; i < 4; i++) {
        p[i][0] = v[i]->x, p[i][1] = v[i]->y, p[i][2] = v[i]->z;
        for (int k = 0; k < 3; k++)
            if (!std::isfinite(p[i][k])) return false;
    }
    double e[3][3];  // p1 - p0, p2 - p1, p0 - p2
    for (int k = 0; k < 3; k++) e[0][k] = p[1][k] - p[0][k], e[1][k] = p[2][k] - p[1][k], e[2][k] = p[0][k] - p[2][k];
    const double c[3] = {e[0][1] * e[2][2] - e[0][2] * e[2][1], e[0][2] * e[2][0] - e[0][0] * e[2][2],
                         e[0][0] * e[2][1] - e[0][1] * e[2][0]};
    const double area2 = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    double length[3];
    for (int i = 0; i < 3; i++) length[i] = std::sqrt(e[i][0] * e[i][0] + e[i][1] * e[i][1] + e[i][2] * e[i][2]);
    const double widest = std::max({length[0] * length[1], length[1] * length[2], length[2] * length[0]});
    const double normal = std::sqrt(p[3][0] * p[3][0] + p[3][1] * p[3][1] + p[3][2] * p[3][2]);
    if (!(area2 > 0.0) || !(normal > 0.0) || !(area2 >= 0x1p-5 * widest)) return false;
    return std::fabs(c[0] * p[3][0] + c[1] * p[3][1] + c[2] * p[3][2]) >= 0.7 * area2 * normal;
}

// Splits items [begin, end) (more than one) in two: at the cheapest of the binned planes of the centres by
// the surface-area rule, or, where no plane parts them or the hierarchy is deep, at the median of the centres
// along their widest axis. Returns the first item of the second part. The same items give the same split.
size_t SplitItems(std::vector<HierarchyItem>& items, size_t begin, size_t end, int level)
{
    float cmin[3] = {INFINITY, INFINITY, INFINITY}, cmax[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (size_t i = begin; i < end; i++)
        for (int k = 0; k < 3; k++)
            cmin[k] = std::min(cmin[k], items[i].c[k]), cmax[k] = std::max(cmax[k], items[i].c[k]);
    auto bin_of = [&](const HierarchyItem& item, int k) {
        const double scale = double(HIERARCHY_BINS) / (double(cmax[k]) - double(cmin[k]));
        const int bin = int((double(item.c[k]) - double(cmin[k])) * scale);
        return std::clamp(bin, 0, HIERARCHY_BINS - 1);
    };
    double best = INFINITY;
    int best_axis = -1, best_bin = 0;
    for (int k = 0; k < 3 && level < HIERARCHY_SAH_LEVELS; k++) {
        if (!(cmax[k] > cmin[k])) continue;
        HierarchyBox box[HIERARCHY_BINS];
        size_t count[HIERARCHY_BINS] = {};
        for (size_t i = begin; i < end; i++) {
            const int bin = bin_of(items[i], k);
            box[bin].Add(items[i].lo, items[i].hi);
            count[bin]++;
        }
        double right_area[HIERARCHY_BINS] = {};
        size_t right_count[HIERARCHY_BINS] = {};
        HierarchyBox right;
        size_t n = 0;
        for (int bin = HIERARCHY_BINS - 1; bin > 0; bin--) {
            right.Add(box[bin].lo, box[bin].hi);
            n += count[bin];
            right_area[bin] = right.Area(), right_count[bin] = n;
        }
        HierarchyBox left;
        n = 0;
        for (int bin = 1; bin < HIERARCHY_BINS; bin++) {
            left.Add(box[bin - 1].lo, box[bin - 1].hi);
            n += count[bin - 1];
            if (n == 0 || right_count[bin] == 0) continue;
            const double cost = left.Area() * double(n) + right_area[bin] * double(right_count[bin]);
            if (cost < best) best = cost, best_axis = k, best_bin = bin;
        }
    }
    const auto first = items.begin() + std::ptrdiff_t(begin), last = items.begin() + std::ptrdiff_t(end);
    if (best_axis >= 0) {
        const auto middle = std::stable_partition(
            first, last, [&](const HierarchyItem& item) { return bin_of(item, best_axis) < best_bin; });
        return size_t(middle - items.begin());
    }
    int axis = 0;
    for (int k = 1; k < 3; k++)
        if (cmax[k] - cmin[k] > cmax[axis] - cmin[axis]) axis = k;
    std::sort(first, last, [axis](const HierarchyItem& x, const HierarchyItem& y) {
        return x.c[axis] < y.c[axis] || (x.c[axis] == y.c[axis] && x.index < y.index);
    });
    return begin + (end - begin) / 2;
}

}  // namespace

LightingScene::HierarchyNode LightingScene::HierarchyNode::Empty()
{
    HierarchyNode empty;
    for (int side = 0; side < 2; side++)
        for (int k = 0; k < 3; k++)
            for (int lane = 0; lane < 4; lane++) empty.box[side][k][lane] = side == 0 ? INFINITY : -INFINITY;
    for (int lane = 0; lane < 4; lane++) empty.child[lane] = 0;
    empty.nodes = 0;
    for (uint8_t& o : empty.order) o = 0;
    return empty;
}

void LightingScene::BuildBrushHierarchy()
{
    hierarchy_nodes.clear();
    hierarchy_blocks.clear();
    hierarchy_reach = 0.0f;
    // The brushes a walk can test: those the tree's leaves list (casting ones with an index in range).
    std::vector<char> listed(brushes.size(), 0);
    for (const LeafBlock& block : leaf_blocks)
        for (const int32_t index : block.index)
            if (index >= 0 && size_t(index) < brushes.size()) listed[size_t(index)] = 1;
    // Each brush by the box of both boxes its tests use (the segment's box against lo..hi, the line against
    // pivot +- half).
    std::vector<HierarchyItem> items;
    float reach = 0.0f;
    for (size_t i = 0; i < brushes.size(); i++) {
        if (!listed[i]) continue;
        const ShadowBrush& b = brushes[i];
        const _D3DVECTOR low = b.pivot - b.half, high = b.pivot + b.half;
        HierarchyItem item;
        item.lo[0] = std::min({b.lo.x, low.x, high.x}), item.hi[0] = std::max({b.hi.x, low.x, high.x});
        item.lo[1] = std::min({b.lo.y, low.y, high.y}), item.hi[1] = std::max({b.hi.y, low.y, high.y});
        item.lo[2] = std::min({b.lo.z, low.z, high.z}), item.hi[2] = std::max({b.hi.z, low.z, high.z});
        bool finite = true;
        for (int k = 0; k < 3; k++) {
            finite = finite && std::isfinite(item.lo[k]) && std::isfinite(item.hi[k]);
            item.c[k] = item.lo[k] * 0.5f + item.hi[k] * 0.5f;
            reach = std::max({reach, std::fabs(item.lo[k]), std::fabs(item.hi[k])});
        }
        // A brush whose box is not finite cannot be bounded: no hierarchy then, every segment is walked.
        if (!finite) return;
        item.index = int32_t(i);
        items.push_back(item);
    }
    if (items.empty() || tree.empty()) return;
    for (const _D3DVECTOR& corner : {tree[0].min, tree[0].max})
        reach = std::max({reach, std::fabs(corner.x), std::fabs(corner.y), std::fabs(corner.z)});
    if (!std::isfinite(reach)) return;
    // The boxes grow by far more than the roundings of the brushes' own box tests and of the traversal's
    // slab test for segments within the reach (a few units in the last place of the largest coordinate),
    // so that a segment whose brush tests pass always reaches the brush through the hierarchy.
    const float margin = reach * 0x1p-14f + 0x1p-100f;
    hierarchy_reach = reach;
    const HierarchyNode empty = HierarchyNode::Empty();
    LeafBlock no_brushes{};
    for (int k = 0; k < 3; k++)
        for (int lane = 0; lane < 4; lane++) {
            no_brushes.lo[k][lane] = INFINITY, no_brushes.hi[k][lane] = -INFINITY;
            no_brushes.centre[k][lane] = no_brushes.radius[k][lane] = 0.0f;
        }
    for (int lane = 0; lane < 4; lane++) no_brushes.index[lane] = -1;

    // A node of a range: the range cut into up to four (the largest part cut again while it has more
    // brushes than a block holds), each part a block of brushes or a node of its own.
    struct Range {
        size_t begin, end;
    };
    int deepest = 0;
    auto build = [&](auto&& self, size_t begin, size_t end, int level) -> int32_t {
        deepest = std::max(deepest, level);
        const int32_t at = int32_t(hierarchy_nodes.size());
        hierarchy_nodes.push_back(empty);
        Range parts[4] = {{begin, end}};
        int count = 1;
        while (count < 4) {
            int largest = -1;
            for (int i = 0; i < count; i++)
                if (parts[i].end - parts[i].begin > 4 &&
                    (largest < 0 || parts[i].end - parts[i].begin > parts[largest].end - parts[largest].begin))
                    largest = i;
            if (largest < 0) break;
            const Range whole = parts[largest];
            const size_t middle = SplitItems(items, whole.begin, whole.end, level);
            for (int i = count; i > largest + 1; i--) parts[i] = parts[i - 1];
            parts[largest] = {whole.begin, middle};
            parts[largest + 1] = {middle, whole.end};
            count++;
        }
        for (int lane = 0; lane < count; lane++) {
            const Range part = parts[lane];
            HierarchyBox box;
            for (size_t i = part.begin; i < part.end; i++) box.Add(items[i].lo, items[i].hi);
            int32_t child;
            if (part.end - part.begin <= 4) {
                LeafBlock block = no_brushes;
                for (size_t i = part.begin; i < part.end; i++)
                    block.Put(uint32_t(i - part.begin), brushes[size_t(items[i].index)], items[i].index);
                child = ~int32_t(hierarchy_blocks.size());
                hierarchy_blocks.push_back(block);
            } else {
                child = self(self, part.begin, part.end, level + 1);
            }
            HierarchyNode& node = hierarchy_nodes[size_t(at)];
            for (int k = 0; k < 3; k++)
                node.box[0][k][lane] = box.lo[k] - margin, node.box[1][k][lane] = box.hi[k] + margin;
            node.child[lane] = child;
            if (child >= 0) node.nodes |= 1u << lane;
        }
        // Per sign of the direction on each axis (bit k: moving down axis k), the lanes by how far along such a
        // direction their boxes' centres lie, nearest first (pushed first); ties in lane order.
        HierarchyNode& node = hierarchy_nodes[size_t(at)];
        for (unsigned octant = 0; octant < 8; octant++) {
            double along[4];
            int lanes[4] = {0, 1, 2, 3};
            for (int lane = 0; lane < 4; lane++) {
                along[lane] = 0.0;
                if (lane >= count) continue;
                for (int k = 0; k < 3; k++) {
                    const double centre = 0.5 * (double(node.box[0][k][lane]) + double(node.box[1][k][lane]));
                    along[lane] += octant >> k & 1u ? -centre : centre;
                }
            }
            std::stable_sort(lanes, lanes + 4, [&](int x, int y) { return along[x] < along[y]; });
            unsigned code = 0;
            for (int i = 0; i < 4; i++) code |= unsigned(lanes[i]) << (2 * i);
            node.order[octant] = uint8_t(code);
        }
        return at;
    };
    build(build, 0, items.size(), 0);
    if (deepest >= HIERARCHY_LEVELS) hierarchy_nodes.clear(), hierarchy_blocks.clear();
}

void LightingScene::BuildTriangleHierarchies()
{
    triangle_nodes.clear();
    triangle_reach = 0.0f;
    // Every finite corner and the root's faces: the crossings of a segment within this reach are bounded.
    float reach = 0.0f;
    for (const ShadowTriangle& t : triangles)
        for (const _D3DVECTOR* p : {&t.p0, &t.p1, &t.p2})
            for (const float v : {p->x, p->y, p->z})
                if (std::isfinite(v)) reach = std::max(reach, std::fabs(v));
    if (!tree.empty())
        for (const _D3DVECTOR& corner : {tree[0].min, tree[0].max})
            reach = std::max({reach, std::fabs(corner.x), std::fabs(corner.y), std::fabs(corner.z)});
    if (!(reach > 0.0f) || !std::isfinite(reach)) return;
    triangle_reach = reach;
    // Far more than a crossing can lie from its triangle (CrossingsNearTriangle) with the roundings of the
    // slab test on top, for segments within the reach.
    const float margin = reach * 0x1p-10f;
    const HierarchyNode empty = HierarchyNode::Empty();
    std::vector<HierarchyItem> items;
    std::vector<char> unbounded;
    for (BrushTriangleBlocks& laid : brush_triangle_blocks) {
        laid.root = -1;
        if (laid.count <= TRIANGLE_HIERARCHY_MIN || laid.first == ~0u) continue;
        const uint32_t blocks = (laid.count + 3) / 4;
        items.assign(blocks, HierarchyItem{});
        unbounded.assign(blocks, 0);
        for (uint32_t j = 0; j < blocks; j++) {
            HierarchyBox box;
            bool near = true;
            for (uint32_t k = 4 * j; k < std::min(4 * j + 4, laid.count); k++) {
                const ShadowTriangle& t = triangles[laid.first + k];
                near = near && CrossingsNearTriangle(t);
                for (const _D3DVECTOR* p : {&t.p0, &t.p1, &t.p2}) {
                    const float c[3] = {p->x, p->y, p->z};
                    if (std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2])) box.Add(c, c);
                }
            }
            HierarchyItem& item = items[j];
            if (!(box.lo[0] <= box.hi[0])) box = HierarchyBox{}, box.Add(item.lo, item.lo);  // no finite corner
            for (int k = 0; k < 3; k++)
                item.lo[k] = box.lo[k], item.hi[k] = box.hi[k], item.c[k] = box.lo[k] * 0.5f + box.hi[k] * 0.5f;
            item.index = int32_t(j);
            unbounded[j] = !near;
        }
        // Up to four parts of a range per node (the largest cut again while it has more than one block);
        // a part of one block is that block. Ranges are halved in block order: a tessellation lays its
        // triangles out row by row, so neighbouring blocks lie side by side, and no sorting is needed
        // (sorting by centres cost 3 - 7 ms of a demo-level run on the calling thread).
        const size_t start = triangle_nodes.size();
        int deepest = 0;
        auto build = [&](auto&& self, size_t begin, size_t end, int level) -> int32_t {
            deepest = std::max(deepest, level);
            const int32_t at = int32_t(triangle_nodes.size());
            triangle_nodes.push_back(empty);
            size_t parts[5] = {begin, end};
            int count = 1;
            while (count < 4) {
                int largest = -1;
                for (int i = 0; i < count; i++)
                    if (parts[i + 1] - parts[i] > 1 &&
                        (largest < 0 || parts[i + 1] - parts[i] > parts[largest + 1] - parts[largest]))
                        largest = i;
                if (largest < 0) break;
                const size_t middle = parts[largest] + (parts[largest + 1] - parts[largest]) / 2;
                for (int i = count + 1; i > largest + 1; i--) parts[i] = parts[i - 1];
                parts[largest + 1] = middle;
                count++;
            }
            for (int lane = 0; lane < count; lane++) {
                HierarchyBox box;
                bool open = false;
                for (size_t i = parts[lane]; i < parts[lane + 1]; i++) {
                    box.Add(items[i].lo, items[i].hi);
                    open = open || unbounded[size_t(items[i].index)];
                }
                const int32_t child = parts[lane + 1] - parts[lane] == 1
                                          ? ~items[parts[lane]].index
                                          : self(self, parts[lane], parts[lane + 1], level + 1);
                HierarchyNode& node = triangle_nodes[size_t(at)];
                for (int k = 0; k < 3; k++) {
                    node.box[0][k][lane] = open ? -INFINITY : box.lo[k] - margin;
                    node.box[1][k][lane] = open ? INFINITY : box.hi[k] + margin;
                }
                node.child[lane] = child;
                if (child >= 0) node.nodes |= 1u << lane;
            }
            return at;
        };
        const int32_t root = build(build, 0, items.size(), 0);
        if (deepest >= HIERARCHY_LEVELS)
            triangle_nodes.resize(start);
        else
            laid.root = root;
    }
}

#if defined(__SSE2__)
bool LightingScene::MetTriangleBlocks(const BrushTriangleBlocks& laid, const _D3DVECTOR& a, const _D3DVECTOR& ray,
                                      uint32_t* met, uint32_t room, uint32_t& count) const
{
    if (laid.root < 0 || size_t(laid.root) >= triangle_nodes.size()) return false;
    const _D3DVECTOR e = a + ray;
    for (const float v : {a.x, a.y, a.z, e.x, e.y, e.z})
        if (!(std::fabs(v) <= triangle_reach)) return false;
    const SegmentSlabs slabs(a, ray);
    int32_t stack[HIERARCHY_STACK + 1];
    int sp = 0;
    stack[sp++] = laid.root;
    count = 0;
    while (sp > 0) {
        const HierarchyNode& node = triangle_nodes[size_t(stack[--sp])];
        const unsigned lanes = slabs.Met(node.box);
        for (unsigned m = lanes; m != 0; m &= m - 1) {
            const int32_t child = node.child[__builtin_ctz(m)];
            if (child >= 0) {
                stack[sp++] = child;
            } else {
                if (count == room) return false;
                met[count++] = uint32_t(~child);
            }
        }
    }
    return true;
}
#endif

#if defined(__SSE2__)
LightingScene::HierarchyAnswer LightingScene::AskHierarchy(const _D3DVECTOR& b, const _D3DVECTOR& a,
                                                           const _D3DVECTOR& ray, const SegmentBoxes& segment,
                                                           int32_t& blocker) const
{
    const _D3DVECTOR e = a + ray;
    for (const float v : {a.x, a.y, a.z, e.x, e.y, e.z})
        if (!(std::fabs(v) <= hierarchy_reach)) return HierarchyAnswer::WALK;
    const SegmentSlabs slabs(a, ray);
    const unsigned octant = slabs.octant;
    const SegmentTriangles crossings(b, a, ray);
    int32_t stack[HIERARCHY_STACK + 1];
    int sp = 0;
    stack[sp++] = 0;
    bool walk = false;
    while (sp > 0) {
        const HierarchyNode& node = hierarchy_nodes[size_t(stack[--sp])];
        const unsigned met = slabs.Met(node.box);
        if (met == 0) continue;
        // The nodes met, those farthest from the light taken first (pushed last, in the node's order for the
        // direction's signs): most segments are blocked near their sample, and a blocker found first ends the
        // search. No branch on what was met: a lane not met is written over by the next.
        const unsigned nodes = met & node.nodes;
        const unsigned order = node.order[octant];
        for (int i = 0; i < 4; i++) {
            const unsigned lane = order >> (2 * i) & 3u;
            stack[sp] = node.child[lane];
            sp += int(nodes >> lane & 1u);
        }
        // The blocks of brushes met.
        for (unsigned leaves = met & ~node.nodes; leaves != 0; leaves &= leaves - 1) {
            const int32_t child = node.child[__builtin_ctz(leaves)];
            const LeafBlock& block = hierarchy_blocks[size_t(~child)];
            for (unsigned brushes_met = segment.Meets(block); brushes_met != 0; brushes_met &= brushes_met - 1) {
                const int32_t index = block.index[__builtin_ctz(brushes_met)];
                const ShadowBrush& brush = brushes[size_t(index)];
                const BrushTriangleBlocks& laid = brush_triangle_blocks[size_t(index)];
                if (laid.first != brush.first || laid.count != brush.count) return HierarchyAnswer::WALK;
                // Any blocking crossing surely met answers, so the blocks may be taken in any order.
                const TriangleBlock* first = triangle_blocks.data() + laid.block;
                auto blocks = [&](uint32_t j) {
                    const uint32_t k = 4 * j;
                    const TriangleBlock* tri = first + j;
                    const unsigned lanes = brush.count - k >= 4 ? 0xFu : (1u << (brush.count - k)) - 1;
                    float lane_t[4], lane_x[4], lane_y[4], lane_z[4];
                    for (unsigned crossed = crossings.Crossed(*tri, lanes, lane_t, lane_x, lane_y, lane_z);
                         crossed != 0; crossed &= crossed - 1) {
                        const int l = __builtin_ctz(crossed);
                        const int32_t material = tri->material[l];
                        const LightingMaterial& m = Material(material);
                        // A blocking crossing answers when the walk surely reaches it; anything else the walk
                        // must settle (see-through hits and their order are the walk's).
                        if ((material == 0 || !m.transparent || !m.has_texture) &&
                            SurelyMet(index, {lane_x[l], lane_y[l], lane_z[l]}, a, ray))
                            return true;
                        walk = true;
                    }
                    return false;
                };
                uint32_t met_blocks[MET_BLOCKS_ROOM], count = 0;
                if (use_triangle_hierarchy && MetTriangleBlocks(laid, a, ray, met_blocks, MET_BLOCKS_ROOM, count)) {
                    for (uint32_t i = 0; i < count; i++)
                        if (blocks(met_blocks[i])) {
                            blocker = index;
                            return HierarchyAnswer::BLOCKED;
                        }
                    continue;
                }
                for (uint32_t j = 0; 4 * j < brush.count; j++)
                    if (blocks(j)) {
                        blocker = index;
                        return HierarchyAnswer::BLOCKED;
                    }
            }
        }
    }
    return walk ? HierarchyAnswer::WALK : HierarchyAnswer::CLEAR;
}
#endif

// The walk of one segment down the frozen tree (the compact copy made by PrepareTree), as the compiler's walk
// goes (compiler/OctalTreeWalk.h) and with the same arithmetic, so it meets the same leaves in the same order
// with the same pieces of the segment: a node's piece is cut at the centre's planes it crosses inside the
// piece, nearest first, and the walk goes on at once into the nearest child piece. What differs is only how
// it is kept: a node's children are found by the sides of its centre (no octant table), a piece whose child
// is empty is never made, and the farther pieces wait on a stack of a size fixed by the tree's depth.
class ShadowSegmentWalk {
public:
    ShadowSegmentWalk(const std::vector<LightingScene::WalkNode>& nodes, const _D3DVECTOR& root_min,
                      const _D3DVECTOR& root_max, const _D3DVECTOR& start, const _D3DVECTOR& end, OctalWalkPiece* stack)
        : nodes_(nodes.data()), stack_(stack)
    {
        const OctalSegmentAxes axes(root_min, root_max, start, end);
        for (int a = 0; a < 3; a++) {
            from_[a] = axes.from[a], inv_[a] = axes.inv[a], moves_[a] = axes.moves[a];
            up_[a] = inv_[a] > 0.0f;
            up_bits_ |= unsigned(up_[a]) << a;
            moving_bits_ |= unsigned(moves_[a]) << a;
        }
#if defined(__SSE2__)
        vfrom_ = _mm_setr_ps(from_[0], from_[1], from_[2], 0.0f);
        vinv_ = _mm_setr_ps(inv_[0], inv_[1], inv_[2], 0.0f);
#endif
        if (axes.t0 <= axes.t1) stack_[sp_++] = {0, axes.t0, axes.t1};
    }

    // The next leaf (a tree entry that is no node) the segment passes through, or -1 at the end.
    int Next()
    {
        while (sp_ > 0) {
            OctalWalkPiece piece = stack_[--sp_];
            for (;;) {
                const LightingScene::WalkNode& w = nodes_[piece.leaf];
                if (!w.node) return piece.leaf;
                if (!Split(piece, w, piece)) break;
            }
        }
        return -1;
    }

private:
    bool Split(const OctalWalkPiece piece, const LightingScene::WalkNode& w, OctalWalkPiece& first)
    {
        unsigned side = 0, crossed = 0;
        float t[4];
#if defined(__SSE2__)
        // The three axes at once: the same products, compared as below.
        const __m128 c = _mm_load_ps(&w.hx);
        const __m128 vt = _mm_mul_ps(_mm_sub_ps(c, vfrom_), vinv_);
        const unsigned after = unsigned(_mm_movemask_ps(_mm_cmpgt_ps(vt, _mm_set1_ps(piece.t0))));
        const unsigned before_end = unsigned(_mm_movemask_ps(_mm_cmplt_ps(vt, _mm_set1_ps(piece.t1))));
        const unsigned at_or_above = unsigned(_mm_movemask_ps(_mm_cmpnlt_ps(vfrom_, c)));
        side = (((after ^ up_bits_) & moving_bits_) | (at_or_above & ~moving_bits_)) & 7u;
        crossed = after & before_end & moving_bits_;
        _mm_storeu_ps(t, vt);
#else
        const float c[3] = {w.hx, w.hy, w.hz};
        for (int a = 0; a < 3; a++) {
            if (!moves_[a]) {
                side |= unsigned(!(from_[a] < c[a])) << a;
                continue;
            }
            t[a] = (c[a] - from_[a]) * inv_[a];
            const bool after = t[a] > piece.t0;
            side |= unsigned(after != up_[a]) << a;
            crossed |= unsigned(after && t[a] < piece.t1) << a;
        }
#endif
        if (crossed == 0) {
            first = {w.child[side], piece.t0, piece.t1};
            return first.leaf >= 0;
        }
        // The planes crossed, nearest first (equal parameters in axis order).
        float cross[3];
        int axis[3], crossings = 0;
        for (int a = 0; a < 3; a++)
            if (crossed >> a & 1u) {
                int at = crossings++;
                while (at > 0 && cross[at - 1] > t[a]) {
                    cross[at] = cross[at - 1], axis[at] = axis[at - 1];
                    at--;
                }
                cross[at] = t[a], axis[at] = a;
            }
        OctalWalkPiece pieces[4];
        int count = 0;
        float from = piece.t0;
        for (int i = 0; i <= crossings; i++) {
            const float to = i < crossings ? cross[i] : piece.t1;
            const int32_t child = w.child[side];
            if (from < to && child >= 0) pieces[count++] = {child, from, to};
            if (i < crossings) side ^= 1u << axis[i];
            from = to;
        }
        for (int i = count - 1; i >= 1; i--) stack_[sp_++] = pieces[i];
        if (count == 0) return false;
        first = pieces[0];
        return true;
    }

    const LightingScene::WalkNode* nodes_;
    OctalWalkPiece* stack_;
    unsigned sp_ = 0;
    float from_[3] = {}, inv_[3] = {};
    bool moves_[3] = {}, up_[3] = {};
    unsigned up_bits_ = 0, moving_bits_ = 0;
#if defined(__SSE2__)
    __m128 vfrom_, vinv_;
#endif
};

// The terminal leaves of one segment in the order the walk meets them, one at a time, so that a shadow
// segment stops walking at its first blocking brush. Nothing when the end lies outside the root cube.
class TreeWalk {
public:
    [[gnu::always_inline]] TreeWalk(const LightingScene& s, const _D3DVECTOR& start, const _D3DVECTOR& end,
                                    ShadowScratch& scratch)
        : s(s),
          start(start),
          end(end),
          scratch(scratch),
          walk(s.walk_nodes, s.tree.empty() ? _D3DVECTOR(0.0f) : s.tree[0].min,
               s.tree.empty() ? _D3DVECTOR(0.0f) : s.tree[0].max, start, end, Stack(s, scratch))
    {
        if (s.tree.empty()) return;
        const ShadowLeaf& root = s.tree[0];
        done = s.walk_nodes.size() != s.tree.size() || end.x < root.min.x || end.y < root.min.y || end.z < root.min.z ||
               end.x > root.max.x || end.y > root.max.y || end.z > root.max.z;
    }

    // The next terminal leaf, or -1 at the end of the walk.
    [[gnu::always_inline]] int Next()
    {
        while (!done) {
            const int leaf = walk.Next();
            if (leaf < 0) break;
            if (!s.walk_nodes[size_t(leaf)].terminal) continue;
            if (listed++ == MAX_TREE_LEAVES) {
                // As many leaves as the compiler's list holds: the leaves beyond are not met.
                char line[192];
                std::snprintf(line, sizeof line,
                              "Endless loop: s.x = %.3f, s.y = %.3f, s.z = %.3f, e.x = %.3f, e.y = %.3f, e.z = %.3f",
                              double(start.x), double(start.y), double(start.z), double(end.x), double(end.y),
                              double(end.z));
                scratch.log.emplace_back(line);
                break;
            }
            return leaf;
        }
        done = true;
        return -1;
    }

private:
    static OctalWalkPiece* Stack(const LightingScene& s, ShadowScratch& scratch)
    {
        // Room for the root's piece also where the tree was never prepared (nothing is walked there).
        const size_t size = std::max<size_t>(s.walk_stack_size, 4);
        if (scratch.walk_stack.size() < size) scratch.walk_stack.resize(size);
        return scratch.walk_stack.data();
    }
    const LightingScene& s;
    const _D3DVECTOR start, end;
    ShadowScratch& scratch;
    ShadowSegmentWalk walk;
    int listed = 0;
    bool done = true;
};

void LightingScene::TraceOctalTree(const _D3DVECTOR& start, const _D3DVECTOR& end, std::vector<int>& leaves) const
{
    ShadowScratch scratch;
    TreeWalk walk(*this, start, end, scratch);
    leaves.clear();
    for (int leaf = walk.Next(); leaf >= 0; leaf = walk.Next()) leaves.push_back(leaf);
}

bool LightingScene::IntersectAt(int index, const _D3DVECTOR& b, const _D3DVECTOR& position, const _D3DVECTOR& direction,
                                SeeThroughHits& hits, _D3DVECTOR& at) const
{
    const ShadowBrush& brush = brushes[size_t(index)];
    if (!brush.casts) return false;
    // The segment's own box must reach the brush's (with a margin for rounding) before the line test.
    const _D3DVECTOR end = position + direction;
    if (std::max(position.x, end.x) < brush.lo.x || std::min(position.x, end.x) > brush.hi.x ||
        std::max(position.y, end.y) < brush.lo.y || std::min(position.y, end.y) > brush.hi.y ||
        std::max(position.z, end.z) < brush.lo.z || std::min(position.z, end.z) > brush.hi.z)
        return false;
    if (!LineMeetsBox(position, direction, brush.pivot, brush.half)) return false;
    return IntersectTriangles(index, b, position, direction, hits, at);
}

bool LightingScene::Crossed(const ShadowTriangle& tri, const _D3DVECTOR& pt, float t, SeeThroughHits& hits) const
{
    const LightingMaterial& m = Material(tri.material);
    if (tri.material == 0 || !m.transparent) return true;
    // A see-through material whose texture could not be read blocks, like a texture without alpha.
    if (!m.has_texture) return true;
    float t1 = 0.0f, t2 = 0.0f;
    SpecialMath::GetBarycentricCoordinates(tri.p0, tri.p1, tri.p2, pt, tri.n, t1, t2);
    const float u = tri.u0 + (tri.u1 - tri.u0) * t2 + (tri.u2 - tri.u0) * t1;
    const float v = tri.v0 + (tri.v1 - tri.v0) * t2 + (tri.v2 - tri.v0) * t1;
    const uint32_t x = TexelIndex(WrapCoordinate(u), m.width), y = TexelIndex(WrapCoordinate(v), m.height);
    const uint32_t argb = m.texels[size_t(y) * m.width + x];
    const uint32_t opacity = 255 - (argb >> 24);
    if (opacity == 0) return true;
    hits.Add(t, (opacity << 24) | (argb & 0x00FFFFFF));
    return hits.overflowed;
}

bool LightingScene::IntersectTriangles(int index, const _D3DVECTOR& b, const _D3DVECTOR& position,
                                       const _D3DVECTOR& direction, SeeThroughHits& hits, _D3DVECTOR& at) const
{
    const ShadowBrush& brush = brushes[size_t(index)];
#if defined(__SSE2__)
    // Four triangles at a time, with the arithmetic of CrossesFront, the sample distance and Inside lane by
    // lane; the triangles that pass all three are taken in order as below.
    const BrushTriangleBlocks* laid =
        size_t(index) < brush_triangle_blocks.size() ? &brush_triangle_blocks[size_t(index)] : nullptr;
    if (laid && laid->first == brush.first && laid->count == brush.count && laid_out_triangles == triangles.size()) {
        const SegmentTriangles segment(b, position, direction);
        const TriangleBlock* first = triangle_blocks.data() + laid->block;
        // Block j: true when one of its triangles blocks.
        auto blocks = [&](uint32_t j) {
            const uint32_t k = 4 * j;
            const TriangleBlock* block = first + j;
            const unsigned lanes = brush.count - k >= 4 ? 0xFu : (1u << (brush.count - k)) - 1;
            float lane_t[4], lane_x[4], lane_y[4], lane_z[4];
            unsigned crossed = segment.Crossed(*block, lanes, lane_t, lane_x, lane_y, lane_z);
            for (; crossed != 0; crossed &= crossed - 1) {
                const int lane = __builtin_ctz(crossed);
                const _D3DVECTOR pt(lane_x[lane], lane_y[lane], lane_z[lane]);
                at = pt;
                // An opaque triangle blocks without its texture coordinates being read.
                const int32_t material = block->material[lane];
                const LightingMaterial& m = Material(material);
                if (material == 0 || !m.transparent || !m.has_texture) return true;
                if (Crossed(triangles[brush.first + k + uint32_t(lane)], pt, lane_t[lane], hits)) return true;
            }
            return false;
        };
        // Only the blocks whose boxes the segment meets can hold a crossing; taken in block order, they give
        // the crossings, the blocking one and the hits in the order of all blocks.
        uint32_t met[MET_BLOCKS_ROOM], count = 0;
        if (use_triangle_hierarchy && MetTriangleBlocks(*laid, position, direction, met, MET_BLOCKS_ROOM, count)) {
            std::sort(met, met + count);
            for (uint32_t i = 0; i < count; i++)
                if (blocks(met[i])) return true;
            return false;
        }
        for (uint32_t j = 0; 4 * j < brush.count; j++)
            if (blocks(j)) return true;
        return false;
    }
#endif
    for (uint32_t k = brush.first; k < brush.first + brush.count; k++) {
        const ShadowTriangle& tri = triangles[k];
        _D3DVECTOR pt;
        float t = 0.0f;
        if (!CrossesFront(position, direction, tri.p0, tri.n, pt, t)) continue;
        if (SquareMagnitude(pt - b) < SELF_SHADOW_DISTANCE2) continue;
        if (!Inside(tri, pt)) continue;
        at = pt;
        if (Crossed(tri, pt, t, hits)) return true;
    }
    return false;
}

bool LightingScene::RayTraceFast(const _D3DVECTOR& b, const _D3DVECTOR& a, const _D3DVECTOR& ray, SeeThroughHits& hits,
                                 ShadowScratch& scratch) const
{
    hits.Clear();
    // A sample at the light has no segment to block.
    if (SquareMagnitude(ray) == 0.0f) return false;
    // A sample outside the root meets no leaf (the walk decides by the sample, not by a + ray).
    if (tree.empty() || walk_nodes.size() != tree.size()) return false;
    const ShadowLeaf& root = tree[0];
    if (b.x < root.min.x || b.y < root.min.y || b.z < root.min.z || b.x > root.max.x || b.y > root.max.y ||
        b.z > root.max.z)
        return false;
    if (scratch.clear_for.size() != brushes.size()) scratch.clear_for.assign(brushes.size(), 0);
    if (++scratch.segment == 0) {
        std::fill(scratch.clear_for.begin(), scratch.clear_for.end(), 0);
        scratch.segment = 1;
    }
    // The brush that blocked the last segment from this light first.
    uint32_t bits[3];
    std::memcpy(bits, &a, sizeof bits);
    const uint32_t key = (bits[0] * 0x9E3779B1u) ^ (bits[1] * 0x85EBCA77u) ^ (bits[2] * 0xC2B2AE3Du);
    ShadowScratch::LastBlocker& slot = scratch.last_blocker[(key >> 26) % ShadowScratch::BLOCKER_SLOTS];
    const int32_t last = slot.brush;
    if (last > 0 && last <= int32_t(brushes.size()) && walk_never_cut && slot.light[0] == bits[0] &&
        slot.light[1] == bits[1] && slot.light[2] == bits[2]) {
        _D3DVECTOR at;
        if (IntersectAt(last - 1, b, a, ray, hits, at) && SurelyMet(last - 1, at, a, ray)) {
            scratch.answered_by_last_blocker++;
            return true;
        }
        hits.Clear();
    }
    const SegmentBoxes segment(a, ray);
#if defined(__SSE2__)
    // The walk can only find crossings of the triangles of the brushes its leaves list: when none is
    // crossed it finds nothing, and a blocking crossing well inside a leaf listing its brush is found
    // there or the walk stops before. Only a walk that is never cut (and so logs nothing) is answered so.
    if (use_brush_hierarchy && walk_never_cut && !hierarchy_nodes.empty() && walk_nodes.size() == tree.size() &&
        laid_out_triangles == triangles.size() && brush_triangle_blocks.size() == brushes.size()) {
        int32_t blocker = -1;
        switch (AskHierarchy(b, a, ray, segment, blocker)) {
            case HierarchyAnswer::CLEAR:
                scratch.answered_clear_by_hierarchy++;
                return false;
            case HierarchyAnswer::BLOCKED:
                scratch.answered_blocked_by_hierarchy++;
                slot = {{bits[0], bits[1], bits[2]}, blocker + 1};
                return true;
            case HierarchyAnswer::WALK:
                break;
        }
    }
#endif
    TreeWalk walk(*this, a, b, scratch);
    for (int leaf = walk.Next(); leaf >= 0; leaf = walk.Next()) {
        const WalkNode& node = walk_nodes[size_t(leaf)];
        const LeafBlock* block = leaf_blocks.data() + node.first;
        for (uint32_t left = node.count; left > 0; left -= std::min(left, 4u), block++) {
            // The brushes of the block the segment meets, in list order.
            for (unsigned met = segment.Meets(*block) & ((1u << std::min(left, 4u)) - 1); met != 0; met &= met - 1) {
                const int32_t index = block->index[__builtin_ctz(met)];
                // Testing a brush again gives the same answer; only its see-through hits are recorded again.
                uint32_t& clear = scratch.clear_for[size_t(index)];
                if (clear == scratch.segment) continue;
                const int before = hits.rt_count;
                _D3DVECTOR at;
                if (IntersectTriangles(index, b, a, ray, hits, at)) {
                    slot = {{bits[0], bits[1], bits[2]}, index + 1};
                    return true;
                }
                if (hits.rt_count == before) clear = scratch.segment;
            }
        }
    }
    return false;
}

bool LightingScene::SurelyMet(int index, const _D3DVECTOR& at, const _D3DVECTOR& a, const _D3DVECTOR& ray) const
{
#if defined(__SSE2__)
    const _D3DVECTOR end = a + ray;
    // (RayTraceFast, the only caller, has seen the tree prepared.)
    if (size_t(index) < sure_regions.size()) {
        const ShadowLeaf& root = tree[0];
        if (end.x >= root.min.x && end.y >= root.min.y && end.z >= root.min.z && end.x <= root.max.x &&
            end.y <= root.max.y && end.z <= root.max.z) {
            // Above WalkSurelyMeets' margin for any plane of the tree on any axis of this segment (its start,
            // its direction and every plane at most this large), with room for the roundings of both.
            const float largest = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}) +
                                  std::max({std::fabs(ray.x), std::fabs(ray.y), std::fabs(ray.z)}) + plane_reach;
            const __m128 margin = _mm_set1_ps((largest * 0x1p-12f + 0x1p-10f) * (1.0f + 0x1p-8f));
            const SureRegions& r = sure_regions[size_t(index)];
            const __m128 p[3] = {_mm_set1_ps(at.x), _mm_set1_ps(at.y), _mm_set1_ps(at.z)};
            __m128 inside = _mm_cmpgt_ps(_mm_sub_ps(p[0], _mm_loadu_ps(r.lo[0])), margin);
            for (int k = 0; k < 3; k++) {
                if (k > 0) inside = _mm_and_ps(inside, _mm_cmpgt_ps(_mm_sub_ps(p[k], _mm_loadu_ps(r.lo[k])), margin));
                inside = _mm_and_ps(inside, _mm_cmpgt_ps(_mm_sub_ps(_mm_loadu_ps(r.hi[k]), p[k]), margin));
            }
            if (_mm_movemask_ps(inside) != 0) return true;
        }
    }
#endif
    return WalkSurelyMeets(index, at, a, ray);
}

bool LightingScene::WalkSurelyMeets(int index, const _D3DVECTOR& at, const _D3DVECTOR& a, const _D3DVECTOR& ray) const
{
    // The walk meets nothing when the sample lies outside the root (as TreeWalk decides it).
    if (tree.empty() || walk_nodes.size() != tree.size()) return false;
    const _D3DVECTOR end = a + ray;
    const ShadowLeaf& root = tree[0];
    if (end.x < root.min.x || end.y < root.min.y || end.z < root.min.z || end.x > root.max.x || end.y > root.max.y ||
        end.z > root.max.z)
        return false;
    // The walk cuts the segment at the root's faces and the nodes' centre planes by parameters of a few
    // roundings each; a point this far from every such plane (thousands of roundings of the numbers
    // involved) lies in the same leaf for the walk as for the point's own coordinates, with a piece of the
    // segment around it.
    const float p[3] = {at.x, at.y, at.z}, s[3] = {a.x, a.y, a.z}, d[3] = {ray.x, ray.y, ray.z};
    auto clear_of = [&](int k, float plane) {
        const float margin = (std::fabs(s[k]) + std::fabs(d[k]) + std::fabs(plane)) * 0x1p-12f + 0x1p-10f;
        return std::fabs(p[k] - plane) > margin;
    };
    const float lo[3] = {root.min.x, root.min.y, root.min.z}, hi[3] = {root.max.x, root.max.y, root.max.z};
    for (int k = 0; k < 3; k++)
        if (!(p[k] > lo[k] && p[k] < hi[k] && clear_of(k, lo[k]) && clear_of(k, hi[k]))) return false;
    int node = 0;
    while (walk_nodes[size_t(node)].node) {
        const WalkNode& w = walk_nodes[size_t(node)];
        const float c[3] = {w.hx, w.hy, w.hz};
        for (int k = 0; k < 3; k++)
            if (!clear_of(k, c[k])) return false;
        const int child = w.child[unsigned(p[0] >= c[0]) | unsigned(p[1] >= c[1]) << 1 | unsigned(p[2] >= c[2]) << 2];
        if (child <= node) return false;  // missing or an empty leaf
        node = child;
    }
    const WalkNode& leaf = walk_nodes[size_t(node)];
    if (!leaf.terminal) return false;
    for (uint32_t i = 0; i < leaf.count; i++)
        if (leaf_blocks[leaf.first + i / 4].index[i % 4] == index) return true;
    return false;
}

void LightingWork::CalculateFilteredColor(float& fr, float& fg, float& fb)
{
    const int count = hits.rt_count;
    if (count <= 0) return;
    // Nearest the light first; equal parameters in the order they were found.
    std::vector<int>& order = hit_order;
    order.resize(size_t(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return hits.rt_param[size_t(x)] < hits.rt_param[size_t(y)]; });
    for (const int i : order) {
        const uint32_t c = hits.rt_color[size_t(i)];
        hits.rt_param[size_t(i)] = -1.0f;
        const float k = float(c >> 24) * INV_255;
        const float r = float((c >> 16) & 0xFF) * INV_255, g = float((c >> 8) & 0xFF) * INV_255,
                    bl = float(c & 0xFF) * INV_255;
        fr = k * fr + (1.0f - k) * r;
        fg = k * fg + (1.0f - k) * g;
        fb = k * fb + (1.0f - k) * bl;
    }
}
