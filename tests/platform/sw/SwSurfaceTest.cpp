/*
 * Exercises surfaces through their interface: locking, loss and restore, mip chains and cube
 * faces, texel conversion, clipped blits, flips and failing creation calls. Most tests take a
 * ready device, target and z-buffer from SwTestDevice, while the last two build everything by hand
 * from SwDirectDrawCreate. Configuration, present host and injected failures sit in the single
 * SwSystem shared by all tests, so the hand-built ones reset it before and after. Surfaces and
 * clippers are reference counted, and the tests release each reference that a create or lookup
 * call gives them.
 */
#include "platform/sw/SwSurface.h"

#include "SwTestSetup.h"
#include "platform/sw/SwClipper.h"
#include "platform/sw/SwRecordingHost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace bh::sw {
namespace {

using test::SwTestDevice;

// Describes a mipmapped 565 texture. The level count is passed on unchanged, even 0 or more than
// the size allows, so the tests can see how creation settles it. A test that needs another format
// replaces the field afterwards.
SwSurfaceDesc TextureDesc(uint32_t w, uint32_t h, uint32_t levels, uint32_t caps2 = 0)
{
    SwSurfaceDesc desc{};
    desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT | SW_SD_PIXELFORMAT | SW_SD_MIPMAPCOUNT;
    desc.caps.caps = SW_CAPS_TEXTURE | SW_CAPS_MIPMAP | SW_CAPS_COMPLEX;
    desc.caps.caps2 = caps2;
    desc.width = w;
    desc.height = h;
    desc.mipmap_count = levels;
    desc.format = SwFormatR5G6B5();
    return desc;
}

TEST(SwSurfaceTest, NewSurfacesAreZeroFilledAndLockOnce)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(9, 3, 8));
    SwSurfaceDesc desc{};
    ASSERT_EQ(t.target->Lock(nullptr, &desc, 0), SW_OK);
    // Running over the whole pitch checks the padding after the nine pixels of each row as well as
    // the pixels.
    for (int32_t b = 0; b < desc.pitch * 3; ++b) ASSERT_EQ(desc.bits[b], 0) << "byte " << b;
    SwSurfaceDesc again{};
    // The refused second lock must not disturb the first: one Unlock then succeeds, and the next
    // finds nothing locked.
    EXPECT_EQ(t.target->Lock(nullptr, &again, 0), SW_E_LOCKED);
    EXPECT_EQ(t.target->Unlock(nullptr), SW_OK);
    EXPECT_EQ(t.target->Unlock(nullptr), SW_E_NOT_LOCKED);
    // The right edge of 10 is one past the width of 9. The refusal must leave the surface
    // unlocked, or the valid lock that follows would fail.
    SwRect outside{5, 0, 10, 2};
    EXPECT_EQ(t.target->Lock(&outside, &desc, 0), SW_E_INVALID);
    SwRect inside{2, 1, 4, 3};
    ASSERT_EQ(t.target->Lock(&inside, &desc, 0), SW_OK);
    // The pointer is that of the rectangle's corner, not of the surface: one row down and two
    // pixels of four bytes across.
    EXPECT_EQ(desc.bits, t.target->Bits() + 1 * t.target->Pitch() + 2 * 4);
    t.target->Unlock(nullptr);
    EXPECT_EQ(t.zbuffer->Lock(nullptr, &desc, 0), SW_E_UNSUPPORTED);
}

TEST(SwSurfaceTest, LostSurfacesRefuseLocksUntilRestoredZeroFilled)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(4, 4));
    // A mark left before the loss. Reading 0 after the restore then shows that the memory was
    // filled again and not just handed back.
    t.target->Bits()[0] = 7;
    t.ddraw->LoseAllSurfaces();
    SwSurfaceDesc desc{};
    EXPECT_EQ(t.target->IsLost(), SW_E_SURFACE_LOST);
    EXPECT_EQ(t.target->Lock(nullptr, &desc, 0), SW_E_SURFACE_LOST);
    // Loss also stops the device that renders to the surface, not only direct locks.
    EXPECT_EQ(t.device->Clear(0, nullptr, SW_CLEAR_TARGET, 0, 1, 0), SW_E_SURFACE_LOST);
    ASSERT_EQ(t.ddraw->RestoreAllSurfaces(), SW_OK);
    EXPECT_EQ(t.target->IsLost(), SW_OK);
    EXPECT_EQ(t.target->Bits()[0], 0);
}

