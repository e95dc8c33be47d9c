/*
 * Turns texture positions and interpolated colours into a finished 32-bit target pixel. The
 * samplers choose a mip level or cube face, map texel indices through the address modes and filter
 * between texels; SwRunStage combines the sample with the other inputs of one stage, and
 * SwFinishPixel applies the alpha test, the blend and the target's alpha rule. No state is kept
 * between pixels: the functions read the configuration and hand results back by value or through
 * an argument. Channels are 0..255 values held in wider integers, and a step that can leave that
 * range must clamp before SwPack joins them.
 */
#pragma once
// The per-pixel part of the device (rules 10 to 15 of SwDevice.h): texture sampling, texture stages, alpha
// test and blending, as inline functions over a configuration built once per draw. Internal to platform/sw.

#include "platform/sw/SwCodePath.h"
#include "platform/sw/SwTypes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace bh::sw {

class SwSurface;

// Sixteen levels are enough for a halving chain from 32768 down to 1.
constexpr int SW_MAX_LEVELS = 16;

struct SwTextureLevel {
    // Not owned, and tightly packed: a row starts width texels after the one before, with no pitch
    // of its own, so the memory must outlive the draw.
    const uint32_t* texels;
    int32_t width, height;
    // Set these only for true powers of two: SwAddress then masks with size - 1 instead of
    // dividing, which gives wrong indices for any other size.
    bool is_pow2_w, is_pow2_h;
};

struct SwSampler {
    SwTextureLevel levels[SW_MAX_LEVELS];  // from MAXMIPLEVEL on
    int32_t level_count;
    SwTextureLevel faces[6];  // cube maps: level 0 of each face
    bool is_cube;
    bool uses_mips;  // MIPFILTER is not NONE and there is more than one level
    uint32_t address_u, address_v;
    // Same channel layout as a texel, since it takes a texel's place in filtering when an index is
    // addressed as -1.
    uint32_t border;
    bool mag_linear, min_linear, mip_linear;
    // Added to the computed level of detail before a filter is chosen, so 256 moves sampling one
    // whole level down the chain.
    int32_t lod_bias;       // 1/256 steps
    float width0, height0;  // first level's size
    SwCodePath path;        // PLAIN: one pixel at a time; else the wide samplers (SwWideSampler.h)
};

struct SwStageConfig {
    uint32_t color_op, color_arg1, color_arg2;
    uint32_t alpha_op, alpha_arg1, alpha_arg2;
    bool samples;      // reads its texture
    bool has_texture;  // a texture is bound (else the sample is opaque white)
    int32_t coord;     // first varying of its coordinates, -1: none (coordinates 0)
    SwSampler sampler;
};

struct SwPipelineConfig {
    uint32_t stage_count;  // stages before the first COLOROP DISABLE
    SwStageConfig stages[SW_STAGE_COUNT];
    bool specular;
    bool alpha_test;
    // Only the low byte of alpha_ref takes part in the comparison.
    uint32_t alpha_func, alpha_ref;
    bool blend;
    uint32_t src_blend, dst_blend;
    // When false, blending reads the destination as opaque and the stored pixel gets 0xFF in its
    // top byte.
    bool target_has_alpha;
    uint32_t factor;  // TEXTUREFACTOR
    bool z_test, z_write;
    uint32_t z_func;
    bool last_pixel;
    bool flat_shade;
    uint32_t cull;
    SwCodePath path;  // PLAIN: every loop one pixel at a time
};

// ---- Colours as four channels ----
struct SwColor {
    int32_t b, g, r, a;
};

// Blue sits in the lowest byte: 0x80FF4020 gives b 32, g 64, r 255, a 128.
inline SwColor SwUnpack(uint32_t c)
{
    return SwColor{int32_t(c & 0xFF), int32_t((c >> 8) & 0xFF), int32_t((c >> 16) & 0xFF), int32_t(c >> 24)};
}

// Channels must already be 0..255, because nothing is masked here: a blue of 256 would spill into
// green, and a negative channel would set the bits of those above it.
inline uint32_t SwPack(const SwColor& c)
{
    return uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16 | uint32_t(c.a) << 24;
}

