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

// The device state one draw call reads.
struct SwDrawState {
    SwSurface* target;
    SwSurface* zbuffer;                         // null: no depth buffer
    const uint32_t* render;                     // SW_RS_COUNT render states
    const uint32_t (*stage)[SW_TSS_COUNT];      // SW_STAGE_COUNT stages
    SwSurface* const* textures;                 // SW_STAGE_COUNT bound textures (or null)
    SwMatrix world, view, projection;
    SwViewport viewport;
};

class SwRasterizer {
public:
    SwRasterizer();
    ~SwRasterizer();

    // Draws `vertex_count` vertices (through `indices` when not null) as `primitive`. The caller has checked
    // the primitive, the layout and every index. Returns the number of pixels stored.
    uint64_t Draw(const SwDrawState& state, uint32_t primitive, const SwVertexLayout& layout,
                  const uint8_t* vertices, uint32_t vertex_count, const uint16_t* indices, uint32_t index_count);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace bh::sw
