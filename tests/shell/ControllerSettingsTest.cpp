// The controller's start values, its stored settings, actor groups and weapons.

#include "entities/ActorDefGroup.h"
#include "foundation/RegistryClass.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace shelltest {
namespace {

// clang-format off
struct StoredValue { const char* name; uint32_t value; };
// What the registry must hold after a normal exit that began with an empty store. The table takes
// numbers only, so the string value UpdateDir is checked separately in the test.
const StoredValue SETTINGS_DEFAULTS[] = {
    {"LightingMethod", 1}, {"LightmapDetail", 0}, {"VoxelSize", 128}, {"LightmapRefinement", 0},
    {"SmoothShadows", 0}, {"RenderGroups", 0}, {"SubdivideWorld", 0}, {"SaveFinalMap", 0},
    {"UseMetricUnits", 0}, {"MultiSelectionAsDefault", 0}, {"UndoStates", 20}, {"BgColor_3DView", 0},
    {"BgColor_WireView", 0}, {"WiredSelection", 0}, {"BkpBeforeCompile", 1}, {"ShowLinks", 1},
    {"RotationAngle", 90},
};
// clang-format on

uint32_t StoredDword(const char* name, bool* present = nullptr)
{
    RegistryClass registry;
    uint32_t value = 0xDEADBEEF;
    // A value counts as present only if the key opens and the read returns 4, the size of a whole
    // dword. If the key does not open, the read is skipped and value stays 0xDEADBEEF, which no
    // test expects.
    const bool found =
        registry.OpenKeyDirectory(HKEY_CURRENT_USER, BH_SETTINGS_KEY) && registry.GetKeyValue(name, &value, 4) == 4;
    if (present) *present = found;
    return value;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failure here ends
// only this helper, and the caller goes on with its next line.
void StoreDword(const char* name, uint32_t value)
{
    RegistryClass registry;
    ASSERT_TRUE(registry.OpenKeyDirectory(HKEY_CURRENT_USER, BH_SETTINGS_KEY));
    const int v = int(value);
    ASSERT_TRUE(registry.SetKeyValue(name, &v));
}

class ControllerSettingsTest : public ShellTest {};

TEST_F(ControllerSettingsTest, AnEmptyStoreGivesTheDefaultsAndANormalExitWritesEveryValue)
{
    CInterface& c = *theInterface;
    EXPECT_EQ(c.lighting_method, 1);
    EXPECT_EQ(c.voxel_size, 128);
    EXPECT_EQ(c.undo_states, 20);
    EXPECT_EQ(c.rotation_angle, 90);
    EXPECT_EQ(c.texture_lock, 1);
    EXPECT_EQ(c.active_brush_template, 1u);
    EXPECT_EQ(c.terrain_modifier.radius, 256.0f);
    EXPECT_EQ(bkp_before_compile, 1);
    EXPECT_EQ(c.cordon_box[1].x, 128.0f);
    EXPECT_EQ(c.clip_box[6].y, -256.0f);
    // The reference c dangles once the controller is gone, so everything after this reads the
    // registry and not the controller.
    frame.reset();  // deletes the controller
    for (const StoredValue& s : SETTINGS_DEFAULTS) {
        SCOPED_TRACE(s.name);
        bool present = false;
        EXPECT_EQ(StoredDword(s.name, &present), s.value);
        EXPECT_TRUE(present);
    }
    RegistryClass registry;
    ASSERT_TRUE(registry.OpenKeyDirectory(HKEY_CURRENT_USER, BH_SETTINGS_KEY));
    // Starts as "x" so that a read which writes nothing cannot pass for an empty string. The
    // expected size of 1 is the terminating zero alone.
    char text[8] = "x";
    EXPECT_EQ(registry.GetKeyValue("UpdateDir", text, sizeof(text)), 1u);
    EXPECT_EQ(text[0], 0);
}

class StoredSettingsTest : public ShellTest {
protected:
    // The values must be stored before the controller reads its settings. In the test body
    // theInterface already exists, so storing them there would be too late.
    void PrepareSettings() override
    {
        StoreDword("LightingMethod", 2);
        StoreDword("VoxelSize", 256);
        StoreDword("UseMetricUnits", 7);  // any non-zero value is on
        StoreDword("BgColor_WireView", 0x00336699);
        StoreDword("RotationAngle", 45);
        StoreDword("ShowLinks", 0);
        RegistryClass registry;
        ASSERT_TRUE(registry.OpenKeyDirectory(HKEY_CURRENT_USER, BH_SETTINGS_KEY));
        ASSERT_TRUE(registry.SetKeyValue("UpdateDir", "C:\\Game\\Update"));
    }
};

// UseMetricUnits goes in as 7, is held as 1 and is written back as 1, while RotationAngle keeps
// its 45 all the way round.
TEST_F(StoredSettingsTest, StoredValuesReplaceTheDefaultsAndFlagsAreWrittenBackAsOne)
{
    CInterface& c = *theInterface;
    EXPECT_EQ(c.lighting_method, 2);
    EXPECT_EQ(c.voxel_size, 256);
    EXPECT_EQ(c.use_metric_units, 1);
    EXPECT_EQ(c.bg_color_vire_view, 0x00336699u);
    EXPECT_EQ(c.rotation_angle, 45);
    EXPECT_EQ(show_links, 0);
    EXPECT_EQ(c.update_dir, "C:\\Game\\Update");
    frame.reset();
    EXPECT_EQ(StoredDword("UseMetricUnits"), 1u);
    EXPECT_EQ(StoredDword("RotationAngle"), 45u);
    // show_links is a global that outlives the controller, so the stored 0 would carry over into
    // later tests in the same process.
    show_links = 1;
}

class OutOfRangeSettingsTest : public ShellTest {
protected:
    void PrepareSettings() override
    {
        StoreDword("LightingMethod", 9);
        StoreDword("LightmapDetail", uint32_t(-3));
        StoreDword("UndoStates", 100000);
        StoreDword("RotationAngle", 0);
        StoreDword("VoxelSize", 0);
        StoreDword("BgColor_3DView", 0xFF112233);
    }
};

// Numbers move to the nearest end of their range: method 9 becomes 2, detail -3 becomes 0, 100000
// undo states become 100, angle 0 becomes 1 and voxel size 0 becomes 16. The colour is masked
// instead, losing its top byte FF.
TEST_F(OutOfRangeSettingsTest, NumbersTheEditorCannotUseAreBroughtIntoRange)
{
    CInterface& c = *theInterface;
    EXPECT_EQ(c.lighting_method, 2);
    EXPECT_EQ(c.lightmap_detail, 0);
    EXPECT_EQ(c.undo_states, 100);
    EXPECT_EQ(c.rotation_angle, 1);
    EXPECT_EQ(c.voxel_size, 16);
    EXPECT_EQ(c.bg_color_3D_view, 0x00112233u);  // a top byte would stop the view from being cleared
    // Loading tried the upper end of the method and the lower end of the angle. Setting the fields
    // directly tries the opposite ends, giving ranges of 0 to 2 and 1 to 360.
    theInterface->lighting_method = -1;
    theInterface->rotation_angle = 1000;
    theInterface->ClampSettings();
    EXPECT_EQ(c.lighting_method, 0);
    EXPECT_EQ(c.rotation_angle, 360);
}

TEST_F(ControllerSettingsTest, ActorFilesFormGroupsAndWeaponFilesAreListedWithoutExtension)
{
    // The two spellings of the BrackenGroup key put a and b into one group. The zombie file has a
    // section but no such key, so it forms a group under its own file name, and the file without
    // sections forms none, which makes two groups.
    bh_test::WriteBytes("Scripts/Actors/a.def", "#General\n{\nBrackenGroup = soldiers;\n}\n");
    bh_test::WriteBytes("Scripts/Actors/b.def", "#General\n{\nbrackengroup = soldiers;\n}\n");
    bh_test::WriteBytes("Scripts/Actors/zombie.def", "#Looks\n{\nModel = z.msh;\n}\n");
    bh_test::WriteBytes("Scripts/Actors/empty.def", "no sections here\n");
    bh_test::WriteBytes("Scripts/Weapons/rifle.def", "#Weapon\n{\n}\n");
    bh_test::WriteBytes("Scripts/Weapons/axe.def", "#Weapon\n{\n}\n");
    // The files must be on disk before this call, and c is bound only after it so that it refers
    // to the controller that listed them.
    StartEditor();
    CInterface& c = *theInterface;
    ASSERT_EQ(c.GetActorDefGroupCount(), 2);
    // The lookup ignores case, while the group keeps the spelling from its file.
    ActorDefGroup* soldiers = c.GetActorDefGroup("SOLDIERS", false);
    ASSERT_NE(soldiers, nullptr);
    EXPECT_STREQ(soldiers->GetName(), "soldiers");
    EXPECT_STREQ(soldiers->GetDefaultDefFile(), "a");
    ASSERT_EQ(soldiers->def_files.GetStringCount(), 2);
    EXPECT_STREQ(soldiers->def_files.GetString(0), "a");
    EXPECT_STREQ(soldiers->def_files.GetString(1), "b");
    EXPECT_STREQ(c.GetActorDefGroup("zombie", false)->GetDefaultDefFile(), "zombie");
    EXPECT_EQ(c.GetActorDefGroup("nobody", false), soldiers);  // absent without create: the first group
    // With create set, the same absent name adds a group instead of falling back to the first, so
    // the count goes from 2 to 3.
    ActorDefGroup* made = c.GetActorDefGroup("nobody", true);
    EXPECT_STREQ(made->GetName(), "nobody");
    EXPECT_EQ(c.GetActorDefGroupCount(), 3);
    // The rifle file was written first but axe is listed first, so the list does not follow the
    // order of writing.
    ASSERT_EQ(c.GetWeaponDefList()->GetStringCount(), 2);
    EXPECT_STREQ(c.GetWeaponDefList()->GetString(0), "axe");
    EXPECT_STREQ(c.GetWeaponDefList()->GetString(1), "rifle");
    EXPECT_TRUE(c.IsInitialized());
}

// The fallback to the first group needs a group to exist; with none, callers that pass false must
// be ready for null.
TEST_F(ControllerSettingsTest, WithoutActorGroupsAnAbsentNameGivesNull)
{
    EXPECT_EQ(theInterface->GetActorDefGroup("anything", false), nullptr);
}

}  // namespace
}  // namespace shelltest
