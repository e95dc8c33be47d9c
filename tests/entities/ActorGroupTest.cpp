/*
 * Exercises a group's table of relations to other groups, both in memory and as the AIGroups
 * record. A relation is addressed by the index of the group it concerns, and asking for an index
 * beyond the end grows the table. The record tests hand a list of groups to WriteAIGroups and
 * compare the raw arrays, or let ReadAIGroups merge a file into a scene that starts with Player
 * and Bots. ReadAIGroups answers 1 when groups were taken, 0 when the chunk is absent and -1 when
 * the record is refused.
 */
#include "entities/ActorGroup.h"

#include "foundation/UChunkFile.h"
#include "scene/World.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The relation array as the record lays it out: type, flag, three zero bytes.
Bytes Relation(uint8_t type, uint8_t turn)
{
    // The type fills four bytes, low byte first, so Relation(1, 1) gives 1 0 0 0 1 0 0 0.
    return {type, 0, 0, 0, turn, 0, 0, 0};
}

// Leaves out the terminating zero, because a stored name is as long as its array: "Player" gives
// six bytes and an empty name none.
Bytes Text(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

// Returns the arrays in stored order without interpreting them, so a comparison covers their
// number and order as well as their bytes. A file that lacks the chunk gives an empty list, which
// then fails the caller's comparison.
std::vector<Bytes> ReadArrays(const char* path)
{
    UChunkFile file(path, CFM_Open);
    std::vector<Bytes> arrays;
    if (!file.OpenChunk("AIGroups", 0xFFFFFFFF, COT_One)) return arrays;
    for (int i = 0; i < file.GetArraysCountInChunk(); i++) {
        int length = 0;
        std::unique_ptr<uint8_t[]> bytes = file.GetArrayAlloc(i, &length);
        // The bytes are copied because the buffer is freed at the end of each pass.
        arrays.emplace_back(bytes.get(), bytes.get() + length);
    }
    return arrays;
}

// Gives the names in scene order and as spelt, so one comparison checks count, order and letter
// case.
std::vector<std::string> Names(World& scene)
{
    std::vector<std::string> names;
    for (int i = 0; i < scene.actor_groups.GetCount(); i++) names.push_back(scene.actor_groups.Get(i)->GetName());
    return names;
}

std::string Fixture(const char* name)
{
    return std::string(BH_FIXTURE_DIR) + "/entities/CActorGroup/" + name;
}

}  // namespace

TEST(CActorGroupTest, AskingForARelationGrowsTheListWithNeutralRecords)
{
    CActorGroup group;
    // Reading entry 3 of an empty table creates entries 0 to 3, so this getter alone accounts for
    // the count of 4 below.
    EXPECT_EQ(group.GetType(3), AGT_Neutral);
    ASSERT_EQ(group.GetRelationCount(), 4);
    for (int j = 0; j < 4; j++) {
        EXPECT_EQ(group.relations.Get(j)->type, AGT_Neutral);
        EXPECT_EQ(group.relations.Get(j)->turn_to_enemy, 0);
    }
    group.SetTurnToEnemy(-7, 1);  // a negative index means entry 0
    EXPECT_EQ(group.GetRelationCount(), 4);
    EXPECT_EQ(group.GetTurnToEnemy(0), 1);
    EXPECT_EQ(group.GetRelation(-1), group.GetRelation(0));
}

TEST(CActorGroupTest, TypeTextsMatchIgnoringCaseAndUnknownTextKeepsTheType)
{
    struct Case {
        const char* name;
        const char* text;
        EActorGroupType expected;
    };
    // clang-format off
    const Case cases[] = {
        {"capitals",      "ENEMY",   AGT_Enemy},
        {"mixed",         "aLLy",    AGT_Ally},
        {"exact",         "Neutral", AGT_Neutral},
        {"unknown keeps", "friend",  AGT_Ally},
        {"prefix keeps",  "Enem",    AGT_Ally},
        {"null keeps",    nullptr,   AGT_Ally},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CActorGroup group;
        // Starting from Ally makes an ignored text visible: a text that wrongly reset the entry to
        // Neutral, the value of a fresh entry, would be noticed.
        group.SetType(0, AGT_Ally);
        group.SetTypeString(0, c.text);
        EXPECT_EQ(group.GetType(0), c.expected);
        // The text given back has the table's spelling and not the caller's, so "aLLy" comes back
        // as the entry for AGT_Ally.
        EXPECT_STREQ(group.GetTypeString(0), type_to_string[c.expected]);
    }
    CActorGroup group;
    group.SetType(2, EActorGroupType(7));
    // A type without a name gives an empty text and not null; EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(group.GetTypeString(2), "");
}

