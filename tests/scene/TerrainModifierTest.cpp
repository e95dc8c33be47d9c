// The terrain modifier in the perspective view, looking straight down on a terrain: sculpting only what lies
// under terrain, smoothing a seam consistently, DECORATE scattering turned copies that land on the ground,
// and the modifier's circle drawn on the ground.
#include "scene/World.h"

#include "entities/Entity.h"
#include "objects/BrushRenderSetup.h"
#include "platform/DialogHost.h"
#include "renderer/GxTextureSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

using namespace brush_render;

namespace {

class TerrainModifierTest : public BrushRenderTest {
protected:
    void SetUp() override
    {
        BrushRenderTest::SetUp();
        std::srand(7);
        // Camera 300 units above the origin looking down, z up on the screen: the middle pixel looks
        // straight down at (0, 0).
        gxMCurrent(GXM_WORLD);
        gxMSetIdentity();
        gxMCurrent(GXM_VIEW);
        gxMSetIdentity();
        ASSERT_EQ(gxMViewTo(D3DVECTOR(0, 300, 0), D3DVECTOR(0, 0, 0), D3DVECTOR(0, 0, 1), 0.0f), 0);
        gxMCurrent(GXM_PROJ);
        gxMSetIdentity();
        gxMProj(3.14159265358979f / 2, -1.0f, 1.0f, 1000.0f);
        gxMUpdate();
        gxMCurrent(GXM_WORLD);
        scene.camera_position = {0, 300, 0};
    }

    // A terrain of `seg_x` x 1 segments, 256 units per segment, from a height map of the given rows.
    void Terrain(int seg_x, const std::vector<uint8_t>& grey, uint32_t w, uint32_t h, float height = 64.0f)
    {
        gxtest::WriteTga("map.tga", w, h, 8, grey);
        ASSERT_TRUE(scene.GenerateTerrain("map.tga", 256.0f * float(seg_x), height, 256.0f, seg_x, 1, 32));
    }
    std::vector<_D3DVECTOR> Heights(int brush) const { return scene.GetBrush(brush)->surface_vertices[0]; }

