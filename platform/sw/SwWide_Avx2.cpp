// Eight pixels at a time in AVX2: the samplers (the same steps as SwWideSampler.cpp on twice the lanes) and
// the interpolation loops of SwWideLoops.h. This file is compiled for AVX2 whatever the build's baseline, and
// is only entered when the processor has AVX2 (SwBestCodePath): it uses no standard-library templates, whose
// instances could be shared with baseline code.
#include "platform/sw/SwWideLoops.h"
#include "platform/sw/SwWideSampler.h"

#include <cstdint>

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace bh::sw {

namespace {

// Level choice for eight pixels. A lane with a nonzero weight also needs level first + 1, which
// ChooseLevels guarantees to exist.
struct Levels8 {
    __m256i first;   // level of each lane
    __m256i weight;  // weight of the next level, 0: one level is enough
    bool blends;
};

// SwLevelOfDetail and the level choice of SwSample2D.
inline Levels8 ChooseLevels(const SwSampler& s, const float* rho2)
{
    Levels8 out;
    if (!s.uses_mips) {
        out.first = out.weight = _mm256_setzero_si256();
        out.blends = false;
        return out;
    }
    __m256 r = _mm256_loadu_ps(rho2);
    __m256i positive = _mm256_castps_si256(_mm256_cmp_ps(r, _mm256_setzero_ps(), _CMP_GT_OQ));
    // The minimum keeps infinity out of the bit arithmetic below. Not-a-number becomes 3.0e38
    // here, and the `positive` mask then throws that lane's result away.
    __m256i bits = _mm256_castps_si256(_mm256_min_ps(r, _mm256_set1_ps(3.0e38f)));
    // A float's bits shifted right by 15 are its exponent times 256 plus the top 8 mantissa bits,
    // so removing the bias gives about 256 * log2. Halving accounts for rho2 being squared.
    // Example: rho2 = 6 gives 33152 - 32512 = 640, then lod 320, which is level 1 with weight 64.
    __m256i lod = _mm256_srai_epi32(_mm256_sub_epi32(_mm256_srli_epi32(bits, 15), _mm256_set1_epi32(127 << 8)), 1);
    // Lanes without a positive footprint get -4096 levels, low enough that an ordinary bias still
    // leaves them at level 0.
    lod = _mm256_blendv_epi8(_mm256_set1_epi32(-(1 << 20)), lod, positive);
    lod = _mm256_add_epi32(lod, _mm256_set1_epi32(s.lod_bias));
    const __m256i last = _mm256_set1_epi32(s.level_count - 1);
    // Linear mip filtering takes the level below and blends upwards; otherwise adding 128 rounds
    // to the nearest level, a half going up.
    __m256i level =
        s.mip_linear ? _mm256_srai_epi32(lod, 8) : _mm256_srai_epi32(_mm256_add_epi32(lod, _mm256_set1_epi32(128)), 8);
    // A lod of 0 or less means level 0. The shift above can make `level` negative, and clearing
    // these lanes keeps it from being used as an index.
    __m256i magnify = _mm256_cmpgt_epi32(_mm256_set1_epi32(1), lod);
    // True where level >= last. Such lanes are held at the last level and get no weight, so first
    // + 1 stays inside the level array.
    __m256i beyond = _mm256_cmpgt_epi32(level, _mm256_sub_epi32(last, _mm256_set1_epi32(1)));
    level = _mm256_blendv_epi8(level, last, beyond);
    out.first = _mm256_andnot_si256(magnify, level);
    __m256i blending = s.mip_linear ? _mm256_andnot_si256(_mm256_or_si256(magnify, beyond), _mm256_set1_epi32(-1))
                                    : _mm256_setzero_si256();
    out.weight = _mm256_and_si256(blending, _mm256_and_si256(lod, _mm256_set1_epi32(255)));
    out.blends = !_mm256_testz_si256(out.weight, out.weight);
    return out;
}

inline void SpreadWeights(__m256i w32, __m256i& low, __m256i& high)
{
    // Pack and unpack work within each 128-bit half, so `low` serves pixels 0-1 and 4-5 and `high`
    // pixels 2-3 and 6-7, with each weight repeated for four channels. Bilinear's byte unpacking
    // yields the same order.
    __m256i w16 = _mm256_packs_epi32(w32, w32);
    w16 = _mm256_unpacklo_epi16(w16, w16);
    low = _mm256_unpacklo_epi32(w16, w16);
    high = _mm256_unpackhi_epi32(w16, w16);
}

inline __m256i Lerp(__m256i a, __m256i b, __m256i f)
{
    // The product may wrap, but the final sum is right modulo 65536. With a = 200, b = 0, f = 255:
    // 51200 - 51000 + 128 = 328, and 328 >> 8 = 1.
    __m256i sum = _mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), f));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

