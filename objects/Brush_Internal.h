#pragma once
// Helpers shared by the brush's .cpp files (not part of the Brush interface): the builder frame, small
// constructors of triangles and edges, and the guarded vector and ratio operations.
//
// A builder works on three axes a, h and b: h is the primitive's axis from its base end h0 to its far end
// h1; a and b span the cross-section. The view the creation box was drawn in chooses them:
//   top, perspective and any other view: a = x, h = y (min to max), b = z
//   front:                              a = x, h = z (max to min), b = y
//   left:                               a = z, h = x (min to max), b = y
// Points are placed straight into world coordinates; GXM_USER1 is left holding the matrix that maps the
// (a, h, b) frame to the world (a permutation, identity for the top view), as the builders leave it.

#include "objects/Brush.h"

#include <cmath>
#include <cstdint>

struct BrushFrame {
    int a_axis, h_axis, b_axis;
    float a0, a1, h0, h1, b0, b1;  // a0 < a1 and b0 < b1 always; h0 is the base end
    float pa, ph, pb;              // the pivot on a, h and b

    _D3DVECTOR At(float a, float h, float b) const
    {
        _D3DVECTOR p(0.0f);
        p[a_axis] = a;
        p[h_axis] = h;
        p[b_axis] = b;
        return p;
    }
};

BrushFrame BrushFrameFor(uint32_t view, const _D3DVECTOR* bbox, const _D3DVECTOR& pivot);

// Rings of a cone or cylinder and strips of a patch. A count comes from the user's segment dialog; every count
// is brought down to this before any arithmetic, so the surface counts (4 + 4 m, 8 + 4 m, m) and the arrays
// they size stay far from the limits of 32 bits. 1,024 rings are finer than any level needs and still a
// brush of a few tens of megabytes at the finest curve detail.
constexpr uint32_t MAX_CURVE_SEGMENTS = 1024;

inline uint32_t CurveSegments(uint32_t segment_count)
{
    return segment_count > MAX_CURVE_SEGMENTS ? MAX_CURVE_SEGMENTS : segment_count;
}

// Makes GXM_USER1 current and loads the frame-to-world matrix of `view` into it.
void LoadViewFrame(uint32_t view);

inline TRIANGLE MakeTri(int a, int b, int c)
{
    return {{uint16_t(a), uint16_t(b), uint16_t(c)}};
}
inline EDGE MakeEdge(int a, int b)
{
    return {{uint16_t(a), uint16_t(b)}};
}

// Single-precision 2 pi, as every angle conversion of the brush uses.
constexpr float BRUSH_TWO_PI = 6.2831855f;

// A zero vector (every cone apex makes degenerate triangles) stays zero instead of becoming NaN. A vector
// whose squared length overflows (mesh files may hold any coordinates) is scaled down first; one with an
// infinite or NaN component has no direction and becomes zero, so no NaN reaches shading's integers.
inline _D3DVECTOR SafeNormalize(const _D3DVECTOR& v)
{
    const float length = std::sqrt(SquareMagnitude(v));
    if (std::isinf(length)) {
        const float largest = std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z)));
        if (!std::isfinite(largest)) return _D3DVECTOR(0.0f);
        const _D3DVECTOR scaled = v / largest;
        return scaled / std::sqrt(SquareMagnitude(scaled));
    }
    if (!(length > 0.0f)) return _D3DVECTOR(0.0f);
    return v / length;
}

// value / size, or 0 for a size of 0 (no texture applied, no lightmap assigned) instead of a NaN.
inline float SafeRatio(float value, float size)
{
    return size != 0.0f ? value / size : 0.0f;
}
