/*
 * Tests the batch core of the renderer: vertex layouts, opening and closing batches, room checks,
 * state caches, the transparent pass and batches in vertex buffers. An opener sets the global
 * write pointers and format, the writers advance them, and gxEnd either draws the batch, records
 * it for the transparent pass or drops it. The tests look at those globals and at the software
 * device's counters after each step. Helpers at the end build vertex-buffer records by hand, so
 * ring batches can be tested without the ring functions.
 */
#include "renderer/gx.h"
#include "renderer/gx_Aux.h"

#include "GxFixture.h"
#include "platform/sw/SwDirect3D.h"
#include "platform/sw/SwVertexBuffer.h"
#include "platform/sw/SwVertexLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace bh::sw;
using gxtest::GxRunningTest;

namespace {

// Writes into the vertex that gxvPtr stands on, without any room check. It must run before the
// position call, which advances the pointer to the next vertex.
void WriteColor(uint32_t argb)
{
    std::memcpy(gxvPtr + gxvFvfOffsets[GXO_DIFF], &argb, sizeof argb);
}

void Vertex(float x, float y, float z, uint32_t argb = 0xFFFFFFFF)
{
    WriteColor(argb);
    gxXYZ(x, y, z);
}

}  // namespace

// Offsets add up in a fixed order of fields. For position, normal, diffuse and two sets of 2
// floats, the normal starts at 12, diffuse at 24, the sets at 28 and 36, and the size is 44. A
// field the format lacks reports 0, the same value as a field at the start. Specular has no column
// of its own but still takes 4 bytes, which moves the first set from 12 to 16.
TEST(GxLayoutTest, LaysOutEachFieldLikeTheDevice)
{
    struct Case {
        const char* name;
        uint32_t fvf;
        uint32_t xyz, rhw, norm, diff, tex1, tex2, size;
    };
    // clang-format off
    const Case cases[] = {
        {"xyz diffuse",             VT_XYZ | VT_DIFFUSE,                          0, 0,  0,  12, 0,  0,  16},
        {"xyzrhw diffuse",          VT_XYZRHW | VT_DIFFUSE,                       0, 12, 0,  16, 0,  0,  20},
        {"xyz diffuse tex1",        VT_XYZ | VT_DIFFUSE | VT_TEX1,                0, 0,  0,  12, 16, 0,  24},
        {"xyz normal diffuse tex2", VT_XYZ | VT_NORMAL | VT_DIFFUSE | VT_TEX2,    0, 0,  12, 24, 28, 36, 44},
        {"xyz one 3-float set",     VT_XYZ | VT_TEX1_3,                           0, 0,  0,  0,  12, 0,  24},
        {"xyz specular tex3",       VT_XYZ | VT_SPECULAR | VT_TEX3,               0, 0,  0,  0,  16, 24, 40},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gxiMakeFVFOffsets(c.fvf);
        EXPECT_EQ(gxvFvfOffsets[GXO_XYZ], c.xyz);
        EXPECT_EQ(gxvFvfOffsets[GXO_RHW], c.rhw);
        EXPECT_EQ(gxvFvfOffsets[GXO_NORM], c.norm);
        EXPECT_EQ(gxvFvfOffsets[GXO_DIFF], c.diff);
        EXPECT_EQ(gxvFvfOffsets[GXO_TEX1], c.tex1);
        EXPECT_EQ(gxvFvfOffsets[GXO_TEX2], c.tex2);
        EXPECT_EQ(gxvFvfSize, c.size);
        // The device reads the same bytes: its own layout of the format is an independent reference.
        const SwVertexLayout device = SwMakeVertexLayout(c.fvf);
        ASSERT_TRUE(device.is_valid);
        EXPECT_EQ(device.size, c.size);
        // An absent field is 0 in our table, so the comparison makes sense only for fields the
        // format has.
        if (c.fvf & VT_DIFFUSE) {
            EXPECT_EQ(uint32_t(device.diffuse), c.diff);
        }
        if (device.texcoord_count > 0) {
            EXPECT_EQ(uint32_t(device.texcoord[0]), c.tex1);
        }
    }
    // Only the position remains, so the size is 12.
    gxiMakeFVFOffsets(VT_XYZ | VT_TEX0 | (4u << 8));
    EXPECT_EQ(gxvFvfSize, 12u) << "four coordinate sets are not a layout of ours: none laid out";
    // The offsets above were made directly, outside any batch. Clearing the remembered format
    // keeps it from vouching for a layout the table no longer holds.
    gxvLastFvf = 0;
}

