/*
 * Checks how textures are chosen, converted, measured, created, filled, bound and destroyed. The
 * first group calls the gxiT functions directly on hand-built formats and numbers and needs no
 * renderer. The second group runs on GxTextureFixture, which opens a renderer with a fixed list of
 * device formats, and goes from gxTCreate through a fill or a lock to the texels of the surface
 * found in gxvTTable. Handles are indices into that table, which the fixture empties after a test.
 * The fixture also resets the gxvTForce switches, so a test that changes gxvTForceMipmap can't
 * affect the next one.
 */
#include "renderer/gx_Aux.h"
#include "renderer/gx_Texture.h"

#include "GxFixture.h"
#include "GxTextureSupport.h"

#include "platform/sw/SwDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace bh::sw;
using gxtest::LevelTexels;

namespace {

// The shifts apply to an 8-bit channel value: positive moves it left, negative moves it right, and
// the format's mask then cuts off what doesn't fit.
GXTFormat Format(const SwPixelFormat& pf, int32_t r = 0, int32_t g = 0, int32_t b = 0, int32_t a = 0)
{
    GXTFormat f{};
    f.pf = pf;
    f.pixelsize = pf.bit_count / 8;
    f.shift[0] = r;
    f.shift[1] = g;
    f.shift[2] = b;
    f.shift[3] = a;
    return f;
}

// clang-format off
const GXTFormat X8R8G8B8 = Format(SwFormatX8R8G8B8(), 16, 8, 0, 0);
const GXTFormat A8R8G8B8 = Format(SwFormatA8R8G8B8(), 16, 8, 0, 24);
const GXTFormat R8G8B8   = Format(SwFormatR8G8B8(),   16, 8, 0, 0);
// Grey 0x80 gives 0x80 << 8 = 0x8000 for red, 0x80 << 3 = 0x0400 for green and 0x80 >> 3 = 0x0010
// for blue, together 0x8410.
const GXTFormat R5G6B5   = Format(SwFormatR5G6B5(),    8, 3, -3, 0);
const GXTFormat X1R5G5B5 = Format(SwFormatX1R5G5B5(),  7, 2, -3, 0);
// Alpha moves left by 8 and the mask keeps its top bit alone, so alpha 0x80 becomes 0x8000 and
// alpha 0x7F becomes 0.
const GXTFormat A1R5G5B5 = Format(SwFormatA1R5G5B5(),  7, 2, -3, 8);
const GXTFormat A4R4G4B4 = Format(SwFormatA4R4G4B4(),  4, 0, -4, 8);
// Alpha stays in the low byte and the colour channels don't reach the pixel: 0x7F123456 becomes
// 0x7F.
const GXTFormat A8       = Format(SwFormatA8(),        0, 0, 0, 0);
const GXTFormat V8U8L8   = Format(SwFormatV8U8L8(),   16, 8, 0, 0);
// clang-format on

using GxTextureTest = gxtest::GxTextureFixture;

}  // namespace

