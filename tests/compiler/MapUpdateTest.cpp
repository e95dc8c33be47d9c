// The entity-only map update: what it copies and what it refreshes, and previous maps it must refuse (deleted
// brushes, changed cells, damaged records), each leaving the map as it was.
#include "compiler/WorldSubdivide.h"

#include <gtest/gtest.h>

#include "compiler/MapFileTestSupport.h"
#include "compiler/ProgressDlg.h"
#include "compiler/support/MapReader.h"
#include "platform/DialogHost.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace {

using map_test::Bytes;
using map_test::Chunk;
using map_test::Out;

// Each test starts from a small level that SetUp compiles into a real map file, then changes the
// scene, the compiler's tables or the file itself and runs the entity update over it. Results are
// read back in two ways: as raw chunks, compared with the ones kept from the compile, and as
// parsed map contents, compared field by field. Questions put to the user collect in host and log
// lines in dlg, so a refusal is checked in both places.
class MapUpdateTest : public map_test::MapLevelTest {
protected:
    // The order of the Add calls matters, because the cell tables, the render groups and the tests
    // address brushes and entities by index: brush 0 is the door, 1 the plain box, 2 the curved
    // brush; entity 0 is the ITEM, 1 the light.
    void SetUp() override
    {
        AddMaterials();
        // Five faces use material 1 and the last uses material 0, an index for which AddMaterials
        // sets no name.
        Brush& a = AddBox({0, 0, 0}, {10, 10, 10}, {1, 1, 1, 1, 1, 0});
        a.SetName("door");
        a.properties = BRUSH_PROP_DYNAMIC;
        AddBox({20, 0, 0}, {30, 10, 10});
        // Nine control points take 9 * 12 bytes in the map; a damage case below cuts them to 8 *
        // 12 to be one point short.
        AddCurved({9});
        AddEntity("ITEM", {1, 1, 1});
        AddEntity("POINT_LIGHT", {25, 5, 5});
        std::strcpy(Scene().mp_games[0], "ctf");
        Scene().mp_games_count = 1;
        CELL c0, c1;
        // These lists hold indices. Brushes 0 and 2 fall into cell 0 and brush 1 into cell 1,
        // matching the two render groups below.
        c0.objects = {0, 2}, c0.entities = {0}, c0.occluders = {}, c0.render_group_list = {0};
        c1.objects = {1}, c1.entities = {1}, c1.render_group_list = {1};
        State().cell = {c0, c1};
        State().render_group = {{0, 2}, {1}};
        // Two occluders are needed because a later test puts occluder index 1 into a cell's list.
        State().occluder.resize(2);
        State().occluder[0].owner = State().occluder[1].owner = 1;
        // This has to run before the save, since the tests compare and damage the physics header
        // and mesh stored in the BrushData chunks.
        BuildPhysics();
        // A fatal failure here also keeps the test body from running, so no test works on a
        // missing map.
        ASSERT_TRUE(State().SaveFinalMap());
        compiled = map_test::ReadFile(MapPath());
        compiled_chunks = map_test::ReadChunks(MapPath());
    }

    // With 0 the CellData chunks are carried over from the old map; with 1 their entity and
    // occluder lists are taken from State().cell.
    bool Update(unsigned char cells) { return State().SaveFinalMapEntitiesUpdate(&dlg, cells); }

    // The update refused the map: nothing changed, the backup holds the same bytes, the user was told.
    void ExpectRefused(const std::string& before, const char* caption)
    {
        EXPECT_EQ(map_test::ReadFile(MapPath()), before);
        // Guards the back() calls below, which need at least one question.
        ASSERT_FALSE(host.asked.empty());
        EXPECT_EQ(host.asked.back().caption, caption);
        EXPECT_NE(dlg.GetText().find("!!!! Error !!!!"), std::string::npos) << dlg.GetText();
        // A third file would be an output that the refused update had begun and left behind.
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator("Maps")) entries += entry.is_regular_file();
        EXPECT_LE(entries, 2) << "only the map and its backup";
    }

    // The reference state of the map, as bytes and as chunks. Tests that damage the map edit a
    // copy, so both stay valid for the whole test.
    std::string compiled;
    std::vector<Chunk> compiled_chunks;
    ScriptedDialogHost host;
    CProgressDlg dlg;
};

