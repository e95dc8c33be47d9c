// The texture page on a copy of the demo game folder, its archives mounted as start-up mounts them: the
// demo's material scripts, texture tree groups and textures as the material scan reads them.
#include "windows/TextureDlg.h"

#include "MaterialTestSetup.h"
#include "foundation/FileFindObject.h"
#include "foundation/FileObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using material_test::MaterialTest;

// Counts .mtl files below the current folder by walking the real file system, so scripts that
// exist only inside a mounted archive are not included.
size_t ScriptsOnDisk()
{
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator("Scripts/Materials"))
        count += entry.path().extension() == ".mtl";
    return count;
}

class DemoMaterialsTest : public MaterialTest {
protected:
    // The demo is copied into the current folder because the tests and the code they run use
    // relative paths such as "Scripts/Materials". The base set-up comes first, so the copy lands
    // in the folder it leaves current.
    void SetUp() override
    {
        MaterialTest::SetUp();
        fs::copy(fs::path(BH_SOURCE_DIR) / "demo", fs::current_path(), fs::copy_options::recursive);
        for (const char* folder : {"Data", "Addons"}) {
            FileFindObject archives(folder, "*.fs", FFO_FileFind, false);
            std::vector<std::string> names;
            while (archives.FindNext()) names.push_back(std::string(folder) + "\\" + archives.GetName());
            // Archives are mounted after the search has finished and their names are held in a
            // list, so no library is added while a folder is still being searched.
            for (const std::string& name : names) FileObject::AddFileLibrary(name.c_str(), 0);
        }
    }
    // Returns a pointer into page.classes, or null when the material is unknown. It holds only
    // until the classes are scanned again.
    const LibraryMaterial* Find(const char* mc, const char* mn)
    {
        int c = -1, m = -1;
        return page.FindMaterial(mc, mn, c, m) ? &page.classes[size_t(c)].materials[size_t(m)] : nullptr;
    }
};

TEST_F(DemoMaterialsTest, LibraryTreeAndPropertiesOfTheDemo)
{
    // Taken before the page starts: an equal count afterwards shows that the scan did not have to
    // write a script for a texture lacking one.
    const size_t scripts = ScriptsOnDisk();
    page.OnInitDialog();
    EXPECT_EQ(ScriptsOnDisk(), scripts) << "every demo texture has its script";

    std::vector<std::string> classes;
    for (const MaterialClass& c : page.classes) classes.push_back(c.material_class);
    EXPECT_EQ(classes, (std::vector<std::string>{"common", "decals", "glass", "metal", "metal_grate", "nature",
                                                 "soldier", "wall_bricks", "wall_concrete", "wood"}));

    // Gives the name of the group above a class, "" for a class at the root and "?" for one not in
    // the tree. Items with a negative material_class are skipped, since a group can share its name
    // with a class, as "nature" does.
    auto parent_of = [&](const char* text) {
        for (const ClassTreeItem& item : page.class_tree)
            if (item.material_class >= 0 && item.text == text)
                return item.parent < 0 ? std::string() : page.class_tree[size_t(item.parent)].text;
        return std::string("?");
    };
    EXPECT_EQ(parent_of("wall_bricks"), "wall");
    EXPECT_EQ(parent_of("metal_grate"), "metal");
    EXPECT_EQ(parent_of("nature"), "nature");
    EXPECT_EQ(parent_of("wood"), "miscellaneous");
    EXPECT_TRUE(page.class_tree[size_t(page.dir_groups_htreeid[0])].is_expanded);

    // The material and its texture have different names here, so the texture fields must come from
    // the script and not from the material's name.
    const LibraryMaterial* flicker = Find("metal", "flicker_panel");
    ASSERT_NE(flicker, nullptr);
    EXPECT_EQ(flicker->texture_class + "\\" + flicker->texture_name, "metal\\light_panel");
    EXPECT_EQ(flicker->light_illumination, 1);
    const LibraryMaterial* meadow = Find("nature", "meadow");
    ASSERT_NE(meadow, nullptr);
    EXPECT_EQ(meadow->texture_class + "\\" + meadow->texture_name, "nature\\grass");
    EXPECT_TRUE(page.IsTransparent("glass", "window")) << "its texture has 8 alpha bits";
    EXPECT_FALSE(page.IsTransparent("wood", "crate"));

    // Class 0 is shown with its thumbnails; every material of it names a texture that loads.
    ASSERT_TRUE(page.classes[0].texture_imagelist);
    for (const LibraryMaterial& m : page.classes[0].materials) {
        SCOPED_TRACE(m.material_name);
        EXPECT_GT(m.texture_size.cx, 0);
    }
    EXPECT_EQ(page.list_items.size(), page.classes[0].materials.size());

    // A second start finds the cache current for every script on disk.
    TextureDlg again;
    again.ParseTextures();
    EXPECT_EQ(again.classes.size(), page.classes.size());
    EXPECT_TRUE(fs::exists("Brackenhold/Cache/Materials.cache"));
}

TEST_F(DemoMaterialsTest, ScriptOnlyInTheArchiveIsCopiedToDiskBeforeItOpens)
{
    page.ParseTextures();
    // The material is known from the mounted archive although no script lies on disk, which is the
    // state the copy has to start from.
    ASSERT_TRUE(page.MaterialExist("metal", "rust"));
    ASSERT_FALSE(fs::exists("Scripts/Materials/metal/rust.mtl"));
    const char* saved = std::getenv("VISUAL");
    // The value is copied at once, because the pointer from getenv may no longer be valid after
    // setenv.
    const std::string keep = saved ? saved : "";
    ::setenv("VISUAL", "true", 1);  // an editor that ends at once
    // The names are given in another letter case than the scan found them, yet the copy below must
    // appear as metal/rust.mtl.
    page.SetMaterial("METAL", "Rust");
    page.ShowCurMaterialScript();
    if (saved)
        ::setenv("VISUAL", keep.c_str(), 1);
    else
        ::unsetenv("VISUAL");
    const std::string copy = bh_test::ReadBytes("Scripts/Materials/metal/rust.mtl");
    EXPECT_NE(copy.find("DIFFUSE_MAP"), std::string::npos);
}

}  // namespace
