/*
 * Runs the renderer layer's frame cycle against the software device: clearing, restoring after a
 * failure, presenting, viewport and clip planes, pixel access, texture binding and the transparent
 * pass. The tests drive the layer through its gx calls and gxv globals, then compare return codes
 * with what the device, its pixels or a recording host hold. gxBeginFrame opens a scene, so a test
 * that starts with one open closes it before its first frame, and opens one again if its last
 * frame left none. Injected failures are armed just ahead of the call meant to fail.
 */
#include "renderer/gx.h"

#include "GxFixture.h"
#include "platform/sw/SwRecordingHost.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace bh::sw;
using gxtest::GxEnumeratedTest;
using gxtest::GxRunningTest;

namespace {

constexpr float PI = 3.14159265358979f;

// The layer reads the time through the plain function pointer gxvTickCount, which can carry no
// state, so the time sits here and a test sets it before it runs a frame.
uint32_t fake_now = 0;
uint32_t FakeTicks()
{
    return fake_now;
}

// Fits 32-bit targets only: the pitch counts bytes, so a row starts at y * pitch and a pixel lies
// x * 4 bytes into it. The top byte is masked off so that results compare with 0x00RRGGBB values.
// Coordinates are not checked and must lie within the back buffer.
uint32_t BackPixel(uint32_t x, uint32_t y)
{
    uint32_t pixel;
    std::memcpy(&pixel, gxvBackBuffer->Bits() + y * uint32_t(gxvBackBuffer->Pitch()) + x * 4, sizeof pixel);
    return pixel & 0x00FFFFFF;
}

// A frame of nothing: the clear alone.
void EmptyFrame()
{
    // A failed ASSERT returns from this helper alone: the calling test runs on, and EndScene is
    // skipped because no scene was opened.
    ASSERT_EQ(gxBeginFrame(), 0);
    gxvD3DDevice->EndScene();
}

}  // namespace

TEST_F(GxRunningTest, BackgroundColourWithAlphaClearsOnlyDepth)
{
    gxvD3DDevice->EndScene();
    gxBgColor(0x00123456);
    EXPECT_EQ(gxvBgErase, 1u);
    EmptyFrame();
    EXPECT_EQ(BackPixel(5, 5), 0x123456u);
    // A set top byte turns the colour clear off. The colour below it is black, so a clear that
    // still ran would leave 0 in the pixel instead of the 0x123456 of the frame before.
    gxBgColor(0xFF000000);
    EXPECT_EQ(gxvBgErase, 0u);
    EmptyFrame();
    EXPECT_EQ(BackPixel(5, 5), 0x123456u) << "target kept";
    gxBgColor(0x00FFFFFF);
    EmptyFrame();
    EXPECT_EQ(BackPixel(5, 5), 0xFFFFFFu);
    gxvD3DDevice->BeginScene();
}