// Target pixels live in byte rows whose pitch may carry any padding, so a pixel need not be aligned for
// uint32_t: it is read and written as four bytes (the compiler makes each a single move).
[[gnu::always_inline]] inline uint32_t SwLoadPixel(const uint8_t* p)
{
    uint32_t c;
    std::memcpy(&c, p, 4);
    return c;
}

[[gnu::always_inline]] inline void SwStorePixel(uint8_t* p, uint32_t c)
{
    std::memcpy(p, &c, 4);
}

// ---- Texture sampling (rule 11) ----
// Texel coordinate kept inside +-2^23 (not-a-number reads as the lower bound), so that it converts safely.
inline float SwTexelCoord(float t)
{
    // The negated comparison is what catches not-a-number, for which every ordered comparison is
    // false; written as t < bound it would slip through to the integer conversion.
    if (!(t >= -8388608.0f)) return -8388608.0f;
    return t > 8388607.0f ? 8388607.0f : t;
}

// lerp(lerp(t00, t10, fu), lerp(t01, t11, fu), fv) per channel with lerp(a, b, f) = (a (256 - f) + b f + 128)
// >> 8, in 16-bit lanes (no sum exceeds 255 * 256 + 128); the same bytes as SwLerpLanes on each channel.
[[gnu::always_inline]] inline uint32_t SwBilinear(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fu,
                                                  uint32_t fv)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi16(128);
    // The lower four lanes hold the left texel and the upper four the right one, so a single
    // multiply weights both and adding the register shifted by 8 bytes sums them channel by
    // channel.
    __m128i top = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int32_t(t10), int32_t(t00)), zero);
    __m128i bottom = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int32_t(t11), int32_t(t01)), zero);
    // The weights of a pair add up to 256, so equal texels come out unchanged. With fu = 64,
    // channels 100 and 200 give (100 * 192 + 200 * 64 + 128) >> 8 = 125.
    short u1 = short(fu), u0 = short(256 - fu), v1 = short(fv), v0 = short(256 - fv);
    __m128i wu = _mm_set_epi16(u1, u1, u1, u1, u0, u0, u0, u0);
    top = _mm_mullo_epi16(top, wu);
    bottom = _mm_mullo_epi16(bottom, wu);
    // The shift must be the logical one: sums above 32767 use the lane's top bit, which an
    // arithmetic shift would treat as a sign. Rows are rounded here and the result again below, so
    // one combined rounding would change some bytes.
    __m128i row0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(top, _mm_srli_si128(top, 8)), round), 8);
    __m128i row1 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(bottom, _mm_srli_si128(bottom, 8)), round), 8);
    __m128i rows = _mm_mullo_epi16(_mm_unpacklo_epi64(row0, row1), _mm_set_epi16(v1, v1, v1, v1, v0, v0, v0, v0));
    __m128i out = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rows, _mm_srli_si128(rows, 8)), round), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero)));
}

// lerp(a, b, f) per channel as above.
[[gnu::always_inline]] inline uint32_t SwLerpColor(uint32_t a, uint32_t b, uint32_t f)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i ab = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int32_t(b), int32_t(a)), zero);
    short f1 = short(f), f0 = short(256 - f);
    ab = _mm_mullo_epi16(ab, _mm_set_epi16(f1, f1, f1, f1, f0, f0, f0, f0));
    __m128i out = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(ab, _mm_srli_si128(ab, 8)), _mm_set1_epi16(128)), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero)));
}

// The cast truncates towards zero, so negative fractions need the correction: -0.25 casts to 0 and
// becomes -1. The argument must fit int32_t, which SwTexelCoord ensures for the samplers.
inline int32_t SwFloorToInt(float f)
{
    int32_t i = int32_t(f);
    return f < float(i) ? i - 1 : i;
}

