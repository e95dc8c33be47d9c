/*
 * Checks the layer's matrix slots, stack and derived camera values against glm and hand-worked
 * numbers. Operations act on the slot chosen with gxMCurrent; gxMUpdate then derives the camera
 * and view volume from the view and projection slots, and gxMFlush sends changed slots to the
 * device. All of this lives in globals, so the order of calls matters and the fixture resets them
 * around each test. Most tests need no device; the flush test runs on the fixture that has one.
 */
#include "renderer/gx.h"

#include "GxFixture.h"

#include <gtest/gtest.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

using gxtest::GxRunningTest;

namespace {

constexpr float PI = 3.14159265358979f;

// Our row-vector matrix M acts as p x M; glm's column-vector matrix G acts as G p, so G is M transposed. glm
// stores columns, so G's storage is M's storage: element (i, j) of M is G[i][j].
glm::mat4 AsGlm(const D3DMATRIX& m)
{
    glm::mat4 g;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) g[i][j] = m(i, j);
    return g;
}

// The indices in the message start at 1, so "41" names the element _41. Callers whose results lose
// more digits pass a wider tolerance.
void ExpectNear(const D3DMATRIX& ours, const glm::mat4& reference, float tolerance = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(ours(i, j), reference[i][j], tolerance) << "element " << i + 1 << j + 1;
}

D3DMATRIX Identity()
{
    return D3DMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// The slots, the stack depth and the dirty bits are globals, so they are reset before a test, to
// start from a known state, and after it, to leave nothing to tests of other fixtures.
class GxMatrixTest : public ::testing::Test {
protected:
    void SetUp() override { gxtest::ResetLayerGlobals(); }
    void TearDown() override { gxtest::ResetLayerGlobals(); }
};

}  // namespace

TEST_F(GxMatrixTest, TheOperationCalledLastActsFirstOnPoints)
{
    gxMCurrent(GXM_USER1);
    gxMSetIdentity();
    // Each operation is multiplied in front of the current matrix. The point (1, 1, 1) is
    // therefore scaled to (2, 2, 2) first and then moved to (3, 4, 5); the other order would give
    // (4, 6, 8).
    gxMMove(D3DVECTOR(1, 2, 3));
    gxMScale(D3DVECTOR(2, 2, 2));
    D3DVECTOR out;
    gxMTransform(D3DVECTOR(0, 0, 0), out);
    EXPECT_EQ(out, D3DVECTOR(1, 2, 3));
    gxMTransform(D3DVECTOR(1, 1, 1), out);
    EXPECT_EQ(out, D3DVECTOR(3, 4, 5));
}

TEST_F(GxMatrixTest, EachComposingOperationMatchesGlm)
{
    Quaternion q;
    q.from_rotation(Normalize(D3DVECTOR(1, 2, 3)), 0.7f);
    // The glm constructor takes w first, unlike the order x, y, z, w.
    const glm::quat gq(q.w, q.x, q.y, q.z);
    D3DMATRIX other = Identity();
    other._12 = 0.5f;
    other._41 = -2.0f;
    other._33 = 3.0f;
    // Written straight into its slot, so the case that multiplies by a slot and the one that
    // multiplies by a matrix must give the same result.
    gxvMatrices[GXM_USER3] = other;
    gxvViewportX = 10;
    gxvViewportY = 20;
    gxvViewportW = 101;  // odd: halved as an integer
    gxvViewportH = 50;

    struct Case {
        const char* name;
        std::function<void()> apply;
        glm::mat4 glm_operation;  // column-vector form of the operation's matrix
    };
    // Maps -1..1 onto the viewport. The halves are 101 / 2 = 50 and 50 / 2 = 25, so the centre is
    // (10 + 50, 20 + 25) = (60, 45). The y scale is negative because rows count downwards.
    glm::mat4 clip(0.0f);
    clip[0][0] = 50.0f;
    clip[1][1] = -25.0f;
    clip[2][2] = 1.0f;
    clip[3] = glm::vec4(60.0f, 45.0f, 0.0f, 1.0f);
    const Case cases[] = {
        {"move", [] { gxMMove(D3DVECTOR(1, -2, 3)); }, glm::translate(glm::mat4(1.0f), glm::vec3(1, -2, 3))},
        {"scale", [] { gxMScale(D3DVECTOR(2, 3, 4)); }, glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 4))},
        // The row-vector matrix of a quaternion is glm's column-vector matrix read as rows.
        {"rotate", [q] { gxMRot(q); }, glm::transpose(glm::mat4_cast(gq))},
        {"swap y and z", [] { gxM3DS(); }, glm::mat4(1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1)},
        {"another slot", [] { gxMMultiply(uint32_t(GXM_USER3)); }, AsGlm(other)},
        {"a matrix", [other] { gxMMultiply(other); }, AsGlm(other)},
        {"viewport", [] { gxMClip(); }, clip},
    };
    // Sheared and moved, and not symmetric, so that a wrong multiplication order or a transposed
    // operand changes the result. An identity here would hide both.
    const D3DMATRIX start(1, 2, 0, 0, 0, 1, 0, 0, 3, 0, 1, 0, 4, 5, 6, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gxMCurrent(GXM_USER1);
        // Each case starts again from the same matrix, since the operations would otherwise pile
        // up in the slot.
        gxMSet(start);
        c.apply();
        // p x (Op x Start) = Start applied after Op: in glm's order G_start * G_op.
        ExpectNear(gxMGet(), AsGlm(start) * c.glm_operation);
    }
}

