#pragma once
// Inside of SwRasterizer, shared by its .cpp files (setup, triangles, lines). Internal to platform/sw.

#include "platform/sw/SwPixelPipeline.h"
#include "platform/sw/SwRasterizer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace bh::sw {

// Floats carried per vertex: diffuse r, g, b, a (0..255), specular r, g, b, a, then up to three texture
// coordinates per stage.
constexpr int32_t SW_VARYING_DIFFUSE = 0;
constexpr int32_t SW_VARYING_SPECULAR = 4;
constexpr int32_t SW_VARYING_TEXTURE = 8;
constexpr int32_t SW_MAX_VARYINGS = SW_VARYING_TEXTURE + 3 * int32_t(SW_STAGE_COUNT);

// A vertex in clip space (XYZ layouts) or already on the screen (XYZRHW: x, y, z as given, w = rhw).
struct SwClipVertex {
    float x, y, z, w;
    float v[SW_MAX_VARYINGS];
};

// A vertex on the screen: snapped position, depth, q = rhw, colours as they are and texture coordinates
// multiplied by q.
struct SwScreenVertex {
    int64_t sx, sy;  // 1/256 pixel
    float x, y;      // sx / 256, sy / 256
    float z, q;
    float v[SW_MAX_VARYINGS];
};

// attribute = (a0 + ay (y - y0)) + ax (x - x0)
struct SwPlane {
    float a0, ax, ay;
};

// Pixels shaded together: a run of a triangle row, or up to this many pixels of a line.
constexpr int32_t SW_SPAN = 64;

// Pixels that passed the depth test, with what the stages read and where the results go.
struct SwTriangleSpan;

// Slots first .. first + count - 1 of a batch that are the consecutive pixels of one row from `colour` and
// `depth` on (their per-slot addresses are then not filled in).
struct SwBatchRun {
    int32_t first, count;
    uint8_t* colour;
    float* depth;  // null without a depth buffer
};

struct SwPixelBatch {
    int32_t count;
    int32_t run_count = 0;                 // SwBatchRun records; the slots outside them have their addresses filled in
    const SwTriangleSpan* span = nullptr;  // a triangle's pixels: their attributes still to interpolate; else null
    SwBatchRun runs[SW_SPAN];
    uint8_t* colour[SW_SPAN];  // the pixel's four bytes in the target (not aligned for uint32_t)
    float* depth[SW_SPAN];     // null without a depth buffer
    float z[SW_SPAN];
    uint32_t diffuse[SW_SPAN], specular[SW_SPAN];
    float coord[SW_STAGE_COUNT][3][SW_SPAN];
    float rho2[SW_STAGE_COUNT][SW_SPAN];
    // Working arrays of the stages.
    uint32_t texture[SW_SPAN], current[SW_SPAN], next[SW_SPAN], factor[SW_SPAN];
    uint32_t scratch_a[SW_SPAN], scratch_b[SW_SPAN];
    int32_t at[SW_SPAN];
    float fx[SW_SPAN], fy[SW_SPAN];  // a triangle's pixels: x - x0, y - y0
    float inv_q[SW_SPAN], z_all[SW_SPAN];
};

// What the rows of one triangle need (rule 6).
struct SwTriangleSpan {
    float x0, y0;
    SwPlane z, q;
    SwPlane tex[3 * SW_STAGE_COUNT];
    bool colour_constant;
    int32_t colour_count;
    SwPlane colour[8];
    uint32_t diffuse, specular;  // when constant
};

// Everything one draw reads of the device, resolved when the draw is made (texel pointers included), so that
// the draw can run later on another thread.
struct SwDrawSetup {
    SwPipelineConfig cfg;
    int32_t varying_count = 0;
    int32_t texture_varyings = 0;  // varyings from SW_VARYING_TEXTURE on
    bool is_transformed = false;
    bool z_enabled = false;
    SwViewport viewport;
    int32_t clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;  // scissor, right/bottom outside
    uint8_t* color_bits = nullptr;
    int32_t color_pitch = 0;
    float* depth = nullptr;
    int32_t depth_pitch = 0;  // floats per row
    SwMatrix transform;       // (WORLD x VIEW) x PROJECTION
    uint32_t texcoord_set[SW_STAGE_COUNT] = {};
};

// A primitive of a queued draw as the tiles draw it: its screen vertices in SwGeometry::screen (a point: its
// vertex in SwGeometry::clip).
struct SwBinnedPrimitive {
    uint32_t a, b, c;
};

