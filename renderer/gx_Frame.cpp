// Frames, the background colour, stage textures, viewports, clip planes, the far-to-near pass over the
// recorded transparent batches, and reading pixels back from the locked back buffer.

#include "renderer/gx.h"

#include "platform/sw/SwDevice.h"
#include "platform/sw/SwDirectDraw.h"
#include "platform/sw/SwSurface.h"
#include "platform/sw/SwSystem.h"
#include "shell/Log.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

using namespace bh::sw;

uint32_t gxvBgColor = 0;
uint32_t gxvBgErase = 0;
// Zero stops frames from being drawn. Failures in clearing, scene calls or presenting set it to
// zero, and gxBeginFrame sets it again after a successful restore.
uint32_t gxvRenderEnabled = 0;
float gxvFps = 0.0f;
uint32_t gxvDwFps = 0;
uint32_t gxvFpsFrames = 0;
uint32_t gxvLastFpsOldTime = 0;
uint32_t gxvD3DTextureInfoEnable = 0;
char gxvD3DTextureInfo[1024] = {};

// Doubles as the lock flag: non-zero exactly while gxLockBuffer holds the back buffer.
uint32_t gxvLockBufferPixelSize = 0;
unsigned char* gxvLockBufferPtr = nullptr;
uint32_t gxvLockBufferPitch = 0;
uint32_t gxvLockBufferWidth = 0, gxvLockBufferHeight = 0;
uint32_t gxvLockBufferMask[3] = {};
// Right shift that brings a masked channel to 8 bits; negative for a channel whose top bit lies
// below bit 7.
int gxvLockBufferShift[3] = {};

