// Stage operations, blend factors, alpha test, addressing, filtering and mip selection against tables of
// bytes worked out from the formulas (rounding (x + 127) / 255 as the device header states).
#include "platform/sw/SwDevice.h"

#include "SwTestSetup.h"
#include "platform/sw/SwPixelPipeline.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace bh::sw {
namespace {

using test::ScreenTexVertex;
using test::ScreenVertex;
using test::SwTestDevice;

// The three colours differ in all four channels, so a swapped channel or a wrong argument shows in
// the result. The alphas 96, 160 and 128 also differ from one another, which tells the blends by
// diffuse, texture and factor alpha apart.
constexpr uint32_t DIFFUSE = 0x60C86428;  // a 96, r 200, g 100, b 40
constexpr uint32_t TEXEL = 0xA01EDC80;    // a 160, r 30, g 220, b 128
constexpr uint32_t FACTOR = 0x80FF4020;   // a 128, r 255, g 64, b 32

// One pixel at (1, 1) through the pipeline; returns the stored pixel.
uint32_t DrawPixel(SwTestDevice& t, uint32_t diffuse, float u = 0.5f, float v = 0.5f)
{
    // The vertex sits exactly on a pixel centre, since the device puts centres at integer
    // coordinates. Textures, stages and render states are whatever the caller left on the device,
    // and the target must be at least 2 x 2.
    ScreenTexVertex point{1, 1, 0.5f, 1, diffuse, u, v};
    // EXPECT is used because the ASSERT macros need a function returning void; after a failed call
    // the pixel is still read and returned.
    EXPECT_EQ(t.device->BeginScene(), SW_OK);
    EXPECT_EQ(t.device->DrawPrimitive(SW_PT_POINTLIST, test::FVF_SCREEN_TEX, &point, 1, 0), SW_OK);
    EXPECT_EQ(t.device->EndScene(), SW_OK);
    return t.Pixel(1, 1);
}

// One row of the operation table. The operation runs on colour and alpha alike, so the top byte of
// the expected value is the same formula applied to alphas 160 and 96.
struct OpCase {
    const char* name;
    uint32_t op;
    uint32_t expected;  // 0xAARRGGBB of op(texture, diffuse) on colour and alpha
};

// The expected bytes fix where rounding and clamping happen. MODULATE red: (30 * 200 + 127) / 255
// = 24. MODULATE2X doubles before dividing: (12000 + 127) / 255 = 47, not 2 * 24 = 48. SUBTRACT
// red is 30 - 200, clamped to 0, while ADD alpha is 160 + 96 = 256, clamped to 255. ADDSMOOTH red
// is 30 + 200 - 24 = 206. BLENDDIFFUSEALPHA red is (30 * 96 + 200 * 159 + 127) / 255 = 136, and
// BLENDCURRENTALPHA gives the same bytes because in stage 0 the current colour is the diffuse.
TEST(SwPixelPipelineTest, EveryStageOperationGivesTheExpectedBytes)
{
    // clang-format off
    const OpCase cases[] = {
        {"SELECTARG1", SW_TOP_SELECTARG1, 0xA01EDC80},
        {"SELECTARG2", SW_TOP_SELECTARG2, 0x60C86428},
        {"MODULATE", SW_TOP_MODULATE, 0x3C185614},
        {"MODULATE2X", SW_TOP_MODULATE2X, 0x782FAD28},
        {"MODULATE4X", SW_TOP_MODULATE4X, 0xF15EFF50},
        {"ADD", SW_TOP_ADD, 0xFFE6FFA8},
        {"ADDSIGNED", SW_TOP_ADDSIGNED, 0x8066C028},
        {"ADDSIGNED2X", SW_TOP_ADDSIGNED2X, 0xFFCCFF50},
        {"SUBTRACT", SW_TOP_SUBTRACT, 0x40007858},
        {"ADDSMOOTH", SW_TOP_ADDSMOOTH, 0xC4CEEA94},
        {"BLENDDIFFUSEALPHA", SW_TOP_BLENDDIFFUSEALPHA, 0x78889149},
        {"BLENDTEXTUREALPHA", SW_TOP_BLENDTEXTUREALPHA, 0x885DAF5F},
        {"BLENDFACTORALPHA", SW_TOP_BLENDFACTORALPHA, 0x8073A054},
        {"BLENDCURRENTALPHA", SW_TOP_BLENDCURRENTALPHA, 0x78889149},
        {"BLENDTEXTUREALPHAPM", SW_TOP_BLENDTEXTUREALPHAPM, 0xC469FF8F},
        {"MODULATEALPHA_ADDCOLOR", SW_TOP_MODULATEALPHA_ADDCOLOR, 0xA09BFF99},
        {"MODULATECOLOR_ADDALPHA", SW_TOP_MODULATECOLOR_ADDALPHA, 0xA0B8F6B4},
        {"MODULATEINVALPHA_ADDCOLOR", SW_TOP_MODULATEINVALPHA_ADDCOLOR, 0xA069FF8F},
        {"MODULATEINVCOLOR_ADDALPHA", SW_TOP_MODULATEINVCOLOR_ADDALPHA, 0xA0FFAEB4},
        {"BUMPENVMAP passes the diffuse on", SW_TOP_BUMPENVMAP, DIFFUSE},
    };
    // clang-format on
    SwTestDevice t;
    // The last argument asks for a target that stores alpha; without it the alpha byte of the
    // expected values could not be compared.
    ASSERT_TRUE(t.Create(4, 4, 0, true));
    // With a single texel, the default coordinates of DrawPixel can fetch nothing but TEXEL.
    SwSurface* texture = t.MakeTexture(1, 1, &TEXEL);
    ASSERT_NE(texture, nullptr);
    t.device->SetTexture(0, texture);
    t.device->SetRenderState(SW_RS_TEXTUREFACTOR, FACTOR);
    // With the depth test off, each case overwrites the pixel of the one before, so no clear is
    // needed. Neighbouring rows expect different values, so a draw that stored nothing would still
    // be noticed.
    t.device->SetRenderState(SW_RS_ZENABLE, 0);
    for (const OpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Colour and alpha have separate operations; setting both lets one 32-bit comparison check
        // the two paths.
        for (uint32_t state : {SW_TSS_COLOROP, SW_TSS_ALPHAOP}) t.device->SetTextureStageState(0, state, c.op);
        t.device->SetTextureStageState(0, SW_TSS_COLORARG1, SW_TA_TEXTURE);
        t.device->SetTextureStageState(0, SW_TSS_COLORARG2, SW_TA_DIFFUSE);
        t.device->SetTextureStageState(0, SW_TSS_ALPHAARG1, SW_TA_TEXTURE);
        t.device->SetTextureStageState(0, SW_TSS_ALPHAARG2, SW_TA_DIFFUSE);
        EXPECT_EQ(DrawPixel(t, DIFFUSE), c.expected);
    }
    // The texture stays bound to stage 0 throughout the loop, so it is released after the last
    // draw.
    texture->Release();
}

// Runs the parts the single-operation table leaves out: argument modifiers, the factor as an
// argument, and the result of stage 0 feeding stage 1 as the current colour.
TEST(SwPixelPipelineTest, ArgumentsModifiersAndLaterStagesCombine)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(4, 4, 0, true));
    SwSurface* texture = t.MakeTexture(1, 1, &TEXEL);
    t.device->SetTexture(0, texture);
    t.device->SetRenderState(SW_RS_TEXTUREFACTOR, FACTOR);
    t.device->SetRenderState(SW_RS_ZENABLE, 0);
    // The two digits of an argument name are the stage and the argument number, and each value
    // serves colour and alpha. In the dot product row a byte c counts as 2c - 255: the complement
    // of red 30 is 225, which gives 195, and diffuse red 200 gives 145. Green gives -185 * -55 and
    // blue -1 * -175, hence the sum in the row's comment. The result goes to alpha as well.
    struct Case {
        const char* name;
        uint32_t op0, arg01, arg02, op1, arg11, arg12;
        uint32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        // (255 - texture) . diffuse: (195 * 145 + 185 * 55 + 175) / 255 = 151 in every channel.
        {"dot product of the complement", SW_TOP_DOTPRODUCT3, SW_TA_TEXTURE | SW_TA_COMPLEMENT, SW_TA_DIFFUSE, SW_TOP_DISABLE, 0, 0, 0x97979797},
        // Texture alpha 160 replicated, times diffuse: 200*160, 100*160, 40*160, 96*160 over 255.
        {"alpha replicate", SW_TOP_MODULATE, SW_TA_TEXTURE | SW_TA_ALPHAREPLICATE, SW_TA_DIFFUSE, SW_TOP_DISABLE, 0, 0, 0x3C7D3F19},
        // Stage 0 texture, stage 1 current times factor: 30*255, 220*64, 128*32 and alpha 160*128.
        {"current times factor", SW_TOP_SELECTARG1, SW_TA_TEXTURE, SW_TA_DIFFUSE, SW_TOP_MODULATE, SW_TA_CURRENT, SW_TA_TFACTOR, 0x501E3710},
        // Stage 1 disabled: stage 0 alone.
        {"second stage disabled", SW_TOP_ADD, SW_TA_TFACTOR, SW_TA_DIFFUSE, SW_TOP_DISABLE, SW_TA_CURRENT, SW_TA_TFACTOR, 0xE0FFA448},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.device->SetTextureStageState(0, SW_TSS_COLOROP, c.op0);
        t.device->SetTextureStageState(0, SW_TSS_ALPHAOP, c.op0);
        t.device->SetTextureStageState(0, SW_TSS_COLORARG1, c.arg01);
        t.device->SetTextureStageState(0, SW_TSS_ALPHAARG1, c.arg01);
        t.device->SetTextureStageState(0, SW_TSS_COLORARG2, c.arg02);
        t.device->SetTextureStageState(0, SW_TSS_ALPHAARG2, c.arg02);
        // Both stages are rewritten in full for every case, so nothing carries over from the row
        // before. The last row depends on this: it follows a row with a working stage 1 and keeps
        // the same stage 1 arguments, so the disabled operation alone must stop them from being
        // used. Its green stays 64 + 100 = 164.
        t.device->SetTextureStageState(1, SW_TSS_COLOROP, c.op1);
        t.device->SetTextureStageState(1, SW_TSS_ALPHAOP, c.op1);
        t.device->SetTextureStageState(1, SW_TSS_COLORARG1, c.arg11);
        t.device->SetTextureStageState(1, SW_TSS_ALPHAARG1, c.arg11);
        t.device->SetTextureStageState(1, SW_TSS_COLORARG2, c.arg12);
        t.device->SetTextureStageState(1, SW_TSS_ALPHAARG2, c.arg12);
        EXPECT_EQ(DrawPixel(t, DIFFUSE), c.expected);
    }
    texture->Release();
}

