#pragma once
// The renderer's smaller facilities beside the batching: vertex buffers and rings of them, bitmap-font text
// with its colour mark-up, screen rectangles and the axis cross, the lighting function, sphere tests, state
// blocks and user clip planes, the fog table, camera-facing particles and the two test textures. The
// render-mode presets, the sine and square-root tables and drawing a vertex buffer are declared in gx.h.
//
// Creation functions return -1 when their table is full and -2 when the device refuses; draw functions
// ignore invalid handles. Everything runs on the one user-interface thread.

#include "renderer/gx.h"

#include <array>
#include <cstdint>
#include <cstring>

// =========================================================================================================
// Vertex buffers and rings
// =========================================================================================================

struct GXDRVB {
    uint32_t* vbs;     // vertex-buffer handles
    uint32_t vbc;      // their count
    uint32_t current;  // index into vbs
};

constexpr uint32_t GX_DRVB_COUNT = 256;
extern GXDRVB* gxvDRVBTable[GX_DRVB_COUNT];

// A buffer of vertex_count vertices (1..65535) of format fvf with an index array of max_ic entries (none
// for 0): the handle, -1 (table full) or -2 (the device refused or the count does not fit).
int gxVBCreate(uint32_t fvf, uint32_t vertex_count, uint32_t primitive_type, uint32_t max_ic);
void gxVBDestroy(uint32_t h);
// The buffer's memory for writing (flags 0: wait), or null.
void* gxVBLock(uint32_t h, uint32_t flags);
void gxVBUnlock(uint32_t h);
void gxVBResetIndex(uint32_t h);
// Opens a batch writing into the buffer from start_vertex (GX_VB) / from vertex 0 with indices into its
// index array (GX_VB_INDEXED). No batch is open (gxvPtr null) when the buffer cannot be locked.
void gxBeginVB(uint32_t h, uint32_t start_vertex);
void gxBeginIndexedVB(uint32_t h);
// A triangle list of indc indices `inds` over vertices start .. start + len - 1; nothing for no indices.
void gxVBDrawIndexed(uint32_t h, uint32_t start, uint32_t len, const uint16_t* inds, uint32_t indc);

// A ring of n buffers made by gxVBCreate: the ring handle or -1.
int gxDRVBCreate(uint32_t n, uint32_t fvf, uint32_t vertex_count, uint32_t primitive_type, uint32_t max_ic);
int gxDRVBDestroy(uint32_t i);   // 0 or -1
GXDRVB* gxiGetDRVB(uint32_t i);  // null for an invalid handle
void gxDRVBCycle(uint32_t i);
// Opens a ring batch for vert_space vertices, appending to the current buffer when they fit behind its
// first free vertex and moving on to the next buffer otherwise; vertex_index_start receives the first
// vertex's index in its buffer. No batch is open when the ring or the lock fails.
void gxDRVBBeginIndexed(uint32_t i, uint32_t vert_space, uint32_t& vertex_index_start);

// =========================================================================================================
// Text
// =========================================================================================================

enum GXFont : uint32_t {
    GXF_8x12 = 0,
    GXF_10 = 1,
    GXF_33 = 2,
    GXF_COUNT = 3,
};

// The font images in the game folder (made by tools/fonts/make_fonts.sh); gxLoadFont binds them.
constexpr const char* GX_FONT_FILES[GXF_COUNT] = {"data\\font8x12.tga", "data\\font10.tga", "data\\font33.tga"};

extern uint32_t gxvFonts[GXF_COUNT];  // texture handle of each font
extern uint32_t gxvFontIndex;
extern const uint32_t gxvFontWidth[GXF_COUNT];   // 8, 10, 33 pixels
extern const uint32_t gxvFontHeight[GXF_COUNT];  // 12, 10, 33 pixels
extern float gxvTextWidth, gxvTextHeight, gxvTextSpacing;
extern uint32_t gxvTextColor;  // ARGB

// Cell order of the font images: a-z, A-Z, 1-9, 0, then 32 punctuation characters; fonts 10 and 33 add a
// space. fontw10 / fontw33: each character's width in texture pixels, negative for the last of a row.
extern const char str8x12[];
extern const char str10[];
extern const char str33[];
extern const std::array<float, 95> fontw10;
extern const std::array<float, 95> fontw33;
extern unsigned char offset8x12[256];  // cell of each character in the 8x12 font; 0xFF: none
extern float gxvFont10u[256], gxvFont10v[256], gxvFont10width[256];
extern float gxvFont33u[256], gxvFont33v[256], gxvFont33width[256];