TEST(SwSurfaceTest, TexturesGetTheRequestedMipLevelsAndCubeFaces)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(4, 4));
    // count is what is asked for, levels what must come out. Each level halves both sides down to
    // 1: 256 x 64 with six levels ends at 8 x 2, and 4 x 2 holds only three levels (4 x 2, 2 x 1,
    // 1 x 1) although nine are asked for.
    struct Case {
        const char* name;
        uint32_t w, h, count;
        uint32_t levels;
        uint32_t last_w, last_h;
    };
    // clang-format off
    const Case cases[] = {
        {"256 x 256, 8 levels", 256, 256, 8, 8, 2, 2},
        {"256 x 64, 6 levels", 256, 64, 6, 6, 8, 2},
        {"count 0 gives one level", 16, 16, 0, 1, 16, 16},
        {"more than the chain holds", 4, 2, 9, 3, 1, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwSurface* texture = nullptr;
        ASSERT_EQ(t.ddraw->CreateSurface(TextureDesc(c.w, c.h, c.count), &texture), SW_OK);
        EXPECT_EQ(texture->LevelCount(), c.levels);
        SwSurface* level = texture;
        // The extra reference lets the walk treat the top level like the others: each step
        // releases the level it leaves, and the texture's own reference lasts until the end.
        level->AddRef();
        for (uint32_t k = 1; k < c.levels; ++k) {
            SwSurface* next = nullptr;
            // Looks up the next level while the current one is still held, and gets a reference
            // that the walk must release in turn.
            ASSERT_EQ(level->GetAttachedSurface(SwSurfaceCaps{SW_CAPS_TEXTURE, SW_CAPS2_MIPMAPSUBLEVEL}, &next), SW_OK);
            level->Release();
            level = next;
        }
        EXPECT_EQ(level->Width(), c.last_w);
        EXPECT_EQ(level->Height(), c.last_h);
        SwSurface* none = nullptr;
        // The last level has nothing below it, so the walk above reached the true end of the
        // chain.
        EXPECT_EQ(level->GetAttachedSurface(SwSurfaceCaps{0, SW_CAPS2_MIPMAPSUBLEVEL}, &none), SW_E_NOT_FOUND);
        level->Release();
        texture->Release();
    }
    SwSurface* cube = nullptr;
    ASSERT_EQ(t.ddraw->CreateSurface(TextureDesc(8, 8, 3, SW_CAPS2_CUBEMAP | SW_CAPS2_CUBEMAP_ALLFACES), &cube), SW_OK);
    // Starts at 1 because the cube surface itself stands for face 0. Shifting the positive-x bit
    // by the face number gives the flag of each other face.
    for (uint32_t face = 1; face < 6; ++face) {
        SwSurface* side = nullptr;
        ASSERT_EQ(
            cube->GetAttachedSurface(SwSurfaceCaps{0, SW_CAPS2_CUBEMAP | (SW_CAPS2_CUBEMAP_POSITIVEX << face)}, &side),
            SW_OK);
        EXPECT_EQ(side, cube->Face(face));
        EXPECT_EQ(side->LevelCount(), 3u);
        side->Release();
    }
    cube->Release();
    SwSurfaceDesc bad = TextureDesc(8, 8, 1);
    // A depth format is not accepted for a texture, and the output pointer must stay null.
    bad.format = SwFormatDepth(16, 0);
    SwSurface* refused = nullptr;
    EXPECT_EQ(t.ddraw->CreateSurface(bad, &refused), SW_E_INVALID);
    EXPECT_EQ(refused, nullptr);
}

