// Scenes drawn the way the editor draws them: index colours, orthographic views at depth 0, brush winding
// under the default culling, a perspective floor. Expected values come from the camera maths written out here.
#include "platform/sw/SwDevice.h"

#include "SwTestSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace bh::sw {
namespace {

using test::SwTestDevice;
using test::WorldTexVertex;
using test::WorldVertex;

// Doubles keep the reference maths finer than the float matrices and vertices the device gets;
// values are narrowed only where a SwMatrix or vertex is filled.
struct Vec {
    double x, y, z;
};

Vec Sub(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// The order of the arguments fixes the sign: Cross({1,0,0}, {0,1,0}) is (0,0,1), and swapped it is
// (0,0,-1). The camera's up axis and the winding of the box faces both depend on it.
Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The length must not be zero, or the division yields NaN or infinity. LookAt therefore needs an
// eye apart from its target and a view that is not straight up or down, where d.x and d.z are both
// 0.
Vec Normalised(Vec a)
{
    double l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// The editor's perspective projection: horizontal field of view `fov`, aspect height / width.
SwMatrix Projection(float fov, float aspect, float zn, float zf)
{
    // c is the cotangent of half the angle, so 1 at 90 degrees. q sends depth zn to 0 and zf to 1
    // after the divide: with zn = 1 and zf = 100, q = 100/99, and a point at z = 100 gives (q *
    // 100 - q) / 100 = 1.
    float c = std::cos(fov / 2) / std::sin(fov / 2), q = zf / (zf - zn);
    SwMatrix m{};
    // _34 = 1 copies the view depth into w, which makes the later divide a perspective one. _44
    // stays 0 from the initialiser, so w is exactly the view depth.
    m._11 = c, m._22 = c / aspect, m._33 = q, m._34 = 1, m._43 = -q * zn;
    return m;
}

// The editor's camera looking from `eye` at `target`: right = (D.z, 0, -D.x), up = D x right.
struct Camera {
    Vec eye, right, up, dir;
};

// The three axes are unit length and at right angles. Looking along +z, d = (0,0,1) gives r =
// (1,0,0) and n = d x r = (0,1,0), so x runs right, y up and z into the screen.
Camera LookAt(Vec eye, Vec target)
{
    Vec d = Normalised(Sub(target, eye));
    Vec r = Normalised(Vec{d.z, 0, -d.x});
    Vec n = Normalised(Cross(d, r));
    return Camera{eye, r, n, d};
}

// Points are row vectors, so the camera axes stand in the columns and the translation in the
// fourth row. The translation moves the eye to the origin: an eye at (0,0,-10) looking at the
// origin gives _43 = 10, which is the view depth of the origin.
SwMatrix ViewMatrix(const Camera& c)
{
    SwMatrix m{};
    m._11 = float(c.right.x), m._12 = float(c.up.x), m._13 = float(c.dir.x);
    m._21 = float(c.right.y), m._22 = float(c.up.y), m._23 = float(c.dir.y);
    m._31 = float(c.right.z), m._32 = float(c.up.z), m._33 = float(c.dir.z);
    m._41 = float(-Dot(c.right, c.eye)), m._42 = float(-Dot(c.up, c.eye)), m._43 = float(-Dot(c.dir, c.eye));
    m._44 = 1;
    return m;
}

// Pixel of a world point for a 90-degree camera on a w x h target (y down).
void Project(const Camera& c, Vec p, int w, int h, double& sx, double& sy)
{
    // The offset is measured along the camera axes, as ViewMatrix does, but in doubles and apart
    // from the device. The point must lie in front of the eye: z = 0 would divide by zero and a
    // negative z would mirror the result.
    Vec d = Sub(p, c.eye);
    double x = Dot(d, c.right), y = Dot(d, c.up), z = Dot(d, c.dir);
    double aspect = double(h) / w;
    sx = (x / z + 1) * w / 2;
    // Dividing by the aspect matches _22 = c / aspect in Projection with c = 1. A point on the
    // view axis lands on (w / 2, h / 2), so (64, 48) on a 128 x 96 target.
    sy = (1 - (y / z) / aspect) * h / 2;
}

TEST(SwRasterizerSceneTest, IndexColoursReadBackExactlyOnEveryCoveredPixel)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(96, 96));
    t.FlatColourState();
    // With the eye at z = -10 and vertices within -8..8, view depths run from 2 to 18. Everything
    // lies beyond the near plane at 1, so this scene involves no near clipping.
    t.device->SetTransform(SW_TRANSFORM_VIEW, ViewMatrix(LookAt({0, 0, -10}, {0, 0, 0})));
    t.device->SetTransform(SW_TRANSFORM_PROJECTION, Projection(float(M_PI / 2), 1.0f, 1.0f, 16384.0f));
    // Random corners wind either way, so culling would drop an arbitrary part of the triangles.
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    std::mt19937 random(99);
    std::uniform_real_distribution<float> coord(-8, 8);
    std::set<uint32_t> drawn;
    // White marks an untouched pixel, so no triangle may use it. The plain indices stay below
    // 0x7FFFFF through the modulo and the portal ones reach at most 0x800000 + 294, so none can
    // equal 0xFFFFFF.
    ASSERT_EQ(t.device->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0x00FFFFFF, 1.0f, 0), SW_OK);
    ASSERT_EQ(t.device->BeginScene(), SW_OK);
    for (uint32_t index = 1; index <= 300; ++index) {
        // Index colours as the cell builder uses them: the number itself, alpha 0; portals set 0x800000.
        uint32_t colour = (index % 7 == 0) ? (0x800000 + index) : index * 0x10101u % 0x7FFFFF;
        WorldVertex tri[3];
        // All three corners share one colour, so interpolation across the triangle has to return
        // that number exactly; an error of one in a channel would name another index.
        for (WorldVertex& v : tri) v = WorldVertex{coord(random), coord(random), coord(random), colour};
        ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLELIST, test::FVF_WORLD, tri, 3, 0), SW_OK);
        drawn.insert(colour);
    }
    ASSERT_EQ(t.device->EndScene(), SW_OK);
    int covered = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            uint32_t rgb = t.Pixel(x, y) & 0xFFFFFF;
            if (rgb == 0xFFFFFF) continue;
            ++covered;
            // The check is that the value was drawn at all, not that the right triangle won the
            // depth test at this pixel.
            ASSERT_TRUE(drawn.count(rgb)) << "pixel " << x << "," << y << " reads " << std::hex << rgb;
        }
    // Without a lower bound the loop above would pass on an empty picture; more than 4608 of the
    // 9216 pixels must be covered.
    EXPECT_GT(covered, 96 * 96 / 2);
}

