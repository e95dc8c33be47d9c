/*
 * Checks the renderer's auxiliary routines: light, sphere and fog arithmetic, wire rectangles,
 * vertex buffers and their rings, state blocks, clip planes and particles. The arithmetic tests
 * run without a device, while the GxAuxTest fixture works on a running renderer over the software
 * device. Batches write through global pointers such as gxvPtr, so the tests open a batch, write
 * vertices, close it with gxEnd and then inspect the global tables, the draw buffer or the device
 * counters.
 */
#include "renderer/gx_Aux.h"

#include "GxFixture.h"

#include "platform/sw/SwDevice.h"
#include "platform/sw/SwSystem.h"
#include "platform/sw/SwVertexBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace bh::sw;
using gxtest::GxRunningTest;

// Each channel is ambient + diffuse * trunc(mul * 255) / 256 in integers, capped at 255. With mul
// 0.5 the factor is 127, so diffuse 200 adds 99 to ambient 10 and gives 109. At mul 1.0 the factor
// is 255, so a diffuse of 255 over black gives 254 and not 255. A negative multiplier adds
// nothing, yet the ambient 300 is still capped.
TEST(GxAuxMathTest, ComputesLightCappedPerChannel)
{
    struct Case {
        const char* name;
        uint32_t amb[3], diff[3];
        float mul;
        uint32_t res[3];
    };
    // clang-format off
    const Case CASES[] = {
        {"full light caps at 255",  {100, 0, 0}, {255, 255, 255}, 1.0f, {255, 254, 254}},
        {"half light",              {10, 20, 30}, {200, 100, 0},  0.5f, {10 + 200 * 127 / 256, 20 + 100 * 127 / 256, 30}},
        {"no multiplier: ambient",  {10, 20, 30}, {200, 100, 0},  0.0f, {10, 20, 30}},
        {"negative multiplier",     {10, 20, 300}, {200, 100, 0}, -1.0f, {10, 20, 255}},
        {"huge multiplier caps",    {0, 7, 0},    {1, 0, 255},    1e30f, {255, 7, 255}},
        {"multiplier of 257",       {0, 0, 0},    {1, 2, 0},      257.0f, {255, 255, 0}},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        uint32_t res[3];
        gxComputeLight(res, c.amb, c.diff, c.mul);
        EXPECT_EQ(res[0], c.res[0]);
        EXPECT_EQ(res[1], c.res[1]);
        EXPECT_EQ(res[2], c.res[2]);
    }
}

TEST(GxAuxMathTest, TestsSpheresAgainstPlanesAndRays)
{
    const PLANE ground(0, 1, 0, 0);
    EXPECT_EQ(gxSphereInside(D3DVECTOR(0, 5, 0), 4.0f, ground), 0);
    // Touching counts as reaching the plane: distance 5 with radius 5 gives 1, while radius 4
    // stays clear above it and gives 0.
    EXPECT_EQ(gxSphereInside(D3DVECTOR(0, 5, 0), 5.0f, ground), 1);
    EXPECT_EQ(gxSphereInside(D3DVECTOR(0, 5, 0), 0.0f, PLANE(0, 0, 0, 3)), 1);  // degenerate normal

    float t1 = 0, t2 = 0;
    // From inside: one parameter behind, one ahead.
    ASSERT_EQ(gxSphereIntersects(D3DVECTOR(0, 0, 0), 2.0f, D3DVECTOR(0, 0, 0), D3DVECTOR(1, 0, 0), t1, t2), 1);
    EXPECT_FLOAT_EQ(t1, -2.0f);
    EXPECT_FLOAT_EQ(t2, 2.0f);
    // The form with one result returns the nearer hit: the ray enters the sphere at x = 9, and 9 /
    // 2 = 4.5.
    ASSERT_EQ(gxSphereIntersects(D3DVECTOR(10, 0, 0), 1.0f, D3DVECTOR(0, 0, 0), D3DVECTOR(2, 0, 0), t1), 1);
    EXPECT_FLOAT_EQ(t1, 4.5f);  // in units of the unnormalised direction
    // The ray passes 5 units from the centre of a sphere of radius 1, so it misses.
    EXPECT_EQ(gxSphereIntersects(D3DVECTOR(10, 5, 0), 1.0f, D3DVECTOR(0, 0, 0), D3DVECTOR(1, 0, 0), t1, t2), 0);
}