namespace {

uint32_t SteadyTickCount()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// CountFrame reads the time through this pointer, so the clock can be exchanged. A replacement
// must count in milliseconds.
uint32_t (*gxvTickCount)() = SteadyTickCount;

// ---------------------------------------------------------------------------------------------------------
// Frames

void gxBgColor(uint32_t color)
{
    gxvBgColor = color;
    // A zero top byte asks for the colour buffer to be erased at each frame start. 0x00203040
    // erases to that colour, while 0xFF203040 leaves the old picture and clears just depth and
    // stencil.
    gxvBgErase = (color >> 24) == 0 ? 1 : 0;
}

namespace {

void CountFrame()
{
    const uint32_t now = gxvTickCount();
    // Unsigned subtraction stays right when the 32-bit counter wraps: from 0xFFFFFF00 to 0x300 is
    // 0x400, or 1024 ms.
    const uint32_t elapsed = now - gxvLastFpsOldTime;
    if (elapsed > 1000) {
        // The rate is an average over a little more than a second: 60 counted frames in 1200 ms
        // give 50. Between updates the last value stands.
        gxvFps = float(gxvFpsFrames) / (float(elapsed) * 0.001f);
        gxvDwFps = uint32_t(gxvFps + 0.5f);
        gxvFpsFrames = 0;
        gxvLastFpsOldTime = now;
    } else {
        ++gxvFpsFrames;
    }
}

void MarkVertexBuffersLost()
{
    for (GXVB* buffer : gxvVBTable)
        if (buffer) buffer->is_lost = 1;
}

}  // namespace

// Returns 0 once the scene is open. Otherwise it returns -1 when rendering is off, a restore
// failed or there is no device, -3 when the clear failed and -5 when the scene could not begin;
// the caller should then skip drawing.
int gxBeginFrame()
{
    CountFrame();
    if (gxvTryRestore) {
        if (!gxvDDraw || gxvDDraw->RestoreAllSurfaces() != SW_OK) return -1;
        MarkVertexBuffersLost();
        gxvRenderEnabled = 1;
        // Cleared after the restore has succeeded, so a failed attempt is repeated at the next
        // frame.
        gxvTryRestore = 0;
    } else if (!gxvRenderEnabled) {
        return -1;
    }
    if (!gxvD3DDevice) return -1;
    uint32_t flags = SW_CLEAR_ZBUFFER;
    if (gxvStencilBits) flags |= SW_CLEAR_STENCIL;
    if (gxvBgErase) flags |= SW_CLEAR_TARGET;
    if (gxvD3DDevice->Clear(0, nullptr, flags, gxvBgColor, 1.0f, 0) != SW_OK) {
        // With rendering off, gxEndFrame returns early and does not end a scene that never began.
        gxvRenderEnabled = 0;
        return -3;
    }
    if (gxvD3DDevice->BeginScene() != SW_OK) {
        gxvRenderEnabled = 0;
        return -5;
    }
    // Starts the frame with an empty transparent list; batches recorded before this point are
    // dropped.
    gxvTFCount = 0;
    gxvTFDataUsed = 0;
    return 0;
}

void gxEndFrame()
{
    if (!gxvRenderEnabled || !gxvD3DDevice) return;
    // The device keeps no texture-manager statistics (GetInfo is refused), so the text stays empty.
    gxvD3DTextureInfo[0] = '\0';
    // Has to run before EndScene, since it draws, and after the frame's opaque geometry, whose
    // depth values decide which transparent pixels are hidden.
    gxiTransparentFacesDraw();
    if (gxvD3DDevice->EndScene() != SW_OK) {
        gxvRenderEnabled = 0;
        return;
    }
    gxvStatVerts = gxvStatFaces = 0;
    // A window gets a copy of the back buffer, full screen a flip. If presenting fails, rendering
    // is switched off until a restore is requested through gxvTryRestore.
    if (gxvWindowed)
        gxiUpdateWindow();
    else if (!gxvFrontBuffer || gxvFrontBuffer->Flip(nullptr, SW_FLIP_WAIT) != SW_OK)
        gxvRenderEnabled = 0;
}

void gxiUpdateWindow()
{
    if (!gxvWindowed) return;
    if (!gxvFrontBuffer || !gxvBackBuffer) {
        gxvRenderEnabled = 0;
        return;
    }
    // The window's client rectangle on the screen, as the present host knows it; the whole back buffer goes
    // there, cut to what the screen holds.
    SwRect window{0, 0, int32_t(gxvFrontBuffer->Width()), int32_t(gxvFrontBuffer->Height())};
    if (SwPresentHost* host = SwSystem::Get().PresentHost()) host->WindowRect(gxvHWnd, window);
    // Cuts the copy at the right edge of the screen: an 800-wide back buffer with its window at
    // 1500 on a 1920-wide screen copies 420 columns. The height is treated likewise.
    const int32_t w =
        std::min<int32_t>(int32_t(gxvBackBuffer->Width()), int32_t(gxvFrontBuffer->Width()) - window.left);
    const int32_t h =
        std::min<int32_t>(int32_t(gxvBackBuffer->Height()), int32_t(gxvFrontBuffer->Height()) - window.top);
    // Nothing to copy, or an origin left of or above the screen, skips this present without
    // switching rendering off.
    if (w <= 0 || h <= 0 || window.left < 0 || window.top < 0) return;
    const SwRect src{0, 0, w, h};
    const SwRect dst{window.left, window.top, window.left + w, window.top + h};
    if (gxvFrontBuffer->Blt(&dst, gxvBackBuffer, &src, SW_BLT_WAIT) != SW_OK) gxvRenderEnabled = 0;
}

// Restores the surfaces at once and flags the vertex buffers as lost. Unlike the restore in
// gxBeginFrame, it leaves gxvRenderEnabled and gxvTryRestore as they are.
int gxiSurfaceLost()
{
    if (!gxvDDraw || gxvDDraw->RestoreAllSurfaces() != SW_OK) return -1;
    MarkVertexBuffersLost();
    return 0;
}

float gxGetFps()
{
    return gxvFps;
}

uint32_t gxGetDwFps()
{
    return gxvDwFps;
}

void gxD3DTextureInfoEnable(uint32_t enable)
{
    gxvD3DTextureInfoEnable = enable;
}

const char* gxiGetD3DTextureInfo()
{
    return gxvD3DTextureInfo;
}

void gxTexture(uint32_t tex, uint32_t stage)
{
    if (stage >= GX_STAGE_COUNT) return;
    // Comes before the early return below, so the mip levels are refreshed even when the texture
    // is already bound to the stage.
    gxiTRefreshMipLevels(tex);
    // An out-of-range or empty handle, GX_NO_TEXTURE included, becomes a null surface and unbinds
    // the stage.
    GxSurface* surface = (tex < GX_TEXTURE_COUNT && gxvTTable[tex]) ? gxvTTable[tex]->surface : nullptr;
    // Skips a repeated bind, which matters for text, where each letter calls this. Code that sets
    // a device texture directly must keep gxvLastTextures in step, or a needed bind may be
    // skipped.
    if (gxvLastTextures[stage] == surface) return;
    gxvLastTextures[stage] = surface;
    if (gxvD3DDevice) gxvD3DDevice->SetTexture(stage, surface);
}

// ---------------------------------------------------------------------------------------------------------
// Viewports and clip planes

void gxSetViewport(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    // An x of 0xFFFFFFFF selects the whole screen, and the other arguments are ignored.
    if (x == 0xFFFFFFFF) {
        x = y = 0;
        w = gxvScrWidth;
        h = gxvScrHeight;
    }
    // The globals must describe the device's viewport, which picking and selection rebuild rays from: a
    // rectangle the device refuses leaves both as they were.
    const SwViewport viewport{x, y, w, h, 0.0f, 1.0f};
    if (!gxvD3DDevice || gxvD3DDevice->SetViewport(viewport) != SW_OK) {
        LOG("gxSetViewport(%u, %u, %u, %u) refused by the device", unsigned(x), unsigned(y), unsigned(w), unsigned(h));
        return;
    }
    gxvViewportX = x;
    gxvViewportY = y;
    gxvViewportW = w;
    gxvViewportH = h;
}

void gxGetViewport(uint32_t& x, uint32_t& y, uint32_t& w, uint32_t& h)
{
    x = gxvViewportX;
    y = gxvViewportY;
    w = gxvViewportW;
    h = gxvViewportH;
}

void gxGetClipPlanes(PLANE* p)
{
    const D3DVECTOR& eye = gxvViewFrom;
    const D3DVECTOR& front = gxvVFront;
    const D3DVECTOR center = eye + front * gxvZn;
    const D3DVECTOR half_u = gxvVU * 0.5f;  // right x HVW
    const D3DVECTOR half_v = gxvVV * 0.5f;  // up x HVH
    // p needs room for six planes, filled in the order near, far, left, right, top, bottom, with
    // normals pointing into the visible volume.
    p[0] = PLANE(center, front);
    p[1] = PLANE(eye + front * gxvZf, -front);
    if (gxvViewIsOrtho) {
        // A box: the side planes run along the view.
        p[2] = PLANE(center - half_u, gxvVRight);
        p[3] = PLANE(center + half_u, -gxvVRight);
        p[4] = PLANE(center + half_v, -gxvVUp);
        p[5] = PLANE(center - half_v, gxvVUp);
        return;
    }
    // The left edge of the view runs along front * Zn - right * HVW. Its dot product with this
    // normal is Zn * HVW - HVW * Zn = 0, so the plane contains that edge and passes through the
    // eye. The other three sides work the same way with signs and axes changed.
    p[2] = PLANE(center - half_u, Normalize(front * gxvHVW + gxvVRight * gxvZn));
    p[3] = PLANE(center + half_u, Normalize(front * gxvHVW - gxvVRight * gxvZn));
    p[4] = PLANE(center + half_v, Normalize(front * gxvHVH - gxvVUp * gxvZn));
    p[5] = PLANE(center - half_v, Normalize(front * gxvHVH + gxvVUp * gxvZn));
}

// ---------------------------------------------------------------------------------------------------------
// Transparent pass

int gxiTransparentFacesSort(const void* e1, const void* e2)
{
    // The elements are indices into gxvTFBuffer, not records. Larger distances sort first: squared
    // distances 9 and 4 give a difference of -5 and return -1, so the farther batch is drawn
    // before the nearer one it shows through.
    const float d1 = gxvTFBuffer[*static_cast<const uint32_t*>(e1)].sqr_dist;
    const float d2 = gxvTFBuffer[*static_cast<const uint32_t*>(e2)].sqr_dist;
    const float difference = d2 - d1;
    if (difference < 0.0f) return -1;
    if (difference > 0.0f) return 1;
    return 0;
}

namespace {

void SetTransparentStates()
{
    gxPresetMode(RM_ALPHA);
    gxiSetStateValue(GX_RS_ALPHATESTENABLE, 1);
    gxiSetStateValue(GX_RS_ALPHAREF, 0);
    gxiSetStateValue(GX_RS_ALPHAFUNC, CF_GREATER);
    gxColorOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxAlphaOp(OP_MODULATE, ARG_TEXTURE, ARG_DIFFUSE, 0);
    gxColorOp(OP_DISABLE, ARG_NONE, ARG_NONE, 1);
    gxAlphaOp(OP_DISABLE, ARG_NONE, ARG_NONE, 1);
    gxiSetStateValue(GX_RS_ALPHABLENDENABLE, 1);
    gxiSetStateValue(GX_RS_SRCBLEND, BM_SRCALPHA);
    gxiSetStateValue(GX_RS_DESTBLEND, BM_INVSRCALPHA);
    gxTextureAddress(TA_WRAP, TA_WRAP, 0);
    gxiSetStateValue(GX_RS_ZENABLE, 1);
    // Depth is tested but not written: opaque geometry still hides transparent faces, while these
    // do not block one another, and their order decides the blending.
    gxiSetStateValue(GX_RS_ZWRITEENABLE, 0);
    gxiSetStateValue(GX_RS_FOGENABLE, 0);
    gxiSetStateValue(GX_RS_SPECULARENABLE, 0);
    gxiSetStageValue(0, GX_TSS_TEXCOORDINDEX, 0);
}

// Replays a record with the world matrix, texture, blend modes and cull mode saved in it, since
// the current state belongs to other drawing by then. The matrix must be flushed before the draw
// call to take effect.
void DrawTransparentRecord(const GXTFRec& rec)
{
    gxMCurrent(GXM_WORLD);
    gxMSet(rec.wmat);
    gxTexture(rec.tex, 0);
    gxAlphaBlend(rec.src_bm, rec.dst_bm);
    gxiSetStateValue(GX_RS_CULLMODE, rec.cm);
    gxMFlush();
    // 0xFFFFFFFF means the batch has no vertex buffer and its vertices lie in gxvTFData at the
    // recorded offset.
    if (rec.vb == 0xFFFFFFFF)
        gxvD3DDevice->DrawPrimitive(rec.prim, rec.fvf, gxvTFData + rec.prim_data, rec.vertc, 0);
    else
        gxVBDraw(rec.vb, 0, 0xFFFFFFFF);
}

}  // namespace

int gxiTransparentFacesDraw()
{
    // Sorting a list of indices moves 4-byte numbers instead of whole records. The list is rebuilt
    // for each pass because the previous sort left it shuffled.
    for (uint32_t i = 0; i < gxvTFCount; ++i) gxvTFIndices[i] = i;
    if (gxvTFCount > 1) std::qsort(gxvTFIndices, gxvTFCount, sizeof(uint32_t), gxiTransparentFacesSort);
    // The pass leaves its states set whether or not anything was recorded, so what follows a frame end
    // does not depend on whether the frame had transparent faces.
    if (gxvD3DDevice) {
        SetTransparentStates();
        for (uint32_t i = 0; i < gxvTFCount; ++i) DrawTransparentRecord(gxvTFBuffer[gxvTFIndices[i]]);
    }
    gxMCurrent(GXM_WORLD);
    return gxiTransparentFacesReset();
}

int gxiTransparentFacesReset()
{
    gxvTFCount = 0;
    gxvTFDataUsed = 0;
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Read-back

namespace {

// Index of the mask's highest bit + 1 - 8: shifting the masked value right by it gives an 8-bit channel.
int ChannelShift(uint32_t mask)
{
    // A format without this channel has an empty mask, for which the search below would find no
    // bit to stop at.
    if (mask == 0) return 0;
    int top = 31;
    while (!(mask & (1u << top))) --top;
    // For 16-bit 5-6-5 pixels, red mask 0xF800 gives 8, green 0x07E0 gives 3 and blue 0x001F gives
    // -3.
    return top + 1 - 8;
}

// A negative shift moves left, so a 5-bit blue of 31 reads as 31 << 3 = 248.
uint32_t ShiftChannel(uint32_t value, int shift)
{
    return shift >= 0 ? value >> shift : value << -shift;
}

uint32_t UnshiftChannel(uint32_t value, int shift)
{
    return shift >= 0 ? value << shift : value >> -shift;
}

// False for any position while nothing is locked, so the pixel functions need no lock test of
// their own.
bool InsideLockedBuffer(uint32_t x, uint32_t y)
{
    return gxvLockBufferPixelSize != 0 && x < gxvLockBufferWidth && y < gxvLockBufferHeight;
}

}  // namespace

// Locks the back buffer whatever type is passed, and keeps its layout for the pixel functions
// until gxUnlockBuffer. Locks do not nest: a second call returns -1, and a failed lock returns -2.
int gxLockBuffer(GXBUF_TYPE /*t*/)
{
    if (gxvLockBufferPixelSize != 0) return -1;
    SwSurfaceDesc desc{};
    if (!gxvBackBuffer || gxvBackBuffer->Lock(nullptr, &desc, SW_LOCK_NOSYSLOCK) != SW_OK) {
        gxvLockBufferPixelSize = 0;
        return -2;
    }
    gxvLockBufferPixelSize = desc.format.bit_count / 8;
    for (int c = 0; c < 3; ++c) {
        gxvLockBufferMask[c] = desc.format.masks[c];
        gxvLockBufferShift[c] = ChannelShift(desc.format.masks[c]);
    }
    gxvLockBufferPtr = desc.bits;
    gxvLockBufferPitch = uint32_t(desc.pitch);
    gxvLockBufferWidth = desc.width;
    gxvLockBufferHeight = desc.height;
    if (gxvLockBufferPixelSize == 0) gxvLockBufferPixelSize = 1;  // a format without a bit count still counts as locked
    return 0;
}

void gxGetBuffer(uint32_t x, uint32_t y, unsigned char& r, unsigned char& g, unsigned char& b)
{
    // Positions outside the buffer, or reads without a lock, give pure red instead of touching
    // memory.
    if (!InsideLockedBuffer(x, y)) {
        r = 255;
        g = 0;
        b = 0;
        return;
    }
    const unsigned char* at = gxvLockBufferPtr + size_t(y) * gxvLockBufferPitch + size_t(x) * gxvLockBufferPixelSize;
    uint32_t pixel = 0;
    // Pixels of 2 and 4 bytes are decoded; for other sizes the value stays 0 and reads as black.
    // Copying with memcpy avoids any demand on alignment.
    if (gxvLockBufferPixelSize == 2) {
        uint16_t p16;
        std::memcpy(&p16, at, sizeof p16);
        pixel = p16;
    } else if (gxvLockBufferPixelSize == 4) {
        std::memcpy(&pixel, at, sizeof pixel);
    }
    unsigned char* out[3] = {&r, &g, &b};
    for (int c = 0; c < 3; ++c) *out[c] = uint8_t(ShiftChannel(pixel & gxvLockBufferMask[c], gxvLockBufferShift[c]));
}

void gxSetBuffer(uint32_t x, uint32_t y, unsigned char r, unsigned char g, unsigned char b)
{
    if (!InsideLockedBuffer(x, y)) return;
    const unsigned char channels[3] = {r, g, b};
    uint32_t pixel = 0;
    // The mask removes low bits that do not fit the channel: green 255 in 5-6-5 shifts to 0x7F8
    // and is cut to 0x7E0. Bits outside the three masks are written as zero.
    for (int c = 0; c < 3; ++c) pixel |= UnshiftChannel(channels[c], gxvLockBufferShift[c]) & gxvLockBufferMask[c];
    unsigned char* at = gxvLockBufferPtr + size_t(y) * gxvLockBufferPitch + size_t(x) * gxvLockBufferPixelSize;
    if (gxvLockBufferPixelSize == 2) {
        const uint16_t p16 = uint16_t(pixel);
        std::memcpy(at, &p16, sizeof p16);
    } else if (gxvLockBufferPixelSize == 4) {
        std::memcpy(at, &pixel, sizeof pixel);
    }
}

int gxUnlockBuffer()
{
    if (gxvLockBufferPixelSize == 0) return -1;
    // The lock state is dropped before the surface is asked to unlock, so even when -2 is returned
    // the pixel functions no longer use the old pointer and a new lock may be tried.
    gxvLockBufferPixelSize = 0;
    gxvLockBufferPtr = nullptr;
    if (!gxvBackBuffer || gxvBackBuffer->Unlock(nullptr) != SW_OK) return -2;
    return 0;
}
