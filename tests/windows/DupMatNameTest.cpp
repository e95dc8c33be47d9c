/*
 * Exercises the dialog model that duplicates a material script and the textures it names, on small
 * files written to disk for each test. A dialog first reads the source script into its org slots,
 * then offers class folders and preselects the new slots; a test changes the new slots and calls
 * OnOK, which writes the new script and copies textures. The results are checked byte by byte in
 * the files, and refusals through the message boxes the scripted host records. The last test runs
 * the same dialog from the texture page's clone button.
 */
#include "windows/DupMatName.h"

#include "MaterialTestSetup.h"
#include "platform/DialogHost.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using bh_test::ReadBytes;
using bh_test::WriteBytes;
using material_test::MaterialTest;

// Deliberately uneven: trailing spaces, a map line without spaces around "=", a lower-case key, a
// blank line and no line end after the closing brace. The copy test shows what becomes of each.
const char* const SOURCE =
    "#Basic Material Properties\r\n"
    "{\r\n"
    "\tAMBIENT_INTENSITY = 1.0;   \r\n"
    "\tDIFFUSE_MAP=stone\\wall;\r\n"
    "\r\n"
    "  bump_map = common\\default_bump;\r\n"
    "}";

class DupMatNameTest : public MaterialTest {
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        WriteBytes("Scripts/Materials/walls/wall.mtl", SOURCE);
        // The .keep files only make the folders exist, so that "copies" and "mine" are offered as
        // classes while holding no material or texture.
        WriteBytes("Scripts/Materials/copies/.keep", "");
        WriteBytes("Textures/stone/wall.tga", "diffuse");
        WriteBytes("Textures/common/default_bump.tga", "bump");
        WriteBytes("Textures/mine/.keep", "");
    }

    // ParseMaterial has to come before OnInitDialog, which picks the starting classes from the
    // slots read out of the script. Slot 0 is the material itself, slot 1 the diffuse map and slot
    // 2 the bump map.
    DupMatName Dialog(const char* dir = "walls", const char* name = "wall")
    {
        DupMatName d;
        d.ParseMaterial(dir, name);
        d.OnInitDialog();
        return d;
    }

    ScriptedDialogHost host;
};

TEST_F(DupMatNameTest, SourceSlotsComeFromTheScriptAndSelectTheirClasses)
{
    DupMatName d = Dialog();
    EXPECT_EQ(d.org_dirs[1], "stone");
    EXPECT_EQ(d.org_names[1], "wall");
    EXPECT_EQ(d.org_names[2], "") << "the reader's key names compare exactly: bump_map is not BUMP_MAP";
    EXPECT_EQ(d.mat_dirs, (std::vector<std::string>{"copies", "walls"}));
    EXPECT_EQ(d.tex_dirs, (std::vector<std::string>{"common", "mine", "stone"}));
    EXPECT_EQ(d.new_dirs[0], "walls");
    EXPECT_EQ(d.new_dirs[1], "stone");
    EXPECT_EQ(d.new_dirs[3], "common") << "an empty class selects the first entry";
    EXPECT_TRUE(d.maps_enabled);
}

TEST_F(DupMatNameTest, CopyRewritesMapLinesAndCopiesTheirTextures)
{
    DupMatName d = Dialog();
    d.new_dirs[0] = "copies";
    d.new_names[0] = "wall2";
    d.new_dirs[1] = "mine";
    d.new_names[1] = "wall2";  // without spaces around "=" in the source: still a map line
    d.new_dirs[2] = "common";
    d.new_names[2] = "default_bump";  // same as its source: line rewritten, nothing copied
    // The reader skipped the lower-case bump_map line, so its source slot is filled by hand. With
    // source and target equal, the texture must not be copied onto itself.
    d.org_dirs[2] = "common";
    d.org_names[2] = "default_bump";
    ASSERT_TRUE(d.OnOK());
    // Map lines are rebuilt as tab, key, " = ", class\name, so "  bump_map" comes out as
    // "\tBUMP_MAP". The other lines lose trailing spaces but keep their indent, the blank line
    // stays, and the last line gains a line end.
    EXPECT_EQ(ReadBytes("Scripts/Materials/copies/wall2.mtl"),
              "#Basic Material Properties\r\n{\r\n\tAMBIENT_INTENSITY = 1.0;\r\n\tDIFFUSE_MAP = mine\\wall2;\r\n\r\n"
              "\tBUMP_MAP = common\\default_bump;\r\n}\r\n");
    EXPECT_EQ(ReadBytes("Textures/mine/wall2.tga"), "diffuse");
    EXPECT_EQ(bh_test::FolderNames("Textures/common"), (std::vector<std::string>{"default_bump.tga"}));
    EXPECT_TRUE(host.asked.empty());
}

