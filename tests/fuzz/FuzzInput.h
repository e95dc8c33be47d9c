#pragma once
// The loaders read files through the file layer, so a fuzz input is written to a file first; a memory
// file system (/dev/shm) keeps that cheap. One file per process and suffix, rewritten for every input.

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace bh_fuzz
