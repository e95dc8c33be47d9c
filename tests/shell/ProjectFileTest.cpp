// The project file: the record layouts typed out from the format's tables, round trips, older versions,
// material renumbering, hostile files refused with the open scene untouched, and saving that never loses the
// previous file.
#include "shell/ProjectFile.h"

#include <gtest/gtest.h>

#include "entities/ActorGroup.h"
#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "foundation/UChunkFile.h"
#include "objects/Brush.h"
#include "platform/ByteOrder.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/ProjectBrushRecord.h"
#include "support/ChunkList.h"
#include "support/GlobalState.h"
#include "support/MaterialLibraryFake.h"
#include "support/TempDir.h"
#include "windows/TextureDlg.h"

#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bh_test::Bytes;
using bh_test::Chunk;
using bh_test::F32s;
using bh_test::Find;
using bh_test::ReadChunks;
using bh_test::Text;
using bh_test::U32;
using bh_test::WriteChunks;

// Reads in binary so that two saves can be compared byte for byte. A path that cannot be opened
// gives an empty string and no error, and two unreadable files would compare equal, so callers
// first assert that the save succeeded.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds one entity definition in the text form the parser reads. The closing brace is appended
// straight after the parameters, so each parameter line passed in has to end with its own newline.
std::string Template(const std::string& header, const std::string& type, const std::string& parameters)
{
    return "#" + header + "\n#Type <" + type + ">\n#TraceType <Trace>\n#EntityLocation <Anywhere>\n" +
           "#EditorImage\n{\n    MODEL BOX\n    COLOR 255 255 0\n}\n#Parameters\n{\n" + parameters + "}\n\n";
}

