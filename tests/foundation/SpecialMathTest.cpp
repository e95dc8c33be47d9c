/*
 * Pins down the vector, matrix, quaternion and plane arithmetic, with hand-worked numbers and with
 * glm as a second opinion. The thread through the tests is the row-vector convention: points
 * multiply matrices from the left, so a matrix with the same elements as glm's turns a point the
 * opposite way. The ExpectNear overloads compare within a tolerance, while plain EXPECT_EQ is used
 * where the floats come out exact or where the exact rounding is what matters.
 */
#include "foundation/SpecialMath.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// An absolute tolerance, suited to unit vectors and rotation elements, which stay within -1 to 1.
constexpr float EPS = 1e-6f;

void ExpectNear(const _D3DVECTOR& got, const _D3DVECTOR& want, float eps = EPS)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

void ExpectNear(const _D3DMATRIX& got, const _D3DMATRIX& want, float eps = EPS)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The indexes count from 0 and the field names from 1, so r = 0, c = 3 is reported as
            // _14.
            SCOPED_TRACE("element _" + std::to_string(r + 1) + std::to_string(c + 1));
            EXPECT_NEAR(got(r, c), want(r, c), eps);
        }
    }
}

// p x M for a row vector p with w = 1, written out plainly.
_D3DVECTOR TransformRow(const _D3DVECTOR& p, const _D3DMATRIX& m)
{
    // Since w is 1, the fourth row is added as it stands. The fourth column is left out, which
    // loses nothing for rotations, where it is 0, 0, 0, 1.
    return {p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
            p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43};
}

// glm's matrix is for column vectors and stored column by column, so ref[col][row] is its (row, col); the
// row-vector matrix of the same quaternion is that matrix as written, element for element.
void ExpectSameRotation(const _D3DMATRIX& m, const glm::mat4& ref)
{
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) EXPECT_NEAR(m(row, col), ref[col][row], 1e-6f);
    }
}

TEST(D3DVectorTest, CrossProductFollowsTheRightHandRule)
{
    struct Case {
        const char* name;
        _D3DVECTOR a, b, want;
    };
    // clang-format off
    const Case CASES[] = {
        {"x cross y", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"y cross z", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"z cross x", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"y cross x", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"parallel", {2, 4, 6}, {1, 2, 3}, {0, 0, 0}},
        // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4)
        {"general", {1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CrossProduct(c.a, c.b), c.want);
        // The product is perpendicular to its factors: (-3, 6, -3) with (1, 2, 3) gives -3 + 12 -
        // 9. The inputs are small whole numbers, so the zero is exact.
        EXPECT_EQ(DotProduct(CrossProduct(c.a, c.b), c.a), 0.0f);
    }
}

TEST(D3DVectorTest, OperatorsWorkComponentWise)
{
    const _D3DVECTOR a(1, 2, 3), b(4, -5, 6);
    EXPECT_EQ(a + b, _D3DVECTOR(5, -3, 9));
    EXPECT_EQ(a - b, _D3DVECTOR(-3, 7, -3));
    EXPECT_EQ(-a, _D3DVECTOR(-1, -2, -3));
    EXPECT_EQ(a * 2.0f, _D3DVECTOR(2, 4, 6));
    EXPECT_EQ(0.5f * b, _D3DVECTOR(2, -2.5f, 3));
    EXPECT_EQ(DotProduct(a, b), 4.0f - 10.0f + 18.0f);
    EXPECT_EQ(SquareMagnitude(b), 16.0f + 25.0f + 36.0f);
    EXPECT_EQ(Magnitude(_D3DVECTOR(3, 0, 4)), 5.0f);
    EXPECT_EQ(_D3DVECTOR(7.0f), _D3DVECTOR(7, 7, 7));
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[2], 3.0f);
    EXPECT_EQ(a.dvY, 2.0f);

    _D3DVECTOR v = a;
    v += b;
    v -= _D3DVECTOR(1, 1, 1);
    v *= 2.0f;
    // Traced from a = (1, 2, 3): adding b gives (5, -3, 9), subtracting 1 gives (4, -4, 8), and
    // doubling gives the expected vector.
    EXPECT_EQ(v, _D3DVECTOR(8, -8, 16));
    // The index operator on a non-const vector must hand out the component itself, so that an
    // assignment reaches y.
    v[1] = 0.0f;
    EXPECT_EQ(v.y, 0.0f);
}

