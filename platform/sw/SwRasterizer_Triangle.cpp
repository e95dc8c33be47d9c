// Triangle rasterization of SwRasterizer (rules 5 and 6 of SwDevice.h).
#include "platform/sw/SwRasterizerImpl.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace bh::sw {

namespace {

struct Edge {
    int64_t dx, dy, ax, ay;
    int64_t bias;  // 0 for a top or left edge, -1 otherwise
};

Edge MakeEdge(const SwScreenVertex& a, const SwScreenVertex& b)
{
    int64_t dx = b.sx - a.sx, dy = b.sy - a.sy;
    bool top_left = dy < 0 || (dy == 0 && dx > 0);
    return Edge{dx, dy, a.sx, a.sy, top_left ? 0 : -1};
}

// The bound one edge puts on the pixels of each row, stepped from row to row. For row j the pixels i on the
// inner side satisfy k(j) - dy * 256 i >= 0 with k(j) = dx (256 j - ay) + dy ax + bias, so the bound is a
// floor division of k(j), which grows by 256 dx per row: kept as quotient and remainder, exactly as the
// division would give it.
struct EdgeStepper {
    int64_t dy;
    int64_t k;          // horizontal edges: k itself
    int64_t q, r, den;  // others: floor(k / den) and its remainder, den = |dy| * 256
    int64_t step_q, step_r, step_k;

    EdgeStepper(const Edge& e, int64_t j)
        : dy(e.dy), k(e.dx * (256 * j - e.ay) + e.dy * e.ax + e.bias), den(std::max<int64_t>(1, std::abs(e.dy) * 256))
    {
        step_k = 256 * e.dx;
        q = SwFloorDiv(k, den);
        r = k - q * den;
        step_q = SwFloorDiv(step_k, den);
        step_r = step_k - step_q * den;
    }

    // Narrows [lo, hi] for the current row.
    void Clip(int64_t& lo, int64_t& hi) const
    {
        if (dy > 0) {
            hi = std::min(hi, q);
        } else if (dy < 0) {
            lo = std::max(lo, -q);
        } else if (k < 0) {
            lo = hi + 1;
        }
    }

    void NextRow()
    {
        k += step_k;
        q += step_q;
        r += step_r;
        // The carry without a branch: it follows the edge's slope, which no predictor can guess.
        const int64_t carry = -int64_t(r >= den);
        q -= carry;
        r -= den & carry;
    }
};

struct Setup {
    float x0, y0, dx1, dy1, dx2, dy2, inv;

    SwPlane Make(float a0, float a1, float a2) const
    {
        float d1 = a1 - a0, d2 = a2 - a0;
        return SwPlane{a0, (d1 * dy2 - d2 * dy1) * inv, (d2 * dx1 - d1 * dx2) * inv};
    }
};

}  // namespace

// Asks the caches for the colour and depth memory of the next row while this one is shaded (the next row's
// run lies close to this one's); changes nothing.
void SwRasterizer::Impl::Prefetch(int32_t y, int32_t lo, int32_t hi) const
{
    const uint8_t* colour = color_bits + size_t(y) * size_t(color_pitch);
    for (int32_t x = lo & ~15; x <= hi; x += 16) __builtin_prefetch(colour + size_t(x) * 4, 1);
    if (!depth) return;
    const float* z = depth + size_t(y) * size_t(depth_pitch);
    for (int32_t x = lo & ~15; x <= hi; x += 16) __builtin_prefetch(z + x, 1);
}

