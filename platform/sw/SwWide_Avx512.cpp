// Sixteen pixels at a time in AVX-512 (F and BW): the samplers, the same steps as SwWide_Avx2.cpp on twice the
// lanes, with masks where the eight-lane code blends by vectors. This file is compiled for AVX-512 whatever the
// build's baseline, and is only entered when the processor has it (SwBestCodePath): it uses no standard-library
// templates, whose instances could be shared with baseline code. What is left over after the last sixteen
// pixels goes to the eight-lane sampler, which gives every lane the same bytes.
#include "platform/sw/SwWideSampler.h"

#include <cstdint>

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
// GCC 12's AVX-512 headers start some results from an undefined vector and then warn about it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace bh::sw {

namespace {

struct Levels16 {
    __m512i first;   // level of each lane
    __m512i weight;  // weight of the next level, 0: one level is enough
    bool blends;
};

// SwLevelOfDetail and the level choice of SwSample2D.
inline Levels16 ChooseLevels(const SwSampler& s, const float* rho2)
{
    Levels16 out;
    if (!s.uses_mips) {
        out.first = out.weight = _mm512_setzero_si512();
        out.blends = false;
        return out;
    }
    __m512 r = _mm512_loadu_ps(rho2);
    __mmask16 positive = _mm512_cmp_ps_mask(r, _mm512_setzero_ps(), _CMP_GT_OQ);
    __m512i bits = _mm512_castps_si512(_mm512_min_ps(r, _mm512_set1_ps(3.0e38f)));
    __m512i lod = _mm512_srai_epi32(_mm512_sub_epi32(_mm512_srli_epi32(bits, 15), _mm512_set1_epi32(127 << 8)), 1);
    lod = _mm512_mask_blend_epi32(positive, _mm512_set1_epi32(-(1 << 20)), lod);
    lod = _mm512_add_epi32(lod, _mm512_set1_epi32(s.lod_bias));
    const __m512i last = _mm512_set1_epi32(s.level_count - 1);
    __m512i level =
        s.mip_linear ? _mm512_srai_epi32(lod, 8) : _mm512_srai_epi32(_mm512_add_epi32(lod, _mm512_set1_epi32(128)), 8);
    __mmask16 magnify = _mm512_cmpgt_epi32_mask(_mm512_set1_epi32(1), lod);
    __mmask16 beyond = _mm512_cmpgt_epi32_mask(level, _mm512_sub_epi32(last, _mm512_set1_epi32(1)));
    level = _mm512_mask_blend_epi32(beyond, level, last);
    out.first = _mm512_maskz_mov_epi32(__mmask16(~magnify), level);
    __mmask16 blending = s.mip_linear ? __mmask16(~(magnify | beyond)) : __mmask16(0);
    out.weight = _mm512_maskz_and_epi32(blending, lod, _mm512_set1_epi32(255));
    out.blends = _mm512_test_epi32_mask(out.weight, out.weight) != 0;
    return out;
}

inline void SpreadWeights(__m512i w32, __m512i& low, __m512i& high)
{
    __m512i w16 = _mm512_packs_epi32(w32, w32);
    w16 = _mm512_unpacklo_epi16(w16, w16);
    low = _mm512_unpacklo_epi32(w16, w16);
    high = _mm512_unpackhi_epi32(w16, w16);
}

inline __m512i Lerp(__m512i a, __m512i b, __m512i f)
{
    __m512i sum = _mm512_add_epi16(_mm512_slli_epi16(a, 8), _mm512_mullo_epi16(_mm512_sub_epi16(b, a), f));
    return _mm512_srli_epi16(_mm512_add_epi16(sum, _mm512_set1_epi16(128)), 8);
}

inline __m512 TexelCoord(__m512 t)
{
    const __m512 lo = _mm512_set1_ps(-8388608.0f);
    t = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(t, lo, _CMP_GE_OQ), lo, t);
    return _mm512_min_ps(t, _mm512_set1_ps(8388607.0f));
}

inline __m512i FloorToInt(__m512 f)
{
    __m512i i = _mm512_cvttps_epi32(f);
    __mmask16 below = _mm512_cmp_ps_mask(f, _mm512_cvtepi32_ps(i), _CMP_LT_OQ);
    return _mm512_mask_sub_epi32(i, below, i, _mm512_set1_epi32(1));
}

inline void Axis(__m512 coord, __m512 size_f, __m512i size_m1, bool wrap, __m512i& a, __m512i& b, __m512i& weight)
{
    __m512 t = TexelCoord(_mm512_sub_ps(TexelCoord(_mm512_mul_ps(coord, size_f)), _mm512_set1_ps(0.5f)));
    __m512i i = FloorToInt(t);
    __m512i f = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_sub_ps(t, _mm512_cvtepi32_ps(i)), _mm512_set1_ps(256.0f)));
    weight = _mm512_min_epi32(f, _mm512_set1_epi32(255));
    __m512i next = _mm512_add_epi32(i, _mm512_set1_epi32(1));
    if (wrap) {
        a = _mm512_and_si512(i, size_m1);
        b = _mm512_and_si512(next, size_m1);
        return;
    }
    const __m512i zero = _mm512_setzero_si512();
    a = _mm512_min_epi32(_mm512_max_epi32(i, zero), size_m1);
    b = _mm512_min_epi32(_mm512_max_epi32(next, zero), size_m1);
}

