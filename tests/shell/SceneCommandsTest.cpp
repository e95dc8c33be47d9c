// The controller's commands on the scene as a whole: Select relevant (with and without triggers, eyes
// only, path keys) and pivots for the selected brushes.

#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace shelltest {
namespace {

// Each test builds a small scene in the shared world, sets the selection, runs a command and
// checks what is selected or created afterwards. Selections hold indices into the world's arrays,
// while links and paths hold object IDs, so the expected numbers follow from the order in which
// brushes and entities are added. Adding one earlier shifts every index after it. SelectOnly comes
// before each command because the previous run leaves its own result selected.
class SceneCommandsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        StartEditor();
    }
    static Entity* AddEntity(const char* type)
    {
        auto* e = new Entity;
        e->SetStrType(type);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so can't be used
        // in a function that returns one. Links copy the object ID, so an entity can be linked
        // only once its ID has been generated below.
        EXPECT_TRUE(world->AddEntity(e));
        e->GenerateNewObjectID();
        return e;
    }
    // Only the from side records the link; finding it from the other end takes a search of the
    // objects that point there.
    static void Link(BaseObject* from, BaseObject* to) { from->AddLinkedObjectID(to->GetObjectID()); }
    static std::set<int> Entities()
    {
        std::set<int> s;
        for (int k = 0; k < world->entity_selection.GetItemCount(); k++) s.insert(world->entity_selection.GetItem(k));
        return s;
    }
    static std::set<int> Brushes()
    {
        std::set<int> s;
        for (int k = 0; k < world->brush_selection.GetItemCount(); k++) s.insert(world->brush_selection.GetItem(k));
        return s;
    }
    static void SelectOnly(std::initializer_list<int> brushes, std::initializer_list<int> entities)
    {
        world->ClearSelection();
        // A brush's selection lives in two places, the index list and its own flag, and both are
        // set here to agree.
        for (int b : brushes) world->brush_selection.AddItem(b), world->brush[b]->is_selected = 1;
        for (int e : entities) world->entity_selection.AddItem(e);
    }
};

TEST_F(SceneCommandsTest, SelectRelevantFollowsLinksBothWaysUntilNothingNewTurnsUp)
{
    // brush 0 -> door (entity 0) <- trigger (1) -> light (2); the door links brush 1; eye (3) links the door;
    // entity 4 stands alone.
    Brush* b0 = AddBoxBrush(BRUSH_BOX, 0.0f);
    Brush* b1 = AddBoxBrush(BRUSH_BOX, 32.0f);
    AddBoxBrush(BRUSH_BOX, 64.0f);
    Entity* door = AddEntity("DOOR");
    Entity* trigger = AddEntity("BOX_TRIGGER");
    Entity* light = AddEntity("POINT_LIGHT");
    Entity* eye = AddEntity("VISIBILITY_EYE");
    AddEntity("ITEM");
    Link(b0, door), Link(trigger, door), Link(trigger, light), Link(door, b1), Link(eye, door);

    // Brush 0 leads forward to door 0 and on to brush 1; trigger 1 is found backwards, through its
    // link to the door, and then gives light 2. Brush 2 has no links and stays out.
    SelectOnly({0}, {});
    theInterface->SelectRelevant(false);
    EXPECT_EQ(Brushes(), (std::set<int>{0, 1}));
    EXPECT_EQ(Entities(), (std::set<int>{0, 1, 2})) << "the eye is no part of it, nor the lone item";
    EXPECT_TRUE(b1->is_selected);

    SelectOnly({0}, {});
    theInterface->SelectRelevant(true);
    EXPECT_EQ(Entities(), (std::set<int>{0})) << "the trigger and what only it reaches stay out";

    // Eyes only: eyes linked to or from them, never brushes or other entities.
    Entity* eye2 = AddEntity("visibility_eye");
    Link(eye2, eye);
    SelectOnly({}, {3});
    theInterface->SelectRelevant(false);
    EXPECT_EQ(Entities(), (std::set<int>{3, 5}));
    EXPECT_TRUE(Brushes().empty());
}

