// The VRML export against a text written out here byte for byte (and, where Coin is installed, read back by
// its VRML reader), the decal merge from another project, the level summary and the entity parameter log.

#include "entities/Decal.h"
#include "entities/DecalTemplate.h"
#include "platform/FileDialog.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/ProjectFile.h"
#include "shell/support/MovieFixture.h"
#include "support/ChunkList.h"
#include "support/EntityParameters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace shelltest {
namespace {

// Read in binary, so that "\r\n" reaches the comparison unchanged on every platform. A file that
// cannot be opened gives an empty string, not an error.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One surface block as the export's table lays it out, around a point list and an index list.
std::string Block(const std::string& name, const std::string& points, const std::string& indices)
{
    // The name is passed with its "DEF " prefix and used three times, giving for example "DEF
    // Brush1Surface0 Transform", "DEF Brush1Surface0-FACES IndexedFaceSet" and "DEF
    // Brush1Surface0-COORD Coordinate". Both lists go in as they are, so the caller supplies their
    // line breaks.
    return name +
           " Transform {\r\n  translation 0 0 0\r\n  children [\r\n    Shape {\r\n      appearance Appearance {\r\n"
           "        material Material {\r\n          diffuseColor 0.8 0.8 0.8\r\n        }\r\n      }\r\n"
           "      geometry " +
           name + "-FACES IndexedFaceSet {\r\n        ccw TRUE\r\n        solid TRUE\r\n        coord " + name +
           "-COORD Coordinate { point [" + points + "]\r\n        }\r\n        coordIndex [" + indices +
           "]\r\n        }\r\n    }\r\n  ]\r\n}\r\n\r\n";
}

// VRML 2.0 requires the "#VRML V2.0 utf8" line at the very start of a file. This header is also
// the complete output for an empty scene.
const char HEADER[] = "#VRML V2.0 utf8\r\n\r\n#Produced by Brackenhold 2000 VRML Exporter\r\n\r\n";

class ExportTest : public MovieTest {
protected:
    // Gives surface s of `b` the vertices and triangles given (the rest of its arrays stay as built).
    static void SetSurface(std::vector<_D3DVECTOR>& vertices, int32_t& vertex_count, std::vector<TRIANGLE>& triangles,
                           int32_t& tri_count, std::vector<_D3DVECTOR> v, std::vector<TRIANGLE> t)
    {
        vertices = std::move(v), triangles = std::move(t);
        // The counts are fields separate from the arrays and have to follow them. They are taken
        // from the destination, since v and t have been moved from by now.
        vertex_count = int32_t(vertices.size()), tri_count = int32_t(triangles.size());
    }
    // The small scene: a textured portal (never exported), a box with two textured faces (one of five
    // points and three triangles, one without any), and a patch with one textured curved surface.
    void BuildScene()
    {
        // The portal comes first and so takes number 0, which is why the box appears as Brush1 in
        // the expected names. It is textured on purpose: only its type can be what keeps it out of
        // the export.
        Brush* portal = AddBoxBrush(BRUSH_PORTAL, 0.0f);
        for (auto& t : portal->surface_texture) t.index = 1;
        Brush* box = AddBoxBrush(BRUSH_BOX, 100.0f);
        // A failed ASSERT here leaves only BuildScene, not the test that called it.
        ASSERT_EQ(box->surface_count, 6);
        // Texture index 0 means that a surface is not exported. All are cleared first, then
        // surfaces 0 and 3 get an index, so exactly two blocks come from the box.
        for (auto& t : box->surface_texture) t.index = 0;
        box->surface_texture[0].index = 1;
        box->surface_texture[3].index = 2;
        SetSurface(box->surface_vertices[0], box->surface_vertex_count[0], box->surface_tri_indices[0],
                   box->surface_tri_count[0], {{1, 2, 3}, {-4.5f, 0, 0.25f}, {10, 20, 30}, {0, 0, -1}, {7.5f, 8, 9}},
                   {{{0, 1, 2}}, {{0, 2, 3}}, {{0, 3, 4}}});
        // A textured surface without geometry is still written, as a block with two empty lists.
        SetSurface(box->surface_vertices[3], box->surface_vertex_count[3], box->surface_tri_indices[3],
                   box->surface_tri_count[3], {}, {});
        Brush* patch = AddBoxBrush(BRUSH_PATCH, 300.0f);
        ASSERT_GE(patch->curved_surface_count, 1);
        // The patch has flat surfaces as well; clearing them leaves its first curved surface as
        // the only one to be exported.
        for (auto& t : patch->surface_texture) t.index = 0;
        for (auto& t : patch->curved_surface_texture) t.index = 0;
        patch->curved_surface_texture[0].index = 3;
        SetSurface(patch->curved_surface_vertices[0], patch->curved_surface_vertex_count[0],
                   patch->curved_surface_tri_indices[0], patch->curved_surface_tri_count[0],
                   {{0.5f, -0.25f, 2}, {1, 1, 1}, {2, 0, 0}}, {{{0, 1, 2}}});
    }
    ScriptedDialogHost host;
};

TEST_F(ExportTest, SceneIsWrittenAsTheHandWrittenFileByteForByte)
{
    EXPECT_EQ(CBrackenhold2Doc::BuildVRML(*world), HEADER) << "a scene without brushes: the header alone";
    BuildScene();
    // Starts each line of a list. The fifth point of the first surface goes onto a new line after
    // four, while its three triangles fit on one.
    const std::string nl = "\r\n         ";
    // The export negates z and reverses each triangle: point (1, 2, 3) becomes "1.00 2.00 -3.00"
    // and triangle 0, 1, 2 becomes "2, 1, 0, -1". Mirroring one axis flips the winding, so the
    // reversal keeps the faces turned outwards under "ccw TRUE". A z of 0 comes out as "-0.00".
    const std::string expected =
        std::string(HEADER) +
        Block("DEF Brush1Surface0",
              nl + " 1.00 2.00 -3.00, -4.50 0.00 -0.25, 10.00 20.00 -30.00, 0.00 0.00 1.00," + nl + " 7.50 8.00 -9.00",
              nl + " 2, 1, 0, -1, 3, 2, 0, -1, 4, 3, 0, -1") +
        Block("DEF Brush1Surface3", "", "") +
        Block("DEF Brush2CurvedSurface0", nl + " 0.50 -0.25 -2.00, 1.00 1.00 -1.00, 2.00 0.00 -0.00",
              nl + " 2, 1, 0, -1");
    EXPECT_EQ(CBrackenhold2Doc::BuildVRML(*world), expected);

    // Through the command: the save dialog, then the file; a second export replaces it whole.
    std::filesystem::create_directories("Brackenhold/Projects");
    // Much longer than the export, so a write that did not truncate the old file would leave a
    // tail of x's and fail the comparison.
    std::ofstream("Brackenhold/Projects/level.wrl") << std::string(100000, 'x');
    // The answer must be queued before the command runs, since the dialog is answered inside
    // OnCommand. The path uses backslashes, yet the file is found below with forward slashes.
    host.QueueDialogAnswer(
        IDOK, [](DialogModel& m) { static_cast<FileDialogModel&>(m).path = "Brackenhold\\Projects\\level.wrl"; });
    ASSERT_TRUE(frame->OnCommand(32938));
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].caption, "FileSaveDialog");
    EXPECT_EQ(FileText("Brackenhold/Projects/level.wrl"), expected);

    // Read back by Coin's VRML reader when the test tool was built with it.