TEST(SwRasterizerSceneTest, OrthographicViewDrawsAtDepthZeroAndKeepsTheLastPrimitive)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(64, 48));
    t.FlatColourState();
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    // Top view at zoom 1, view position (0, 0): screen x = x, screen y from z, depth always 0.
    SwMatrix view = SwIdentityMatrix();
    // With _22 = 0 and _32 = 1 the view's y is the world's z, which turns the floor plane into the
    // screen plane.
    view._22 = 0, view._23 = 1, view._32 = 1;
    SwMatrix proj = SwIdentityMatrix();
    // x = 0 maps to -1 and x = 64 to 1, the left and right edges; z = 0 maps to 1 at the top and z
    // = -48 to -1 at the bottom. _33 = 0, with _43 left at 0, discards the view depth, so
    // everything arrives at depth 0.
    proj._11 = 2.0f / 64, proj._22 = 2.0f / 48, proj._33 = 0, proj._41 = -1, proj._42 = 1;
    t.device->SetTransform(SW_TRANSFORM_VIEW, view);
    t.device->SetTransform(SW_TRANSFORM_PROJECTION, proj);
    struct Case {
        const char* name;
        uint32_t zfunc;
        uint32_t expected;
    };
    // The buffer is cleared to 1, so the red square passes under both functions and writes 0. The
    // green one then compares 0 with 0: less-or-equal lets it overwrite, less rejects it and red
    // stays.
    const Case cases[] = {{"default less-or-equal", SW_CMP_LESSEQUAL, 0xFF00FF00}, {"less", SW_CMP_LESS, 0xFFFF0000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.device->SetRenderState(SW_RS_ZFUNC, c.zfunc);
        ASSERT_EQ(t.device->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0, 1.0f, 0), SW_OK);
        ASSERT_EQ(t.device->BeginScene(), SW_OK);
        // Two squares on the floor plane at different heights: the height is the depth axis of the view.
        for (uint32_t colour : {0xFFFF0000u, 0xFF00FF00u}) {
            // The heights lie far apart and outside 0..1, so a depth that leaked through the
            // projection would be clipped or would change which square wins.
            float h = colour == 0xFFFF0000u ? -50.0f : 80.0f;
            WorldVertex quad[4] = {
                {-10, h, -40, colour}, {40, h, -40, colour}, {40, h, 10, colour}, {-10, h, 10, colour}};
            ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLEFAN, test::FVF_WORLD, quad, 4, 0), SW_OK);
        }
        ASSERT_EQ(t.device->EndScene(), SW_OK);
        // Screen row = -z at zoom 1: the squares cover rows 0..39 and columns 0..39.
        EXPECT_EQ(t.Pixel(20, 24), c.expected);
        // Row 24, column 20 is entry 1556 of the 64-wide depth buffer. An exact 0 shows that a
        // square wrote its depth there, since the clear left 1.
        EXPECT_EQ(t.zbuffer->Depth()[24 * 64 + 20], 0.0f);
    }
}

