// The compiled map of a full compile: the bytes of a small level typed out from the record layouts, every
// record of a level with every kind of brush and table checked by the test's own reader, the surface rules,
// repeatability, and a map that cannot be written.
#include "compiler/WorldSubdivide.h"

#include <gtest/gtest.h>

#include "compiler/MapFileTestSupport.h"
#include "compiler/ProgressDlg.h"
#include "compiler/support/MapReader.h"
#include "entities/ActorGroup.h"
#include "platform/DialogHost.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace {

using map_test::Bytes;
using map_test::Chunk;
using map_test::Out;

// A record of page 0 at the given place.
LIGHTMAP_INFO Lightmap(float u_start, float v_start, float u_size, float v_size, int32_t light_index)
{
    // The braces zero the record first, so `lightmap`, which no parameter sets, stays 0 and names
    // page 0.
    LIGHTMAP_INFO info{};
    info.u_start = u_start, info.v_start = v_start, info.u_size = u_size, info.v_size = v_size;
    info.light_index = light_index;
    return info;
}

// Builds a level whose values are typed by hand and the chunks those values must give. The order
// matters: BuildSmallLevel comes first, then ExpectedSmallLevel, then SaveFinalMap, because the
// expectation reads the physics mesh out of the live brush and saving empties that mesh.
class MapFileTest : public map_test::MapLevelTest {
protected:
    // One box (face 5 without material), one entity, one material, one cell, one group, a one-leaf tree,
    // one sound entry, one lightmap page, one game.
    void BuildSmallLevel()
    {
        AddMaterials();
        // The count includes slot 0, which stands for "no material", so 2 leaves one material to
        // write, with chunk id 1.
        Scene().material_count = 2;
        // The last argument gives one material index per face. Face 5 gets 0, so the plain box
        // must come out with five surfaces instead of six.
        Brush& box = AddBox({0, 0, 0}, {64, 32, 16}, {1, 1, 1, 1, 1, 0});
        box.SetName("crate");
        box.energy = 7;
        box.mass = 2.5f;
        box.coll_dmg = 0.5f, box.touch_dmg = 0.25f;
        // Being Dynamic makes the writer keep the typed mass of 2.5 in the physics header; a brush
        // without the flag gets a huge fixed mass there instead.
        box.properties = BRUSH_PROP_DYNAMIC;
        // Wider than a byte on purpose: the brush record holds one byte for it, so only the low
        // part, 0x34, is expected.
        box.link_action = 0x1234;
        // The record holds the colour twice, as packed bytes and as floats. The bytes are cut, not
        // rounded: 0.5 * 255 = 127.5 gives 127 (0x7F) and 0.25 * 255 = 63.75 gives 63 (0x3F).
        box.SetColor({0.5f, 0.25f, 1.0f, 1.0f});
        // Each face gets its own u_start (0, 0.25, 0.5 and so on), so records written for the
        // wrong face show up as a difference.
        for (int s = 0; s < box.surface_count; s++)
            box.surface_lightmap_info[s] = Lightmap(0.25f * float(s), 0.5f, 1.0f / 64, 1.0f / 32, -1);
        AddEntity("ITEM", {1, 2, 3}).SetVariableName("medkit_1");
        // One brush, one entity and one render group are listed, while the portal and occluder
        // lists stay empty, so the cell chunk shows both filled and empty lists.
        CELL cell;
        cell.objects = {0}, cell.entities = {0}, cell.can_see_outside = 1, cell.render_group_list = {0};
        State().cell = {cell};
        State().render_group = {{0}};
        OCTAL_LEAF root;
        root.type = OCTAL_TERMINAL, root.min = {0, 0, 0}, root.max = {64, 64, 64}, root.half = {32, 32, 32};
        root.size = 64, root.parent = -1, root.brush_list = {0};
        State().octal_tree = {root};
        State().snd_trace_data = {{100, 1, 2}};
        World& w = Scene();
        std::vector<uint32_t> page(256 * 256, 0);
        // Only the first and last texels are set, each with three different colour bytes, so a
        // wrong byte order or a shifted or short page cannot pass.
        page[0] = 0x00112233, page.back() = 0x00AABBCC;
        w.lightmaps = {page};
        w.lightmap_count = 1;
        std::strcpy(w.map_name, "Golden");
        std::strcpy(w.mp_games[0], "dm");
        w.mp_games_count = 1;
        // The mesh is built after the box has its final values; ExpectedSmallLevel copies its
        // points, edges and faces from `physics_data`.
        BuildPhysics();
    }

