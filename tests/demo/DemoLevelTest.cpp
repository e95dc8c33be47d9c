// The demo level (demo/Brackenhold/Projects/demo.bhp), its intro movie (demo/Anim/intro.mvi) and the demo
// prefab (demo/Brackenhold/Prefabs/rooms/store_room.bhk), all made by tools/make_demo_level.sh, load in a copy
// of the demo game folder with everything they are meant to show.
#include "entities/Decal.h"
#include "entities/DecalTemplate.h"
#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "foundation/UChunkFile.h"
#include "objects/Brush.h"
#include "platform/ByteOrder.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/ProjectFile.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "windows/PreferencesDlg.h"
#include "windows/TextureDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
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

    // A test that hands the controller its entity definitions takes them back here, also when it stops early.
    void TearDown() override { globals.Controller().entity_parser = nullptr; }

    // Loads the committed demo level with the demo's entity definitions.
    bool LoadDemo(EntityParser& parser, ProjectControllerState& views)
    {
        ProjectLoadContext context;
        context.materials = &page;
        context.entities = &parser;
        std::string error;
        const bool loaded = LoadProjectFile("Brackenhold\\Projects\\demo.bhp", context, views, error);
        EXPECT_TRUE(loaded) << error;
        return loaded;
    }

    bh_test::TempDir dir;
    TextureDlg page;
};

TEST_F(DemoLevelTest, TheDemoLevelLoadsWithRoomsPortalsCurvesTerrainLightsAndGroups)
{
    EntityParser parser("Brackenhold\\entities.def");
    ProjectControllerState views;
    ASSERT_TRUE(LoadDemo(parser, views));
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

    // Four decals, each laid onto at least one brush surface (their textures need the renderer, which the
    // views' test of the demo level has).
    ASSERT_EQ(w.decal_template_count, 4);
    for (int t = 0; t < w.decal_template_count; t++) {
        SCOPED_TRACE(t);
        const DecalTemplate* dt = w.decal_template[t];
        EXPECT_EQ(dt->GetID(), uint32_t(t + 1));
        int pieces = 0;
        for (int i = 0; i < w.brush_count; i++) {
            SimpleList<Decal*>& list = w.brush[i]->GetDecalList();
            for (int k = 0; k < list.GetCount(); k++) pieces += list.Get(k)->GetID() == dt->GetID();
        }
        EXPECT_GE(pieces, 1);
    }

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

// Neighbouring rooms share the wall (and the floor and ceiling strips) between them: two box brushes that
// fill the same space would put coplanar faces on one plane, where the view shows one brush's face and a
// click picks the other's.
TEST_F(DemoLevelTest, NoTwoBoxBrushesOfTheDemoLevelFillTheSameSpace)
{
    EntityParser parser("Brackenhold\\entities.def");
    ProjectControllerState views;
    ASSERT_TRUE(LoadDemo(parser, views));
    const World& w = *world;
    int boxes = 0;
    for (int i = 0; i < w.brush_count; i++) {
        const Brush* a = w.brush[i];
        if (a->type != BRUSH_BOX) continue;
        ++boxes;
        for (int k = i + 1; k < w.brush_count; k++) {
            const Brush* b = w.brush[k];
            if (b->type != BRUSH_BOX) continue;
            const float dx = std::min(a->bbox[1].x, b->bbox[1].x) - std::max(a->bbox[7].x, b->bbox[7].x);
            const float dy = std::min(a->bbox[1].y, b->bbox[1].y) - std::max(a->bbox[7].y, b->bbox[7].y);
            const float dz = std::min(a->bbox[1].z, b->bbox[1].z) - std::max(a->bbox[7].z, b->bbox[7].z);
            EXPECT_FALSE(dx > 0.0f && dy > 0.0f && dz > 0.0f)
                << "brushes " << i << " and " << k << " overlap by " << dx << " x " << dy << " x " << dz;
        }
    }
    EXPECT_GE(boxes, 20) << "the rooms are made of boxes";
}

TEST_F(DemoLevelTest, TheLevelsGameTypesAreOnesThePreferencesPageOffers)
{
    EntityParser parser("Brackenhold\\entities.def");
    ProjectControllerState views;
    ASSERT_TRUE(LoadDemo(parser, views));
    PreferencesDlg preferences;
    preferences.OnInitDialog();
    ASSERT_FALSE(preferences.available_mp_games.empty());
    ASSERT_GT(world->mp_games_count, 0);
    for (int i = 0; i < world->mp_games_count; i++) {
        const std::string game = world->mp_games[i];
        EXPECT_NE(std::find(preferences.available_mp_games.begin(), preferences.available_mp_games.end(), game),
                  preferences.available_mp_games.end())
            << game << " is not a game type of Brackenhold\\mpgames.def";
    }
}

TEST_F(DemoLevelTest, TheIntroCameraNamesAMovieWhosePathItFollows)
{
    EntityParser parser("Brackenhold\\entities.def");
    globals.Controller().entity_parser = &parser;
    ProjectControllerState views;
    ASSERT_TRUE(LoadDemo(parser, views));
    Entity* camera = nullptr;
    for (int i = 0; i < world->entity_count; i++)
        if (const char* v = world->entity[i]->GetVariableName(); v && std::string(v) == "intro_camera")
            camera = world->entity[i];
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(camera->GetParameterStr("movie"), nullptr);
    EXPECT_STREQ(camera->GetParameterStr("movie")->p_string, "intro");
    EXPECT_EQ(camera->GetPath()->GetCount(), 0) << "path keys live in the movie file, not in the project";

    UChunkFile file("Anim\\intro.mvi", CFM_Open);
    ASSERT_TRUE(file.IsValid());
    ASSERT_TRUE(file.OpenChunk("General", CHUNK_ANY_ID, COT_One));
    uint8_t signature[4] = {}, version[4] = {};
    ASSERT_TRUE(file.GetNextArray(signature, 4));
    ASSERT_TRUE(file.GetNextArray(version, 4));
    EXPECT_EQ(bh::ReadU32LE(signature), 0x414E494Du) << "\"MINA\"";
    EXPECT_EQ(bh::ReadU32LE(version), 0x00010000u);
    ASSERT_TRUE(file.OpenChunk("Path", CHUNK_ANY_ID, COT_One));
    uint8_t owner[4] = {};
    ASSERT_TRUE(file.GetNextArray(owner, 4));
    EXPECT_EQ(bh::ReadU32LE(owner), camera->GetObjectID()) << "the path is the loaded camera's";
    const int before = world->entity_count;
    ASSERT_EQ(camera->LoadPath(&file, parser.GetTemplate("object_point", 1), parser.GetTemplate("target_point", 1), 0),
              0);
    EXPECT_EQ(camera->GetPath()->GetCount(), 5);
    EXPECT_EQ(camera->GetTargetPath()->GetCount(), 2);
    EXPECT_EQ(world->entity_count, before + 7);
    // From the hall into the yard: 1,234.7 units (worked out from the five keys) at the default 100 units/s,
    // 2 s at the last key; the first key's second counts or not as the first key's delay is taken.
    const float time = camera->ComputePathTime(false);
    EXPECT_GE(time, 12.347f + 2.0f - 0.01f);
    EXPECT_LE(time, 12.347f + 3.0f + 0.01f);
}

}  // namespace
