// The cordon and clip boxes: edited by left (clip) and right (cordon) drags while edit bounds is on, with the
// grid snapping and clamps of a selection drag, and hiding by the clip box at the release.

#include "entities/Entity.h"
#include "support/MouseFixture.h"

namespace shelltest {
namespace {

class CordonClipTest : public MouseTest {
protected:
    void SetUp() override
    {
        MouseTest::SetUp();
        SetBox(c->clip_box, {-64, -64, -64}, {64, 64, 64});
        SetBox(c->cordon_box, {-64, -64, -64}, {64, 64, 64});
    }
    Entity* AddEntity(const _D3DVECTOR& p)
    {
        Entity* e = new Entity;
        e->SetPosition(p);
        EXPECT_TRUE(scene->NewEntityCreated(e, 0));
        return e;
    }
};

TEST_F(CordonClipTest, TheEditBoundsCommandsSwitchTheGridColours)
{
    c->ToggleCordonState();
    c->ToggleEditBounds();
    EXPECT_EQ(c->view_grid_color[0], 6553600u);
    EXPECT_EQ(c->view_grid_color[1], 9830400u);
    EXPECT_EQ(c->view_grid_color[2], 13107200u);
    c->ToggleCordonState();  // neither box on any more: the normal colours
    EXPECT_EQ(c->view_grid_color[0], 100u);
    c->ToggleEditBounds();
    EXPECT_EQ(c->view_grid_color[2], 200u);
}

TEST_F(CordonClipTest, ARightDragMovesOrScalesTheCordonBoxAndNothingElse)
{
    Brush* b = AddBrush({0, 0, 0}, {16, 16, 16});
    c->ToggleCordonState();
    c->ToggleEditBounds();
    c->SetNeedSave(false);
    // Inside: a move of the whole box.
    RightDown(0, 0, 8, 8);
    EXPECT_TRUE(c->editing_cordon_box);
    EXPECT_EQ(c->edit_state, 0u);
    Move(0, MK_RBUTTON, 24, -8);
    RightUp(0, 0, 24, -8);
    EXPECT_FALSE(c->editing_cordon_box);
    ExpectBox(c->cordon_box, {-48, -64, -80}, {80, 64, 48});
    // The right side dragged past the left stops one grid step from it.
    RightDown(0, 0, 96, 0);
    EXPECT_EQ(c->edit_state, EDIT_RIGHT);
    Move(0, MK_RBUTTON, -200, 0);
    RightUp(0, 0, -200, 0);
    ExpectBox(c->cordon_box, {-48, -64, -80}, {-40, 64, 48});
    ExpectBox(b->GetBBox(), {0, 0, 0}, {16, 16, 16});
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    EXPECT_FALSE(c->NeedSave());
    // While the cordon is edited the left button does nothing.
    RightDown(0, 0, -44, 0);
    LeftDown(0, 0, -44, 0);
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    RightUp(0, 0, -44, 0);
}

TEST_F(CordonClipTest, ShrinkingTheClipBoxHidesWhatFallsOutsideAndGrowingItShowsItAgain)
{
    Brush* inside = AddBrush({0, 0, 0}, {16, 16, 16});
    Brush* straddling = AddBrush({32, 0, 0}, {48, 16, 16});
    Brush* hidden = AddBrush({-48, 0, 0}, {-32, 16, 16});
    Entity* on_face = AddEntity({40, 8, 8});
    Entity* outside = AddEntity({-40, 8, 8});
    scene->ClearSelection();
    scene->brush_selection.AddItem(2);
    hidden->is_selected = 1;
    c->HideSelected();
    ASSERT_TRUE(hidden->is_hidden);
    c->ToggleClipState();
    c->ToggleEditBounds();
    // A selection: hiding by the clip box empties it, and the editor leaves the selection state.
    scene->brush_selection.AddItem(0);
    inside->is_selected = 1;
    c->editor_state = ES_SELECTED;
    c->selection_box_active = 1;
    // The left side of the clip box from -64 to 40: the straddling brush and the entity on the face stay.
    LeftDown(0, 0, -72, 0);
    EXPECT_TRUE(c->editing_clip_box);
    EXPECT_EQ(c->edit_state, EDIT_LEFT);
    Move(0, MK_LBUTTON, 32, 0);
    LeftUp(0, 0, 32, 0);
    EXPECT_FALSE(c->editing_clip_box);
    ExpectBox(c->clip_box, {40, -64, -64}, {64, 64, 64});
    EXPECT_TRUE(inside->is_hidden);
    EXPECT_FALSE(straddling->is_hidden);
    EXPECT_FALSE(on_face->IsHidden());
    EXPECT_TRUE(outside->IsHidden());
    EXPECT_EQ(scene->GetBrushSelectionCount(), 0);
    EXPECT_EQ(c->editor_state, ES_NONE);
    EXPECT_FALSE(c->selection_box_active);

    // Grown back past everything: all shows again, the brush hidden by the command too.
    LeftDown(0, 0, 32, 0);
    Move(0, MK_LBUTTON, -120, 0);
    LeftUp(0, 0, -120, 0);
    EXPECT_FALSE(inside->is_hidden);
    EXPECT_FALSE(hidden->is_hidden);
    EXPECT_FALSE(outside->IsHidden());
}

TEST_F(CordonClipTest, AClipDragNeedsAnOrthographicView)
{
    c->ToggleClipState();
    c->ToggleEditBounds();
    perspective->OnMouseMove(0, CPoint(100, 100));
    perspective->OnLButtonDown(MK_SHIFT | MK_LBUTTON, CPoint(100, 100));
    EXPECT_FALSE(c->editing_clip_box);
    perspective->OnMouseMove(MK_SHIFT | MK_LBUTTON, CPoint(150, 100));
    perspective->OnLButtonUp(MK_SHIFT, CPoint(150, 100));
    ExpectBox(c->clip_box, {-64, -64, -64}, {64, 64, 64});
}

TEST_F(CordonClipTest, TurningTheClipOffShowsEverythingAgain)
{
    Brush* far = AddBrush({200, 0, 200}, {216, 16, 216});
    c->ToggleClipState();
    EXPECT_TRUE(far->is_hidden);
    EXPECT_EQ(c->editor_state, ES_NONE);
    c->ToggleClipState();
    EXPECT_FALSE(far->is_hidden);

    // Unhiding with the clip on hides by the clip box again, which ends the selection.
    c->ToggleClipState();
    scene->SelectAll();
    c->editor_state = ES_SELECTED;
    c->UnhideAll();
    EXPECT_TRUE(far->is_hidden);
    EXPECT_EQ(scene->GetBrushSelectionCount(), 0);
    EXPECT_EQ(c->editor_state, ES_NONE);
}

}  // namespace
}  // namespace shelltest
