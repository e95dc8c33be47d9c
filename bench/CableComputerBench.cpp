// Settling a cable: 2,000 steps over every point, done at once whenever the controller makes a cable or finds
// one changed, so its time is a pause the user sees.
#include <benchmark/benchmark.h>

#include "entities/CableComputer.h"

#include <string>

namespace {

void BM_CableSettle(benchmark::State& state)
{
    CableProperties p = {};
    p.rigidity = 1.0f, p.elasticity = 1.0f, p.dampening = 0.5f, p.gravity = 10.0f, p.lenght = -10.0f;
    p.begin = _D3DVECTOR(0.0f, 100.0f, 0.0f);
    p.end = _D3DVECTOR(300.0f, 80.0f, 50.0f);
    p.bits = int(state.range(0));
    int points = 0;
    for (auto _ : state) {
        CCableComputer cable(p);
        points = cable.len;
        benchmark::DoNotOptimize(cable.positions[cable.len / 2]);
    }
    state.SetLabel(std::to_string(points) + " points");
}
BENCHMARK(BM_CableSettle)->Arg(0)->Arg(5)->Arg(8)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
