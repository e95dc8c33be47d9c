/*
 * Checks how the renderer enumerates the software machine's drivers, devices, modes and formats,
 * and how it opens, replaces and closes a display mode. Most tests install a configuration or keep
 * the default one, call gxInit to build the device tree, pick a device with Choose() and then call
 * gxSetMode. The results are read from the renderer's global pointers, state caches and linked
 * lists, which the tests share. The order matters: a new enumeration drops the chosen device, so
 * Choose() has to run again before gxSetMode can succeed.
 */
#include "renderer/gx.h"

#include "GxFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace bh::sw;
using gxtest::GxEnumeratedTest;
using gxtest::GxRunningTest;

namespace {

// Installs the default machine with other depth formats (in report order) and enumerates it again.
void InstallZFormats(const std::vector<std::pair<uint32_t, uint32_t>>& formats)
{
    // Starts from the default machine so that only the depth formats differ. The gxInit at the end
    // is needed because the tree is built from what is installed at the time of the call.
    SwConfiguration config = SwSystem::DefaultConfiguration();
    config.drivers[0].devices[0].zbuffer_formats.clear();
    for (const auto& [z, stencil] : formats)
        config.drivers[0].devices[0].zbuffer_formats.push_back(SwFormatDepth(z, stencil));
    SwSystem::Get().Install(config);
    gxInit(gxtest::WINDOW);
}

// Holds after a failed gxSetMode as well as after gxRelease. The chosen device is not checked
// here, because a failed gxSetMode keeps it for the next attempt.
void ExpectNothingOpen()
{
    EXPECT_EQ(gxvDDraw, nullptr);
    EXPECT_EQ(gxvD3D, nullptr);
    EXPECT_EQ(gxvD3DDevice, nullptr);
    EXPECT_EQ(gxvFrontBuffer, nullptr);
    EXPECT_EQ(gxvBackBuffer, nullptr);
    EXPECT_EQ(gxvZBuffer, nullptr);
}

}  // namespace

TEST_F(GxEnumeratedTest, ChoosesTheDeepestZFormatWithinBothLimits)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> reported;  // z / stencil bits in report order
        // The request is an upper limit on each count: with stencil 0 asked, 24/8 is passed over
        // for 16/0, and a 16-bit depth request passes over 24/8 and 32/0.
        uint32_t zbpp, stbpp;
        int code;
        uint32_t z, stencil;  // of the chosen format
    };
    // 24/8 beats 16/0 in either order, being better on both counts. 24/0 and 16/8 each lead on one
    // count, so there the report order decides, and both orders are listed to show it.
    const Case cases[] = {
        {"no stencil asked: 16/0 beats 24/8", {{16, 0}, {24, 8}}, 32, 0, 0, 16, 0},
        {"stencil 8 asked: 24/8", {{16, 0}, {24, 8}}, 32, 8, 0, 24, 8},
        {"stencil 8 asked, other order: 24/8", {{24, 8}, {16, 0}}, 32, 8, 0, 24, 8},
        {"24/0 then 16/8: the one reported last wins", {{24, 0}, {16, 8}}, 32, 8, 0, 16, 8},
        {"16/8 then 24/0: the one reported last wins", {{16, 8}, {24, 0}}, 32, 8, 0, 24, 0},
        {"16-bit request skips deeper formats", {{16, 0}, {24, 8}, {32, 0}}, 16, 0, 0, 16, 0},
        {"default machine, 32-bit request", {{16, 0}, {24, 8}, {32, 0}}, 32, 0, 0, 32, 0},
        {"nothing fits", {{24, 8}, {32, 0}}, 16, 0, -1, 0, 0},
        {"no formats at all", {}, 32, 8, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the mode left open by the previous case before another machine is installed. The
        // enumeration that follows loses the device choice, hence the Choose() in every round.
        gxRelease();
        InstallZFormats(c.reported);
        ASSERT_TRUE(Choose());
        ASSERT_EQ(gxSetMode(256, 256, 32, c.zbpp, c.stbpp, 0, 1), c.code);
        if (c.code != 0) {
            ExpectNothingOpen();
            // With no depth format chosen gxvZBuffer is null, so the format checks below must not
            // run.
            continue;
        }
        EXPECT_EQ(gxvZBuffer->Format().z_bits, c.z);
        EXPECT_EQ(gxvZBuffer->Format().stencil_bits, c.stencil);
        EXPECT_EQ(gxvStencilBits, c.stencil);
    }
}