#ifdef BH_VRML_READER
    const std::string tool = BH_VRML_READER;
    {
        const std::string out = "coin.txt";
        // Leak detection is turned off for the tool, because a leak report would make its exit
        // status nonzero and fail this check.
        ASSERT_EQ(
            std::system(("ASAN_OPTIONS=detect_leaks=0 " + tool + " Brackenhold/Projects/level.wrl > " + out).c_str()),
            0);
        // The "faces" are face sets, one for each of the three blocks. Points are 5 + 0 + 3 = 8;
        // four triangles with three indices and a -1 each make 16 indices.
        EXPECT_EQ(FileText(out), "faces 3\npoints 8\nindices 16\n");
    }
#endif
}

TEST_F(ExportTest, FailedWriteSaysSoAndKeepsThePreviousFile)
{
    BuildScene();
    std::ofstream("kept.wrl") << "previous";
    // Two ways to make the write fail: a directory that occupies the target name, and a target
    // inside a folder that does not exist. Each must return false and show one message.
    std::filesystem::create_directory("folder.wrl");
    EXPECT_FALSE(CBrackenhold2Doc::ExportVRML("folder.wrl"));
    EXPECT_FALSE(CBrackenhold2Doc::ExportVRML("no_such_folder\\level.wrl"));
    ASSERT_EQ(host.asked.size(), 2u);
    EXPECT_EQ(host.asked[0].text, "Error writing to a file.");
    EXPECT_EQ(host.asked[0].caption, "Error");
    EXPECT_EQ(FileText("kept.wrl"), "previous");
    EXPECT_TRUE(std::filesystem::is_directory("folder.wrl"));
    // Cancel in the dialog writes nothing.
    host.QueueDialogAnswer(IDCANCEL);
    ASSERT_TRUE(frame->OnCommand(32938));
    // The third entry is the save dialog itself; cancelling it brings up no error message.
    EXPECT_EQ(host.asked.size(), 3u);
}

