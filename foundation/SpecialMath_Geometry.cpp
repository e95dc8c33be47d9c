// SpecialMath: Bezier weight tables, intersection, triangle, box and line tests, and the pick ray.

#include "foundation/SpecialMath.h"

#include "renderer/gx.h"

#include <cmath>

// The constructor fills the weight tables during static initialisation. Globals in other source
// files must not use them from their own initialisers, because the order between files is
// unspecified.
SpecialMath s_math;

namespace {

constexpr int DETAIL_LEVELS = 4;
// SAMPLES[k] is 1 / STEPS[k] + 1, so the last sample falls on t = 1. The first entry is also the
// side length of P, so a finer level needs a larger array in the class.
constexpr int SAMPLES[DETAIL_LEVELS] = {17, 9, 5, 3};
constexpr float STEPS[DETAIL_LEVELS] = {1.0f / 16.0f, 1.0f / 8.0f, 1.0f / 4.0f, 1.0f / 2.0f};

// Directions within this of parallel to a plane still count as running against its normal.
constexpr float FRONT_TOLERANCE = 1e-5f;

// The quadratic Bernstein weights, which add up to 1: t = 0.25 gives 0.5625, 0.375 and 0.0625. Any
// index other than 0 and 1 is treated as 2.
float Bernstein(int index, float t)
{
    const float s = 1.0f - t;
    if (index == 0) return s * s;
    if (index == 1) return 2.0f * t * s;
    return t * t;
}

_D3DVECTOR Weighted(const float* w, const _D3DVECTOR* cp, int count)
{
    _D3DVECTOR sum(0.0f);
    for (int m = 0; m < count; ++m) sum += cp[m] * w[m];
    return sum;
}

// Shared acceptance of the one-sided plane tests: the line runs against the normal (or within
// FRONT_TOLERANCE of parallel). An exactly parallel line has no hit to report.
bool FrontFacing(float denominator)
{
    // A slightly positive denominator such as 5e-6 passes; zero is refused because the callers
    // divide by it.
    return denominator <= FRONT_TOLERANCE && denominator != 0.0f;
}

// Projects p onto the edge and clamps to its ends. For an edge from x = 0 to x = 4, a point at x =
// 3 gives 3 and one at x = 6 gives the end e.
_D3DVECTOR ClosestOnEdge(const _D3DVECTOR& s, const _D3DVECTOR& e, const _D3DVECTOR& p)
{
    const _D3DVECTOR edge = e - s;
    const float length = Magnitude(edge);
    // Coinciding ends have no direction; returning here avoids dividing by zero.
    if (length == 0.0f) return s;
    const _D3DVECTOR unit = edge / length;
    const float t = DotProduct(unit, p - s);
    if (t < 0.0f) return s;
    if (t > length) return e;
    return s + unit * t;
}

float Cross2d(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}

// Two bits per axis, the lower for below min and the higher for above max: beyond max.y alone is
// 8, below min.x and beyond max.z is 33. Zero means inside or on the boundary. EdgeHitsFace
// decodes the same bit order, so the two change together.
uint32_t OutCode(const _D3DVECTOR& min, const _D3DVECTOR& max, const _D3DVECTOR& p)
{
    uint32_t code = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (p[axis] < min[axis]) code |= 1u << (axis * 2);
        if (p[axis] > max[axis]) code |= 2u << (axis * 2);
    }
    return code;
}

