// The pixels of one triangle row, a run of up to SW_SPAN pixels at a time: depth, then coordinates, samples,
// stages and stores for the pixels that passed, each step as its own loop so that no per-pixel branch
// chooses an operation. Computes exactly what rules 6 and 10 to 15 of SwDevice.h say, pixel by pixel.
#include "platform/sw/SwRasterizerImpl.h"
#include "platform/sw/SwWideLoops.h"
#include "platform/sw/SwWideSampler.h"

#include <algorithm>
#include <cstring>

#include <emmintrin.h>

namespace bh::sw {

namespace {

using SpanData = SwPixelBatch;

template <uint32_t FUNC>
int32_t DepthPass(const float* z, const float* stored, int32_t n, int32_t* at)
{
    int32_t m = 0;
    for (int32_t k = 0; k < n; ++k) {
        at[m] = k;
        m += SwCompare(FUNC, z[k], stored[k]) ? 1 : 0;
    }
    return m;
}

// The compare of four pixels at once for the two functions the editor uses; the same IEEE compares as the
// scalar loop (false for not-a-number), so the same pixels pass. Runs of pixels that all fail cost little,
// which is most of them behind near walls.
template <bool LESS_ONLY>
int32_t DepthPassWide(const float* z, const float* stored, int32_t n, int32_t* at)
{
    int32_t m = 0, k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128 a = _mm_loadu_ps(z + k), b = _mm_loadu_ps(stored + k);
        int mask = _mm_movemask_ps(LESS_ONLY ? _mm_cmplt_ps(a, b) : _mm_cmple_ps(a, b));
        if (mask == 0) continue;
        for (int32_t l = 0; l < 4; ++l) {
            at[m] = k + l;
            m += (mask >> l) & 1;
        }
    }
    for (; k < n; ++k) {
        at[m] = k;
        m += SwCompare(LESS_ONLY ? SW_CMP_LESS : SW_CMP_LESSEQUAL, z[k], stored[k]) ? 1 : 0;
    }
    return m;
}

// For each 4-bit mask of passing lanes, the passing lanes in order (the rest padding).
struct PassingLanes {
    alignas(16) int32_t lanes[16][4];
    int32_t count[16];
    constexpr PassingLanes() : lanes{}, count{}
    {
        for (int32_t mask = 0; mask < 16; ++mask) {
            int32_t m = 0;
            for (int32_t l = 0; l < 4; ++l)
                if (mask & (1 << l)) lanes[mask][m++] = l;
            count[mask] = m;
        }
    }
};
constexpr PassingLanes PASSING_LANES;

// DepthPassWide with the passing slots written four at a time from a table (the wide code paths).
template <bool LESS_ONLY>
int32_t DepthPassTable(const float* z, const float* stored, int32_t n, int32_t* at)
{
    int32_t m = 0, k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128 a = _mm_loadu_ps(z + k), b = _mm_loadu_ps(stored + k);
        int mask = _mm_movemask_ps(LESS_ONLY ? _mm_cmplt_ps(a, b) : _mm_cmple_ps(a, b));
        __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(PASSING_LANES.lanes[mask]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + m), _mm_add_epi32(_mm_set1_epi32(k), lanes));  // m + 3 < n
        m += PASSING_LANES.count[mask];
    }
    for (; k < n; ++k) {
        at[m] = k;
        m += SwCompare(LESS_ONLY ? SW_CMP_LESS : SW_CMP_LESSEQUAL, z[k], stored[k]) ? 1 : 0;
    }
    return m;
}

int32_t DepthTest(uint32_t func, const float* z, const float* stored, int32_t n, int32_t* at)
{
    if (func == SW_CMP_LESSEQUAL) return DepthPassWide<false>(z, stored, n, at);
    if (func == SW_CMP_LESS) return DepthPassWide<true>(z, stored, n, at);
    switch (func) {
        case SW_CMP_NEVER:
            return 0;
        case SW_CMP_LESS:
            return DepthPass<SW_CMP_LESS>(z, stored, n, at);
        case SW_CMP_EQUAL:
            return DepthPass<SW_CMP_EQUAL>(z, stored, n, at);
        case SW_CMP_LESSEQUAL:
            return DepthPass<SW_CMP_LESSEQUAL>(z, stored, n, at);
        case SW_CMP_GREATER:
            return DepthPass<SW_CMP_GREATER>(z, stored, n, at);
        case SW_CMP_NOTEQUAL:
            return DepthPass<SW_CMP_NOTEQUAL>(z, stored, n, at);
        case SW_CMP_GREATEREQUAL:
            return DepthPass<SW_CMP_GREATEREQUAL>(z, stored, n, at);
        default:
            return DepthPass<SW_CMP_ALWAYS>(z, stored, n, at);
    }
}