TEST(GxAuxMathTest, FillsTheFogTableByAPower)
{
    // Entry i holds 255 * (1 - (i / 256) ^ density), truncated to an integer.
    gxFogTablePow(1.0f);
    EXPECT_EQ(gxvFogTable[0], 255);
    EXPECT_EQ(gxvFogTable[128], 127);  // (1 - 0.5) x 255 = 127.5, truncated
    EXPECT_EQ(gxvFogTable[255], 0);    // (1 - 255/256) x 255 = 0.996
    gxFogTablePow(2.0f);
    EXPECT_EQ(gxvFogTable[128], 191);  // (1 - 0.25) x 255 = 191.25
    // A negative density makes every power past index 0 exceed 1: no entry may wrap round to a bright one.
    gxFogTablePow(-1.0f);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(gxvFogTable[i], 0) << "entry " << i;
}

namespace {

class GxAuxTest : public GxRunningTest {
protected:
    // Rings go first because destroying a ring also frees the vertex buffers it holds. The tables
    // are global, and tests that expect handle 0 need them empty. The loops also pass over unused
    // slots, so destroying an empty slot has to be harmless.
    void TearDown() override
    {
        for (uint32_t i = 0; i < GX_DRVB_COUNT; ++i) gxDRVBDestroy(i);
        for (uint32_t i = 0; i < GX_VB_COUNT; ++i) gxVBDestroy(i);
        GxRunningTest::TearDown();
    }
};

// Has the 16-byte layout of VT_XYZ | VT_DIFFUSE, so that buffer memory can be read back through
// it.
struct Vertex {
    float x, y, z;
    uint32_t color;
};

}  // namespace

// The rectangle spans x from 10 to 30 and is drawn as one strip of 6 vertices that starts near the
// right corner and ends near the left one. A gap of 5 therefore gives 30 - 5 = 25 for the first
// vertex and 10 + 5 = 15 for the last. A negative tspace selects half the width, 10, and both ends
// land on 20.
TEST_F(GxAuxTest, WireRectanglesLeaveTheirGapInTheTopEdge)
{
    struct Case {
        const char* name;
        float tspace;
        float first_x, last_x;
    };
    const Case CASES[] = {
        {"closed outline", -1.0f, 20.0f, 20.0f},  // t = half the width: both ends meet in the middle
        {"no gap: the top edge twice", 0.0f, 30.0f, 10.0f},
        {"gap of 5 at each corner", 5.0f, 25.0f, 15.0f},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // Clears the counters so that each case sees its own single draw call.
        gxvD3DDevice->ResetStats();
        gxWireRect(10, 30, 40, 60, 0xFFFFFFFF, c.tspace);
        EXPECT_EQ(Stats().draw_calls, 1u);
        EXPECT_EQ(Stats().last_draw_vertex_count, 6u);
        // The strip is built in the draw buffer: read its first and last vertex back.
        float first = 0, last = 0;
        std::memcpy(&first, gxvDrawBuffer + gxvFvfOffsets[GXO_XYZ], sizeof first);
        // Vertex 5 is the last of the six; gxEnd leaves the buffer's bytes in place after the
        // draw.
        std::memcpy(&last, gxvDrawBuffer + 5 * gxvFvfSize + gxvFvfOffsets[GXO_XYZ], sizeof last);
        EXPECT_FLOAT_EQ(first, c.first_x);
        EXPECT_FLOAT_EQ(last, c.last_x);
    }
}

