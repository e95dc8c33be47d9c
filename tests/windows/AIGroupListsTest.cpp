// The pages that list the scene's AI groups follow them: creating or renaming a group on the AI page, and
// loading a project (with or without AI groups), refresh the AI page and the entity page's group list of an
// actor, each choosing its entry again by its own rule, and tell their windows.

#include "entities/ActorGroup.h"
#include "entities/EntityParser.h"
#include "foundation/UChunkFile.h"
#include "platform/DialogHost.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/ProjectFile.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"
#include "windows/AIDlg.h"
#include "windows/EntityDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const DEFINITIONS =
    "#Actors\\Guard\n#Type <ACTOR>\n#TraceType <Trace>\n#EntityLocation <Any>\n#EditorImage\n{\n    MODEL BOX\n}\n"
    "#Parameters\n{\n    CONSTANT Group = Bots; // AI group\n    { Player, Bots }\n    CONSTANT mode = a;\n"
    "    { a, b }\n}\n";

class CountingEntityHost : public EntityDlgHost {
public:
    void PageChanged() override { changes++; }
    bool ChooseColor(uint32_t&) override { return false; }
    void PageGone() override {}
    int changes = 0;
};

class CountingAIHost : public AIDlgHost {
public:
    void PageChanged() override { changes++; }
    void PageGone() override {}
    int changes = 0;
};

class AIGroupListsTest : public bh_test::GlobalStateTest {
protected:
    void SetUp() override
    {
        bh_test::WriteBytes("entities.def", DEFINITIONS);
        parser = std::make_unique<EntityParser>("entities.def");
        controller.entity_parser = parser.get();
        entity_page.SetHost(&entity_host);
        entity_page.OnInitDialog();
        // The actor template chosen as a click on its tree item does, and its group parameter.
        ASSERT_EQ(entity_page.entity_template, std::vector<std::string>{"Guard"});
        entity_page.OnSelchangedEntitytree(entity_page.entity_template_tree[0]);
        ASSERT_NE(entity_page.CurrentTemplate(), nullptr);
        ASSERT_STREQ(entity_page.CurrentTemplate()->GetName(), "Guard");
        entity_page.OnSelchangeParameterlist(entity_page.CurrentTemplate()->GetParameterIndex("Group"));
        ai_page.SetHost(&ai_host);
        ai_page.OnInitDialog();
        controller.entity_dlg = &entity_page;
        controller.ai_dlg = &ai_page;
    }
    void TearDown() override
    {
        controller.entity_dlg = nullptr;
        controller.ai_dlg = nullptr;
    }
    void AddGroup(World& scene, const char* name)
    {
        auto* g = new CActorGroup;
        g->SetName(name);
        scene.GetActorGroups()->Add(g);
    }
    std::string ChosenConstant() const
    {
        const int k = entity_page.constant_selection;
        return k >= 0 && size_t(k) < entity_page.m_constant.size() ? entity_page.m_constant[size_t(k)] : "(none)";
    }
    std::string ChosenGroup() const
    {
        const int k = ai_page.chosen;
        return k >= 0 && size_t(k) < ai_page.m_name.size() ? ai_page.m_name[size_t(k)] : "(none)";
    }

    CInterface& controller = globals.Controller();
    bh_test::TempDir dir;
    std::unique_ptr<EntityParser> parser;
    CountingEntityHost entity_host;
    CountingAIHost ai_host;
    EntityDlg entity_page;
    AIDlg ai_page;
    ScriptedDialogHost host;
};

TEST_F(AIGroupListsTest, CreatingAndRenamingOnTheAIPageRefreshTheEntityPagesGroupList)
{
    ASSERT_TRUE(entity_page.is_constant_shown);
    EXPECT_EQ(entity_page.m_constant, (std::vector<std::string>{"Player", "Bots"}));
    EXPECT_EQ(ChosenConstant(), "Bots") << "the entry the value begins with";

    const int entity_changes = entity_host.changes, ai_changes = ai_host.changes;
    ai_page.m_new_name = "Snipers";
    ai_page.OnGroupCreate();
    EXPECT_EQ(entity_page.m_constant, (std::vector<std::string>{"Player", "Bots", "Snipers"}));
    EXPECT_EQ(ChosenConstant(), "Bots");
    EXPECT_GT(entity_host.changes, entity_changes) << "the entity page's window is told";
    EXPECT_GT(ai_host.changes, ai_changes) << "the AI page's window is told";

    ai_page.m_new_name = "Wardens";
    ai_page.OnGroupRename();  // "Snipers" is chosen
    EXPECT_EQ(entity_page.m_constant, (std::vector<std::string>{"Player", "Bots", "Wardens"}));
    EXPECT_EQ(ChosenGroup(), "Wardens");

    // The actor's value now names the renamed group: the list chooses it again by its first letters.
    EntityParameter* group = entity_page.CurrentTemplate()->GetParameterStr("Group");
    entity_page.OnSelchangeConstant(2);
    ASSERT_STREQ(group->p_constant, "Wardens");
    ai_page.m_new_name = "Wardens of the Gate";
    ai_page.OnGroupRename();
    EXPECT_EQ(entity_page.m_constant, (std::vector<std::string>{"Player", "Bots", "Wardens of the Gate"}));
    EXPECT_EQ(ChosenConstant(), "Wardens of the Gate");
    ai_page.m_new_name = "Archers";
    ai_page.OnGroupRename();
    EXPECT_EQ(ChosenConstant(), "(none)") << "no entry begins with the value";

    // Refused names change nothing and refresh nothing.
    const int before = entity_host.changes;
    ai_page.m_new_name = "bots";
    ai_page.OnGroupCreate();
    EXPECT_EQ(entity_page.m_constant.size(), 3u);
    EXPECT_EQ(entity_host.changes, before);
}

