#include "renderer/gx_Texture.h"

#include "GxTextureSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using gxtest::LevelTexels;
using gxtest::Uniform;
using gxtest::WriteTga;

namespace {

class GxTextureLoadTest : public gxtest::GxTextureFixture {
protected:
    bh_test::TempDir folder;  // the game folder: the working directory while the test runs
};

class GxTextureSmallDeviceTest : public GxTextureLoadTest {
protected:
    void SetUp() override { Open(2048); }
};

uint32_t TopTexel(uint32_t handle)
{
    const std::vector<uint32_t> t = LevelTexels(handle, 0);
    return t.empty() ? 0 : t[0];
}

}  // namespace

TEST_F(GxTextureLoadTest, ConvertsEachPixelSizeToItsTextureType)
{
    WriteTga("Textures/grey.tga", 2, 2, 8, {0x40, 0x40, 0x40, 0x40});
    WriteTga("Textures/rgb.tga", 2, 2, 24, Uniform(2, 2, {0x30, 0x20, 0x10}));
    WriteTga("Textures/rgba.tga", 2, 2, 32, Uniform(2, 2, {0x30, 0x20, 0x10, 0x80}));
    struct Case {
        const char* name;
        uint32_t type, texel;
    };
    const Case CASES[] = {
        {"grey", GX_TT_ALPHA, 0x40FFFFFF},  // white, alpha from the grey
        {"rgb", GX_TT_COLOR, 0xFF102030},
        {"rgba", GX_TT_COLOR_ALPHA, 0x80102030},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const uint32_t h = gxTGet("Textures", c.name, 4);
        ASSERT_NE(h, GX_NO_TEXTURE);
        EXPECT_EQ(gxvTTable[h]->type, c.type);
        EXPECT_STREQ(gxvTTable[h]->path, "Textures");
        EXPECT_STREQ(gxvTTable[h]->name, c.name);
        EXPECT_EQ(TopTexel(h), c.texel);
    }
    EXPECT_EQ(gxvTTable[gxTExist("Textures", "grey")]->actformat->pixelsize, 1u);
}

TEST_F(GxTextureLoadTest, FindsTexturesIgnoringCaseAndLoadsThemOnce)
{
    WriteTga("Textures/Wall/Brick.tga", 4, 4, 24, Uniform(4, 4, {1, 2, 3}));
    const uint32_t first = gxTGet("Textures\\Wall", "Brick", 4);
    ASSERT_NE(first, GX_NO_TEXTURE);
    EXPECT_EQ(gxTGet("TEXTURES\\wall", "bRICK", 4), first);
    EXPECT_EQ(gxTExist("textures\\WALL", "brick"), first);
    EXPECT_EQ(gxtest::OccupiedSlots(), 1u);
    EXPECT_EQ(gxTExist("Textures\\Wall", "Stone"), GX_NO_TEXTURE);
    EXPECT_EQ(gxTGet("Textures\\Wall", "Stone", 4), GX_NO_TEXTURE);
    EXPECT_EQ(gxtest::OccupiedSlots(), 1u);
}

TEST_F(GxTextureLoadTest, PrefersTheTgaOverTheDdsOfTheSameName)
{
    WriteTga("Textures/x.tga", 2, 2, 24, Uniform(2, 2, {0, 0, 0xFF}));
    std::filesystem::copy_file(std::string(BH_FIXTURE_DIR) + "/foundation/TGAClass/argb32.dds", "Textures/x.dds");
    std::filesystem::copy_file(std::string(BH_FIXTURE_DIR) + "/foundation/TGAClass/argb32.dds", "Textures/y.dds");
    const uint32_t x = gxTGet("Textures", "x", 4);
    ASSERT_NE(x, GX_NO_TEXTURE);
    EXPECT_EQ(gxvTTable[x]->type, GX_TT_COLOR);  // the 24-bit TGA, not the 32-bit DDS
    EXPECT_EQ(TopTexel(x), 0xFFFF0000u);
    EXPECT_STREQ(gxvTTable[x]->name, "x");  // as asked, without the probed extension
    const uint32_t y = gxTGet("Textures", "y", 4);
    ASSERT_NE(y, GX_NO_TEXTURE);
    EXPECT_EQ(gxvTTable[y]->type, GX_TT_COLOR_ALPHA);
    EXPECT_NE(gxTGet("Textures", "x.dds", 4), x);  // an explicit extension is taken as it stands
}