void gxInitFonts();
// Binds the texture file `path` to `font`: 0, -1 (font 3 or more) or -2 (no texture).
int gxLoadFont(uint32_t font, const char* path);
void gxTextColor(uint32_t c);
uint32_t gxTextFont(uint32_t fi);  // the previous font
// A negative height takes the font's pixel height, a negative width height x font width / font height.
void gxTextParam(float width, float height, float space);
// Draws strc characters of str (0xFFFFFFFF: up to the NUL, which always ends it) at screen (x, y).
void gxText(float x, float y, const char* str, uint32_t strc);
float gxiGetLetterWidth(unsigned char c);
float gxiGetTextWidth(const char* str, uint32_t len);
float gxGetTextWidth(const char* str);   // the widest line
float gxGetTextHeight(const char* str);  // (1 + newlines) x text height
// The font texture and the cell of character c. Always -1.
int gxiGetLetterTexture(unsigned char c, uint32_t& tex, float& u1, float& v1, float& u2, float& v2);
void gxiDrawRawFace(uint32_t vc, const void* vt);
uint32_t gxiHexToNum(char c);  // 0..15 for a hexadecimal digit of either case; 0xFFFFFFFF otherwise

// One piece of colour mark-up at the start of `s` (at most `remaining` characters, stopping at a NUL).
enum GXMarkup : uint32_t {
    GXMK_NONE = 0,   // not mark-up: the character is drawn as it is
    GXMK_COLOR = 1,  // {RRGGBB}: rgb holds 0xRRGGBB
    GXMK_RESET = 2,  // {}: back to the text colour
    GXMK_BRACE = 3,  // {{: one left brace is drawn
};
struct GXMarkupToken {
    GXMarkup kind;
    uint32_t length;  // characters the mark-up takes (0 for GXMK_NONE)
    uint32_t rgb;
};
GXMarkupToken gxiParseMarkup(const char* s, uint32_t remaining);

// =========================================================================================================
// Drawing, tests, states, tables
// =========================================================================================================

void gxRect(float x1, float x2, float y1, float y2, uint32_t c);
void gxWireRect(float x1, float x2, float y1, float y2, uint32_t c, float tspace);
void gx3DRect(float x1, float x2, float y1, float y2, float b, uint32_t col_top, uint32_t col_sh, uint32_t col_hi);
void gxBox(const D3DVECTOR& pt, const D3DVECTOR& size);
void gxAxis(const D3DVECTOR& pt, float s);
// res, amb and diff hold red, green, blue (0..255 each).
void gxComputeLight(uint32_t* res, const uint32_t* amb, const uint32_t* diff, float mul);

int gxSphereInside(const D3DVECTOR& center, float r, const PLANE& plane);
int gxSphereIntersects(const D3DVECTOR& center, float r, const D3DVECTOR& from, const D3DVECTOR& dir, float& t1,
                       float& t2);
int gxSphereIntersects(const D3DVECTOR& center, float r, const D3DVECTOR& from, const D3DVECTOR& dir, float& t1);

int gxStateBlockCreate();                        // index, -1 (table full) or -2
int gxStateBlockApply(uint32_t i);               // 0, -1 (no such block) or -2
int gxStateBlockDestroy(uint32_t i);             // 0, -1 or -2
int gxClipPlaneSet(uint32_t i, const PLANE& p);  // 0 or -1
int gxClipPlaneEnable(uint32_t mask);            // 0 or -1

extern unsigned char gxvFogTable[256];
extern float gxvFogEnd, gxvFogTabInv;
void gxFogTablePow(float density);
float gxfrand();
void math_test();

extern uint32_t gxvTestTex, gxvTestATex;
void gxTestInit();

void gxDrawParticle(const D3DVECTOR& pos, float width, float height, uint32_t tex, uint32_t color, float rot,
                    BlendMode bm_src, BlendMode bm_dst);
void gxDrawVertParticle(const D3DVECTOR& pos, float width, float height, uint32_t tex, uint32_t color, BlendMode bm_src,
                        BlendMode bm_dst);
void gxDrawDirParticle(const D3DVECTOR& pos, float width, float height, uint32_t tex, uint32_t color,
                       const D3DVECTOR& p_dir, BlendMode bm_src, BlendMode bm_dst);

// Writes the diffuse colour of the vertex being written; does not finish it.
inline void gxiDiffuse(uint32_t c)
{
    std::memcpy(gxvPtr + gxvFvfOffsets[GXO_DIFF], &c, sizeof c);
}
