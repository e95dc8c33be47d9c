/*
 * Compares the geometry helpers of SpecialMath with results worked out by hand or by the plain
 * Bezier formula. The curve and patch tests go through the s_math object, whose tables B and P
 * hold values per detail level, while nearly all the other checks call static functions that take
 * their whole input as arguments. Most tests loop over a table of named rows, and the name goes
 * into the failure trace. Bounds, edges and misses get rows of their own, because the functions
 * differ in whether they count them as hits.
 */
#include "foundation/SpecialMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tolerance is absolute and applies to the components one by one, so callers with larger
// coordinates pass a wider one.
void ExpectVector(const _D3DVECTOR& v, const _D3DVECTOR& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// Quadratic Bezier point at t, written out plainly: (1 - t)^2 c0 + 2 t (1 - t) c1 + t^2 c2.
_D3DVECTOR Bezier(const _D3DVECTOR* cp, float t)
{
    return cp[0] * ((1 - t) * (1 - t)) + cp[1] * (2 * t * (1 - t)) + cp[2] * (t * t);
}

}  // namespace

// With step h = 1/16, 1/8, 1/4, 1/2 for levels 0 to 3, the first row holds the weights of the step
// from the first sample to the second: (1 - h)^2 - 1, 2h(1 - h), h^2. The second row is the
// constant second difference: 2h^2, -4h^2, 2h^2. For h = 1/2 that gives -0.75, 0.5, 0.25 and 0.5,
// -1, 0.5. These are exact binary fractions, so the comparison needs no tolerance.
TEST(SpecialMathTest, DifferenceWeightsAreThoseOfEachDetailLevel)
{
    // clang-format off
    const float expected[4][2][3] = {
        {{-0.12109375f, 0.1171875f, 0.00390625f}, {0.0078125f, -0.015625f, 0.0078125f}},
        {{-0.234375f, 0.21875f, 0.015625f}, {0.03125f, -0.0625f, 0.03125f}},
        {{-0.4375f, 0.375f, 0.0625f}, {0.125f, -0.25f, 0.125f}},
        {{-0.75f, 0.5f, 0.25f}, {0.5f, -1.0f, 0.5f}},
    };
    // clang-format on
    for (int k = 0; k < 4; ++k)
        for (int d = 0; d < 2; ++d)
            for (int m = 0; m < 3; ++m) EXPECT_EQ(s_math.B[k][d][m], expected[k][d][m]) << k << d << m;
    // Level 1 has 9 samples, numbered 0 to 8, so index 9 is the first unused one.
    EXPECT_EQ(s_math.P[1][9][0][0], 0.0f) << "beyond the level's samples the table stays zero";
}

TEST(SpecialMathTest, CurvesAndPatchesFollowTheBezierFormula)
{
    const _D3DVECTOR cp[3] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
    _D3DVECTOR v[17];
    // Three samples fall at t = 0, 1/2 and 1. The middle one is 0.25 * (0, 0, 0) + 0.5 * (1, 2, 0)
    // + 0.25 * (2, 0, 0) = (1, 1, 0).
    s_math.GetVerticesAlongBezierCurve3CP(cp, v, 3, 3);
    ExpectVector(v[0], {0, 0, 0});
    ExpectVector(v[1], {1, 1, 0});
    ExpectVector(v[2], {2, 0, 0});

    const _D3DVECTOR wavy[3] = {{-3, 1, 2}, {5, -4, 7}, {2, 8, -1}};
    // The sample count must match the level: both curve ends are included, so 16, 8, 4 and 2 steps
    // need one sample more.
    const int samples[4] = {17, 9, 5, 3};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        s_math.GetVerticesAlongBezierCurve3CP(wavy, v, k, samples[k]);
        // Coordinates reach 8 here, where neighbouring floats are about 1e-6 apart, so the default
        // tolerance would be too tight.
        for (int i = 0; i < samples[k]; ++i) ExpectVector(v[i], Bezier(wavy, float(i) / float(samples[k] - 1)), 1e-4f);
    }

    _D3DVECTOR grid[9];
    for (int i = 0; i < 9; ++i) grid[i] = _D3DVECTOR(float(i % 3) * 2, float(i / 3) * 3, float(i * i % 5));
    _D3DVECTOR patch[17 * 17];
    s_math.GetVerticesAlongBezierPatch3CP(grid, patch, 0, 17);
    // The patch is stored row by row, 17 samples to a row: 272 = 16 * 17 starts the last row and
    // 288 ends it. At the corners the surface meets the control points exactly.
    EXPECT_EQ(patch[0], grid[0]);
    EXPECT_EQ(patch[16], grid[2]);
    EXPECT_EQ(patch[272], grid[6]);
    EXPECT_EQ(patch[288], grid[8]);
    // An inner sample: the curve of the three row curves at the first parameter.
    const float s = 5.0f / 16, t = 11.0f / 16;
    _D3DVECTOR rows[3];
    for (int a = 0; a < 3; ++a) rows[a] = Bezier(&grid[3 * a], t);
    // Row 5, column 11. The column parameter t runs within a row of three control points, and s
    // runs across the rows; swapping them would give another point.
    ExpectVector(patch[5 * 17 + 11], Bezier(rows, s), 1e-5f);
}

