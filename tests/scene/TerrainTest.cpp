// Terrain generation from a height map: the grid of segments, equal normals across the seams, neighbour
// vertices, and refused height maps that leave the scene as it was.
#include "SceneTestSetup.h"

#include "renderer/GxTextureSupport.h"
#include "support/TempDir.h"

#include <cmath>
#include <map>
#include <tuple>

namespace {

class TerrainTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // A 16 x 16 ramp rising along x with a bump, so normals differ across the map.
        std::vector<uint8_t> grey(16 * 16);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                grey[size_t(y * 16 + x)] = uint8_t(x * 12 + ((x - 8) * (x - 8) + (y - 5) * (y - 5) < 9 ? 40 : 0));
        gxtest::WriteTga("maps/ramp.tga", 16, 16, 8, grey);
        gxtest::WriteTga("maps/colour.tga", 4, 4, 24, gxtest::Uniform(4, 4, {1, 2, 3}));
    }
    bh_test::TempDir dir;
    ScriptedDialogHost prompts;
};

TEST_F(TerrainTest, AGridOfSegmentsCentredGroupedWithEqualNormalsAcrossEverySeam)
{
    ASSERT_TRUE(scene->GenerateTerrain("maps/ramp.tga", 1024, 200, 1024, 4, 4, 64));
    ASSERT_EQ(scene->GetBrushCount(), 16);
    EXPECT_EQ(scene->GetBrushSelectionCount(), 0);
    ASSERT_EQ(scene->GetGroupCount(), 1);
    EXPECT_EQ(GroupHalf(0, 0).size(), 16u);
    float lo_x = 1e9f, hi_x = -1e9f, lo_z = 1e9f, hi_z = -1e9f;
    for (int i = 0; i < 16; i++) {
        const Brush* b = scene->GetBrush(i);
        EXPECT_EQ(b->type, BRUSH_TERRAIN);
        EXPECT_NEAR(b->bbox[1].x - b->bbox[7].x, 256.0f, 1e-3f);
        lo_x = std::min(lo_x, b->bbox[7].x), hi_x = std::max(hi_x, b->bbox[1].x);
        lo_z = std::min(lo_z, b->bbox[7].z), hi_z = std::max(hi_z, b->bbox[1].z);
    }
    EXPECT_NEAR(lo_x, -512.0f, 1e-3f);
    EXPECT_NEAR(hi_x, 512.0f, 1e-3f);
    EXPECT_NEAR(lo_z, -512.0f, 1e-3f);
    EXPECT_NEAR(hi_z, 512.0f, 1e-3f);

    // Every position shared by several segments carries one normal, of unit length.
    std::map<std::tuple<long, long>, std::vector<_D3DVECTOR>> at;
    for (int i = 0; i < 16; i++) {
        const Brush* b = scene->GetBrush(i);
        for (size_t v = 0; v < b->surface_vertices[0].size(); v++) {
            const _D3DVECTOR& p = b->surface_vertices[0][v];
            at[{std::lround(p.x), std::lround(p.z)}].push_back(b->surface_normal[0][v]);
        }
    }
    int shared = 0;
    for (const auto& [key, normals] : at) {
        if (normals.size() < 2) continue;
        shared++;
        for (const _D3DVECTOR& n : normals) {
            EXPECT_NEAR(n.x, normals[0].x, 1e-6f);
            EXPECT_NEAR(n.y, normals[0].y, 1e-6f);
            EXPECT_NEAR(n.z, normals[0].z, 1e-6f);
        }
        EXPECT_NEAR(std::sqrt(normals[0].x * normals[0].x + normals[0].y * normals[0].y + normals[0].z * normals[0].z),
                    1.0f, 1e-5f);
    }
    // 64-unit cells: a line across the terrain has 17 points; 3 inner seams each way cross at 9 points.
    EXPECT_EQ(shared, 3 * 17 + 3 * 17 - 9);
}

TEST_F(TerrainTest, NeighbourVerticesAcrossASeamAndTheVertexItselfElsewhere)
{
    ASSERT_TRUE(scene->GenerateTerrain("maps/ramp.tga", 512, 100, 256, 2, 1, 64));
    Brush* left = scene->GetBrush(0);
    Brush* right = scene->GetBrush(1);
    scene->b_list.AddItem(0);
    scene->b_list.AddItem(1);
    const int cx = right->terrain_vertex_size.cx;
    // Left's last column lies on right's first: one column further is right's column 1 of the same row.
    _D3DVECTOR seam = left->surface_vertices[0][size_t(left->terrain_vertex_size.cx - 1)];
    _D3DVECTOR* next = scene->GetNeighbourTerrainVertex(seam, left, 1, 0);
    EXPECT_EQ(next, &right->surface_vertices[0][1]);
    // Off the grid of the neighbour, and a point on no edge: the point itself.
    EXPECT_EQ(scene->GetNeighbourTerrainVertex(seam, left, -1, 0), &seam);
    _D3DVECTOR away(9999, 0, 9999);
    EXPECT_EQ(scene->GetNeighbourTerrainVertex(away, left, 1, 0), &away);
    EXPECT_GT(cx, 2);
}

TEST_F(TerrainTest, RefusedHeightMapsAndValuesShowAnErrorAndChangeNothing)
{
    AddBox(0);
    Select({0});
    struct Case {
        const char* name;
        const char* map;
        int seg_x, seg_y;
        float size;
    };
    for (const Case& c :
         {Case{"missing map", "maps/none.tga", 2, 2, 512}, Case{"24-bit map", "maps/colour.tga", 2, 2, 512},
          Case{"no segments", "maps/ramp.tga", 0, 2, 512}, Case{"no size", "maps/ramp.tga", 2, 2, 0}}) {
        SCOPED_TRACE(c.name);
        prompts.asked.clear();
        EXPECT_FALSE(scene->GenerateTerrain(c.map, c.size, 100, c.size, c.seg_x, c.seg_y, 64));
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].caption, "Error");
        EXPECT_EQ(scene->GetBrushCount(), 1);
        EXPECT_EQ(scene->GetBrushSelectionCount(), 1);
        EXPECT_EQ(scene->GetGroupCount(), 0);
    }
}

TEST_F(TerrainTest, ATerrainThatDoesNotFitTheBrushArrayIsRefusedWithTheWarning)
{
    AddBox(0);
    Select({0});
    // 200 x 200 is more than the brush array holds; 65,536 x 65,536 wraps to 0 in 32-bit arithmetic and
    // 46,341 x 46,341 to a negative count.
    for (int seg : {200, 65536, 46341}) {
        SCOPED_TRACE(seg);
        prompts.asked.clear();
        EXPECT_FALSE(scene->GenerateTerrain("maps/ramp.tga", 512, 100, 512, seg, seg, 64));
        ASSERT_EQ(prompts.asked.size(), 1u);
        EXPECT_EQ(prompts.asked[0].caption, "Warning");
        EXPECT_EQ(prompts.asked[0].text, "Brush limit exceeded. Nothing was changed.");
        EXPECT_EQ(scene->GetBrushCount(), 1);
        EXPECT_EQ(scene->GetBrushSelectionCount(), 1);
        EXPECT_EQ(scene->GetGroupCount(), 0);
    }
}

}  // namespace
