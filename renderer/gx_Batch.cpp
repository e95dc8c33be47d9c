// The vertex stream: opening, reserving, indexing and closing batches, the transparent records, the vertex
// layout, and the render-state and texture-stage-state caches.

#include "renderer/gx.h"

#include "platform/sw/SwDevice.h"
#include "platform/sw/SwVertexBuffer.h"
#include "shell/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace bh::sw;

// Vertices are written through gxvPtr into one of three places: the static draw buffer, the
// transparent pool or a locked vertex buffer; gxDestType says which. A begin call sets the
// destination and layout, the writers advance gxvPtr and gxvVertexCount, and gxEnd draws, records
// or unlocks according to the destination. Only one batch can be open, and a null gxvPtr means
// none is. Running out of room sets gxvBatchOverflow, which makes gxEnd drop the whole batch. The
// state setters at the end compare each request with a cached value and call the device only on a
// change.
alignas(16) unsigned char gxvDrawBuffer[GX_DRAW_BUFFER_SIZE + GX_VERTEX_GUARD];
uint16_t gxvIndexBuffer[GX_INDEX_BUFFER_SIZE];
unsigned char* gxvPtr = nullptr;
unsigned char* gxvPtrEnd = nullptr;
uint16_t* gxvIPtr = nullptr;
uint32_t gxvVertexCount = 0;
uint32_t gxvPrim = 0;
uint32_t gxvFvf = 0;
uint32_t gxvLastFvf = 0;
uint32_t gxvFvfOffsets[GXO_COUNT] = {};
uint32_t gxvFvfSize = 0;
uint32_t gxvBatchOverflow = 0;
GXDestType gxDestType = GX_RAW_DATA;
float depth_2d = 0.5f;
float gxvTBufDelta = 0.0f;
BlendMode gxvAlphaSrc = BM_NONE, gxvAlphaDst = BM_NONE;
uint32_t gxvAlphaTexture = 0xFFFFFFFF;
CullMode gxvAlphaCullMode = CM_NONE;
uint32_t gxvStatVerts = 0, gxvStatFaces = 0;
uint32_t gxvVB = 0xFFFFFFFF;
GXVB* gxvVBPtr = nullptr;
GXVB* gxvVBTable[GX_VB_COUNT] = {};

// Static storage starts these at 0, so until gxiResetStateCaches has run, a request for the value
// 0 looks already set and never reaches the device.
uint32_t gxvLastStateValues[GX_STATE_COUNT];
uint32_t gxvLastStageValues[GX_STAGE_COUNT][GX_STAGE_STATE_COUNT];
GxSurface* gxvLastTextures[GX_STAGE_COUNT] = {};