TEST(CActorGroupTest, RemovingARelationMovesTheLaterOnesDown)
{
    CActorGroup group;
    group.SetType(0, AGT_Ally);
    group.SetType(1, AGT_Enemy);
    group.SetType(2, AGT_Neutral);
    group.RemoveRelation(1);
    ASSERT_EQ(group.GetRelationCount(), 2);
    // The list is read directly because GetType would grow it when an entry is missing.
    EXPECT_EQ(group.relations.Get(0)->type, AGT_Ally);
    EXPECT_EQ(group.relations.Get(1)->type, AGT_Neutral);
    // Index 2 is now one past the end and -1 lies before the start. Removal ignores both, whereas
    // the getters would grow the table or use entry 0.
    group.RemoveRelation(2);
    group.RemoveRelation(-1);
    EXPECT_EQ(group.GetRelationCount(), 2);
}

// Entry j of a group is its relation to group j, so each default group is allied with itself and
// an enemy of the other.
TEST(CActorGroupTest, NewSceneHoldsPlayerAndBotsWithTheirRelations)
{
    bh_test::GlobalState globals;
    World& scene = globals.Scene();
    ASSERT_EQ(Names(scene), (std::vector<std::string>{"Player", "Bots"}));
    EXPECT_EQ(scene.actor_groups.Get(0)->GetType(0), AGT_Ally);
    EXPECT_EQ(scene.actor_groups.Get(0)->GetType(1), AGT_Enemy);
    EXPECT_EQ(scene.actor_groups.Get(1)->GetType(0), AGT_Enemy);
    EXPECT_EQ(scene.actor_groups.Get(1)->GetType(1), AGT_Ally);
}

// The record is the group count, then for each group its name and one relation for each group in
// the list: 1 + 3 * (1 + 3) = 13 arrays.
TEST(CActorGroupTest, RecordOfThreeGroupsHasTheHandWrittenLayout)
{
    bh_test::TempDir dir;
    SimpleList<CActorGroup*> groups;
    const char* names[] = {"Player", "Bots", "Guards"};
    for (const char* n : names) {
        groups.Add(new CActorGroup);
        groups.Get(groups.GetCount() - 1)->SetName(n);
    }
    groups.Get(0)->SetType(0, AGT_Ally);  // the others are grown while writing
    // Setting entry 2 first grows entries 0 and 1 as Neutral, which the record shows as two zero
    // relations before Relation(1, 1).
    groups.Get(1)->SetType(2, AGT_Enemy);
    groups.Get(1)->SetTurnToEnemy(2, 1);
    groups.Get(2)->SetType(4, AGT_Ally);  // beyond the table: not written
    {
        UChunkFile file("groups.bhp", CFM_Create);
        ASSERT_TRUE(CActorGroup::WriteAIGroups(file, groups));
        ASSERT_TRUE(file.CloseChunkFile());
    }
    const std::vector<Bytes> expected = {
        {3, 0, 0, 0},   Text("Player"), Relation(2, 0), Relation(0, 0), Relation(0, 0), Text("Bots"),   Relation(0, 0),
        Relation(0, 0), Relation(1, 1), Text("Guards"), Relation(0, 0), Relation(0, 0), Relation(0, 0),
    };
    EXPECT_EQ(ReadArrays("groups.bhp"), expected);
    EXPECT_EQ(expected[1].size(), 6u);
    // Player had one entry before the write; the writer grew the source group itself to three.
    EXPECT_EQ(groups.Get(0)->GetRelationCount(), 3);
    for (int i = 0; i < groups.GetCount(); i++) delete groups.Get(i);
}

