// The AI groups page: the relation lines of the chosen group, the relation buttons, creating, renaming and
// deleting groups with the reserved names and the messages, and deleting a group in the middle keeping
// every other relation on the group it meant.

#include "windows/AIDlg.h"

#include "entities/ActorGroup.h"
#include "platform/DialogHost.h"
#include "scene/World.h"
#include "support/GlobalState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test starts with five groups at indices 0 to 4 in the scene and a page that has just loaded
// them. Tests act through the page's handlers and then read the result from the page's fields or
// from the groups themselves, while messages collect in host.asked in order. A group's place in
// the scene's list is also its index in every group's relations and its line on the page, so
// creating and deleting have to keep these three in step.
class AIDlgTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        // The scene's own start groups give way to the fixture's.
        for (int i = 0; i < groups()->GetCount(); i++) delete groups()->Get(i);
        // The list holds plain pointers, so it must be emptied once the groups are deleted. This
        // also puts the five new groups at indices 0 to 4, on which the tests rely.
        groups()->Reset();
        for (const char* name : {"Player", "Bots", "guards", "rebels", "civilians"}) {
            auto* g = new CActorGroup;
            g->SetName(name);
            groups()->Add(g);
        }
        // The page reads the scene's groups here, so they have to be in place before this call.
        page.OnInitDialog();
    }
    void TearDown() override
    {
        // This deletes whatever the list holds by now, including groups the page created during
        // the test. The scene outlives this method, so the list is emptied afterwards to leave no
        // pointer to a deleted group.
        for (int i = 0; i < groups()->GetCount(); i++) delete groups()->Get(i);
        groups()->Reset();
    }
    SimpleList<CActorGroup*>* groups() { return globals.Scene().GetActorGroups(); }
    CActorGroup* group(int i) { return groups()->Get(i); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < groups()->GetCount(); i++) names.emplace_back(group(i)->GetName());
        return names;
    }
    // Matches the whole name, case included. The loop does not stop at a match, so among twins the
    // last one ends up chosen, and an unknown name leaves the choice as it was.
    void Choose(const char* name)
    {
        for (size_t k = 0; k < page.m_name.size(); k++)
            if (page.m_name[k] == name) page.OnSelchangeGroupName(int(k));
    }

    AIDlg page;
    ScriptedDialogHost host;
};

TEST_F(AIDlgTest, ChoosingAGroupShowsOneLinePerGroupWithItsRelations)
{
    EXPECT_EQ(page.m_name, (std::vector<std::string>{"Player", "Bots", "guards", "rebels", "civilians"}));
    EXPECT_EQ(page.chosen, 0);
    // The relations are set on the group directly, behind the page's back, so the page shows them
    // after UpdateGroupsDialog has rebuilt its lines.
    group(0)->SetType(2, AGT_Enemy);
    group(0)->SetTurnToEnemy(4, 1);
    group(0)->SetType(0, AGT_Ally);
    page.UpdateGroupsDialog();
    ASSERT_EQ(page.m_relations.size(), 5u);
    EXPECT_EQ(page.m_relations[0].name, "Player");
    EXPECT_EQ(page.m_relations[0].type, int(AGT_Ally)) << "its own line included";
    EXPECT_EQ(page.m_relations[2].type, int(AGT_Enemy));
    EXPECT_EQ(page.m_relations[3].type, int(AGT_Neutral));
    EXPECT_TRUE(page.m_relations[4].shot);
    EXPECT_EQ(page.m_relations[1].top, 116);
    Choose("rebels");
    ASSERT_EQ(page.m_relations.size(), 5u);
    for (const auto& line : page.m_relations) EXPECT_EQ(line.type, int(AGT_Neutral)) << line.name;
    EXPECT_GE(group(3)->GetRelationCount(), 5) << "reading a relation makes it";
}

