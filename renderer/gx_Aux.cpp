// The auxiliary facilities that set-up and the frame code need: render-mode presets, the sine and
// square-root tables, the state-block table and drawing a vertex buffer.

#include "renderer/gx.h"

#include "platform/sw/SwDevice.h"

#include <algorithm>
#include <cmath>

// Fills the renderer's lookup tables at set-up and, while drawing, turns a render mode into blend,
// alpha-test and texture-stage settings or sends a whole vertex buffer to the device. The two
// maths tables hold zeros until their init functions have run. Presets go through the state
// setters, while a buffer draw calls the device directly and adds to the shared face and vertex
// counters.
float gxvTrigTable[1024] = {};
float gxvSqrtTable[1025] = {};
uint32_t gxvStateBlockTable[GX_STATE_BLOCK_COUNT] = {};

namespace {

// The device stops at the first stage whose colour operation is disabled, so this also cuts off
// the stages above it.
void DisableStage(uint32_t stage)
{
    gxiSetStageValue(stage, GX_TSS_COLOROP, OP_DISABLE);
    gxiSetStageValue(stage, GX_TSS_ALPHAOP, OP_DISABLE);
}

}  // namespace

void gxPresetMode(RenderMode rm)
{
    // Each case sets only the states it lists and the rest carry over. After RM_TEXT, for
    // instance, culling, depth and clamping stay as set there until other code changes them.
    switch (rm) {
        case RM_NORMAL:
            gxAlphaBlend(BM_NONE, BM_NONE);
            gxAlphaTest(CF_NONE, 0);
            gxColorOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
            gxiSetStageValue(0, GX_TSS_ALPHAOP, OP_DISABLE);
            gxiSetStageValue(0, GX_TSS_TEXCOORDINDEX, 0);
            DisableStage(1);
            break;
        case RM_ALPHA:
            gxAlphaBlend(BM_SRCALPHA, BM_INVSRCALPHA);
            gxAlphaTest(CF_GREATER, 0);
            gxColorOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
            gxAlphaOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
            DisableStage(1);
            break;
        case RM_LIGHTMAP:
            // The result is destination times source: a texel of 0.5 halves what is already on
            // screen.
            gxAlphaBlend(BM_ZERO, BM_SRCCOLOR);
            gxAlphaTest(CF_GREATER, 0);
            gxColorOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
            gxiSetStageValue(0, GX_TSS_ALPHAOP, OP_SELECTARG1);
            gxiSetStageValue(0, GX_TSS_ALPHAARG1, ARG_TEXTURE);
            DisableStage(1);
            break;
        case RM_TEXT:
            gxAlphaBlend(BM_SRCALPHA, BM_INVSRCALPHA);
            gxAlphaTest(CF_GREATER, 0);
            gxColorOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
            gxAlphaOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
            gxiSetStageValue(0, GX_TSS_TEXCOORDINDEX, 0);
            gxTextureAddress(TA_CLAMP, TA_CLAMP, 0);
            DisableStage(1);
            gxiSetStateValue(GX_RS_CULLMODE, CM_CCW);
            gxiSetStateValue(GX_RS_ZWRITEENABLE, 0);
            gxiSetStateValue(GX_RS_ZENABLE, 0);
            break;
        case RM_TEX1_MODULATE_TEX2:
            gxAlphaBlend(BM_NONE, BM_NONE);
            gxAlphaTest(CF_NONE, 0);
            // Stage 0 passes the first texture on unchanged and stage 1 multiplies it by the
            // second, so vertex colour has no effect.
            gxColorOp(OP_SELECTARG1, ARG_TEXTURE, ARG_DIFFUSE, 0);
            gxiSetStageValue(0, GX_TSS_ALPHAOP, OP_DISABLE);
            gxColorOp(OP_MODULATE, ARG_TEXTURE, ARG_CURRENT, 1);
            gxiSetStageValue(1, GX_TSS_ALPHAOP, OP_DISABLE);
            DisableStage(2);
            break;
    }
}

void gxiInitSin()
{
    const float step = 6.2831855f * (1.0f / 1024.0f);
    float angle = 0.0f;
    for (float& entry : gxvTrigTable) {
        entry = std::sin(angle);
        angle += step;
    }
}

void gxiInitSqrt()
{
    // Entry i is the root of i * 478.515625, up to 490000: entry 256 holds 350 and entry 1024
    // holds 700.
    for (uint32_t i = 0; i < 1025; ++i) gxvSqrtTable[i] = std::sqrt(float(i) * 478.515625f);
}

void gxiStateBlockTableInit()
{
    // This only forgets the handles; no block is released here.
    for (uint32_t& handle : gxvStateBlockTable) handle = 0;
}

void gxVBDraw(uint32_t h, uint32_t start, uint32_t len)
{
    if (h >= GX_VB_COUNT || !gxvVBTable[h] || len == 0 || !gxvD3DDevice) return;
    GXVB& buffer = *gxvVBTable[h];
    uint32_t drawn;
    gxMFlush();
    if (!buffer.index) {
        drawn = std::min<uint32_t>(len, buffer.vertex_count);
        gxvD3DDevice->DrawPrimitiveVB(buffer.primitive_type, buffer.vb, start, drawn, 0);
    } else {
        if (start >= buffer.ic) return;  // nothing of the index array lies there
        // The check above keeps this subtraction from wrapping. With ic 36, start 30 and len 12, 6
        // indices are drawn.
        drawn = std::min<uint32_t>(len, buffer.ic - start);
        gxvD3DDevice->DrawIndexedPrimitiveVB(buffer.primitive_type, buffer.vb, 0, buffer.vertex_count,
                                             buffer.index + start, drawn, 0);
    }
    // Twelve entries make 4 faces as a list, but 10 for other types, which are counted like strips
    // or fans.
    gxvStatFaces += buffer.primitive_type == PT_TRI_LIST ? drawn / 3 : (drawn >= 2 ? drawn - 2 : 0);
    gxvStatVerts += buffer.vertex_count;
}