// What the first half of a queued draw (SwRasterizer::Bin) makes of its vertices and primitives; the tiles
// then only read it.
struct SwGeometry {
    // Per vertex: its clip-space form, its clip outcode and, when that is 0, its screen vertex and whether it
    // is drawable; primitives share their vertices' results.
    std::vector<SwClipVertex> clip;
    std::vector<uint32_t> outcodes;
    std::vector<SwScreenVertex> screen;  // one per vertex, then the vertices of clipped primitives
    std::vector<uint8_t> on_screen;
    // The primitives that may store a pixel, in draw order, and the pixels each may touch (inside the
    // scissor, right and bottom outside).
    std::vector<SwBinnedPrimitive> primitives;
    std::vector<SwRect> bounds;
    // A piece of a large draw (SwRasterizer::BinPiece) keeps only its primitives, their bounds and the
    // vertices of its clipped primitives (in `screen`, numbered on from the draw's vertex count); the draw's
    // own vertices are those of `source`.
    const SwGeometry* source = nullptr;

    const SwGeometry& Vertices() const { return source ? *source : *this; }
    // Screen vertex `i` as the primitives number them.
    const SwScreenVertex& Screen(uint32_t i) const
    {
        if (!source) return screen[i];
        const uint32_t own_from = uint32_t(source->screen.size());
        return i < own_from ? source->screen[i] : screen[i - own_from];
    }
    // The number the next vertex added to `screen` gets.
    uint32_t NextScreen() const { return uint32_t(screen.size() + (source ? source->screen.size() : 0)); }
    // Room for the vertices of a draw of `count` vertices, before they are fetched.
    void SizeVertices(uint32_t count)
    {
        clip.resize(count);
        outcodes.resize(count);
        screen.resize(count);
        on_screen.resize(count);
    }
};

// A triangle drawn by the depth-only pass of a tile (SwRasterizer::BeginVisibility): its planes, the tag of its
// draw, how many pixels it stored, and where its rows' pixel ranges are in SwVisibility::rows (from row `top`
// on, `row_count` of them).
struct SwShownTriangle {
    SwTriangleSpan span;
    uint32_t tag;
    uint32_t stored;
    int32_t top;
    uint32_t first_row, row_count;
};

// The pixels of one row of a triangle, left to right (none when right < left).
struct SwRowRange {
    int32_t left, right;
};

// A tile drawn in two passes: per pixel the triangle (index into `shown`) whose fragment it keeps.
struct SwVisibility {
    bool active = false;   // triangles only test and write depth, and note what each pixel shows
    bool shading = false;  // ShadeBatch stores colours only: depths and counts were done by the first pass
    uint32_t tag = 0;
    SwRect area{};
    std::vector<uint32_t> ids;  // area's pixels, rows of area's width
    std::vector<SwShownTriangle> shown;
    std::vector<SwRowRange> rows;
    size_t next = 0;  // the first of `shown` not yet shaded
};

struct SwRasterizer::Impl : SwDrawSetup {
    const SwDrawSetup* loaded = nullptr;  // the setup last copied in
    SwRect scissor{};                     // the loaded setup's clip rectangle (clip_* may be cut to a tile)
    uint64_t pixels = 0;
    SwGeometry own;                // the geometry of draws made at once
    const SwGeometry* geo = &own;  // the geometry primitives read

