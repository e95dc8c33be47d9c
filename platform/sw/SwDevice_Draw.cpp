// Clears and draw calls of SwDevice.
#include "platform/sw/SwDevice.h"

#include "platform/sw/SwRasterizer.h"
#include "platform/sw/SwRenderQueue.h"
#include "platform/sw/SwSurface.h"
#include "platform/sw/SwSystem.h"
#include "platform/sw/SwVertexBuffer.h"
#include "platform/sw/SwVertexLayout.h"

#include <algorithm>
#include <vector>

namespace bh::sw {

namespace {

// Vertices needed for one primitive of a type; 0 for an unknown type.
uint32_t MinimumVertices(uint32_t primitive)
{
    switch (primitive) {
        case SW_PT_POINTLIST:
            return 1;
        case SW_PT_LINELIST:
        case SW_PT_LINESTRIP:
            return 2;
        case SW_PT_TRIANGLELIST:
        case SW_PT_TRIANGLESTRIP:
        case SW_PT_TRIANGLEFAN:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

int SwDevice::Clear(uint32_t count, const SwRect* rects, uint32_t flags, uint32_t color, float z, uint32_t stencil)
{
    ++stats.clear_calls;
    if ((flags & (SW_CLEAR_ZBUFFER | SW_CLEAR_STENCIL)) && !zbuffer) return SW_E_INVALID;
    if (count > 0 && !rects) return SW_E_INVALID;
    if (target->IsLostNow() || (zbuffer && zbuffer->IsLostNow())) return SW_E_SURFACE_LOST;
    if (target->IsLocked()) return SW_E_LOCKED;
    if (SwSystem::Get().ShouldFail(SwStep::CLEAR)) return SW_E_FAIL;
    SwRect view{int32_t(viewport.x), int32_t(viewport.y), int32_t(viewport.x + viewport.width),
                int32_t(viewport.y + viewport.height)};
    float depth = std::clamp(z, 0.0f, 1.0f);
    if (flags & SW_CLEAR_TARGET) target->MarkWritten();
    std::vector<SwRect> cut;
    if (count == 0) cut.push_back(view);
    for (uint32_t i = 0; i < count; ++i) {
        SwRect r{std::max(rects[i].left, view.left), std::max(rects[i].top, view.top),
                 std::min(rects[i].right, view.right), std::min(rects[i].bottom, view.bottom)};
        if (r.left < r.right && r.top < r.bottom) cut.push_back(r);
    }
    if (queue->IsDeferred()) {
        queue->RecordClear(zbuffer, cut, flags, color, depth, stencil);
        return SW_OK;
    }
    SwRenderQueue::FlushAll();
    for (const SwRect& r : cut) SwClearRect(target, zbuffer, r, flags, color, depth, stencil);
    return SW_OK;
}

int SwDevice::CheckDraw(uint32_t primitive, uint32_t fvf, uint32_t vertex_count, uint32_t index_count) const
{
    if (MinimumVertices(primitive) == 0 || !SwMakeVertexLayout(fvf).is_valid) return SW_E_INVALID;
    if (vertex_count > SW_MAX_DRAW_VERTICES || index_count > SW_MAX_DRAW_VERTICES) return SW_E_INVALID;
    if (!in_scene) return SW_E_WRONG_STATE;
    if (target->IsLostNow()) return SW_E_SURFACE_LOST;
    if (target->IsLocked()) return SW_E_LOCKED;
    return SW_OK;
}

int SwDevice::Draw(uint32_t primitive, uint32_t fvf, const uint8_t* vertices, uint32_t vertex_count,
                   const uint16_t* indices, uint32_t index_count)
{
    ++stats.draw_calls;
    stats.last_draw_primitive = primitive;
    stats.last_draw_vertex_count = vertex_count;
    stats.last_draw_index_count = indices ? index_count : 0;
    uint32_t used = indices ? index_count : vertex_count;
    if (used < MinimumVertices(primitive)) return SW_OK;
    SwDrawState state{};
    state.target = target;
    state.zbuffer = zbuffer && !zbuffer->IsLostNow() ? zbuffer : nullptr;
    state.render = render;
    state.stage = stage;
    state.textures = textures;
    state.world = transforms[SW_TRANSFORM_WORLD];
    state.view = transforms[SW_TRANSFORM_VIEW];
    state.projection = transforms[SW_TRANSFORM_PROJECTION];
    state.viewport = viewport;
    const SwVertexLayout layout = SwMakeVertexLayout(fvf);
    if (queue->IsDeferred()) {
        queue->RecordDraw(*rasterizer, state, primitive, layout, vertices, vertex_count, indices, index_count);
        return SW_OK;
    }
    // Another device's queued draws may sample this target or write what this draw samples.
    SwRenderQueue::FlushAll();
    stats.pixels_written += rasterizer->Draw(state, primitive, layout, vertices, vertex_count, indices, index_count);
    if (target->Caps().caps & SW_CAPS_TEXTURE) target->MarkWritten();
    return SW_OK;
}

int SwDevice::DrawPrimitive(uint32_t primitive, uint32_t fvf, const void* vertices, uint32_t vertex_count, uint32_t)
{
    if (!vertices && vertex_count > 0) return SW_E_INVALID;
    int check = CheckDraw(primitive, fvf, vertex_count, 0);
    if (check != SW_OK) return check;
    return Draw(primitive, fvf, static_cast<const uint8_t*>(vertices), vertex_count, nullptr, 0);
}

int SwDevice::DrawIndexedPrimitive(uint32_t primitive, uint32_t fvf, const void* vertices, uint32_t vertex_count,
                                   const uint16_t* indices, uint32_t index_count, uint32_t)
{
    if ((!vertices && vertex_count > 0) || (!indices && index_count > 0)) return SW_E_INVALID;
    int check = CheckDraw(primitive, fvf, vertex_count, index_count);
    if (check != SW_OK) return check;
    for (uint32_t i = 0; i < index_count; ++i)
        if (indices[i] >= vertex_count) return SW_E_INVALID;
    return Draw(primitive, fvf, static_cast<const uint8_t*>(vertices), vertex_count, indices, index_count);
}

int SwDevice::DrawPrimitiveVB(uint32_t primitive, SwVertexBuffer* buffer, uint32_t start, uint32_t count, uint32_t)
{
    if (!buffer || start > buffer->VertexCount() || count > buffer->VertexCount() - start) return SW_E_INVALID;
    if (buffer->IsLocked()) return SW_E_LOCKED;
    int check = CheckDraw(primitive, buffer->Fvf(), count, 0);
    if (check != SW_OK) return check;
    return Draw(primitive, buffer->Fvf(), buffer->Data() + size_t(start) * buffer->Stride(), count, nullptr, 0);
}

int SwDevice::DrawIndexedPrimitiveVB(uint32_t primitive, SwVertexBuffer* buffer, uint32_t start, uint32_t count,
                                     const uint16_t* indices, uint32_t index_count, uint32_t)
{
    if (!buffer || start > buffer->VertexCount() || count > buffer->VertexCount() - start) return SW_E_INVALID;
    if (!indices && index_count > 0) return SW_E_INVALID;
    if (buffer->IsLocked()) return SW_E_LOCKED;
    int check = CheckDraw(primitive, buffer->Fvf(), count, index_count);
    if (check != SW_OK) return check;
    for (uint32_t i = 0; i < index_count; ++i)
        if (indices[i] >= count) return SW_E_INVALID;
    return Draw(primitive, buffer->Fvf(), buffer->Data() + size_t(start) * buffer->Stride(), count, indices,
                index_count);
}

}  // namespace bh::sw
