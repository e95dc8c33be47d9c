#pragma once
// The numeric vocabulary every geometric part of the editor shares: the Direct3D 7 value types (used
// directly as the system's own vector, matrix and float colour), the packed-plus-float COLOR, the
// quaternion that builds rotations about an arbitrary axis, and the plane record. The geometric tests
// built on them (class SpecialMath and its global s_math) belong in this header too.
//
// Conventions: points are row vectors (p x M) with the translation in the fourth row (_41, _42, _43), as in
// Direct3D 7. Default construction leaves every type unset, as the original's did; the vector operators are
// inline and allocation-free because tessellation, picking and lighting call them in their inner loops.

#include "platform/Types.h"

// ---------------------------------------------------------------------------------------------------------
// _D3DVECTOR: positions, directions, normals, sizes (and r, g, b in a few places). y is up in the world.

struct _D3DVECTOR {
    union {
        float x;
        float dvX;
    };
    union {
        float y;
        float dvY;
    };
    union {
        float z;
        float dvZ;
    };

    _D3DVECTOR() = default;
    constexpr explicit _D3DVECTOR(float f) : x(f), y(f), z(f) {}
    constexpr _D3DVECTOR(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

    // Component 0, 1 or 2; any other index is a caller's bug (checked in debug builds).
    float& operator[](int i);
    const float& operator[](int i) const;

    _D3DVECTOR& operator+=(const _D3DVECTOR& v)
    {
        x += v.x, y += v.y, z += v.z;
        return *this;
    }
    _D3DVECTOR& operator-=(const _D3DVECTOR& v)
    {
        x -= v.x, y -= v.y, z -= v.z;
        return *this;
    }
    _D3DVECTOR& operator*=(float s)
    {
        x *= s, y *= s, z *= s;
        return *this;
    }
    // One division and three multiplications, like the original operator: results match it bit for bit.
    _D3DVECTOR& operator/=(float s)
    {
        const float inv = 1.0f / s;
        x *= inv, y *= inv, z *= inv;
        return *this;
    }
};
using D3DVECTOR = _D3DVECTOR;
using LPD3DVECTOR = _D3DVECTOR*;

inline _D3DVECTOR operator+(const _D3DVECTOR& a, const _D3DVECTOR& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline _D3DVECTOR operator-(const _D3DVECTOR& a, const _D3DVECTOR& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline _D3DVECTOR operator-(const _D3DVECTOR& a)
{
    return {-a.x, -a.y, -a.z};
}
inline _D3DVECTOR operator+(const _D3DVECTOR& a)
{
    return a;
}
inline _D3DVECTOR operator*(const _D3DVECTOR& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}
inline _D3DVECTOR operator*(float s, const _D3DVECTOR& v)
{
    return {v.x * s, v.y * s, v.z * s};
}
inline _D3DVECTOR operator/(const _D3DVECTOR& v, float s)
{
    const float inv = 1.0f / s;
    return {v.x * inv, v.y * inv, v.z * inv};
}
inline bool operator==(const _D3DVECTOR& a, const _D3DVECTOR& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const _D3DVECTOR& a, const _D3DVECTOR& b)
{
    return !(a == b);
}

inline float DotProduct(const _D3DVECTOR& a, const _D3DVECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline _D3DVECTOR CrossProduct(const _D3DVECTOR& a, const _D3DVECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float SquareMagnitude(const _D3DVECTOR& a)
{
    return DotProduct(a, a);
}
// Length, and the vector divided by its length. A zero vector gives NaNs: callers that can meet one test the
// length first (the original behaved the same).
float Magnitude(const _D3DVECTOR& a);
_D3DVECTOR Normalize(const _D3DVECTOR& a);

// ---------------------------------------------------------------------------------------------------------
// _D3DMATRIX: 16 floats row by row; _41.._43 hold the translation.

struct _D3DMATRIX {
    float _11, _12, _13, _14;
    float _21, _22, _23, _24;
    float _31, _32, _33, _34;
    float _41, _42, _43, _44;

    _D3DMATRIX() = default;
    constexpr _D3DMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                         float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : _11(m11),
          _12(m12),
          _13(m13),
          _14(m14),
          _21(m21),
          _22(m22),
          _23(m23),
          _24(m24),
          _31(m31),
          _32(m32),
          _33(m33),
          _34(m34),
          _41(m41),
          _42(m42),
          _43(m43),
          _44(m44)
    {
    }

    // Element (row, column), both counted from 0 to 3 (Direct3D's m(row, col)).
    float& operator()(int row, int column);
    const float& operator()(int row, int column) const;
};
using D3DMATRIX = _D3DMATRIX;
using LPD3DMATRIX = _D3DMATRIX*;

// ---------------------------------------------------------------------------------------------------------
// _D3DCOLORVALUE: a float colour, each channel nominally 0..1.

struct _D3DCOLORVALUE {
    float r, g, b, a;
};
using D3DCOLORVALUE = _D3DCOLORVALUE;

// COLOR: the colour of entities, decals and materials. Files store it as 20 bytes in this field order:
// the packed dw_color (0x00RRGGBB, alpha byte where a caller sets one), then r, g, b, a as floats.
struct COLOR {
    uint32_t dw_color;
    float r, g, b, a;
};

// ---------------------------------------------------------------------------------------------------------
// Quaternion: vector part first, scalar last. Never normalised behind the caller's back.

class Quaternion {
public:
    float x, y, z, w;

    Quaternion() = default;
    constexpr Quaternion(float qx, float qy, float qz, float qw) : x(qx), y(qy), z(qz), w(qw) {}

    // Rotation by angle (radians) about axis, right-handed. The axis is used as given: a unit axis gives a
    // unit quaternion.
    void from_rotation(const _D3DVECTOR& axis, float angle);
    // The same from the sine and cosine of the half angle.
    void from_rotation(const _D3DVECTOR& axis, float sin_half, float cos_half);
    // Inverse of from_rotation for a unit quaternion; the axis is undefined for the identity.
    void to_rotation(_D3DVECTOR& axis, float& angle) const;
    // From three angles in radians: angles.x is the heading (about y), angles.y the attitude (about z),
    // angles.z the bank (about x).
    void from_euler(const _D3DVECTOR& angles);

    // Hamilton product this * q: applying the result rotates by q first, then by this.
    Quaternion operator*(const Quaternion& q) const;
    // The conjugate (the inverse rotation of a unit quaternion).
    Quaternion operator-() const { return {-x, -y, -z, w}; }
    // This divided by its length; the identity when the length is below 1e-5.
    Quaternion normalize() const;
    // Spherical interpolation from this (t = 0) to q (t = 1), along the shorter arc.
    Quaternion slerp(const Quaternion& q, float t) const;

    // The rotation matrix for row vectors; meaningful for a unit quaternion.
    _D3DMATRIX to_matrix() const;
};

// ---------------------------------------------------------------------------------------------------------
// PLANE: the points p with normal . p + D = 0. The record does not force a unit normal, but every
// constructor in use produces or receives one, and then get_dist is the signed distance.

class PLANE {
public:
    _D3DVECTOR normal;
    float D;

    PLANE() = default;
    // Through point with the given normal.
    PLANE(const _D3DVECTOR& point, const _D3DVECTOR& n) : normal(n), D(-DotProduct(point, n)) {}
    // Through three points; the normal is normalise((c - a) x (b - a)).
    PLANE(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& c);
    // Normal (a, b, c) and D = d as given.
    PLANE(float a, float b, float c, float d) : normal(a, b, c), D(d) {}

    // (normal . p + D) / (normal . normal): positive on the side the normal points to; 0 for a zero normal.
    float get_dist(const _D3DVECTOR& p) const;
    // normal . p + D, unscaled.
    float get_cos(const _D3DVECTOR& p) const { return DotProduct(normal, p) + D; }
    bool is_inside(const _D3DVECTOR& p) const { return get_cos(p) >= 0.0f; }
    // Inside with a tolerance of 1e-5 for points on the plane.
    bool is_inside2(const _D3DVECTOR& p) const { return get_cos(p) > -1e-5f; }
    // Where the line point + t * direction meets the plane: false (hit and t untouched) when the line is
    // parallel to it; any sign of t is accepted.
    bool intersect(const _D3DVECTOR& point, const _D3DVECTOR& direction, _D3DVECTOR& hit, float& t) const;
};

// ---------------------------------------------------------------------------------------------------------
// SpecialMath: the geometric tests (segment, ray, plane, triangle and box), the pick ray through a view pixel,
// and the precomputed quadratic Bezier weights for 17, 9, 5 and 3 samples per side. Almost everything is
// static; the one global instance s_math holds the weight tables, filled once by its constructor.
// "a" is a start point, "dir" a direction, "p" and "n" a point on a plane and its normal, "dest" the hit
// point out (untouched on false), "t" the line parameter out.

class SpecialMath {
public:
    SpecialMath();
    virtual ~SpecialMath();

    // Forward-difference weights per detail level k: B[k][0] the first difference, B[k][1] the second,
    // each as weights of the three control points.
    float B[4][2][3];
    // P[k][i][j][3a + b] = B_a(i h_k) * B_b(j h_k); filled for i, j below the level's sample count.
    float P[4][17][17][9];

    // n points along the curve of cp[3] at detail k (the caller passes n = 17, 9, 5 or 3 for k = 0..3);
    // v[0] = cp[0] and v[n - 1] is cp[2] up to rounding.
    void GetVerticesAlongBezierCurve3CP(const _D3DVECTOR* cp, _D3DVECTOR* v, int k, int n) const;
    // n x n points of the patch of the 3 x 3 grid cp (row by row) at detail k: v[i * n + j].
    void GetVerticesAlongBezierPatch3CP(const _D3DVECTOR* cp, _D3DVECTOR* v, int k, int n) const;

    // Any t, either side; false only for a line parallel to the plane.
    static bool PlaneIntersect2Sided(const _D3DVECTOR& a, const _D3DVECTOR& dir, const _D3DVECTOR& p,
                                     const _D3DVECTOR& n, _D3DVECTOR& dest, float& t);
    // The plane hit from its front: dir . n <= 1e-5 and the start on or in front of the plane.
    static bool PlaneIntersectEx(const _D3DVECTOR& a, const _D3DVECTOR& dir, const _D3DVECTOR& p, const _D3DVECTOR& n,
                                 _D3DVECTOR& dest, float& t);
    // As PlaneIntersectEx, for the segment from a to a + dir: 0 <= t <= 1.
    static bool PlaneIntersectSegment(const _D3DVECTOR& a, const _D3DVECTOR& dir, const _D3DVECTOR& p,
                                      const _D3DVECTOR& n, _D3DVECTOR& dest, float& t);
    // dir . n <= 1e-5 and t >= 0.
    static bool PlaneIntersectRay(const _D3DVECTOR& a, const _D3DVECTOR& dir, const _D3DVECTOR& p, const _D3DVECTOR& n,
                                  _D3DVECTOR& dest, float& t);
    // Along b - a, t >= 0.
    static bool PlaneIntersect(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& p, const _D3DVECTOR& n,
                               _D3DVECTOR& dest, float& t);

    // pt (assumed in the triangle's plane) inside or on an edge, either winding.
    static bool PointInTriangle(const _D3DVECTOR& p0, const _D3DVECTOR& p1, const _D3DVECTOR& p2, const _D3DVECTOR& n,
                                const _D3DVECTOR& pt);
    // p = p1 + v (p2 - p1) + u (p3 - p1) for a point of the plane.
    static void GetBarycentricCoordinates(const _D3DVECTOR& p1, const _D3DVECTOR& p2, const _D3DVECTOR& p3,
                                          const _D3DVECTOR& p, const _D3DVECTOR& n, float& u, float& v);
    // The nearest point of the three edges (the interior is not considered).
    static _D3DVECTOR ClosestPointOnTriangle(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& c,
                                             const _D3DVECTOR& p);

    // Bounds included.
    bool PointInBox(const _D3DVECTOR& min, const _D3DVECTOR& max, const _D3DVECTOR& point) const;
    // Touching boxes intersect.
    static bool BoxBoxIntersect(const _D3DVECTOR& min1, const _D3DVECTOR& max1, const _D3DVECTOR& min2,
                                const _D3DVECTOR& max2);
    // The infinite line through from along dir against the box center +- radius (a box behind the start is
    // hit too).
    static bool BoxRayIntersectInner(const _D3DVECTOR& from, const _D3DVECTOR& dir, const _D3DVECTOR& center,
                                     const _D3DVECTOR& radius);
    // Whether the triangle touches the box.
    static bool FaceInBox(const _D3DVECTOR& min, const _D3DVECTOR& max, const _D3DVECTOR& p1, const _D3DVECTOR& p2,
                          const _D3DVECTOR& p3, const _D3DVECTOR& normal);
    static bool BoxRayIntersectSlow(const _D3DVECTOR& from, const _D3DVECTOR& dir, const _D3DVECTOR& min,
                                    const _D3DVECTOR& max);
    // True when the eight corners do not all lie on one side of the plane.
    static bool BoxPlaneIntersect(const _D3DVECTOR& min, const _D3DVECTOR& max, const PLANE& plane);

    // The segments a + s u and b + t v cross in the x-y plane with 0 < s, t < 1 (end points do not count).
    static bool LineIntersect2d(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& u, const _D3DVECTOR& v);
    // Angle from line1 to line2 in [0, 2 pi), the normal giving the reference side.
    static float CalculateFullAngle(const _D3DVECTOR& line1, const _D3DVECTOR& line2, const _D3DVECTOR& normal);
    static _D3DVECTOR ClosestPointOnLine(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& p);
    static float SquareDistanceLinePoint(const _D3DVECTOR& from, const _D3DVECTOR& dir, const _D3DVECTOR& point);

    // Unit direction from camera through the viewport pixel (x right, y down), from the renderer's viewport
    // size and its GXM_VIEW and GXM_PROJ slots, so it matches what was drawn last. Leaves GXM_PROJ current.
    static _D3DVECTOR GetSelectionRay(int pixel_x, int pixel_y, const _D3DVECTOR& camera);
};

extern SpecialMath s_math;