inline __m256 TexelCoord(__m256 t)
{
    const __m256 lo = _mm256_set1_ps(-8388608.0f);
    // The ordered comparison is false for not-a-number, so that lane takes `lo`. The bounds keep
    // the conversion in FloorToInt within the range of int32.
    t = _mm256_blendv_ps(lo, t, _mm256_cmp_ps(t, lo, _CMP_GE_OQ));
    return _mm256_min_ps(t, _mm256_set1_ps(8388607.0f));
}

inline __m256i FloorToInt(__m256 f)
{
    __m256i i = _mm256_cvttps_epi32(f);
    // Truncation goes towards zero, so negative fractions come out one too high. The comparison
    // mask is -1 in those lanes: -2.25 truncates to -2 and becomes -3.
    return _mm256_add_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(f, _mm256_cvtepi32_ps(i), _CMP_LT_OQ)));
}

inline void Axis(__m256 coord, __m256 size_f, __m256i size_m1, bool wrap, __m256i& a, __m256i& b, __m256i& weight)
{
    // Texel centres lie at half positions, hence the 0.5. With size 4, coord 0 gives t = -0.5, i =
    // -1 and weight 128; wrapping then picks texels 3 and 0, clamping picks 0 and 0.
    __m256 t = TexelCoord(_mm256_sub_ps(TexelCoord(_mm256_mul_ps(coord, size_f)), _mm256_set1_ps(0.5f)));
    __m256i i = FloorToInt(t);
    __m256i f = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(t, _mm256_cvtepi32_ps(i)), _mm256_set1_ps(256.0f)));
    // When t is just below a whole number, t - i can round up to 1.0 and f to 256; the cap keeps
    // the weight within what Lerp accepts.
    weight = _mm256_min_epi32(f, _mm256_set1_epi32(255));
    __m256i next = _mm256_add_epi32(i, _mm256_set1_epi32(1));
    if (wrap) {
        // The mask equals a modulo only for power-of-two sizes, which SwWideSamplerFits requires
        // of wrapped axes. It also works for negative indices.
        a = _mm256_and_si256(i, size_m1);
        b = _mm256_and_si256(next, size_m1);
        return;
    }
    const __m256i zero = _mm256_setzero_si256();
    a = _mm256_min_epi32(_mm256_max_epi32(i, zero), size_m1);
    b = _mm256_min_epi32(_mm256_max_epi32(next, zero), size_m1);
}

// The texels at `offsets` of each lane's level, one masked gather per level present.
inline __m256i Gather(const SwSampler& s, __m256i level, int32_t lo, int32_t hi, __m256i offsets)
{
    if (lo == hi) return _mm256_i32gather_epi32(reinterpret_cast<const int*>(s.levels[lo].texels), offsets, 4);
    __m256i out = _mm256_setzero_si256();
    for (int32_t k = lo; k <= hi; ++k) {
        __m256i mask = _mm256_cmpeq_epi32(level, _mm256_set1_epi32(k));
        // Lanes with a clear mask keep their value in `out` and load nothing, so an offset
        // computed for one level is never applied to the texels of another. A level between lo and
        // hi that no lane uses reads nothing.
        out = _mm256_mask_i32gather_epi32(out, reinterpret_cast<const int*>(s.levels[k].texels), offsets, mask, 4);
    }
    return out;
}

