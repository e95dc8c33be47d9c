// View matrices of the four views and the free camera of the perspective view.

#include "renderer/gx.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace shelltest {
namespace {

// Checks how the four views turn world points into pixels and how mouse, wheel and orbit input
// move the perspective camera. The matrix tests set a view's zoom, pan or camera, call SetMatrices
// for that view and then read the global matrices and viewport it leaves behind, so the order of
// these steps matters. The input tests call the perspective view's own handlers and read its
// camera position and rotation, in radians. ComputeCameraVectors links the two halves: it turns a
// rotation into the direction, up and right vectors that several tests compare against.
constexpr float PI = 3.14159265358979f;

class CameraTest : public ShellTest {
protected:
    // Screen pixel of world point p in `view` after SetMatrices: p x VIEW x PROJ, then the viewport.
    static std::pair<float, float> Pixel(const _D3DVECTOR& p)
    {
        D3DVECTOR v, c;
        float w = 1.0f;
        // The view step has no perspective part, so it yields a plain point; the projection step
        // also yields w, which the lines below divide by.
        gxMTransform(gxvMatrices[GXM_VIEW], p, v);
        gxMTransform4(gxvMatrices[GXM_PROJ], v, c, w);
        // Clip x runs from -1 at the left edge of the viewport to 1 at the right, so 0 lands in
        // the middle.
        const float x = float(gxvViewportX) + (c.x / w + 1.0f) * 0.5f * float(gxvViewportW);
        // Clip y grows upwards while pixel rows grow downwards, hence 1 - y: a clip y of 1 gives
        // the top row of the viewport.
        const float y = float(gxvViewportY) + (1.0f - c.y / w) * 0.5f * float(gxvViewportH);
        return {x, y};
    }
};

TEST_F(CameraTest, OrthographicViewsPlaceWorldUnitsByZoomAndPan)
{
    StartEditor();
    struct Case {
        const char* name;
        unsigned long view;
        // The scale is zoom_in / zoom_out pixels a unit: 10 units give 10 * 4 / 1 = 40 pixels, or
        // 10 * 1 / 4 = 2.5.
        int zoom_in, zoom_out;
        _D3DVECTOR a, b;  // b lies 10 units along the view's horizontal axis from a
        float dx;         // pixels between them
    };
    // clang-format off
    const Case cases[] = {
        {"top 4:1",   0, 4, 1, {0, 0, 0}, {10, 0, 0}, 40.0f},
        {"top 1:4",   0, 1, 4, {0, 0, 0}, {10, 0, 0}, 2.5f},
        {"front 2:1", 1, 2, 1, {0, 0, 0}, {10, 0, 0}, 20.0f},
        {"left 4:1 (z to the right)", 2, 4, 1, {0, 0, 0}, {0, 0, 10}, 40.0f},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VIEWINFO* info = CInterface::GetViewInfo(c.view);
        info->zoom_in = c.zoom_in, info->zoom_out = c.zoom_out;
        info->view_position = CPoint(0, 0);
        theInterface->SetMatrices(c.view);
        const auto pa = Pixel(c.a), pb = Pixel(c.b);
        EXPECT_NEAR(pb.first - pa.first, c.dx, 1e-3f);
        // The two points differ along the horizontal axis alone, so any vertical shift would mean
        // that the view mixes up its axes.
        EXPECT_NEAR(pb.second - pa.second, 0.0f, 1e-3f);
        // With no pan offset the world origin lies on the view's left and top edges.
        EXPECT_NEAR(pa.first, float(info->window_rect.left), 1e-3f);
        EXPECT_NEAR(pa.second, float(info->window_rect.top), 1e-3f);
    }
}

TEST_F(CameraTest, OrthographicViewsShowUpAsTheNegativeOfScreenYAndFlattenDepth)
{
    StartEditor();
    top->viewinfo.view_position = CPoint(-100, -50);
    theInterface->SetMatrices(0);
    // World (20, 7, 30) in the top view: s = 20 - (-100) = 120 px right, z = 30 up from t = 50 px down.
    const auto p = Pixel(_D3DVECTOR(20.0f, 7.0f, 30.0f));
    // 320 and 4 are the left and top edges of the top view, where the origin would lie without a
    // pan.
    EXPECT_NEAR(p.first, 320.0f + 120.0f, 1e-3f);
    EXPECT_NEAR(p.second, 4.0f + 50.0f - 30.0f, 1e-3f);
    D3DVECTOR v, c;
    float w = 1.0f;
    gxMTransform(gxvMatrices[GXM_VIEW], _D3DVECTOR(20.0f, 7.0f, 30.0f), v);
    gxMTransform4(gxvMatrices[GXM_PROJ], v, c, w);
    // The comparison is exact, because the world height of 7 must leave no trace in the depth.
    EXPECT_EQ(c.z, 0.0f);
}

TEST_F(CameraTest, CameraVectorsFollowPitchAndYaw)
{
    struct Case {
        const char* name;
        float pitch, yaw;
        _D3DVECTOR direction;
    };
    // Yaw turns to the left, from +z towards -x. A pitch of 30 degrees gives y = sin 30 = 0.5 and
    // z = cos 30 = 0.866.
    const Case cases[] = {
        {"straight ahead looks along +z", 0.0f, 0.0f, {0.0f, 0.0f, 1.0f}},
        {"yaw +90 degrees looks along -x", 0.0f, PI / 2, {-1.0f, 0.0f, 0.0f}},
        {"pitch +30 degrees raises the view", PI / 6, 0.0f, {0.0f, 0.5f, 0.8660254f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _D3DVECTOR d, n, r;
        theInterface->ComputeCameraVectors(_D3DVECTOR(0, 0, 0), _D3DVECTOR(c.pitch, c.yaw, 0), d, n, r);
        EXPECT_NEAR(d.x, c.direction.x, 1e-5f);
        EXPECT_NEAR(d.y, c.direction.y, 1e-5f);
        EXPECT_NEAR(d.z, c.direction.z, 1e-5f);
        EXPECT_NEAR(r.y, 0.0f, 1e-6f);  // right stays horizontal
        EXPECT_NEAR(DotProduct(d, r), 0.0f, 1e-5f);
        EXPECT_NEAR(DotProduct(d, n), 0.0f, 1e-5f);
        EXPECT_GT(n.y, 0.0f);  // up points up
    }
}

TEST_F(CameraTest, StraightUpKeepsTheLastRightVectorInsteadOfDividingByZero)
{
    _D3DVECTOR d, n, r;
    // A yaw of 90 degrees gives a right vector that differs from the +x of yaw 0. The second call
    // uses yaw 0, so finding this heading again proves that it was carried over and not computed
    // afresh.
    theInterface->ComputeCameraVectors(_D3DVECTOR(0, 0, 0), _D3DVECTOR(0.0f, PI / 2, 0.0f), d, n, r);
    const _D3DVECTOR heading = r;
    theInterface->ComputeCameraVectors(_D3DVECTOR(0, 0, 0), _D3DVECTOR(PI / 2, 0.0f, 0.0f), d, n, r);
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
    EXPECT_NEAR(r.x, heading.x, 1e-6f);
    EXPECT_NEAR(r.z, heading.z, 1e-6f);
    // The matrix builder meets the same straight-up case, where a cross product with the vertical
    // has no length to normalise by.
    theInterface->SetCameraMatrix(_D3DVECTOR(0, 0, 0), _D3DVECTOR(0, 100, 0), 0.0f);
    for (float e : {gxvMatrices[GXM_VIEW]._11, gxvMatrices[GXM_VIEW]._22, gxvMatrices[GXM_VIEW]._33})
        EXPECT_TRUE(std::isfinite(e));
}

TEST_F(CameraTest, PerspectiveMatricesMatchALookAtAndAFrustumBuiltByGlm)
{
    StartEditor();
    perspective->viewinfo.camera_position = _D3DVECTOR(10.0f, 20.0f, -300.0f);
    // Pitch and yaw are both nonzero and the eye is off every axis, so a swapped axis or a wrong
    // sign shows in some element.
    perspective->viewinfo.camera_rotation = _D3DVECTOR(0.3f, -0.7f, 0.0f);
    theInterface->SetMatrices(3);
    _D3DVECTOR d, n, r;
    theInterface->ComputeCameraVectors(perspective->viewinfo.camera_position, perspective->viewinfo.camera_rotation, d,
                                       n, r);
    // glm's left-handed look-at from the same eye along the same direction and up.
    const glm::vec3 eye(10.0f, 20.0f, -300.0f);
    // The up vector comes from ComputeCameraVectors too, so this compares how the matrix is put
    // together, not how the vectors are found.
    const glm::mat4 look = glm::lookAtLH(eye, eye + glm::vec3(d.x, d.y, d.z), glm::vec3(n.x, n.y, n.z));
    const _D3DMATRIX& view = gxvMatrices[GXM_VIEW];
    // glm stores column vectors column-major: look[col][row]; ours are row vectors, so view(row, col) =
    // look[row][col] read across.
    const float ours[16] = {view._11, view._12, view._13, view._14, view._21, view._22, view._23, view._24,
                            view._31, view._32, view._33, view._34, view._41, view._42, view._43, view._44};
    // For i = 13 this compares _42 with look[3][1], the y part of the translation in both layouts.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(ours[i], look[i / 4][i % 4], 1e-3f) << i;

    // A point on the near plane's right edge and one at the far plane's centre: 90 degrees across, depths
    // 10..10,000.
    const _D3DMATRIX& proj = gxvMatrices[GXM_PROJ];
    D3DVECTOR c;
    float w = 0.0f;
    // At 90 degrees the half width of the view equals the depth, so x = 10 at depth 10 is the
    // right edge: x / w = 1.
    gxMTransform4(proj, _D3DVECTOR(10.0f, 0.0f, 10.0f), c, w);
    EXPECT_NEAR(c.x / w, 1.0f, 1e-5f);
    // Depth runs from 0 at the near plane to 1 at the far plane, as in Direct3D, not from -1 as in
    // OpenGL's default.
    EXPECT_NEAR(c.z / w, 0.0f, 1e-5f);
    gxMTransform4(proj, _D3DVECTOR(0.0f, 0.0f, 10000.0f), c, w);
    EXPECT_NEAR(c.z / w, 1.0f, 1e-5f);
    // Aspect: client height / width = 236 / 316, so y reaches 1 at 316/236 of x.
    gxMTransform4(proj, _D3DVECTOR(0.0f, 10.0f * 236.0f / 316.0f, 10.0f), c, w);
    // The point's y is about 7.47; scaled by 316 / 236 it is 10 again, and over the depth of 10
    // that makes 1.
    EXPECT_NEAR(c.y / w, 1.0f, 1e-4f);
}

TEST_F(CameraTest, ACollapsedPerspectiveViewKeepsTheLastAspect)
{
    StartEditor();
    theInterface->SetMatrices(3);
    // This has to be a copy, since the next SetMatrices overwrites the global matrix.
    const _D3DMATRIX before = gxvMatrices[GXM_PROJ];
    // Left and right are both 0, so the width is zero and height / width can't be computed.
    windows[3]->Place(RECT{0, 4, 0, 240});
    theInterface->SetMatrices(3);
    EXPECT_EQ(gxvMatrices[GXM_PROJ]._22, before._22);
    EXPECT_TRUE(std::isfinite(gxvMatrices[GXM_PROJ]._11));
}

TEST_F(CameraTest, MouseLookStopsAt89DegreesAndWrapsTheYaw)
{
    perspective->OnLButtonDown(MK_LBUTTON, CPoint(100, 100));
    EXPECT_TRUE(perspective->camera_rotating);
    perspective->OnMouseMove(MK_LBUTTON, CPoint(100, -900));  // 1,000 pixels up
    // 0.24722222 of a turn is 89 degrees. Yaw below moves 7 radians for 1,400 pixels, or 0.005 a
    // pixel; at that rate 1,000 pixels would pitch by 5 radians if nothing stopped them.
    EXPECT_NEAR(perspective->viewinfo.camera_rotation.x, 0.24722222f * 2.0f * PI, 1e-6f);
    perspective->OnMouseMove(MK_LBUTTON, CPoint(100, 2000));
    EXPECT_NEAR(perspective->viewinfo.camera_rotation.x, -0.24722222f * 2.0f * PI, 1e-6f);
    perspective->OnMouseMove(MK_LBUTTON, CPoint(-1300, 2000));  // 1,400 pixels left: +7 radians of yaw
    // One full turn is taken off: 7 - 6.2832 leaves about 0.717.
    EXPECT_NEAR(perspective->viewinfo.camera_rotation.y, 7.0f - 2.0f * PI, 1e-4f);
    perspective->OnLButtonUp(0, CPoint(0, 0));
    EXPECT_FALSE(perspective->camera_rotating);
}

TEST_F(CameraTest, WheelFliesSixtyFourUnitsAQuarterWithCtrlTwiceWithShift)
{
    struct Case {
        uint32_t flags;
        int delta;
        float dz;
    };
    // Ctrl divides the step of 64 by four and Shift doubles it. The last row pins down that a
    // delta of 0 counts as forward.
    const Case cases[] = {{0, 1, 64.0f}, {MK_CONTROL, 1, 16.0f}, {MK_SHIFT, 1, 128.0f}, {0, -1, -64.0f}, {0, 0, 64.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.delta);
        // Each wheel step adds to the position, so every case starts again from the same place.
        perspective->viewinfo.camera_position = _D3DVECTOR(0.0f, 0.0f, -500.0f);
        perspective->OnMouseWheel(c.flags, c.delta, CPoint(0, 0));
        EXPECT_NEAR(perspective->viewinfo.camera_position.z, -500.0f + c.dz, 1e-4f);
    }
}

TEST_F(CameraTest, RightDragSlidesAlongTheCameraPlane)
{
    perspective->OnRButtonDown(MK_RBUTTON, CPoint(10, 10));
    perspective->OnMouseMove(MK_RBUTTON, CPoint(20, 4));
    // Looking along +z: right is +x, up is +y; 10 right and 6 up, 1.5 units a pixel.
    EXPECT_NEAR(perspective->viewinfo.camera_position.x, 15.0f, 1e-4f);
    // Pixel rows shrink upwards: from 10 to 4 is 6 pixels up, and 6 * 1.5 = 9 units.
    EXPECT_NEAR(perspective->viewinfo.camera_position.y, 9.0f, 1e-4f);
    EXPECT_NEAR(perspective->viewinfo.camera_position.z, -500.0f, 1e-4f);
    perspective->OnRButtonUp(0, CPoint(20, 4));
    EXPECT_FALSE(perspective->camera_moving);
}

TEST_F(CameraTest, OrbitKeepsTheDistanceAndLooksAtTheCentre)
{
    // The distance from the origin is sqrt(300² + 400² + 1200²) = 1300, a round number to check
    // against.
    perspective->viewinfo.camera_position = _D3DVECTOR(300.0f, 400.0f, -1200.0f);
    perspective->OnCameraRotation();
    ASSERT_TRUE(perspective->special_camera_rotation);
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        const _D3DVECTOR& p = perspective->viewinfo.camera_position;
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1300.0f, 0.05f);
        _D3DVECTOR d, n, r;
        theInterface->ComputeCameraVectors(p, perspective->viewinfo.camera_rotation, d, n, r);
        // The unit vector from the camera to the origin is -p / 1300, so equality in all three
        // parts means that the camera faces the centre.
        EXPECT_NEAR(d.x, -p.x / 1300.0f, 1e-4f);
        EXPECT_NEAR(d.y, -p.y / 1300.0f, 1e-4f);
        EXPECT_NEAR(d.z, -p.z / 1300.0f, 1e-4f);
    };
    check("prepared: the camera stays where it was");
    EXPECT_NEAR(perspective->viewinfo.camera_position.x, 300.0f, 0.05f);
    EXPECT_NEAR(perspective->viewinfo.camera_position.y, 400.0f, 0.05f);
    perspective->OnRotateLeft();
    check("left");
    // Sixty steps are meant to run past the limit, so that the stop at 89 degrees is what gets
    // tested.
    for (int i = 0; i < 60; ++i) perspective->OnRotateUp();
    check("up to the top");
    EXPECT_NEAR(perspective->special_rotation.x, PI / 2 * 89.0f / 90.0f, 1e-5f);
    perspective->OnRButtonDown(MK_RBUTTON, CPoint(0, 0));
    // Taken by value: a reference would follow the camera and the comparison below could not fail.
    const _D3DVECTOR kept = perspective->viewinfo.camera_position;
    perspective->OnMouseMove(MK_RBUTTON, CPoint(50, 50));
    EXPECT_EQ(perspective->viewinfo.camera_position.x, kept.x);  // no slide while orbiting
}

TEST_F(CameraTest, OrbitFromTheCentreItselfKeepsFiniteValues)
{
    // Here the distance to the centre is 0, so there is no direction to normalise and no angle to
    // derive from it.
    perspective->viewinfo.camera_position = _D3DVECTOR(0.0f, 0.0f, 0.0f);
    perspective->OnCameraRotation();
    const _D3DVECTOR& p = perspective->viewinfo.camera_position;
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(std::isfinite(perspective->viewinfo.camera_rotation.x));
}

}  // namespace
}  // namespace shelltest