// Gives each test a small material library, three entity templates and a scene to fill. Save
// writes the current scene together with the controller member, and Load can replace both, so
// tests set up state, save, perhaps edit the chunks, load, and then inspect the scene and the
// controller.
class ProjectFileTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories("Brackenhold/Projects");
        // The stream is a temporary that is destroyed at the end of this statement, which flushes
        // and closes the file before the parser opens it.
        std::ofstream("Brackenhold/entities.def", std::ios::binary)
            << Template("Lights\\Omni", "POINT_LIGHT", "    FLOAT range = 100.0; // reach\n")
            << Template("Paths\\target_point", "TARGET_POINT", "    FLOAT delay = 0.0; // wait\n")
            << Template("Items\\medkit", "ITEM", "    INT amount = 25; // health\n");
        // The path uses a backslash although the folder was made with a slash, so the template
        // count below also shows that the parser accepts such paths.
        parser = std::make_unique<EntityParser>("Brackenhold\\entities.def");
        ASSERT_EQ(parser->GetTemplateCount(), 3);
        globals.Controller().texture_dlg = &page;
        // The order matters to the test that removes a material from the library by position:
        // stone is at 0, wood at 1 and glass at 2 in their class.
        for (const char* name : {"stone", "wood", "glass"}) bh_test::AddLibraryMaterial(page, "walls", name, "t", name);
        context.materials = &page;
        context.entities = parser.get();
    }

    // Looks up the world pointer on each call because a successful load puts another scene there.
    // Brush and entity pointers taken before a load must not be used after it.
    World& Scene() { return *world; }

    // Adds an unselected brush spanning x to x + size on the x axis and 0 to size on the other
    // two, with the four upper corners first and the four lower ones after them. With x = 64 and
    // size 16 the corners run from (64, 0, 0) to (80, 16, 16) and the pivot is (72, 8, 8).
    Brush* AddBox(float x, uint32_t type = BRUSH_BOX, float size = 16.0f)
    {
        _D3DVECTOR lo(x, 0.0f, 0.0f), hi(x + size, size, size);
        _D3DVECTOR box[8] = {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                             {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}};
        _D3DVECTOR pivot = (lo + hi) * 0.5f;
        _D3DCOLORVALUE color = {0.5f, 0.25f, 1.0f, 1.0f};
        uint32_t segments = 4;
        Brush* b = new Brush(type, box, pivot, color, segments, VIEW_TOP, nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
        b->is_selected = 0;
        EXPECT_TRUE(Scene().AddBrush(b));
        b->GenerateNewObjectID();
        return b;
    }

    // Makes an entity as a copy of its template. The position is set after the copy, since the
    // assignment would overwrite it, and the scene then takes the entity into its list.
    Entity* AddEntity(const char* template_name, _D3DVECTOR position)
    {
        Entity* e = new Entity;
        *e = *parser->GetTemplate(template_name, 0);
        e->SetPosition(position);
        EXPECT_TRUE(Scene().NewEntityCreated(e, 0));
        return e;
    }

    // Covers flat and curved surfaces alike, because a cylinder has both and each kind keeps its
    // material index in its own array.
    void SetMaterial(Brush* b, int index)
    {
        for (int s = 0; s < b->surface_count; s++) b->surface_texture[s].index = index;
        for (int s = 0; s < b->curved_surface_count; s++) b->curved_surface_texture[s].index = index;
    }

    // A level with something of every record: flat and curved brushes, links, materials (one unused),
    // entities (one a path key), groups, games, views, boxes.
    void BuildLevel()
    {
        // The returned indices are asserted because later tests rely on them: stone 1, wood 2,
        // glass 3. Index 0 stands for no material, so the table then counts four entries.
        ASSERT_EQ(page.GetNewMaterial("walls", "stone"), 1);
        ASSERT_EQ(page.GetNewMaterial("walls", "wood"), 2);
        ASSERT_EQ(page.GetNewMaterial("walls", "glass"), 3);
        Brush* a = AddBox(0.0f);
        Brush* c = AddBox(64.0f, BRUSH_CYLINDER);
        Brush* d = AddBox(128.0f);
        SetMaterial(a, 1), SetMaterial(c, 3), SetMaterial(d, 3);  // wood is used by nothing
        a->SetName("door");
        a->properties = BRUSH_PROP_DYNAMIC | BRUSH_PROP_LADDER;
        a->mass = 12.5f, a->energy = 300, a->coll_dmg = 2.0f;
        c->is_hidden = 1;
        Entity* light = AddEntity("Omni", {1.0f, 2.0f, 3.0f});
        // This entity takes scene index 1 and is the one a project leaves out. It sits between two
        // stored entities on purpose, so that the medkit at index 2 has to move down to 1 when the
        // file is loaded.
        AddEntity("target_point", {5.0f, 5.0f, 5.0f});
        Entity* kit = AddEntity("medkit", {-8.0f, 0.0f, 4.0f});
        kit->SetVariableName("kit_1");
        a->AddLinkedObjectID(light->GetObjectID());
        light->AddLinkedObjectID(kit->GetObjectID());
        Selection* gb = new Selection;
        Selection* ge = new Selection;
        // The group names brushes 0 and 2 and entity 2. The entity lies behind the one that is not
        // stored, so a load that kept the raw index would point past the two entities it has.
        gb->AddItem(0), gb->AddItem(2), ge->AddItem(2);
        ASSERT_TRUE(Scene().AddGroup(gb, ge));
        Scene().mp_games_count = 2;
        std::strcpy(Scene().mp_games[0], "deathmatch");
        std::strcpy(Scene().mp_games[1], "capture");
        std::strcpy(Scene().map_file, "demo_level");
        std::strcpy(Scene().map_name, "The Hold");
        // Each view gets a different changed field, so a mix-up in the order of the stored views
        // shows in the tests. Here 0 is the top view, 1 the front, 2 the left and 3 the
        // perspective view.
        controller.views[0].zoom_in = 4;
        controller.views[1].view_position[0] = -300;
        controller.views[2].zoom_out = 8;
        controller.views[3].camera_position = {10.0f, 20.0f, -30.0f};
        controller.views[3].camera_rotation = {0.5f, 1.0f, 0.0f};
        controller.cordon_box[0] = {1.0f, 2.0f, 3.0f};
        controller.clip_box[7] = {-1.0f, -2.0f, -3.0f};
    }

    // Saves the scene with the fixture's controller state. The backup flag decides whether an
    // existing file is kept under the added ending .bkp.
    bool Save(const std::string& path, bool backup = false)
    {
        return WriteProjectFile(path.c_str(), Scene(), controller, backup);
    }
    // Loads into a local state and copies it to the controller only on success, so a refused file
    // leaves the controller as it was. The error text is cleared first, so a text found afterwards
    // comes from this call.
    bool Load(const std::string& path)
    {
        error.clear();
        ProjectControllerState loaded;
        const bool ok = LoadProjectFile(path.c_str(), context, loaded, error);
        if (ok) controller = loaded;
        return ok;
    }

    // Everything a project keeps of the scene, as text.
    std::string Dump()
    {
        std::ostringstream o;
        World& w = Scene();
        o << "brushes " << w.brush_count << " entities " << w.entity_count << " groups " << w.group_count
          << " materials " << w.material_count << " map " << w.map_file << "/" << w.map_name << "\n";
        // Starts at 1 because slot 0 is the entry for no material.
        for (int i = 1; i < w.material_count; i++) o << w.material_class[i] << "\\" << w.material_name[i] << "\n";
        for (int i = 0; i < w.brush_count; i++) {
            Brush* b = w.brush[i];
            o << "b " << b->type << " id " << b->GetObjectID() << " s " << b->surface_count << " c "
              << b->curved_surface_count << " h " << int(b->is_hidden) << " p " << b->properties << " m " << b->mass
              << " e " << b->energy << " n " << (b->name ? b->name : "-") << " links";
            for (int k = 0; k < b->GetLinkedObjectsCount(); k++) o << " " << b->GetLinkedObjectID(k);
            for (int s = 0; s < b->surface_count; s++) {
                o << " [" << b->surface_texture[s].index;
                for (int v = 0; v < b->surface_vertex_count[s]; v++)
                    o << " " << b->surface_vertices[s][v].x << "," << b->surface_vertices[s][v].y << ","
                      << b->surface_vertices[s][v].z;
                o << "]";
            }
            // Curved surfaces are reduced to their material and vertex count, which is enough to
            // notice a surface that was not tessellated or was tessellated differently.
            for (int s = 0; s < b->curved_surface_count; s++)
                o << " {" << b->curved_surface_texture[s].index << " " << b->curved_surface_vertex_count[s] << "}";
            o << "\n";
        }
        for (int i = 0; i < w.entity_count; i++) {
            Entity* e = w.entity[i];
            o << "e " << e->GetName() << " id " << e->GetObjectID() << " at " << e->GetPosition().x << ","
              << e->GetPosition().y << "," << e->GetPosition().z << " var "
              << (e->GetVariableName() ? e->GetVariableName() : "-") << " links";
            for (int k = 0; k < e->GetLinkedObjectsCount(); k++) o << " " << e->GetLinkedObjectID(k);
            o << "\n";
        }
        for (int g = 0; g < w.group_count; g++) {
            o << "g";
            // Half 0 of a group lists brush indices and half 1 entity indices. The half is printed
            // before each index, so a member that changes sides also changes the text.
            for (int half = 0; half < 2; half++)
                for (int k = 0; k < w.group[g][half]->GetItemCount(); k++)
                    o << " " << half << ":" << w.group[g][half]->list[k];
            o << "\n";
        }
        for (int k = 0; k < w.mp_games_count; k++) o << "mp " << w.mp_games[k] << "\n";
        return o.str();
    }

    // Declared first, so the folder is made before the other members and outlives them.
    bh_test::TempDir dir;
    TextureDlg page;
    std::unique_ptr<EntityParser> parser;
    // Holds plain pointers to the material page and the parser, both owned by the fixture, so
    // those must live through each load.
    ProjectLoadContext context;
    ProjectControllerState controller;
    std::string error;
};