uint32_t Channel(uint32_t c, int shift)
{
    return (c >> shift) & 0xFF;
}

template <uint32_t OP>
void ColourPass(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t m)
{
    for (int32_t t = 0; t < m; ++t) {
        uint32_t x = a[t], y = b[t];
        uint32_t r = uint32_t(SwOpChannel(OP, int32_t(Channel(x, 16)), int32_t(Channel(y, 16)), 0, int32_t(x >> 24)));
        uint32_t g = uint32_t(SwOpChannel(OP, int32_t(Channel(x, 8)), int32_t(Channel(y, 8)), 0, int32_t(x >> 24)));
        uint32_t bl = uint32_t(SwOpChannel(OP, int32_t(Channel(x, 0)), int32_t(Channel(y, 0)), 0, int32_t(x >> 24)));
        out[t] = (out[t] & 0xFF000000u) | r << 16 | g << 8 | bl;
    }
}

template <uint32_t OP>
void AlphaPass(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t m)
{
    for (int32_t t = 0; t < m; ++t) {
        uint32_t x = a[t] >> 24, y = b[t] >> 24;
        uint32_t v = uint32_t(SwOpChannel(OP, int32_t(x), int32_t(y), 0, int32_t(x)));
        out[t] = (out[t] & 0x00FFFFFFu) | v << 24;
    }
}

inline __m128i Load4(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline void Store4(void* p, __m128i v)
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// MODULATE of the colour channels four pixels at a time in SSE2, keeping the alpha byte of `out`:
// (a b + 127) / 255 computed as ((a b + 127) * 0x8081) >> 23, equal for every product of two bytes.
void ModulateColourWide(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t m)
{
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(127);
    const __m128i magic = _mm_set1_epi16(short(0x8081)), rgb = _mm_set1_epi32(0x00FFFFFF);
    auto modulate = [&](__m128i x, __m128i y) {
        return _mm_srli_epi16(_mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(x, y), round), magic), 7);
    };
    int32_t t = 0;
    for (; t + 4 <= m; t += 4) {
        __m128i x = Load4(a + t), y = Load4(b + t);
        __m128i low = modulate(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero));
        __m128i high = modulate(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero));
        __m128i product = _mm_packus_epi16(low, high);
        Store4(out + t, _mm_or_si128(_mm_and_si128(product, rgb), _mm_andnot_si128(rgb, Load4(out + t))));
    }
    ColourPass<SW_TOP_MODULATE>(a + t, b + t, out + t, m - t);
}

// The argument array of `arg`, with its modifiers applied into `scratch` when it has any.
const uint32_t* Argument(uint32_t arg, SpanData& d, uint32_t* scratch, int32_t m)
{
    const uint32_t* sources[5] = {d.diffuse, d.current, d.texture, d.factor, d.specular};
    uint32_t which = arg & SW_TA_SELECTMASK;
    const uint32_t* src = sources[which <= SW_TA_SPECULAR ? which : SW_TA_CURRENT];
    if ((arg & (SW_TA_COMPLEMENT | SW_TA_ALPHAREPLICATE)) == 0) return src;
    for (int32_t t = 0; t < m; ++t) {
        uint32_t c = src[t];
        if (arg & SW_TA_COMPLEMENT) c = ~c;
        if (arg & SW_TA_ALPHAREPLICATE) c = (c >> 24) * 0x01010101u;
        scratch[t] = c;
    }
    return scratch;
}

bool FastColourOp(uint32_t op)
{
    return op == SW_TOP_SELECTARG1 || op == SW_TOP_SELECTARG2 || op == SW_TOP_MODULATE || op == SW_TOP_MODULATE2X ||
           op == SW_TOP_MODULATE4X || op == SW_TOP_ADD || op == SW_TOP_SUBTRACT || op == SW_TOP_ADDSIGNED;
}

bool FastAlphaOp(uint32_t op)
{
    return op == SW_TOP_DISABLE || op == SW_TOP_SELECTARG1 || op == SW_TOP_SELECTARG2 || op == SW_TOP_MODULATE;
}

