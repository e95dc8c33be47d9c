#pragma once
// World: the one scene of the editor, reached through the global `world`.
//
// Only the members that the brushes call upward are here so far (the curve detail, the material table
// columns a brush reads, decal re-placement); the rest of the scene joins this class with the scene's own
// code. It is Qt-free and can be constructed without a window or a renderer device.

#include "platform/Types.h"

#include <cstdint>

class World {
public:
    // Curve detail 2, empty material columns. Creates no renderer objects.
    World();
    virtual ~World();

    int GetCurveDetail() const { return curve_detail; }

    // Projects decal template `id` again after it or a brush changed. Does nothing while the scene holds
    // no decal templates.
    void ReplaceDecal(uint32_t id);

    static constexpr int MAX_MATERIALS = 2047;

    int curve_detail = 2;                        // tessellation level of curved surfaces, 0..3
    uint32_t texture_index[MAX_MATERIALS] = {};  // renderer texture handle of each material
    unsigned char transparent_material[MAX_MATERIALS] = {};
};

extern World* world;
