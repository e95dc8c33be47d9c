// Editing the selection with the mouse: grid alignment, the move table, scaling with its clamps, shearing,
// rotation by drag and by wheel, flips and clones, and which of them leave undo actions.

#include "platform/DialogHost.h"
#include "support/MouseFixture.h"
#include "windows/SmallDialogs.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace shelltest {
namespace {

class EditDragTest : public MouseTest {};

TEST_F(EditDragTest, AlignToGridStepsToTheNextGridLineInTheDirectionOfMotion)
{
    struct Case {
        float point, change, expected;
    };
    // Grid 8; worked by hand from the rule (remainder by truncating division).
    // clang-format off
    const Case cases[] = {
        {3, 8, 5},  {8, 8, 8},  {7.5f, 8, 8.5f},  // 0.5 is under one unit: the change is added
        {-3, 8, 3}, {-3, -8, -5}, {3, -8, -3}, {11, -8, -3}, {-13, -8, -3},
        {0, -8, -8}, {5, 0, 0}, {4, 0.5f, 4}, {16, 0.5f, 1},  // on the grid 0.5 is under one unit: 0.5 + 0.5
    };
    // clang-format on
    c->grid_size = 8;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.point << " by " << k.change);
        const _D3DVECTOR r = c->AlignToGrid(_D3DVECTOR(k.point, k.point, k.point), _D3DVECTOR(k.change, 0, k.change));
        EXPECT_FLOAT_EQ(r.x, k.expected);
        EXPECT_FLOAT_EQ(r.y, 0.0f);
        EXPECT_FLOAT_EQ(r.z, k.expected);
    }
}

TEST_F(EditDragTest, AMoveAlignsTheLeadingCornerOfTheBoxToTheGrid)
{
    struct Case {
        const char* name;
        unsigned long view;
        float dh, dv;
        _D3DVECTOR change;
    };
    // The box runs 1..19 along the view's horizontal axis and 2..22 along its vertical axis (remainders 1, 3
    // and 2, 6 with grid 8); a mouse step is 8 along each.
    // clang-format off
    const Case cases[] = {
        {"top +x +z: corner 1",   0,  8,  8, { 5, 0,  2}},
        {"top -x +z: corner 0",   0, -8,  8, {-1, 0,  2}},
        {"top -x -z: corner 3",   0, -8, -8, {-1, 0, -2}},
        {"top +x -z: corner 2",   0,  8, -8, { 5, 0, -2}},
        {"front +x +y: corner 2", 1,  8,  8, { 5,  2, 0}},
        {"front -x +y: corner 3", 1, -8,  8, {-1,  2, 0}},
        {"front -x -y: corner 7", 1, -8, -8, {-1, -2, 0}},
        {"front +x -y: corner 6", 1,  8, -8, { 5, -2, 0}},
        {"left +z +y: corner 1",  2,  8,  8, {0,  2,  5}},
        {"left +z -y: corner 5",  2,  8, -8, {0, -2,  5}},
        {"left -z +y: corner 6 (the lower edge)", 2, -8, 8, {0, 6, -1}},
        {"left -z -y: corner 2 (the upper edge)", 2, -8, -8, {0, -6, -1}},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c->InitEditor();
        scene = world;
        const int h = k.view == 2 ? 2 : 0, v = k.view == 0 ? 2 : 1, d = 3 - h - v;
        _D3DVECTOR lo(0, 0, 0), hi(0, 0, 0);
        lo[h] = 1, hi[h] = 19, lo[v] = 2, hi[v] = 22, lo[d] = -8, hi[d] = 8;
        Brush* b = AddBrush(lo, hi);
        LeftDown(k.view, 0, 8, 8);
        EXPECT_EQ(c->editor_state, ES_EDIT);
        EXPECT_EQ(c->edit_state, 0u);
        Move(k.view, MK_LBUTTON, 8 + k.dh, 8 + k.dv);
        LeftUp(k.view, 0, 8 + k.dh, 8 + k.dv);
        ExpectBox(b->GetBBox(), lo + k.change, hi + k.change, 1e-4f);
        ExpectBox(c->selection_box, lo + k.change, hi + k.change, 1e-4f);
        ASSERT_EQ(LastUndo()->GetType(), CUndoAction::UA_MOVE);
        ASSERT_TRUE(scene->Undo());
        ExpectBox(b->GetBBox(), lo, hi, 1e-4f);
    }
}