void RunColour(uint32_t op, const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t m, bool wide)
{
    if (wide && op == SW_TOP_MODULATE) return ModulateColourWide(a, b, out, m);
    switch (op) {
        case SW_TOP_SELECTARG1:
            ColourPass<SW_TOP_SELECTARG1>(a, b, out, m);
            break;
        case SW_TOP_SELECTARG2:
            ColourPass<SW_TOP_SELECTARG2>(a, b, out, m);
            break;
        case SW_TOP_MODULATE:
            ColourPass<SW_TOP_MODULATE>(a, b, out, m);
            break;
        case SW_TOP_MODULATE2X:
            ColourPass<SW_TOP_MODULATE2X>(a, b, out, m);
            break;
        case SW_TOP_MODULATE4X:
            ColourPass<SW_TOP_MODULATE4X>(a, b, out, m);
            break;
        case SW_TOP_ADD:
            ColourPass<SW_TOP_ADD>(a, b, out, m);
            break;
        case SW_TOP_SUBTRACT:
            ColourPass<SW_TOP_SUBTRACT>(a, b, out, m);
            break;
        default:
            ColourPass<SW_TOP_ADDSIGNED>(a, b, out, m);
            break;
    }
}

void RunAlpha(uint32_t op, const uint32_t* a, const uint32_t* b, const uint32_t* current, uint32_t* out, int32_t m)
{
    switch (op) {
        case SW_TOP_SELECTARG1:
            AlphaPass<SW_TOP_SELECTARG1>(a, b, out, m);
            break;
        case SW_TOP_SELECTARG2:
            AlphaPass<SW_TOP_SELECTARG2>(a, b, out, m);
            break;
        case SW_TOP_MODULATE:
            AlphaPass<SW_TOP_MODULATE>(a, b, out, m);
            break;
        default:
            for (int32_t t = 0; t < m; ++t) out[t] = (out[t] & 0x00FFFFFFu) | (current[t] & 0xFF000000u);
            break;
    }
}

// One stage over the run: the common operations as loops, any other through the per-pixel stage.
void RunStage(const SwStageConfig& st, SpanData& d, int32_t m, bool wide)
{
    if (FastColourOp(st.color_op) && FastAlphaOp(st.alpha_op)) {
        std::memcpy(d.next, d.current, sizeof(uint32_t) * size_t(m));
        RunColour(st.color_op, Argument(st.color_arg1, d, d.scratch_a, m), Argument(st.color_arg2, d, d.scratch_b, m),
                  d.next, m, wide);
        if (st.alpha_op != SW_TOP_DISABLE)
            RunAlpha(st.alpha_op, Argument(st.alpha_arg1, d, d.scratch_a, m),
                     Argument(st.alpha_arg2, d, d.scratch_b, m), d.current, d.next, m);
        std::memcpy(d.current, d.next, sizeof(uint32_t) * size_t(m));
        return;
    }
    for (int32_t t = 0; t < m; ++t) {
        SwStageInputs in{SwUnpack(d.diffuse[t]), SwUnpack(d.specular[t]), SwUnpack(d.current[t]),
                         SwUnpack(d.texture[t]), d.factor[0]};
        d.current[t] = SwPack(SwRunStage(st, in));
    }
}

// SwChannel of four lanes: 0 below 0 and for not-a-number, 255 from 255 on, else int(a + 0.5).
inline __m128i Channel4(__m128 a)
{
    __m128i inside = _mm_castps_si128(_mm_cmpge_ps(a, _mm_setzero_ps()));
    __m128 clamped = _mm_min_ps(a, _mm_set1_ps(255.0f));
    return _mm_and_si128(inside, _mm_cvttps_epi32(_mm_add_ps(clamped, _mm_set1_ps(0.5f))));
}

// The loops below run four pixels at a time what the one-pixel loops after their calls compute, with the
// same operations in the same order; each returns how many pixels it did.
// A plane at four pixels: (a0 + ay fy) + ax fx.
inline __m128 Plane4(const SwPlane& pl, const float* fx, const float* fy)
{
    __m128 row = _mm_add_ps(_mm_set1_ps(pl.a0), _mm_mul_ps(_mm_set1_ps(pl.ay), _mm_loadu_ps(fy)));
    return _mm_add_ps(row, _mm_mul_ps(_mm_set1_ps(pl.ax), _mm_loadu_ps(fx)));
}

