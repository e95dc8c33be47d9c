#include "objects/Brush.h"

#include <gtest/gtest.h>

#include "objects/BrushTestSetup.h"
#include "renderer/gx.h"
#include "support/MaterialLibraryFake.h"
#include "support/TempDir.h"
#include "windows/TextureDlg.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace brush_test;

namespace {

std::string MeshFixture(const char* name)
{
    return std::string(BH_FIXTURE_DIR) + "/objects/Brush/" + name;
}

void ExpectEdges(const Brush& b, int s, const std::vector<std::pair<int, int>>& want)
{
    ASSERT_EQ(b.curved_surface_edge_count[s], int(want.size()));
    ASSERT_EQ(b.curved_surface_edge_indices[s].size(), want.size());
    for (size_t k = 0; k < want.size(); k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(b.curved_surface_edge_indices[s][k].i[0], want[k].first);
        EXPECT_EQ(b.curved_surface_edge_indices[s][k].i[1], want[k].second);
    }
}

}  // namespace

// A custom brush is placed with the texture window's library at hand.
class BrushMeshTest : public BrushTest {
protected:
    void SetUp() override
    {
        BrushTest::SetUp();
        controller.texture_dlg = &textures;
        bh_test::AddLibraryMaterial(textures, "walls", "Stone", "walls", "stone");
    }

    std::unique_ptr<Brush> Place(const std::string& file, uint32_t view = VIEW_FRONT,
                                 _D3DVECTOR pivot = {10.0f, 20.0f, 30.0f})
    {
        _D3DVECTOR box[8];
        BoxCorners({0.0f, 0.0f, 0.0f}, {64.0f, 64.0f, 64.0f}, box);
        _D3DCOLORVALUE color = {1.0f, 1.0f, 1.0f, 1.0f};
        uint32_t segments = 0;
        std::vector<char> path(file.begin(), file.end());
        path.push_back(0);
        return std::make_unique<Brush>(BRUSH_CUSTOM, box, pivot, color, segments, view, nullptr, path.data(), nullptr,
                                       0, 0.0f, nullptr);
    }

    TextureDlg textures;
};

