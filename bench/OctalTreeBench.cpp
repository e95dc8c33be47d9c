// The octal tree of a generated level of k x k rooms (k = 4 and 16): building it, and walks of random
// segments through it (walks per second), as the entity assignment and the lighting's ray tests use it.
#include <benchmark/benchmark.h>

#include "compiler/WorldSubdivide.h"
#include "objects/Brush.h"
#include "scene/World.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr float ROOM = 512.0f;    // room width and depth
constexpr float HEIGHT = 256.0f;  // room height
constexpr float WALL = 16.0f;
constexpr int PROPS_PER_ROOM = 12;

// k x k rooms, each a floor, a ceiling, four walls and a few crates, under the global scene.
struct RoomsLevel {
    explicit RoomsLevel(int k)
    {
        scene = std::make_unique<World>();
        world = scene.get();
        std::mt19937 rng(4357);
        std::uniform_real_distribution<float> spot(WALL + 8.0f, ROOM - WALL - 48.0f);
        for (int r = 0; r < k; r++)
            for (int c = 0; c < k; c++) {
                const _D3DVECTOR o = {float(c) * ROOM, 0.0f, float(r) * ROOM};
                Box(o, o + _D3DVECTOR{ROOM, WALL, ROOM});
                Box(o + _D3DVECTOR{0, HEIGHT - WALL, 0}, o + _D3DVECTOR{ROOM, HEIGHT, ROOM});
                Box(o, o + _D3DVECTOR{WALL, HEIGHT, ROOM});
                Box(o + _D3DVECTOR{ROOM - WALL, 0, 0}, o + _D3DVECTOR{ROOM, HEIGHT, ROOM});
                Box(o, o + _D3DVECTOR{ROOM, HEIGHT, WALL});
                Box(o + _D3DVECTOR{0, 0, ROOM - WALL}, o + _D3DVECTOR{ROOM, HEIGHT, ROOM});
                for (int p = 0; p < PROPS_PER_ROOM; p++) {
                    const _D3DVECTOR at = o + _D3DVECTOR{spot(rng), WALL, spot(rng)};
                    Box(at, at + _D3DVECTOR{32, 32, 32});
                }
            }
        extent = {float(k) * ROOM, HEIGHT, float(k) * ROOM};
    }
    ~RoomsLevel()
    {
        scene.reset();
        world = nullptr;
    }
    void Box(_D3DVECTOR lo, _D3DVECTOR hi)
    {
        _D3DVECTOR box[8] = {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                             {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}};
        _D3DVECTOR pivot = (lo + hi) * 0.5f;
        _D3DCOLORVALUE color = {1, 1, 1, 1};
        uint32_t segments = 4;
        Brush* b =
            new Brush(BRUSH_BOX, box, pivot, color, segments, VIEW_TOP, nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
        scene->AddBrush(b);
    }
    std::unique_ptr<World> scene;
    _D3DVECTOR extent;
};

void BM_BuildOctalTree(benchmark::State& state)
{
    RoomsLevel level(int(state.range(0)));
    auto compiler = std::make_unique<WorldSubdivide>();
    for (auto _ : state) {
        compiler->BuildOctalTree();
        benchmark::DoNotOptimize(compiler->GetOctalLeafCount());
    }
    state.counters["brushes"] = double(level.scene->GetBrushCount());
    state.counters["leaves"] = double(compiler->GetOctalLeafCount());
}
BENCHMARK(BM_BuildOctalTree)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// Segments between random points of the level, up to two rooms long (light rays of a room's lights,
// eye-to-entity lines of a cell) and across the whole level.
void BM_TraceOctalTree(benchmark::State& state)
{
    RoomsLevel level(int(state.range(0)));
    auto compiler = std::make_unique<WorldSubdivide>();
    compiler->BuildOctalTree();
    const bool across = state.range(1) != 0;
    std::mt19937 rng(20261219);
    std::uniform_real_distribution<float> x(WALL, level.extent.x - WALL), y(WALL, HEIGHT - WALL),
        z(WALL, level.extent.z - WALL), near(-2.0f * ROOM, 2.0f * ROOM);
    std::vector<std::pair<_D3DVECTOR, _D3DVECTOR>> segments(4096);
    for (auto& [s, e] : segments) {
        s = {x(rng), y(rng), z(rng)};
        e = across ? _D3DVECTOR{x(rng), y(rng), z(rng)} : s + _D3DVECTOR{near(rng), 0.0f, near(rng)};
        e = {std::clamp(e.x, WALL, level.extent.x - WALL), y(rng), std::clamp(e.z, WALL, level.extent.z - WALL)};
    }
    size_t i = 0, leaves = 0;
    for (auto _ : state) {
        auto& [s, e] = segments[i++ % segments.size()];
        Selection* met = compiler->TraceOctalTree(s, e);
        leaves += size_t(met->GetItemCount());
        benchmark::DoNotOptimize(met->list);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["leaves_per_walk"] = double(leaves) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_TraceOctalTree)->Args({4, 0})->Args({4, 1})->Args({16, 0})->Args({16, 1});

}  // namespace
