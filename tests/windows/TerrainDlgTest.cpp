// The terrain dialogs: the height map must be an 8-bit image, Generate needs one and numbers the terrain
// builder can use, and the modifier window writes each change into the controller at once and refuses
// values outside their ranges.

#include "windows/TerrainDlg.h"

#include "objects/Brush.h"
#include "platform/DialogHost.h"
#include "platform/FileDialog.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using bh_test::WriteBytes;

// Builds an uncompressed TGA: an 18-byte header followed by pixels that are all 0x80. Byte 2 is
// the image type, 3 for grey and 2 for true colour, and 0x20 in byte 17 puts the first row at the
// top. Only the low bytes of width and height are written, so each side must stay below 256. A 16
// x 16 image with 24 bits gets 16 * 16 * 3 = 768 bytes of pixels.
std::string Tga(int width, int height, int bits)
{
    std::string b(18, '\0');
    b[2] = char(bits == 8 ? 3 : 2);
    b[12] = char(width), b[14] = char(height), b[16] = char(bits), b[17] = 0x20;
    b.append(size_t(width) * size_t(height) * size_t(bits / 8), char(0x80));
    return b;
}

class TerrainDlgTest : public bh_test::GlobalStateTest {
protected:
    // The two images differ only in their bit depth, so a different outcome can come from nothing
    // else.
    void SetUp() override
    {
        WriteBytes("Textures/grey.tga", Tga(16, 16, 8));
        WriteBytes("Textures/colour.tga", Tga(16, 16, 24));
    }
    bh_test::TempDir dir;
    ScriptedDialogHost host;
};

// A refused choice must leave the dialog as it was, still showing "no texture".
TEST_F(TerrainDlgTest, TheHeightMapMustBeGrey)
{
    TerrainDlg d;
    EXPECT_EQ(d.m_heightmap, "no texture");
    EXPECT_EQ(d.m_size_x, 8192);
    EXPECT_EQ(d.m_size_y, 2048);
    EXPECT_EQ(d.m_seg_x, 8);
    EXPECT_EQ(d.m_detail, 128);
    // A missing file is refused with the same message as a colour image.
    for (const char* bad : {"Textures\\colour.tga", "Textures\\missing.tga"}) {
        host.QueueDialogAnswer(IDOK, [bad](DialogModel& m) { static_cast<FileDialogModel&>(m).path = bad; });
        d.OnHeightmapbrowse();
        EXPECT_EQ(d.m_heightmap, "no texture") << bad;
        // Stops the test here if no message was shown, because back() on an empty list is
        // undefined.
        ASSERT_FALSE(host.asked.empty());
        EXPECT_EQ(host.asked.back().text, "Texture image must be grayscale");
        EXPECT_EQ(host.asked.back().caption, "Brackenhold 2000");
        host.asked.clear();
    }
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) {
        auto& f = static_cast<FileDialogModel&>(m);
        EXPECT_EQ(f.title, "Browse");
        EXPECT_EQ(f.filter, "Texture images(*.tga)|*.tga||");
        EXPECT_EQ(f.initial_folder, "Textures\\");
        f.path = "Textures\\grey.tga";
    });
    d.OnHeightmapbrowse();
    EXPECT_EQ(d.m_heightmap, "grey.tga");
    // Two forms are kept: the bare file name for display and the path with its folder, which is
    // the one handed to GenerateTerrain.
    EXPECT_EQ(d.heightmap, "Textures\\grey.tga");
}

TEST_F(TerrainDlgTest, GenerateNeedsAHeightMapFirst)
{
    TerrainDlg d;
    EXPECT_FALSE(d.OnOK());
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, "You must select a heightmap first");
    EXPECT_EQ(host.asked[0].type, uint32_t(MB_OK | MB_ICONWARNING));
}

// With detail 1 and one segment, a side of n units needs n + 1 vertices, and a segment holds at
// most 256 * 256 = 65,536 of them. So 255 is the largest square that fits. The sizes in x and z
// must be above 0, as must both segment counts and the detail, but a size_y of 0 is taken.
TEST_F(TerrainDlgTest, NumbersTheBuilderCannotUseAreRefusedBeforeAnythingIsBuilt)
{
    struct Case {
        int size_x, size_y, size_z, seg_x, seg_y, detail;
        bool taken;
    };
    const Case cases[] = {
        {8192, 2048, 8192, 8, 8, 128, true},      {64, 0, 64, 1, 1, 1, true},
        {0, 2048, 8192, 8, 8, 128, false},        {8192, 2048, -5, 8, 8, 128, false},
        {8192, -1, 8192, 8, 8, 128, false},       {8192, 2048, 8192, 0, 8, 128, false},
        {8192, 2048, 8192, 8, -3, 128, false},    {8192, 2048, 8192, 8, 8, 0, false},
        {8192, 2048, 8192, 200, 200, 128, false},  // 40,000 segments: more than a level holds
        {65536, 100, 65536, 1, 1, 1, false},       // one segment of 65,537 x 65,537 vertices
        {255, 100, 255, 1, 1, 1, true},            // 256 x 256 vertices: exactly what a segment holds
        {256, 100, 256, 1, 1, 1, false},           // 257 x 257 vertices
        {512, 100, 256, 1, 1, 1, false},           // 513 x 257 = 131,841 vertices
    };
    for (const Case& k : cases) {
        TerrainDlg d;
        // The height map is set first, so a refusal can come only from the numbers.
        ASSERT_TRUE(d.SetHeightmap("Textures\\grey.tga"));
        d.m_size_x = k.size_x, d.m_size_y = k.size_y, d.m_size_z = k.size_z;
        d.m_seg_x = k.seg_x, d.m_seg_y = k.seg_y, d.m_detail = k.detail;
        host.asked.clear();
        EXPECT_EQ(d.OnOK(), k.taken) << k.size_x << " " << k.seg_x << " " << k.detail;
        // A refusal shows exactly one message, even if more than one number could be at fault. Its
        // text is printed when the count is wrong.
        EXPECT_EQ(host.asked.size(), k.taken ? 0u : 1u) << (host.asked.empty() ? "" : host.asked[0].text);
        // What the dialog takes the scene builds.
        if (k.taken)
            EXPECT_TRUE(world->GenerateTerrain(d.heightmap.c_str(), float(k.size_x), float(k.size_y), float(k.size_z),
                                               k.seg_x, k.seg_y, k.detail));
    }
}

