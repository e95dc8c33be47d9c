// Dragging a selection of 5,000 box brushes in the top view of a maximised 1920 x 1080 editor: one step is
// one mouse move through the view's handler (the move of every selected brush on the grid and the redraw of
// the active view) followed by a redraw of all four views, as a designer sees it while dragging, in one view
// update so that each view is drawn once. The
// perspective view draws solid. The first argument is the device's thread count (0: all of the machine's
// threads); with the second 0 no view is drawn (the views are held as during a compile), which leaves the
// controller's and the scene's share of a step: the grid step and the move of every brush.

#include <benchmark/benchmark.h>

#include "bench/BenchWindow.h"

#include "platform/KeyState.h"
#include "platform/sw/SwRenderQueue.h"
#include "platform/sw/SwSystem.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Brackenhold2App.h"
#include "shell/Interface.h"
#include "shell/MainFrame.h"
#include "shell/OrthoView.h"
#include "shell/PerspectiveView.h"

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

constexpr uint32_t W = 1920, H = 1080;
constexpr int BRUSHES = 5000;
constexpr int COLUMNS = 100;
constexpr float SPACING = 48.0f, SIZE = 32.0f;

// A grid of boxes around the origin, all selected.
void FillScene()
{
    _D3DCOLORVALUE color = {0.8f, 0.8f, 0.8f, 1.0f};
    char custom[260] = "";
    for (int i = 0; i < BRUSHES; ++i) {
        const float x = float(i % COLUMNS - COLUMNS / 2) * SPACING, z = float(i / COLUMNS - 25) * SPACING;
        _D3DVECTOR box[8] = {{x, SIZE, z + SIZE}, {x + SIZE, SIZE, z + SIZE}, {x + SIZE, SIZE, z}, {x, SIZE, z},
                             {x, 0, z + SIZE},    {x + SIZE, 0, z + SIZE},    {x + SIZE, 0, z},    {x, 0, z}};
        _D3DVECTOR pivot = CInterface::BoxPivot(box);
        world->CreateBrush(1, 6, color, box, pivot, 0, nullptr, custom, nullptr, 0, 0.0f, nullptr);
    }
    theInterface->SelectAll();
}

void BM_DragSelection(benchmark::State& state)
{
    const uint32_t threads = state.range(0) == 0 ? std::thread::hardware_concurrency() : uint32_t(state.range(0));
    bh::sw::SwRenderQueue::SetThreadCount(threads);
    const std::string config = (std::filesystem::temp_directory_path() / "bh_bench_drag_config").string();
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    bh::sw::SwSystem::Get().Reset();
    {
        CMainFrame frame;
        CTopView top(800, 400);
        CFrontView front(800, 400);
        CLeftView left(800, 400);
        CPerspectiveView perspective;
        const int top_y = 82, bottom_y = int(H) - 22, mid_x = int(W) / 2, mid_y = (top_y + bottom_y) / 2;
        BenchWindow windows[4] = {{11, RECT{mid_x + 2, top_y, int(W), mid_y - 2}},
                                  {12, RECT{mid_x + 2, mid_y + 2, int(W), bottom_y}},
                                  {13, RECT{0, mid_y + 2, mid_x - 2, bottom_y}},
                                  {14, RECT{0, top_y, mid_x - 2, mid_y - 2}}};
        top.window = &windows[0], front.window = &windows[1], left.window = &windows[2];
        perspective.window = &windows[3];
        if (CBrackenhold2App::InitRenderer(1, W, H) != RENDERER_STARTED) {
            state.SkipWithError("renderer");
            return;
        }
        theInterface->Init();
        theInterface->InitEditor();
        FillScene();
        perspective.viewinfo.camera_position = _D3DVECTOR(0.0f, 1200.0f, -2600.0f);
        perspective.viewinfo.camera_rotation = _D3DVECTOR(-0.45f, 0.0f, 0.0f);
        // Zoomed out so the whole grid shows, on a 64-unit grid (a line every 8 pixels); the drag starts at the
        // centre of the top view.
        top.viewinfo.zoom_in = 1, top.viewinfo.zoom_out = 8;
        theInterface->grid_size = 64;
        const CPoint centre(windows[0].screen.Width() / 2, windows[0].screen.Height() / 2);
        theInterface->CenterWorld(true);
        top.OnMouseMove(0, centre);
        top.OnLButtonDown(MK_LBUTTON, centre);
        theInterface->compilation_active = state.range(1) == 0 ? 1 : 0;
        int step = 0;
        for (auto _ : state) {
            // Eight pixels at 1:8 are 64 units: every step moves the selection by a whole grid line.
            const int dx = (step++ % 2 == 0) ? 8 : 0;
            // One view update: the handler's redraw of the active view and the redraw of all four draw each
            // view once, with what is shown at the end of the step the same (tests/shell/DragRedrawTest.cpp).
            theInterface->BeginViewUpdate();
            top.OnMouseMove(MK_LBUTTON, CPoint(centre.x + dx, centre.y));
            theInterface->RedrawAllViews();
            theInterface->EndViewUpdate();
        }
        top.OnLButtonUp(0, centre);
        theInterface->compilation_active = 0;
        state.counters["threads"] = double(threads);
        state.counters["brushes"] = double(world->brush_count);
        theInterface->write_settings_back = 0;
        frame.OnClose();
    }
    // The renderer and its device go too, so that a run under the leak checker ends clean.
    gxEnd(0);
    gxRelease();
    bh::sw::SwSystem::Get().Reset();
    std::filesystem::remove_all(config);
    bh::sw::SwRenderQueue::SetThreadCount(0);
}

}  // namespace

BENCHMARK(BM_DragSelection)->Args({1, 1})->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