TEST_F(GxEnumeratedTest, StencilIsClearedOnlyWhenTheZFormatHasIt)
{
    ASSERT_TRUE(Choose());
    struct Case {
        const char* name;
        uint32_t zbpp, stbpp;
        uint8_t after;
    };
    // The last number is the stencil byte expected after the frame: the 7 written beforehand
    // survives without stencil bits and becomes 0 with them. Depth is cleared to 1.0 in both
    // cases.
    const Case cases[] = {{"32/0 format", 32, 0, 7}, {"24/8 format", 24, 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(gxSetMode(64, 64, 32, c.zbpp, c.stbpp, 0, 1), 0);
        std::memset(gxvZBuffer->Stencil(), 7, 64 * 64);
        // A pending restore request lets gxBeginFrame enable rendering before it clears; a
        // disabled renderer would answer -1 and leave both planes as they were.
        gxvTryRestore = 1;
        EmptyFrame();
        EXPECT_EQ(gxvZBuffer->Stencil()[100], c.after);
        EXPECT_EQ(gxvZBuffer->Depth()[100], 1.0f);
    }
}

TEST_F(GxRunningTest, ADisabledRendererRefusesFramesUntilARestoreSucceeds)
{
    gxvD3DDevice->EndScene();
    // The injected failure hits one call. The clear fails with -3 and disables rendering, so the
    // next gxBeginFrame answers -1 although nothing is injected any more.
    SwSystem::Get().InjectFailure(SwStep::CLEAR, 0, 1);
    EXPECT_EQ(gxBeginFrame(), -3);
    EXPECT_EQ(gxvRenderEnabled, 0u);
    EXPECT_EQ(gxBeginFrame(), -1);
    // With the restore itself failing, gxBeginFrame answers -1 but keeps gxvTryRestore set. The
    // following call therefore retries unasked, succeeds and clears the request.
    SwSystem::Get().InjectFailure(SwStep::RESTORE, 0, 1);
    gxvTryRestore = 1;
    EXPECT_EQ(gxBeginFrame(), -1);
    EXPECT_EQ(gxvTryRestore, 1u) << "the request stays";
    EXPECT_EQ(gxBeginFrame(), 0);
    EXPECT_EQ(gxvTryRestore, 0u);
    gxvD3DDevice->EndScene();
    SwSystem::Get().InjectFailure(SwStep::BEGIN_SCENE, 0, 1);
    EXPECT_EQ(gxBeginFrame(), -5);
    gxvTryRestore = 1;
    EXPECT_EQ(gxBeginFrame(), 0);
}

TEST_F(GxRunningTest, FrameRateIsMeasuredOverIntervalsOfASecond)
{
    gxvTickCount = FakeTicks;
    gxvD3DDevice->EndScene();
    // The interval is 6001 - 5000 = 1001 ms, just over the limit, so 10 frames give 10 / 1.001 =
    // 9.99 per second. The whole-number rate is 10, which cutting off the fraction would not give.
    gxvLastFpsOldTime = 5000;
    gxvFpsFrames = 10;
    fake_now = 6001;
    EmptyFrame();
    EXPECT_FLOAT_EQ(gxGetFps(), 10.0f / 1.001f);
    EXPECT_EQ(gxGetDwFps(), 10u);
    // The frame that closes an interval is not added to it, or the rate would be 11 / 1.001, and
    // it does not count towards the next one either.
    EXPECT_EQ(gxvFpsFrames, 0u);
    EXPECT_EQ(gxvLastFpsOldTime, 6001u);
    fake_now = 7001;  // exactly 1,000 ms: still the same interval
    EmptyFrame();
    EXPECT_EQ(gxvFpsFrames, 1u);
    gxvD3DDevice->BeginScene();
}

TEST_F(GxRunningTest, ViewportKeepsWhatTheDeviceApplied)
{
    gxSetViewport(10, 20, 100, 50);
    uint32_t x, y, w, h;
    gxGetViewport(x, y, w, h);
    EXPECT_EQ(x, 10u);
    EXPECT_EQ(h, 50u);
    // An x of 0xFFFFFFFF selects the whole target, and the other three arguments are ignored.
    gxSetViewport(0xFFFFFFFF, 3, 4, 5);
    gxGetViewport(x, y, w, h);
    EXPECT_EQ(x, 0u);
    EXPECT_EQ(y, 0u);
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    gxSetViewport(200, 0, 100, 10);  // past the target's right edge: the device refuses it
    gxGetViewport(x, y, w, h);
    EXPECT_EQ(x, 0u);
    EXPECT_EQ(w, W);
    // The layer's stored viewport must equal the device's own after a refusal, or later readers
    // would work with a rectangle that was never applied.
    SwViewport applied{};
    gxvD3DDevice->GetViewport(&applied);
    EXPECT_EQ(applied.x, x);
    EXPECT_EQ(applied.width, w);
}

TEST(GxClipPlanesTest, FrustumPointsFallInsideOrOutsideTheRightPlanes)
{
    gxtest::ResetLayerGlobals();
    gxMCurrent(GXM_VIEW);
    gxMSetIdentity();
    gxMCurrent(GXM_PROJ);
    gxMSetIdentity();
    // A right angle of view makes the half width equal to the depth, and aspect 1 does the same
    // for the height. At depth 50 the sides lie at 50, so 49 is inside and 60 is outside.
    gxMProj(PI / 2, 1.0f, 1.0f, 100.0f);
    gxMUpdate();
    PLANE p[6];
    gxGetClipPlanes(p);
    struct Case {
        const char* name;
        D3DVECTOR point;
        int outside;  // the plane it lies outside of, -1 for none
    };
    // Each point lies outside one plane at most, which pins down the order of the array: near,
    // far, left, right, top, bottom.
    const Case cases[] = {
        {"middle", {0, 0, 50}, -1},     {"before the near plane", {0, 0, 0.5f}, 0},
        {"beyond far", {0, 0, 101}, 1}, {"left", {-60, 0, 50}, 2},
        {"right", {60, 0, 50}, 3},      {"above", {0, 60, 50}, 4},
        {"below", {0, -60, 50}, 5},     {"just inside the right", {49, 0, 50}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With -1 the comparison is true for every i, so the point must be inside all six planes.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i].is_inside(c.point), i != c.outside) << "plane " << i;
    }
    EXPECT_NEAR(Magnitude(p[3].normal), 1.0f, 1e-6f);
    gxtest::ResetLayerGlobals();
}

