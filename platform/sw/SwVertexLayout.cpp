/*
 * Turns a layout code into byte offsets by walking the fields in memory order with a running size,
 * each present field taking the current size as its offset. A code that is refused returns early,
 * with is_valid false and the optional offsets at -1.
 */
#include "platform/sw/SwVertexLayout.h"

namespace bh::sw {

namespace {

constexpr uint32_t KNOWN_BITS = SW_FVF_POSITION_MASK | SW_FVF_NORMAL | SW_FVF_RESERVED1 | SW_FVF_DIFFUSE |
                                SW_FVF_SPECULAR | SW_FVF_TEXCOUNT_MASK | 0xFFFF0000u;

// Floats of coordinate set `set` from its two size bits.
uint32_t SetFloats(uint32_t fvf, uint32_t set)
{
    // Zero bits select two floats, so a code that sets no size bits gets 2D coordinates.
    static const uint32_t FLOATS[4] = {2, 3, 4, 1};
    return FLOATS[(fvf >> (set * 2 + 16)) & 3];
}

}  // namespace

SwVertexLayout SwMakeVertexLayout(uint32_t fvf)
{
    SwVertexLayout layout{};
    layout.normal = layout.diffuse = layout.specular = -1;
    for (int32_t& offset : layout.texcoord) offset = -1;
    uint32_t position = fvf & SW_FVF_POSITION_MASK;
    uint32_t texcount = (fvf & SW_FVF_TEXCOUNT_MASK) >> SW_FVF_TEXCOUNT_SHIFT;
    if (position == 0 || (fvf & ~KNOWN_BITS) != 0 || texcount > SW_MAX_TEXCOORD_SETS) return layout;
    // Example: XYZ, normal, diffuse and one two-float set give normal 12, diffuse 24, texcoord[0]
    // 28 and size 36.
    uint32_t size = 0;
    layout.position = 0;
    if (position == SW_FVF_XYZRHW) {
        layout.is_transformed = true;
        size = 16;
    } else {
        // XYZ, then 0..5 blend weights (XYZB1 = 6 .. XYZB5 = 14).
        size = 12 + (position == SW_FVF_XYZ ? 0 : ((position - SW_FVF_XYZB1) / 2 + 1) * 4);
    }
    if (fvf & SW_FVF_NORMAL) layout.normal = int32_t(size), size += 12;
    // The reserved word moves later fields by four bytes, but no offset is kept for it.
    if (fvf & SW_FVF_RESERVED1) size += 4;
    if (fvf & SW_FVF_DIFFUSE) layout.diffuse = int32_t(size), size += 4;
    if (fvf & SW_FVF_SPECULAR) layout.specular = int32_t(size), size += 4;
    layout.texcoord_count = texcount;
    for (uint32_t set = 0; set < texcount; ++set) {
        layout.texcoord[set] = int32_t(size);
        layout.texcoord_floats[set] = SetFloats(fvf, set);
        size += layout.texcoord_floats[set] * 4;
    }
    layout.size = size;
    layout.is_valid = true;
    return layout;
}

}  // namespace bh::sw
