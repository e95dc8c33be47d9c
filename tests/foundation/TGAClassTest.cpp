/*
 * Checks how TGAClass loads, reports, refuses, unloads and saves images, using fixture files,
 * bytes built by hand and library archives. A held image is read through GetImageInfo and its
 * imgPtr, then compared with pixels decoded by ImageMagick or with a second holder. The codes tell
 * outcomes apart: 0 success, 1 missing or damaged data, 3 nothing held or no pixels to save, 4 a
 * kind that is not loaded, 5 a target that cannot be written. The member GetImageInfo describes
 * the image held while the static one reads a named file, so the two can disagree after a failed
 * load.
 */
#include "foundation/TGAClass.h"

#include <gtest/gtest.h>

#include "foundation/FileObject.h"
#include "foundation/ImageTestSupport.h"
#include "foundation/support/ArchiveBuilder.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using bh_test::TempDir;
using image_test::FixturePath;
using image_test::ReadBytes;
using image_test::ReadRgba;
using image_test::Rgba;
using image_test::WriteBytes;

namespace {

// Compares a held image's bytes (blue, green, red, alpha; grey) with ImageMagick's decoding.
void ExpectPixelsMatch(const TGAClass& image, const std::vector<Rgba>& expected)
{
    // A failed assertion leaves this helper but not the calling test. The code, the pointer and
    // the pixel count are checked before the loop, which would otherwise read through a null
    // pointer or past the end of either side.
    TGAInfoStruct info;
    ASSERT_EQ(image.GetImageInfo(&info), 0);
    ASSERT_NE(info.imgPtr, nullptr);
    ASSERT_EQ(size_t(info.width) * info.height, expected.size());
    // pixel_size is in bits: 8, 24 and 32 give steps of 1, 3 and 4 bytes, so at 24 bits pixel 2
    // starts at byte 6.
    const int bytes_per_pixel = info.pixel_size / 8;
    for (size_t i = 0; i < expected.size(); i++) {
        const uint8_t* p = info.imgPtr + i * bytes_per_pixel;
        SCOPED_TRACE("pixel " + std::to_string(i));
        // A grey image holds one byte where the reference has three equal ones, so comparing red
        // is enough.
        if (bytes_per_pixel == 1) {
            ASSERT_EQ(p[0], expected[i].r);
            continue;
        }
        ASSERT_EQ(p[0], expected[i].b);
        ASSERT_EQ(p[1], expected[i].g);
        ASSERT_EQ(p[2], expected[i].r);
        // At 24 bits p[3] would already be the blue of the next pixel, or lie past the end for the
        // last one.
        if (bytes_per_pixel == 4) {
            ASSERT_EQ(p[3], expected[i].a);
        }
    }
}

// Sizes are compared before bytes, because memcmp takes its length from image and would run past a
// smaller reference. A 7 x 5 image of 24 bits compares 7 * 5 * 3 = 105 bytes at once, so a failure
// does not name the pixel as ExpectPixelsMatch does.
void ExpectSameImage(const TGAClass& image, const TGAClass& reference)
{
    TGAInfoStruct a, b;
    ASSERT_EQ(image.GetImageInfo(&a), 0);
    ASSERT_EQ(reference.GetImageInfo(&b), 0);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.pixel_size, b.pixel_size);
    ASSERT_TRUE(a.imgPtr && b.imgPtr);
    EXPECT_EQ(0, std::memcmp(a.imgPtr, b.imgPtr, size_t(a.width) * a.height * (a.pixel_size / 8)));
}

// A minimal uncompressed TGA written by hand: 2 x 2, 24 bits, bottom row first.
std::vector<uint8_t> TinyTga()
{
    // Byte 2 is the image type, bytes 12-13 and 14-15 are width and height with the low byte
    // first, byte 16 is the bits per pixel and byte 17 the descriptor. The damaged copies below
    // change these bytes by index. With 12 pixel bytes the file has 30 bytes and none to spare.
    std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
    const uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    bytes.insert(bytes.end(), std::begin(pixels), std::end(pixels));
    return bytes;
}

