#pragma once
// Decal: one piece of a decal template clipped onto one brush surface, held (and owned) by that brush's
// decal list.
//
// So far only the record and its lifetime are here (what a brush needs to own, copy and re-place its
// decals); projection, drawing and picking join this class with the decal code.

#include "foundation/SpecialMath.h"
#include "objects/Brush.h"

#include <cstdint>

class Decal {
public:
    Decal() = default;
    virtual ~Decal();
    Decal(const Decal&) = delete;
    Decal& operator=(const Decal&) = delete;

    uint32_t GetID() const { return id; }
    void SetID(uint32_t new_id) { id = new_id; }
    int GetVertexCount() const { return vertex_count; }
    int GetTriangleCount() const { return triangle_count; }

    int vertex_count = 0;
    _D3DVECTOR* xyz = nullptr;  // owned
    UVVector* uv = nullptr;     // owned
    int triangle_count = 0;
    TRIANGLE* tris = nullptr;  // owned
    uint32_t texture = 0xFFFFFFFFu;
    COLOR color = {0, 0.0f, 0.0f, 0.0f, 0.0f};
    PLANE cp[4] = {};
    float x_size = 0.0f;
    float y_size = 0.0f;
    unsigned char alpha_decal = 0;
    _D3DVECTOR o_position = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR o_normal = {0.0f, 0.0f, 0.0f};
    float o_rotation = 0.0f;
    Brush* owner = nullptr;
    int owner_surface = 0;
    uint32_t id = 0;
};
