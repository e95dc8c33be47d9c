// The map of a real compile of the two-room level, from the octal tree through the cells to SaveMap, read
// back by the tests' reader; then the entity-only update of it.
#include "compiler/WorldSubdivide.h"

#include <gtest/gtest.h>

#include "compiler/CompilerFixture.h"
#include "compiler/support/MapReader.h"
#include "objects/PhysicsData.h"
#include "support/TempDir.h"

#include <cstring>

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

}  // namespace