// List order matters as much as the formats do: {R5G6B5, X8R8G8B8} at 32 bits gives index 0 for
// type 0 but index 1 for type 4.
TEST(GxTextureFormatTest, ChoosesTheFormatOfTheTypeAndSizeAsTheDeviceListsThem)
{
    // `expected` is an index into this row's own `formats`, not a format number, and -1 means that
    // no format of the list serves the type.
    struct Case {
        const char* name;
        std::vector<GXTFormat> formats;
        uint32_t type, bpp;
        int expected;
    };
    // clang-format off
    const Case CASES[] = {
        {"colour, 32 bits: the first exact match of the list", {X8R8G8B8, R5G6B5}, 0, 32, 0},
        {"colour, 32 bits: 565 listed first wins",            {R5G6B5, X8R8G8B8}, 0, 32, 0},
        {"colour, 16 bits: only two-byte formats qualify",    {X8R8G8B8, R5G6B5}, 0, 16, 1},
        {"colour, 24 bits: three bytes or less",              {X8R8G8B8, R8G8B8, R5G6B5}, 0, 24, 1},
        {"colour, 24 bits without a 3-byte format",           {X8R8G8B8, X1R5G5B5}, 0, 24, 1},
        {"colour refuses formats with alpha",                 {A8R8G8B8, A4R4G4B4}, 0, 32, -1},
        {"colour fallback: first wider candidate",            {X1R5G5B5}, 0, 32, 0},
        {"alpha, 8 bits: the one-byte alpha format",          {X8R8G8B8, A8R8G8B8, A8}, 1, 8, 2},
        {"alpha, 8 bits without a one-byte alpha format",     {X8R8G8B8, A8R8G8B8, A4R4G4B4}, 1, 8, -1},
        {"alpha: most alpha bits, first of equals",           {A1R5G5B5, A4R4G4B4, A8R8G8B8, A8}, 1, 32, 2},
        {"colour with alpha: 4444 is exact",                  {A1R5G5B5, A4R4G4B4, A8R8G8B8}, 2, 32, 1},
        {"colour with alpha: fallback to 1555",               {A1R5G5B5, X8R8G8B8}, 2, 16, 0},
        {"bump map: the du/dv/luminance format",              {X8R8G8B8, V8U8L8}, 3, 32, 1},
        {"bump map: none on the device",                      {X8R8G8B8, A8R8G8B8}, 3, 32, -1},
        {"render target: no exact match stops the walk",      {R5G6B5, X8R8G8B8}, 4, 32, 1},
        {"type 5 is no type",                                 {X8R8G8B8}, 5, 32, -1},
    };
    // clang-format on
    for (const Case& c : CASES) {
        // Names the row in a failure message, since the checks of the whole table share one source
        // line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gxiTChooseFormat(c.formats.data(), uint32_t(c.formats.size()), c.type, c.bpp), c.expected);
    }
}

// Low bits are cut off, not rounded: in 5-6-5 the red 0x07 lies below the step of 8 and the green
// 0x03 below the step of 4, so both become 0.
TEST(GxTextureFormatTest, ConvertsArgbIntoTheDeviceFormatDroppingLowBits)
{
    // `pixel` is the device value in the low bits of the word. For 4444, 0x80FF8040 keeps the
    // upper half of each byte: 8, F, 8 and 4 give 0x8F84.
    struct Case {
        const char* name;
        const GXTFormat* format;
        uint32_t argb, pixel;
    };
    // clang-format off
    const Case CASES[] = {
        {"565 mid grey",          &R5G6B5,   0xFF808080, 0x8410},
        {"565 white",             &R5G6B5,   0xFFFFFFFF, 0xFFFF},
        {"565 drops low bits",    &R5G6B5,   0xFF070307, 0x0000},
        {"1555 without alpha",    &X1R5G5B5, 0xFF808080, 0x4210},
        {"1555 alpha bit",        &A1R5G5B5, 0x80000000, 0x8000},
        {"4444",                  &A4R4G4B4, 0x80FF8040, 0x8F84},
        {"alpha only",            &A8,       0x7F123456, 0x7F},
        {"8888 keeps everything", &A8R8G8B8, 0x12345678, 0x12345678},
        {"x888 drops alpha",      &X8R8G8B8, 0x12345678, 0x00345678},
        {"bump bytes",            &V8U8L8,   0x00147F33, 0x147F33},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gxiTConvertPixel(c.argb, *c.format), c.pixel);
    }
}