TEST_F(GxRunningTest, ReadsBackThirtyTwoBitPixelsAndAnswersNoPixelOutside)
{
    unsigned char r, g, b;
    // Reading without a lock gives the same red, 255 0 0, as reading outside the buffer.
    gxGetBuffer(0, 0, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    ASSERT_EQ(gxLockBuffer(BT_BACK), 0);
    EXPECT_EQ(gxLockBuffer(BT_BACK), -1);
    EXPECT_EQ(gxvLockBufferPixelSize, 4u);
    EXPECT_EQ(gxvLockBufferShift[0], 16);
    EXPECT_EQ(gxvLockBufferShift[1], 8);
    EXPECT_EQ(gxvLockBufferShift[2], 0);
    gxSetBuffer(3, 4, 0x12, 0x34, 0x56);
    gxGetBuffer(3, 4, r, g, b);
    EXPECT_EQ(r, 0x12);
    EXPECT_EQ(g, 0x34);
    EXPECT_EQ(b, 0x56);
    EXPECT_EQ(BackPixel(3, 4), 0x123456u);
    // The first two pairs lie one step past the right and bottom edges. In the last, 0xFFFFFFFF *
    // 4 wraps to 0xFFFFFFFC in 32 bits, so the coordinates themselves have to be checked, not the
    // byte offset.
    for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{W, 0}, {0, H}, {0xFFFFFFFF, 0xFFFFFFFF}}) {
        gxGetBuffer(x, y, r, g, b);
        EXPECT_EQ(r, 255);
        EXPECT_EQ(g, 0);
        EXPECT_EQ(b, 0);
        gxSetBuffer(x, y, 1, 2, 3);  // must not write past the buffer
    }
    EXPECT_EQ(gxUnlockBuffer(), 0);
    EXPECT_EQ(gxUnlockBuffer(), -1);
}

TEST_F(GxEnumeratedTest, ReadsBackSixteenBitPixelsWithNegativeShifts)
{
    SwConfiguration config = SwSystem::DefaultConfiguration();
    // Padding makes a row longer than its pixels, so the check of the padding bytes below has
    // something to look at.
    config.pitch_padding = 8;
    SwSystem::Get().Install(config);
    gxInit(gxtest::WINDOW);
    ASSERT_TRUE(Choose());
    ASSERT_EQ(gxSetMode(64, 32, 32, 32, 0, 0, 1), 0);
    // A 5-6-5 target in place of the back buffer, as a desktop of 16 bits would give.
    SwSurfaceDesc desc{};
    desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT | SW_SD_PIXELFORMAT;
    desc.caps.caps = SW_CAPS_OFFSCREENPLAIN;
    desc.width = 10;
    desc.height = 3;
    desc.format = SwFormatR5G6B5();
    SwSurface* surface = nullptr;
    ASSERT_EQ(gxvDDraw->CreateSurface(desc, &surface), SW_OK);
    // From here until the second swap, surface holds the real back buffer. The swap back must come
    // before SwRelease, which would otherwise release the wrong surface.
    std::swap(surface, gxvBackBuffer);

    ASSERT_EQ(gxLockBuffer(BT_BACK), 0);
    EXPECT_EQ(gxvLockBufferPixelSize, 2u);
    // A positive shift moves a channel right into its byte and a negative one moves it left: red
    // 0xF800 >> 8 = 0xF8 and blue 0x1F << 3 = 0xF8. The low bits stay 0, so full red reads as 248,
    // not 255.
    EXPECT_EQ(gxvLockBufferShift[0], 8);
    EXPECT_EQ(gxvLockBufferShift[1], 3);
    EXPECT_EQ(gxvLockBufferShift[2], -3);
    const uint16_t full_red = 0xF800;
    std::memcpy(gxvLockBufferPtr + gxvLockBufferPitch + 2 * 2, &full_red, 2);
    unsigned char r, g, b;
    gxGetBuffer(2, 1, r, g, b);
    EXPECT_EQ(r, 248);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    gxSetBuffer(9, 2, 0xFF, 0x80, 0x08);
    uint16_t written;
    std::memcpy(&written, gxvLockBufferPtr + 2 * gxvLockBufferPitch + 9 * 2, 2);
    // Writing shifts the other way and drops the low bits: 0xFF becomes 0x1F in red, 0x80 becomes
    // 0x20 in green and 0x08 becomes 1 in blue, together 0xFC01.
    EXPECT_EQ(written, (0x1F << 11) | (0x20 << 5) | 0x01);
    gxSetBuffer(10, 2, 0xFF, 0xFF, 0xFF);  // the padding of row 2 stays as it was
    for (uint32_t byte = 20; byte < gxvLockBufferPitch; ++byte)
        EXPECT_EQ(gxvLockBufferPtr[2 * gxvLockBufferPitch + byte], 0);
    EXPECT_EQ(gxUnlockBuffer(), 0);

    std::swap(surface, gxvBackBuffer);
    SwRelease(surface);
}

