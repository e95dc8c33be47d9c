#pragma once
// Texture sampling of several pixels at once (rules 11 and 12 of SwDevice.h) for the samplers the editor
// uses: 2D, bilinear at every level (MAGFILTER and MINFILTER linear), mip filter none, point or linear,
// addressing wrap (power-of-two sizes) or clamp on each axis. Lane by lane these compute exactly what
// SwSample2D computes: the same float operations in the same order, the same integer filter arithmetic.
// Internal to platform/sw.

#include "platform/sw/SwPixelPipeline.h"

#include <cstdint>

namespace bh::sw {

// Whether the wide samplers handle `s`.
bool SwWideSamplerFits(const SwSampler& s);

// Samples `count` pixels (count <= SW_SPAN) at u[t], v[t] with squared footprints rho2[t] (read only when the
// sampler uses mips) into out[t]. `s` must fit (SwWideSamplerFits).
void SwSampleWideSse2(const SwSampler& s, const float* u, const float* v, const float* rho2, uint32_t* out,
                      int32_t count);
// The same eight pixels at a time; only on processors with AVX2.
void SwSampleWideAvx2(const SwSampler& s, const float* u, const float* v, const float* rho2, uint32_t* out,
                      int32_t count);
// The same sixteen pixels at a time; only on processors with AVX-512 F and BW.
void SwSampleWideAvx512(const SwSampler& s, const float* u, const float* v, const float* rho2, uint32_t* out,
                        int32_t count);

}  // namespace bh::sw
