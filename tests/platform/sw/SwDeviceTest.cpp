#include "platform/sw/SwDevice.h"

#include "SwTestSetup.h"

#include <gtest/gtest.h>

namespace bh::sw {
namespace {

using test::SwTestDevice;

TEST(SwDeviceTest, NewDeviceHoldsTheDefaultsTheRendererReliesOn)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(16, 16));
    struct Row { const char* name; uint32_t state; uint32_t value; };
    // clang-format off
    const Row rows[] = {
        {"cull counter-clockwise", SW_RS_CULLMODE, 3},  {"z compare less-or-equal", SW_RS_ZFUNC, 4},
        {"z test on", SW_RS_ZENABLE, 1},                 {"z write on", SW_RS_ZWRITEENABLE, 1},
        {"lighting off", SW_RS_LIGHTING, 0},             {"fog off", SW_RS_FOGENABLE, 0},
        {"blending off", SW_RS_ALPHABLENDENABLE, 0},     {"source one", SW_RS_SRCBLEND, 2},
        {"destination zero", SW_RS_DESTBLEND, 1},        {"alpha test off", SW_RS_ALPHATESTENABLE, 0},
        {"last pixel drawn", SW_RS_LASTPIXEL, 1},        {"factor white", SW_RS_TEXTUREFACTOR, 0xFFFFFFFF},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint32_t value = 0xDEAD;
        ASSERT_EQ(t.device->GetRenderState(row.state, &value), SW_OK);
        EXPECT_EQ(value, row.value);
    }
    struct StageRow { uint32_t stage, type, value; };
    // clang-format off
    const StageRow stage_rows[] = {
        {0, SW_TSS_COLOROP, 4}, {0, SW_TSS_COLORARG1, 2}, {0, SW_TSS_COLORARG2, 1}, {0, SW_TSS_ALPHAOP, 2},
        {1, SW_TSS_COLOROP, 1}, {1, SW_TSS_ALPHAOP, 1},   {7, SW_TSS_COLOROP, 1},   {1, SW_TSS_TEXCOORDINDEX, 1},
        {0, SW_TSS_ADDRESSU, 1}, {0, SW_TSS_ADDRESSV, 1}, {0, SW_TSS_MAGFILTER, 1}, {0, SW_TSS_MINFILTER, 1},
        {0, SW_TSS_MIPFILTER, 1},
    };
    // clang-format on
    for (const StageRow& row : stage_rows) {
        SCOPED_TRACE(testing::Message() << "stage " << row.stage << " state " << row.type);
        uint32_t value = 0xDEAD;
        ASSERT_EQ(t.device->GetTextureStageState(row.stage, row.type, &value), SW_OK);
        EXPECT_EQ(value, row.value);
    }
}

TEST(SwDeviceTest, ClearTouchesOnlyTheViewport)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(20, 10));
    ASSERT_EQ(t.device->SetViewport(SwViewport{3, 2, 5, 4, 0.0f, 1.0f}), SW_OK);
    ASSERT_EQ(t.device->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0x00123456, 0.25f, 0), SW_OK);
    for (uint32_t y = 0; y < 10; ++y) {
        for (uint32_t x = 0; x < 20; ++x) {
            bool inside = x >= 3 && x < 8 && y >= 2 && y < 6;
            ASSERT_EQ(t.Pixel(x, y), inside ? 0xFF123456u : 0u) << x << "," << y;
            ASSERT_EQ(t.zbuffer->Depth()[y * 20 + x], inside ? 0.25f : 0.0f) << x << "," << y;
        }
    }
}

TEST(SwDeviceTest, PaddedPitchIsHonouredByLockAndClear)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(5, 3, 12));
    SwSurfaceDesc desc{};
    ASSERT_EQ(t.target->Lock(nullptr, &desc, SW_LOCK_WAIT), SW_OK);
    EXPECT_EQ(desc.pitch, 5 * 4 + 12);
    ASSERT_EQ(t.target->Unlock(nullptr), SW_OK);
    ASSERT_EQ(t.device->Clear(0, nullptr, SW_CLEAR_TARGET, 0xFFABCDEF, 1.0f, 0), SW_OK);
    for (uint32_t y = 0; y < 3; ++y) {
        const uint8_t* row = t.target->Bits() + y * 32;
        for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(t.Pixel(x, y), 0xFFABCDEFu);
        for (uint32_t pad = 20; pad < 32; ++pad) EXPECT_EQ(row[pad], 0) << "padding byte " << pad << " of row " << y;
    }
}

TEST(SwDeviceTest, UserClipPlanesAndInfoAreRefused)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(4, 4));
    const float plane[4] = {1, 0, 0, 0};
    EXPECT_EQ(t.device->SetClipPlane(0, plane), SW_E_UNSUPPORTED);
    EXPECT_EQ(t.device->GetInfo(1, nullptr, 0), SW_E_UNSUPPORTED);
}

}  // namespace
}  // namespace bh::sw