// Keeps the remaining chunks in their file order, so the result can serve as the start of an
// expected chunk sequence.
std::vector<Chunk> Without(const std::vector<Chunk>& chunks, const std::vector<std::string>& names)
{
    std::vector<Chunk> kept;
    for (const Chunk& c : chunks)
        if (std::find(names.begin(), names.end(), c.name) == names.end()) kept.push_back(c);
    return kept;
}

// Keeps file order as well, so two results can be compared index by index.
std::vector<Chunk> Only(const std::vector<Chunk>& chunks, const std::string& name)
{
    std::vector<Chunk> kept;
    for (const Chunk& c : chunks)
        if (c.name == name) kept.push_back(c);
    return kept;
}

// Order counts as much as content: chunk k must match chunk k in name, id and every array. The
// size check is fatal because the loop indexes both vectors.
void ExpectSameChunks(const std::vector<Chunk>& got, const std::vector<Chunk>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); k++) {
        SCOPED_TRACE(want[k].name + " " + std::to_string(want[k].id));
        EXPECT_EQ(got[k].name, want[k].name);
        EXPECT_EQ(got[k].id, want[k].id);
        EXPECT_EQ(got[k].arrays, want[k].arrays);
    }
}

TEST_F(MapUpdateTest, WithoutChangesTheChunksStayWithEntitiesAndGamesLast)
{
    ASSERT_TRUE(Update(0));
    const std::vector<Chunk> got = map_test::ReadChunks(MapPath());
    const std::vector<std::string> moved = {"EntityData", "MPGames"};
    // The expected file is the compiled one with its EntityData chunks, then its MPGames chunks,
    // moved behind all others; their contents must not differ either, as nothing in the scene
    // changed.
    std::vector<Chunk> want = Without(compiled_chunks, moved);
    for (const Chunk& c : Only(compiled_chunks, "EntityData")) want.push_back(c);
    for (const Chunk& c : Only(compiled_chunks, "MPGames")) want.push_back(c);
    ExpectSameChunks(got, want);
    const bh_test::MapContents map = bh_test::ReadMap(MapPath());
    for (const std::string& p : map.problems) ADD_FAILURE() << p;
    EXPECT_TRUE(bh_test::MapChunkOrderProblems(map, true).empty());
    // The backup is the map as it was before the update, byte for byte.
    EXPECT_EQ(map_test::ReadFile(BackupPath()), compiled);
    EXPECT_TRUE(host.asked.empty());
}

TEST_F(MapUpdateTest, BrushRecordsTakeTheBrushesCurrentProperties)
{
    Brush& door = *Scene().brush[0];
    door.SetName("front_door");
    door.mass = 9.0f;
    // These values are exact in binary floating point, so they can be compared with == after the
    // trip through the file.
    door.static_friction = 0.125f, door.dynamic_friction = 0.375f, door.elasticity = 0.625f, door.time_scale = 2.0f;
    Brush& wall = *Scene().brush[1];
    wall.SetName("wall");
    wall.SetDeathParticle("dust");
    // The record must carry the entity's object ID, not its index in the scene.
    wall.AddLinkedObjectID(Scene().entity[0]->GetObjectID());
    wall.energy = 300;
    // Must be read before the update, which replaces the file these values come from.
    const bh_test::MapContents before = bh_test::ReadMap(MapPath());
    ASSERT_TRUE(Update(0));
    const bh_test::MapContents map = bh_test::ReadMap(MapPath());
    for (const std::string& p : map.problems) ADD_FAILURE() << p;
    ASSERT_EQ(map.brushes.size(), 3u);
    EXPECT_EQ(map.brushes[0].name, "front_door");
    // The stored length leaves out the terminating NUL: "front_door" has 10 characters.
    EXPECT_EQ(map.brushes[0].name_len, 10u);
    EXPECT_EQ(map.brushes[0].mass, 9.0f);
    // The physics header keeps the compiled mass and takes the new coefficients.
    EXPECT_EQ(map.brushes[0].physics_mass, before.brushes[0].physics_mass);
    EXPECT_EQ(map.brushes[0].static_friction, 0.125f);
    EXPECT_EQ(map.brushes[0].dynamic_friction, 0.375f);
    EXPECT_EQ(map.brushes[0].elasticity, 0.625f);
    EXPECT_EQ(map.brushes[0].time_scale, 2.0f);
    EXPECT_EQ(map.brushes[0].points, before.brushes[0].points);
    EXPECT_EQ(map.brushes[1].name, "wall");
    EXPECT_EQ(map.brushes[1].death_particle, "dust");
    EXPECT_EQ(map.brushes[1].links, std::vector<uint32_t>{Scene().entity[0]->GetObjectID()});
    EXPECT_EQ(map.brushes[1].energy, 300u);
    // Geometry comes from the old map even where the brush's properties were refreshed.
    for (size_t b = 0; b < 3; b++) {
        ASSERT_EQ(map.brushes[b].surfaces.size(), before.brushes[b].surfaces.size());
        for (size_t s = 0; s < map.brushes[b].surfaces.size(); s++) {
            EXPECT_EQ(map.brushes[b].surfaces[s].positions, before.brushes[b].surfaces[s].positions);
            EXPECT_EQ(map.brushes[b].surfaces[s].control_points, before.brushes[b].surfaces[s].control_points);
        }
    }
}

