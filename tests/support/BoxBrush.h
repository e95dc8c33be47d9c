#pragma once
// A box brush put into the scene, for tests of every folder.

#include "objects/Brush.h"
#include "scene/World.h"

#include <gtest/gtest.h>

// A box brush of `type` from (x, 0, 0) to (x + size, size, size), appended to the scene with a new id.
inline Brush* AddBoxBrush(uint32_t type, float x, float size = 16.0f)
{
    _D3DVECTOR lo(x, 0.0f, 0.0f), hi(x + size, size, size);
    _D3DVECTOR box[8] = {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                         {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}};
    _D3DVECTOR pivot = (lo + hi) * 0.5f;
    _D3DCOLORVALUE color = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t segments = 4;
    Brush* b = new Brush(type, box, pivot, color, segments, VIEW_TOP, nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
    b->is_selected = 0;
    EXPECT_TRUE(world->AddBrush(b));
    b->GenerateNewObjectID();
    return b;
}
