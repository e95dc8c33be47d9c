/*
 * Runs the texture page over small material libraries on disk and checks its classes, its used
 * list, the scene and the files it writes. Each test writes its files first and then calls
 * ParseTextures or OnInitDialog, because the page knows only what the scan found. The lookups, the
 * used list and the class tree all work on the scanned classes. Their indexes follow the sorted
 * order and not the order in which a test wrote the files.
 */
#include "windows/TextureDlg.h"

#include "MaterialTestSetup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using bh_test::ReadBytes;
using bh_test::WriteBytes;
using material_test::MaterialTest;
using material_test::Tga;

// Builds the smallest script the tests need. The diffuse text is the texture's class and name with
// a backslash between them. Anything in extra goes in front of it as it is, so it must bring its
// own tab, semicolon and line end.
std::string Script(const char* diffuse, const char* extra = "")
{
    return std::string("#Basic Material Properties\r\n{\r\n") + extra + "\tDIFFUSE_MAP = " + diffuse + ";\r\n}\r\n";
}

// Keeps the page's order, so comparing the result also checks the sorting.
std::vector<std::string> ClassNames(const TextureDlg& page)
{
    std::vector<std::string> names;
    for (const MaterialClass& c : page.classes) names.push_back(c.material_class);
    return names;
}

std::vector<std::string> MaterialNames(const MaterialClass& c)
{
    std::vector<std::string> names;
    for (const LibraryMaterial& m : c.materials) names.push_back(m.material_name);
    return names;
}

class TextureDlgTest : public MaterialTest {};

// The scan writes a script for each usable texture that has none, then reads all scripts into
// sorted classes. The cube strip, the 8-bit image and the unreadable file get no script.
TEST_F(TextureDlgTest, ScanWritesScriptsForTexturesAndSortsClassesAndMaterials)
{
    WriteBytes("Textures/stone/wall.tga", Tga(4, 4, 24));
    WriteBytes("Textures/stone/Alpha.tga", Tga(2, 2, 32, {}, 8));
    WriteBytes("Textures/stone/sky.tga", Tga(4, 24, 24));  // a cube strip: height six times width
    WriteBytes("Textures/stone/mask.tga", Tga(4, 4, 8));   // 8-bit
    WriteBytes("Textures/stone/broken.tga", "no header");  // unreadable
    // The empty file is only there to create the folder. A texture folder without images still
    // becomes a material class.
    WriteBytes("Textures/Bricks/.keep", "");
    WriteBytes("Scripts/Materials/apple/zeta.mtl", Script("stone\\wall"));
    WriteBytes("Scripts/Materials/apple/Beta.mtl", Script("stone\\Alpha"));
    // Names a texture that does not exist. The material is listed all the same and counts as not
    // transparent.
    WriteBytes("Scripts/Materials/apple/alpha.mtl", Script("none\\none"));

    page.ParseTextures();
    // 28 is the length of the heading line with its CR and LF, so only that line is compared.
    EXPECT_EQ(ReadBytes("Scripts/Materials/stone/wall.mtl").substr(0, 28), "#Basic Material Properties\r\n");
    EXPECT_TRUE(std::filesystem::exists("Scripts/Materials/stone/Alpha.mtl"));
    EXPECT_FALSE(std::filesystem::exists("Scripts/Materials/stone/sky.mtl"));
    EXPECT_FALSE(std::filesystem::exists("Scripts/Materials/stone/mask.mtl"));
    EXPECT_FALSE(std::filesystem::exists("Scripts/Materials/stone/broken.mtl"));
    EXPECT_TRUE(std::filesystem::is_directory("Scripts/Materials/Bricks"));

    // Sorted without regard to case. By plain character codes "Bricks" would come before "apple".
    EXPECT_EQ(ClassNames(page), (std::vector<std::string>{"apple", "Bricks", "stone"}));
    EXPECT_EQ(page.material_class_count, 3);
    EXPECT_EQ(MaterialNames(page.classes[0]), (std::vector<std::string>{"alpha", "Beta", "zeta"}));
    EXPECT_EQ(MaterialNames(page.classes[2]), (std::vector<std::string>{"Alpha", "wall"}));
    EXPECT_TRUE(page.IsTransparent("APPLE", "beta")) << "its texture has alpha bits";
    EXPECT_FALSE(page.IsTransparent("apple", "zeta"));
    EXPECT_FALSE(page.IsTransparent("apple", "alpha")) << "no texture";
    // Index 2 is zeta, the last after sorting, although its file was written first. Its
    // "stone\wall" is split at the backslash into class and name.
    EXPECT_EQ(page.classes[0].materials[2].texture_class, "stone");
    EXPECT_EQ(page.classes[0].materials[2].texture_name, "wall");

    const std::string cache = ReadBytes("Brackenhold/Cache/Materials.cache");
    ASSERT_GE(cache.size(), 8u);
    // The length 8 is needed because the expected bytes contain zeros. Without it the string would
    // end at the first one, after five bytes.
    EXPECT_EQ(cache.substr(0, 8), std::string("\xFF\xFF\xFF\xFF\x03\x00\x00\x00", 8));
}

