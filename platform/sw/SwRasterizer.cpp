/*
 * Takes a draw call from raw vertex bytes to binned primitives and hands each one to the triangle,
 * line or point drawing code. Configure first resolves the device state into the SwDrawSetup part
 * of Impl; FetchVertices then transforms every vertex once, and Bin clips, culls and records the
 * primitives that may touch a pixel. Draw does all this at once in the rasterizer's own geometry,
 * while Prepare, Bin and the tile calls split the same steps so that they can run at different
 * times. The split calls share the copied setup, the clip rectangle and the pixel counter in Impl,
 * so each starts with Load and CutTo, and threads working at the same time need a rasterizer each.
 */
#include "platform/sw/SwRasterizer.h"

#include "platform/sw/SwRasterizerImpl.h"
#include "platform/sw/SwSurface.h"
#include "platform/sw/SwWideSampler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace bh::sw {

namespace {

// The side planes lie at 4 w instead of w, so a primitive that only moderately overhangs the view
// is not clipped geometrically; the clip rectangle cuts its pixels instead. With a viewport 800
// wide at x = 0, screen x can then run from -1200 to 2000.
constexpr float GUARD = 4.0f;
// Bounds pre-transformed positions to 2^20 pixels. In 1/256 pixel that is 2^28, so the edge
// products in TriangleBounds stay within 2^58 and their difference fits an int64_t.
constexpr float TRANSFORMED_LIMIT = 1048576.0f;
// A triangle cut by six planes gains at most one vertex per plane, nine in all, so 16 leaves room
// to spare.
constexpr int32_t MAX_POLYGON = 16;

// Reads each matrix as 16 consecutive floats, row by row, starting at _11. Vertices are row
// vectors, so the product applies `a` first and then `b`.
SwMatrix Multiply(const SwMatrix& a, const SwMatrix& b)
{
    const float* x = &a._11;
    const float* y = &b._11;
    SwMatrix out;
    float* o = &out._11;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            o[r * 4 + c] =
                ((x[r * 4] * y[c] + x[r * 4 + 1] * y[4 + c]) + x[r * 4 + 2] * y[8 + c]) + x[r * 4 + 3] * y[12 + c];
    return out;
}

// Vertex fields sit at arbitrary byte offsets, so the value is copied out rather than read through
// a cast pointer, which could break alignment and aliasing rules.
float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

uint32_t ReadU32(const uint8_t* p)
{
    uint32_t u;
    std::memcpy(&u, p, 4);
    return u;
}

// Splits 0xAARRGGBB into r, g, b, a order, still on the 0..255 scale: 0x80FF4020 gives 255, 64,
// 32, 128. Point packs the channels back in the reverse way.
void ColorToFloats(uint32_t c, float* out)
{
    out[0] = float((c >> 16) & 0xFF);
    out[1] = float((c >> 8) & 0xFF);
    out[2] = float(c & 0xFF);
    out[3] = float(c >> 24);
}

bool IsPow2(int32_t v)
{
    // The v > 0 test is needed because 0 & -1 is also 0, which would let zero pass as a power of
    // two.
    return v > 0 && (v & (v - 1)) == 0;
}

// The level keeps the surface's raw texel pointer, so it is valid only as long as the surface
// keeps that memory.
SwTextureLevel LevelOf(SwSurface* surface)
{
    int32_t w = int32_t(surface->Width()), h = int32_t(surface->Height());
    return SwTextureLevel{surface->Texels(), w, h, IsPow2(w), IsPow2(h)};
}

// Signed distance of a clip vertex to clip plane `p` (rule 2 order).
float PlaneDistance(const SwClipVertex& v, int p)
{
    switch (p) {
        case 0:
            return v.z;
        case 1:
            return v.w - v.z;
        case 2:
            return v.x + GUARD * v.w;
        case 3:
            return GUARD * v.w - v.x;
        case 4:
            return v.y + GUARD * v.w;
        default:
            return GUARD * v.w - v.y;
    }
}

// Bit p is set when the vertex lies outside plane p. The negated comparison also sets it for a
// distance that is not a number, so such a vertex never counts as inside.
uint32_t Outcode(const SwClipVertex& v)
{
    uint32_t code = 0;
    for (int p = 0; p < 6; ++p)
        if (!(PlaneDistance(v, p) >= 0.0f)) code |= 1u << p;
    return code;
}

// in + t (out - in) over position and the first `count` varyings.
SwClipVertex Intersect(const SwClipVertex& in, const SwClipVertex& out, float d_in, float d_out, int32_t count)
{
    // The caller passes the inside vertex first, so d_in >= 0 and d_out < 0 and the divisor is
    // positive. With d_in = 1 and d_out = -3, t is 0.25, a quarter of the way out.
    float t = d_in / (d_in - d_out);
    SwClipVertex r;
    r.x = in.x + t * (out.x - in.x);
    r.y = in.y + t * (out.y - in.y);
    r.z = in.z + t * (out.z - in.z);
    r.w = in.w + t * (out.w - in.w);
    // Varyings from `count` on are left unset, so nothing later may read them.
    for (int32_t k = 0; k < count; ++k) r.v[k] = in.v[k] + t * (out.v[k] - in.v[k]);
    return r;
}

// Clips the polygon in place against the planes in `code`; returns its new vertex count.
int32_t ClipPolygon(SwClipVertex* poly, int32_t n, uint32_t code, int32_t count)
{
    SwClipVertex scratch[MAX_POLYGON];
    for (int p = 0; p < 6 && n > 0; ++p) {
        // A plane whose bit is clear has every original vertex inside, so clipping against it
        // would change nothing.
        if (!(code & (1u << p))) continue;
        int32_t m = 0;
        for (int32_t k = 0; k < n; ++k) {
            const SwClipVertex& cur = poly[k];
            const SwClipVertex& next = poly[(k + 1) % n];
            float dc = PlaneDistance(cur, p), dn = PlaneDistance(next, p);
            bool cur_in = dc >= 0.0f, next_in = dn >= 0.0f;
            // The bound on m keeps the writes inside scratch even if rounding makes an edge cross
            // a plane more often than exact geometry would.
            if (cur_in && m < MAX_POLYGON) scratch[m++] = cur;
            if (cur_in != next_in && m < MAX_POLYGON)
                scratch[m++] = cur_in ? Intersect(cur, next, dc, dn, count) : Intersect(next, cur, dn, dc, count);
        }
        n = m;
        std::memcpy(poly, scratch, sizeof(SwClipVertex) * size_t(n));
    }
    return n;
}

}  // namespace