// The expected value includes the blended alpha even where the target cannot store it; CheckBlends
// masks that byte out then.
struct BlendCase {
    const char* name;
    uint32_t src, dst;
    uint32_t expected;
};

// Blends DIFFUSE over a fixed destination once per row. The target format is a parameter because
// it decides what the destination alpha factors read: the stored 64, or 255 when the target has no
// alpha.
void CheckBlends(bool alpha_target, const BlendCase* cases, size_t count)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(4, 4, 0, alpha_target));
    t.FlatColourState();
    // Set after FlatColourState so that the diffuse alpha of 96 is what reaches the blender as
    // source alpha.
    t.device->SetTextureStageState(0, SW_TSS_ALPHAOP, SW_TOP_SELECTARG2);
    t.device->SetTextureStageState(0, SW_TSS_ALPHAARG2, SW_TA_DIFFUSE);
    t.device->SetRenderState(SW_RS_ZENABLE, 0);
    t.device->SetRenderState(SW_RS_ALPHABLENDENABLE, 1);
    // Without target alpha the top byte does not come from the blend, so it is left out here and
    // checked separately below.
    uint32_t mask = alpha_target ? 0xFFFFFFFFu : 0x00FFFFFFu;
    for (size_t k = 0; k < count; ++k) {
        const BlendCase& c = cases[k];
        SCOPED_TRACE(c.name);
        // Destination r 60, g 180, b 220 with alpha 64 (an X8R8G8B8 target reads alpha 255).
        t.device->Clear(0, nullptr, SW_CLEAR_TARGET, 0x403CB4DC, 1.0f, 0);
        // The clear comes before each draw because blending reads the pixel it replaces; otherwise
        // a row would blend over the result of the previous one.
        t.device->SetRenderState(SW_RS_SRCBLEND, c.src);
        t.device->SetRenderState(SW_RS_DESTBLEND, c.dst);
        EXPECT_EQ(DrawPixel(t, DIFFUSE) & mask, c.expected & mask);
        // A target without alpha must read back as opaque whatever the blend produced: ONE/ZERO
        // computes alpha 96, yet the pixel shows 255.
        if (!alpha_target) {
            EXPECT_EQ(t.Pixel(1, 1) >> 24, 0xFFu);
        }
    }
}

