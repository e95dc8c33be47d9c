/*
 * Checks how an object's key path is stored in a chunk file and restored, how long it lasts, and
 * what happens when the chunk is damaged or the scene is full. Keys are entities cloned from a
 * template; the object holds their ids in two lists, one for the path and one for targets. Tests
 * put keys in the world, write them with SavePath and reopen the file. A reader has to open the
 * chunk and take the owner id off its front before LoadPath or ComputeMovieTime gets the file,
 * because both start at the array after it.
 */
#include "objects/BaseObject.h"

#include <gtest/gtest.h>

#include "entities/Entity.h"
#include "foundation/CommonUtility.h"
#include "foundation/UChunkFile.h"
#include "objects/Brush.h"
#include "platform/ByteOrder.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/EntityParameters.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using bh_test::MakeParameter;

// The order matches the order of the float arrays in a saved key: delay and speed first, fov and
// time_scale last. SavedChunkHoldsTheBytesOfItsTable spells that order out by hand.
const char* const VALUE_NAMES[10] = {"delay",   "speed",     "tension",  "continuity", "bias",
                                     "ease_to", "ease_from", "rotation", "fov",        "time_scale"};

// A key template as the entity definitions make it: a STRING "trigger" and the ten FLOAT values.
std::unique_ptr<Entity> KeyTemplate()
{
    auto temp = std::make_unique<Entity>();
    temp->SetName("object_point");
    // Empty trigger and zero values are the neutral state, so a test sets just the parameters it
    // is about and can expect zeros for the rest.
    EntityParameter trigger = MakeParameter("trigger", EPT_STRING, "");
    temp->AddParameter(trigger, nullptr);
    for (const char* name : VALUE_NAMES) {
        EntityParameter par = MakeParameter(name, 0.0f);
        temp->AddParameter(par, nullptr);
    }
    return temp;
}

void SetFloat(Entity& e, const char* name, float value)
{
    // The lookup result is used unchecked, so the name must be one of the template's parameters.
    e.GetParameterStr(name)->p_float = value;
}

void SetTrigger(Entity& e, const char* text)
{
    EntityParameter* par = e.GetParameterStr("trigger");
    // The parameter owns its string as a heap array. The old one is released before the pointer is
    // replaced, and a CopyString copy goes in so that a later delete[] never meets a literal.
    delete[] par->p_string;
    par->p_string = CopyString(text);
}

std::string PathFixture(const char* name)
{
    return std::string(BH_FIXTURE_DIR) + "/objects/BaseObject/" + name;
}

// Opens the file's "Path" chunk and reads its object id, as the movie loader does before LoadPath.
bool OpenPath(UChunkFile& file, uint32_t& owner)
{
    uint8_t id[4];
    // The checks run left to right: the chunk has to be open before its first array can be read.
    // Reading the id also moves the file on, which leaves the key count as the next array for
    // LoadPath.
    if (!file.IsValid() || !file.OpenChunk("Path", CHUNK_ANY_ID, COT_One) || !file.GetNextArray(id, 4)) return false;
    owner = bh::ReadU32LE(id);
    return true;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first: 4242 is 0x1092 and becomes 92 10 00 00.
    for (int k = 0; k < 4; k++) out.push_back(uint8_t(v >> (8 * k)));
}

void PutF32(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the value: 1.5f gives 0x3FC00000, stored as 00
    // 00 C0 3F.
    std::memcpy(&bits, &f, 4);
    PutU32(out, bits);
}

}  // namespace

// A scene with a few plain entities and a key template; every entity it creates goes with it.
class BaseObjectPathTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override { temp = KeyTemplate(); }

    // A new key entity in the scene at `p` with the given speed and delay, appended to owner's list.
    Entity* AddKey(BaseObject& owner, bool target, _D3DVECTOR p, float speed, float delay)
    {
        Entity* key = new Entity(*temp);
        key->SetPosition(p);
        SetFloat(*key, "speed", speed);
        SetFloat(*key, "delay", delay);
        // The key has to enter the world before its id is read below, because the list stores that
        // id and the tests find the key again through it.
        world->NewEntityCreated(key, 0);
        (target ? owner.GetTargetPath() : owner.GetPath())->Add(key->GetObjectID());
        return key;
    }
    Entity* AddNamed(const char* variable)
    {
        Entity* e = new Entity;
        // The variable name is what a key's trigger text is matched against; SavePath stores the
        // id of the entity that bears it.
        e->SetVariableName(variable);
        world->NewEntityCreated(e, 0);
        return e;
    }

    // Serves both as the source of the keys that AddKey clones and as the template handed to
    // LoadPath. The fixture keeps ownership; the calls get a plain pointer.
    std::unique_ptr<Entity> temp;
};

