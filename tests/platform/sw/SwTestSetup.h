#pragma once
// A device on an off-screen target with a z-buffer, as the renderer sets one up windowed, for the device
// tests. Resets the global machine before and after.

#include "platform/sw/SwDevice.h"
#include "platform/sw/SwDirect3D.h"
#include "platform/sw/SwDirectDraw.h"
#include "platform/sw/SwSurface.h"
#include "platform/sw/SwSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace bh::sw::test {

// Vertex records of the layouts the tests draw.
struct ScreenVertex {  // SW_FVF_XYZRHW | SW_FVF_DIFFUSE
    float x, y, z, rhw;
    uint32_t diffuse;
};
struct ScreenTexVertex {  // SW_FVF_XYZRHW | SW_FVF_DIFFUSE | SW_FVF_TEX1
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
struct WorldVertex {  // SW_FVF_XYZ | SW_FVF_DIFFUSE
    float x, y, z;
    uint32_t diffuse;
};
struct WorldTexVertex {  // SW_FVF_XYZ | SW_FVF_DIFFUSE | SW_FVF_TEX1
    float x, y, z;
    uint32_t diffuse;
    float u, v;
};
constexpr uint32_t FVF_SCREEN = SW_FVF_XYZRHW | SW_FVF_DIFFUSE;
constexpr uint32_t FVF_SCREEN_TEX = SW_FVF_XYZRHW | SW_FVF_DIFFUSE | SW_FVF_TEX1;
constexpr uint32_t FVF_WORLD = SW_FVF_XYZ | SW_FVF_DIFFUSE;
constexpr uint32_t FVF_WORLD_TEX = SW_FVF_XYZ | SW_FVF_DIFFUSE | SW_FVF_TEX1;

// The choices of a random scene, from its seed.
struct SwChooser {
    std::mt19937 random;
    explicit SwChooser(uint32_t seed) : random(seed) {}
    uint32_t Pick(uint32_t n) { return uint32_t(random() % n); }
    float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
};

struct SwTestDevice {
    SwDirectDraw* ddraw = nullptr;
    SwDirect3D* d3d = nullptr;
    SwSurface* target = nullptr;
    SwSurface* zbuffer = nullptr;
    SwDevice* device = nullptr;

    bool Create(uint32_t w, uint32_t h, uint32_t padding = 0, bool alpha_target = false)
    {
        SwConfiguration config = SwSystem::DefaultConfiguration();
        config.pitch_padding = padding;
        SwSystem::Get().Install(config);
        if (SwDirectDrawCreate(nullptr, &ddraw) != SW_OK) return false;
        if (ddraw->QueryDirect3D(&d3d) != SW_OK) return false;
        if (ddraw->SetCooperativeLevel(1, SW_SCL_NORMAL) != SW_OK) return false;
        SwSurfaceDesc desc{};
        desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT;
        desc.caps.caps = SW_CAPS_OFFSCREENPLAIN | SW_CAPS_3DDEVICE;
        desc.width = w;
        desc.height = h;
        if (alpha_target) desc.flags |= SW_SD_PIXELFORMAT, desc.format = SwFormatA8R8G8B8();
        if (ddraw->CreateSurface(desc, &target) != SW_OK) return false;
        desc.flags |= SW_SD_PIXELFORMAT;
        desc.caps.caps = SW_CAPS_ZBUFFER;
        desc.format = SwFormatDepth(32, 0);
        if (ddraw->CreateSurface(desc, &zbuffer) != SW_OK) return false;
        if (target->AddAttachedSurface(zbuffer) != SW_OK) return false;
        const SwGuid guid = SwSystem::Get().Configuration().drivers[0].devices[0].desc.device_guid;
        return d3d->CreateDevice(guid, target, &device) == SW_OK;
    }

    uint32_t Pixel(uint32_t x, uint32_t y) const
    {
        const uint8_t* row = target->Bits() + size_t(y) * size_t(target->Pitch());
        return uint32_t(row[x * 4]) | uint32_t(row[x * 4 + 1]) << 8 | uint32_t(row[x * 4 + 2]) << 16 |
               uint32_t(row[x * 4 + 3]) << 24;
    }

    // The colour-only state of flat drawing: stage 0 selects the diffuse colour, no blending.
    void FlatColourState()
    {
        device->SetTextureStageState(0, SW_TSS_COLOROP, SW_TOP_SELECTARG2);
        device->SetTextureStageState(0, SW_TSS_COLORARG2, SW_TA_DIFFUSE);
        device->SetTextureStageState(0, SW_TSS_ALPHAOP, SW_TOP_DISABLE);
    }

    // An A8R8G8B8 texture of w x h texels given as 0xAARRGGBB, with `levels` mip levels (each level
    // filled with `texels` of level 0 halved by picking the top-left texel of each 2 x 2 block).
    SwSurface* MakeTexture(uint32_t w, uint32_t h, const uint32_t* texels, uint32_t levels = 1)
    {
        SwSurfaceDesc desc{};
        desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT | SW_SD_PIXELFORMAT | SW_SD_MIPMAPCOUNT;
        desc.caps.caps = SW_CAPS_TEXTURE | (levels > 1 ? SW_CAPS_MIPMAP | SW_CAPS_COMPLEX : 0);
        desc.width = w;
        desc.height = h;
        desc.mipmap_count = levels;
        desc.format = SwFormatA8R8G8B8();
        SwSurface* texture = nullptr;
        if (ddraw->CreateSurface(desc, &texture) != SW_OK) return nullptr;
        SwSurface* level = texture;
        for (uint32_t k = 0; level; ++k) {
            FillLevel(level, texels, w, k);
            level = level->NextLevel();
        }
        return texture;
    }

    static void FillLevel(SwSurface* level, const uint32_t* texels, uint32_t w, uint32_t k)
    {
        SwSurfaceDesc locked{};
        if (level->Lock(nullptr, &locked, SW_LOCK_WRITEONLY) != SW_OK) return;
        for (uint32_t y = 0; y < locked.height; ++y)
            for (uint32_t x = 0; x < locked.width; ++x) {
                uint32_t c = texels[size_t(y << k) * w + (x << k)];
                uint8_t* p = locked.bits + size_t(y) * size_t(locked.pitch) + x * 4;
                p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16), p[3] = uint8_t(c >> 24);
            }
        level->Unlock(nullptr);
    }

    // What the target and z-buffer hold: the pixels row by row without the rows' padding, the depths, and
    // the pixels the device has stored.
    struct Frame {
        std::vector<uint8_t> colour;
        std::vector<float> depth;
        uint64_t pixels = 0;
    };
    Frame Take() const
    {
        Frame frame;
        frame.pixels = device->Stats().pixels_written;
        const uint32_t w = target->Width(), h = target->Height();
        const uint8_t* bits = target->Bits();
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* row = bits + size_t(y) * size_t(target->Pitch());
            frame.colour.insert(frame.colour.end(), row, row + size_t(w) * 4);
        }
        const float* depth = zbuffer->Depth();
        frame.depth.assign(depth, depth + size_t(w) * h);
        return frame;
    }

    ~SwTestDevice()
    {
        SwRelease(device);
        SwRelease(zbuffer);
        SwRelease(target);
        SwRelease(d3d);
        SwRelease(ddraw);
        SwSystem::Get().Reset();
    }
};

}  // namespace bh::sw::test
