// Which device format each texture request gets on the default machine, through enumeration, the device
// tree (newest first) and the format choice, as the editor runs.
#include "renderer/gx_Texture.h"

#include "GxFixture.h"

#include "platform/sw/SwTypes.h"

#include <gtest/gtest.h>

using namespace bh::sw;
using gxtest::GxRunningTest;

namespace {

bool SameFormat(const SwPixelFormat& a, const SwPixelFormat& b)
{
    if (a.flags != b.flags || a.bit_count != b.bit_count) return false;
    for (int c = 0; c < 4; ++c)
        if (a.masks[c] != b.masks[c]) return false;
    return true;
}

}  // namespace

TEST_F(GxRunningTest, DefaultDeviceGivesEachRequestTheDeepestExactFormat)
{
    struct Case {
        const char* name;
        uint32_t type, bpp;
        bool found;
        SwPixelFormat expected;
    };
    // Worked from the walk over the tree's list, which holds X8R8G8B8, A8R8G8B8, R8G8B8, R5G6B5, X1R5G5B5,
    // A1R5G5B5, A4R4G4B4, A8, V8U8L8: the first candidate of an exact width set wins at once.
    const Case cases[] = {
        {"opaque 32: 8-8-8 in four bytes", GX_TT_COLOR, 32, true, SwFormatX8R8G8B8()},
        {"opaque 24: the four-byte one is too big", GX_TT_COLOR, 24, true, SwFormatR8G8B8()},
        {"opaque 16: 5-6-5, not 5-5-5", GX_TT_COLOR, 16, true, SwFormatR5G6B5()},
        {"opaque 8: no one-byte colour format", GX_TT_COLOR, 8, false, {}},
        {"alpha colour 32: 8-8-8-8", GX_TT_COLOR_ALPHA, 32, true, SwFormatA8R8G8B8()},
        {"alpha colour 24: 1-5-5-5 passed over for 4-4-4-4", GX_TT_COLOR_ALPHA, 24, true, SwFormatA4R4G4B4()},
        {"alpha colour 16: 4-4-4-4", GX_TT_COLOR_ALPHA, 16, true, SwFormatA4R4G4B4()},
        {"alpha 8: the one-byte alpha", GX_TT_ALPHA, 8, true, SwFormatA8()},
        {"alpha 32: eight alpha bits, the first of equals", GX_TT_ALPHA, 32, true, SwFormatA8R8G8B8()},
        {"alpha 16: the one-byte alpha has the most alpha bits", GX_TT_ALPHA, 16, true, SwFormatA8()},
        {"bump 32: du-dv-luminance", GX_TT_BUMP, 32, true, SwFormatV8U8L8()},
        {"bump 16: none fits", GX_TT_BUMP, 16, false, {}},
        {"render target 32: the widest colour first met", GX_TT_TARGET, 32, true, SwFormatX8R8G8B8()},
        {"render target 16: 5-6-5 is wider than 5-5-5", GX_TT_TARGET, 16, true, SwFormatR5G6B5()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t h = gxTCreate(16, 16, c.bpp, 1, c.type, 0, 0, GX_NO_TEXTURE);
        if (!c.found) {
            EXPECT_EQ(h, GX_NO_TEXTURE);
            continue;
        }
        ASSERT_NE(h, GX_NO_TEXTURE);
        EXPECT_TRUE(SameFormat(gxvTTable[h]->actformat->pf, c.expected));
        EXPECT_EQ(gxvTTable[h]->actformat->pixelsize, c.expected.bit_count / 8);
        EXPECT_EQ(gxTDestroy(h), 0);
    }
}
