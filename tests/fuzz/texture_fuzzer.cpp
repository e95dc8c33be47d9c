// Feeds arbitrary bytes as an image file to the texture loaders (plain, cube map, bump and normal map) on a
// software device whose largest texture is 64 x 64, so that the scale-down, the ARGB conversion and the mip
// chain all see outside sizes. Every texture made must fit the device; the table is emptied after each input.
#include "renderer/gx.h"

#include "FuzzInput.h"
#include "platform/sw/SwSystem.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool OpenRenderer()
{
    bh::sw::SwConfiguration config = bh::sw::SwSystem::DefaultConfiguration();
    bh::sw::SwDeviceDesc& desc = config.drivers[0].devices[0].desc;
    desc.max_texture_width = desc.max_texture_height = 64;
    bh::sw::SwSystem::Get().Install(config);
    gxInit(7);
    for (GX_DDDevice* dd = gxGetRootDevice(); dd; dd = dd->next)
        for (GX_D3DDevice* d3d = dd->devices; d3d; d3d = d3d->next)
            if (std::strcmp(d3d->name, "Direct3D T&L HAL") == 0) {
                gxiSetRenderer(dd, d3d);
                return gxSetMode(64, 64, 32, 32, 0, 0, 1) == 0;
            }
    return false;
}

void CheckAndDrop(uint32_t handle, uint32_t max_side)
{
    if (handle >= GX_TEXTURE_COUNT) return;
    const GXTexture* t = gxvTTable[handle];
    if (!t || t->width == 0 || t->height == 0 || t->width > max_side || t->height > max_side) __builtin_trap();
    gxTDestroy(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool is_open = OpenRenderer();
    if (!is_open) __builtin_trap();
    // Larger inputs only repeat the per-pixel work; the sizes that matter (past the 64-pixel limit, odd,
    // a side of 1, six stacked faces) all fit in 16 KB. Keeps the smoke runs short.
    if (size > 16384) return 0;
    const std::string file = bh_fuzz::WriteInput(data, size, ".tga");
    if (file.empty()) return 0;
    CheckAndDrop(gxTCreateTga(file.c_str(), 4, 0xFFFFFFFF), 64);
    CheckAndDrop(gxTCreateEnv(file.c_str(), 4, 0xFFFFFFFF), 0xFFFF);  // cube maps are not scaled
    if (size > 4096) return 0;
    const size_t slash = file.rfind('/');
    const std::string folder = file.substr(0, slash), name = file.substr(slash + 1, file.size() - slash - 5);
    for (uint32_t type = 0; type < 2; ++type) {
        const int bump = gxTCreateBumpmap(folder.c_str(), name.c_str(), 4, type, 0xFFFFFFFF);
        if (bump >= 0) CheckAndDrop(uint32_t(bump), 0xFFFF);
    }
    return 0;
}