// Both products are added before the single rounding. SRCALPHA/INVSRCALPHA red is (200 * 96 + 60 *
// 159 + 127) / 255 = 113; rounding the products apart would give 75 + 37 = 112. Sums above 255 are
// clamped, as in ONE/ONE, where red is 200 + 60. Since destination alpha reads 255, DESTALPHA acts
// as one, while INVDESTALPHA and SRCALPHASAT act as zero on colour and leave the destination as it
// was. The two BOTH rows must match SRCALPHA/INVSRCALPHA and its inverse, whatever destination
// factor was set.
TEST(SwPixelPipelineTest, EveryBlendFactorGivesTheExpectedBytesWithoutDestinationAlpha)
{
    // clang-format off
    const BlendCase cases[] = {
        {"ONE/ZERO", SW_BLEND_ONE, SW_BLEND_ZERO, 0x60C86428},
        {"ZERO/ONE", SW_BLEND_ZERO, SW_BLEND_ONE, 0xFF3CB4DC},
        {"ONE/ONE", SW_BLEND_ONE, SW_BLEND_ONE, 0xFFFFFFFF},
        {"SRCALPHA/INVSRCALPHA", SW_BLEND_SRCALPHA, SW_BLEND_INVSRCALPHA, 0xC3719698},
        {"SRCCOLOR/ZERO", SW_BLEND_SRCCOLOR, SW_BLEND_ZERO, 0x249D2706},
        {"INVSRCCOLOR/ONE", SW_BLEND_INVSRCCOLOR, SW_BLEND_ONE, 0xFF67F1FE},
        {"DESTCOLOR/ZERO", SW_BLEND_DESTCOLOR, SW_BLEND_ZERO, 0x602F4723},
        {"INVDESTCOLOR/ZERO", SW_BLEND_INVDESTCOLOR, SW_BLEND_ZERO, 0x00991D05},
        {"ZERO/SRCCOLOR", SW_BLEND_ZERO, SW_BLEND_SRCCOLOR, 0x602F4723},
        {"ZERO/INVSRCCOLOR", SW_BLEND_ZERO, SW_BLEND_INVSRCCOLOR, 0x9F0D6DB9},
        {"DESTALPHA/ZERO", SW_BLEND_DESTALPHA, SW_BLEND_ZERO, 0x60C86428},
        {"INVDESTALPHA/ONE", SW_BLEND_INVDESTALPHA, SW_BLEND_ONE, 0xFF3CB4DC},
        {"SRCALPHASAT/ONE", SW_BLEND_SRCALPHASAT, SW_BLEND_ONE, 0xFF3CB4DC},
        {"ONE/DESTCOLOR", SW_BLEND_ONE, SW_BLEND_DESTCOLOR, 0xFFD6E3E6},
        {"ONE/INVDESTCOLOR", SW_BLEND_ONE, SW_BLEND_INVDESTCOLOR, 0x60F69946},
        {"INVSRCALPHA/SRCALPHA", SW_BLEND_INVSRCALPHA, SW_BLEND_SRCALPHA, 0x9C93826C},
        {"BOTHSRCALPHA overrides the destination", SW_BLEND_BOTHSRCALPHA, SW_BLEND_ZERO, 0xC3719698},
        {"BOTHINVSRCALPHA overrides the destination", SW_BLEND_BOTHINVSRCALPHA, SW_BLEND_ONE, 0x9C93826C},
    };
    // clang-format on
    CheckBlends(false, cases, std::size(cases));
}