// A box of faces wound as brushes are: (b - a) x (c - a) points out of the solid.
std::vector<WorldVertex> Box(Vec lo, Vec hi, std::vector<Vec>& normals, std::vector<Vec>& centres)
{
    const Vec n[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<WorldVertex> out;
    Vec mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    Vec half{(hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2};
    for (int f = 0; f < 6; ++f) {
        // Two axes in the face plane; order them so that u x v points along the outward normal.
        Vec u = std::fabs(n[f].x) > 0 ? Vec{0, 1, 0} : Vec{1, 0, 0};
        // With v = n x u, the product u x v comes back to n because u is a unit vector at right
        // angles to n. For n = (1,0,0) and u = (0,1,0), v is (0,0,1) and u x v is (1,0,0).
        Vec v = Cross(n[f], u);
        Vec c{mid.x + n[f].x * half.x, mid.y + n[f].y * half.y, mid.z + n[f].z * half.z};
        // a and b run from -1 to 1 across the face. Scaling component by component with half is
        // right because u and v each lie along one axis.
        auto corner = [&](double a, double b) {
            return Vec{c.x + (u.x * half.x) * a + (v.x * half.x) * b, c.y + (u.y * half.y) * a + (v.y * half.y) * b,
                       c.z + (u.z * half.z) * a + (v.z * half.z) * b};
        };
        // The corners go round the face from u towards v, so the edges q0-q1 and q0-q2 span a
        // cross product along u x v, which is the outward normal.
        Vec q[4] = {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
        // This is an EXPECT because fatal assertions need a function returning void, and this one
        // returns the vertices.
        EXPECT_GT(Dot(Cross(Sub(q[1], q[0]), Sub(q[2], q[0])), n[f]), 0) << "face " << f << " wound inwards";
        // The shift picks the channel and the factor the brightness: face 1 gives 0xFF002000 and
        // face 4 gives 0xFF004000. The six colours differ from one another and from the cleared
        // 0xFF000000, so a pixel names its face.
        uint32_t colour = 0xFF000000u | (0x20u << (f % 3 * 8)) * uint32_t(f / 3 + 1);
        // Both triangles keep the winding of the square and share the diagonal q0-q2. Six vertices
        // per face in face order let the caller read a face's colour at index f * 6.
        for (int k : {0, 1, 2, 0, 2, 3})
            out.push_back(WorldVertex{float(q[k].x), float(q[k].y), float(q[k].z), colour});
        // Results are appended, so the caller must pass empty vectors for index f to mean face f.
        normals.push_back(n[f]);
        centres.push_back(c);
    }
    return out;
}

TEST(SwRasterizerSceneTest, DefaultCullingKeepsTheOutwardFacesOfABrushBox)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(128, 96));
    t.FlatColourState();
    t.device->SetRenderState(SW_RS_ZENABLE, 0);  // culling alone decides what shows
    // The first two eyes see three faces each, from opposite corners, so together all six sides
    // get their turn as outward faces. The last two see a single face. The 0.5 in the third keeps
    // LookAt off the straight-down view it cannot handle.
    const Vec eyes[] = {{5, 4, -9}, {-7, -3, 6}, {0, 9, 0.5}, {8, 0, 0}};
    for (const Vec& eye : eyes) {
        SCOPED_TRACE(testing::Message() << "eye " << eye.x << "," << eye.y << "," << eye.z);
        Camera cam = LookAt(eye, {0, 0, 0});
        t.device->SetTransform(SW_TRANSFORM_VIEW, ViewMatrix(cam));
        t.device->SetTransform(SW_TRANSFORM_PROJECTION, Projection(float(M_PI / 2), 96.0f / 128.0f, 1.0f, 1000.0f));
        std::vector<Vec> normals, centres;
        std::vector<WorldVertex> box = Box({-2, -2, -2}, {2, 2, 2}, normals, centres);
        ASSERT_EQ(t.device->Clear(0, nullptr, SW_CLEAR_TARGET, 0, 1.0f, 0), SW_OK);
        ASSERT_EQ(t.device->BeginScene(), SW_OK);
        ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLELIST, test::FVF_WORLD, box.data(), uint32_t(box.size()), 0),
                  SW_OK);
        ASSERT_EQ(t.device->EndScene(), SW_OK);
        std::set<uint32_t> facing;
        for (int f = 0; f < 6; ++f) {
            // The sign tells whether the eye is on the outer side of the face's plane. For the eye
            // (8,0,0) and the +x face centred at (2,0,0) the product is 6; for the -x face it is
            // -10.
            bool faces_eye = Dot(normals[f], Sub(eye, centres[f])) > 0;
            uint32_t colour = box[size_t(f) * 6].diffuse;
            if (faces_eye) facing.insert(colour);
            double sx, sy;
            Project(cam, centres[f], 128, 96, sx, sy);
            if (faces_eye) {
                // Pixel centres lie at whole coordinates here, so adding 0.5 and truncating finds
                // the nearest one. The face centre is sure to be visible without a depth test,
                // because outward faces of a convex box never hide one another.
                EXPECT_EQ(t.Pixel(int(sx + 0.5), int(sy + 0.5)), colour) << "outward face " << f;
            }
        }
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 128; ++x) {
                uint32_t p = t.Pixel(x, y);
                // The target was cleared with colour 0, yet an untouched pixel is expected to read
                // back with full alpha. Anything else must be the colour of a face turned to the
                // eye.
                if (p != 0xFF000000u) {
                    ASSERT_TRUE(facing.count(p)) << "inward face shows at " << x << "," << y;
                }
            }
    }
}

