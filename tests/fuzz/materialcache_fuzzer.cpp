// Reads the input as a material cache file, from memory and from disk; a cache that loads must write back
// to bytes that load to the same cache.
#include "tests/fuzz/FuzzInput.h"
#include "windows/MaterialCache.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MaterialCache cache;
    if (cache.LoadFromBytes(data, size)) {
        if (cache.dir_list.size() != cache.file_list.size()) std::abort();
        const std::vector<uint8_t> bytes = cache.ToBytes();
        MaterialCache again;
        if (!again.LoadFromBytes(bytes.data(), bytes.size()) || again.ToBytes() != bytes) std::abort();
        for (size_t d = 0; d < cache.dir_list.size() && d < 8; d++)
            for (size_t k = 0; k < cache.file_list[d].size() && k < 8; k++)
                cache.GetFileData(cache.dir_list[d].c_str(), cache.file_list[d][k].name.c_str());
    }
    std::string path = bh_fuzz::WriteInput(data, size, ".cache");
    if (path.empty()) return 0;
    MaterialCache from_file(path.c_str());
    if (from_file.dir_list.size() != from_file.file_list.size()) std::abort();
    return 0;
}
