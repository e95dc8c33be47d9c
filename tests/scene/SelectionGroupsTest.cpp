/*
 * Checks how World picks, inverts, hides, groups and clones objects, on small scenes built through
 * the SceneTest helpers. The helpers append, so the indices in the expectations follow the order
 * of the AddBox, AddBrush and AddEntity calls, and groups are numbered in the order they were
 * made. In GroupHalf, half 0 holds brush indices and half 1 entity indices.
 */
#include "SceneTestSetup.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(SceneTest, ADraggedBoxSelectsAlongTheViewsDepth)
{
    // Brush 0 at the origin, brush 1 far along y, brush 2 far along z, brush 3 far along x.
    AddBox(0, 0, 0);
    // Each of these three is off the box on a single axis, so a view selects it only if it
    // disregards that axis.
    AddBox(0, 5000, 0);
    AddBox(0, 0, 5000);
    AddBox(5000, 0, 0);
    struct Case {
        uint32_t view;
        std::vector<int> selected;
    };
    // clang-format off
    const Case cases[] = {
        {VIEW_TOP,         {0, 1}},   // the top view ignores height
        {VIEW_FRONT,       {0, 2}},   // the front view ignores depth (z)
        {VIEW_LEFT,        {0, 3}},   // the left view ignores x
        {VIEW_PERSPECTIVE, {0}},      // the box as it is
    };
    // clang-format on
    _D3DVECTOR box[8];
    Corners({-4, -4, -4}, {20, 20, 20}, box);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        // The selection is not additive, so each case replaces the result of the one before.
        EXPECT_TRUE(scene->DragBoxSelection(box, c.view, 0, 0));
        EXPECT_EQ(Values(scene->brush_selection), c.selected);
        // Brush 0 is inside the box in every view and comes first in each result.
        EXPECT_EQ(scene->first_selected_id, scene->GetBrush(0)->GetObjectID());
    }
}

TEST_F(SceneTest, PickingPullsInTheNewestGroupUnlessGroupsAreIgnored)
{
    // The boxes start at x = 0, 100, 200 and 300, so only brush 0 touches the dragged box; any
    // other brush selected must come from a group.
    for (int i = 0; i < 4; i++) AddBox(float(i) * 100);
    AddEntity({0, 0, 0});
    MakeGroup({0, 1});
    MakeGroup({0, 2}, {0});  // newer: wins for brush 0
    _D3DVECTOR box[8];
    Corners({-4, -4, -4}, {20, 20, 20}, box);
    scene->DragBoxSelection(box, VIEW_PERSPECTIVE, 0, 0);
    EXPECT_THAT(Values(scene->brush_selection), ElementsAre(0, 2));
    EXPECT_THAT(Values(scene->entity_selection), ElementsAre(0));
    EXPECT_THAT(Values(scene->group_selection), ElementsAre(1));
    // Only the brushes picked are recorded, not the group's entities.
    EXPECT_STREQ(scene->undo_buffer.GetActionDescription(scene->undo_buffer.GetActionCount() - 1),
                 "Select 2 object(s).");
    // The entity sits at the origin, inside the box, yet stays unselected once groups are ignored:
    // above it came in through group 1.
    scene->DragBoxSelection(box, VIEW_PERSPECTIVE, 0, 1);
    EXPECT_THAT(Values(scene->brush_selection), ElementsAre(0));
    EXPECT_THAT(Values(scene->entity_selection), IsEmpty());
}

