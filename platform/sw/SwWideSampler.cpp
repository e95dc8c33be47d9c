// Four pixels at a time in SSE2 (every x86-64 processor has it). See SwWideSampler.h; each step names the
// scalar function of SwPixelPipeline.h whose arithmetic it repeats lane by lane.
#include "platform/sw/SwWideSampler.h"

#include <algorithm>

#include <emmintrin.h>

namespace bh::sw {

bool SwWideSamplerFits(const SwSampler& s)
{
    if (s.is_cube || s.level_count < 1 || !s.mag_linear || (s.uses_mips && !s.min_linear)) return false;
    bool wrap_u = s.address_u == SW_TADDRESS_WRAP, wrap_v = s.address_v == SW_TADDRESS_WRAP;
    if (!wrap_u && s.address_u != SW_TADDRESS_CLAMP) return false;
    if (!wrap_v && s.address_v != SW_TADDRESS_CLAMP) return false;
    for (int32_t k = 0; k < s.level_count; ++k) {
        const SwTextureLevel& l = s.levels[k];
        if (!l.texels || l.width < 1 || l.height < 1 || l.width > 32767 || l.height > 32767) return false;
        if ((wrap_u && !l.is_pow2_w) || (wrap_v && !l.is_pow2_h)) return false;
    }
    return true;
}

namespace {

// The per-pixel levels of four lanes and the weight of the next level (0: one level is enough).
struct Levels {
    alignas(16) int32_t first[4];
    __m128i weight;
    bool blends;  // some lane has a weight
};

// SwLevelOfDetail and the level choice of SwSample2D.
Levels ChooseLevels(const SwSampler& s, const float* rho2)
{
    Levels out;
    if (!s.uses_mips) {
        std::fill(out.first, out.first + 4, 0);
        out.weight = _mm_setzero_si128();
        out.blends = false;
        return out;
    }
    __m128 r = _mm_loadu_ps(rho2);
    __m128i positive = _mm_castps_si128(_mm_cmpgt_ps(r, _mm_setzero_ps()));  // false for not-a-number
    __m128i bits = _mm_castps_si128(_mm_min_ps(r, _mm_set1_ps(3.0e38f)));
    __m128i log2_256 = _mm_sub_epi32(_mm_srli_epi32(bits, 15), _mm_set1_epi32(127 << 8));
    __m128i lod = _mm_srai_epi32(log2_256, 1);
    lod = _mm_or_si128(_mm_and_si128(positive, lod), _mm_andnot_si128(positive, _mm_set1_epi32(-(1 << 20))));
    lod = _mm_add_epi32(lod, _mm_set1_epi32(s.lod_bias));
    const __m128i last = _mm_set1_epi32(s.level_count - 1);
    __m128i level = s.mip_linear ? _mm_srai_epi32(lod, 8) : _mm_srai_epi32(_mm_add_epi32(lod, _mm_set1_epi32(128)), 8);
    __m128i magnify = _mm_cmplt_epi32(lod, _mm_set1_epi32(1));
    __m128i beyond = _mm_cmpgt_epi32(level, _mm_sub_epi32(last, _mm_set1_epi32(1)));  // level >= last
    level = _mm_or_si128(_mm_and_si128(beyond, last), _mm_andnot_si128(beyond, level));
    level = _mm_andnot_si128(magnify, level);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.first), level);
    __m128i blending =
        s.mip_linear ? _mm_andnot_si128(_mm_or_si128(magnify, beyond), _mm_set1_epi32(-1)) : _mm_setzero_si128();
    out.weight = _mm_and_si128(blending, _mm_and_si128(lod, _mm_set1_epi32(255)));
    out.blends = _mm_movemask_epi8(_mm_cmpeq_epi32(out.weight, _mm_setzero_si128())) != 0xFFFF;
    return out;
}

