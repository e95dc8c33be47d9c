// Loading a 1024 x 1024 DDS texture as the texture loader does: decoding the top level and turning it into
// TGA-ordered pixels. The blocks come from a fixed MT19937 sequence so every run decodes the same data.
#include "foundation/Image_DXTC.h"
#include "foundation/TGAClass.h"
#include "platform/ByteOrder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr uint32_t SIDE = 1024;

std::vector<uint8_t> MakeDds(uint32_t four_cc, size_t block_bytes)
{
    bh::ByteWriter w;
    w.WriteBytes("DDS ", 4);
    const size_t data_bytes = size_t(SIDE / 4) * (SIDE / 4) * block_bytes;
    const uint32_t head[] = {124, 0x81007, SIDE, SIDE, uint32_t(data_bytes), 0, 0};
    for (uint32_t v : head) w.WriteU32(v);
    for (int i = 0; i < 11; i++) w.WriteU32(0);
    const uint32_t pf[] = {32, 4, four_cc, 0, 0, 0, 0, 0, 0x1000, 0, 0, 0, 0};
    for (uint32_t v : pf) w.WriteU32(v);
    std::mt19937 random(4357);
    for (size_t i = 0; i < data_bytes; i++) w.WriteU8(uint8_t(random()));
    return w.Bytes();
}

void LoadDds(benchmark::State& state, uint32_t four_cc, size_t block_bytes)
{
    const std::vector<uint8_t> file = MakeDds(four_cc, block_bytes);
    for (auto _ : state) {
        TGAClass image;
        benchmark::DoNotOptimize(image.LoadDDSFromMemory(file.data(), file.size()));
        benchmark::DoNotOptimize(image.imgDataPtr);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * SIDE * SIDE);
}

void BM_LoadDxt1(benchmark::State& state)
{
    LoadDds(state, 0x31545844, 8);
}
void BM_LoadDxt5(benchmark::State& state)
{
    LoadDds(state, 0x35545844, 16);
}

}  // namespace

BENCHMARK(BM_LoadDxt1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDxt5)->Unit(benchmark::kMillisecond);