    // The chunks of the small level as the layouts give them, from the level's own values.
    std::vector<Chunk> ExpectedSmallLevel()
    {
        Brush& b = *Scene().brush[0];
        std::vector<Chunk> c;
        // FileID, MPGames, Decals and AIGroups are expected with the id 0xFFFFFFFF; the other
        // chunks of this level carry 0, or 1 for the material.
        c.push_back({"FileID", 0xFFFFFFFF, {Out().text("Ironwhistle World v2.1").b}});
        Chunk info{"BrushInfo", 0, {}};
        info.arrays.push_back(Out()
                                  .u32(BRUSH_BOX)
                                  .u32(BRUSH_PROP_DYNAMIC)
                                  .u32(0xFF7F3FFF)  // a 255, r 127, g 63, b 255
                                  .f32(0.5f)
                                  .f32(0.25f)
                                  .f32(1.0f)
                                  .f32(1.0f)
                                  .i32(5)  // surfaces written
                                  .i32(0)
                                  .u32(b.GetObjectID())
                                  .u32(7)
                                  .f32(2.5f)
                                  .f32(0.5f)
                                  .f32(0.25f)
                                  .i32(0)
                                  .i32(0)
                                  .u32(5)
                                  .u32(0)
                                  .u8(0x34)
                                  .b);
        info.arrays.push_back(Out().raw("crate").b);
        // The loop stops at 5 and not at `surface_count`, which is 6, because face 5 has no
        // material and is not written. The closing 1 is the type of a flat surface.
        for (int s = 0; s < 5; s++)
            info.arrays.push_back(
                Out().i32(b.surface_vertex_count[s]).i32(0).i32(b.surface_tri_count[s]).i32(0).u32(1).b);
        c.push_back(info);
        // Totals over the whole map: the surfaces written, then the control points of curved
        // surfaces, of which a box has none.
        c.push_back({"BrushInitialCount", 0, {Out().u32(5).b, Out().u32(0).b}});
        // One chunk holds all the arrays of the brush: six for each written surface, then four for
        // the physics, so 5 * 6 + 4 = 34 here.
        Chunk data{"BrushData", 0, {}};
        for (int s = 0; s < 5; s++) {
            Out vertices, uv, lightmap_uv, triangles;
            for (int k = 0; k < b.surface_vertex_count[s]; k++) {
                vertices.vec(b.surface_vertices[s][k]);
                uv.f32(b.surface_uv[s][k].u).f32(b.surface_uv[s][k].v);
                lightmap_uv.f32(b.surface_lightmap_uv[s][k].u).f32(b.surface_lightmap_uv[s][k].v);
            }
            // Triangle corners are 16-bit indices, three to a triangle, into the vertices of the
            // same surface.
            for (const TRIANGLE& t : b.surface_tri_indices[s]) triangles.u16(t.i[0]).u16(t.i[1]).u16(t.i[2]);
            const TEX_INFO& t = b.surface_texture[s];
            Out tex;
            // Seven floats come first, then the flags as single bytes with the 32-bit material
            // index between `locked` and `fitted`. The fields are written one by one, so no
            // padding of the struct gets into the expected bytes.
            tex.f32(t.shift.u).f32(t.shift.v).f32(t.scale.u).f32(t.scale.v).f32(t.size.u).f32(t.size.v).f32(t.rotation);
            tex.u8(t.flip_u).u8(t.flip_v).u8(t.locked).i32(t.index).u8(t.fitted);
            Out map;
            // Repeats the formula of BuildSmallLevel, so surface 2 expects u_start 0.5. The
            // leading 0 is the page and the closing -1 means that the map belongs to no single
            // light.
            map.u32(0).f32(0.25f * float(s)).f32(0.5f).f32(1.0f / 64).f32(1.0f / 32).i32(-1);
            // The order of this list is the order of the arrays in the file; the reader has no
            // names to tell them apart, so it must not change on its own.
            for (Out* o : {&vertices, &uv, &lightmap_uv, &triangles, &tex, &map}) data.arrays.push_back(o->b);
        }
        // These values are read from the live mesh instead of typed, so this must run before the
        // save clears the points.
        const CPhysicsData& p = *b.physics_data;
        Out header;
        header.f32(2.5f).vec(p.center).f32(p.static_friction_coef).f32(p.dynamic_friction_coef).f32(p.elasticity);
        header.f32(p.time_scale);
        // The 4 x 4 matrix goes out row by row, with the column running fastest.
        for (int r = 0; r < 4; r++)
            for (int k = 0; k < 4; k++) header.f32(p.I(r, k));
        // The three counts close the header and give the lengths of the three arrays that follow
        // it.
        header.i32(p.points.Size()).i32(p.edges.Size()).i32(p.faces.Size());
        Out points, edges, faces;
        for (int k = 0; k < p.points.Size(); k++) points.vec(p.points[k]->pos);
        for (int k = 0; k < p.edges.Size(); k++) edges.i32(p.edges[k]->beg_index).i32(p.edges[k]->end_index);
        // A face is six indices: its three points, then its three edges.
        for (int k = 0; k < p.faces.Size(); k++) {
            const CPhyFace& f = *p.faces[k];
            faces.i32(f.p0_index).i32(f.p1_index).i32(f.p2_index).i32(f.e0_index).i32(f.e1_index).i32(f.e2_index);
        }
        for (Out* o : {&header, &points, &edges, &faces}) data.arrays.push_back(o->b);
        c.push_back(data);
        // Three bytes a texel: 256 * 256 * 3 = 196608.
        Bytes page(256 * 256 * 3, 0);
        // The low byte of a texel goes first and the top byte is dropped, so 0x00112233 becomes 33
        // 22 11.
        page[0] = 0x33, page[1] = 0x22, page[2] = 0x11;
        page[page.size() - 3] = 0xCC, page[page.size() - 2] = 0xBB, page[page.size() - 1] = 0xAA;
        c.push_back({"LightmapData", 0, {page}});
        c.push_back({"MaterialData", 1, {Out().text("walls", 32).text("stone", 32).b}});
        // Object ids are not typed out here but taken from the live entity, as the brush id above
        // is taken from the brush.
        const Entity& e = *Scene().entity[0];
        c.push_back({"EntityData",
                     0,
                     {Out().text("ITEM").b, Out().f32(1).f32(2).f32(3).b, Out().text("medkit_1").b, Out().u32(0).b,
                      Out().u32(0).b, Out().u8(0).b, Out().u32(e.GetObjectID()).b}});
        // The first array holds each list's count followed by a zero in the place of an address;
        // the portal count has two zeros, for the portals and their sides. Six arrays follow, one
        // for each list, and an empty list still takes an empty array.
        c.push_back({"CellData",
                     0,
                     {Out().i32(1).u32(0).i32(1).u32(0).i32(0).u32(0).u32(0).i32(0).u32(0).u8(1).i32(1).u32(0).b,
                      Out().i32(0).b, Out().i32(0).b, Bytes(), Bytes(), Bytes(), Out().i32(0).b}});
        c.push_back({"RenderGroup", 0, {Out().i32(1).b, Out().i32(0).b}});
        // The record starts with the type, the three corners of the box (min, max, half), the size
        // and the parent, which is -1 for the root.
        Out leaf;
        leaf.u32(2).f32(0).f32(0).f32(0).f32(64).f32(64).f32(64).f32(32).f32(32).f32(32).f32(64).i32(-1);
        for (int k = 0; k < 8; k++) leaf.i32(0);
        // The brush count and a zero address end the record; the brush indices themselves go in an
        // array of their own after it.
        leaf.i32(1).u32(0);
        c.push_back({"OctalTree", 0, {Out().i32(1).b, leaf.b, Out().i32(0).b}});
        // The distance takes 16 bits and the two numbers after it one byte each, four bytes an
        // entry.
        c.push_back({"SoundTraceData", 0, {Out().u16(100).u8(1).u8(2).b}});
        c.push_back({"MPGames", 0xFFFFFFFF, {Out().text("Golden").b, Out().u32(1).b, Out().text("dm").b}});
        // The level has no decals, yet the chunk is expected, with a count of 0.
        c.push_back({"Decals", 0xFFFFFFFF, {Out().u32(0).b}});
        // "Player" is an ally of itself and an enemy of "Bots", and "Bots" the other way round.
        c.push_back({"AIGroups",
                     0xFFFFFFFF,
                     {Out().u32(2).b, Out().raw("Player").b, Out().i32(2).u8(0).u8(0).u8(0).u8(0).b,
                      Out().i32(1).u8(0).u8(0).u8(0).u8(0).b, Out().raw("Bots").b,
                      Out().i32(1).u8(0).u8(0).u8(0).u8(0).b, Out().i32(2).u8(0).u8(0).u8(0).u8(0).b}});
        return c;
    }
};

