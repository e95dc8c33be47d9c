/*
 * Checks the decoding of DDS images, both through Image_DXTC itself and through TGAClass. Input is
 * either a fixture with ImageMagick's pixels or a file built in memory: the block helpers append
 * data, MakeDds puts the header before it, Load hands it to TGAClass, and PixelAt cuts out single
 * pixels. The two classes differ in ways that matter when reading the checks. TGAClass answers 0
 * for success and stores blue, green, red, while Image_DXTC answers 1 for success and decompresses
 * to red, green, blue, alpha.
 */
#include "foundation/Image_DXTC.h"

#include <gtest/gtest.h>

#include "foundation/ImageTestSupport.h"
#include "foundation/TGAClass.h"
#include "platform/ByteOrder.h"
#include "support/TempDir.h"

#include <cstring>
#include <string>
#include <vector>

using bh_test::TempDir;
using image_test::FixturePath;
using image_test::ReadBytes;
using image_test::ReadRgba;
using image_test::Rgba;
using image_test::WriteBytes;

namespace {

// The codes are written as little-endian numbers, so the lowest byte, 0x44 or "D", comes first in
// the file and the digit last.
constexpr uint32_t FOURCC_DXT1 = 0x31545844;  // "DXT1"
constexpr uint32_t FOURCC_DXT2 = 0x32545844;
constexpr uint32_t FOURCC_DXT3 = 0x33545844;
constexpr uint32_t FOURCC_DXT4 = 0x34545844;
constexpr uint32_t FOURCC_DXT5 = 0x35545844;
constexpr uint32_t FOURCC_ATI2 = 0x32495441;

// Either four_cc is set and the rest stays 0, or four_cc is 0 and the bit count and masks describe
// plain pixels. MakeDds chooses the header flags by that first field.
struct Format {
    uint32_t four_cc = 0;
    uint32_t bit_count = 0;
    uint32_t r = 0, g = 0, b = 0, a = 0;
};

// A DDS file laid out by hand: magic, the 124-byte header, then the data as given.
std::vector<uint8_t> MakeDds(uint32_t width, uint32_t height, const Format& f, const std::vector<uint8_t>& data,
                             uint32_t mip_count = 0)
{
    // The header is 7 + 11 + 13 = 31 numbers of 4 bytes, which gives the 124 stated in its first
    // field. With the magic the data starts at byte 128.
    bh::ByteWriter w;
    w.WriteBytes("DDS ", 4);
    // Height comes before width in this header. The flag 0x80000 marks the fifth field as a total
    // data size and 0x8 as a row pitch; the field holds the size of the data in both cases, which
    // equals the pitch only for a single row.
    const uint32_t head[] = {124,      0x1007u | (f.four_cc ? 0x80000u : 0x8u), height, width, uint32_t(data.size()), 0,
                             mip_count};
    for (uint32_t v : head) w.WriteU32(v);
    for (int i = 0; i < 11; i++) w.WriteU32(0);
    const uint32_t pf_flags = f.four_cc ? 0x4u : (0x40u | (f.a ? 0x1u : 0u));
    const uint32_t pf[] = {32, pf_flags, f.four_cc, f.bit_count, f.r, f.g, f.b, f.a, 0x1000, 0, 0, 0, 0};
    for (uint32_t v : pf) w.WriteU32(v);
    w.WriteBytes(data.data(), data.size());
    return w.Bytes();
}

// Writes the 8 bytes of a colour block: both end points low byte first, then one byte per row with
// 2 bits per texel.
void AppendColourBlock(std::vector<uint8_t>& out, uint16_t c0, uint16_t c1, const uint8_t rows[4])
{
    out.push_back(uint8_t(c0));
    out.push_back(uint8_t(c0 >> 8));
    out.push_back(uint8_t(c1));
    out.push_back(uint8_t(c1 >> 8));
    out.insert(out.end(), rows, rows + 4);
}

// Index 0 picks the first end point whichever colour mode applies, so the block is one colour for
// any value, even 0.
void AppendSolidBlock(std::vector<uint8_t>& out, uint16_t colour)
{
    const uint8_t index0[4] = {0, 0, 0, 0};
    AppendColourBlock(out, colour, 0, index0);
}

// The info points at pixels of the image, so both are kept together and live equally long. The
// code starts at -1, which no test accepts as a result.
struct Loaded {
    int code = -1;
    TGAInfoStruct info;
    TGAClass image;
};
void Load(const std::vector<uint8_t>& file, Loaded& out)
{
    out.code = out.image.LoadDDSFromMemory(file.data(), file.size());
    out.image.GetImageInfo(&out.info);
}

// Bytes of pixel i as stored: blue, green, red (, alpha).
std::vector<uint8_t> PixelAt(const TGAInfoStruct& info, size_t i)
{
    // The size is given in bits. At 24 bits a pixel takes 3 bytes, so pixel 2 covers bytes 6 to 8;
    // rows are taken to follow each other without padding.
    const size_t n = info.pixel_size / 8;
    return std::vector<uint8_t>(info.imgPtr + i * n, info.imgPtr + (i + 1) * n);
}

// 5-6-5 colours used below, with their widened values worked out by hand (plain shift):
// 0xFD03 = red 31, green 40, blue 3  -> 248, 160, 24
// 0x115E = red 2,  green 10, blue 30 -> 16, 40, 240
constexpr uint16_t WARM = 0xFD03;
// COOL is the smaller number of the two, so the order in which a test passes WARM and COOL selects
// the four-colour or the three-colour mode of DXT1.
constexpr uint16_t COOL = 0x115E;

}  // namespace

