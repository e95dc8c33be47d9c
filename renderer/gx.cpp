// Device enumeration, the choice of driver and device, opening and releasing the device, and the
// transparent-face pool.

#include "renderer/gx.h"

#include "renderer/gx_Aux.h"

#include "platform/sw/SwClipper.h"
#include "platform/sw/SwDevice.h"
#include "platform/sw/SwDirect3D.h"
#include "platform/sw/SwDirectDraw.h"
#include "platform/sw/SwSurface.h"
#include "shell/Log.h"

#include <algorithm>
#include <cstring>

using namespace bh::sw;

bh::sw::SwWindowId gxvHWnd = 0;
GX_DDDevice* gxvRootDevices = nullptr;
GX_DDDevice* gxvCurDDDevice = nullptr;
GX_D3DDevice* gxvCurD3DDevice = nullptr;
GxDirectDraw* gxvDDraw = nullptr;
GxDirect3D* gxvD3D = nullptr;
GxDevice* gxvD3DDevice = nullptr;
GxSurface* gxvFrontBuffer = nullptr;
GxSurface* gxvBackBuffer = nullptr;
GxSurface* gxvZBuffer = nullptr;
uint32_t gxvWindowed = 0;
uint32_t gxvScrWidth = 0, gxvScrHeight = 0;
uint32_t gxvStencilBits = 0;
uint32_t gxvViewportX = 0, gxvViewportY = 0, gxvViewportW = 0, gxvViewportH = 0;
uint32_t gxvTryRestore = 0;
GxDirectDraw* tmp_device = nullptr;
GxDirect3D* tmp_d3d = nullptr;

GXTFRec* gxvTFBuffer = nullptr;
uint32_t* gxvTFIndices = nullptr;
uint32_t gxvTFCount = 0, gxvTFMaxCount = 0;
unsigned char* gxvTFData = nullptr;
uint32_t gxvTFDataUsed = 0, gxvTFDataSize = 0;

