#pragma once
// A chunk file as a plain list of chunks, for tests that inspect written files and make damaged ones, and the
// little-endian pieces their arrays are built from.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace bh_test {

using Bytes = std::vector<uint8_t>;

struct Chunk {
    std::string name;
    uint32_t id;
    std::vector<Bytes> arrays;
};

// Every chunk of the file in file order (a file that cannot be opened fails the test and gives none).
std::vector<Chunk> ReadChunks(const std::string& path);
// Writes the chunks as a chunk file, replacing `path`.
void WriteChunks(const std::string& path, const std::vector<Chunk>& chunks);
// The nth chunk of that name, or null.
Chunk* Find(std::vector<Chunk>& chunks, const std::string& name, int nth = 0);

Bytes U32(uint32_t v);
Bytes F32s(std::initializer_list<float> values);
// The text with its NUL, or zero-filled to `field` bytes when a field size is given.
Bytes Text(const std::string& s, size_t field = 0);

}  // namespace bh_test