TEST(SwRasterizerSceneTest, PerspectiveFloorShowsTheAnalyticallyExpectedTexel)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(160, 120));
    // 8 x 8 texels, each naming its own column and row.
    uint32_t texels[64];
    // Neighbouring texels differ by 30 in red or green, so a sample one texel off cannot pass.
    // Column 3, row 2 has red 95 and green 65; the largest value is 215, which still fits its
    // byte.
    for (uint32_t j = 0; j < 8; ++j)
        for (uint32_t i = 0; i < 8; ++i)
            texels[j * 8 + i] = 0xFF000000u | (i * 30 + 5) << 16 | (j * 30 + 5) << 8 | 0x77;
    SwSurface* texture = t.MakeTexture(8, 8, texels);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(t.device->SetTexture(0, texture), SW_OK);
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    // Eye and target share x = 0.3, so the right axis is exactly (1,0,0) and the view only tilts
    // downwards. The floor then recedes, and interpolating u and v linearly on the screen would
    // pick wrong texels.
    Camera cam = LookAt({0.3, 3, -0.7}, {0.3, 0.2, 10});
    t.device->SetTransform(SW_TRANSFORM_VIEW, ViewMatrix(cam));
    t.device->SetTransform(SW_TRANSFORM_PROJECTION, Projection(float(M_PI / 2), 0.75f, 1.0f, 1000.0f));
    // Floor y = 0, x -8..8, z 1..33; u = (x + 8) / 16, v = (z - 1) / 32.
    WorldTexVertex floor[4] = {{-8, 0, 1, 0xFFFFFFFF, 0, 0},
                               {8, 0, 1, 0xFFFFFFFF, 1, 0},
                               {8, 0, 33, 0xFFFFFFFF, 1, 1},
                               {-8, 0, 33, 0xFFFFFFFF, 0, 1}};
    ASSERT_EQ(t.device->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0, 1.0f, 0), SW_OK);
    ASSERT_EQ(t.device->BeginScene(), SW_OK);
    ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLEFAN, test::FVF_WORLD_TEX, floor, 4, 0), SW_OK);
    ASSERT_EQ(t.device->EndScene(), SW_OK);
    int checked = 0;
    for (int y = 0; y < 120; y += 3)
        for (int x = 0; x < 160; x += 3) {
            // The ray through the pixel centre, in camera space, then onto the floor.
            double aspect = 0.75;
            // This inverts Project at depth 1: column 80 gives cx = 0, row 60 gives cy = 0 and row
            // 0 gives cy = 0.75. No half is added, since pixel centres are whole numbers.
            double cx = (x / 80.0) - 1, cy = (1 - y / 60.0) * aspect;
            Vec dir{cam.right.x * cx + cam.up.x * cy + cam.dir.x, cam.right.y * cx + cam.up.y * cy + cam.dir.y,
                    cam.right.z * cx + cam.up.z * cy + cam.dir.z};
            // A ray that is level or rising never meets the floor, and a slope near zero would
            // make the division below blow up.
            if (dir.y >= -1e-6) continue;
            // Solves eye.y + dir.y * s = 0. As dir has length 1 along the view axis, s is also the
            // view depth of the hit.
            double s = -cam.eye.y / dir.y;
            double wx = cam.eye.x + dir.x * s, wz = cam.eye.z + dir.z * s;
            // For pixel (81, 60) s is about 11.85, which gives wx of about 0.45 and wz of about
            // 10.76. That makes tu about 4.22 and tv about 2.44, so the pixel must show column 4,
            // row 2.
            double tu = (wx + 8) / 16 * 8, tv = (wz - 1) / 32 * 8;
            if (tu < 0 || tu >= 8 || tv < 0 || tv >= 8) continue;
            // Within 0.05 of a texel edge, the device's float rounding may fairly choose the
            // neighbour, so those samples prove nothing.
            if (std::fabs(tu - std::round(tu)) < 0.05 || std::fabs(tv - std::round(tv)) < 0.05) continue;
            ++checked;
            EXPECT_EQ(t.Pixel(x, y), texels[int(tv) * 8 + int(tu)]) << "pixel " << x << "," << y;
        }
    // Guards against the skips above discarding nearly everything: 40 x 54 = 2160 pixels are
    // visited and more than 200 must really be compared.
    EXPECT_GT(checked, 200);
    texture->Release();
}