namespace {

// Names and descriptions are cut so that the 256-byte fields always end in a NUL.
void CopyName(char (&field)[256], const char* text)
{
    std::memset(field, 0, sizeof field);
    if (text) std::strncpy(field, text, sizeof field - 1);
}

template <class Node>
void FreeList(Node*& head)
{
    while (head) {
        Node* next = head->next;
        delete head;
        head = next;
    }
}

void FreeModes(GX_DisplayMode*& modes)
{
    while (modes) {
        GX_DisplayMode* next = modes->next;
        FreeList(modes->refresh);
        FreeList(modes->depth);
        delete modes;
        modes = next;
    }
}

// --- enumeration callbacks (context: the list head or record that receives the new node)

int dd_enum_callback(const SwGuid* guid, const char* description, const char* name, void* context)
{
    auto* head = static_cast<GX_DDDevice**>(context);
    auto* dd = new GX_DDDevice{};
    if (guid) {
        dd->guid = *guid;
        dd->guid_ptr = &dd->guid;
    }
    CopyName(dd->desc, description);
    CopyName(dd->name, name);
    dd->next = *head;
    *head = dd;
    return 1;
}

int dd_enum_modes(const SwSurfaceDesc* mode, void* context)
{
    auto* d3d = static_cast<GX_D3DDevice*>(context);
    const uint32_t rate = (mode->flags & SW_SD_REFRESHRATE) ? mode->refresh_rate : 0;
    const uint32_t bpp = mode->format.bit_count;
    if (bpp == 8 || bpp == 24) return 1;
    GX_DisplayMode* found = d3d->modes;
    while (found && !(found->w == mode->width && found->h == mode->height)) found = found->next;
    if (!found) {
        found = new GX_DisplayMode{};
        found->w = mode->width;
        found->h = mode->height;
        found->top = d3d;
        found->next = d3d->modes;
        d3d->modes = found;
    }
    GX_Refresh* r = found->refresh;
    while (r && r->n != rate) r = r->next;
    if (!r) found->refresh = new GX_Refresh{rate, found->refresh};
    GX_RenderDepth* d = found->depth;
    while (d && d->bpp != bpp) d = d->next;
    if (!d) found->depth = new GX_RenderDepth{bpp, found->depth};
    return 1;
}

int zbuf_enum_callback(const SwPixelFormat* format, void* context)
{
    auto* d3d = static_cast<GX_D3DDevice*>(context);
    d3d->zbuffer_formats = new GX_ZBufferDepth{*format, d3d->zbuffer_formats};
    return 1;
}

int tf_enum_callback(const SwPixelFormat* format, void* context)
{
    auto* d3d = static_cast<GX_D3DDevice*>(context);
    d3d->texture_formats = new GX_TextureFormat{*format, d3d->texture_formats};
    return 1;
}

// Texture formats are known only to a real device, so one is opened briefly on a full-screen primary.
// A driver for which that fails keeps an empty texture-format list.
void EnumTextureFormats(GX_D3DDevice* d3d)
{
    if (tmp_device->SetCooperativeLevel(gxvHWnd, SW_SCL_FULLSCREEN | SW_SCL_EXCLUSIVE) != SW_OK) return;
    SwSurfaceDesc desc{};
    desc.flags = SW_SD_CAPS;
    desc.caps.caps = SW_CAPS_PRIMARYSURFACE | SW_CAPS_3DDEVICE | SW_CAPS_VIDEOMEMORY;
    SwSurface* surface = nullptr;
    if (tmp_device->CreateSurface(desc, &surface) == SW_OK) {
        SwDevice* device = nullptr;
        if (tmp_d3d->CreateDevice(d3d->device.device_guid, surface, &device) == SW_OK)
            device->EnumTextureFormats(tf_enum_callback, d3d);
        SwRelease(device);
        SwRelease(surface);
    }
    tmp_device->SetCooperativeLevel(gxvHWnd, SW_SCL_NORMAL);
}

int d3d_enum_callback(const char* description, const char* name, const SwDeviceDesc* desc, void* context)
{
    auto* dd = static_cast<GX_DDDevice*>(context);
    auto* d3d = new GX_D3DDevice{};
    d3d->top = dd;
    CopyName(d3d->desc, description);
    CopyName(d3d->name, name);
    d3d->device = *desc;
    d3d->next = dd->devices;
    dd->devices = d3d;
    tmp_device->EnumDisplayModes(SW_EDM_REFRESHRATES, nullptr, d3d, dd_enum_modes);
    tmp_d3d->EnumZBufferFormats(desc->device_guid, zbuf_enum_callback, d3d);
    EnumTextureFormats(d3d);
    return 1;
}

// The whole tree, freshly. A driver whose display object or Direct3D side cannot be created is kept
// without devices.
void EnumerateTree()
{
    gxiFreeRootDevices();
    SwDirectDrawEnumerate(dd_enum_callback, &gxvRootDevices);
    for (GX_DDDevice* dd = gxvRootDevices; dd; dd = dd->next) {
        if (SwDirectDrawCreate(dd->guid_ptr, &tmp_device) != SW_OK) {
            tmp_device = nullptr;
            continue;
        }
        if (tmp_device->QueryDirect3D(&tmp_d3d) == SW_OK)
            tmp_d3d->EnumDevices(d3d_enum_callback, dd);
        else
            tmp_d3d = nullptr;
        SwRelease(tmp_d3d);
        SwRelease(tmp_device);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Enumeration and choice

int gxInit(bh::sw::SwWindowId hwnd)
{
    gxvDDraw = nullptr;
    gxvD3DDevice = nullptr;
    gxvD3D = nullptr;
    gxvZBuffer = nullptr;
    gxvFrontBuffer = nullptr;
    gxvBackBuffer = nullptr;
    gxvHWnd = hwnd;
    EnumerateTree();
    gxInitFonts();
    gxiInitSin();
    gxiInitSqrt();
    return 0;
}

GX_DDDevice* gxGetRootDevice()
{
    return gxvRootDevices;
}

int gxiCheckDriversAndModes()
{
    EnumerateTree();
    return 0;
}

void gxiFreeRootDevices()
{
    // The chosen driver and device are nodes of this tree: kept, they would point into freed memory and the
    // next gxSetMode would read and write it. A new tree needs a new choice (gxiSetRenderer).
    gxvCurDDDevice = nullptr;
    gxvCurD3DDevice = nullptr;
    while (gxvRootDevices) {
        GX_DDDevice* dd = gxvRootDevices;
        gxvRootDevices = dd->next;
        while (dd->devices) {
            GX_D3DDevice* d3d = dd->devices;
            dd->devices = d3d->next;
            FreeList(d3d->texture_formats);
            FreeList(d3d->zbuffer_formats);
            FreeModes(d3d->modes);
            delete d3d;
        }
        delete dd;
    }
}

int gxiSetRenderer(GX_DDDevice* dd, GX_D3DDevice* d3d)
{
    gxvCurDDDevice = dd;
    gxvCurD3DDevice = d3d;
    gxiTDestroy();
    gxiTInit();
    gxiStateBlockTableInit();
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Opening the device

namespace {

// The deepest format within both limits; of equal ones the later in the list wins, and a format must beat
// the best so far in both depths.
const GX_ZBufferDepth* ChooseZBufferFormat(uint32_t zbpp, uint32_t stbpp)
{
    if (!gxvCurD3DDevice) return nullptr;
    const GX_ZBufferDepth* best = nullptr;
    uint32_t best_z = 0, best_stencil = 0;
    for (const GX_ZBufferDepth* f = gxvCurD3DDevice->zbuffer_formats; f; f = f->next) {
        const uint32_t z = f->format.z_bits, stencil = f->format.stencil_bits;
        if (z <= zbpp && stencil <= stbpp && z >= best_z && stencil >= best_stencil) {
            best = f;
            best_z = z;
            best_stencil = stencil;
        }
    }
    return best;
}

// Releases every interface of the running mode, as gxRelease does and as a failed gxSetMode must.
void ReleaseInterfaces()
{
    if (gxvDDraw) gxvDDraw->SetCooperativeLevel(gxvHWnd, SW_SCL_NORMAL);
    SwRelease(gxvD3DDevice);
    SwRelease(gxvD3D);
    SwRelease(gxvDDraw);
    SwRelease(gxvBackBuffer);
    SwRelease(gxvFrontBuffer);
    SwRelease(gxvZBuffer);
    // The stage cache held plain pointers to surfaces that may now be gone.
    for (GxSurface*& surface : gxvLastTextures) surface = nullptr;
    gxvRenderEnabled = 0;
}

int CreateWindowedSurfaces(uint32_t w, uint32_t h)
{
    SwSurfaceDesc desc{};
    desc.flags = SW_SD_CAPS;
    desc.caps.caps = SW_CAPS_PRIMARYSURFACE;
    if (gxvDDraw->CreateSurface(desc, &gxvFrontBuffer) != SW_OK) return -5;
    desc = SwSurfaceDesc{};
    desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT;
    desc.caps.caps = SW_CAPS_OFFSCREENPLAIN | SW_CAPS_3DDEVICE;
    desc.width = w;
    desc.height = h;
    if (gxvDDraw->CreateSurface(desc, &gxvBackBuffer) != SW_OK) return -6;
    SwClipper* clipper = nullptr;
    if (gxvDDraw->CreateClipper(0, &clipper) != SW_OK) return -7;
    int code = 0;
    if (clipper->SetHWnd(0, gxvHWnd) != SW_OK)
        code = -8;
    else if (gxvFrontBuffer->SetClipper(clipper) != SW_OK)
        code = -9;
    SwRelease(clipper);
    return code;
}

int CreateFullScreenSurfaces(uint32_t w, uint32_t h, uint32_t bpp, uint32_t refresh)
{
    if (gxvDDraw->SetDisplayMode(w, h, bpp, refresh, 0) != SW_OK) return -10;
    SwSurfaceDesc desc{};
    desc.flags = SW_SD_CAPS | SW_SD_BACKBUFFERCOUNT;
    desc.backbuffer_count = 1;
    desc.caps.caps = SW_CAPS_PRIMARYSURFACE | SW_CAPS_FLIP | SW_CAPS_COMPLEX | SW_CAPS_3DDEVICE | SW_CAPS_VIDEOMEMORY;
    if (gxvDDraw->CreateSurface(desc, &gxvFrontBuffer) != SW_OK) {
        desc.caps.caps &= ~SW_CAPS_VIDEOMEMORY;
        if (gxvDDraw->CreateSurface(desc, &gxvFrontBuffer) != SW_OK) return -11;
    }
    const SwSurfaceCaps back_caps{SW_CAPS_BACKBUFFER, 0};
    if (gxvFrontBuffer->GetAttachedSurface(back_caps, &gxvBackBuffer) != SW_OK) return -12;
    return 0;
}

int CreateZBuffer(uint32_t w, uint32_t h, const GX_ZBufferDepth& format)
{
    SwSurfaceDesc desc{};
    desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT | SW_SD_PIXELFORMAT;
    desc.caps.caps = SW_CAPS_ZBUFFER | SW_CAPS_VIDEOMEMORY;
    desc.width = w;
    desc.height = h;
    desc.format = format.format;
    gxvStencilBits = format.format.stencil_bits;
    if (gxvDDraw->CreateSurface(desc, &gxvZBuffer) != SW_OK) return -14;
    if (gxvBackBuffer->AddAttachedSurface(gxvZBuffer) != SW_OK) return -15;
    return 0;
}

// Steps 4 to 9 of opening the device; the caller releases what was created when this fails. The display
// object and its Direct3D side report -2 and -3, codes the steps after them never use.
int CreateDevice(uint32_t w, uint32_t h, uint32_t bpp, const GX_ZBufferDepth& zformat, uint32_t refresh,
                 uint32_t windowed)
{
    if (!gxvCurDDDevice || SwDirectDrawCreate(gxvCurDDDevice->guid_ptr, &gxvDDraw) != SW_OK) return -2;
    if (gxvDDraw->QueryDirect3D(&gxvD3D) != SW_OK) return -3;
    gxvCurDDDevice->caps = SwDriverCaps{};
    gxvDDraw->GetCaps(&gxvCurDDDevice->caps);
    const uint32_t level =
        windowed ? (SW_SCL_NORMAL | SW_SCL_FPUSETUP) : (SW_SCL_FULLSCREEN | SW_SCL_EXCLUSIVE | SW_SCL_FPUSETUP);
    if (gxvDDraw->SetCooperativeLevel(gxvHWnd, level) != SW_OK) return -4;
    const int code = windowed ? CreateWindowedSurfaces(w, h) : CreateFullScreenSurfaces(w, h, bpp, refresh);
    if (code != 0) return code;
    if (const int zcode = CreateZBuffer(w, h, zformat); zcode != 0) return zcode;
    if (gxvD3D->CreateDevice(gxvCurD3DDevice->device.device_guid, gxvBackBuffer, &gxvD3DDevice) != SW_OK) return -16;
    return 0;
}

}  // namespace

int gxSetMode(uint32_t w, uint32_t h, uint32_t bpp, uint32_t zbpp, uint32_t stbpp, uint32_t refresh, uint32_t windowed)
{
    const GX_ZBufferDepth* zformat = ChooseZBufferFormat(zbpp, stbpp);
    if (!zformat) return -1;
    gxvTFCount = 0;
    gxvTFDataUsed = 0;
    // The window itself is placed and shown by the shell's view layer; the device only needs its id.
    ReleaseInterfaces();  // a second call replaces the running mode instead of leaking it
    const int code = CreateDevice(w, h, bpp, *zformat, refresh, windowed);
    if (code != 0) {
        LOG("gxSetMode(%u, %u, %u): step %d failed", unsigned(w), unsigned(h), unsigned(bpp), code);
        ReleaseInterfaces();
        return code;
    }
    gxvWindowed = windowed;
    gxvScrWidth = w;
    gxvScrHeight = h;
    const SwViewport viewport{0, 0, w, h, 0.0f, 1.0f};
    gxvD3DDevice->SetViewport(viewport);
    gxvViewportX = gxvViewportY = 0;
    gxvViewportW = w;
    gxvViewportH = h;
    gxvBgErase = 1;
    gxvBgColor = 0x00FF0000;
    gxiResetStateCaches();
    gxiSetStateValue(GX_RS_LIGHTING, 0);
    gxiSetStateValue(GX_RS_COLORVERTEX, 0);
    return 0;
}

unsigned char gxIsWindowed()
{
    return gxvWindowed != 0 ? 1 : 0;
}

GxSurface* gxiGetBackBuffer()
{
    return gxvBackBuffer;
}

GxSurface* gxiGetFrontBuffer()
{
    return gxvFrontBuffer;
}

int gxRelease()
{
    ReleaseInterfaces();
    gxiTransparentFacesFree();
    gxiFreeRootDevices();
    gxiTDestroy();
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Transparent-face pool

GXTFRec* gxiGetTFRec()
{
    if (gxvTFCount == gxvTFMaxCount) {
        const uint32_t capacity = gxvTFMaxCount + GX_TF_RECORD_STEP;
        auto* records = new GXTFRec[capacity];
        auto* indices = new uint32_t[capacity];
        std::copy(gxvTFBuffer, gxvTFBuffer + gxvTFCount, records);
        std::copy(gxvTFIndices, gxvTFIndices + gxvTFCount, indices);
        delete[] gxvTFBuffer;
        delete[] gxvTFIndices;
        gxvTFBuffer = records;
        gxvTFIndices = indices;
        gxvTFMaxCount = capacity;
    }
    return &gxvTFBuffer[gxvTFCount++];
}

uint32_t gxiGetTFData(uint32_t bytes)
{
    uint64_t size = gxvTFDataSize;
    while (uint64_t(gxvTFDataUsed) + bytes + GX_TF_BATCH_MARGIN > size) size += GX_TF_DATA_STEP;
    if (size != gxvTFDataSize) gxiReallocTFData(uint32_t(size));
    const uint32_t offset = gxvTFDataUsed;
    gxvTFDataUsed += bytes;
    return offset;
}

void gxiReallocTFData(uint32_t n)
{
    if (n < gxvTFDataSize) return;
    // GX_VERTEX_GUARD bytes beyond the size: room for the field writers of one vertex past the end.
    auto* data = new unsigned char[size_t(n) + GX_VERTEX_GUARD]();
    if (gxvTFData) std::memcpy(data, gxvTFData, gxvTFDataSize);
    delete[] gxvTFData;
    gxvTFData = data;
    gxvTFDataSize = n;
}

void gxiTransparentFacesFree()
{
    delete[] gxvTFBuffer;
    delete[] gxvTFIndices;
    delete[] gxvTFData;
    gxvTFBuffer = nullptr;
    gxvTFIndices = nullptr;
    gxvTFData = nullptr;
    gxvTFCount = gxvTFMaxCount = 0;
    gxvTFDataUsed = gxvTFDataSize = 0;
}
