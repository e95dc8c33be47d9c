// Laying a decal onto a terrain segment, the largest flat surfaces a decal meets: every triangle facing the
// decal is outcoded against its sides, and those inside are clipped.
#include <benchmark/benchmark.h>

#include "entities/Decal.h"
#include "objects/Brush.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// A flat terrain segment of cells x cells cells, 8 units each, at height 0.
Brush MakeSegment(int cells)
{
    std::vector<unsigned char> map(64 * 64, 0);
    _D3DVECTOR origin(0.0f, 0.0f, 0.0f), start(0.0f, 0.0f, 0.0f);
    Brush b;
    b.GenerateTerrainSegment(map.data(), 64, 64, 16.0f, 16.0f, origin, start, float(cells) * 8.0f, float(cells) * 8.0f,
                             8.0f, 8);
    return b;
}

void BM_DecalOnTerrain(benchmark::State& state)
{
    Brush b = MakeSegment(64);
    const float size = float(state.range(0));
    const COLOR white = {0xFFFFFFFF, 1.0f, 1.0f, 1.0f, 1.0f};
    int vertices = 0;
    for (auto _ : state) {
        auto d = std::make_unique<Decal>();
        _D3DVECTOR position(256.0f, 1.0f, -256.0f), normal(0.0f, 1.0f, 0.0f);
        if (d->Create(&b, 0, 0, 0xFFFFFFFF, white, position, normal, size, size, 30.0f)) {
            vertices = d->GetVertexCount();
            d.release();
        }
        b.ResetDecals();
    }
    state.SetLabel(std::to_string(b.surface_tri_count[0]) + " triangles, " + std::to_string(vertices) +
                   " piece vertices");
}
BENCHMARK(BM_DecalOnTerrain)->Arg(16)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace
