/*
 * Builds the texture page's 64x64 thumbnails from real files and compares them pixel by pixel. A
 * test writes textures and material scripts, calls ParseTextures to fill the classes, has the
 * image list made and then reads its cells. Thumbnails are also saved under Brackenhold/Cache,
 * where a later build takes them or draws them again depending on file times. The frame belongs to
 * the cell in memory and not to the saved file.
 */
#include "windows/TextureDlg.h"

#include "MaterialTestSetup.h"
#include "foundation/TGAClass.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using bh_test::ReadBytes;
using bh_test::WriteBytes;
using material_test::MaterialTest;
using material_test::Tga;

const std::string FIXTURES = std::string(BH_FIXTURE_DIR) + "/windows/TextureDlg/";

// The pixels of a TGA file as 0x00RRGGBB, rows top first.
std::vector<uint32_t> Pixels(const std::string& linux_path, int& width, int& height)
{
    TGAClass image;
    EXPECT_EQ(image.LoadImageA(linux_path.c_str()), TGA_OK) << linux_path;
    TGAInfoStruct info;
    image.GetImageInfo(&info);
    width = info.width;
    height = info.height;
    std::vector<uint32_t> out;
    // Needs 3 or 4 bytes a pixel, since p[2] is read below. TGA stores blue first, so p[2] is red;
    // a fourth byte, the alpha, is skipped.
    const int bytes = info.pixel_size / 8;
    for (int i = 0; info.imgPtr && i < width * height; i++) {
        const unsigned char* p = info.imgPtr + size_t(i) * size_t(bytes);
        out.push_back((uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]);
    }
    return out;
}

// Returns the largest difference in one colour channel, not the sum: 0x404040 against 0x3F4042
// gives 2.
int ChannelStep(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

class ThumbnailTest : public MaterialTest {
protected:
    // One class "k" whose material "m" names the texture tex\<name>.
    void Material(const char* name, const char* texture)
    {
        // The folder supplies the class name and the file the material name, so repeated calls add
        // materials to the same class k.
        WriteBytes(std::string("Scripts/Materials/k/") + name + ".mtl",
                   std::string("#Basic Material Properties\n{\nDIFFUSE_MAP = ") + texture + ";\n}\n");
    }
    // The image list must exist before this is called. The reference points into the list and ends
    // with it when the list is reset.
    const ThumbnailCell& Cell(int m) { return (*page.classes[0].texture_imagelist)[size_t(m)]; }

    // Expects the cell's inner pixels at (left, top) to match the reference within one step and the rest of
    // the cell to be dark grey.
    void ExpectImageAt(const ThumbnailCell& cell, const std::string& reference, int left, int top)
    {
        int w = 0, h = 0;
        const std::vector<uint32_t> ref = Pixels(reference, w, h);
        int worst = 0, outside = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) {
                const uint32_t got = cell.pixels[size_t(y) * 64 + size_t(x)];
                // The outermost pixels belong to the frame, so they must be grey even where the
                // image reaches the cell's edge.
                const bool border = x == 0 || y == 0 || x == 63 || y == 63;
                if (!border && x >= left && x < left + w && y >= top && y < top + h)
                    worst = std::max(worst, ChannelStep(got, ref[size_t(y - top) * size_t(w) + size_t(x - left)]));
                else if (got != 0x404040)
                    outside++;
            }
        EXPECT_LE(worst, 1);
        EXPECT_EQ(outside, 0);
    }
};