class DecalMergeTest : public MovieTest {
protected:
    ScriptedDialogHost host;
};

TEST_F(DecalMergeTest, DecalsOfAnotherProjectReplaceTheScenesOwn)
{
    // A project with two decals, written by the project writer.
    AddBoxBrush(BRUSH_BOX, 0.0f, 64.0f);
    for (float x : {16.0f, 40.0f}) {
        _D3DVECTOR p(x, 32, 64), n(0, 0, 1);
        auto* t = new DecalTemplate(0xFFFFFFFF, COLOR{0x00FF0000, 1, 0, 0, 0}, p, n, 8, 8, 0);
        // The ID counter is raised before use, so it always holds the last ID given out.
        t->SetID(++world->last_decal_id);
        world->AddNewDecal(t);
    }
    ASSERT_EQ(world->GetDecalTemplateCount(), 2);
    ASSERT_TRUE(CBrackenhold2Doc::SaveProject(".", "decals.bhp", false));
    // Drops whatever saving may have asked, so that the entry checked below comes from the merge.
    host.asked.clear();

    // The scene loses one and gains another; merging brings back the file's two.
    world->ClearAllDecals();
    _D3DVECTOR p(30, 10, 64), n(0, 0, 1);
    // A decal at x = 30 that is not in the file. If the merge appended instead of replacing, the
    // count would be 3 and this x would turn up among the positions.
    auto* own = new DecalTemplate(0xFFFFFFFF, COLOR{0, 0, 1, 0, 0}, p, n, 4, 4, 0);
    own->SetID(++world->last_decal_id);
    world->AddNewDecal(own);
    // Cleared so that the merge has to set it: replaced decals count as an unsaved change.
    c->project_file_need_save = 0;
    EXPECT_EQ(CBrackenhold2Doc::MergeDecals("decals.bhp"), 2);
    ASSERT_EQ(world->GetDecalTemplateCount(), 2);
    EXPECT_EQ(world->GetDecalTemplate(0)->GetPosition().x, 16.0f);
    EXPECT_EQ(world->GetDecalTemplate(1)->GetPosition().x, 40.0f);
    EXPECT_TRUE(c->project_file_need_save);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, "2 decals were successfully added.");
    EXPECT_EQ(host.asked[0].caption, "");

    // A file that is no chunk file changes nothing and says nothing.
    std::ofstream("plain.bhp") << "not a project";
    // -1 means that nothing was merged, as opposed to 0 for a valid project without decals, which
    // does replace the scene's list.
    EXPECT_EQ(CBrackenhold2Doc::MergeDecals("plain.bhp"), -1);
    EXPECT_EQ(world->GetDecalTemplateCount(), 2);
    EXPECT_EQ(host.asked.size(), 1u);

    // A project without decals takes them all away and reports 0.
    world->ClearAllDecals();
    ASSERT_TRUE(CBrackenhold2Doc::SaveProject(".", "none.bhp", false));
    // Puts two decals back into the scene, so that merging the empty project has something to
    // remove.
    EXPECT_EQ(CBrackenhold2Doc::MergeDecals("decals.bhp"), 2);
    host.asked.clear();
    EXPECT_EQ(CBrackenhold2Doc::MergeDecals("none.bhp"), 0);
    EXPECT_EQ(world->GetDecalTemplateCount(), 0);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, "0 decals were successfully added.");
}

