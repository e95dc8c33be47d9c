#pragma once
// The device's pixel machinery: vertex transform, clipping, triangle, line and point rasterization, texture
// sampling, stages, alpha test, depth and blending, following the rules in SwDevice.h. Owned by one device;
// not part of the renderer's interface.

#include "platform/sw/SwTypes.h"
#include "platform/sw/SwVertexLayout.h"

#include <cstdint>
#include <memory>

namespace bh::sw {

class SwSurface;
struct SwDrawSetup;
struct SwGeometry;

// The device state one draw call reads.
struct SwDrawState {
    SwSurface* target;
    SwSurface* zbuffer;                     // null: no depth buffer
    const uint32_t* render;                 // SW_RS_COUNT render states
    const uint32_t (*stage)[SW_TSS_COUNT];  // SW_STAGE_COUNT stages
    SwSurface* const* textures;             // SW_STAGE_COUNT bound textures (or null)
    SwMatrix world, view, projection;
    SwViewport viewport;
};

class SwRasterizer {
public:
    SwRasterizer();
    ~SwRasterizer();

    // Draws `vertex_count` vertices (through `indices` when not null) as `primitive`. The caller has checked
    // the primitive, the layout and every index. Returns the number of pixels stored.
    uint64_t Draw(const SwDrawState& state, uint32_t primitive, const SwVertexLayout& layout, const uint8_t* vertices,
                  uint32_t vertex_count, const uint16_t* indices, uint32_t index_count);

    // The same draw queued and drawn in tiles. Prepare resolves the state on the calling thread (which must
    // keep the bound textures alive and unchanged until the draw has run). Bin, on any thread, transforms
    // the draw's vertices and finds its primitives and the pixels each may touch, into `geometry`. The tiles
    // then draw them: BeginTile cuts the scissor to `tile`, DrawBinned draws primitive `index` of
    // geometry.primitives there, EndTile returns the pixels stored since BeginTile. The bytes a pixel gets do
    // not depend on the tiles.
    std::unique_ptr<SwDrawSetup> Prepare(const SwDrawState& state, const SwVertexLayout& layout);
    void Bin(const SwDrawSetup& setup, uint32_t primitive, const SwVertexLayout& layout, const uint8_t* vertices,
             uint32_t vertex_count, const uint16_t* indices, uint32_t index_count, SwGeometry& geometry);
    // A large draw is binned in pieces, on several threads at once: first its vertices, in ranges
    // (FetchVertices, into a geometry given room for all of them by SwGeometry::SizeVertices), then, once all
    // of them are fetched, its primitives in ranges (BinPiece: primitives first .. last - 1 of the draw, of
    // PrimitiveCount, into a geometry of that piece whose source is the draw's). The tiles draw a piece like
    // a draw.
    void FetchVertices(const SwDrawSetup& setup, const SwVertexLayout& layout, const uint8_t* vertices, uint32_t first,
                       uint32_t count, SwGeometry& geometry);
    void BinPiece(const SwDrawSetup& setup, uint32_t primitive, uint32_t vertex_count, const uint16_t* indices,
                  uint32_t index_count, uint32_t first, uint32_t last, SwGeometry& piece);
    // The primitives a draw of `n` vertices (or indices) has, as Bin counts them.
    static uint32_t PrimitiveCount(uint32_t primitive, uint32_t n);
    void BeginTile(const SwDrawSetup& setup, const SwGeometry& geometry, const SwRect& tile);
    void DrawBinned(uint32_t primitive, uint32_t index);
    uint64_t EndTile();
    // Opaque triangles of a tile in two passes, each pixel shaded once: after BeginVisibility(area) the
    // triangles drawn (DrawBinned) only test and write depth (and count their stored pixels), each noting the
    // pixels it is left showing, under the tag of SetVisibilityTag. ShadeVisible(tag), after a BeginTile with
    // that tag's setup and geometry, then shades the pixels still showing that tag's triangles, in call order.
    // The tags must be shaded in the order they were drawn; EndVisibility ends the tile's two passes. Only for
    // draws on a wide code path without blending or alpha test, whose colours do not depend on the target.
    void BeginVisibility(const SwRect& area);
    void SetVisibilityTag(uint32_t tag);
    void ShadeVisible(uint32_t tag);
    void EndVisibility();
    // Forgets which setup was copied in last (setups may be freed and their memory reused).
    void ForgetSetup();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace bh::sw
