// Off-screen targets: drawn and read like the back buffer, and the window's renderer back as it was.
#include "renderer/gx.h"

#include "GxFixture.h"
#include "platform/sw/SwRecordingHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

// A transformed triangle over the middle of the target in `colour`: x and y from -0.5 to 0.5 at depth 0.5,
// so with identity world and view matrices and an identity projection it covers the middle pixel.
void DrawMiddle(uint32_t colour)
{
    struct V {
        float x, y, z;
        uint32_t diffuse;
    } v[3] = {{-0.5f, -0.5f, 0.5f, colour}, {0.0f, 0.5f, 0.5f, colour}, {0.5f, -0.5f, 0.5f, colour}};
    gxMFlush();
    gxiSetStateValue(GX_RS_CULLMODE, CM_NONE);
    gxiSetStateValue(GX_RS_LIGHTING, 0);
    gxColorOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxColorOp(OP_DISABLE, ARG_TEXTURE, ARG_CURRENT, 1);
    gxvD3DDevice->DrawPrimitive(PT_TRI_LIST, VT_XYZ | VT_DIFFUSE, v, 3, 0);
}

uint32_t MiddlePixel(uint32_t w, uint32_t h)
{
    unsigned char r, g, b;
    if (gxLockBuffer(BT_BACK) != 0) return 0xFFFFFFFFu;
    gxGetBuffer(w / 2, h / 2, r, g, b);
    gxUnlockBuffer();
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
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

TEST_F(GxRunningTest, OffscreenTargetLeavesTheWindowDevicesTransformsAsTheyWere)
{
    // As in the editor: the view and projection slots set and sent, the world slot never set (all zeros), so
    // the window's device keeps its own identity world transform; one slot changed and not sent yet.
    gxMCurrent(GXM_VIEW);
    gxMSetIdentity();
    gxMCurrent(GXM_PROJ);
    gxMSetIdentity();
    gxMFlush();
    const D3DMATRIX pending(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1);
    gxMCurrent(GXM_WORLD1);
    gxMSet(pending);
    gxMCurrent(GXM_WORLD);
    constexpr uint32_t TYPES[] = {bh::sw::SW_TRANSFORM_WORLD,      bh::sw::SW_TRANSFORM_VIEW,
                                  bh::sw::SW_TRANSFORM_PROJECTION, bh::sw::SW_TRANSFORM_WORLD1,
                                  bh::sw::SW_TRANSFORM_WORLD2,     bh::sw::SW_TRANSFORM_TEXTURE0};
    auto transforms = [&] {
        std::vector<bh::sw::SwMatrix> out;
        for (uint32_t type : TYPES) {
            bh::sw::SwMatrix m{};
            EXPECT_EQ(gxvD3DDevice->GetTransform(type, &m), bh::sw::SW_OK);
            out.push_back(m);
        }
        return out;
    };
    auto same = [](const std::vector<bh::sw::SwMatrix>& a, const std::vector<bh::sw::SwMatrix>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
    };
    const std::vector<bh::sw::SwMatrix> before = transforms();
    gxvD3DDevice->EndScene();

    // The off-screen device draws with the window's transforms, then the session sets slots of its own.
    ASSERT_EQ(gxBeginOffscreen(16, 16), 0);
    gxBgColor(0xFFFFFF);
    ASSERT_EQ(gxBeginFrame(), 0);
    DrawMiddle(0xFF00FF00);
    gxvD3DDevice->EndScene();
    EXPECT_EQ(MiddlePixel(16, 16), 0x00FF00u) << "the off-screen device has the window's world and view";
    gxMCurrent(GXM_WORLD);
    gxMSetIdentity();
    gxMCurrent(GXM_VIEW);
    gxMSet(D3DMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1));
    gxMFlush();
    gxEndOffscreen();

    gxMFlush();
    std::vector<bh::sw::SwMatrix> after = transforms();
    EXPECT_EQ(std::memcmp(&after[3], &pending, sizeof pending), 0) << "the pending slot still reaches the device";
    after[3] = before[3];
    EXPECT_TRUE(same(before, after)) << "every other transform of the window's device as it was";
    gxBgColor(0x000000);
    ASSERT_EQ(gxBeginFrame(), 0);
    DrawMiddle(0xFF0000FF);
    gxvD3DDevice->EndScene();
    EXPECT_EQ(MiddlePixel(W, H), 0x0000FFu) << "transformed draws still reach the window's image";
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