// A cached record is used as long as the script file's time is unchanged; the contents are not
// compared.
TEST_F(TextureDlgTest, ScanTakesCachedRecordsUntilTheScriptChanges)
{
    WriteBytes("Scripts/Materials/a/m.mtl", Script("t\\x", "\tLIGHT_ILLUMINATION = yes;\r\n"));
    page.ParseTextures();
    ASSERT_TRUE(page.IsLightIllumination("a", "m"));

    // Same time, other contents: the cache answers. A new time: the script is read again.
    const auto time = std::filesystem::last_write_time("Scripts/Materials/a/m.mtl");
    WriteBytes("Scripts/Materials/a/m.mtl", Script("t\\y", "\tLIGHT_ILLUMINATION = no;\r\n"));
    // Writing the file gave it a new time, so the old one has to be put back for the cache to
    // answer.
    std::filesystem::last_write_time("Scripts/Materials/a/m.mtl", time);
    page.ParseTextures();
    EXPECT_TRUE(page.IsLightIllumination("a", "m"));
    EXPECT_EQ(page.classes[0].materials[0].texture_name, "x");

    // Whole seconds are added so that the new time differs even on a file system with coarse
    // times.
    std::filesystem::last_write_time("Scripts/Materials/a/m.mtl", time + std::chrono::seconds(5));
    page.ParseTextures();
    EXPECT_FALSE(page.IsLightIllumination("a", "m"));
    EXPECT_EQ(page.classes[0].materials[0].texture_name, "y");
}

// Lookups ignore case. A missing material is no error: its ambient intensity is 1.0, its colour is
// all zero and its flags are false. The real material has 0.5, so a default cannot be mistaken for
// its value. A null class name is accepted too.
TEST_F(TextureDlgTest, LookupsOfMissingMaterialsGiveTheDefaults)
{
    WriteBytes("Scripts/Materials/a/m.mtl", Script("t\\x", "\tAMBIENT_INTENSITY = 0.5;\r\n"));
    page.ParseTextures();
    EXPECT_TRUE(page.MaterialExist("A", "M"));
    EXPECT_FLOAT_EQ(page.GetAmbientIntensity("a", "m"), 0.5f);
    EXPECT_FALSE(page.MaterialExist("a", "other"));
    EXPECT_FLOAT_EQ(page.GetAmbientIntensity("a", "other"), 1.0f);
    const COLOR c = page.GetSelfIllumination("b", "m");
    EXPECT_EQ(c.dw_color, 0u);
    EXPECT_EQ(c.r + c.g + c.b + c.a, 0.0f);
    EXPECT_FALSE(page.IsDoubleSided(nullptr, "m"));
}