// With both key lists empty SavePath still reports success, but the file must come out valid and
// without a chunk.
TEST_F(BaseObjectPathTest, ObjectWithoutKeysWritesNoChunk)
{
    bh_test::TempDir dir;
    Brush owner;
    {
        UChunkFile file("empty.mvi", CFM_Create);
        EXPECT_EQ(owner.SavePath(&file), 0);
        // The writer is closed before the same file is opened for reading below.
        EXPECT_TRUE(file.CloseChunkFile());
    }
    UChunkFile read("empty.mvi", CFM_Open);
    ASSERT_TRUE(read.IsValid());
    EXPECT_EQ(read.GetChunkCount(), 0);
}

// Builds the expected bytes by hand and compares them with the raw file, so an error that SavePath
// and LoadPath share cannot cancel itself out. Reopening the file then checks how the bytes are
// divided into arrays.
TEST_F(BaseObjectPathTest, SavedChunkHoldsTheBytesOfItsTable)
{
    bh_test::TempDir dir;
    Entity* door = AddNamed("door");
    Brush owner;
    owner.SetObjectID(4242);
    Entity* k0 = AddKey(owner, false, {1.5f, -2.0f, 3.0f}, 0.0f, 5.0f);
    Entity* k1 = AddKey(owner, false, {100.0f, 0.0f, 0.25f}, 25.0f, 1.0f);
    Entity* t0 = AddKey(owner, true, {0.0f, 10.0f, 0.0f}, 0.0f, 0.0f);
    SetTrigger(*k0, "door");
    SetTrigger(*k1, "nobody");  // names no entity
    SetFloat(*k1, "fov", 75.0f);
    {
        UChunkFile file("one.mvi", CFM_Create);
        ASSERT_EQ(owner.SavePath(&file), 0);
    }
    // owner id, N = 2, two groups of 12 arrays, M = 1, one group: 1 + 1 + 24 + 1 + 12 = 39 arrays.
    std::vector<uint8_t> want;
    PutU32(want, 4242);
    PutU32(want, 2);
    // The expected groups in file order: the two path keys, then the target key. A trigger that is
    // empty or names no entity is stored as 0xFFFFFFFF.
    const struct {
        Entity* key;
        uint32_t trigger;
        float delay, speed, fov;
    } groups[3] = {{k0, door->GetObjectID(), 5.0f, 0.0f, 0.0f},
                   {k1, 0xFFFFFFFF, 1.0f, 25.0f, 75.0f},
                   {t0, 0xFFFFFFFF, 0.0f, 0.0f, 0.0f}};
    for (int g = 0; g < 3; g++) {
        // The target count sits between the last path group and the first target group.
        if (g == 2) PutU32(want, 1);
        const _D3DVECTOR& p = groups[g].key->GetPosition();
        // A group is 12 + 4 + 10 * 4 = 56 bytes: the position as a single array, the trigger id,
        // then ten floats in arrays of their own. That makes 12 arrays.
        PutF32(want, p.x), PutF32(want, p.y), PutF32(want, p.z);
        PutU32(want, groups[g].trigger);
        PutF32(want, groups[g].delay), PutF32(want, groups[g].speed);
        for (int v = 0; v < 6; v++) PutF32(want, 0.0f);  // tension .. rotation
        PutF32(want, groups[g].fov), PutF32(want, 0.0f);
    }
    std::ifstream in("one.mvi", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guards the iterator arithmetic below, which would run past the end of a shorter file. The
    // table takes 3 * 4 + 3 * 56 = 180 bytes, so the file needs at least 205.
    ASSERT_GE(bytes.size(), 25 + want.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 25, bytes.begin() + 25 + long(want.size())), want);

    UChunkFile read("one.mvi", CFM_Open);
    ASSERT_TRUE(read.OpenChunk("Path", CHUNK_ANY_ID, COT_One));
    EXPECT_EQ(read.GetChunkID(), 0xFFFFFFFFu);
    EXPECT_EQ(read.GetArraysCountInChunk(), 39);
    // Array 0 is the owner id and array 1 the key count, so array 2 is the first position: three
    // floats kept together in 12 bytes.
    EXPECT_EQ(read.GetArrayLength(2), 12);
}