TEST_F(GxTextureLoadTest, RefusesFileNamesLongerThanTheSystemAllows)
{
    const std::string folder_name(200, 'f');
    const std::string base(54, 'n');  // 200 + 1 + 54 + 4 = 259 characters: the longest name tried
    WriteTga("short.tga", 2, 2, 24, Uniform(2, 2, {9, 9, 9}));
    std::filesystem::create_directories(folder_name);
    std::filesystem::copy_file("short.tga", folder_name + "/" + base + ".tga");
    std::filesystem::copy_file("short.tga", folder_name + "/" + base + "n.tga");
    EXPECT_NE(gxTGet(folder_name.c_str(), base.c_str(), 4), GX_NO_TEXTURE);
    EXPECT_EQ(gxTGet(folder_name.c_str(), (base + "n").c_str(), 4), GX_NO_TEXTURE);
    const std::string huge(5000, 'z');
    EXPECT_EQ(gxTGet(huge.c_str(), huge.c_str(), 4), GX_NO_TEXTURE);
    EXPECT_EQ(gxTCreate(huge.c_str(), "a.tga", 4, GX_NO_TEXTURE), GX_NO_TEXTURE);
    EXPECT_EQ(gxTGet(nullptr, nullptr, 4), GX_NO_TEXTURE);
}

TEST_F(GxTextureLoadTest, KeepsASharedTextureAliveWhileAnyOwnerGroupHoldsIt)
{
    WriteTga("Textures/shared.tga", 2, 2, 24, Uniform(2, 2, {5, 5, 5}));
    WriteTga("Textures/alone.tga", 2, 2, 24, Uniform(2, 2, {6, 6, 6}));
    const uint32_t shared = gxTGet("Textures", "shared", 4);  // a material texture
    const uint32_t alone = gxTGet("Textures", "alone", 4);
    EXPECT_EQ(gxTGet("Textures", "shared", 0), shared);  // an entity preview uses it too
    EXPECT_EQ(gxvTTable[shared]->level, 4u);             // filed under its first owner's group
    EXPECT_EQ(gxTDestroyAll(12), 1u);                    // File New: the scene's groups go
    EXPECT_EQ(gxvTTable[alone], nullptr);
    ASSERT_NE(gxvTTable[shared], nullptr);
    EXPECT_EQ(gxvTTable[shared]->level, 0u);
    EXPECT_EQ(gxTGet("Textures", "shared", 4), shared);  // the next scene finds it again
    EXPECT_EQ(gxTDestroyAll(4), 0u);
    EXPECT_NE(gxvTTable[shared], nullptr);
}

TEST_F(GxTextureLoadTest, ATextureOnlyAPreviewStillHoldsGoesWithTheRenderer)
{
    // A material texture an entity preview also uses outlives File New with level 0. When the renderer is
    // released, or chosen anew (which clears the table), it must be released too: LeakSanitizer shows a
    // record left behind at the end of the run.
    WriteTga("Textures/shared.tga", 2, 2, 24, Uniform(2, 2, {5, 5, 5}));
    uint32_t shared = gxTGet("Textures", "shared", 4);
    ASSERT_EQ(gxTGet("Textures", "shared", 0), shared);
    EXPECT_EQ(gxTDestroyAll(12), 0u);
    ASSERT_NE(gxvTTable[shared], nullptr);
    ASSERT_TRUE(Choose());
    EXPECT_EQ(gxtest::OccupiedSlots(), 0u);
    ASSERT_EQ(gxSetMode(256, 256, 32, 32, 0, 0, 1), 0);

    shared = gxTGet("Textures", "shared", 4);
    ASSERT_EQ(gxTGet("Textures", "shared", 0), shared);
    EXPECT_EQ(gxTDestroyAll(12), 0u);
    ASSERT_NE(gxvTTable[shared], nullptr);
    gxRelease();
    EXPECT_EQ(gxvTTable[shared], nullptr);
    EXPECT_EQ(gxtest::OccupiedSlots(), 0u);
}

TEST_F(GxTextureLoadTest, DestroysASharedTextureWhenItsLastOwnerGroupGoes)
{
    WriteTga("Textures/t.tga", 2, 2, 24, Uniform(2, 2, {5, 5, 5}));
    const uint32_t h = gxTGet("Textures", "t", 4);
    EXPECT_EQ(gxTGet("Textures", "t", 1), h);
    EXPECT_EQ(gxTDestroyAll(4), 0u);
    EXPECT_EQ(gxvTTable[h]->level, 1u);
    EXPECT_EQ(gxTDestroyAll(1), 1u);
    EXPECT_EQ(gxvTTable[h], nullptr);
}

