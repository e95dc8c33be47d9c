#include "support/ChunkList.h"

#include <gtest/gtest.h>

#include "foundation/UChunkFile.h"
#include "platform/ByteOrder.h"

namespace bh_test {

std::vector<Chunk> ReadChunks(const std::string& path)
{
    std::vector<Chunk> chunks;
    UChunkFile file(path.c_str(), CFM_Open);
    EXPECT_TRUE(file.IsValid()) << path;
    for (bool ok = file.OpenChunk(nullptr, CHUNK_ANY_ID, COT_Any); ok; ok = file.OpenNextChunk()) {
        Chunk c{file.GetChunkName(), file.GetChunkID(), {}};
        for (int k = 0; k < file.GetArraysCountInChunk(); k++) {
            int length = 0;
            auto data = file.GetArrayAlloc(k, &length);
            c.arrays.emplace_back(data.get(), data.get() + length);
        }
        chunks.push_back(std::move(c));
    }
    return chunks;
}

void WriteChunks(const std::string& path, const std::vector<Chunk>& chunks)
{
    UChunkFile file(path.c_str(), CFM_Create);
    for (const Chunk& c : chunks) {
        file.CreateChunk(c.name.c_str(), c.id);
        static uint8_t empty = 0;
        for (const Bytes& a : c.arrays) file.WriteArray(a.empty() ? &empty : a.data(), uint32_t(a.size()));
        file.CloseChunk();
    }
    ASSERT_TRUE(file.CloseChunkFile());
}

Chunk* Find(std::vector<Chunk>& chunks, const std::string& name, int nth)
{
    for (Chunk& c : chunks)
        if (c.name == name && nth-- == 0) return &c;
    return nullptr;
}

Bytes U32(uint32_t v)
{
    Bytes b(4);
    bh::WriteU32LE(b.data(), v);
    return b;
}

Bytes F32s(std::initializer_list<float> values)
{
    Bytes b;
    for (float v : values) {
        uint8_t f[4];
        bh::WriteF32LE(f, v);
        b.insert(b.end(), f, f + 4);
    }
    return b;
}

Bytes Text(const std::string& s, size_t field)
{
    Bytes b(s.begin(), s.end());
    b.resize(field ? field : s.size() + 1, 0);
    return b;
}

}  // namespace bh_test
