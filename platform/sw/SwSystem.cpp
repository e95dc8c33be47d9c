/*
 * Holds the machine description that callers read through one shared instance, plus a table with
 * one pending failure per step and the present-host pointer. Construction runs through Reset, so
 * the default configuration, an empty failure table and a null host are in place before first use.
 * Install replaces only the configuration. InjectFailure arms one table entry, and ShouldFail then
 * uses it up call by call.
 */
#include "platform/sw/SwSystem.h"

namespace bh::sw {

namespace {

SwDeviceInfo DefaultDevice()
{
    SwDeviceInfo device;
    device.name = "Direct3D T&L HAL";
    device.description = "Software rasterizer with transform and lighting";
    device.desc = SwDeviceDesc{};
    device.desc.dev_caps = SW_DEVCAPS_HWTRANSFORMANDLIGHT;
    device.desc.tri_texture_caps = SW_TEXCAPS_PERSPECTIVE | SW_TEXCAPS_ALPHA | SW_TEXCAPS_CUBEMAP;
    device.desc.line_texture_caps = device.desc.tri_texture_caps;
    device.desc.max_texture_width = 4096;
    device.desc.max_texture_height = 4096;
    device.desc.max_texture_blend_stages = SW_STAGE_COUNT;
    device.desc.max_simultaneous_textures = SW_STAGE_COUNT;
    device.desc.max_user_clip_planes = 0;
    device.desc.max_active_lights = 0;
    device.desc.max_texture_coordinate_sets = SW_MAX_TEXCOORD_SETS;
    const uint8_t guid[16] = {'B', 'H', 'S', 'W', 'T', 'L', 'H', 'A', 'L', 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) device.desc.device_guid.bytes[i] = guid[i];
    device.zbuffer_formats = {SwFormatDepth(16, 0), SwFormatDepth(24, 8), SwFormatDepth(32, 0)};
    // The renderer lists formats in the reverse of this order and takes the first exact fit, so the deep
    // formats are reported last to be found first.
    device.texture_formats = {SwFormatV8U8L8(),   SwFormatA8(),       SwFormatA4R4G4B4(),
                              SwFormatA1R5G5B5(), SwFormatX1R5G5B5(), SwFormatR5G6B5(),
                              SwFormatR8G8B8(),   SwFormatA8R8G8B8(), SwFormatX8R8G8B8()};
    return device;
}

}  // namespace

SwSystem& SwSystem::Get()
{
    static SwSystem instance;
    return instance;
}

SwSystem::SwSystem()
{
    Reset();
}

SwConfiguration SwSystem::DefaultConfiguration()
{
    SwDriverInfo driver;
    driver.has_guid = false;
    driver.guid = SwGuid{};
    driver.name = "display";
    driver.description = "Primary Display Driver";
    // 256u << 20 is 268,435,456, which fits the 32-bit memory fields; 4096u << 20 would wrap to 0.
    driver.caps = SwDriverCaps{0, 0, 256u << 20, 256u << 20};
    const uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}, {1920, 1080}};
    for (const auto& size : sizes) {
        driver.modes.push_back({size[0], size[1], 16, 60});
        driver.modes.push_back({size[0], size[1], 32, 60});
    }
    driver.devices.push_back(DefaultDevice());
    SwConfiguration config;
    // push_back copies the driver, so its modes and devices must be complete by this point.
    config.drivers.push_back(driver);
    config.desktop_width = 1920;
    config.desktop_height = 1080;
    config.pitch_padding = 0;
    return config;
}

void SwSystem::Install(const SwConfiguration& new_config)
{
    // Assigns into the same object: a reference from Configuration() sees the new contents, but
    // pointers into the old vectors may dangle.
    config = new_config;
}

void SwSystem::Reset()
{
    config = DefaultConfiguration();
    ClearFailures();
    present_host = nullptr;
}

void SwSystem::InjectFailure(SwStep step, uint32_t skip, uint32_t count)
{
    // COUNT is also the array size, so this check keeps the index inside injections.
    if (step >= SwStep::COUNT) return;
    injections[uint32_t(step)] = Injection{skip, count};
}

void SwSystem::ClearFailures()
{
    for (Injection& injection : injections) injection = Injection{0, 0};
}

bool SwSystem::ShouldFail(SwStep step)
{
    if (step >= SwStep::COUNT) return false;
    Injection& injection = injections[uint32_t(step)];
    // Count is tested before skip, so an entry with count 0 is inert whatever its skip. With skip
    // 2 and count 1, two calls pass, the third fails and brings count to 0, and later calls pass.
    if (injection.count == 0) return false;
    if (injection.skip > 0) {
        --injection.skip;
        return false;
    }
    // SW_ALWAYS is left undecremented, so such an entry keeps failing until it is cleared or
    // replaced.
    if (injection.count != SW_ALWAYS) --injection.count;
    return true;
}

}  // namespace bh::sw
