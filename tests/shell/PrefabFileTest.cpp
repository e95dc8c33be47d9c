// Prefab files: what a saved selection holds (relative to the pivot, only links and group members within the
// selection, materials once), placing with new ids and renewed links, older single-link prefabs, and hostile
// or unwritable files that leave the scene and the previous file as they were.
#include <gtest/gtest.h>

#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "foundation/UChunkFile.h"
#include "objects/Brush.h"
#include "platform/ByteOrder.h"
#include "platform/DialogHost.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/ChunkList.h"
#include "support/GlobalState.h"
#include "support/MaterialLibraryFake.h"
#include "support/TempDir.h"
#include "windows/TextureDlg.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bh_test::Bytes;
using bh_test::Chunk;
using bh_test::Find;
using bh_test::ReadChunks;
using bh_test::Text;
using bh_test::U32;
using bh_test::WriteChunks;

std::string Template(const std::string& header, const std::string& type)
{
    return "#" + header + "\n#Type <" + type + ">\n#TraceType <Trace>\n#EntityLocation <Anywhere>\n" +
           "#EditorImage\n{\n    MODEL BOX\n    COLOR 255 255 0\n}\n#Parameters\n{\n    FLOAT range = 100.0; // "
           "r\n}\n\n";
}

class PrefabFileTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        std::ofstream("entities.def", std::ios::binary)
            << Template("Lights\\Omni", "POINT_LIGHT") << Template("Items\\medkit", "ITEM");
        parser = std::make_unique<EntityParser>("entities.def");
        ASSERT_EQ(parser->GetTemplateCount(), 2);
        globals.Controller().entity_parser = parser.get();
        globals.Controller().texture_dlg = &page;
        for (const char* name : {"stone", "wood", "glass"}) bh_test::AddLibraryMaterial(page, "walls", name, "t", name);
    }
    void TearDown() override { globals.Controller().entity_parser = nullptr; }

    World& Scene() { return *world; }

    Brush* AddBox(float x, int material)
    {
        _D3DVECTOR lo(x, 0.0f, 0.0f), hi(x + 16.0f, 16.0f, 16.0f);
        _D3DVECTOR box[8] = {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                             {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}};
        _D3DVECTOR pivot = (lo + hi) * 0.5f;
        _D3DCOLORVALUE color = {0.5f, 0.25f, 1.0f, 1.0f};
        uint32_t segments = 4;
        Brush* b =
            new Brush(BRUSH_BOX, box, pivot, color, segments, VIEW_TOP, nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
        b->is_selected = 0;
        EXPECT_TRUE(Scene().AddBrush(b));
        b->GenerateNewObjectID();
        for (int s = 0; s < b->surface_count; s++) b->surface_texture[s].index = material;
        return b;
    }
    Entity* AddEntity(const char* template_name, _D3DVECTOR position)
    {
        Entity* e = new Entity;
        *e = *parser->GetTemplate(template_name, 0);
        e->SetPosition(position);
        EXPECT_TRUE(Scene().NewEntityCreated(e, 0));
        return e;
    }
    void Select(std::initializer_list<int> brushes, std::initializer_list<int> entities)
    {
        Scene().ClearSelection();
        for (int i : brushes) Scene().brush_selection.AddItem(i), Scene().brush[i]->is_selected = 1;
        for (int i : entities) Scene().entity_selection.AddItem(i);
    }

    // Brushes 0 (stone, 2nd surface glass), 1 (stone), 2 (wood, never selected); entities 0 light, 1 medkit
    // (never selected). Links: brush 0 -> light and -> medkit, light -> brush 1. Group 0: brushes 0 and 2 and
    // the light. Selected: brushes 0 and 1, the light, group 0; the pivot at (100, 0, 100).
    void BuildSelection()
    {
        ASSERT_EQ(page.GetNewMaterial("walls", "stone"), 1);
        ASSERT_EQ(page.GetNewMaterial("walls", "wood"), 2);
        ASSERT_EQ(page.GetNewMaterial("walls", "glass"), 3);
        Brush* a = AddBox(0.0f, 1);
        a->surface_texture[1].index = 3;
        a->surface_texture[2].index = 0;
        Brush* b = AddBox(64.0f, 1);
        AddBox(128.0f, 2);
        Entity* light = AddEntity("Omni", {110.0f, 20.0f, 130.0f});
        Entity* kit = AddEntity("medkit", {0.0f, 0.0f, 0.0f});
        a->AddLinkedObjectID(light->GetObjectID());
        a->AddLinkedObjectID(kit->GetObjectID());
        light->AddLinkedObjectID(b->GetObjectID());
        Selection* gb = new Selection;
        Selection* ge = new Selection;
        gb->AddItem(0), gb->AddItem(2), ge->AddItem(0);
        ASSERT_TRUE(Scene().AddGroup(gb, ge));
        Select({0, 1}, {0});
        Scene().group_selection.AddItem(0);
        globals.Controller().selection_pivot = {100.0f, 0.0f, 100.0f};
    }

    bh_test::TempDir dir;
    TextureDlg page;
    std::unique_ptr<EntityParser> parser;
};