// The texels at `offsets` of each lane's level, one masked gather per level present.
inline __m512i Gather(const SwSampler& s, __m512i level, int32_t lo, int32_t hi, __m512i offsets)
{
    if (lo == hi) return _mm512_i32gather_epi32(offsets, s.levels[lo].texels, 4);
    __m512i out = _mm512_setzero_si512();
    for (int32_t k = lo; k <= hi; ++k) {
        __mmask16 mask = _mm512_cmpeq_epi32_mask(level, _mm512_set1_epi32(k));
        out = _mm512_mask_i32gather_epi32(out, mask, offsets, s.levels[k].texels, 4);
    }
    return out;
}

// SwSampleLinear of sixteen lanes at their levels; 16-bit channels of pixels 4j, 4j + 1 (low) and 4j + 2,
// 4j + 3 (high) in 128-bit lane j.
inline void Bilinear(const SwSampler& s, const int32_t* sizes, __m512i level, const float* u, const float* v,
                     __m512i& low, __m512i& high)
{
    const int32_t lo = _mm512_reduce_min_epi32(level), hi = _mm512_reduce_max_epi32(level);
    __m512i w_i, h_i;
    if (lo == hi) {
        w_i = _mm512_set1_epi32(sizes[2 * lo]), h_i = _mm512_set1_epi32(sizes[2 * lo + 1]);
    } else {
        __m512i at = _mm512_add_epi32(level, level);
        w_i = _mm512_i32gather_epi32(at, sizes, 4);
        h_i = _mm512_i32gather_epi32(at, sizes + 1, 4);
    }
    const __m512i one = _mm512_set1_epi32(1);
    __m512i x0, x1, y0, y1, fu, fv;
    Axis(_mm512_loadu_ps(u), _mm512_cvtepi32_ps(w_i), _mm512_sub_epi32(w_i, one), s.address_u == SW_TADDRESS_WRAP, x0,
         x1, fu);
    Axis(_mm512_loadu_ps(v), _mm512_cvtepi32_ps(h_i), _mm512_sub_epi32(h_i, one), s.address_v == SW_TADDRESS_WRAP, y0,
         y1, fv);
    __m512i row0 = _mm512_mullo_epi32(y0, w_i), row1 = _mm512_mullo_epi32(y1, w_i);
    __m512i a = Gather(s, level, lo, hi, _mm512_add_epi32(row0, x0));
    __m512i b = Gather(s, level, lo, hi, _mm512_add_epi32(row0, x1));
    __m512i c = Gather(s, level, lo, hi, _mm512_add_epi32(row1, x0));
    __m512i d = Gather(s, level, lo, hi, _mm512_add_epi32(row1, x1));
    const __m512i zero = _mm512_setzero_si512();
    __m512i fu_low, fu_high, fv_low, fv_high;
    SpreadWeights(fu, fu_low, fu_high);
    SpreadWeights(fv, fv_low, fv_high);
    __m512i top_low = Lerp(_mm512_unpacklo_epi8(a, zero), _mm512_unpacklo_epi8(b, zero), fu_low);
    __m512i top_high = Lerp(_mm512_unpackhi_epi8(a, zero), _mm512_unpackhi_epi8(b, zero), fu_high);
    __m512i bottom_low = Lerp(_mm512_unpacklo_epi8(c, zero), _mm512_unpacklo_epi8(d, zero), fu_low);
    __m512i bottom_high = Lerp(_mm512_unpackhi_epi8(c, zero), _mm512_unpackhi_epi8(d, zero), fu_high);
    low = Lerp(top_low, bottom_low, fv_low);
    high = Lerp(top_high, bottom_high, fv_high);
}

inline __m512i Sample16(const SwSampler& s, const int32_t* sizes, const float* u, const float* v, const float* rho2)
{
    Levels16 levels = ChooseLevels(s, rho2);
    __m512i low, high;
    Bilinear(s, sizes, levels.first, u, v, low, high);
    if (levels.blends) {
        __mmask16 blending = _mm512_cmpgt_epi32_mask(levels.weight, _mm512_setzero_si512());
        __m512i next = _mm512_mask_add_epi32(levels.first, blending, levels.first, _mm512_set1_epi32(1));
        __m512i next_low, next_high, w_low, w_high;
        Bilinear(s, sizes, next, u, v, next_low, next_high);
        SpreadWeights(levels.weight, w_low, w_high);
        low = Lerp(low, next_low, w_low);
        high = Lerp(high, next_high, w_high);
    }
    return _mm512_packus_epi16(low, high);
}

}  // namespace

void SwSampleWideAvx512(const SwSampler& s, const float* u, const float* v, const float* rho2, uint32_t* out,
                        int32_t count)
{
    alignas(64) int32_t sizes[2 * SW_MAX_LEVELS];  // width and height of every level
    for (int32_t k = 0; k < s.level_count; ++k) sizes[2 * k] = s.levels[k].width, sizes[2 * k + 1] = s.levels[k].height;
    int32_t t = 0;
    for (; t + 16 <= count; t += 16)
        _mm512_storeu_si512(out + t, Sample16(s, sizes, u + t, v + t, s.uses_mips ? rho2 + t : u + t));
    if (t < count) SwSampleWideAvx2(s, u + t, v + t, s.uses_mips ? rho2 + t : rho2, out + t, count - t);
}

}  // namespace bh::sw

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
