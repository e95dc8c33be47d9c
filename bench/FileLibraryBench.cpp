// Listing the subdirectories of one ".fs" library directory whose children exist only as parents of deeper
// directories (each child is then a synthesised name that must be looked up among those reported already):
// the listing a directory search of the tool windows makes over a large archive.
#include <benchmark/benchmark.h>

#include "foundation/FileLibrary.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// An archive of `count` directories "Dirs\dK\Deep", each holding one empty file.
std::string DeepDirectoriesArchive(uint32_t count)
{
    std::string dir_names, file_names, entries, archive;
    for (uint32_t k = 0; k < count; ++k) {
        dir_names += "Dirs\\d" + std::to_string(k) + "\\Deep";
        dir_names.push_back('\0');
        file_names += "f";
        file_names.push_back('\0');
        PutU32(entries, 0);           // offset
        PutU32(entries, 0);           // stored length
        PutU32(entries, 0);           // unpacked length
        PutU32(entries, k & 0xFFFF);  // directory number (16 bits) and flags 0
    }
    for (uint32_t v : {24u, FL_VERSION, uint32_t(dir_names.size()), count, uint32_t(file_names.size()), count})
        PutU32(archive, v);
    archive += dir_names + file_names + entries;
    PutU32(archive, 0);  // the header starts the archive: no file holds data
    return archive;
}

void BM_ListSynthesisedDirectories(benchmark::State& state)
{
    const uint32_t count = uint32_t(state.range(0));
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "bh_bench_deep_dirs.fs";
    std::ofstream(path, std::ios::binary) << DeepDirectoriesArchive(count);
    FileLibrary library(16);
    if (library.AddFileLibrary(path.string().c_str(), 0) != FL_OK) {
        state.SkipWithError("archive not mounted");
        return;
    }
    int64_t listed = 0;
    for (auto _ : state) {
        std::unique_ptr<FindDirectoryStruct> dirs;
        while (library.FindNext_Directory("Dirs", "*", dirs)) ++listed;
    }
    if (listed != int64_t(state.iterations()) * count) state.SkipWithError("a directory was not listed");
    state.SetComplexityN(count);
    std::filesystem::remove(path);
}
// 65,535 directories is the most one archive's 16-bit directory numbers reach.
BENCHMARK(BM_ListSynthesisedDirectories)
    ->RangeMultiplier(4)
    ->Range(1024, 65535)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
