/*
 * Runs a scene's undo and redo buffers through creation, deletion, movement, rotation and
 * selection, then checks ids, positions, selections and descriptions. Actions built by hand go
 * through fixed steps: construct one with the inverse change, let AddSelectionToUndo note the
 * selected objects, then pass it to AddUndoAction. Undo applies the newest action and leaves its
 * opposite in the redo buffer, which Redo uses the same way. The tests change the selection or the
 * controller's pivot in between to show that an action relies on what it stored itself.
 */
#include "scene/UndoBuffer.h"

#include "SceneTestSetup.h"
#include "scene/UndoAction.h"

namespace {

using ::testing::ElementsAre;

// The controller's record of a finished move drag.
void RecordMove(World& w, const _D3DVECTOR& delta)
{
    // The action holds the movement that undo applies, not the one that was made: a drag by {8,
    // 16, -24} is stored as {-8, -16, 24}.
    CUndoActionMove* action = new CUndoActionMove(-delta);
    // Takes the objects from the current selection, so this has to run while the moved objects are
    // still selected.
    w.AddSelectionToUndo(action);
    w.AddUndoAction(action);
}

// Records 150 moves under several settings. A setting of 20 keeps 21 actions, while zero and
// negative settings keep none.
TEST_F(SceneTest, TheUndoBufferKeepsTheBoundPlusOne)
{
    struct Case {
        int undo_states;
        int kept;
    };
    // clang-format off
    const Case cases[] = {
        {20,   21},
        {3,     4},
        {0,     0},   // no undo
        {-5,    0},   // a damaged setting means no undo, never a delete from an empty buffer
        {1000, 101},  // held to 100
    };
    // clang-format on
    AddBox(0);
    Select({0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.undo_states);
        controller.undo_states = c.undo_states;
        // The cases share one scene, so without this the actions kept by the previous case would
        // be counted again.
        scene->undo_buffer.Empty();
        // The moves have lengths 1 to 150, so a surviving delta tells which recording it came
        // from.
        for (int i = 0; i < 150; i++) RecordMove(*scene, {float(i + 1), 0, 0});
        EXPECT_EQ(scene->undo_buffer.GetActionCount(), c.kept);
        if (c.kept == 0) continue;
        // The oldest were dropped: the first kept undoes move 150 - kept + 1.
        auto* oldest = static_cast<CUndoActionMove*>(scene->undo_buffer.GetAction(0));
        // With 21 kept the oldest is move 150 - 21 + 1 = 130, stored negated as -130; with 101
        // kept it is move 50, stored as -50.
        EXPECT_EQ(oldest->delta.x, -float(150 - c.kept + 1));
    }
}

TEST_F(SceneTest, UndoRedoOfACreationKeepsTheId)
{
    _D3DVECTOR box[8];
    Corners({0, 0, 0}, {16, 16, 16}, box);
    _D3DVECTOR pivot = {8, 8, 8};
    _D3DCOLORVALUE color = {1, 1, 1, 1};
    // CreateBrush records its own undo action and selects the new brush, so nothing is recorded by
    // hand here.
    Brush* b = scene->CreateBrush(BRUSH_BOX, 4, color, box, pivot, 0, nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
    ASSERT_NE(b, nullptr);
    const uint32_t id = b->GetObjectID();
    EXPECT_EQ(scene->first_selected_id, id);
    ASSERT_EQ(scene->undo_buffer.GetActionCount(), 1);
    EXPECT_STREQ(scene->undo_buffer.GetActionDescription(0), "Create 1 object(s).");
    ASSERT_TRUE(scene->Undo());
    EXPECT_EQ(scene->GetBrushCount(), 0);
    EXPECT_EQ(controller.editor_state, 0u);
    ASSERT_EQ(scene->redo_buffer.GetActionCount(), 1);
    // The opposite of a creation is a delete record: redoing it brings the brush back under its
    // old id instead of making a new one.
    EXPECT_STREQ(scene->redo_buffer.GetActionDescription(0), "Delete 1 object(s).");
    ASSERT_TRUE(scene->Redo());
    ASSERT_EQ(scene->GetBrushCount(), 1);
    EXPECT_EQ(scene->GetBrush(0)->GetObjectID(), id);
    EXPECT_TRUE(scene->GetBrush(0)->is_selected);
    EXPECT_THAT(Values(scene->brush_selection), ElementsAre(0));
    EXPECT_EQ(controller.editor_state, 3u);
    // The only redo action is used up, so a further call reports false.
    EXPECT_FALSE(scene->Redo());
}

TEST_F(SceneTest, UndoOfADeleteBringsBackIdsAndLinksButNotGroups)
{
    Brush* a = AddBox(0);
    Brush* b = AddBox(32);
    AddBox(64);
    const uint32_t a_id = a->GetObjectID(), b_id = b->GetObjectID();
    a->AddLinkedObjectID(b_id);
    b->AddLinkedObjectID(a_id);
    // Deleting two of these three members leaves one, which is too few for a group, so the group
    // goes as well.
    MakeGroup({0, 1, 2});
    Select({0, 1});
    CUndoActionDelete* action = new CUndoActionDelete;
    // Must come before DeleteSelection, which removes the objects and their selection that the
    // action needs.
    scene->AddSelectionToUndo(action);
    scene->AddUndoAction(action);
    scene->DeleteSelection();
    ASSERT_EQ(scene->GetBrushCount(), 1);
    EXPECT_EQ(scene->GetGroupCount(), 0);
    ASSERT_TRUE(scene->Undo());
    ASSERT_EQ(scene->GetBrushCount(), 3);
    // Looked up again by id, because the old pointers must not be relied on after the delete.
    Brush* a2 = scene->GetBrushFromID(a_id);
    Brush* b2 = scene->GetBrushFromID(b_id);
    ASSERT_NE(a2, nullptr);
    ASSERT_NE(b2, nullptr);
    // Restored brushes are appended: the surviving box moved down to index 0, so these two get 1
    // and 2 instead of their old 0 and 1.
    EXPECT_EQ(scene->GetBrushIndex(a2), 1);
    EXPECT_EQ(scene->GetBrushIndex(b2), 2);
    EXPECT_TRUE(a2->HasLinkedObjectID(b_id));
    EXPECT_TRUE(b2->HasLinkedObjectID(a_id));
    EXPECT_EQ(scene->GetGroupCount(), 0);
    EXPECT_THAT(Values(scene->brush_selection), ElementsAre(1, 2));
    EXPECT_EQ(controller.editor_state, 3u);
}

TEST_F(SceneTest, UndoOfAMoveActsOnTheObjectsItMovedWhateverIsSelected)
{
    for (int i = 0; i < 4; i++) AddBox(float(i) * 32);
    Entity* e = AddEntity({1, 2, 3});
    // Box 3 stays out of the selection, so neither the move nor its undo may shift it.
    Select({0, 1, 2}, {0});
    const _D3DVECTOR delta = {8, 16, -24};
    scene->MoveBrush(delta);
    scene->MoveEntity(delta);
    RecordMove(*scene, delta);
    scene->SelectAll();  // changes the selection without recording
    ASSERT_TRUE(scene->Undo());
    // Corner 7 is the low corner, so box i must be back at x = 32 * i; box 3 would be off by -8 if
    // undo used the current selection.
    for (int i = 0; i < 4; i++) EXPECT_EQ(scene->GetBrush(i)->bbox[7].x, float(i) * 32) << i;
    EXPECT_EQ(scene->GetBrush(0)->bbox[7].y, 0.0f);
    EXPECT_EQ(e->GetPosition(), _D3DVECTOR(1, 2, 3));
    ASSERT_EQ(scene->redo_buffer.GetActionCount(), 1);
    auto* redo = static_cast<CUndoActionMove*>(scene->redo_buffer.GetAction(0));
    // Undo applied -delta, so the redo action carries the original delta again.
    EXPECT_EQ(redo->delta, delta);
    EXPECT_STREQ(redo->GetActionDescription(), "Move objects.");
    ASSERT_TRUE(scene->Redo());
    EXPECT_EQ(scene->GetBrush(2)->bbox[7].x, 64.0f + 8.0f);
    EXPECT_EQ(scene->GetBrush(3)->bbox[7].x, 96.0f);
}

TEST_F(SceneTest, UndoOfARotationTurnsBackAboutItsOwnPivot)
{
    AddBox(0);
    Entity* e = AddEntity({10, 0, 0});
    Select({0}, {0});
    controller.selection_pivot = {0, 0, 0};
    const float angle = 0.5f;
    scene->RotateBrush(angle, VIEW_TOP);
    // Takes the opposite angle together with the pivot used for the turn, since the controller's
    // pivot changes with later selections.
    CUndoActionRotate* action = new CUndoActionRotate(-angle, VIEW_TOP, controller.selection_pivot);
    scene->AddSelectionToUndo(action);
    scene->AddUndoAction(action);
    EXPECT_STREQ(action->GetActionDescription(), "Rotate objects in view 0.");
    // An undo that read the pivot from the controller would turn the objects about this distant
    // point and miss their old places.
    controller.selection_pivot = {500, 500, 500};  // the next selection's pivot
    scene->ClearSelection();
    ASSERT_TRUE(scene->Undo());
    // Turning there and back rounds in float arithmetic, so positions are compared within a
    // tolerance.
    EXPECT_NEAR(e->GetPosition().x, 10.0f, 1e-4f);
    EXPECT_NEAR(e->GetPosition().z, 0.0f, 1e-4f);
    EXPECT_NEAR(scene->GetBrush(0)->bbox[7].x, 0.0f, 1e-3f);
    EXPECT_NEAR(scene->GetBrush(0)->bbox[1].z, 16.0f, 1e-3f);
}

TEST_F(SceneTest, RecordingAfterAnUndoEmptiesTheRedoBuffer)
{
    AddBox(0);
    Select({0});
    RecordMove(*scene, {1, 0, 0});
    RecordMove(*scene, {2, 0, 0});
    ASSERT_TRUE(scene->Undo());
    EXPECT_EQ(scene->redo_buffer.GetActionCount(), 1);
    // The undone move of 2 can no longer be redone; the undo buffer now holds the moves of 1 and
    // 3.
    RecordMove(*scene, {3, 0, 0});
    EXPECT_EQ(scene->redo_buffer.GetActionCount(), 0);
    EXPECT_EQ(scene->undo_buffer.GetActionCount(), 2);
}

TEST_F(SceneTest, SelectionActionsRestoreTheSelectionBeforeAndAfter)
{
    AddBox(0);
    AddBox(32);
    Entity* e = AddEntity({0, 0, 0});
    (void)e;
    Select({0}, {0});
    _D3DVECTOR box[8];
    Corners({30, -10, -10}, {60, 30, 30}, box);
    // The region starts at x = 30, so it takes in the box at 32 but neither the box at 0 nor the
    // entity at the origin. One drag records two actions, the deselection first.
    scene->DragBoxSelection(box, VIEW_FRONT, 0, 0);  // deselect {0, e}, select {1}
    ASSERT_EQ(scene->undo_buffer.GetActionCount(), 2);
    EXPECT_STREQ(scene->undo_buffer.GetActionDescription(0), "Deselect 2 object(s).");
    EXPECT_STREQ(scene->undo_buffer.GetActionDescription(1), "Select 1 object(s).");
    // Takes back only the newer action, the selection of box 1, which leaves nothing selected
    // until the second undo restores the old selection.
    ASSERT_TRUE(scene->Undo());
    EXPECT_THAT(Values(scene->brush_selection), ElementsAre());
    ASSERT_TRUE(scene->Undo());
    EXPECT_THAT(Values(scene->brush_selection), ElementsAre(0));
    EXPECT_THAT(Values(scene->entity_selection), ElementsAre(0));
    EXPECT_TRUE(scene->GetBrush(0)->is_selected);
    EXPECT_FALSE(scene->GetBrush(1)->is_selected);
    ASSERT_TRUE(scene->Redo());
    ASSERT_TRUE(scene->Redo());
    EXPECT_THAT(Values(scene->brush_selection), ElementsAre(1));
    // An additive box over nothing records nothing.
    Corners({1000, 1000, 1000}, {1010, 1010, 1010}, box);
    scene->DragBoxSelection(box, VIEW_PERSPECTIVE, 1, 0);
    EXPECT_EQ(scene->undo_buffer.GetActionCount(), 2);
}

}  // namespace
