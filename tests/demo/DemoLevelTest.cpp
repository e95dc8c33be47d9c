// The demo level (demo/Brackenhold/Projects/demo.bhp) and the demo prefab
// (demo/Brackenhold/Prefabs/rooms/store_room.bhk), both made by tools/make_demo_level.sh, load in a copy of the
// demo game folder with everything they are meant to show.
#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "objects/Brush.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/ProjectFile.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "windows/TextureDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

class DemoLevelTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        std::filesystem::copy(std::filesystem::path(BH_SOURCE_DIR) / "demo", std::filesystem::path(dir.Path()),
                              std::filesystem::copy_options::recursive);
        globals.Controller().texture_dlg = &page;
        page.ParseTextures();
    }

    bh_test::TempDir dir;
    TextureDlg page;
};

TEST_F(DemoLevelTest, TheDemoLevelLoadsWithRoomsPortalsCurvesTerrainLightsAndGroups)
{
    EntityParser parser("Brackenhold\\entities.def");
    ProjectLoadContext context;
    context.materials = &page;
    context.entities = &parser;
    ProjectControllerState views;
    std::string error;
    ASSERT_TRUE(LoadProjectFile("Brackenhold\\Projects\\demo.bhp", context, views, error)) << error;
    const World& w = *world;
    int portals = 0, curved = 0, terrain = 0, untextured = 0;
    for (int i = 0; i < w.brush_count; i++) {
        const Brush* b = w.brush[i];
        portals += b->type == BRUSH_PORTAL;
        terrain += b->type == BRUSH_TERRAIN;
        curved += b->curved_surface_count > 0;
        if (b->type == BRUSH_PORTAL) continue;
        for (int s = 0; s < b->surface_count; s++) untextured += b->surface_texture[s].index == 0;
        for (int s = 0; s < b->curved_surface_count; s++) untextured += b->curved_surface_texture[s].index == 0;
    }
    EXPECT_GE(w.brush_count, 30);
    EXPECT_EQ(portals, 2) << "the three rooms are joined by two portals";
    EXPECT_GE(curved, 4);
    EXPECT_EQ(terrain, 1);
    EXPECT_EQ(untextured, 0) << "every surface found its material in the demo library";
    EXPECT_EQ(w.material_count, 11);
    std::set<std::string> types;
    for (int i = 0; i < w.entity_count; i++) types.insert(w.entity[i]->GetTypeStr());
    for (const char* type : {"POINT_LIGHT", "AMBIENT_LIGHT", "TARGET_POSITION", "ENVIRONMENT"})
        EXPECT_TRUE(types.count(type)) << type;
    EXPECT_GE(types.size(), 10u) << "entities of the main kinds";
    EXPECT_EQ(w.group_count, 4);
    EXPECT_STREQ(w.map_file, "demo");
    EXPECT_EQ(views.views[VIEW_TOP].zoom_out, 4);

    // The furnished room placed beside the level: its brushes, entities and table group, every surface with
    // a material of the library, all of it selected.
    EntityParser* before = globals.Controller().entity_parser;
    globals.Controller().entity_parser = &parser;
    const int brushes = w.brush_count, entities = w.entity_count, groups = w.group_count;
    world->ClearSelection();
    world->PlacePrefab("Brackenhold\\Prefabs\\rooms\\store_room.bhk", _D3DVECTOR(2000.0f, 0.0f, 0.0f));
    globals.Controller().entity_parser = before;
    EXPECT_GE(w.brush_count - brushes, 15);
    EXPECT_EQ(w.entity_count - entities, 3);
    EXPECT_EQ(w.group_count - groups, 1);
    EXPECT_EQ(world->brush_selection.GetItemCount(), w.brush_count - brushes);
    for (int i = brushes; i < w.brush_count; i++) {
        EXPECT_GE(w.brush[i]->bbox[7].x, 2000.0f - 144.0f) << "placed around x = 2000";
        for (int s = 0; s < w.brush[i]->surface_count; s++) EXPECT_GT(w.brush[i]->surface_texture[s].index, 0);
    }
    EXPECT_EQ(w.material_count, 11) << "the room uses materials the level already has";
}

}  // namespace