int32_t ReciprocalsWide(const SwPlane& q, const float* fx, const float* fy, int32_t t, int32_t m, float* inv_q)
{
    for (; t + 4 <= m; t += 4) _mm_storeu_ps(inv_q + t, _mm_div_ps(_mm_set1_ps(1.0f), Plane4(q, fx + t, fy + t)));
    return t;
}

int32_t CoordinatesWide(const SwPlane& pl, const float* fx, const float* fy, const float* inv_q, int32_t t, int32_t m,
                        float* out)
{
    for (; t + 4 <= m; t += 4) _mm_storeu_ps(out + t, _mm_mul_ps(Plane4(pl, fx + t, fy + t), _mm_loadu_ps(inv_q + t)));
    return t;
}

// Four packed colours from the channel planes first .. first + 3 (r, g, b, a order as the varyings).
inline __m128i Colour4(const SwTriangleSpan& span, int32_t first, const float* fx, const float* fy)
{
    __m128i ch[4];
    for (int32_t k = 0; k < 4; ++k) ch[k] = Channel4(Plane4(span.colour[first + k], fx, fy));
    return _mm_or_si128(_mm_or_si128(ch[2], _mm_slli_epi32(ch[1], 8)),
                        _mm_or_si128(_mm_slli_epi32(ch[0], 16), _mm_slli_epi32(ch[3], 24)));
}

int32_t InterpolateColoursWide(const SwTriangleSpan& span, const float* fx, const float* fy, int32_t t, int32_t m,
                               uint32_t* diffuse, uint32_t* specular)
{
    for (; t + 4 <= m; t += 4) {
        Store4(diffuse + t, Colour4(span, 0, fx + t, fy + t));
        Store4(specular + t, span.colour_count > 4 ? Colour4(span, 4, fx + t, fy + t) : _mm_setzero_si128());
    }
    return t;
}

// rho2 of rule 12; std::max(a, b) is (a < b ? b : a), which is maxps(b, a) also for not-a-number and zeros.
int32_t FootprintsWide(const SwSampler& sm, const SwPlane& pu, const SwPlane& pv, const SwPlane& q, const float* us,
                       const float* vs, const float* inv_q, int32_t t, int32_t m, float* rho2)
{
    const __m128 qx = _mm_set1_ps(q.ax), qy = _mm_set1_ps(q.ay), w = _mm_set1_ps(sm.width0),
                 h = _mm_set1_ps(sm.height0);
    auto derivative = [](float plane, __m128 coord, __m128 q_step, __m128 iq, __m128 size) {
        return _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(plane), _mm_mul_ps(coord, q_step)), iq), size);
    };
    for (; t + 4 <= m; t += 4) {
        __m128 u = _mm_loadu_ps(us + t), v = _mm_loadu_ps(vs + t), iq = _mm_loadu_ps(inv_q + t);
        __m128 du_dx = derivative(pu.ax, u, qx, iq, w), du_dy = derivative(pu.ay, u, qy, iq, w);
        __m128 dv_dx = derivative(pv.ax, v, qx, iq, h), dv_dy = derivative(pv.ay, v, qy, iq, h);
        __m128 across = _mm_add_ps(_mm_mul_ps(du_dx, du_dx), _mm_mul_ps(dv_dx, dv_dx));
        __m128 down = _mm_add_ps(_mm_mul_ps(du_dy, du_dy), _mm_mul_ps(dv_dy, dv_dy));
        _mm_storeu_ps(rho2 + t, _mm_max_ps(down, across));
    }
    return t;
}

}  // namespace

