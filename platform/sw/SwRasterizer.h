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

    // The same draw in two halves: Prepare resolves the state on the calling thread (which must keep the
    // bound textures alive and unchanged until the draw has run); Execute draws it, touching only the rows
    // of band `band` of `bands` (see SwRasterizerImpl.h), and returns the pixels stored. The bytes a pixel
    // gets do not depend on the bands.
    std::unique_ptr<SwDrawSetup> Prepare(const SwDrawState& state, const SwVertexLayout& layout);
    uint64_t Execute(const SwDrawSetup& setup, uint32_t primitive, const SwVertexLayout& layout,
                     const uint8_t* vertices, uint32_t vertex_count, const uint16_t* indices, uint32_t index_count,
                     uint32_t band, uint32_t bands);
    // Forgets which setup was copied in last (setups may be freed and their memory reused).
    void ForgetSetup();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace bh::sw