TEST(D3DVectorTest, DivisionMultipliesByTheReciprocal)
{
    // 1/3 rounded, then multiplied, differs from a true division for some inputs: files and compiled maps
    // depend on which one the code does.
    const float s = 3.0f;
    const float inv = 1.0f / s;
    const _D3DVECTOR v(1.0f, 10.0f, 0.7f);
    const _D3DVECTOR want(v.x * inv, v.y * inv, v.z * inv);
    // Compared exactly on purpose: a tolerance would accept a true division as well, and the
    // difference between the two is what this test guards.
    EXPECT_EQ(v / s, want);
    _D3DVECTOR w = v;
    w /= s;
    EXPECT_EQ(w, want);
    ExpectNear(Normalize(_D3DVECTOR(0, 3, 4)), {0, 0.6f, 0.8f});
}

TEST(D3DMatrixTest, ElementsAreRowByRow)
{
    const _D3DMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m._14, 4.0f);
    EXPECT_EQ(m._41, 13.0f);
    EXPECT_EQ(m(0, 3), 4.0f);
    EXPECT_EQ(m(3, 0), 13.0f);
    // Row 2, column 1 counted from 0 is the element 2 * 4 + 1 = 9 places after the first, so it
    // holds 10, the same as _32.
    EXPECT_EQ(m(2, 1), 10.0f);
    _D3DMATRIX n = m;
    // A write through the call operator must land in the named field, so both have to reach the
    // same storage.
    n(1, 2) = -1.0f;
    EXPECT_EQ(n._23, -1.0f);
}

// Rotation matrices worked out by hand. For row vectors the quaternion's matrix turns a point by the angle
// in the clockwise sense seen from the axis tip (the transpose of the usual column-vector matrix).
TEST(QuaternionTest, RotationMatrixMatchesHandComputedMatrices)
{
    // Sine and cosine of an eighth turn are both sqrt(1/2), and a unit vector along the diagonal
    // has three components of 1 / sqrt(3).
    const float r = std::sqrt(0.5f);
    const float third = 1.0f / std::sqrt(3.0f);
    // To read an expected matrix, take its rows as the places where the axes land. For the quarter
    // turn about y the first row is (0, 0, 1), so x goes to z; for the third turn about the
    // diagonal x goes to z, y to x and z to y.
    struct Case {
        const char* name;
        _D3DVECTOR axis;
        float angle;
        _D3DMATRIX want;
    };
    // clang-format off
    const Case CASES[] = {
        {"y by a quarter turn", {0, 1, 0}, PI / 2,
         { 0, 0, 1, 0,   0, 1, 0, 0,  -1, 0, 0, 0,   0, 0, 0, 1}},
        {"x by a quarter turn", {1, 0, 0}, PI / 2,
         { 1, 0, 0, 0,   0, 0,-1, 0,   0, 1, 0, 0,   0, 0, 0, 1}},
        {"z by a quarter turn", {0, 0, 1}, PI / 2,
         { 0,-1, 0, 0,   1, 0, 0, 0,   0, 0, 1, 0,   0, 0, 0, 1}},
        {"z by a half turn", {0, 0, 1}, PI,
         {-1, 0, 0, 0,   0,-1, 0, 0,   0, 0, 1, 0,   0, 0, 0, 1}},
        {"x by an eighth turn", {1, 0, 0}, PI / 4,
         { 1, 0, 0, 0,   0, r,-r, 0,   0, r, r, 0,   0, 0, 0, 1}},
        // A third of a turn about the diagonal cycles the axes.
        {"diagonal by a third turn", {third, third, third}, 2 * PI / 3,
         { 0, 0, 1, 0,   1, 0, 0, 0,   0, 1, 0, 0,   0, 0, 0, 1}},
        {"any axis by zero", {0.6f, 0.8f, 0}, 0,
         { 1, 0, 0, 0,   0, 1, 0, 0,   0, 0, 1, 0,   0, 0, 0, 1}},
    };
    // clang-format on
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Quaternion q;
        // The angle is in radians, and the axes in the table have length 1. The zero turn must
        // give the identity whatever the axis.
        q.from_rotation(c.axis, c.angle);
        ExpectNear(q.to_matrix(), c.want);
    }
}

TEST(QuaternionTest, RotationMatchesGlmForArbitraryAxes)
{
    struct Case {
        const char* name;
        _D3DVECTOR axis;
        float angle;
    };
    // An angle of 4 is more than half a turn, so the quaternion holds the cosine of 2, which is
    // negative. The matrix must come out right with a negative w too.
    const Case CASES[] = {
        {"tilted", Normalize(_D3DVECTOR(1, 2, 3)), 0.7f},
        {"negative", Normalize(_D3DVECTOR(-2, 0.5f, 1)), -2.1f},
        {"beyond a half turn", Normalize(_D3DVECTOR(0, -1, 1)), 4.0f},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Quaternion q;
        q.from_rotation(c.axis, c.angle);
        const glm::mat4 ref = glm::mat4_cast(glm::angleAxis(c.angle, glm::vec3(c.axis.x, c.axis.y, c.axis.z)));
        const _D3DMATRIX m = q.to_matrix();
        ExpectSameRotation(m, ref);
        // p x M turns p the other way than glm's M * p.
        const _D3DVECTOR p(0.3f, -1.5f, 2.0f);
        // p x M equals transpose(M) * p, hence the transposed glm matrix. The 1 in w adds nothing,
        // as a pure rotation has no translation.
        const glm::vec4 turned = glm::transpose(ref) * glm::vec4(p.x, p.y, p.z, 1.0f);
        ExpectNear(TransformRow(p, m), {turned.x, turned.y, turned.z}, 1e-5f);
    }
}