TEST_F(PrefabFileTest, ASavedSelectionHoldsItsObjectsRelativeToThePivot)
{
    BuildSelection();
    globals.Controller().SetTextureLock(false);
    Scene().SavePrefab("room.bhk", "a small room");
    EXPECT_FALSE(globals.Controller().IsTextureLock()) << "the lock comes back";
    std::vector<Chunk> chunks = ReadChunks("room.bhk");
    std::vector<std::string> order;
    for (const Chunk& c : chunks) order.push_back(c.name);
    EXPECT_EQ(order, (std::vector<std::string>{"FormatID", "Description", "BrushData", "BrushData", "MaterialData",
                                               "MaterialData", "EntityData", "GroupInfo"}));
    EXPECT_EQ(Find(chunks, "FormatID")->arrays[0], Text("Brackenhold2000 Prefab v2.0"));
    EXPECT_EQ(Find(chunks, "FormatID")->arrays[0].size(), 28u);
    EXPECT_EQ(Find(chunks, "Description")->arrays[0], Text("a small room"));

    // Materials in order of first use, each once: stone (1), glass (2); wood belongs to no selected brush.
    Bytes stone = Text("walls", 32), sn = Text("stone", 32), glass = Text("walls", 32), gn = Text("glass", 32);
    stone.insert(stone.end(), sn.begin(), sn.end());
    glass.insert(glass.end(), gn.begin(), gn.end());
    EXPECT_EQ(Find(chunks, "MaterialData", 0)->id, 1u);
    EXPECT_EQ(Find(chunks, "MaterialData", 0)->arrays[0], stone);
    EXPECT_EQ(Find(chunks, "MaterialData", 1)->arrays[0], glass);

    const Chunk* first = Find(chunks, "BrushData", 0);
    // Head: the box's first corner moved by minus the pivot; one link (the light), the medkit left out.
    EXPECT_FLOAT_EQ(bh::ReadF32LE(&first->arrays[0][4]), Scene().brush[0]->bbox[0].x - 100.0f);
    EXPECT_FLOAT_EQ(bh::ReadF32LE(&first->arrays[0][12]), Scene().brush[0]->bbox[0].z - 100.0f);
    EXPECT_EQ(bh::ReadI32LE(&first->arrays[0][140]), 1);
    EXPECT_EQ(first->arrays[1], U32(Scene().entity[0]->GetObjectID()));
    // Surface mappings name prefab positions: stone 1, glass 2, none 0 (the index sits at byte 31).
    const size_t surfaces = 2 + 6;  // head, links, six counts records
    EXPECT_EQ(bh::ReadI32LE(&first->arrays[surfaces + 6][31]), 1);
    EXPECT_EQ(bh::ReadI32LE(&first->arrays[surfaces + 7 + 6][31]), 2);
    EXPECT_EQ(bh::ReadI32LE(&first->arrays[surfaces + 14 + 6][31]), 0);
    EXPECT_EQ(first->arrays[surfaces + 42], U32(Scene().brush[0]->GetObjectID())) << "the source's id";

    const Chunk* light = Find(chunks, "EntityData");
    EXPECT_EQ(light->arrays[0], Text("Omni"));
    EXPECT_EQ(light->arrays[2], bh_test::F32s({10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(light->arrays.back(), U32(Scene().entity[0]->GetObjectID()));
    // The group's members as selection positions; brush 2 was not selected.
    const Chunk* group = Find(chunks, "GroupInfo");
    Bytes brushes = U32(0), minus = U32(0xFFFFFFFF);
    brushes.insert(brushes.end(), minus.begin(), minus.end());
    EXPECT_EQ(group->arrays[0], brushes);
    EXPECT_EQ(group->arrays[1], U32(0));
    EXPECT_EQ(Scene().brush[0]->bbox[0].x, 0.0f) << "the scene is not moved";
}

TEST_F(PrefabFileTest, PlacingTwiceGivesTwoSetsLinkedWithinThemselves)
{
    BuildSelection();
    Scene().SavePrefab("room.bhk", "");
    const float source_x = Scene().brush[1]->bbox[0].x;
    std::set<uint32_t> ids;
    for (int i = 0; i < Scene().brush_count; i++) ids.insert(Scene().brush[i]->GetObjectID());
    for (int i = 0; i < Scene().entity_count; i++) ids.insert(Scene().entity[i]->GetObjectID());

    for (int round = 0; round < 2; round++) {
        Scene().ClearSelection();
        const int brushes = Scene().brush_count, entities = Scene().entity_count, groups = Scene().group_count;
        Scene().PlacePrefab("room.bhk", {0.0f, 0.0f, 0.0f});
        ASSERT_EQ(Scene().brush_count, brushes + 2);
        ASSERT_EQ(Scene().entity_count, entities + 1);
        ASSERT_EQ(Scene().group_count, groups + 1);
        Brush* a = Scene().brush[brushes];
        Brush* b = Scene().brush[brushes + 1];
        Entity* light = Scene().entity[entities];
        EXPECT_FLOAT_EQ(b->bbox[0].x, source_x - 100.0f) << "100 units nearer the origin";
        EXPECT_FLOAT_EQ(light->GetPosition().x, 10.0f);
        EXPECT_FLOAT_EQ(light->GetPosition().z, 30.0f);
        for (uint32_t id : {a->GetObjectID(), b->GetObjectID(), light->GetObjectID()})
            EXPECT_TRUE(ids.insert(id).second) << "a new id " << id;
        ASSERT_EQ(a->GetLinkedObjectsCount(), 1);
        EXPECT_EQ(a->GetLinkedObjectID(0), light->GetObjectID());
        ASSERT_EQ(light->GetLinkedObjectsCount(), 1);
        EXPECT_EQ(light->GetLinkedObjectID(0), b->GetObjectID());
        // Materials mapped back onto the table; the group without the member that was not saved.
        EXPECT_EQ(a->surface_texture[0].index, 1);
        EXPECT_EQ(a->surface_texture[1].index, 3);
        EXPECT_EQ(a->surface_texture[2].index, 0);
        Selection* gb = Scene().group[groups][0];
        ASSERT_EQ(gb->GetItemCount(), 1);
        EXPECT_EQ(gb->list[0], brushes);
        ASSERT_EQ(Scene().group[groups][1]->GetItemCount(), 1);
        EXPECT_EQ(Scene().group[groups][1]->list[0], entities);
        // Exactly the placed objects are selected.
        ASSERT_EQ(Scene().brush_selection.GetItemCount(), 2);
        EXPECT_EQ(Scene().brush_selection.list[0], brushes);
        EXPECT_EQ(Scene().brush_selection.list[1], brushes + 1);
        EXPECT_TRUE(a->is_selected && b->is_selected);
        ASSERT_EQ(Scene().entity_selection.GetItemCount(), 1);
        EXPECT_EQ(Scene().entity_selection.list[0], entities);
    }
    EXPECT_EQ(Scene().material_count, 4) << "materials already in the table are shared";
    EXPECT_FALSE(Scene().ValidateIDs()) << "no id is held twice";
}

TEST_F(PrefabFileTest, AnOlderPrefabStoresOneEntityIndexPerObject)
{
    BuildSelection();
    Scene().SavePrefab("room.bhk", "");
    const std::vector<Chunk> saved = ReadChunks("room.bhk");
    // Version 0x101 is "Brackenhold2000 Prefab" in any case; no "FormatID" or any other text is 0x100. Both
    // store one link value per object, an entity index of the scene.
    struct Case {
        const char* name;
        const char* format;  // null: no "FormatID" chunk
    };
    for (const Case& k :
         {Case{"0x101", "Brackenhold2000 Prefab"}, Case{"0x101 in other case", "BRACKENHOLD2000 prefab"},
          Case{"0x100 without FormatID", nullptr}, Case{"0x100 of another text", "Prefab 1.0"}}) {
        SCOPED_TRACE(k.name);
        std::vector<Chunk> chunks = saved;
        if (k.format)
            Find(chunks, "FormatID")->arrays[0] = Text(k.format);
        else
            chunks.erase(chunks.begin());
        // Brush 0: the link count becomes the index of the scene's medkit (entity 1), the id array goes.
        Chunk* first = Find(chunks, "BrushData", 0);
        bh::WriteI32LE(&first->arrays[0][140], 1);
        first->arrays.erase(first->arrays.begin() + 1);
        // Brush 1 links to no entity (-1); the entity record's link count becomes -1 with no id array.
        bh::WriteI32LE(&Find(chunks, "BrushData", 1)->arrays[0][140], -1);
        Chunk* light = Find(chunks, "EntityData");
        light->arrays[4] = U32(0xFFFFFFFF);
        light->arrays.erase(light->arrays.begin() + 5);
        WriteChunks("old.bhk", chunks);

        Scene().ClearSelection();
        const int brushes = Scene().brush_count;
        Scene().PlacePrefab("old.bhk", {0.0f, 0.0f, 0.0f});
        ASSERT_EQ(Scene().brush_count, brushes + 2);
        Brush* a = Scene().brush[brushes];
        ASSERT_EQ(a->GetLinkedObjectsCount(), 1);
        EXPECT_EQ(a->GetLinkedObjectID(0), Scene().entity[1]->GetObjectID()) << "index 1 is the scene's medkit";
        EXPECT_EQ(Scene().brush[brushes + 1]->GetLinkedObjectsCount(), 0);
        EXPECT_EQ(Scene().entity[Scene().entity_count - 1]->GetLinkedObjectsCount(), 0);
    }
}

// Stored ids only tie the prefab's objects together: two objects stored under one id, or one stored without
// an id, still get new ids each, and the scene's own objects under those ids keep their ids and links.
TEST_F(PrefabFileTest, DuplicateOrMissingStoredIdsChangeNothingOutsideThePlacedObjects)
{
    BuildSelection();
    Scene().SavePrefab("room.bhk", "");
    std::vector<Chunk> chunks = ReadChunks("room.bhk");
    const uint32_t first_id = Scene().brush[0]->GetObjectID();
    // Brush 1 (no links: head, six counts records, six surfaces of seven arrays) stored under brush 0's id;
    // the light stored without an id.
    Find(chunks, "BrushData", 1)->arrays[1 + 6 + 42] = U32(first_id);
    Chunk* stored_light = Find(chunks, "EntityData");
    stored_light->arrays.back() = U32(0xFFFFFFFF);
    stored_light->arrays[5] = U32(first_id);  // its link now names the id both brushes are stored under
    WriteChunks("ids.bhk", chunks);

    std::vector<uint32_t> before_ids;
    std::vector<int> before_links;
    for (int i = 0; i < Scene().brush_count; i++)
        before_ids.push_back(Scene().brush[i]->GetObjectID()),
            before_links.push_back(Scene().brush[i]->GetLinkedObjectsCount());
    for (int i = 0; i < Scene().entity_count; i++)
        before_ids.push_back(Scene().entity[i]->GetObjectID()),
            before_links.push_back(Scene().entity[i]->GetLinkedObjectsCount());
    Scene().ClearSelection();
    const int brushes = Scene().brush_count, entities = Scene().entity_count;
    Scene().PlacePrefab("ids.bhk", {0.0f, 0.0f, 0.0f});
    ASSERT_EQ(Scene().brush_count, brushes + 2);
    ASSERT_EQ(Scene().entity_count, entities + 1);
    EXPECT_FALSE(Scene().ValidateIDs()) << "no id is held twice";
    size_t k = 0;
    for (int i = 0; i < brushes; i++, k++) {
        EXPECT_EQ(Scene().brush[i]->GetObjectID(), before_ids[k]);
        EXPECT_EQ(Scene().brush[i]->GetLinkedObjectsCount(), before_links[k]);
        EXPECT_EQ(BaseObject::GetObjectFromID(before_ids[k]), Scene().brush[i]);
    }
    for (int i = 0; i < entities; i++, k++) {
        EXPECT_EQ(Scene().entity[i]->GetObjectID(), before_ids[k]);
        EXPECT_EQ(Scene().entity[i]->GetLinkedObjectsCount(), before_links[k]);
    }
    std::set<uint32_t> placed;
    for (int i = brushes; i < brushes + 2; i++) placed.insert(Scene().brush[i]->GetObjectID());
    placed.insert(Scene().entity[entities]->GetObjectID());
    EXPECT_EQ(placed.size(), 3u);
    for (uint32_t id : placed) {
        EXPECT_NE(id, 0xFFFFFFFFu);
        EXPECT_EQ(std::count(before_ids.begin(), before_ids.end(), id), 0) << "a new id";
    }
    // The placed light's link to the doubled stored id goes to a placed brush, never to the scene's brush 0.
    const Entity* light = Scene().entity[entities];
    ASSERT_EQ(light->GetLinkedObjectsCount(), 1);
    EXPECT_TRUE(placed.count(light->GetLinkedObjectID(0)));
}

TEST_F(PrefabFileTest, AStoredMaterialPositionOutsideThePrefabsListBecomesNoMaterial)
{
    BuildSelection();
    Scene().SavePrefab("room.bhk", "");
    std::vector<Chunk> chunks = ReadChunks("room.bhk");
    // Brush 1 has no links, so its surfaces start after the head and six counts records; the mapping is the
    // seventh array of each surface, its material index at byte 31.
    Chunk* second = Find(chunks, "BrushData", 1);
    bh::WriteI32LE(&second->arrays[1 + 6 + 6][31], 99);
    bh::WriteI32LE(&second->arrays[1 + 6 + 7 + 6][31], -1);
    WriteChunks("odd.bhk", chunks);
    Scene().ClearSelection();
    const int brushes = Scene().brush_count;
    Scene().PlacePrefab("odd.bhk", {0.0f, 0.0f, 0.0f});
    ASSERT_EQ(Scene().brush_count, brushes + 2);
    const Brush* placed = Scene().brush[brushes + 1];
    EXPECT_EQ(placed->surface_texture[0].index, 0);
    EXPECT_EQ(placed->surface_texture[1].index, 0);
    EXPECT_EQ(placed->surface_texture[2].index, 1) << "stone, as saved";
}

TEST_F(PrefabFileTest, AnEntityOfAnUnknownTemplateIsLeftOutAndGroupsStillNameTheRest)
{
    AddEntity("Omni", {0.0f, 0.0f, 0.0f});
    AddEntity("medkit", {8.0f, 0.0f, 0.0f});
    Selection* gb = new Selection;
    Selection* ge = new Selection;
    ge->AddItem(0), ge->AddItem(1);
    ASSERT_TRUE(Scene().AddGroup(gb, ge));
    Select({}, {0, 1});
    Scene().group_selection.AddItem(0);
    Scene().SavePrefab("two.bhk", "");
    std::vector<Chunk> chunks = ReadChunks("two.bhk");
    Find(chunks, "EntityData", 0)->arrays[0] = Text("Vanished");
    WriteChunks("two.bhk", chunks);

    Scene().ClearSelection();
    Scene().PlacePrefab("two.bhk", {0.0f, 0.0f, 0.0f});
    ASSERT_EQ(Scene().entity_count, 3);
    EXPECT_STREQ(Scene().entity[2]->GetName(), "medkit");
    ASSERT_EQ(Scene().group_count, 2);
    ASSERT_EQ(Scene().group[1][1]->GetItemCount(), 1);
    EXPECT_EQ(Scene().group[1][1]->list[0], 2) << "the stored second entity is the placed one";
}

// Everything a placement could change, as text.
std::string Dump(World& w)
{
    std::ostringstream o;
    o << w.brush_count << " " << w.entity_count << " " << w.group_count << " " << w.material_count << " "
      << w.brush_selection.GetItemCount() << " " << w.entity_selection.GetItemCount();
    for (int i = 0; i < w.brush_count; i++) o << " b" << w.brush[i]->GetObjectID() << "/" << w.brush[i]->bbox[0].x;
    for (int i = 0; i < w.entity_count; i++) o << " e" << w.entity[i]->GetObjectID();
    return o.str();
}

TEST_F(PrefabFileTest, DamagedPrefabsAreRefusedWholeAndTheSceneStays)
{
    BuildSelection();
    Scene().SavePrefab("room.bhk", "");
    const std::vector<Chunk> good = ReadChunks("room.bhk");
    struct Case {
        const char* what;
        std::function<void(std::vector<Chunk>&)> damage;
    };
    const std::vector<Case> cases = {
        {"a brush head cut short", [](std::vector<Chunk>& c) { Find(c, "BrushData", 1)->arrays[0].resize(100); }},
        {"a surface array missing",
         [](std::vector<Chunk>& c) {
             auto& a = Find(c, "BrushData", 1)->arrays;
             a.erase(a.begin() + 10);
         }},
        {"a triangle past its surface",
         [](std::vector<Chunk>& c) { bh::WriteU16LE(&Find(c, "BrushData", 1)->arrays[1 + 6 + 4][0], 400); }},
        {"a material field without its end",
         [](std::vector<Chunk>& c) { Find(c, "MaterialData", 0)->arrays[0].assign(64, 'x'); }},
        {"a material record of another size",
         [](std::vector<Chunk>& c) { Find(c, "MaterialData", 1)->arrays.pop_back(); }},
        {"an entity record cut short", [](std::vector<Chunk>& c) { Find(c, "EntityData")->arrays.resize(3); }},
        {"a group array of odd length", [](std::vector<Chunk>& c) { Find(c, "GroupInfo")->arrays[0].resize(5); }},
        {"a group with one half", [](std::vector<Chunk>& c) { Find(c, "GroupInfo")->arrays.pop_back(); }},
        {"a brush type past the last",
         [](std::vector<Chunk>& c) { bh::WriteU32LE(&Find(c, "BrushData", 1)->arrays[0][0], 15); }},
        {"a link count past its ids",
         [](std::vector<Chunk>& c) { bh::WriteI32LE(&Find(c, "BrushData", 0)->arrays[0][140], 5); }},
        {"a negative surface count",
         [](std::vector<Chunk>& c) { bh::WriteI32LE(&Find(c, "BrushData", 1)->arrays[0][132], -1); }},
        {"an edge index past its surface",
         [](std::vector<Chunk>& c) { bh::WriteU16LE(&Find(c, "BrushData", 1)->arrays[1 + 6 + 5][0], 400); }},
    };
    for (const Case& k : cases) {
        std::vector<Chunk> chunks = good;
        k.damage(chunks);
        WriteChunks("bad.bhk", chunks);
        Scene().ClearSelection();
        const std::string before = Dump(Scene());
        ScriptedDialogHost dialogs;
        Scene().PlacePrefab("bad.bhk", {5.0f, 5.0f, 5.0f});
        EXPECT_EQ(Dump(Scene()), before) << k.what;
        ASSERT_EQ(dialogs.asked.size(), 1u) << k.what;
        EXPECT_EQ(dialogs.asked[0].caption, "Error") << k.what;
        EXPECT_NE(dialogs.asked[0].text.find("bad.bhk"), std::string::npos) << k.what;
    }
    // Not a chunk file at all, and no file: nothing happens, nothing is asked.
    std::ofstream("junk.bhk") << "not a prefab";
    const std::string before = Dump(Scene());
    ScriptedDialogHost dialogs;
    Scene().PlacePrefab("junk.bhk", {0.0f, 0.0f, 0.0f});
    Scene().PlacePrefab("missing.bhk", {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Dump(Scene()), before);
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(PrefabFileTest, APrefabThatDoesNotFitIsRefusedWithTheWarning)
{
    BuildSelection();
    Scene().SavePrefab("room.bhk", "");
    Scene().ClearSelection();
    // Fill the entity array to its last free slot with plain entities: the prefab's one light still fits,
    // with a second one it would not.
    while (Scene().entity_count < World::MAX_ENTITIES - 1) Scene().AddEntity(new Entity);
    std::vector<Chunk> chunks = ReadChunks("room.bhk");
    Chunk twice = *Find(chunks, "EntityData");
    twice.id = 1;
    chunks.insert(chunks.begin() + 7, twice);
    WriteChunks("two-lights.bhk", chunks);
    const std::string before = Dump(Scene());
    ScriptedDialogHost dialogs;
    Scene().PlacePrefab("two-lights.bhk", {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Dump(Scene()), before);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].caption, "Warning");
    Scene().PlacePrefab("room.bhk", {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Scene().entity_count, World::MAX_ENTITIES);
}

TEST_F(PrefabFileTest, SavingNothingOrFailingToWriteKeepsWhatWasThere)
{
    BuildSelection();
    Scene().ClearSelection();
    Scene().SavePrefab("empty.bhk", "");
    EXPECT_FALSE(std::filesystem::exists("empty.bhk")) << "nothing selected writes nothing";

    Select({0}, {});
    std::ofstream("kept.bhk") << "the previous prefab";
    std::filesystem::create_directory("kept.bhk.~new");  // the temporary file cannot be made
    Scene().SavePrefab("kept.bhk", "");
    std::ifstream in("kept.bhk");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the previous prefab");
    std::filesystem::remove("kept.bhk.~new");
    Scene().SavePrefab("kept.bhk", "");
    EXPECT_EQ(ReadChunks("kept.bhk").size(), 5u) << "FormatID, Description, one brush, its two materials";
}

}  // namespace