TEST_F(AIDlgTest, RelationButtonsSetTheChosenGroupsRelationAtOnce)
{
    Choose("guards");
    // The first argument is the line, which is the index of the other group, and the second is the
    // button: 0 neutral, 1 enemy, 2 ally, 3 the flag that turns a group to an enemy when shot.
    EXPECT_TRUE(page.OnCommand(AIDlg::CommandID(3, 1)));
    EXPECT_EQ(group(2)->GetType(3), AGT_Enemy);
    EXPECT_EQ(page.m_relations[3].type, int(AGT_Enemy));
    EXPECT_TRUE(page.OnCommand(AIDlg::CommandID(3, 2)));
    EXPECT_EQ(group(2)->GetType(3), AGT_Ally);
    EXPECT_TRUE(page.OnCommand(AIDlg::CommandID(3, 0)));
    EXPECT_EQ(group(2)->GetType(3), AGT_Neutral);
    EXPECT_TRUE(page.OnCommand(AIDlg::CommandID(1, 3)));
    EXPECT_EQ(group(2)->GetTurnToEnemy(1), 1);
    EXPECT_TRUE(page.OnCommand(AIDlg::CommandID(1, 3)));
    EXPECT_EQ(group(2)->GetTurnToEnemy(1), 0) << "the second click restores the flag";
    EXPECT_FALSE(page.m_relations[1].shot);
    // Group 3 was the target of the clicks, not the chosen group. A mix-up of the two indices
    // would show here.
    EXPECT_EQ(group(3)->GetType(3), AGT_Neutral) << "other groups are untouched";

    EXPECT_FALSE(page.OnCommand(9999));
    EXPECT_FALSE(page.OnCommand(10320));
    EXPECT_FALSE(page.OnCommand(AIDlg::CommandID(2, 4))) << "no fifth button";
    EXPECT_FALSE(page.OnCommand(AIDlg::CommandID(20, 1))) << "no line 20";
    EXPECT_LE(group(2)->GetRelationCount(), 5);
}

TEST_F(AIDlgTest, CreatingRefusesEmptyAndReservedNamesAndAllowsTwins)
{
    struct Case {
        const char* name;
        const char* message;
    };
    // The reserved names are compared without regard to case, and an empty name has a message of
    // its own.
    const Case refused[] = {
        {"", "Group must have some name."},
        {"bots", "You cannot create group with a reserved name (\"Player\" or \"Bots\")."},
        {"PLAYER", "You cannot create group with a reserved name (\"Player\" or \"Bots\")."},
    };
    for (const Case& k : refused) {
        // Cleared for each case, so that entry 0 is the message of this case.
        host.asked.clear();
        page.m_new_name = k.name;
        page.OnGroupCreate();
        ASSERT_EQ(host.asked.size(), 1u) << k.name;
        EXPECT_EQ(host.asked[0].text, k.message);
        EXPECT_EQ(host.asked[0].caption, "Error");
        EXPECT_EQ(host.asked[0].type, uint32_t(MB_OK));
        EXPECT_EQ(groups()->GetCount(), 5);
    }
    host.asked.clear();
    for (int twice = 0; twice < 2; twice++) {
        // A successful creation empties the name field, so the name is entered again for the twin;
        // otherwise the second call would be refused for having no name.
        page.m_new_name = "snipers";
        page.OnGroupCreate();
        EXPECT_EQ(page.m_new_name, "");
    }
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"Player", "Bots", "guards", "rebels", "civilians", "snipers", "snipers"}));
    // The twins sit at 5 and 6. A search by name would stop at 5, so this shows that the choice
    // goes by position.
    EXPECT_EQ(page.chosen, 6) << "the new group is chosen";
    EXPECT_EQ(page.m_relations.size(), 7u);
}

TEST_F(AIDlgTest, RenamingKeepsReservedGroupsAndNeedsAName)
{
    Choose("guards");
    page.m_new_name = "";
    page.OnGroupRename();
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].text, "Group must have some name.");
    EXPECT_EQ(Names()[2], "guards");

    page.m_new_name = "wardens";
    page.OnGroupRename();
    EXPECT_EQ(Names()[2], "wardens");
    EXPECT_EQ(page.m_name[page.chosen], "wardens");
    EXPECT_EQ(page.m_new_name, "");

    // The refusal depends on the name of the chosen group, not on the new name, which is a
    // permitted one here.
    Choose("Bots");
    page.m_new_name = "robots";
    page.OnGroupRename();
    // The list of messages was not cleared, so the refusal of the empty name is still entry 0 and
    // this one is entry 1.
    ASSERT_EQ(host.asked.size(), 2u);
    EXPECT_EQ(host.asked[1].text, "You cannot rename reserved group (\"Player\" or \"Bots\").");
    EXPECT_EQ(Names()[1], "Bots");
}