TEST(QuaternionTest, ProductIsTheHamiltonProduct)
{
    // The real part comes last in the constructor, so 1 + 2i + 3j + 4k is written {2, 3, 4, 1}. In
    // the general row the real part is 5 - 12 - 21 - 32 = -60, and the i part is 6 + 10 + 24 - 28
    // = 12.
    const Quaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0), one(0, 0, 0, 1);
    struct Case {
        const char* name;
        Quaternion a, b, want;
    };
    const Case CASES[] = {
        {"i j = k", i, j, k},
        {"j k = i", j, k, i},
        {"k i = j", k, i, j},
        {"j i = -k", j, i, {0, 0, -1, 0}},
        {"i i = -1", i, i, {0, 0, 0, -1}},
        {"1 q = q", one, {1, 2, 3, 4}, {1, 2, 3, 4}},
        // (1 + 2i + 3j + 4k)(5 + 6i + 7j + 8k), expanded by hand
        {"general", {2, 3, 4, 1}, {6, 7, 8, 5}, {12, 30, 24, -60}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        const Quaternion got = c.a * c.b;
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
        EXPECT_EQ(got.z, c.want.z);
        EXPECT_EQ(got.w, c.want.w);
    }
}

TEST(QuaternionTest, ComposedRotationsMatchGlm)
{
    Quaternion a, b;
    a.from_rotation(Normalize(_D3DVECTOR(1, 1, 0)), 0.9f);
    b.from_rotation(_D3DVECTOR(0, 0, 1), -1.3f);
    const glm::quat ga = glm::angleAxis(0.9f, glm::normalize(glm::vec3(1, 1, 0)));
    const glm::quat gb = glm::angleAxis(-1.3f, glm::vec3(0, 0, 1));
    const glm::mat4 ref = glm::mat4_cast(ga * gb);
    // Equal elements do not mean equal order of turns. The matrix is a's times b's, so a row
    // vector multiplied from the left goes through a first and then b, while glm's column vector
    // meets b first.
    const _D3DMATRIX m = (a * b).to_matrix();
    ExpectSameRotation(m, ref);
}

TEST(QuaternionTest, HelpersInvertNormaliseAndInterpolate)
{
    Quaternion q;
    q.from_rotation(_D3DVECTOR(0, 0, 1), PI / 2);
    // Unary minus gives the inverse rotation, with w kept. If it negated all four components, w of
    // this product would be 0 for a quarter turn and not 1.
    const Quaternion back = q * -q;
    EXPECT_NEAR(back.w, 1.0f, EPS);
    ExpectNear({back.x, back.y, back.z}, {0, 0, 0});

    _D3DVECTOR axis;
    float angle = 0;
    q.to_rotation(axis, angle);
    EXPECT_NEAR(angle, PI / 2, 1e-6f);
    ExpectNear(axis, {0, 0, 1});

    const Quaternion n = Quaternion(0, 3, 0, 4).normalize();
    EXPECT_FLOAT_EQ(n.y, 0.6f);
    EXPECT_FLOAT_EQ(n.w, 0.8f);
    // A quaternion this close to zero has no usable direction, so the result is the identity;
    // dividing by the length would give x = 1 instead.
    const Quaternion tiny = Quaternion(1e-6f, 0, 0, 0).normalize();
    EXPECT_EQ(tiny.w, 1.0f);
    EXPECT_EQ(tiny.x, 0.0f);

    // Halfway between no turn and a quarter turn about z is an eighth turn.
    const Quaternion half = Quaternion(0, 0, 0, 1).slerp(q, 0.5f);
    // A quaternion stores half the angle: an eighth turn is PI / 4, so its z and w are the sine
    // and cosine of PI / 8.
    EXPECT_NEAR(half.z, std::sin(PI / 8), 1e-6f);
    EXPECT_NEAR(half.w, std::cos(PI / 8), 1e-6f);
    // -q is the same rotation as q: slerp takes the short way and ends at the rotation, not a full turn.
    const Quaternion flipped(-q.x, -q.y, -q.z, -q.w);
    const Quaternion end = Quaternion(0, 0, 0, 1).slerp(flipped, 1.0f);
    EXPECT_NEAR(end.z, q.z, 1e-6f);
    EXPECT_NEAR(end.w, q.w, 1e-6f);
}

