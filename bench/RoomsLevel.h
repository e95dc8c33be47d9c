#pragma once
// A generated level for the compiler's benchmarks: k x k rooms (256 x 128 x 256 inside) under one floor and
// one ceiling, joined by doorways that portals fill, with one visibility eye (not traced) per room.

#include "entities/Entity.h"
#include "objects/Brush.h"
#include "platform/sw/SwSystem.h"
#include "renderer/gx.h"
#include "scene/World.h"

#include <cstring>

namespace bh_bench {

// The renderer on a fresh software device, 640 x 480 at 32 bits (window 7); false without its device.
inline bool StartRenderer()
{
    bh::sw::SwSystem::Get().Reset();
    gxInit(7);
    for (GX_DDDevice* dd = gxGetRootDevice(); dd; dd = dd->next)
        for (GX_D3DDevice* d3d = dd->devices; d3d; d3d = d3d->next)
            if (std::strcmp(d3d->name, "Direct3D T&L HAL") == 0) {
                gxiSetRenderer(d3d->top, d3d);
                return gxSetMode(640, 480, 32, 32, 0, 0, 1) >= 0;
            }
    return false;
}

constexpr float PITCH = 272.0f;  // room plus one wall
constexpr float HALF_WALL = 8.0f;
constexpr float HEIGHT = 128.0f;
constexpr float DOOR_HALF = 32.0f, DOOR_TOP = 96.0f;

inline void AddBox(World& scene, _D3DVECTOR lo, _D3DVECTOR hi, uint32_t type = BRUSH_BOX)
{
    _D3DVECTOR box[8] = {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                         {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}};
    _D3DCOLORVALUE color = {0.8f, 0.6f, 0.4f, 1.0f};
    _D3DVECTOR pivot = (lo + hi) * 0.5f;
    uint32_t segments = 0;
    auto* b = new Brush(type, box, pivot, color, segments, VIEW_TOP, nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
    b->GenerateNewObjectID();
    scene.AddBrush(b);
}

// One wall segment along `along` (0: x, 2: z) from a to b at the cross coordinate c; with a doorway in its
// middle filled by a portal.
inline void AddWall(World& scene, int along, float c, float a, float b, bool doorway)
{
    auto box = [&](float from, float to, float y0, float y1, uint32_t type = BRUSH_BOX) {
        if (along == 0)
            AddBox(scene, {from, y0, c - HALF_WALL}, {to, y1, c + HALF_WALL}, type);
        else
            AddBox(scene, {c - HALF_WALL, y0, from}, {c + HALF_WALL, y1, to}, type);
    };
    if (!doorway) {
        box(a, b, 0, HEIGHT);
        return;
    }
    const float m = (a + b) * 0.5f;
    box(a, m - DOOR_HALF, 0, HEIGHT);
    box(m + DOOR_HALF, b, 0, HEIGHT);
    box(m - DOOR_HALF, m + DOOR_HALF, DOOR_TOP, HEIGHT);
    box(m - DOOR_HALF, m + DOOR_HALF, 0, DOOR_TOP, BRUSH_PORTAL);
}

inline void BuildRooms(World& scene, int k)
{
    const float size = PITCH * float(k);
    AddBox(scene, {-HALF_WALL, -16, -HALF_WALL}, {size + HALF_WALL, 0, size + HALF_WALL});
    AddBox(scene, {-HALF_WALL, HEIGHT, -HALF_WALL}, {size + HALF_WALL, HEIGHT + 16, size + HALF_WALL});
    for (int i = 0; i <= k; i++)
        for (int j = 0; j <= k; j++) {
            const float x = PITCH * float(i), z = PITCH * float(j);
            AddBox(scene, {x - HALF_WALL, 0, z - HALF_WALL}, {x + HALF_WALL, HEIGHT, z + HALF_WALL});
            const bool inner = i > 0 && i < k;
            if (j < k) AddWall(scene, 2, x, z + HALF_WALL, z + PITCH - HALF_WALL, inner);
            const bool inner_z = j > 0 && j < k;
            if (i < k) AddWall(scene, 0, z, x + HALF_WALL, x + PITCH - HALF_WALL, inner_z);
        }
    for (int i = 0; i < k; i++)
        for (int j = 0; j < k; j++) {
            Entity* eye = new Entity;
            eye->SetStrType("VISIBILITY_EYE");
            eye->SetPosition({PITCH * (float(i) + 0.5f), 64.0f, PITCH * (float(j) + 0.5f)});
            eye->SetTraceEntity(0);
            scene.NewEntityCreated(eye, 0);
        }
}

}  // namespace bh_bench