TEST_F(BrushMeshTest, QuadMeshKeepsItsTrianglesAndDerivesFiveEdges)
{
    auto b = Place(MeshFixture("quad.msh"));
    EXPECT_EQ(b->surface_count, 0);
    ASSERT_EQ(b->curved_surface_count, 1);
    EXPECT_EQ(b->curved_surface_cp_count[0], 1);
    EXPECT_EQ(b->curved_surface_cp[0].size(), 1u);
    ASSERT_EQ(b->curved_surface_vertex_count[0], 4);
    ASSERT_EQ(b->curved_surface_tri_count[0], 2);
    EXPECT_EQ(b->curved_surface_tri_indices[0][0].i[2], 2);
    EXPECT_EQ(b->curved_surface_tri_indices[0][1].i[2], 3);
    ExpectEdges(*b, 0, {{0, 1}, {1, 2}, {2, 0}, {2, 3}, {3, 0}});
    const std::vector<UVVector> uv = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.5f}, {0.0f, 0.5f}};
    EXPECT_EQ(b->curved_surface_uv[0], uv);
    // The file's normals (0, 0, 1) are replaced by recomputed ones: (64, 0, 0) x (64, 32, 0) is +z.
    for (const _D3DVECTOR& n : b->curved_surface_normal[0]) EXPECT_EQ(n, _D3DVECTOR(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(b->curved_surface_diffuse[0].size(), 4u);
    EXPECT_EQ(b->curved_surface_extra_diffuse[0].size(), 4u);
    // "stone" is the library's "Stone": the scene's first material, locked.
    EXPECT_EQ(b->curved_surface_texture[0].index, 1);
    EXPECT_EQ(b->curved_surface_texture[0].locked, 1);
    EXPECT_EQ(b->curved_surface_texture[0].scale, (UVVector{1.0f, 1.0f}));
}

TEST_F(BrushMeshTest, MeshBoxCentreLandsOnThePivot)
{
    // Quad box x 0..64, y 0..32, z 0 grown to -8..0: centre (32, 16, -4); the pivot (10, 20, 30) moves it by
    // (-22, 4, 34).
    auto b = Place(MeshFixture("quad.msh"));
    ASSERT_EQ(b->curved_surface_count, 1);
    EXPECT_EQ(b->curved_surface_vertices[0][0], _D3DVECTOR(-22.0f, 4.0f, 34.0f));
    EXPECT_EQ(b->curved_surface_vertices[0][2], _D3DVECTOR(42.0f, 36.0f, 34.0f));
    ExpectBox(*b, {-22.0f, 4.0f, 26.0f}, {42.0f, 36.0f, 34.0f}, 0.0f);
    EXPECT_EQ(b->pivot, _D3DVECTOR(10.0f, 20.0f, 30.0f));
    EXPECT_EQ(gxMCurrent(GXM_WORLD), uint32_t(GXM_USER1));

    // A box centred at (100, 0, 0) in the file ends centred on the pivot.
    auto offset = Place(MeshFixture("offset_box.msh"), VIEW_FRONT, {0.0f, 0.0f, 0.0f});
    ExpectBox(*offset, {-10.0f, -10.0f, -20.0f}, {10.0f, 10.0f, 20.0f}, 0.0f);
    EXPECT_EQ(offset->pivot, _D3DVECTOR(0.0f, 0.0f, 0.0f));
}

TEST_F(BrushMeshTest, SystemChunksAreSkippedWhereverTheyStand)
{
    bh_test::TempDir dir;
    std::filesystem::create_directory("Brackenhold");
    auto b = Place(MeshFixture("system_chunks.msh"));
    ASSERT_EQ(b->curved_surface_count, 2);
    EXPECT_EQ(b->curved_surface_vertex_count[0], 4);
    EXPECT_EQ(b->curved_surface_vertex_count[1], 3);
    ExpectEdges(*b, 1, {{0, 1}, {1, 2}, {2, 0}});
    EXPECT_EQ(b->curved_surface_texture[0].index, 1);
    // "wood" is not in the library: no material, and the texture log says so. Without a renderer the scene
    // logs the texture of "Stone" as missing too.
    EXPECT_EQ(b->curved_surface_texture[1].index, 0);
    EXPECT_EQ(b->curved_surface_texture[1].locked, 1);
    std::ifstream log("Brackenhold/texture.log", std::ios::binary);
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(text.str(), "Missing texture: Textures\\walls\\stone\nMissing material: brushes\\wood\n");
}

TEST_F(BrushMeshTest, MeshIsTurnedForTheViewItIsPlacedIn)
{
    // Surface B runs from vertex 0 along the file's +z (to vertex 1) and +x (to vertex 2).
    struct Case {
        const char* name;
        uint32_t view;
        _D3DVECTOR along_z, along_x;
    };
    const Case cases[] = {
        {"top", VIEW_TOP, {0, -16, 0}, {8, 0, 0}},
        {"left", VIEW_LEFT, {-16, 0, 0}, {0, 0, 8}},
        {"front", VIEW_FRONT, {0, 0, 16}, {8, 0, 0}},
        {"perspective", VIEW_PERSPECTIVE, {0, 0, 16}, {8, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = Place(MeshFixture("system_chunks.msh"), c.view);
        ASSERT_EQ(b->curved_surface_count, 2);
        const std::vector<_D3DVECTOR>& v = b->curved_surface_vertices[1];
        ExpectNear(v[1] - v[0], c.along_z, 0.0f);
        ExpectNear(v[2] - v[0], c.along_x, 0.0f);
    }
}

TEST_F(BrushMeshTest, CopyOfACustomBrushKeepsItsMesh)
{
    auto b = Place(MeshFixture("system_chunks.msh"));
    std::unique_ptr<BaseObject> copy(b->GetCopy());
    const Brush& c = *copy->GetBrush();
    ASSERT_EQ(c.curved_surface_count, 2);
    for (int s = 0; s < 2; s++) {
        EXPECT_EQ(c.curved_surface_vertices[s], b->curved_surface_vertices[s]);
        EXPECT_EQ(c.curved_surface_edge_count[s], b->curved_surface_edge_count[s]);
        EXPECT_EQ(c.curved_surface_texture[s].index, b->curved_surface_texture[s].index);
    }
}

TEST_F(BrushMeshTest, DamagedOrMissingMeshFilesBuildNothingAndEnterNoMaterial)
{
    const char* files[] = {
        "info_short.msh",
        "vertex_count_above_65536.msh",
        "vertex_count_negative.msh",
        "triangle_count_negative.msh",
        "vertices_short.msh",
        "triangle_count_past_array.msh",
        "triangles_short.msh",
        "index_past_vertices.msh",
        "material_unterminated.msh",
        "material_field_too_long.msh",
        "arrays_missing.msh",
        "second_surface_damaged.msh",
        "not_a_chunk_file.msh",
        "no_surfaces.msh",
        "does_not_exist.msh",
        "vertex_not_finite.msh",
    };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        auto b = Place(MeshFixture(name));
        EXPECT_EQ(b->curved_surface_count, 0);
        EXPECT_EQ(b->surface_count, 0);
        EXPECT_TRUE(b->curved_surface_vertices.empty());
        // The creation box and pivot stay as the constructor set them.
        ExpectBox(*b, {0.0f, 0.0f, 0.0f}, {64.0f, 64.0f, 64.0f}, 0.0f);
        EXPECT_EQ(b->pivot, _D3DVECTOR(10.0f, 20.0f, 30.0f));
        EXPECT_EQ(scene.GetMaterialCount(), 1);
        EXPECT_EQ(textures.UsedMaterialsCount(), 0);
    }
}

TEST_F(BrushMeshTest, CustomBrushWithoutATextureWindowHasNoMaterials)
{
    controller.texture_dlg = nullptr;
    auto b = Place(MeshFixture("quad.msh"));
    ASSERT_EQ(b->curved_surface_count, 1);
    EXPECT_EQ(b->curved_surface_texture[0].index, 0);
}

TEST_F(BrushMeshTest, HugeMeshCoordinatesGiveFiniteNormalsAndShading)
{
    // The sides of this triangle overflow a float: its face vector has infinite and NaN components, so it
    // has no direction. Its normals are zero (not NaN) and it is shaded black, with no NaN turned into an
    // integer on the way.
    auto b = Place(MeshFixture("huge_coordinates.msh"));
    ASSERT_EQ(b->curved_surface_count, 1);
    for (const _D3DVECTOR& n : b->curved_surface_normal[0]) EXPECT_EQ(n, _D3DVECTOR(0.0f, 0.0f, 0.0f));
    for (uint32_t c : b->curved_surface_diffuse[0]) EXPECT_EQ(c, 0u);
}

TEST_F(BrushMeshTest, NormalWhoseSquaredLengthOverflowsStillGetsItsDirection)
{
    // (1e19, 0, 0) x (0, 1e19, 0) = (0, 0, 1e38): finite, but 1e76 overflows when squared.
    auto b = Place(MeshFixture("large_triangle.msh"));
    ASSERT_EQ(b->curved_surface_count, 1);
    for (const _D3DVECTOR& n : b->curved_surface_normal[0]) EXPECT_EQ(n, _D3DVECTOR(0.0f, 0.0f, 1.0f));
    // White lit along z alone: 0.75 x 255 = 191.25, truncated to 191 (0xBF) in each channel.
    for (uint32_t c : b->curved_surface_diffuse[0]) EXPECT_EQ(c, 0x00BFBFBFu);
}