TEST_F(GxRunningTest, BindsStageTexturesOnlyWhenTheSurfaceChanges)
{
    // 0xFFFFFFFF stands for no texture. Stage 0 has none yet, so the request matches the
    // remembered state and does not reach the device.
    gxTexture(0xFFFFFFFF, 0);
    EXPECT_EQ(Stats().set_texture_calls, 0u) << "nothing bound at start";
    SwSurfaceDesc desc{};
    desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT | SW_SD_PIXELFORMAT;
    desc.caps.caps = SW_CAPS_TEXTURE;
    desc.width = desc.height = 4;
    desc.format = SwFormatA8R8G8B8();
    auto* texture = new GXTexture{};
    texture->level = 1;
    ASSERT_EQ(gxvDDraw->CreateSurface(desc, &texture->surface), SW_OK);
    // The table entry hands the texture over to the layer: gxTDestroy(5) disposes of it, and the
    // test must not delete it as well.
    gxvTTable[5] = texture;
    gxTexture(5, 1);
    gxTexture(5, 1);
    EXPECT_EQ(Stats().set_texture_calls, 1u);
    EXPECT_EQ(gxvLastTextures[1], texture->surface);
    gxTexture(5, GX_STAGE_COUNT);  // no such stage: ignored
    EXPECT_EQ(gxTDestroy(5), 0);
    EXPECT_EQ(gxvLastTextures[1], nullptr) << "a destroyed texture leaves no stage bound to it";
    EXPECT_EQ(gxTDestroy(5), -1);
}