// SwSampleLinear of eight lanes at their levels; 16-bit channels of pixels 0-1, 4-5 (low) and 2-3, 6-7 (high).
inline void Bilinear(const SwSampler& s, const int32_t* sizes, __m256i level, const float* u, const float* v,
                     __m256i& low, __m256i& high)
{
    // The range of levels decides between the cheap path for a shared level and the gathers for
    // mixed ones, here and in Gather.
    alignas(32) int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), level);
    int32_t lo = lanes[0], hi = lanes[0];
    for (int k = 1; k < 8; ++k) lo = lanes[k] < lo ? lanes[k] : lo, hi = lanes[k] > hi ? lanes[k] : hi;
    __m256i w_i, h_i;
    if (lo == hi) {
        w_i = _mm256_set1_epi32(sizes[2 * lo]), h_i = _mm256_set1_epi32(sizes[2 * lo + 1]);
    } else {
        // `sizes` holds width and height in turn, so a level's width is at index 2 * level and its
        // height one further.
        __m256i at = _mm256_add_epi32(level, level);
        w_i = _mm256_i32gather_epi32(sizes, at, 4);
        h_i = _mm256_i32gather_epi32(sizes + 1, at, 4);
    }
    const __m256i one = _mm256_set1_epi32(1);
    __m256i x0, x1, y0, y1, fu, fv;
    Axis(_mm256_loadu_ps(u), _mm256_cvtepi32_ps(w_i), _mm256_sub_epi32(w_i, one), s.address_u == SW_TADDRESS_WRAP, x0,
         x1, fu);
    Axis(_mm256_loadu_ps(v), _mm256_cvtepi32_ps(h_i), _mm256_sub_epi32(h_i, one), s.address_v == SW_TADDRESS_WRAP, y0,
         y1, fv);
    __m256i row0 = _mm256_mullo_epi32(y0, w_i), row1 = _mm256_mullo_epi32(y1, w_i);
    __m256i a = Gather(s, level, lo, hi, _mm256_add_epi32(row0, x0));
    __m256i b = Gather(s, level, lo, hi, _mm256_add_epi32(row0, x1));
    __m256i c = Gather(s, level, lo, hi, _mm256_add_epi32(row1, x0));
    __m256i d = Gather(s, level, lo, hi, _mm256_add_epi32(row1, x1));
    const __m256i zero = _mm256_setzero_si256();
    __m256i fu_low, fu_high, fv_low, fv_high;
    SpreadWeights(fu, fu_low, fu_high);
    SpreadWeights(fv, fv_low, fv_high);
    // Each Lerp rounds to whole channel values, so the order is part of the result: first along u
    // within both rows, then along v between them. Swapping the axes could change the last bit.
    __m256i top_low = Lerp(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), fu_low);
    __m256i top_high = Lerp(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), fu_high);
    __m256i bottom_low = Lerp(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(d, zero), fu_low);
    __m256i bottom_high = Lerp(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(d, zero), fu_high);
    low = Lerp(top_low, bottom_low, fv_low);
    high = Lerp(top_high, bottom_high, fv_high);
}