bool ImageMagickAvailable()
{
    return std::system("convert -version >/dev/null 2>&1") == 0;
}

}  // namespace

// Files stored bottom row first and top row first go through the same comparison, so it passes
// only if loading brings both to one row order.
TEST(TGAClassTest, ImageMagickTgaFixturesLoadToTheirPixels)
{
    struct Case {
        const char* name;
        uint8_t image_type;
        uint8_t pixel_size;
        uint8_t alpha_bits;
    };
    const Case CASES[] = {
        {"grey8_bottom", 3, 8, 0}, {"rgb24_bottom", 2, 24, 0},  {"rgb24_top", 2, 24, 0},
        {"rgb24_id7", 2, 24, 0},   {"rgba32_bottom", 2, 32, 8}, {"rgba32_top", 2, 32, 8},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        TGAClass image;
        ASSERT_EQ(image.LoadImageA(FixturePath(std::string(c.name) + ".tga").c_str()), 0);
        TGAInfoStruct info;
        ASSERT_EQ(image.GetImageInfo(&info), 0);
        EXPECT_EQ(info.image_type, c.image_type);
        EXPECT_EQ(info.pixel_size, c.pixel_size);
        EXPECT_EQ(info.alpha_bits, c.alpha_bits);
        EXPECT_EQ(info.width, 7);
        EXPECT_EQ(info.height, 5);
        EXPECT_TRUE(image.TGA_header.image_desc & TGA_DESC_TOP_FIRST) << "rows are top first in memory";
        ExpectPixelsMatch(image, ReadRgba(c.name));
    }
}

TEST(TGAClassTest, TopDownFileKeepsItsBytesAndBottomUpFileIsReversed)
{
    const std::vector<uint8_t> top_file = ReadBytes(FixturePath("rgb24_top.tga"));
    const std::vector<uint8_t> bottom_file = ReadBytes(FixturePath("rgb24_bottom.tga"));
    // Rows are 7 * 3 = 21 bytes with no padding. Neither fixture has an ID field, so their pixels
    // start right after the 18-byte header.
    const size_t row = 7 * 3;
    TGAClass top, bottom;
    ASSERT_EQ(top.LoadTGAFromMemory(top_file.data(), top_file.size()), 0);
    ASSERT_EQ(bottom.LoadTGAFromMemory(bottom_file.data(), bottom_file.size()), 0);
    EXPECT_EQ(0, std::memcmp(top.imgDataPtr, top_file.data() + 18, 5 * row));
    // Memory row y comes from file row 4 - y: row 0 from offset 18 + 4 * 21 = 102, row 4 from
    // offset 18. The bytes within a row keep their order.
    for (size_t y = 0; y < 5; y++) {
        SCOPED_TRACE("row " + std::to_string(y));
        EXPECT_EQ(0, std::memcmp(bottom.imgDataPtr + y * row, bottom_file.data() + 18 + (4 - y) * row, row));
    }
    // The descriptor has to change along with the rows; left at bottom first, it would describe
    // the reversed pixels wrongly.
    EXPECT_EQ(bottom.TGA_header.image_desc, 0x20);
}

TEST(TGAClassTest, RefusedKindsLeaveTheHolderEmpty)
{
    // Run-length encoded (type 10), colour-mapped (map type 1) and 16 bits per pixel, all by ImageMagick.
    for (const char* name : {"rle24.tga", "colormap8.tga", "rgb16.tga"}) {
        SCOPED_TRACE(name);
        TGAClass image;
        // A good image is loaded first so that the refusal has something to drop. Code 4 alone
        // would not show that the old pixels are gone; code 3 and the null pointer do.
        ASSERT_EQ(image.LoadImageA(FixturePath("rgb24_top.tga").c_str()), 0);
        EXPECT_EQ(image.LoadImageA(FixturePath(name).c_str()), 4);
        TGAInfoStruct info;
        EXPECT_EQ(image.GetImageInfo(&info), 3);
        EXPECT_EQ(image.imgDataPtr, nullptr);
    }
}