TEST_F(GxRunningTest, DrawsOneLineAsOneCallWithNoFaces)
{
    gxBegin(PT_LINE_LIST, VT_XYZ | VT_DIFFUSE);
    Vertex(0, 0, 5);
    Vertex(1, 1, 5);
    gxEnd(0);
    EXPECT_EQ(Stats().draw_calls, 1u);
    EXPECT_EQ(Stats().last_draw_vertex_count, 2u);
    EXPECT_EQ(gxvStatVerts, 2u);
    EXPECT_EQ(gxvStatFaces, 0u);
    // A null gxvPtr is the mark that no batch is open.
    EXPECT_EQ(gxvPtr, nullptr);
}

// A list counts vertices / 3, and the other primitives count vertices - 2. The line strip falls
// under the second rule as well, so 4 vertices count as 2 faces although it draws none.
TEST_F(GxRunningTest, CountsFacesByPrimitive)
{
    struct Case {
        const char* name;
        PrimType pt;
        uint32_t vertices;
        uint32_t faces;
    };
    const Case cases[] = {
        {"triangle list", PT_TRI_LIST, 6, 2},
        {"triangle strip", PT_TRI_STRIP, 6, 4},
        {"triangle fan", PT_TRI_FAN, 5, 3},
        {"line strip", PT_LINE_STRIP, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statistic adds up over batches, so it is cleared for each case.
        gxvStatFaces = 0;
        gxBegin(c.pt, VT_XYZ | VT_DIFFUSE);
        for (uint32_t i = 0; i < c.vertices; ++i) Vertex(float(i), float(i % 2), 5);
        gxEnd(0);
        EXPECT_EQ(gxvStatFaces, c.faces);
    }
}

// gxEnd returns before it sends the matrices when no batch is open or no vertex was written. The
// changed world matrix therefore stays marked as dirty, and a later real batch still sends it.
TEST_F(GxRunningTest, AnEmptyOrAbsentBatchDrawsNothingAndLeavesTheMatricesDirty)
{
    gxMCurrent(GXM_WORLD);
    gxMSetIdentity();
    gxEnd(0);
    gxBegin(PT_TRI_LIST, VT_XYZ | VT_DIFFUSE);
    gxEnd(0);
    EXPECT_EQ(Stats().draw_calls, 0u);
    EXPECT_NE(gxvMatrixDirty & (1u << GXM_WORLD), 0u);
}

// Unlike an empty batch, this one has vertices, so gxEnd gets as far as sending the world matrix
// and clearing its dirty bit. Only then does the lack of indices stop the draw.
TEST_F(GxRunningTest, AnIndexedBatchWithoutIndicesFlushesTheMatricesButDrawsNothing)
{
    gxMCurrent(GXM_WORLD);
    gxMSetIdentity();
    gxBeginIndexed(VT_XYZ | VT_DIFFUSE, PT_TRI_LIST);
    Vertex(0, 0, 5);
    Vertex(1, 0, 5);
    Vertex(0, 1, 5);
    gxEnd(0);
    EXPECT_EQ(Stats().draw_calls, 0u);
    EXPECT_EQ(gxvMatrixDirty & (1u << GXM_WORLD), 0u);
    EXPECT_EQ(Stats().set_transform_calls, 1u);
}

TEST_F(GxRunningTest, AnIndexedLineListCountsIndicesOverThree)
{
    gxBeginIndexed(VT_XYZ | VT_DIFFUSE, PT_LINE_LIST);
    for (int i = 0; i < 4; ++i) Vertex(float(i), 0, 5);
    gxIndex(0);
    gxIndex(1);
    // Appends three plain indices whatever the primitive is. Together with its neighbours the list
    // reads 0 1, 1 2, 2 3, which is three joined lines.
    gxIndexFace(1, 2, 2);
    gxIndex(3);
    gxEnd(0);
    EXPECT_EQ(Stats().draw_calls, 1u);
    EXPECT_EQ(Stats().last_draw_index_count, 6u);
    // 6 indices / 3 = 2, although the primitives are lines.
    EXPECT_EQ(gxvStatFaces, 2u);
    EXPECT_EQ(gxvStatVerts, 4u);
}

TEST_F(GxRunningTest, ThickDrawingDrawsSixTimesAndLeavesEveryVertexAsWritten)
{
    // The distance by which the passes of a thick draw shift the vertices.
    gxvTBufDelta = 0.1f;
    gxBegin(PT_TRI_LIST, VT_XYZ | VT_DIFFUSE);
    Vertex(0.3f, 0.7f, 5.1f);
    Vertex(1.1f, 0.2f, 5.3f);
    Vertex(0.9f, 1.7f, 5.7f);
    // The copy is taken before gxEnd. Adding a shift and subtracting it again can leave rounding
    // errors in values such as 0.3, which a byte comparison finds.
    const std::vector<unsigned char> written(gxvDrawBuffer, gxvDrawBuffer + 3 * gxvFvfSize);
    gxEnd(1);
    EXPECT_EQ(Stats().draw_calls, 6u);
    EXPECT_EQ(std::memcmp(written.data(), gxvDrawBuffer, written.size()), 0);
    EXPECT_EQ(gxvStatFaces, 1u) << "counted once";
    EXPECT_EQ(gxvStatVerts, 3u);
}

TEST_F(GxRunningTest, OpeningABatchWhileOneIsOpenDrawsTheOpenOneFirst)
{
    gxBegin(PT_LINE_LIST, VT_XYZ | VT_DIFFUSE);
    Vertex(0, 0, 5);
    Vertex(1, 1, 5);
    gxBegin(PT_TRI_LIST, VT_XYZ | VT_DIFFUSE);
    // The second gxBegin closed the line batch as gxEnd would, so its two vertices are not lost.
    EXPECT_EQ(Stats().draw_calls, 1u);
    EXPECT_EQ(Stats().last_draw_primitive, uint32_t(PT_LINE_LIST));
    EXPECT_EQ(gxvVertexCount, 0u);
    // The new batch starts again at the front of the draw buffer.
    EXPECT_EQ(gxvPtr, gxvDrawBuffer);
    gxEnd(0);

    gxBeginAlpha(BM_SRCALPHA, BM_INVSRCALPHA, PT_TRI_LIST, VT_XYZ | VT_DIFFUSE, 0xFFFFFFFF, CM_NONE);
    Vertex(0, 0, 5);
    Vertex(1, 0, 5);
    Vertex(0, 1, 5);
    gxBeginIndexed(VT_XYZ | VT_DIFFUSE, PT_TRI_LIST);
    EXPECT_EQ(gxvTFCount, 1u) << "the open transparent batch was recorded";
    gxEnd(0);
}

TEST_F(GxRunningTest, ReserveRefusesWhatDoesNotFitAndGrowsTheTransparentPool)
{
    const uint32_t fvf = VT_XYZ | VT_DIFFUSE;  // 16 bytes
    // The number of 16-byte vertices that fill the draw buffer exactly.
    const uint32_t fit = GX_DRAW_BUFFER_SIZE / 16;
    struct Case {
        const char* name;
        int opener;  // 0 raw, 1 indexed, 2 transparent
        uint32_t vertices, indices;
        int code;
    };
    // The draw and index buffers have a fixed size, so one element too many is refused. The
    // transparent pool can grow: 100000 vertices need 1,600,000 bytes and are accepted, while
    // 0x7FFFFFFF vertices would need about 34 GB and are refused.
    const Case cases[] = {
        {"raw: the whole buffer", 0, fit, 0, 0},
        {"raw: one vertex more", 0, fit + 1, 0, -1},
        {"raw: a count from a damaged file", 0, 0xFFFFFFFF, 0, -1},
        {"raw: indices where none are taken", 0, 3, 3, -1},
        {"indexed: every index", 1, 3, GX_INDEX_BUFFER_SIZE, 0},
        {"indexed: one index more", 1, 3, GX_INDEX_BUFFER_SIZE + 1, -1},
        {"transparent: more than the pool holds", 2, 100000, 0, 0},
        {"transparent: past any sane pool", 2, 0x7FFFFFFF, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.opener == 0)
            gxBegin(PT_TRI_LIST, fvf);
        else if (c.opener == 1)
            gxBeginIndexed(fvf, PT_TRI_LIST);
        else
            gxBeginAlpha(BM_SRCALPHA, BM_INVSRCALPHA, PT_TRI_LIST, fvf, 0xFFFFFFFF, CM_NONE);
        EXPECT_EQ(gxReserve(c.vertices, c.indices), c.code);
        // Abandons the batch without drawing it: the reset drops what the transparent pool holds,
        // and the null pointer marks the batch as closed for the next case.
        gxiTransparentFacesReset();
        gxvPtr = nullptr;
    }
    EXPECT_EQ(gxReserve(1, 0), -1) << "no batch open";
}

TEST_F(GxRunningTest, AReservedTransparentBatchIsWrittenAndRecordedWhole)
{
    const uint32_t count = 30000;  // 480,000 bytes: more than a fresh pool
    gxBeginAlpha(BM_SRCALPHA, BM_INVSRCALPHA, PT_TRI_LIST, VT_XYZ | VT_DIFFUSE, 0xFFFFFFFF, CM_NONE);
    // Reserving comes before the first write, so that the pool has grown to the full size when the
    // vertices arrive.
    ASSERT_EQ(gxReserve(count, 0), 0);
    for (uint32_t i = 0; i < count; ++i) Vertex(float(i), 0, 5);
    gxEnd(0);
    ASSERT_EQ(gxvTFCount, 1u);
    EXPECT_EQ(gxvTFBuffer[0].vertc, count);
    EXPECT_EQ(gxvTFDataUsed, count * 16);
    float last_x;
    // The last vertex starts at 29999 * 16 = 479,984 bytes, well into the part that had to be
    // added.
    std::memcpy(&last_x, gxvTFData + (count - 1) * 16, sizeof last_x);
    EXPECT_EQ(last_x, float(count - 1));
}

TEST_F(GxRunningTest, WritersThatRunOutOfRoomDropTheBatchInsteadOfOverrunning)
{
    gxBegin(PT_POINT_LIST, VT_XYZRHW | VT_DIFFUSE);  // 20 bytes
    const uint32_t fit = GX_DRAW_BUFFER_SIZE / 20;
    // The ten extra rounds still write a colour through gxvPtr, although gxXY refuses the vertex.
    for (uint32_t i = 0; i < fit + 10; ++i) {
        WriteColor(0xFF00FF00);
        gxXY(1, 1);
    }
    EXPECT_EQ(gxvVertexCount, fit);
    // The pointer stops where one whole vertex still fits. That keeps the unchecked colour writes
    // of the extra rounds inside the buffer.
    EXPECT_LE(gxvPtr + gxvFvfSize, gxvDrawBuffer + sizeof gxvDrawBuffer);
    gxEnd(0);
    // An overflow drops the whole batch, including the vertices that fitted.
    EXPECT_EQ(Stats().draw_calls, 0u);

    gxBeginIndexed(VT_XYZ | VT_DIFFUSE, PT_LINE_LIST);
    Vertex(0, 0, 5);
    Vertex(1, 0, 5);
    for (uint32_t i = 0; i < GX_INDEX_BUFFER_SIZE + 2; ++i) gxIndex(uint16_t(i & 1));
    // The index pointer may stand one past the last entry, but no index is written there.
    EXPECT_EQ(gxvIPtr, gxvIndexBuffer + GX_INDEX_BUFFER_SIZE);
    gxEnd(0);
    EXPECT_EQ(Stats().draw_calls, 0u);
}

TEST_F(GxRunningTest, WholeVertexAndIndexBlocksFillTheBatchAsOneByOne)
{
    struct Laid {
        float x, y, z;
        uint32_t colour;
    };
    std::vector<Laid> points;
    std::vector<uint16_t> indices;
    for (uint16_t k = 0; k < 300; ++k) {
        // Different positions and colours make a misplaced or repeated vertex show up in the
        // comparison.
        points.push_back({float(k), float(k % 7), 5.0f, 0xFF000000u | k * 977u});
        // 31 and 300 have no common factor, so each vertex is named exactly once, in a scattered
        // order.
        indices.push_back(uint16_t((k * 31) % 300));
    }
    // Copies the bytes and indices written so far. It must be called while the batch is open,
    // since gxvPtr marks the end of the data.
    const auto written = [] {
        const size_t bytes = size_t(gxvPtr - gxvDrawBuffer);
        return std::make_pair(std::vector<unsigned char>(gxvDrawBuffer, gxvDrawBuffer + bytes),
                              std::vector<uint16_t>(gxvIndexBuffer, gxvIPtr));
    };
    gxBeginIndexed(VT_XYZ | VT_DIFFUSE, PT_LINE_LIST);
    // The block writer takes vertices in the batch's own layout, so the structure has to match it
    // in size.
    ASSERT_EQ(gxvFvfSize, sizeof(Laid));
    for (const Laid& p : points) {
        gxiDiffuse(p.colour);
        gxXYZ(p.x, p.y, p.z);
    }
    for (uint16_t i : indices) gxIndex(i);
    const auto one_by_one = written();
    const uint32_t count = gxvVertexCount;
    gxEnd(0);
    const uint32_t draws = Stats().draw_calls;
    EXPECT_EQ(draws, 1u);
    gxBeginIndexed(VT_XYZ | VT_DIFFUSE, PT_LINE_LIST);
    gxiWriteVertices(points.data(), uint32_t(points.size()));
    gxIndices(indices.data(), uint32_t(indices.size()));
    EXPECT_EQ(gxvVertexCount, count);
    EXPECT_TRUE(written() == one_by_one);
    EXPECT_EQ(gxvBatchOverflow, 0u);
    gxEnd(0);
    EXPECT_EQ(Stats().draw_calls, draws + 1);

    // More than the buffers hold: what fits is written, nothing beyond them, and the batch is dropped.
    std::vector<Laid> many(GX_DRAW_BUFFER_SIZE / sizeof(Laid) + 5, points[0]);
    std::vector<uint16_t> many_indices(GX_INDEX_BUFFER_SIZE + 3, 1);
    gxBeginIndexed(VT_XYZ | VT_DIFFUSE, PT_LINE_LIST);
    gxiWriteVertices(many.data(), uint32_t(many.size()));
    EXPECT_EQ(gxvVertexCount, GX_DRAW_BUFFER_SIZE / sizeof(Laid));
    EXPECT_LE(gxvPtr, gxvPtrEnd);
    gxIndices(many_indices.data(), uint32_t(many_indices.size()));
    EXPECT_EQ(gxvIPtr, gxvIndexBuffer + GX_INDEX_BUFFER_SIZE);
    EXPECT_NE(gxvBatchOverflow, 0u);
    gxEnd(0);
    // The overflowed batch added no draw call to the two earlier ones.
    EXPECT_EQ(Stats().draw_calls, draws + 1);
}

// The second identical call is stopped by the cache and does not reach the device, so each counter
// stays at 1.
TEST_F(GxRunningTest, StateCachesSendEachValueOnce)
{
    gxiSetStateValue(GX_RS_ZENABLE, 0);
    gxiSetStateValue(GX_RS_ZENABLE, 0);
    EXPECT_EQ(Stats().set_render_state_calls, 1u);
    gxiSetStageValue(1, GX_TSS_COLOROP, OP_MODULATE);
    gxiSetStageValue(1, GX_TSS_COLOROP, OP_MODULATE);
    EXPECT_EQ(Stats().set_stage_state_calls, 1u);
    uint32_t value = 0;
    gxvD3DDevice->GetTextureStageState(1, GX_TSS_COLOROP, &value);
    EXPECT_EQ(value, uint32_t(OP_MODULATE));
}

// Blending is off for one with zero, and also for a source of none whatever the destination is. In
// both cases the factors are still set to one (2) and zero (1), so no stale factor stays behind.
TEST_F(GxRunningTest, BlendingOffLeavesOneAndZeroFactorsInTheCache)
{
    struct Case {
        const char* name;
        BlendMode src, dst;
        uint32_t enable, srcblend, dstblend;
    };
    const Case cases[] = {
        {"one, zero", BM_ONE, BM_ZERO, 0, 2, 1},
        {"none, any", BM_NONE, BM_DESTCOLOR, 0, 2, 1},
        {"source alpha", BM_SRCALPHA, BM_INVSRCALPHA, 1, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gxAlphaBlend(c.src, c.dst);
        EXPECT_EQ(gxvLastStateValues[GX_RS_ALPHABLENDENABLE], c.enable);
        EXPECT_EQ(gxvLastStateValues[GX_RS_SRCBLEND], c.srcblend);
        EXPECT_EQ(gxvLastStateValues[GX_RS_DESTBLEND], c.dstblend);
    }
    gxAlphaTest(CF_NONE, 7);
    EXPECT_EQ(gxvLastStateValues[GX_RS_ALPHATESTENABLE], 0u);
    // Switching the test off leaves the reference value 7 unsent, so the cache still holds the
    // unknown mark.
    EXPECT_EQ(gxvLastStateValues[GX_RS_ALPHAREF], GX_STATE_UNKNOWN);
    gxAlphaTest(CF_GREATER, 7);
    EXPECT_EQ(gxvLastStateValues[GX_RS_ALPHAREF], 7u);
    EXPECT_EQ(gxvLastStateValues[GX_RS_ALPHAFUNC], uint32_t(CF_GREATER));
}

// The delta is 0.003 at the camera and 1.002 at a distance of 1000. The second argument reduces
// the distance, and 2000 against 1000 leads back to the base value and not to a negative delta.
TEST_F(GxRunningTest, ThickDeltaGrowsWithDistanceFromTheCamera)
{
    gxvViewFrom = D3DVECTOR(0.0f);
    gxUpdateTBufferDelta(D3DVECTOR(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(gxvTBufDelta, 0.003f);
    gxUpdateTBufferDelta(D3DVECTOR(0, 0, 1000), 0.0f);
    EXPECT_FLOAT_EQ(gxvTBufDelta, 1.002f);
    gxUpdateTBufferDelta(D3DVECTOR(0, 0, 1000), 2000.0f);
    EXPECT_FLOAT_EQ(gxvTBufDelta, 0.003f);
}

TEST_F(GxRunningTest, TransparentBatchesAreRecordedAndDrawnFarToNear)
{
    gxMCurrent(GXM_WORLD);
    gxMSetIdentity();
    gxMCurrent(GXM_VIEW);
    gxMSetIdentity();
    gxMUpdate();
    // Neither sorted nor reversed, so the order of drawing proves that a sort took place.
    const float depths[3] = {20.0f, 50.0f, 10.0f};
    for (float z : depths) {
        gxBeginAlpha(BM_SRCALPHA, BM_INVSRCALPHA, PT_TRI_LIST, VT_XYZ | VT_DIFFUSE, 0xFFFFFFFF, CM_NONE);
        Vertex(0, 0, z, 0x80FF0000);
        Vertex(1, 0, z, 0x80FF0000);
        Vertex(0, 1, z, 0x80FF0000);
        gxEnd(0);
    }
    EXPECT_EQ(Stats().draw_calls, 0u) << "recorded, not drawn";
    ASSERT_EQ(gxvTFCount, 3u);
    // 50 * 50 = 2500 is the squared distance of the vertex on the view axis. The centre of the
    // triangle would give about 2500.22.
    EXPECT_FLOAT_EQ(gxvTFBuffer[1].sqr_dist, 2500.0f);
    EXPECT_EQ(gxvTFBuffer[0].prim_data, 0u);
    // The second batch starts behind three vertices of 16 bytes each.
    EXPECT_EQ(gxvTFBuffer[1].prim_data, 48u);

    // Selects an unrelated matrix, to show that the pass ends with the world matrix selected and
    // does not bring back the earlier choice.
    gxMCurrent(GXM_USER2);
    EXPECT_EQ(gxiTransparentFacesDraw(), 0);
    EXPECT_EQ(Stats().draw_calls, 3u);
    // The index table is sorted, not the records: depths 50, 20 and 10 are records 1, 0 and 2.
    EXPECT_EQ(gxvTFIndices[0], 1u);
    EXPECT_EQ(gxvTFIndices[1], 0u);
    EXPECT_EQ(gxvTFIndices[2], 2u);
    EXPECT_EQ(gxvTFCount, 0u);
    EXPECT_EQ(cur_matrix, uint32_t(GXM_WORLD));
    // Depth writes remain off after the pass, so later opaque drawing has to switch them on
    // itself.
    EXPECT_EQ(gxvLastStateValues[GX_RS_ZWRITEENABLE], 0u);
}

namespace {

// A vertex-buffer record as the vertex-buffer facility makes them, in slot `handle` of the table.
GXVB* MakeVertexBuffer(uint32_t handle, uint32_t vertex_count, uint32_t max_ic)
{
    SwVertexBufferDesc desc{SW_VBCAPS_WRITEONLY, VT_XYZ | VT_DIFFUSE, vertex_count};
    // The braces zero the record, so the ring position and the index count start at 0.
    auto* record = new GXVB{};
    record->fvf = desc.fvf;
    record->vertex_count = vertex_count;
    record->primitive_type = PT_TRI_LIST;
    record->max_ic = max_ic;
    record->index = max_ic ? new uint16_t[max_ic]() : nullptr;
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(gxvD3D->CreateVertexBuffer(desc, &record->vb, 0), SW_OK);
    gxvVBTable[handle] = record;
    return record;
}

// Frees what MakeVertexBuffer allocated and empties the slot, so that the global table keeps no
// pointer to the deleted record.
void FreeVertexBuffer(uint32_t handle)
{
    GXVB* record = gxvVBTable[handle];
    delete[] record->index;
    SwRelease(record->vb);
    delete record;
    gxvVBTable[handle] = nullptr;
}

// Opens a ring batch at the buffer's first free vertex, as the ring opener does.
void OpenRingBatch(uint32_t handle)
{
    GXVB* record = gxvVBTable[handle];
    void* data = nullptr;
    // The no-overwrite flag promises the device that vertices of earlier batches stay untouched,
    // which holds because writing starts at dr_start.
    ASSERT_EQ(record->vb->Lock(SW_LOCK_NOOVERWRITE | SW_LOCK_WRITEONLY, &data, nullptr), SW_OK);
    // Must come before the pointers are set, since they are computed from gxvFvfSize.
    gxiMakeFVFOffsets(record->fvf);
    gxvLastFvf = gxvFvf = record->fvf;
    gxvPrim = record->primitive_type;
    gxvVertexCount = 0;
    gxvVB = handle;
    gxvVBPtr = record;
    gxDestType = GX_DRVB_INDEXED;
    gxvPtr = static_cast<unsigned char*>(data) + record->dr_start * gxvFvfSize;
    // The limit is the end of the whole buffer, so a batch may use the room left behind dr_start.
    gxvPtrEnd = static_cast<unsigned char*>(data) + record->vertex_count * gxvFvfSize;
}

}  // namespace

TEST_F(GxRunningTest, RingBatchesDrawTheirIndicesRelativeToTheFirstFreeVertexAndMoveOn)
{
    GXVB* ring = MakeVertexBuffer(3, 16, 12);
    for (uint16_t first : {uint16_t(0), uint16_t(3)}) {
        SCOPED_TRACE(first);
        OpenRingBatch(3);
        Vertex(0, 0, 5);
        Vertex(1, 0, 5);
        Vertex(0, 1, 5);
        // The caller's indices count from the start of the buffer: 0 1 2 for the first batch, then
        // 3 4 5. The buffer stores them less dr_start, so both batches hold 0 1 2.
        gxIndexFace(first, uint16_t(first + 1), uint16_t(first + 2));
        EXPECT_EQ(ring->index[0], 0) << "stored relative to dr_start";
        gxEnd(0);
        EXPECT_FALSE(ring->vb->IsLocked());
        EXPECT_EQ(gxvVBPtr, nullptr);
        EXPECT_EQ(ring->ic, 0u);
        // The next batch starts behind the three vertices just drawn: 3 after the first round, 6
        // after the second.
        EXPECT_EQ(ring->dr_start, first + 3u);
        EXPECT_EQ(Stats().last_draw_index_count, 3u);
    }
    EXPECT_EQ(Stats().draw_calls, 2u);
    EXPECT_EQ(gxvStatFaces, 2u);
    EXPECT_EQ(gxvStatVerts, 6u);

    OpenRingBatch(3);
    Vertex(0, 0, 5);
    Vertex(1, 0, 5);
    Vertex(0, 1, 5);
    // The buffer was made for 12 indices, so the thirteenth overflows.
    for (uint32_t i = 0; i < 13; ++i) gxIndex(uint16_t(6 + i % 3));
    gxEnd(0);
    EXPECT_EQ(Stats().draw_calls, 2u) << "more indices than the buffer holds: dropped";
    EXPECT_EQ(ring->ic, 0u);
    // A dropped batch does not move dr_start on, so the next one reuses its three vertices. The
    // buffer is unlocked all the same.
    EXPECT_EQ(ring->dr_start, 6u);
    EXPECT_FALSE(ring->vb->IsLocked());
    FreeVertexBuffer(3);
}

TEST_F(GxRunningTest, WholeVertexBuffersJoinTheTransparentPass)
{
    GXVB* buffer = MakeVertexBuffer(9, 3, 0);
    gxMCurrent(GXM_WORLD);
    gxMSetIdentity();
    // The object is sorted by where its world matrix puts it: 30 in front of the camera gives 30 *
    // 30 = 900. Its vertices are not needed for this.
    gxMMove(D3DVECTOR(0, 0, 30));
    gxMCurrent(GXM_VIEW);
    gxMSetIdentity();
    gxMUpdate();
    gxiTransparentObjectDraw(9, 0xFFFFFFFF, BM_SRCALPHA, BM_INVSRCALPHA, CM_NONE);
    ASSERT_EQ(gxvTFCount, 1u);
    // Where a recorded batch keeps its byte offset into the pool, a whole vertex buffer has all
    // bits set.
    EXPECT_EQ(gxvTFBuffer[0].prim_data, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(gxvTFBuffer[0].sqr_dist, 900.0f);
    gxiTransparentFacesDraw();
    EXPECT_EQ(Stats().draw_calls, 1u);
    // The buffer was made without index room, so its three vertices are drawn directly.
    EXPECT_EQ(Stats().last_draw_vertex_count, 3u);
    EXPECT_EQ(buffer->vertex_count, 3u);
    FreeVertexBuffer(9);
}
