// The map of a real compile of the two-room level, from the octal tree through the cells to SaveMap, read
// back by the tests' reader; then the entity-only update of it.
#include "compiler/Lighting.h"
#include "compiler/WorldSubdivide.h"

#include <gtest/gtest.h>

#include "compiler/CompilerFixture.h"
#include "compiler/support/MapReader.h"
#include "objects/PhysicsData.h"
#include "support/EntityParameters.h"
#include "support/TempDir.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

class MapCompileTest : public compiler_test::CompilerTest {
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        scene.material_count = 2;
        std::strcpy(scene.material_class[1], "walls"), std::strcpy(scene.material_name[1], "stone");
        BuildTwoRooms();
        AddRoomEyes();
        AddEntity({-100, 10, 10}, "ITEM");
        for (int i = 0; i < scene.brush_count; i++)
            for (TEX_INFO& t : scene.brush[i]->surface_texture) t.index = i == door ? 0 : 1;
    }

    // The stages of a full compile up to the map, without lighting.
    bool Compile()
    {
        compiler.BuildOctalTree();
        for (int i = 0; i < scene.brush_count; i++) scene.brush[i]->ComputePhysicsData(1);
        return compiler.SubdivideWorld(float(compiler.settings.voxel_size)) && compiler.SaveMap();
    }

    // A light in room A with every parameter a light needs.
    void AddLight(_D3DVECTOR at)
    {
        Entity& e = *scene.entity[AddEntity(at, "POINT_LIGHT")];
        EntityParameter colour = bh_test::MakeParameter("color", EPT_COLOR);
        colour.p_color = {0, 1.0f, 0.8f, 0.6f, 1.0f};
        e.AddParameter(colour, nullptr);
        for (const char* name : {"intensity", "range", "spotlight_angle"}) {
            EntityParameter p = bh_test::MakeParameter(name, std::strcmp(name, "range") == 0 ? 600.0f : 1.0f);
            e.AddParameter(p, nullptr);
        }
        for (const char* name : {"dynamic", "dynamic_lightmap", "spotlight_enable"}) {
            EntityParameter p = bh_test::MakeParameter(name, EPT_BOOL);
            p.p_bool = 0;
            e.AddParameter(p, nullptr);
        }
    }

    // The stages of a full compile with ray-traced lighting on `threads` lighting workers; the map's bytes.
    std::string CompileLit(int threads)
    {
        compiler.BuildOctalTree();
        for (int i = 0; i < scene.brush_count; i++) scene.brush[i]->ComputePhysicsData(1);
        if (!compiler.SubdivideWorld(float(compiler.settings.voxel_size))) return {};
        scene.ComputeLightRange(compiler.settings.voxel_size);
        lighting_thread_count = threads;
        const bool lit = scene.CalculateLightmaps(1, 1, 2);
        lighting_thread_count = 0;
        if (!lit || !compiler.SaveMap()) return {};
        std::ifstream in("Maps/Default.hxm", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    bh_test::TempDir game_folder_;
};

TEST_F(MapCompileTest, CompiledTwoRoomsFollowTheLayouts)
{
    ASSERT_TRUE(Compile());
    const bh_test::MapContents map = bh_test::ReadMap("Maps/Default.hxm");
    for (const std::string& p : map.problems) ADD_FAILURE() << p;
    for (const std::string& p : bh_test::MapChunkOrderProblems(map, false)) ADD_FAILURE() << p;
    ASSERT_EQ(map.cells.size(), 2u);
    ASSERT_EQ(map.portals.size(), 1u);
    EXPECT_EQ(map.portals[0].portalowner, door);
    EXPECT_NE(map.portals[0].cell[0], map.portals[0].cell[1]);
    EXPECT_TRUE(map.has_octal_tree);
    EXPECT_FALSE(map.octal_tree.empty());
    EXPECT_EQ(map.brushes.size(), size_t(scene.brush_count));
    // The door's six untextured faces stay (a portal keeps them), with no lightmap.
    EXPECT_EQ(map.brushes[size_t(door)].surfaces.size(), 6u);
    for (const bh_test::MapSurface& s : map.brushes[size_t(door)].surfaces) EXPECT_EQ(s.lightmap.lightmap, 0xFFFFFFFFu);
    // Each room's cell lists its own eye's room; every brush index is a brush of the map.
    for (const bh_test::MapCell& c : map.cells) EXPECT_FALSE(c.objects.empty());
    // SaveMap released the compile's data.
    EXPECT_TRUE(compiler.cell.empty());
    EXPECT_TRUE(compiler.octal_tree.empty());
}

TEST_F(MapCompileTest, EntityUpdateOfACompiledMapFollowsTheLayouts)
{
    ASSERT_TRUE(Compile());
    scene.entity[2]->SetPosition({120, 10, 10});  // the item moves to room B
    compiler.BuildOctalTree();
    ASSERT_TRUE(compiler.SubdivideEntities());
    ASSERT_TRUE(compiler.SaveFinalMapEntitiesUpdate(nullptr, 1));
    const bh_test::MapContents map = bh_test::ReadMap("Maps/Default.hxm");
    for (const std::string& p : map.problems) ADD_FAILURE() << p;
    for (const std::string& p : bh_test::MapChunkOrderProblems(map, true)) ADD_FAILURE() << p;
    EXPECT_EQ(map.entities.size(), 3u);
    EXPECT_EQ(map.entities[2].position[0], 120.0f);
}

TEST_F(MapCompileTest, ALitCompileGivesTheSameMapBytesOnOneTwoAndAllLightingThreads)
{
    AddLight({-128, 100, 0});
    const int cores = int(std::max(2u, std::thread::hardware_concurrency()));
    const std::string one = CompileLit(1);
    ASSERT_FALSE(one.empty());
    const bh_test::MapContents map = bh_test::ReadMap("Maps/Default.hxm");
    for (const std::string& p : map.problems) ADD_FAILURE() << p;
    // The light reaches the pages: some texel is neither black nor the white of method 0.
    int lit = 0;
    for (const std::vector<uint8_t>& page : map.lightmap_pages)
        for (size_t i = 0; i + 2 < page.size(); i += 3) lit += page[i] > 0 && page[i] < 250;
    EXPECT_GT(lit, 100);
    for (int threads : {2, cores}) {
        SCOPED_TRACE(threads);
        EXPECT_TRUE(CompileLit(threads) == one);
    }
}

}  // namespace