// GetNewMaterial returns the material's index in the scene, where 0 is taken from the start, so
// the first new one gets 1. No class is called BRUSHES, so the name alone is searched for and the
// first class that has it wins.
TEST_F(TextureDlgTest, GetNewMaterialEntersTheSceneAndTheUsedListInOneOrder)
{
    // Creates the folder in which the log read at the end is written.
    WriteBytes("Brackenhold/.keep", "");
    WriteBytes("Scripts/Materials/first/stone.mtl", Script("t\\one"));
    WriteBytes("Scripts/Materials/second/stone.mtl", Script("t\\two"));
    WriteBytes("Scripts/Materials/second/wood.mtl", Script("t\\wood"));
    page.ParseTextures();

    EXPECT_EQ(page.GetNewMaterial("BRUSHES", "Stone"), 1) << "the first class in library order";
    EXPECT_STREQ(scene.material_class[1], "first");
    EXPECT_STREQ(scene.texture_name[1], "one");
    EXPECT_EQ(page.GetNewMaterial("second", "wood"), 2);
    // Asking again returns the old index and adds no second entry, so the scene ends with 3
    // materials and the used list with 2.
    EXPECT_EQ(page.GetNewMaterial("first", "stone"), 1) << "already in the scene";
    EXPECT_EQ(page.GetNewMaterial("second", "nothing"), -1);
    EXPECT_EQ(scene.GetMaterialCount(), 3);
    ASSERT_EQ(page.UsedMaterialsCount(), 2);
    // The two lists run side by side, one entry per used material. Entry 1 is class 1, "second",
    // with material 1, "wood", which sorts after "stone".
    EXPECT_EQ(page.used_materials_class, (std::vector<int>{0, 1}));
    EXPECT_EQ(page.used_materials_name, (std::vector<int>{0, 1}));
    const std::string log = ReadBytes("Brackenhold/texture.log");
    EXPECT_NE(log.find("Missing material: second\\nothing\n"), std::string::npos) << log;
}

// The used list may hold only materials the scene has, each of them once, and FlushMaterial takes
// a position in that list and not a material index.
TEST_F(TextureDlgTest, UsedListTakesOnlyWhatTheSceneHoldsAndFlushesInOrder)
{
    for (const char* name : {"a", "b", "c", "d"})
        WriteBytes(std::string("Scripts/Materials/k/") + name + ".mtl", Script("t\\x"));
    page.ParseTextures();

    // The scene took nothing (no surface selected, a question answered No): the list stays as it is.
    page.AddUsedMaterial(0, 3);
    EXPECT_EQ(page.UsedMaterialsCount(), 0);

    for (const char* name : {"a", "b", "c"}) page.GetNewMaterial("k", name);
    page.AddUsedMaterial(0, 1);  // already used
    ASSERT_EQ(page.UsedMaterialsCount(), 3);
    // Shows the used materials before one is flushed, so the visible list has to follow the
    // change.
    page.OnShowUsed();
    page.FlushMaterial(0);
    // With "a" gone from position 0, the materials 1 and 2 move up. The image numbers of the list
    // lines are counted again from 0 as well.
    EXPECT_EQ(page.used_materials_name, (std::vector<int>{1, 2}));
    EXPECT_EQ(page.classes[0].materials[0].used_material, 0);
    ASSERT_EQ(page.list_items.size(), 2u);
    EXPECT_EQ(page.list_items[0].label, "b - 0x0");
    EXPECT_EQ(page.list_items[1].image, 1);
    // Positions outside the list, 5 and -1, are ignored.
    page.FlushMaterial(5);
    page.FlushMaterial(-1);
    EXPECT_EQ(page.UsedMaterialsCount(), 2);

    // Clears the list, the marks on the materials and the switch that shows used materials only.
    page.Reset();
    EXPECT_EQ(page.UsedMaterialsCount(), 0);
    EXPECT_EQ(page.classes[0].materials[1].used_material, 0);
    EXPECT_EQ(page.used_materials_only, 0);
}

