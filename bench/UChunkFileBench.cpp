// Reading every array of one chunk in order, the way the entity-record, movie-path and project loaders read
// their chunks: one array per parameter or key value, so a large record is a chunk of many small arrays.
#include <benchmark/benchmark.h>

#include "foundation/UChunkFile.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// A chunk of `count` arrays of 4 to 7 bytes (lengths differ, so the chunk keeps one length per array).
std::string WriteManyArrays(uint32_t count)
{
    const std::string path = (std::filesystem::temp_directory_path() / "bh_bench_many_arrays.bhp").string();
    UChunkFile file(path.c_str(), CFM_Create);
    file.CreateChunk("Entity", 1);
    const char bytes[8] = "abcdefg";
    for (uint32_t k = 0; k < count; ++k) file.WriteArray(bytes, 4 + k % 4);
    file.CloseChunk();
    file.CloseChunkFile();
    return path;
}

void BM_ReadArraysInOrder(benchmark::State& state)
{
    const uint32_t count = uint32_t(state.range(0));
    const std::string path = WriteManyArrays(count);
    UChunkFile file(path.c_str(), CFM_Open);
    char buffer[8];
    int64_t read = 0;
    for (auto _ : state) {
        file.OpenChunk("Entity", 1, COT_One);
        while (file.GetNextArray(buffer, sizeof buffer)) ++read;
    }
    if (read != int64_t(state.iterations()) * count) state.SkipWithError("an array was not read");
    state.SetComplexityN(count);
    state.SetItemsProcessed(read);
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadArraysInOrder)->RangeMultiplier(4)->Range(1024, 262144)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
