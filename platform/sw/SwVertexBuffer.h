#pragma once
// A vertex buffer: `vertex_count` vertices of one layout in memory that the device draws from.

#include "platform/sw/SwObject.h"
#include "platform/sw/SwTypes.h"

#include <cstdint>
#include <vector>

namespace bh::sw {

class SwVertexBuffer : public SwObject {
public:
    // Hands out the whole buffer for writing (flags SW_LOCK_*; DISCARDCONTENTS zero-fills it first).
    // SW_E_LOCKED when locked already. `size` may be null.
    int Lock(uint32_t flags, void** data, uint32_t* size);
    int Unlock();
    int GetVertexBufferDesc(SwVertexBufferDesc* desc) const;

    bool IsLocked() const { return is_locked; }
    const uint8_t* Data() const { return memory.data(); }
    uint32_t Stride() const { return stride; }
    uint32_t VertexCount() const { return desc.vertex_count; }
    uint32_t Fvf() const { return desc.fvf; }

private:
    friend class SwDirect3D;
    SwVertexBuffer(const SwVertexBufferDesc& desc, uint32_t stride);
    ~SwVertexBuffer() override = default;

    SwVertexBufferDesc desc;
    uint32_t stride;
    std::vector<uint8_t> memory;
    bool is_locked = false;
};

}  // namespace bh::sw