TEST(SwSurfaceTest, TexelsWidenNarrowChannelsAndMissingOnesReadFull)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(4, 4));
    // pixel is the value in the texture's own format, texel the expected 32 bits with alpha on
    // top. Four-bit channels repeat their digit: 0x8C3F splits into 8, C, 3, F and becomes
    // 0x88CC33FF. A channel that the format lacks reads as FF.
    struct Case {
        const char* name;
        SwPixelFormat format;
        uint32_t pixel;
        uint32_t texel;
    };
    // clang-format off
    const Case cases[] = {
        {"565 white", SwFormatR5G6B5(), 0xFFFF, 0xFFFFFFFF},
        {"565 half red", SwFormatR5G6B5(), 0x8000, 0xFF840000},   // 10000 -> 10000100
        {"1555 transparent blue", SwFormatA1R5G5B5(), 0x001F, 0x000000FF},
        {"4444", SwFormatA4R4G4B4(), 0x8C3F, 0x88CC33FF},
        {"888", SwFormatR8G8B8(), 0x123456, 0xFF123456},
        {"A8 is white with alpha", SwFormatA8(), 0x40, 0x40FFFFFF},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwSurfaceDesc desc = TextureDesc(1, 1, 1);
        desc.format = c.format;
        SwSurface* texture = nullptr;
        ASSERT_EQ(t.ddraw->CreateSurface(desc, &texture), SW_OK);
        SwSurfaceDesc locked{};
        ASSERT_EQ(texture->Lock(nullptr, &locked, SW_LOCK_WRITEONLY), SW_OK);
        // Writes the lowest byte first and only as many as the format has: one for A8, two for the
        // 16-bit formats, three for 888.
        for (uint32_t b = 0; b < c.format.bit_count / 8; ++b) locked.bits[b] = uint8_t(c.pixel >> (8 * b));
        ASSERT_EQ(texture->Unlock(nullptr), SW_OK);
        // Read after the Unlock, so the texels must reflect what was written through the lock.
        EXPECT_EQ(texture->Texels()[0], c.texel);
        texture->Release();
    }
}

TEST(SwSurfaceTest, BlitToThePrimaryIsConfinedToTheClipperWindowAndPresented)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(64, 32));
    SwRecordingHost host;
    // Ties window number 42 to a place on the desktop; the clipper below knows the window only by
    // that number.
    host.SetWindowRect(42, SwRect{10, 5, 30, 15});
    SwSystem::Get().SetPresentHost(&host);
    SwSurfaceDesc desc{};
    desc.flags = SW_SD_CAPS;
    desc.caps.caps = SW_CAPS_PRIMARYSURFACE;
    SwSurface* primary = nullptr;
    ASSERT_EQ(t.ddraw->CreateSurface(desc, &primary), SW_OK);
    // The description gives no size, so the primary takes the desktop's.
    EXPECT_EQ(primary->Width(), SwSystem::Get().Configuration().desktop_width);
    SwClipper* clipper = nullptr;
    ASSERT_EQ(t.ddraw->CreateClipper(0, &clipper), SW_OK);
    ASSERT_EQ(clipper->SetHWnd(0, 42), SW_OK);
    ASSERT_EQ(primary->SetClipper(clipper), SW_OK);
    // The test gives up its own reference before the blit, so the primary has to keep the clipper
    // alive by itself.
    clipper->Release();
    ASSERT_EQ(t.device->Clear(0, nullptr, SW_CLEAR_TARGET, 0x00112233, 1.0f, 0), SW_OK);
    // Columns 0 to 19 and rows 0 to 9 meet the window's 10 to 29 and 5 to 14 in columns 10 to 19
    // and rows 5 to 9. That makes the 10 x 5 = 50 pixels expected below.
    SwRect rect{0, 0, 20, 10};  // half inside the window
    ASSERT_EQ(primary->Blt(&rect, t.target, &rect, SW_BLT_WAIT), SW_OK);
    ASSERT_EQ(host.Presents().size(), 1u);
    const SwRecordingHost::Presented& shown = host.Presents()[0];
    EXPECT_EQ(shown.window, 42u);
    EXPECT_EQ(shown.rect.left, 10);
    EXPECT_EQ(shown.rect.top, 5);
    EXPECT_EQ(shown.rect.right, 20);
    EXPECT_EQ(shown.rect.bottom, 10);
    ASSERT_EQ(shown.pixels.size(), 50u);
    // The top byte is masked off because only the colour is under test.
    for (uint32_t p : shown.pixels) EXPECT_EQ(p & 0xFFFFFF, 0x112233u);
    // Outside the window the screen keeps its zeros.
    auto screen = [&](size_t x, size_t y) {
        uint32_t c;
        std::memcpy(&c, primary->Bits() + y * size_t(primary->Pitch()) + x * 4, 4);
        return c;
    };
    // This point is inside the blit's rectangle but outside the window, so only the clipper can
    // have kept it black.
    EXPECT_EQ(screen(2, 2), 0u);
    EXPECT_EQ(screen(12, 6) & 0xFFFFFF, 0x112233u);
    primary->Release();
}