TEST_F(SceneCommandsTest, SelectRelevantTakesTheOtherKeysOfASelectedKeysPath)
{
    Brush* owner = AddBoxBrush(BRUSH_BOX, 0.0f);
    Entity* keys[3] = {AddEntity("TARGET_POINT"), AddEntity("TARGET_POINT"), AddEntity("TARGET_POINT")};
    Entity* other = AddEntity("TARGET_POINT");
    for (Entity* k : keys) owner->GetPath()->Add(k->GetObjectID()), k->SetPathParent(owner->GetObjectID());
    // This key has the same path parent as the other three, so the parent alone can't tell them
    // apart; only the list holding its ID differs.
    owner->GetTargetPath()->Add(other->GetObjectID());
    other->SetPathParent(owner->GetObjectID());
    // Starting from the middle key means that both an earlier and a later one must be found.
    SelectOnly({}, {1});
    theInterface->SelectRelevant(false);
    EXPECT_EQ(Entities(), (std::set<int>{0, 1, 2})) << "the keys of the path, not of its target path";
}

TEST_F(SceneCommandsTest, PivotsAreMadeOnceForEachSelectedBrush)
{
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the parser opens it.
    std::ofstream("pivots.def")
        << "#Helpers\\target_position\n#Type <TARGET_POSITION>\n#TraceType <Trace>\n#EntityLocation <Anywhere>\n"
           "#EditorImage\n{\n    MODEL BOX\n    COLOR 255 255 0\n}\n#Parameters\n{\n}\n\n"
           "#Helpers\\pivot\n#Type <PIVOT>\n#TraceType <Trace>\n#EntityLocation <Anywhere>\n"
           "#EditorImage\n{\n    MODEL BOX\n    COLOR 255 255 0\n}\n#Parameters\n{\n}\n\n";
    EntityParser parser("pivots.def");
    ASSERT_EQ(parser.GetTemplateCount(), 2);
    EntityParser* own = theInterface->entity_parser;
    theInterface->entity_parser = &parser;
    Brush* a = AddBoxBrush(BRUSH_BOX, 0.0f);
    AddBoxBrush(BRUSH_BOX, 100.0f);
    SelectOnly({0, 1}, {});
    ASSERT_TRUE(frame->OnCommand(32989));
    // Two entities for each of the two brushes: a pivot and its target.
    ASSERT_EQ(world->entity_count, 4);
    EXPECT_EQ(frame->GetPaneText(7), "Brushes: 2   Entities: 4") << "the status bar counts the new entities";
    // The chain runs by object ID from brush to pivot to target, with the target 50 units above
    // the brush's pivot point in z.
    const Entity* pivot = world->GetEntityFromID(a->GetLinkedObjectID(0));
    ASSERT_NE(pivot, nullptr);
    EXPECT_STREQ(pivot->GetTypeStr(), "PIVOT");
    EXPECT_EQ(pivot->GetPosition().x, a->pivot.x);
    const Entity* target = world->GetEntityFromID(pivot->GetLinkedObjectID(0));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetPosition().z, a->pivot.z + 50.0f);
    EXPECT_EQ(world->entity_selection.GetItemCount(), 1) << "the last pivot made is the one selected";
    EXPECT_EQ(world->entity_selection.GetItem(0), 3);
    EXPECT_TRUE(theInterface->project_file_need_save);
    // Brush 0 still has its link to the pivot from the first run; the command is handled again but
    // adds nothing.
    SelectOnly({0}, {});
    ASSERT_TRUE(frame->OnCommand(32989));
    EXPECT_EQ(world->entity_count, 4) << "a brush with a pivot gets none more";
    // The local parser dies with the test, so the editor gets its own back.
    theInterface->entity_parser = own;
}

}  // namespace
}  // namespace shelltest