TEST(SwRasterizerSceneTest, DrawingHonoursAPaddedPitch)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(7, 5, 20));
    t.FlatColourState();
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    // The square reaches past all four sides of the 7 x 5 target, so a span not cut at column 7
    // would write into the padding that is checked below.
    test::ScreenVertex quad[4] = {
        {-1, -1, 0, 1, 0xFF336699}, {9, -1, 0, 1, 0xFF336699}, {9, 9, 0, 1, 0xFF336699}, {-1, 9, 0, 1, 0xFF336699}};
    ASSERT_EQ(t.device->BeginScene(), SW_OK);
    ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLEFAN, test::FVF_SCREEN, quad, 4, 0), SW_OK);
    ASSERT_EQ(t.device->EndScene(), SW_OK);
    ASSERT_EQ(t.target->Pitch(), 7 * 4 + 20);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) EXPECT_EQ(t.Pixel(x, y), 0xFF336699u);
        const uint8_t* row = t.target->Bits() + y * t.target->Pitch();
        // Bytes 28 to 47 follow the seven 4-byte pixels. Nothing clears the target in this test,
        // so the zeros must be there from its creation and survive the draw.
        for (int b = 28; b < 48; ++b) EXPECT_EQ(row[b], 0) << "padding of row " << y;
    }
}

TEST(SwRasterizerSceneTest, TriangleThroughTheNearPlaneDrawsOnlyItsVisiblePart)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(64, 64));
    t.FlatColourState();
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    Camera cam = LookAt({0, 0, 0}, {0, 0, 1});
    t.device->SetTransform(SW_TRANSFORM_VIEW, ViewMatrix(cam));
    t.device->SetTransform(SW_TRANSFORM_PROJECTION, Projection(float(M_PI / 2), 1.0f, 1.0f, 100.0f));
    // A floor strip under the camera from behind it (z = -50) to far ahead (z = 50).
    WorldVertex tri[3] = {{-1, -1, -50, 0xFFFF00FF}, {1, -1, -50, 0xFFFF00FF}, {0, -1, 50, 0xFFFF00FF}};
    ASSERT_EQ(t.device->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0, 1.0f, 0), SW_OK);
    ASSERT_EQ(t.device->BeginScene(), SW_OK);
    // Clipping has to come before the divide. At z = -50 a floor point with y = -1 would give -1 /
    // -50 = 0.02, which flips it above the horizon, just where the loop below looks.
    ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLELIST, test::FVF_WORLD, tri, 3, 0), SW_OK);
    ASSERT_EQ(t.device->EndScene(), SW_OK);
    // Nothing above the horizon (row 32) can be the floor; the floor shows just below the horizon.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(t.Pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
    // Row 34 sees the floor at depth 16, since (1 + 1/16) * 32 = 34. The strip is 0.34 wide there
    // on either side of x = 0, about 0.7 of a pixel, so column 32 is hit although the strip is
    // very thin.
    EXPECT_EQ(t.Pixel(32, 34), 0xFFFF00FFu);
}

TEST(SwRasterizerSceneTest, DrawingInViewportPiecesGivesTheSameBytesAsOneDraw)
{
    // Pre-transformed, textured, perspective (varying rhw) triangles with colours and depth; drawn once whole
    // and once through nine viewport pieces, which cut every row at other places.
    SwTestDevice t;
    ASSERT_TRUE(t.Create(150, 90));
    uint32_t texels[16 * 16];
    std::mt19937 random(11);
    for (uint32_t& c : texels) c = uint32_t(random()) | 0xFF000000u;
    // The 5 matches a full chain for 16 x 16 texels: 16, 8, 4, 2 and 1. The mip filter set below
    // can then blend levels, so a level chosen differently in a piece would show.
    SwSurface* texture = t.MakeTexture(16, 16, texels, 5);
    t.device->SetTexture(0, texture);
    t.device->SetTextureStageState(0, SW_TSS_MINFILTER, SW_TFN_LINEAR);
    t.device->SetTextureStageState(0, SW_TSS_MAGFILTER, SW_TFG_LINEAR);
    t.device->SetTextureStageState(0, SW_TSS_MIPFILTER, SW_TFP_LINEAR);
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    // Positions reach 20 pixels beyond the target so that edges are cut on all sides, w stays at
    // 0.1 or more so the perspective divide is well away from zero, and uv leaves the 0..1 range.
    std::uniform_real_distribution<float> x(-20, 170), y(-20, 110), z(0, 1), w(0.1f, 2), uv(-2, 3);
    std::vector<test::ScreenTexVertex> tris;
    for (int k = 0; k < 90; ++k)
        tris.push_back(test::ScreenTexVertex{x(random), y(random), z(random), w(random), uint32_t(random()), uv(random),
                                             uv(random)});
    // A failed assertion returns from this lambda alone; the test itself goes on to the
    // comparison.
    auto draw = [&](const SwViewport& vp) {
        ASSERT_EQ(t.device->SetViewport(vp), SW_OK);
        ASSERT_EQ(t.device->BeginScene(), SW_OK);
        ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLELIST, test::FVF_SCREEN_TEX, tris.data(), 90, 0), SW_OK);
        ASSERT_EQ(t.device->DrawPrimitive(SW_PT_LINESTRIP, test::FVF_SCREEN_TEX, tris.data(), 30, 0), SW_OK);
        ASSERT_EQ(t.device->EndScene(), SW_OK);
    };
    // Copies the bytes, padding included, because the second pass overwrites the same target.
    auto frame = [&] { return std::vector<uint8_t>(t.target->Bits(), t.target->Bits() + 90 * t.target->Pitch()); };
    t.device->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0, 1.0f, 0);
    draw(SwViewport{0, 0, 150, 90, 0, 1});
    std::vector<uint8_t> whole = frame();
    // Both buffers must start afresh, or the pieces would be tested against the depths of the
    // first pass. It also has to come before the pieces narrow the viewport, which is still the
    // full 150 x 90.
    t.device->Clear(0, nullptr, SW_CLEAR_TARGET | SW_CLEAR_ZBUFFER, 0, 1.0f, 0);
    // The cuts split the target without overlap into columns 37, 64 and 49 wide and rows 13, 45
    // and 32 high. The piece i = 1, j = 2 starts at (37, 58) and measures 64 x 32.
    const uint32_t cuts_x[] = {0, 37, 101, 150}, cuts_y[] = {0, 13, 58, 90};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            draw(SwViewport{cuts_x[i], cuts_y[j], cuts_x[i + 1] - cuts_x[i], cuts_y[j + 1] - cuts_y[j], 0, 1});
    // Only the colour bytes are compared; a depth difference is caught just where it changed which
    // primitive shows.
    EXPECT_TRUE(frame() == whole);
    texture->Release();
}

}  // namespace
}  // namespace bh::sw