// With a stored alpha of 64 the destination alpha factors take real values. DESTALPHA red is (200
// * 64 + 127) / 255 = 50, and INVDESTALPHA/ONE red is (200 * 191 + 60 * 255 + 127) / 255 = 210.
// SRCALPHASAT uses min(96, 255 - 64) = 96 for colour, so red is (200 * 96 + 60 * 255 + 127) / 255
// = 135, but a factor of one for alpha, giving 96 + 64 = 160.
TEST(SwPixelPipelineTest, EveryBlendFactorGivesTheExpectedBytesWithDestinationAlpha)
{
    // clang-format off
    const BlendCase cases[] = {
        {"ONE/ZERO", SW_BLEND_ONE, SW_BLEND_ZERO, 0x60C86428},
        {"ZERO/ONE", SW_BLEND_ZERO, SW_BLEND_ONE, 0x403CB4DC},
        {"ONE/ONE", SW_BLEND_ONE, SW_BLEND_ONE, 0xA0FFFFFF},
        {"SRCALPHA/INVSRCALPHA", SW_BLEND_SRCALPHA, SW_BLEND_INVSRCALPHA, 0x4C719698},
        {"INVSRCCOLOR/ONE", SW_BLEND_INVSRCCOLOR, SW_BLEND_ONE, 0x7C67F1FE},
        {"DESTCOLOR/ZERO", SW_BLEND_DESTCOLOR, SW_BLEND_ZERO, 0x182F4723},
        {"INVDESTCOLOR/ZERO", SW_BLEND_INVDESTCOLOR, SW_BLEND_ZERO, 0x48991D05},
        {"ZERO/INVSRCCOLOR", SW_BLEND_ZERO, SW_BLEND_INVSRCCOLOR, 0x280D6DB9},
        {"DESTALPHA/ZERO", SW_BLEND_DESTALPHA, SW_BLEND_ZERO, 0x1832190A},
        {"INVDESTALPHA/ONE", SW_BLEND_INVDESTALPHA, SW_BLEND_ONE, 0x88D2FFFA},
        {"SRCALPHASAT/ONE", SW_BLEND_SRCALPHASAT, SW_BLEND_ONE, 0xA087DAEB},
        {"ONE/DESTCOLOR", SW_BLEND_ONE, SW_BLEND_DESTCOLOR, 0x70D6E3E6},
        {"ONE/INVDESTCOLOR", SW_BLEND_ONE, SW_BLEND_INVDESTCOLOR, 0x90F69946},
        {"INVSRCALPHA/SRCALPHA", SW_BLEND_INVSRCALPHA, SW_BLEND_SRCALPHA, 0x5493826C},
    };
    // clang-format on
    CheckBlends(true, cases, std::size(cases));
}