// Saves three path keys and one target key, then loads them into a second object while the old
// keys are still in the scene. The load has to create new entities and leave the old ones alone.
TEST_F(BaseObjectPathTest, LoadedPathMakesNewKeysWithTheStoredValues)
{
    bh_test::TempDir dir;
    AddNamed("door");
    Brush owner;
    owner.SetObjectID(77);
    const _D3DVECTOR points[3] = {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}};
    std::vector<uint32_t> old_ids;
    for (int k = 0; k < 3; k++) old_ids.push_back(AddKey(owner, false, points[k], 10.0f * k, float(k))->GetObjectID());
    SetTrigger(*static_cast<Entity*>(BaseObject::GetObjectFromID(old_ids[1])), "door");
    SetFloat(*static_cast<Entity*>(BaseObject::GetObjectFromID(old_ids[2])), "bias", -0.5f);
    AddKey(owner, true, {5, 5, 5}, 0.0f, 0.0f);
    {
        UChunkFile file("trip.mvi", CFM_Create);
        ASSERT_EQ(owner.SavePath(&file), 0);
    }
    const int before = world->entity_count;

    Brush loaded;
    // Differs from the stored owner 77, so the path parent checked below shows that keys are tied
    // to the object that loads them, not to the one that saved them.
    loaded.SetObjectID(78);
    UChunkFile file("trip.mvi", CFM_Open);
    uint32_t stored_owner = 0;
    ASSERT_TRUE(OpenPath(file, stored_owner));
    EXPECT_EQ(stored_owner, 77u);
    // A second template with another name shows which template a key was cloned from: path keys
    // from the first, target keys from this one.
    auto target_temp = KeyTemplate();
    target_temp->SetName("target_point");
    ASSERT_EQ(loaded.LoadPath(&file, temp.get(), target_temp.get(), 0), 0);

    EXPECT_EQ(world->entity_count, before + 4);
    ASSERT_EQ(loaded.GetPath()->GetCount(), 3);
    ASSERT_EQ(loaded.GetTargetPath()->GetCount(), 1);
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        const uint32_t id = loaded.GetPath()->Get(k);
        // The old keys still hold their ids, so a reused id would make two entities answer to one
        // number.
        EXPECT_NE(id, old_ids[k]);
        Entity* key = BaseObject::GetObjectFromID(id)->GetEntity();
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->GetPosition(), points[k]);
        EXPECT_EQ(key->GetParameterStr("speed")->p_float, 10.0f * k);
        EXPECT_EQ(key->GetParameterStr("delay")->p_float, float(k));
        EXPECT_EQ(key->GetPathParent(), 78u);
        EXPECT_STREQ(key->GetName(), "object_point");
        // The file holds the id of the door entity; loading turns it back into the variable name.
        // Keys stored without a trigger get an empty string.
        EXPECT_STREQ(key->GetParameterStr("trigger")->p_string, k == 1 ? "door" : "");
    }
    // Bias lies between parameters that stay 0, so a value read one array too early or too late
    // would show here.
    EXPECT_EQ(BaseObject::GetObjectFromID(loaded.GetPath()->Get(2))->GetEntity()->GetParameterStr("bias")->p_float,
              -0.5f);
    Entity* target = BaseObject::GetObjectFromID(loaded.GetTargetPath()->Get(0))->GetEntity();
    EXPECT_STREQ(target->GetName(), "target_point");
    EXPECT_EQ(target->GetPosition(), _D3DVECTOR(5.0f, 5.0f, 5.0f));
}