// Cancel leaves the scene empty. After Generate there is one terrain brush for each segment, so 2
// by 3 segments give 6.
TEST_F(TerrainDlgTest, TheGeneratorCommandBuildsTheTerrainOnlyAfterGenerate)
{
    host.QueueDialogAnswer(IDCANCEL);
    EXPECT_FALSE(RunTerrainGenerator());
    EXPECT_EQ(world->GetBrushCount(), 0);
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) {
        auto& d = static_cast<TerrainDlg&>(m);
        // A failed assertion leaves only this function and not the test; the brush count below
        // would then show the failure too.
        ASSERT_TRUE(d.SetHeightmap("Textures\\grey.tga"));
        d.m_size_x = d.m_size_z = 1024;
        d.m_seg_x = 2, d.m_seg_y = 3, d.m_detail = 64;
    });
    EXPECT_TRUE(RunTerrainGenerator());
    EXPECT_EQ(world->GetBrushCount(), 6);
    EXPECT_EQ(world->GetBrush(0)->type, uint32_t(BRUSH_TERRAIN));
}

TEST_F(TerrainDlgTest, TheModifierWindowWritesThroughAndRefusesOutOfRangeValues)
{
    CInterface& c = globals.Controller();
    // Set before the window is made, because its constructor already reads the controller's
    // settings.
    c.SetTerrainModifier({2, 100.0f, 3.0f, 10, 0});
    TerrainModifierDlg w;
    EXPECT_EQ(w.tm.type, 2);
    EXPECT_EQ(w.tm.radius, 100.0f);
    EXPECT_TRUE(w.OnChangeRadius("300"));
    EXPECT_EQ(c.GetTerrainModifier().radius, 300.0f);
    // The refused number shows a message and leaves the controller at 300, the last value taken.
    EXPECT_FALSE(w.OnChangeRadius("9000"));
    EXPECT_EQ(c.GetTerrainModifier().radius, 300.0f);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, "Please enter a number between 0 and 8192.");
    EXPECT_FALSE(w.OnChangeIntensity("257"));
    EXPECT_FALSE(w.OnChangeIntensity("-1"));
    // "nan" needs a check of its own kind: every comparison with it is false, so a plain test for
    // "below 0 or above 256" would let it through. The limit 256 itself is taken.
    EXPECT_FALSE(w.OnChangeIntensity("nan"));
    EXPECT_TRUE(w.OnChangeIntensity("256"));
    EXPECT_EQ(c.GetTerrainModifier().intensity, 256.0f);
    // The density is a whole number, and the fraction is cut: 12.7 becomes 12.
    EXPECT_TRUE(w.OnChangeDensity("12.7"));
    EXPECT_EQ(c.GetTerrainModifier().density, 12);
    EXPECT_FALSE(w.OnChangeDensity("1025"));
    w.OnSelchangeType(4);
    EXPECT_EQ(c.GetTerrainModifier().type, 4);
    // An index outside the list of types is ignored, so type 4 stays.
    w.OnSelchangeType(9);
    EXPECT_EQ(c.GetTerrainModifier().type, 4);
    w.OnCheckCollapse(true);
    EXPECT_EQ(c.GetTerrainModifier().collapse, 1);

    // The wheel changed the settings elsewhere: a refill shows them.
    c.SetTerrainModifier({1, 50.0f, 1.0f, 2, 0});
    // The window keeps its own copy of the settings, which does not follow the controller by
    // itself. SetCurrentParameters copies them again and raises the generation, by which a refill
    // can be noticed.
    const unsigned generation = w.generation;
    w.SetCurrentParameters();
    EXPECT_GT(w.generation, generation);
    EXPECT_EQ(w.tm.radius, 50.0f);
    EXPECT_EQ(w.tm.type, 1);
    EXPECT_STREQ(TerrainModifierDlg::TYPE_NAMES[w.tm.type], "NOISE");
}

}  // namespace
