// Feeds arbitrary bytes to the TGA reader: the full load and the header-only summary.
#include "foundation/TGAClass.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TGAInfoStruct info;
    TGAClass::GetTGAInfoFromMemory(data, size, &info);
    TGAClass image;
    if (image.LoadTGAFromMemory(data, size) != TGA_OK) return 0;
    if (image.GetImageInfo(&info) != TGA_OK || !info.imgPtr) __builtin_trap();
    // Every byte the holder claims to hold must be there.
    const size_t bytes = size_t(info.pixel_size / 8) * info.width * info.height;
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < bytes; i++) sum = uint8_t(sum + info.imgPtr[i]);
    return 0;
}
