#pragma once
// A renderer opened on the software device's default machine, and released again, for each test. Every
// global of the layer that a test may leave changed is put back, so tests run in any order.

#include "renderer/gx.h"

#include "support/GlobalState.h"

#include "platform/sw/SwDevice.h"
#include "platform/sw/SwDirectDraw.h"
#include "platform/sw/SwSurface.h"
#include "platform/sw/SwSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace gxtest {

constexpr bh::sw::SwWindowId WINDOW = 7;

// The device of that exact name in the tree, as the shell picks it; null when there is none.
inline GX_D3DDevice* FindDevice(const char* name)
{
    for (GX_DDDevice* dd = gxGetRootDevice(); dd; dd = dd->next)
        for (GX_D3DDevice* d3d = dd->devices; d3d; d3d = d3d->next)
            if (std::strcmp(d3d->name, name) == 0) return d3d;
    return nullptr;
}

inline void ResetLayerGlobals()
{
    for (D3DMATRIX& m : gxvMatrices) m = D3DMATRIX(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    gxvMatrixDirty = 0;
    cur_matrix = GXM_WORLD;
    istack = 0;
    gxvPtr = nullptr;
    gxvStatVerts = gxvStatFaces = 0;
    gxvTryRestore = 0;
    gxvLockBufferPixelSize = 0;
}

// Enumerates the installed machine and chooses "Direct3D T&L HAL"; opens nothing.
class GxEnumeratedTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        bh::sw::SwSystem::Get().Reset();
        ResetLayerGlobals();
        gxInit(WINDOW);
    }
    void TearDown() override
    {
        gxEnd(0);
        gxRelease();
        bh::sw::SwSystem::Get().Reset();
        ResetLayerGlobals();
    }
    // Chooses the named device of the current tree (the first driver that has it).
    bool Choose(const char* name = "Direct3D T&L HAL")
    {
        GX_D3DDevice* d3d = FindDevice(name);
        if (!d3d) return false;
        gxiSetRenderer(d3d->top, d3d);
        return true;
    }
};

// Eye at the origin looking along +z with y up, a 90-degree field of view and depths 1..100: on a 256 x 256
// viewport a point (x, y, z) lands on pixel ((x / z + 1) 128, (1 - y / z) 128). GXM_WORLD is left current.
inline void SetCameraAlongZ()
{
    gxMCurrent(GXM_WORLD);
    gxMSetIdentity();
    gxMCurrent(GXM_VIEW);
    gxMSetIdentity();
    ASSERT_EQ(gxMViewTo(D3DVECTOR(0, 0, 0), D3DVECTOR(0, 0, 1), D3DVECTOR(0, 1, 0), 0.0f), 0);
    gxMCurrent(GXM_PROJ);
    gxMSetIdentity();
    gxMProj(3.14159265358979f / 2, -1.0f, 1.0f, 100.0f);
    gxMUpdate();
    gxMCurrent(GXM_WORLD);
}

// Count of each colour (0xRRGGBB) in the back buffer, read back as the compiler reads it.
inline std::map<uint32_t, uint32_t> CountColours()
{
    std::map<uint32_t, uint32_t> counts;
    EXPECT_EQ(gxLockBuffer(BT_BACK), 0);
    for (uint32_t y = 0; y < gxvScrHeight; ++y)
        for (uint32_t x = 0; x < gxvScrWidth; ++x) {
            unsigned char r, g, b;
            gxGetBuffer(x, y, r, g, b);
            ++counts[(uint32_t(r) << 16) | (uint32_t(g) << 8) | b];
        }
    EXPECT_EQ(gxUnlockBuffer(), 0);
    return counts;
}

inline uint32_t ColourAt(uint32_t x, uint32_t y)
{
    unsigned char r, g, b;
    EXPECT_EQ(gxLockBuffer(BT_BACK), 0);
    gxGetBuffer(x, y, r, g, b);
    EXPECT_EQ(gxUnlockBuffer(), 0);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// A windowed w x h mode with 32-bit depth, ready for frames.
class GxRunningTest : public GxEnumeratedTest {
protected:
    static constexpr uint32_t W = 256, H = 256;
    void SetUp() override
    {
        GxEnumeratedTest::SetUp();
        ASSERT_TRUE(Choose());
        ASSERT_EQ(gxSetMode(W, H, 32, 32, 0, 0, 1), 0);
        // The shell asks for a restore before its first frame; that enables rendering.
        gxvTryRestore = 1;
        ASSERT_EQ(gxBeginFrame(), 0);
        gxvD3DDevice->ResetStats();
    }
    void TearDown() override
    {
        if (gxvD3DDevice) gxvD3DDevice->EndScene();
        GxEnumeratedTest::TearDown();
    }
    const bh::sw::SwDeviceStats& Stats() const { return gxvD3DDevice->Stats(); }
};

}  // namespace gxtest