    void Load(const SwDrawSetup& setup);
    void Configure(const SwDrawState& state, const SwVertexLayout& layout);
    void ConfigureStage(const SwDrawState& state, uint32_t s);
    // Vertices first .. first + count - 1 of a draw whose vertices start at `data`, into `out` (sized for them).
    void FetchVertices(const SwVertexLayout& layout, const uint8_t* data, uint32_t first, uint32_t count,
                       SwGeometry& out);
    // Primitives first .. last - 1 of a draw with their screen vertices and bounds, into `out` (whose vertices,
    // or its source's, are fetched). `n` is the number of indices, or of vertices without them.
    void Bin(uint32_t primitive, const uint16_t* indices, uint32_t n, uint32_t first, uint32_t last, SwGeometry& out);
    void BinTriangle(uint32_t a, uint32_t b, uint32_t c, SwGeometry& out);
    void BinLine(uint32_t a, uint32_t b, SwGeometry& out);
    void BinPoint(uint32_t a, SwGeometry& out);
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c, SwGeometry& out);
    void AddLine(uint32_t a, uint32_t b, SwGeometry& out);
    // The pixels (right and bottom inside) a triangle may cover inside the clip rectangle, and its signed
    // area; false when it is culled or covers none.
    bool TriangleBounds(const SwScreenVertex& a, const SwScreenVertex& b, const SwScreenVertex& c, int64_t& area,
                        SwRect& pixels) const;
    // A point's screen vertex and pixel; false when it is outside the view or the clip rectangle.
    bool PointPixel(const SwClipVertex& a, SwScreenVertex& s, int32_t& x, int32_t& y) const;

    // Cuts the clip rectangle to `tile` (whole: the scissor itself).
    void CutTo(const SwRect& tile);
    // Draws primitive `index` of `geo` (of a draw of type `primitive`) inside the clip rectangle.
    void DrawBinned(uint32_t primitive, uint32_t index);
    void Point(const SwClipVertex& a);

    bool ToScreen(const SwClipVertex& in, SwScreenVertex& out) const;
    void RasterTriangle(const SwScreenVertex& a, const SwScreenVertex& b, const SwScreenVertex& c);
    void RasterLine(const SwScreenVertex& a, const SwScreenVertex& b);
    // Depth-tests a run of a triangle row and adds its passing pixels to the batch.
    void ShadeSpan(const SwTriangleSpan& span, int32_t y, int32_t x, int32_t count);
    void CollectSpan(const SwTriangleSpan& span, int32_t y, int32_t x, int32_t count);
    int32_t TestRun(const SwTriangleSpan& span, int32_t y, int32_t x, int32_t count, const float* zrow, float* fx,
                    float* z, int32_t* at) const;
    // The depth-only pass of a run of a triangle row: passing pixels get their depth (when written) and `id`.
    void VisibleSpan(const SwTriangleSpan& span, uint32_t id, int32_t y, int32_t x, int32_t count);
    // Adds the pixels of a run that still show triangle `id` to the batch.
    void CollectShown(const SwTriangleSpan& span, uint32_t id, int32_t y, int32_t x, int32_t count);
    void ShadeShown(uint32_t tag);
    void Interpolate(SwPixelBatch& batch, const SwTriangleSpan& span, int32_t count);
    void Prefetch(int32_t y, int32_t lo, int32_t hi) const;
    // Samples, stages, alpha test, blending and the stores of the pixels of `batch`; empties it.
    void ShadeBatch(SwPixelBatch& batch);
    // Depth test of one pixel inside the scissor: its slot in `batch`, or -1 when it fails.
    int32_t AddPixel(SwPixelBatch& batch, int32_t x, int32_t y, float z);

    SwPixelBatch batch_storage;
    SwVisibility visibility;
};

// floor(a / b) for b > 0.
inline int64_t SwFloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// A colour channel from its interpolated float (rule 6).
inline int32_t SwChannel(float a)
{
    if (!(a >= 0.0f)) return 0;  // also not-a-number
    if (a >= 255.0f) return 255;
    return int32_t(a + 0.5f);
}

// The pixels of a line as SwRasterizer::Impl::RasterLine finds them: one per major pixel c from c_first to
// c_last, at minor pixel Minor(c) (x-major: c is x and the minor pixel y; otherwise the other way round).
// Minor never falls as c rises on a line whose minor coordinate rises, and never rises on one whose falls.
struct SwLineWalk {
    bool x_major;
    bool reversed;  // the walk runs from b to a
    int64_t c_first, c_last;
    int64_t m0, dm, n0, dn;

    SwLineWalk(const SwScreenVertex& a, const SwScreenVertex& b)
    {
        x_major = std::llabs(b.sx - a.sx) >= std::llabs(b.sy - a.sy);
        reversed = (x_major ? b.sx < a.sx : b.sy < a.sy);
        const SwScreenVertex& p0 = reversed ? b : a;
        const SwScreenVertex& p1 = reversed ? a : b;
        m0 = x_major ? p0.sx : p0.sy;
        n0 = x_major ? p0.sy : p0.sx;
        dm = (x_major ? p1.sx : p1.sy) - m0;
        dn = (x_major ? p1.sy : p1.sx) - n0;
        c_first = SwFloorDiv(m0 + 128, 256);
        c_last = SwFloorDiv(m0 + dm + 128, 256);
    }
    int64_t Minor(int64_t c) const
    {
        if (dm == 0) return SwFloorDiv(n0 + 128, 256);
        return SwFloorDiv(n0 * dm + (256 * c - m0) * dn + 128 * dm, 256 * dm);
    }
};

}  // namespace bh::sw
