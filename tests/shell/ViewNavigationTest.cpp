// Mapping of the orthographic views, grid snapping, zoom, grid size, centring and the status-bar texts.

#include "shell/ViewInfo.h"
#include "support/ShellFixture.h"

#include <gtest/gtest.h>

namespace shelltest {
namespace {

class ViewNavigationTest : public ShellTest {};

TEST_F(ViewNavigationTest, SnappedValuesTruncateTowardZeroAtEveryZoom)
{
    struct Case {
        const char* name;
        int zoom_in, zoom_out, grid, s, expected;
    };
    // clang-format off
    const Case cases[] = {
        {"1:1 grid 8 on a line",        1, 1,   8,   16,   16},
        {"1:1 grid 8 between lines",    1, 1,   8,   23,   16},
        {"1:1 grid 8 left of the origin truncates toward it", 1, 1, 8, -23, -16},
        {"2:1 grid 8: 16 pixels a cell",2, 1,   8,   40,    16},   // 40/16 = 2 cells of 8 units
        {"4:1 grid 1",                  4, 1,   1,   13,     3},
        {"1:2 grid 8: 4 pixels a cell", 1, 2,   8,   10,    16},   // 10/4 = 2 cells of 8 units
        {"1:8 grid 4: g raised to 1",   1, 8,   4,    5,    40},   // positions are multiples of 8 units
        {"1:128 grid 8",                1, 128, 8,   -3,  -384},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VIEWINFO info;
        info.zoom_in = c.zoom_in, info.zoom_out = c.zoom_out;
        theInterface->grid_size = c.grid;
        EXPECT_EQ(theInterface->SnappedValue(info, c.s), c.expected);
    }
}

TEST_F(ViewNavigationTest, PositionTextShowsTheSnappedWorldPointOfEachView)
{
    top->viewinfo.view_position = CPoint(-100, -50);
    front->viewinfo.view_position = CPoint(-100, -50);
    left->viewinfo.view_position = CPoint(-100, -50);
    perspective->viewinfo.camera_position = _D3DVECTOR(12.7f, -3.9f, -500.2f);
    struct Case {
        unsigned long view;
        const char* text;
    };
    // Pixel (133, 10): s = 33 -> 32, t = -40 -> -40, up is -t.
    const Case cases[] = {{0, "Position: X: 32,  Y: 0,  Z: 40"},
                          {1, "Position: X: 32,  Y: 40,  Z: 0"},
                          {2, "Position: X: 0,  Y: 40,  Z: 32"},
                          {3, "Position: X: 12,  Y: -3,  Z: -500"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        theInterface->active_view = c.view;
        theInterface->SetPositionText(CPoint(133, 10));
        EXPECT_EQ(frame->GetPaneText(3), c.text);
    }
    EXPECT_EQ(theInterface->world_position.x, 12.0f);
    EXPECT_EQ(theInterface->world_position.z, -500.0f);
}

TEST_F(ViewNavigationTest, StatusPanesUseTheirExactFormats)
{
    theInterface->active_view = 0;
    top->viewinfo.zoom_in = 1, top->viewinfo.zoom_out = 4;
    theInterface->grid_size = 16;
    theInterface->rotation_grid_size = 5;
    theInterface->SetInfoText();
    EXPECT_EQ(frame->GetPaneText(9), "G: 16  Z: -4  R: 5");
    EXPECT_EQ(frame->GetPaneText(11), "");
    theInterface->SelectionLock();
    EXPECT_EQ(frame->GetPaneText(11), "LOCK");
    top->viewinfo.zoom_in = 8, top->viewinfo.zoom_out = 1;
    theInterface->SetInfoText();
    EXPECT_EQ(frame->GetPaneText(9), "G: 16  Z: 8  R: 5");

    theInterface->SetSizeText();
    EXPECT_EQ(frame->GetPaneText(5), "---");
    theInterface->left_button_pressed = 1;
    theInterface->starting_mouse_point = _D3DVECTOR(8.0f, 0.0f, 0.0f);
    theInterface->mouse_point = _D3DVECTOR(-8.5f, 16.0f, 64.9f);
    theInterface->SetSizeText();
    EXPECT_EQ(frame->GetPaneText(5), "Delta: X: -16,  Y: 16,  Z: 64");
    theInterface->selection_box_active = 1;  // the +-32 cube of the start values
    theInterface->SetSizeText();
    EXPECT_EQ(frame->GetPaneText(5), "Size: X: 64,  Y: 64,  Z: 64");
    theInterface->use_metric_units = 1;
    theInterface->SetSizeText();
    EXPECT_EQ(frame->GetPaneText(5), "Size: X:  1.00m,  Y:  1.00m,  Z:  1.00m");

    world = new World;
    world->entity_count = 0;
    theInterface->SetCountText();
    EXPECT_EQ(frame->GetPaneText(7), "Brushes: 0   Entities: 0");
}

TEST_F(ViewNavigationTest, GridSizeStepsByPowersOfTwoWithinOneAnd512)
{
    theInterface->grid_size = 256;
    theInterface->GridSize(-1);
    EXPECT_EQ(theInterface->grid_size, 512);
    theInterface->GridSize(-1);
    EXPECT_EQ(theInterface->grid_size, 512);
    theInterface->grid_size = 2;
    theInterface->GridSize(1);
    EXPECT_EQ(theInterface->grid_size, 1);
    frame_host.pane_changes[9] = 0;
    theInterface->GridSize(0);
    EXPECT_EQ(theInterface->grid_size, 1);
    EXPECT_EQ(frame->GetPaneText(9), "G: 1  Z: 1  R: 1");
}

TEST_F(ViewNavigationTest, ZoomKeepsTheWorldPointAtTheCentreOfTheView)
{
    // The top view is 316 x 236: its centre pixel is (158, 118).
    theInterface->active_view = 0;
    theInterface->grid_size = 1;
    VIEWINFO& info = top->viewinfo;
    info.view_position = CPoint(-58, -218);  // centre at world (100, 100)
    auto centre = [&] {
        return std::make_pair(theInterface->SnappedValue(info, info.view_position.x + 158),
                              -theInterface->SnappedValue(info, info.view_position.y + 118));
    };
    ASSERT_EQ(centre(), std::make_pair(100, 100));
    const int steps[] = {1, 1, -1, -1, -1, -1, 1, 1};
    for (int delta : steps) {
        theInterface->ZoomView(delta);
        SCOPED_TRACE(testing::Message() << "zoom " << info.zoom_in << ":" << info.zoom_out);
        const auto c = centre();
        // Zoomed out, the centre pixel covers zoom_out units; it still holds the point.
        EXPECT_LE(std::abs(c.first - 100), info.zoom_out);
        EXPECT_LE(std::abs(c.second - 100), info.zoom_out);
    }
    EXPECT_EQ(info.zoom_in, 1);
    EXPECT_EQ(info.zoom_out, 1);
}

TEST_F(ViewNavigationTest, ZoomStopsAtTheFifteenLevels)
{
    theInterface->active_view = 1;
    VIEWINFO& info = front->viewinfo;
    for (int i = 0; i < 10; ++i) theInterface->ZoomView(1);
    EXPECT_EQ(info.zoom_in, 128);
    EXPECT_EQ(info.zoom_out, 1);
    const CPoint kept = info.view_position;
    theInterface->ZoomView(1);
    EXPECT_EQ(info.view_position, kept);
    for (int i = 0; i < 20; ++i) theInterface->ZoomView(0);
    EXPECT_EQ(info.zoom_in, 1);
    EXPECT_EQ(info.zoom_out, 128);
}

TEST_F(ViewNavigationTest, CentringPutsTheOriginInTheMiddleOfEachView)
{
    theInterface->CenterWorld(true);
    EXPECT_EQ(top->viewinfo.view_position, CPoint(-158, -118));
    EXPECT_EQ(left->viewinfo.view_position, CPoint(-158, -118));
    top->viewinfo.view_position = CPoint(5, 5);
    front->viewinfo.view_position = CPoint(7, 7);
    theInterface->active_view = 1;
    theInterface->CenterWorld(false);
    EXPECT_EQ(front->viewinfo.view_position, CPoint(-158, -118));
    EXPECT_EQ(top->viewinfo.view_position, CPoint(5, 5));
}

TEST_F(ViewNavigationTest, MiddleButtonPansTheViewUnderTheMouse)
{
    top->OnMouseMove(0, CPoint(50, 50));
    EXPECT_EQ(theInterface->active_view, 0u);
    const CPoint before = top->viewinfo.view_position;
    top->OnMButtonDown(MK_MBUTTON, CPoint(50, 50));
    EXPECT_EQ(theInterface->editor_state, ES_PAN);
    EXPECT_TRUE(windows[0]->captured);
    EXPECT_EQ(windows[0]->cursor, CURSOR_PAN);
    top->OnMouseMove(MK_MBUTTON, CPoint(60, 45));
    EXPECT_EQ(top->viewinfo.view_position, CPoint(before.x - 10, before.y + 5));
    top->OnMButtonUp(0, CPoint(60, 45));
    EXPECT_EQ(theInterface->editor_state, ES_NONE);
    EXPECT_FALSE(windows[0]->captured);
    top->OnMouseMove(0, CPoint(70, 45));
    EXPECT_EQ(top->viewinfo.view_position, CPoint(before.x - 10, before.y + 5));
}

TEST_F(ViewNavigationTest, WheelZoomsAndShiftWheelChangesTheGrid)
{
    top->OnMouseMove(0, CPoint(10, 10));
    top->OnMouseWheel(0, 1, CPoint(10, 10));
    EXPECT_EQ(top->viewinfo.zoom_in, 2);
    top->OnMouseWheel(MK_SHIFT, -1, CPoint(10, 10));
    EXPECT_EQ(theInterface->grid_size, 16);
    EXPECT_EQ(frame->GetPaneText(9), "G: 16  Z: 2  R: 1");
}

TEST_F(ViewNavigationTest, WorldMousePositionFollowsEachViewsAxes)
{
    theInterface->grid_size = 1;
    theInterface->last_position = CPoint(30, 20);
    top->viewinfo.view_position = front->viewinfo.view_position = left->viewinfo.view_position = CPoint(0, 0);
    struct Case {
        unsigned long view;
        float x, y, z;
    };
    const Case cases[] = {{0, 30, 0, -20}, {1, 30, -20, 0}, {2, 0, -20, 30}, {3, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        theInterface->active_view = c.view;
        const _D3DVECTOR p = theInterface->GetWorldMousePosition();
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.z, c.z);
    }
}

}  // namespace
}  // namespace shelltest
