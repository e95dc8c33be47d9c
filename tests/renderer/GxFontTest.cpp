/*
 * Checks text output in two stages. The first tests need no open renderer: they call the mark-up
 * parser, the measuring functions and the cell tables directly after gxInitFonts. The later ones
 * load the font images, draw into the back buffer and count pixels by colour. Font, letter size,
 * spacing and colour are globals shared by measuring and drawing, so the fixtures put them back
 * after a test.
 */
#include "renderer/gx_Aux.h"

#include "GxTextureSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct TextState {
    uint32_t font = GXF_8x12;
    float width = 8, height = 12, spacing = 0;
};

// Opens no device; gxInitFonts fills the cell tables the tests read. TearDown restores the 8x12
// font, its size, zero spacing and white, since a test's changes would otherwise carry over to the
// next.
class GxFontTest : public ::testing::Test {
protected:
    void SetUp() override { gxInitFonts(); }
    void TearDown() override
    {
        gxTextFont(GXF_8x12);
        gxTextParam(8, 12, 0);
        gxTextColor(0xFFFFFFFF);
    }
};

}  // namespace

TEST_F(GxFontTest, ParsesColourMarkUpAndLeavesMalformedBracesAsText)
{
    struct Case {
        const char* name;
        const char* text;
        // Characters the parser may read, counted from the start of text. It can differ from the
        // string's length: 64 for "{FF00" shows that the NUL also ends the scan, and 7 for the
        // eight characters of "{FF0000}" hides the closing brace.
        uint32_t remaining;
        GXMarkup kind;
        // length is how many characters the token takes up; it is 0 for GXMK_NONE, where the brace
        // stays ordinary text.
        uint32_t length, rgb;
    };
    // clang-format off
    const Case CASES[] = {
        {"colour",                      "{FF8000}x", 9,  GXMK_COLOR, 8, 0xFF8000},
        {"lower-case digits",           "{a0b1c2}",  8,  GXMK_COLOR, 8, 0xA0B1C2},
        {"reset",                       "{}x",       3,  GXMK_RESET, 2, 0},
        {"doubled brace",               "{{x",       3,  GXMK_BRACE, 2, 0},
        {"not a brace",                 "x{}",       3,  GXMK_NONE,  0, 0},
        {"lone brace at the end",       "{",         1,  GXMK_NONE,  0, 0},
        {"cut short by the NUL",        "{FF00",     64, GXMK_NONE,  0, 0},
        {"cut short by the count",      "{FF0000}",  7,  GXMK_NONE,  0, 0},
        {"missing right brace",         "{FF0000x",  8,  GXMK_NONE,  0, 0},
        {"right brace one early",       "{FF000}x",  8,  GXMK_NONE,  0, 0},
        {"not hexadecimal",             "{FG0000}",  8,  GXMK_NONE,  0, 0},
        {"count of one before a brace", "{}",        1,  GXMK_NONE,  0, 0},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const GXMarkupToken t = gxiParseMarkup(c.text, c.remaining);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.length, c.length);
        EXPECT_EQ(t.rgb, c.rgb);
    }
}

TEST_F(GxFontTest, MeasuresTextWithoutItsMarkUp)
{
    // A spacing of 2 shows where gaps are counted: between letters, not after the last. Three
    // letters give 3 * 8 + 2 * 2 = 28, and the six plain characters of "ab{FF0" give 58.
    gxTextParam(8, 12, 2);
    struct Case {
        const char* name;
        const char* text;
        float width;
    };
    // clang-format off
    const Case CASES[] = {
        {"three letters",          "abc",              3 * 8 + 2 * 2},
        {"colour and reset",       "{FF0000}ab{}c",    3 * 8 + 2 * 2},
        {"doubled brace is one",   "a{{b",             3 * 8 + 2 * 2},
        {"malformed at the end",   "ab{FF0",           6 * 8 + 5 * 2},
        {"widest line",            "a\nabcd\nab",      4 * 8 + 3 * 2},
        {"empty",                  "",                 0},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(gxGetTextWidth(c.text), c.width);
    }
    // A trailing newline opens another line, so two newlines make three lines of 12. A null text
    // still measures one line.
    EXPECT_FLOAT_EQ(gxGetTextHeight("a\nb\n"), 36.0f);
    EXPECT_FLOAT_EQ(gxGetTextHeight(nullptr), 12.0f);
}