namespace bh::sw {
namespace {

TEST(SwRasterizerSceneTest, ClippedGiantQuadCoversTheViewportExactlyOnce)
{
    // A floor quad hundreds of times wider than the view, crossing the near plane: both triangles are clipped
    // against the near plane and the guard band, and their shared diagonal must still meet without gap or
    // overlap. Additive blending of 1 per draw shows every pixel's count.
    test::SwTestDevice t;
    ASSERT_TRUE(t.Create(120, 80));
    t.FlatColourState();
    // With the depth test on, the second triangle could be rejected where it overlaps the first,
    // and the overlap would go uncounted.
    t.device->SetRenderState(SW_RS_ZENABLE, 0);
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    t.device->SetRenderState(SW_RS_ALPHABLENDENABLE, 1);
    t.device->SetRenderState(SW_RS_SRCBLEND, SW_BLEND_ONE);
    t.device->SetRenderState(SW_RS_DESTBLEND, SW_BLEND_ONE);
    const Vec eyes[] = {{0, 5, 0}, {3.3, 0.7, -2.1}, {-40, 12, 17}};
    for (const Vec& eye : eyes) {
        SCOPED_TRACE(testing::Message() << "eye " << eye.x << "," << eye.y << "," << eye.z);
        Camera cam = LookAt(eye, {eye.x + 3, 0, eye.z + 10});
        t.device->SetTransform(SW_TRANSFORM_VIEW, ViewMatrix(cam));
        // The far plane lies well beyond the farthest corner of the quad, so it cuts nothing off
        // and the horizon is formed by the quad alone.
        t.device->SetTransform(SW_TRANSFORM_PROJECTION, Projection(float(M_PI / 2), 80.0f / 120.0f, 1.0f, 1e7f));
        // Under the floor plane the quad shows everywhere below the horizon; a wall quad behind covers the rest.
        const float big = 1e5f;
        WorldVertex floor[6] = {{-big, 0, -big, 0xFF010101}, {big, 0, -big, 0xFF010101}, {big, 0, big, 0xFF010101},
                                {-big, 0, -big, 0xFF010101}, {big, 0, big, 0xFF010101},  {-big, 0, big, 0xFF010101}};
        t.device->Clear(0, nullptr, SW_CLEAR_TARGET, 0, 1.0f, 0);
        ASSERT_EQ(t.device->BeginScene(), SW_OK);
        ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLELIST, test::FVF_WORLD, floor, 6, 0), SW_OK);
        ASSERT_EQ(t.device->EndScene(), SW_OK);
        int covered = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) {
                // The blue byte is the number of draws at this pixel: 0 is a gap or sky, 1 is
                // right, and 2 means both triangles claimed it.
                uint32_t count = t.Pixel(x, y) & 0xFF;
                ASSERT_LE(count, 1u) << x << "," << y;
                covered += int(count);
            }
        // Every row below the horizon is covered from edge to edge, without a hole.
        for (int y = 79; y >= 0 && (t.Pixel(0, y) & 0xFF) == 1; --y)
            for (int x = 0; x < 120; ++x) ASSERT_EQ(t.Pixel(x, y) & 0xFF, 1u) << "hole at " << x << "," << y;
        // The hole check stops at the first row whose left pixel is empty, so it would pass at
        // once if the bottom row were missing. Demanding more than 2400 pixels, twenty full rows'
        // worth, rules that out.
        EXPECT_GT(covered, 120 * 20);
    }
}

