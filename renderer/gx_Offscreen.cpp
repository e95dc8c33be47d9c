// Off-screen rendering: a target of its own size with its own depth buffer and device stands in for the
// back buffer and device while it is open, and the window's renderer comes back exactly as it was.

#include "renderer/gx.h"

#include "platform/sw/SwDevice.h"
#include "platform/sw/SwDirect3D.h"
#include "platform/sw/SwDirectDraw.h"
#include "platform/sw/SwSurface.h"

#include <algorithm>
#include <cstring>

using namespace bh::sw;

namespace {

// What an open off-screen target replaced.
struct SavedRenderer {
    bool is_open = false;
    GxDevice* device = nullptr;
    GxSurface* back_buffer = nullptr;
    GxSurface* zbuffer = nullptr;
    uint32_t stencil_bits = 0;
    uint32_t viewport[4] = {};
    uint32_t render_enabled = 0, try_restore = 0, bg_color = 0, bg_erase = 0;
    uint32_t state_values[GX_STATE_COUNT] = {};
    uint32_t stage_values[GX_STAGE_COUNT][GX_STAGE_STATE_COUNT] = {};
    GxSurface* textures[GX_STAGE_COUNT] = {};
    D3DMATRIX matrices[GXM_COUNT];
    uint32_t matrix_dirty = 0;  // the slots not sent to the window's device yet
    uint32_t current_matrix = GXM_WORLD;
    // What gxMUpdate derived from the window's slots.
    D3DVECTOR view_from, right, up, front, base, u, v;
    float zn = 0.0f, zf = 0.0f, hvw = 0.0f, hvh = 0.0f;
    uint32_t is_ortho = 0;
};

SavedRenderer saved;

// The depth format of the window's z-buffer, else the device type's first.
bool DepthFormat(SwPixelFormat& format)
{
    if (gxvZBuffer && gxvZBuffer->GetPixelFormat(&format) == SW_OK) return true;
    if (gxvCurD3DDevice && gxvCurD3DDevice->zbuffer_formats) {
        format = gxvCurD3DDevice->zbuffer_formats->format;
        return true;
    }
    return false;
}

int CreateTarget(uint32_t w, uint32_t h, GxSurface*& target, GxSurface*& zbuffer, GxDevice*& device)
{
    SwSurfaceDesc desc{};
    desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT;
    desc.caps.caps = SW_CAPS_OFFSCREENPLAIN | SW_CAPS_3DDEVICE;
    desc.width = w;
    desc.height = h;
    if (gxvDDraw->CreateSurface(desc, &target) != SW_OK) return -2;
    SwPixelFormat depth{};
    if (!DepthFormat(depth)) return -3;
    desc = SwSurfaceDesc{};
    desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT | SW_SD_PIXELFORMAT;
    desc.caps.caps = SW_CAPS_ZBUFFER;
    desc.width = w;
    desc.height = h;
    desc.format = depth;
    if (gxvDDraw->CreateSurface(desc, &zbuffer) != SW_OK) return -3;
    if (target->AddAttachedSurface(zbuffer) != SW_OK) return -3;
    if (gxvD3D->CreateDevice(gxvCurD3DDevice->device.device_guid, target, &device) != SW_OK) return -4;
    return 0;
}

void SaveRenderer()
{
    saved.device = gxvD3DDevice;
    saved.back_buffer = gxvBackBuffer;
    saved.zbuffer = gxvZBuffer;
    saved.stencil_bits = gxvStencilBits;
    saved.viewport[0] = gxvViewportX, saved.viewport[1] = gxvViewportY;
    saved.viewport[2] = gxvViewportW, saved.viewport[3] = gxvViewportH;
    saved.render_enabled = gxvRenderEnabled, saved.try_restore = gxvTryRestore;
    saved.bg_color = gxvBgColor, saved.bg_erase = gxvBgErase;
    std::memcpy(saved.state_values, gxvLastStateValues, sizeof saved.state_values);
    std::memcpy(saved.stage_values, gxvLastStageValues, sizeof saved.stage_values);
    std::copy(std::begin(gxvLastTextures), std::end(gxvLastTextures), saved.textures);
    std::copy(std::begin(gxvMatrices), std::end(gxvMatrices), saved.matrices);
    saved.matrix_dirty = gxvMatrixDirty;
    saved.current_matrix = cur_matrix;
    saved.view_from = gxvViewFrom, saved.right = gxvVRight, saved.up = gxvVUp, saved.front = gxvVFront;
    saved.base = gxvVBase, saved.u = gxvVU, saved.v = gxvVV;
    saved.zn = gxvZn, saved.zf = gxvZf, saved.hvw = gxvHVW, saved.hvh = gxvHVH;
    saved.is_ortho = gxvViewIsOrtho;
}

// The new device starts with the transforms the window's device has, so the slots sent to that one stay
// sent: a slot the program never set (all zeros) is not pushed over the device's identity.
void CopyTransforms(const GxDevice& from, GxDevice& to)
{
    for (uint32_t type : gxvDeviceTransforms) {
        SwMatrix m{};
        if (from.GetTransform(type, &m) == SW_OK) to.SetTransform(type, m);
    }
}

void RestoreViewVolume()
{
    gxvViewFrom = saved.view_from, gxvVRight = saved.right, gxvVUp = saved.up, gxvVFront = saved.front;
    gxvVBase = saved.base, gxvVU = saved.u, gxvVV = saved.v;
    gxvZn = saved.zn, gxvZf = saved.zf, gxvHVW = saved.hvw, gxvHVH = saved.hvh;
    gxvViewIsOrtho = saved.is_ortho;
}

}  // namespace