TEST_F(GxFontTest, LaysOutTheCellsOfTheFontImagesRowByRow)
{
    // 8x12: cell 26 ('A') is the eleventh cell of the second row.
    EXPECT_EQ(offset8x12['a'], 0);
    EXPECT_EQ(offset8x12['A'], 26);
    EXPECT_EQ(offset8x12['?'], 93);
    EXPECT_EQ(offset8x12[' '], 0xFF);
    uint32_t tex;
    float u1, v1, u2, v2;
    // No font image is loaded here, so the result is -1, yet the coordinates are still filled in.
    // Cell 26 is row 1, column 10 of 16, hence u1 = 10/16; v1 is one row down, 12/128.
    EXPECT_EQ(gxiGetLetterTexture('A', tex, u1, v1, u2, v2), -1);
    EXPECT_FLOAT_EQ(u1, 10.0f / 16.0f);
    EXPECT_FLOAT_EQ(v1, 0.09375f);
    EXPECT_FLOAT_EQ(u2 - u1, 1.0f / 16.0f);
    // Font 10: cells of 6 pixels, 21 to a row of a 128-pixel image; 'v' (cell 21) opens the second row.
    EXPECT_FLOAT_EQ(gxvFont10u['a'], 0.00005f);
    EXPECT_FLOAT_EQ(gxvFont10u['b'], 0.00005f + 6.0f / 128.0f);
    EXPECT_FLOAT_EQ(gxvFont10u['v'], 0.00005f);
    EXPECT_FLOAT_EQ(gxvFont10v['v'], 0.00005f + 0.078125f);
    EXPECT_FLOAT_EQ(gxvFont10width['u'], 6.0f / 128.0f);
    // fontw10 is negative at 20, the number of the first row's last cell, although the width of
    // that cell's letter, 'u', is a full 6/128 above.
    EXPECT_LT(fontw10[20], 0.0f);
    EXPECT_LT(fontw10[94], 0.0f);
    // Font 33: 14 cells of 18 pixels a row of a 256-pixel image; the space is the last cell.
    EXPECT_FLOAT_EQ(gxvFont33v['o'], 0.00005f + 0.12890625f);
    // Cell 94 is 6 * 14 + 10, so row 6, column 10; a row is 33/256 = 0.12890625 high.
    EXPECT_FLOAT_EQ(gxvFont33v[' '], 0.00005f + 6 * 0.12890625f);
    EXPECT_FLOAT_EQ(gxvFont33u[' '], 0.00005f + 10 * 18.0f / 256.0f);
}

TEST_F(GxFontTest, ScalesLetterWidthsByTheFontsPixelWidths)
{
    gxTextFont(GXF_10);
    // A negative height selects the font's own, and a negative width follows the height. Letters
    // then scale by pixel width over font height: 10 * 6 / 10 = 6 here, and 66 * 18 / 33 = 36
    // below.
    gxTextParam(-1, -1, 0);
    EXPECT_FLOAT_EQ(gxvTextHeight, 10.0f);
    EXPECT_FLOAT_EQ(gxvTextWidth, 10.0f);
    EXPECT_FLOAT_EQ(gxiGetLetterWidth('x'), 6.0f);
    gxTextFont(GXF_33);
    gxTextParam(-1, 66, 0);
    EXPECT_FLOAT_EQ(gxvTextWidth, 66.0f);
    EXPECT_FLOAT_EQ(gxiGetLetterWidth('x'), 36.0f);
    EXPECT_EQ(gxTextFont(GXF_8x12), uint32_t(GXF_33));
}

