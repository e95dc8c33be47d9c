// Off-screen targets: drawn and read like the back buffer, and the window's renderer back as it was.
#include "renderer/gx.h"

#include "GxFixture.h"
#include "platform/sw/SwRecordingHost.h"

#include <gtest/gtest.h>

#include <cstring>

using gxtest::GxEnumeratedTest;
using gxtest::GxRunningTest;

namespace {

// A triangle over the left half of the target in `colour`, pre-transformed (x, y in pixels).
void DrawLeftHalf(float w, float h, uint32_t colour)
{
    struct V {
        float x, y, z, rhw;
        uint32_t diffuse;
    } v[3] = {{0, 0, 0.5f, 1, colour}, {w * 0.5f, h * 0.5f, 0.5f, 1, colour}, {0, h, 0.5f, 1, colour}};
    gxiSetStateValue(GX_RS_CULLMODE, CM_NONE);
    gxColorOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    gxvD3DDevice->DrawPrimitive(PT_TRI_LIST, VT_XYZRHW | VT_DIFFUSE, v, 3, 0);
}

}  // namespace

TEST_F(GxRunningTest, OffscreenTargetIsDrawnAndReadInsteadOfTheBackBuffer)
{
    gxvD3DDevice->EndScene();
    gxBgColor(0x0000FF);
    ASSERT_EQ(gxBeginFrame(), 0);
    gxvD3DDevice->EndScene();
    gxSetViewport(8, 8, 100, 100);
    gxiSetStateValue(GX_RS_CULLMODE, CM_CW);
    GxSurface* window_back = gxvBackBuffer;
    GxDevice* window_device = gxvD3DDevice;

    ASSERT_EQ(gxBeginOffscreen(40, 30), 0);
    EXPECT_TRUE(gxIsOffscreen());
    EXPECT_EQ(gxBeginOffscreen(40, 30), -1) << "one at a time";
    uint32_t x, y, w, h;
    gxGetViewport(x, y, w, h);
    EXPECT_EQ(w, 40u);
    EXPECT_EQ(h, 30u);
    gxBgColor(0xFFFFFF);
    ASSERT_EQ(gxBeginFrame(), 0);
    DrawLeftHalf(40, 30, 0xFF123456);
    gxvD3DDevice->EndScene();
    std::map<uint32_t, uint32_t> counts;
    ASSERT_EQ(gxLockBuffer(BT_BACK), 0);
    for (uint32_t py = 0; py < 30; py++)
        for (uint32_t px = 0; px < 40; px++) {
            unsigned char r, g, b;
            gxGetBuffer(px, py, r, g, b);
            ++counts[(uint32_t(r) << 16) | (uint32_t(g) << 8) | b];
        }
    unsigned char r, g, b;
    gxGetBuffer(40, 0, r, g, b);
    EXPECT_EQ((uint32_t(r) << 16) | (uint32_t(g) << 8) | b, 0xFF0000u) << "outside the target";
    ASSERT_EQ(gxUnlockBuffer(), 0);
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0x123456] + counts[0xFFFFFF], 1200u);
    EXPECT_GT(counts[0x123456], 0u);
    gxEndOffscreen();

    EXPECT_FALSE(gxIsOffscreen());
    EXPECT_EQ(gxvBackBuffer, window_back);
    EXPECT_EQ(gxvD3DDevice, window_device);
    gxGetViewport(x, y, w, h);
    EXPECT_EQ(x, 8u);
    EXPECT_EQ(w, 100u);
    EXPECT_EQ(gxvBgColor, 0x0000FFu);
    EXPECT_EQ(gxvLastStateValues[GX_RS_CULLMODE], uint32_t(CM_CW)) << "the cache still tells the window's device";
    const std::map<uint32_t, uint32_t> window = gxtest::CountColours();
    ASSERT_EQ(window.size(), 1u) << "the window's image is untouched";
    EXPECT_EQ(window.begin()->first, 0x0000FFu);
    gxvD3DDevice->BeginScene();
}

TEST_F(GxEnumeratedTest, OffscreenTargetNeedsARenderer)
{
    EXPECT_EQ(gxBeginOffscreen(16, 16), -1);
    EXPECT_FALSE(gxIsOffscreen());
    gxEndOffscreen();  // nothing open: nothing happens
}

TEST_F(GxRunningTest, OffscreenTargetOfNoSizeIsRefused)
{
    EXPECT_EQ(gxBeginOffscreen(0, 16), -1);
    EXPECT_EQ(gxBeginOffscreen(16, 0), -1);
    EXPECT_FALSE(gxIsOffscreen());
}