TEST_F(GxEnumeratedTest, MergesDisplayModesBySizeAndSkipsEightAndTwentyFourBits)
{
    SwConfiguration config = SwSystem::DefaultConfiguration();
    // 640x480 should keep depths 16 and 32 and the single rate 60. 800x600 is reported at 16 bits
    // with rates 0 and 75, which gives one depth entry but two refresh entries.
    config.drivers[0].modes = {
        {640, 480, 8, 60},  {640, 480, 16, 60}, {640, 480, 24, 60},
        {640, 480, 32, 60}, {640, 480, 32, 60},  // reported twice: adds nothing
        {800, 600, 16, 0},  {800, 600, 16, 75}, {1024, 768, 8, 60},
    };
    SwSystem::Get().Install(config);
    gxInit(gxtest::WINDOW);
    GX_D3DDevice* d3d = gxtest::FindDevice("Direct3D T&L HAL");
    ASSERT_NE(d3d, nullptr);

    // Lists hold their entries newest first.
    GX_DisplayMode* m800 = d3d->modes;
    ASSERT_NE(m800, nullptr);
    GX_DisplayMode* m640 = m800->next;
    ASSERT_NE(m640, nullptr);
    // The list must end after two sizes: a size whose depths are all skipped gets no entry at all.
    EXPECT_EQ(m640->next, nullptr) << "1024x768 exists only at 8 bits";
    EXPECT_EQ(m800->w, 800u);
    EXPECT_EQ(m640->w, 640u);
    EXPECT_EQ(m640->top, d3d);

    auto depths = [](GX_DisplayMode* m) {
        std::vector<uint32_t> v;
        for (GX_RenderDepth* d = m->depth; d; d = d->next) v.push_back(d->bpp);
        return v;
    };
    auto rates = [](GX_DisplayMode* m) {
        std::vector<uint32_t> v;
        for (GX_Refresh* r = m->refresh; r; r = r->next) v.push_back(r->n);
        return v;
    };
    EXPECT_EQ(depths(m640), (std::vector<uint32_t>{32, 16}));
    EXPECT_EQ(rates(m640), (std::vector<uint32_t>{60}));
    EXPECT_EQ(depths(m800), (std::vector<uint32_t>{16}));
    EXPECT_EQ(rates(m800), (std::vector<uint32_t>{75, 0}));
}

TEST_F(GxEnumeratedTest, ListsEveryDriverAndDeviceNewestFirstWithNamesThatEndInNul)
{
    SwConfiguration config = SwSystem::DefaultConfiguration();
    SwDriverInfo second = config.drivers[0];
    second.has_guid = true;
    second.guid.bytes[0] = 42;
    // 300 characters must be cut to 255. The 256-character strings below test the boundary, where
    // the text alone would fill the field and leave no room for the final NUL.
    second.name = std::string(300, 'n');
    second.description = std::string(256, 'd');
    second.devices[0].name = std::string(256, 'x');  // exactly the field's size
    second.devices[0].description = "Direct3D HAL";
    config.drivers.push_back(second);
    SwSystem::Get().Install(config);
    gxInit(gxtest::WINDOW);

    GX_DDDevice* dd = gxGetRootDevice();
    ASSERT_NE(dd, nullptr);
    ASSERT_NE(dd->next, nullptr);
    EXPECT_EQ(dd->next->next, nullptr);
    // Reported second, so first in the list.
    EXPECT_EQ(dd->guid_ptr, &dd->guid);
    EXPECT_EQ(dd->guid.bytes[0], 42);
    EXPECT_EQ(std::strlen(dd->name), 255u);
    EXPECT_EQ(std::strlen(dd->desc), 255u);
    ASSERT_NE(dd->devices, nullptr);
    EXPECT_EQ(std::strlen(dd->devices->name), 255u);
    EXPECT_EQ(dd->devices->top, dd);

    GX_DDDevice* primary = dd->next;
    EXPECT_EQ(primary->guid_ptr, nullptr);
    EXPECT_STREQ(primary->name, "display");
    EXPECT_STREQ(primary->devices->name, "Direct3D T&L HAL");
    // The installed device's formats came back from a real device, newest first.
    const std::vector<SwPixelFormat>& reported = config.drivers[0].devices[0].texture_formats;
    const GX_TextureFormat* listed = primary->devices->texture_formats;
    // Walks the reported formats backwards while following the list forwards, because the list is
    // newest first. The null check after the loop proves that the list has no extra entries.
    for (size_t k = reported.size(); k-- > 0; listed = listed->next) {
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(std::memcmp(&listed->format, &reported[k], sizeof(SwPixelFormat)), 0) << "entry " << k;
    }
    EXPECT_EQ(listed, nullptr);
}