TEST_F(GxTextureLoadTest, ReloadsIntoTheSameSlotOnlyWhenTheNewImageLoads)
{
    WriteTga("Textures/m.tga", 2, 2, 24, Uniform(2, 2, {0, 0, 0xFF}));
    const uint32_t h = gxTGet("Textures", "m", 4);
    gxTexture(h, 0);
    GXTexture* before = gxvTTable[h];
    EXPECT_EQ(gxTLoad(h, "Textures", "missing"), -1);
    EXPECT_EQ(gxvTTable[h], before);
    EXPECT_EQ(TopTexel(h), 0xFFFF0000u);
    EXPECT_EQ(gxtest::OccupiedSlots(), 1u);

    WriteTga("Textures/m.tga", 2, 2, 24, Uniform(2, 2, {0xFF, 0, 0}));
    EXPECT_EQ(gxTLoad(h, "Textures", "m"), int(h));
    EXPECT_EQ(TopTexel(h), 0xFF0000FFu);
    EXPECT_EQ(gxvTTable[h]->level, 4u);
    EXPECT_EQ(gxvLastTextures[0], nullptr);  // the old surface is gone from the stage
    EXPECT_EQ(gxtest::OccupiedSlots(), 1u);
    EXPECT_EQ(gxTLoad(h + 1, "Textures", "m"), -1);
    EXPECT_EQ(gxTLoad(5000, "Textures", "m"), -1);
}

TEST_F(GxTextureLoadTest, LoadsCubeMapsOfSixStackedSquareFaces)
{
    std::vector<uint8_t> bytes;
    const uint8_t FACE_BLUE[6] = {10, 20, 30, 40, 50, 60};
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t i = 0; i < 64 * 64; ++i) bytes.insert(bytes.end(), {FACE_BLUE[face], 0, 0});
    WriteTga("Textures/sky.tga", 64, 384, 24, bytes);
    bytes.resize(64 * 383 * 3);
    WriteTga("Textures/short.tga", 64, 383, 24, bytes);

    const uint32_t cube = gxTCreateEnv("Textures\\sky.tga", 4, GX_NO_TEXTURE);
    ASSERT_NE(cube, GX_NO_TEXTURE);
    EXPECT_EQ(gxvTTable[cube]->type, GX_TT_COLOR | GX_TT_CUBE);
    EXPECT_EQ(gxvTTable[cube]->width, 64u);
    EXPECT_EQ(gxvTTable[cube]->height, 64u);
    for (uint32_t face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        EXPECT_EQ(LevelTexels(cube, 0, face)[0], 0xFF000000u | FACE_BLUE[face]);
        EXPECT_EQ(LevelTexels(cube, 6, face), std::vector<uint32_t>{0xFF000000u | FACE_BLUE[face]});
    }
    EXPECT_EQ(gxTCreateEnv("Textures\\short.tga", 4, GX_NO_TEXTURE), GX_NO_TEXTURE);
}

TEST_F(GxTextureLoadTest, ComputesTheAverageColourWhenAsked)
{
    WriteTga("Textures/g.tga", 4, 4, 24, Uniform(4, 4, {0x77, 0x77, 0x77}));
    EXPECT_EQ(gxvTTable[gxTGet("Textures", "g", 4)]->avg_color, 0xFFFFFFFFu);
    gxTDestroyAll(4);
    gxvTForceAvgColorUpdate = 1;
    const uint32_t h = gxTGet("Textures", "g", 4);
    gxvTForceAvgColorUpdate = 0;
    EXPECT_EQ(gxvTTable[h]->avg_color, 0xFF777777u);
    EXPECT_EQ(gxvTTable[h]->lock_ptr, nullptr);
}

TEST_F(GxTextureSmallDeviceTest, HalvesImagesBeyondTheDeviceLimitUntilTheyFit)
{
    struct Case {
        const char* name;
        uint32_t w, h, tw, th;
    };
    const Case CASES[] = {
        {"wide", 4096, 256, 2048, 128},
        {"one over", 2049, 4, 1024, 2},
        {"just under twice", 4095, 2, 2047, 1},
        {"fits", 2048, 2, 2048, 2},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(size_t(c.w) * c.h * 3);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i / 3 % c.w);  // each pixel's grey is its column modulo 256
        WriteTga(std::string("Textures/") + c.name + ".tga", c.w, c.h, 24, bytes);
        const uint32_t h = gxTGet("Textures", c.name, 4);
        ASSERT_NE(h, GX_NO_TEXTURE);
        EXPECT_EQ(gxvTTable[h]->width, c.tw);
        EXPECT_EQ(gxvTTable[h]->height, c.th);
        EXPECT_EQ(gxvTForceScaleDown, 0xFFFFFFFFu);  // restored after the load
        const std::vector<uint32_t> top = LevelTexels(h, 0);
        const uint32_t f = c.w / c.tw;  // halvings as a factor
        for (uint32_t x : {0u, c.tw / 2, c.tw - 1}) {
            // The average of the columns f x .. f x + f - 1 of the image, each halving rounding down.
            uint32_t expected = (f * x) % 256;
            if (f == 2) expected = ((2 * x) % 256 + (2 * x + 1) % 256) / 2;
            EXPECT_EQ(top[x] & 0xFF, expected) << "column " << x;
            EXPECT_EQ(top[size_t(c.th - 1) * c.tw + x] & 0xFF, expected) << "last row, column " << x;
        }
    }
}