// A stored trigger id is looked up anew on loading. If it leads to something other than an entity,
// or to nothing, the key is still made but its trigger stays empty.
TEST_F(BaseObjectPathTest, TriggerThatNamesNoEntityLoadsEmpty)
{
    bh_test::TempDir dir;
    Entity* door = AddNamed("door");
    Brush owner, brush_trigger;
    brush_trigger.SetObjectID(900);
    AddKey(owner, false, {0, 0, 0}, 0.0f, 0.0f);
    SetTrigger(*BaseObject::GetObjectFromID(owner.GetPath()->Get(0))->GetEntity(), "door");
    {
        UChunkFile file("t.mvi", CFM_Create);
        ASSERT_EQ(owner.SavePath(&file), 0);
    }
    // The stored trigger id now names a brush (not an entity), then nothing at all.
    const uint32_t door_id = door->GetObjectID();
    for (bool as_brush : {true, false}) {
        SCOPED_TRACE(as_brush);
        // Moves the door off the stored id. The new number is below 0x80000000, so the door itself
        // stays registered.
        door->SetObjectID(0x7FFFFF00u);
        // The first pass gives the freed id to the brush. The second returns the brush to 900,
        // after which no object holds the stored id.
        if (as_brush)
            brush_trigger.SetObjectID(door_id);
        else
            brush_trigger.SetObjectID(900);
        UChunkFile file("t.mvi", CFM_Open);
        uint32_t stored = 0;
        ASSERT_TRUE(OpenPath(file, stored));
        Brush loaded;
        ASSERT_EQ(loaded.LoadPath(&file, temp.get(), temp.get(), 0), 0);
        ASSERT_EQ(loaded.GetPath()->GetCount(), 1);
        EXPECT_STREQ(
            BaseObject::GetObjectFromID(loaded.GetPath()->Get(0))->GetEntity()->GetParameterStr("trigger")->p_string,
            "");
    }
}

// The time of a stretch is its length divided by the speed of the key it leads to, plus that key's
// delay. A speed of 0 means the default.
TEST_F(BaseObjectPathTest, PathDurationsFollowTheHandWorkedExample)
{
    // Keys (0,0,0), (100,0,0), (100,50,0), speeds 0, 0, 25, delays 5, 1, 2: default speed 100, so
    // 100 / 100 + 1 + 50 / 25 + 2 = 6; the stored duration adds the first key's delay: 11.
    Brush owner;
    AddKey(owner, false, {0, 0, 0}, 0.0f, 5.0f);
    AddKey(owner, false, {100, 0, 0}, 0.0f, 1.0f);
    AddKey(owner, false, {100, 50, 0}, 25.0f, 2.0f);
    EXPECT_FLOAT_EQ(owner.ComputePathTime(0), 6.0f);
    EXPECT_FLOAT_EQ(owner.ComputePathTime(1), 0.0f);

    UChunkFile file(PathFixture("three_keys.mvi").c_str(), CFM_Open);
    uint32_t stored = 0;
    ASSERT_TRUE(OpenPath(file, stored));
    // The duration comes from the keys in the file, not from the owner's lists.
    EXPECT_FLOAT_EQ(owner.ComputeMovieTime(&file, 0), 11.0f);

    Brush single;
    AddKey(single, false, {0, 0, 0}, 0.0f, 3.0f);
    // One key makes no stretch, and the first key's own delay of 3 is left out.
    EXPECT_EQ(single.ComputePathTime(0), 0.0f);
    // A first key that no longer exists gives 0; a later missing key is passed over.
    Brush gone;
    gone.GetPath()->Add(123456);
    AddKey(gone, false, {0, 0, 0}, 0.0f, 0.0f);
    EXPECT_EQ(gone.ComputePathTime(0), 0.0f);
    // The unknown id now sits between the first two keys. The distance is still measured from the
    // last key that was found, so the sum stays 1 + 1 + 2 + 2 = 6.
    owner.GetPath()->Insert(123456, 1);
    EXPECT_FLOAT_EQ(owner.ComputePathTime(0), 6.0f);
}