namespace {

class GxTextDrawTest : public gxtest::GxTextureFixture {
protected:
    void SetUp() override
    {
        GxTextureFixture::SetUp();
        gxBgColor(0);
        gxvTryRestore = 1;
        ASSERT_EQ(gxBeginFrame(), 0);
        // Font file names are relative, so they resolve only from the demo folder.
        std::filesystem::current_path(BH_SOURCE_DIR "/demo");
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        gxvD3DDevice->EndScene();
        // These handles are globals and would outlast this test's renderer, leaving the next test
        // with stale ones.
        for (uint32_t& f : gxvFonts) f = GX_NO_TEXTURE;
        gxTextColor(0xFFFFFFFF);
        GxTextureFixture::TearDown();
    }
    // Initialised when the fixture is constructed, before SetUp changes the folder.
    std::filesystem::path previous = std::filesystem::current_path();
};

enum Tint { RED, WHITE };

// Pixels of the tint (any brightness: glyph edges are blended) in the back buffer's rectangle x0..x1,
// y0..y1 (exclusive ends).
uint32_t Count(Tint tint, uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1)
{
    uint32_t n = 0;
    EXPECT_EQ(gxLockBuffer(BT_BACK), 0);
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            unsigned char r, g, b;
            gxGetBuffer(x, y, r, g, b);
            // The background is black, so r > 0 keeps it out of both counts.
            n += tint == RED ? (r > 0 && g == 0 && b == 0) : (r > 0 && r == g && g == b);
        }
    EXPECT_EQ(gxUnlockBuffer(), 0);
    return n;
}

}  // namespace

TEST_F(GxTextDrawTest, DrawsTheGeneratedFontInTheColoursOfItsMarkUp)
{
    for (uint32_t f = 0; f < GXF_COUNT; ++f) ASSERT_EQ(gxLoadFont(f, GX_FONT_FILES[f]), 0) << GX_FONT_FILES[f];
    // A refused font number gives -1, a file that cannot be loaded -2.
    EXPECT_EQ(gxLoadFont(3, GX_FONT_FILES[0]), -1);
    EXPECT_EQ(gxLoadFont(0, "data\\nofont.tga"), -2);
    const uint32_t loaded = gxtest::OccupiedSlots();
    ASSERT_EQ(gxLoadFont(0, GX_FONT_FILES[0]), 0);
    EXPECT_EQ(gxtest::OccupiedSlots(), loaded);  // bound again, not loaded again

    gxPresetMode(RM_TEXT);
    gxTextFont(GXF_8x12);
    gxTextParam(8, 12, 0);
    gxTextColor(0xFFFFFFFF);
    // Mark-up takes no room: these fourteen characters fill three cells of 8 pixels, at x = 0, 8
    // and 16.
    gxText(0, 0, "{FF0000}H{}H{{", 0xFFFFFFFF);
    // The first H in red, the second in the text colour, then one left brace; nothing red after the reset.
    EXPECT_GT(Count(RED, 0, 8, 0, 12), 8u);
    EXPECT_EQ(Count(WHITE, 0, 8, 0, 12), 0u);
    EXPECT_GT(Count(WHITE, 8, 16, 0, 12), 8u);
    EXPECT_EQ(Count(RED, 8, 24, 0, 12), 0u);
    EXPECT_GT(Count(WHITE, 16, 24, 0, 12), 2u);
    EXPECT_EQ(Count(WHITE, 24, 64, 0, 12), 0u);
    // A string that ends inside its mark-up draws what is there and reads nothing past its end.
    gxText(0, 20, "a{FF00", 0xFFFFFFFF);
    EXPECT_GT(Count(WHITE, 8, 16, 20, 32), 2u);  // the brace drawn as it is
}

TEST_F(GxTextDrawTest, FindsOrLoadsTheTestTextures)
{
    // The demo folder has no test textures: both stay unset.
    gxTestInit();
    EXPECT_EQ(gxvTestTex, GX_NO_TEXTURE);
    EXPECT_EQ(gxvTestATex, GX_NO_TEXTURE);
    // Being local, this folder is destroyed before TearDown returns to the previous one.
    bh_test::TempDir game;
    gxtest::WriteTga("data/test.tga", 2, 2, 24, gxtest::Uniform(2, 2, {1, 2, 3}));
    gxtest::WriteTga("data/atest.tga", 2, 2, 32, gxtest::Uniform(2, 2, {1, 2, 3, 4}));
    gxTestInit();
    ASSERT_NE(gxvTestTex, GX_NO_TEXTURE);
    ASSERT_NE(gxvTestATex, GX_NO_TEXTURE);
    EXPECT_EQ(gxvTTable[gxvTestTex]->level, 0x80000000u);
    EXPECT_EQ(gxvTTable[gxvTestATex]->type, GX_TT_COLOR_ALPHA);
    const uint32_t first = gxvTestTex;
    gxTestInit();
    EXPECT_EQ(gxvTestTex, first);  // found, not loaded again
}