int gxBeginOffscreen(uint32_t w, uint32_t h)
{
    if (saved.is_open || !gxvDDraw || !gxvD3D || !gxvCurD3DDevice || w == 0 || h == 0) return -1;
    gxEnd(0);  // a batch opened for the window's device must not reach the new one
    GxSurface *target = nullptr, *zbuffer = nullptr;
    GxDevice* device = nullptr;
    if (const int code = CreateTarget(w, h, target, zbuffer, device); code != 0) {
        SwRelease(device);
        SwRelease(zbuffer);
        SwRelease(target);
        return code;
    }
    SaveRenderer();
    if (saved.device) CopyTransforms(*saved.device, *device);
    saved.is_open = true;
    gxvD3DDevice = device;
    gxvBackBuffer = target;
    gxvZBuffer = zbuffer;
    SwPixelFormat depth{};
    gxvStencilBits = zbuffer->GetPixelFormat(&depth) == SW_OK ? depth.stencil_bits : 0;
    gxvRenderEnabled = 1;
    gxvTryRestore = 0;
    gxiResetStateCaches();
    for (GxSurface*& t : gxvLastTextures) t = nullptr;
    gxSetViewport(0, 0, w, h);
    gxiSetStateValue(GX_RS_LIGHTING, 0);
    gxiSetStateValue(GX_RS_COLORVERTEX, 0);
    return 0;
}

void gxEndOffscreen()
{
    if (!saved.is_open) return;
    gxEnd(0);
    if (gxvLockBufferPixelSize != 0) gxUnlockBuffer();
    SwRelease(gxvD3DDevice);
    SwRelease(gxvZBuffer);
    SwRelease(gxvBackBuffer);
    gxvD3DDevice = saved.device;
    gxvBackBuffer = saved.back_buffer;
    gxvZBuffer = saved.zbuffer;
    gxvStencilBits = saved.stencil_bits;
    gxvViewportX = saved.viewport[0], gxvViewportY = saved.viewport[1];
    gxvViewportW = saved.viewport[2], gxvViewportH = saved.viewport[3];
    gxvRenderEnabled = saved.render_enabled, gxvTryRestore = saved.try_restore;
    gxvBgColor = saved.bg_color, gxvBgErase = saved.bg_erase;
    // The window's device never saw the off-screen states: its caches are still true.
    std::memcpy(gxvLastStateValues, saved.state_values, sizeof saved.state_values);
    std::memcpy(gxvLastStageValues, saved.stage_values, sizeof saved.stage_values);
    std::copy(std::begin(saved.textures), std::end(saved.textures), gxvLastTextures);
    std::copy(std::begin(saved.matrices), std::end(saved.matrices), gxvMatrices);
    cur_matrix = saved.current_matrix;
    // The window's device never saw the off-screen transforms either: what it had not been sent before is
    // all it still needs (sending every slot would push slots the program never set over its transforms).
    gxvMatrixDirty = saved.matrix_dirty;
    RestoreViewVolume();
    saved = SavedRenderer{};
}

bool gxIsOffscreen()
{
    return saved.is_open;
}