// Index inside 0..size-1, or -1 for a border texel.
inline int32_t SwAddress(int32_t i, int32_t size, bool is_pow2, uint32_t mode)
{
    // As an unsigned number a negative index is huge, so one comparison checks both ends and the
    // common case skips the mode switch.
    if (uint32_t(i) < uint32_t(size)) return i;
    switch (mode) {
        case SW_TADDRESS_MIRROR: {
            // The pattern repeats after the texture and its mirror image. With size 4 the period
            // is 8: index 5 gives 8 - 1 - 5 = 2, and index -1 gives m = 7 and then 0, so edge
            // texels appear twice in a row.
            int32_t period = size * 2;
            int32_t m = is_pow2 ? (i & (period - 1)) : ((i % period) + period) % period;
            return m < size ? m : period - 1 - m;
        }
        case SW_TADDRESS_CLAMP:
            return i < 0 ? 0 : size - 1;
        case SW_TADDRESS_BORDER:
            return -1;
        default:
            // Unknown modes wrap too. The remainder of a negative number is negative or zero in
            // C++, hence the added size and second remainder: -1 with size 3 gives -1 + 3 = 2.
            return is_pow2 ? (i & (size - 1)) : ((i % size) + size) % size;
    }
}

[[gnu::always_inline]] inline uint32_t SwTexel(const SwSampler& s, const SwTextureLevel& level, int32_t i, int32_t j)
{
    int32_t x = SwAddress(i, level.width, level.is_pow2_w, s.address_u);
    int32_t y = SwAddress(j, level.height, level.is_pow2_h, s.address_v);
    // Border addressing on either axis is enough to replace the texel; the test must come before
    // the index is formed from x and y.
    if (x < 0 || y < 0) return s.border;
    return level.texels[size_t(y) * size_t(level.width) + size_t(x)];
}

[[gnu::always_inline]] inline uint32_t SwSamplePoint(const SwSampler& s, const SwTextureLevel& level, float u, float v)
{
    return SwTexel(s, level, SwFloorToInt(SwTexelCoord(u * float(level.width))),
                   SwFloorToInt(SwTexelCoord(v * float(level.height))));
}

// The two neighbouring texel indices i and i + 1 of one axis after addressing; -1 marks a border texel.
[[gnu::always_inline]] inline void SwAddressPair(int32_t i, int32_t size, bool is_pow2, uint32_t mode, int32_t& a,
                                                 int32_t& b)
{
    // The commonest case needs no branch on the index: the mask wraps both neighbours, so index 3
    // of size 4 pairs with 0.
    if (mode == SW_TADDRESS_WRAP && is_pow2) {
        a = i & (size - 1);
        b = (i + 1) & (size - 1);
        return;
    }
    if (i >= 0 && i + 1 < size) {
        a = i, b = i + 1;
        return;
    }
    // At an edge the two indices are addressed separately, so under clamping both may name the
    // same texel and under border addressing just one may be -1.
    a = SwAddress(i, size, is_pow2, mode);
    b = SwAddress(i + 1, size, is_pow2, mode);
}

[[gnu::always_inline]] inline uint32_t SwSampleLinear(const SwSampler& s, const SwTextureLevel& level, float u, float v)
{
    // Texel centres lie at half coordinates, so the shift by 0.5 makes the integer part name the
    // left neighbour: u = 0.5 on width 4 gives 1.5, an even mix of texels 1 and 2. The outer bound
    // keeps the shifted value in range as well.
    float tu = SwTexelCoord(SwTexelCoord(u * float(level.width)) - 0.5f);
    float tv = SwTexelCoord(SwTexelCoord(v * float(level.height)) - 0.5f);
    int32_t i = SwFloorToInt(tu), j = SwFloorToInt(tv);
    // A tiny negative tu floors to -1, and tu + 1 can round to exactly 1.0, giving 256; the
    // minimum keeps the weight within 0..255.
    uint32_t fu = std::min(uint32_t((tu - float(i)) * 256.0f), 255u);
    uint32_t fv = std::min(uint32_t((tv - float(j)) * 256.0f), 255u);
    int32_t x0, x1, y0, y1;
    SwAddressPair(i, level.width, level.is_pow2_w, s.address_u, x0, x1);
    SwAddressPair(j, level.height, level.is_pow2_h, s.address_v, y0, y1);
    uint32_t t00, t10, t01, t11;
    // An index of -1 sets the sign bit of the combined value, so one test sends the border case to
    // the slower path.
    if ((x0 | x1 | y0 | y1) >= 0) {
        const uint32_t* row0 = level.texels + size_t(y0) * size_t(level.width);
        const uint32_t* row1 = level.texels + size_t(y1) * size_t(level.width);
        t00 = row0[x0], t10 = row0[x1], t01 = row1[x0], t11 = row1[x1];
    } else {
        auto at = [&](int32_t x, int32_t y) {
            return (x < 0 || y < 0) ? s.border : level.texels[size_t(y) * size_t(level.width) + size_t(x)];
        };
        t00 = at(x0, y0), t10 = at(x1, y0), t01 = at(x0, y1), t11 = at(x1, y1);
    }
    return SwBilinear(t00, t10, t01, t11, fu, fv);
}

