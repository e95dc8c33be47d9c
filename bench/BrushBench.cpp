// Tessellation and the rebuild chain of curved brushes, the work every move of a curved selection repeats.
#include <benchmark/benchmark.h>

#include "objects/Brush.h"
#include "scene/World.h"

#include <memory>

namespace {

std::unique_ptr<Brush> MakeCylinder(uint32_t segments)
{
    _D3DVECTOR box[8] = {{0, 64, 64}, {64, 64, 64}, {64, 64, 0}, {0, 64, 0},
                         {0, 0, 64},  {64, 0, 64},  {64, 0, 0},  {0, 0, 0}};
    _D3DVECTOR pivot(32.0f, 32.0f, 32.0f);
    _D3DCOLORVALUE color = {1.0f, 1.0f, 1.0f, 1.0f};
    return std::make_unique<Brush>(BRUSH_CYLINDER, box, pivot, color, segments, VIEW_TOP, nullptr, nullptr, nullptr, 0,
                                   0.0f, nullptr);
}

// A cylinder of 4 rings (24 curved surfaces) re-tessellated at each curve detail.
void BM_TessellateCylinder(benchmark::State& state)
{
    auto brush = MakeCylinder(4);
    const int detail = int(state.range(0));
    for (auto _ : state) {
        brush->ChangeCurveDetail(detail);
        benchmark::DoNotOptimize(brush->curved_surface_vertices[8].data());
    }
}
BENCHMARK(BM_TessellateCylinder)->DenseRange(0, 3);

// One move of the same cylinder at the finest detail: re-tessellation, box, normals, texture spaces, shading.
void BM_MoveCylinder(benchmark::State& state)
{
    auto brush = MakeCylinder(4);
    brush->ChangeCurveDetail(0);
    float step = 1.0f;
    for (auto _ : state) {
        brush->Move({step, 0.0f, 0.0f});
        step = -step;
        benchmark::DoNotOptimize(brush->bbox[0].x);
    }
}
BENCHMARK(BM_MoveCylinder);

}  // namespace