TEST_F(AIDlgTest, DeletingGroupTwoOfFiveKeepsEveryOtherRelationOnItsGroup)
{
    // Group i thinks of group j as type (i + j) % 3, and is shot-angry at j when j is odd.
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 5; j++) {
            // The pattern makes neighbouring entries differ, so a relation left one place off is
            // noticed. After the deletion rebels is group 2 and civilians group 3: the type
            // between them must still be (3 + 4) % 3 = 1, while an unshifted row would give (3 +
            // 3) % 3 = 0 there.
            group(i)->SetType(j, EActorGroupType((i + j) % 3));
            group(i)->SetTurnToEnemy(j, j % 2);
        }
    Choose("guards");
    // Kept to show that the remaining groups are the same objects, moved up rather than made anew.
    CActorGroup* kept[4] = {group(0), group(1), group(3), group(4)};
    page.OnGroupDelete();
    EXPECT_TRUE(host.asked.empty());
    ASSERT_EQ(Names(), (std::vector<std::string>{"Player", "Bots", "rebels", "civilians"}));
    // Maps an index after the deletion to the index before it; 2, the deleted group, is left out.
    const int old_index[4] = {0, 1, 3, 4};
    for (int a = 0; a < 4; a++) {
        EXPECT_EQ(group(a), kept[a]);
        EXPECT_EQ(group(a)->GetRelationCount(), 4) << a;
        for (int b = 0; b < 4; b++) {
            const int i = old_index[a], j = old_index[b];
            EXPECT_EQ(group(a)->GetType(b), EActorGroupType((i + j) % 3)) << a << " towards " << b;
            EXPECT_EQ(group(a)->GetTurnToEnemy(b), j % 2) << a << " towards " << b;
        }
    }
    EXPECT_EQ(page.m_name, (std::vector<std::string>{"Player", "Bots", "rebels", "civilians"}));
}

TEST_F(AIDlgTest, ReservedGroupsCannotBeDeleted)
{
    for (const char* name : {"Player", "Bots"}) {
        Choose(name);
        page.OnGroupDelete();
    }
    ASSERT_EQ(host.asked.size(), 2u);
    EXPECT_EQ(host.asked[0].text, "You cannot delete reserved group (\"Player\" or \"Bots\").");
    EXPECT_EQ(groups()->GetCount(), 5);
}

TEST_F(AIDlgTest, LoadGroupsChoosesAgainByNamePrefix)
{
    Choose("rebels");
    // The page's list still says "rebels" at this point. LoadGroups looks for an entry beginning
    // with that old text, which "rebels2" does.
    group(3)->SetName("rebels2");
    page.LoadGroups();
    EXPECT_EQ(page.m_name[page.chosen], "rebels2") << "found by the old name as a prefix";
    group(3)->SetName("zzz");
    page.LoadGroups();
    EXPECT_EQ(page.chosen, -1) << "no entry begins with the old name";
    // With nothing chosen there is no group to read relations from, so the update must cope with
    // -1 and leave no lines.
    page.UpdateGroupsDialog();
    EXPECT_TRUE(page.m_relations.empty());
}

TEST_F(AIDlgTest, AtMost32LinesAreBuilt)
{
    // With the five of the fixture this makes 45 groups, so those at indices 32 to 44 get no line.
    for (int k = 0; k < 40; k++) {
        page.m_new_name = "g" + std::to_string(k);
        page.OnGroupCreate();
    }
    Choose("Player");
    EXPECT_EQ(page.m_relations.size(), 32u);
    EXPECT_EQ(page.m_relations.back().top, 100 + 16 * 31);
    // The last line that is built must still work: its button reaches relation 31 of the chosen
    // group.
    EXPECT_TRUE(page.OnCommand(AIDlg::CommandID(31, 1)));
    EXPECT_EQ(group(0)->GetType(31), AGT_Enemy);
}

}  // namespace
