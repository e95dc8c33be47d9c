// The shared test fixture itself: what it sets up, and that it puts everything back.
#include "support/GlobalState.h"

#include <gtest/gtest.h>

#include "compiler/WorldSubdivide.h"
#include "entities/Entity.h"
#include "foundation/RegistryClass.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/Log.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string ConfigVariable()
{
    // Building a std::string from a null pointer is undefined, so an unset variable gets its own
    // text. The before and after comparison then also works in a run that started without
    // XDG_CONFIG_HOME.
    const char* value = std::getenv("XDG_CONFIG_HOME");
    return value ? value : "(unset)";
}

}  // namespace

TEST(GlobalStateTest, InstallsFreshObjectsAndPutsTheOldOnesBack)
{
    // The globals are copied before the fixture exists, because its constructor replaces them.
    // These copies are what the checks after the block compare against.
    World* outer_world = world;
    CInterface* outer_interface = theInterface;
    WorldSubdivide* outer_ws = ws;
    const std::string outer_config = ConfigVariable();
    // Declared outside the inner block because they are read after the fixture's destructor has
    // run at its closing brace.
    uint32_t entity_id = 0;
    std::string config_home;
    {
        bh_test::GlobalState globals;
        ASSERT_NE(world, nullptr);
        ASSERT_NE(theInterface, nullptr);
        ASSERT_NE(ws, nullptr);
        EXPECT_NE(world, outer_world);
        EXPECT_EQ(&globals.Scene(), world);
        EXPECT_EQ(world->entity_count, 0);
        EXPECT_EQ(ws->GetPortalCount(), 0);
        EXPECT_EQ(theInterface->texture_dlg, nullptr);
        EXPECT_EQ(darkmap, 0xFFFFFFFFu);

        // Everything the objects own goes with them (LeakSanitizer sees what does not).
        Entity* e = new Entity;
        // The test has no delete for this entity: the world takes it over here, and the lookup by
        // ID after the block proves that it went with the world.
        ASSERT_TRUE(world->NewEntityCreated(e, 1));
        entity_id = e->GetObjectID();
        EXPECT_EQ(entity_id, 1u) << "numbering starts again";
        ws->portal.emplace_back();
        ws->portal[0].PVP[1].resize(3);

        // Settings land in the test's own folder.
        config_home = globals.ConfigHome();
        EXPECT_EQ(ConfigVariable(), config_home);
        EXPECT_NE(config_home, outer_config);
        RegistryClass reg;
        ASSERT_EQ(reg.OpenKeyDirectory(HKEY_CURRENT_USER, "Software\\Tallowin\\Brackenhold"), 1);
        int undo = 7;
        ASSERT_EQ(reg.SetKeyValue("UndoStates", &undo), 1);
        EXPECT_TRUE(std::filesystem::exists(config_home + "/Tallowin/Brackenhold.settings"));
    }
    EXPECT_EQ(world, outer_world);
    EXPECT_EQ(theInterface, outer_interface);
    EXPECT_EQ(ws, outer_ws);
    // The lookup goes by the saved number, since the pointer e is out of scope and its object is
    // gone.
    EXPECT_EQ(BaseObject::GetObjectFromID(entity_id), nullptr) << "the scene's entity was deleted";
    EXPECT_EQ(ConfigVariable(), outer_config);
    EXPECT_FALSE(std::filesystem::exists(config_home));
}

TEST(GlobalStateTest, NestsAndLeavesTheObjectsEmptyWhenAsked)
{
    bh_test::GlobalState outer;
    World* outer_world = world;
    {
        bh_test::GlobalState inner(bh_test::GlobalState::EMPTY);
        EXPECT_EQ(world, nullptr);
        EXPECT_EQ(theInterface, nullptr);
        EXPECT_EQ(ws, nullptr);
        EXPECT_NE(inner.ConfigHome(), outer.ConfigHome());
        LOG("inner line");
        // The list holds exactly one line, and the outer fixture later sees just its own, so each
        // fixture captures separately and the inner one hands capturing back when it ends.
        EXPECT_EQ(inner.LogLines(), (std::vector<std::string>{"inner line"}));
    }
    EXPECT_EQ(world, outer_world);
    EXPECT_EQ(ConfigVariable(), outer.ConfigHome());
    LOG("outer line");
    EXPECT_EQ(outer.LogLines(), (std::vector<std::string>{"outer line"}));
}