TEST_F(MapFileTest, SmallLevelGivesTheBytesOfTheLayouts)
{
    BuildSmallLevel();
    // Must be taken before the save, which empties the physics mesh that the expected points,
    // edges and faces come from.
    const std::vector<Chunk> expected = ExpectedSmallLevel();
    ASSERT_TRUE(State().SaveFinalMap());
    const std::vector<Chunk> got = map_test::ReadChunks(MapPath());
    // Asserted and not just expected, since the loop below indexes both lists by the same k; the
    // array counts inside it are asserted for the same reason.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); k++) {
        SCOPED_TRACE(expected[k].name + " " + std::to_string(expected[k].id));
        EXPECT_EQ(got[k].name, expected[k].name);
        EXPECT_EQ(got[k].id, expected[k].id);
        ASSERT_EQ(got[k].arrays.size(), expected[k].arrays.size());
        for (size_t a = 0; a < got[k].arrays.size(); a++)
            EXPECT_EQ(got[k].arrays[a], expected[k].arrays[a]) << "array " << a;
    }
    // Writing empties the physics meshes (the next compile builds them anew) and releases the tree.
    EXPECT_EQ(Scene().brush[0]->physics_data->points.Size(), 0);
    // Emptying the mesh must leave it unmarked as well.
    EXPECT_EQ(Scene().brush[0]->physics_data->tainted, 0);
    EXPECT_TRUE(State().octal_tree.empty());
}

