// The cell stage of the world compiler on a generated level of k x k rooms (256 x 128 x 256 inside), joined
// by doorways that portals fill, with one visibility eye per room: the index renders of every cell, the
// portal visibility that follows, and the whole subdivision stage. "renders/s" counts index renders (six
// per eye) per second.
#include <benchmark/benchmark.h>

#include "bench/RoomsLevel.h"
#include "compiler/ProblemSolver.h"
#include "compiler/WorldSubdivide.h"
#include "entities/Entity.h"
#include "objects/Brush.h"
#include "platform/sw/SwSystem.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <cstring>
#include <memory>

namespace {

using bh_bench::BuildRooms;

// The renderer, a scene of k x k rooms and a compile state, for one benchmark.
class Level {
public:
    explicit Level(int k)
    {
        if (!bh_bench::StartRenderer()) return;
        controller = std::make_unique<CInterface>();
        scene = std::make_unique<World>();
        theInterface = controller.get();
        world = scene.get();
        problem_solver = &solver;
        BuildRooms(*scene, k);
        compiler.settings.subdivide_world = 1;
        is_ready = true;
    }
    ~Level()
    {
        problem_solver = nullptr;
        world = nullptr;
        theInterface = nullptr;
        scene.reset();
        controller.reset();
        gxRelease();
        bh::sw::SwSystem::Get().Reset();
    }
    bool is_ready = false;
    WorldSubdivide compiler;
    ProblemSolver solver;
    std::unique_ptr<CInterface> controller;
    std::unique_ptr<World> scene;
};

void BM_CellRenders(benchmark::State& state)
{
    Level level(int(state.range(0)));
    if (!level.is_ready) return state.SkipWithError("no device");
    WorldSubdivide& ws_ = level.compiler;
    ws_.BUFFER_SIZE = float(state.range(1));
    for (int b = 0; b < world->brush_count; b++) world->brush[b]->index = b;
    ws_.CreatePortalsAndOccluders();
    ws_.PrepareCellEyes();
    for (auto _ : state)
        for (int c = 0; c < ws_.GetCellCount(); c++) ws_.CreateCell(c);
    state.counters["cells"] = double(ws_.GetCellCount());
    state.counters["renders/s"] =
        benchmark::Counter(6.0 * double(world->entity_count), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PortalVisibility(benchmark::State& state)
{
    Level level(int(state.range(0)));
    if (!level.is_ready) return state.SkipWithError("no device");
    WorldSubdivide& ws_ = level.compiler;
    ws_.BUFFER_SIZE = 64.0f;
    for (int b = 0; b < world->brush_count; b++) world->brush[b]->index = b;
    ws_.CreatePortalsAndOccluders();
    ws_.PrepareCellEyes();
    for (int c = 0; c < ws_.GetCellCount(); c++) ws_.CreateCell(c);
    for (auto _ : state)
        for (int p = 0; p < ws_.GetPortalCount(); p++) {
            ws_.PortalVisibility(p, 0);
            ws_.PortalVisibility(p, 1);
        }
    state.counters["portals"] = double(ws_.GetPortalCount());
}

void BM_SubdivideWorld(benchmark::State& state)
{
    Level level(int(state.range(0)));
    if (!level.is_ready) return state.SkipWithError("no device");
    bool ok = true;
    for (auto _ : state) ok = level.compiler.SubdivideWorld(float(state.range(1))) && ok;
    if (!ok) state.SkipWithError("the subdivision failed");
    state.counters["cells"] = double(level.compiler.GetCellCount());
}

BENCHMARK(BM_CellRenders)
    ->Args({4, 128})
    ->Args({16, 128})
    ->Args({4, 512})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PortalVisibility)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubdivideWorld)->Args({4, 128})->Args({16, 128})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
