#pragma once
// The rendering device: render states, texture-stage states, textures, transforms, viewport, clears, scenes,
// draws from memory and from vertex buffers, state blocks. Created by SwDirect3D::CreateDevice on a 32-bit
// render target (with the z-buffer attached to it at that moment).
//
// Defaults (what a new device holds; the renderer relies on those it never sets):
//   render states  ZENABLE 1, FILLMODE 3 (solid), SHADEMODE 2 (Gouraud), ZWRITEENABLE 1, ALPHATESTENABLE 0,
//                  LASTPIXEL 1, SRCBLEND 2 (one), DESTBLEND 1 (zero), CULLMODE 3 (counter-clockwise),
//                  ZFUNC 4 (less-or-equal), ALPHAREF 0, ALPHAFUNC 8 (always), DITHERENABLE 0,
//                  ALPHABLENDENABLE 0, FOGENABLE 0, SPECULARENABLE 0, FOGCOLOR 0, FOGTABLEMODE 0,
//                  FOGSTART 0.0f, FOGEND 1.0f, FOGDENSITY 1.0f (float bits), ZBIAS 0, STENCILENABLE 0,
//                  STENCILFAIL/ZFAIL/PASS 1 (keep), STENCILFUNC 8, STENCILREF 0, STENCILMASK and
//                  STENCILWRITEMASK 0xFFFFFFFF, TEXTUREFACTOR 0xFFFFFFFF, WRAP0..7 0, CLIPPING 1,
//                  LIGHTING 0, AMBIENT 0, FOGVERTEXMODE 0, COLORVERTEX 1, LOCALVIEWER 1, NORMALIZENORMALS 0,
//                  DIFFUSEMATERIALSOURCE 1, SPECULARMATERIALSOURCE 2, AMBIENT/EMISSIVEMATERIALSOURCE 0,
//                  VERTEXBLEND 0, CLIPPLANEENABLE 0; every other state 0.
//   stage states   stage 0 COLOROP 4 (modulate), later stages COLOROP 1 (disable); COLORARG1 2 (texture),
//                  COLORARG2 1 (current); stage 0 ALPHAOP 2 (select argument 1), later stages 1 (disable);
//                  ALPHAARG1 2 (texture), ALPHAARG2 1 (current); TEXCOORDINDEX = the stage number;
//                  ADDRESS/ADDRESSU/ADDRESSV 1 (wrap); BORDERCOLOR 0; MAGFILTER 1, MINFILTER 1 (point),
//                  MIPFILTER 1 (none); MIPMAPLODBIAS 0.0f; MAXMIPLEVEL 0; MAXANISOTROPY 1;
//                  BUMPENVMAT00..11, BUMPENVLSCALE, BUMPENVLOFFSET 0; TEXTURETRANSFORMFLAGS 0.
//   transforms     all identity. Viewport: the whole target, depth 0.0 to 1.0. No textures bound.
//
// What is computed and what is only stored:
//   Vertices are transformed by WORLD, VIEW and PROJECTION; lighting, fog, vertex blending, texture
//   transforms, coordinate generation, WRAPn, stencil tests, dithering, z-bias, fill modes other than solid
//   and bump-map operations are not computed (their states are stored and read back). The z-buffer is used
//   when ZENABLE is non-zero and a z-buffer is attached. Stencil values are only cleared.
//
// ===================================== Determinism rules =====================================
// The same calls give the same bytes on every machine and run. Everything below is single-precision IEEE
// arithmetic in the order written, round to nearest, no fused multiply-add (-ffp-contract=off), no
// fast-math, no library maths whose result may differ between C libraries; integers where stated.
//
//  1. Transform. M = (WORLD x VIEW) x PROJECTION, each element a sum over k = 1..4 in ascending k. A position
//     p gives clip (x, y, z, w) with x = ((p.x * M11 + p.y * M21) + p.z * M31) + M41, and so on per column.
//  2. Clipping (XYZ vertices). A vertex is inside plane d when d >= 0, with the planes, in this order:
//     z (near), w - z (far), x + 4w, 4w - x, y + 4w, 4w - y (the last four form a guard band four times the
//     view volume; pixels outside the viewport are cut by the scissor of rule 9). A triangle or line with
//     all vertices inside every plane is not clipped. Otherwise it is clipped plane by plane
//     (Sutherland-Hodgman); an edge crossing a plane gets the new vertex v_in + t (v_out - v_in) for every
//     attribute, t = d_in / (d_in - d_out), always computed from the inside vertex, so an edge shared by two
//     triangles is cut at the same point. A clipped polygon (p0, ..., pn) is drawn as the fan (p0, pk, pk+1).
//     Points are dropped unless 0 <= z <= w, -w <= x <= w and -w <= y <= w. Primitives with a vertex of
//     w <= 0 after clipping are dropped. XYZRHW vertices are not clipped, only scissored; a primitive with a
//     coordinate that is not finite or beyond +-1,048,576 pixels is dropped.
//  3. Viewport. rhw = 1 / w; screen x = X + (x * rhw + 1) * (W * 0.5), y = Y + (1 - y * rhw) * (H * 0.5),
//     z = MinZ + (z * rhw) * (MaxZ - MinZ), with X, Y, W, H the viewport as floats. XYZRHW vertices give
//     their x, y, z and rhw as they are.
//  4. Snapping. Screen x and y become integers in 1/256 pixel: floor(v * 256 + 0.5). Pixel (i, j) is sampled
//     at its centre, the integer point (i, j).
//  5. Triangles. With a, b, c snapped, E_ab(p) = (b.x - a.x)(p.y - a.y) - (b.y - a.y)(p.x - a.x) in 64-bit
//     integers, area = E_ab(c). area 0 draws nothing. area > 0 is clockwise on the screen (y down).
//     CULLMODE 3 (counter-clockwise) drops area < 0, CULLMODE 2 drops area > 0, 1 drops nothing. The
//     second and third vertices are exchanged when area < 0, and a pixel is covered when each of the three
//     edges (a->b, b->c, c->a) has E > 0, or E = 0 and the edge is a top edge (dy = 0 and dx > 0) or a left
//     edge (dy < 0) (top-left rule). So an edge shared by two triangles covers each pixel on it once.
//     Strips: triangle k is (k, k+1, k+2) for even k and (k+1, k, k+2) for odd k; fans (0, k+1, k+2).
//  6. Triangle attributes. Vertex 0 is the triangle's first vertex (after the exchange of rule 5, which
//     swaps the second and third). From the snapped positions as floats (xk = Xk / 256) and an attribute's
//     vertex values a0..a2: dx1 = x1 - x0, dy1 = y1 - y0, dx2 = x2 - x0, dy2 = y2 - y0,
//     inv = 1 / (dx1 dy2 - dx2 dy1), ax = ((a1 - a0) dy2 - (a2 - a0) dy1) inv,
//     ay = ((a2 - a0) dx1 - (a1 - a0) dx2) inv, and at pixel (i, j):
//     a = (a0 + ay (j - y0)) + ax (i - x0). So a constant attribute comes back exactly. Affine in screen space:
//     z, the diffuse and specular channels (0..255 floats; a colour channel is min(255, int(a + 0.5)) and 0
//     below 0), and q = rhw. Perspective-correct: each texture coordinate u is interpolated as u * rhw and
//     divided at the pixel: u = (u q-plane) * (1 / q). SHADEMODE 1 gives all three vertices the colours of
//     the first.
//  7. Lines. Snapped end points; x-major when |dx| >= |dy|. The end points are ordered by the major
//     coordinate, so a line and its reverse cover the same pixels. Along the major axis every pixel from
//     floor((m0 + 128) / 256) to floor((m1 + 128) / 256) inclusive is drawn (LASTPIXEL 0 leaves out the
//     pixel of the primitive's second vertex); the minor coordinate at major pixel c is the line's exact
//     value there rounded half up: floor((n0 dm + (256 c - m0) dn + 128 dm) / (256 dm)) in 64-bit integers.
//     A zero-length line is one pixel. Attributes use t = (256 c - m0) * (1 / dm) clamped to 0..1: affine
//     attributes a0 + t (a1 - a0), texture coordinates perspective-correct as in rule 6.
//  8. Points. One pixel at (floor((X + 128) / 256), floor((Y + 128) / 256)) with the vertex's attributes.
//  9. Scissor. Only pixels inside the viewport and the render target are touched; a clear touches only the
//     viewport (intersected with its rectangles).
// 10. Depth. ZFUNC compares the pixel's z with the stored float; on a pass with ZWRITEENABLE the pixel's z
//     is stored. The z test comes first, but a pixel that then fails the alpha test writes nothing.
// 11. Texture sampling. Texels are 0xAARRGGBB; channels narrower than 8 bits widen by repeating their bits,
//     a channel the format lacks reads 255 (so an A8 texture is white with alpha). u, v in 0..1 span the
//     level; tu = u * W, clamped to +-2^23 (not-a-number as -2^23), and the same for v. A point sample takes
//     texel floor(tu), floor(tv); a linear sample takes i = floor(tu - 0.5), weight fu = int(((tu - 0.5) - i)
//     * 256), the same for v, and per channel lerp(lerp(t00, t10, fu), lerp(t01, t11, fu), fv) with
//     lerp(a, b, f) = (a (256 - f) + b f + 128) >> 8. Integer texel indices are addressed per axis: wrap =
//     index modulo size (non-negative), mirror = modulo 2 size reflected, clamp = 0..size-1, border =
//     BORDERCOLOR for an index outside. A stage with no texture bound samples opaque white. Cube maps take
//     the face of the coordinate (u, v, w) of largest magnitude (ties: x before y before z) and sample its
//     level 0 (filtered by MAGFILTER) at s = (sc / |ma| + 1) / 2, t = (tc / |ma| + 1) / 2 with the usual
//     face axes.
// 12. Mip selection. With MIPFILTER 1 or a single level, level 0 is used. Otherwise the derivatives of u, v
//     in texels of level 0 per pixel are taken from the planes at the pixel (du/dx = (dU/dx - u dQ/dx) / Q,
//     and so on; lines use the derivative along the major axis, points have none), rho2 = max(du/dx^2 +
//     dv/dx^2, du/dy^2 + dv/dy^2) (capped at 3e38; 0 or not a number magnifies), and the level of detail in
//     1/256 steps is lod = L(rho2) / 2 + int(bias * 256) (a bias beyond +-256 levels or not a number counts
//     as 0) where L(f) = (bits(f) >> 15) - (127 << 8) reads the float's exponent and top 8 mantissa bits (a
//     piecewise-linear log2; / 2 rounds toward minus infinity). lod <= 0 magnifies with MAGFILTER at the
//     first level; otherwise MINFILTER applies at level (lod + 128) >> 8 (POINT) or between levels lod >> 8
//     and the next with weight lod & 255 as lerp(s0, s1, w) (LINEAR), levels counted from MAXMIPLEVEL and
//     clamped to the last.
// 13. Stages, per channel in integers 0..255, stage by stage until a COLOROP of DISABLE; CURRENT is the
//     diffuse colour at stage 0. With a and b the two arguments (after COMPLEMENT 255 - x and
//     ALPHAREPLICATE): SELECTARG1 a, SELECTARG2 b, MODULATE (ab + 127) / 255, MODULATE2X / 4X
//     min(255, (k ab + 127) / 255) with k 2 / 4, ADD min(255, a + b), ADDSIGNED clamp(a + b - 128),
//     ADDSIGNED2X clamp(2 (a + b - 128)), SUBTRACT max(0, a - b), ADDSMOOTH a + b - (ab + 127) / 255,
//     BLEND...ALPHA with s the diffuse, texture, factor or current alpha (a s + b (255 - s) + 127) / 255,
//     BLENDTEXTUREALPHAPM min(255, a + (b (255 - s) + 127) / 255), PREMODULATE as MODULATE,
//     MODULATEALPHA_ADDCOLOR min(255, a + (a.alpha b + 127) / 255), MODULATECOLOR_ADDALPHA
//     min(255, (ab + 127) / 255 + a.alpha), MODULATEINVALPHA_ADDCOLOR min(255, (b (255 - a.alpha) + 127)
//     / 255 + a), MODULATEINVCOLOR_ADDALPHA min(255, ((255 - a) b + 127) / 255 + a.alpha), DOTPRODUCT3
//     clamp(sum over r, g, b of (2a - 255)(2b - 255) / 255, the division truncating) in every channel (an
//     ALPHAOP other than a bump operation then sets alpha as usual), BUMPENVMAP and BUMPENVMAPLUMINANCE pass
//     CURRENT on. The four ..._ADD... operations as ALPHAOP select argument 1. An ALPHAOP of DISABLE passes
//     the current alpha on. With SPECULARENABLE the specular colour is added to the result's colour channels
//     (min 255).
// 14. Alpha test. With ALPHATESTENABLE the result's alpha is compared with ALPHAREF & 255 by ALPHAFUNC.
// 15. Blending. With ALPHABLENDENABLE each channel is min(255, (s fs + d fd + 127) / 255) with the factors
//     in 0..255: ZERO 0, ONE 255, SRCCOLOR s, INVSRCCOLOR 255 - s, SRCALPHA sa, INVSRCALPHA 255 - sa,
//     DESTALPHA da, INVDESTALPHA 255 - da, DESTCOLOR d, INVDESTCOLOR 255 - d, SRCALPHASAT min(sa, 255 - da)
//     (255 for alpha); BOTHSRCALPHA as source factor means SRCALPHA / INVSRCALPHA, BOTHINVSRCALPHA
//     INVSRCALPHA / SRCALPHA, whatever DESTBLEND says. An X8R8G8B8 target has destination alpha 255 and every
//     write and clear stores 0xFF in its top byte.
// 16. Order. Primitives are drawn in call order, each triangle's pixels once; a line strip draws each
//     segment in turn (a shared vertex's pixel twice when LASTPIXEL is 1).
// 17. Threads. With more than one thread (SwRenderQueue.h) clears and draws are queued and each thread runs
//     all of them in call order over its own rows; rules 1-16 give every pixel the same bytes whichever
//     rows a thread owns, so the thread count changes no byte and no count of stored pixels.