TEST_F(ProjectFileTest, ABoxBrushRecordIsLaidOutFieldByField)
{
    Brush* b = AddBox(0.0f);
    SetMaterial(b, 2);
    b->surface_texture[0].shift = {0.25f, -0.5f};
    b->surface_texture[0].flip_v = 1;
    b->surface_texture[0].fitted = 1;
    // The position in this table is the scene's material number and the value is the number
    // written to the file. The brush uses material 2, so 7 must appear in its record.
    std::vector<int32_t> map = {0, 0, 7};  // scene material 2 is file material 7
    {
        // The inner scope ends the chunk file's life before it is read back, and the result of
        // closing it is checked because a write can fail as late as that.
        UChunkFile file("brush.bin", CFM_Create);
        file.CreateChunk("BrushData", 0);
        WriteBrushRecord(file, *b, &map);
        file.CloseChunk();
        ASSERT_TRUE(file.CloseChunkFile());
    }
    std::vector<Chunk> chunks = ReadChunks("brush.bin");
    ASSERT_EQ(chunks.size(), 1u);
    // The brush has no links, so no id array follows the head and the counts records start at
    // index 1. A linked brush has everything from there on shifted by one.
    const std::vector<Bytes>& a = chunks[0].arrays;
    ASSERT_EQ(a.size(), 64u) << "1 head + 6 counts + 6 x 7 surface arrays + 15 trailing items";

    // The head adds up to 147 bytes: type 4, eight corners 96, pivot 12, packed colour 4, four
    // colour floats 16, then the flat surface, curved surface and link counts at bytes 132, 136
    // and 140, and three single bytes. The damage tests write to these same offsets.
    Bytes head = U32(BRUSH_BOX);
    for (int k = 0; k < 8; k++) {
        Bytes c = F32s({b->bbox[k].x, b->bbox[k].y, b->bbox[k].z});
        head.insert(head.end(), c.begin(), c.end());
    }
    // The packed colour is cut down to whole steps, not rounded: 0.5 x 255 = 127.5 gives 7F, 0.25
    // x 255 = 63.75 gives 3F, and both the blue and alpha values of 1 give FF.
    for (Bytes part : {F32s({b->pivot.x, b->pivot.y, b->pivot.z}), U32(0xFF7F3FFF), F32s({0.5f, 0.25f, 1.0f, 1.0f}),
                       U32(6), U32(0), U32(0)})
        head.insert(head.end(), part.begin(), part.end());
    head.insert(head.end(), {0, 0, 0});
    EXPECT_EQ(a[0], head);
    for (int s = 0; s < 6; s++) {
        Bytes counts;
        // A box side has 4 vertices, 2 triangles and 4 edges. The fourth number, at byte 12, is
        // the control-point count and is zero on a flat surface.
        for (uint32_t v : {4u, 2u, 4u, 0u, 0u}) {
            Bytes f = U32(v);
            counts.insert(counts.end(), f.begin(), f.end());
        }
        EXPECT_EQ(a[1 + s], counts) << "surface " << s;
    }
    // The first surface's seven arrays.
    EXPECT_EQ(a[7].size(), 48u);
    // The array sizes follow from the counts: 4 vertices x 12 bytes = 48, 4 x 8 = 32 for the
    // texture coordinates, 2 triangles x 3 indices x 2 bytes = 12, and 4 edges x 2 x 2 = 16. The
    // normal and the diffuse colour are stored once for the surface and not per vertex.
    EXPECT_EQ(a[8], F32s({b->surface_normal[0][0].x, b->surface_normal[0][0].y, b->surface_normal[0][0].z}));
    EXPECT_EQ(a[9].size(), 32u);
    EXPECT_EQ(a[10], U32(b->surface_diffuse[0][0]));
    EXPECT_EQ(a[11].size(), 12u);
    EXPECT_EQ(a[12].size(), 16u);
    // Seven floats take 28 bytes and three flags follow, which puts the material number at byte
    // 31. The fitted flag comes last and makes the record 36 bytes long.
    Bytes tex = F32s({0.25f, -0.5f, b->surface_texture[0].scale.u, b->surface_texture[0].scale.v,
                      b->surface_texture[0].size.u, b->surface_texture[0].size.v, b->surface_texture[0].rotation});
    tex.insert(tex.end(), {0, 1, 0});
    Bytes index = U32(7);
    tex.insert(tex.end(), index.begin(), index.end());  // unaligned at 31
    tex.push_back(1);
    EXPECT_EQ(a[13], tex);
    // Items 7 to 21 after the six surfaces.
    const size_t t = 1 + 6 + 42;
    // The trailing items run from index 49 to 63. A named brush has its name's bytes right after
    // the length at t + 2, which would move the later items up by one.
    EXPECT_EQ(a[t + 0], U32(b->GetObjectID()));
    EXPECT_EQ(a[t + 1], U32(0));        // properties
    EXPECT_EQ(a[t + 2], U32(0));        // no name: no bytes follow
    EXPECT_EQ(a[t + 3], U32(0));        // energy
    EXPECT_EQ(a[t + 4], F32s({1.0f}));  // mass
    EXPECT_EQ(a[t + 5], U32(0));        // no death particle
    EXPECT_EQ(a[t + 6], F32s({b->elasticity}));
    EXPECT_EQ(a[t + 9], Bytes(8, 0));  // terrain size
    EXPECT_EQ(a[t + 14], U32(0));      // link action
}