// Every case is loaded over a good image and has to drop it, so old pixels cannot pass for the
// contents of a file that could not be read.
TEST(TGAClassTest, DamagedTgaIsRefusedAsUnreadable)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> good = TinyTga();
    std::vector<uint8_t> cut_header = TinyTga();
    // One byte less than a header.
    cut_header.resize(17);
    std::vector<uint8_t> short_pixels = TinyTga();
    short_pixels.pop_back();
    std::vector<uint8_t> id_past_end = TinyTga();
    // The pixels would start at 18 + 200 = 218 in a file of 30 bytes.
    id_past_end[0] = 200;
    std::vector<uint8_t> id_eats_pixels = TinyTga();
    // The ID byte itself fits, but the pixels now start at 19 and 11 bytes remain where 2 * 2 * 3
    // = 12 are needed. This is noticed only if the ID length is counted in with the pixels.
    id_eats_pixels[0] = 1;
    std::vector<uint8_t> huge = TinyTga();
    // The header now asks for 65535 * 65535 * 3 = 12,884,508,675 bytes, a size that does not fit
    // in 32 bits.
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
    std::vector<uint8_t> wide = TinyTga();
    wide[13] = 0x10;  // 4098 pixels per row in a file of four pixels
    const Case CASES[] = {
        {"empty", {}},
        {"header cut short", cut_header},
        {"pixels one byte short", short_pixels},
        {"ID field past the end", id_past_end},
        {"ID field leaves too few pixel bytes", id_eats_pixels},
        {"65535 x 65535 in a tiny file", huge},
        {"width beyond the data", wide},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        TGAClass image;
        ASSERT_EQ(image.LoadTGAFromMemory(good.data(), good.size()), 0);
        // data() of an empty vector may be null, so the first case can also pass a null pointer
        // with size 0.
        EXPECT_EQ(image.LoadTGAFromMemory(c.bytes.data(), c.bytes.size()), 1);
        TGAInfoStruct info;
        EXPECT_EQ(image.GetImageInfo(&info), 3);
    }
}

TEST(TGAClassTest, DamagedFixtureFilesAreRefused)
{
    struct Case {
        const char* name;
        int load_code;
        int info_code;  // reading the header alone notices only a damaged header
    };
    // Where the header is sound and the fault lies behind it, loading gives 1 but the static
    // GetImageInfo still gives 0. In the last two rows the header itself is refused, so both give
    // 1.
    const Case CASES[] = {
        {"pixels_cut_short.tga", 1, 0},    {"id_field_past_end.tga", 1, 0}, {"size_65535_square.tga", 1, 0},
        {"top_level_cut_short.dds", 1, 0}, {"unknown_fourcc.dds", 1, 1},    {"width_65536.dds", 1, 1},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        TGAClass image;
        EXPECT_EQ(image.LoadImageA(FixturePath(c.name).c_str()), c.load_code);
        TGAInfoStruct info;
        EXPECT_EQ(image.GetImageInfo(&info), 3);
        EXPECT_EQ(TGAClass::GetImageInfo(FixturePath(c.name).c_str(), &info), c.info_code);
    }
}

TEST(TGAClassTest, ExtensionIsTheLastThreeLettersOfNamesLongerThanFour)
{
    TempDir dir;  // names of four characters must be given without a folder
    const std::vector<uint8_t> tga = TinyTga();
    const std::vector<uint8_t> dds = ReadBytes(FixturePath("dxt1_8x8.dds"));
    struct Case {
        const char* name;
        bool is_dds;
        int code;
    };
    // "abtga" needs no dot, while "xtga" has just four characters and so no extension. Letter case
    // does not matter. "gone.bak" gives 1 and not 4, which means a missing file is reported ahead
    // of an unknown extension.
    const Case CASES[] = {
        {"IMAGE.TGA", false, 0}, {"abtga", false, 0}, {"xtga", false, 4},     {"x.tga.bak", false, 4},
        {"pic.Dds", true, 0},    {"picdds", true, 0}, {"gone.tga", false, 1}, {"gone.bak", false, 1},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // Names starting with "gone" are not written, to get the missing-file code. The others
        // hold a valid image even where 4 is expected, so that code comes from the name and not
        // from the contents.
        if (std::strncmp(c.name, "gone", 4) != 0) WriteBytes(c.name, c.is_dds ? dds : tga);
        TGAClass image;
        EXPECT_EQ(image.LoadImageA(c.name), c.code);
        TGAInfoStruct info;
        EXPECT_EQ(TGAClass::GetImageInfo(c.name, &info), c.code);
    }
}