TEST(Image_DXTCTest, ImageMagickDdsFixturesLoadToTheirPixels)
{
    // Uncompressed pixels must match exactly. Block end points widen here by a plain shift where
    // ImageMagick repeats the high bits, so its colours are never below ours and at most 7 above in red
    // and blue (5 bits) and 3 above in green (6 bits); alphas match exactly.
    struct Case {
        const char* name;
        uint8_t pixel_size;
        int max_rb_gap;
        int max_g_gap;
    };
    const Case CASES[] = {
        {"rgb24", 24, 0, 0},    {"argb32", 32, 0, 0},   {"dxt1_8x8", 24, 7, 3},
        {"dxt1_6x6", 24, 7, 3}, {"dxt5_8x8", 32, 7, 3},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        TGAClass image;
        ASSERT_EQ(image.LoadImageA(FixturePath(std::string(c.name) + ".dds").c_str()), 0);
        TGAInfoStruct info;
        ASSERT_EQ(image.GetImageInfo(&info), 0);
        ASSERT_EQ(info.pixel_size, c.pixel_size);
        EXPECT_EQ(info.alpha_bits, c.pixel_size == 32 ? 8 : 0);
        EXPECT_EQ(info.image_type, 2);
        const std::vector<Rgba> expected = ReadRgba(c.name);
        ASSERT_EQ(size_t(info.width) * info.height, expected.size());
        for (size_t i = 0; i < expected.size(); i++) {
            SCOPED_TRACE("pixel " + std::to_string(i));
            const std::vector<uint8_t> p = PixelAt(info, i);
            // The bytes are promoted to int, so a channel decoded too bright shows as a negative
            // gap instead of wrapping. A full red of 31 gives 255 - 248 = 7 and a full green of 63
            // gives 255 - 252 = 3, the largest gaps allowed.
            const int gaps[3] = {expected[i].b - p[0], expected[i].g - p[1], expected[i].r - p[2]};
            for (int k = 0; k < 3; k++) {
                ASSERT_GE(gaps[k], 0) << "channel " << k;
                ASSERT_LE(gaps[k], k == 1 ? c.max_g_gap : c.max_rb_gap) << "channel " << k;
            }
            if (c.pixel_size == 32) {
                ASSERT_EQ(p[3], expected[i].a);
            }
        }
    }
}

