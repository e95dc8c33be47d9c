/*
 * Checks that preview meshes load from mesh files, actor definitions and entity templates, and
 * that actor definitions are filed into groups. The mesh tests copy a fixture folder into a
 * temporary game folder and then load by relative name, so UseFixture has to run before the first
 * load. The loaders return a bare Mesh pointer that the tests own through unique_ptr, while a
 * template keeps its own mesh. Surfaces name their textures by handle into the shared table
 * gxvTTable, which is emptied after each mesh test. The group tests run without the renderer.
 */
#include "entities/ActorDefGroup.h"
#include "entities/EntityParser.h"
#include "entities/Mesh.h"

#include <gtest/gtest.h>

#include "platform/CaseCompare.h"
#include "renderer/GxTextureSupport.h"
#include "renderer/gx_Texture.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The renderer running in a fresh game folder holding a copy of one fixture folder.
class PreviewTest : public gxtest::GxRunningTest {
protected:
    // Call this before loading: the tests pass names relative to the game folder, so the files are
    // found only once the copy is in place.
    void UseFixture(const char* folder)
    {
        std::filesystem::copy(std::string(BH_FIXTURE_DIR) + "/entities/" + folder, dir.Path(),
                              std::filesystem::copy_options::recursive);
        std::filesystem::create_directories("Brackenhold");
    }
    // Textures live in the running renderer's table, so they are destroyed before the base class
    // takes its own setup down.
    void TearDown() override
    {
        gxtest::DestroyEveryTexture();
        GxRunningTest::TearDown();
    }
    // The range check comes before the table lookup. A handle outside the table and one whose slot
    // is empty both give an empty name, so a failed load shows up as a mismatch.
    static std::string TextureName(uint32_t handle)
    {
        if (handle >= GX_TEXTURE_COUNT || gxvTTable[handle] == nullptr) return "";
        return gxvTTable[handle]->name;
    }
    // The LOG lines so far, one text.
    std::string TraceLog() const
    {
        std::string all;
        for (const std::string& line : globals.LogLines()) all += line + "\n";
        return all;
    }

    bh_test::TempDir dir;
};

// Vertices, normals and texture coordinates are parallel arrays, so each needs vertex_count
// entries, and a triangle corner must index below that count: with 4 vertices only 0 to 3 pass.
// The ASSERT leaves just this helper, not the calling test.
void ExpectSoundArrays(const Mesh& m)
{
    ASSERT_EQ(m.vertex_count.size(), size_t(m.surface_count));
    for (int s = 0; s < m.surface_count; s++) {
        const size_t n = size_t(m.vertex_count[s]);
        EXPECT_EQ(m.vertices[s].size(), n);
        EXPECT_EQ(m.normals[s].size(), n);
        EXPECT_EQ(m.uv[s].size(), n);
        EXPECT_EQ(m.tri_indices[s].size(), size_t(m.tri_count[s]));
        for (const TRIANGLE& t : m.tri_indices[s])
            for (uint16_t i : t.i) EXPECT_LT(i, n);
    }
}

}  // namespace

TEST_F(PreviewTest, APreviewMeshKeepsItsSurfacesInFileOrderAndPassesOverSystemChunks)
{
    UseFixture("Mesh");
    std::unique_ptr<Mesh> m(EntityParser::LoadMesh("two_surfaces_and_system.msh"));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->surface_count, 2);
    ExpectSoundArrays(*m);
    EXPECT_EQ(m->vertex_count[0], 4);
    EXPECT_EQ(m->tri_count[0], 2);
    EXPECT_EQ(m->vertices[0][2], _D3DVECTOR(1, 1, 0));  // the model's own coordinates
    EXPECT_EQ(m->uv[0][1].u, 0.5f);
    EXPECT_EQ(m->uv[0][1].v, -0.25f);
    EXPECT_EQ(m->normals[0][3], _D3DVECTOR(0, 0, 1));
    EXPECT_EQ(m->tri_indices[0][1].i[2], 3);
    EXPECT_EQ(m->vertex_count[1], 3);
    EXPECT_EQ(m->vertices[1][0], _D3DVECTOR(5, 0, 0));
    EXPECT_EQ(TextureName(m->texture[0]), "crate_top");
    EXPECT_EQ(gxvTTable[m->texture[0]]->level, 0u);
    EXPECT_EQ(m->texture[1], GX_NO_TEXTURE);  // "crate_side" is nowhere
}