SwRasterizer::SwRasterizer() : impl(std::make_unique<Impl>()) {}

SwRasterizer::~SwRasterizer() = default;

// Runs the whole draw on the spot, over the full clip rectangle. It uses the geometry kept in
// Impl, so its vectors' memory is reused from draw to draw.
uint64_t SwRasterizer::Draw(const SwDrawState& state, uint32_t primitive, const SwVertexLayout& layout,
                            const uint8_t* vertices, uint32_t vertex_count, const uint16_t* indices,
                            uint32_t index_count)
{
    impl->pixels = 0;
    // Configure overwrites the setup held in Impl, so the address remembered by Load no longer
    // describes it; without this a later Load of that setup would skip its copy.
    impl->loaded = nullptr;
    impl->Configure(state, layout);
    impl->scissor = SwRect{impl->clip_left, impl->clip_top, impl->clip_right, impl->clip_bottom};
    if (impl->clip_left >= impl->clip_right || impl->clip_top >= impl->clip_bottom) return 0;
    // Resizing also cuts off the vertices that clipping appended in the previous draw, so new ones
    // are numbered from vertex_count again.
    impl->own.SizeVertices(vertex_count);
    impl->FetchVertices(layout, vertices, 0, vertex_count, impl->own);
    const uint32_t n = indices ? index_count : vertex_count;
    impl->Bin(primitive, indices, n, 0, PrimitiveCount(primitive, n), impl->own);
    impl->geo = &impl->own;
    for (uint32_t k = 0; k < uint32_t(impl->own.primitives.size()); ++k) impl->DrawBinned(primitive, k);
    return impl->pixels;
}

std::unique_ptr<SwDrawSetup> SwRasterizer::Prepare(const SwDrawState& state, const SwVertexLayout& layout)
{
    impl->loaded = nullptr;
    impl->Configure(state, layout);
    // Copies just the SwDrawSetup base out of Impl. The copy holds raw pointers to colour, depth
    // and texel memory, which must outlive its use.
    return std::make_unique<SwDrawSetup>(static_cast<const SwDrawSetup&>(*impl));
}

void SwRasterizer::Bin(const SwDrawSetup& setup, uint32_t primitive, const SwVertexLayout& layout,
                       const uint8_t* vertices, uint32_t vertex_count, const uint16_t* indices, uint32_t index_count,
                       SwGeometry& geometry)
{
    impl->Load(setup);
    // Load returns early for a setup already copied in, whose clip rectangle may still be cut to
    // the last tile; cutting to the scissor itself restores the full one.
    impl->CutTo(impl->scissor);
    // Cleared before the early return, so a draw with an empty clip rectangle leaves no primitives
    // from an earlier use of the geometry.
    geometry.primitives.clear();
    geometry.bounds.clear();
    if (impl->clip_left >= impl->clip_right || impl->clip_top >= impl->clip_bottom) return;
    // A geometry last used as a piece would otherwise read its vertices from the old source
    // instead of the ones fetched here.
    geometry.source = nullptr;
    geometry.SizeVertices(vertex_count);
    impl->FetchVertices(layout, vertices, 0, vertex_count, geometry);
    const uint32_t n = indices ? index_count : vertex_count;
    impl->Bin(primitive, indices, n, 0, PrimitiveCount(primitive, n), geometry);
}

// Writes only elements first .. first + count - 1 of the per-vertex arrays, which is what lets
// several threads fill one geometry with separate ranges. It neither resizes nor clears anything,
// since that would disturb the other ranges.
void SwRasterizer::FetchVertices(const SwDrawSetup& setup, const SwVertexLayout& layout, const uint8_t* vertices,
                                 uint32_t first, uint32_t count, SwGeometry& geometry)
{
    impl->Load(setup);
    impl->CutTo(impl->scissor);
    // BinPiece makes the same test on the same setup, so vertices left unfetched here are not read
    // there.
    if (impl->clip_left >= impl->clip_right || impl->clip_top >= impl->clip_bottom) return;
    impl->FetchVertices(layout, vertices, first, count, geometry);
}

