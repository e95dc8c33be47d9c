#pragma once
// The display object of one driver: cooperative level, display modes, surfaces and clippers, and the way
// to its Direct3D side (QueryDirect3D). Created by SwDirectDrawCreate for a driver of the installed
// configuration (SwSystem); drivers are listed by SwDirectDrawEnumerate in report order.
//
// Surface kinds, by the caps of the description given to CreateSurface:
//   SW_CAPS_PRIMARYSURFACE            the screen: desktop size (windowed) or display-mode size (after
//                                     SetDisplayMode); with SW_CAPS_FLIP and a back-buffer count of 1 a flip
//                                     chain whose back buffer is a render target of the same size;
//   SW_CAPS_OFFSCREENPLAIN            width x height in the given format, else X8R8G8B8;
//   SW_CAPS_ZBUFFER                   width x height in the given depth format (it must be one of the
//                                     driver's first device's depth formats);
//   SW_CAPS_TEXTURE                   width x height in the given format (one of the device's texture
//                                     formats), with SW_CAPS_MIPMAP and a mip-map count that many levels
//                                     (each half the size of the one above, never below 1; count 0 gives
//                                     one level), with SW_CAPS2_CUBEMAP six faces of width x height.
// A primary surface needs a cooperative level to be set; only one primary exists at a time.

#include "platform/sw/SwObject.h"
#include "platform/sw/SwSystem.h"
#include "platform/sw/SwTypes.h"

#include <cstdint>
#include <vector>

namespace bh::sw {

class SwClipper;
class SwDirect3D;
class SwDirectDraw;
class SwSurface;

// Called once per driver in report order; `guid` is null for the primary display driver. Return non-zero
// to go on, 0 to stop.
using SwDriverCallback = int (*)(const SwGuid* guid, const char* description, const char* name, void* context);
// Called once per display mode in report order with width, height, refresh rate (SW_SD_REFRESHRATE set
// when the mode has one) and the mode's pixel format (bit_count = bits per pixel).
using SwModeCallback = int (*)(const SwSurfaceDesc* mode, void* context);

// Lists the drivers of the installed configuration. Always SW_OK.
int SwDirectDrawEnumerate(SwDriverCallback callback, void* context);
// Creates the display object of the driver with `guid` (null: the driver reported without a GUID).
// SW_E_NOT_FOUND when no driver matches; SW_E_FAIL when the step is made to fail.
int SwDirectDrawCreate(const SwGuid* guid, SwDirectDraw** out);

class SwDirectDraw : public SwObject {
public:
    // The Direct3D side of this driver, with a new reference.
    int QueryDirect3D(SwDirect3D** out);
    int GetCaps(SwDriverCaps* caps);
    // SW_SCL_NORMAL (windowed) or SW_SCL_FULLSCREEN | SW_SCL_EXCLUSIVE, optionally | SW_SCL_FPUSETUP.
    int SetCooperativeLevel(SwWindowId window, uint32_t flags);
    int EnumDisplayModes(uint32_t flags, const SwSurfaceDesc* filter, void* context, SwModeCallback callback);
    // Full screen only (after an exclusive cooperative level): the mode must be one of the driver's
    // (refresh 0 matches any rate). SW_E_INVALID for an unknown mode, SW_E_WRONG_STATE when not exclusive.
    int SetDisplayMode(uint32_t width, uint32_t height, uint32_t bpp, uint32_t refresh, uint32_t flags);
    int RestoreDisplayMode();
    int CreateSurface(const SwSurfaceDesc& desc, SwSurface** out);
    int CreateClipper(uint32_t flags, SwClipper** out);
    // Restores every lost surface of this object.
    int RestoreAllSurfaces();

    // ---- For the device and for tests ----
    const SwDriverInfo& Driver() const { return driver; }
    // Marks every surface of this object lost, as a mode switch by another program would.
    void LoseAllSurfaces();
    uint32_t ScreenWidth() const { return screen_width; }
    uint32_t ScreenHeight() const { return screen_height; }
    SwWindowId Window() const { return window; }

private:
    friend int SwDirectDrawCreate(const SwGuid* guid, SwDirectDraw** out);
    friend class SwSurface;
    explicit SwDirectDraw(const SwDriverInfo& driver);
    ~SwDirectDraw() override;

    int CreatePrimary(const SwSurfaceDesc& desc, SwSurface** out);
    int CreateTexture(const SwSurfaceDesc& desc, SwSurface** out);
    SwSurface* CreateTextureChain(const SwSurfaceDesc& desc, uint32_t levels);
    bool IsTextureFormat(const SwPixelFormat& format) const;
    bool IsDepthFormat(const SwPixelFormat& format) const;
    void Register(SwSurface* surface);
    void Unregister(SwSurface* surface);

    SwDriverInfo driver;
    SwWindowId window = 0;
    uint32_t cooperative_flags = 0;
    uint32_t screen_width, screen_height;
    bool has_display_mode = false;
    SwSurface* primary = nullptr;      // not owned: cleared when the primary goes
    std::vector<SwSurface*> surfaces;  // not owned: every live surface, for restore and loss
};

}  // namespace bh::sw