    bh_test::TempDir dir;
    ScriptedDialogHost prompts;
    const CPoint middle{128, 128};
};

TEST_F(TerrainModifierTest, RaisingChangesOnlyTheGroundWithinTheRadiusAndNeedsTerrainUnderTheMouse)
{
    Terrain(2, std::vector<uint8_t>(16 * 16, 0), 16, 16);
    const std::vector<_D3DVECTOR> before[2] = {Heights(0), Heights(1)};
    TERRAIN_MODIFIER raise = {TERRAIN_MODIFIER_RAISE, 100.0f, 8.0f, 0, 0};
    scene.ModifyTerrain(raise, middle, 1);
    // The centre lies on the seam: both segments are touched, only within the radius, and the seam stays
    // closed.
    int raised = 0;
    std::map<std::tuple<long, long>, float> seam;
    for (int b = 0; b < 2; b++) {
        const std::vector<_D3DVECTOR> after = Heights(b);
        ASSERT_EQ(after.size(), before[b].size());
        for (size_t v = 0; v < after.size(); v++) {
            const float d = std::sqrt(after[v].x * after[v].x + after[v].z * after[v].z);
            if (d > 100.0f) EXPECT_EQ(after[v].y, before[b][v].y) << "outside the radius";
            if (after[v].y > before[b][v].y) raised++;
            auto key = std::make_tuple(std::lround(after[v].x), std::lround(after[v].z));
            if (auto [it, fresh] = seam.emplace(key, after[v].y); !fresh) EXPECT_EQ(it->second, after[v].y);
        }
    }
    EXPECT_GT(raised, 10);

    // A box between the camera and the ground takes the pick: nothing changes.
    const std::vector<_D3DVECTOR> kept = Heights(0);
    Brush* lid = brush_test::MakeBrush(BRUSH_BOX, {-50, 150, -50}, {50, 160, 50}, {0, 155, 0}).release();
    lid->is_selected = 0;
    ASSERT_TRUE(scene.AddBrush(lid));
    scene.ModifyTerrain(raise, middle, 1);
    EXPECT_EQ(Heights(0).size(), kept.size());
    for (size_t v = 0; v < kept.size(); v++) EXPECT_EQ(Heights(0)[v].y, kept[v].y);
}

TEST_F(TerrainModifierTest, SmoothingAcrossASeamKeepsBothSidesEqual)
{
    std::vector<uint8_t> grey(16 * 16);
    for (size_t k = 0; k < grey.size(); k++) grey[k] = uint8_t((k * 37) % 251);
    Terrain(2, grey, 16, 16);
    TERRAIN_MODIFIER smooth = {TERRAIN_MODIFIER_SMOOTH, 120.0f, 1.0f, 0, 0};
    const std::vector<_D3DVECTOR> before = Heights(0);
    scene.ModifyTerrain(smooth, middle, 1);
    std::map<std::tuple<long, long>, std::vector<float>> at;
    for (int b = 0; b < 2; b++)
        for (const _D3DVECTOR& p : Heights(b)) at[{std::lround(p.x), std::lround(p.z)}].push_back(p.y);
    int shared = 0;
    for (const auto& [key, ys] : at)
        if (ys.size() == 2) {
            EXPECT_EQ(ys[0], ys[1]);
            shared++;
        }
    EXPECT_EQ(shared, 9) << "the nine vertices of the seam";
    bool changed = false;
    for (size_t v = 0; v < before.size(); v++) changed |= Heights(0)[v].y != before[v].y;
    EXPECT_TRUE(changed);
}

TEST_F(TerrainModifierTest, DecorateScattersTurnedCopiesOntoTheGroundAndKeepsTheSourceSelected)
{
    Terrain(1, std::vector<uint8_t>(16 * 16, 128), 16, 16, 64.0f);  // flat ground at height 32
    const float ground = Heights(0)[0].y;
    Brush* source = brush_test::MakeBrush(BRUSH_BOX, {500, 0, 500}, {540, 20, 510}, {520, 10, 505}).release();
    source->is_selected = 1;
    ASSERT_TRUE(scene.AddBrush(source));
    source->GenerateNewObjectID();
    scene.brush_selection.AddItem(1);
    TERRAIN_MODIFIER decorate = {TERRAIN_MODIFIER_DECORATE, 80.0f, 0.0f, 10, 0};
    scene.ModifyTerrain(decorate, middle, 1);
    ASSERT_EQ(scene.GetBrushCount(), 2 + 10) << "one copy per point on a single layer of ground";
    std::set<uint32_t> ids;
    for (int i = 0; i < scene.GetBrushCount(); i++) ids.insert(scene.GetBrush(i)->GetObjectID());
    EXPECT_EQ(ids.size(), 12u);
    for (int i = 2; i < 12; i++) {
        const Brush* copy = scene.GetBrush(i);
        EXPECT_FALSE(copy->is_selected);
        // The source's pivot lands on a ground point within the radius, lifted by the ground's height.
        EXPECT_LE(std::sqrt(copy->pivot.x * copy->pivot.x + copy->pivot.z * copy->pivot.z), 80.0f + 1e-3f);
        EXPECT_NEAR(copy->pivot.y, 10.0f + ground, 1e-3f);
        // Turned about the vertical by a whole number of degrees: the 40-unit edge keeps its length.
        const _D3DVECTOR edge = copy->bbox[0] - copy->bbox[7];
        EXPECT_NEAR(edge.y, 20.0f, 1e-3f);
        const _D3DVECTOR& a = copy->surface_vertices[0][0];
        const _D3DVECTOR& b = copy->surface_vertices[0][1];
        const float length = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
        const _D3DVECTOR& sa = source->surface_vertices[0][0];
        const _D3DVECTOR& sb = source->surface_vertices[0][1];
        EXPECT_NEAR(length, std::sqrt((sa.x - sb.x) * (sa.x - sb.x) + (sa.z - sb.z) * (sa.z - sb.z)), 1e-3f);
        const float degrees = std::atan2(a.z - b.z, a.x - b.x) - std::atan2(sa.z - sb.z, sa.x - sb.x);
        const float whole = degrees * 180.0f / 3.14159265f;
        EXPECT_NEAR(whole, std::round(whole), 2e-2f);
    }
    ASSERT_EQ(scene.brush_selection.GetItemCount(), 1);
    EXPECT_EQ(scene.brush_selection.GetItem(0), 1);

    // With collapse the copies become one brush; the source stays selected.
    for (int s = 0; s < source->surface_count; s++) source->surface_texture[s].index = 1;
    decorate.collapse = 1;
    decorate.density = 4;
    scene.ModifyTerrain(decorate, middle, 1);
    ASSERT_EQ(scene.GetBrushCount(), 12 + 1);
    EXPECT_EQ(scene.GetBrush(12)->surface_count, 4 * source->surface_count);
    EXPECT_FALSE(scene.GetBrush(12)->is_selected);
    ASSERT_EQ(scene.brush_selection.GetItemCount(), 1);
    EXPECT_EQ(scene.brush_selection.GetItem(0), 1);
}

TEST_F(TerrainModifierTest, DecorateWithOnlyEntitiesPlacesThemOnTheGround)
{
    Terrain(1, std::vector<uint8_t>(16 * 16, 0), 16, 16);
    Entity* e = new Entity;
    e->SetPosition({900, 5, 900});
    ASSERT_TRUE(scene.NewEntityCreated(e, 1));
    TERRAIN_MODIFIER decorate = {TERRAIN_MODIFIER_DECORATE, 50.0f, 0.0f, 3, 0};
    scene.ModifyTerrain(decorate, middle, 1);
    ASSERT_EQ(scene.GetEntityCount(), 4);
    for (int i = 1; i < 4; i++) {
        const _D3DVECTOR& p = scene.GetEntity(i)->GetPosition();
        EXPECT_LE(std::sqrt(p.x * p.x + p.z * p.z), 50.0f + 1e-3f);
        EXPECT_NEAR(p.y, 5.0f, 1e-3f) << "the ground is at 0";
    }
    ASSERT_EQ(scene.entity_selection.GetItemCount(), 1);
    EXPECT_EQ(scene.entity_selection.GetItem(0), 0);
}

TEST_F(TerrainModifierTest, ADecorationThatDoesNotFitIsRefusedWholeWithTheWarning)
{
    Terrain(1, std::vector<uint8_t>(16 * 16, 0), 16, 16);
    Entity* source = new Entity;
    source->SetPosition({900, 5, 900});
    ASSERT_TRUE(scene.NewEntityCreated(source, 1));
    // Room for two copies of the five asked for: none is placed.
    while (scene.GetEntityCount() < World::MAX_ENTITIES - 2) ASSERT_TRUE(scene.AddEntity(new Entity));
    TERRAIN_MODIFIER decorate = {TERRAIN_MODIFIER_DECORATE, 50.0f, 0.0f, 5, 0};
    scene.ModifyTerrain(decorate, middle, 1);
    EXPECT_EQ(scene.GetEntityCount(), World::MAX_ENTITIES - 2);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].caption, "Warning");
    EXPECT_EQ(prompts.asked[0].text, "Entity limit exceeded. Nothing was changed.");
    ASSERT_EQ(scene.entity_selection.GetItemCount(), 1);
    EXPECT_EQ(scene.entity_selection.GetItem(0), 0);
    EXPECT_EQ(scene.GetBrushCount(), 1) << "only the ground";

    // Two copies fit.
    prompts.asked.clear();
    decorate.density = 2;
    scene.ModifyTerrain(decorate, middle, 1);
    EXPECT_EQ(scene.GetEntityCount(), World::MAX_ENTITIES);
    EXPECT_TRUE(prompts.asked.empty());
    for (int i = World::MAX_ENTITIES - 2; i < World::MAX_ENTITIES; i++) {
        const _D3DVECTOR& p = scene.GetEntity(i)->GetPosition();
        EXPECT_LE(std::sqrt(p.x * p.x + p.z * p.z), 50.0f + 1e-3f) << "a copy on the ground";
    }
}

TEST_F(TerrainModifierTest, TheCircleLiesOnTheGroundOnlyOverTerrain)
{
    auto green_pixels = [&](CPoint at) {
        gxvD3DDevice->EndScene();
        gxBgColor(0);
        EXPECT_EQ(gxBeginFrame(), 0);
        World::SetFlatLineState();
        scene.RenderTerrainBrush({TERRAIN_MODIFIER_RAISE, 60.0f, 1.0f, 0, 0}, at);
        return gxtest::CountColours()[0x00FF00];
    };
    EXPECT_EQ(green_pixels(middle), 0u) << "no terrain yet";
    Terrain(1, std::vector<uint8_t>(16 * 16, 0), 16, 16);
    // A circle of radius 60 seen from 300 units at 90 degrees spans about 2 x 60 / 600 x 256 = 51 pixels.
    const uint32_t drawn = green_pixels(middle);
    EXPECT_GT(drawn, 100u);
    EXPECT_LT(drawn, 400u);
    EXPECT_EQ(green_pixels(CPoint(2, 2)), 0u) << "outside the terrain";
}

}  // namespace