TEST_F(EditDragTest, AnOffGridCornerReachesTheGridFirstThenMovesByWholeSteps)
{
    Brush* b = AddBrush({3, 0, 0}, {19, 16, 16});
    LeftDown(0, 0, 8, 8);
    Move(0, MK_LBUTTON, 16, 8);
    EXPECT_FLOAT_EQ(b->GetBBox()[1].x, 24.0f);  // 19 + 5
    Move(0, MK_LBUTTON, 24, 8);
    EXPECT_FLOAT_EQ(b->GetBBox()[1].x, 32.0f);
    LeftUp(0, 0, 24, 8);
    EXPECT_FLOAT_EQ(b->GetBBox()[7].x, 16.0f);
}

TEST_F(EditDragTest, ScalingAByItsSideKeepsItOneGridStepWideAndGivesAFlatBoxDepth)
{
    // The left side of a 16-wide box dragged 24 to the right.
    Brush* b = AddBrush({0, 0, 0}, {16, 16, 16});
    LeftDown(0, 0, -4, 8);
    EXPECT_EQ(c->edit_state, EDIT_LEFT);
    for (float h : {4.0f, 12.0f, 20.0f}) Move(0, MK_LBUTTON, h, 8);
    LeftUp(0, 0, 20, 8);
    ExpectBox(b->GetBBox(), {8, 0, 0}, {16, 16, 16}, 1e-4f);
    EXPECT_NE(LastUndo()->GetType(), CUndoAction::UA_MOVE);  // scaling records nothing

    // A flat rectangle scaled by its left side in the front view gets one grid step of depth.
    c->InitEditor();
    scene = world;
    b = AddBrush({0, 0, 0}, {32, 32, 0}, BRUSH_RECTANGLE, 1);
    ExpectBox(c->selection_box, {0, 0, 0}, {32, 32, 0}, 1e-4f);
    LeftDown(1, 0, -4, 16);
    Move(1, MK_LBUTTON, -12, 16);
    LeftUp(1, 0, -12, 16);
    ExpectBox(c->selection_box, {-8, 0, -8}, {32, 32, 0}, 1e-4f);
}

TEST_F(EditDragTest, CornersGrabTwoSidesAndTheSidesFollowTheGrid)
{
    Brush* b = AddBrush({0, 0, 0}, {16, 16, 16});
    LeftDown(0, 0, 20, 20);  // beyond the top-right corner
    EXPECT_EQ(c->edit_state, EDIT_RIGHT | EDIT_TOP);
    Move(0, MK_LBUTTON, 36, 28);
    LeftUp(0, 0, 36, 28);
    ExpectBox(b->GetBBox(), {0, 0, 0}, {32, 16, 24}, 1e-3f);
}

TEST_F(EditDragTest, CtrlPausesScalingAndReleasingItResumesFromTheMouse)
{
    Brush* b = AddBrush({0, 0, 0}, {16, 16, 16});
    LeftDown(0, 0, 20, 8);
    EXPECT_EQ(c->edit_state, EDIT_RIGHT);
    bh::SetKeyDown(VK_CONTROL, true);
    Move(0, MK_LBUTTON, 36, 8);
    ExpectBox(b->GetBBox(), {0, 0, 0}, {16, 16, 16}, 1e-4f);
    bh::SetKeyDown(VK_CONTROL, false);
    Move(0, MK_LBUTTON, 44, 8);
    LeftUp(0, 0, 44, 8);
    ExpectBox(b->GetBBox(), {0, 0, 0}, {24, 16, 16}, 1e-4f);
}

