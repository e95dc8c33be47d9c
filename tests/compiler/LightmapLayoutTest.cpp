// Lightmap layouts: map sizes, texel steps, vertex coordinates and sample positions of flat, terrain and
// curved surfaces, checked against values worked out by hand from the sizing rule.
#include "compiler/LightingTestSetup.h"

#include <algorithm>

using namespace lighting_test;

namespace {

class LightmapLayoutTest : public LightingTest {
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        points.assign(512 * 512, _D3DVECTOR(0.0f));
        normals.assign(512 * 512, _D3DVECTOR(0.0f));
    }
    void Attach(Brush& b)
    {
        b.texelpoints = points.data();
        b.texelnormals = normals.data();
    }
    void Detach(Brush& b) { b.texelpoints = b.texelnormals = nullptr; }

    std::vector<_D3DVECTOR> points, normals;
};

}  // namespace

TEST_F(LightmapLayoutTest, FlatSizesStepsAndCoordinatesFollowTheTexelSizeOfTheDetail)
{
    struct Case {
        float w, h;
        int detail;
        int cx, cy;
        float step;
        float u_lo, u_hi, v_lo, v_hi;
    };
    // clang-format off
    const Case cases[] = {
        {256, 256, 0,   8,   8, 256.0f / 6, 0.125f, 0.875f, 0.125f, 0.875f},
        {256, 128, 0,   8,   4, 64.0f,      0.125f, 0.625f, 0.25f,  0.75f},
        {191.9f, 16, 0, 4,   4, 191.9f / 2, 0.25f,  0.75f,  0.25f,  (16 / (191.9f / 2) + 1) / 4},
        {192, 16, 0,    8,   4, 32.0f,      0.125f, 0.875f, 0.25f,  0.375f},
        {2048, 64, 2, 128,   8, 2048.0f / 126, 1.0f / 128, 127.0f / 128, 0.125f, (64 / (2048.0f / 126) + 1) / 8},
        {10, 10, 1,     4,   4, 5.0f,       0.25f,  0.75f,  0.25f,  0.75f},
        {256, 256, 1,  16,  16, 256.0f / 14, 1.0f / 16, 15.0f / 16, 1.0f / 16, 15.0f / 16},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " detail " << c.detail);
        Brush* b = AddPolygon({{0, 0, 0}, {0, c.h, 0}, {c.w, c.h, 0}, {c.w, 0, 0}}, {0, 0, -1});
        Attach(*b);
        b->CalculateLightmapUV(c.detail, 0, 0);
        EXPECT_EQ(b->surface_lightmap_size[0].cx, c.cx);
        EXPECT_EQ(b->surface_lightmap_size[0].cy, c.cy);
        float u_lo = 2, u_hi = -1, v_lo = 2, v_hi = -1;
        for (const UVVector& uv : b->surface_lightmap_uv[0]) {
            u_lo = std::min(u_lo, uv.u), u_hi = std::max(u_hi, uv.u);
            v_lo = std::min(v_lo, uv.v), v_hi = std::max(v_hi, uv.v);
        }
        EXPECT_NEAR(u_lo, c.u_lo, 1e-5f);
        EXPECT_NEAR(u_hi, c.u_hi, 1e-5f);
        EXPECT_NEAR(v_lo, c.v_lo, 1e-5f);
        EXPECT_NEAR(v_hi, c.v_hi, 1e-5f);
        // Sample 1 lies at the centre of texel 1: one step from the surface's edge, half a step in.
        EXPECT_NEAR(points[1].x, c.step * 0.5f, 1e-3f);
        EXPECT_NEAR(points[0].x, points[1].x, 1e-6f);  // the border repeats its inner neighbour
        EXPECT_NEAR(points[1].z, 0.0f, 1e-4f);
        Detach(*b);
    }
}