TEST(SwSurfaceTest, InjectedFailuresReachEveryCreationStep)
{
    struct Case {
        const char* name;
        SwStep step;
    };
    const Case cases[] = {{"cooperative level", SwStep::SET_COOPERATIVE_LEVEL},
                          {"primary", SwStep::CREATE_PRIMARY},
                          {"back buffer", SwStep::CREATE_OFFSCREEN},
                          {"clipper", SwStep::CREATE_CLIPPER},
                          {"clipper window", SwStep::CLIPPER_SET_WINDOW},
                          {"set clipper", SwStep::SET_CLIPPER},
                          {"z-buffer", SwStep::CREATE_ZBUFFER},
                          {"attach z-buffer", SwStep::ADD_ATTACHED_SURFACE},
                          {"device", SwStep::CREATE_DEVICE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh system, so a failure injected for one step cannot reach
        // the next case.
        SwSystem::Get().Reset();
        SwSystem::Get().InjectFailure(c.step, 0, 1);
        SwDirectDraw* ddraw = nullptr;
        ASSERT_EQ(SwDirectDrawCreate(nullptr, &ddraw), SW_OK);
        SwDirect3D* d3d = nullptr;
        ASSERT_EQ(ddraw->QueryDirect3D(&d3d), SW_OK);
        // The windowed set-up, step by step; exactly the injected step fails.
        int failures = 0;
        // Counts only SW_E_FAIL, the code of an injected failure, and tells the caller whether to
        // go on with what depends on this step. Any other error returns false without being
        // counted.
        auto step = [&](int result) {
            failures += result == SW_E_FAIL;
            return result == SW_OK;
        };
        SwSurface *primary = nullptr, *back = nullptr, *z = nullptr;
        SwClipper* clipper = nullptr;
        SwDevice* device = nullptr;
        step(ddraw->SetCooperativeLevel(1, SW_SCL_NORMAL));
        // Nothing is created once the cooperative level has failed, which leaves the count at one
        // for that case.
        if (failures == 0) {
            SwSurfaceDesc desc{};
            desc.flags = SW_SD_CAPS;
            desc.caps.caps = SW_CAPS_PRIMARYSURFACE;
            step(ddraw->CreateSurface(desc, &primary));
            desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT;
            desc.caps.caps = SW_CAPS_OFFSCREENPLAIN | SW_CAPS_3DDEVICE;
            desc.width = 32, desc.height = 16;
            step(ddraw->CreateSurface(desc, &back));
            // Calls that need an object run only if it was created. If the clipper fails, neither
            // its window nor its attachment is tried, so one injected failure does not lead to
            // others.
            if (step(ddraw->CreateClipper(0, &clipper))) {
                step(clipper->SetHWnd(0, 1));
                if (primary) step(primary->SetClipper(clipper));
            }
            // Adds to the flags and keeps the 32 x 16 size, so the z-buffer matches the back
            // buffer it is attached to.
            desc.flags |= SW_SD_PIXELFORMAT;
            desc.caps.caps = SW_CAPS_ZBUFFER;
            desc.format = SwFormatDepth(16, 0);
            step(ddraw->CreateSurface(desc, &z));
            if (back && z) step(back->AddAttachedSurface(z));
            if (back)
                step(d3d->CreateDevice(SwSystem::Get().Configuration().drivers[0].devices[0].desc.device_guid, back,
                                       &device));
        }
        // Zero would mean that the injected failure never reached its step, two that it struck
        // more than once.
        EXPECT_EQ(failures, 1);
        // Whatever came after the failed step may still be null here. The device goes first
        // because it was made on the back buffer, and the DirectDraw object that created the
        // surfaces goes last.
        SwRelease(device);
        SwRelease(clipper);
        SwRelease(z);
        SwRelease(back);
        SwRelease(primary);
        SwRelease(d3d);
        SwRelease(ddraw);
    }
    SwSystem::Get().Reset();
}

TEST(SwSurfaceTest, FullScreenFlipChainPresentsTheBackBuffer)
{
    SwSystem::Get().Reset();
    SwRecordingHost host;
    SwSystem::Get().SetPresentHost(&host);
    SwDirectDraw* ddraw = nullptr;
    ASSERT_EQ(SwDirectDrawCreate(nullptr, &ddraw), SW_OK);
    // The mode cannot be set before a cooperative level has been chosen; the same kind of call
    // succeeds once full-screen exclusive access is granted.
    EXPECT_EQ(ddraw->SetDisplayMode(640, 480, 32, 0, 0), SW_E_WRONG_STATE);
    ASSERT_EQ(ddraw->SetCooperativeLevel(7, SW_SCL_FULLSCREEN | SW_SCL_EXCLUSIVE | SW_SCL_FPUSETUP), SW_OK);
    // Now that the state allows it, a width of 641 is refused as an invalid mode and not for being
    // called too early.
    EXPECT_EQ(ddraw->SetDisplayMode(641, 480, 32, 0, 0), SW_E_INVALID);
    ASSERT_EQ(ddraw->SetDisplayMode(640, 480, 32, 60, 0), SW_OK);
    SwSurfaceDesc desc{};
    desc.flags = SW_SD_CAPS | SW_SD_BACKBUFFERCOUNT;
    desc.backbuffer_count = 1;
    desc.caps.caps = SW_CAPS_PRIMARYSURFACE | SW_CAPS_FLIP | SW_CAPS_COMPLEX | SW_CAPS_3DDEVICE;
    SwSurface* front = nullptr;
    ASSERT_EQ(ddraw->CreateSurface(desc, &front), SW_OK);
    // The width comes from the display mode, as the description holds only capabilities and a back
    // buffer count.
    EXPECT_EQ(front->Width(), 640u);
    SwSurface* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(SwSurfaceCaps{SW_CAPS_BACKBUFFER, 0}, &back), SW_OK);
    // A byte written to the back buffer must be found in the front one after the flip, through the
    // same front pointer as before.
    back->Bits()[0] = 0x5A;
    ASSERT_EQ(front->Flip(nullptr, SW_FLIP_WAIT), SW_OK);
    EXPECT_EQ(front->Bits()[0], 0x5A);
    ASSERT_EQ(host.Presents().size(), 1u);
    // No clipper is involved here: the window is the one given with the cooperative level, and the
    // whole mode is shown.
    EXPECT_EQ(host.Presents()[0].window, 7u);
    EXPECT_EQ(host.Presents()[0].rect.right, 640);
    back->Release();
    front->Release();
    ddraw->Release();
    SwSystem::Get().Reset();
}

}  // namespace
}  // namespace bh::sw
