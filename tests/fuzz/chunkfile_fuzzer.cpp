// Opens the input as a chunk file and walks every chunk and array the directory claims, by index, in order
// and by name: nothing may read or write outside the caller's buffers, whatever the directory says.
#include "foundation/UChunkFile.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void ReadArrays(UChunkFile& file)
{
    std::vector<uint8_t> buffer(64);
    int count = file.GetArraysCountInChunk();
    for (int i = 0; i < count && i < 256; ++i) {
        int length = file.GetArrayLength(i);
        if (length > 0 && length <= (1 << 20)) {
            std::vector<uint8_t> exact(static_cast<size_t>(length));
            file.GetArray(i, exact.data(), exact.size());
            int got = 0;
            file.GetArrayAlloc(i, &got);
        }
        file.GetNextArray(buffer.data(), buffer.size());
    }
    file.GetArray(count, buffer.data(), buffer.size());
    file.GetArray(-1, buffer.data(), buffer.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = bh_fuzz::WriteInput(data, size, ".bhp");
    if (path.empty()) return 0;
    UChunkFile file(path.c_str(), CFM_Open);
    if (!file.IsValid()) return 0;
    std::vector<std::string> names;
    int walked = 0;
    for (bool ok = file.OpenChunk(nullptr, CHUNK_ANY_ID, COT_Any); ok && walked < 1000; ok = file.OpenNextChunk()) {
        ++walked;
        names.push_back(file.GetChunkName());
        file.GetChunkID();
        ReadArrays(file);
    }
    for (size_t i = 0; i < names.size() && i < 64; ++i) {
        const char* name = names[i].c_str();
        file.GetChunkTypeCount(name, CHUNK_ANY_ID);
        file.GetChunkTypeDataSize(name, CHUNK_ANY_ID);
        int steps = 0;
        for (bool ok = file.OpenChunk(name, CHUNK_ANY_ID, COT_SameName); ok && steps < 64; ok = file.OpenNextChunk())
            ++steps;
        if (file.OpenChunk(name, 0, COT_SameNameAndID)) file.OpenNextChunk();
    }
    return 0;
}