// Level of detail in 1/256 steps from the squared texel footprint (rule 12).
inline int32_t SwLevelOfDetail(float rho2)
{
    // The value is far below zero so that an ordinary bias added later still leaves it on the
    // magnification side.
    if (!(rho2 > 0.0f)) return -(1 << 20);  // no footprint (or not a number): magnify
    if (rho2 > 3.0e38f) rho2 = 3.0e38f;
    // The exponent and top eight mantissa bits of a float read as an approximate log2 in 1/256
    // steps. Halving it undoes the square: 16 gives 1024, then 512, which is level 2. Capping
    // infinity above keeps the exponent that of a finite number.
    int32_t log2_256 = int32_t(std::bit_cast<uint32_t>(rho2) >> 15) - (127 << 8);
    return log2_256 >> 1;
}

[[gnu::always_inline]] inline uint32_t SwSampleLevel(const SwSampler& s, int32_t level, bool linear, float u, float v)
{
    const SwTextureLevel& l = s.levels[level];
    return linear ? SwSampleLinear(s, l, u, v) : SwSamplePoint(s, l, u, v);
}

// `rho2` is only read when the sampler uses mips.
[[gnu::always_inline]] inline uint32_t SwSample2D(const SwSampler& s, float u, float v, float rho2)
{
    if (!s.uses_mips) return SwSampleLevel(s, 0, s.mag_linear, u, v);
    int32_t lod = SwLevelOfDetail(rho2) + s.lod_bias;
    if (lod <= 0) return SwSampleLevel(s, 0, s.mag_linear, u, v);
    int32_t last = s.level_count - 1;
    // Adding half a level rounds to the nearest one: 383 selects level 1 and 384 selects level 2,
    // limited to the last level present.
    if (!s.mip_linear) return SwSampleLevel(s, std::min((lod + 128) >> 8, last), s.min_linear, u, v);
    int32_t level = lod >> 8;
    // The last level has no successor to blend with, so this must return before level + 1 is read.
    if (level >= last) return SwSampleLevel(s, last, s.min_linear, u, v);
    uint32_t s0 = SwSampleLevel(s, level, s.min_linear, u, v);
    uint32_t s1 = SwSampleLevel(s, level + 1, s.min_linear, u, v);
    return SwLerpColor(s0, s1, uint32_t(lod & 255));
}

inline uint32_t SwSampleCube(const SwSampler& s, float x, float y, float z)
{
    float ax = x < 0 ? -x : x, ay = y < 0 ? -y : y, az = z < 0 ? -z : z;
    int face;
    float sc, tc, ma;
    // The axis of largest magnitude picks the face, with ties going to x, then y. Faces are
    // ordered +x, -x, +y, -y, +z, -z.
    if (ax >= ay && ax >= az) {
        face = x >= 0 ? 0 : 1, ma = ax, sc = x >= 0 ? -z : z, tc = -y;
    } else if (ay >= az) {
        face = y >= 0 ? 2 : 3, ma = ay, sc = x, tc = y >= 0 ? z : -z;
    } else {
        face = z >= 0 ? 4 : 5, ma = az, sc = z >= 0 ? x : -x, tc = -y;
    }
    // A zero direction, or a not-a-number major axis, cannot be divided by, so the centre of the
    // first face is used.
    if (!(ma > 0.0f)) return SwSamplePoint(s, s.faces[0], 0.5f, 0.5f);
    // Dividing by the major axis gives -1..1, remapped to 0..1: direction (2, 1, 0) lands on face
    // 0 at (0.5, 0.25). Filtering stays within that face, with the address modes deciding what
    // lies past its edge.
    float fs = (sc / ma + 1.0f) * 0.5f, ft = (tc / ma + 1.0f) * 0.5f;
    const SwTextureLevel& l = s.faces[face];
    return s.mag_linear ? SwSampleLinear(s, l, fs, ft) : SwSamplePoint(s, l, fs, ft);
}