// The depth test stays on here, unlike in the neighbouring tests, because a pixel dropped by the
// alpha test must leave the depth buffer untouched too.
TEST(SwPixelPipelineTest, AlphaTestDropsPixelsAndTheirDepth)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(4, 4));
    t.FlatColourState();
    t.device->SetTextureStageState(0, SW_TSS_ALPHAOP, SW_TOP_SELECTARG2);
    t.device->SetTextureStageState(0, SW_TSS_ALPHAARG2, SW_TA_DIFFUSE);
    t.device->SetRenderState(SW_RS_ALPHATESTENABLE, 1);
    struct Case {
        uint32_t func, ref;
        bool passes;  // for alpha 96
    };
    // Most references equal the pixel's alpha of 96, the value at which strict and non-strict
    // comparisons part: GREATER drops the pixel and GREATEREQUAL keeps it.
    const Case cases[] = {{SW_CMP_GREATER, 0, true}, {SW_CMP_GREATER, 96, false}, {SW_CMP_GREATEREQUAL, 96, true},
                          {SW_CMP_LESS, 96, false},  {SW_CMP_EQUAL, 96, true},    {SW_CMP_NOTEQUAL, 96, false},
                          {SW_CMP_NEVER, 0, false},  {SW_CMP_ALWAYS, 0, true},    {SW_CMP_LESSEQUAL, 0x160, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "func " << c.func << " ref " << c.ref);
        // Both buffers are reset so that a dropped pixel reads as colour 0 and depth 1.0, not as
        // what an earlier passing case wrote.
        t.device->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0, 1.0f, 0);
        t.device->SetRenderState(SW_RS_ALPHAFUNC, c.func);
        t.device->SetRenderState(SW_RS_ALPHAREF, c.ref);
        EXPECT_EQ(DrawPixel(t, DIFFUSE) & 0xFFFFFF, c.passes ? 0xC86428u : 0u);
        // The index is row 1, column 1 of a buffer 4 wide. Exact comparison works because 0.5 and
        // 1.0 have exact float representations.
        EXPECT_EQ(t.zbuffer->Depth()[1 * 4 + 1], c.passes ? 0.5f : 1.0f);
    }
}