void SwRasterizer::Impl::ShadeSpan(const SwTriangleSpan& span, int32_t j, int32_t start, int32_t n)
{
    SwPixelBatch& d = batch_storage;
    if (d.count + n > SW_SPAN) ShadeBatch(d);
    if (cfg.path != SwCodePath::PLAIN) return CollectSpan(span, j, start, n);
    float fy = float(j) - span.y0;
    float z_row = span.z.a0 + span.z.ay * fy;
    float fx_all[SW_SPAN];
    for (int32_t k = 0; k < n; ++k) fx_all[k] = float(start + k) - span.x0;
    for (int32_t k = 0; k < n; ++k) d.z_all[k] = z_row + span.z.ax * fx_all[k];
    float* zrow = depth ? depth + size_t(j) * size_t(depth_pitch) + size_t(start) : nullptr;
    int32_t m;
    if (cfg.z_test) {
        m = DepthTest(cfg.z_func, d.z_all, zrow, n, d.at);
    } else {
        for (int32_t k = 0; k < n; ++k) d.at[k] = k;
        m = n;
    }
    if (m == 0) return;
    // The passing pixels go to the end of the batch, slots base .. base + m - 1.
    const int32_t base = d.count;
    uint8_t* crow = color_bits + size_t(j) * size_t(color_pitch) + size_t(start) * 4;
    float* fx = d.fx + base;
    for (int32_t t = 0; t < m; ++t) {
        int32_t k = d.at[t];
        fx[t] = fx_all[k];
        d.z[base + t] = d.z_all[k];
        d.colour[base + t] = crow + size_t(k) * 4;
        d.depth[base + t] = zrow ? zrow + k : nullptr;
    }
    d.count = base + m;
    d.span = &span;
    std::fill(d.fy + base, d.fy + base + m, fy);
}

// x - x0 and the depth of each pixel of a run of row j on the wide code paths, and the depth test: the
// passing pixels into `at` (all of them without a test), their count returned.
int32_t SwRasterizer::Impl::TestRun(const SwTriangleSpan& span, int32_t j, int32_t start, int32_t n, const float* zrow,
                                    float* fx, float* z, int32_t* at) const
{
    const float z_row = span.z.a0 + span.z.ay * (float(j) - span.y0);
    int32_t k = 0;
    for (const __m128 x0 = _mm_set1_ps(span.x0); k + 4 <= n; k += 4) {
        __m128i x = _mm_add_epi32(_mm_set1_epi32(start + k), _mm_set_epi32(3, 2, 1, 0));
        _mm_storeu_ps(fx + k, _mm_sub_ps(_mm_cvtepi32_ps(x), x0));
    }
    for (; k < n; ++k) fx[k] = float(start + k) - span.x0;
    for (k = 0; k < n; ++k) z[k] = z_row + span.z.ax * fx[k];
    if (!cfg.z_test) {
        for (k = 0; k < n; ++k) at[k] = k;
        return n;
    }
    if (cfg.z_func == SW_CMP_LESSEQUAL) return DepthPassTable<false>(z, zrow, n, at);
    if (cfg.z_func == SW_CMP_LESS) return DepthPassTable<true>(z, zrow, n, at);
    return DepthTest(cfg.z_func, z, zrow, n, at);
}

// ShadeSpan on the wide code paths: the run is computed straight into the batch's slots and the failing
// pixels are then squeezed out in place (slot t takes the t-th passing pixel, which lies at t or later).
void SwRasterizer::Impl::CollectSpan(const SwTriangleSpan& span, int32_t j, int32_t start, int32_t n)
{
    SwPixelBatch& d = batch_storage;
    const int32_t base = d.count;
    const float fy = float(j) - span.y0;
    float* fx = d.fx + base;
    float* z = d.z + base;
    float* zrow = depth ? depth + size_t(j) * size_t(depth_pitch) + size_t(start) : nullptr;
    const int32_t m = TestRun(span, j, start, n, zrow, fx, z, d.at);
    if (m == 0) return;
    uint8_t* crow = color_bits + size_t(j) * size_t(color_pitch) + size_t(start) * 4;
    uint8_t** colour = d.colour + base;
    float** depth_at = d.depth + base;
    if (m == n && !cfg.blend && !cfg.alpha_test) {
        d.runs[d.run_count++] = SwBatchRun{base, n, crow, zrow};  // stored as a row (ShadeBatch)
    } else if (m == n) {
        for (int32_t t = 0; t < n; ++t) colour[t] = crow + size_t(t) * 4;
        for (int32_t t = 0; t < n; ++t) depth_at[t] = zrow ? zrow + t : nullptr;
    } else {
        for (int32_t t = 0; t < m; ++t) {
            int32_t k = d.at[t];
            fx[t] = fx[k];
            z[t] = z[k];
            colour[t] = crow + size_t(k) * 4;
            depth_at[t] = zrow ? zrow + k : nullptr;
        }
    }
    d.count = base + m;
    d.span = &span;
    std::fill(d.fy + base, d.fy + base + m, fy);
}