TEST_F(LightmapLayoutTest, FacesOfEveryDirectionGetTheSameSizeAndLieOnTheirPlane)
{
    // The same 256 x 128 outline facing each of the six axes (and a slanted one); the frame's corners are on
    // the face and span its extent.
    struct Face {
        std::vector<_D3DVECTOR> p;
        _D3DVECTOR n;
    };
    const float s = 0.70710677f;
    const Face faces[] = {
        {{{0, 0, 0}, {0, 128, 0}, {0, 128, 256}, {0, 0, 256}}, {1, 0, 0}},
        {{{0, 0, 0}, {0, 0, 256}, {0, 128, 256}, {0, 128, 0}}, {-1, 0, 0}},
        {{{0, 5, 0}, {256, 5, 0}, {256, 5, 128}, {0, 5, 128}}, {0, 1, 0}},
        {{{0, 5, 0}, {0, 5, 128}, {256, 5, 128}, {256, 5, 0}}, {0, -1, 0}},
        {{{0, 0, 9}, {256, 0, 9}, {256, 128, 9}, {0, 128, 9}}, {0, 0, 1}},
        {{{0, 0, 9}, {0, 128, 9}, {256, 128, 9}, {256, 0, 9}}, {0, 0, -1}},
        {{{0, 0, 0}, {0, 128, 0}, {181.01934f, 128, 181.01934f}, {181.01934f, 0, 181.01934f}}, {s, 0, -s}},
    };
    for (const Face& f : faces) {
        SCOPED_TRACE(testing::Message() << "normal " << f.n.x << " " << f.n.y << " " << f.n.z);
        Brush* b = AddPolygon({f.p[0], f.p[1], f.p[2], f.p[3]}, f.n);
        Attach(*b);
        b->CalculateLightmapUV(0, 0, 0);
        const tagSIZE size = b->surface_lightmap_size[0];
        EXPECT_TRUE((size.cx == 8 && size.cy == 4) || (size.cx == 4 && size.cy == 8));
        const LIGHTMAP_VECTOR& frame = b->surface_lightmap_vector[0];
        const float lengths[2] = {Magnitude(frame.u), Magnitude(frame.v)};
        EXPECT_NEAR(std::max(lengths[0], lengths[1]), 256.0f, 0.01f);
        EXPECT_NEAR(std::min(lengths[0], lengths[1]), 128.0f, 0.01f);
        // Every sample lies in the face's plane.
        const float plane = DotProduct(f.p[0], f.n);
        for (int i = 0; i < size.cx * size.cy; i++) EXPECT_NEAR(DotProduct(points[size_t(i)], f.n), plane, 0.01f);
        Detach(*b);
    }
}

TEST_F(LightmapLayoutTest, SmoothShadowsSampleHalfTexelsAndRepeatTwoBorderSamples)
{
    Brush* b = AddPolygon({{0, 0, 0}, {0, 256, 0}, {256, 256, 0}, {256, 0, 0}}, {0, 0, -1});
    Attach(*b);
    b->CalculateLightmapUV(0, 1, 0);
    ASSERT_EQ(b->surface_lightmap_size[0].cx, 8);
    const float step = 256.0f / 6;
    const int W = 16;
    for (int c = 2; c < W - 2; c++) EXPECT_NEAR(points[size_t(c)].x, step * (float(c) / 2 - 0.75f), 1e-3f) << c;
    EXPECT_EQ(points[0].x, points[2].x);
    EXPECT_EQ(points[1].x, points[3].x);
    EXPECT_EQ(points[size_t(W - 1)].x, points[size_t(W - 3)].x);
    EXPECT_EQ(points[size_t(W - 2)].x, points[size_t(W - 4)].x);
    // Rows the same way: row 15 repeats row 13.
    EXPECT_EQ(points[size_t(15 * W + 5)].y, points[size_t(13 * W + 5)].y);
    EXPECT_NEAR(points[size_t(4 * W)].y, step * (2.0f - 0.75f), 1e-3f);
}

TEST_F(LightmapLayoutTest, TerrainSamplesFindTheHeightAndNormalUnderThem)
{
    // A slope rising 1 in 2 along z, laid out from above; every sample must lie on y = z / 2. A second
    // surface, a triangle facing down, is never hit: its samples get the middle of the box.
    const _D3DVECTOR up = Normalize(_D3DVECTOR(0, 2, -1));
    Brush* b = AddPolygon({{0, 0, 0}, {0, 50, 100}, {100, 50, 100}, {100, 0, 0}}, up, 1, BRUSH_TERRAIN);
    Attach(*b);
    b->CalculateLightmapUV4Terrain(1, 0, 0);
    const tagSIZE size = b->surface_lightmap_size[0];
    EXPECT_EQ(size.cx, 8);  // 100 / 16 / 4 + 0.5 = 2.06: 8 texels
    EXPECT_EQ(size.cy, 8);
    for (int i = 0; i < size.cx * size.cy; i++) {
        // The ray starts at a height of 1,000,000, where floats are 1/16 apart.
        EXPECT_NEAR(points[size_t(i)].y, points[size_t(i)].z * 0.5f, 0.0625f) << i;
        EXPECT_NEAR(normals[size_t(i)].y, up.y, 1e-5f);
        EXPECT_NEAR(normals[size_t(i)].z, up.z, 1e-5f);
    }
    Detach(*b);

    Brush* down = AddPolygon({{0, 0, 0}, {100, 0, 0}, {100, 0, 100}}, {0, -1, 0}, 1, BRUSH_TERRAIN);
    down->bbox[1].y = 40.0f, down->bbox[7].y = -20.0f;
    Attach(*down);
    down->CalculateLightmapUV4Terrain(0, 0, 0);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(points[size_t(i)].y, 10.0f);
        EXPECT_EQ(normals[size_t(i)].y, 1.0f);
    }
    Detach(*down);
}