TEST(Image_DXTCTest, Dxt1ColoursWidenByShiftAndMixRoundingDown)
{
    struct Case {
        const char* name;
        uint16_t c0, c1;
        uint8_t expected[4][3];  // blue, green, red of indices 0..3
    };
    // Index 2 of the first case is (2 c0 + c1) / 3: blue (48 + 240) / 3 = 96, green (320 + 40) / 3
    // = 120, red (496 + 16) / 3 = 170. Index 3 swaps the weights, so red is (248 + 32) / 3 = 93.
    const Case CASES[] = {
        // c0 > c1: four colours, thirds rounded down.
        {"four colours", WARM, COOL, {{24, 160, 248}, {240, 40, 16}, {96, 120, 170}, {168, 80, 93}}},
        // c0 < c1: the half-way colour, and index 3 is the transparent texel (red 0, green and blue 255).
        {"three colours", COOL, WARM, {{240, 40, 16}, {24, 160, 248}, {132, 100, 132}, {255, 255, 0}}},
        {"equal end points count as three",
         WARM,
         WARM,
         {{24, 160, 248}, {24, 160, 248}, {24, 160, 248}, {255, 255, 0}}},
        {"top values widen to 248 and 252",
         0xFFFF,
         0x0000,
         {{248, 252, 248}, {0, 0, 0}, {165, 168, 165}, {82, 84, 82}}},
    };
    // Row y lists indices 0,1,2,3 turned by y, leftmost texel in the lowest bits.
    const uint8_t rows[4] = {0xE4, 0x39, 0x4E, 0x93};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data;
        AppendColourBlock(data, c.c0, c.c1, rows);
        Loaded out;
        Load(MakeDds(4, 4, {FOURCC_DXT1}, data), out);
        ASSERT_EQ(out.code, 0);
        ASSERT_EQ(out.info.pixel_size, 24);
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < 4; x++) {
                // Matches the row bytes above: 0xE4 is 11 10 01 00 in bits and reads 0, 1, 2, 3
                // from the low end, while 0x39 is 00 11 10 01 and reads 1, 2, 3, 0.
                const int index = (x + y) % 4;
                const std::vector<uint8_t> want(c.expected[index], c.expected[index] + 3);
                EXPECT_EQ(PixelAt(out.info, size_t(y * 4 + x)), want) << "texel " << x << "," << y;
            }
        }
    }
}

TEST(Image_DXTCTest, Dxt3AlphaIsExplicitAndItsColoursAreAlwaysFour)
{
    // Each byte holds two texels, the low half first: 0x32 gives 2 to texel 2 and 3 to texel 3.
    // Widening multiplies by 17, so 15 becomes 255 and 8 becomes 136.
    std::vector<uint8_t> data = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};  // texel i has alpha i
    const uint8_t all_index3[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    AppendColourBlock(data, COOL, WARM, all_index3);  // c0 < c1 would mean transparent in DXT1
    Loaded out;
    Load(MakeDds(4, 4, {FOURCC_DXT3}, data), out);
    ASSERT_EQ(out.code, 0);
    ASSERT_EQ(out.info.pixel_size, 32);
    EXPECT_EQ(out.info.alpha_bits, 8);
    for (int i = 0; i < 16; i++) {
        // colour 3 = (c0 + 2 c1) / 3: red (16 + 496) / 3, green (40 + 320) / 3, blue (240 + 48) / 3
        const std::vector<uint8_t> want = {96, 120, 170, uint8_t(i * 17)};
        EXPECT_EQ(PixelAt(out.info, size_t(i)), want) << "texel " << i;
    }
}

