#include "platform/sw/SwDirectDraw.h"

#include "platform/sw/SwClipper.h"
#include "platform/sw/SwDirect3D.h"
#include "platform/sw/SwRenderQueue.h"
#include "platform/sw/SwSurface.h"

#include <algorithm>
#include <cstring>

namespace bh::sw {

namespace {

constexpr uint32_t MAX_SURFACE_SIDE = 16384;

bool SameFormat(const SwPixelFormat& a, const SwPixelFormat& b)
{
    return a.flags == b.flags && a.bit_count == b.bit_count && a.z_bits == b.z_bits &&
           a.stencil_bits == b.stencil_bits && std::equal(a.masks, a.masks + 4, b.masks);
}

SwPixelFormat ModeFormat(uint32_t bpp)
{
    if (bpp == 16) return SwFormatR5G6B5();
    if (bpp == 24) return SwFormatR8G8B8();
    if (bpp == 32) return SwFormatX8R8G8B8();
    return SwPixelFormat{0, bpp, {0, 0, 0, 0}, 0, 0};
}

// Levels of a full chain down to 1 x 1.
uint32_t FullChain(uint32_t w, uint32_t h)
{
    uint32_t levels = 1;
    while (w > 1 || h > 1) w = std::max(1u, w / 2), h = std::max(1u, h / 2), ++levels;
    return levels;
}

}  // namespace

int SwDirectDrawEnumerate(SwDriverCallback callback, void* context)
{
    if (!callback) return SW_E_INVALID;
    for (const SwDriverInfo& driver : SwSystem::Get().Configuration().drivers) {
        if (!callback(driver.has_guid ? &driver.guid : nullptr, driver.description.c_str(), driver.name.c_str(),
                      context))
            break;
    }
    return SW_OK;
}

int SwDirectDrawCreate(const SwGuid* guid, SwDirectDraw** out)
{
    if (!out) return SW_E_INVALID;
    *out = nullptr;
    if (SwSystem::Get().ShouldFail(SwStep::CREATE_DIRECTDRAW)) return SW_E_FAIL;
    for (const SwDriverInfo& driver : SwSystem::Get().Configuration().drivers) {
        bool matches =
            guid ? (driver.has_guid && std::memcmp(driver.guid.bytes, guid->bytes, 16) == 0) : !driver.has_guid;
        if (!matches) continue;
        *out = new SwDirectDraw(driver);
        return SW_OK;
    }
    return SW_E_NOT_FOUND;
}

SwDirectDraw::SwDirectDraw(const SwDriverInfo& driver_in)
    : driver(driver_in),
      screen_width(SwSystem::Get().Configuration().desktop_width),
      screen_height(SwSystem::Get().Configuration().desktop_height)
{
}

SwDirectDraw::~SwDirectDraw() = default;

int SwDirectDraw::QueryDirect3D(SwDirect3D** out)
{
    if (!out) return SW_E_INVALID;
    *out = nullptr;
    if (SwSystem::Get().ShouldFail(SwStep::QUERY_DIRECT3D)) return SW_E_FAIL;
    *out = new SwDirect3D(this);
    return SW_OK;
}

int SwDirectDraw::GetCaps(SwDriverCaps* caps)
{
    if (!caps) return SW_E_INVALID;
    if (SwSystem::Get().ShouldFail(SwStep::GET_CAPS)) return SW_E_FAIL;
    *caps = driver.caps;
    return SW_OK;
}

int SwDirectDraw::SetCooperativeLevel(SwWindowId new_window, uint32_t flags)
{
    bool normal = (flags & SW_SCL_NORMAL) != 0;
    bool exclusive = (flags & (SW_SCL_FULLSCREEN | SW_SCL_EXCLUSIVE)) == (SW_SCL_FULLSCREEN | SW_SCL_EXCLUSIVE);
    if (normal == exclusive) return SW_E_INVALID;
    if (SwSystem::Get().ShouldFail(SwStep::SET_COOPERATIVE_LEVEL)) return SW_E_FAIL;
    window = new_window;
    cooperative_flags = flags;
    if (normal) RestoreDisplayMode();
    return SW_OK;
}

int SwDirectDraw::EnumDisplayModes(uint32_t, const SwSurfaceDesc* filter, void* context, SwModeCallback callback)
{
    if (!callback) return SW_E_INVALID;
    for (const SwDisplayModeInfo& mode : driver.modes) {
        if (filter && (filter->flags & SW_SD_WIDTH) && filter->width != mode.width) continue;
        if (filter && (filter->flags & SW_SD_HEIGHT) && filter->height != mode.height) continue;
        SwSurfaceDesc desc{};
        desc.flags = SW_SD_WIDTH | SW_SD_HEIGHT | SW_SD_PIXELFORMAT | (mode.refresh_hz ? SW_SD_REFRESHRATE : 0);
        desc.width = mode.width;
        desc.height = mode.height;
        desc.refresh_rate = mode.refresh_hz;
        desc.format = ModeFormat(mode.bits_per_pixel);
        desc.pitch = int32_t(mode.width * (mode.bits_per_pixel / 8));
        if (!callback(&desc, context)) break;
    }
    return SW_OK;
}

int SwDirectDraw::SetDisplayMode(uint32_t w, uint32_t h, uint32_t bpp, uint32_t refresh, uint32_t)
{
    if (!(cooperative_flags & SW_SCL_EXCLUSIVE)) return SW_E_WRONG_STATE;
    bool known = std::any_of(driver.modes.begin(), driver.modes.end(), [&](const SwDisplayModeInfo& m) {
        return m.width == w && m.height == h && m.bits_per_pixel == bpp && (refresh == 0 || m.refresh_hz == refresh);
    });
    if (!known) return SW_E_INVALID;
    if (SwSystem::Get().ShouldFail(SwStep::SET_DISPLAY_MODE)) return SW_E_FAIL;
    screen_width = w;
    screen_height = h;
    has_display_mode = true;
    return SW_OK;
}

int SwDirectDraw::RestoreDisplayMode()
{
    screen_width = SwSystem::Get().Configuration().desktop_width;
    screen_height = SwSystem::Get().Configuration().desktop_height;
    has_display_mode = false;
    return SW_OK;
}

int SwDirectDraw::CreateSurface(const SwSurfaceDesc& desc, SwSurface** out)
{
    if (!out) return SW_E_INVALID;
    *out = nullptr;
    uint32_t caps = (desc.flags & SW_SD_CAPS) ? desc.caps.caps : 0;
    if (caps & SW_CAPS_PRIMARYSURFACE) return CreatePrimary(desc, out);
    if (caps & SW_CAPS_TEXTURE) return CreateTexture(desc, out);
    bool sized = (desc.flags & SW_SD_WIDTH) && (desc.flags & SW_SD_HEIGHT) && desc.width > 0 && desc.height > 0 &&
                 desc.width <= MAX_SURFACE_SIDE && desc.height <= MAX_SURFACE_SIDE;
    if (!sized) return SW_E_INVALID;
    SwSurfaceDesc made = desc;
    made.caps.caps2 = desc.caps.caps2;
    if (caps & SW_CAPS_ZBUFFER) {
        if (!(desc.flags & SW_SD_PIXELFORMAT) || !IsDepthFormat(desc.format)) return SW_E_INVALID;
        if (SwSystem::Get().ShouldFail(SwStep::CREATE_ZBUFFER)) return SW_E_FAIL;
    } else if (caps & SW_CAPS_OFFSCREENPLAIN) {
        if (!(desc.flags & SW_SD_PIXELFORMAT)) made.format = SwFormatX8R8G8B8();
        uint32_t bits = made.format.bit_count;
        if (!(made.format.flags & SW_PF_RGB) || (bits != 16 && bits != 24 && bits != 32)) return SW_E_INVALID;
        if (SwSystem::Get().ShouldFail(SwStep::CREATE_OFFSCREEN)) return SW_E_FAIL;
    } else {
        return SW_E_INVALID;
    }
    *out = new SwSurface(this, made, SwSystem::Get().Configuration().pitch_padding);
    return SW_OK;
}

int SwDirectDraw::CreatePrimary(const SwSurfaceDesc& desc, SwSurface** out)
{
    if (cooperative_flags == 0 || primary) return SW_E_WRONG_STATE;
    bool flip = (desc.caps.caps & SW_CAPS_FLIP) != 0;
    if (flip && (!(cooperative_flags & SW_SCL_EXCLUSIVE) || !(desc.flags & SW_SD_BACKBUFFERCOUNT) ||
                 desc.backbuffer_count != 1))
        return SW_E_INVALID;
    if (SwSystem::Get().ShouldFail(flip ? SwStep::CREATE_FLIP_CHAIN : SwStep::CREATE_PRIMARY)) return SW_E_FAIL;
    SwSurfaceDesc made{};
    made.width = screen_width;
    made.height = screen_height;
    made.format = SwFormatX8R8G8B8();
    made.caps = desc.caps;
    made.caps.caps |= flip ? SW_CAPS_FRONTBUFFER : 0;
    uint32_t padding = SwSystem::Get().Configuration().pitch_padding;
    SwSurface* screen = new SwSurface(this, made, padding);
    if (flip) {
        made.caps.caps = (desc.caps.caps & ~(SW_CAPS_PRIMARYSURFACE | SW_CAPS_FRONTBUFFER)) | SW_CAPS_BACKBUFFER;
        screen->back_buffer = new SwSurface(this, made, padding);
    }
    primary = screen;
    *out = screen;
    return SW_OK;
}

int SwDirectDraw::CreateTexture(const SwSurfaceDesc& desc, SwSurface** out)
{
    bool sized = (desc.flags & SW_SD_WIDTH) && (desc.flags & SW_SD_HEIGHT) && desc.width > 0 && desc.height > 0 &&
                 desc.width <= MAX_SURFACE_SIDE && desc.height <= MAX_SURFACE_SIDE;
    if (!sized || !(desc.flags & SW_SD_PIXELFORMAT) || !IsTextureFormat(desc.format)) return SW_E_INVALID;
    uint32_t levels = 1;
    if (desc.caps.caps & SW_CAPS_MIPMAP) {
        levels = FullChain(desc.width, desc.height);
        if (desc.flags & SW_SD_MIPMAPCOUNT) levels = std::clamp(desc.mipmap_count, 1u, levels);
    }
    if (SwSystem::Get().ShouldFail(SwStep::CREATE_TEXTURE)) return SW_E_FAIL;
    bool cube = (desc.caps.caps2 & SW_CAPS2_CUBEMAP) != 0;
    SwSurfaceDesc top = desc;
    if (cube) top.caps.caps2 = (desc.caps.caps2 & ~SW_CAPS2_CUBEMAP_ALLFACES) | SW_CAPS2_CUBEMAP_POSITIVEX;
    SwSurface* texture = CreateTextureChain(top, levels);
    if (cube) {
        for (uint32_t face = 1; face < 6; ++face) {
            SwSurfaceDesc side = desc;
            side.caps.caps2 = (desc.caps.caps2 & ~SW_CAPS2_CUBEMAP_ALLFACES) | (SW_CAPS2_CUBEMAP_POSITIVEX << face);
            texture->faces[face - 1] = CreateTextureChain(side, levels);
        }
    }
    *out = texture;
    return SW_OK;
}

SwSurface* SwDirectDraw::CreateTextureChain(const SwSurfaceDesc& desc, uint32_t levels)
{
    uint32_t padding = SwSystem::Get().Configuration().pitch_padding;
    SwSurface* top = new SwSurface(this, desc, padding);
    SwSurface* above = top;
    SwSurfaceDesc level = desc;
    for (uint32_t k = 1; k < levels; ++k) {
        level.width = std::max(1u, level.width / 2);
        level.height = std::max(1u, level.height / 2);
        level.caps.caps2 |= SW_CAPS2_MIPMAPSUBLEVEL;
        above->next_level = new SwSurface(this, level, padding);
        above = above->next_level;
    }
    return top;
}

bool SwDirectDraw::IsTextureFormat(const SwPixelFormat& format) const
{
    for (const SwDeviceInfo& device : driver.devices)
        for (const SwPixelFormat& known : device.texture_formats)
            if (SameFormat(known, format)) return true;
    return false;
}

bool SwDirectDraw::IsDepthFormat(const SwPixelFormat& format) const
{
    for (const SwDeviceInfo& device : driver.devices)
        for (const SwPixelFormat& known : device.zbuffer_formats)
            if (SameFormat(known, format)) return true;
    return false;
}

int SwDirectDraw::CreateClipper(uint32_t flags, SwClipper** out)
{
    if (!out) return SW_E_INVALID;
    *out = nullptr;
    if (flags != 0) return SW_E_INVALID;
    if (SwSystem::Get().ShouldFail(SwStep::CREATE_CLIPPER)) return SW_E_FAIL;
    *out = new SwClipper();
    return SW_OK;
}

int SwDirectDraw::RestoreAllSurfaces()
{
    if (SwSystem::Get().ShouldFail(SwStep::RESTORE)) return SW_E_FAIL;
    for (SwSurface* surface : surfaces) surface->Revive();
    return SW_OK;
}

void SwDirectDraw::LoseAllSurfaces()
{
    SwRenderQueue::FlushAll();
    for (SwSurface* surface : surfaces) surface->MarkLost();
}

void SwDirectDraw::Register(SwSurface* surface)
{
    surfaces.push_back(surface);
}

void SwDirectDraw::Unregister(SwSurface* surface)
{
    surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), surface), surfaces.end());
    if (primary == surface) primary = nullptr;
}

}  // namespace bh::sw
