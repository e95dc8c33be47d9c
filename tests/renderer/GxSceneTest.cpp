// Two flat-coloured cubes drawn through the batching, read back and counted, and pick rays through chosen
// pixels. The expected counts come from the cubes' projected front faces, worked out by hand: with the
// camera at the origin looking along +z, a 90-degree field of view and a 256 x 256 viewport, a point
// (x, y, z) lands on screen at ((x / z + 1) 128, (1 - y / z) 128). Each cube straddles the view axis, so
// its side, top and bottom faces face away and only its front face shows. The faces' edges sit on half
// pixels, so exactly the pixel centres between them are covered.

#include "renderer/gx.h"

#include "GxFixture.h"
#include "foundation/SpecialMath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

using gxtest::ColourAt;
using gxtest::CountColours;
using gxtest::GxRunningTest;

namespace {

constexpr uint32_t GREEN = 0xFF00FF00;
constexpr uint32_t BLUE = 0xFF0000FF;

struct Cube {
    D3DVECTOR min, max;
    uint32_t color;
};

// World coordinates of the screen edges at half pixels, at the depth of the front face.
float WorldX(float screen_x, float z)
{
    return (screen_x / 128.0f - 1.0f) * z;
}
float WorldY(float screen_y, float z)
{
    return (1.0f - screen_y / 128.0f) * z;
}

// Covers screen pixels [left + 0.5, right + 0.5) x [top + 0.5, bottom + 0.5) with its front face at z0.
Cube CubeOnScreen(float left, float right, float top, float bottom, float z0, float z1, uint32_t color)
{
    return Cube{D3DVECTOR(WorldX(left + 0.5f, z0), WorldY(bottom + 0.5f, z0), z0),
                D3DVECTOR(WorldX(right + 0.5f, z0), WorldY(top + 0.5f, z0), z1), color};
}

// A: pixels x 97..160, y 97..160 at depth 4. B: pixels x 113..192, y 65..144 at depth 2, in front of A.
const Cube CUBE_A = CubeOnScreen(96, 160, 96, 160, 4.0f, 6.0f, GREEN);
const Cube CUBE_B = CubeOnScreen(112, 192, 64, 144, 2.0f, 3.0f, BLUE);

void Vertex(const D3DVECTOR& p, uint32_t argb)
{
    std::memcpy(gxvPtr + gxvFvfOffsets[GXO_DIFF], &argb, sizeof argb);
    gxXYZ(p.x, p.y, p.z);
}

// One triangle wound as the brushes are: (b - a) x (c - a) points out of the solid, away from its centre.
void Triangle(D3DVECTOR a, D3DVECTOR b, D3DVECTOR c, const D3DVECTOR& centre, uint32_t argb)
{
    if (DotProduct(CrossProduct(b - a, c - a), a - centre) < 0.0f) std::swap(b, c);
    Vertex(a, argb);
    Vertex(b, argb);
    Vertex(c, argb);
}

void DrawCube(const Cube& cube)
{
    D3DVECTOR corner[8];
    for (int i = 0; i < 8; ++i)
        corner[i] = D3DVECTOR((i & 1) ? cube.max.x : cube.min.x, (i & 2) ? cube.max.y : cube.min.y,
                              (i & 4) ? cube.max.z : cube.min.z);
    const D3DVECTOR centre = (cube.min + cube.max) * 0.5f;
    // Each face as two triangles of its four corners (indices into corner[], around the face).
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    gxBegin(PT_TRI_LIST, VT_XYZ | VT_DIFFUSE);
    ASSERT_EQ(gxReserve(36, 0), 0);
    for (const auto& f : faces) {
        Triangle(corner[f[0]], corner[f[1]], corner[f[2]], centre, cube.color);
        Triangle(corner[f[0]], corner[f[2]], corner[f[3]], centre, cube.color);
    }
    gxEnd(0);
}

void DrawScene(bool a_first)
{
    gxvD3DDevice->EndScene();
    gxtest::SetCameraAlongZ();
    gxBgColor(0x00000000);
    ASSERT_EQ(gxBeginFrame(), 0);
    gxTexture(0xFFFFFFFF, 0);
    gxColorOp(OP_SELECTARG1, ARG_DIFFUSE, ARG_DIFFUSE, 0);
    DrawCube(a_first ? CUBE_A : CUBE_B);
    DrawCube(a_first ? CUBE_B : CUBE_A);
    gxvD3DDevice->EndScene();
    gxvD3DDevice->BeginScene();
}

}  // namespace