TEST_F(GxTextureLoadTest, ReleasingOneOwnersHoldLeavesTheTextureToTheOthers)
{
    WriteTga("Textures/shared.tga", 2, 2, 24, Uniform(2, 2, {5, 5, 5}));
    WriteTga("Textures/alone.tga", 2, 2, 24, Uniform(2, 2, {6, 6, 6}));
    const uint32_t shared = gxTGet("Textures", "shared", 4);
    EXPECT_EQ(gxTGet("Textures", "shared", 0), shared);
    const uint32_t alone = gxTGet("Textures", "alone", 4);
    EXPECT_EQ(gxTRelease(shared, 4), 1);  // the material table lets go; the entity preview still draws it
    ASSERT_NE(gxvTTable[shared], nullptr);
    EXPECT_EQ(gxvTTable[shared]->level, 0u);
    EXPECT_EQ(gxTRelease(shared, 0), 0);
    EXPECT_EQ(gxvTTable[shared], nullptr);
    EXPECT_EQ(gxTRelease(shared, 0), -1);
    EXPECT_EQ(gxTRelease(alone, 1), 1);  // not an owner: nothing changes
    EXPECT_EQ(gxTRelease(alone, 4), 0);
    EXPECT_EQ(gxtest::OccupiedSlots(), 0u);
}

TEST_F(GxTextureLoadTest, AReloadedSlotKeepsTheMipLevelsOfTheTextureNowInIt)
{
    // The slot held a lightmap page (created with the mip cap at 0: its owner writes the top level through a
    // lock and the lower levels follow it). A file texture reloaded into the slot keeps the levels its loader
    // box-filtered, whatever is later written into its top level.
    gxvTForceMipmap = 0;
    const uint32_t page = gxTCreate(4, 4, 32, 4, 0, 0, 0, GX_NO_TEXTURE);
    gxvTForceMipmap = 0xFFFFFFFF;
    ASSERT_NE(page, GX_NO_TEXTURE);
    WriteTga("Textures/m.tga", 4, 4, 24, Uniform(4, 4, {0, 0, 0xFF}));
    ASSERT_EQ(gxTLoad(page, "Textures", "m"), int(page));
    ASSERT_EQ(LevelTexels(page, 1), std::vector<uint32_t>(4, 0xFFFF0000u));
    bh::sw::SwSurface* top = gxvTTable[page]->surface;
    bh::sw::SwSurfaceDesc desc{};
    ASSERT_EQ(top->Lock(nullptr, &desc, 0), bh::sw::SW_OK);
    const size_t row_bytes = size_t(desc.width) * gxvTTable[page]->actformat->pixelsize;
    for (uint32_t y = 0; y < desc.height; ++y) std::memset(desc.bits + size_t(y) * desc.pitch, 0xFF, row_bytes);
    top->Unlock(nullptr);
    gxTexture(page, 0);
    EXPECT_EQ(LevelTexels(page, 1), std::vector<uint32_t>(4, 0xFFFF0000u));
}

TEST_F(GxTextureLoadTest, ReloadsFromTheRecordsOwnPathAndName)
{
    // The material window reloads a texture by the path and name its record holds; they must outlive the
    // old record (the sanitizer build catches a read of the freed copies).
    WriteTga("Textures/Wall/brick.tga", 2, 2, 24, Uniform(2, 2, {0, 0, 0xFF}));
    const uint32_t h = gxTGet("Textures\\Wall", "brick", 4);
    ASSERT_NE(h, GX_NO_TEXTURE);
    WriteTga("Textures/Wall/brick.tga", 2, 2, 24, Uniform(2, 2, {0xFF, 0, 0}));
    EXPECT_EQ(gxTLoad(h, gxvTTable[h]->path, gxvTTable[h]->name), int(h));
    EXPECT_STREQ(gxvTTable[h]->path, "Textures\\Wall");
    EXPECT_STREQ(gxvTTable[h]->name, "brick");
    EXPECT_EQ(TopTexel(h), 0xFF0000FFu);
}