void SwRasterizer::Impl::VisibleSpan(const SwTriangleSpan& span, uint32_t id, int32_t j, int32_t start, int32_t n)
{
    // The depths and the test of CollectSpan, pixel for pixel.
    float fx[SW_SPAN], z[SW_SPAN];
    int32_t at[SW_SPAN];
    float* zrow = depth ? depth + size_t(j) * size_t(depth_pitch) + size_t(start) : nullptr;
    const int32_t m = TestRun(span, j, start, n, zrow, fx, z, at);
    if (m == 0) return;
    SwVisibility& v = visibility;
    uint32_t* ids =
        v.ids.data() + size_t(j - v.area.top) * size_t(v.area.right - v.area.left) + size_t(start - v.area.left);
    if (cfg.z_write)
        for (int32_t t = 0; t < m; ++t) zrow[at[t]] = z[at[t]];
    for (int32_t t = 0; t < m; ++t) ids[at[t]] = id;
    v.shown[id].stored += uint32_t(m);
    pixels += uint64_t(m);
}

void SwRasterizer::Impl::CollectShown(const SwTriangleSpan& span, uint32_t id, int32_t j, int32_t start, int32_t n)
{
    SwPixelBatch& d = batch_storage;
    SwVisibility& v = visibility;
    const uint32_t* ids =
        v.ids.data() + size_t(j - v.area.top) * size_t(v.area.right - v.area.left) + size_t(start - v.area.left);
    int32_t m = 0, k = 0;
    int32_t at[SW_SPAN];
    const __m128i want = _mm_set1_epi32(int32_t(id));
    for (; k + 4 <= n; k += 4) {
        int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(Load4(ids + k), want)));
        __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(PASSING_LANES.lanes[mask]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + m), _mm_add_epi32(_mm_set1_epi32(k), lanes));
        m += PASSING_LANES.count[mask];
    }
    for (; k < n; ++k) {
        at[m] = k;
        m += ids[k] == id ? 1 : 0;
    }
    if (m == 0) return;
    if (d.count + m > SW_SPAN) ShadeBatch(d);
    const int32_t base = d.count;
    const float fy = float(j) - span.y0;
    float* fx = d.fx + base;
    uint8_t* crow = color_bits + size_t(j) * size_t(color_pitch) + size_t(start) * 4;
    if (m == n) {
        for (int32_t t = 0; t < n; ++t) fx[t] = float(start + t) - span.x0;
        d.runs[d.run_count++] = SwBatchRun{base, n, crow, nullptr};
    } else {
        for (int32_t t = 0; t < m; ++t) {
            fx[t] = float(start + at[t]) - span.x0;
            d.colour[base + t] = crow + size_t(at[t]) * 4;
            d.depth[base + t] = nullptr;
        }
    }
    d.count = base + m;
    d.span = &span;
    std::fill(d.fy + base, d.fy + base + m, fy);
}

// The second pass of a tile drawn in two passes: the pixels each triangle of `tag` still shows, triangle by
// triangle in call order.
void SwRasterizer::Impl::ShadeShown(uint32_t tag)
{
    SwVisibility& v = visibility;
    v.shading = true;
    for (; v.next < v.shown.size() && v.shown[v.next].tag == tag; ++v.next) {
        const SwShownTriangle& shown = v.shown[v.next];
        if (shown.stored == 0) continue;
        batch_storage.count = 0;
        for (uint32_t r = 0; r < shown.row_count; ++r) {
            const SwRowRange& row = v.rows[shown.first_row + r];
            const int32_t j = shown.top + int32_t(r);
            for (int32_t start = row.left; start <= row.right; start += SW_SPAN)
                CollectShown(shown.span, uint32_t(v.next), j, start, std::min<int32_t>(row.right - start + 1, SW_SPAN));
        }
        ShadeBatch(batch_storage);
    }
    v.shading = false;
}

