#include "renderer/gx_Texture.h"

#include "GxTextureSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using gxtest::Uniform;
using gxtest::WriteTga;

namespace {

class GxBumpTest : public gxtest::GxTextureFixture {
protected:
    bh_test::TempDir folder;
};

uint32_t Byte(uint32_t value, int shift)
{
    return (value >> shift) & 0xFF;
}

}  // namespace

TEST(GxBumpValuesTest, GivesAFlatNormalForAUniformHeight)
{
    const std::vector<uint8_t> grey(5 * 4, 77);
    std::vector<uint32_t> out(5 * 4);
    gxiNormalMapValues(grey.data(), 5, 4, out.data());
    for (uint32_t v : out) EXPECT_EQ(v, 0x8080FFu);  // 128, 128, 255, corners and edges included
}

TEST(GxBumpValuesTest, TiltsNormalsAwayFromRisingHeight)
{
    // Height rising eastwards by 25 a pixel: a 45-degree slope away from +x. Inside the image every
    // neighbour is real, so the normal is (-1, 0, 1) / sqrt(2): x byte 128 - 90 = 38, z byte 128 + 90 = 218.
    std::vector<uint8_t> grey(6 * 3);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 6; ++x) grey[y * 6 + x] = uint8_t(25 * x);
    std::vector<uint32_t> out(6 * 3);
    gxiNormalMapValues(grey.data(), 6, 3, out.data());
    const uint32_t centre = out[1 * 6 + 2];
    EXPECT_EQ(Byte(centre, 16), 38u);
    EXPECT_EQ(Byte(centre, 8), 128u);
    EXPECT_EQ(Byte(centre, 0), 218u);
    // On the first column the western neighbours lie outside and count as flat: the tilt is smaller there.
    const uint32_t edge = out[1 * 6 + 0];
    EXPECT_GT(Byte(edge, 16), 38u);
    EXPECT_LT(Byte(edge, 16), 128u);
}

TEST(GxBumpValuesTest, TakesDuAndDvAcrossTheOppositeEdges)
{
    const uint32_t w = 16, h = 3;
    std::vector<uint8_t> bgr(w * h * 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            bgr[(y * w + x) * 3 + 2] = uint8_t(10 * x);  // red
            bgr[(y * w + x) * 3 + 1] = uint8_t(y + 1);   // green: the luminance
        }
    std::vector<uint32_t> out(w * h);
    gxiBumpDuDvValues(bgr.data(), w, h, out.data());
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            SCOPED_TRACE(x);
            const uint32_t du = (x == 0 || x == w - 1) ? 116 : 20;  // 10 - 150 modulo 256 across the edge
            EXPECT_EQ(out[y * w + x], du << 16 | 0u << 8 | (y + 1));
        }
    }
}

TEST_F(GxBumpTest, MakesBumpAndNormalMapTexturesFromHeightImages)
{
    WriteTga("Bumps/rock.tga", 4, 4, 24, Uniform(4, 4, {0, 9, 0}));
    WriteTga("Bumps/height.tga", 4, 4, 8, std::vector<uint8_t>(16, 200));
    std::filesystem::create_directories("Brackenhold");

    const int bump = gxTCreateBumpmap("Bumps", "rock", 1, 0, 0xFFFFFFFF);
    ASSERT_GE(bump, 0);
    EXPECT_EQ(gxvTTable[bump]->type, GX_TT_BUMP);
    EXPECT_EQ(gxvTTable[bump]->path, nullptr);          // never found by gxTGet
    EXPECT_EQ(gxvTTable[bump]->surface->Bits()[0], 9);  // luminance in the lowest byte, du and dv 0

    const int normal = gxTCreateBumpmap("Bumps", "height", 1, 1, 0xFFFFFFFF);
    ASSERT_GE(normal, 0);
    EXPECT_EQ(gxvTTable[normal]->type, GX_TT_COLOR);
    EXPECT_EQ(gxtest::LevelTexels(normal, 0)[5], 0xFF8080FFu);
    EXPECT_EQ(gxtest::LevelTexels(normal, 1)[0], 0xFF8080FFu);
    TGAClass written;
    ASSERT_EQ(written.LoadImageA("Brackenhold\\NormalMapTest.tga"), TGA_OK);
    EXPECT_EQ(written.TGA_header.pixel_size, 32);
    EXPECT_EQ(written.TGA_header.width, 4);
}

TEST_F(GxBumpTest, RefusesImagesOfTheWrongKind)
{
    WriteTga("Bumps/grey.tga", 4, 4, 8, std::vector<uint8_t>(16, 1));
    WriteTga("Bumps/colour.tga", 4, 4, 24, Uniform(4, 4, {1, 2, 3}));
    EXPECT_EQ(gxTCreateBumpmap("Bumps", "grey", 1, 0, 0xFFFFFFFF), -2);
    EXPECT_EQ(gxTCreateBumpmap("Bumps", "colour", 1, 1, 0xFFFFFFFF), -2);
    EXPECT_EQ(gxTCreateBumpmap("Bumps", "colour", 1, 2, 0xFFFFFFFF), -1);
    EXPECT_EQ(gxTCreateBumpmap("Bumps", "missing", 1, 0, 0xFFFFFFFF), -1);
    EXPECT_EQ(gxtest::OccupiedSlots(), 0u);
}

TEST_F(GxBumpTest, FailsOnADeviceWithoutABumpFormat)
{
    bh::sw::SwConfiguration config = bh::sw::SwSystem::DefaultConfiguration();
    config.drivers[0].devices[0].texture_formats = {bh::sw::SwFormatX8R8G8B8()};
    Reopen(config);
    WriteTga("Bumps/rock.tga", 4, 4, 24, Uniform(4, 4, {0, 9, 0}));
    EXPECT_EQ(gxTCreateBumpmap("Bumps", "rock", 1, 0, 0xFFFFFFFF), -3);
}

TEST_F(GxBumpTest, IgnoresAScaleDownMeantForFileLoads)
{
    // A forced scale-down halves the images of file loads on their way to the top level. A bump map's values
    // already have the top level's size: halving them would leave fewer values than the level has pixels.
    WriteTga("Bumps/height.tga", 4, 4, 8, std::vector<uint8_t>(16, 200));
    std::filesystem::create_directories("Brackenhold");
    gxvTForceScaleDown = 1;
    const int normal = gxTCreateBumpmap("Bumps", "height", 1, 1, 0xFFFFFFFF);
    gxvTForceScaleDown = 0xFFFFFFFF;
    ASSERT_GE(normal, 0);
    EXPECT_EQ(gxvTTable[normal]->width, 4u);
    EXPECT_EQ(gxtest::LevelTexels(normal, 0), std::vector<uint32_t>(16, 0xFF8080FFu));
    EXPECT_EQ(gxtest::LevelTexels(normal, 1), std::vector<uint32_t>(4, 0xFF8080FFu));
}