TEST_F(GxMatrixTest, ProjectionMatchesTheFormulaAndGlm)
{
    gxvScrWidth = 1024;
    gxvScrHeight = 768;
    gxMCurrent(GXM_PROJ);
    gxMSetIdentity();
    // The aspect of -1 asks for the screen's own, 768 / 1024 = 0.75. The angle is the horizontal
    // one: _11 is 1 / tan(45 degrees) = 1, and _22 is that divided by the aspect.
    gxMProj(PI / 2, -1.0f, 1.0f, 1000.0f);
    const D3DMATRIX& p = gxMGet();
    EXPECT_NEAR(p._11, 1.0f, 1e-6f);
    EXPECT_NEAR(p._22, 1.0f / 0.75f, 1e-6f);
    EXPECT_NEAR(p._33, 1000.0f / 999.0f, 1e-6f);
    EXPECT_NEAR(p._43, -1000.0f / 999.0f, 1e-6f);
    // With _34 at 1 and _44 at 0, w becomes the view depth, which is what makes this a perspective
    // projection.
    EXPECT_EQ(p._34, 1.0f);
    EXPECT_EQ(p._44, 0.0f);
    // glm takes the vertical angle and width / height.
    const float aspect = 0.75f;
    // The horizontal angle of 90 degrees becomes 2 * atan(0.75 * 1), about 73.7 degrees
    // vertically.
    const float fovy = 2.0f * std::atan(aspect * std::tan(PI / 4));
    ExpectNear(p, glm::perspectiveLH_ZO(fovy, 1.0f / aspect, 1.0f, 1000.0f));
}

