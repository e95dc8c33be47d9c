// Vertex buffers, batches written straight into them, and rings of buffers that are filled one after the
// other.

#include "renderer/gx_Aux.h"

#include "platform/sw/SwDevice.h"
#include "platform/sw/SwDirect3D.h"
#include "platform/sw/SwVertexBuffer.h"

#include <algorithm>

using namespace bh::sw;

// Buffers and rings live in fixed tables and are addressed by slot number. Opening a batch locks a
// buffer and points the shared batch state (gxvPtr, gxvPtrEnd, gxvVBPtr) at its memory, so
// vertices are written there with no copy in between. The lock lasts until gxEnd. For a plain
// buffer gxEnd only unlocks, and gxVBDrawIndexed draws the contents later; for a ring it draws at
// once and moves dr_start past the new vertices. When a begin call cannot lock its buffer, no
// batch is open afterwards.
GXDRVB* gxvDRVBTable[GX_DRVB_COUNT] = {};

namespace {

GXVB* Buffer(uint32_t h)
{
    return h < GX_VB_COUNT ? gxvVBTable[h] : nullptr;
}

// Opens a batch of `destination` over the locked memory of buffer h from vertex `start`.
void OpenBufferBatch(uint32_t h, GXVB& buffer, void* data, uint32_t start, GXDestType destination)
{
    gxvPrim = buffer.primitive_type;
    gxvFvf = buffer.fvf;
    gxvVertexCount = 0;
    gxvBatchOverflow = 0;
    // The layout must be current before the pointers below are computed, since both are multiples
    // of gxvFvfSize.
    if (buffer.fvf != gxvLastFvf) {
        gxiMakeFVFOffsets(buffer.fvf);
        gxvLastFvf = buffer.fvf;
    }
    gxDestType = destination;
    gxvVB = h;
    gxvVBPtr = &buffer;
    auto* bytes = static_cast<unsigned char*>(data);
    // A start beyond the buffer is held at vertex_count and gives a batch without room: with 100
    // vertices, start 150 makes gxvPtr equal gxvPtrEnd.
    gxvPtr = bytes + size_t(std::min<uint32_t>(start, buffer.vertex_count)) * gxvFvfSize;
    gxvPtrEnd = bytes + size_t(buffer.vertex_count) * gxvFvfSize;
}

bool LockBuffer(GXVB& buffer, uint32_t flags, void** data)
{
    *data = nullptr;
    return buffer.vb && buffer.vb->Lock(flags, data, nullptr) == SW_OK && *data;
}

}  // namespace

// Returns the slot as the handle, -1 when the table is full, or -2 when there is no Direct3D
// object, the count is outside 1..65535 or the buffer cannot be created.
int gxVBCreate(uint32_t fvf, uint32_t vertex_count, uint32_t primitive_type, uint32_t max_ic)
{
    uint32_t slot = 0;
    while (slot < GX_VB_COUNT && gxvVBTable[slot]) ++slot;
    if (slot == GX_VB_COUNT) return -1;
    // The record counts vertices in 16 bits; 0 vertices make no buffer.
    if (!gxvD3D || vertex_count == 0 || vertex_count > 0xFFFF) return -2;
    SwVertexBufferDesc desc{SW_VBCAPS_WRITEONLY, fvf, vertex_count + 1};
    // Without hardware transform the processor reads the vertices itself, so the buffer is kept in
    // system memory.
    if (!gxvCurD3DDevice || !(gxvCurD3DDevice->device.dev_caps & SW_DEVCAPS_HWTRANSFORMANDLIGHT))
        desc.caps |= SW_VBCAPS_SYSTEMMEMORY;
    auto* record = new GXVB{};
    // One vertex more than asked for: the vertex writers may fill the fields of one vertex past the last
    // counted one before they find the batch full, and that must stay in the buffer's own memory.
    if (gxvD3D->CreateVertexBuffer(desc, &record->vb, 0) != SW_OK) {
        delete record;
        return -2;
    }
    record->fvf = fvf;
    record->vertex_count = vertex_count;
    record->primitive_type = primitive_type;
    record->max_ic = max_ic;
    // With max_ic 0 there is no index array, and StoreVertexBufferIndex then marks the batch
    // overflowed.
    record->index = max_ic ? new uint16_t[max_ic]() : nullptr;
    gxvVBTable[slot] = record;
    return int(slot);
}

void gxVBDestroy(uint32_t h)
{
    GXVB* buffer = Buffer(h);
    if (!buffer) return;
    // This has to precede the deletes: ending a ring batch still draws from buffer->vb and
    // buffer->index.
    if (gxvVBPtr == buffer) {
        gxEnd(0);  // never leave an open batch writing into freed memory
    }
    delete[] buffer->index;
    SwRelease(buffer->vb);
    delete buffer;
    gxvVBTable[h] = nullptr;
}

void* gxVBLock(uint32_t h, uint32_t flags)
{
    GXVB* buffer = Buffer(h);
    void* data = nullptr;
    if (!buffer || !LockBuffer(*buffer, (flags ? flags : SW_LOCK_WAIT) | SW_LOCK_WRITEONLY | SW_LOCK_NOSYSLOCK, &data))
        return nullptr;
    return data;
}

void gxVBUnlock(uint32_t h)
{
    if (GXVB* buffer = Buffer(h); buffer && buffer->vb) buffer->vb->Unlock();
}

// Indices of a GX_VB_INDEXED batch are appended at ic, and a normal gxEnd keeps them, so call this
// before filling the list anew.
void gxVBResetIndex(uint32_t h)
{
    if (GXVB* buffer = Buffer(h)) buffer->ic = 0;
}