// The piece's `source` must already point at the draw's fetched geometry, because vertex lookups
// and the numbering of clipped vertices go through it.
void SwRasterizer::BinPiece(const SwDrawSetup& setup, uint32_t primitive, uint32_t vertex_count,
                            const uint16_t* indices, uint32_t index_count, uint32_t first, uint32_t last,
                            SwGeometry& piece)
{
    impl->Load(setup);
    impl->CutTo(impl->scissor);
    piece.primitives.clear();
    piece.bounds.clear();
    // A piece's screen array holds just its own clipped vertices, unlike that of a whole draw, so
    // it can be emptied here.
    piece.screen.clear();
    if (impl->clip_left >= impl->clip_right || impl->clip_top >= impl->clip_bottom) return;
    impl->Bin(primitive, indices, indices ? index_count : vertex_count, first, last, piece);
}

// Left-over vertices are dropped: 7 indices make 2 list triangles, or 5 strip triangles. The
// guards on n stop the unsigned subtraction from wrapping on short input, and an unknown type has
// no primitives.
uint32_t SwRasterizer::PrimitiveCount(uint32_t primitive, uint32_t n)
{
    switch (primitive) {
        case SW_PT_POINTLIST:
            return n;
        case SW_PT_LINELIST:
            return n / 2;
        case SW_PT_LINESTRIP:
            return n >= 1 ? n - 1 : 0;
        case SW_PT_TRIANGLELIST:
            return n / 3;
        case SW_PT_TRIANGLESTRIP:
        case SW_PT_TRIANGLEFAN:
            return n >= 2 ? n - 2 : 0;
        default:
            return 0;
    }
}

void SwRasterizer::BeginTile(const SwDrawSetup& setup, const SwGeometry& geometry, const SwRect& tile)
{
    impl->Load(setup);
    // Cuts from the stored scissor, not from the previous tile's rectangle, so tiles can follow
    // one another in any order.
    impl->CutTo(tile);
    impl->geo = &geometry;
}

void SwRasterizer::DrawBinned(uint32_t primitive, uint32_t index)
{
    impl->DrawBinned(primitive, index);
}

// BeginTile does not reset the counter, so stores under several BeginTile calls add up until they
// are collected here. Pointing `geo` back at the own geometry avoids keeping a pointer to one the
// caller may free.
uint64_t SwRasterizer::EndTile()
{
    uint64_t stored = impl->pixels;
    impl->pixels = 0;
    impl->geo = &impl->own;
    return stored;
}

// Starts the depth-only pass with no pixel owned by a triangle, which UINT32_MAX marks. The area
// must not be inverted, since its width and height are multiplied as unsigned sizes: 64 by 32
// pixels give 2048 entries. The tag is left as it was, so SetVisibilityTag has to come before the
// first triangle.
void SwRasterizer::BeginVisibility(const SwRect& area)
{
    SwVisibility& v = impl->visibility;
    v.active = true;
    v.shading = false;
    v.area = area;
    v.ids.assign(size_t(area.right - area.left) * size_t(area.bottom - area.top), UINT32_MAX);
    v.shown.clear();
    v.rows.clear();
    v.next = 0;
}

void SwRasterizer::SetVisibilityTag(uint32_t tag)
{
    impl->visibility.tag = tag;
}

void SwRasterizer::ShadeVisible(uint32_t tag)
{
    // From the first shading call on, triangles are no longer recorded; all depth-only drawing of
    // the tile must be finished by then.
    impl->visibility.active = false;
    impl->ShadeShown(tag);
}

void SwRasterizer::EndVisibility()
{
    impl->visibility.active = false;
    // Clearing keeps the vectors' capacity, so the next tile can record its triangles without
    // allocating afresh.
    impl->visibility.shown.clear();
    impl->visibility.rows.clear();
}

void SwRasterizer::ForgetSetup()
{
    impl->loaded = nullptr;
}

void SwRasterizer::Impl::Load(const SwDrawSetup& setup)
{
    // The address is the only test: a setup changed in place would not be copied again. Skipping
    // the copy matters because the configuration is large and BeginTile may name the same setup
    // many times.
    if (loaded == &setup) return;
    static_cast<SwDrawSetup&>(*this) = setup;
    loaded = &setup;
    // Taken right after the copy, while clip_* still holds the uncut rectangle that CutTo starts
    // from.
    scissor = SwRect{clip_left, clip_top, clip_right, clip_bottom};
}

// A tile that misses the scissor leaves left >= right or top >= bottom, which callers treat as
// empty. A scissor of 10..100 cut to a tile of 64..128 gives 64..100; cut to 128..192 it gives
// 128..100, so no pixel.
void SwRasterizer::Impl::CutTo(const SwRect& tile)
{
    clip_left = std::max(scissor.left, tile.left);
    clip_top = std::max(scissor.top, tile.top);
    clip_right = std::min(scissor.right, tile.right);
    clip_bottom = std::min(scissor.bottom, tile.bottom);
}