TEST_F(EditDragTest, ShearingTheTopSideSlidesTheTopEdgeAlongTheView)
{
    Brush* b = AddBrush({0, 0, 0}, {16, 16, 16});
    c->ToggleShearing();
    LeftDown(0, 0, 8, 20);  // above the box
    EXPECT_EQ(c->edit_state, EDIT_TOP);
    Move(0, MK_LBUTTON, 16, 20);
    LeftUp(0, 0, 16, 20);
    // The top edge (z = 16) moved right by 8, the bottom edge (z = 0) stayed.
    ExpectBox(b->GetBBox(), {0, 0, 0}, {24, 16, 16}, 1e-3f);
    ExpectBox(c->selection_box, {0, 0, 0}, {24, 16, 16}, 1e-3f);
    bool top_right = false, bottom_right = false;
    for (int s = 0; s < b->surface_count; ++s)
        for (const _D3DVECTOR& p : b->surface_vertices[s]) {
            if (std::fabs(p.z - 16) < 1e-3f && std::fabs(p.x - 24) < 1e-3f) top_right = true;
            if (std::fabs(p.z) < 1e-3f && std::fabs(p.x - 16) < 1e-3f) bottom_right = true;
        }
    EXPECT_TRUE(top_right);
    EXPECT_TRUE(bottom_right);
}

TEST_F(EditDragTest, ARotationDragTurnsByTheVerticalMotionAndUndoesAsOne)
{
    c->rotation_grid_size = 1;
    // A long pyramid and a small box beside it: the centre of their box moves as they turn, so each step
    // turns about another point.
    Brush* b = AddBrush({0, 0, 0}, {64, 32, 16}, BRUSH_PYRAMID);
    Brush* side = AddBrush({0, 0, 40}, {8, 8, 48});
    scene->SelectAll();
    c->UpdateSelectionBox();
    const _D3DVECTOR start_pivot = c->selection_pivot;
    const float x_extent = c->selection_box[1].x - c->selection_box[7].x;
    const float z_extent = c->selection_box[1].z - c->selection_box[7].z;
    std::vector<_D3DVECTOR> before;
    for (Brush* brush : {b, side})
        for (int s = 0; s < brush->surface_count; ++s)
            for (const _D3DVECTOR& p : brush->surface_vertices[s]) before.push_back(p);
    c->ToggleRotationMode();
    const int undo_before = UndoCount();
    LeftDown(0, 0, 8, 8);
    EXPECT_EQ(c->editor_state, ES_ROTATING);
    EXPECT_FALSE(c->selection_box_active);
    // Pixel steps: up 30, up 30, down 13, up 43: 90 degrees in all.
    float drift = 0.0f;
    for (int y : {30, 60, 47, 90}) {
        top->OnMouseMove(MK_LBUTTON, CPoint(Pixel(8, 8).x, Pixel(8, 8).y - y));
        drift = std::max(
            drift, std::fabs(c->selection_pivot.x - start_pivot.x) + std::fabs(c->selection_pivot.z - start_pivot.z));
    }
    EXPECT_GT(drift, 1.0f);
    EXPECT_NEAR(c->tmp_rotate, -3.1415927f / 2.0f, 1e-4f);
    top->OnLButtonUp(0, CPoint(Pixel(8, 8).x, Pixel(8, 8).y - 90));
    EXPECT_EQ(c->editor_state, ES_ROTATE);
    EXPECT_TRUE(c->selection_box_active);
    // A quarter turn about y swaps the extents along x and z.
    EXPECT_NEAR(c->selection_box[1].x - c->selection_box[7].x, z_extent, 1e-3f);
    EXPECT_NEAR(c->selection_box[1].z - c->selection_box[7].z, x_extent, 1e-3f);
    ASSERT_EQ(UndoCount(), undo_before + 1);
    EXPECT_EQ(LastUndo()->GetType(), CUndoAction::UA_ROTATE);

    ASSERT_TRUE(scene->Undo());
    size_t i = 0;
    for (Brush* brush : {b, side})
        for (int s = 0; s < brush->surface_count; ++s)
            for (const _D3DVECTOR& p : brush->surface_vertices[s]) {
                ASSERT_LT(i, before.size());
                EXPECT_NEAR(p.x, before[i].x, 2e-3f);
                EXPECT_NEAR(p.y, before[i].y, 2e-3f);
                EXPECT_NEAR(p.z, before[i].z, 2e-3f);
                ++i;
            }
}