TEST_F(ThumbnailTest, WideTextureIsScaledAndCentredLikeImageMagick)
{
    std::filesystem::create_directories("Textures/tex");
    std::filesystem::copy_file(FIXTURES + "wide.tga", "Textures/tex/wide.tga");
    Material("m", "tex\\wide");
    page.ParseTextures();
    page.CreateImageList(0);
    ASSERT_TRUE(page.classes[0].texture_imagelist);
    EXPECT_EQ(page.classes[0].materials[0].texture_size.cx, 128);
    EXPECT_EQ(page.classes[0].materials[0].texture_size.cy, 64);
    // 128x64 is halved to 64x32 to fit the cell, which leaves (64 - 32) / 2 = 16 rows above it.
    // The recorded texture_size stays that of the source.
    ExpectImageAt(Cell(0), FIXTURES + "wide_scaled_64x32.tga", 0, 16);

    // The saved thumbnail is the cell without its frame, with the texture's time.
    int w = 0, h = 0;
    const std::vector<uint32_t> saved = Pixels("Brackenhold/Cache/tex/wide.tga", w, h);
    EXPECT_EQ(w, 64);
    // Row 16 column 1 and row 40 column 62 lie in the image just inside the frame, where cell and
    // file must agree.
    for (size_t k : {64 * 16 + 1, 64 * 40 + 62}) EXPECT_EQ(saved[k], Cell(0).pixels[k]);
    // The length is passed because the literal begins with a zero byte; without it the string
    // would be empty.
    EXPECT_EQ(ReadBytes("Brackenhold/Cache/tex/wide.tga").substr(0, 18),
              std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x40\0\x40\0\x18\x20", 18));
    // File times keep 100 ns units.
    const auto gap = std::filesystem::last_write_time("Brackenhold/Cache/tex/wide.tga") -
                     std::filesystem::last_write_time("Textures/tex/wide.tga");
    EXPECT_LT(std::abs(std::chrono::duration_cast<std::chrono::nanoseconds>(gap).count()), 100);
}

TEST_F(ThumbnailTest, SmallAlphaTextureIsBlendedOverGreyUnscaled)
{
    std::filesystem::create_directories("Textures/tex");
    std::filesystem::copy_file(FIXTURES + "alpha.tga", "Textures/tex/alpha.tga");
    Material("m", "tex\\alpha");
    page.ParseTextures();
    EXPECT_TRUE(page.IsTransparent("k", "m"));
    page.CreateImageList(0);
    ExpectImageAt(Cell(0), FIXTURES + "alpha_over_grey.tga", 16, 16);
}

TEST_F(ThumbnailTest, ThumbnailWithinTwoSecondsOfTheTextureIsTakenAsItIs)
{
    // The texture is 0x10 throughout and the cached files below are 0xEE, so one pixel tells which
    // of them a cell came from.
    WriteBytes("Textures/tex/t.tga", Tga(8, 8, 24, std::vector<uint8_t>(8 * 8 * 3, 0x10)));
    Material("m", "tex\\t");
    page.ParseTextures();
    const auto texture_time = std::filesystem::last_write_time("Textures/tex/t.tga");
    struct Case {
        const char* name;
        std::chrono::milliseconds offset;
        bool is_current;
    };
    // The results fit a gap counted in whole seconds: 2.9 counts as 2 and is still current on
    // either side, while 3.0 is too far.
    const Case cases[] = {{"2.9 s after", std::chrono::milliseconds(2900), true},
                          {"2.9 s before", std::chrono::milliseconds(-2900), true},
                          {"3 s after", std::chrono::milliseconds(3000), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("Brackenhold/Cache/tex/t.tga", Tga(64, 64, 24, std::vector<uint8_t>(64 * 64 * 3, 0xEE)));
        // Must follow the write, which sets the file's time to now.
        std::filesystem::last_write_time("Brackenhold/Cache/tex/t.tga", texture_time + c.offset);
        // Without the reset, the cells of the case before could still be there.
        page.classes[0].texture_imagelist.reset();
        page.CreateImageList(0);
        const ThumbnailCell& cell = Cell(0);
        if (c.is_current) {
            EXPECT_EQ(cell.pixels[0], 0xEEEEEEu) << "no frame";
            EXPECT_EQ(cell.pixels[64 * 30 + 30], 0xEEEEEEu);
        } else {
            EXPECT_EQ(cell.pixels[0], 0x404040u);
            // The 8x8 texture is centred from pixel 28 to 35, so row 30, column 30 falls inside
            // it.
            EXPECT_EQ(cell.pixels[64 * 30 + 30], 0x101010u) << "drawn again from the texture";
        }
    }
}

TEST_F(ThumbnailTest, FramesFollowTheUsedListAndNamesStayInTheCache)
{
    WriteBytes("Textures/tex/t.tga", Tga(8, 8, 8));  // 8-bit grey: one byte a pixel
    WriteBytes("Textures/tex/u.tga", Tga(8, 8, 24));
    Material("a", "tex\\t");
    Material("b", "tex\\u");
    Material("c", "..\\..\\escape");  // a name that leaves the cache: nothing is written
    Material("d", "tex\\t");          // shares a's thumbnail file
    page.ParseTextures();
    // No CreateImageList call is needed here: after this one b counts as used and the class has
    // its list.
    page.GetNewMaterial("k", "b");
    ASSERT_TRUE(page.classes[0].texture_imagelist);
    EXPECT_EQ(Cell(1).pixels[0], 0xFF0000u) << "used: red frame";
    EXPECT_EQ(Cell(0).pixels[0], 0x404040u);
    EXPECT_EQ(Cell(0).pixels[64 * 30 + 30], 0x808080u) << "grey 0x80 drawn by its pixel size";
    EXPECT_EQ(bh_test::FolderNames("Brackenhold/Cache"), (std::vector<std::string>{"Materials.cache", "tex"}));
    // Four materials leave two files: a and d share t.tga, and c gets none.
    EXPECT_EQ(bh_test::FolderNames("Brackenhold/Cache/tex"), (std::vector<std::string>{"t.tga", "u.tga"}));
    // Two steps up from Brackenhold/Cache is the working folder, so a stray file would land here;
    // the next check looks one folder higher.
    EXPECT_FALSE(std::filesystem::exists("escape.tga"));
    EXPECT_FALSE(std::filesystem::exists("../escape.tga"));
    // The red frame goes without another CreateImageList call, so the flush itself must bring the
    // cells up to date.
    page.FlushMaterial(0);
    EXPECT_EQ(Cell(1).pixels[0], 0x404040u) << "the library frame again";
}

}  // namespace