inline __m256i Sample8(const SwSampler& s, const int32_t* sizes, const float* u, const float* v, const float* rho2)
{
    Levels8 levels = ChooseLevels(s, rho2);
    __m256i low, high;
    Bilinear(s, sizes, levels.first, u, v, low, high);
    if (levels.blends) {
        __m256i blending = _mm256_cmpgt_epi32(levels.weight, _mm256_setzero_si256());
        // The comparison mask is -1 in blending lanes, so subtracting it adds 1. Other lanes
        // sample their own level again, and weight 0 makes Lerp return the first value unchanged.
        __m256i next = _mm256_sub_epi32(levels.first, blending);  // + 1 where the lane blends
        __m256i next_low, next_high, w_low, w_high;
        Bilinear(s, sizes, next, u, v, next_low, next_high);
        SpreadWeights(levels.weight, w_low, w_high);
        low = Lerp(low, next_low, w_low);
        high = Lerp(high, next_high, w_high);
    }
    // Packing within 128-bit halves undoes the split into low and high, so pixels 0 to 7 come out
    // in order.
    return _mm256_packus_epi16(low, high);
}

}  // namespace

void SwSampleWideAvx2(const SwSampler& s, const float* u, const float* v, const float* rho2, uint32_t* out,
                      int32_t count)
{
    // Built once per call because Bilinear gathers from it for mixed levels. Only the first
    // level_count pairs are filled, which suffices since ChooseLevels stays below level_count.
    alignas(32) int32_t sizes[2 * SW_MAX_LEVELS];  // width and height of every level
    for (int32_t k = 0; k < s.level_count; ++k) sizes[2 * k] = s.levels[k].width, sizes[2 * k + 1] = s.levels[k].height;
    int32_t t = 0;
    // Without mips rho2 is not touched: `u + t` merely fills the argument, and ChooseLevels
    // returns before loading it.
    for (; t + 8 <= count; t += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + t),
                            Sample8(s, sizes, u + t, v + t, s.uses_mips ? rho2 + t : u + t));
    if (t == count) return;
    // The last pixels repeat the last one in the lanes beyond the end.
    alignas(32) float tail_u[8], tail_v[8], tail_rho2[8];
    alignas(32) uint32_t tail_out[8];
    for (int32_t k = 0; k < 8; ++k) {
        // With count 11, the tail lanes take pixels 8, 9, 10 and then 10 five more times, so
        // nothing beyond the input arrays is read.
        int32_t at = t + k < count ? t + k : count - 1;
        tail_u[k] = u[at], tail_v[k] = v[at], tail_rho2[k] = s.uses_mips ? rho2[at] : 0.0f;
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(tail_out), Sample8(s, sizes, tail_u, tail_v, tail_rho2));
    for (int32_t k = 0; t + k < count; ++k) out[t + k] = tail_out[k];
}

// ---- Interpolation loops ----
namespace {

// (a0 + ay fy) + ax fx at eight pixels.
inline __m256 Plane8(const SwPlane& pl, const float* fx, const float* fy)
{
    // Float addition is not associative, so this grouping must stay as it is for the results to
    // match the one-pixel loop exactly.
    __m256 row = _mm256_add_ps(_mm256_set1_ps(pl.a0), _mm256_mul_ps(_mm256_set1_ps(pl.ay), _mm256_loadu_ps(fy)));
    return _mm256_add_ps(row, _mm256_mul_ps(_mm256_set1_ps(pl.ax), _mm256_loadu_ps(fx)));
}

// SwChannel: 0 below 0 and for not-a-number, 255 from 255 on, else int(a + 0.5).
inline __m256i Channel8(__m256 a)
{
    // The minimum below turns not-a-number into 255, so this mask is what makes such lanes 0,
    // along with negative ones.
    __m256i inside = _mm256_castps_si256(_mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_GE_OQ));
    __m256 clamped = _mm256_min_ps(a, _mm256_set1_ps(255.0f));
    return _mm256_and_si256(inside, _mm256_cvttps_epi32(_mm256_add_ps(clamped, _mm256_set1_ps(0.5f))));
}

inline __m256i Colour8(const SwPlane* planes, const float* fx, const float* fy)
{
    __m256i r = Channel8(Plane8(planes[0], fx, fy)), g = Channel8(Plane8(planes[1], fx, fy));
    __m256i b = Channel8(Plane8(planes[2], fx, fy)), a = Channel8(Plane8(planes[3], fx, fy));
    // Channel8 keeps each value in 0..255, so the shifted bytes cannot overlap. Example: r = 255,
    // g = 128, b = 0, a = 255 gives 0xFFFF8000.
    return _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                           _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(a, 24)));
}