// The three angles are heading, attitude and bank: about y, z and x in that order of the fields.
TEST(QuaternionTest, EulerAnglesAreHeadingAttitudeAndBank)
{
    struct Case {
        const char* name;
        _D3DVECTOR angles, axis;
        float angle;
    };
    // The rows set one angle at a time, so they fix which axis belongs to which field but not the
    // order in which combined angles are applied.
    const Case CASES[] = {
        {"heading turns about y", {0.8f, 0, 0}, {0, 1, 0}, 0.8f},
        {"attitude turns about z", {0, -0.4f, 0}, {0, 0, 1}, -0.4f},
        {"bank turns about x", {0, 0, 1.9f}, {1, 0, 0}, 1.9f},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Quaternion e, r;
        e.from_euler(c.angles);
        r.from_rotation(c.axis, c.angle);
        EXPECT_NEAR(e.x, r.x, 1e-6f);
        EXPECT_NEAR(e.y, r.y, 1e-6f);
        EXPECT_NEAR(e.z, r.z, 1e-6f);
        EXPECT_NEAR(e.w, r.w, 1e-6f);
    }
}

TEST(PlaneTest, SignedDistanceIsPositiveOnTheNormalSide)
{
    struct Case {
        const char* name;
        PLANE plane;
        _D3DVECTOR point;
        float want;
    };
    // The distance is normal * point + D, and D = -5 for the plane y = 5, so a point at height 7
    // gives 2. A zero normal yields 0 and not D. In the last row the points are ordered so that
    // the normal points up: reversing two of them would turn the 1 into -1.
    const Case CASES[] = {
        {"above y = 5", PLANE(_D3DVECTOR(0, 5, 0), _D3DVECTOR(0, 1, 0)), {3, 7, 1}, 2.0f},
        {"below y = 5", PLANE(_D3DVECTOR(0, 5, 0), _D3DVECTOR(0, 1, 0)), {0, 1, 0}, -4.0f},
        {"on the plane", PLANE(_D3DVECTOR(1, 1, 1), _D3DVECTOR(0.6f, 0, 0.8f)), {1, 9, 1}, 0.0f},
        {"zero normal", PLANE(0, 0, 0, 3), {1, 2, 3}, 0.0f},
        {"through three points", PLANE(_D3DVECTOR(0, 3, 0), _D3DVECTOR(1, 3, 0), _D3DVECTOR(0, 3, 1)), {5, 4, 5}, 1.0f},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.plane.get_dist(c.point), c.want, EPS);
    }
    const PLANE p(_D3DVECTOR(0, 5, 0), _D3DVECTOR(0, 1, 0));
    EXPECT_EQ(p.D, -5.0f);
    // A point on the plane counts as inside. The next check has no slack for 4.9, while is_inside2
    // lets through a point a millionth below the plane.
    EXPECT_TRUE(p.is_inside(_D3DVECTOR(0, 5, 0)));
    EXPECT_FALSE(p.is_inside(_D3DVECTOR(0, 4.9f, 0)));
    EXPECT_TRUE(p.is_inside2(_D3DVECTOR(0, 5 - 1e-6f, 0)));
    // Despite the name the result is not limited to -1 to 1: it includes D, so 8 - 5 = 3.
    EXPECT_EQ(p.get_cos(_D3DVECTOR(0, 8, 0)), 3.0f);
}

TEST(PlaneTest, IntersectFindsTheCrossingAndRefusesParallelLines)
{
    const PLANE ground(_D3DVECTOR(0, 0, 0), _D3DVECTOR(0, 1, 0));
    _D3DVECTOR hit(9.0f);
    float t = 9.0f;
    // From height 10, falling 2 per unit of t, the ground is reached at t = 5; x and z do not
    // change on the way.
    ASSERT_TRUE(ground.intersect(_D3DVECTOR(1, 10, 2), _D3DVECTOR(0, -2, 0), hit, t));
    EXPECT_EQ(t, 5.0f);
    EXPECT_EQ(hit, _D3DVECTOR(1, 0, 2));
    ASSERT_TRUE(ground.intersect(_D3DVECTOR(0, 10, 0), _D3DVECTOR(1, 1, 0), hit, t));
    EXPECT_EQ(t, -10.0f);  // behind the start counts too

    // Both outputs are set back to 9, because the calls above overwrote them and a miss must leave
    // them alone.
    hit = _D3DVECTOR(9.0f);
    t = 9.0f;
    EXPECT_FALSE(ground.intersect(_D3DVECTOR(0, 10, 0), _D3DVECTOR(1, 0, 0), hit, t));
    EXPECT_EQ(hit, _D3DVECTOR(9.0f));
    EXPECT_EQ(t, 9.0f);
}

}  // namespace