// The smaller side decides: 37 goes 37, 18, 9, 4, 2, which is five levels, while a side of 1 is
// already below 2 and counts none. A cap can only lower the count, and 0 and 0xFFFFFFFF both leave
// it alone.
TEST(GxTextureFormatTest, CountsMipLevelsDownToTheLevelWhoseSmallerSideIsTwo)
{
    struct Case {
        const char* name;
        uint32_t w, h, cap, levels;
    };
    // clang-format off
    const Case CASES[] = {
        {"256 x 256",            256, 256, 0xFFFFFFFF, 8},
        {"256 x 64",             256, 64,  0xFFFFFFFF, 6},
        {"4 x 4",                4,   4,   0xFFFFFFFF, 2},
        {"1 pixel wide",         1,   64,  0xFFFFFFFF, 0},
        {"odd sides round down", 100, 37,  0xFFFFFFFF, 5},
        {"cap 1",                256, 256, 1,          1},
        {"cap 0 is no cap",      256, 256, 0,          8},
        {"cap above the count",  16,  16,  9,          4},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gxiTMipCount(c.w, c.h, c.cap), c.levels);
    }
    EXPECT_EQ(gxiTLevelBytes(256, 256, 8, 4), 4u * (65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4));
    // The levels are 8 x 2, 4 x 1 and 2 x 1, so 22 pixels of two bytes make 44 bytes. If the short
    // side went on to 0, the later levels would count nothing.
    EXPECT_EQ(gxiTLevelBytes(8, 2, 3, 2), 2u * (16 + 4 + 2));  // the short side stops at 1
}

// The limit itself still fits, so 2048 needs no step while 2049 needs one. Both sides must fit
// after the same number of halvings: 3000 x 5000 goes to 1500 x 2500 and then 750 x 1250, two
// steps.
TEST(GxTextureFormatTest, ScalesDownByTheFewestHalvingsThatFitTheDevice)
{
    struct Case {
        const char* name;
        uint32_t w, h, max, steps;
    };
    // clang-format off
    const Case CASES[] = {
        {"fits",                  2048, 2048, 2048, 0},
        {"twice the limit",       4096, 4096, 2048, 1},
        {"wide strip",            4096, 256,  2048, 1},
        {"one pixel over",        2049, 16,   2048, 1},
        {"just under twice",      4095, 4095, 2048, 1},
        {"four times",            8192, 1,    2048, 2},
        {"height decides",        3000, 5000, 2048, 2},
        {"small device",          1024, 1024, 256,  2},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gxiTScaleDownSteps(c.w, c.h, c.max, c.max), c.steps);
    }
}

TEST(GxTextureFormatTest, HalvesOddSizedImagesWithTheirOwnRowStride)
{
    // 5 x 3: every row has a fifth pixel the output drops, so a halving that assumed a stride of 4 would read
    // the second row one pixel early.
    const uint32_t w = 5, h = 3;
    std::vector<uint32_t> in(w * h);
    // The multiplication copies the value into the four bytes of the texel. The largest value is
    // 24, so no byte carries into the next.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) in[y * w + x] = (10 * y + x) * 0x01010101u;
    // 5 x 3 halves to 2 x 1, because both sides round down and the third row is dropped like the
    // fifth column.
    std::vector<uint32_t> out(2);
    // With a stride of 4 the first output would average 0, 1, 4 and 10 to 3 instead of 5.
    gxiTHalve(in.data(), w, h, out.data());
    // (0 + 1 + 10 + 11) / 4 = 5 and (2 + 3 + 12 + 13) / 4 = 7 (7.5 rounded down), in every channel.
    EXPECT_EQ(out[0], 0x05050505u);
    EXPECT_EQ(out[1], 0x07070707u);
}

// The last argument of gxTCreate is the wanted slot. A slot that is taken or outside the table is
// no error: the texture goes to the lowest free one.
TEST_F(GxTextureTest, CreatesIntoTheWantedSlotOrTheLowestFreeOne)
{
    EXPECT_EQ(gxTCreate(16, 16, 32, 1, 0, 0, 0, 2047), 2047u);
    EXPECT_EQ(gxTCreate(16, 16, 32, 1, 0, 0, 0, 2047), 0u);
    EXPECT_EQ(gxTCreate(16, 16, 32, 1, 0, 0, 0, 5000), 1u);
    const GXTexture& t = *gxvTTable[2047];
    EXPECT_EQ(t.width, 16u);
    EXPECT_EQ(t.height, 16u);
    EXPECT_EQ(t.level, 1u);
    EXPECT_EQ(t.path, nullptr);
    EXPECT_EQ(t.name, nullptr);
    EXPECT_EQ(t.avg_color, 0xFFFFFFFFu);
    // The red mask alone would also fit the three-byte R8G8B8, so the pixel size is checked too.
    EXPECT_EQ(t.actformat->pf.masks[0], 0xFF0000u);
    EXPECT_EQ(t.actformat->pixelsize, 4u);
    EXPECT_EQ(t.surface->LevelCount(), 4u);
}

