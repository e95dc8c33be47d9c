// One step of dragging the selection as the editor shows it: the mouse move through the top view's handler
// (which redraws the view) and then a redraw of all four views. Inside one view update every view is drawn
// once a step; what the screen shows after each step must be the same to the byte as when the handler's
// redraw is drawn at once and the views are drawn again after it, whatever the device's thread count.

#include "support/ShellFixture.h"

#include "platform/sw/SwRenderQueue.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace shelltest {
namespace {

constexpr int STEPS = 6;  // even: the selection ends where it started

class DragRedrawTest : public ShellTest {
protected:
    void TearDown() override
    {
        bh::sw::SwRenderQueue::SetThreadCount(0);
        ShellTest::TearDown();
    }

    // The flat views at 1:4 on a 32-unit grid, so that 8 pixels are one grid line; the perspective view
    // drawing solid from above and behind the scene.
    void PrepareViews()
    {
        for (VIEWINFO* info : {&top->viewinfo, &front->viewinfo, &left->viewinfo})
            info->zoom_in = 1, info->zoom_out = 4;
        theInterface->grid_size = 32;
        // The middle of the selection in the middle of the top view: the drag starts inside its box.
        const _D3DVECTOR middle = CInterface::BoxPivot(theInterface->selection_box);
        const RECT r = windows[0]->screen;
        top->viewinfo.view_position = CPoint(int(middle.x) / 4 - r.Width() / 2, -int(middle.z) / 4 - r.Height() / 2);
        world->render_mode = 1;
        perspective->viewinfo.camera_position = _D3DVECTOR(600.0f, 900.0f, -1400.0f);
        perspective->viewinfo.camera_rotation = _D3DVECTOR(-0.45f, 0.0f, 0.0f);
    }

    // The screen after each step of a drag from the top view's centre, 8 pixels right and back again,
    // each move followed by a redraw of all views, with the step inside one view update or not; `draws`
    // gets the views drawn (shown) in each step.
    std::vector<std::vector<uint32_t>> Drag(bool one_update, std::vector<size_t>& draws)
    {
        const CPoint centre(windows[0]->screen.Width() / 2, windows[0]->screen.Height() / 2);
        top->OnMouseMove(0, centre);
        top->OnLButtonDown(MK_LBUTTON, centre);
        EXPECT_EQ(theInterface->editor_state, ES_EDIT);
        Show();
        std::vector<std::vector<uint32_t>> shown;
        draws.clear();
        for (int step = 0; step < STEPS; ++step) {
            if (one_update) theInterface->BeginViewUpdate();
            top->OnMouseMove(MK_LBUTTON, CPoint(centre.x + (step % 2 == 0 ? 8 : 0), centre.y));
            theInterface->RedrawAllViews();
            if (one_update) theInterface->EndViewUpdate();
            draws.push_back(Show());
            shown.push_back(screen);
        }
        top->OnLButtonUp(0, centre);
        Show();
        return shown;
    }

    // Copies what was presented since the last call onto the screen in order; the count of presents.
    size_t Show()
    {
        const auto& presents = recording.Presents();
        for (const auto& p : presents)
            for (int32_t y = p.rect.top; y < p.rect.bottom; ++y)
                for (int32_t x = p.rect.left; x < p.rect.right; ++x)
                    screen[size_t(y) * SCREEN_W + size_t(x)] =
                        p.pixels[size_t(y - p.rect.top) * size_t(p.rect.right - p.rect.left) +
                                 size_t(x - p.rect.left)] &
                        0xFFFFFF;
        const size_t count = presents.size();
        recording.Clear();
        return count;
    }

    // The drag drawn at once on one thread against the drag in one view update on 1, 4 and 15 threads.
    void ExpectTheSameScreens()
    {
        PrepareViews();
        theInterface->RedrawAllViews();
        Show();
        bh::sw::SwRenderQueue::SetThreadCount(1);
        std::vector<size_t> draws;
        const std::vector<std::vector<uint32_t>> expected = Drag(false, draws);
        for (size_t d : draws) EXPECT_EQ(d, 5u);
        // The selection moves on the screen: a step's screen is not its neighbour's.
        ASSERT_NE(expected[0], expected[1]);
        EXPECT_EQ(expected[1], expected[STEPS - 1]);
        for (uint32_t threads : {1u, 4u, 15u}) {
            SCOPED_TRACE(threads);
            bh::sw::SwRenderQueue::SetThreadCount(threads);
            const std::vector<std::vector<uint32_t>> shown = Drag(true, draws);
            for (size_t d : draws) EXPECT_EQ(d, 4u);
            for (int step = 0; step < STEPS; ++step) {
                size_t differing = 0;
                for (size_t k = 0; k < screen.size(); ++k)
                    differing += shown[size_t(step)][k] != expected[size_t(step)][k];
                EXPECT_EQ(differing, 0u) << "step " << step;
            }
        }
    }

    std::vector<uint32_t> screen = std::vector<uint32_t>(size_t(SCREEN_W) * SCREEN_H, 0);
};

TEST_F(DragRedrawTest, TheDemoLevelShowsTheSameScreensWhenEachViewIsDrawnOnceAStep)
{
    ProjectControllerState stored;
    OpenDemoLevel(stored);
    ASSERT_FALSE(HasFatalFailure());
    theInterface->SelectAll();
    ASSERT_GT(world->brush_selection.GetItemCount(), 30);
    ExpectTheSameScreens();
}

TEST_F(DragRedrawTest, ARandomSceneShowsTheSameScreensWhenEachViewIsDrawnOnceAStep)
{
    StartEditor();
    // 2,000 boxes of random places, sizes and colours on whole units; two in three selected.
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> at(-600, 600), size(4, 96), channel(0, 255);
    char custom[260] = "";
    for (int i = 0; i < 2000; ++i) {
        const float x = float(at(random)), y = float(at(random) / 4), z = float(at(random));
        const float w = float(size(random)), h = float(size(random)), d = float(size(random));
        _D3DVECTOR box[8] = {{x, y + h, z + d}, {x + w, y + h, z + d}, {x + w, y + h, z}, {x, y + h, z},
                             {x, y, z + d},     {x + w, y, z + d},     {x + w, y, z},     {x, y, z}};
        _D3DVECTOR pivot = CInterface::BoxPivot(box);
        _D3DCOLORVALUE colour = {float(channel(random)) / 255.0f, float(channel(random)) / 255.0f,
                                 float(channel(random)) / 255.0f, 1.0f};
        ASSERT_NE(world->CreateBrush(1, 6, colour, box, pivot, 0, nullptr, custom, nullptr, 0, 0.0f, nullptr), nullptr);
    }
    for (int i = 0; i < world->brush_count; i += 3) {
        world->brush[i]->is_selected = 0;
        world->brush_selection.RemoveItem(i);
    }
    theInterface->editor_state = ES_SELECTED;
    theInterface->selection_box_active = 1;
    theInterface->UpdateSelectionBox();
    ExpectTheSameScreens();
}

}  // namespace
}  // namespace shelltest
