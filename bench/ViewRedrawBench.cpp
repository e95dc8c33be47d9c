// A full redraw of the editor's four views at 1920 x 1080 through the controller (RedrawAllViews), as the
// editor does after a change that touches every view. The views sit where the 2 x 2 splitter puts them
// below the toolbars of a maximised window. The argument is the device's thread count (0: all of the
// machine's threads).
//   BM_RedrawAllViews   an empty scene with the selection, cordon and clip boxes on: the shell's own share
//                       of a frame (clear, grid, overlays, captions' frame, the copy to the screen)
//   BM_RedrawDemoLevel  the demo level: the perspective view textured from inside the hall, the three
//                       wire views showing the whole level at 1:2

#include <benchmark/benchmark.h>

#include "bench/BenchWindow.h"

#include "platform/sw/SwRenderQueue.h"
#include "platform/sw/SwSystem.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Brackenhold2App.h"
#include "shell/Interface.h"
#include "shell/MainFrame.h"
#include "shell/OrthoView.h"
#include "shell/PerspectiveView.h"
#include "shell/ProjectFile.h"
#include "windows/TextureDlg.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr uint32_t W = 1920, H = 1080;

// Toolbars take the top 82 pixels and the status bar the bottom 22; a 4-pixel bar between panes.
constexpr int TOP_Y = 82, BOTTOM_Y = int(H) - 22, MID_X = int(W) / 2, MID_Y = (TOP_Y + BOTTOM_Y) / 2;

// The main frame (with it the controller), the four views in their places and the renderer.
struct BenchEditor {
    CMainFrame frame;
    CTopView top{800, 400};
    CFrontView front{800, 400};
    CLeftView left{800, 400};
    CPerspectiveView perspective;
    BenchWindow windows[4] = {{11, RECT{MID_X + 2, TOP_Y, int(W), MID_Y - 2}},
                              {12, RECT{MID_X + 2, MID_Y + 2, int(W), BOTTOM_Y}},
                              {13, RECT{0, MID_Y + 2, MID_X - 2, BOTTOM_Y}},
                              {14, RECT{0, TOP_Y, MID_X - 2, MID_Y - 2}}};

    bool Start()
    {
        top.window = &windows[0], front.window = &windows[1], left.window = &windows[2];
        perspective.window = &windows[3];
        if (CBrackenhold2App::InitRenderer(1, W, H) != RENDERER_STARTED) return false;
        theInterface->Init();
        theInterface->InitEditor();
        return true;
    }
    // The in-plane point (a, b) at the middle of a flat view at 1:2.
    static void Centre(VIEWINFO& info, const BenchWindow& window, int a, int b)
    {
        info.zoom_in = 1, info.zoom_out = 2;
        info.view_position = CPoint(a / 2 - window.screen.Width() / 2, -b / 2 - window.screen.Height() / 2);
    }
    void Close()
    {
        theInterface->write_settings_back = 0;
        frame.OnClose();
    }
};

uint32_t Threads(const benchmark::State& state)
{
    return state.range(0) == 0 ? std::thread::hardware_concurrency() : uint32_t(state.range(0));
}

void BM_RedrawAllViews(benchmark::State& state)
{
    const uint32_t threads = Threads(state);
    bh::sw::SwRenderQueue::SetThreadCount(threads);
    // The settings store of this run only.
    const std::string config = (std::filesystem::temp_directory_path() / "bh_bench_config").string();
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    bh::sw::SwSystem::Get().Reset();
    {
        BenchEditor editor;
        if (!editor.Start()) {
            state.SkipWithError("renderer");
            return;
        }
        theInterface->selection_box_active = theInterface->cordon_active = theInterface->clip_active = 1;
        for (auto _ : state) theInterface->RedrawAllViews();
        state.counters["threads"] = double(threads);
        editor.Close();
    }
    std::filesystem::remove_all(config);
    bh::sw::SwRenderQueue::SetThreadCount(0);
}

void BM_RedrawDemoLevel(benchmark::State& state)
{
    const uint32_t threads = Threads(state);
    bh::sw::SwRenderQueue::SetThreadCount(threads);
    // A copy of the demo game folder to work in, with a settings store of its own.
    const std::filesystem::path game = std::filesystem::temp_directory_path() / "bh_bench_demo";
    std::filesystem::remove_all(game);
    std::filesystem::copy(BH_SOURCE_DIR "/demo", game, std::filesystem::copy_options::recursive);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(game);
    ::setenv("XDG_CONFIG_HOME", (game / ".config").c_str(), 1);
    bh::sw::SwSystem::Get().Reset();
    {
        BenchEditor editor;
        if (!editor.Start()) {
            state.SkipWithError("renderer");
            return;
        }
        theInterface->InitConsole();
        theInterface->GetTextureWindow()->ParseTextures();
        ProjectLoadContext context;
        context.materials = theInterface->GetTextureWindow();
        context.entities = theInterface->GetEntityParser();
        ProjectControllerState stored;
        std::string error;
        if (!LoadProjectFile("Brackenhold\\Projects\\demo.bhp", context, stored, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // The level spans x 0..1552, y -16..272, z 0..512.
        BenchEditor::Centre(editor.top.viewinfo, editor.windows[0], 776, 256);
        BenchEditor::Centre(editor.front.viewinfo, editor.windows[1], 776, 128);
        BenchEditor::Centre(editor.left.viewinfo, editor.windows[2], 256, 128);
        // Inside the hall by its west wall, looking east through the doorways into the next rooms.
        editor.perspective.viewinfo.camera_position = {40.0f, 128.0f, 256.0f};
        editor.perspective.viewinfo.camera_rotation = {0.0f, -1.5707964f, 0.0f};
        for (auto _ : state) theInterface->RedrawAllViews();
        state.counters["threads"] = double(threads);
        state.counters["brushes"] = double(world->brush_count);
        state.counters["entities"] = double(world->entity_count);
        editor.Close();
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(game);
    bh::sw::SwRenderQueue::SetThreadCount(0);
}

}  // namespace

BENCHMARK(BM_RedrawAllViews)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RedrawDemoLevel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