TEST(SwPixelPipelineTest, AddressingModesPickTheExpectedTexel)
{
    // A 4 x 2 texture whose texels are numbered 1..8 in the blue channel.
    uint32_t texels[8];
    for (uint32_t k = 0; k < 8; ++k) texels[k] = 0xFF000000u | (k + 1);
    SwTestDevice t;
    ASSERT_TRUE(t.Create(4, 4));
    SwSurface* texture = t.MakeTexture(4, 2, texels);
    t.device->SetTexture(0, texture);
    t.device->SetTextureStageState(0, SW_TSS_COLOROP, SW_TOP_SELECTARG1);
    // The border's blue of 0xEE lies outside the texel numbers 1 to 8, so a border hit cannot be
    // taken for a texel.
    t.device->SetTextureStageState(0, SW_TSS_BORDERCOLOR, 0xFF0000EE);
    t.device->SetRenderState(SW_RS_ZENABLE, 0);
    struct Case {
        const char* name;
        uint32_t mode;
        float u, v;
        uint32_t texel;  // blue channel
    };
    // clang-format off
    const Case cases[] = {
        {"inside", SW_TADDRESS_WRAP, 0.3f, 0.7f, 6},      // column 1, row 1
        {"wrap right", SW_TADDRESS_WRAP, 1.3f, 0.2f, 2},  // column 5 -> 1
        {"wrap left", SW_TADDRESS_WRAP, -0.1f, 0.2f, 4},  // column -1 -> 3
        {"mirror right", SW_TADDRESS_MIRROR, 1.1f, 0.2f, 4},    // column 4 -> 3
        {"mirror far", SW_TADDRESS_MIRROR, 1.8f, 0.2f, 1},      // column 7 -> 0
        {"mirror left", SW_TADDRESS_MIRROR, -0.1f, 0.2f, 1},    // column -1 -> 0
        {"mirror rows", SW_TADDRESS_MIRROR, 0.1f, -0.3f, 1},    // row -1 -> 0
        {"clamp right", SW_TADDRESS_CLAMP, 5.0f, 0.7f, 8},
        {"clamp left", SW_TADDRESS_CLAMP, -3.0f, 0.2f, 1},
        {"border outside", SW_TADDRESS_BORDER, 1.2f, 0.2f, 0xEE},
        {"border inside", SW_TADDRESS_BORDER, 0.9f, 0.2f, 4},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This one state governs both directions, which is why the mirrored row case needs no
        // separate setting for v.
        t.device->SetTextureStageState(0, SW_TSS_ADDRESS, c.mode);
        EXPECT_EQ(DrawPixel(t, 0xFFFFFFFF, c.u, c.v) & 0xFF, c.texel);
    }
    texture->Release();
}

// The coordinates are exact binary fractions, so the weights 192 and 64 come out without float
// error. All four neighbours lie inside the texture, so the clamp mode has no influence on the
// result.
TEST(SwPixelPipelineTest, LinearFilterWeighsTheFourNearestTexels)
{
    // 2 x 2 texels: blue 0, 100 in the top row, 200, 40 in the bottom row.
    const uint32_t texels[4] = {0xFF000000, 0xFF000064, 0xFF0000C8, 0xFF000028};
    SwTestDevice t;
    ASSERT_TRUE(t.Create(4, 4));
    SwSurface* texture = t.MakeTexture(2, 2, texels);
    t.device->SetTexture(0, texture);
    t.device->SetTextureStageState(0, SW_TSS_COLOROP, SW_TOP_SELECTARG1);
    // The magnification filter is the one that counts here, as a point primitive has no footprint
    // that would shrink the texture.
    t.device->SetTextureStageState(0, SW_TSS_MAGFILTER, SW_TFG_LINEAR);
    t.device->SetTextureStageState(0, SW_TSS_ADDRESS, SW_TADDRESS_CLAMP);
    t.device->SetRenderState(SW_RS_ZENABLE, 0);
    // tu = 0.625 * 2 - 0.5 = 0.75: i = 0, fu = 192; tv = 0.375 * 2 - 0.5 = 0.25: j = 0, fv = 64.
    // row 0: (0 * 64 + 100 * 192 + 128) >> 8 = 75; row 1: (200 * 64 + 40 * 192 + 128) >> 8 = 80;
    // result: (75 * 192 + 80 * 64 + 128) >> 8 = 76.
    EXPECT_EQ(DrawPixel(t, 0xFFFFFFFF, 0.625f, 0.375f) & 0xFF, 76u);
    texture->Release();
}