TEST_F(GxMatrixTest, ViewToMatchesGlmLookAtAndFindsAnUpVector)
{
    struct Case {
        const char* name;
        D3DVECTOR cam, target, up;
        glm::vec3 glm_up;  // the up vector the fallback must end on
    };
    // An up vector parallel to the view gives no right axis. World Y then takes its place, and
    // world Z if the view runs along Y too.
    const Case cases[] = {
        {"oblique", {1, 2, -3}, {4, -1, 5}, {0, 1, 0}, {0, 1, 0}},
        {"up along the view: world Y", {0, 0, 0}, {0, 0, 5}, {0, 0, 1}, {0, 1, 0}},
        {"looking along Y: world Z", {0, 0, 0}, {0, 5, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gxMCurrent(GXM_VIEW);
        gxMSetIdentity();
        ASSERT_EQ(gxMViewTo(c.cam, c.target, c.up, 0.0f), 0);
        const glm::mat4 reference = glm::lookAtLH(glm::vec3(c.cam.x, c.cam.y, c.cam.z),
                                                  glm::vec3(c.target.x, c.target.y, c.target.z), c.glm_up);
        ExpectNear(gxMGet(), reference);
    }
    // This must be a copy: gxMGet refers to the slot itself, and comparing the slot with itself
    // would pass whatever the call did.
    const D3DMATRIX before = gxMGet();
    // Camera and target coincide, so there is no direction to look in: the call fails and the slot
    // keeps its old matrix.
    EXPECT_EQ(gxMViewTo(D3DVECTOR(1, 1, 1), D3DVECTOR(1, 1, 1), D3DVECTOR(0, 1, 0), 0.0f), -1);
    EXPECT_EQ(std::memcmp(&before, &gxMGet(), sizeof before), 0);
}

TEST_F(GxMatrixTest, InverseMatchesGlmOnRandomAffineMatrices)
{
    // The fixed seed repeats the same matrices on each run, so a failure can be reproduced.
    std::mt19937 random(4357);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    for (int n = 0; n < 50; ++n) {
        D3DMATRIX m(value(random), value(random), value(random), 0, value(random), value(random), value(random), 0,
                    value(random), value(random), value(random), 0, value(random), value(random), value(random), 1);
        const float det = glm::determinant(AsGlm(m));
        // Near-singular matrices are skipped, because dividing by a small determinant magnifies
        // rounding errors beyond the tolerance of 1e-3.
        if (std::fabs(det) < 0.1f) continue;
        D3DMATRIX inverse;
        ASSERT_EQ(gxMInverse(m, inverse), 0);
        // The inverse of a transposed matrix is the transposed inverse, so AsGlm can be applied
        // before inverting and the elements still line up.
        ExpectNear(inverse, glm::inverse(AsGlm(m)), 1e-3f);
        D3DMATRIX inverse3;
        ASSERT_EQ(gxMInverse3(m, inverse3), 0);
        glm::mat4 reference3(glm::inverse(glm::mat3(AsGlm(m))));
        // Widening a glm mat3 to a mat4 puts 1 in the last corner, whereas gxMInverse3 leaves 0
        // there.
        reference3[3][3] = 0.0f;  // the fourth row and column stay 0
        ExpectNear(inverse3, reference3, 1e-3f);
    }
}

TEST_F(GxMatrixTest, AFailedInverseReportsWhyAndLeavesItsOutputUntouched)
{
    struct Case {
        const char* name;
        D3DMATRIX m;
        int code;
    };
    // The codes tell the reasons apart: -1 for a _44 other than 1, -2 for a fourth column that is
    // not zero above it, and -3 for a determinant of 0. The first two matrices could be inverted,
    // but not as affine ones.
    const Case cases[] = {
        {"projective _44", D3DMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2), -1},
        {"projective column", D3DMATRIX(1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -2},
        {"flattened along x", D3DMATRIX(0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1), -3},
        {"two equal rows", D3DMATRIX(1, 2, 3, 0, 1, 2, 3, 0, 0, 0, 1, 0, 0, 0, 0, 1), -3},
    };
    const D3DMATRIX sentinel(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DMATRIX out = sentinel;
        EXPECT_EQ(gxMInverse(c.m, out), c.code);
        EXPECT_EQ(std::memcmp(&out, &sentinel, sizeof out), 0);
        gxMCurrent(GXM_USER2);
        gxMSet(c.m);
        // The form without arguments inverts the current slot in place and returns nothing here,
        // so an unchanged slot is the sign of its failure.
        gxMInverse();
        EXPECT_EQ(std::memcmp(&gxMGet(), &c.m, sizeof c.m), 0);
    }
    D3DMATRIX out = sentinel;
    // The same flattened matrix that gives -3 above gives -1 here: the two functions number their
    // errors separately.
    EXPECT_EQ(gxMInverse3(cases[2].m, out), -1);
    EXPECT_EQ(std::memcmp(&out, &sentinel, sizeof out), 0);
}

TEST_F(GxMatrixTest, TheStackHoldsSixtyFourMatricesAndRefusesMore)
{
    gxMCurrent(GXM_USER1);
    // Three pushes more than fit, each with its own number in _41. The first pop must return
    // GX_MATRIX_STACK_SIZE - 1, which shows that the extra pushes were dropped and did not
    // overwrite the top.
    for (uint32_t i = 0; i < GX_MATRIX_STACK_SIZE + 3; ++i) {
        gxMSetIdentity();
        gxMMove(D3DVECTOR(float(i), 0, 0));
        gxMPush();
    }
    EXPECT_EQ(istack, GX_MATRIX_STACK_SIZE);
    // The test and the decrement share one expression, so the body sees the top index down to 0
    // and the unsigned counter is not used after it wraps.
    for (uint32_t i = GX_MATRIX_STACK_SIZE; i-- > 0;) {
        gxMPop();
        ASSERT_EQ(gxMGet()._41, float(i));
    }
    gxMSetIdentity();
    gxMPop();
    EXPECT_EQ(istack, 0u);
    EXPECT_EQ(gxMGet()._41, 0.0f) << "a pop on the empty stack changes nothing";
}

TEST_F(GxMatrixTest, OutOfRangeSlotsChangeNothingAndReadSlotZero)
{
    gxvMatrices[GXM_USER1] = Identity();
    gxvMatrices[GXM_USER1]._41 = 7.0f;
    // gxMCurrent returns the slot selected before. GXM_COUNT is one past the last slot, so the
    // writes that follow go nowhere and set no dirty bit, while reads fall back to slot 0, here
    // GXM_USER1 with its 7.
    EXPECT_EQ(gxMCurrent(GXM_COUNT), uint32_t(GXM_WORLD));
    gxMSetIdentity();
    gxMMove(D3DVECTOR(1, 1, 1));
    EXPECT_EQ(gxvMatrixDirty, 0u);
    EXPECT_EQ(gxMGet()._41, 7.0f);
    EXPECT_EQ(gxMGetRow(3).x, 7.0f);
    EXPECT_EQ(gxMGetCol(0).x, 1.0f);
    // Rows count from 0, so row 3 holds the translation and row 4 does not exist; it reads as a
    // zero vector.
    EXPECT_EQ(gxMGetRow(4), D3DVECTOR(0.0f));
}

TEST_F(GxMatrixTest, DepthBiasMovesNearAndFarAndZeroKeepsTheProjection)
{
    gxMCurrent(GXM_PROJ);
    gxMSetIdentity();
    gxMProj(PI / 2, 1.0f, 2.0f, 500.0f);
    const D3DMATRIX before = gxMGet();
    gxMCurrent(GXM_USER1);
    // The backup pointer may be null when the caller does not need the old projection.
    gxZProjBias(0.0f, nullptr);
    EXPECT_NEAR(gxvMatrices[GXM_PROJ]._33, before._33, 1e-6f);
    EXPECT_NEAR(gxvMatrices[GXM_PROJ]._43, before._43, 1e-5f);
    D3DMATRIX backup;
    gxZProjBias(0.5f, &backup);
    // The backup holds the projection from before this call. It equals the matrix saved before the
    // zero bias bit for bit, so that bias changed nothing at all.
    EXPECT_EQ(std::memcmp(&backup, &before, sizeof backup), 0);
    gxMUpdate();
    EXPECT_NEAR(gxvZn, 2.5f, 1e-4f);
    // Far is worked out from _33 - 1, about 0.005 here, where few digits survive the subtraction;
    // hence the wider tolerance.
    EXPECT_NEAR(gxvZf, 500.5f, 0.05f);
    EXPECT_EQ(cur_matrix, uint32_t(GXM_USER1));
}

TEST_F(GxMatrixTest, DepthBiasLeavesOrthographicProjectionsAlone)
{
    struct Case {
        const char* name;
        D3DMATRIX proj;
    };
    // With _34 at 0 and _44 at 1 there is no division by depth, so near and far cannot be read
    // back as for a perspective matrix. The second matrix even has a _33 of 0.
    const Case cases[] = {
        // Depth 10..1010 mapped onto 0..1 without division by depth.
        {"a depth range", D3DMATRIX(0.01f, 0, 0, 0, 0, 0.02f, 0, 0, 0, 0, 0.001f, 0, 0, 0, -0.01f, 1)},
        {"the flat views' (every depth 0)", D3DMATRIX(0.005f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 0, 0, -1, 1, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gxMCurrent(GXM_PROJ);
        gxMSet(c.proj);
        // gxMSet has just marked the slot as changed. Clearing the bits lets the last check show
        // that the bias call marks nothing.
        gxvMatrixDirty = 0;
        D3DMATRIX backup;
        gxZProjBias(0.5f, &backup);
        EXPECT_EQ(std::memcmp(&gxvMatrices[GXM_PROJ], &c.proj, sizeof c.proj), 0);
        EXPECT_EQ(std::memcmp(&backup, &c.proj, sizeof c.proj), 0);
        EXPECT_EQ(gxvMatrixDirty, 0u);
    }
}

TEST_F(GxMatrixTest, UpdateDerivesCameraAndNearRectangle)
{
    gxMCurrent(GXM_VIEW);
    gxMSetIdentity();
    ASSERT_EQ(gxMViewTo(D3DVECTOR(10, 0, 0), D3DVECTOR(10, 0, 10), D3DVECTOR(0, 1, 0), 0.0f), 0);
    gxMCurrent(GXM_PROJ);
    gxMSetIdentity();
    gxMProj(PI / 2, 0.5f, 1.0f, 100.0f);
    gxMUpdate();
    EXPECT_NEAR(gxvViewFrom.x, 10.0f, 1e-5f);
    EXPECT_NEAR(gxvViewFrom.z, 0.0f, 1e-5f);
    EXPECT_NEAR(gxvVFront.z, 1.0f, 1e-6f);
    EXPECT_NEAR(gxvVRight.x, 1.0f, 1e-6f);
    EXPECT_NEAR(gxvZn, 1.0f, 1e-5f);
    EXPECT_NEAR(gxvZf, 100.0f, 1e-2f);
    // At near depth 1 the half width is tan(45 degrees) = 1 and the half height half of that. The
    // base corner is the camera's x of 10 minus 1, at y -0.5 and z 1; gxvVU and gxvVV span the
    // full width 2 and height 1 from there.
    EXPECT_NEAR(gxvHVW, 1.0f, 1e-5f);
    EXPECT_NEAR(gxvHVH, 0.5f, 1e-5f);
    EXPECT_NEAR(gxvVBase.x, 9.0f, 1e-5f);
    EXPECT_NEAR(gxvVBase.y, -0.5f, 1e-5f);
    EXPECT_NEAR(gxvVBase.z, 1.0f, 1e-5f);
    EXPECT_NEAR(gxvVU.x, 2.0f, 1e-5f);
    EXPECT_NEAR(gxvVV.y, 1.0f, 1e-5f);
}

TEST_F(GxMatrixTest, AnOrthographicProjectionLeavesTheViewVolumeFinite)
{
    gxMCurrent(GXM_VIEW);
    gxMSetIdentity();
    ASSERT_EQ(gxMViewTo(D3DVECTOR(0, 100, 0), D3DVECTOR(0, 0, 0), D3DVECTOR(0, 0, 1), 0.0f), 0);
    // The flat views' projection: x and y scaled into the viewport, every depth mapped to 0.
    gxMCurrent(GXM_PROJ);
    gxMSet(D3DMATRIX(2.0f / 400, 0, 0, 0, 0, 2.0f / 300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1));
    gxMUpdate();
    // The projection's _33 is 0, so deriving near and far by the perspective formulas would divide
    // by zero and spread infinities or NaN into these values.
    for (float v : {gxvZn, gxvZf, gxvHVW, gxvHVH, gxvVBase.x, gxvVBase.y, gxvVBase.z, gxvVU.x, gxvVV.z})
        EXPECT_TRUE(std::isfinite(v));
    // The scales 2 / 400 and 2 / 300 give half sizes of 200 and 150. The camera looks straight
    // down with world Z as up, so x is limited to 200 and z to 150: (150, 0, 100) is inside, while
    // x 250 and z 160 are not.
    EXPECT_NEAR(gxvHVW, 200.0f, 1e-3f);
    EXPECT_NEAR(gxvHVH, 150.0f, 1e-3f);
    PLANE planes[6];
    gxGetClipPlanes(planes);
    auto inside = [&planes](const D3DVECTOR& p) {
        for (const PLANE& plane : planes)
            if (!plane.is_inside(p)) return false;
        return true;
    };
    for (const PLANE& plane : planes) {
        EXPECT_TRUE(std::isfinite(plane.D));
        EXPECT_TRUE(std::isfinite(plane.normal.x) && std::isfinite(plane.normal.y) && std::isfinite(plane.normal.z));
    }
    EXPECT_TRUE(inside(D3DVECTOR(150, 0, 100)));
    EXPECT_FALSE(inside(D3DVECTOR(250, 0, 0))) << "beyond the right edge";
    EXPECT_FALSE(inside(D3DVECTOR(0, 0, 160))) << "beyond the top edge";
}

TEST_F(GxRunningTest, FlushSendsOnlyTheDeviceSlotsThatChanged)
{
    for (uint32_t slot : {uint32_t(GXM_USER1), uint32_t(GXM_USER4), uint32_t(GXM_VIEW), uint32_t(GXM_TEX3)}) {
        gxMCurrent(slot);
        gxMSetIdentity();
        // The slot number goes into _43, so the matrix read back from the device shows which slot
        // it came from.
        gxMMove(D3DVECTOR(1, 2, float(slot)));
    }
    gxMFlush();
    EXPECT_EQ(Stats().set_transform_calls, 2u);
    // The scratch slots keep their dirty bits through a flush, so a nonzero gxvMatrixDirty does
    // not mean that something is waiting to be sent.
    EXPECT_EQ(gxvMatrixDirty, (1u << GXM_USER1) | (1u << GXM_USER4)) << "scratch slots are never sent";
    bh::sw::SwMatrix sent{};
    gxvD3DDevice->GetTransform(bh::sw::SW_TRANSFORM_TEXTURE0 + 3, &sent);
    EXPECT_EQ(sent._43, float(GXM_TEX3));
    gxMFlush();
    EXPECT_EQ(Stats().set_transform_calls, 2u);
}