TEST_F(GxRunningTest, TwoOverlappingCubesCoverExactlyTheirVisibleRectangles)
{
    // B: 80 x 80 pixels. A: 64 x 64, of which x 113..160, y 97..144 (48 x 48) lie behind B.
    const uint32_t b_pixels = 80 * 80;
    const uint32_t a_pixels = 64 * 64 - 48 * 48;
    for (bool a_first : {true, false}) {
        SCOPED_TRACE(a_first ? "far cube first" : "near cube first");
        DrawScene(a_first);
        EXPECT_EQ(gxvStatFaces, 24u);
        std::map<uint32_t, uint32_t> counts = CountColours();
        EXPECT_EQ(counts[0x0000FF], b_pixels);
        EXPECT_EQ(counts[0x00FF00], a_pixels);
        EXPECT_EQ(counts[0x000000], W * H - a_pixels - b_pixels);
        EXPECT_EQ(counts.size(), 3u) << "no other colour anywhere";
        // The corners of the visible rectangles.
        EXPECT_EQ(ColourAt(97, 97), 0x00FF00u);
        EXPECT_EQ(ColourAt(96, 97), 0x000000u);
        EXPECT_EQ(ColourAt(112, 144), 0x00FF00u);
        EXPECT_EQ(ColourAt(113, 144), 0x0000FFu);
        EXPECT_EQ(ColourAt(192, 65), 0x0000FFu);
        EXPECT_EQ(ColourAt(193, 65), 0x000000u);
        EXPECT_EQ(ColourAt(150, 160), 0x00FF00u);
        EXPECT_EQ(ColourAt(150, 161), 0x000000u);
        gxvStatFaces = 0;
    }
}

TEST_F(GxRunningTest, PickRaysThroughViewPixelsHitWhatWasDrawnThere)
{
    DrawScene(true);
    struct Case {
        const char* name;
        int x, y;
        int cube;  // 0 A, 1 B, -1 nothing
        D3DVECTOR hit;
    };
    // The ray through pixel (x, y) meets the near plane (z = 1) at (x / 128 - 1, 1 - y / 128).
    const Case cases[] = {
        {"near cube", 120, 100, 1, {-0.125f, 0.4375f, 2.0f}},
        {"far cube beside the near one", 100, 150, 0, {-0.875f, -0.6875f, 4.0f}},
        {"both: the near one wins", 150, 120, 1, {0.34375f, 0.125f, 2.0f}},
        {"background", 200, 50, -1, {0, 0, 0}},
    };
    const Cube cubes[2] = {CUBE_A, CUBE_B};
    const D3DVECTOR camera(0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const D3DVECTOR ray = SpecialMath::GetSelectionRay(c.x, c.y, camera);
        EXPECT_EQ(cur_matrix, uint32_t(GXM_PROJ));
        EXPECT_NEAR(Magnitude(ray), 1.0f, 1e-6f);
        int nearest = -1;
        float nearest_t = 0;
        D3DVECTOR nearest_hit(0.0f);
        for (int i = 0; i < 2; ++i) {
            D3DVECTOR hit;
            float t;
            const D3DVECTOR front_point(0, 0, cubes[i].min.z);
            if (!SpecialMath::PlaneIntersectRay(camera, ray, front_point, D3DVECTOR(0, 0, -1), hit, t)) continue;
            const bool on_face = hit.x >= cubes[i].min.x && hit.x <= cubes[i].max.x && hit.y >= cubes[i].min.y &&
                                 hit.y <= cubes[i].max.y;
            if (on_face && (nearest < 0 || t < nearest_t)) {
                nearest = i;
                nearest_t = t;
                nearest_hit = hit;
            }
        }
        EXPECT_EQ(nearest, c.cube);
        if (c.cube >= 0) {
            EXPECT_NEAR(nearest_hit.x, c.hit.x, 1e-5f);
            EXPECT_NEAR(nearest_hit.y, c.hit.y, 1e-5f);
            EXPECT_NEAR(nearest_hit.z, c.hit.z, 1e-5f);
        }
        const uint32_t expected_colour = c.cube < 0 ? 0 : (cubes[c.cube].color & 0xFFFFFF);
        EXPECT_EQ(ColourAt(uint32_t(c.x), uint32_t(c.y)), expected_colour);
    }
    const D3DVECTOR centre = SpecialMath::GetSelectionRay(128, 128, camera);
    EXPECT_NEAR(centre.x, gxvVFront.x, 1e-6f);
    EXPECT_NEAR(centre.y, gxvVFront.y, 1e-6f);
    EXPECT_NEAR(centre.z, gxvVFront.z, 1e-6f);
}