// A class goes under the first group in file order whose name begins its own: "bricks_old" fits
// both "brick" and "bricks" and lands under "brick". The groups come first in the tree, then the
// classes. CreateMiscGroup needs a word such as "yes"; "1" does not count, and unmatched classes
// then stay at the root.
TEST_F(TextureDlgTest, ClassTreeFollowsTheGroupFile)
{
    for (const char* c : {"brick", "bricks_old", "metal", "stone"})
        WriteBytes(std::string("Scripts/Materials/") + c + "/m.mtl", Script("t\\x"));
    struct Case {
        const char* name;
        const char* groups;
        std::vector<std::pair<std::string, std::string>> want;  // item text and its parent's text ("" root)
        std::vector<std::string> expanded;
    };
    // clang-format off
    const Case cases[] = {
        {"no file", nullptr, {{"brick", ""}, {"bricks_old", ""}, {"metal", ""}, {"stone", ""}}, {}},
        {"first matching group in file order",
         "#Groups\n{\nAddGroups = brick, bricks\nExpandedGroups = BRICK, nothing\nCreateMiscGroup = yes\n}\n",
         {{"brick", ""}, {"bricks", ""}, {"miscellaneous", ""}, {"brick", "brick"}, {"bricks_old", "brick"},
          {"metal", "miscellaneous"}, {"stone", "miscellaneous"}}, {"brick"}},
        {"misc group only with a true word",
         "#Groups\n{\nAddGroups = st\nCreateMiscGroup = 1\n}\n",
         {{"st", ""}, {"brick", ""}, {"bricks_old", ""}, {"metal", ""}, {"stone", "st"}}, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file of the previous row, so that a row without groups really runs without
        // one.
        std::filesystem::remove("Brackenhold/dir_groups.def");
        if (c.groups) WriteBytes("Brackenhold/dir_groups.def", c.groups);
        page.ParseTextures();
        page.UpdateTreeView();
        std::vector<std::pair<std::string, std::string>> got;
        std::vector<std::string> expanded;
        for (const ClassTreeItem& item : page.class_tree) {
            // The parent is an index into the same tree, and a negative one means the root, so it
            // must be tested before it is used.
            got.emplace_back(item.text, item.parent < 0 ? "" : page.class_tree[size_t(item.parent)].text);
            if (item.is_expanded) expanded.push_back(item.text);
        }
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(expanded, c.expanded);
    }
}

// The status text has two halves, the material of the selected surface and the one chosen in the
// dialog, with "-" where there is none.
TEST_F(TextureDlgTest, SelectionAndStatusText)
{
    WriteBytes("Scripts/Materials/a/m1.mtl", Script("t\\x"));
    WriteBytes("Scripts/Materials/b/m2.mtl", Script("t\\x"));
    // No class begins with "z", so this group stays empty, but it still takes tree item 0, ahead
    // of the classes.
    WriteBytes("Brackenhold/dir_groups.def", "#Groups\n{\nAddGroups = z\n}\n");
    page.OnInitDialog();
    EXPECT_EQ(page.status_text, "-    [dlg: -]");
    EXPECT_EQ(page.tree_selection, 0) << "the first group";

    page.OnSelectTreeItem(0);  // a group: nothing changes
    EXPECT_EQ(page.active_material_class, 0);
    // Tree items and classes are numbered apart, so a class is reached through the handle stored
    // in it.
    page.OnSelectTreeItem(page.classes[1].class_tree_handle);
    EXPECT_EQ(page.active_material_class, 1);
    ASSERT_EQ(page.list_items.size(), 1u);
    EXPECT_EQ(page.list_items[0].label, "m2 - 0x0");
    page.OnSelectListItem(0);
    EXPECT_EQ(page.status_text, "-    [dlg: m2]");
    page.SetSelSurfaceMaterial("m1");
    EXPECT_EQ(page.status_text, "m1    [dlg: m2]");

    page.SetMaterial("A", "M1");
    EXPECT_EQ(page.active_material_class, 0);
    EXPECT_EQ(page.tree_selection, page.classes[0].class_tree_handle);
    // The class exists but the material does not: the list is emptied and no material counts as
    // chosen.
    page.SetMaterial("a", "none");
    EXPECT_EQ(page.material_initialized, 0);
    EXPECT_TRUE(page.list_items.empty());
    // Brings the status text up to date after the failed choice. The surface half, "m1", stays.
    page.UpdateSelTexturesState();
    EXPECT_EQ(page.status_text, "m1    [dlg: -]");
}

}  // namespace
