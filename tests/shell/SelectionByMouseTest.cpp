// Selection by the mouse: clicks on brush outlines, Shift boxes, the states and the selection box they
// leave, and the selection commands of the controller.

#include "entities/Entity.h"
#include "support/MouseFixture.h"

#include <vector>

namespace shelltest {
namespace {

class SelectionByMouseTest : public MouseTest {
protected:
    // Two brushes side by side; brush 1's left edge lies on brush 0's bottom edge at x = 16.
    void SetUp() override
    {
        MouseTest::SetUp();
        AddBrush({0, 0, 0}, {32, 16, 32});
        AddBrush({16, 0, -32}, {48, 16, 0});
        Deselect();
    }
    // Shift click in the top view: a box drag shorter than one unit.
    void ShiftClick(float h, float v, uint32_t extra = 0)
    {
        LeftDown(0, MK_SHIFT | extra, h, v);
        LeftUp(0, MK_SHIFT | extra, h, v);
    }
};

TEST_F(SelectionByMouseTest, AShiftClickOnAnOutlinePicksItAndTheLastBrushWinsWhereTheyMeet)
{
    struct Case {
        const char* name;
        float h, v;
        int picked;  // -1: none
    };
    const Case cases[] = {
        {"brush 0's left edge", 0, 16, 0},
        {"brush 1's right edge", 48, -16, 1},
        {"where brush 1's corner lies on brush 0's edge", 16, 0, 1},
        {"inside brush 0, away from any edge", 8, 24, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ShiftClick(k.h, k.v);
        if (k.picked < 0) {
            EXPECT_EQ(scene->GetBrushSelectionCount(), 0);
            EXPECT_EQ(c->editor_state, ES_NONE);
            EXPECT_FALSE(c->selection_box_active);
            continue;
        }
        ASSERT_EQ(scene->GetBrushSelectionCount(), 1);
        EXPECT_EQ(scene->brush_selection.GetItem(0), k.picked);
        EXPECT_EQ(c->editor_state, ES_SELECTED);
        EXPECT_TRUE(c->selection_box_active);
        ExpectBox(c->selection_box, scene->brush[k.picked]->GetBBox()[7], scene->brush[k.picked]->GetBBox()[1]);
        EXPECT_EQ(frame->GetPaneText(5).rfind("Size: X: 32", 0), 0u);
    }
}

TEST_F(SelectionByMouseTest, CtrlAddsToThePickAndAPickOfASelectedBrushWithCtrlDropsIt)
{
    ShiftClick(0, 16);
    ShiftClick(48, -16, MK_CONTROL);
    EXPECT_EQ(scene->GetBrushSelectionCount(), 2);
    ExpectBox(c->selection_box, {0, 0, -32}, {48, 16, 32});
    ShiftClick(0, 16, MK_CONTROL);
    ASSERT_EQ(scene->GetBrushSelectionCount(), 1);
    EXPECT_EQ(scene->brush_selection.GetItem(0), 1);
    ExpectBox(c->selection_box, {16, 0, -32}, {48, 16, 0});
}

TEST_F(SelectionByMouseTest, AShiftBoxSelectsWhatItHoldsAndAnEmptyBoxEndsWithNothing)
{
    LeftDown(0, MK_SHIFT, -8, 40);
    EXPECT_EQ(c->editor_state, ES_BOX_SELECT);
    EXPECT_TRUE(c->drag_box_active);
    Move(0, MK_SHIFT | MK_LBUTTON, 40, 8);
    LeftUp(0, MK_SHIFT, 40, 8);
    EXPECT_FALSE(c->drag_box_active);
    ASSERT_EQ(scene->GetBrushSelectionCount(), 1);
    EXPECT_EQ(scene->brush_selection.GetItem(0), 0);
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    EXPECT_TRUE(c->selection_box_active);

    LeftDown(0, MK_SHIFT, 100, 100);
    Move(0, MK_SHIFT | MK_LBUTTON, 140, 140);
    LeftUp(0, MK_SHIFT, 140, 140);
    EXPECT_EQ(scene->GetBrushSelectionCount(), 0);
    EXPECT_EQ(c->editor_state, ES_NONE);
    EXPECT_FALSE(c->selection_box_active);
}

TEST_F(SelectionByMouseTest, ABoxWithAltAddsTheEntitiesInItAndDecidesByThemWithoutBrushes)
{
    Entity* e = new Entity;
    e->SetPosition(_D3DVECTOR(120, 8, 120));
    ASSERT_TRUE(scene->NewEntityCreated(e, 0));
    bh::SetKeyDown(VK_MENU, true);
    bh::SetKeyDown(VK_LSHIFT, true);  // an Alt click with a Shift key held is not the camera jump
    LeftDown(0, MK_SHIFT, 100, 140);
    Move(0, MK_SHIFT | MK_LBUTTON, 140, 100);
    LeftUp(0, MK_SHIFT, 140, 100);
    EXPECT_EQ(scene->GetEntitySelection()->GetItemCount(), 1);
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    EXPECT_TRUE(c->selection_box_active);

    bh::SetKeyDown(VK_MENU, false);
    Deselect();
    LeftDown(0, MK_SHIFT, 100, 140);
    Move(0, MK_SHIFT | MK_LBUTTON, 140, 100);
    LeftUp(0, MK_SHIFT, 140, 100);
    EXPECT_EQ(scene->GetEntitySelection()->GetItemCount(), 0);
    EXPECT_EQ(c->editor_state, ES_NONE);
    EXPECT_FALSE(c->selection_box_active);
}

TEST_F(SelectionByMouseTest, AnEntityPickThatFindsNothingEndsWithoutAStateAndLeavesTheBox)
{
    ShiftClick(0, 16);
    // Additive: the brush stays selected, and only the state says that no entity was found.
    RightDown(0, MK_SHIFT | MK_CONTROL, 200, 200);
    EXPECT_EQ(c->editor_state, ES_BOX_SELECT);
    RightUp(0, MK_SHIFT | MK_CONTROL, 200, 200);
    EXPECT_EQ(c->editor_state, ES_NONE);
    EXPECT_TRUE(c->selection_box_active);
}

TEST_F(SelectionByMouseTest, APerspectiveShiftClickOnNothingClearsUnlessCtrlKeepsTheSelection)
{
    ShiftClick(0, 16);
    perspective->OnMouseMove(0, CPoint(5, 5));
    perspective->OnLButtonDown(MK_SHIFT | MK_CONTROL | MK_LBUTTON, CPoint(5, 5));
    perspective->OnLButtonUp(MK_SHIFT | MK_CONTROL, CPoint(5, 5));
    EXPECT_EQ(scene->GetBrushSelectionCount(), 1);
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    perspective->OnLButtonDown(MK_SHIFT | MK_LBUTTON, CPoint(5, 5));
    perspective->OnLButtonUp(MK_SHIFT, CPoint(5, 5));
    EXPECT_EQ(scene->GetBrushSelectionCount(), 0);
    EXPECT_EQ(c->editor_state, ES_NONE);
}

TEST_F(SelectionByMouseTest, SelectAllInvertAndHideKeepTheBoxInStep)
{
    c->SelectAll();
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    ExpectBox(c->selection_box, {0, 0, -32}, {48, 16, 32});
    c->HideSelected();
    EXPECT_FALSE(c->selection_box_active);
    EXPECT_TRUE(scene->brush[0]->is_hidden);
    c->UnhideAll();
    EXPECT_FALSE(scene->brush[0]->is_hidden);

    ShiftClick(0, 16);
    c->InvertSelection();
    ASSERT_EQ(scene->GetBrushSelectionCount(), 1);
    EXPECT_EQ(scene->brush_selection.GetItem(0), 1);
    ExpectBox(c->selection_box, {16, 0, -32}, {48, 16, 0});

    // A scene with no brushes: select all changes nothing in the controller.
    c->InitEditor();
    scene = world;
    c->editor_state = ES_NONE;
    c->SelectAll();
    EXPECT_EQ(c->editor_state, ES_NONE);
}

// Entity clicks of the flat views: Shift with the right button. The ray runs through the whole depth of the
// view, so every entity whose box covers the point in the view's plane is under the mouse; without
// "multiple entity selection" the first of them in array order is taken.
TEST_F(SelectionByMouseTest, FlatViewEntityClicksTakeWhatCoversThePointWhateverItsDepth)
{
    const unsigned char kept_multiple = multiple_entity_selection;
    // Points under the mouse snap to the grid, so the boxes sit on grid points.
    struct Place {
        _D3DVECTOR at;
        float half;
    };
    const Place places[] = {{{96, 0, 96}, 8}, {{96, 496, 96}, 8}, {{-96, 48, -64}, 24}};
    for (const Place& place : places) {
        Entity* e = new Entity;
        e->SetPosition(place.at);
        e->SetModelSize(_D3DVECTOR(place.half, place.half, place.half));
        ASSERT_TRUE(scene->NewEntityCreated(e, 0));
    }
    struct Case {
        const char* name;
        unsigned long view;
        float h, v;  // top: x, z; front: x, y; left: z, y
        unsigned char multiple;
        std::vector<int> picked;
    };
    const Case cases[] = {
        {"top: two stacked boxes, the first in the array", 0, 96, 96, 0, {0}},
        {"top: two stacked boxes, both with multiple selection", 0, 96, 96, 1, {0, 1}},
        {"top: past the boxes' side", 0, 112, 96, 1, {}},
        {"top: inside the big box, off its centre", 0, -80, -48, 1, {2}},
        {"front: the high box alone", 1, 96, 496, 1, {1}},
        {"front: the low box alone", 1, 96, 0, 1, {0}},
        {"front: the big box", 1, -96, 48, 1, {2}},
        {"front: above the low box", 1, 96, 32, 1, {}},
        {"left: the low box by its z", 2, 96, 0, 1, {0}},
        {"left: the big box by its z", 2, -64, 48, 1, {2}},
        {"left: where the big box is by x but not by z", 2, -96, 48, 1, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        multiple_entity_selection = k.multiple;
        Deselect();
        RightDown(k.view, MK_SHIFT, k.h, k.v);
        RightUp(k.view, MK_SHIFT, k.h, k.v);
        Selection* picked = scene->GetEntitySelection();
        ASSERT_EQ(picked->GetItemCount(), int(k.picked.size()));
        for (size_t i = 0; i < k.picked.size(); ++i) EXPECT_EQ(picked->GetItem(int(i)), k.picked[i]);
        EXPECT_EQ(c->editor_state, k.picked.empty() ? ES_NONE : ES_SELECTED);
    }

    // With Ctrl the click adds, and a click on a selected entity drops it.
    multiple_entity_selection = 0;
    Deselect();
    RightDown(1, MK_SHIFT, 96, 496);
    RightUp(1, MK_SHIFT, 96, 496);
    RightDown(1, MK_SHIFT | MK_CONTROL, -96, 48);
    RightUp(1, MK_SHIFT | MK_CONTROL, -96, 48);
    ASSERT_EQ(scene->GetEntitySelection()->GetItemCount(), 2);
    RightDown(1, MK_SHIFT | MK_CONTROL, 96, 496);
    RightUp(1, MK_SHIFT | MK_CONTROL, 96, 496);
    ASSERT_EQ(scene->GetEntitySelection()->GetItemCount(), 1);
    EXPECT_EQ(scene->GetEntitySelection()->GetItem(0), 2);
    multiple_entity_selection = kept_multiple;
}

// A perspective pick sets up the perspective view's matrices and viewport itself: the view drawn last may be
// a flat one, whose matrices would send the ray elsewhere.
TEST_F(SelectionByMouseTest, APerspectivePickAfterAFlatViewWasDrawnUsesThePerspectiveView)
{
    Entity* e = new Entity;
    e->SetPosition(_D3DVECTOR(300, 8, 300));
    e->SetModelSize(_D3DVECTOR(16, 16, 16));
    ASSERT_TRUE(scene->NewEntityCreated(e, 0));
    Deselect();
    perspective->viewinfo.camera_position = _D3DVECTOR(300, 8, 0);
    perspective->viewinfo.camera_rotation = _D3DVECTOR(0, 0, 0);  // looking along +z at the entity
    const CPoint centre(158, 118);
    for (unsigned long drawn_last : {3ul, 0ul, 1ul, 2ul}) {
        SCOPED_TRACE(drawn_last);
        scene->GetEntitySelection()->ClearList();
        c->RedrawView(drawn_last);
        perspective->OnMouseMove(0, centre);
        perspective->OnRButtonDown(MK_SHIFT | MK_RBUTTON, centre);
        perspective->OnRButtonUp(MK_SHIFT, centre);
        ASSERT_EQ(scene->GetEntitySelection()->GetItemCount(), 1);
        EXPECT_EQ(scene->GetEntitySelection()->GetItem(0), 0);
        EXPECT_EQ(c->editor_state, ES_SELECTED);
    }
    // Beside the entity on the screen, nothing.
    scene->GetEntitySelection()->ClearList();
    c->RedrawView(0);
    perspective->OnMouseMove(0, CPoint(20, 20));
    perspective->OnRButtonDown(MK_SHIFT | MK_RBUTTON, CPoint(20, 20));
    perspective->OnRButtonUp(MK_SHIFT, CPoint(20, 20));
    EXPECT_EQ(scene->GetEntitySelection()->GetItemCount(), 0);
}

}  // namespace
}  // namespace shelltest
