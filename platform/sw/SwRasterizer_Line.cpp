// Line rasterization of SwRasterizer (rule 7 of SwDevice.h).
#include "platform/sw/SwRasterizerImpl.h"

#include <algorithm>
#include <cstdlib>

namespace bh::sw {

void SwRasterizer::Impl::RasterLine(const SwScreenVertex& a, const SwScreenVertex& b)
{
    // The same walk the tile binning takes, so a line lands in exactly the tiles it was binned into.
    const SwLineWalk walk(a, b);
    const bool x_major = walk.x_major;
    const SwScreenVertex& p0 = walk.reversed ? b : a;
    const SwScreenVertex& p1 = walk.reversed ? a : b;
    const int64_t m0 = walk.m0, dm = walk.dm, n0 = walk.n0, dn = walk.dn;
    const int64_t c_first = walk.c_first, c_last = walk.c_last;
    int64_t skip = cfg.last_pixel ? INT64_MIN : SwFloorDiv((x_major ? b.sx : b.sy) + 128, 256);
    int64_t clip_lo = x_major ? clip_left : clip_top, clip_hi = (x_major ? clip_right : clip_bottom) - 1;
    int64_t minor_lo = x_major ? clip_top : clip_left, minor_hi = (x_major ? clip_bottom : clip_right) - 1;
    int64_t c_lo = std::max(c_first, clip_lo), c_hi = std::min(c_last, clip_hi);
    if (c_lo > c_hi) return;

    // Minor pixel of major pixel c: floor(N(c) / D), N(c) = n0 dm + (256 c - m0) dn + 128 dm, D = 256 dm,
    // stepped as quotient and remainder.
    int64_t den = 256 * std::max<int64_t>(dm, 1);
    int64_t num = dm == 0 ? n0 + 128 : n0 * dm + (256 * c_lo - m0) * dn + 128 * dm;
    int64_t quot = SwFloorDiv(num, den), rem = num - quot * den;
    int64_t step = dm == 0 ? 0 : 256 * dn;
    int64_t step_q = SwFloorDiv(step, den), step_r = step - step_q * den;

    float inv_dm = dm == 0 ? 0.0f : 1.0f / float(dm);
    float per_pixel = 256.0f * inv_dm;  // change of t per major pixel
    const float* v0 = p0.v;
    const float* v1 = p1.v;
    bool colour_constant = true;
    for (int32_t k = 0; k < SW_VARYING_TEXTURE; ++k) colour_constant = colour_constant && v0[k] == v1[k];
    auto channel = [&](int32_t k) { return uint32_t(SwChannel(v0[k])); };
    uint32_t diffuse = channel(2) | channel(1) << 8 | channel(0) << 16 | channel(3) << 24;
    uint32_t specular = channel(6) | channel(5) << 8 | channel(4) << 16 | channel(7) << 24;
    SwPixelBatch& batch = batch_storage;
    batch.count = 0;
    for (int64_t c = c_lo; c <= c_hi; ++c) {
        int64_t n = quot;
        quot += step_q;
        rem += step_r;
        if (rem >= den) rem -= den, ++quot;
        if (c == skip || n < minor_lo || n > minor_hi) continue;
        float t = std::clamp(float(256 * c - m0) * inv_dm, 0.0f, 1.0f);
        float z = p0.z + t * (p1.z - p0.z);
        int32_t at = AddPixel(batch, int32_t(x_major ? c : n), int32_t(x_major ? n : c), z);
        if (at < 0) continue;
        float q = p0.q + t * (p1.q - p0.q);
        float inv_q = texture_varyings > 0 ? 1.0f / q : 0.0f;
        for (uint32_t s = 0; s < cfg.stage_count; ++s) {
            const SwStageConfig& st = cfg.stages[s];
            if (st.coord < 0) continue;
            for (int32_t k = 0; k < 3; ++k) {
                int32_t f = st.coord + k;
                batch.coord[s][k][at] = (v0[f] + t * (v1[f] - v0[f])) * inv_q;
            }
            if (!st.sampler.uses_mips) continue;
            float dq = (p1.q - p0.q) * per_pixel;
            float du =
                ((v1[st.coord] - v0[st.coord]) * per_pixel - batch.coord[s][0][at] * dq) * inv_q * st.sampler.width0;
            float dv = ((v1[st.coord + 1] - v0[st.coord + 1]) * per_pixel - batch.coord[s][1][at] * dq) * inv_q *
                       st.sampler.height0;
            batch.rho2[s][at] = du * du + dv * dv;
        }
        // A colour equal at both ends comes back exactly from the lerp, so it is taken as it is.
        if (colour_constant) {
            batch.diffuse[at] = diffuse, batch.specular[at] = specular;
        } else {
            auto lerp = [&](int32_t k) { return uint32_t(SwChannel(v0[k] + t * (v1[k] - v0[k]))); };
            batch.diffuse[at] = lerp(2) | lerp(1) << 8 | lerp(0) << 16 | lerp(3) << 24;
            batch.specular[at] = lerp(6) | lerp(5) << 8 | lerp(4) << 16 | lerp(7) << 24;
        }
        if (batch.count == SW_SPAN) ShadeBatch(batch);
    }
    ShadeBatch(batch);
}

}  // namespace bh::sw