TEST_F(MapFileTest, SavingIsReportedOnTheProgressText)
{
    BuildSmallLevel();
    // Map names keep the backslash as their separator. The report shows it unchanged, while the
    // file itself must appear under Maps/Levels.
    std::strcpy(Scene().map_file, "Levels\\first");
    std::filesystem::create_directories("Maps/Levels");
    // Made before the save, so that there is a dialog to take the text.
    CProgressDlg dlg;
    ASSERT_TRUE(State().SaveFinalMap());
    EXPECT_EQ(dlg.GetText(), "Saving map Maps\\Levels\\first.hxm\r\n\r\n");
    EXPECT_TRUE(bh_test::ReadMap("Maps/Levels/first.hxm").problems.empty());
}

TEST_F(MapFileTest, SameLevelGivesSameBytes)
{
    BuildSmallLevel();
    // Copied because the save releases the tree; without the copy the second save would write a
    // level with no leaves.
    const std::vector<OCTAL_LEAF> tree = State().octal_tree;
    ASSERT_TRUE(State().SaveFinalMap());
    const std::string first = map_test::ReadFile(MapPath());
    // Guards the comparison at the end: two empty reads would be equal and prove nothing.
    ASSERT_FALSE(first.empty());
    // The next compile of the same level: physics and tree built again, nothing else changed.
    BuildPhysics();
    State().octal_tree = tree;
    ASSERT_TRUE(State().SaveFinalMap());
    EXPECT_EQ(map_test::ReadFile(MapPath()), first);
}