TEST(Image_DXTCTest, Dxt5AlphaInterpolatesInBothModes)
{
    // Two blocks side by side; in each, texel i takes alpha index i % 8 (0xFAC688 packs 0..7 by threes).
    const uint8_t indices[6] = {0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA};
    std::vector<uint8_t> data;
    // The first block has alpha end points 200, 61 and the second 61, 200; their order alone
    // selects the mode. The 8 alpha bytes must come before the colour block.
    for (uint8_t ends : {0, 1}) {
        data.push_back(ends == 0 ? 200 : 61);
        data.push_back(ends == 0 ? 61 : 200);
        data.insert(data.end(), indices, indices + 6);
        AppendSolidBlock(data, WARM);
    }
    // alpha0 > alpha1: sevenths; else fifths, then 0 and 255. All rounded down.
    const uint8_t sevenths[8] = {200, 61, 180, 160, 140, 120, 100, 80};
    // Index 2 of the sevenths is (6 * 200 + 61) / 7 = 180, and index 2 of the fifths is (4 * 61 +
    // 200) / 5 = 88. Index 7 is a mixed value in the first mode but a fixed 255 in the second.
    const uint8_t fifths[8] = {61, 200, 88, 116, 144, 172, 0, 255};
    Loaded out;
    Load(MakeDds(8, 4, {FOURCC_DXT5}, data), out);
    ASSERT_EQ(out.code, 0);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 8; x++) {
            // The texel number counts inside one block of 4 x 4, whereas the pixel number below
            // counts along the full image row of 8.
            const int texel = y * 4 + x % 4;
            const uint8_t alpha = (x < 4 ? sevenths : fifths)[texel % 8];
            const std::vector<uint8_t> want = {24, 160, 248, alpha};
            EXPECT_EQ(PixelAt(out.info, size_t(y * 8 + x)), want) << "pixel " << x << "," << y;
        }
    }
}

TEST(Image_DXTCTest, EdgeBlocksOfSidesThatAreNoMultipleOfFourAreDecoded)
{
    // Each block one solid colour; blue, green, red as widened by hand.
    const uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    const uint8_t bgr[4][3] = {{0, 0, 248}, {0, 252, 0}, {248, 0, 0}, {248, 252, 248}};
    std::vector<uint8_t> data;
    for (uint16_t c : colours) AppendSolidBlock(data, c);
    Loaded six;
    Load(MakeDds(6, 6, {FOURCC_DXT1}, data), six);
    ASSERT_EQ(six.code, 0);
    for (int y = 0; y < 6; y++) {
        for (int x = 0; x < 6; x++) {
            // Blocks are stored row by row, two across for a width of 6. Pixel 5,4 lies in block 1
            // * 2 + 1 = 3; the texels of an edge block beyond column or row 5 have no place in the
            // image.
            const int block = (y / 4) * 2 + x / 4;
            EXPECT_EQ(PixelAt(six.info, size_t(y * 6 + x)), std::vector<uint8_t>(bgr[block], bgr[block] + 3))
                << "pixel " << x << "," << y;
        }
    }
    // Keeps only the red block. A 2 x 2 image still needs all 8 bytes of it, while the 6 x 6 image
    // further down needs 32 and is refused.
    data.resize(8);
    Loaded two;
    Load(MakeDds(2, 2, {FOURCC_DXT1}, data), two);
    ASSERT_EQ(two.code, 0);
    for (size_t i = 0; i < 4; i++) EXPECT_EQ(PixelAt(two.info, i), std::vector<uint8_t>(bgr[0], bgr[0] + 3));
    // The top level of a 6 x 6 image is four blocks; a file holding one is short.
    Loaded short_data;
    Load(MakeDds(6, 6, {FOURCC_DXT1}, data), short_data);
    EXPECT_EQ(short_data.code, 1);
}