TEST_F(DecalMergeTest, DamagedDecalListChangesNothing)
{
    AddBoxBrush(BRUSH_BOX, 0.0f, 64.0f);
    _D3DVECTOR p(16, 32, 64), n(0, 0, 1);
    auto* t = new DecalTemplate(0xFFFFFFFF, COLOR{0, 0, 0, 1, 0}, p, n, 8, 8, 0);
    t->SetID(++world->last_decal_id);
    world->AddNewDecal(t);
    ASSERT_TRUE(CBrackenhold2Doc::SaveProject(".", "one.bhp", false));
    std::vector<bh_test::Chunk> chunks = bh_test::ReadChunks("one.bhp");
    bh_test::Chunk* decals = bh_test::Find(chunks, "Decals");
    ASSERT_NE(decals, nullptr);
    const struct {
        const char* name;
        // In the "Decals" chunk, arrays[0] holds the count and arrays[1] the records. The file was
        // saved with one decal, so a count of 2 promises more than the records hold.
        std::function<void(bh_test::Chunk&)> damage;
    } cases[] = {
        {"count beyond the records", [](bh_test::Chunk& d) { d.arrays[0] = bh_test::U32(2); }},
        {"a record cut short", [](bh_test::Chunk& d) { d.arrays[1].resize(100); }},
        {"no count", [](bh_test::Chunk& d) { d.arrays.clear(); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<bh_test::Chunk> damaged = chunks;
        // Looked up again in the copy, because the pointer found above refers to the intact
        // chunks, which every row starts from.
        k.damage(*bh_test::Find(damaged, "Decals"));
        bh_test::WriteChunks("bad.bhp", damaged);
        host.asked.clear();
        EXPECT_EQ(CBrackenhold2Doc::MergeDecals("bad.bhp"), -1);
        EXPECT_EQ(world->GetDecalTemplateCount(), 1);
        // Compares the pointer, not the contents: the scene must keep the very same object, so the
        // old list may not be cleared before the file has been read successfully.
        EXPECT_EQ(world->GetDecalTemplate(0), t);
        ASSERT_EQ(host.asked.size(), 1u);
        EXPECT_EQ(host.asked[0].caption, "Error");
    }
}

class ReportsTest : public MovieTest {
protected:
    Entity* Add(const char* type, std::initializer_list<std::pair<const char*, const char*>> texts = {})
    {
        auto* e = new Entity;
        e->SetStrType(type);
        for (const auto& [name, value] : texts) {
            EntityParameter p = bh_test::MakeParameter(name, EPT_STRING, value);
            e->AddParameter(p, nullptr);
        }
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(world->NewEntityCreated(e, 0));
        return e;
    }
};

TEST_F(ReportsTest, SummaryCountsBrushPropertiesAndEntitiesByTypeItemAndActor)
{
    // Five different bits are set over the first two brushes, which gives five lines of "1x". The
    // third brush adds to the total only.
    AddBoxBrush(BRUSH_BOX, 0.0f)->properties = 0x41;
    AddBoxBrush(BRUSH_BOX, 20.0f)->properties = 0x80 | 0x04 | 0x02;
    AddBoxBrush(BRUSH_BOX, 40.0f);
    Add("POINT_LIGHT");
    Add("ACTOR", {{"model_script", "soldier"}});
    // Types and script names are grouped without regard to case: "actor" joins ACTOR and "Soldier"
    // joins soldier, which makes "2x soldier".
    Add("actor", {{"model_script", "Soldier"}});
    Add("ACTOR", {{"model_script", "heavy"}});
    Add("ITEM", {{"class", "weapon"}, {"type", "rifle"}});
    Add("ITEM", {{"class", "weapon"}, {"type", "rifle"}});
    Add("item", {{"class", "ammo"}});  // no "type": an empty value
    Add("ACTOR");                      // no "model_script"
    std::string text;
    c->GetLevelSummary(text);
    // Groups are sorted, not listed in order of creation: the light was added first and comes
    // last. Subgroups add up to their type (1 + 1 + 2 = 4 actors), and a missing parameter leaves
    // an empty name after the count.
    EXPECT_EQ(text,
              "BRUSHES - total: 3\r\n  1x DESTROYABLE\r\n  1x SEE THROUGH\r\n  1x LADDERS\r\n  1x DYNAMIC\r\n"
              "  1x CLIP\r\n\r\nENTITIES - total 8\r\n"
              "  4x ACTOR\r\n      1x \r\n      1x heavy\r\n      2x soldier\r\n"
              "  3x ITEM\r\n      1x [ammo] \r\n      2x [weapon] rifle\r\n"
              "  1x POINT_LIGHT\r\n");

    // Through the command: the summary dialog shows it.
    ScriptedDialogHost host;
    ASSERT_TRUE(frame->OnCommand(259));
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].caption, "DlgSummary");
}