// ---- Texture stages (rule 13) ----
inline int32_t SwMul255(int32_t x)
{
    return (x + 127) / 255;
}

inline int32_t SwClamp255(int32_t x)
{
    return x < 0 ? 0 : (x > 255 ? 255 : x);
}

// One channel of an operation; `s` is the blend alpha of the BLEND...ALPHA operations, `a_alpha` the first
// argument's alpha.
inline int32_t SwOpChannel(uint32_t op, int32_t a, int32_t b, int32_t s, int32_t a_alpha)
{
    switch (op) {
        case SW_TOP_SELECTARG1:
            return a;
        case SW_TOP_SELECTARG2:
            return b;
        case SW_TOP_MODULATE:
        case SW_TOP_PREMODULATE:
            return SwMul255(a * b);
        case SW_TOP_MODULATE2X:
            // Scaling before the division keeps the precision: 200 and 100 give 40000 / 255,
            // rounded to 157, where doubling the rounded product would give 156.
            return std::min(255, SwMul255(2 * a * b));
        case SW_TOP_MODULATE4X:
            return std::min(255, SwMul255(4 * a * b));
        case SW_TOP_ADD:
            return std::min(255, a + b);
        case SW_TOP_ADDSIGNED:
            return SwClamp255(a + b - 128);
        case SW_TOP_ADDSIGNED2X:
            return SwClamp255(2 * (a + b - 128));
        case SW_TOP_SUBTRACT:
            return std::max(0, a - b);
        case SW_TOP_ADDSMOOTH:
            // No clamp is needed, as the product term keeps the sum at 255 or below: 200 and 100
            // give 300 - 78 = 222.
            return a + b - SwMul255(a * b);
        case SW_TOP_BLENDDIFFUSEALPHA:
        case SW_TOP_BLENDTEXTUREALPHA:
        case SW_TOP_BLENDFACTORALPHA:
        case SW_TOP_BLENDCURRENTALPHA:
            return SwMul255(a * s + b * (255 - s));
        case SW_TOP_BLENDTEXTUREALPHAPM:
            return std::min(255, a + SwMul255(b * (255 - s)));
        case SW_TOP_MODULATEALPHA_ADDCOLOR:
            return std::min(255, a + SwMul255(a_alpha * b));
        case SW_TOP_MODULATECOLOR_ADDALPHA:
            return std::min(255, SwMul255(a * b) + a_alpha);
        case SW_TOP_MODULATEINVALPHA_ADDCOLOR:
            return std::min(255, SwMul255(b * (255 - a_alpha)) + a);
        case SW_TOP_MODULATEINVCOLOR_ADDALPHA:
            return std::min(255, SwMul255((255 - a) * b) + a_alpha);
        default:
            return a;
    }
}

struct SwStageInputs {
    SwColor diffuse, specular, current, texture;
    uint32_t factor;
};

inline SwColor SwArgument(uint32_t arg, const SwStageInputs& in)
{
    SwColor c;
    switch (arg & SW_TA_SELECTMASK) {
        case SW_TA_DIFFUSE:
            c = in.diffuse;
            break;
        case SW_TA_CURRENT:
            c = in.current;
            break;
        case SW_TA_TEXTURE:
            c = in.texture;
            break;
        case SW_TA_TFACTOR:
            c = SwUnpack(in.factor);
            break;
        case SW_TA_SPECULAR:
            c = in.specular;
            break;
        default:
            c = in.current;
            break;
    }
    // Complement comes before replication, so with both flags an alpha of 64 becomes 191 in all
    // four channels.
    if (arg & SW_TA_COMPLEMENT) c = SwColor{255 - c.b, 255 - c.g, 255 - c.r, 255 - c.a};
    if (arg & SW_TA_ALPHAREPLICATE) c = SwColor{c.a, c.a, c.a, c.a};
    return c;
}