// Per-pixel 16-bit weights for two pixels of four 16-bit channels each: lanes 0-1 (low) or 2-3 (high).
void SpreadWeights(__m128i w32, __m128i& low, __m128i& high)
{
    __m128i w16 = _mm_packs_epi32(w32, w32);  // w0 w1 w2 w3 w0 w1 w2 w3
    w16 = _mm_unpacklo_epi16(w16, w16);       // w0 w0 w1 w1 w2 w2 w3 w3
    low = _mm_unpacklo_epi32(w16, w16);       // w0 x4, w1 x4
    high = _mm_unpackhi_epi32(w16, w16);      // w2 x4, w3 x4
}

// (a (256 - f) + b f + 128) >> 8 per 16-bit channel, written as (a 256 + (b - a) f + 128) >> 8: the true value
// lies in 0 .. 65408, so 16-bit wrapping arithmetic and a logical shift give it exactly.
inline __m128i Lerp(__m128i a, __m128i b, __m128i f)
{
    __m128i sum = _mm_add_epi16(_mm_slli_epi16(a, 8), _mm_mullo_epi16(_mm_sub_epi16(b, a), f));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
}

// SwTexelCoord on four lanes: not-a-number to -2^23, then inside -2^23 .. 2^23 - 1.
inline __m128 TexelCoord(__m128 t)
{
    const __m128 lo = _mm_set1_ps(-8388608.0f);
    __m128 ok = _mm_cmpge_ps(t, lo);
    t = _mm_or_ps(_mm_and_ps(ok, t), _mm_andnot_ps(ok, lo));
    return _mm_min_ps(t, _mm_set1_ps(8388607.0f));
}

// SwFloorToInt on four lanes.
inline __m128i FloorToInt(__m128 f)
{
    __m128i i = _mm_cvttps_epi32(f);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(f, _mm_cvtepi32_ps(i))));
}

inline __m128i Select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// One axis of SwSampleLinear: texel indices i, i + 1 after addressing and the weight of i + 1.
inline void Axis(__m128 coord, __m128 size_f, __m128i size_m1, bool wrap, __m128i& a, __m128i& b, __m128i& weight)
{
    __m128 t = TexelCoord(_mm_sub_ps(TexelCoord(_mm_mul_ps(coord, size_f)), _mm_set1_ps(0.5f)));
    __m128i i = FloorToInt(t);
    __m128i f = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(t, _mm_cvtepi32_ps(i)), _mm_set1_ps(256.0f)));
    const __m128i max_weight = _mm_set1_epi32(255);
    weight = Select(_mm_cmpgt_epi32(f, max_weight), max_weight, f);
    __m128i next = _mm_add_epi32(i, _mm_set1_epi32(1));
    if (wrap) {
        a = _mm_and_si128(i, size_m1);
        b = _mm_and_si128(next, size_m1);
        return;
    }
    auto clamp = [&](__m128i x) {
        x = _mm_andnot_si128(_mm_srai_epi32(x, 31), x);  // max(x, 0)
        return Select(_mm_cmpgt_epi32(x, size_m1), size_m1, x);
    };
    a = clamp(i);
    b = clamp(next);
}