TEST_F(SceneTest, SelectionBoxSelectAllInvertAndHiding)
{
    _D3DVECTOR box[8];
    // With nothing selected the box is inside out, its low corner above its high corner, so code
    // using it has to check for a selection first.
    scene->ComputeSelectionBox(box);
    EXPECT_EQ(box[7], _D3DVECTOR(1000000.0f));
    EXPECT_EQ(box[1], _D3DVECTOR(-1000000.0f));

    AddBox(0);
    AddBox(100);
    AddBox(200)->is_hidden = 1;
    AddEntity({-50, 3, 4});
    EXPECT_TRUE(scene->SelectAll());
    EXPECT_THAT(Values(scene->brush_selection), ElementsAre(0, 1, 2));  // hidden ones too
    EXPECT_EQ(scene->first_selected_id, scene->GetEntity(0)->GetObjectID());
    // The low x of -50 comes from the entity, the low y and z of 0 from the brushes, and the high
    // x of 216 from the hidden brush at 200 with its size of 16.
    scene->ComputeSelectionBox(box);
    EXPECT_EQ(box[7], _D3DVECTOR(-50, 0, 0));
    EXPECT_EQ(box[1], _D3DVECTOR(216, 16, 16));
    EXPECT_EQ(box[0], _D3DVECTOR(-50, 16, 16));
    EXPECT_EQ(box[6], _D3DVECTOR(216, 0, 0));

    Select({1});
    EXPECT_TRUE(scene->InvertSelection());
    EXPECT_THAT(Values(scene->brush_selection), ElementsAre(0));  // never the hidden one
    EXPECT_THAT(Values(scene->entity_selection), ElementsAre(0));
    EXPECT_FALSE(scene->GetBrush(1)->is_selected);

    scene->HideSelected();
    EXPECT_TRUE(scene->GetBrush(0)->is_hidden);
    EXPECT_FALSE(scene->GetBrush(0)->is_selected);
    EXPECT_TRUE(scene->GetEntity(0)->is_hidden);
    EXPECT_FALSE(scene->IsSomethingSelected());
}

TEST_F(SceneTest, ClipBoxHidingClearsTheSelectionAndSurvivesUnhide)
{
    AddBox(0);
    AddBox(100);
    AddEntity({5, 5, 5});
    AddEntity({500, 5, 5});
    Select({0, 1}, {0});
    // Brush 1 starts at x = 100 and entity 1 sits at x = 500, both outside the box.
    Corners({-10, -10, -10}, {16, 16, 16}, controller.clip_box);  // touches brush 0's bounds only
    scene->BoxHide(controller.clip_box);
    EXPECT_FALSE(scene->GetBrush(0)->is_selected);
    EXPECT_FALSE(scene->GetBrush(1)->is_selected);
    EXPECT_FALSE(scene->IsSomethingSelected());
    EXPECT_FALSE(scene->GetBrush(0)->is_hidden);
    EXPECT_TRUE(scene->GetBrush(1)->is_hidden);
    // Clip-box hiding marks entities with a flag of their own, while brushes use is_hidden.
    EXPECT_FALSE(scene->GetEntity(0)->is_hidden_by_clipbox);
    EXPECT_TRUE(scene->GetEntity(1)->is_hidden_by_clipbox);
    // With the clip box active, UnhideAll must leave brush 1 hidden, as it lies outside the
    // controller's box.
    controller.clip_active = 1;
    scene->UnhideAll();
    EXPECT_TRUE(scene->GetBrush(1)->is_hidden);
    EXPECT_FALSE(scene->GetBrush(0)->is_hidden);
}

TEST_F(SceneTest, UnhideAllHidesPortalsAgainWhenTheyAreNotShown)
{
    // The portal starts visible and the box hidden, so both flags have to change for the test to
    // pass.
    AddBrush({0, 0, 0}, {16, 16, 16}, BRUSH_PORTAL);
    AddBox(100)->is_hidden = 1;
    controller.show_portals = 0;
    scene->UnhideAll();
    EXPECT_TRUE(scene->GetBrush(0)->is_hidden);
    EXPECT_FALSE(scene->GetBrush(1)->is_hidden);
}

TEST_F(SceneTest, CreatingAGroupNeedsTwoObjects)
{
    AddBox(0);
    AddEntity({0, 0, 0});
    Select({0});
    scene->CreateGroup();
    EXPECT_EQ(scene->GetGroupCount(), 0);
    // One brush and one entity are enough: the two objects need not be of the same kind.
    Select({0}, {0});
    scene->CreateGroup();
    ASSERT_EQ(scene->GetGroupCount(), 1);
    EXPECT_THAT(GroupHalf(0, 0), ElementsAre(0));
    EXPECT_THAT(GroupHalf(0, 1), ElementsAre(0));
    // The arguments are a brush and an entity index, with -1 for the one not asked about; the
    // result is the group's index, or -1 when no group holds the object.
    EXPECT_EQ(scene->CheckGroups(0, -1), 0);
    EXPECT_EQ(scene->CheckGroups(-1, 0), 0);
    EXPECT_EQ(scene->CheckGroups(-1, 1), -1);
}