TEST_F(DupMatNameTest, ExistingTargetTextureIsKeptAndNamed)
{
    WriteBytes("Textures/mine/taken.tga", "mine");
    DupMatName d = Dialog();
    d.new_dirs[0] = "copies";
    d.new_names[0] = "w";
    d.new_dirs[1] = "mine";
    d.new_names[1] = "taken";
    // An existing target texture does not stop the copy: the script is still written and names it,
    // and the file keeps its own content.
    ASSERT_TRUE(d.OnOK());
    EXPECT_EQ(ReadBytes("Textures/mine/taken.tga"), "mine");
    // The lower-case key is a map line to the copy, with the empty names the reader found for it.
    EXPECT_NE(ReadBytes("Scripts/Materials/copies/w.mtl").find("\tBUMP_MAP = common\\;\r\n"), std::string::npos);
    EXPECT_NE(ReadBytes("Scripts/Materials/copies/w.mtl").find("\tDIFFUSE_MAP = mine\\taken;\r\n"), std::string::npos);
}

TEST_F(DupMatNameTest, ProceduralShaderIsCopiedLineForLine)
{
    // Written with bare \n so that the copy's \r\n line ends show. The BUMP_MAP line gets no
    // leading tab, which proves that it was copied and not rebuilt.
    WriteBytes("Scripts/Materials/walls/water.mtl",
               "#Basic Material Properties\n{\n DIFFUSE_MAP = PROCEDURAL_SHADER;\nBUMP_MAP = a\\b;\n}\n");
    DupMatName d = Dialog("walls", "water");
    EXPECT_FALSE(d.maps_enabled);
    d.new_names[0] = "water2";
    ASSERT_TRUE(d.OnOK());
    EXPECT_EQ(ReadBytes("Scripts/Materials/walls/water2.mtl"),
              "#Basic Material Properties\r\n{\r\n DIFFUSE_MAP = PROCEDURAL_SHADER;\r\nBUMP_MAP = a\\b;\r\n}\r\n");
}

TEST_F(DupMatNameTest, RefusalsShowTheirMessages)
{
    struct Case {
        const char* name;
        const char* new_dir;
        const char* new_name;
        const char* source_name;
        // What OnOK returns: true closes the dialog. Of these refusals only the one for an
        // unchanged class and name closes it; the others leave it open for another try.
        bool closes;
        const char* caption;
        const char* text;
    };
    const Case cases[] = {
        {"same class and name", "walls", "wall", "wall", true, "Error!",
         "Error !!! Material with a specified name already exists !!!!\n"},
        {"source missing", "copies", "x", "nothing", false, "Error", "Error opening source material !"},
        {"typed name leaves the folder", "copies", "a\\..\\..\\x", "wall", false, "Error",
         "Error creating new material !"},
        {"class folder missing", "none", "x", "wall", false, "Error", "Error creating new material !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host collects messages across the loop, so the list is emptied to let each case
        // expect exactly one.
        host.asked.clear();
        DupMatName d = Dialog("walls", c.source_name);
        d.new_dirs[0] = c.new_dir;
        d.new_names[0] = c.new_name;
        EXPECT_EQ(d.OnOK(), c.closes);
        ASSERT_EQ(host.asked.size(), 1u);
        EXPECT_EQ(host.asked[0].caption, c.caption);
        EXPECT_EQ(host.asked[0].text, c.text);
        EXPECT_EQ(ReadBytes("Scripts/Materials/walls/wall.mtl"), SOURCE);
        EXPECT_EQ(bh_test::FolderNames("Scripts/Materials/copies"), (std::vector<std::string>{".keep"}));
    }
    EXPECT_FALSE(std::filesystem::exists("x.mtl"));
}

TEST_F(DupMatNameTest, CloneButtonRescansTheClassAfterOK)
{
    page.ParseTextures();
    page.SetMaterial("walls", "wall");
    // Only the name is changed; the class and map slots stay as the dialog preselected them, so
    // the clone lands beside its source in "walls".
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<DupMatName&>(m).new_names[0] = "wall3"; });
    page.OnClonematerial();
    int c = -1, m = -1;
    ASSERT_TRUE(page.FindMaterial("walls", "wall3", c, m));
    // The new material is found through the page's own list without another ParseTextures, so the
    // clone button must have rescanned the class by itself.
    EXPECT_EQ(page.classes[size_t(c)].materials.size(), 2u);
    EXPECT_EQ(page.classes[size_t(c)].materials[size_t(m)].texture_class, "stone");

    host.QueueDialogAnswer(IDCANCEL);
    page.OnClonematerial();
    EXPECT_EQ(page.classes[size_t(c)].materials.size(), 2u);
    EXPECT_EQ(host.asked.size(), 2u);
}

}  // namespace