TEST(Image_DXTCTest, UncompressedPixelsFollowTheirMasks)
{
    // 32 bits with red in the lowest byte, then 16-bit 5-6-5 (red 31, green 0, blue 16 -> 255, 0, 132).
    Loaded abgr;
    Load(MakeDds(1, 1, {0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u}, {0x11, 0x22, 0x33, 0x44}), abgr);
    ASSERT_EQ(abgr.code, 0);
    EXPECT_EQ(PixelAt(abgr.info, 0), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x44}));
    Loaded rgb565;
    // The bytes read as 0xF810. Plain pixels fill the whole range, so blue 16 of 31 becomes 132
    // and red 31 becomes 255, where the shift used for block end points would give 128 and 248.
    Load(MakeDds(1, 1, {0, 16, 0xF800, 0x07E0, 0x001F, 0}, {0x10, 0xF8}), rgb565);
    ASSERT_EQ(rgb565.code, 0);
    EXPECT_EQ(PixelAt(rgb565.info, 0), (std::vector<uint8_t>{132, 0, 255}));
}

TEST(Image_DXTCTest, Dxt2AndDxt4LoadAsZeroPixels)
{
    for (uint32_t four_cc : {FOURCC_DXT2, FOURCC_DXT4}) {
        SCOPED_TRACE(four_cc);
        Loaded out;
        // The block is all 0xFF, so zeros in the result show that its data was not decoded,
        // although the load reports success and 32-bit pixels.
        Load(MakeDds(4, 4, {four_cc}, std::vector<uint8_t>(16, 0xFF)), out);
        ASSERT_EQ(out.code, 0);
        ASSERT_EQ(out.info.pixel_size, 32);
        for (size_t i = 0; i < 16 * 4; i++) ASSERT_EQ(out.info.imgPtr[i], 0) << "byte " << i;
    }
}

TEST(Image_DXTCTest, DamagedOrUnknownDdsIsRefusedAsUnreadable)
{
    std::vector<uint8_t> one_block;
    AppendSolidBlock(one_block, WARM);
    const std::vector<uint8_t> good = MakeDds(4, 4, {FOURCC_DXT1}, one_block);
    std::vector<uint8_t> bad_magic = good;
    bad_magic[3] = '!';
    std::vector<uint8_t> cut_header = good;
    // One byte less than the magic and header together, 4 + 124 = 128.
    cut_header.resize(127);
    std::vector<uint8_t> short_data = good;
    short_data.pop_back();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool header_refused;  // also refused when only the header is read
    };
    // A side of 65536 is the first one the header check refuses. A side of 65535 passes it and
    // fails only for lack of data, and that holds for DXT2 as well, even though its pixels would
    // come out as zeros.
    const Case CASES[] = {
        {"empty", {}, true},
        {"magic cut short", {'D', 'D'}, true},
        {"wrong magic", bad_magic, true},
        {"header cut short", cut_header, true},
        {"unknown FourCC", MakeDds(4, 4, {FOURCC_ATI2}, one_block), true},
        {"width above 65535", MakeDds(65536, 4, {FOURCC_DXT1}, one_block), true},
        {"height above 65535", MakeDds(4, 0x80000000u, {FOURCC_DXT1}, one_block), true},
        {"uncompressed 12 bits per pixel", MakeDds(1, 1, {0, 12, 0xF00, 0xF0, 0xF, 0}, {1, 2}), true},
        {"data one byte short", short_data, false},
        {"65535 x 65535 in one block", MakeDds(65535, 65535, {FOURCC_DXT1}, one_block), false},
        {"65535 x 65535 DXT2 without data", MakeDds(65535, 65535, {FOURCC_DXT2}, {}), false},
        {"uncompressed row short", MakeDds(2, 1, {0, 24, 0xFF0000, 0xFF00, 0xFF, 0}, {1, 2, 3, 4, 5}), false},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Loaded out;
        // A good image is loaded first, so code 3 from GetImageInfo afterwards proves that the
        // refused load emptied the holder rather than leaving the old picture in it.
        ASSERT_EQ(out.image.LoadDDSFromMemory(good.data(), good.size()), 0);
        Load(c.bytes, out);
        EXPECT_EQ(out.code, 1);
        EXPECT_EQ(out.image.GetImageInfo(&out.info), 3) << "the holder is empty";
        TGAInfoStruct info;
        EXPECT_EQ(TGAClass::GetDDSInfoFromMemory(c.bytes.data(), c.bytes.size(), &info), c.header_refused ? 1 : 0);
    }
}