void SwRasterizer::Impl::Configure(const SwDrawState& state, const SwVertexLayout& layout)
{
    const uint32_t* rs = state.render;
    // Only the stages in use are filled in below; the rest of the (large) configuration is never read.
    cfg.specular = rs[SW_RS_SPECULARENABLE] != 0;
    cfg.alpha_test = rs[SW_RS_ALPHATESTENABLE] != 0;
    cfg.alpha_func = rs[SW_RS_ALPHAFUNC];
    cfg.alpha_ref = rs[SW_RS_ALPHAREF];
    cfg.blend = rs[SW_RS_ALPHABLENDENABLE] != 0;
    cfg.src_blend = rs[SW_RS_SRCBLEND];
    cfg.dst_blend = rs[SW_RS_DESTBLEND];
    cfg.target_has_alpha = state.target->Format().masks[3] != 0;
    cfg.factor = rs[SW_RS_TEXTUREFACTOR];
    // Without a depth buffer the depth test and depth writes are both off, whatever the render
    // states say, so the null `depth` below is not used by either.
    z_enabled = rs[SW_RS_ZENABLE] != 0 && state.zbuffer != nullptr;
    cfg.z_test = z_enabled;
    cfg.z_write = z_enabled && rs[SW_RS_ZWRITEENABLE] != 0;
    cfg.z_func = rs[SW_RS_ZFUNC];
    cfg.last_pixel = rs[SW_RS_LASTPIXEL] != 0;
    cfg.flat_shade = rs[SW_RS_SHADEMODE] == SW_SHADE_FLAT;
    cfg.cull = rs[SW_RS_CULLMODE];
    cfg.path = SwCodePathInUse();
    is_transformed = layout.is_transformed;
    viewport = state.viewport;
    clip_left = int32_t(viewport.x);
    clip_top = int32_t(viewport.y);
    // The right and bottom edges are exclusive and limited to the target: x = 100 and width = 600
    // on a target 640 wide give 100..640.
    clip_right = int32_t(std::min(viewport.x + viewport.width, state.target->Width()));
    clip_bottom = int32_t(std::min(viewport.y + viewport.height, state.target->Height()));
    color_bits = state.target->RawBits();
    color_pitch = state.target->Pitch();
    depth = z_enabled ? state.zbuffer->RawDepth() : nullptr;
    depth_pitch = int32_t(state.target->Width());
    // ConfigureStage adds to this count as it hands out coordinate slots, so it has to start from
    // zero, and varying_count can be set only after the loop.
    texture_varyings = 0;
    cfg.stage_count = 0;
    // The first stage with a disabled colour operation ends the chain; later stages are ignored
    // even if they are enabled.
    while (cfg.stage_count < SW_STAGE_COUNT && state.stage[cfg.stage_count][SW_TSS_COLOROP] != SW_TOP_DISABLE) {
        ConfigureStage(state, cfg.stage_count);
        ++cfg.stage_count;
    }
    varying_count = SW_VARYING_TEXTURE + texture_varyings;
    transform = Multiply(Multiply(state.world, state.view), state.projection);
    // Only the low 16 bits hold the set number. It is not checked here; FetchVertices compares it
    // with what the layout offers.
    for (uint32_t s = 0; s < SW_STAGE_COUNT; ++s) texcoord_set[s] = state.stage[s][SW_TSS_TEXCOORDINDEX] & 0xFFFF;
}