void SwRasterizer::Impl::RasterTriangle(const SwScreenVertex& va, const SwScreenVertex& vb, const SwScreenVertex& vc)
{
    const SwScreenVertex* v[3] = {&va, &vb, &vc};
    int64_t area;
    SwRect pixels;
    if (!TriangleBounds(va, vb, vc, area, pixels)) return;
    if (area < 0) std::swap(v[1], v[2]);
    const int64_t x_lo = pixels.left, x_hi = pixels.right, y_lo = pixels.top, y_hi = pixels.bottom;
    const Edge edges[3] = {MakeEdge(*v[0], *v[1]), MakeEdge(*v[1], *v[2]), MakeEdge(*v[2], *v[0])};

    const SwScreenVertex& p0 = *v[0];
    const SwScreenVertex& p1 = *v[1];
    const SwScreenVertex& p2 = *v[2];
    Setup su{p0.x, p0.y, p1.x - p0.x, p1.y - p0.y, p2.x - p0.x, p2.y - p0.y, 0.0f};
    su.inv = 1.0f / (su.dx1 * su.dy2 - su.dx2 * su.dy1);
    SwPlane z_plane = su.Make(p0.z, p1.z, p2.z);
    SwPlane q_plane = su.Make(p0.q, p1.q, p2.q);

    // Colours: the first vertex's under flat shading; a colour equal at all three vertices is constant.
    const float* c0 = va.v;
    const float* c1 = cfg.flat_shade ? va.v : p1.v;
    const float* c2 = cfg.flat_shade ? va.v : p2.v;
    if (cfg.flat_shade)
        c0 = va.v;
    else
        c0 = p0.v;
    int32_t colour_count = cfg.specular ? 8 : 4;
    bool colour_constant = true;
    for (int32_t k = 0; k < colour_count; ++k) colour_constant = colour_constant && c0[k] == c1[k] && c0[k] == c2[k];
    SwPlane colour[8];
    for (int32_t k = 0; k < colour_count; ++k) colour[k] = su.Make(c0[k], c1[k], c2[k]);
    SwColor diffuse{SwChannel(c0[2]), SwChannel(c0[1]), SwChannel(c0[0]), SwChannel(c0[3])};
    SwColor specular{SwChannel(c0[6]), SwChannel(c0[5]), SwChannel(c0[4]), SwChannel(c0[7])};
    if (!cfg.specular) specular = SwColor{0, 0, 0, 0};

    SwPlane tex[3 * SW_STAGE_COUNT];
    for (int32_t k = 0; k < texture_varyings; ++k) {
        int32_t at = SW_VARYING_TEXTURE + k;
        tex[k] = su.Make(p0.v[at], p1.v[at], p2.v[at]);
    }

    SwTriangleSpan span;  // planes beyond the counts in use stay unset: nothing reads them
    span.x0 = su.x0;
    span.y0 = su.y0;
    span.z = z_plane;
    span.q = q_plane;
    for (int32_t k = 0; k < texture_varyings; ++k) span.tex[k] = tex[k];
    span.colour_constant = colour_constant;
    span.colour_count = colour_count;
    for (int32_t k = 0; k < colour_count; ++k) span.colour[k] = colour[k];
    span.diffuse = SwPack(diffuse);
    span.specular = SwPack(specular);
    EdgeStepper steppers[3] = {EdgeStepper(edges[0], y_lo), EdgeStepper(edges[1], y_lo), EdgeStepper(edges[2], y_lo)};
    if (visibility.active) {
        // Depth only; the pixels this triangle is left showing are shaded later (ShadeVisible).
        const uint32_t id = uint32_t(visibility.shown.size());
        visibility.shown.push_back(SwShownTriangle{span, visibility.tag, 0, int32_t(y_lo),
                                                   uint32_t(visibility.rows.size()), uint32_t(y_hi - y_lo + 1)});
        for (int64_t j = y_lo; j <= y_hi; ++j) {
            int64_t lo = x_lo, hi = x_hi;
            for (EdgeStepper& e : steppers) e.Clip(lo, hi), e.NextRow();
            visibility.rows.push_back(SwRowRange{int32_t(lo), int32_t(hi)});
            for (int64_t start = lo; start <= hi; start += SW_SPAN)
                VisibleSpan(visibility.shown[id].span, id, int32_t(j), int32_t(start),
                            int32_t(std::min<int64_t>(hi - start + 1, SW_SPAN)));
        }
        return;
    }
    batch_storage.count = 0;
    for (int64_t j = y_lo; j <= y_hi; ++j) {
        int64_t lo = x_lo, hi = x_hi;
        for (EdgeStepper& e : steppers) e.Clip(lo, hi), e.NextRow();
        if (j < y_hi && lo <= hi) Prefetch(int32_t(j + 1), int32_t(lo), int32_t(hi));
        for (int64_t start = lo; start <= hi; start += SW_SPAN)
            ShadeSpan(span, int32_t(j), int32_t(start), int32_t(std::min<int64_t>(hi - start + 1, SW_SPAN)));
    }
    // Rows of one triangle share batches; the next triangle may cover the same pixels, so finish here.
    ShadeBatch(batch_storage);
}

}  // namespace bh::sw
