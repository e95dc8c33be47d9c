/*
 * Picks the instruction set for the pixel loops from an override, the environment or the
 * processor, in that order. Requests from the first two are cut to what the processor runs.
 */
#include "platform/sw/SwCodePath.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace bh::sw {

namespace {

SwCodePath FromEnvironment()
{
    const char* text = std::getenv("BH_SW_CODE_PATH");
    SwCodePath best = SwBestCodePath();
    if (!text) return best;
    // An unrecognised word leaves the best path chosen.
    SwCodePath asked = best;
    if (std::strcmp(text, "plain") == 0) asked = SwCodePath::PLAIN;
    if (std::strcmp(text, "sse2") == 0) asked = SwCodePath::SSE2;
    if (std::strcmp(text, "avx2") == 0) asked = SwCodePath::AVX2;
    if (std::strcmp(text, "avx512") == 0) asked = SwCodePath::AVX512;
    // The enum rises with width, so a numeric comparison is enough: "avx512" (3) on an AVX2
    // processor (2) gives AVX2.
    return uint32_t(asked) <= uint32_t(best) ? asked : best;
}

// UINT32_MAX: not overridden.
std::atomic<uint32_t> path_override{UINT32_MAX};

}  // namespace

SwCodePath SwBestCodePath()
{
    static const SwCodePath best = (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
                                       ? SwCodePath::AVX512
                                   : __builtin_cpu_supports("avx2") ? SwCodePath::AVX2
                                                                    : SwCodePath::SSE2;
    return best;
}

SwCodePath SwCodePathInUse()
{
    // The environment is read once, at the first call; later changes to the variable have no
    // effect, even after SwResetCodePath.
    static const SwCodePath from_environment = FromEnvironment();
    uint32_t chosen = path_override.load(std::memory_order_relaxed);
    return chosen == UINT32_MAX ? from_environment : SwCodePath(chosen);
}

SwCodePath SwSetCodePath(SwCodePath path)
{
    uint32_t best = uint32_t(SwBestCodePath());
    path_override.store(uint32_t(path) <= best ? uint32_t(path) : best, std::memory_order_relaxed);
    return SwCodePathInUse();
}

void SwResetCodePath()
{
    path_override.store(UINT32_MAX, std::memory_order_relaxed);
}

}  // namespace bh::sw