// Entities, unlike brushes, are not tied to the old map's records: one is moved and one added, so
// two become three.
TEST_F(MapUpdateTest, EntitiesAreWrittenAnew)
{
    Scene().entity[0]->SetPosition({7, 8, 9});
    AddEntity("ITEM", {2, 2, 2}).SetVariableName("new_item");
    ASSERT_TRUE(Update(0));
    const bh_test::MapContents map = bh_test::ReadMap(MapPath());
    EXPECT_TRUE(map.problems.empty());
    ASSERT_EQ(map.entities.size(), 3u);
    EXPECT_EQ(map.entities[0].position[2], 9.0f);
    EXPECT_EQ(map.entities[2].variable_name, "new_item");
    EXPECT_EQ(map.entities[2].object_id, Scene().entity[2]->GetObjectID());
    EXPECT_EQ(map.mp_games, std::vector<std::string>{"ctf"});
}

TEST_F(MapUpdateTest, CellListsAreCopiedOrRefreshedOnRequest)
{
    // The reversed order shows that a refresh keeps the order of the table and does not sort it.
    State().cell[0].entities = {1, 0};
    State().cell[0].occluders = {1};
    State().cell[1].entities = {};
    ASSERT_TRUE(Update(0));
    ExpectSameChunks(Only(map_test::ReadChunks(MapPath()), "CellData"), Only(compiled_chunks, "CellData"));

    // Runs on the map the first update wrote, whose cell chunks were just shown to equal the
    // compiled ones.
    ASSERT_TRUE(Update(1));
    const std::vector<Chunk> cells = Only(map_test::ReadChunks(MapPath()), "CellData");
    const std::vector<Chunk> old = Only(compiled_chunks, "CellData");
    ASSERT_EQ(cells.size(), 2u);
    // Array 2 is the entity list, one little-endian 32-bit index each: {1, 0} gives 01 00 00 00 00
    // 00 00 00. Array 5 is the occluder list in the same form.
    EXPECT_EQ(cells[0].arrays[2], (Out().i32(1).i32(0).b));
    EXPECT_EQ(cells[0].arrays[5], Out().i32(1).b);
    EXPECT_TRUE(cells[1].arrays[2].empty());
    // Array 0 is left out because the cell record holds the counts, which do change: entities from
    // 1 to 2, occluders from 0 to 1.
    for (int a : {1, 3, 4, 6}) EXPECT_EQ(cells[0].arrays[size_t(a)], old[0].arrays[size_t(a)]) << a;
    const bh_test::MapContents map = bh_test::ReadMap(MapPath());
    for (const std::string& p : map.problems) ADD_FAILURE() << p;
    EXPECT_EQ(map.cells[0].entitycount, 2);
    EXPECT_EQ(map.cells[0].occludercount, 1);
    EXPECT_EQ(map.cells[0].objects, (std::vector<int32_t>{0, 2}));
}