// A level with every kind of brush and of compiler table, read back by the test's reader.
class MapFileRecordsTest : public MapFileTest {
protected:
    // Builds the level, saves it and reads it back before each test, so the tests only inspect
    // `map`. Brush and entity indices follow the order of the Add calls, and the tables below and
    // the tests use them as bare numbers, so a new brush belongs at the end.
    void SetUp() override
    {
        AddMaterials();
        Scene().volumetric_fog_material[2] = 1;
        AddBox({0, 0, 0}, {10, 10, 10}, {1, 1, 1, 1, 1, 0});                                  // 0: five faces written
        AddBox({20, 0, 0}, {30, 10, 10}, {1, 1, 1, 1, 1, 0}).properties = BRUSH_PROP_LADDER;  // 1: six
        Brush& trigger = AddBox({40, 0, 0}, {50, 10, 10}, {0, 0, 0, 0, 0, 0});                // 2: six
        // Becomes entity 0. The link made next goes by object id, and the type of the entity it
        // leads to decides that the trigger brush keeps its faces.
        Entity& box_trigger = AddEntity("BOX_TRIGGER", {45, 5, 5});
        trigger.AddLinkedObjectID(box_trigger.GetObjectID());
        AddBox({60, 0, 0}, {70, 10, 10}, {2, 0, 0, 0, 0, 0});                 // 3: fog keeps six
        Brush& plain = AddBox({80, 0, 0}, {90, 10, 10}, {0, 0, 0, 0, 0, 0});  // 4: linked, none written
        plain.AddLinkedObjectID(AddEntity("ITEM", {85, 5, 5}).GetObjectID());
        // Each number is the count of control points of one curved surface.
        AddCurved({9, 6, 4, 5});                                               // 5: patch, strip, fan, other
        AddMesh();                                                             // 6
        Brush& portal = AddBox({0, 0, 20}, {10, 10, 22}, {0, 0, 0, 0, 0, 0});  // 7
        portal.type = BRUSH_PORTAL;
        // Given a lightmap on purpose, so that the test for portals shows the writer dropping it
        // rather than finding none.
        portal.surface_lightmap_info[0] = Lightmap(0.5f, 0.5f, 0.5f, 0.5f, 3);
        Brush& occluder = AddBox({0, 0, 30}, {10, 10, 32}, {1, 1, 1, 1, 1, 1});  // 8
        occluder.type = BRUSH_OCCLUDER;
        Brush& terrain = AddBox({0, -10, 0}, {10, -5, 10});  // 9
        terrain.type = BRUSH_TERRAIN;
        terrain.terrain_vertex_size = {3, 4};
        Brush& lit = *Scene().brush[0];
        // The count is kept apart from the list, so both must say 2.
        lit.dynamic_lightmap_count[1] = 2;
        lit.dynamic_lightmap_info[1] = {Lightmap(0.1f, 0.2f, 0.3f, 0.4f, 0), Lightmap(0.5f, 0.6f, 0.7f, 0.8f, 1)};
        Scene().brush[5]->curved_surface_texture[3].index = 0;  // the 5-point surface is not written
        BuildPhysics();

        PORTAL p;
        p.portalowner = 7, p.cell[0] = 0, p.cell[1] = 1;
        // One polygon for side 0 and none for side 1, so a filled and an empty list are both read
        // back.
        p.PVP[0] = {{0, 0, 0, 0}};
        State().portal = {p};
        CELL a, b;
        a.objects = {0, 1, 2}, a.entities = {0}, a.portals = {0}, a.portalside = {0}, a.occluders = {0, 1},
        a.render_group_list = {0};
        // Both cells list portal 0, one from side 0 and the other from side 1. Brushes 7 and 8 are
        // in neither object list; they are reached through the portal and occluder tables.
        b.objects = {3, 4, 5, 6, 9}, b.entities = {1}, b.portals = {0}, b.portalside = {1}, b.can_see_outside = 1;
        b.render_group_list = {1};
        State().cell = {a, b};
        State().render_group = {{0, 1, 2}, {3, 4, 5, 6, 9}};
        for (int k = 0; k < 6; k++) {
            OCCLUDER o;
            // Six planes with the same owner; only the last number differs (0 to -5), so it tells
            // which record was read.
            o.owner = 8, o.plane = PLANE(0, 0, 1, -float(k));
            State().occluder.push_back(o);
        }
        // A root and its eight children: child k sits at index k + 1.
        State().octal_tree.resize(9);
        for (int k = 0; k < 8; k++) {
            State().octal_tree[0].child[k] = k + 1;
            State().octal_tree[size_t(k + 1)].parent = 0;
            // k == 3 makes leaf 4 the only terminal one, which is the leaf that gets a brush list
            // below.
            State().octal_tree[size_t(k + 1)].type = k == 3 ? OCTAL_TERMINAL : OCTAL_EMPTY;
        }
        State().octal_tree[0].parent = -1;
        State().octal_tree[4].brush_list = {0, 1, 3, 5, 9};
        // 65535 is the largest distance that the 16-bit field can hold.
        State().snd_trace_data = {{65535, 0, 0}, {120, 0, 0}, {7, 0, 0}};
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test looks at an
        // unread map.
        ASSERT_TRUE(State().SaveFinalMap());
        map = bh_test::ReadMap(MapPath());
    }