// Edge a -> b against the box face of `bit` (1, 2: x = min, max; 4, 8: y; 16, 32: z): true when the edge
// meets the face's plane strictly inside the face. The hit must lie on the edge itself (0 <= t <= 1).
bool EdgeHitsFace(const _D3DVECTOR& min, const _D3DVECTOR& max, const _D3DVECTOR& a, const _D3DVECTOR& b, int bit_index)
{
    const int axis = bit_index / 2;
    const float plane = (bit_index & 1) ? max[axis] : min[axis];
    const _D3DVECTOR dir = b - a;
    // An edge parallel to the face's plane has no single crossing, and the division below would
    // fail.
    if (dir[axis] == 0.0f) return false;
    const float t = (plane - a[axis]) / dir[axis];
    if (t < 0.0f || t > 1.0f) return false;
    const _D3DVECTOR hit = a + dir * t;
    for (int other = 0; other < 3; ++other) {
        if (other == axis) continue;
        // Strict comparisons: a crossing exactly on the rim of the face is not counted.
        if (!(hit[other] > min[other] && hit[other] < max[other])) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Weight tables and curves

SpecialMath::SpecialMath() : B{}, P{}
{
    for (int k = 0; k < DETAIL_LEVELS; ++k) {
        const float h = STEPS[k];
        // First forward differences, each basis function at h minus its value at 0. For h = 1/2
        // they are -0.75, 0.5 and 0.25; they sum to zero, so moving the control points together
        // leaves the steps unchanged.
        B[k][0][0] = h * h - 2.0f * h;
        B[k][0][1] = 2.0f * h - 2.0f * h * h;
        B[k][0][2] = h * h;
        // Second differences of a quadratic are constant, so one set per level is enough: 0.5, -1
        // and 0.5 for h = 1/2.
        B[k][1][0] = 2.0f * h * h;
        B[k][1][1] = -4.0f * h * h;
        B[k][1][2] = 2.0f * h * h;
        float ti = 0.0f;
        // The steps are powers of two, so repeated addition is exact and the last ti is exactly 1.
        // Entries past the level's sample count keep the zeros from the initialiser.
        for (int i = 0; i < SAMPLES[k]; ++i, ti += h) {
            float tj = 0.0f;
            for (int j = 0; j < SAMPLES[k]; ++j, tj += h)
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) P[k][i][j][3 * a + b] = Bernstein(a, ti) * Bernstein(b, tj);
        }
    }
}

SpecialMath::~SpecialMath() = default;

void SpecialMath::GetVerticesAlongBezierCurve3CP(const _D3DVECTOR* cp, _D3DVECTOR* v, int k, int n) const
{
    // n is not checked against k: a smaller n stops short of cp[2], a larger one runs on past it,
    // and v must have room for n points.
    if (k < 0 || k >= DETAIL_LEVELS || n <= 0) return;
    v[0] = cp[0];
    // d is the step to the next point and e the constant change of that step, so each point costs
    // two vector additions. Control values 0, 1, 0 at k = 3 give d = 0.5 and e = -1, hence 0, 0.5,
    // 0.
    _D3DVECTOR d = Weighted(B[k][0], cp, 3);
    const _D3DVECTOR e = Weighted(B[k][1], cp, 3);
    for (int i = 1; i < n; ++i) {
        // The point must use d before e is added; the other order would skip the first step.
        v[i] = v[i - 1] + d;
        d += e;
    }
}

void SpecialMath::GetVerticesAlongBezierPatch3CP(const _D3DVECTOR* cp, _D3DVECTOR* v, int k, int n) const
{
    // The table holds 17 samples per side; more would read past it.
    if (k < 0 || k >= DETAIL_LEVELS || n <= 0 || n > 17) return;
    // i moves across the rows of cp and j along a row, matching the 3a + b order of the weights. n
    // has to suit k: past the level's sample count the weights are zero and the points land on the
    // origin.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) v[i * n + j] = Weighted(P[k][i][j], cp, 9);
}

// ---------------------------------------------------------------------------------------------------------
// Plane intersections

bool SpecialMath::PlaneIntersect2Sided(const _D3DVECTOR& a, const _D3DVECTOR& dir, const _D3DVECTOR& p,
                                       const _D3DVECTOR& n, _D3DVECTOR& dest, float& t)
{
    const float denominator = DotProduct(dir, n);
    if (denominator == 0.0f) return false;
    // Solves (a + t dir - p) . n = 0, so t counts lengths of dir and n need not be a unit vector.
    t = DotProduct(p - a, n) / denominator;
    dest = a + dir * t;
    return true;
}

bool SpecialMath::PlaneIntersectEx(const _D3DVECTOR& a, const _D3DVECTOR& dir, const _D3DVECTOR& p, const _D3DVECTOR& n,
                                   _D3DVECTOR& dest, float& t)
{
    const float denominator = DotProduct(dir, n);
    // A positive value means the start is behind the plane. t is written before the tests, so
    // after false it holds this undivided number and not a line parameter.
    t = DotProduct(p - a, n);
    if (!FrontFacing(denominator) || t > 0.0f) return false;
    t /= denominator;
    dest = a + dir * t;
    return true;
}

bool SpecialMath::PlaneIntersectSegment(const _D3DVECTOR& a, const _D3DVECTOR& dir, const _D3DVECTOR& p,
                                        const _D3DVECTOR& n, _D3DVECTOR& dest, float& t)
{
    const float denominator = DotProduct(dir, n);
    t = DotProduct(p - a, n);
    // Compares before dividing. With a negative denominator, t >= denominator means the quotient
    // is at most 1: -3 against -4 passes as 0.75, -3 against -2 fails as 1.5. A denominator just
    // above zero never passes, since t is then at most zero and so below it.
    if (!FrontFacing(denominator) || t > 0.0f || t < denominator) return false;
    t /= denominator;
    dest = a + dir * t;
    return true;
}

bool SpecialMath::PlaneIntersectRay(const _D3DVECTOR& a, const _D3DVECTOR& dir, const _D3DVECTOR& p,
                                    const _D3DVECTOR& n, _D3DVECTOR& dest, float& t)
{
    const float denominator = DotProduct(dir, n);
    if (!FrontFacing(denominator)) return false;
    const float along = DotProduct(p - a, n) / denominator;
    // The negated comparison also rejects NaN. t is assigned only after this test, so a miss
    // leaves the caller's value alone, unlike PlaneIntersectEx and PlaneIntersectSegment.
    if (!(along >= 0.0f)) return false;
    t = along;
    dest = a + dir * t;
    return true;
}

bool SpecialMath::PlaneIntersect(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& p, const _D3DVECTOR& n,
                                 _D3DVECTOR& dest, float& t)
{
    // The second argument is a point, not a direction: t = 1 is b itself and larger values lie
    // beyond it. Both sides of the plane are accepted.
    const _D3DVECTOR dir = b - a;
    const float denominator = DotProduct(dir, n);
    if (denominator == 0.0f) return false;
    const float along = DotProduct(p - a, n) / denominator;
    if (along < 0.0f) return false;
    t = along;
    dest = a + dir * t;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Triangles

bool SpecialMath::PointInTriangle(const _D3DVECTOR& p0, const _D3DVECTOR& p1, const _D3DVECTOR& p2, const _D3DVECTOR& n,
                                  const _D3DVECTOR& pt)
{
    // Each value tells by its sign on which side of one edge pt lies, seen along n. Equal signs
    // mean inside, and accepting either sign makes the winding irrelevant. An offset of pt along n
    // cancels out, so a point off the plane is judged by its projection.
    const float d1 = DotProduct(CrossProduct(pt - p2, p0 - p2), n);
    const float d2 = DotProduct(CrossProduct(pt - p0, p1 - p0), n);
    const float d3 = DotProduct(CrossProduct(pt - p1, p2 - p1), n);
    const bool all_not_positive = d1 <= 0.0f && d2 <= 0.0f && d3 <= 0.0f;
    const bool none_negative = d1 >= 0.0f && d2 >= 0.0f && d3 >= 0.0f;
    return all_not_positive || none_negative;
}

void SpecialMath::GetBarycentricCoordinates(const _D3DVECTOR& p1, const _D3DVECTOR& p2, const _D3DVECTOR& p3,
                                            const _D3DVECTOR& p, const _D3DVECTOR& n, float& u, float& v)
{
    const _D3DVECTOR e1 = p2 - p1, e2 = p3 - p1, ep = p - p1;
    // Twice the triangle's area, scaled by the length of n. The same scale and sign appear in both
    // numerators and cancel, but a triangle without area divides by zero. The weight v belongs to
    // p2 and u to p3: p = p2 gives u = 0, v = 1.
    const float area = DotProduct(CrossProduct(e1, e2), n);
    u = DotProduct(CrossProduct(e1, ep), n) / area;
    v = DotProduct(CrossProduct(ep, e2), n) / area;
}

_D3DVECTOR SpecialMath::ClosestPointOnTriangle(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& c,
                                               const _D3DVECTOR& p)
{
    const _D3DVECTOR r1 = ClosestOnEdge(a, b, p), r2 = ClosestOnEdge(a, c, p), r3 = ClosestOnEdge(b, c, p);
    // Squared distances order the same way as distances and save the roots.
    const float d1 = SquareMagnitude(r1 - p), d2 = SquareMagnitude(r2 - p), d3 = SquareMagnitude(r3 - p);
    // Ties go to the earlier edge: with strict comparisons two equally near edges would both lose to the
    // third, farther one.
    if (d1 <= d2 && d1 <= d3) return r1;
    // The first edge has already lost to at least one of these two, so the smaller of them is the
    // overall minimum.
    if (d2 <= d3) return r2;
    return r3;
}

// ---------------------------------------------------------------------------------------------------------
// Boxes

bool SpecialMath::PointInBox(const _D3DVECTOR& min, const _D3DVECTOR& max, const _D3DVECTOR& point) const
{
    return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y && point.z >= min.z &&
           point.z <= max.z;
}

bool SpecialMath::BoxBoxIntersect(const _D3DVECTOR& min1, const _D3DVECTOR& max1, const _D3DVECTOR& min2,
                                  const _D3DVECTOR& max2)
{
    // Boxes are apart exactly when some axis shows a gap between their ranges.
    return min1.x <= max2.x && max1.x >= min2.x && min1.y <= max2.y && max1.y >= min2.y && min1.z <= max2.z &&
           max1.z >= min2.z;
}

bool SpecialMath::BoxRayIntersectInner(const _D3DVECTOR& from, const _D3DVECTOR& dir, const _D3DVECTOR& center,
                                       const _D3DVECTOR& radius)
{
    // Separating-axis test on the cross products of dir with the three box axes: each line
    // compares the centre's offset with the box's extent along one of them. Both sides scale with
    // dir, so it need not be a unit vector. With dir (1, 0, 0), d.z = 3 and radius.z = 2, the
    // second test finds 3 > 2 and reports a miss.
    const _D3DVECTOR d = from - center;
    const _D3DVECTOR a(std::fabs(dir.x), std::fabs(dir.y), std::fabs(dir.z));
    if (std::fabs(dir.y * d.z - dir.z * d.y) > radius.y * a.z + radius.z * a.y) return false;
    if (std::fabs(d.x * dir.z - d.z * dir.x) > radius.x * a.z + radius.z * a.x) return false;
    if (std::fabs(d.y * dir.x - d.x * dir.y) > radius.x * a.y + radius.y * a.x) return false;
    return true;
}

bool SpecialMath::FaceInBox(const _D3DVECTOR& min, const _D3DVECTOR& max, const _D3DVECTOR& p1, const _D3DVECTOR& p2,
                            const _D3DVECTOR& p3, const _D3DVECTOR& normal)
{
    const _D3DVECTOR points[3] = {p1, p2, p3};
    uint32_t codes[3];
    for (int i = 0; i < 3; ++i) {
        codes[i] = OutCode(min, max, points[i]);
        if (codes[i] == 0) return true;
    }
    // A common bit puts all three corners beyond the same face, so the triangle cannot reach the
    // box.
    if (codes[0] & codes[1] & codes[2]) return false;
    for (int e = 0; e < 3; ++e) {
        const int f = (e + 1) % 3;
        if (codes[e] & codes[f]) continue;
        // An edge that enters the box must cross a face that one of its ends lies beyond, so only
        // those are tried. Codes 1 and 2 give 3, which tests both x faces.
        const uint32_t faces = codes[e] | codes[f];
        for (int bit = 0; bit < 6; ++bit)
            if ((faces & (1u << bit)) && EdgeHitsFace(min, max, points[e], points[f], bit)) return true;
    }
    // The box's diagonals against the triangle. Each is a segment between two corners: a hit of its line
    // beyond the far corner lies outside the box and says nothing about the triangle touching it.
    const _D3DVECTOR diagonals[4][2] = {
        {_D3DVECTOR(min.x, min.y, min.z), _D3DVECTOR(max.x, max.y, max.z)},
        {_D3DVECTOR(max.x, min.y, min.z), _D3DVECTOR(min.x, max.y, max.z)},
        {_D3DVECTOR(min.x, max.y, min.z), _D3DVECTOR(max.x, min.y, max.z)},
        {_D3DVECTOR(max.x, max.y, min.z), _D3DVECTOR(min.x, min.y, max.z)},
    };
    // What remains is a triangle whose interior cuts the box while its edges pass outside. Its
    // plane then has the box centre and some corner on different sides or touching it, so the
    // diagonal through that corner meets the triangle.
    for (const auto& diagonal : diagonals) {
        const _D3DVECTOR dir = diagonal[1] - diagonal[0];
        const float denominator = DotProduct(dir, normal);
        if (denominator == 0.0f) continue;
        const float t = DotProduct(p1 - diagonal[0], normal) / denominator;
        if (t < 0.0f || t > 1.0f) continue;
        if (PointInTriangle(p1, p2, p3, normal, diagonal[0] + dir * t)) return true;
    }
    return false;
}

bool SpecialMath::BoxRayIntersectSlow(const _D3DVECTOR& from, const _D3DVECTOR& dir, const _D3DVECTOR& min,
                                      const _D3DVECTOR& max)
{
    for (int axis = 0; axis < 3; ++axis) {
        // A direction nearly parallel to this axis's two faces would give a huge or undefined t.
        // The limit is absolute, so a very short dir can have every axis skipped and miss.
        if (std::fabs(dir[axis]) <= 1e-5f) continue;
        const float planes[2] = {min[axis], max[axis]};
        for (const float plane : planes) {
            const float distance = plane - from[axis];
            const float t = distance / dir[axis];
            // Unlike BoxRayIntersectInner, faces behind the start do not count; a start inside the
            // box still hits the face where the ray leaves.
            if (t < 0.0f || t >= 1e10f) continue;
            const _D3DVECTOR hit = from + dir * t;
            bool inside = true;
            for (int other = 0; other < 3; ++other)
                if (other != axis && (hit[other] < min[other] || hit[other] > max[other])) inside = false;
            if (inside) return true;
        }
    }
    return false;
}

bool SpecialMath::BoxPlaneIntersect(const _D3DVECTOR& min, const _D3DVECTOR& max, const PLANE& plane)
{
    int negative = 0;
    for (int corner = 0; corner < 8; ++corner) {
        // Bits 0, 1 and 2 choose max over min for x, y and z: corner 5 is (max.x, min.y, max.z).
        const _D3DVECTOR c((corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y, (corner & 4) ? max.z : min.z);
        // A corner exactly on the plane counts as not negative, so a box touching from the
        // positive side does not intersect, while one touching from the negative side does.
        if (plane.get_cos(c) < 0.0f) ++negative;
    }
    return negative != 0 && negative != 8;
}

// ---------------------------------------------------------------------------------------------------------
// Lines and angles

bool SpecialMath::LineIntersect2d(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& u, const _D3DVECTOR& v)
{
    const float cross = Cross2d(u.x, u.y, v.x, v.y);
    // Parallel segments have no single crossing; overlapping ones on the same line also give
    // false.
    if (cross == 0.0f) return false;
    float s, t;
    // s is recovered from the x equation, which needs u.x as divisor. When u.x is zero the other
    // branch divides by v.x, which cannot be zero there because cross is not. For a = (0, 0), u =
    // (2, 0), b = (1, -1), v = (0, 2), both parameters are 0.5.
    if (u.x != 0.0f) {
        t = Cross2d(a.x - b.x, a.y - b.y, u.x, u.y) / Cross2d(v.x, v.y, u.x, u.y);
        s = (b.x + t * v.x - a.x) / u.x;
    } else {
        s = Cross2d(b.x - a.x, b.y - a.y, v.x, v.y) / cross;
        t = (a.x + s * u.x - b.x) / v.x;
    }
    return s > 0.0f && s < 1.0f && t > 0.0f && t < 1.0f;
}

float SpecialMath::CalculateFullAngle(const _D3DVECTOR& line1, const _D3DVECTOR& line2, const _D3DVECTOR& normal)
{
    const _D3DVECTOR l1 = Normalize(line1), l2 = Normalize(line2);
    // Rounding can push the cosine of parallel lines past 1, where acos has no value.
    const float c = std::fmax(-1.0f, std::fmin(1.0f, DotProduct(l1, l2)));
    const float angle = std::acos(c);
    // acos covers only 0..pi; a line2 pointing away from the normal gets the other half of the
    // circle. The normal is compared with line2 itself, so it is a side direction and not the
    // turning axis: line1 = x, normal = y, line2 = -y gives 3 pi / 2.
    if (DotProduct(Normalize(normal), l2) < 0.0f) return 6.2831855f - angle;
    return angle;
}

_D3DVECTOR SpecialMath::ClosestPointOnLine(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& p)
{
    // The result is clamped to the segment: beyond either end it is a or b.
    return ClosestOnEdge(a, b, p);
}

float SpecialMath::SquareDistanceLinePoint(const _D3DVECTOR& from, const _D3DVECTOR& dir, const _D3DVECTOR& point)
{
    // Dividing by dir . dir allows a dir of any length except zero. t is not clamped, so the
    // distance is to the infinite line.
    const float t = DotProduct(point - from, dir) / DotProduct(dir, dir);
    return SquareMagnitude(point - (from + dir * t));
}

// ---------------------------------------------------------------------------------------------------------
// The pick ray

_D3DVECTOR SpecialMath::GetSelectionRay(int pixel_x, int pixel_y, const _D3DVECTOR& camera)
{
    gxMCurrent(GXM_VIEW);
    const D3DMATRIX view = gxMGet();
    // With row vectors the camera's axes stand in the columns of the view matrix, hence _11, _21,
    // _31 for right.
    const _D3DVECTOR right(view._11, view._21, view._31);
    const _D3DVECTOR up(view._12, view._22, view._32);
    const _D3DVECTOR front(view._13, view._23, view._33);
    gxMCurrent(GXM_PROJ);
    const D3DMATRIX proj = gxMGet();
    // The near distance follows from the projection's depth terms, and dividing it by _11 and _22
    // gives half the width and height of the view on the near plane.
    const float zn = -proj._43 / proj._33;
    const float w = zn / proj._11;
    const float h = zn / proj._22;
    const _D3DVECTOR lower_left = camera + front * zn - right * w - up * h;
    const float fx = float(pixel_x) / float(gxvViewportW);
    // Pixel rows count downwards while up points upwards, so row 0 maps to 1, the top edge. A
    // pixel at half the width and height cancels both offsets and yields the front direction.
    const float fy = 1.0f - float(pixel_y) / float(gxvViewportH);
    const _D3DVECTOR on_near = lower_left + (right * (2.0f * w)) * fx + (up * (2.0f * h)) * fy;
    return Normalize(on_near - camera);
}