TEST(Image_DXTCTest, ARefusedLoadLeavesTheImageHeldAsItWas)
{
    // Each refused file fails at another step: the pixel format, a side, the data after the header.
    const std::string good = FixturePath("dxt1_8x8.dds");
    // Decodes the good file once, apart from the object under test, to get the bytes expected
    // after the refusals. AllocateDecompBytes has to come before Decompress, which writes into its
    // buffer.
    Image_DXTC reference;
    ASSERT_EQ(reference.LoadFromFile(good.c_str()), 1);
    reference.AllocateDecompBytes(1);
    reference.Decompress(1);
    const std::vector<uint8_t> decoded(reference.m_pDecompBytes, reference.m_pDecompBytes + 8 * 8 * 4);
    for (const char* refused : {"unknown_fourcc.dds", "width_65536.dds", "top_level_cut_short.dds"}) {
        SCOPED_TRACE(refused);
        Image_DXTC dds;
        ASSERT_EQ(dds.LoadFromFile(good.c_str()), 1);
        // The address is kept as well as the size, because a refused load must leave this very
        // buffer in place. This differs from TGAClass, whose holder is empty after a refusal.
        const unsigned char* data = dds.m_pCompBytes;
        EXPECT_EQ(dds.LoadFromFile(FixturePath(refused).c_str()), 0);
        TGAHeaderStruct header;
        // A marker value: the refused load must leave the caller's header alone too, just as it
        // must leave the pixel pointer null.
        header.width = 3;
        unsigned char* pixels = nullptr;
        EXPECT_EQ(dds.LoadFromFileAsTGA(FixturePath(refused).c_str(), &header, pixels, 0), 0);
        EXPECT_EQ(header.width, 3);
        EXPECT_EQ(dds.m_pCompBytes, data);
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(dds.m_CompFormat, PF_DXT1);
        EXPECT_STREQ(dds.m_strFormat, "DXT1");
        EXPECT_EQ(dds.m_nWidth, 8);
        EXPECT_EQ(dds.m_nHeight, 8);
        EXPECT_EQ(dds.m_DDSD.dwWidth, 8u);
        ASSERT_EQ(dds.m_nCompBytes, reference.m_nCompBytes);
        dds.AllocateDecompBytes(1);
        dds.Decompress(1);
        EXPECT_EQ(std::vector<uint8_t>(dds.m_pDecompBytes, dds.m_pDecompBytes + decoded.size()), decoded);
    }
}

TEST(Image_DXTCTest, UnknownFormatFileGivesCannotReadNotUnsupported)
{
    std::vector<uint8_t> one_block;
    AppendSolidBlock(one_block, WARM);
    TempDir dir;
    const std::string path = "bump.dds";
    WriteBytes(path, MakeDds(4, 4, {FOURCC_ATI2}, one_block));
    TGAClass image;
    EXPECT_EQ(image.LoadImageA(path.c_str()), 1);
    TGAInfoStruct info;
    EXPECT_EQ(TGAClass::GetImageInfo(path.c_str(), &info), 1);
}