TEST_F(PreviewTest, DamagedSurfacesAreDroppedWithALogLineAndTheRestKept)
{
    UseFixture("Mesh");
    const char* damaged[] = {"info_short",           "vertex_count_negative", "triangle_count_negative",
                             "arrays_missing",       "material_without_nul",  "material_too_long",
                             "material_empty_array", "positions_short",       "coordinates_long",
                             "normals_short",        "triangles_short",       "index_past_count"};
    for (const char* name : damaged) {
        SCOPED_TRACE(name);
        // Each pass starts with an empty log, otherwise the previous file's dropped line would
        // satisfy the search below.
        globals.ClearLog();
        std::unique_ptr<Mesh> m(EntityParser::LoadMesh((std::string(name) + ".msh").c_str()));
        ASSERT_NE(m, nullptr);
        // The surviving surfaces close up without a gap, so a surface's index need not match the
        // position of its chunk in the file.
        ASSERT_EQ(m->surface_count, 2);
        ExpectSoundArrays(*m);
        EXPECT_EQ(m->vertex_count[0], 4);
        EXPECT_EQ(m->vertex_count[1], 3);
        EXPECT_NE(TraceLog().find("surface chunk 1 dropped"), std::string::npos) << TraceLog();
    }
}

// Null means that nothing could be read as a mesh, while a readable file without surfaces gives a
// real Mesh with surface_count 0. Callers have to expect both.
TEST_F(PreviewTest, FilesThatAreNoMeshGiveNoneAndEmptyOnesGiveAnEmptyMesh)
{
    UseFixture("Mesh");
    EXPECT_EQ(EntityParser::LoadMesh("missing.msh"), nullptr);
    EXPECT_EQ(EntityParser::LoadMesh("not_a_chunk_file.msh"), nullptr);
    EXPECT_EQ(EntityParser::LoadMesh(nullptr), nullptr);
    std::unique_ptr<Mesh> system(EntityParser::LoadMesh("system_only.msh"));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->surface_count, 0);
    std::unique_ptr<Mesh> empty(EntityParser::LoadMesh("empty_surface.msh"));
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(empty->surface_count, 1);
    EXPECT_EQ(empty->vertex_count[0], 0);
}

TEST_F(PreviewTest, ACopyIsDeepAndSharesTheTextures)
{
    UseFixture("Mesh");
    std::unique_ptr<Mesh> source(EntityParser::LoadMesh("two_surfaces_and_system.msh"));
    ASSERT_NE(source, nullptr);
    auto copy = std::make_unique<Mesh>(source.get());
    ASSERT_EQ(copy->surface_count, 2);
    EXPECT_NE(copy->vertices[0].data(), source->vertices[0].data());
    EXPECT_EQ(copy->vertices[0], source->vertices[0]);
    EXPECT_EQ(copy->texture, source->texture);
    // Writing to the copy and then destroying it must leave the source intact; with shared arrays
    // its first vertex would be changed or already freed.
    copy->vertices[0][0].x = 99.0f;
    copy.reset();
    EXPECT_EQ(source->vertices[0][0], _D3DVECTOR(-1, -1, 0));
    ExpectSoundArrays(*source);
    EXPECT_EQ(TextureName(source->texture[0]), "crate_top");  // the texture outlives the copy
    EXPECT_EQ(Mesh(nullptr).surface_count, 0);
}

TEST_F(PreviewTest, AnActorShowsItsFlaggedSurfacesCentredWithTheirSkins)
{
    UseFixture("Actor");
    std::unique_ptr<Mesh> m(EntityParser::LoadActor("Scripts\\Actors\\soldier.def"));
    ASSERT_NE(m, nullptr);
    // Head (flags 4), BODY (5), gun (0x104), legs (4); "system" and "hidden" (flags 2, damaged arrays never
    // read) are passed over.
    ASSERT_EQ(m->surface_count, 4);
    ExpectSoundArrays(*m);
    // The hidden surface has damaged arrays, so a dropped line here would mean that its flags were
    // tested only after its arrays had been checked.
    EXPECT_EQ(TraceLog().find("dropped"), std::string::npos);
    // The box x 10..30, y 0..4, z -2..6 moves by -(20, 2, 2).
    EXPECT_EQ(m->vertices[0][0], _D3DVECTOR(-10, -2, -4));
    // The shift is the middle of the box on each axis, (10 + 30) / 2, (0 + 4) / 2 and (-2 + 6) /
    // 2, so the model's corner (30, 0, -2) lands here.
    EXPECT_EQ(m->vertices[0][1], _D3DVECTOR(10, -2, -4));
    EXPECT_EQ(m->vertices[0][2], _D3DVECTOR(-10, 2, 4));
    EXPECT_EQ(m->vertices[2][0], _D3DVECTOR(0, 0, -2));
    EXPECT_EQ(TextureName(m->texture[0]), "soldier\\head");   // the Head skin's first diffuse_map
    EXPECT_EQ(m->texture[1], GX_NO_TEXTURE);                  // the Body skin names a missing texture
    EXPECT_EQ(TextureName(m->texture[2]), "soldier\\metal");  // model folder + model path + material
    EXPECT_EQ(m->texture[3], GX_NO_TEXTURE);                  // no Legs skin
}

TEST_F(PreviewTest, AnActorWithoutDefinitionOrModelHasNoPreview)
{
    UseFixture("Actor");
    EXPECT_EQ(EntityParser::LoadActor("Scripts\\Actors\\missing.def"), nullptr);
    EXPECT_EQ(EntityParser::LoadActor("Scripts\\Actors\\no_sections.def"), nullptr);
    EXPECT_EQ(EntityParser::LoadActor("Scripts\\Actors\\dog.def"), nullptr);  // Models\dog.msh is nowhere
    EXPECT_EQ(EntityParser::LoadActor(nullptr), nullptr);
}