TEST_F(EditDragTest, EachRotationStepTurnsAboutTheCentreOfTheBoxAsItIsThen)
{
    // Checked against glm: one step of 10 degrees about the box centre in the front view (axis -z).
    Brush* b = AddBrush({0, 0, -8}, {64, 32, 8}, BRUSH_BOX, 1);
    const _D3DVECTOR corner = b->surface_vertices[0][0];
    c->ToggleRotationMode();
    front->OnMouseMove(0, Pixel(0, 0));
    front->OnLButtonDown(MK_LBUTTON, Pixel(0, 0));
    front->OnMouseMove(MK_LBUTTON, CPoint(Pixel(0, 0).x, Pixel(0, 0).y - 10));
    // Row vectors times the Direct3D rotation turn the opposite way of glm's column-vector rotation.
    const glm::mat4 r = glm::rotate(glm::mat4(1.0f), glm::radians(-10.0f), glm::vec3(0, 0, -1));
    const glm::vec4 expected = r * glm::vec4(corner.x - 32, corner.y - 16, corner.z, 1.0f);
    EXPECT_NEAR(b->surface_vertices[0][0].x, expected.x + 32, 1e-3f);
    EXPECT_NEAR(b->surface_vertices[0][0].y, expected.y + 16, 1e-3f);
    EXPECT_NEAR(b->surface_vertices[0][0].z, expected.z, 1e-3f);
}

TEST_F(EditDragTest, WheelRotationsFlipsAndClonesLeaveNoUndoAction)
{
    Brush* b = AddBrush({0, 0, 0}, {64, 16, 16});
    const int undo_before = UndoCount();
    Move(0, 0, 100, 100);
    top->OnMouseWheel(MK_CONTROL, 1, Pixel(100, 100));  // rotation_angle (90) degrees
    EXPECT_NEAR(c->selection_box[1].x - c->selection_box[7].x, 16.0f, 1e-3f);
    c->FlipHorizontally();
    c->FlipVertically();
    c->Clone();
    EXPECT_EQ(scene->brush_count, 2);
    EXPECT_EQ(UndoCount(), undo_before);
    EXPECT_TRUE(c->NeedSave());
    (void)b;

    // In the perspective view neither turns nor flips.
    const _D3DVECTOR box1 = c->selection_box[1];
    c->active_view = 3;
    c->RotateBrush(1.0f);
    c->FlipHorizontally();
    EXPECT_EQ(c->selection_box[1].x, box1.x);
    EXPECT_EQ(c->selection_box[1].z, box1.z);
}