TEST(CActorGroupTest, StoredGroupsReplaceDefaultsOfTheSameNameIgnoringCase)
{
    bh_test::TempDir dir;
    bh_test::GlobalState globals;
    World& scene = globals.Scene();
    scene.actor_groups.Get(0)->SetType(5, AGT_Enemy);  // reset by the read
    UChunkFile file(Fixture("three_groups.bhp").c_str(), CFM_Open);
    ASSERT_TRUE(file.IsValid());
    ASSERT_EQ(CActorGroup::ReadAIGroups(file, scene), 1);
    // "player" replaced the default "Player"; "Bots" replaced "Bots"; the stored order is kept.
    ASSERT_EQ(Names(scene), (std::vector<std::string>{"player", "Bots", "Guards"}));
    const EActorGroupType types[3][3] = {
        {AGT_Ally, AGT_Enemy, AGT_Neutral}, {AGT_Enemy, AGT_Ally, AGT_Neutral}, {AGT_Neutral, AGT_Enemy, AGT_Ally}};
    const unsigned char turns[3][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    for (int g = 0; g < 3; g++) {
        CActorGroup* group = scene.actor_groups.Get(g);
        ASSERT_EQ(group->GetRelationCount(), 3);
        for (int j = 0; j < 3; j++) {
            // Row g is the group in scene order and column j its relation to group j.
            EXPECT_EQ(group->relations.Get(j)->type, types[g][j]) << g << "," << j;
            EXPECT_EQ(group->relations.Get(j)->turn_to_enemy, turns[g][j]) << g << "," << j;
        }
    }
}

TEST(CActorGroupTest, TableWithoutDefaultsFollowsThemAndEmptyNameRoundTrips)
{
    bh_test::TempDir dir;
    SimpleList<CActorGroup*> groups;
    groups.Add(new CActorGroup);
    groups.Get(0)->SetName("Guards");
    groups.Add(new CActorGroup);  // no name: stored as an empty array
    {
        UChunkFile file("two.bhp", CFM_Create);
        ASSERT_TRUE(CActorGroup::WriteAIGroups(file, groups));
        ASSERT_TRUE(file.CloseChunkFile());
    }
    // The source groups are gone before the scene is made, so the names checked below can come
    // only from the file.
    for (int i = 0; i < groups.GetCount(); i++) delete groups.Get(i);
    bh_test::GlobalState globals;
    World& scene = globals.Scene();
    UChunkFile file("two.bhp", CFM_Open);
    // Neither stored name matches a default, so nothing is replaced and both groups are appended.
    ASSERT_EQ(CActorGroup::ReadAIGroups(file, scene), 1);
    EXPECT_EQ(Names(scene), (std::vector<std::string>{"Player", "Bots", "Guards", ""}));
}

TEST(CActorGroupTest, DamagedRecordsAreRefusedAndTheSceneKeepsItsGroups)
{
    bh_test::TempDir dir;
    const char* damaged[] = {"count_negative.bhp",    "count_past_arrays.bhp", "count_huge.bhp",
                             "count_short.bhp",       "relation_short.bhp",    "relation_missing.bhp",
                             "type_out_of_range.bhp", "type_negative.bhp"};
    for (const char* name : damaged) {
        SCOPED_TRACE(name);
        // Fresh globals for each file keep one refused read from influencing the next.
        bh_test::GlobalState globals;
        World& scene = globals.Scene();
        CActorGroup* extra = new CActorGroup;
        extra->SetName("Guards");
        scene.actor_groups.Add(extra);
        UChunkFile file(Fixture(name).c_str(), CFM_Open);
        ASSERT_TRUE(file.IsValid());
        EXPECT_EQ(CActorGroup::ReadAIGroups(file, scene), -1);
        EXPECT_EQ(Names(scene), (std::vector<std::string>{"Player", "Bots", "Guards"}));
        // The name alone would not show a group that was dropped and created again, so the pointer
        // is compared too.
        EXPECT_EQ(scene.actor_groups.Get(2), extra);
    }
}

TEST(CActorGroupTest, FileWithoutTheChunkLeavesTheGroups)
{
    bh_test::TempDir dir;
    {
        UChunkFile file("other.bhp", CFM_Create);
        ASSERT_TRUE(file.CreateChunk("Entities", 0xFFFFFFFF));
        ASSERT_TRUE(file.CloseChunkFile());
    }
    bh_test::GlobalState globals;
    World& scene = globals.Scene();
    // The new name sets this scene apart from a fresh one: a fallback to the defaults would bring
    // "Bots" back.
    scene.actor_groups.Get(1)->SetName("Robots");
    UChunkFile file("other.bhp", CFM_Open);
    EXPECT_EQ(CActorGroup::ReadAIGroups(file, scene), 0);
    EXPECT_EQ(Names(scene), (std::vector<std::string>{"Player", "Robots"}));
}