// Colours (rule 6), perspective-correct coordinates and their footprints (rule 12) of the batch's pixels,
// every one from its triangle's planes at the pixel: (a0 + ay fy) + ax fx, as a row would give it.
void SwRasterizer::Impl::Interpolate(SwPixelBatch& d, const SwTriangleSpan& span, int32_t m)
{
    const bool wide = cfg.path != SwCodePath::PLAIN, avx2 = cfg.path >= SwCodePath::AVX2;
    const float* fx = d.fx;
    const float* fy = d.fy;
    // The widest loop first, then the SSE2 one, then one pixel at a time for what is left.
    auto widest = [&](auto&& eight, auto&& four) {
        int32_t done = avx2 ? eight() : 0;
        return wide ? four(done) : done;
    };
    if (span.colour_constant) {
        std::fill(d.diffuse, d.diffuse + m, span.diffuse);
        std::fill(d.specular, d.specular + m, span.specular);
    } else {
        int32_t first =
            widest([&] { return SwColoursAvx2(span.colour, span.colour_count > 4, fx, fy, m, d.diffuse, d.specular); },
                   [&](int32_t t) { return InterpolateColoursWide(span, fx, fy, t, m, d.diffuse, d.specular); });
        for (int32_t t = first; t < m; ++t) {
            auto ch = [&](int32_t c) {
                const SwPlane& pl = span.colour[c];
                return uint32_t(SwChannel((pl.a0 + pl.ay * fy[t]) + pl.ax * fx[t]));
            };
            d.diffuse[t] = ch(2) | ch(1) << 8 | ch(0) << 16 | ch(3) << 24;
            d.specular[t] = span.colour_count > 4 ? (ch(6) | ch(5) << 8 | ch(4) << 16 | ch(7) << 24) : 0u;
        }
    }
    if (texture_varyings == 0) return;
    float* inv_q = d.inv_q;
    int32_t first = widest([&] { return SwReciprocalsAvx2(span.q, fx, fy, m, inv_q); },
                           [&](int32_t t) { return ReciprocalsWide(span.q, fx, fy, t, m, inv_q); });
    for (int32_t t = first; t < m; ++t) inv_q[t] = 1.0f / ((span.q.a0 + span.q.ay * fy[t]) + span.q.ax * fx[t]);
    for (uint32_t s = 0; s < cfg.stage_count; ++s) {
        const SwStageConfig& st = cfg.stages[s];
        if (!st.samples || !st.has_texture) continue;
        int32_t k = st.coord - SW_VARYING_TEXTURE;
        int32_t axes = st.sampler.is_cube ? 3 : 2;
        for (int32_t a = 0; a < axes; ++a) {
            const SwPlane& pl = span.tex[k + a];
            float* out = d.coord[s][a];
            first = widest([&] { return SwCoordinatesAvx2(pl, fx, fy, inv_q, m, out); },
                           [&](int32_t t) { return CoordinatesWide(pl, fx, fy, inv_q, t, m, out); });
            for (int32_t t = first; t < m; ++t) out[t] = ((pl.a0 + pl.ay * fy[t]) + pl.ax * fx[t]) * inv_q[t];
        }
        if (!st.sampler.uses_mips) continue;
        const SwSampler& sm = st.sampler;
        const SwPlane& pu = span.tex[k];
        const SwPlane& pv = span.tex[k + 1];
        const float* us = d.coord[s][0];
        const float* vs = d.coord[s][1];
        float* rho2 = d.rho2[s];
        first = widest([&] { return SwFootprintsAvx2(sm.width0, sm.height0, pu, pv, span.q, us, vs, inv_q, m, rho2); },
                       [&](int32_t t) { return FootprintsWide(sm, pu, pv, span.q, us, vs, inv_q, t, m, rho2); });
        for (int32_t t = first; t < m; ++t) {
            float u = us[t], v = vs[t], iq = inv_q[t];
            float du_dx = (pu.ax - u * span.q.ax) * iq * sm.width0;
            float du_dy = (pu.ay - u * span.q.ay) * iq * sm.width0;
            float dv_dx = (pv.ax - v * span.q.ax) * iq * sm.height0;
            float dv_dy = (pv.ay - v * span.q.ay) * iq * sm.height0;
            rho2[t] = std::max(du_dx * du_dx + dv_dx * dv_dx, du_dy * du_dy + dv_dy * dv_dy);
        }
    }
}

int32_t SwRasterizer::Impl::AddPixel(SwPixelBatch& d, int32_t x, int32_t y, float z)
{
    float* zp = depth ? depth + size_t(y) * size_t(depth_pitch) + size_t(x) : nullptr;
    if (cfg.z_test && !SwCompare(cfg.z_func, z, *zp)) return -1;
    int32_t t = d.count++;
    d.colour[t] = color_bits + size_t(y) * size_t(color_pitch) + size_t(x) * 4;
    d.depth[t] = zp;
    d.z[t] = z;
    return t;
}

