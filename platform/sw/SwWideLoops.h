#pragma once
// The interpolation loops of a triangle's batch (colours, 1 / q, coordinates, footprints; rules 6 and 12 of
// SwDevice.h) eight pixels at a time in AVX2, only on processors with it. Each computes for pixels
// 0 .. m - 1 what the one-pixel loops of SwRasterizer_Span.cpp compute, with the same operations in the same
// order, and returns how many pixels it did (a multiple of eight); the caller finishes the rest.
// Internal to platform/sw.

#include "platform/sw/SwRasterizerImpl.h"

#include <cstdint>

namespace bh::sw {

// `colour` holds 4 planes (r, g, b, a), or 8 with the specular ones; without them specular[t] is 0.
int32_t SwColoursAvx2(const SwPlane* colour, bool with_specular, const float* fx, const float* fy, int32_t m,
                      uint32_t* diffuse, uint32_t* specular);
int32_t SwReciprocalsAvx2(const SwPlane& q, const float* fx, const float* fy, int32_t m, float* inv_q);
int32_t SwCoordinatesAvx2(const SwPlane& plane, const float* fx, const float* fy, const float* inv_q, int32_t m,
                          float* out);
int32_t SwFootprintsAvx2(float width0, float height0, const SwPlane& pu, const SwPlane& pv, const SwPlane& q,
                         const float* us, const float* vs, const float* inv_q, int32_t m, float* rho2);

}  // namespace bh::sw