#include "platform/sw/SwObject.h"
#include "platform/sw/SwTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bh::sw {

class SwDirect3D;
class SwRasterizer;
class SwRenderQueue;
class SwSurface;
class SwVertexBuffer;

// What a device has been asked to do since it was created (or since ResetStats); renderer tests count calls.
struct SwDeviceStats {
    uint32_t set_render_state_calls;
    uint32_t set_stage_state_calls;
    uint32_t set_texture_calls;
    uint32_t set_transform_calls;
    uint32_t clear_calls;
    uint32_t draw_calls;              // every Draw* call that drew (or tried to draw) something
    uint32_t last_draw_primitive;     // primitive type of the last draw call
    uint32_t last_draw_vertex_count;  // vertices of the last draw (for indexed draws: the vertex range)
    uint32_t last_draw_index_count;   // 0 for non-indexed draws
    uint64_t pixels_written;          // pixels that passed every test and were stored
};

class SwDevice : public SwObject {
public:
    // SW_E_INVALID for a state number >= SW_RS_COUNT (stage >= 8 or type >= 32 for stage states).
    int SetRenderState(uint32_t state, uint32_t value);
    int GetRenderState(uint32_t state, uint32_t* value) const;
    int SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    int GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const;
    // Binds a texture's top surface to a stage (null unbinds); the device holds a reference.
    int SetTexture(uint32_t stage, SwSurface* texture);
    int GetTexture(uint32_t stage, SwSurface** texture) const;  // with a new reference (or null)
    int PreLoad(SwSurface* texture);                            // nothing to do; SW_OK