inline int32_t SwBlendAlpha(uint32_t op, const SwStageInputs& in)
{
    switch (op) {
        case SW_TOP_BLENDDIFFUSEALPHA:
            return in.diffuse.a;
        case SW_TOP_BLENDTEXTUREALPHA:
        case SW_TOP_BLENDTEXTUREALPHAPM:
            return in.texture.a;
        case SW_TOP_BLENDFACTORALPHA:
            return int32_t(in.factor >> 24);
        case SW_TOP_BLENDCURRENTALPHA:
            return in.current.a;
        default:
            return 0;
    }
}

// Operations for which a stage keeps its incoming value. The range tests depend on the numeric
// order of the SW_TOP values, so a new operation must be placed with that in mind.
inline bool SwIsPassThrough(uint32_t op)
{
    return op == SW_TOP_BUMPENVMAP || op == SW_TOP_BUMPENVMAPLUMINANCE || op < SW_TOP_SELECTARG1 ||
           op > SW_TOP_DOTPRODUCT3;
}

inline SwColor SwRunStage(const SwStageConfig& st, const SwStageInputs& in)
{
    // Channels that no operation writes keep the incoming current colour. Both halves below read
    // their arguments from `in`, so the alpha operation does not see this stage's new colour.
    SwColor out = in.current;
    if (!SwIsPassThrough(st.color_op)) {
        SwColor a = SwArgument(st.color_arg1, in), b = SwArgument(st.color_arg2, in);
        if (st.color_op == SW_TOP_DOTPRODUCT3) {
            // Each channel is expanded from 0..255 to -255..255 before multiplying. Two equal
            // inputs of r 255, g 128, b 128 sum to 65027, which divides to 255; negative sums
            // clamp to 0.
            int32_t dot = (2 * a.r - 255) * (2 * b.r - 255) + (2 * a.g - 255) * (2 * b.g - 255) +
                          (2 * a.b - 255) * (2 * b.b - 255);
            int32_t v = SwClamp255(dot / 255);
            out = SwColor{v, v, v, v};
        } else {
            int32_t s = SwBlendAlpha(st.color_op, in);
            out.r = SwOpChannel(st.color_op, a.r, b.r, s, a.a);
            out.g = SwOpChannel(st.color_op, a.g, b.g, s, a.a);
            out.b = SwOpChannel(st.color_op, a.b, b.b, s, a.a);
        }
    }
    uint32_t aop = st.alpha_op;
    if (aop != SW_TOP_DISABLE && !SwIsPassThrough(aop)) {
        SwColor a = SwArgument(st.alpha_arg1, in), b = SwArgument(st.alpha_arg2, in);
        // These operations mix colour with alpha and have no meaning for alpha alone, so the first
        // argument's alpha is taken. The test relies on their values being consecutive.
        if (aop >= SW_TOP_MODULATEALPHA_ADDCOLOR && aop <= SW_TOP_MODULATEINVCOLOR_ADDALPHA) {
            out.a = a.a;
        } else if (aop == SW_TOP_DOTPRODUCT3) {
            int32_t dot = (2 * a.r - 255) * (2 * b.r - 255) + (2 * a.g - 255) * (2 * b.g - 255) +
                          (2 * a.b - 255) * (2 * b.b - 255);
            out.a = SwClamp255(dot / 255);
        } else {
            out.a = SwOpChannel(aop, a.a, b.a, SwBlendAlpha(aop, in), a.a);
        }
    } else if (st.color_op == SW_TOP_DOTPRODUCT3 && aop == SW_TOP_DISABLE) {
        // The colour dot product also wrote alpha, so a disabled alpha operation has to put the
        // incoming alpha back.
        out.a = in.current.a;
    }
    return out;
}

// ---- Tests and blending (rules 10, 14, 15) ----
inline bool SwCompare(uint32_t func, float value, float stored)
{
    switch (func) {
        case SW_CMP_NEVER:
            return false;
        case SW_CMP_LESS:
            return value < stored;
        case SW_CMP_EQUAL:
            return value == stored;
        case SW_CMP_LESSEQUAL:
            return value <= stored;
        case SW_CMP_GREATER:
            return value > stored;
        case SW_CMP_NOTEQUAL:
            return value != stored;
        case SW_CMP_GREATEREQUAL:
            return value >= stored;
        default:
            return true;
    }
}