    bh_test::MapContents map;
};

TEST_F(MapFileRecordsTest, EveryRecordFollowsTheLayouts)
{
    for (const std::string& p : map.problems) ADD_FAILURE() << p;
    // `false` asks for the chunk order of a full compile, `true` for that of an entity-only
    // update.
    for (const std::string& p : bh_test::MapChunkOrderProblems(map, false)) ADD_FAILURE() << p;
    ASSERT_EQ(map.brushes.size(), 10u);
    EXPECT_EQ(map.portals.size(), 1u);
    EXPECT_EQ(map.cells.size(), 2u);
    EXPECT_EQ(map.occluders.size(), 6u);
    EXPECT_EQ(map.render_groups.size(), 2u);
    EXPECT_EQ(map.octal_tree.size(), 9u);
    EXPECT_EQ(map.sound.size(), 3u);
    EXPECT_EQ(map.entities.size(), 2u);
    ASSERT_EQ(map.materials.size(), 2u);
    // The list starts with material 1, so index 1 is material 2, the fog one.
    EXPECT_EQ(map.materials[1], std::make_pair(std::string("walls"), std::string("fog")));
}

TEST_F(MapFileRecordsTest, SurfacesWithoutMaterialAreKeptOnlyWhereTheGameNeedsThem)
{
    struct Case {
        int brush;
        size_t written;
        const char* why;
    } cases[] = {
        {0, 5, "a plain brush drops its face without material"},
        {1, 6, "a ladder keeps it"},
        {2, 6, "a brush linked to a BOX_TRIGGER keeps them all"},
        {3, 6, "a brush with a volumetric fog surface keeps them all"},
        {4, 0, "a link to another entity keeps none"},
        {5, 3, "curved surfaces without material are dropped too"},
        {7, 6, "a portal keeps them"},
        {8, 6, "an occluder keeps them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(map.brushes[size_t(c.brush)].surfaces.size(), c.written);
        // The count in the brush head must match the surfaces that really follow, not the six the
        // brush has in the scene.
        EXPECT_EQ(map.brushes[size_t(c.brush)].surface_count, int32_t(c.written));
    }
    // In brush order, 45 in all; the 1 is the mesh, brush 6.
    EXPECT_EQ(map.initial_surfaces, 5u + 6 + 6 + 6 + 0 + 3 + 1 + 6 + 6 + 6);
    // The 5-point surface lost its material and was not written, so its points are not counted:
    // 19, not 24.
    EXPECT_EQ(map.initial_control_points, 9u + 6 + 4);
}

TEST_F(MapFileRecordsTest, SurfaceTypesAndTheirArrays)
{
    const bh_test::MapBrush& patch = map.brushes[5];
    // In the order of AddCurved: 9 points make a patch (4), 6 a strip (3) and 4 a fan (2).
    const uint32_t types[] = {4, 3, 2};
    for (size_t s = 0; s < 3; s++) {
        SCOPED_TRACE(s);
        EXPECT_EQ(patch.surfaces[s].type, types[s]);
        // A curved surface is stored as control points alone, so its vertex arrays are empty.
        EXPECT_EQ(patch.surfaces[s].vertex_count, 0);
        EXPECT_TRUE(patch.surfaces[s].positions.empty());
        ASSERT_EQ(patch.surfaces[s].control_points.size(), size_t(patch.surfaces[s].cp_count) * 3);
        // Three floats a point, so elements 3 and 4 are the x and y of point 1.
        EXPECT_EQ(patch.surfaces[s].control_points[3], 1.0f);  // point 1 is (1, s, 0)
        EXPECT_EQ(patch.surfaces[s].control_points[4], float(s));
    }
    const bh_test::MapSurface& mesh = map.brushes[6].surfaces.at(0);
    EXPECT_EQ(mesh.type, 1u);
    EXPECT_EQ(mesh.colours, (std::vector<uint32_t>{0xFF102030, 0xFF405060, 0xFF708090}));
    EXPECT_EQ(mesh.triangles, (std::vector<uint16_t>{0, 1, 2}));
    for (const bh_test::MapSurface& s : map.brushes[9].surfaces) EXPECT_EQ(s.type, 5u);
    EXPECT_EQ(map.brushes[9].terrain_vertex_size[0], 3);
    EXPECT_EQ(map.brushes[9].terrain_vertex_size[1], 4);
    for (const bh_test::MapSurface& s : map.brushes[0].surfaces) EXPECT_EQ(s.type, 1u);
    // Asserted because the next lines read element 1.
    ASSERT_EQ(map.brushes[0].surfaces[1].dynamic.size(), 2u);
    EXPECT_EQ(map.brushes[0].surfaces[1].dynamic[1].u_start, 0.5f);
    EXPECT_EQ(map.brushes[0].surfaces[1].dynamic[1].light_index, 1);
}

TEST_F(MapFileRecordsTest, PortalsAndOccludersCarryNoLightmap)
{
    for (int b : {7, 8})
        for (const bh_test::MapSurface& s : map.brushes[size_t(b)].surfaces) {
            // All bits set means no lightmap page; page 0 would be a real one.
            EXPECT_EQ(s.lightmap.lightmap, 0xFFFFFFFFu);
            EXPECT_EQ(s.lightmap.u_size, 0.0f);
            EXPECT_EQ(s.lightmap.light_index, -1);
            EXPECT_TRUE(s.dynamic.empty());
        }
}

TEST_F(MapFileRecordsTest, BrushHeadsAndPhysics)
{
    const bh_test::MapBrush& plain = map.brushes[0];
    EXPECT_EQ(plain.name_len, 0u);
    EXPECT_EQ(plain.death_particle_len, 0u);
    EXPECT_TRUE(plain.links.empty());
    // A brush that is not Dynamic is immovable for the game: the single with bits 0x51BA43B7.
    uint32_t bits;
    // Copying the bits makes the check exact, with no rounding of a typed decimal.
    std::memcpy(&bits, &plain.physics_mass, 4);
    EXPECT_EQ(bits, 0x51BA43B7u);
    EXPECT_GT(plain.face_count, 0);
    EXPECT_EQ(map.brushes[4].links, std::vector<uint32_t>{Scene().entity[1]->GetObjectID()});
    for (size_t k = 0; k < map.brushes.size(); k++) EXPECT_EQ(map.brushes[k].id, Scene().brush[k]->GetObjectID());
}

TEST_F(MapFileRecordsTest, SceneTablesAsTheCompilerLeftThem)
{
    EXPECT_EQ(map.portals[0].portalowner, 7);
    EXPECT_EQ(map.portals[0].visible[0].size(), 1u);
    EXPECT_TRUE(map.portals[0].visible[1].empty());
    EXPECT_EQ(map.cells[1].objects, (std::vector<int32_t>{3, 4, 5, 6, 9}));
    EXPECT_EQ(map.cells[1].portal_sides, std::vector<int32_t>{1});
    EXPECT_EQ(map.cells[1].can_see_outside, 1);
    EXPECT_EQ(map.cells[0].occluders, (std::vector<int32_t>{0, 1}));
    for (const bh_test::MapCell& c : map.cells)
        for (uint32_t a : c.addresses) EXPECT_EQ(a, 0u);
    EXPECT_EQ(map.occluders[5].d, -5.0f);
    EXPECT_EQ(map.octal_tree[4].brushes, (std::vector<int32_t>{0, 1, 3, 5, 9}));
    EXPECT_TRUE(map.octal_tree[0].brushes.empty());
    EXPECT_EQ(map.sound[1].distance, 120);
    EXPECT_EQ(map.entities[0].type, "BOX_TRIGGER");
    EXPECT_EQ(map.entities[1].object_id, Scene().entity[1]->GetObjectID());
}

// With no portals and no occluders their chunks are left out altogether, while the sound chunk is
// still written, empty.
TEST_F(MapFileTest, WithoutSubdivisionThereAreNoPortalOrOccluderChunks)
{
    AddMaterials();
    AddBox({0, 0, 0}, {10, 10, 10});
    CELL world_cell;
    world_cell.objects = {0};
    State().cell = {world_cell};
    BuildPhysics();
    ASSERT_TRUE(State().SaveFinalMap());
    const bh_test::MapContents map = bh_test::ReadMap(MapPath());
    EXPECT_TRUE(map.problems.empty());
    EXPECT_EQ(std::count(map.chunk_names.begin(), map.chunk_names.end(), "PortalData"), 0);
    EXPECT_EQ(std::count(map.chunk_names.begin(), map.chunk_names.end(), "OccluderData"), 0);
    EXPECT_EQ(std::count(map.chunk_names.begin(), map.chunk_names.end(), "CellData"), 1);
    EXPECT_TRUE(map.has_sound);
    EXPECT_TRUE(map.sound.empty());
}

TEST_F(MapFileTest, MapThatCannotBeWrittenFailsAndKeepsThePreviousOne)
{
    BuildSmallLevel();
    std::filesystem::create_directories("Maps");
    {
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the file is made read-only.
        std::ofstream(MapPath(), std::ios::binary) << "previous map";
    }
    ::chmod(MapPath().c_str(), 0444);
    // Stands in for the message box and records what was asked, so the failure can be checked
    // without a user.
    ScriptedDialogHost host;
    CProgressDlg dlg;
    EXPECT_FALSE(State().SaveFinalMap());
    EXPECT_EQ(map_test::ReadFile(MapPath()), "previous map");
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].caption, "Error");
    EXPECT_EQ(host.asked[0].text, "Error ! Cannot open a target file name.");
    EXPECT_NE(dlg.GetText().find("!!!! Error !!!! Cannot open a target file name.\r\n"), std::string::npos);
    // Nothing is left beside it.
    int entries = 0;
    // Each regular file adds 1, so a half-written or temporary file beside the old map would make
    // this 2.
    for (const auto& entry : std::filesystem::directory_iterator("Maps")) entries += entry.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST_F(MapFileTest, MissingMapsFolderIsMade)
{
    BuildSmallLevel();
    // Makes sure that the test starts without the folder; otherwise the save would prove nothing
    // about making it.
    ASSERT_FALSE(std::filesystem::exists("Maps"));
    EXPECT_TRUE(State().SaveFinalMap());
    EXPECT_TRUE(bh_test::ReadMap(MapPath()).problems.empty());
}

}  // namespace