TEST(TGAClassTest, ImagesAreFoundOnDiskAndInLibrariesUnderSystemPaths)
{
    bh_test::GlobalState globals;
    TempDir dir;
    const std::vector<uint8_t> rgb = ReadBytes(FixturePath("rgb24_top.tga"));
    const std::vector<uint8_t> grey = ReadBytes(FixturePath("grey8_bottom.tga"));
    const std::vector<uint8_t> dxt5 = ReadBytes(FixturePath("dxt5_8x8.dds"));
    bh_test::WriteBytes("textures/walls/Brick.TGA", std::string(rgb.begin(), rgb.end()));
    bh_test::ArchiveBuilder()
        .AddPacked("Textures", "grey.tga", std::string(grey.begin(), grey.end()))
        .Add("Textures", "decal.dds", std::string(dxt5.begin(), dxt5.end()))
        .WriteTo("Data/base.fs");
    // Without this library the grey and decal cases would find nothing, since Brick.TGA is the one
    // image under textures on disk. The path has a backslash although the archive was written to
    // Data/base.fs.
    FileObject::AddFileLibrary("Data\\base.fs", 0);
    struct Case {
        const char* system_path;
        const char* fixture;
    };
    // The first path is met on disk and differs in case from the stored name; the other two come
    // from the archive, one entry packed and one added plain.
    const Case CASES[] = {
        {"Textures\\Walls\\brick.tga", "rgb24_top.tga"},
        {"textures\\GREY.tga", "grey8_bottom.tga"},
        {"Textures\\decal.dds", "dxt5_8x8.dds"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.system_path);
        TGAClass found, reference;
        ASSERT_EQ(found.LoadImageA(c.system_path), 0);
        ASSERT_EQ(reference.LoadImageA(FixturePath(c.fixture).c_str()), 0);
        ExpectSameImage(found, reference);
        TGAInfoStruct header;
        // The static header read has to search disk and libraries just as loading does.
        ASSERT_EQ(TGAClass::GetImageInfo(c.system_path, &header), 0);
        EXPECT_EQ(header.width, reference.TGA_header.width);
    }
    TGAClass image;
    // An image that came out of a library is saved as a loose file. Textures\Walls has to be
    // matched to the existing textures/walls, not created as a second folder beside it.
    ASSERT_EQ(image.LoadImageA("Textures\\grey.tga"), 0);
    ASSERT_EQ(image.SaveImage("Textures\\Walls\\grey_th.tga"), 0);
    EXPECT_TRUE(std::filesystem::exists("textures/walls/grey_th.tga")) << "saved into the folder of other case";
}

TEST(TGAClassTest, ReadsOnlyTheHeaderAndThePixelsItDescribes)
{
    // A 1 x 1 image at the start of a library file whose bytes after the image cannot be read: a loader that
    // reads the whole file (a 1 x 1 header before a gigabyte would make it allocate that gigabyte) fails here.
    FileObject::ResetFileLibrary();
    FileObject::AddFileLibrary(
        (std::string(BH_FIXTURE_DIR) + "/foundation/FileLibrary/tga_before_damaged_block.fs").c_str(), 0);
    {
        // Checks the fixture before relying on it: it reports 20000 bytes, yet reading them all
        // has to come up short. With an intact fixture a loader that reads everything would pass
        // unnoticed.
        FileObject whole("Textures\\tiny.tga", FO_Open);
        ASSERT_TRUE(whole.IsValid());
        std::vector<char> bytes(whole.GetFileSize());
        ASSERT_EQ(bytes.size(), 20000u);
        EXPECT_NE(whole.Read(bytes.data(), int(bytes.size())), int(bytes.size())) << "the fixture lost its damage";
    }
    TGAClass image;
    ASSERT_EQ(image.LoadImageA("Textures\\tiny.tga"), 0);
    TGAInfoStruct info;
    ASSERT_EQ(image.GetImageInfo(&info), 0);
    EXPECT_EQ(info.width, 1);
    EXPECT_EQ(info.height, 1);
    ASSERT_EQ(info.pixel_size, 24);
    // Held order is blue, green, red, and 1 * 1 * 3 bytes is all the image has.
    EXPECT_EQ(std::vector<uint8_t>(info.imgPtr, info.imgPtr + 3), (std::vector<uint8_t>{10, 20, 30}));
    FileObject::ResetFileLibrary();
}