TEST_F(ReportsTest, ParameterLogWritesEveryParameterOrOnlyTheScripts)
{
    std::filesystem::create_directory("Brackenhold");
    Entity* door = Add("DOOR", {{"commands", "open now"}, {"label", "front"}});
    door->SetVariableName("door1");
    EntityParameter on_death = bh_test::MakeParameter("OnDeath", EPT_FILENAME, "die.scr");
    door->AddParameter(on_death, nullptr);
    // Both names begin with "On" like OnDeath but are no scripts. They must appear in the full log
    // and be absent from the script log, so a bare prefix test would not do.
    for (const char* name : {"Once", "Onset"}) {
        EntityParameter p = bh_test::MakeParameter(name, EPT_STRING, "x");
        door->AddParameter(p, nullptr);
    }
    Entity* light = Add("POINT_LIGHT");
    light->SetVariableName("lamp");
    EntityParameter f = bh_test::MakeParameter("range", 12.5f);
    light->AddParameter(f, nullptr);
    EntityParameter b = bh_test::MakeParameter("dynamic", EPT_BOOL);
    b.p_bool = 1;
    light->AddParameter(b, nullptr);
    EntityParameter col = bh_test::MakeParameter("color", EPT_COLOR);
    // The first field of COLOR is not logged. The others are scaled by 255 and cut off, not
    // rounded: 0.5 gives 127.5 and is written as 127, 0.25 gives 63.75 and is written as 63.
    col.p_color = COLOR{0, 1.0f, 0.5f, 0.25f, 0.0f};
    light->AddParameter(col, nullptr);
    EntityParameter v3 = bh_test::MakeParameter("offset", EPT_VECTOR3);
    v3.p_vector3 = _D3DVECTOR(1, -2.5f, 3.25f);
    light->AddParameter(v3, nullptr);
    EntityParameter v2 = bh_test::MakeParameter("uv", EPT_VECTOR2);
    v2.p_vector2 = UVVector{0.5f, 2};
    light->AddParameter(v2, nullptr);
    EntityParameter n = bh_test::MakeParameter("count", EPT_INT);
    n.p_int = -7;
    light->AddParameter(n, nullptr);

    const std::string rule(70, '#');
    // The ID is given out at run time, so it is read from the entity instead of being written into
    // the expected text.
    const std::string door_head =
        "\n" + rule + "\nDOOR: door1 (ID: " + std::to_string(door->GetObjectID()) + ")\n" + rule + "\n";
    const std::string light_head =
        "\n" + rule + "\nPOINT_LIGHT: lamp (ID: " + std::to_string(light->GetObjectID()) + ")\n" + rule + "\n";
    ASSERT_TRUE(frame->OnCommand(33019));
    // The format depends on the type: floats and two-part vectors have four decimals, three-part
    // vectors two, and a bool is spelled out. The value of "commands" starts on a line of its own.
    EXPECT_EQ(FileText("Brackenhold/entity_params.log"),
              door_head +
                  "---- commands = \nopen now\n---- label = front\n---- OnDeath = die.scr\n---- Once = x\n"
                  "---- Onset = x\n" +
                  light_head +
                  "---- range = 12.5000\n---- dynamic = True\n---- color = (255, 127, 63, 0)\n"
                  "---- offset = (1.00, -2.50, 3.25)\n---- uv = (0.5000, 2.0000)\n---- count = -7\n");
    // Writes to the same file and has to replace the full log, not append to it.
    ASSERT_TRUE(frame->OnCommand(33020));
    EXPECT_EQ(FileText("Brackenhold/entity_params.log"),
              door_head + "---- commands = \nopen now\n---- OnDeath = die.scr\n")
        << "the light has no script parameter: not even its header";
}

}  // namespace
}  // namespace shelltest