TEST(Image_DXTCTest, LaterMipLevelsDecodeAtTheirHalvedSize)
{
    std::vector<uint8_t> data;
    for (int i = 0; i < 4; i++) AppendSolidBlock(data, 0xF800);  // 8 x 8: four red blocks
    AppendSolidBlock(data, 0x001F);                              // 4 x 4: one blue block
    const std::vector<uint8_t> file = MakeDds(8, 8, {FOURCC_DXT1}, data, 2);
    Image_DXTC dds;
    ASSERT_EQ(dds.LoadFromMemory(file.data(), file.size()), 1);
    EXPECT_EQ(dds.m_bMipTexture, 1);
    dds.AllocateDecompBytes(1);
    // Levels count from 1. Level 2 starts after the four 8-byte blocks of the top level, so blue
    // instead of red proves that the 32 bytes were skipped. Its 16 pixels go to the start of the
    // output buffer, and the rest stays zero.
    dds.DecompressDXT1(2);
    for (int i = 0; i < 16; i++) {
        const unsigned char* p = dds.m_pDecompBytes + i * 4;  // rows of 4 pixels: red, green, blue, alpha
        EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{0, 0, 248, 255})) << "pixel " << i;
    }
    for (int i = 16; i < 64; i++) ASSERT_EQ(bh::ReadU32LE(dds.m_pDecompBytes + i * 4), 0u) << "pixel " << i;
    // Allocating again clears the blue pixels of level 2, so the zeros checked below tell that
    // level 3 wrote nothing.
    dds.AllocateDecompBytes(1);
    dds.DecompressDXT1(3);  // level 3 (2 x 2) is not in the file: nothing is read or written
    for (int i = 0; i < 64; i++) ASSERT_EQ(bh::ReadU32LE(dds.m_pDecompBytes + i * 4), 0u) << "pixel " << i;
}

TEST(Image_DXTCTest, ImageWithoutRowsHasNoLevelToWrite)
{
    // 6 x 0: the top level holds no pixels, so no halved level may be wider than nothing.
    std::vector<uint8_t> data;
    for (int i = 0; i < 4; i++) AppendSolidBlock(data, WARM);
    const std::vector<uint8_t> file = MakeDds(6, 0, {FOURCC_DXT1}, data, 3);
    Image_DXTC dds;
    ASSERT_EQ(dds.LoadFromMemory(file.data(), file.size()), 1);
    dds.AllocateDecompBytes(1);
    // There is no output to compare: each of the three levels must simply return without touching
    // the buffer for zero pixels. Loading the same file through TGAClass then succeeds and keeps
    // the width of 6.
    for (int level = 1; level <= 3; level++) dds.Decompress(level);
    Loaded out;
    Load(file, out);
    ASSERT_EQ(out.code, 0);
    EXPECT_EQ(out.info.width, 6);
    EXPECT_EQ(out.info.height, 0);
}

TEST(Image_DXTCTest, PixelFormatNames)
{
    struct Case {
        Format format;
        PixFormat expected;
        const char* name;
    };
    // The digits in a name are the bits of alpha, red, green and blue, taken from the masks. A
    // 5-6-5 format without an alpha mask is thus named ARGB-0565 although its format value is
    // PF_RGB.
    const Case CASES[] = {
        {{FOURCC_DXT1}, PF_DXT1, "DXT1"},
        {{FOURCC_DXT3}, PF_DXT3, "DXT3"},
        {{FOURCC_DXT5}, PF_DXT5, "DXT5"},
        {{0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, PF_ARGB, "ARGB-8888"},
        {{0, 16, 0xF800, 0x07E0, 0x001F, 0}, PF_RGB, "ARGB-0565"},
        {{FOURCC_ATI2}, PF_UNKNOWN, "Format Unknown"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        DDS_PIXELFORMAT pf;
        pf.dwFourCC = c.format.four_cc;
        pf.dwRGBBitCount = c.format.bit_count;
        pf.dwRBitMask = c.format.r;
        pf.dwGBitMask = c.format.g;
        pf.dwBBitMask = c.format.b;
        pf.dwRGBAlphaBitMask = c.format.a;
        Image_DXTC dds;
        char name[256] = {};
        // Works without a loaded file: the call writes the name into the caller's buffer and also
        // sets m_CompFormat, so a new object per case keeps an earlier format from passing the
        // check.
        dds.DecodePixelFormat(name, &pf);
        EXPECT_EQ(dds.m_CompFormat, c.expected);
        EXPECT_STREQ(name, c.name);
    }
}