TEST_F(PreviewTest, TemplatesFetchTheirPreviewOnceAndCopiesCarryTheirOwn)
{
    UseFixture("Mesh");
    std::filesystem::create_directories("entities_meshes");
    std::filesystem::copy_file("two_surfaces_and_system.msh", "entities_meshes/crate.msh");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the parser opens it.
    std::ofstream("Brackenhold/entities.def", std::ios::binary)
        << "#Props\\crate\n#Type <CRATE>\n#TraceType <Trace>\n#EntityLocation <Anywhere>\n"
           "#EditorImage\n{\n    MODEL MESH\n    MESH(crate.msh)\n}\n#Parameters\n{\n}\n\n"
           "#Props\\ghost\n#Type <GHOST>\n#TraceType <Trace>\n#EntityLocation <Anywhere>\n"
           "#EditorImage\n{\n    MODEL MESH\n    MESH(ghost.msh)\n}\n#Parameters\n{\n}\n\n";
    EntityParser parser("Brackenhold\\entities.def");
    ASSERT_EQ(parser.GetTemplateCount(), 2);
    // The second argument decides whether the preview is fetched: with 0 the template comes back
    // without a mesh, with 1 the mesh is loaded.
    EXPECT_EQ(parser.GetTemplate(0, 0)->GetMesh(), nullptr);
    Entity* crate = parser.GetTemplate(0, 1);
    ASSERT_NE(crate->GetMesh(), nullptr);
    Mesh* first = crate->GetMesh();
    EXPECT_EQ(parser.GetTemplate(0, 1)->GetMesh(), first);  // kept, not read again
    EXPECT_EQ(first->surface_count, 2);
    // The copy has its own mesh with equal vertices, so destroying it at the end of the test
    // leaves the template's mesh alone.
    Entity copy(*crate);
    ASSERT_NE(copy.GetMesh(), nullptr);
    EXPECT_NE(copy.GetMesh(), first);
    EXPECT_EQ(copy.GetMesh()->vertices, first->vertices);
    EXPECT_EQ(parser.GetTemplate(1, 1)->GetMesh(), nullptr);  // tried again at the next fetch
}

TEST(ActorDefGroupTest, DefinitionsAreFiledUnderTheirGroupsWithTheFirstAsDefault)
{
    bh_test::GlobalState globals;
    bh_test::TempDir dir;
    std::filesystem::copy(std::string(BH_FIXTURE_DIR) + "/entities/Actor", dir.Path(),
                          std::filesystem::copy_options::recursive);
    // Groups are held by pointer because the callback hands out raw addresses: when the vector
    // grows, only the unique_ptrs move and the groups stay where they are.
    std::vector<std::unique_ptr<ActorDefGroup>> groups;
    // Finds a group by name or creates it. The spelling that arrives first is kept, which is why
    // the later "Guards" is filed under "guards".
    auto group_named = [&groups](const char* name) {
        for (auto& g : groups)
            if (bh::EqualsIgnoreCase(g->GetName(), name)) return g.get();
        groups.push_back(std::make_unique<ActorDefGroup>());
        groups.back()->SetName(name);
        return groups.back().get();
    };
    EXPECT_EQ(ActorDefGroup::ParseActorDefinitions("Scripts\\Actors", group_named), 3);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_STREQ(groups[0]->GetName(), "dog");  // no BrackenGroup: the file's own name
    EXPECT_STREQ(groups[0]->GetDefaultDefFile(), "dog");
    EXPECT_STREQ(groups[1]->GetName(), "guards");  // "Guards" of soldier.def joins it
    ASSERT_EQ(groups[1]->GetDefNamesList().GetStringCount(), 2);
    EXPECT_STREQ(groups[1]->GetDefNamesList().GetString(0), "officer");
    EXPECT_STREQ(groups[1]->GetDefNamesList().GetString(1), "soldier");
    EXPECT_STREQ(groups[1]->GetDefaultDefFile(), "officer");
}

TEST(ActorDefGroupTest, TheGroupOwnsCopiesOfItsTexts)
{
    ActorDefGroup g;
    EXPECT_EQ(g.GetName(), nullptr);
    EXPECT_EQ(g.GetDefaultDefFile(), nullptr);
    std::string name = "bots";
    g.SetName(name.c_str());
    name[0] = 'X';
    EXPECT_STREQ(g.GetName(), "bots");
    // Passing the group's own pointer back in works only if the text is copied before the old one
    // is freed.
    g.SetName(g.GetName());
    EXPECT_STREQ(g.GetName(), "bots");
    g.AddDefFile("a");
    g.AddDefFile("a");
    EXPECT_EQ(g.GetDefNamesList().GetStringCount(), 2);
    g.SetDefaultDefFile("a");
    EXPECT_STREQ(g.GetDefaultDefFile(), "a");
}