TEST_F(SceneTest, DestroyingSelectedGroupsKeepsTheOthersInOrder)
{
    for (int i = 0; i < 10; i++) AddBox(float(i) * 32);
    for (int g = 0; g < 5; g++) MakeGroup({2 * g, 2 * g + 1});
    // Removing group 1 moves the later ones down, so a removal that then took index 3 unadjusted
    // would destroy {8, 9} instead of {6, 7}.
    scene->GetGroupSelection()->AddItem(1);
    scene->GetGroupSelection()->AddItem(3);
    scene->DestroyGroup();
    ASSERT_EQ(scene->GetGroupCount(), 3);
    EXPECT_THAT(GroupHalf(0, 0), ElementsAre(0, 1));
    EXPECT_THAT(GroupHalf(1, 0), ElementsAre(4, 5));
    EXPECT_THAT(GroupHalf(2, 0), ElementsAre(8, 9));
    EXPECT_EQ(scene->GetGroupSelection()->GetItemCount(), 0);
    // Only the grouping goes; the member brushes stay in the scene.
    EXPECT_EQ(scene->GetBrushCount(), 10);
}

TEST_F(SceneTest, TidyingKeepsEachObjectInItsThreeNewestGroups)
{
    for (int i = 0; i < 6; i++) AddBox(float(i) * 32);
    // Brush 0 in all five groups; group 1 holds only brush 0 and an out-of-range index.
    MakeGroup({0, 1});
    MakeGroup({0, 77});
    MakeGroup({0, 2});
    MakeGroup({0, 3});
    MakeGroup({0, 4, 5});
    // Brush 0 stays in former groups 2, 3 and 4 and leaves 0 and 1. Group 1 also loses the invalid
    // index 77, which empties it, so the later groups move down by one.
    scene->OptimizeGroups();
    ASSERT_EQ(scene->GetGroupCount(), 4);          // former group 1 emptied and gone
    EXPECT_THAT(GroupHalf(0, 0), ElementsAre(1));  // a single member stays
    EXPECT_THAT(GroupHalf(1, 0), ElementsAre(0, 2));
    EXPECT_THAT(GroupHalf(2, 0), ElementsAre(0, 3));
    EXPECT_THAT(GroupHalf(3, 0), ElementsAre(0, 4, 5));
}

TEST_F(SceneTest, CloningCopiesGroupsLinksAndSelectsTheCopies)
{
    Brush* a = AddBox(0);
    Brush* b = AddBox(32);
    Brush* outside = AddBox(64);
    // The links form a chain from a through b to outside, so cloning a and b meets one link within
    // the selection and one leading out of it.
    a->AddLinkedObjectID(b->GetObjectID());
    b->AddLinkedObjectID(outside->GetObjectID());
    MakeGroup({0, 1, 2});
    Select({0, 1});
    scene->Clone();
    ASSERT_EQ(scene->GetBrushCount(), 5);
    Brush* a2 = scene->GetBrush(3);
    Brush* b2 = scene->GetBrush(4);
    EXPECT_NE(a2->GetObjectID(), a->GetObjectID());
    EXPECT_NE(b2->GetObjectID(), b->GetObjectID());
    EXPECT_TRUE(a2->HasLinkedObjectID(b2->GetObjectID()));
    EXPECT_EQ(a2->GetLinkedObjectsCount(), 1);
    EXPECT_EQ(b2->GetLinkedObjectsCount(), 0);  // links out of the selection stay behind
    EXPECT_EQ(a2->index, a->index);
    ASSERT_EQ(scene->GetGroupCount(), 2);
    // The source group has three members but only two were cloned, so the new group holds just the
    // copies.
    EXPECT_THAT(GroupHalf(1, 0), ElementsAre(3, 4));
    EXPECT_THAT(Values(scene->brush_selection), ElementsAre(3, 4));
    EXPECT_FALSE(a->is_selected);
    EXPECT_TRUE(a2->is_selected);
    // The selected copies belong to group 1, yet cloning them adds no third group while groups are
    // ignored.
    controller.ignore_groups = 1;
    scene->Clone();
    EXPECT_EQ(scene->GetGroupCount(), 2);
}

}  // namespace