    // SW_E_INVALID for transform types other than 1..6 and 16..23.
    int SetTransform(uint32_t type, const SwMatrix& matrix);
    int GetTransform(uint32_t type, SwMatrix* matrix) const;
    // The viewport must lie inside the render target (SW_E_INVALID otherwise, nothing changes).
    int SetViewport(const SwViewport& viewport);
    int GetViewport(SwViewport* viewport) const;

    // Clears the viewport, or the parts of `rects` (count of them) inside the viewport: SW_CLEAR_TARGET with
    // `color` (0xAARRGGBB), SW_CLEAR_ZBUFFER with `z` (clamped to 0..1), SW_CLEAR_STENCIL with `stencil`.
    // SW_E_INVALID for z or stencil without a z-buffer; SW_E_SURFACE_LOST while the target is lost.
    int Clear(uint32_t count, const SwRect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil);

    // Draws happen only between BeginScene and EndScene (SW_E_WRONG_STATE otherwise).
    int BeginScene();
    int EndScene();

    // Draw `vertex_count` vertices of layout `fvf` from `vertices`. SW_E_INVALID for an unknown primitive or
    // layout, null data, or more than SW_MAX_DRAW_VERTICES vertices or indices; a count too small for one
    // primitive draws nothing and returns SW_OK.
    int DrawPrimitive(uint32_t primitive, uint32_t fvf, const void* vertices, uint32_t vertex_count, uint32_t flags);
    // Indices refer to the `vertex_count` vertices; any index >= vertex_count refuses the whole call
    // (SW_E_INVALID) before anything is drawn.
    int DrawIndexedPrimitive(uint32_t primitive, uint32_t fvf, const void* vertices, uint32_t vertex_count,
                             const uint16_t* indices, uint32_t index_count, uint32_t flags);
    // From a vertex buffer: vertices start .. start + count - 1 (SW_E_INVALID past its end, SW_E_LOCKED
    // while it is locked). Indexed: indices are relative to `start` and must be < count.
    int DrawPrimitiveVB(uint32_t primitive, SwVertexBuffer* buffer, uint32_t start, uint32_t count, uint32_t flags);
    int DrawIndexedPrimitiveVB(uint32_t primitive, SwVertexBuffer* buffer, uint32_t start, uint32_t count,
                               const uint16_t* indices, uint32_t index_count, uint32_t flags);