namespace {

// The transparent pool never grows past this: a count that asks for more comes from a damaged file.
constexpr uint64_t TF_DATA_LIMIT = 256ull << 20;

// A batch still open is ended first, so its vertices are handled under their own layout and
// destination before these globals change.
void OpenBatch(PrimType pt, uint32_t fvf, GXDestType destination)
{
    if (gxvPtr) gxEnd(0);
    gxvPrim = pt;
    gxvFvf = fvf;
    gxvVertexCount = 0;
    gxvBatchOverflow = 0;
    if (fvf != gxvLastFvf) {
        gxiMakeFVFOffsets(fvf);
        gxvLastFvf = fvf;
    }
    gxDestType = destination;
    gxvPtr = gxvDrawBuffer;
    // The guard bytes after GX_DRAW_BUFFER_SIZE are left out of the limit, so a write that runs
    // slightly past it stays inside the array.
    gxvPtrEnd = gxvDrawBuffer + GX_DRAW_BUFFER_SIZE;
}

// Used for the statistics only. Seven vertices of a triangle list make 2 faces; other primitives
// count as a strip or fan, where 4 vertices make 2.
uint32_t FacesOf(uint32_t primitive, uint32_t count)
{
    if (primitive == PT_TRI_LIST) return count / 3;
    return count >= 2 ? count - 2 : 0;
}

// Copying the bytes reads a float out of the untyped vertex stream without breaking alignment or
// aliasing rules.
float ReadFloat(const unsigned char* at)
{
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void WriteFloat(unsigned char* at, float value)
{
    std::memcpy(at, &value, sizeof value);
}

void DrawRaw(bool indexed, uint32_t index_count)
{
    if (indexed)
        gxvD3DDevice->DrawIndexedPrimitive(gxvPrim, gxvFvf, gxvDrawBuffer, gxvVertexCount, gxvIndexBuffer, index_count,
                                           0);
    else
        gxvD3DDevice->DrawPrimitive(gxvPrim, gxvFvf, gxvDrawBuffer, gxvVertexCount, 0);
}

// Six draws, each with one position component of every vertex moved by +-gxvTBufDelta. The components are
// put back from a copy, so the vertices stay exactly as written (adding and subtracting a float need not).
void DrawThick(bool indexed, uint32_t index_count)
{
    std::vector<float> saved(gxvVertexCount);
    for (int pass = 0; pass < 6; ++pass) {
        // Passes 0 and 1 move x (byte 0), 2 and 3 move y (byte 4), 4 and 5 move z (byte 8). Pass
        // 3, for example, lowers y by gxvTBufDelta. This relies on the position being the first
        // field of the vertex.
        const uint32_t component = uint32_t(pass / 2) * 4;
        const float delta = (pass % 2 == 0) ? gxvTBufDelta : -gxvTBufDelta;
        for (uint32_t v = 0; v < gxvVertexCount; ++v) {
            unsigned char* at = gxvDrawBuffer + size_t(v) * gxvFvfSize + component;
            saved[v] = ReadFloat(at);
            WriteFloat(at, saved[v] + delta);
        }
        DrawRaw(indexed, index_count);
        for (uint32_t v = 0; v < gxvVertexCount; ++v)
            WriteFloat(gxvDrawBuffer + size_t(v) * gxvFvfSize + component, saved[v]);
    }
}

void EndRaw(uint32_t use_tbuf)
{
    if (gxvVertexCount == 0 || !gxvD3DDevice) return;
    // Flushed before the draws, so that they use the current matrices.
    gxMFlush();
    const bool indexed = gxDestType == GX_RAW_INDEXED;
    const uint32_t index_count = indexed ? uint32_t(gxvIPtr - gxvIndexBuffer) : 0;
    if (indexed && index_count == 0) return;
    // Vertices and faces are counted once, even when DrawThick submits them six times.
    gxvStatVerts += gxvVertexCount;
    if (use_tbuf)
        DrawThick(indexed, index_count);
    else
        DrawRaw(indexed, index_count);
    gxvStatFaces += indexed ? index_count / 3 : FacesOf(gxvPrim, gxvVertexCount);
}

// Only the translation of the world matrix is applied; its rotation and scale are ignored. The
// result is exact for a matrix that only moves, and an approximation otherwise.
float SquaredDistanceToCamera(const D3DVECTOR& p)
{
    const D3DMATRIX& world = gxvMatrices[GXM_WORLD];
    return SquareMagnitude(p + D3DVECTOR(world._41, world._42, world._43) - gxvViewFrom);
}

// Nothing is drawn here. The record keeps what a later draw needs, including a copy of the world
// matrix as it stands at gxEnd, so the caller must not change that matrix while the batch is open.
void EndAlpha()
{
    if (gxvVertexCount == 0) return;
    const uint32_t bytes = gxvFvfSize * gxvVertexCount;
    float first[3];
    // The batch began at gxvTFDataUsed, so its first vertex is read there before gxiGetTFData is
    // asked for the range. That single vertex supplies the distance for the whole batch.
    std::memcpy(first, gxvTFData + gxvTFDataUsed + gxvFvfOffsets[GXO_XYZ], sizeof first);
    GXTFRec* rec = gxiGetTFRec();
    // This value marks a record whose vertices are in the pool; gxiTransparentObjectDraw does the
    // reverse, setting vb and filling the pool fields with the same marker.
    rec->vb = 0xFFFFFFFF;
    rec->fvf = gxvFvf;
    rec->prim = gxvPrim;
    rec->prim_data = gxiGetTFData(bytes);
    rec->vertc = gxvVertexCount;
    rec->tex = gxvAlphaTexture;
    rec->cm = gxvAlphaCullMode;
    rec->src_bm = gxvAlphaSrc;
    rec->dst_bm = gxvAlphaDst;
    rec->wmat = gxvMatrices[GXM_WORLD];
    rec->sqr_dist = SquaredDistanceToCamera(D3DVECTOR(first[0], first[1], first[2]));
    gxvStatFaces += FacesOf(gxvPrim, gxvVertexCount);
}

GXVB* OpenVertexBuffer()
{
    return gxvVB < GX_VB_COUNT ? gxvVBTable[gxvVB] : nullptr;
}

void UnlockVertexBuffer(GXVB* buffer)
{
    if (buffer && buffer->vb) buffer->vb->Unlock();
}

// The buffer is unlocked first because it cannot be drawn from while locked. After an overflow the
// vertex count is 0, so nothing is drawn and dr_start stays, leaving the same space for the next
// batch.
void EndRingBuffer(GXVB* buffer)
{
    UnlockVertexBuffer(buffer);
    if (!buffer) return;
    if (gxvVertexCount != 0 && gxvD3DDevice) {
        gxMFlush();
        gxvD3DDevice->DrawIndexedPrimitiveVB(buffer->primitive_type, buffer->vb, buffer->dr_start, gxvVertexCount,
                                             buffer->index, buffer->ic, 0);
        gxvStatFaces += FacesOf(buffer->primitive_type, buffer->ic);
        gxvStatVerts += gxvVertexCount;
        // Moved only after the draw, which needs the old start. The sum fits 16 bits because a
        // buffer holds at most 65535 vertices.
        buffer->dr_start = uint16_t(buffer->dr_start + gxvVertexCount);
    }
    buffer->ic = 0;
}

// The room of the open batch for `bytes` more vertex bytes, growing the transparent pool when it lacks it.
bool ReserveVertexBytes(uint64_t bytes)
{
    // The pointers are compared first because a negative difference would turn into a huge
    // unsigned room.
    if (gxvPtrEnd >= gxvPtr && uint64_t(gxvPtrEnd - gxvPtr) >= bytes) return true;
    if (gxDestType != GX_RAW_ALPHA_DATA) return false;
    // Growing may move the pool, so the position is kept as an offset and both pointers are
    // rebuilt from the new base. Code holding a copy of gxvPtr must read it again after a reserve.
    const uint64_t offset = uint64_t(gxvPtr - gxvTFData);
    const uint64_t needed = offset + bytes + GX_TF_BATCH_MARGIN;
    if (needed > TF_DATA_LIMIT) return false;
    gxiReallocTFData(uint32_t(needed + GX_TF_DATA_STEP));
    gxvPtr = gxvTFData + offset;
    gxvPtrEnd = gxvTFData + gxvTFDataSize;
    return true;
}

bool ReserveIndices(uint64_t indices)
{
    // Asking for no indices succeeds for any destination, so unindexed batches can use gxReserve
    // too.
    if (indices == 0) return true;
    switch (gxDestType) {
        case GX_RAW_INDEXED:
            return uint64_t(gxvIndexBuffer + GX_INDEX_BUFFER_SIZE - gxvIPtr) >= indices;
        case GX_VB_INDEXED:
        case GX_DRVB_INDEXED:
            return gxvVBPtr && gxvVBPtr->index && uint64_t(gxvVBPtr->max_ic - gxvVBPtr->ic) >= indices;
        default:
            return false;  // the batch takes no indices
    }
}

void StoreVertexBufferIndex(uint16_t a)
{
    GXVB* buffer = gxvVBPtr;
    if (!buffer || !buffer->index || buffer->ic >= buffer->max_ic) {
        gxvBatchOverflow = 1;
        return;
    }
    // A ring draw counts indices from dr_start, while callers count from the start of the buffer.
    // With dr_start 900, index 902 is stored as 2.
    if (gxDestType == GX_DRVB_INDEXED) a = uint16_t(a - buffer->dr_start);
    buffer->index[buffer->ic++] = a;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Batches

void gxBegin(PrimType pt, uint32_t fvf)
{
    OpenBatch(pt, fvf, GX_RAW_DATA);
}

void gxBeginIndexed(uint32_t fvf, PrimType pt)
{
    OpenBatch(pt, fvf, GX_RAW_INDEXED);
    gxvIPtr = gxvIndexBuffer;
}

void gxBeginAlpha(BlendMode src, BlendMode dst, PrimType pt, uint32_t fvf, uint32_t tex, CullMode cm)
{
    // Must come first: if it ends an earlier transparent batch, EndAlpha still records that
    // batch's blend, texture and cull values, which are overwritten below, and takes its bytes
    // from the pool.
    OpenBatch(pt, fvf, GX_RAW_ALPHA_DATA);
    if (!gxvTFData) gxiReallocTFData(GX_TF_DATA_STEP);
    gxvPtr = gxvTFData + gxvTFDataUsed;
    gxvPtrEnd = gxvTFData + gxvTFDataSize;
    gxvAlphaSrc = src;
    gxvAlphaDst = dst;
    gxvAlphaTexture = tex;
    gxvAlphaCullMode = cm;
}

// Checks room for that much more, growing the pool if needed, but advances nothing. A refusal
// returns -1 and leaves the batch open and not marked overflowed, so the caller can skip the
// geometry and go on.
int gxReserve(uint32_t vertices, uint32_t indices)
{
    if (!gxvPtr) {
        LOG("gxReserve: no batch is open");
        return -1;
    }
    // The product is formed in 64 bits, so a huge vertex count cannot wrap round to a small size
    // and pass.
    if (!ReserveVertexBytes(uint64_t(vertices) * gxvFvfSize) || !ReserveIndices(indices)) {
        LOG("gxReserve: %u vertices and %u indices do not fit the batch; refused", unsigned(vertices),
            unsigned(indices));
        return -1;
    }
    return 0;
}

void gxIndex(uint16_t a)
{
    switch (gxDestType) {
        case GX_RAW_INDEXED:
            if (gxvIPtr && gxvIPtr < gxvIndexBuffer + GX_INDEX_BUFFER_SIZE)
                *gxvIPtr++ = a;
            else
                gxvBatchOverflow = 1;
            break;
        case GX_VB_INDEXED:
        case GX_DRVB_INDEXED:
            StoreVertexBufferIndex(a);
            break;
        default:
            break;
    }
}

void gxIndices(const uint16_t* indices, uint32_t count)
{
    // Vertex buffer batches go one index at a time, since StoreVertexBufferIndex checks and
    // rebases each of them.
    if (gxDestType != GX_RAW_INDEXED) {
        for (uint32_t k = 0; k < count; ++k) gxIndex(indices[k]);
        return;
    }
    if (count == 0) return;
    if (!gxvIPtr || uint64_t(gxvIndexBuffer + GX_INDEX_BUFFER_SIZE - gxvIPtr) < count) {
        // As many as fit go in; the rest mark the batch overflowed, as one by one.
        const uint32_t room = gxvIPtr ? uint32_t(gxvIndexBuffer + GX_INDEX_BUFFER_SIZE - gxvIPtr) : 0;
        if (room > 0) std::memcpy(gxvIPtr, indices, size_t(room) * sizeof(uint16_t));
        if (gxvIPtr) gxvIPtr += room;
        gxvBatchOverflow = 1;
        return;
    }
    std::memcpy(gxvIPtr, indices, size_t(count) * sizeof(uint16_t));
    gxvIPtr += count;
}

// The source must already have the layout of the open batch, as the bytes are copied unchanged.
// The pool is not grown here, so large transparent batches need gxReserve first.
void gxiWriteVertices(const void* vertices, uint32_t count)
{
    if (!gxvPtr || count == 0) return;
    // Only whole vertices count: 100 bytes left with 32-byte vertices is room for 3.
    const uint64_t room = gxvPtrEnd >= gxvPtr ? uint64_t(gxvPtrEnd - gxvPtr) / gxvFvfSize : 0;
    const uint32_t fit = uint32_t(std::min<uint64_t>(room, count));
    std::memcpy(gxvPtr, vertices, size_t(fit) * gxvFvfSize);
    gxvPtr += size_t(fit) * gxvFvfSize;
    gxvVertexCount += fit;
    if (fit < count) gxvBatchOverflow = 1;
}

void gxIndexFace(uint16_t a, uint16_t b, uint16_t c)
{
    gxIndex(a);
    gxIndex(b);
    gxIndex(c);
}

void gxEnd(uint32_t use_tbuf)
{
    if (!gxvPtr) return;
    const bool overflowed = gxvBatchOverflow != 0;
    // A partial batch could hold indices to vertices that were never stored, so all of it goes.
    // The switch still runs with a count of 0, because a locked buffer has to be unlocked either
    // way.
    if (overflowed) {
        LOG("gxEnd: the batch ran out of room after %u vertices and was dropped", unsigned(gxvVertexCount));
        gxvVertexCount = 0;
        if (gxvVBPtr) gxvVBPtr->ic = 0;
    }
    switch (gxDestType) {
        case GX_RAW_DATA:
        case GX_RAW_INDEXED:
            EndRaw(use_tbuf);
            break;
        case GX_RAW_ALPHA_DATA:
            EndAlpha();
            break;
        case GX_VB:
        case GX_VB_INDEXED:
            UnlockVertexBuffer(OpenVertexBuffer());
            gxvVBPtr = nullptr;
            break;
        case GX_DRVB_INDEXED: {
            GXVB* buffer = gxvVBPtr;
            gxvVBPtr = nullptr;
            EndRingBuffer(buffer);
            break;
        }
    }
    gxvBatchOverflow = 0;
    gxvPtr = nullptr;
    gxvPtrEnd = nullptr;
}

void gxUpdateTBufferDelta(const D3DVECTOR& pt, float R)
{
    const float d = Magnitude(pt - gxvViewFrom);
    // The offset grows with the distance from the camera to the surface of the sphere: d 15 and R
    // 5 give 0.012. Once that distance is 1 or less, or the camera is inside, the floor of 0.003
    // applies.
    gxvTBufDelta = (d - R) * 0.001f + 0.002f;
    if (gxvTBufDelta <= 0.003f) gxvTBufDelta = 0.003f;
}

void gxiTransparentObjectDraw(uint32_t vb, uint32_t tex, BlendMode src, BlendMode dst, CullMode cm)
{
    GXTFRec* rec = gxiGetTFRec();
    rec->vb = vb;
    rec->tex = tex;
    rec->src_bm = src;
    rec->dst_bm = dst;
    rec->cm = cm;
    rec->prim_data = rec->prim = rec->fvf = rec->vertc = 0xFFFFFFFF;
    rec->wmat = gxvMatrices[GXM_WORLD];
    // The object's own origin stands for its position, so the distance is that of the world matrix
    // translation.
    rec->sqr_dist = SquaredDistanceToCamera(D3DVECTOR(0.0f));
}

// Fields follow the fixed order of Direct3D vertices. Position, diffuse and one texture set give
// diffuse at 12, texture at 16 and a size of 24. An absent field keeps offset 0, which is also the
// position's, so an offset does not tell whether a field exists.
void gxiMakeFVFOffsets(uint32_t fvf)
{
    for (uint32_t& offset : gxvFvfOffsets) offset = 0;
    uint32_t size = 0;
    if (fvf & VT_XYZ) {
        size = 12;
    } else if (fvf & VT_XYZRHW) {
        gxvFvfOffsets[GXO_RHW] = 12;
        size = 16;
    }
    const auto place = [&size](GxOffsets field, uint32_t bytes) {
        gxvFvfOffsets[field] = size;
        size += bytes;
    };
    if (fvf & VT_NORMAL) place(GXO_NORM, 12);
    if (fvf & VT_DIFFUSE) place(GXO_DIFF, 4);
    if (fvf & VT_SPECULAR) place(GXO_SPEC, 4);
    // This bit selects a single 12-byte texture field in place of the 8-byte sets counted in bits
    // 8 to 11.
    if (fvf & 65536u) {
        place(GXO_TEX1, 12);
    } else {
        const uint32_t sets = (fvf >> 8) & 15;
        if (sets >= 1 && sets <= 3)
            for (uint32_t set = 0; set < sets; ++set) place(GxOffsets(GXO_TEX1 + set), 8);
    }
    gxvFvfSize = size;
}

// ---------------------------------------------------------------------------------------------------------
// State caches

void gxiResetStateCaches()
{
    for (uint32_t& value : gxvLastStateValues) value = GX_STATE_UNKNOWN;
    for (auto& stage : gxvLastStageValues)
        for (uint32_t& value : stage) value = GX_STATE_UNKNOWN;
}

void gxiSetStateValue(uint32_t state, uint32_t value)
{
    if (state >= GX_STATE_COUNT) {
        // No cache entry: pass it on (the device refuses numbers it does not know).
        if (gxvD3DDevice) gxvD3DDevice->SetRenderState(state, value);
        return;
    }
    if (gxvLastStateValues[state] == value) return;
    // Recorded even with no device, so a device created later gets the value only after the caches
    // are reset and it is requested again.
    gxvLastStateValues[state] = value;
    if (gxvD3DDevice) gxvD3DDevice->SetRenderState(state, value);
}

void gxiSetStageValue(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= GX_STAGE_COUNT || type >= GX_STAGE_STATE_COUNT) {
        if (gxvD3DDevice) gxvD3DDevice->SetTextureStageState(stage, type, value);
        return;
    }
    if (gxvLastStageValues[stage][type] == value) return;
    gxvLastStageValues[stage][type] = value;
    if (gxvD3DDevice) gxvD3DDevice->SetTextureStageState(stage, type, value);
}

void gxAlphaBlend(BlendMode src, BlendMode dst)
{
    // Source times one plus destination times zero is just the source, so blending is switched off
    // for that pair as well.
    if (src == BM_NONE || (src == BM_ONE && dst == BM_ZERO)) {
        gxiSetStateValue(GX_RS_ALPHABLENDENABLE, 0);
        gxiSetStateValue(GX_RS_SRCBLEND, BM_ONE);
        gxiSetStateValue(GX_RS_DESTBLEND, BM_ZERO);
        return;
    }
    gxiSetStateValue(GX_RS_ALPHABLENDENABLE, 1);
    gxiSetStateValue(GX_RS_SRCBLEND, src);
    gxiSetStateValue(GX_RS_DESTBLEND, dst);
}

void gxAlphaTest(CmpFunc func, uint32_t refval)
{
    // Reference and function keep their old values while the test is off; enabling it sets both
    // again.
    if (func == CF_NONE) {
        gxiSetStateValue(GX_RS_ALPHATESTENABLE, 0);
        return;
    }
    gxiSetStateValue(GX_RS_ALPHATESTENABLE, 1);
    gxiSetStateValue(GX_RS_ALPHAREF, refval);
    gxiSetStateValue(GX_RS_ALPHAFUNC, func);
}

// Each of the three values is cached on its own, so changing just the operation costs one device
// call.
void gxColorOp(OpType op, ArgType arg1, ArgType arg2, uint32_t stage)
{
    gxiSetStageValue(stage, GX_TSS_COLOROP, op);
    gxiSetStageValue(stage, GX_TSS_COLORARG1, arg1);
    gxiSetStageValue(stage, GX_TSS_COLORARG2, arg2);
}

void gxAlphaOp(OpType op, ArgType arg1, ArgType arg2, uint32_t stage)
{
    gxiSetStageValue(stage, GX_TSS_ALPHAOP, op);
    gxiSetStageValue(stage, GX_TSS_ALPHAARG1, arg1);
    gxiSetStageValue(stage, GX_TSS_ALPHAARG2, arg2);
}

void gxTextureAddress(TAType tau, TAType tav, uint32_t stage)
{
    gxiSetStageValue(stage, GX_TSS_ADDRESSU, tau);
    gxiSetStageValue(stage, GX_TSS_ADDRESSV, tav);
}