TEST_F(GxAuxTest, VertexBuffersTakeTheFirstFreeSlotAndRefuseWhatTheDeviceCannotHold)
{
    const int a = gxVBCreate(VT_XYZ | VT_DIFFUSE, 16, PT_TRI_LIST, 12);
    const int b = gxVBCreate(VT_XYZ | VT_DIFFUSE, 16, PT_TRI_LIST, 0);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // An index array exists only when the index capacity is not zero.
    EXPECT_NE(gxvVBTable[a]->index, nullptr);
    EXPECT_EQ(gxvVBTable[b]->index, nullptr);
    // Slot 1 stays occupied, so the next creation has to return to slot 0 instead of appending at
    // slot 2.
    gxVBDestroy(uint32_t(a));
    EXPECT_EQ(gxVBCreate(VT_XYZ, 8, PT_TRI_LIST, 0), 0);
    EXPECT_EQ(gxVBCreate(VT_XYZ, 0, PT_TRI_LIST, 0), -2);
    // 70000 vertices are more than a 16-bit index can address. This refusal, the zero count above
    // and a failure in the device share the code -2.
    EXPECT_EQ(gxVBCreate(VT_XYZ, 70000, PT_TRI_LIST, 0), -2);
    SwSystem::Get().InjectFailure(SwStep::CREATE_VERTEX_BUFFER);
    EXPECT_EQ(gxVBCreate(VT_XYZ, 8, PT_TRI_LIST, 0), -2);
    SwSystem::Get().ClearFailures();
    gxVBDestroy(5000);  // ignored
}

TEST_F(GxAuxTest, BatchesWriteStraightIntoTheBufferAndStopAtItsEnd)
{
    const int h = gxVBCreate(VT_XYZ | VT_DIFFUSE, 4, PT_TRI_LIST, 0);
    // Starts the batch at vertex 2 of 4, which leaves room for exactly two.
    gxBeginVB(uint32_t(h), 2);
    ASSERT_NE(gxvPtr, nullptr);
    for (int k = 0; k < 5; ++k) {  // two fit behind vertex 2; the rest must be refused, not written past
        // The colour goes in before the position, because gxXYZ completes the vertex and moves
        // gxvPtr on.
        gxiDiffuse(0xFF000000u | uint32_t(k));
        gxXYZ(float(k), 0, 0);
    }
    EXPECT_EQ(gxvVertexCount, 2u);
    // Three vertices were refused, but the value is 1: it is a flag and not a count.
    EXPECT_EQ(gxvBatchOverflow, 1u);
    gxEnd(0);
    EXPECT_FALSE(gxvVBTable[h]->vb->IsLocked());
    // Vertices that fitted stay in the buffer even though the batch overflowed, and they sit at 2
    // and 3, not at 0.
    const auto* v = reinterpret_cast<const Vertex*>(gxvVBTable[h]->vb->Data());
    EXPECT_EQ(v[2].color, 0xFF000000u);
    EXPECT_EQ(v[3].color, 0xFF000001u);
    EXPECT_FLOAT_EQ(v[3].x, 1.0f);
}

TEST_F(GxAuxTest, RingsMoveToTheNextBufferWhenTheCurrentOneIsFull)
{
    const int ring = gxDRVBCreate(2, VT_XYZ | VT_DIFFUSE, 8, PT_TRI_LIST, 24);
    ASSERT_GE(ring, 0);
    GXDRVB* r = gxiGetDRVB(uint32_t(ring));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->vbc, 2u);
    uint32_t start = 99;
    for (int batch = 0; batch < 3; ++batch) {
        SCOPED_TRACE(batch);
        gxDRVBBeginIndexed(uint32_t(ring), 3, start);
        ASSERT_NE(gxvPtr, nullptr);
        EXPECT_EQ(r->current, batch < 2 ? 0u : 1u);  // 3 + 3 fit into 8 vertices, the third 3 do not
        EXPECT_EQ(start, batch == 1 ? 3u : 0u);
        for (uint16_t k = 0; k < 3; ++k) {
            gxiDiffuse(0xFFFFFFFF);
            gxXYZ(0, 0, 0);
            // The caller passes indices counted from the start of the buffer, so the start handed
            // back by the opener has to be added.
            gxIndex(uint16_t(start + k));
        }
        gxEnd(0);
    }
    // Moving on to the second buffer rewound the first one to 0, ready for its next turn.
    EXPECT_EQ(gxvVBTable[r->vbs[0]]->dr_start, 0u);
    EXPECT_EQ(gxvVBTable[r->vbs[1]]->dr_start, 3u);
    // Cycling moves on even though the current buffer has room: 1 wraps round to 0, and the buffer
    // left behind is rewound.
    gxDRVBCycle(uint32_t(ring));
    EXPECT_EQ(r->current, 0u);
    EXPECT_EQ(gxvVBTable[r->vbs[1]]->dr_start, 0u);
    EXPECT_EQ(gxDRVBDestroy(uint32_t(ring)), 0);
    EXPECT_EQ(gxDRVBDestroy(uint32_t(ring)), -1);
    // The ring's buffers went with it, so their slots are free again.
    EXPECT_EQ(gxvVBTable[0], nullptr);
}

