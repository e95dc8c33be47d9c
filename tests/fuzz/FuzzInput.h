#pragma once
// The loaders read files through the file layer, so a fuzz input is written to a file first; a memory
// file system (/dev/shm) keeps that cheap. One file per process and suffix, rewritten for every input.

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bh_fuzz {

// The path of the written input, or "" when it could not be written. The file is removed when the
// process exits normally (a crash leaves it, beside the artifact).
inline std::string WriteInput(const uint8_t* data, size_t size, const char* suffix)
{
    static const std::string path = [suffix] {
        const char* dir = std::getenv("TMPDIR");
        std::string folder = dir ? dir : (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        return folder + "/bh_fuzz_" + std::to_string(::getpid()) + suffix;
    }();
    static const bool removed_at_exit = std::atexit([] { std::remove(path.c_str()); }) == 0;
    (void)removed_at_exit;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return "";
    bool ok = std::fwrite(data, 1, size, out) == size;
    ok = std::fclose(out) == 0 && ok;
    return ok ? path : "";
}

// Inputs starting with an odd byte are patches of `sound` (pairs of a 16-bit offset and a byte XORed in, the
// last pair's offset also cutting the file there when the input's length is 2 more than a multiple of 3), so
// a fuzzer reaches a format's deep records without a seed corpus; the others are whole files.
inline std::vector<uint8_t> PatchedOrWhole(const uint8_t* data, size_t size, const std::vector<uint8_t>& sound)
{
    if (size == 0 || !(data[0] & 1) || sound.empty()) return std::vector<uint8_t>(data, data + size);
    std::vector<uint8_t> file = sound;
    size_t cut = file.size();
    for (size_t k = 1; k + 3 <= size; k += 3) {
        const size_t at = (size_t(data[k]) | size_t(data[k + 1]) << 8) % file.size();
        file[at] ^= data[k + 2];
        cut = at;
    }
    if (size % 3 == 2) file.resize(cut + 1);
    return file;
}

}  // namespace bh_fuzz