TEST_F(LightmapLayoutTest, CurvedSizesFromTheControlPolygons)
{
    Brush* b = new Brush;
    b->type = BRUSH_PATCH;
    b->curved_surface_count = 2;
    b->AllocMemoryForBrushData();
    // A 9-point patch: rows 256 long, columns 128.
    std::vector<_D3DVECTOR> patch;
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++) patch.push_back({128.0f * float(i), 0.0f, 64.0f * float(j)});
    b->curved_surface_cp[0] = patch;
    b->curved_surface_cp_count[0] = 9;
    // A 6-point strip between two arcs of polygon length 200, rulings 64 long.
    b->curved_surface_cp[1] = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {0, 64, 0}, {100, 64, 0}, {200, 64, 0}};
    b->curved_surface_cp_count[1] = 6;
    Attach(*b);
    b->CalculateLightmapUV4CurvesT3(0, 0, 0);
    EXPECT_EQ(b->curved_surface_lightmap_size[0].cx, 8);
    EXPECT_EQ(b->curved_surface_lightmap_size[0].cy, 4);
    // Column 0 lies outside the patch, at u = -0.5 / 6 of its 256 units; its normal is the plane's.
    EXPECT_NEAR(points[0].x, -0.5f / 6 * 256.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(normals[0].y), 1.0f, 1e-6f);
    b->CalculateLightmapUV4CurvesT3(0, 1, 0);
    EXPECT_EQ(b->curved_surface_lightmap_size[0].cx, 8);
    EXPECT_NEAR(points[2].x, (1.0f - 0.75f) / 6 * 256.0f, 1e-3f);
    b->CalculateLightmapUV4CurvesT4(1, 0, 1);
    EXPECT_EQ(b->curved_surface_lightmap_size[1].cx, 12);
    EXPECT_EQ(b->curved_surface_lightmap_size[1].cy, 4);
    Detach(*b);
    delete b;
}

TEST_F(LightmapLayoutTest, FanCapLaysOutLikeTheFlatSurfaceOfItsOutline)
{
    // The same quarter disc as a 4-point fan and as a flat polygon through the fan's vertices.
    Brush* fan = new Brush;
    fan->type = BRUSH_CONE;
    fan->curved_surface_count = 1;
    fan->AllocMemoryForBrushData();
    fan->curved_surface_cp[0] = {{100, 0, 0}, {100, 0, 100}, {0, 0, 100}, {0, 0, 0}};
    fan->curved_surface_cp_count[0] = 4;
    fan->ChangeCurveDetail(1);
    fan->ComputeNormals();
    ASSERT_GT(fan->curved_surface_vertex_count[0], 3);
    const std::vector<_D3DVECTOR> v = fan->curved_surface_vertices[0];
    Attach(*fan);
    fan->CalculateLightmapUV4CurvesT1(0, 0, 0);
    const tagSIZE fan_size = fan->curved_surface_lightmap_size[0];
    const std::vector<_D3DVECTOR> fan_points(points.begin(), points.begin() + fan_size.cx * fan_size.cy);
    const _D3DVECTOR n = fan->curved_surface_normal[0][0];
    for (int i = 0; i < fan_size.cx * fan_size.cy; i++) EXPECT_EQ(normals[size_t(i)], n);
    Detach(*fan);

    Brush* flat = new Brush;
    flat->type = BRUSH_BOX;
    flat->surface_count = 1;
    flat->AllocMemoryForBrushData();
    flat->surface_vertex_count[0] = int(v.size());
    flat->surface_vertices[0] = v;
    flat->surface_normal[0].assign(v.size(), n);
    flat->surface_lightmap_uv[0].assign(v.size(), UVVector{0, 0});
    Attach(*flat);
    flat->CalculateLightmapUV(0, 0, 0);
    EXPECT_EQ(flat->surface_lightmap_size[0].cx, fan_size.cx);
    EXPECT_EQ(flat->surface_lightmap_size[0].cy, fan_size.cy);
    for (size_t i = 0; i < fan_points.size(); i++) EXPECT_EQ(points[i], fan_points[i]) << i;
    // The tessellation's coordinates of the fan agree with the flat surface's.
    fan->MapLightmapUV4CurveT1(n, 0, fan_size.cx, fan_size.cy);
    for (size_t k = 0; k < v.size(); k++) {
        EXPECT_NEAR(fan->curved_surface_lightmap_uv[0][k].u, flat->surface_lightmap_uv[0][k].u, 1e-6f);
        EXPECT_NEAR(fan->curved_surface_lightmap_uv[0][k].v, flat->surface_lightmap_uv[0][k].v, 1e-6f);
    }
    Detach(*flat);
    delete fan;
    delete flat;
}
