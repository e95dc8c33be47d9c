// Feeds arbitrary bytes to the DDS reader: the load as a TGA image, the header-only summary, and the
// block decoders on every mip level the header names. A refused load must leave the image held before.
#include "foundation/Image_DXTC.h"
#include "foundation/TGAClass.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void TouchPixels(const TGAInfoStruct& info)
{
    const size_t bytes = size_t(info.pixel_size / 8) * info.width * info.height;
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < bytes; i++) sum = uint8_t(sum + info.imgPtr[i]);
}

// A 4 x 4 DXT1 file of one block.
std::vector<uint8_t> GoodDds()
{
    std::vector<uint8_t> file(4 + DDS_HEADER_SIZE + 8, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) file[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put(0, DDS_MAGIC);
    put(4, DDS_HEADER_SIZE);
    put(12, 4);                   // height
    put(16, 4);                   // width
    put(4 + 72 + 8, 0x31545844);  // "DXT1"
    put(4 + DDS_HEADER_SIZE, 0xF800F800);
    return file;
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
    static const std::vector<uint8_t> good = GoodDds();
    Image_DXTC dds;
    if (!dds.LoadFromMemory(good.data(), good.size())) __builtin_trap();
    const unsigned char* held = dds.m_pCompBytes;
    if (!dds.LoadFromMemory(data, size)) {
        if (dds.m_pCompBytes != held || dds.m_CompFormat != PF_DXT1 || dds.m_nWidth != 4 || dds.m_nHeight != 4)
            __builtin_trap();
        return 0;
    }
    dds.AllocateDecompBytes(1);
    const int levels = dds.m_DDSD.dwMipMapCount > 20 ? 20 : int(dds.m_DDSD.dwMipMapCount);
    for (int level = 1; level <= levels + 1; level++) dds.Decompress(level);
    return 0;
}
