// The physics mesh of terrain segments, the largest meshes a level hands the compiler: the weld compares
// every vertex with every point made so far, so its cost grows with the square of the grid.
#include <benchmark/benchmark.h>

#include "objects/Brush.h"
#include "objects/PhysicsData.h"

#include <string>
#include <vector>

namespace {

// A textured segment of cells x cells cells over a gently varying map.
Brush MakeSegment(int cells)
{
    std::vector<unsigned char> map(64 * 64);
    for (size_t k = 0; k < map.size(); k++) map[k] = (unsigned char)((k * 37) % 251);
    _D3DVECTOR origin(0.0f, 0.0f, 0.0f), start(0.0f, 0.0f, 0.0f);
    Brush b;
    b.GenerateTerrainSegment(map.data(), 64, 64, 16.0f, 16.0f, origin, start, float(cells) * 8.0f, float(cells) * 8.0f,
                             200.0f, 8);
    b.surface_texture[0].index = 1;
    return b;
}

void BM_TerrainPhysicsMesh(benchmark::State& state)
{
    Brush b = MakeSegment(int(state.range(0)));
    for (auto _ : state) {
        b.ComputePhysicsData(1);
        benchmark::DoNotOptimize(b.GetPhysicsData()->faces.Size());
    }
    state.SetLabel(std::to_string(b.surface_vertex_count[0]) + " vertices");
}
BENCHMARK(BM_TerrainPhysicsMesh)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_TerrainModifierStep(benchmark::State& state)
{
    Brush b = MakeSegment(64);
    TERRAIN_MODIFIER tm = {TERRAIN_MODIFIER_RAISE, 128.0f, 0.5f, 0, 0};
    _D3DVECTOR centre(256.0f, 0.0f, -256.0f);
    for (auto _ : state) {
        b.ModifyTerrain(centre, tm, 1, nullptr);
        benchmark::DoNotOptimize(b.surface_vertices[0][0].y);
    }
}
BENCHMARK(BM_TerrainModifierStep)->Unit(benchmark::kMicrosecond);

}  // namespace