TEST(SwRasterizerSceneTest, CubeMapsSampleTheFaceOfTheLargestAxis)
{
    test::SwTestDevice t;
    ASSERT_TRUE(t.Create(8, 8));
    SwSurfaceDesc desc{};
    desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT | SW_SD_PIXELFORMAT;
    desc.caps.caps = SW_CAPS_TEXTURE | SW_CAPS_COMPLEX;
    desc.caps.caps2 = SW_CAPS2_CUBEMAP | SW_CAPS2_CUBEMAP_ALLFACES;
    desc.width = desc.height = 4;
    desc.format = SwFormatX8R8G8B8();
    SwSurface* cube = nullptr;
    ASSERT_EQ(t.ddraw->CreateSurface(desc, &cube), SW_OK);
    for (uint32_t f = 0; f < 6; ++f) {
        // A face is one solid colour, so the test depends on which face is chosen and not on how
        // coordinates are oriented within it.
        std::vector<uint32_t> solid(16, 0xFF000010u + f);
        test::SwTestDevice::FillLevel(cube->Face(f), solid.data(), 4, 0);
    }
    t.device->SetTexture(0, cube);
    t.device->SetTextureStageState(0, SW_TSS_COLOROP, SW_TOP_SELECTARG1);
    t.device->SetRenderState(SW_RS_ZENABLE, 0);
    // The fields must follow the order the vertex format prescribes: position with rhw, diffuse,
    // then the three texture coordinates.
    struct Point {
        float x, y, z, rhw;
        uint32_t diffuse;
        float u, v, w;
    };
    const uint32_t fvf = SW_FVF_XYZRHW | SW_FVF_DIFFUSE | SW_FVF_TEX1 | SW_FVF_TEXCOORDSIZE3(0);
    struct Case {
        const char* name;
        float u, v, w;
        uint32_t face;
    };
    // The largest magnitude picks the axis and its sign the face; the vectors are not unit length.
    // In "-z", 0.9 beats 0.6 and 0.5 and is negative, hence face 5.
    const Case cases[] = {{"+x", 2, 0.5f, -1, 0},  {"-x", -3, 1, 0.2f, 1},    {"+y", 0.1f, 5, 0.3f, 2},
                          {"-y", 0.3f, -2, -1, 3}, {"+z", 0.2f, -0.4f, 1, 4}, {"-z", -0.5f, 0.6f, -0.9f, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point p{1, 1, 0.5f, 1, 0xFFFFFFFF, c.u, c.v, c.w};
        // Nothing is cleared between the cases, but every case expects another value, so a pixel
        // left from the previous one fails.
        ASSERT_EQ(t.device->BeginScene(), SW_OK);
        ASSERT_EQ(t.device->DrawPrimitive(SW_PT_POINTLIST, fvf, &p, 1, 0), SW_OK);
        ASSERT_EQ(t.device->EndScene(), SW_OK);
        EXPECT_EQ(t.Pixel(1, 1) & 0xFF, 0x10u + c.face);
    }
    cube->Release();
}

TEST(SwRasterizerSceneTest, SpecularFlatShadingAndCoordinateSetsReachThePixels)
{
    test::SwTestDevice t;
    ASSERT_TRUE(t.Create(16, 16));
    t.device->SetRenderState(SW_RS_ZENABLE, 0);
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    // Two coordinate sets: set 0 points at texel 0 (blue 1), set 1 at texel 1 (blue 2).
    const uint32_t texels[2] = {0xFF000001, 0xFF000002};
    SwSurface* texture = t.MakeTexture(2, 1, texels);
    t.device->SetTexture(0, texture);
    t.device->SetTextureStageState(0, SW_TSS_COLOROP, SW_TOP_SELECTARG1);
    // Specular follows diffuse and the two coordinate pairs come last, in the order the format
    // flags below describe; the device reads the raw bytes by that layout.
    struct Vertex {
        float x, y, z, rhw;
        uint32_t diffuse, specular;
        float u0, v0, u1, v1;
    };
    const uint32_t fvf = SW_FVF_XYZRHW | SW_FVF_DIFFUSE | SW_FVF_SPECULAR | (2u << SW_FVF_TEXCOUNT_SHIFT);
    // u = 0.25 and 0.75 hit the centres of the two texels. The first corner differs from the
    // others in diffuse and specular, which is what lets flat shading be told from interpolation.
    Vertex tri[3] = {{0, 0, 0, 1, 0xFF102030, 0xFF050505, 0.25f, 0.5f, 0.75f, 0.5f},
                     {16, 0, 0, 1, 0xFF808080, 0xFF000000, 0.25f, 0.5f, 0.75f, 0.5f},
                     {0, 16, 0, 1, 0xFF808080, 0xFF000000, 0.25f, 0.5f, 0.75f, 0.5f}};
    // Clearing first makes sure the value returned comes from this draw. The checks are EXPECTs
    // because the lambda returns a value.
    auto draw = [&] {
        t.device->Clear(0, nullptr, SW_CLEAR_TARGET, 0, 1.0f, 0);
        EXPECT_EQ(t.device->BeginScene(), SW_OK);
        EXPECT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLELIST, fvf, tri, 3, 0), SW_OK);
        EXPECT_EQ(t.device->EndScene(), SW_OK);
        return t.Pixel(4, 4);
    };
    EXPECT_EQ(draw() & 0xFF, 1u);
    t.device->SetTextureStageState(0, SW_TSS_TEXCOORDINDEX, 1);
    EXPECT_EQ(draw() & 0xFF, 2u);
    // Diffuse only, flat shaded: the first vertex's colour everywhere; with specular on, its specular added.
    t.device->SetTextureStageState(0, SW_TSS_COLOROP, SW_TOP_SELECTARG2);
    t.device->SetTextureStageState(0, SW_TSS_COLORARG2, SW_TA_DIFFUSE);
    t.device->SetRenderState(SW_RS_SHADEMODE, SW_SHADE_FLAT);
    EXPECT_EQ(draw() & 0xFFFFFF, 0x102030u);
    // This pixel is close to the third corner, where interpolated shading would give nearly
    // 0x808080, so it shows that the first corner's colour really holds across the triangle.
    EXPECT_EQ(t.Pixel(1, 12) & 0xFFFFFF, 0x102030u);
    t.device->SetRenderState(SW_RS_SPECULARENABLE, 1);
    // The addition is per channel: 0x10 + 5, 0x20 + 5 and 0x30 + 5 give 0x15, 0x25 and 0x35.
    EXPECT_EQ(draw() & 0xFFFFFF, 0x152535u);
    texture->Release();
}

}  // namespace
}  // namespace bh::sw