// SwSampleLinear of four lanes, each at its own level; the result as 16-bit channels, pixels 0-1 and 2-3.
[[gnu::always_inline]] inline void Bilinear(const SwSampler& s, const int32_t* level, const float* u, const float* v,
                                            __m128i& low, __m128i& high)
{
    const SwTextureLevel* l[4];
    __m128 w_f, h_f;
    __m128i w_i, h_i;
    if (level[0] == level[1] && level[0] == level[2] && level[0] == level[3]) {  // most groups
        l[0] = l[1] = l[2] = l[3] = &s.levels[level[0]];
        w_f = _mm_set1_ps(float(l[0]->width)), h_f = _mm_set1_ps(float(l[0]->height));
        w_i = _mm_set1_epi32(l[0]->width), h_i = _mm_set1_epi32(l[0]->height);
    } else {
        for (int k = 0; k < 4; ++k) l[k] = &s.levels[level[k]];
        w_f = _mm_set_ps(float(l[3]->width), float(l[2]->width), float(l[1]->width), float(l[0]->width));
        h_f = _mm_set_ps(float(l[3]->height), float(l[2]->height), float(l[1]->height), float(l[0]->height));
        w_i = _mm_set_epi32(l[3]->width, l[2]->width, l[1]->width, l[0]->width);
        h_i = _mm_set_epi32(l[3]->height, l[2]->height, l[1]->height, l[0]->height);
    }
    const __m128i one = _mm_set1_epi32(1);
    __m128i x0, x1, y0, y1, fu, fv;
    Axis(_mm_loadu_ps(u), w_f, _mm_sub_epi32(w_i, one), s.address_u == SW_TADDRESS_WRAP, x0, x1, fu);
    Axis(_mm_loadu_ps(v), h_f, _mm_sub_epi32(h_i, one), s.address_v == SW_TADDRESS_WRAP, y0, y1, fv);
    // Texel offsets y * width + x: both below 2^15 (SwWideSamplerFits), so one 16-bit multiply-add per lane.
    __m128i row0 = _mm_madd_epi16(y0, w_i), row1 = _mm_madd_epi16(y1, w_i);
    alignas(16) int32_t o00[4], o10[4], o01[4], o11[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(o00), _mm_add_epi32(row0, x0));
    _mm_store_si128(reinterpret_cast<__m128i*>(o10), _mm_add_epi32(row0, x1));
    _mm_store_si128(reinterpret_cast<__m128i*>(o01), _mm_add_epi32(row1, x0));
    _mm_store_si128(reinterpret_cast<__m128i*>(o11), _mm_add_epi32(row1, x1));
    auto gather = [&](const int32_t* o) {
        return _mm_set_epi32(int32_t(l[3]->texels[o[3]]), int32_t(l[2]->texels[o[2]]), int32_t(l[1]->texels[o[1]]),
                             int32_t(l[0]->texels[o[0]]));
    };
    __m128i a = gather(o00), b = gather(o10), c = gather(o01), d = gather(o11);
    const __m128i zero = _mm_setzero_si128();
    __m128i fu_low, fu_high, fv_low, fv_high;
    SpreadWeights(fu, fu_low, fu_high);
    SpreadWeights(fv, fv_low, fv_high);
    __m128i top_low = Lerp(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), fu_low);
    __m128i top_high = Lerp(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), fu_high);
    __m128i bottom_low = Lerp(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero), fu_low);
    __m128i bottom_high = Lerp(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero), fu_high);
    low = Lerp(top_low, bottom_low, fv_low);
    high = Lerp(top_high, bottom_high, fv_high);
}

// SwSample2D of four lanes.
__m128i Sample4(const SwSampler& s, const float* u, const float* v, const float* rho2)
{
    Levels levels = ChooseLevels(s, rho2);
    __m128i low, high;
    Bilinear(s, levels.first, u, v, low, high);
    if (levels.blends) {
        alignas(16) int32_t next[4];
        alignas(16) int32_t weight[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(weight), levels.weight);
        for (int k = 0; k < 4; ++k) next[k] = weight[k] ? levels.first[k] + 1 : levels.first[k];
        __m128i next_low, next_high, w_low, w_high;
        Bilinear(s, next, u, v, next_low, next_high);
        SpreadWeights(levels.weight, w_low, w_high);
        low = Lerp(low, next_low, w_low);
        high = Lerp(high, next_high, w_high);
    }
    return _mm_packus_epi16(low, high);
}

}  // namespace

void SwSampleWideSse2(const SwSampler& s, const float* u, const float* v, const float* rho2, uint32_t* out,
                      int32_t count)
{
    int32_t t = 0;
    for (; t + 4 <= count; t += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + t), Sample4(s, u + t, v + t, s.uses_mips ? rho2 + t : u + t));
    if (t == count) return;
    // The last pixels repeat the last one in the lanes beyond the end.
    alignas(16) float tail_u[4], tail_v[4], tail_rho2[4];
    alignas(16) uint32_t tail_out[4];
    for (int32_t k = 0; k < 4; ++k) {
        int32_t at = std::min(t + k, count - 1);
        tail_u[k] = u[at], tail_v[k] = v[at], tail_rho2[k] = s.uses_mips ? rho2[at] : 0.0f;
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(tail_out), Sample4(s, tail_u, tail_v, tail_rho2));
    std::copy(tail_out, tail_out + (count - t), out + t);
}

}  // namespace bh::sw