// The solid levels make the blue channel name the level that was sampled: 8 texels per pixel is
// log2 8 = 3, so level 3 and blue 4. At size 0.25 the footprint is 256 texels, log2 = 8, which is
// held at the last level, 6, with blue 7.
TEST(SwPixelPipelineTest, MipLevelFollowsTheScreenFootprint)
{
    // 64 x 64 texture whose levels are solid: level k has blue k + 1.
    SwTestDevice t;
    ASSERT_TRUE(t.Create(64, 64));
    std::vector<uint32_t> texels(64 * 64, 0xFF000001);
    SwSurface* texture = t.MakeTexture(64, 64, texels.data(), 7);
    ASSERT_NE(texture, nullptr);
    uint32_t k = 0;
    for (SwSurface* level = texture; level; level = level->NextLevel(), ++k) {
        // The buffer is sized for level 0 and reused at that size for the smaller levels; being
        // one solid colour, whichever part is copied gives the same level.
        std::vector<uint32_t> solid(64 * 64, 0xFF000001u + k);
        SwTestDevice::FillLevel(level, solid.data(), 64, 0);
    }
    // Seven levels are the full chain from 64 down to 1. The loop must have reached the last one,
    // or the later cases would sample levels that were not filled.
    EXPECT_EQ(k, 7u);
    t.device->SetTexture(0, texture);
    t.device->SetTextureStageState(0, SW_TSS_COLOROP, SW_TOP_SELECTARG1);
    t.device->SetRenderState(SW_RS_ZENABLE, 0);
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    struct Case {
        const char* name;
        uint32_t mip_filter;
        float size;  // on-screen size of the whole texture in pixels
        uint32_t blue;
    };
    // clang-format off
    const Case cases[] = {
        {"no mip filter stays at level 0", SW_TFP_NONE, 8, 1},
        {"magnified", SW_TFP_POINT, 128, 1},
        {"one texel per pixel", SW_TFP_POINT, 64, 1},
        {"two texels per pixel", SW_TFP_POINT, 32, 2},
        {"eight texels per pixel", SW_TFP_POINT, 8, 4},
        // 3 texels per pixel: log2 3 = 1.585, read as 1 + 0.5 = 1.5 (top mantissa bits of 9: 1.125 -> 3.125 / 2)
        // lod = (3 << 8 | 32) / 2 = 400 -> level (400 + 128) >> 8 = 2.
        {"three texels per pixel", SW_TFP_POINT, 64.0f / 3.0f, 3},
        // Linear between levels 1 and 2 with weight 400 & 255 = 144: (2 * 112 + 3 * 144 + 128) >> 8 = 3.
        {"three texels per pixel, linear", SW_TFP_LINEAR, 64.0f / 3.0f, 3},
        {"far below the last level", SW_TFP_POINT, 0.25f, 7},
    };
    // These cases draw the texture at one texel per pixel, where the unbiased level is 0, so the
    // bias alone decides the level.
    struct BiasCase {
        const char* name;
        float bias;
        uint32_t blue;   // at one texel per pixel
    };
    // A bias that is not a number or is far out of range must not reach the conversion to an
    // integer level, which C++ leaves undefined for such floats; both rows expect level 0.
    const BiasCase bias_cases[] = {{"bias one level", 1.0f, 2}, {"bias two levels", 2.0f, 3},
                                   {"bias not a number counts as none", std::nanf(""), 1},
                                   {"bias beyond every level counts as none", 1e30f, 1}};
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.device->SetTextureStageState(0, SW_TSS_MIPFILTER, c.mip_filter);
        t.device->Clear(0, nullptr, SW_CLEAR_TARGET, 0, 1.0f, 0);
        float s = c.size;
        // The whole texture spans s pixels in both directions and the fourth vertex value is 1
        // throughout, so the texel step is the same across the quad.
        ScreenTexVertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                   {s, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                                   {s, s, 0, 1, 0xFFFFFFFF, 1, 1},
                                   {0, s, 0, 1, 0xFFFFFFFF, 0, 1}};
        ASSERT_EQ(t.device->BeginScene(), SW_OK);
        ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLEFAN, test::FVF_SCREEN_TEX, quad, 4, 0), SW_OK);
        ASSERT_EQ(t.device->EndScene(), SW_OK);
        // Pixel (0, 0) is the one spot even the 0.25 pixel quad covers: its top-left corner lies
        // on that centre, and the fill rule includes it.
        EXPECT_EQ(t.Pixel(0, 0) & 0xFF, c.blue);
    }
    // Set explicitly so the bias cases do not depend on which filter the last row of the table
    // above left behind.
    t.device->SetTextureStageState(0, SW_TSS_MIPFILTER, SW_TFP_POINT);
    for (const BiasCase& c : bias_cases) {
        SCOPED_TRACE(c.name);
        // The state takes a 32-bit integer, so the float is passed as its bit pattern; a plain
        // conversion would turn 1.0 into the integer 1.
        t.device->SetTextureStageState(0, SW_TSS_MIPMAPLODBIAS, std::bit_cast<uint32_t>(c.bias));
        ScreenTexVertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                   {64, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                                   {64, 64, 0, 1, 0xFFFFFFFF, 1, 1},
                                   {0, 64, 0, 1, 0xFFFFFFFF, 0, 1}};
        // No clear is needed, because the quad covers the full 64 x 64 target and replaces what
        // the previous case drew.
        ASSERT_EQ(t.device->BeginScene(), SW_OK);
        ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLEFAN, test::FVF_SCREEN_TEX, quad, 4, 0), SW_OK);
        ASSERT_EQ(t.device->EndScene(), SW_OK);
        EXPECT_EQ(t.Pixel(10, 10) & 0xFF, c.blue);
    }
    texture->Release();
}

}  // namespace
}  // namespace bh::sw