namespace bh::sw {
namespace {

TEST(SwRasterizerSceneTest, TextureDrawnIntoShowsItsNewTexelsWhenSampled)
{
    test::SwTestDevice t;
    ASSERT_TRUE(t.Create(8, 8));
    // A render-target texture, sampled once (so its texels are decoded), then drawn into by a second device.
    SwSurfaceDesc desc{};
    desc.flags = SW_SD_CAPS | SW_SD_WIDTH | SW_SD_HEIGHT | SW_SD_PIXELFORMAT;
    desc.caps.caps = SW_CAPS_TEXTURE | SW_CAPS_3DDEVICE;
    desc.width = desc.height = 4;
    desc.format = SwFormatX8R8G8B8();
    SwSurface* canvas = nullptr;
    ASSERT_EQ(t.ddraw->CreateSurface(desc, &canvas), SW_OK);
    SwDevice* painter = nullptr;
    ASSERT_EQ(
        t.d3d->CreateDevice(SwSystem::Get().Configuration().drivers[0].devices[0].desc.device_guid, canvas, &painter),
        SW_OK);
    t.device->SetTexture(0, canvas);
    t.device->SetTextureStageState(0, SW_TSS_COLOROP, SW_TOP_SELECTARG1);
    t.device->SetRenderState(SW_RS_ZENABLE, 0);
    // Coordinate 0.5 on four texels gives 2, so the point at pixel (1, 1) reads texel (2, 2).
    auto sample = [&] {
        test::ScreenTexVertex p{1, 1, 0.5f, 1, 0xFFFFFFFF, 0.5f, 0.5f};
        EXPECT_EQ(t.device->BeginScene(), SW_OK);
        EXPECT_EQ(t.device->DrawPrimitive(SW_PT_POINTLIST, test::FVF_SCREEN_TEX, &p, 1, 0), SW_OK);
        EXPECT_EQ(t.device->EndScene(), SW_OK);
        return t.Pixel(1, 1) & 0xFFFFFF;
    };
    // This first sample matters beyond its value: without it there would be no earlier decoded
    // texels for the later draws to make stale.
    EXPECT_EQ(sample(), 0u);
    ASSERT_EQ(painter->Clear(0, nullptr, SW_CLEAR_TARGET, 0x00ABCDEF, 1.0f, 0), SW_OK);
    EXPECT_EQ(sample(), 0xABCDEFu);
    // A draw into it counts as much as a clear: texel (2, 2) is what the sample at (0.5, 0.5) reads.
    const test::ScreenVertex dot{2, 2, 0.5f, 1, 0xFF123456};
    ASSERT_EQ(painter->BeginScene(), SW_OK);
    ASSERT_EQ(painter->DrawPrimitive(SW_PT_POINTLIST, test::FVF_SCREEN, &dot, 1, 0), SW_OK);
    ASSERT_EQ(painter->EndScene(), SW_OK);
    EXPECT_EQ(sample(), 0x123456u);
    // The painter goes first because it draws into the canvas.
    painter->Release();
    canvas->Release();
}

}  // namespace
}  // namespace bh::sw