TEST(SpecialMathTest, PlaneTestsAcceptOnlyTheirSideAndRange)
{
    const _D3DVECTOR origin(0, 10, 0), on_plane(0, 0, 0), up(0, 1, 0);
    struct Case {
        const char* name;
        // One pointer type fits the four functions in the table because they are static members
        // with the same parameters: start, direction, point on the plane, normal, and the two
        // outputs.
        bool (*test)(const _D3DVECTOR&, const _D3DVECTOR&, const _D3DVECTOR&, const _D3DVECTOR&, _D3DVECTOR&, float&);
        _D3DVECTOR dir;
        bool hit;
        float t;
    };
    // The start is 10 above the plane y = 0, so t = -10 / dir.y: -1 gives 10, -20 gives 0.5 and 2
    // gives -5. The short segment would need t = 2, past its end at 1.
    const Case cases[] = {
        {"ray down", SpecialMath::PlaneIntersectRay, {0, -1, 0}, true, 10},
        {"ray up", SpecialMath::PlaneIntersectRay, {0, 1, 0}, false, 0},
        {"ray parallel", SpecialMath::PlaneIntersectRay, {1, 0, 0}, false, 0},
        {"segment ending short", SpecialMath::PlaneIntersectSegment, {0, -5, 0}, false, 0},
        {"segment crossing", SpecialMath::PlaneIntersectSegment, {0, -20, 0}, true, 0.5f},
        {"front side, any length", SpecialMath::PlaneIntersectEx, {0, -2, 0}, true, 5},
        {"back towards the plane", SpecialMath::PlaneIntersectEx, {0, 1, 0}, false, 0},
        {"two-sided from behind", SpecialMath::PlaneIntersect2Sided, {0, 2, 0}, true, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The odd starting value makes any write on a miss visible.
        _D3DVECTOR dest(7, 7, 7);
        float t = 0;
        EXPECT_EQ(c.test(origin, c.dir, on_plane, up, dest, t), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(t, c.t);
            ExpectVector(dest, {0, 0, 0});
        } else {
            EXPECT_EQ(dest, _D3DVECTOR(7, 7, 7)) << "dest untouched";
        }
    }
    _D3DVECTOR dest;
    float t;
    // Here the second argument is another point on the line and not a direction: from y = 10
    // through y = 5 the plane is reached at t = 2, so t may go past that point. Through y = 15 the
    // line leads away and is refused.
    EXPECT_TRUE(SpecialMath::PlaneIntersect(origin, _D3DVECTOR(0, 5, 0), on_plane, up, dest, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FALSE(SpecialMath::PlaneIntersect(origin, _D3DVECTOR(0, 15, 0), on_plane, up, dest, t));
}

TEST(SpecialMathTest, PointInTriangleCountsEdgesAndVerticesEitherWinding)
{
    // The normal stays (0, 0, 1) while b and c change places below, so the answer may not depend
    // on the vertex order agreeing with the normal. The hypotenuse is x + y = 4.
    const _D3DVECTOR a(0, 0, 0), b(4, 0, 0), c(0, 4, 0), n(0, 0, 1);
    struct Case {
        const char* name;
        _D3DVECTOR p;
        bool inside;
    };
    const Case cases[] = {
        {"vertex", a, true},         {"on an edge", {2, 0, 0}, true}, {"on the hypotenuse", {2, 2, 0}, true},
        {"inside", {1, 1, 0}, true}, {"outside", {3, 3, 0}, false},   {"beyond a vertex", {-1, 0, 0}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SpecialMath::PointInTriangle(a, b, c, n, row.p), row.inside);
        EXPECT_EQ(SpecialMath::PointInTriangle(a, c, b, n, row.p), row.inside) << "other winding";
    }
    float u, v;
    // (1, 3, 0) = 0.25 * b + 0.75 * c. Mind the order of the outputs: u belongs to the third
    // vertex and v to the second, and the first has the rest, 1 - u - v = 0.
    SpecialMath::GetBarycentricCoordinates(a, b, c, _D3DVECTOR(1, 3, 0), n, u, v);
    EXPECT_FLOAT_EQ(v, 0.25f) << "weight of p2";
    EXPECT_FLOAT_EQ(u, 0.75f) << "weight of p3";
    ExpectVector(SpecialMath::ClosestPointOnTriangle(a, b, c, _D3DVECTOR(2, -3, 0)), {2, 0, 0});
    // The three calls end on an edge, on the hypotenuse and on a vertex. Here the height of 1
    // above the plane is dropped, and (5, 5) goes straight back to (2, 2).
    ExpectVector(SpecialMath::ClosestPointOnTriangle(a, b, c, _D3DVECTOR(5, 5, 1)), {2, 2, 0});
    ExpectVector(SpecialMath::ClosestPointOnTriangle(a, b, c, _D3DVECTOR(-2, -2, 0)), {0, 0, 0});
}

TEST(SpecialMathTest, BoxTestsIncludeTheirBounds)
{
    const _D3DVECTOR zero(0, 0, 0), one(1, 1, 1), two(2, 2, 2);
    // These boxes have just the corner (1, 1, 1) in common, and that is enough. In the next check
    // a gap of 0.01 along x alone keeps the boxes apart.
    EXPECT_TRUE(SpecialMath::BoxBoxIntersect(zero, one, one, two)) << "a shared face";
    EXPECT_FALSE(SpecialMath::BoxBoxIntersect(zero, one, _D3DVECTOR(1.01f, 0, 0), two));
    EXPECT_TRUE(s_math.PointInBox(zero, one, one));
    EXPECT_FALSE(s_math.PointInBox(zero, one, _D3DVECTOR(0.5f, 1.5f, 0.5f)));

    const _D3DVECTOR centre(0, 0, 0), radius(1, 1, 1);
    // BoxRayIntersectInner takes a centre and half sizes, while BoxRayIntersectSlow below takes
    // the two extreme corners. They also differ for a box behind the start: the first accepts it
    // and the second does not.
    EXPECT_TRUE(SpecialMath::BoxRayIntersectInner(_D3DVECTOR(-5, 0.5f, 0), _D3DVECTOR(1, 0, 0), centre, radius));
    EXPECT_TRUE(SpecialMath::BoxRayIntersectInner(_D3DVECTOR(5, 0.5f, 0), _D3DVECTOR(1, 0, 0), centre, radius))
        << "a box behind the start is on the line too";
    EXPECT_FALSE(SpecialMath::BoxRayIntersectInner(_D3DVECTOR(-5, 1.5f, 0), _D3DVECTOR(1, 0, 0), centre, radius));
    EXPECT_TRUE(SpecialMath::BoxRayIntersectSlow(_D3DVECTOR(-5, 0.5f, 0), _D3DVECTOR(1, 0, 0), -radius, radius));
    EXPECT_FALSE(SpecialMath::BoxRayIntersectSlow(_D3DVECTOR(5, 0.5f, 0), _D3DVECTOR(1, 0, 0), -radius, radius));

    EXPECT_TRUE(SpecialMath::BoxPlaneIntersect(zero, one, PLANE(_D3DVECTOR(0.5f, 0.5f, 0.5f), _D3DVECTOR(0, 1, 0))));
    EXPECT_FALSE(SpecialMath::BoxPlaneIntersect(zero, one, PLANE(_D3DVECTOR(0, 3, 0), _D3DVECTOR(0, 1, 0))));
}

TEST(SpecialMathTest, FaceInBoxNeedsTheTriangleToReachTheBox)
{
    const _D3DVECTOR min(0, 0, 0), max(1, 1, 1);
    struct Case {
        const char* name;
        _D3DVECTOR p1, p2, p3;
        bool touches;
    };
    // The large triangle has its vertices and edges outside the box and crosses it with its
    // interior alone, so testing vertices and edges would miss it. Of the planes that cut the
    // diagonal, the near one does so at (0.5, 0.5, 0.5), inside the box.
    const Case cases[] = {
        {"a vertex inside", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, {5, 6, 5}, true},
        {"all beyond x = min", {-1, 0, 0}, {-2, 5, 0}, {-1, 0, 5}, false},
        {"a large triangle through the middle", {-10, -10, 0.5f}, {10, -10, 0.5f}, {0, 10, 0.5f}, true},
        {"an edge through two faces", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {0.5f, 9, 9}, true},
        {"the plane x + y + z = 1.5 cut by a diagonal", {1.5f, 0, 0}, {0, 1.5f, 0}, {0, 0, 1.5f}, true},
        // Its plane meets the box's diagonal line at (100, 100, 100), far beyond the box: the triangle is
        // some 170 units away and must not count as touching it.
        {"far away on a diagonal's line", {300, 0, 0}, {0, 300, 0}, {0, 0, 300}, false},
        {"far away on the other side", {-300, 0, 0}, {0, -300, 0}, {0, 0, -300}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const _D3DVECTOR normal = Normalize(CrossProduct(c.p2 - c.p1, c.p3 - c.p1));
        EXPECT_EQ(SpecialMath::FaceInBox(min, max, c.p1, c.p2, c.p3, normal), c.touches);
    }
}

TEST(SpecialMathTest, SegmentsCrossOnlyStrictlyInside)
{
    struct Case {
        const char* name;
        _D3DVECTOR a, u, b, v;
        bool cross;
    };
    // The rows hold start and direction pairs: a + s * u and b + t * v. The X crosses at s = t =
    // 0.5, while the end point case has s = 1 and fails, as the ends do not count. In the vertical
    // rows u.x is 0, which a solution dividing by it could not handle.
    const Case cases[] = {
        {"an X", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, -2, 0}, true},
        {"meeting at an end point", {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {1, -1, 0}, false},
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, false},
        {"vertical first segment", {1, -1, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0.5f, 0}, true},
        {"vertical, missing", {1, 1, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0.5f, 0}, false},
        {"z ignored", {0, 0, 5}, {2, 2, -3}, {0, 2, 0}, {2, -2, 9}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpecialMath::LineIntersect2d(c.a, c.b, c.u, c.v), c.cross);
    }
}

TEST(SpecialMathTest, FullAngleRunsOverTheWholeCircle)
{
    // The normal picks the half of the circle: y lies on its side and gives a quarter turn, -y
    // lies against it and gives the full circle minus that quarter.
    const _D3DVECTOR x(1, 0, 0), y(0, 1, 0), n(0, 1, 0);
    EXPECT_NEAR(SpecialMath::CalculateFullAngle(x, y, n), 1.5707964f, 1e-6f);
    EXPECT_NEAR(SpecialMath::CalculateFullAngle(x, -y, n), 6.2831855f - 1.5707964f, 1e-5f);
    // The tolerance is loose because acos is steep near 1: an error of 6e-8 in the cosine already
    // shifts the angle by about 3.5e-4.
    EXPECT_NEAR(SpecialMath::CalculateFullAngle(x, x * 3.0f, _D3DVECTOR(1, 0, 0)), 0.0f, 1e-3f)
        << "parallel lines whose cosine rounds past 1 still give an angle";
    // Rounding can push the cosine of parallel vectors just above 1, where acos returns NaN.
    EXPECT_FALSE(std::isnan(
        SpecialMath::CalculateFullAngle(_D3DVECTOR(0.1f, 0.7f, 0.3f), _D3DVECTOR(0.1f, 0.7f, 0.3f) * 7.0f, n)));
    EXPECT_FLOAT_EQ(SpecialMath::SquareDistanceLinePoint(_D3DVECTOR(0, 0, 0), x, _D3DVECTOR(5, 3, 4)), 25.0f);
    // The result stops at the end (2, 0, 0) and does not run on to (7, 0, 0), so the first two
    // points bound a segment. The squared distance above is 3 * 3 + 4 * 4.
    ExpectVector(SpecialMath::ClosestPointOnLine(_D3DVECTOR(0, 0, 0), _D3DVECTOR(2, 0, 0), _D3DVECTOR(7, 1, 0)),
                 {2, 0, 0});
}
