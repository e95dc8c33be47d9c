// A full redraw of the editor's four views at 1920 x 1080 through the controller (RedrawAllViews: clear,
// grid, overlays, captions' frame and the copy to the screen of each view), as the editor does after a
// change that touches every view. The views sit where the 2 x 2 splitter puts them below the toolbars of a
// maximised window; the selection, cordon and clip boxes are on. The argument is the device's thread count
// (0: all of the machine's threads).
//
// The scene draws no brushes yet, so this measures the shell's own share of a frame; the textured and wire
// drawing of a level is measured by SwEditorFrameBench.

#include <benchmark/benchmark.h>

#include "platform/sw/SwRenderQueue.h"
#include "platform/sw/SwSystem.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Brackenhold2App.h"
#include "shell/Interface.h"
#include "shell/MainFrame.h"
#include "shell/OrthoView.h"
#include "shell/PerspectiveView.h"
#include "shell/ViewWindow.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

constexpr uint32_t W = 1920, H = 1080;

class BenchWindow : public ViewWindow {
public:
    BenchWindow(bh::sw::SwWindowId window_id, RECT r) : id(window_id), screen(r) {}
    bh::sw::SwWindowId GetWindowId() const override { return id; }
    RECT GetClientRect() const override { return RECT{0, 0, screen.Width(), screen.Height()}; }
    RECT GetWindowRect() const override { return screen; }
    void SetCapture() override {}
    void ReleaseCapture() override {}
    void SetCursor(HICON) override {}
    void SetFocus() override {}
    bh::sw::SwWindowId id;
    RECT screen;
};

void BM_RedrawAllViews(benchmark::State& state)
{
    const uint32_t threads = state.range(0) == 0 ? std::thread::hardware_concurrency() : uint32_t(state.range(0));
    bh::sw::SwRenderQueue::SetThreadCount(threads);
    // The settings store of this run only.
    const std::string config = (std::filesystem::temp_directory_path() / "bh_bench_config").string();
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    bh::sw::SwSystem::Get().Reset();
    {
        CMainFrame frame;
        CTopView top(800, 400);
        CFrontView front(800, 400);
        CLeftView left(800, 400);
        CPerspectiveView perspective;
        // Toolbars take the top 82 pixels and the status bar the bottom 22; a 4-pixel bar between panes.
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
        theInterface->selection_box_active = theInterface->cordon_active = theInterface->clip_active = 1;
        for (auto _ : state) theInterface->RedrawAllViews();
        state.counters["threads"] = double(threads);
        theInterface->write_settings_back = 0;
        frame.OnClose();
    }
    std::filesystem::remove_all(config);
    bh::sw::SwRenderQueue::SetThreadCount(0);
}

}  // namespace

BENCHMARK(BM_RedrawAllViews)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