void SwRasterizer::Impl::ConfigureStage(const SwDrawState& state, uint32_t s)
{
    const uint32_t* ts = state.stage[s];
    SwStageConfig& st = cfg.stages[s];
    st.color_op = ts[SW_TSS_COLOROP];
    st.color_arg1 = ts[SW_TSS_COLORARG1];
    st.color_arg2 = ts[SW_TSS_COLORARG2];
    st.alpha_op = ts[SW_TSS_ALPHAOP];
    st.alpha_arg1 = ts[SW_TSS_ALPHAARG1];
    st.alpha_arg2 = ts[SW_TSS_ALPHAARG2];
    // Tells whether an operation really needs the texture, so that unused stages cost neither
    // sampling nor coordinates. The two texture-alpha blends read it even when neither argument
    // names it, and the select operations look at one argument only.
    auto reads = [](uint32_t op, uint32_t a1, uint32_t a2) {
        if (op == SW_TOP_DISABLE || SwIsPassThrough(op)) return false;
        bool arg1 = (a1 & SW_TA_SELECTMASK) == SW_TA_TEXTURE, arg2 = (a2 & SW_TA_SELECTMASK) == SW_TA_TEXTURE;
        if (op == SW_TOP_BLENDTEXTUREALPHA || op == SW_TOP_BLENDTEXTUREALPHAPM) return true;
        if (op == SW_TOP_SELECTARG1) return arg1;
        if (op == SW_TOP_SELECTARG2) return arg2;
        return arg1 || arg2;
    };
    st.samples = reads(st.color_op, st.color_arg1, st.color_arg2) || reads(st.alpha_op, st.alpha_arg1, st.alpha_arg2);
    SwSurface* texture = state.textures[s];
    st.has_texture = texture != nullptr && !texture->IsLostNow();
    // -1 marks a stage without coordinates. On the early return below, the sampler keeps whatever
    // an earlier draw left in it, so it must not be read for such a stage.
    st.coord = -1;
    if (!st.samples || !st.has_texture) return;
    SwSampler& sm = st.sampler;
    sm.level_count = 0;
    sm.is_cube = texture->IsCubeMap();
    sm.address_u = ts[SW_TSS_ADDRESSU];
    sm.address_v = ts[SW_TSS_ADDRESSV];
    sm.border = ts[SW_TSS_BORDERCOLOR];
    sm.mag_linear = ts[SW_TSS_MAGFILTER] >= SW_TFG_LINEAR;
    sm.min_linear = ts[SW_TSS_MINFILTER] >= SW_TFN_LINEAR;
    sm.mip_linear = ts[SW_TSS_MIPFILTER] == SW_TFP_LINEAR;
    // Bias in 1/256 levels; a bias that is not a number or beyond +-256 levels counts as 0.
    float bias = std::bit_cast<float>(ts[SW_TSS_MIPMAPLODBIAS]) * 256.0f;
    // Both comparisons fail for not-a-number, and the limits keep the conversion within int32_t. A
    // bias of 0.5 becomes 128 and -1.25 becomes -320.
    sm.lod_bias = (bias > -65536.0f && bias < 65536.0f) ? int32_t(bias) : 0;
    if (sm.is_cube) {
        // A cube map without one of its faces uses the texture's own surface in that place, so
        // every face entry is filled.
        for (uint32_t f = 0; f < 6; ++f) sm.faces[f] = LevelOf(texture->Face(f) ? texture->Face(f) : texture);
        // Level 0 is filled for cube maps too, because width0 and height0 are read from it below.
        sm.levels[0] = sm.faces[0];
        sm.level_count = 1;
    } else {
        SwSurface* level = texture;
        // Skipping stops at the last existing level, so `level` stays non-null: a limit of 9 on a
        // chain of three levels leaves the smallest one as levels[0].
        for (uint32_t skip = ts[SW_TSS_MAXMIPLEVEL]; skip > 0 && level->NextLevel(); --skip) level = level->NextLevel();
        for (sm.level_count = 0; level && sm.level_count < SW_MAX_LEVELS; level = level->NextLevel())
            sm.levels[sm.level_count++] = LevelOf(level);
    }
    sm.uses_mips = !sm.is_cube && ts[SW_TSS_MIPFILTER] != SW_TFP_NONE && sm.level_count > 1;
    // A sampler that the wide code cannot handle falls back to the plain path for this stage
    // alone; the draw's own path is unchanged.
    sm.path = SwWideSamplerFits(sm) ? cfg.path : SwCodePath::PLAIN;
    sm.width0 = float(sm.levels[0].width);
    sm.height0 = float(sm.levels[0].height);
    // Each sampled stage takes the next three varyings. If stages 0 and 2 sample and stage 1 does
    // not, their offsets are 8 and 11, stage 1 keeps -1 and varying_count ends at 14.
    st.coord = SW_VARYING_TEXTURE + texture_varyings;
    texture_varyings += 3;
}

void SwRasterizer::Impl::FetchVertices(const SwVertexLayout& layout, const uint8_t* data, uint32_t first,
                                       uint32_t count, SwGeometry& g)
{
    // Exactly one screen vertex per vertex: those of clipped primitives follow (Bin).
    const SwMatrix& m = transform;
    for (uint32_t i = first; i < first + count; ++i) {
        // Widening the index first keeps the byte offset from overflowing 32 bits on large vertex
        // buffers.
        const uint8_t* src = data + size_t(i) * layout.size;
        SwClipVertex& out = g.clip[i];
        float px = ReadFloat(src), py = ReadFloat(src + 4), pz = ReadFloat(src + 8);
        if (layout.is_transformed) {
            out.x = px, out.y = py, out.z = pz, out.w = ReadFloat(src + 12);
        } else {
            // The position is a row vector with an implied w of 1, which is why the fourth matrix
            // row is added unscaled.
            out.x = ((px * m._11 + py * m._21) + pz * m._31) + m._41;
            out.y = ((px * m._12 + py * m._22) + pz * m._32) + m._42;
            out.z = ((px * m._13 + py * m._23) + pz * m._33) + m._43;
            out.w = ((px * m._14 + py * m._24) + pz * m._34) + m._44;
        }
        // Without a diffuse colour the vertex is opaque white, and without a specular colour it is
        // zero.
        ColorToFloats(layout.diffuse >= 0 ? ReadU32(src + layout.diffuse) : 0xFFFFFFFFu, out.v + SW_VARYING_DIFFUSE);
        ColorToFloats(layout.specular >= 0 ? ReadU32(src + layout.specular) : 0u, out.v + SW_VARYING_SPECULAR);
        for (uint32_t s = 0; s < cfg.stage_count; ++s) {
            int32_t at = cfg.stages[s].coord;
            if (at < 0) continue;
            uint32_t set = texcoord_set[s];
            float* c = out.v + at;
            // Zeroed first, so a coordinate set the layout lacks reads as 0, and a set of two
            // floats gets 0 as its third.
            c[0] = c[1] = c[2] = 0.0f;
            if (set >= layout.texcoord_count) continue;
            const uint8_t* tc = src + layout.texcoord[set];
            for (uint32_t k = 0; k < std::min(layout.texcoord_floats[set], 3u); ++k) c[k] = ReadFloat(tc + 4 * k);
        }
        // Pre-transformed vertices get no outcode and so are never clipped against planes;
        // ToScreen rejects the unusable ones instead.
        g.outcodes[i] = layout.is_transformed ? 0 : Outcode(out);
        // The screen vertex is written only when the outcode is 0. Otherwise its slot may hold old
        // data, and binning works from the clip-space vertex instead.
        g.on_screen[i] = g.outcodes[i] == 0 && ToScreen(out, g.screen[i]);
    }
}