TEST_F(MapUpdateTest, DeletingTheLastBrushRefusesTheUpdate)
{
    // Brushes 0 and 1 keep their places; only record 2 is left without a brush.
    Scene().DeleteBrush(2);
    EXPECT_FALSE(Update(0));
    ExpectRefused(compiled, "Error");
    EXPECT_EQ(host.asked.back().text,
              "Critical error! Some brushes which are in saved map were deleted.\nPlease, recompile whole project.");
    // ExpectRefused counts the files but does not read the backup, so its bytes are compared here.
    EXPECT_EQ(map_test::ReadFile(BackupPath()), compiled);
}

// Every later brush moved down one place, so each record names the brush that followed it.
TEST_F(MapUpdateTest, DeletingAnEarlierBrushRefusesTheUpdate)
{
    // Records 0 and 1 still find a brush at their index, but not their own: place 0 now holds the
    // former brush 1.
    Scene().DeleteBrush(0);
    EXPECT_FALSE(Update(0));
    ExpectRefused(compiled, "Error");
    EXPECT_EQ(host.asked.back().text,
              "Critical error! Some brushes which are in saved map were deleted.\nPlease, recompile whole project.");
}

TEST_F(MapUpdateTest, ChangedCellsRefuseARefreshOfTheirLists)
{
    // The scene now has three cells against two in the map.
    State().cell.push_back({});
    EXPECT_FALSE(Update(1));
    ExpectRefused(compiled, "Error");
    EXPECT_NE(host.asked.back().text.find("cells"), std::string::npos) << host.asked.back().text;
    // Copied unchanged, the cells need not match this run's.
    EXPECT_TRUE(Update(0));
}