namespace bh::sw {
namespace {

// The filter arithmetic written plainly, channel by channel, as the device header states it.
uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f)
{
    // The weights add up to 256, so f = 0 returns a exactly, while f = 255, the largest value
    // used, stops just short of b: from 0 to 255 it gives 254. The largest sum is 255 * 256 + 128
    // = 65408, which shifts down to 255, so a result cannot spill into the next channel.
    return (a * (256 - f) + b * f + 128) >> 8;
}

// SwBilinear and SwLerpColor take whole 32-bit colours, so an error could leak from one channel
// into its neighbour. Random colours in all four bytes, compared with the formula applied to one
// byte at a time, bring such leaks to light.
TEST(SwPixelPipelineTest, PackedFilterArithmeticMatchesThePlainFormulaOnEveryChannel)
{
    std::mt19937 random(5);
    for (int k = 0; k < 200000; ++k) {
        uint32_t t[4] = {uint32_t(random()), uint32_t(random()), uint32_t(random()), uint32_t(random())};
        // The first four rounds alternate between all bytes 0 and all bytes 255, which random
        // draws would hardly produce; 255 gives the largest intermediate sums, where a carry
        // between channels would appear.
        if (k < 4) t[0] = t[1] = t[2] = t[3] = k % 2 ? 0xFFFFFFFF : 0;  // the extremes
        uint32_t fu = random() & 255, fv = random() & 255;
        uint32_t want = 0, want_lerp = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            auto c = [&](uint32_t x) { return (x >> shift) & 0xFF; };
            // The order is part of the contract: both rows are blended and rounded first, then the
            // two results are blended by fv. Since rounding happens twice, going down the columns
            // first could differ by one.
            want |= Lerp(Lerp(c(t[0]), c(t[1]), fu), Lerp(c(t[2]), c(t[3]), fu), fv) << shift;
            want_lerp |= Lerp(c(t[0]), c(t[1]), fu) << shift;
        }
        ASSERT_EQ(SwBilinear(t[0], t[1], t[2], t[3], fu, fv), want);
        ASSERT_EQ(SwLerpColor(t[0], t[1], fu), want_lerp);
    }
}

}  // namespace
}  // namespace bh::sw
