// Feeds arbitrary bytes to the TGA reader: the full load from memory and from a file (which reads the header
// first and then only what it describes), and the header-only summary.
#include "foundation/TGAClass.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TGAInfoStruct info;
    TGAClass::GetTGAInfoFromMemory(data, size, &info);
    TGAClass image;
    const int code = image.LoadTGAFromMemory(data, size);
    // Read from a file, the same bytes give the same result and the same pixels.
    const std::string path = bh_fuzz::WriteInput(data, size, ".tga");
    if (!path.empty()) {
        TGAClass from_file;
        if (from_file.LoadImageA(path.c_str()) != code) __builtin_trap();
        TGAInfoStruct a, b;
        if (code == TGA_OK) {
            if (image.GetImageInfo(&a) != TGA_OK || from_file.GetImageInfo(&b) != TGA_OK) __builtin_trap();
            const size_t bytes = size_t(a.pixel_size / 8) * a.width * a.height;
            if (a.width != b.width || a.height != b.height || a.pixel_size != b.pixel_size ||
                (bytes && std::memcmp(a.imgPtr, b.imgPtr, bytes) != 0))
                __builtin_trap();
        }
    }
    if (code != TGA_OK) return 0;
    if (image.GetImageInfo(&info) != TGA_OK || !info.imgPtr) __builtin_trap();
    // Every byte the holder claims to hold must be there.
    const size_t bytes = size_t(info.pixel_size / 8) * info.width * info.height;
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < bytes; i++) sum = uint8_t(sum + info.imgPtr[i]);
    return 0;
}
