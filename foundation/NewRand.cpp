/*
 * Produces random words in batches of 624: drawMT hands out tempered words until left runs out,
 * then reloadMT twists the whole shared state in place and returns its first word.
 */
#include "foundation/NewRand.h"

namespace NewRand {

uint32_t state[MT_N + 1];
int left = -1;
uint32_t* next = nullptr;

}  // namespace NewRand

namespace {

constexpr int MT_M = 397;
constexpr uint32_t MATRIX_A = 0x9908B0DFu;
constexpr uint32_t SEED_ON_FIRST_USE = 4357u;

constexpr uint32_t Twist(uint32_t upper_from, uint32_t lower_from, uint32_t far)
{
    const uint32_t y = (upper_from & 0x80000000u) | (lower_from & 0x7FFFFFFFu);
    return far ^ (y >> 1) ^ ((lower_from & 1u) ? MATRIX_A : 0u);
}

}  // namespace

void seedMT(uint32_t seed)
{
    uint32_t x = seed | 1u;
    NewRand::state[0] = x;
    for (int i = 1; i < NewRand::MT_N; ++i) {
        x *= 69069u;  // unsigned: wraps modulo 2^32 as the recurrence wants
        NewRand::state[i] = x;
    }
    NewRand::left = 0;
}

uint32_t reloadMT()
{
    using NewRand::MT_N;
    uint32_t* s = NewRand::state;
    // drawMT has already decremented left, so a never-seeded state arrives here as -2 and a
    // freshly seeded one as -1.
    if (NewRand::left < -1) seedMT(SEED_ON_FIRST_USE);
    NewRand::left = MT_N - 1;
    NewRand::next = s + 1;
    int k = 0;
    for (; k < MT_N - MT_M; ++k) s[k] = Twist(s[k], s[k + 1], s[k + MT_M]);
    // From k = 227 the far index wraps round to s[0], a word this pass has already refreshed.
    for (; k < MT_N - 1; ++k) s[k] = Twist(s[k], s[k + 1], s[k + MT_M - MT_N]);
    // The last word pairs with the new first word.
    s[MT_N - 1] = Twist(s[MT_N - 1], s[0], s[MT_M - 1]);
    return NewRand::Temper(s[0]);
}
