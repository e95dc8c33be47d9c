// The whole compile (CInterface::Compile, the driver with every stage) of a generated level of k x k rooms
// (k = 4 and 16) with world subdivision on, in a temporary game folder: the milliseconds of each stage, in
// the driver's order, per compile ("<stage> ms") and the whole compile.
#include <benchmark/benchmark.h>

#include "bench/RoomsLevel.h"
#include "compiler/CompileDriver.h"
#include "compiler/ProblemSolver.h"
#include "compiler/WorldSubdivide.h"
#include "platform/sw/SwSystem.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The default stages, each timed.
class TimedStages : public CompileStages {
public:
    TimedStages() { previous = InstallCompileStages(this); }
    ~TimedStages() override { InstallCompileStages(previous); }

    void BuildOctalTree() override
    {
        Time("BuildOctalTree", [&] { CompileStages::BuildOctalTree(); });
    }
    void CalculatePhysicsData(unsigned char compute) override
    {
        Time("CalculatePhysicsData", [&] { CompileStages::CalculatePhysicsData(compute); });
    }
    bool SubdivideWorld(float bs) override
    {
        bool ok = false;
        Time("SubdivideWorld", [&] { ok = CompileStages::SubdivideWorld(bs); });
        return ok;
    }
    void ComputeLightRange(int voxel_size) override
    {
        Time("ComputeLightRange", [&] { CompileStages::ComputeLightRange(voxel_size); });
    }
    bool CalculateLightmaps(int detail, unsigned char smooth, int method) override
    {
        bool ok = false;
        Time("CalculateLightmaps", [&] { ok = CompileStages::CalculateLightmaps(detail, smooth, method); });
        return ok;
    }
    bool SaveMap() override
    {
        bool ok = false;
        Time("SaveMap", [&] { ok = CompileStages::SaveMap(); });
        return ok;
    }

    template <class F>
    void Time(const std::string& stage, F&& run)
    {
        const Clock::time_point start = Clock::now();
        run();
        ms[stage] += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    std::map<std::string, double> ms;
    CompileStages* previous;
};

// A temporary game folder (the working directory while it lives) with the renderer, a controller and a
// scene of k x k rooms.
class CompileLevel {
public:
    explicit CompileLevel(int k)
    {
        char pattern[] = "/tmp/bh_compile_bench_XXXXXX";
        if (!::mkdtemp(pattern)) return;
        folder = pattern;
        previous_dir = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        std::filesystem::create_directories("Brackenhold");
        std::filesystem::create_directories("Maps");
        ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
        if (!bh_bench::StartRenderer()) return;
        controller = std::make_unique<CInterface>();
        controller->write_settings_back = 0;
        controller->subdivide_world = 1;
        scene = std::make_unique<World>();
        theInterface = controller.get();
        world = scene.get();
        bh_bench::BuildRooms(*scene, k);
        bkp_before_compile = 0;
        is_ready = true;
    }
    ~CompileLevel()
    {
        world = nullptr;
        theInterface = nullptr;
        scene.reset();
        controller.reset();
        gxRelease();
        bh::sw::SwSystem::Get().Reset();
        if (folder.empty()) return;
        std::filesystem::current_path(previous_dir);
        std::filesystem::remove_all(folder);
    }

    bool is_ready = false;
    std::string folder;
    std::filesystem::path previous_dir;
    std::unique_ptr<CInterface> controller;
    std::unique_ptr<World> scene;
};

void BM_Compile(benchmark::State& state)
{
    CompileLevel level(int(state.range(0)));
    if (!level.is_ready) return state.SkipWithError("no device");
    TimedStages stages;
    for (auto _ : state) {
        theInterface->Compile();
        // Until the map writer is in the tree every compile ends at the map; the stages before it ran.
        const CompileResult result = GetLastCompileResult();
        if (result != COMPILE_SUCCEEDED && result != COMPILE_MAP_FAILED) return state.SkipWithError("compile failed");
    }
    for (const auto& [stage, total] : stages.ms) state.counters[stage + " ms"] = total / double(state.iterations());
    state.counters["rooms"] = double(state.range(0) * state.range(0));
    state.counters["brushes"] = double(world->GetBrushCount());
}

BENCHMARK(BM_Compile)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
