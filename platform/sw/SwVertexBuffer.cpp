/*
 * Holds the vertex bytes in a vector, zero-filled and sized once at construction, and hands them
 * out through Lock and Unlock, which allow one open lock at a time.
 */
#include "platform/sw/SwVertexBuffer.h"

#include "platform/sw/SwSystem.h"

#include <algorithm>

namespace bh::sw {

SwVertexBuffer::SwVertexBuffer(const SwVertexBufferDesc& desc_in, uint32_t stride_in)
    : desc(desc_in), stride(stride_in), memory(size_t(desc_in.vertex_count) * stride_in, 0)
{
}

int SwVertexBuffer::Lock(uint32_t flags, void** data, uint32_t* size)
{
    if (!data) return SW_E_INVALID;
    if (is_locked) return SW_E_LOCKED;
    if (SwSystem::Get().ShouldFail(SwStep::LOCK)) return SW_E_FAIL;
    // Runs after the checks that can fail, so a refused Lock leaves the old contents intact.
    if (flags & SW_LOCK_DISCARDCONTENTS) std::fill(memory.begin(), memory.end(), uint8_t(0));
    is_locked = true;
    *data = memory.data();
    if (size) *size = uint32_t(memory.size());
    return SW_OK;
}

int SwVertexBuffer::Unlock()
{
    if (!is_locked) return SW_E_NOT_LOCKED;
    // A failure here keeps the buffer locked, so Unlock can be called again.
    if (SwSystem::Get().ShouldFail(SwStep::UNLOCK)) return SW_E_FAIL;
    is_locked = false;
    return SW_OK;
}

int SwVertexBuffer::GetVertexBufferDesc(SwVertexBufferDesc* out) const
{
    if (!out) return SW_E_INVALID;
    *out = desc;
    return SW_OK;
}

}  // namespace bh::sw
