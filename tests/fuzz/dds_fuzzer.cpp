// Feeds arbitrary bytes to the DDS reader: the load as a TGA image, the header-only summary, and the
// block decoders on every mip level the header names.
#include "foundation/Image_DXTC.h"
#include "foundation/TGAClass.h"

#include <cstddef>
#include <cstdint>

namespace {

void TouchPixels(const TGAInfoStruct& info)
{
    const size_t bytes = size_t(info.pixel_size / 8) * info.width * info.height;
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < bytes; i++) sum = uint8_t(sum + info.imgPtr[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TGAInfoStruct info;
    TGAClass::GetDDSInfoFromMemory(data, size, &info);
    TGAClass image;
    if (image.LoadDDSFromMemory(data, size) == TGA_OK) {
        if (image.GetImageInfo(&info) != TGA_OK || !info.imgPtr) __builtin_trap();
        TouchPixels(info);
    }
    Image_DXTC dds;
    if (!dds.LoadFromMemory(data, size)) return 0;
    dds.AllocateDecompBytes(1);
    const int levels = dds.m_DDSD.dwMipMapCount > 20 ? 20 : int(dds.m_DDSD.dwMipMapCount);
    for (int level = 1; level <= levels + 1; level++) dds.Decompress(level);
    return 0;
}
