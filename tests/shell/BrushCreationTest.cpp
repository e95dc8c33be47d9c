// Brush creation with the mouse: the dragged box in each orthographic view, the growth of boxes without
// extent, the template's segment counts and the extrudable outline.

#include "support/MouseFixture.h"
#include "windows/PrefabDlg.h"

#include <filesystem>

namespace shelltest {
namespace {

class BrushCreationTest : public MouseTest {};

TEST_F(BrushCreationTest, ADragInEachViewMakesTheBrushOfTheBoxWithTheDepthOfTheLastBox)
{
    struct Case {
        unsigned long view;
        _D3DVECTOR lo, hi;  // the start selection box is the cube of +-32 the editor starts with
    };
    // Drag from (16, 16) to (48, -16) in the view's plane.
    const Case cases[] = {
        {0, {16, -32, -16}, {48, 32, 16}},
        {1, {16, -16, -32}, {48, 16, 32}},
        {2, {-32, -16, 16}, {32, 16, 48}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.view);
        c->InitEditor();
        scene = world;
        SetBox(c->selection_box, {-32, -32, -32}, {32, 32, 32});

        LeftDown(k.view, 0, 16, 16);
        EXPECT_EQ(c->editor_state, ES_CREATE_BRUSH);
        EXPECT_TRUE(c->selection_box_active);
        Move(k.view, MK_LBUTTON, 48, -16);
        LeftUp(k.view, 0, 48, -16);

        EXPECT_EQ(c->editor_state, ES_SELECTED);
        ASSERT_EQ(scene->brush_count, 1);
        EXPECT_EQ(scene->brush[0]->type, uint32_t(BRUSH_BOX));
        ExpectBox(scene->brush[0]->GetBBox(), k.lo, k.hi, 1e-4f);
        ExpectBox(c->selection_box, k.lo, k.hi, 1e-4f);
        EXPECT_EQ(scene->GetBrushSelectionCount(), 1);
        EXPECT_TRUE(c->NeedSave());
        EXPECT_EQ(frame->GetPaneText(7), "Brushes: 1   Entities: 0");
        ASSERT_EQ(UndoCount(), 1);
        EXPECT_EQ(LastUndo()->GetType(), CUndoAction::UA_CREATE);

        ASSERT_TRUE(scene->Undo());
        EXPECT_EQ(scene->brush_count, 0);
        EXPECT_EQ(c->editor_state, ES_NONE);
    }
}

TEST_F(BrushCreationTest, AClickMakesA32UnitBrushAtTheClickedGridPointAndAFlatBoxGetsDepth32)
{
    LeftClick(0, 0, 16, 8);
    ASSERT_EQ(scene->brush_count, 1);
    ExpectBox(scene->brush[0]->GetBBox(), {16, -32, 8}, {48, 32, 40}, 1e-4f);

    // A box without height (the selection box flattened) gets a height of 32 above it.
    for (int i = 0; i < 8; ++i) c->selection_box[i].y = 4.0f;
    c->editor_state = ES_NONE;
    LeftDrag(0, 0, -64, -64, -32, -48);
    ASSERT_EQ(scene->brush_count, 2);
    ExpectBox(scene->brush[1]->GetBBox(), {-64, 4, -64}, {-32, 36, -48}, 1e-4f);
}

TEST_F(BrushCreationTest, TheCountTextFollowsUndoAndRedoOfTheEditMenuAndTheToolbar)
{
    LeftClick(0, 0, 16, 8);
    c->editor_state = ES_NONE;
    LeftClick(0, 0, 96, 8);
    ASSERT_EQ(scene->brush_count, 2);
    EXPECT_EQ(frame->GetPaneText(7), "Brushes: 2   Entities: 0");
    struct Step {
        uint32_t command;
        int brushes;
    };
    // Edit menu undo and redo, then the toolbar's own buttons for them.
    const Step steps[] = {{57643, 1}, {57643, 0}, {57644, 1}, {32788, 0}, {32773, 1}, {57644, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        ASSERT_TRUE(frame->OnCommand(s.command));
        ASSERT_EQ(scene->brush_count, s.brushes);
        EXPECT_EQ(frame->GetPaneText(7), "Brushes: " + std::to_string(s.brushes) + "   Entities: 0");
    }
}

TEST_F(BrushCreationTest, OnlyExtentsUnderOneUnitGrow)
{
    struct Case {
        const char* name;
        float x_extent, expected_x;
    };
    const Case cases[] = {{"exactly one stays", 1.0f, 1.0f}, {"just under one grows by 32", 0.999f, 32.999f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SetBox(c->selection_box, {0, 0, 0}, {k.x_extent, 16, 16});
        c->editor_state = ES_CREATE_BRUSH;
        c->CreateBrush();
        EXPECT_NEAR(c->selection_box[1].x - c->selection_box[0].x, k.expected_x, 1e-4f);
    }
}

TEST_F(BrushCreationTest, AfterUndoingTheOnlyBrushTheNextBrushStillGetsAModestDepth)
{
    LeftDrag(0, 0, 0, 0, 32, 32);
    ASSERT_TRUE(scene->Undo());  // the selection box is that of an empty selection now
    c->editor_state = ES_NONE;
    LeftDrag(0, 0, 0, 0, 32, 32);
    ASSERT_EQ(scene->brush_count, 1);
    ExpectBox(scene->brush[0]->GetBBox(), {0, 0, 0}, {32, 32, 32}, 1e-4f);
}

TEST_F(BrushCreationTest, EscapeDuringTheDragHidesTheBoxAndMakesNothing)
{
    LeftDown(0, 0, 0, 0);
    Move(0, MK_LBUTTON, 32, 32);
    c->Cancel();
    EXPECT_EQ(c->editor_state, ES_NONE);
    EXPECT_FALSE(c->selection_box_active);
    EXPECT_FALSE(windows[0]->captured);
    LeftUp(0, 0, 32, 32);
    EXPECT_EQ(scene->brush_count, 0);
}

TEST_F(BrushCreationTest, FlatAndCurvedTemplatesKeepTheirOwnSegmentCounts)
{
    c->SetActiveBrushTemplate(BRUSH_BOX);
    c->active_brush_segments = 12;
    c->SetActiveBrushTemplate(BRUSH_CYLINDER);
    EXPECT_EQ(c->active_brush_segments, 1u);
    c->active_brush_segments = 3;
    c->SetActiveBrushTemplate(BRUSH_PYRAMID);
    EXPECT_EQ(c->active_brush_segments, 12u);
    c->SetActiveBrushTemplate(BRUSH_PATCH);
    EXPECT_EQ(c->active_brush_segments, 3u);
}

TEST_F(BrushCreationTest, TheCustomTemplateWithoutAChoiceInThePrefabPageMakesNothing)
{
    AddBrush({0, 0, 0}, {16, 16, 16});
    Deselect();
    c->SetActiveBrushTemplate(BRUSH_CUSTOM);
    LeftDrag(0, 0, 64, 64, 96, 96);
    EXPECT_EQ(scene->brush_count, 1);
    EXPECT_EQ(scene->GetBrushSelectionCount(), 0);
    EXPECT_EQ(c->editor_state, ES_SELECTED);
}

// ----- the custom template: a mesh of the brush library, as the prefab page chose it ------------------------

class CustomTemplateTest : public MouseTest {
protected:
    void SetUp() override
    {
        // The demo's brush and prefab libraries and the entity definitions the prefab's entities need.
        std::filesystem::copy(std::filesystem::path(BH_SOURCE_DIR) / "demo", std::filesystem::path(game.Path()),
                              std::filesystem::copy_options::recursive);
        MouseTest::SetUp();
        page.brush_directory = {"architecture"};
        page.brush_file = {{"pillar"}};
        page.prefab_directory = {"rooms"};
        page.prefab_file = {{"store_room"}};
        page.selected_directory = 0;
        page.selected_file = 0;
        c->prefab_dlg = &page;
        c->SetActiveBrushTemplate(BRUSH_CUSTOM);
    }
    void TearDown() override
    {
        c->prefab_dlg = nullptr;
        MouseTest::TearDown();
    }
    PrefabDlg page;
};

TEST_F(CustomTemplateTest, WithTheBrushLibraryChosenTheDragBuildsTheMeshBrushInTheBox)
{
    page.brushes_selected = 1;
    LeftDrag(0, 0, 16, 16, 80, 80);
    ASSERT_EQ(scene->brush_count, 1);
    const Brush* b = scene->brush[0];
    EXPECT_EQ(b->type, uint32_t(BRUSH_CUSTOM));
    EXPECT_GT(b->curved_surface_count, 0) << "the mesh was read";
    // Placed on the pivot of the dragged box (x and z 16..80 in the top view).
    const _D3DVECTOR* box = b->GetBBox();
    EXPECT_NEAR(c->selection_pivot.x, 48.0f, 1e-3f);
    EXPECT_LT(box[7].x, 48.0f);
    EXPECT_GT(box[1].x, 48.0f);
    EXPECT_LT(box[7].z, 48.0f);
    EXPECT_GT(box[1].z, 48.0f);
    EXPECT_STREQ(c->active_custom_brush, "Brackenhold\\Brushes\\architecture\\pillar.msh");
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    EXPECT_EQ(scene->GetBrushSelectionCount(), 1);
    EXPECT_EQ(UndoCount(), 1);
    EXPECT_TRUE(c->NeedSave());
}

TEST_F(CustomTemplateTest, AChoiceOfAFolderWithoutAFileMakesNothing)
{
    page.selected_file = -1;
    LeftDrag(0, 0, 16, 16, 80, 80);
    EXPECT_EQ(scene->brush_count, 0);
    EXPECT_EQ(scene->entity_count, 0);
    EXPECT_EQ(c->editor_state, ES_SELECTED);
}

// ----- extrudable outlines ----------------------------------------------------------------------------------

class ExtrudableTest : public MouseTest {
protected:
    void SetUp() override
    {
        MouseTest::SetUp();
        c->SetActiveBrushTemplate(BRUSH_EXTRUDABLE);
    }
    // One outline click at (h, v) of the top view: the mouse moves there (the last point follows), then clicks.
    void Click(float h, float v)
    {
        Move(0, 0, h, v);
        top->OnLButtonDown(MK_LBUTTON, Pixel(h, v));
        top->OnLButtonUp(0, Pixel(h, v));
    }
};

TEST_F(ExtrudableTest, AnOutlineClosedOnItsFirstPointBecomesABrushThroughTheBoxDepth)
{
    Click(0, 0);
    EXPECT_EQ(c->editor_state, ES_EXTRUDABLE);
    EXPECT_EQ(c->ex_point_count, 2);
    EXPECT_FALSE(c->mouse_release);
    EXPECT_TRUE(windows[0]->captured);   // the view keeps the mouse between clicks
    EXPECT_EQ(c->ex_point[0].y, 32.0f);  // the top of the selection box
    Click(64, 0);
    Click(64, 32);
    Click(0, 48);
    EXPECT_EQ(c->ex_point_count, 5);
    Click(0, 0);
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    EXPECT_TRUE(c->mouse_release);
    EXPECT_FALSE(windows[0]->captured);
    ASSERT_EQ(scene->brush_count, 1);
    EXPECT_EQ(scene->brush[0]->type, uint32_t(BRUSH_EXTRUDABLE));
    EXPECT_EQ(c->ex_point_count, 4);  // distinct clicks
    ExpectBox(scene->brush[0]->GetBBox(), {0, -32, 0}, {64, 32, 48}, 1e-3f);
    ExpectBox(c->selection_box, {0, -32, 0}, {64, 32, 48}, 1e-3f);
}

TEST_F(ExtrudableTest, ClicksOnEarlierPointsOrThatCrossTheOutlineAreIgnored)
{
    Click(0, 0);
    Click(64, 0);
    Click(64, 64);
    Click(64, 0);  // an earlier point other than the first
    EXPECT_EQ(c->ex_point_count, 4);
    Click(32, -32);  // the new segment from (64, 64) crosses the first one
    EXPECT_EQ(c->ex_point_count, 4);
    Click(0, 64);
    EXPECT_EQ(c->ex_point_count, 5);
    EXPECT_EQ(scene->brush_count, 0);
}

TEST_F(ExtrudableTest, AnOutlineOfFewerThanThreePointsCannotBeClosed)
{
    Click(0, 0);
    Click(64, 0);
    Click(0, 0);
    EXPECT_EQ(c->editor_state, ES_EXTRUDABLE);
    EXPECT_EQ(scene->brush_count, 0);
}

TEST_F(ExtrudableTest, TheOutlineStopsAt256Points)
{
    Click(0, 0);
    // A staircase: no segment meets an earlier one.
    for (int i = 1; c->ex_point_count < 256; ++i) Click(float(8 * i), float(8 * ((i + 1) / 2)));
    EXPECT_EQ(c->ex_point_count, 256);
    Click(8 * 300, 8 * 300);
    EXPECT_EQ(c->ex_point_count, 256);
    EXPECT_EQ(c->editor_state, ES_EXTRUDABLE);
}

TEST_F(ExtrudableTest, ARightClickAbandonsTheOutlineAndClearsTheSelection)
{
    AddBrush({100, 0, 100}, {116, 16, 116});
    Deselect();
    Click(0, 0);
    Click(64, 0);
    const int undo_before = UndoCount();
    RightDown(0, 0, 64, 0);
    EXPECT_EQ(c->editor_state, ES_NONE);
    EXPECT_TRUE(c->mouse_release);
    EXPECT_FALSE(windows[0]->captured);
    EXPECT_EQ(scene->brush_count, 1);
    EXPECT_EQ(UndoCount(), undo_before);  // nothing was selected, so the deselect record is empty
}

}  // namespace
}  // namespace shelltest
