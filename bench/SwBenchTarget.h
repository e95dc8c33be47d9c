/*
 * Sets up and tears down the chain of objects a device needs before it can draw. The constructor
 * creates them in order of dependence, each from the ones before it, and the destructor releases
 * them in reverse. The struct holds one reference to each and releases it once, which is why
 * copying is disabled.
 */
#pragma once
// An off-screen target with a 32-bit z-buffer and a device drawing into it, for the device benchmarks. Resets
// the global machine before and after.

#include "platform/sw/SwDevice.h"
#include "platform/sw/SwDirect3D.h"
#include "platform/sw/SwDirectDraw.h"
#include "platform/sw/SwSurface.h"
#include "platform/sw/SwSystem.h"

#include <cstdint>

namespace bh::sw {

struct SwBenchTarget {
    SwDirectDraw* ddraw = nullptr;
    SwDirect3D* d3d = nullptr;
    SwSurface* target = nullptr;
    SwSurface* zbuffer = nullptr;
    SwDevice* device = nullptr;

    SwBenchTarget(uint32_t width, uint32_t height)
    {
        SwSystem::Get().Reset();
        SwDirectDrawCreate(nullptr, &ddraw);
        ddraw->QueryDirect3D(&d3d);
        ddraw->SetCooperativeLevel(1, SW_SCL_NORMAL);
        SwSurfaceDesc desc{};
        desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT;
        desc.caps.caps = SW_CAPS_OFFSCREENPLAIN | SW_CAPS_3DDEVICE;
        desc.width = width;
        desc.height = height;
        ddraw->CreateSurface(desc, &target);
        // The descriptor is reused, so the z-buffer gets the target's width and height; only its
        // caps and format differ.
        desc.flags |= SW_SD_PIXELFORMAT;
        desc.caps.caps = SW_CAPS_ZBUFFER;
        desc.format = SwFormatDepth(32, 0);
        ddraw->CreateSurface(desc, &zbuffer);
        // Attached before the device is created, so that the device finds its depth buffer on the
        // target.
        target->AddAttachedSurface(zbuffer);
        d3d->CreateDevice(SwSystem::Get().Configuration().drivers[0].devices[0].desc.device_guid, target, &device);
    }

    ~SwBenchTarget()
    {
        SwRelease(device);
        SwRelease(zbuffer);
        SwRelease(target);
        SwRelease(d3d);
        SwRelease(ddraw);
        SwSystem::Get().Reset();
    }

    SwBenchTarget(const SwBenchTarget&) = delete;
    SwBenchTarget& operator=(const SwBenchTarget&) = delete;
};

}  // namespace bh::sw