TEST_F(GxAuxTest, StateBlocksRecordAndRestoreTheDeviceStates)
{
    gxiSetStateValue(GX_RS_CULLMODE, CM_NONE);
    const int block = gxStateBlockCreate();
    ASSERT_EQ(block, 0);
    gxiSetStateValue(GX_RS_CULLMODE, CM_CW);
    EXPECT_EQ(gxStateBlockApply(uint32_t(block)), 0);
    uint32_t cull = 0;
    // Asks the device and not the cache, so it proves that applying the block reached the device.
    gxvD3DDevice->GetRenderState(GX_RS_CULLMODE, &cull);
    EXPECT_EQ(cull, uint32_t(CM_NONE));
    gxiSetStateValue(GX_RS_CULLMODE, CM_CW);  // the cache must not believe CW is still set
    gxvD3DDevice->GetRenderState(GX_RS_CULLMODE, &cull);
    EXPECT_EQ(cull, uint32_t(CM_CW));
    EXPECT_EQ(gxStateBlockDestroy(uint32_t(block)), 0);
    // A destroyed or out-of-range handle gives -1, whereas a creation that fails in the device
    // gives -2.
    EXPECT_EQ(gxStateBlockDestroy(uint32_t(block)), -1);
    EXPECT_EQ(gxStateBlockApply(uint32_t(block)), -1);
    EXPECT_EQ(gxStateBlockApply(5000), -1);
    SwSystem::Get().InjectFailure(SwStep::CREATE_STATE_BLOCK);
    EXPECT_EQ(gxStateBlockCreate(), -2);
    SwSystem::Get().ClearFailures();
}

TEST_F(GxAuxTest, ClipPlanesFailOnADeviceWithoutThem)
{
    EXPECT_EQ(gxClipPlaneSet(0, PLANE(0, 1, 0, 0)), -1);
    // Enabling only sets a render state, so it succeeds even where setting the plane itself fails.
    EXPECT_EQ(gxClipPlaneEnable(1), 0);
    EXPECT_EQ(gxvLastStateValues[GX_RS_CLIPPLANEENABLE], 1u);
    gxClipPlaneEnable(0);
}

TEST_F(GxAuxTest, ParticlesFadeWithTheFogTableAndVanishBeyondItsEnd)
{
    gxFogTablePow(1.0f);
    // With an end of 256 and a scale of 1, distance maps straight to the table index, so a
    // particle 128 away uses entry 128.
    gxvFogEnd = 256.0f;
    gxvFogTabInv = 1.0f;
    gxvViewFrom = D3DVECTOR(0, 0, 0);
    gxvVRight = D3DVECTOR(1, 0, 0);
    gxvVUp = D3DVECTOR(0, 1, 0);
    gxvVFront = D3DVECTOR(0, 0, 1);
    const uint32_t before = gxvTFCount;
    gxDrawParticle(D3DVECTOR(0, 0, 128), 2, 2, GX_NO_TEXTURE, 0xFFFFFFFF, 0, BM_SRCALPHA, BM_INVSRCALPHA);
    ASSERT_EQ(gxvTFCount, before + 1);
    uint32_t color = 0;
    // prim_data is the byte offset of the face's first vertex in the transparent pool.
    std::memcpy(&color, gxvTFData + gxvTFBuffer[before].prim_data + gxvFvfOffsets[GXO_DIFF], sizeof color);
    EXPECT_EQ(color >> 24, 127u);  // fog entry 128 of the linear table
    gxDrawParticle(D3DVECTOR(0, 0, 300), 2, 2, GX_NO_TEXTURE, 0xFFFFFFFF, 0, BM_SRCALPHA, BM_INVSRCALPHA);
    gxDrawDirParticle(D3DVECTOR(0, 0, 10), 2, 2, GX_NO_TEXTURE, 0xFFFFFFFF, D3DVECTOR(0, 0, 5), BM_ONE, BM_ONE);
    EXPECT_EQ(gxvTFCount, before + 1);  // beyond the fog end, and a direction along the view: nothing
    // Discards the recorded particle, so that it is not left waiting for a later transparent pass.
    gxiTransparentFacesReset();
}