inline __m256 Derivative(float plane, __m256 coord, __m256 q_step, __m256 iq, __m256 size)
{
    // The quotient rule for coord = plane / q: the step of the numerator minus coord times the
    // step of q, times 1 / q, then scaled by the texture size into texels per pixel.
    return _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(plane), _mm256_mul_ps(coord, q_step)), iq), size);
}

}  // namespace

int32_t SwColoursAvx2(const SwPlane* colour, bool with_specular, const float* fx, const float* fy, int32_t m,
                      uint32_t* diffuse, uint32_t* specular)
{
    int32_t t = 0;
    for (; t + 8 <= m; t += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(diffuse + t), Colour8(colour, fx + t, fy + t));
        // Planes 4 to 7 are read only with specular; otherwise zeros are still written for the
        // pixels done.
        __m256i s = with_specular ? Colour8(colour + 4, fx + t, fy + t) : _mm256_setzero_si256();
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(specular + t), s);
    }
    return t;
}

int32_t SwReciprocalsAvx2(const SwPlane& q, const float* fx, const float* fy, int32_t m, float* inv_q)
{
    int32_t t = 0;
    for (; t + 8 <= m; t += 8)
        _mm256_storeu_ps(inv_q + t, _mm256_div_ps(_mm256_set1_ps(1.0f), Plane8(q, fx + t, fy + t)));
    return t;
}

int32_t SwCoordinatesAvx2(const SwPlane& plane, const float* fx, const float* fy, const float* inv_q, int32_t m,
                          float* out)
{
    // inv_q is an input here, so the reciprocals for these pixels have to be computed first.
    int32_t t = 0;
    for (; t + 8 <= m; t += 8)
        _mm256_storeu_ps(out + t, _mm256_mul_ps(Plane8(plane, fx + t, fy + t), _mm256_loadu_ps(inv_q + t)));
    return t;
}

// max(a, b) of the one-pixel loop is (a < b ? b : a), which is maxps(b, a) also for not-a-number and zeros.
int32_t SwFootprintsAvx2(float width0, float height0, const SwPlane& pu, const SwPlane& pv, const SwPlane& q,
                         const float* us, const float* vs, const float* inv_q, int32_t m, float* rho2)
{
    const __m256 qx = _mm256_set1_ps(q.ax), qy = _mm256_set1_ps(q.ay);
    const __m256 w = _mm256_set1_ps(width0), h = _mm256_set1_ps(height0);
    int32_t t = 0;
    for (; t + 8 <= m; t += 8) {
        __m256 u = _mm256_loadu_ps(us + t), v = _mm256_loadu_ps(vs + t), iq = _mm256_loadu_ps(inv_q + t);
        __m256 du_dx = Derivative(pu.ax, u, qx, iq, w), du_dy = Derivative(pu.ay, u, qy, iq, w);
        __m256 dv_dx = Derivative(pv.ax, v, qx, iq, h), dv_dy = Derivative(pv.ay, v, qy, iq, h);
        // Squared length, in texels, of a one-pixel step in x; `down` is the same for y. No root
        // is taken, since ChooseLevels halves the logarithm: a step of 2 texels gives 4, lod 256,
        // level 1 before any bias.
        __m256 across = _mm256_add_ps(_mm256_mul_ps(du_dx, du_dx), _mm256_mul_ps(dv_dx, dv_dx));
        __m256 down = _mm256_add_ps(_mm256_mul_ps(du_dy, du_dy), _mm256_mul_ps(dv_dy, dv_dy));
        _mm256_storeu_ps(rho2 + t, _mm256_max_ps(down, across));
    }
    return t;
}

}  // namespace bh::sw

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
