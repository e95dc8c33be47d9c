// Entities placed by mouse through the views' own handlers: Ctrl and the right button places the entity
// page's template keeping the depth of the last placement, with an undo action; in movie editing Ctrl
// clicks insert path and target keys after the selected key of the selected object's path owner.

#include "scene/UndoAction.h"
#include "shell/support/MovieFixture.h"
#include "windows/DlgExtendedSelect.h"
#include "windows/EntityDlg.h"

#include <gtest/gtest.h>

namespace shelltest {
namespace {

class PlacementTest : public MovieTest {
protected:
    void SetUp() override
    {
        MovieTest::SetUp();
        page.entity_parser = parser.get();
        c->entity_dlg = &page;
        c->grid_size = 8;
    }
    void TearDown() override
    {
        movie_editing = 0;
        c->entity_dlg = nullptr;
        MovieTest::TearDown();
    }
    void Choose(const char* name) { page.selected_entity = TemplateIndex(name); }
    void CtrlRight(unsigned long view, float h, float v)
    {
        RightDown(view, MK_CONTROL, h, v);
        RightUp(view, MK_CONTROL, h, v);
    }
    void CtrlLeft(unsigned long view, float h, float v)
    {
        LeftDown(view, MK_CONTROL, h, v);
        LeftUp(view, MK_CONTROL, h, v);
    }
    Entity* Selected() const
    {
        return world->entity_selection.GetItemCount() == 1 ? world->entity[world->entity_selection.GetItem(0)]
                                                           : nullptr;
    }
    EntityDlg page;
};

TEST_F(PlacementTest, EachPlacementTakesTheClickInItsViewAndKeepsTheDepthOfTheLastOne)
{
    Choose("light");
    struct Step {
        unsigned long view;
        float h, v;
        _D3DVECTOR expected;
    };
    // Top: x and z; front: x and y (z kept); left: z and y (x kept).
    const Step steps[] = {{0, 40, 24, {40, 0, 24}}, {1, 16, 32, {16, 32, 24}}, {2, 48, 8, {16, 8, 48}}};
    int count = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.view);
        const int undo = UndoCount();
        CtrlRight(s.view, s.h, s.v);
        ASSERT_EQ(world->entity_count, ++count);
        Entity* placed = world->entity[count - 1];
        EXPECT_STREQ(placed->GetTypeStr(), "POINT_LIGHT");
        EXPECT_EQ(placed->GetPosition(), s.expected);
        EXPECT_EQ(Selected(), placed) << "the new entity is the only one selected";
        EXPECT_EQ(c->editor_state, ES_SELECTED);
        EXPECT_TRUE(c->selection_box_active);
        ExpectBox(c->selection_box, s.expected, s.expected);  // the scene boxes entities by their position
        EXPECT_TRUE(c->project_file_need_save);
        EXPECT_EQ(frame->GetPaneText(7), "Brushes: 0   Entities: " + std::to_string(count));
        ASSERT_GT(UndoCount(), undo);
        EXPECT_EQ(LastUndo()->GetType(), CUndoAction::UA_CREATE);
    }
    // The undo of the last placement takes that entity away again.
    ASSERT_TRUE(world->Undo());
    EXPECT_EQ(world->entity_count, 2);
}

TEST_F(PlacementTest, NoTemplateThePerspectiveViewOrAFullSceneChangeNothing)
{
    page.selected_entity = -1;
    CtrlRight(0, 40, 24);
    EXPECT_EQ(world->entity_count, 0);
    EXPECT_FALSE(c->project_file_need_save);
    EXPECT_EQ(UndoCount(), 0);

    Choose("light");
    c->SetActiveView(3);
    c->MouseRightButtonDown(MK_CONTROL, CPoint(100, 100));
    EXPECT_EQ(world->entity_count, 0);

    // The extended selection window learns the type of what was placed.
    DlgExtendedSelect window;
    extended_sel_dlg = &window;
    CtrlRight(0, 40, 24);
    extended_sel_dlg = nullptr;
    ASSERT_EQ(window.types.size(), 1u);
    EXPECT_EQ(window.types[0].text, "POINT_LIGHT");
}