void SwRasterizer::Impl::Bin(uint32_t primitive, const uint16_t* indices, uint32_t n, uint32_t first, uint32_t last,
                             SwGeometry& g)
{
    g.primitives.clear();
    g.bounds.clear();
    // Callers may pass a `last` beyond the end; clamping keeps the index reads within the draw.
    last = std::min(last, SwRasterizer::PrimitiveCount(primitive, n));
    auto at = [&](uint32_t k) { return indices ? uint32_t(indices[k]) : k; };
    switch (primitive) {
        case SW_PT_POINTLIST:
            for (uint32_t j = first; j < last; ++j) BinPoint(at(j), g);
            break;
        case SW_PT_LINELIST:
            for (uint32_t j = first; j < last; ++j) BinLine(at(2 * j), at(2 * j + 1), g);
            break;
        case SW_PT_LINESTRIP:
            for (uint32_t j = first; j < last; ++j) BinLine(at(j), at(j + 1), g);
            break;
        case SW_PT_TRIANGLELIST:
            for (uint32_t j = first; j < last; ++j) BinTriangle(at(3 * j), at(3 * j + 1), at(3 * j + 2), g);
            break;
        case SW_PT_TRIANGLESTRIP:
            for (uint32_t j = first; j < last; ++j) {
                // Every second strip triangle has the opposite winding, so its first two vertices
                // are swapped to keep culling consistent: triangle 1 is drawn as 2, 1, 3.
                if (j % 2 == 0)
                    BinTriangle(at(j), at(j + 1), at(j + 2), g);
                else
                    BinTriangle(at(j + 1), at(j), at(j + 2), g);
            }
            break;
        case SW_PT_TRIANGLEFAN:
            for (uint32_t j = first; j < last; ++j) BinTriangle(at(0), at(j + 1), at(j + 2), g);
            break;
        default:
            break;
    }
}

void SwRasterizer::Impl::DrawBinned(uint32_t primitive, uint32_t index)
{
    const SwBinnedPrimitive& p = geo->primitives[index];
    switch (primitive) {
        case SW_PT_POINTLIST:
            // Points keep their clip-space vertex, because Point repeats the position test against
            // the current clip rectangle.
            Point(geo->Vertices().clip[p.a]);
            break;
        case SW_PT_LINELIST:
        case SW_PT_LINESTRIP:
            RasterLine(geo->Screen(p.a), geo->Screen(p.b));
            break;
        default:
            RasterTriangle(geo->Screen(p.a), geo->Screen(p.b), geo->Screen(p.c));
            break;
    }
}

// Maps a vertex to snapped screen coordinates, or returns false when it has no usable position.
// Callers then drop the whole primitive.
bool SwRasterizer::Impl::ToScreen(const SwClipVertex& in, SwScreenVertex& out) const
{
    float sx, sy, sz, q;
    if (is_transformed) {
        sx = in.x, sy = in.y, sz = in.z, q = in.w;
        bool finite = std::isfinite(sx) && std::isfinite(sy) && std::isfinite(sz) && std::isfinite(q);
        if (!finite || std::fabs(sx) > TRANSFORMED_LIMIT || std::fabs(sy) > TRANSFORMED_LIMIT) return false;
    } else {
        // Written as a negation so that a w that is not a number is refused along with zero and
        // negative ones, before the division.
        if (!(in.w > 0.0f)) return false;
        q = 1.0f / in.w;
        // Maps x / w from -1..1 onto the viewport: 0.5 in a viewport 640 wide at x = 0 gives 480.
        // The y formula is flipped because screen rows count downwards.
        sx = float(viewport.x) + (in.x * q + 1.0f) * (float(viewport.width) * 0.5f);
        sy = float(viewport.y) + (1.0f - in.y * q) * (float(viewport.height) * 0.5f);
        sz = viewport.min_z + (in.z * q) * (viewport.max_z - viewport.min_z);
        if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(sz)) return false;
    }
    // Rounds to the nearest 1/256 pixel, halves upwards: 10.3 gives 2637. The float position is
    // then derived from the snapped one, so interpolation and integer coverage use the same point.
    out.sx = int64_t(std::floor(sx * 256.0f + 0.5f));
    out.sy = int64_t(std::floor(sy * 256.0f + 0.5f));
    out.x = float(out.sx) / 256.0f;
    out.y = float(out.sy) / 256.0f;
    out.z = sz;
    out.q = q;
    for (int32_t k = 0; k < SW_VARYING_TEXTURE; ++k) out.v[k] = in.v[k];
    // Coordinates times q vary linearly across the screen, as q does, so dividing one by the other
    // at a pixel gives perspective-correct values. Colours skip this and are interpolated directly
    // in screen space.
    for (int32_t k = SW_VARYING_TEXTURE; k < varying_count; ++k) out.v[k] = in.v[k] * q;
    return true;
}