// A missing file is noticed before the held image is given up. Damaged data also returns 1 but
// empties the holder, so a caller cannot tell from the code whether an image is still there and
// has to ask GetImageInfo.
TEST(TGAClassTest, MissingFileKeepsTheImageHeld)
{
    TGAClass image;
    ASSERT_EQ(image.LoadImageA(FixturePath("rgb24_top.tga").c_str()), 0);
    EXPECT_EQ(image.LoadImageA(FixturePath("no_such_image.tga").c_str()), 1);
    ExpectPixelsMatch(image, ReadRgba("rgb24_top"));
}

TEST(TGAClassTest, HeaderInfoComesFromTheFileAlone)
{
    struct Case {
        const char* name;
        uint8_t image_type;
        uint8_t pixel_size;
        uint8_t alpha_bits;
        uint16_t width;
        uint16_t height;
    };
    // DDS files are described in TGA terms: type 2, with 24 bits for this DXT1 file and 32 bits
    // with 8 of alpha for the other two. The 6 x 6 size is reported as it is, not rounded up to
    // the 8 x 8 that whole 4 x 4 blocks cover.
    const Case CASES[] = {
        {"rgba32_bottom.tga", 2, 32, 8, 7, 5},
        // Reported as it stands: only loading refuses it.
        {"rle24.tga", 10, 24, 0, 7, 5},
        {"grey8_bottom.tga", 3, 8, 0, 7, 5},
        {"dxt1_6x6.dds", 2, 24, 0, 6, 6},
        {"dxt5_8x8.dds", 2, 32, 8, 8, 8},
        {"argb32.dds", 2, 32, 8, 7, 5},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        TGAInfoStruct info;
        // Any non-null value will do, as it is never dereferenced. It lets the last check show
        // that the call clears imgPtr, since a header read has no pixels to offer.
        info.imgPtr = reinterpret_cast<unsigned char*>(&info);
        ASSERT_EQ(TGAClass::GetImageInfo(FixturePath(c.name).c_str(), &info), 0);
        EXPECT_EQ(info.image_type, c.image_type);
        EXPECT_EQ(info.pixel_size, c.pixel_size);
        EXPECT_EQ(info.alpha_bits, c.alpha_bits);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.imgPtr, nullptr);
    }
    // 17 bytes are one short of a header. On failure the caller's struct stays as it was, which
    // the marker 99 shows.
    const std::vector<uint8_t> cut = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24};
    TGAInfoStruct untouched;
    untouched.width = 99;
    EXPECT_EQ(TGAClass::GetTGAInfoFromMemory(cut.data(), cut.size(), &untouched), 1);
    EXPECT_EQ(untouched.width, 99);
}

TEST(TGAClassTest, UnloadedImageKeepsItsHeaderWithoutPixels)
{
    TGAClass image;
    ASSERT_EQ(image.LoadImageA(FixturePath("rgba32_top.tga").c_str()), 0);
    // Unloading leaves a state between full and empty: GetImageInfo still returns 0 but imgPtr is
    // null, so a return of 0 does not promise pixels.
    image.UnLoadImage();
    TGAInfoStruct info;
    ASSERT_EQ(image.GetImageInfo(&info), 0);
    EXPECT_EQ(info.imgPtr, nullptr);
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.pixel_size, 32);
    TempDir dir;
    EXPECT_EQ(image.SaveImage("nothing.tga"), 3) << "no pixels to write";
    EXPECT_FALSE(std::filesystem::exists("nothing.tga"));
}