TEST_F(GxEnumeratedTest, ReportsTheFailedStepAndLeavesNothingBehindForTheNextAttempt)
{
    struct Case {
        const char* name;
        SwStep step;
        // The flip chain needs two failures to give -11, since one failure is answered by a second
        // try without video memory. The last row injects just one and expects success.
        uint32_t count;  // failing calls
        // The display mode, flip chain and attached surface steps are reached with 0 here, the
        // offscreen back buffer and clipper steps with 1.
        uint32_t windowed;
        int code;
    };
    const Case cases[] = {
        {"display object", SwStep::CREATE_DIRECTDRAW, 1, 1, -2},
        {"Direct3D side", SwStep::QUERY_DIRECT3D, 1, 1, -3},
        {"cooperative level", SwStep::SET_COOPERATIVE_LEVEL, 1, 1, -4},
        {"primary surface", SwStep::CREATE_PRIMARY, 1, 1, -5},
        {"back buffer", SwStep::CREATE_OFFSCREEN, 1, 1, -6},
        {"clipper", SwStep::CREATE_CLIPPER, 1, 1, -7},
        {"clipper window", SwStep::CLIPPER_SET_WINDOW, 1, 1, -8},
        {"clipper attach", SwStep::SET_CLIPPER, 1, 1, -9},
        {"display mode", SwStep::SET_DISPLAY_MODE, 1, 0, -10},
        {"flip chain twice", SwStep::CREATE_FLIP_CHAIN, 2, 0, -11},
        {"attached back buffer", SwStep::GET_ATTACHED_SURFACE, 1, 0, -12},
        {"z-buffer", SwStep::CREATE_ZBUFFER, 1, 1, -14},
        {"z-buffer attach", SwStep::ADD_ATTACHED_SURFACE, 1, 1, -15},
        {"device", SwStep::CREATE_DEVICE, 1, 1, -16},
        {"flip chain once: retried without video memory", SwStep::CREATE_FLIP_CHAIN, 1, 0, 0},
    };
    ASSERT_TRUE(Choose());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwSystem::Get().InjectFailure(c.step, 0, c.count);
        EXPECT_EQ(gxSetMode(640, 480, 32, 32, 0, 0, c.windowed), c.code);
        // Cleared before the second attempt, so that no injected failure can still be waiting for
        // it.
        SwSystem::Get().ClearFailures();
        if (c.code != 0) ExpectNothingOpen();
        // The second attempt, as the shell makes it with 16-bit depth, succeeds on what is left.
        ASSERT_EQ(gxSetMode(640, 480, 32, 16, 0, 0, c.windowed), 0);
        EXPECT_NE(gxvD3DDevice, nullptr);
        EXPECT_EQ(gxvWindowed, c.windowed);
        // Releasing also discards the device tree, so each case has to enumerate and choose again
        // before the next one.
        gxRelease();
        gxInit(gxtest::WINDOW);
        ASSERT_TRUE(Choose());
    }
}

TEST_F(GxEnumeratedTest, OpensWithEveryCacheUnknownButLightingAndColorVertex)
{
    ASSERT_TRUE(Choose());
    ASSERT_EQ(gxSetMode(320, 200, 32, 32, 0, 0, 1), 0);
    for (uint32_t s = 0; s < GX_STATE_COUNT; ++s) {
        const uint32_t expected = (s == GX_RS_LIGHTING || s == GX_RS_COLORVERTEX) ? 0 : GX_STATE_UNKNOWN;
        EXPECT_EQ(gxvLastStateValues[s], expected) << "state " << s;
    }
    for (uint32_t stage = 0; stage < GX_STAGE_COUNT; ++stage)
        for (uint32_t t = 0; t < GX_STAGE_STATE_COUNT; ++t) EXPECT_EQ(gxvLastStageValues[stage][t], GX_STATE_UNKNOWN);
    // Starts at 1 so that the 0 expected below can only have come from the device.
    uint32_t value = 1;
    gxvD3DDevice->GetRenderState(GX_RS_COLORVERTEX, &value);
    EXPECT_EQ(value, 0u) << "the device was told, not only the cache";
    EXPECT_EQ(gxvViewportW, 320u);
    EXPECT_EQ(gxvViewportH, 200u);
    EXPECT_EQ(gxvScrWidth, 320u);
    EXPECT_EQ(gxvBgColor, 0x00FF0000u);
    EXPECT_EQ(gxvBgErase, 1u);
    EXPECT_EQ(gxvBackBuffer->Width() * gxvBackBuffer->Height(), 320u * 200u) << "back buffer of the mode size";
}

