#pragma once
// The machine the device runs on: which display drivers exist, their Direct3D-style devices, display modes,
// depth and texture formats, where presented pixels go, and which creation steps fail. One global
// instance; tests install other configurations and inject failures so that every error path of the
// renderer's set-up can be reached, and Reset() returns to the default machine.
//
// Report order. Enumeration reports entries in the order of the configuration's vectors:
//   drivers in `drivers` order, devices in `devices` order, display modes in `modes` order, depth formats in
//   `zbuffer_formats` order and texture formats in `texture_formats` order.
// The default configuration (DefaultConfiguration) is one primary display driver (no GUID, name "display",
// description "Primary Display Driver") with one device named "Direct3D T&L HAL" and:
//   modes        640x480, 800x600, 1024x768, 1280x1024, 1600x1200, 1920x1080, each at 16 then 32 bits per
//                pixel, each at 60 Hz (sizes in that order, depths in that order);
//   depth        16/0, 24/8, 32/0 (z bits / stencil bits);
//   textures     V8U8L8 (bump), A8, A4R4G4B4, A1R5G5B5, X1R5G5B5, R5G6B5, R8G8B8, A8R8G8B8, X8R8G8B8:
//                the renderer keeps them newest first and takes the first exact fit, so a 32-bit opaque
//                request gets X8R8G8B8, 24-bit R8G8B8, 16-bit R5G6B5, a 32-bit one with alpha A8R8G8B8,
//                16-bit A4R4G4B4, an 8-bit alpha request A8;
//   limits       textures up to 4096 x 4096, 8 blend stages, 8 coordinate sets, no user clip planes,
//                cube maps supported, hardware transform and lighting reported;
//   desktop      1920 x 1080, X8R8G8B8; no pitch padding.

#include "platform/sw/SwPresentHost.h"
#include "platform/sw/SwTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bh::sw {

struct SwDisplayModeInfo {
    uint32_t width, height;
    uint32_t bits_per_pixel;
    uint32_t refresh_hz;  // 0: the mode reports no rate
};

struct SwDeviceInfo {
    std::string name;  // as reported, e.g. "Direct3D T&L HAL"
    std::string description;
    SwDeviceDesc desc;
    std::vector<SwPixelFormat> zbuffer_formats;
    std::vector<SwPixelFormat> texture_formats;
};

struct SwDriverInfo {
    bool has_guid;  // false: the primary display driver, reported without a GUID
    SwGuid guid;
    std::string name;
    std::string description;
    SwDriverCaps caps;
    std::vector<SwDisplayModeInfo> modes;
    std::vector<SwDeviceInfo> devices;
};

struct SwConfiguration {
    std::vector<SwDriverInfo> drivers;
    uint32_t desktop_width, desktop_height;  // size of the windowed primary surface
    uint32_t pitch_padding;                  // bytes added to every surface row (tests pad pitches)
};

// Steps that can be made to fail. Each names one kind of call; a surface creation is classified by its caps.
enum class SwStep : uint32_t {
    CREATE_DIRECTDRAW,  // SwDirectDrawCreate
    QUERY_DIRECT3D,     // SwDirectDraw::QueryDirect3D
    GET_CAPS,           // SwDirectDraw::GetCaps
    SET_COOPERATIVE_LEVEL,
    SET_DISPLAY_MODE,
    CREATE_PRIMARY,     // primary surface without flip chain
    CREATE_FLIP_CHAIN,  // primary surface with back buffers
    CREATE_OFFSCREEN,   // off-screen plain surface
    CREATE_ZBUFFER,
    CREATE_TEXTURE,
    GET_ATTACHED_SURFACE,
    ADD_ATTACHED_SURFACE,
    CREATE_CLIPPER,
    CLIPPER_SET_WINDOW,
    SET_CLIPPER,
    CREATE_DEVICE,
    CREATE_VERTEX_BUFFER,
    LOCK,  // surface and vertex-buffer locks
    UNLOCK,
    RESTORE,  // RestoreAllSurfaces and SwSurface::Restore
    CLEAR,
    BEGIN_SCENE,
    END_SCENE,
    BLT,
    FLIP,
    CREATE_STATE_BLOCK,
    APPLY_STATE_BLOCK,
    DELETE_STATE_BLOCK,
    COUNT
};

constexpr uint32_t SW_ALWAYS = 0xFFFFFFFFu;

class SwSystem {
public:
    static SwSystem& Get();

    // The default machine described above.
    static SwConfiguration DefaultConfiguration();

    // Installs a configuration; DirectDraw objects created later see it. Clears no injected failure.
    void Install(const SwConfiguration& config);
    const SwConfiguration& Configuration() const { return config; }

    // Default configuration, no failures, no present host.
    void Reset();

    // The call of `step` fails with SW_E_FAIL after `skip` further successful calls, for `count` calls
    // (SW_ALWAYS: until cleared). A later injection for the same step replaces the earlier one.
    void InjectFailure(SwStep step, uint32_t skip = 0, uint32_t count = SW_ALWAYS);
    void ClearFailures();
    // Called by the device at each step: true when this call must fail (and counts it).
    bool ShouldFail(SwStep step);

    // Host that receives presented rectangles; null: none. Not owned.
    void SetPresentHost(SwPresentHost* host) { present_host = host; }
    SwPresentHost* PresentHost() const { return present_host; }

private:
    SwSystem();

    struct Injection {
        uint32_t skip;
        uint32_t count;
    };
    SwConfiguration config;
    Injection injections[uint32_t(SwStep::COUNT)];
    SwPresentHost* present_host = nullptr;
};

}  // namespace bh::sw
