/*
 * Checks how a brush turns surface normals into texture axes, texture coordinates and preview
 * colours. The plain tests put hand-made surfaces through the steps; their order matters, because
 * texture spaces and shading read the normals, and coordinates read the texture spaces. The
 * fixture tests use a whole box, whose surfaces 0, 1 and 2 face +y, -z and +x. A zero normal, a
 * zero texture size or an index out of range must give zeros or a fallback, not NaN.
 */
#include "objects/Brush.h"

#include <gtest/gtest.h>

#include "objects/BrushTestSetup.h"

#include <cmath>

using namespace brush_test;

namespace {

// The scale has to be 1, as it multiplies the axes: a zero scale would shrink both to nothing.
TEX_INFO PlainTexture()
{
    TEX_INFO t = {};
    t.scale = {1.0f, 1.0f};
    return t;
}

bool Finite(const _D3DVECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// One flat surface of `n` vertices with the given triangles, filled in by hand.
std::unique_ptr<Brush> OneSurface(const std::vector<_D3DVECTOR>& vertices, const std::vector<TRIANGLE>& tris)
{
    // The order is fixed: surface_count sizes the per-surface arrays, and the counts written into
    // those size the vertex and triangle arrays.
    auto b = std::make_unique<Brush>();
    b->surface_count = 1;
    b->AllocMemoryForBrushData();
    b->surface_vertex_count[0] = int(vertices.size());
    b->surface_tri_count[0] = int(tris.size());
    b->AllocMemoryForSurfaceData();
    b->surface_vertices[0] = vertices;
    b->surface_tri_indices[0] = tris;
    return b;
}

}  // namespace

TEST(BrushSurfacesTest, TextureSpaceAxesFollowTheDominantNormalComponent)
{
    struct Case {
        const char* name;
        _D3DVECTOR z, x, y;
    };
    const float h = 0.70710677f;
    // In the last row |x| equals |y|, and that is not enough for y to count as dominant. Treated
    // as mostly y it would give x (h, -h, 0) and y (0, 0, 1). The expected y is the up axis laid
    // into the surface: (0, 1, 0) - h (h, h, 0) = (-0.5, 0.5, 0), normalised (-h, h, 0).
    const Case cases[] = {
        {"up", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"down", {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"towards +z", {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {"towards -z", {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        {"towards +x", {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"towards -x", {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"mostly y", {0.6f, 0.8f, 0}, {0.8f, -0.6f, 0}, {0, 0, 1}},
        {"tie falls to z", {h, h, 0}, {0, 0, 1}, {-h, h, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEXTURE_SPACE ts;
        Brush::ComputeTextureSpace(c.z, ts, PlainTexture());
        ExpectNear(ts.ts_x, c.x, 1e-5f);
        ExpectNear(ts.ts_y, c.y, 1e-5f);
        EXPECT_EQ(ts.ts_z, c.z);
        EXPECT_EQ(ts.ts_s, _D3DVECTOR(0.0f));
    }
}

TEST(BrushSurfacesTest, TextureSpaceAppliesFlipShiftRotationAndScale)
{
    TEX_INFO t = PlainTexture();
    t.rotation = 90.0f;
    TEXTURE_SPACE ts;
    Brush::ComputeTextureSpace({0, 1, 0}, ts, t);
    ExpectNear(ts.ts_x, {0, 0, -1}, 1e-6f);
    ExpectNear(ts.ts_y, {1, 0, 0}, 1e-6f);

    // Rotation turns x into x cos - y sin and y into x sin + y cos; the scale is applied after it.
    // Here x is 2 (0.866, 0, -0.5) = (1.732, 0, -1), negated by flip_u, which negates the u shift
    // as well; y is 3 (0.5, 0, 0.866).
    t.shift = {5.0f, 7.0f};
    t.scale = {2.0f, 3.0f};
    t.rotation = 30.0f;
    t.flip_u = 1;
    Brush::ComputeTextureSpace({0, 1, 0}, ts, t);
    EXPECT_EQ(ts.ts_s, _D3DVECTOR(-5.0f, 7.0f, 0.0f));
    ExpectNear(ts.ts_x, {-1.7321f, 0.0f, 1.0f}, 1e-4f);
    ExpectNear(ts.ts_y, {1.5f, 0.0f, 2.5981f}, 1e-4f);
}

TEST(BrushSurfacesTest, ZeroNormalGivesZeroAxesNotNaN)
{
    TEX_INFO t = PlainTexture();
    // Normalising a zero vector by its length would divide 0 by 0, and the rotation would then
    // spread the NaN over both axes.
    t.rotation = 45.0f;
    TEXTURE_SPACE ts;
    Brush::ComputeTextureSpace({0, 0, 0}, ts, t);
    EXPECT_EQ(ts.ts_x, _D3DVECTOR(0.0f));
    EXPECT_EQ(ts.ts_y, _D3DVECTOR(0.0f));
}

TEST(BrushSurfacesTest, DegenerateTrianglesLeaveZeroNormalsAndBlackShading)
{
    // Three points on one line: the face vector is zero.
    auto b = OneSurface({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {{{0, 1, 2}}});
    b->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    b->ComputeNormals();
    b->GenerateTextureSpaces();
    b->SurfaceLight();
    for (const _D3DVECTOR& n : b->surface_normal[0]) EXPECT_EQ(n, _D3DVECTOR(0.0f));
    EXPECT_TRUE(Finite(b->texture_space[0].ts_x));
    EXPECT_TRUE(Finite(b->texture_space[0].ts_y));
    for (uint32_t d : b->surface_diffuse[0]) EXPECT_EQ(d, 0u);
}

TEST(BrushSurfacesTest, NormalsWeighTrianglesByArea)
{
    // Vertex 0 is shared by a large triangle facing +y and a small one facing +z.
    auto b = OneSurface({{0, 0, 0}, {0, 0, 4}, {4, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}}, {{0, 3, 4}}});
    b->ComputeNormals();
    // (0,0,4) x (4,0,0) = (0,16,0); (1,0,0) x (0,1,0) = (0,0,1): the sum (0,16,1) normalised.
    const float length = std::sqrt(16.0f * 16.0f + 1.0f);
    ExpectNear(b->surface_normal[0][0], {0.0f, 16.0f / length, 1.0f / length}, 1e-6f);
    ExpectNear(b->surface_normal[0][1], {0, 1, 0}, 0.0f);
    ExpectNear(b->surface_normal[0][3], {0, 0, 1}, 0.0f);
    EXPECT_EQ(b->is_selected, 0);
}

TEST(BrushSurfacesTest, AnIndexBeyondTheSurfaceSelectsTheBrushAndCountsAsVertexZero)
{
    // Read as (0, 1, 2), the triangle has the face vector (0, 0, 4) x (4, 0, 4) = (0, 16, 0).
    // Vertex 3 is in no triangle and keeps a zero normal.
    auto b = OneSurface({{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}}, {{{7, 1, 2}}});
    b->ComputeNormals();
    EXPECT_EQ(b->is_selected, 1);
    ExpectNear(b->surface_normal[0][0], {0, 1, 0}, 0.0f);
    EXPECT_EQ(b->surface_normal[0][3], _D3DVECTOR(0.0f));
}

TEST(BrushSurfacesTest, PreviewShadingWeighsTheSixAxisLights)
{
    struct Case {
        const char* name;
        _D3DVECTOR normal;
        _D3DCOLORVALUE color;
        uint32_t diffuse;
    };
    // light = 0.35 |x| + 0.5 |y| + 0.75 |z|; each channel = int(channel * light * 255).
    const Case cases[] = {
        {"up, white: 0.5 -> 127", {0, 1, 0}, {1, 1, 1, 1}, 0x007F7F7Fu},
        {"(0.6, 0, 0.8): 0.81 -> 206", {0.6f, 0, 0.8f}, {1, 1, 1, 1}, 0x00CECECEu},
        {"diagonal: 0.9232 -> 235", {0.577f, 0.577f, 0.577f}, {1, 1, 1, 1}, 0x00EBEBEBu},
        {"down, coloured", {0, -1, 0}, {0.5f, 0.25f, 1.0f, 1.0f}, 0x003F1F7Fu},
        {"clamped at 1", {1, 1, 1}, {1, 1, 1, 0.5f}, 0x00FFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No triangles: the normal is put in directly and need not have unit length, so (1, 1, 1)
        // reaches a light of 1.6 and exercises the clamp.
        auto b = OneSurface({{0, 0, 0}}, {});
        b->SetColor(c.color);
        b->surface_normal[0] = {c.normal};
        b->SurfaceLight();
        ASSERT_EQ(b->surface_diffuse[0].size(), 1u);
        EXPECT_EQ(b->surface_diffuse[0][0], c.diffuse);
    }
}

TEST_F(BrushTest, FlatTextureCoordinatesProjectThroughTheTextureSpace)
{
    auto b = MakeBrush(BRUSH_BOX, {0, 0, 0}, {64, 16, 32}, {32, 8, 16});
    TEX_INFO& t = b->surface_texture[0];
    t.shift = {5.0f, 7.0f};
    t.scale = {2.0f, 3.0f};
    t.size = {64.0f, 32.0f};
    // Runs after the edits, since the shift and scale reach the texture space here. At the corner
    // x = 64, z = 32: u = (128 - 5) / 64 = 1.921875 and v = (7 - 96) / 32 = -2.78125, both exact
    // in floats.
    b->GenerateTextureSpaces();
    b->CalculateUV({0, 1, 0}, 0);
    // Top face, axes x and z: u = (2 x - 5) / 64, v = (7 - 3 z) / 32.
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        const _D3DVECTOR& p = b->surface_vertices[0][k];
        EXPECT_EQ(b->surface_uv[0][k].u, (2.0f * p.x - 5.0f) / 64.0f);
        EXPECT_EQ(b->surface_uv[0][k].v, (7.0f - 3.0f * p.z) / 32.0f);
    }
}

TEST_F(BrushTest, TextureSizeZeroGivesCoordinateZero)
{
    auto b = MakeBrush(BRUSH_BOX, {0, 0, 0}, {64, 16, 32}, {32, 8, 16});
    // The size is still zero. The shift keeps x - 5 and 7 - y away from zero at the corners, so an
    // unguarded division would give infinity.
    b->surface_texture[1].shift = {5.0f, 7.0f};
    b->GenerateTextureSpaces();
    b->CalculateUV({0, 0, -1}, 1);
    for (const UVVector& uv : b->surface_uv[1]) EXPECT_EQ(uv, (UVVector{0.0f, 0.0f}));
}

TEST_F(BrushTest, TextureSpacesComeFromTheFirstNormalAndTerrainLooksUp)
{
    auto b = MakeBrush(BRUSH_BOX, {0, 0, 0}, {64, 16, 32}, {32, 8, 16});
    EXPECT_EQ(b->texture_space[2].ts_z, _D3DVECTOR(1.0f, 0.0f, 0.0f));
    // The geometry stays a box with sideways faces, so the type alone makes the difference.
    b->type = BRUSH_TERRAIN;
    b->GenerateTextureSpaces();
    for (int s = 0; s < 6; s++) EXPECT_EQ(b->texture_space[s].ts_z, _D3DVECTOR(0.0f, 1.0f, 0.0f));
}