// Runs LoadPath and ComputeMovieTime over prepared files. A refusal has to be complete: no new
// entities, both id lists as they were, and a line in the log.
TEST_F(BaseObjectPathTest, DamagedPathChunksAreRefusedAndChangeNothing)
{
    struct Case {
        const char* file;
        bool loads;        // LoadPath accepts it
        float movie_time;  // ComputeMovieTime: 0 where the path keys are damaged
    };
    // Damage confined to the target keys refuses the load but still gives 11, because the duration
    // uses the path keys alone. A negative path count is the reverse: the load succeeds and the
    // duration is 0.
    const Case cases[] = {
        {"three_keys.mvi", true, 11.0f},
        {"no_target_keys.mvi", true, 11.0f},
        {"path_count_negative.mvi", true, 0.0f},
        {"path_count_past_arrays.mvi", false, 0.0f},
        {"path_count_huge.mvi", false, 0.0f},
        {"target_count_past_arrays.mvi", false, 11.0f},
        {"target_count_missing.mvi", false, 11.0f},
        {"position_short.mvi", false, 0.0f},
        {"value_long.mvi", false, 0.0f},
        {"position_nan.mvi", false, 0.0f},
        {"target_position_infinite.mvi", false, 11.0f},
        {"delay_nan.mvi", false, 0.0f},
        {"speed_infinite.mvi", false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Brush owner;
        // Marker ids that would reveal a load that clears or extends a list before it has accepted
        // the whole chunk.
        owner.GetPath()->Add(555);
        owner.GetTargetPath()->Add(556);
        const int before = world->entity_count;
        UChunkFile file(PathFixture(c.file).c_str(), CFM_Open);
        uint32_t stored = 0;
        ASSERT_TRUE(OpenPath(file, stored));
        // Cleared after the file is open, so that the last log line found below comes from
        // LoadPath.
        globals.ClearLog();
        EXPECT_EQ(owner.LoadPath(&file, temp.get(), temp.get(), 0), c.loads ? 0 : -1);
        if (!c.loads) {
            ASSERT_FALSE(globals.LogLines().empty()) << "a refusal nobody sees";
            EXPECT_NE(globals.LogLines().back().find("path not loaded"), std::string::npos);
            EXPECT_EQ(world->entity_count, before);
            ASSERT_EQ(owner.GetPath()->GetCount(), 1);
            EXPECT_EQ(owner.GetPath()->Get(0), 555u);
            EXPECT_EQ(owner.GetTargetPath()->Get(0), 556u);
        }
        // LoadPath has moved through the first file, so the duration needs a fresh one positioned
        // at the key count again.
        UChunkFile again(PathFixture(c.file).c_str(), CFM_Open);
        ASSERT_TRUE(OpenPath(again, stored));
        EXPECT_FLOAT_EQ(owner.ComputeMovieTime(&again, 0), c.movie_time);
    }
}

TEST_F(BaseObjectPathTest, PathThatDoesNotFitTheSceneIsRefused)
{
    while (world->entity_count < World::MAX_ENTITIES - 2) world->NewEntityCreated(new Entity, 0);
    // Two places are left in the world, fewer than the path in the file needs. LoadPath must
    // refuse it as a whole instead of creating the keys that would still fit.
    Brush owner;
    UChunkFile file(PathFixture("three_keys.mvi").c_str(), CFM_Open);
    uint32_t stored = 0;
    ASSERT_TRUE(OpenPath(file, stored));
    EXPECT_EQ(owner.LoadPath(&file, temp.get(), temp.get(), 0), -1);
    EXPECT_EQ(world->entity_count, World::MAX_ENTITIES - 2);
    EXPECT_EQ(owner.GetPath()->GetCount(), 0);
    // The array itself refuses a further entity instead of writing past its end.
    world->NewEntityCreated(new Entity, 0);
    world->NewEntityCreated(new Entity, 0);
    // A local entity is enough, since the full world must turn it down and not take it over.
    Entity extra;
    EXPECT_FALSE(world->NewEntityCreated(&extra, 0));
}
