#pragma once
// Which instruction set the device's pixel loops use. Every path gives the same bytes (the wide paths compute
// the rules of SwDevice.h lane by lane with the same IEEE and integer operations); only the speed differs.
// Internal to platform/sw.

#include <cstdint>

namespace bh::sw {

enum class SwCodePath : uint32_t {
    PLAIN = 0,   // one pixel at a time
    SSE2 = 1,    // four pixels at a time (every x86-64 processor)
    AVX2 = 2,    // eight pixels at a time, when the processor has AVX2
    AVX512 = 3,  // the samplers sixteen pixels at a time (the rest as AVX2), with AVX-512 F and BW
};

// The widest path this processor runs.
SwCodePath SwBestCodePath();
// The path draws use: BH_SW_CODE_PATH in the environment ("plain", "sse2", "avx2" or "avx512") when the processor runs
// it, otherwise the best one; SwSetCodePath overrides both.
SwCodePath SwCodePathInUse();
// Asks for `path` (cut to the best the processor runs) for draws set up from now on and returns the path in
// use. Queued draws keep the path they were set up with, which changes no byte.
SwCodePath SwSetCodePath(SwCodePath path);
// Back to the environment's or the best path.
void SwResetCodePath();

}  // namespace bh::sw