TEST(TGAClassTest, CreatedImageSavesHeaderAndZeroPixels)
{
    TempDir dir;
    TGAHeaderStruct header;
    header.IDField_bytes = 9;  // never written: the file has no ID field
    header.imageType = 2;
    header.width = 64;
    header.height = 3;
    header.pixel_size = 24;
    header.image_desc = 0x20;
    TGAClass image;
    // The buffer size follows from the header: 64 * 3 * 3 = 576 bytes, all zero. Setting one byte
    // through imgDataPtr shows that SaveImage writes the live buffer.
    image.CreateNewImage(&header);
    image.imgDataPtr[0] = 0xAB;
    const std::string path = "thumb_th.tga";
    ASSERT_EQ(image.SaveImage(path.c_str()), 0);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // 18 + 576 = 594 bytes: no ID field before the pixels and no footer after them.
    ASSERT_EQ(bytes.size(), 18u + 64 * 3 * 3);
    // Byte 0 is 0 although the header given said 9, the width 64 is stored as 64, 0, and fields
    // the test did not set come out as 0.
    const std::vector<uint8_t> expected_header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 3, 0, 24, 0x20};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 18), expected_header);
    EXPECT_EQ(bytes[18], 0xAB);
    for (size_t i = 19; i < bytes.size(); i++) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(TGAClassTest, SaveToAFolderThatDoesNotExistFails)
{
    TGAClass image;
    ASSERT_EQ(image.LoadImageA(FixturePath("grey8_bottom.tga").c_str()), 0);
    TempDir dir;
    // Saving does not create missing folders. The image has pixels, so the code is 5 for the path
    // and not 3.
    EXPECT_EQ(image.SaveImage("no\\such\\folder\\x.tga"), 5);
}

TEST(TGAClassTest, SavedImageReloadsToTheSamePixels)
{
    TempDir dir;
    // The set includes files whose stored form differs from what SaveImage writes, such as
    // bottom-up rows and a DDS. That is why the held images are compared and not the file bytes.
    for (const char* name : {"grey8_bottom", "rgb24_bottom", "rgba32_bottom", "rgb24_id7", "dxt5_8x8"}) {
        SCOPED_TRACE(name);
        const bool is_dds = std::strncmp(name, "dxt", 3) == 0;
        TGAClass image;
        ASSERT_EQ(image.LoadImageA(FixturePath(std::string(name) + (is_dds ? ".dds" : ".tga")).c_str()), 0);
        const std::string path = std::string(name) + "_saved.tga";
        ASSERT_EQ(image.SaveImage(path.c_str()), 0);
        const std::vector<uint8_t> bytes = ReadBytes(path);
        ASSERT_GE(bytes.size(), 18u);
        EXPECT_EQ(bytes[0], 0) << "no ID field";
        EXPECT_TRUE(bytes[17] & 0x20) << "rows go out top row first";
        TGAClass again;
        ASSERT_EQ(again.LoadImageA(path.c_str()), 0);
        // A mistake made alike in saving and loading would cancel out here; the next test has an
        // outside decoder read the saved file.
        ExpectSameImage(again, image);
    }
}

TEST(TGAClassTest, ImageMagickReadsSavedImagesBackToTheSamePixels)
{
    if (!ImageMagickAvailable()) GTEST_SKIP() << "ImageMagick (convert) is not installed";
    TempDir dir;
    for (const char* name : {"grey8_bottom", "rgb24_top", "rgba32_bottom"}) {
        SCOPED_TRACE(name);
        TGAClass image;
        ASSERT_EQ(image.LoadImageA(FixturePath(std::string(name) + ".tga").c_str()), 0);
        const std::string saved = std::string(name) + ".tga";
        const std::string decoded = std::string(name) + ".rgba";
        ASSERT_EQ(image.SaveImage(saved.c_str()), 0);
        // -auto-orient applies the row order recorded in the file, so the output starts with the
        // top row. -depth 8 with rgba: gives four raw bytes per pixel and no header, here 7 * 5 *
        // 4 = 140 bytes.
        const std::string command = "convert '" + saved + "' -auto-orient -depth 8 'rgba:" + decoded + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(ReadBytes(decoded), ReadBytes(FixturePath(std::string(name) + ".rgba")));
    }
}
