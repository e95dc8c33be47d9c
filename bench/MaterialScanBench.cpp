// The material library's scan: the first scan of a library of 1,000 materials reads every script and texture
// header and writes the cache; a scan with a current cache compares one file time per script instead.
#include <benchmark/benchmark.h>

#include "windows/TextureDlg.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int CLASSES = 10;
constexpr int PER_CLASS = 100;

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A game folder of CLASSES x PER_CLASS materials, each with a 64 x 64 24-bit texture; the working
// directory moves into it.
std::filesystem::path MakeLibrary()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "bh_bench_XXXXXX").string();
    std::filesystem::path root = ::mkdtemp(pattern.data());
    std::string tga(18, '\0');
    tga[2] = 2, tga[12] = 64, tga[14] = 64, tga[16] = 24, tga[17] = 0x20;
    tga.append(64 * 64 * 3, '\x40');
    for (int c = 0; c < CLASSES; c++)
        for (int m = 0; m < PER_CLASS; m++) {
            const std::string cls = "class" + std::to_string(c), name = "mat" + std::to_string(m);
            WriteFile(root / "Textures" / cls / (name + ".tga"), tga);
            WriteFile(root / "Scripts/Materials" / cls / (name + ".mtl"),
                      "#Basic Material Properties\r\n{\r\n\tAMBIENT_INTENSITY = 1.0;\r\n\tDIFFUSE_MAP = " + cls + "\\" +
                          name + ";\r\n}\r\n");
        }
    std::filesystem::create_directories(root / "Brackenhold");
    std::filesystem::current_path(root);
    return root;
}

void BM_ScanWithoutCache(benchmark::State& state)
{
    const std::filesystem::path previous = std::filesystem::current_path(), root = MakeLibrary();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove("Brackenhold/Cache/Materials.cache");
        state.ResumeTiming();
        TextureDlg page;
        page.ParseTextures();
        benchmark::DoNotOptimize(page.material_class_count);
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ScanWithoutCache)->Unit(benchmark::kMillisecond);

void BM_ScanWithCurrentCache(benchmark::State& state)
{
    const std::filesystem::path previous = std::filesystem::current_path(), root = MakeLibrary();
    {
        TextureDlg first;
        first.ParseTextures();
    }
    for (auto _ : state) {
        TextureDlg page;
        page.ParseTextures();
        benchmark::DoNotOptimize(page.material_class_count);
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ScanWithCurrentCache)->Unit(benchmark::kMillisecond);

}  // namespace