    // State blocks record render states, stage states, textures, transforms and the viewport (SW_SBT_ALL),
    // only the pixel part (render and stage states, textures) or only the vertex part (transforms, viewport,
    // CULLMODE, CLIPPING, LIGHTING... every state that is not a pixel state). Handles start at 1.
    int CreateStateBlock(uint32_t type, uint32_t* handle);
    int CaptureStateBlock(uint32_t handle);  // records the current values of what the block holds
    int ApplyStateBlock(uint32_t handle);
    int DeleteStateBlock(uint32_t handle);  // SW_E_NOT_FOUND for an unknown handle

    // User clip planes are not offered: SW_E_UNSUPPORTED (max_user_clip_planes is 0).
    int SetClipPlane(uint32_t index, const float plane[4]);
    // Device statistics queries are not offered: SW_E_UNSUPPORTED.
    int GetInfo(uint32_t id, void* info, uint32_t size);
    int GetCaps(SwDeviceDesc* desc) const;
    int EnumTextureFormats(int (*callback)(const SwPixelFormat* format, void* context), void* context);

    SwSurface* RenderTarget() const { return target; }
    // Both run the queued draws first, so that their pixels are counted in the right period.
    const SwDeviceStats& Stats() const;
    void ResetStats();

private:
    friend class SwDirect3D;
    SwDevice(SwDirect3D* d3d, uint32_t device_index, SwSurface* target);
    ~SwDevice() override;

