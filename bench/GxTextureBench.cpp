// Filling a texture's whole mip chain from ARGB pixels (conversion, box filter, locked writes) and drawing a
// line of bitmap-font text: the work of every texture load and of every view caption.
#include <benchmark/benchmark.h>

#include "renderer/gx.h"
#include "renderer/gx_Aux.h"

#include "platform/sw/SwDevice.h"
#include "platform/sw/SwSystem.h"

#include <cstring>
#include <vector>

namespace {

bool OpenRenderer()
{
    bh::sw::SwSystem::Get().Reset();
    gxInit(7);
    for (GX_DDDevice* dd = gxGetRootDevice(); dd; dd = dd->next)
        for (GX_D3DDevice* d3d = dd->devices; d3d; d3d = d3d->next)
            if (std::strcmp(d3d->name, "Direct3D T&L HAL") == 0) {
                gxiSetRenderer(dd, d3d);
                return gxSetMode(640, 480, 32, 32, 0, 0, 1) == 0;
            }
    return false;
}

// A side x side texture of type 0 (565 on the default device) or 2 (4444) filled with its whole chain.
void BM_ComputeMipLevels(benchmark::State& state)
{
    if (!OpenRenderer()) {
        state.SkipWithError("no renderer");
        return;
    }
    const uint32_t side = uint32_t(state.range(0));
    const uint32_t handle = gxTCreate(side, side, 32, 1, uint32_t(state.range(1)), 0, 0, 0xFFFFFFFF);
    std::vector<uint32_t> pixels(size_t(side) * side), data;
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u);
    for (auto _ : state) {
        data = pixels;  // the chain uses its input as scratch
        gxTComputeMipLevels(handle, data.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
    gxTDestroy(handle);
    gxRelease();
}
BENCHMARK(BM_ComputeMipLevels)->Args({256, 0})->Args({1024, 0})->Args({1024, 2})->Unit(benchmark::kMicrosecond);

// 64 characters of the 8x12 font with colour mark-up, measured and drawn.
void BM_DrawText(benchmark::State& state)
{
    if (!OpenRenderer()) {
        state.SkipWithError("no renderer");
        return;
    }
    const char* text = "{FFFF00}Top{} 1234 x 567 y {80FF80}selected: 12 brushes, 3 entities";
    gxvTryRestore = 1;
    if (gxBeginFrame() != 0) {
        state.SkipWithError("no frame");
        return;
    }
    // The demo folder's font image when run from the source tree; without it the letters are plain quads.
    gxLoadFont(GXF_8x12, "demo\\data\\font8x12.tga");
    gxPresetMode(RM_TEXT);
    for (auto _ : state) {
        benchmark::DoNotOptimize(gxGetTextWidth(text));
        gxText(10, 10, text, 0xFFFFFFFF);
    }
    gxvD3DDevice->EndScene();
    gxRelease();
}
BENCHMARK(BM_DrawText)->Unit(benchmark::kMicrosecond);

}  // namespace