// The no-overwrite lock is a promise to leave alone vertices that earlier draws may still be
// reading; start_vertex must therefore lie past them.
void gxBeginVB(uint32_t h, uint32_t start_vertex)
{
    if (gxvPtr) gxEnd(0);
    GXVB* buffer = Buffer(h);
    void* data = nullptr;
    if (!buffer || !LockBuffer(*buffer, SW_LOCK_NOOVERWRITE | SW_LOCK_NOSYSLOCK | SW_LOCK_WRITEONLY, &data)) return;
    OpenBufferBatch(h, *buffer, data, start_vertex, GX_VB);
}

void gxBeginIndexedVB(uint32_t h)
{
    if (gxvPtr) gxEnd(0);
    GXVB* buffer = Buffer(h);
    void* data = nullptr;
    if (!buffer || !LockBuffer(*buffer, SW_LOCK_WAIT | SW_LOCK_WRITEONLY | SW_LOCK_NOSYSLOCK, &data)) return;
    OpenBufferBatch(h, *buffer, data, 0, GX_VB_INDEXED);
}

// The caller's indices are used here, not the buffer's own list. The count is taken as a triangle
// list, so 12 indices add 4 faces.
void gxVBDrawIndexed(uint32_t h, uint32_t start, uint32_t len, const uint16_t* inds, uint32_t indc)
{
    GXVB* buffer = Buffer(h);
    if (!buffer || !inds || indc == 0 || !gxvD3DDevice) return;
    gxMFlush();
    gxvD3DDevice->DrawIndexedPrimitiveVB(PT_TRI_LIST, buffer->vb, start, len, inds, indc, 0);
    gxvStatFaces += indc / 3;
    gxvStatVerts += len;
}

// ---------------------------------------------------------------------------------------------------------
// Rings

int gxDRVBCreate(uint32_t n, uint32_t fvf, uint32_t vertex_count, uint32_t primitive_type, uint32_t max_ic)
{
    uint32_t slot = 0;
    while (slot < GX_DRVB_COUNT && gxvDRVBTable[slot]) ++slot;
    if (slot == GX_DRVB_COUNT || n == 0) return -1;
    auto* ring = new GXDRVB{new uint32_t[n], 0, 0};
    for (; ring->vbc < n; ++ring->vbc) {
        const int h = gxVBCreate(fvf, vertex_count, primitive_type, max_ic);
        if (h < 0) break;
        ring->vbs[ring->vbc] = uint32_t(h);
    }
    if (ring->vbc < n) {  // a ring with fewer buffers than asked for is no ring
        for (uint32_t k = 0; k < ring->vbc; ++k) gxVBDestroy(ring->vbs[k]);
        delete[] ring->vbs;
        delete ring;
        return -1;
    }
    gxvDRVBTable[slot] = ring;
    return int(slot);
}

int gxDRVBDestroy(uint32_t i)
{
    GXDRVB* ring = gxiGetDRVB(i);
    if (!ring) return -1;
    for (uint32_t k = 0; k < ring->vbc; ++k) gxVBDestroy(ring->vbs[k]);
    delete[] ring->vbs;
    delete ring;
    gxvDRVBTable[i] = nullptr;
    return 0;
}

GXDRVB* gxiGetDRVB(uint32_t i)
{
    return i < GX_DRVB_COUNT ? gxvDRVBTable[i] : nullptr;
}

// The buffer being left restarts at 0, so it is filled from its beginning when the ring comes
// round to it again.
void gxDRVBCycle(uint32_t i)
{
    GXDRVB* ring = gxiGetDRVB(i);
    if (!ring || ring->vbc == 0) return;
    if (GXVB* buffer = Buffer(ring->vbs[ring->current])) buffer->dr_start = 0;
    ring->current = (ring->current + 1) % ring->vbc;
}

// On failure vertex_index_start is left untouched and no batch is open. On success the caller adds
// it to its indices, and StoreVertexBufferIndex takes it off again.
void gxDRVBBeginIndexed(uint32_t i, uint32_t vert_space, uint32_t& vertex_index_start)
{
    if (gxvPtr) gxEnd(0);
    GXDRVB* ring = gxiGetDRVB(i);
    if (!ring || ring->vbc == 0) return;
    GXVB* buffer = Buffer(ring->vbs[ring->current]);
    if (!buffer) return;
    uint32_t flags = SW_LOCK_NOOVERWRITE | SW_LOCK_NOSYSLOCK | SW_LOCK_WRITEONLY;
    // With 1000 vertices and dr_start 900, a request for 200 does not fit, so the batch starts at
    // 0 in the next buffer. Discarding lets the driver supply fresh memory instead of waiting for
    // draws that still use the old contents. The 64-bit sum cannot wrap for a huge vert_space.
    if (uint64_t(buffer->dr_start) + vert_space > buffer->vertex_count) {
        buffer->dr_start = 0;
        ring->current = (ring->current + 1) % ring->vbc;
        buffer = Buffer(ring->vbs[ring->current]);
        if (!buffer) return;
        buffer->dr_start = 0;
        flags = SW_LOCK_DISCARDCONTENTS | SW_LOCK_NOSYSLOCK | SW_LOCK_WRITEONLY;
    }
    void* data = nullptr;
    if (!LockBuffer(*buffer, flags, &data)) return;
    vertex_index_start = buffer->dr_start;
    OpenBufferBatch(ring->vbs[ring->current], *buffer, data, buffer->dr_start, GX_DRVB_INDEXED);
}