TEST_F(GxRunningTest, EndingAFrameDrawsTheTransparentPassAndShowsTheBackBufferInTheWindow)
{
    SwRecordingHost host;
    host.SetWindowRect(gxtest::WINDOW, SwRect{10, 20, 10 + int32_t(W), 20 + int32_t(H)});
    SwSystem::Get().SetPresentHost(&host);
    gxvD3DDevice->EndScene();
    gxBgColor(0x00336699);
    ASSERT_EQ(gxBeginFrame(), 0);
    gxMCurrent(GXM_WORLD);
    gxMSetIdentity();
    gxBeginAlpha(BM_SRCALPHA, BM_INVSRCALPHA, PT_TRI_LIST, VT_XYZRHW | VT_DIFFUSE, 0xFFFFFFFF, CM_NONE);
    const float corners[3][2] = {{0, 0}, {64, 0}, {0, 64}};
    for (const auto& corner : corners) {
        // The colour must be in place before gxXY, which stores the position and moves gxvPtr on
        // to the next vertex.
        const uint32_t half_white = 0x80FFFFFF;
        std::memcpy(gxvPtr + gxvFvfOffsets[GXO_DIFF], &half_white, 4);
        gxXY(corner[0], corner[1]);
    }
    gxEnd(0);
    gxvStatFaces = 5;
    gxEndFrame();
    EXPECT_EQ(gxvStatFaces, 0u);
    ASSERT_EQ(host.Presents().size(), 1u);
    const SwRecordingHost::Presented& shown = host.Presents()[0];
    EXPECT_EQ(shown.window, gxtest::WINDOW);
    EXPECT_EQ(shown.rect.left, 10);
    EXPECT_EQ(shown.rect.bottom, 20 + int32_t(H));
    ASSERT_FALSE(shown.pixels.empty());
    // Source alpha 128 over the background, by the device's blend rule (s 128 + d 127 + 127) / 255.
    EXPECT_EQ(shown.pixels[5 * W + 5] & 0xFFFFFF, 0x99B3CCu);
    EXPECT_EQ(shown.pixels[100 * W + 100] & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(gxvRenderEnabled, 1u);
    // The host is a local object and the system holds a pointer to it, so the pointer is cleared
    // before the host goes out of scope.
    SwSystem::Get().SetPresentHost(nullptr);
    gxvD3DDevice->BeginScene();
}

TEST_F(GxEnumeratedTest, FullScreenFramesFlipAndAFailedFlipDisablesRendering)
{
    SwRecordingHost host;
    SwSystem::Get().SetPresentHost(&host);
    ASSERT_TRUE(Choose());
    ASSERT_EQ(gxSetMode(640, 480, 32, 32, 0, 0, 0), 0);
    EXPECT_EQ(gxIsWindowed(), 0);
    gxvTryRestore = 1;
    ASSERT_EQ(gxBeginFrame(), 0);
    gxEndFrame();
    EXPECT_EQ(host.Presents().size(), 1u);
    EXPECT_EQ(gxvRenderEnabled, 1u);
    ASSERT_EQ(gxBeginFrame(), 0);
    // Armed after gxBeginFrame has succeeded, so the failure falls on the flip within gxEndFrame.
    // That call returns no code here; the disabled flag is how the failure shows.
    SwSystem::Get().InjectFailure(SwStep::FLIP, 0, 1);
    gxEndFrame();
    EXPECT_EQ(gxvRenderEnabled, 0u);
    EXPECT_EQ(gxBeginFrame(), -1);
    SwSystem::Get().SetPresentHost(nullptr);
}

TEST_F(GxRunningTest, TheTransparentPassSetsItsStatesEvenWithNothingRecorded)
{
    // These values are the opposite of what the pass sets. If they already matched, the state
    // cache could hide a pass that sets nothing.
    gxiSetStateValue(GX_RS_ZWRITEENABLE, 1);
    gxiSetStateValue(GX_RS_ALPHATESTENABLE, 0);
    gxiSetStateValue(GX_RS_ALPHABLENDENABLE, 0);
    gxiSetStageValue(1, GX_TSS_COLOROP, OP_MODULATE);
    gxMCurrent(GXM_USER2);
    ASSERT_EQ(gxvTFCount, 0u);
    EXPECT_EQ(gxiTransparentFacesDraw(), 0);
    struct Case {
        const char* name;
        uint32_t state, value;
    };
    const Case cases[] = {
        {"alpha test on", GX_RS_ALPHATESTENABLE, 1},
        {"alpha reference", GX_RS_ALPHAREF, 0},
        {"alpha greater", GX_RS_ALPHAFUNC, 5},
        {"blending on", GX_RS_ALPHABLENDENABLE, 1},
        {"source alpha", GX_RS_SRCBLEND, 5},
        {"inverse source alpha", GX_RS_DESTBLEND, 6},
        {"depth test on", GX_RS_ZENABLE, 1},
        {"depth writes off", GX_RS_ZWRITEENABLE, 0},
        {"fog off", GX_RS_FOGENABLE, 0},
        {"specular off", GX_RS_SPECULARENABLE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A start value no state expects, so a getter that writes nothing cannot pass as a match.
        uint32_t sent = 0xDEAD;
        gxvD3DDevice->GetRenderState(c.state, &sent);
        EXPECT_EQ(sent, c.value) << "the device was told";
        EXPECT_EQ(gxvLastStateValues[c.state], c.value);
    }
    uint32_t op = 0;
    gxvD3DDevice->GetTextureStageState(1, GX_TSS_COLOROP, &op);
    EXPECT_EQ(op, uint32_t(OP_DISABLE));
    EXPECT_EQ(cur_matrix, uint32_t(GXM_WORLD));
}
