// The lighting parts of Brush that curved-surface tessellation needs.
#include "objects/Brush.h"

#include <algorithm>

// Projects the fan's vertices onto the plane of `normal` (the plane's texture axes of an unrotated, unit
// mapping), moves them to the origin and scales them into a tx x ty lightmap with a one-texel border. A
// lightmap size of 0 (none assigned yet) gives coordinate 0.
void Brush::MapLightmapUV4CurveT1(_D3DVECTOR normal, int surface, int tx, int ty)
{
    if (surface < 0 || surface >= curved_surface_count) return;
    const std::vector<_D3DVECTOR>& v = curved_surface_vertices[surface];
    std::vector<UVVector>& uv = curved_surface_lightmap_uv[surface];
    const size_t n = std::min(size_t(std::max(curved_surface_vertex_count[surface], 0)), v.size());
    uv.assign(std::max(uv.size(), n), UVVector{0.0f, 0.0f});
    if (n == 0) return;

    TEX_INFO unit = {};
    unit.scale = {1.0f, 1.0f};
    TEXTURE_SPACE plane;
    ComputeTextureSpace(normal, plane, unit);
    float lo_u = DotProduct(v[0], plane.ts_x), hi_u = lo_u;
    float lo_v = DotProduct(v[0], plane.ts_y), hi_v = lo_v;
    for (size_t k = 1; k < n; k++) {
        const float pu = DotProduct(v[k], plane.ts_x), pv = DotProduct(v[k], plane.ts_y);
        lo_u = std::min(lo_u, pu), hi_u = std::max(hi_u, pu);
        lo_v = std::min(lo_v, pv), hi_v = std::max(hi_v, pv);
    }
    auto fit = [](float p, float lo, float hi, int texels) {
        if (texels == 0) return 0.0f;
        const float border = 1.0f / float(texels);
        const float extent = hi - lo;
        const float t = extent > 0.0f ? (p - lo) / extent : 0.0f;
        return border + t * (1.0f - 2.0f * border);
    };
    for (size_t k = 0; k < n; k++) {
        uv[k] = {fit(DotProduct(v[k], plane.ts_x), lo_u, hi_u, tx), fit(DotProduct(v[k], plane.ts_y), lo_v, hi_v, ty)};
    }
}