void SwRasterizer::Impl::BinTriangle(uint32_t ia, uint32_t ib, uint32_t ic, SwGeometry& g)
{
    const SwGeometry& v = g.Vertices();
    // The union names every plane that at least one vertex is outside of, which are the planes
    // ClipPolygon has to visit.
    uint32_t code = v.outcodes[ia] | v.outcodes[ib] | v.outcodes[ic];
    if (code == 0) {
        if (v.on_screen[ia] && v.on_screen[ib] && v.on_screen[ic]) AddTriangle(ia, ib, ic, g);
        return;
    }
    SwScreenVertex s[MAX_POLYGON];
    SwClipVertex poly[MAX_POLYGON] = {v.clip[ia], v.clip[ib], v.clip[ic]};
    int32_t n = ClipPolygon(poly, 3, code, varying_count);
    // All vertices are converted before any is added, so a failure drops the triangle without
    // leaving part of it in the geometry. A polygon clipped away entirely has n = 0 and adds
    // nothing.
    for (int32_t k = 0; k < n; ++k)
        if (!ToScreen(poly[k], s[k])) return;
    // Must be read before the insert, since it is the number the first new vertex will get.
    const uint32_t first = g.NextScreen();
    g.screen.insert(g.screen.end(), s, s + n);
    // Splits the convex polygon into a fan, which keeps the winding: four vertices give (0, 1, 2)
    // and (0, 2, 3), counted from `first`.
    for (int32_t k = 1; k + 1 < n; ++k) AddTriangle(first, first + uint32_t(k), first + uint32_t(k) + 1, g);
}

void SwRasterizer::Impl::AddTriangle(uint32_t ia, uint32_t ib, uint32_t ic, SwGeometry& g)
{
    int64_t area;
    SwRect pixels;
    if (!TriangleBounds(g.Screen(ia), g.Screen(ib), g.Screen(ic), area, pixels)) return;
    g.primitives.push_back(SwBinnedPrimitive{ia, ib, ic});
    // TriangleBounds returns inclusive right and bottom edges, while stored bounds are exclusive,
    // hence the added one.
    g.bounds.push_back(SwRect{pixels.left, pixels.top, pixels.right + 1, pixels.bottom + 1});
}

bool SwRasterizer::Impl::TriangleBounds(const SwScreenVertex& va, const SwScreenVertex& vb, const SwScreenVertex& vc,
                                        int64_t& area, SwRect& pixels) const
{
    // Twice the signed area in units of 1/256 pixel squared, positive for clockwise on screen.
    // Corners (0, 0), (256, 0), (0, 256) give 65536. A zero area is dropped whatever the cull
    // mode.
    area = (vb.sx - va.sx) * (vc.sy - va.sy) - (vb.sy - va.sy) * (vc.sx - va.sx);
    if (area == 0) return false;
    if ((cfg.cull == SW_CULL_CCW && area < 0) || (cfg.cull == SW_CULL_CW && area > 0)) return false;
    int64_t min_x = std::min({va.sx, vb.sx, vc.sx}), max_x = std::max({va.sx, vb.sx, vc.sx});
    int64_t min_y = std::min({va.sy, vb.sy, vc.sy}), max_y = std::max({va.sy, vb.sy, vc.sy});
    // Negating twice turns the floor into a ceiling, because pixels are sampled at whole
    // coordinates. From 2637 to 5000 the columns are 11..19; from 257 to 500 they are 2..1, so the
    // triangle covers no sample and is dropped.
    int64_t x_lo = std::max<int64_t>(clip_left, -SwFloorDiv(-min_x, 256));
    int64_t x_hi = std::min<int64_t>(clip_right - 1, SwFloorDiv(max_x, 256));
    int64_t y_lo = std::max<int64_t>(clip_top, -SwFloorDiv(-min_y, 256));
    int64_t y_hi = std::min<int64_t>(clip_bottom - 1, SwFloorDiv(max_y, 256));
    if (x_lo > x_hi || y_lo > y_hi) return false;
    pixels = SwRect{int32_t(x_lo), int32_t(y_lo), int32_t(x_hi), int32_t(y_hi)};
    return true;
}

