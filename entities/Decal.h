#pragma once
// Decal: one piece of a decal template laid onto one brush surface: the part of that surface's triangles that
// falls inside the template's rectangle, with its own vertices, texture coordinates and triangles. The piece
// lives in (and is owned by) its brush's decal list.
//
// The rectangle's frame: n is the unit normal; a tangent T is chosen from n's largest component (x: T =
// (-n.y, n.x, 0), or (n.y, -n.x, 0) when n.x < 0, X = n x T, Y = T; y: T = (0, -n.z, n.y), X = n x T, Y = T;
// otherwise T = (-n.z, 0, n.x), X = T, Y = T x n), both turned about n by the rotation. Corners C0 (top left),
// C1 (top right), C2 (bottom right), C3 (bottom left); side planes 0 top, 1 right, 2 bottom, 3 left with
// outward normals. u runs from the left side to the right one, v from the top to the bottom.

#include "foundation/SpecialMath.h"
#include "objects/Brush.h"

#include <cstdint>

class Decal {
public:
    Decal() = default;
    virtual ~Decal();
    Decal(const Decal&) = delete;
    Decal& operator=(const Decal&) = delete;

    // Projects the rectangle (centre `position`, normal `normal`, sx x sy units, `rotation` degrees about the
    // normal) onto flat surface `surface` of `brush` (its curved surface of that index when `curved`), builds
    // this piece and appends it to the brush's decal list: 1. 0 when the rectangle covers no part of the
    // surface (no triangle facing along the normal lies within 4 units of the position, or every clipped
    // polygon is empty) or cannot be laid (no brush, no such surface, a zero or non-finite normal, sizes not
    // above 0, values not finite): then nothing is appended and the caller deletes the piece. `normal` is
    // normalised in place. A piece holds at most MAX_VERTICES vertices (16-bit indices); polygons past that
    // are left out (logged).
    unsigned char Create(Brush* brush, int surface, unsigned char curved, uint32_t tex, COLOR col, _D3DVECTOR& position,
                         _D3DVECTOR& normal, float sx, float sy, float rotation);

    // Draws the piece with its texture over what is drawn (alpha textures blended by their alpha, others
    // multiplying the frame), its depth range moved towards the eye so it wins over its own surface.
    void Render();
    // Draws the piece's triangles in one flat colour (blended by its alpha), with the same depth settings.
    void RenderSelectionMask(uint32_t mask_color);
    // Whether the ray from `position` along `ray` hits one of the piece's triangles from its front.
    unsigned char TestSelection(_D3DVECTOR& position, _D3DVECTOR& ray);

    int GetVertexCount() const { return vertex_count; }
    int GetTriangleCount() const { return triangle_count; }
    _D3DVECTOR* GetXYZ() const { return xyz; }
    UVVector* GetUV() const { return uv; }
    TRIANGLE* GetTriangles() const { return tris; }
    COLOR GetColor() const { return color; }
    uint32_t GetTexture() const { return texture; }
    uint32_t GetID() const { return id; }
    void SetID(uint32_t new_id) { id = new_id; }
    float GetXSize() const { return x_size; }
    float GetYSize() const { return y_size; }
    float GetRotation() const { return o_rotation; }
    _D3DVECTOR GetPosition() const { return o_position; }
    _D3DVECTOR GetNormal() const { return o_normal; }

    static constexpr int MAX_VERTICES = 65535;
    static constexpr float CONTACT_DISTANCE = 4.0f;  // the position's largest distance from a touched plane
    static constexpr float FACING_COS = 0.5f;        // triangles turned further from the normal are passed over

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

private:
    void DrawBatch(uint32_t fvf, uint32_t diffuse, bool textured);
};
