#pragma once
// Helpers of the texture tests: image files written into the test's game folder, and texel read-back.

#include "renderer/gx.h"

#include "GxFixture.h"

#include "foundation/TGAClass.h"
#include "platform/sw/SwDevice.h"
#include "platform/sw/SwSurface.h"
#include "platform/sw/SwSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gxtest {

// Writes a TGA of w x h pixels (`bytes`: blue, green, red[, alpha] or grey per pixel, top row first) to the
// Linux path `file`, creating its folders.
inline void WriteTga(const std::string& file, uint32_t w, uint32_t h, uint32_t bpp, const std::vector<uint8_t>& bytes)
{
    std::filesystem::path p(file);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    TGAHeaderStruct header;
    header.imageType = bpp == 8 ? 3 : 2;
    header.width = uint16_t(w);
    header.height = uint16_t(h);
    header.pixel_size = uint8_t(bpp);
    header.image_desc = uint8_t(TGA_DESC_TOP_FIRST | (bpp == 32 ? 8 : 0));
    TGAClass image;
    image.CreateNewImage(&header);
    ASSERT_NE(image.imgDataPtr, nullptr);
    ASSERT_EQ(bytes.size(), size_t(w) * h * (bpp / 8));
    std::copy(bytes.begin(), bytes.end(), image.imgDataPtr);
    ASSERT_EQ(image.SaveImage(file.c_str()), TGA_OK);
}

// A w x h image of one colour (bytes blue, green, red[, alpha]).
inline std::vector<uint8_t> Uniform(uint32_t w, uint32_t h, std::vector<uint8_t> pixel)
{
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < w * h; ++i) bytes.insert(bytes.end(), pixel.begin(), pixel.end());
    return bytes;
}

// Level `level` (of cube face `face`) of a texture as 0xAARRGGBB texels; empty when it does not exist.
inline std::vector<uint32_t> LevelTexels(uint32_t handle, uint32_t level, uint32_t face = 0)
{
    if (handle >= GX_TEXTURE_COUNT || !gxvTTable[handle]) return {};
    bh::sw::SwSurface* s = gxvTTable[handle]->surface->Face(face);
    for (uint32_t k = 0; s && k < level; ++k) s = s->NextLevel();
    if (!s) return {};
    const uint32_t* t = s->Texels();
    return std::vector<uint32_t>(t, t + size_t(s->Width()) * s->Height());
}

inline uint32_t LevelWidth(uint32_t handle, uint32_t level)
{
    bh::sw::SwSurface* s = gxvTTable[handle]->surface;
    for (uint32_t k = 0; s && k < level; ++k) s = s->NextLevel();
    return s ? s->Width() : 0;
}

// Tests destroy everything they made before the renderer goes, so that each test sees only its own.
inline void DestroyEveryTexture()
{
    for (uint32_t i = 0; i < GX_TEXTURE_COUNT; ++i) gxTDestroy(i);
}

inline uint32_t OccupiedSlots()
{
    uint32_t n = 0;
    for (GXTexture* t : gxvTTable) n += t != nullptr;
    return n;
}

// A running renderer on a device whose texture formats keep eight bits per channel where the type allows:
// the device tree lists formats in the reverse of their report order, so the 16-bit formats are reported
// first to come last. `max_side` is the device's largest texture width and height.
class GxTextureFixture : public GxEnumeratedTest {
protected:
    void SetUp() override { Open(4096); }
    void Open(uint32_t max_side)
    {
        GxEnumeratedTest::SetUp();
        bh::sw::SwConfiguration config = bh::sw::SwSystem::DefaultConfiguration();
        bh::sw::SwDeviceInfo& device = config.drivers[0].devices[0];
        device.texture_formats = {bh::sw::SwFormatR5G6B5(),   bh::sw::SwFormatR8G8B8(), bh::sw::SwFormatA8R8G8B8(),
                                  bh::sw::SwFormatX8R8G8B8(), bh::sw::SwFormatA8(),     bh::sw::SwFormatV8U8L8()};
        device.desc.max_texture_width = device.desc.max_texture_height = max_side;
        Reopen(config);
    }
    void Reopen(const bh::sw::SwConfiguration& config)
    {
        gxRelease();
        bh::sw::SwSystem::Get().Install(config);
        gxInit(WINDOW);
        ASSERT_TRUE(Choose());
        ASSERT_EQ(gxSetMode(256, 256, 32, 32, 0, 0, 1), 0);
    }
    void TearDown() override
    {
        DestroyEveryTexture();
        gxvTForceMipmap = gxvTForceType = gxvTForceBpp = gxvTForceScaleDown = 0xFFFFFFFF;
        GxEnumeratedTest::TearDown();
    }
};

}  // namespace gxtest