void SwRasterizer::Impl::BinLine(uint32_t ia, uint32_t ib, SwGeometry& g)
{
    const SwGeometry& v = g.Vertices();
    uint32_t code = v.outcodes[ia] | v.outcodes[ib];
    if (code == 0) {
        if (v.on_screen[ia] && v.on_screen[ib]) AddLine(ia, ib, g);
        return;
    }
    SwScreenVertex s0, s1;
    SwClipVertex p0 = v.clip[ia], p1 = v.clip[ib];
    for (int p = 0; p < 6; ++p) {
        if (!(code & (1u << p))) continue;
        // Distances are computed anew for each plane, since an earlier plane may have moved an end
        // point.
        float d0 = PlaneDistance(p0, p), d1 = PlaneDistance(p1, p);
        bool in0 = d0 >= 0.0f, in1 = d1 >= 0.0f;
        // Both ends outside one plane means that no part of the line is left.
        if (!in0 && !in1) return;
        if (in0 && !in1)
            p1 = Intersect(p0, p1, d0, d1, varying_count);
        else if (!in0 && in1)
            p0 = Intersect(p1, p0, d1, d0, varying_count);
    }
    if (!ToScreen(p0, s0) || !ToScreen(p1, s1)) return;
    const uint32_t first = g.NextScreen();
    g.screen.push_back(s0);
    g.screen.push_back(s1);
    AddLine(first, first + 1, g);
}

// Every pixel of a line lies within its end points' pixels widened by one (the ends reach half a pixel beyond
// them).
void SwRasterizer::Impl::AddLine(uint32_t ia, uint32_t ib, SwGeometry& g)
{
    const SwScreenVertex& a = g.Screen(ia);
    const SwScreenVertex& b = g.Screen(ib);
    // Ends at 2560 and 5120, which are pixels 10 and 20, give the columns 9..21 before the clip
    // rectangle is applied.
    int64_t x_lo = std::max<int64_t>(clip_left, SwFloorDiv(std::min(a.sx, b.sx), 256) - 1);
    int64_t x_hi = std::min<int64_t>(clip_right - 1, SwFloorDiv(std::max(a.sx, b.sx), 256) + 1);
    int64_t y_lo = std::max<int64_t>(clip_top, SwFloorDiv(std::min(a.sy, b.sy), 256) - 1);
    int64_t y_hi = std::min<int64_t>(clip_bottom - 1, SwFloorDiv(std::max(a.sy, b.sy), 256) + 1);
    if (x_lo > x_hi || y_lo > y_hi) return;
    g.primitives.push_back(SwBinnedPrimitive{ia, ib, 0});
    g.bounds.push_back(SwRect{int32_t(x_lo), int32_t(y_lo), int32_t(x_hi) + 1, int32_t(y_hi) + 1});
}

void SwRasterizer::Impl::BinPoint(uint32_t ia, SwGeometry& g)
{
    SwScreenVertex s;
    int32_t px, py;
    if (!PointPixel(g.Vertices().clip[ia], s, px, py)) return;
    // Only the vertex number is kept; the screen vertex computed for the test is discarded and
    // worked out again by Point.
    g.primitives.push_back(SwBinnedPrimitive{ia, 0, 0});
    g.bounds.push_back(SwRect{px, py, px + 1, py + 1});
}

bool SwRasterizer::Impl::PointPixel(const SwClipVertex& a, SwScreenVertex& s, int32_t& x, int32_t& y) const
{
    if (!is_transformed) {
        // A point is held to the exact view volume, not to the wider side planes used for
        // triangles and lines, so the stored outcode would not be enough here. Comparisons with
        // not-a-number fail and reject the point.
        bool inside = a.z >= 0.0f && a.z <= a.w && a.x >= -a.w && a.x <= a.w && a.y >= -a.w && a.y <= a.w;
        if (!inside) return false;
    }
    if (!ToScreen(a, s)) return false;
    // Adding half a pixel before the shift rounds to the nearest pixel: 2637 gives 10, while 2688,
    // exactly 10.5, gives 11.
    int64_t px = (s.sx + 128) >> 8, py = (s.sy + 128) >> 8;
    // During tile drawing this rectangle is the tile's, so of tiles that do not overlap just one
    // stores the point.
    if (px < clip_left || px >= clip_right || py < clip_top || py >= clip_bottom) return false;
    x = int32_t(px), y = int32_t(py);
    return true;
}

void SwRasterizer::Impl::Point(const SwClipVertex& a)
{
    SwScreenVertex s;
    int32_t px, py;
    if (!PointPixel(a, s, px, py)) return;
    SwPixelBatch& batch = batch_storage;
    batch.count = 0;
    int32_t t = AddPixel(batch, px, py, s.z);
    // A negative slot means the pixel failed the depth test, so there is nothing to shade.
    if (t < 0) return;
    for (uint32_t st = 0; st < cfg.stage_count; ++st) {
        int32_t at = cfg.stages[st].coord;
        // A single vertex needs no interpolation, so its coordinates are taken straight from clip
        // space, without the factor q. Stages without coordinates get 0, because the batch is
        // reused and may hold older values.
        for (int k = 0; k < 3; ++k) batch.coord[st][k][t] = at >= 0 ? a.v[at + k] : 0.0f;
        batch.rho2[st][t] = 0.0f;
    }
    const float* v = a.v;
    auto ch = [&](int32_t k) { return uint32_t(SwChannel(v[k])); };
    // Rebuilds 0xAARRGGBB from varyings stored as r, g, b, a, with SwChannel clamping and rounding
    // each channel.
    batch.diffuse[t] = ch(2) | ch(1) << 8 | ch(0) << 16 | ch(3) << 24;
    batch.specular[t] = ch(6) | ch(5) << 8 | ch(4) << 16 | ch(7) << 24;
    ShadeBatch(batch);
}

}  // namespace bh::sw