TEST_F(AIGroupListsTest, AnEntityPageShowingAnotherParameterKeepsItsList)
{
    entity_page.OnSelchangeParameterlist(entity_page.CurrentTemplate()->GetParameterIndex("mode"));
    ASSERT_EQ(entity_page.m_constant, (std::vector<std::string>{"a", "b"}));
    ai_page.m_new_name = "Snipers";
    ai_page.OnGroupCreate();
    EXPECT_EQ(entity_page.m_constant, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ChosenConstant(), "a");
    EXPECT_FALSE(entity_page.RefreshGroupList());
}

TEST_F(AIGroupListsTest, TheAIPageKeepsTheNewGroupChosenWhereAFirstLettersSearchFindsAnother)
{
    // Twins: the search by name finds the first of them; "Bot": the search finds "Bots".
    for (const char* name : {"snipers", "snipers", "Bot"}) {
        SCOPED_TRACE(name);
        ai_page.m_new_name = name;
        ai_page.OnGroupCreate();
        EXPECT_EQ(ai_page.chosen, int(ai_page.m_name.size()) - 1) << "the new group stays chosen";
        ASSERT_EQ(ai_page.m_relations.size(), ai_page.m_name.size());
    }
    // A relation button acts on the group that is shown chosen.
    const int last = int(ai_page.m_name.size()) - 1;
    SimpleList<CActorGroup*>* groups = globals.Scene().GetActorGroups();
    const EActorGroupType bots_before = groups->Get(1)->GetType(0);
    ASSERT_NE(bots_before, AGT_Ally);
    EXPECT_TRUE(ai_page.OnCommand(AIDlg::CommandID(0, 2)));
    EXPECT_EQ(groups->Get(last)->GetType(0), AGT_Ally);
    EXPECT_EQ(groups->Get(1)->GetType(0), bots_before) << "not \"Bots\"";
}

TEST_F(AIGroupListsTest, LoadingAProjectRefreshesBothPagesWithOrWithoutAIGroups)
{
    // A project with a group of its own, and one whose file holds no "AIGroups" chunk.
    World stored;
    AddGroup(stored, "Raiders");
    ProjectControllerState state;
    ASSERT_TRUE(WriteProjectFile("with.bhp", stored, state, false));
    ai_page.m_new_name = "Snipers";
    ai_page.OnGroupCreate();
    ASSERT_EQ(entity_page.m_constant.size(), 3u);

    ProjectLoadContext context;
    context.entities = parser.get();
    std::string error;
    const int entity_changes = entity_host.changes, ai_changes = ai_host.changes;
    ASSERT_TRUE(LoadProjectFile("with.bhp", context, state, error)) << error;
    EXPECT_EQ(ai_page.m_name, (std::vector<std::string>{"Player", "Bots", "Raiders"}));
    EXPECT_EQ(entity_page.m_constant, (std::vector<std::string>{"Player", "Bots", "Raiders"}));
    EXPECT_EQ(ChosenConstant(), "Bots");
    EXPECT_GT(entity_host.changes, entity_changes);
    EXPECT_GT(ai_host.changes, ai_changes);

    // Without the chunk the loaded scene has its start groups only: a project of its format line alone.
    {
        UChunkFile file("without.bhp", CFM_Create);
        ASSERT_TRUE(file.IsValid());
        ASSERT_TRUE(file.CreateChunk("FormatID", CHUNK_ANY_ID));
        file.WriteArray(PROJECT_FORMAT_ID, sizeof PROJECT_FORMAT_ID);
        ASSERT_TRUE(file.CloseChunk());
        ASSERT_TRUE(file.CloseChunkFile());
    }
    ASSERT_TRUE(LoadProjectFile("without.bhp", context, state, error)) << error;
    EXPECT_EQ(ai_page.m_name, (std::vector<std::string>{"Player", "Bots"}));
    EXPECT_EQ(entity_page.m_constant, (std::vector<std::string>{"Player", "Bots"}));

    // A load that fails leaves the scene and both lists as they were.
    AddGroup(*world, "Scouts");
    controller.RefreshAIDlg();
    ASSERT_EQ(entity_page.m_constant.size(), 3u);
    bh_test::WriteBytes("junk.bhp", "not a project");
    EXPECT_FALSE(LoadProjectFile("junk.bhp", context, state, error));
    EXPECT_EQ(entity_page.m_constant, (std::vector<std::string>{"Player", "Bots", "Scouts"}));
    EXPECT_EQ(ai_page.m_name, (std::vector<std::string>{"Player", "Bots", "Scouts"}));
}

}  // namespace