TEST_F(GxEnumeratedTest, ReleasesEverythingAndASecondReleaseDoesNothing)
{
    ASSERT_TRUE(Choose());
    ASSERT_EQ(gxSetMode(256, 256, 32, 32, 0, 0, 1), 0);
    // Makes the renderer allocate the transparent face buffer, so that the gxvTFData check after
    // the release has something to prove.
    gxBeginAlpha(BM_SRCALPHA, BM_INVSRCALPHA, PT_TRI_LIST, VT_XYZ | VT_DIFFUSE, 0xFFFFFFFF, CM_NONE);
    gxEnd(0);
    EXPECT_EQ(gxRelease(), 0);
    ExpectNothingOpen();
    EXPECT_EQ(gxGetRootDevice(), nullptr);
    EXPECT_EQ(gxvCurD3DDevice, nullptr);
    EXPECT_EQ(gxvTFData, nullptr);
    // This call finds every pointer already null and must still return 0.
    EXPECT_EQ(gxRelease(), 0);
    ExpectNothingOpen();
}

TEST_F(GxEnumeratedTest, EnumeratingAgainDropsTheChoiceMadeInTheOldTree)
{
    struct Case {
        const char* name;
        void (*enumerate)();
    };
    const Case cases[] = {
        {"checking drivers and modes", [] { gxiCheckDriversAndModes(); }},
        {"starting again", [] { gxInit(gxtest::WINDOW); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Choose());
        c.enumerate();
        EXPECT_EQ(gxvCurDDDevice, nullptr);
        EXPECT_EQ(gxvCurD3DDevice, nullptr);
        // Opening must fail although a device was chosen before the enumeration; the Choose()
        // further down then shows that the new tree is usable.
        EXPECT_EQ(gxSetMode(256, 256, 32, 32, 0, 0, 1), -1) << "no device chosen in the new tree";
        ExpectNothingOpen();
        ASSERT_TRUE(Choose());
        EXPECT_EQ(gxSetMode(256, 256, 32, 32, 0, 0, 1), 0);
        gxRelease();
        gxInit(gxtest::WINDOW);
    }
}

TEST_F(GxEnumeratedTest, ASecondModeReplacesTheFirst)
{
    ASSERT_TRUE(Choose());
    ASSERT_EQ(gxSetMode(256, 256, 32, 32, 0, 0, 1), 0);
    // No gxRelease comes between the two calls, so gxSetMode itself has to replace the open mode.
    ASSERT_EQ(gxSetMode(128, 64, 32, 32, 0, 0, 1), 0);
    EXPECT_EQ(gxvBackBuffer->Width(), 128u);
    EXPECT_EQ(gxvBackBuffer->Height(), 64u);
}

TEST_F(GxEnumeratedTest, TransparentPoolGrowsKeepingItsRecordsAndStartsAfreshAfterFree)
{
    // Each record gets its own index, so a record lost or moved out of place while the pool grows
    // shows up when all 600 are read back through gxvTFBuffer.
    for (uint32_t i = 0; i < 600; ++i) gxiGetTFRec()->tex = i;
    EXPECT_EQ(gxvTFCount, 600u);
    EXPECT_EQ(gxvTFMaxCount, 1024u);
    for (uint32_t i = 0; i < 600; ++i) ASSERT_EQ(gxvTFBuffer[i].tex, i);

    // The result is the offset at which the reserved bytes start: 0 for the first 100 bytes, then
    // 100 for the next request, which no longer fits in one step and forces the buffer to grow.
    EXPECT_EQ(gxiGetTFData(100), 0u);
    EXPECT_EQ(gxvTFDataSize, GX_TF_DATA_STEP);
    EXPECT_EQ(gxiGetTFData(GX_TF_DATA_STEP), 100u) << "grows, keeping 64 KB free behind the bytes";
    EXPECT_GE(gxvTFDataSize, 100 + GX_TF_DATA_STEP + GX_TF_BATCH_MARGIN);

    gxiTransparentFacesFree();
    EXPECT_EQ(gxvTFCount, 0u);
    EXPECT_EQ(gxvTFDataSize, 0u);
    gxBeginAlpha(BM_SRCALPHA, BM_INVSRCALPHA, PT_TRI_LIST, VT_XYZ, 0xFFFFFFFF, CM_NONE);
    EXPECT_EQ(gxvTFDataSize, GX_TF_DATA_STEP);
    // Vertex writing must begin at the start of the newly allocated buffer, not at a position left
    // from before the free.
    EXPECT_EQ(gxvPtr, gxvTFData);
    gxEnd(0);
}
