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

namespace bh::sw::test {

struct SwTestDevice {
    SwDirectDraw* ddraw = nullptr;
    SwDirect3D* d3d = nullptr;
    SwSurface* target = nullptr;
    SwSurface* zbuffer = nullptr;
    SwDevice* device = nullptr;

    bool Create(uint32_t w, uint32_t h, uint32_t padding = 0)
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