TEST_F(MapUpdateTest, DamagedMapsAreRefusedAndLeftAsTheyWere)
{
    using Edit = std::function<void(std::vector<Chunk>&)>;
    // Returns a pointer into the vector, so each edit looks its chunk up afresh; inserting or
    // erasing chunks would invalidate it.
    auto brush_info = [](std::vector<Chunk>& c, uint32_t id) { return map_test::Find(c, "BrushInfo", id); };
    auto brush_data = [](std::vector<Chunk>& c, uint32_t id) { return map_test::Find(c, "BrushData", id); };
    // Each case damages one thing and names the text the refusal must contain. Surfaces count from
    // 0, so a box has 0 to 5: dropping the last record is reported as surface 5, while raising the
    // count to 7 is reported as surface 6.
    struct Case {
        const char* what;
        // Passed to Update. The CellData cases use 1, the mode that rebuilds those lists.
        unsigned char cells;
        Edit edit;
        const char* reason;
    } cases[] = {
        {"a brush record one byte short", 0, [&](auto& c) { brush_info(c, 0)->arrays[0].pop_back(); },
         "BrushInfo 0: the brush record"},
        {"a name longer than its length", 0, [&](auto& c) { brush_info(c, 0)->arrays[1].push_back('x'); },
         "BrushInfo 0: the name"},
        {"a surface record missing", 0, [&](auto& c) { brush_info(c, 1)->arrays.pop_back(); },
         "BrushInfo 1: surface 5"},
        {"a surface count past its records", 0, [&](auto& c) { brush_info(c, 1)->arrays[0][28] = 7; },
         "BrushInfo 1: surface 6"},
        {"control points one short", 0, [&](auto& c) { brush_info(c, 2)->arrays.back().resize(8 * 12); },
         "BrushInfo 2: the control points"},
        {"a triangle array cut", 0, [&](auto& c) { brush_data(c, 1)->arrays[3].pop_back(); },
         "BrushData 1: the surfaces"},
        {"a surface's arrays missing", 0,
         [&](auto& c) { brush_data(c, 0)->arrays.erase(brush_data(c, 0)->arrays.begin()); },
         "BrushData 0: the surfaces"},
        {"a physics point count past its array", 0,
         [&](auto& c) {
             // The physics header is counted from the end, fourth from last, because the surface
             // arrays stand before it.
             Bytes& h = brush_data(c, 0)->arrays[brush_data(c, 0)->arrays.size() - 4];
             // Raises the low byte of the point count while the point array keeps its size.
             h[96] += 1;
         },
         "BrushData 0: the physics mesh"},
        {"a physics header cut", 0,
         [&](auto& c) { brush_data(c, 1)->arrays[brush_data(c, 1)->arrays.size() - 4].resize(100); },
         "BrushData 1: the physics header"},
        {"a brush record twice", 0, [&](auto& c) { c.insert(c.begin() + 1, *brush_info(c, 0)); },
         "BrushInfo 0 is there twice"},
        {"brush data of no brush record", 0, [&](auto& c) { brush_data(c, 2)->id = 7; },
         "Some brushes which are in saved map were deleted"},
        {"a negative link count", 0, [&](auto& c) { bh::WriteI32LE(brush_info(c, 1)->arrays[0].data() + 32, -1); },
         "BrushInfo 1: a negative count"},
        {"a cell's entity list cut", 1, [&](auto& c) { map_test::Find(c, "CellData", 0)->arrays[2].clear(); },
         "CellData 0: a list"},
        {"a cell record of 44 bytes", 1, [&](auto& c) { map_test::Find(c, "CellData", 1)->arrays[0].pop_back(); },
         "CellData 1: the cell record"},
        {"a cell twice", 1, [&](auto& c) { map_test::Find(c, "CellData", 1)->id = 0; }, "CellData 0 is there twice"},
        {"a cell list missing", 1, [&](auto& c) { map_test::Find(c, "CellData", 1)->arrays.pop_back(); },
         "CellData 1: the cell record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so damage does not add up.
        std::vector<Chunk> chunks = compiled_chunks;
        c.edit(chunks);
        map_test::WriteChunks(MapPath(), chunks);
        // The refused update must leave the damaged file, not the compiled one, so the bytes to
        // compare are read after writing it.
        const std::string before = map_test::ReadFile(MapPath());
        // host gathers questions over all cases; exactly one more per case proves that the last
        // one belongs to this case.
        const size_t asked = host.asked.size();
        EXPECT_FALSE(Update(c.cells));
        EXPECT_EQ(host.asked.size(), asked + 1);
        ExpectRefused(before, "Error");
        EXPECT_NE(host.asked.back().text.find(c.reason), std::string::npos) << host.asked.back().text;
    }
}

TEST_F(MapUpdateTest, NoPreviousMapIsReported)
{
    std::filesystem::remove(MapPath());
    EXPECT_FALSE(Update(0));
    EXPECT_FALSE(std::filesystem::exists(MapPath()));
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].caption, "Compile entity error");
    EXPECT_EQ(host.asked[0].text, "!!!! Error !!!! Older map wasn't found so data cannot be copied from it.");
    const std::string line = "!!!! Error !!!! Older map wasn't found so data cannot be copied from it.\r\n";
    // Only the end of the log is compared, so earlier lines do not matter. The log line has the
    // dialog's wording plus a line break.
    EXPECT_EQ(dlg.GetText().substr(dlg.GetText().size() - line.size()), line);
}

TEST_F(MapUpdateTest, FileThatIsNoMapIsReported)
{
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the update opens the file.
        std::ofstream(MapPath(), std::ios::binary) << "not a chunk file";
    }
    EXPECT_FALSE(Update(0));
    // A file that cannot be read as chunks gets a different caption from a map whose records are
    // damaged.
    ExpectRefused("not a chunk file", "Compile entity error");
}

TEST_F(MapUpdateTest, ReadOnlyMapIsReportedAndKept)
{
    ::chmod(MapPath().c_str(), 0444);
    EXPECT_FALSE(Update(0));
    ExpectRefused(compiled, "Compile entity error");
    // The dialog and the log word this message differently, so each is checked by itself.
    EXPECT_EQ(host.asked.back().text, "Error ! Cannot open a target file name.");
    EXPECT_NE(dlg.GetText().find("!!!! Error !!!! Cannot open a target file name.\r\n"), std::string::npos);
}

}  // namespace