TEST_F(EditDragTest, CtrlWheelTurnsByTheRotationStepOrNinetyWithShiftAndBackwardsTheOtherWay)
{
    struct Case {
        uint32_t flags;
        int delta;
        float degrees;  // the turn the wheel must make
    };
    const Case cases[] = {{MK_CONTROL, 120, 30.0f},
                          {MK_CONTROL, -120, -30.0f},
                          {MK_CONTROL | MK_SHIFT, 120, 90.0f},
                          {MK_CONTROL | MK_SHIFT, -120, -90.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << k.flags << " delta " << k.delta);
        c->InitEditor();
        scene = world;
        c->rotation_angle = 30;
        Brush* b = AddBrush({0, 0, 0}, {64, 16, 16});
        const std::vector<_D3DVECTOR> before = b->surface_vertices[0];
        Move(0, 0, 32, 8);
        top->OnMouseWheel(k.flags, k.delta, Pixel(32, 8));
        EXPECT_GT(
            std::fabs(b->surface_vertices[0][0].x - before[0].x) + std::fabs(b->surface_vertices[0][0].z - before[0].z),
            1.0f)
            << "the wheel turned the brush";
        // Turned back by the expected angle, every vertex is where it was: the wheel turned by exactly that.
        c->RotateBrush(-k.degrees * 6.2831855f / 360.0f);
        ASSERT_EQ(b->surface_vertices[0].size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            for (int a = 0; a < 3; ++a) EXPECT_NEAR(b->surface_vertices[0][i][a], before[i][a], 1e-3f) << i;
    }
}

TEST_F(EditDragTest, CloneMakesOneCopyAGridStepAwayInEachView)
{
    struct Case {
        unsigned long view;
        _D3DVECTOR offset;
    };
    const Case cases[] = {{0, {8, 0, -8}}, {1, {8, -8, 0}}, {2, {0, -8, 8}}, {3, {8, 0, -8}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.view);
        c->InitEditor();
        scene = world;
        AddBrush({0, 0, 0}, {16, 16, 16});
        c->active_view = k.view;
        c->Clone();
        ASSERT_EQ(scene->brush_count, 2);
        ExpectBox(scene->brush[0]->GetBBox(), {0, 0, 0}, {16, 16, 16}, 1e-4f);
        ExpectBox(scene->brush[1]->GetBBox(), k.offset, _D3DVECTOR(16, 16, 16) + k.offset, 1e-4f);
        EXPECT_EQ(scene->GetBrushSelectionCount(), 1);
        EXPECT_EQ(scene->brush_selection.GetItem(0), 1);
    }
    c->shearing = 1;
    c->Clone();
    EXPECT_EQ(scene->brush_count, 2);
}

TEST_F(EditDragTest, SpaceDuringAMoveMakesTheAskedCopiesAlongTheDrag)
{
    ScriptedDialogHost host;
    Brush* b = AddBrush({0, 0, 0}, {16, 16, 16});
    LeftDown(0, 0, 8, 8);
    Move(0, MK_LBUTTON, 40, 8);  // dragged 32 to the right
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<CCopyDlg&>(m).m_copy_count = "3"; });
    top->OnKeyDown(VK_SPACE);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].caption, "CCopyDlg");
    EXPECT_EQ(copy_count, 3);
    ASSERT_EQ(scene->brush_count, 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ExpectBox(scene->brush[i]->GetBBox(), {32.0f * float(i), 0, 0}, {32.0f * float(i) + 16, 16, 16}, 1e-4f);
    }
    EXPECT_EQ(scene->brush_selection.GetItem(0), 3);  // the last copy goes on with the drag
    EXPECT_EQ(c->editor_state, ES_EDIT);
    Move(0, MK_LBUTTON, 48, 8);
    LeftUp(0, 0, 48, 8);
    ExpectBox(scene->brush[3]->GetBBox(), {104, 0, 0}, {120, 16, 16}, 1e-4f);
    ExpectBox(b->GetBBox(), {0, 0, 0}, {16, 16, 16}, 1e-4f);

    // Cancelled: only the move back.
    LeftDown(0, 0, 112, 8);
    Move(0, MK_LBUTTON, 128, 8);
    host.QueueDialogAnswer(IDCANCEL);
    top->OnKeyDown(VK_SPACE);
    EXPECT_EQ(copy_count, 0);
    EXPECT_EQ(scene->brush_count, 4);
    ExpectBox(scene->brush[3]->GetBBox(), {104, 0, 0}, {120, 16, 16}, 1e-4f);
}

TEST_F(EditDragTest, ClonesIntoAFullSceneStopWithTheWarningAndMoveNothing)
{
    ScriptedDialogHost host;
    Brush* b = AddBrush({0, 0, 0}, {16, 16, 16});
    // Fill the scene up to two free slots with plain copies, hidden so the views need not draw them.
    while (scene->brush_count < World::MAX_BRUSHES - 2) {
        Brush* copy = new Brush;
        *copy = *b;
        copy->is_selected = 0;
        copy->is_hidden = 1;
        scene->AddBrush(copy);
    }
    LeftDown(0, 0, 8, 8);
    Move(0, MK_LBUTTON, 40, 8);
    host.QueueDialogAnswer(IDOK, [](DialogModel& m) { static_cast<CCopyDlg&>(m).m_copy_count = "5"; });
    top->OnKeyDown(VK_SPACE);
    EXPECT_EQ(scene->brush_count, World::MAX_BRUSHES);
    int warnings = 0;
    for (const auto& q : host.asked)
        if (!q.is_dialog && q.caption == "Warning") ++warnings;
    EXPECT_EQ(warnings, 1);
    ExpectBox(scene->brush[World::MAX_BRUSHES - 1]->GetBBox(), {64, 0, 0}, {80, 16, 16}, 1e-4f);
    ExpectBox(b->GetBBox(), {0, 0, 0}, {16, 16, 16}, 1e-4f);
    LeftUp(0, 0, 40, 8);
}

}  // namespace
}  // namespace shelltest