inline bool SwCompareInt(uint32_t func, int32_t value, int32_t ref)
{
    switch (func) {
        case SW_CMP_NEVER:
            return false;
        case SW_CMP_LESS:
            return value < ref;
        case SW_CMP_EQUAL:
            return value == ref;
        case SW_CMP_LESSEQUAL:
            return value <= ref;
        case SW_CMP_GREATER:
            return value > ref;
        case SW_CMP_NOTEQUAL:
            return value != ref;
        case SW_CMP_GREATEREQUAL:
            return value >= ref;
        default:
            return true;
    }
}

// Factor for one channel: `s`, `d` the channel of source and destination, `sa`, `da` their alphas.
inline int32_t SwBlendFactor(uint32_t factor, int32_t s, int32_t d, int32_t sa, int32_t da, bool is_alpha)
{
    switch (factor) {
        case SW_BLEND_ZERO:
            return 0;
        case SW_BLEND_ONE:
            return 255;
        case SW_BLEND_SRCCOLOR:
            return s;
        case SW_BLEND_INVSRCCOLOR:
            return 255 - s;
        case SW_BLEND_SRCALPHA:
            return sa;
        case SW_BLEND_INVSRCALPHA:
            return 255 - sa;
        case SW_BLEND_DESTALPHA:
            return da;
        case SW_BLEND_INVDESTALPHA:
            return 255 - da;
        case SW_BLEND_DESTCOLOR:
            return d;
        case SW_BLEND_INVDESTCOLOR:
            return 255 - d;
        case SW_BLEND_SRCALPHASAT:
            // Colour is limited by the room left in the destination alpha: sa 200 and da 100 give
            // min(200, 155) = 155. The alpha channel itself uses one.
            return is_alpha ? 255 : std::min(sa, 255 - da);
        default:
            return 255;
    }
}

inline uint32_t SwBlend(const SwPipelineConfig& cfg, const SwColor& src, uint32_t dst_pixel)
{
    SwColor d = SwUnpack(dst_pixel);
    if (!cfg.target_has_alpha) d.a = 255;
    uint32_t sf = cfg.src_blend, df = cfg.dst_blend;
    // These source modes set both factors and override the configured destination factor.
    if (sf == SW_BLEND_BOTHSRCALPHA) sf = SW_BLEND_SRCALPHA, df = SW_BLEND_INVSRCALPHA;
    if (sf == SW_BLEND_BOTHINVSRCALPHA) sf = SW_BLEND_INVSRCALPHA, df = SW_BLEND_SRCALPHA;
    auto channel = [&](int32_t s, int32_t dc, bool is_alpha) {
        int32_t fs = SwBlendFactor(sf, s, dc, src.a, d.a, is_alpha);
        int32_t fd = SwBlendFactor(df, s, dc, src.a, d.a, is_alpha);
        // The two products can total twice 255 * 255, so the clamp follows the division. Source
        // 200 at alpha 128 over 100 gives (200 * 128 + 100 * 127) / 255, rounded to 150.
        return std::min(255, SwMul255(s * fs + dc * fd));
    };
    SwColor out{channel(src.b, d.b, false), channel(src.g, d.g, false), channel(src.r, d.r, false),
                channel(src.a, d.a, true)};
    return SwPack(out);
}

// The colour stored for `result` over `dst_pixel`, or false when the alpha test drops the pixel.
inline bool SwFinishPixel(const SwPipelineConfig& cfg, const SwColor& result, uint32_t& dst_pixel)
{
    // The test runs before blending and leaves dst_pixel untouched on failure, so a caller must
    // check the result before treating the pixel as written.
    if (cfg.alpha_test && !SwCompareInt(cfg.alpha_func, result.a, int32_t(cfg.alpha_ref & 0xFF))) return false;
    uint32_t out = cfg.blend ? SwBlend(cfg, result, dst_pixel) : SwPack(result);
    dst_pixel = cfg.target_has_alpha ? out : (out | 0xFF000000u);
    return true;
}

}  // namespace bh::sw