TEST_F(PlacementTest, MovieModeKeysGoToTheFrontOfTheOwnersPathThenAfterTheSelectedKey)
{
    movie_editing = 1;
    Brush* owner = AddBrush({0, 0, 0}, {32, 32, 32});
    ASSERT_TRUE(owner->is_selected);
    Brush* other = AddBoxBrush(BRUSH_BOX, 200.0f);
    Entity* stale = AddKey(other, false, {200, 0, 0});
    const uint32_t stale_id = stale->GetObjectID();
    owner->is_selected = 1;  // AddBoxBrush left the selection as it was

    // The owner selected with an empty path: the other paths are cleared first, the key goes in front.
    CtrlLeft(0, 64, 16);
    ASSERT_EQ(owner->GetPath()->GetCount(), 1);
    EXPECT_EQ(world->GetEntityFromID(stale_id), nullptr) << "the movie's other paths are cleared";
    EXPECT_EQ(other->GetPath()->GetCount(), 0);
    Entity* first = world->GetEntityFromID(owner->GetPath()->Get(0));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetTypeStr(), "PATH_POINT_POS");
    EXPECT_EQ(first->GetPosition(), _D3DVECTOR(64, 0, 16));
    EXPECT_EQ(first->GetPathParent(), owner->GetObjectID());
    EXPECT_EQ(Selected(), first);
    EXPECT_TRUE(c->project_file_need_save);
    EXPECT_NE(LastUndo() ? LastUndo()->GetType() : CUndoAction::UA_SELECT, CUndoAction::UA_CREATE)
        << "movie keys leave no create action";

    // With that key selected the next one goes right after it; a third after the second.
    CtrlLeft(1, 96, 40);
    CtrlLeft(0, 128, 80);
    ASSERT_EQ(owner->GetPath()->GetCount(), 3);
    EXPECT_EQ(world->GetEntityFromID(owner->GetPath()->Get(1))->GetPosition(), _D3DVECTOR(96, 40, 16));
    EXPECT_EQ(world->GetEntityFromID(owner->GetPath()->Get(2))->GetPosition(), _D3DVECTOR(128, 40, 80));

    // Selecting the first key again inserts between the first and the second.
    world->ClearSelection();
    world->entity_selection.AddItem(world->GetEntityIndex(first));
    const uint32_t second = owner->GetPath()->Get(1);
    CtrlLeft(0, 8, 8);
    ASSERT_EQ(owner->GetPath()->GetCount(), 4);
    EXPECT_EQ(owner->GetPath()->Get(0), first->GetObjectID());
    EXPECT_EQ(world->GetEntityFromID(owner->GetPath()->Get(1))->GetPosition().x, 8.0f);
    EXPECT_EQ(owner->GetPath()->Get(2), second);

    // Ctrl and the right button: a target key into the target path of the same owner.
    CtrlRight(0, 24, 24);
    ASSERT_EQ(owner->GetTargetPath()->GetCount(), 1);
    Entity* target = world->GetEntityFromID(owner->GetTargetPath()->Get(0));
    EXPECT_STREQ(target->GetTypeStr(), "PATH_POINT_TGT");
    EXPECT_EQ(target->GetPathParent(), owner->GetObjectID());
    EXPECT_EQ(owner->GetPath()->GetCount(), 4);
}

TEST_F(PlacementTest, MovieModeClickWithoutOwnerOrTemplatePlacesNothing)
{
    movie_editing = 1;
    CtrlLeft(0, 16, 16);
    EXPECT_EQ(world->entity_count, 0) << "no owner: the key is not placed";
    EXPECT_EQ(c->editor_state, ES_SELECTED);

    Brush* owner = AddBrush({0, 0, 0}, {32, 32, 32});
    EntityParser bare;
    c->entity_parser = &bare;
    CtrlLeft(0, 16, 16);
    c->entity_parser = parser.get();
    EXPECT_EQ(world->entity_count, 0) << "no key template: the click is ignored";
    EXPECT_EQ(owner->GetPath()->GetCount(), 0);

    // The perspective view places no key.
    c->SetActiveView(3);
    c->MouseLeftButtonDown(MK_CONTROL, CPoint(100, 100));
    EXPECT_EQ(world->entity_count, 0);
}

TEST_F(PlacementTest, PlacedKeyTemplateJoinsTheSelectedOwnersPathWithAnUndoAction)
{
    Brush* owner = AddBrush({0, 0, 0}, {32, 32, 32});
    Entity* k0 = AddKey(owner, false, {0, 0, 0});
    Entity* k1 = AddKey(owner, false, {50, 0, 0});
    world->ClearSelection();
    world->entity_selection.AddItem(world->GetEntityIndex(k0));
    c->editor_state = ES_SELECTED;
    Choose("object_point");
    CtrlRight(0, 24, 40);
    ASSERT_EQ(owner->GetPath()->GetCount(), 3);
    EXPECT_EQ(owner->GetPath()->Get(0), k0->GetObjectID());
    EXPECT_EQ(owner->GetPath()->Get(2), k1->GetObjectID());
    Entity* added = world->GetEntityFromID(owner->GetPath()->Get(1));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetPosition(), _D3DVECTOR(24, 0, 40));
    EXPECT_EQ(added->GetPathParent(), owner->GetObjectID());
    EXPECT_EQ(LastUndo()->GetType(), CUndoAction::UA_CREATE);
}

}  // namespace
}  // namespace shelltest
