// Bitmap-font text: the cell layouts of the three font images, the colour mark-up and drawing text as
// screen-space quads. The images are made by tools/fonts/make_fonts.sh; the cell widths below belong to them.

#include "renderer/gx_Aux.h"

#include "platform/CaseCompare.h"
#include "platform/sw/SwDevice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

using namespace bh::sw;

// Cell order of the images: a-z, A-Z, 1-9, 0, then the punctuation of ASCII 33, 64, 35, 36, 37, 94, 38, 42,
// 40, 41, 96, 126, 45, 95, 61, 43, 91, 123, 93, 125, 92, 124, 59, 58, 39, 34, 44, 60, 46, 62, 47, 63.
const char str8x12[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890"
    "!@#$%^&*()`~-_=+[{]}\\|;:'\",<.>/?";
// The closing space brings this string to 95 characters, one for each entry of the width table
// that LayOut reads in step with it. String and table must keep the same length.
const char str10[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890"
    "!@#$%^&*()`~-_=+[{]}\\|;:'\",<.>/? ";
const char str33[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890"
    "!@#$%^&*()`~-_=+[{]}\\|;:'\",<.>/? ";

namespace {

// The generated images are monospaced: fixed cell widths in pixels, a row of the image ending after
// FONTn_PER_ROW cells (keep in step with tools/fonts/make_fonts.sh).
constexpr float FONT10_CELL = 6.0f;
constexpr uint32_t FONT10_PER_ROW = 21;
constexpr float FONT33_CELL = 18.0f;
constexpr uint32_t FONT33_PER_ROW = 14;

// Builds a width table in which a negative entry marks the last cell of an image row. With 21
// cells per row, entries 20, 41, 62 and 83 are negative, and so is the final entry 94.
constexpr std::array<float, 95> MonospacedWidths(float cell, uint32_t per_row)
{
    std::array<float, 95> t{};
    for (uint32_t i = 0; i < 95; ++i) t[i] = (i % per_row == per_row - 1 || i == 94) ? -cell : cell;
    return t;
}

constexpr float CELL_ORIGIN = 0.00005f;
constexpr float FONT10_ROW = 0.078125f;    // 10 of 128 pixels
constexpr float FONT33_ROW = 0.12890625f;  // 33 of 256 pixels
constexpr float FONT8X12_CELL_U = 1.0f / 16.0f;
constexpr float FONT8X12_CELL_V = 0.09375f;  // 12 of 128 pixels
constexpr uint32_t TLVERTEX_FVF = VT_XYZRHW | VT_DIFFUSE | VT_SPECULAR | VT_TEX1;

// The field order must match TLVERTEX_FVF: position with rhw, diffuse, specular, then one pair of
// texture coordinates, 32 bytes in all.
struct TLVertex {
    float x, y, z, rhw;
    uint32_t color, specular;
    float u, v;
};

// Walks the characters in image order and records each one's corner and width in texture units,
// indexed by character code. In the 10-pixel font 'a' starts at u = 0.00005 and is 6/128 wide; 'u'
// is cell 20 and ends the row, so 'v' starts again at the left with v = 0.078175.
void LayOut(const char* chars, const float* widths, float scale, float row, float* u, float* v, float* width)
{
    float cu = CELL_ORIGIN, cv = CELL_ORIGIN;
    for (uint32_t i = 0; chars[i]; ++i) {
        const auto c = (unsigned char)chars[i];
        const float w = std::fabs(widths[i]) * scale;
        u[c] = cu;
        v[c] = cv;
        width[c] = w;
        // The sign is used just for the row break. The stored width is positive, which HasCell
        // relies on.
        if (widths[i] < 0.0f) {
            cu = CELL_ORIGIN;
            cv += row;
        } else {
            cu += w;
        }
    }
}

// Tells whether the current font has an image for the character: the 8x12 font marks gaps with
// 0xFF, the other two with a width of zero.
bool HasCell(unsigned char c)
{
    switch (gxvFontIndex) {
        case GXF_8x12:
            return offset8x12[c] != 0xFF;
        case GXF_10:
            return gxvFont10width[c] > 0.0f;
        case GXF_33:
            return gxvFont33width[c] > 0.0f;
        default:
            return false;
    }
}

void DrawLetter(float x, float y, unsigned char c, uint32_t color)
{
    uint32_t tex = GX_NO_TEXTURE;
    float u1, v1, u2, v2;
    gxiGetLetterTexture(c, tex, u1, v1, u2, v2);
    const float w = gxiGetLetterWidth(c), h = gxvTextHeight;
    const TLVertex quad[4] = {
        {x, y, 0.5f, 0.5f, color, 0, u1, v1},
        {x + w, y, 0.5f, 0.5f, color, 0, u2, v1},
        {x + w, y + h, 0.5f, 0.5f, color, 0, u2, v2},
        {x, y + h, 0.5f, 0.5f, color, 0, u1, v2},
    };
    gxTexture(tex, 0);
    gxiDrawRawFace(4, quad);
}

// Calls `each(c)` for every drawn character of the first `len` characters (NUL ends early), after mark-up
// has been taken out; `color(kind, rgb)` for every colour change.
template <typename Each, typename Color>
void Walk(const char* str, uint32_t len, Each each, Color color)
{
    uint32_t i = 0;
    // The count is tested before the character, so a string limited by len needs no NUL.
    while (i < len && str[i]) {
        const GXMarkupToken token = gxiParseMarkup(str + i, len - i);
        if (token.kind == GXMK_COLOR || token.kind == GXMK_RESET) {
            color(token.kind, token.rgb);
            i += token.length;
            continue;
        }
        each((unsigned char)str[i]);
        // A doubled brace passes its first '{' to `each` and skips both characters, so "{{" is
        // drawn and measured as one brace.
        i += token.kind == GXMK_BRACE ? token.length : 1;
    }
}

}  // namespace

const std::array<float, 95> fontw10 = MonospacedWidths(FONT10_CELL, FONT10_PER_ROW);
const std::array<float, 95> fontw33 = MonospacedWidths(FONT33_CELL, FONT33_PER_ROW);

uint32_t gxvFonts[GXF_COUNT] = {GX_NO_TEXTURE, GX_NO_TEXTURE, GX_NO_TEXTURE};
uint32_t gxvFontIndex = GXF_8x12;
const uint32_t gxvFontWidth[GXF_COUNT] = {8, 10, 33};
const uint32_t gxvFontHeight[GXF_COUNT] = {12, 10, 33};
float gxvTextWidth = 8.0f;
float gxvTextHeight = 12.0f;
float gxvTextSpacing = 0.0f;
uint32_t gxvTextColor = 0xFFFFFFFF;
// Cell number in the 8x12 image by character code; gxInitFonts sets 0xFF for characters without a
// cell.
unsigned char offset8x12[256] = {};
float gxvFont10u[256], gxvFont10v[256], gxvFont10width[256];
float gxvFont33u[256], gxvFont33v[256], gxvFont33width[256];

// Must run before text is measured or drawn: until then the width tables of the two larger fonts
// are all zero, and their letters have no cells.
void gxInitFonts()
{
    std::memset(offset8x12, 0xFF, sizeof offset8x12);
    // The string has 94 characters, so a real cell number cannot collide with the 0xFF marker.
    for (uint32_t i = 0; str8x12[i]; ++i) offset8x12[(unsigned char)str8x12[i]] = (unsigned char)i;
    // LayOut writes just the characters in its string; the rest must be zero for HasCell to see
    // them as missing.
    for (float* table : {gxvFont10u, gxvFont10v, gxvFont10width, gxvFont33u, gxvFont33v, gxvFont33width})
        std::fill(table, table + 256, 0.0f);
    LayOut(str10, fontw10.data(), 1.0f / 128.0f, FONT10_ROW, gxvFont10u, gxvFont10v, gxvFont10width);
    LayOut(str33, fontw33.data(), 1.0f / 256.0f, FONT33_ROW, gxvFont33u, gxvFont33v, gxvFont33width);
}

// Reuses a texture already registered under this path before creating one. On failure (-1 for a
// bad font number, -2 for no texture) the font's slot keeps its earlier handle.
int gxLoadFont(uint32_t font, const char* path)
{
    if (font >= GXF_COUNT) return -1;
    uint32_t handle = gxTExist(path, "");
    if (handle == GX_NO_TEXTURE) handle = gxTCreate(path, "", 0x80000000, GX_NO_TEXTURE);
    if (handle == GX_NO_TEXTURE) return -2;
    gxvFonts[font] = handle;
    return 0;
}

void gxTextColor(uint32_t c)
{
    gxvTextColor = c;
}

// Returns the previous font so that a caller can put it back. An index out of range changes
// nothing and so works as a query. Text size is left alone; gxTextParam sets that.
uint32_t gxTextFont(uint32_t fi)
{
    const uint32_t previous = gxvFontIndex;
    if (fi < GXF_COUNT) gxvFontIndex = fi;
    return previous;
}

void gxTextParam(float width, float height, float space)
{
    const uint32_t f = gxvFontIndex;
    if (height < 0.0f) height = float(gxvFontHeight[f]);
    // Height is settled first because a default width follows from it: for the 8x12 font a height
    // of 24 with a negative width gives 24 * 8 / 12 = 16.
    if (width < 0.0f) width = height * float(gxvFontWidth[f]) / float(gxvFontHeight[f]);
    gxvTextWidth = width;
    gxvTextHeight = height;
    gxvTextSpacing = space;
}

uint32_t gxiHexToNum(char c)
{
    if (c >= '0' && c <= '9') return uint32_t(c - '0');
    const char lower = bh::AsciiToLower(c);
    if (lower >= 'a' && lower <= 'f') return uint32_t(lower - 'a' + 10);
    return 0xFFFFFFFF;
}

// Recognises three forms at the start of s: "{}" resets the colour, "{{" stands for a literal
// brace, and "{RRGGBB}" sets a colour, so "{FF8000}" yields 0xFF8000 and length 8. Anything else
// is GXMK_NONE, and Walk then treats the brace as an ordinary character.
GXMarkupToken gxiParseMarkup(const char* s, uint32_t remaining)
{
    GXMarkupToken none{GXMK_NONE, 0, 0};
    if (!s || remaining < 2 || s[0] != '{') return none;
    if (s[1] == '}') return {GXMK_RESET, 2, 0};
    if (s[1] == '{') return {GXMK_BRACE, 2, 0};
    // Eight characters are needed; a string that ends (by its count or its NUL) sooner is drawn as it is.
    if (remaining < 8) return none;
    uint32_t rgb = 0;
    for (int k = 1; k <= 6; ++k) {
        const uint32_t digit = gxiHexToNum(s[k]);  // a NUL is no digit, so nothing past it is read
        if (digit == 0xFFFFFFFF) return none;
        rgb = rgb << 4 | digit;
    }
    if (s[7] != '}') return none;
    return {GXMK_COLOR, 8, rgb};
}

// Turns the stored texture width back into image pixels and scales it by the text width. A 6-pixel
// cell of the 10-pixel font at text width 10 advances 6 units. There, a character without a cell
// has width 0, while the 8x12 font gives every character the full width.
float gxiGetLetterWidth(unsigned char c)
{
    switch (gxvFontIndex) {
        case GXF_10:
            return gxvTextWidth * (gxvFont10width[c] * 128.0f) / 10.0f;
        case GXF_33:
            return gxvTextWidth * (gxvFont33width[c] * 256.0f) / 33.0f;
        default:
            return gxvTextWidth;
    }
}

int gxiGetLetterTexture(unsigned char c, uint32_t& tex, float& u1, float& v1, float& u2, float& v2)
{
    tex = gxvFontIndex < GXF_COUNT ? gxvFonts[gxvFontIndex] : GX_NO_TEXTURE;
    switch (gxvFontIndex) {
        case GXF_10:
            u1 = gxvFont10u[c];
            v1 = gxvFont10v[c];
            u2 = u1 + gxvFont10width[c];
            v2 = v1 + FONT10_ROW;
            break;
        case GXF_33:
            u1 = gxvFont33u[c];
            v1 = gxvFont33v[c];
            u2 = u1 + gxvFont33width[c];
            v2 = v1 + FONT33_ROW;
            break;
        default: {
            // A character without a cell falls back to cell 0, the letter 'a', so callers test
            // HasCell first as gxText does. Cell 17 lies in column 1, row 1, giving u1 = 0.0625
            // and v1 = 0.09375.
            const uint32_t cell = offset8x12[c] == 0xFF ? 0 : offset8x12[c];
            u1 = float(cell % 16) * FONT8X12_CELL_U;
            v1 = float(cell / 16) * FONT8X12_CELL_V;
            u2 = u1 + FONT8X12_CELL_U;
            v2 = v1 + FONT8X12_CELL_V;
            break;
        }
    }
    return -1;
}

void gxiDrawRawFace(uint32_t vc, const void* vt)
{
    if (gxvD3DDevice && vt && vc >= 3) gxvD3DDevice->DrawPrimitive(PT_TRI_FAN, TLVERTEX_FVF, vt, vc, 0);
}

void gxText(float x, float y, const char* str, uint32_t strc)
{
    if (!str) return;
    if (gxvPtr) gxEnd(0);  // the quads go straight to the device; an open batch is drawn first
    gxMFlush();
    const float start_x = x;
    uint32_t color = gxvTextColor;
    Walk(
        str, strc,
        [&](unsigned char c) {
            if (c == '\n') {
                y += gxvTextHeight;
                x = start_x;
                return;
            }
            // Spaces, control characters and characters without a cell draw nothing, but the line
            // below still advances the pen for them, keeping the layout in step with
            // gxiGetTextWidth.
            if (c > ' ' && HasCell(c)) DrawLetter(x, y, c, color);
            x += gxiGetLetterWidth(c) + gxvTextSpacing;
        },
        [&](GXMarkup kind, uint32_t rgb) {
            // Mark-up replaces the colour but keeps the alpha of gxvTextColor, so faded text stays
            // faded: 0x80FFFFFF with "{FF0000}" becomes 0x80FF0000.
            color = kind == GXMK_COLOR ? (gxvTextColor & 0xFF000000) | rgb : gxvTextColor;
        });
}

// Measures a single line; a newline would count as an ordinary character, which is why
// gxGetTextWidth splits the text first.
float gxiGetTextWidth(const char* str, uint32_t len)
{
    if (!str) return 0.0f;
    float width = 0.0f;
    uint32_t letters = 0;
    Walk(
        str, len,
        [&](unsigned char c) {
            width += gxiGetLetterWidth(c) + gxvTextSpacing;
            ++letters;
        },
        [](GXMarkup, uint32_t) {});
    // Spacing lies between letters, so the one added after the last is taken off: three letters of
    // width 8 with spacing 2 measure 30 - 2 = 28.
    return letters ? width - gxvTextSpacing : 0.0f;
}

float gxGetTextWidth(const char* str)
{
    if (!str) return 0.0f;
    float widest = 0.0f;
    for (const char* line = str;;) {
        const char* end = std::strchr(line, '\n');
        const uint32_t len = end ? uint32_t(end - line) : uint32_t(std::strlen(line));
        widest = std::max(widest, gxiGetTextWidth(line, len));
        if (!end) return widest;
        line = end + 1;
    }
}

// Counts newlines plus one, so a trailing newline adds an empty line, and a null string has the
// height of one line.
float gxGetTextHeight(const char* str)
{
    if (!str) return gxvTextHeight;
    return float(1 + std::count(str, str + std::strlen(str), '\n')) * gxvTextHeight;
}
