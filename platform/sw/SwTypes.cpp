/*
 * Builds pixel-format records by value from constants and keeps no state. Colour, alpha-only and
 * bump formats go through one helper that zeroes the depth fields, while depth formats are
 * computed from the requested bit counts and have zero masks.
 */
#include "platform/sw/SwTypes.h"

namespace bh::sw {

namespace {

SwPixelFormat Colour(uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return SwPixelFormat{flags, bits, {r, g, b, a}, 0, 0};
}

}  // namespace

SwPixelFormat SwFormatX8R8G8B8()
{
    // The masks cover 24 of the 32 bits; the top byte belongs to no channel.
    return Colour(SW_PF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0);
}
SwPixelFormat SwFormatA8R8G8B8()
{
    return Colour(SW_PF_RGB | SW_PF_ALPHAPIXELS, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
}
SwPixelFormat SwFormatR8G8B8()
{
    return Colour(SW_PF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0);
}
SwPixelFormat SwFormatR5G6B5()
{
    return Colour(SW_PF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0);
}
SwPixelFormat SwFormatX1R5G5B5()
{
    return Colour(SW_PF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0);
}
SwPixelFormat SwFormatA1R5G5B5()
{
    return Colour(SW_PF_RGB | SW_PF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000);
}
SwPixelFormat SwFormatA4R4G4B4()
{
    return Colour(SW_PF_RGB | SW_PF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000);
}
SwPixelFormat SwFormatA8()
{
    return Colour(SW_PF_ALPHAPIXELS | SW_PF_ALPHA, 8, 0, 0, 0, 0xFF);
}
SwPixelFormat SwFormatV8U8L8()
{
    return Colour(SW_PF_BUMPDUDV | SW_PF_BUMPLUMINANCE, 24, 0xFF0000, 0xFF00, 0xFF, 0);
}

SwPixelFormat SwFormatDepth(uint32_t z_bits, uint32_t stencil_bits)
{
    uint32_t flags = SW_PF_ZBUFFER | (stencil_bits ? SW_PF_STENCILBUFFER : 0);
    uint32_t total = z_bits + stencil_bits;
    // 24 + 0 becomes 32, so bit_count can exceed z_bits + stencil_bits; 16 + 0 and 24 + 8 stay as
    // they are.
    if (total > 16 && total < 32) total = 32;  // 24-bit depth is stored in 32-bit words
    return SwPixelFormat{flags, total, {0, 0, 0, 0}, z_bits, stencil_bits};
}

}  // namespace bh::sw