TEST_F(ProjectFileTest, TheProjectChunksFollowTheirTables)
{
    BuildLevel();
    ASSERT_TRUE(Save("Brackenhold/Projects/level.bhp"));
    std::vector<Chunk> chunks = ReadChunks("Brackenhold/Projects/level.bhp");
    std::vector<std::string> order;
    // Neighbouring chunks of one name are folded into one entry. A chunk that turned up again
    // after another kind would still add a second entry and fail the comparison.
    for (const Chunk& c : chunks)
        if (order.empty() || order.back() != c.name) order.push_back(c.name);
    EXPECT_EQ(order, (std::vector<std::string>{"FormatID", "BrushData", "MaterialData", "EntityData", "MapInfo",
                                               "GroupInfo", "CordonBounds", "MPGames", "AIGroups", "Decals"}));
    EXPECT_EQ(Find(chunks, "FormatID")->arrays[0], Text("Brackenhold2000 Project v2.0"));
    // The text has 28 characters and is stored with its terminating zero.
    EXPECT_EQ(Find(chunks, "FormatID")->arrays[0].size(), 29u);

    // Only the used materials, numbered from 1 without a gap; surfaces point at the new numbers.
    ASSERT_EQ(Find(chunks, "MaterialData", 1)->id, 2u);
    EXPECT_EQ(Find(chunks, "MaterialData", 2), nullptr);
    Bytes stone = Text("walls", 32), glass = Text("walls", 32);
    Bytes sn = Text("stone", 32), gn = Text("glass", 32);
    stone.insert(stone.end(), sn.begin(), sn.end());
    glass.insert(glass.end(), gn.begin(), gn.end());
    EXPECT_EQ(Find(chunks, "MaterialData", 0)->arrays[0], stone);
    EXPECT_EQ(Find(chunks, "MaterialData", 1)->arrays[0], glass);
    Bytes texture = Text("t", 32), tn = Text("glass", 32);
    texture.insert(texture.end(), tn.begin(), tn.end());
    EXPECT_EQ(Find(chunks, "MaterialData", 1)->arrays[1], texture);
    const Chunk* third = Find(chunks, "BrushData", 2);
    // Array 13 is the seventh array of the first surface: one head, six counts records, then six
    // arrays to skip. This works because brush 2 has no links.
    EXPECT_EQ(bh::ReadI32LE(&third->arrays[1 + 6 + 6][31]), 2) << "glass was 3, is 2 in the file";
    EXPECT_EQ(Scene().material_count, 4) << "the scene keeps its table";

    // The path key is left out; the next entity's id shows the gap.
    ASSERT_EQ(Find(chunks, "EntityData", 0)->id, 0u);
    // The chunk id is the scene index and is not renumbered, so ids 0 and 2 appear. The group
    // chunk checked below also stores 2, and a load can match the two.
    ASSERT_EQ(Find(chunks, "EntityData", 1)->id, 2u);
    EXPECT_EQ(Find(chunks, "EntityData", 2), nullptr);
    const Chunk* kit = Find(chunks, "EntityData", 1);
    EXPECT_EQ(kit->arrays[0], Text("medkit"));
    EXPECT_EQ(kit->arrays[1], Text("ITEM"));
    EXPECT_EQ(kit->arrays[2], F32s({-8.0f, 0.0f, 4.0f}));
    EXPECT_EQ(kit->arrays[3], Text("kit_1"));
    // Counted from the end because the length of the front varies: an id array follows the link
    // count only if the entity has links.
    const size_t n = kit->arrays.size();
    EXPECT_EQ(kit->arrays[n - 3], U32(Scene().entity[2]->GetObjectID()));
    EXPECT_EQ(kit->arrays[n - 2], U32(0));
    EXPECT_EQ(kit->arrays[n - 1], Bytes{}) << "a zero-length id array";

    const Chunk* info = Find(chunks, "MapInfo");
    ASSERT_EQ(info->arrays.size(), 6u);
    EXPECT_EQ(info->arrays[0], Text("demo_level", 260));
    EXPECT_EQ(info->arrays[5], Text("The Hold", 260));
    // A view record is 72 bytes: pan at 0, zoom in at 8, zoom out at 12 and camera position at 16,
    // so the default camera's z value of -500 lands at byte 24. All remaining bytes are expected
    // to be zero.
    Bytes front(72, 0);  // the front view comes first: pan -300, zoom 1:1, its camera default
    bh::WriteI32LE(&front[0], -300), bh::WriteI32LE(&front[8], 1), bh::WriteI32LE(&front[12], 1);
    bh::WriteF32LE(&front[24], -500.0f);
    EXPECT_EQ(info->arrays[1], front);
    // The stored order of the views differs from the controller's order: controller view 1 is
    // stored first, then 0, 2 and 3.
    EXPECT_EQ(bh::ReadI32LE(&info->arrays[2][8]), 4) << "then the top view";
    EXPECT_EQ(bh::ReadI32LE(&info->arrays[3][12]), 8) << "then the left view";
    EXPECT_EQ(bh::ReadF32LE(&info->arrays[4][16]), 10.0f) << "then the perspective view";

    const Chunk* group = Find(chunks, "GroupInfo");
    Bytes members = U32(0), two = U32(2);
    members.insert(members.end(), two.begin(), two.end());
    EXPECT_EQ(group->arrays[0], members);
    EXPECT_EQ(group->arrays[1], U32(2));
    const Chunk* cordon = Find(chunks, "CordonBounds");
    ASSERT_EQ(cordon->arrays.size(), 2u);
    // Each box is stored as its corners in order, so corner 0 fills the first 12 bytes of the
    // cordon array and corner 7 the last 12 bytes of the clip array.
    EXPECT_EQ(Bytes(cordon->arrays[0].begin(), cordon->arrays[0].begin() + 12), F32s({1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(Bytes(cordon->arrays[1].end() - 12, cordon->arrays[1].end()), F32s({-1.0f, -2.0f, -3.0f}));
    const Chunk* games = Find(chunks, "MPGames");
    EXPECT_EQ(games->arrays, (std::vector<Bytes>{U32(2), Text("deathmatch"), Text("capture")}));
    EXPECT_EQ(Find(chunks, "Decals")->arrays, (std::vector<Bytes>{U32(0)}));
}

TEST_F(ProjectFileTest, LoadThenSaveGivesTheSameBytesAndTheSameScene)
{
    BuildLevel();
    ASSERT_TRUE(Save("first.bhp"));
    World* before = world;
    ASSERT_TRUE(Load("first.bhp")) << error;
    EXPECT_NE(world, before) << "a fresh scene replaced the open one";
    // The reference is taken after the first load and not from the built level, since saving drops
    // the path key and the unused wood and the indices close up. From here on nothing more should
    // change.
    const std::string dump = Dump();
    EXPECT_EQ(Scene().brush_count, 3);
    EXPECT_EQ(Scene().entity_count, 2) << "the path key is not stored";
    EXPECT_EQ(Scene().material_count, 3) << "the unused material was not stored";
    EXPECT_EQ(page.UsedMaterialsCount(), 2);
    EXPECT_GT(Scene().brush[1]->curved_surface_vertex_count[0], 0) << "curves tessellated again";
    EXPECT_STREQ(Scene().brush[0]->name, "door");
    EXPECT_EQ(Scene().brush[0]->energy, 300);
    EXPECT_TRUE(controller.has_views);
    EXPECT_EQ(controller.views[0].zoom_in, 4);
    EXPECT_EQ(controller.views[2].zoom_out, 8);
    EXPECT_EQ(controller.views[3].camera_rotation.y, 1.0f);
    // The group's entity half moved with the entity: index 2 was the kit, now at 1.
    ASSERT_EQ(Scene().group_count, 1);
    // Chunk ids 0 and 2 become entity indices 0 and 1, and the group has to follow that same
    // mapping.
    EXPECT_EQ(Scene().group[0][1]->GetItemCount(), 1);
    EXPECT_EQ(Scene().group[0][1]->list[0], 1u);

    ASSERT_TRUE(Save("second.bhp"));
    ASSERT_TRUE(Load("second.bhp")) << error;
    EXPECT_EQ(Dump(), dump);
    ASSERT_TRUE(Save("third.bhp"));
    // The first file is not compared, because its entity ids still have the gap that loading
    // closes. The second and third are both written from scenes without one.
    EXPECT_TRUE(ReadFile("second.bhp") == ReadFile("third.bhp"));
}

TEST_F(ProjectFileTest, AnEmptySceneRoundTripsWithItsViews)
{
    controller.views[1].zoom_out = 2;
    ASSERT_TRUE(Save("empty.bhp"));
    // Resets the state so that the zoom checked below can come only from the file.
    controller = ProjectControllerState{};
    ASSERT_TRUE(Load("empty.bhp")) << error;
    EXPECT_EQ(Scene().brush_count + Scene().entity_count + Scene().group_count, 0);
    EXPECT_EQ(controller.views[1].zoom_out, 2);
    EXPECT_EQ(Scene().actor_groups.GetCount(), 2) << "Player and Bots";
}

TEST_F(ProjectFileTest, AMaterialMissingFromTheLibraryLeavesItsSurfacesBare)
{
    BuildLevel();
    // Gives wood a user, so that all three materials are stored and keep the file numbers 1, 2 and
    // 3.
    SetMaterial(Scene().brush[2], 2);  // stone, wood, glass all used now
    ASSERT_TRUE(Save("three.bhp"));
    // The material is removed from the library after saving, so the file names one that the loader
    // can no longer find.
    page.classes[0].materials.erase(page.classes[0].materials.begin() + 1);  // wood
    ASSERT_FALSE(page.MaterialExist("walls", "wood"));
    ASSERT_TRUE(Load("three.bhp")) << error;
    EXPECT_EQ(Scene().material_count, 3);
    // File materials 1 stone, 2 wood, 3 glass: wood's surfaces lose it, glass moves down to 2.
    EXPECT_EQ(Scene().brush[0]->surface_texture[0].index, 1);
    EXPECT_EQ(Scene().brush[2]->surface_texture[0].index, 0);
    EXPECT_EQ(Scene().brush[1]->curved_surface_texture[0].index, 2);
    EXPECT_STREQ(Scene().material_name[2], "glass");
}

TEST_F(ProjectFileTest, DuplicateMaterialsInAFileShareOneEntry)
{
    BuildLevel();
    ASSERT_TRUE(Save("dup.bhp"));
    std::vector<Chunk> chunks = ReadChunks("dup.bhp");
    // Only the contents are copied. The record keeps its chunk id of 2, so the surfaces stored
    // with 2 have to be led to entry 1 when the loader finds stone already there.
    Find(chunks, "MaterialData", 1)->arrays = Find(chunks, "MaterialData", 0)->arrays;  // glass becomes stone
    WriteChunks("dup.bhp", chunks);
    ASSERT_TRUE(Load("dup.bhp")) << error;
    EXPECT_EQ(Scene().material_count, 2);
    EXPECT_EQ(Scene().brush[1]->curved_surface_texture[0].index, 1);
    EXPECT_EQ(Scene().brush[2]->surface_texture[0].index, 1);
}

TEST_F(ProjectFileTest, OlderVersionsStoreSingleLinksAsEntityIndices)
{
    BuildLevel();
    ASSERT_TRUE(Save("new.bhp"));
    std::vector<Chunk> chunks = ReadChunks("new.bhp");
    // The mixed case shows that the version text is matched without regard to case.
    Find(chunks, "FormatID")->arrays[0] = Text("BRACKENHOLD2000 project V1.1");
    // Brush 0: the link field holds entity index 1 (the kit, once the path key is not read back), no id array.
    Chunk* b0 = Find(chunks, "BrushData", 0);
    // The field already held 1 as a link count. The older format reads the same number as an
    // entity index, so the id array behind it has to go, or every later array would be read one
    // place off.
    bh::WriteI32LE(&b0->arrays[0][140], 1);
    b0->arrays.erase(b0->arrays.begin() + 1);
    // Every brush without links: -1.
    for (int k = 1; k < 3; k++) bh::WriteI32LE(&Find(chunks, "BrushData", k)->arrays[0][140], -1);
    // Entities: one link value in place of count and ids.
    for (int k = 0; k < 2; k++) {
        Chunk* e = Find(chunks, "EntityData", k);
        const uint32_t links = bh::ReadU32LE(e->arrays[4].data());
        if (links > 0) e->arrays.erase(e->arrays.begin() + 5);
        // The light had a link and gets 77, and the medkit had none and gets -1. An entity's value
        // is expected back unchanged as the link id, while a brush's value is an index that is
        // turned into that entity's id.
        e->arrays[4] = U32(links > 0 ? 77u : 0xFFFFFFFFu);
    }
    WriteChunks("old.bhp", chunks);
    ASSERT_TRUE(Load("old.bhp")) << error;
    ASSERT_EQ(Scene().brush[0]->GetLinkedObjectsCount(), 1);
    EXPECT_EQ(Scene().brush[0]->GetLinkedObjectID(0), Scene().entity[1]->GetObjectID());
    EXPECT_EQ(Scene().brush[1]->GetLinkedObjectsCount(), 0);
    ASSERT_EQ(Scene().entity[0]->GetLinkedObjectsCount(), 1);
    EXPECT_EQ(Scene().entity[0]->GetLinkedObjectID(0), 77u);
    EXPECT_EQ(Scene().entity[1]->GetLinkedObjectsCount(), 0);
    EXPECT_EQ(ProjectVersionOf("brackenhold2000 project v2.0"), 0x200);
    EXPECT_EQ(ProjectVersionOf("Something else"), 0x100);
}

TEST_F(ProjectFileTest, ABrushChunkEndingEarlyTakesTheDefaults)
{
    Brush* b = AddBox(0.0f);
    // The two values lie on either side of a cut-off: 0.005 is expected back as 0 and 0.01 as
    // itself.
    b->coll_dmg = 0.005f, b->touch_dmg = 0.01f;
    ASSERT_TRUE(Save("full.bhp"));
    std::vector<Chunk> chunks = ReadChunks("full.bhp");
    std::vector<Chunk> early = chunks;
    std::vector<Bytes>& a = Find(early, "BrushData")->arrays;
    // An unlinked box has 64 arrays. Dropping 13 leaves 51, and the last two are the object id at
    // 49 and the properties at 50.
    a.resize(a.size() - 13);  // ends after the properties
    // Stores an id with the top bit set. Such an id is not kept, and the brush must receive a new
    // one below 0x80000000.
    bh::WriteU32LE(a[a.size() - 2].data(), 0x80000001u);
    WriteChunks("early.bhp", early);
    ASSERT_TRUE(Load("early.bhp")) << error;
    Brush* r = Scene().brush[0];
    EXPECT_EQ(r->energy, 0);
    EXPECT_EQ(r->mass, 1.0f);
    EXPECT_EQ(r->elasticity, 0.0f);
    EXPECT_EQ(r->dynamic_friction, 0.0f);
    EXPECT_EQ(r->time_scale, 1.0f);
    EXPECT_EQ(r->rotation_factor, 1.0f);
    EXPECT_NE(r->GetObjectID(), 0x80000001u);
    EXPECT_LT(r->GetObjectID(), 0x80000000u) << "a new id from the scene";
    ASSERT_TRUE(Load("full.bhp")) << error;
    EXPECT_EQ(Scene().brush[0]->coll_dmg, 0.0f);
    EXPECT_EQ(Scene().brush[0]->touch_dmg, 0.01f);
}

TEST(ProjectViewState, AZoomOutsideTheFifteenLevelsGoesToTheNearest)
{
    // The fifteen levels are the powers of two from 1 to 128 in each direction, with 1:1 shared.
    // So 3 goes to 2, 256 to 128, and anything below 1 to 1. If both sides are above 1, as in 4:4,
    // zooming in wins and the other becomes 1.
    struct Case {
        int32_t in, out, want_in, want_out;
    } cases[] = {{0, 0, 1, 1}, {1, 0, 1, 1},     {3, 1, 2, 1},       {256, 1, 128, 1},
                 {4, 4, 4, 1}, {1, 128, 1, 128}, {-5, 1000, 1, 128}, {16, 1, 16, 1}};
    for (const Case& c : cases) {
        ProjectViewState v;
        v.zoom_in = c.in, v.zoom_out = c.out;
        uint8_t b[72];
        // The value passes through both packing and unpacking, so the test fixes the result of the
        // pair and not which of the two limits it.
        PackViewState(v, b);
        const ProjectViewState r = UnpackViewState(b);
        EXPECT_EQ(r.zoom_in, c.want_in) << c.in << ":" << c.out;
        EXPECT_EQ(r.zoom_out, c.want_out) << c.in << ":" << c.out;
    }
}

TEST(ProjectMapName, OnlyPlainRelativeNamesPass)
{
    // A dot inside a name and a backslash between folders are allowed.
    for (const char* good : {"level", "sub\\level", "a.b"}) EXPECT_TRUE(IsSafeMapFileName(good)) << good;
    // Refused are the empty name, any part that is only one or two dots, a leading separator, a
    // drive letter, a doubled separator and a trailing one. Slashes and backslashes count alike.
    for (const char* bad : {"", "..\\x", "a\\..\\..\\b", "/etc/passwd", "\\root", "C:\\x", "a\\\\b", "./a", "a/"})
        EXPECT_FALSE(IsSafeMapFileName(bad)) << bad;
}

// Damaged files, each refused with the open scene as it was.
TEST_F(ProjectFileTest, HostileFilesAreRefusedAndTheSceneStays)
{
    BuildLevel();
    ASSERT_TRUE(Save("good.bhp"));
    const std::vector<Chunk> good = ReadChunks("good.bhp");
    struct Case {
        const char* what;
        std::function<void(std::vector<Chunk>&)> damage;
    };
    // The return type is written out because a deduced one would copy the arrays, and the damage
    // would then be done to the copy.
    auto brush = [](std::vector<Chunk>& c, int k) -> std::vector<Bytes>& { return Find(c, "BrushData", k)->arrays; };
    // Each entry breaks one rule, often by the smallest step: index 4 is the first beyond a
    // four-vertex surface. The large counts also test size arithmetic: 1 << 30 links of 4 bytes
    // are 2^32 bytes, which wraps to 0 in 32 bits.
    const Case cases[] = {
        {"short brush head", [&](auto& c) { brush(c, 0)[0].pop_back(); }},
        {"unknown brush type", [&](auto& c) { bh::WriteU32LE(brush(c, 0)[0].data(), 15); }},
        {"huge surface count", [&](auto& c) { bh::WriteI32LE(&brush(c, 0)[0][132], 0x7FFFFFFF); }},
        {"negative surface count", [&](auto& c) { bh::WriteI32LE(&brush(c, 0)[0][132], -1); }},
        {"huge link count", [&](auto& c) { bh::WriteI32LE(&brush(c, 0)[0][140], 1 << 30); }},
        {"vertex count past the arrays", [&](auto& c) { bh::WriteI32LE(&brush(c, 2)[1][0], 100000); }},
        {"triangle index past the vertices", [&](auto& c) { bh::WriteU16LE(&brush(c, 2)[1 + 6 + 4][0], 4); }},
        {"edge index past the vertices", [&](auto& c) { bh::WriteU16LE(&brush(c, 2)[1 + 6 + 5][2], 9); }},
        {"bad control-point count",
         [&](auto& c) {
             auto& a = brush(c, 1);
             // The curved surfaces' counts records follow those of the flat ones, so the flat
             // count read from the head leads to the first curved record.
             const int32_t flat = bh::ReadI32LE(&a[0][132]);
             bh::WriteI32LE(&a[1 + flat][12], 7);
         }},
        {"short TEX_INFO", [&](auto& c) { brush(c, 2)[1 + 6 + 6].pop_back(); }},
        {"name longer than its array",
         [&](auto& c) {
             auto& a = brush(c, 0);
             // The name is searched for by content, since its position depends on the brush's
             // links and surfaces. Its length is in the array before it, so raising that to 5
             // claims one byte more than "door" has.
             for (size_t k = 1; k < a.size(); k++)
                 if (a[k] == Bytes{'d', 'o', 'o', 'r'}) a[k - 1] = U32(5);
         }},
        {"two brushes under one number", [&](auto& c) { Find(c, "BrushData", 1)->id = 0; }},
        {"short material record", [&](auto& c) { Find(c, "MaterialData")->arrays[0].pop_back(); }},
        {"material name without its end",
         [&](auto& c) {
             auto& m = Find(c, "MaterialData")->arrays[0];
             // Fills only the first of the two 32-byte fields, leaving no terminating zero in it.
             // The second field stays valid.
             std::fill(m.begin(), m.begin() + 32, 'x');
         }},
        {"entity link count past its array", [&](auto& c) { Find(c, "EntityData")->arrays[4] = U32(5); }},
        {"entity position short", [&](auto& c) { Find(c, "EntityData")->arrays[2].pop_back(); }},
        {"map file climbing out", [&](auto& c) { Find(c, "MapInfo")->arrays[0] = Text("..\\..\\x", 260); }},
        {"map file absolute", [&](auto& c) { Find(c, "MapInfo")->arrays[0] = Text("/tmp/x", 260); }},
        {"map file without its end", [&](auto& c) { Find(c, "MapInfo")->arrays[0] = Bytes(260, 'a'); }},
        {"short view record", [&](auto& c) { Find(c, "MapInfo")->arrays[2].pop_back(); }},
        {"group array not of whole indices", [&](auto& c) { Find(c, "GroupInfo")->arrays[0].push_back(0); }},
        {"nine games",
         [&](auto& c) {
             auto& g = Find(c, "MPGames")->arrays;
             g = {U32(9)};
             // Nine names are supplied to match the count, so the file is refused for exceeding
             // the limit and not for a lack of names.
             for (int k = 0; k < 9; k++) g.push_back(Text("dm"));
         }},
        {"game name of 32 characters", [&](auto& c) { Find(c, "MPGames")->arrays[1] = Text(std::string(32, 'g')); }},
        {"game count past the names", [&](auto& c) { Find(c, "MPGames")->arrays[0] = U32(3); }},
        {"cordon box short", [&](auto& c) { Find(c, "CordonBounds")->arrays[1].pop_back(); }},
        {"decal count beyond the limit", [&](auto& c) { Find(c, "Decals")->arrays[0] = U32(8193); }},
        {"decal count past the records", [&](auto& c) { Find(c, "Decals")->arrays[0] = U32(1); }},
        {"AI groups damaged", [&](auto& c) { Find(c, "AIGroups")->arrays[0] = U32(1000); }},
    };
    const std::string before = Dump();
    World* const open = world;
    for (const Case& c : cases) {
        // Starts from the sound chunks each time, so that no case inherits the damage of an
        // earlier one.
        std::vector<Chunk> chunks = good;
        c.damage(chunks);
        WriteChunks("bad.bhp", chunks);
        EXPECT_FALSE(Load("bad.bhp")) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(world, open) << c.what;
        EXPECT_EQ(Dump(), before) << c.what;
        // The open scene uses three materials and the file stores only two, so a loader that had
        // touched the material page before refusing would show here.
        EXPECT_EQ(page.UsedMaterialsCount(), 3) << c.what;
    }
    EXPECT_FALSE(Load("missing.bhp"));
    EXPECT_EQ(world, open);
}

// The fixtures of tests/fixtures/shell/make_fixtures.py: the sound project loads, every damaged one is refused.
TEST_F(ProjectFileTest, TheDamagedFixturesAreRefusedAndTheSoundOneLoads)
{
    const std::string folder = std::string(BH_FIXTURE_DIR) + "/shell/ProjectFile/";
    BuildLevel();
    const std::string before = Dump();
    World* const open = world;
    // Counts the files because the loop would also pass on an empty folder.
    int refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "damaged")) {
        EXPECT_FALSE(Load(entry.path().string())) << entry.path();
        EXPECT_EQ(world, open) << entry.path();
        EXPECT_EQ(Dump(), before) << entry.path();
        refused++;
    }
    EXPECT_GE(refused, 19);
    // Loaded last, as a success replaces the scene that the checks above compare against.
    ASSERT_TRUE(Load(folder + "sound.bhp")) << error;
    EXPECT_EQ(Scene().brush_count, 2);
    EXPECT_EQ(Scene().brush[0]->surface_count, 6);
    EXPECT_EQ(Scene().brush[1]->curved_surface_cp_count[0], 9);
    EXPECT_GT(Scene().brush[1]->curved_surface_vertex_count[0], 0);
    ASSERT_EQ(Scene().entity_count, 1);
    // A stored id is kept when it can be, and the brush's link to 3 therefore still finds this
    // entity.
    EXPECT_EQ(Scene().entity[0]->GetObjectID(), 3u);
    EXPECT_EQ(Scene().brush[0]->GetLinkedObjectID(0), 3u);
    EXPECT_STREQ(Scene().map_file, "demo");
    EXPECT_EQ(controller.views[0].zoom_in, 4) << "the second stored record is the top view";
    EXPECT_EQ(controller.views[2].zoom_out, 8);
    EXPECT_EQ(Scene().group_count, 1);
}

TEST_F(ProjectFileTest, AFailedSaveKeepsThePreviousFile)
{
    BuildLevel();
    ASSERT_TRUE(Save("Brackenhold/Projects/level.bhp"));
    const std::string first = ReadFile("Brackenhold/Projects/level.bhp");
    // Changes the scene so that the next save would write other bytes, which makes an untouched
    // file distinguishable from a rewritten one.
    AddBox(500.0f);
    ::chmod("Brackenhold/Projects", 0555);
    const bool saved = Save("Brackenhold/Projects/level.bhp", true);
    ::chmod("Brackenhold/Projects", 0755);
    // The superuser may write in spite of the folder's permissions, so the refusal is expected
    // only for other users, and the contents are checked only if the save did fail.
    if (::geteuid() != 0) {
        EXPECT_FALSE(saved) << "a folder that cannot be written to";
    }
    if (!saved) {
        EXPECT_TRUE(ReadFile("Brackenhold/Projects/level.bhp") == first);
    }
    EXPECT_FALSE(Save("no/such/folder/level.bhp"));
    // Read again instead of reusing the first contents, since the save above may have succeeded
    // when run as the superuser.
    const std::string current = ReadFile("Brackenhold/Projects/level.bhp");
    AddBox(600.0f);

    // A read-only project: refused without the backup setting, moved to its backup with it.
    ::chmod("Brackenhold/Projects/level.bhp", 0444);
    EXPECT_FALSE(Save("Brackenhold/Projects/level.bhp", false));
    EXPECT_TRUE(ReadFile("Brackenhold/Projects/level.bhp") == current);
    // The read-only file is moved aside and not overwritten, so its contents must turn up
    // unchanged in the backup.
    EXPECT_TRUE(Save("Brackenhold/Projects/level.bhp", true));
    EXPECT_TRUE(ReadFile("Brackenhold/Projects/level.bhp.bkp") == current);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("Brackenhold/Projects"))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"level.bhp", "level.bhp.bkp"})) << "no temporary file is left";
}

TEST_F(ProjectFileTest, WithTheBackupSettingTheBackupHoldsTheSaveBefore)
{
    BuildLevel();
    // There is no file to back up yet, and the setting must not make this first save fail.
    ASSERT_TRUE(Save("p.bhp", true));
    const std::string first = ReadFile("p.bhp");
    AddBox(300.0f);
    ASSERT_TRUE(Save("p.bhp", true));
    // The backup has to match the earlier save exactly, and the next check makes sure that the new
    // file really differs from it.
    EXPECT_TRUE(ReadFile("p.bhp.bkp") == first);
    EXPECT_TRUE(ReadFile("p.bhp") != first);
}

}  // namespace