    struct StateBlock {
        uint32_t type;
        uint32_t render[SW_RS_COUNT];
        uint32_t stage[SW_STAGE_COUNT][SW_TSS_COUNT];
        SwSurface* textures[SW_STAGE_COUNT];  // owned references
        SwMatrix transforms[24];
        SwViewport viewport;
    };

    void SetDefaults();
    int CheckDraw(uint32_t primitive, uint32_t fvf, uint32_t vertex_count, uint32_t index_count) const;
    int Draw(uint32_t primitive, uint32_t fvf, const uint8_t* vertices, uint32_t vertex_count, const uint16_t* indices,
             uint32_t index_count);
    void Capture(StateBlock& block) const;
    void Apply(const StateBlock& block);
    static bool IsPixelRenderState(uint32_t state);

    SwDirect3D* d3d;        // owned reference
    uint32_t device_index;  // which device of the driver
    SwSurface* target;      // owned reference
    SwSurface* zbuffer;     // owned reference, or null
    bool in_scene = false;
    uint32_t render[SW_RS_COUNT];
    uint32_t stage[SW_STAGE_COUNT][SW_TSS_COUNT];
    SwSurface* textures[SW_STAGE_COUNT] = {};  // owned references
    SwMatrix transforms[24];
    SwViewport viewport;
    std::vector<std::unique_ptr<StateBlock>> blocks;  // handle h is blocks[h - 1]; null once deleted
    std::unique_ptr<SwRasterizer> rasterizer;
    SwDeviceStats stats{};
    std::unique_ptr<SwRenderQueue> queue;  // draws not yet run (threaded rendering); flushed before the rest
};

}  // namespace bh::sw
