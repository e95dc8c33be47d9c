// The demo level (demo/Brackenhold/Projects/demo.bhp, made by tools/make_demo_level.sh) loads in a copy of
// the demo game folder with everything the level is meant to show.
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
}

}  // namespace