void SwRasterizer::Impl::ShadeBatch(SwPixelBatch& d)
{
    int32_t m = d.count;
    const SwTriangleSpan* span = d.span;
    const int32_t run_count = d.run_count;
    d.count = 0;
    d.span = nullptr;
    d.run_count = 0;
    if (m == 0) return;
    if (span) Interpolate(d, *span, m);
    std::memcpy(d.current, d.diffuse, sizeof(uint32_t) * size_t(m));
    std::fill(d.factor, d.factor + m, cfg.factor);
    for (uint32_t s = 0; s < cfg.stage_count; ++s) {
        const SwStageConfig& st = cfg.stages[s];
        if (st.samples && st.has_texture) {
            const SwSampler& sm = st.sampler;
            const float* u = d.coord[s][0];
            const float* v = d.coord[s][1];
            if (sm.path == SwCodePath::AVX512) {
                SwSampleWideAvx512(sm, u, v, d.rho2[s], d.texture, m);
            } else if (sm.path == SwCodePath::AVX2) {
                SwSampleWideAvx2(sm, u, v, d.rho2[s], d.texture, m);
            } else if (sm.path == SwCodePath::SSE2) {
                SwSampleWideSse2(sm, u, v, d.rho2[s], d.texture, m);
            } else if (sm.is_cube) {
                for (int32_t t = 0; t < m; ++t) d.texture[t] = SwSampleCube(sm, u[t], v[t], d.coord[s][2][t]);
            } else if (sm.uses_mips) {
                for (int32_t t = 0; t < m; ++t) d.texture[t] = SwSample2D(sm, u[t], v[t], d.rho2[s][t]);
            } else if (sm.mag_linear) {
                for (int32_t t = 0; t < m; ++t) d.texture[t] = SwSampleLinear(sm, sm.levels[0], u[t], v[t]);
            } else {
                for (int32_t t = 0; t < m; ++t) d.texture[t] = SwSamplePoint(sm, sm.levels[0], u[t], v[t]);
            }
        } else if (st.samples) {  // a stage that reads no texture never looks at these
            std::fill(d.texture, d.texture + m, 0xFFFFFFFFu);
        }
        RunStage(st, d, m, cfg.path != SwCodePath::PLAIN);
    }
    if (cfg.specular) {
        for (int32_t t = 0; t < m; ++t) {
            SwColor c = SwUnpack(d.current[t]), sp = SwUnpack(d.specular[t]);
            c.r = std::min(255, c.r + sp.r), c.g = std::min(255, c.g + sp.g), c.b = std::min(255, c.b + sp.b);
            d.current[t] = SwPack(c);
        }
    }
    if (!cfg.blend && !cfg.alpha_test) {
        uint32_t top = cfg.target_has_alpha ? 0u : 0xFF000000u;
        // The second pass of a tile in two passes stores colours only (the first wrote depths and counted).
        const bool z_write = cfg.z_write && !visibility.shading;
        auto store = [&](int32_t from, int32_t to) {  // slots with their own addresses
            for (int32_t t = from; t < to; ++t) SwStorePixel(d.colour[t], d.current[t] | top);
            if (z_write)
                for (int32_t t = from; t < to; ++t) *d.depth[t] = d.z[t];
        };
        int32_t next = 0;
        for (int32_t r = 0; r < run_count; ++r) {
            const SwBatchRun& run = d.runs[r];
            store(next, run.first);
            // A run's pixels are consecutive bytes of its row: their colours go there as one copy.
            uint32_t* colours = d.current + run.first;
            for (int32_t k = 0; k < run.count; ++k) colours[k] |= top;
            std::memcpy(run.colour, colours, sizeof(uint32_t) * size_t(run.count));
            if (z_write) std::memcpy(run.depth, d.z + run.first, sizeof(float) * size_t(run.count));
            next = run.first + run.count;
        }
        store(next, m);
        if (!visibility.shading) pixels += uint64_t(m);
        return;
    }
    for (int32_t t = 0; t < m; ++t) {
        uint32_t stored = SwLoadPixel(d.colour[t]);
        if (!SwFinishPixel(cfg, SwUnpack(d.current[t]), stored)) continue;
        SwStorePixel(d.colour[t], stored);
        if (cfg.z_write) *d.depth[t] = d.z[t];
        ++pixels;
    }
}

}  // namespace bh::sw
