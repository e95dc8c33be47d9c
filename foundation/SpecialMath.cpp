/*
 * Supplies the out-of-line arithmetic of the vector, matrix, quaternion and plane types. Indexed
 * access goes through tables of member pointers, so the tables, not the memory layout, fix which
 * index means which component. Quaternions are built from an axis and angle or from three angles,
 * combined by product or slerp, and turned into a matrix last. Only normalize rescales a
 * quaternion, so callers keep unit length themselves. The plane functions work from normal and D
 * alone, and nothing here keeps state between calls.
 */
#include "foundation/SpecialMath.h"

#include <cassert>
#include <cmath>

namespace {

// Named members reached by index without pointer arithmetic across fields (which C++ leaves undefined).
constexpr float _D3DVECTOR::*VECTOR_FIELDS[3] = {&_D3DVECTOR::x, &_D3DVECTOR::y, &_D3DVECTOR::z};

// clang-format off
constexpr float _D3DMATRIX::*MATRIX_FIELDS[16] = {
    &_D3DMATRIX::_11, &_D3DMATRIX::_12, &_D3DMATRIX::_13, &_D3DMATRIX::_14,
    &_D3DMATRIX::_21, &_D3DMATRIX::_22, &_D3DMATRIX::_23, &_D3DMATRIX::_24,
    &_D3DMATRIX::_31, &_D3DMATRIX::_32, &_D3DMATRIX::_33, &_D3DMATRIX::_34,
    &_D3DMATRIX::_41, &_D3DMATRIX::_42, &_D3DMATRIX::_43, &_D3DMATRIX::_44,
};
// clang-format on

// Below this squared length a plane normal or a line direction counts as zero.
constexpr float TINY = 1e-35f;

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Vector and matrix

float& _D3DVECTOR::operator[](int i)
{
    assert(i >= 0 && i < 3);
    return this->*VECTOR_FIELDS[i];
}

const float& _D3DVECTOR::operator[](int i) const
{
    assert(i >= 0 && i < 3);
    return this->*VECTOR_FIELDS[i];
}

float Magnitude(const _D3DVECTOR& a)
{
    return std::sqrt(SquareMagnitude(a));
}

_D3DVECTOR Normalize(const _D3DVECTOR& a)
{
    // The division multiplies by one reciprocal; for a zero vector that is infinity, and zero
    // times infinity makes the NaNs.
    return a / Magnitude(a);
}

float& _D3DMATRIX::operator()(int row, int column)
{
    assert(row >= 0 && row < 4 && column >= 0 && column < 4);
    // Row-major index: (3, 0) gives 12, which is _41, the x translation.
    return this->*MATRIX_FIELDS[row * 4 + column];
}

const float& _D3DMATRIX::operator()(int row, int column) const
{
    assert(row >= 0 && row < 4 && column >= 0 && column < 4);
    return this->*MATRIX_FIELDS[row * 4 + column];
}

// ---------------------------------------------------------------------------------------------------------
// Quaternion

void Quaternion::from_rotation(const _D3DVECTOR& axis, float angle)
{
    // A quaternion carries half the angle: 90 degrees about y gives (0, 0.7071, 0, 0.7071).
    from_rotation(axis, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

void Quaternion::from_rotation(const _D3DVECTOR& axis, float sin_half, float cos_half)
{
    x = axis.x * sin_half;
    y = axis.y * sin_half;
    z = axis.z * sin_half;
    w = cos_half;
}

void Quaternion::to_rotation(_D3DVECTOR& axis, float& angle) const
{
    // For w in -1..1 acos yields a half angle in 0..pi, so the angle lies in 0..2 pi; a w beyond
    // that range gives NaN.
    angle = 2.0f * std::acos(w);
    axis = _D3DVECTOR(x, y, z) / std::sin(angle * 0.5f);
}

void Quaternion::from_euler(const _D3DVECTOR& angles)
{
    // The expanded operator* product of the turn about z, the turn about y and the turn about x,
    // in that order.
    const float cx = std::cos(angles.x * 0.5f), sx = std::sin(angles.x * 0.5f);
    const float cy = std::cos(angles.y * 0.5f), sy = std::sin(angles.y * 0.5f);
    const float cz = std::cos(angles.z * 0.5f), sz = std::sin(angles.z * 0.5f);
    x = cx * cy * sz - cz * sx * sy;
    y = cx * sz * sy + cy * cz * sx;
    z = sy * cz * cx - cy * sz * sx;
    w = cz * cx * cy + sz * sx * sy;
}

Quaternion Quaternion::operator*(const Quaternion& q) const
{
    // The order of the factors matters: (1, 0, 0, 0) * (0, 1, 0, 0) is (0, 0, 1, 0), and swapping
    // them negates z.
    return {w * q.x + x * q.w + y * q.z - z * q.y,  //
            w * q.y + y * q.w + z * q.x - x * q.z,  //
            w * q.z + z * q.w + x * q.y - y * q.x,  //
            w * q.w - x * q.x - y * q.y - z * q.z};
}

Quaternion Quaternion::normalize() const
{
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    if (length < 1e-5f) return {0.0f, 0.0f, 0.0f, 1.0f};
    return {x / length, y / length, z / length, w / length};
}

Quaternion Quaternion::slerp(const Quaternion& q, float t) const
{
    float c = x * q.x + y * q.y + z * q.z + w * q.w;
    float sign = 1.0f;
    // q and -q are the same rotation; negating q's weight takes the shorter arc, so t = 1 may
    // return -q.
    if (c < 0.0f) {
        c = -c;
        sign = -1.0f;
    }
    // Linear weights stay in force for nearly equal rotations, where sin_theta would approach zero
    // as a divisor; they also cover a cosine rounded above 1.
    float weight_this = 1.0f - t;
    float weight_q = t;
    if (1.0f - c >= 1e-5f) {
        const float theta = std::acos(c);
        const float sin_theta = std::sin(theta);
        weight_this = std::sin((1.0f - t) * theta) / sin_theta;
        weight_q = std::sin(t * theta) / sin_theta;
    }
    weight_q *= sign;
    return {weight_this * x + weight_q * q.x, weight_this * y + weight_q * q.y, weight_this * z + weight_q * q.z,
            weight_this * w + weight_q * q.w};
}

_D3DMATRIX Quaternion::to_matrix() const
{
    // Every term is a product of two components, so q and -q give the same matrix.
    return {1.0f - 2.0f * (y * y + z * z),
            2.0f * (x * y - z * w),
            2.0f * (x * z + y * w),
            0.0f,
            2.0f * (x * y + z * w),
            1.0f - 2.0f * (x * x + z * z),
            2.0f * (y * z - x * w),
            0.0f,
            2.0f * (x * z - y * w),
            2.0f * (y * z + x * w),
            1.0f - 2.0f * (x * x + y * y),
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            1.0f};
}

// ---------------------------------------------------------------------------------------------------------
// PLANE

PLANE::PLANE(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& c)
    : normal(Normalize(CrossProduct(c - a, b - a))), D(-DotProduct(normal, a))
{
}

float PLANE::get_dist(const _D3DVECTOR& p) const
{
    // Dividing by the square counts in normals: normal (0, 2, 0), D = -4 and p.y = 5 give 6 / 4 =
    // 1.5.
    const float square = DotProduct(normal, normal);
    if (square <= TINY) return 0.0f;
    return (DotProduct(normal, p) + D) / square;
}

bool PLANE::intersect(const _D3DVECTOR& point, const _D3DVECTOR& direction, _D3DVECTOR& hit, float& t) const
{
    const float along = DotProduct(normal, direction);
    if (std::fabs(along) <= TINY) return false;
    // Solves normal . (point + t direction) + D = 0. For the plane y = 2, a start at y = 5 and
    // direction (0, -1, 0), t = (2 - 5) / -1 = 3.
    t = (-D - DotProduct(normal, point)) / along;
    hit = point + t * direction;
    return true;
}