TEST_F(GxTextureTest, RefusesWhenEverySlotIsTakenAndChangesNothing)
{
    // 0xFFFFFFFF asks for no particular slot, so the handles must come out as 0, 1, 2 and so on
    // until the table is full.
    for (uint32_t i = 0; i < GX_TEXTURE_COUNT; ++i) ASSERT_EQ(gxTCreate(2, 2, 32, 1, 0, 0, 0, 0xFFFFFFFF), i);
    GXTexture* first = gxvTTable[0];
    EXPECT_EQ(gxTCreate(2, 2, 32, 1, 0, 0, 0, 0xFFFFFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(gxvTTable[0], first);
    EXPECT_EQ(gxTCreate(2, 2, 32, 1, 7, 0, 0, 0xFFFFFFFF), 0xFFFFFFFFu);
}

// The switch is read when a texture is created: the texture made before a change keeps its levels.
TEST_F(GxTextureTest, CapsMipLevelsWithTheSwitchAndSizesTheChain)
{
    const uint32_t full = gxTCreate(256, 256, 32, 1, 0, 0, 0, 0xFFFFFFFF);
    EXPECT_EQ(gxvTTable[full]->surface->LevelCount(), 8u);
    // The eight levels hold 87,380 pixels, so the size is 349,520 bytes at four bytes each and
    // counts the whole chain, not the top level alone.
    EXPECT_EQ(gxvTTable[full]->size, 4u * (65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4));
    gxvTForceMipmap = 1;
    const uint32_t one = gxTCreate(256, 256, 32, 1, 0, 0, 0, 0xFFFFFFFF);
    EXPECT_EQ(gxvTTable[one]->surface->LevelCount(), 1u);
    gxvTForceMipmap = 0;
    const uint32_t uncapped = gxTCreate(256, 256, 32, 1, 0, 0, 0, 0xFFFFFFFF);
    EXPECT_EQ(gxvTTable[uncapped]->surface->LevelCount(), 8u);
}

TEST_F(GxTextureTest, FillsA565LevelWithTheConvertedPixels)
{
    const uint32_t h = gxTCreate(4, 4, 16, 1, 0, 0, 0, 0xFFFFFFFF);
    ASSERT_NE(h, 0xFFFFFFFFu);
    // The byte checks below hold for 5-6-5 only, so the test stops here if another format was
    // chosen.
    ASSERT_EQ(gxvTTable[h]->actformat->pf.masks[0], 0xF800u);
    const std::vector<uint32_t> grey(16, 0xFF808080);
    ASSERT_EQ(gxTFillTexture(h, grey.data(), 0, 0), 0);
    SwSurface* s = gxvTTable[h]->surface;
    // The pixel 0x8410 lies in memory low byte first. The last check reads the fourth pixel of the
    // fourth row, which is three pitches and 3 x 2 bytes in.
    EXPECT_EQ(s->Bits()[0], 0x10);
    EXPECT_EQ(s->Bits()[1], 0x84);
    EXPECT_EQ(s->Bits()[3 * s->Pitch() + 6], 0x10);
    // The error codes tell the causes apart: -2 for a level past the two that 4 x 4 has, -21 for a
    // cube face of a plain texture, -1 for a handle without a texture.
    EXPECT_EQ(gxTFillTexture(h, grey.data(), 5, 0), -2);
    EXPECT_EQ(gxTFillTexture(h, grey.data(), 0, 3 | GX_CUBE_FACE_FLAG), -21);
    EXPECT_EQ(gxTFillTexture(3000, grey.data(), 0, 0), -1);
}

// A row takes 2050 x 4 = 8,200 bytes, eight more than the buffer size named below, so two pixels
// of each row would not fit.
TEST_F(GxTextureTest, FillsRowsWiderThanEightKilobytes)
{
    // 2050 pixels of four bytes: each row is longer than a fixed 8,192-byte row buffer.
    const uint32_t h = gxTCreate(2050, 2, 32, 1, 2, 0, 0, 0xFFFFFFFF);
    ASSERT_NE(h, 0xFFFFFFFFu);
    std::vector<uint32_t> data(2050 * 2);
    // Each pixel carries its own index, so a row that is cut short or shifted can't match by
    // chance.
    for (uint32_t i = 0; i < data.size(); ++i) data[i] = 0xFF000000u | i;
    ASSERT_EQ(gxTFillTexture(h, data.data(), 0, 0), 0);
    EXPECT_EQ(LevelTexels(h, 0), data);
}

TEST_F(GxTextureTest, FillsTheTopLevelOfATextureOnePixelWide)
{
    const uint32_t h = gxTCreate(1, 8, 32, 1, 0, 0, 0, 0xFFFFFFFF);
    ASSERT_NE(h, 0xFFFFFFFFu);
    EXPECT_EQ(gxvTTable[h]->surface->LevelCount(), 1u);  // a mip count of 0: the top level alone
    std::vector<uint32_t> data(8, 0xFF123456);
    // The fill must succeed and write the top level even though there is no lower level to
    // compute.
    EXPECT_EQ(gxTComputeMipLevels(h, data.data()), 0);
    EXPECT_EQ(LevelTexels(h, 0), std::vector<uint32_t>(8, 0xFF123456u));
}

TEST_F(GxTextureTest, BoxFiltersTheMipChainLikeImageMagickWithinOneStep)
{
    std::ifstream in(std::string(BH_FIXTURE_DIR) + "/renderer/GXTexture/chain16x8.rgb", std::ios::binary);
    const std::string rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file is bare RGB bytes without a header. A missing file reads as an empty string and
    // stops the test here.
    ASSERT_EQ(rgb.size(), 16u * 8 * 3);
    std::vector<uint32_t> data(16 * 8);
    // The casts to uint8_t are needed because char may be signed: a byte of 0x80 or more would
    // otherwise extend its sign over the higher channels.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = 0xFF000000u | uint32_t(uint8_t(rgb[3 * i])) << 16 | uint32_t(uint8_t(rgb[3 * i + 1])) << 8 |
                  uint8_t(rgb[3 * i + 2]);
    const uint32_t h = gxTCreate(16, 8, 32, 1, 0, 0, 0, 0xFFFFFFFF);
    ASSERT_EQ(gxTComputeMipLevels(h, data.data()), 0);
    ASSERT_EQ(gxvTTable[h]->surface->LevelCount(), 3u);
    const uint32_t TOLERANCE[3] = {0, 1, 1};  // the top level is exact; rounding down costs at most one step
    for (uint32_t level = 1; level < 3; ++level) {
        SCOPED_TRACE(level);
        std::ifstream ef(std::string(BH_FIXTURE_DIR) + "/renderer/GXTexture/level" + std::to_string(level) + ".rgb",
                         std::ios::binary);
        const std::string expected((std::istreambuf_iterator<char>(ef)), std::istreambuf_iterator<char>());
        const std::vector<uint32_t> texels = LevelTexels(h, level);
        ASSERT_EQ(expected.size(), texels.size() * 3);
        for (size_t i = 0; i < texels.size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                // Channel 0 is red at bit 16, 1 is green at bit 8 and 2 is blue at bit 0, the
                // order of the bytes in the file.
                const int ours = int((texels[i] >> (16 - 8 * c)) & 0xFF);
                const int theirs = uint8_t(expected[3 * i + c]);
                // Together the two bounds allow a value equal to the reference or one below it, so
                // a filter that rounds to nearest fails where it lands above.
                EXPECT_LE(ours, theirs) << "pixel " << i << " channel " << c;  // never rounds up
                EXPECT_GE(ours + int(TOLERANCE[level]), theirs) << "pixel " << i << " channel " << c;
            }
        }
    }
}

// One texture sits on stages 0 and 3 with another between them on stage 1, so the unbinding must
// neither stop at the first match nor clear a stage that holds something else.
TEST_F(GxTextureTest, DestroyUnbindsTheTextureFromEveryStage)
{
    const uint32_t h = gxTCreate(8, 8, 32, 1, 0, 0, 0, 0xFFFFFFFF);
    const uint32_t other = gxTCreate(8, 8, 32, 1, 0, 0, 0, 0xFFFFFFFF);
    gxTexture(h, 0);
    gxTexture(other, 1);
    gxTexture(h, 3);
    ASSERT_EQ(gxvLastTextures[3], gxvTTable[h]->surface);
    EXPECT_EQ(gxTDestroy(h), 0);
    EXPECT_EQ(gxvLastTextures[0], nullptr);
    EXPECT_EQ(gxvLastTextures[3], nullptr);
    EXPECT_EQ(gxvLastTextures[1], gxvTTable[other]->surface);
    // gxvLastTextures is only the renderer's record of what is bound, so the device is asked as
    // well.
    SwSurface* bound = nullptr;
    gxvD3DDevice->GetTexture(3, &bound);
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(gxTDestroy(h), -1);
    EXPECT_EQ(gxTDestroy(2048), -1);
}

// The fourth argument of gxTCreate is a set of bits, and gxTDestroyAll removes the textures that
// share a bit with its mask and returns their number. Mask 12 is 8 | 4 and takes two; the full
// mask then takes the remaining 1 and 16.
TEST_F(GxTextureTest, DestroysGroupsByTheirLevelBits)
{
    const uint32_t levels[] = {1, 4, 8, 16, 0};
    uint32_t handles[5];
    for (int i = 0; i < 5; ++i) handles[i] = gxTCreate(4, 4, 32, levels[i], 0, 0, 0, 0xFFFFFFFF);
    EXPECT_EQ(gxTDestroyAll(0), 0u);
    EXPECT_EQ(gxTDestroyAll(12), 2u);
    EXPECT_NE(gxvTTable[handles[0]], nullptr);
    EXPECT_EQ(gxvTTable[handles[1]], nullptr);
    EXPECT_EQ(gxvTTable[handles[2]], nullptr);
    EXPECT_NE(gxvTTable[handles[3]], nullptr);
    EXPECT_EQ(gxTDestroyAll(0xFFFFFFFF), 2u);
    EXPECT_NE(gxvTTable[handles[4]], nullptr);  // level 0 belongs to no group
}

TEST_F(GxTextureTest, FillsTheLowerLevelsOfTexturesItsOwnerWritesThroughALock)
{
    // Lightmap pages and the scene's darkmap are created with the mip cap at 0 and written through a lock
    // of the top level only.
    gxvTForceMipmap = 0;
    // The cap matters only during this call, so the switch goes back to its default right after
    // it, and the 16 x 16 page keeps its four levels.
    const uint32_t page = gxTCreate(16, 16, 32, 8, 0, 1, 0, 0xFFFFFFFF);
    gxvTForceMipmap = 0xFFFFFFFF;
    ASSERT_EQ(gxvTTable[page]->surface->LevelCount(), 4u);
    SwSurfaceDesc desc{};
    SwSurface* top = gxvTTable[page]->surface;
    ASSERT_EQ(top->Lock(nullptr, &desc, 0), SW_OK);
    // The bytes in memory are blue, green, red and an unused one, so they read back as 0xFFC08040,
    // with the unused 0 read as full alpha.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) std::memcpy(desc.bits + y * desc.pitch + x * 4, "\x40\x80\xC0\x00", 4);
    top->Unlock(nullptr);
    // Nothing here writes levels 1 to 3 directly: they must be filled by the time the page is
    // unlocked and bound. The page has one colour, so its average is the same on each level.
    gxTexture(page, 1);
    for (uint32_t level = 1; level < 4; ++level) {
        SCOPED_TRACE(level);
        const std::vector<uint32_t> texels = LevelTexels(page, level);
        EXPECT_EQ(texels, std::vector<uint32_t>(texels.size(), 0xFFC08040u));
    }
}

// Applying the block puts the first texture back on stage 2 without a gxTexture call. Destroying
// it must still clear that stage, both in the cache and on the device.
TEST_F(GxTextureTest, DestroyUnbindsATextureAStateBlockBoundBehindTheCache)
{
    const uint32_t h = gxTCreate(8, 8, 32, 1, 0, 0, 0, 0xFFFFFFFF);
    const uint32_t other = gxTCreate(8, 8, 32, 1, 0, 0, 0, 0xFFFFFFFF);
    gxTexture(h, 2);
    const int block = gxStateBlockCreate();
    ASSERT_GE(block, 0);
    gxTexture(other, 2);
    ASSERT_EQ(gxStateBlockApply(uint32_t(block)), 0);
    EXPECT_EQ(gxvLastTextures[2], gxvTTable[h]->surface);  // the cache follows the device
    EXPECT_EQ(gxTDestroy(h), 0);
    SwSurface* bound = nullptr;
    gxvD3DDevice->GetTexture(2, &bound);
    EXPECT_EQ(bound, nullptr);
    SwRelease(bound);
    EXPECT_EQ(gxvLastTextures[2], nullptr);
    gxStateBlockDestroy(uint32_t(block));
}

TEST_F(GxTextureTest, KeepsTheArgbMipChainOfATextureCreatedWithTheCapAtZero)
{
    // The scene's own texture is created with the mip cap at 0 and filled by gxTComputeMipLevels. In 5-6-5
    // the box filter of the ARGB values and the average of the device pixels differ: reds 15, 15, 15 and 3
    // average to 12, which keeps the top bit of five (0x0800), while as device reds 1, 1, 1 and 0 they
    // average to 0.
    gxvTForceMipmap = 0;
    const uint32_t h = gxTCreate(4, 4, 16, 16, 0, 0, 0, 0xFFFFFFFF);
    gxvTForceMipmap = 0xFFFFFFFF;
    ASSERT_NE(h, 0xFFFFFFFFu);
    ASSERT_EQ(gxvTTable[h]->actformat->pf.masks[0], 0xF800u);
    std::vector<uint32_t> data(16, 0xFF0F0000u);
    // Odd x and odd y pick exactly one pixel of each 2 x 2 block, so each texel of level 1
    // averages three reds of 15 and one of 3.
    for (uint32_t y = 1; y < 4; y += 2)
        for (uint32_t x = 1; x < 4; x += 2) data[y * 4 + x] = 0xFF030000u;
    ASSERT_EQ(gxTComputeMipLevels(h, data.data()), 0);
    // Binding must leave the computed levels as they are. Rebuilding them from the 5-6-5 top level
    // would turn the expected 0x0800 into 0.
    gxTexture(h, 0);
    SwSurface* level1 = gxvTTable[h]->surface->NextLevel();
    ASSERT_NE(level1, nullptr);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 2; ++x) {
            // Rows are a pitch apart and pixels take two bytes, low byte first, so the two bytes
            // are joined by hand.
            const uint8_t* p = level1->Bits() + y * level1->Pitch() + 2 * x;
            EXPECT_EQ(uint32_t(p[0] | p[1] << 8), 0x0800u) << "texel " << x << ", " << y;
        }
}
