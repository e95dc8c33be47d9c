#pragma once
// Byte layout of one vertex of a layout code (SW_FVF_* bits), in the field order of SwTypes.h.

#include "platform/sw/SwTypes.h"

#include <cstdint>

namespace bh::sw {

struct SwVertexLayout {
    bool is_valid;        // false: no position, or bits the device does not know
    bool is_transformed;  // XYZRHW
    uint32_t size;        // bytes per vertex
    uint32_t position;    // offset of x, y, z (and rhw at +12 when transformed)
    int32_t normal;       // offsets, -1 when absent
    int32_t diffuse;
    int32_t specular;
    uint32_t texcoord_count;
    int32_t texcoord[SW_MAX_TEXCOORD_SETS];
    uint32_t texcoord_floats[SW_MAX_TEXCOORD_SETS];  // 1..4
};

SwVertexLayout SwMakeVertexLayout(uint32_t fvf);

}  // namespace bh::sw
