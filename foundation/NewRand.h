#pragma once
// The Mersenne-twister (MT19937) generator behind the random values of entity scripts. One state for the
// whole program; nothing seeds it, so the first draw seeds it with 4357 and every run draws the same
// sequence. The seeding is the original 1998 one (x = x * 69069 from seed | 1), not the later
// init_genrand that std::mt19937's seed constructor uses, so the sequence differs from std::mt19937(4357);
// the twist and the tempering are the standard ones.
// Script users map a draw u to [a, b) as a + (b - a) * u * 2.3283064e-10 and to [min, max] as
// min + u % (|max - min| + 1).

#include <cstdint>

namespace NewRand {

constexpr int MT_N = 624;
// The 624 state words plus the spare word the refill reads last.
extern uint32_t state[MT_N + 1];
// Draws left before the next refill; -1 until the first draw (never seeded).
extern int left;
// The next word to temper and return.
extern uint32_t* next;

constexpr uint32_t Temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    return y ^ (y >> 18);
}

}  // namespace NewRand

// Seeds the state from seed (x = seed | 1, then x *= 69069 per word) and forces a refill on the next draw.
void seedMT(uint32_t seed);
// Refills the state (seeding it with 4357 first when it was never seeded) and returns the first new draw.
uint32_t reloadMT();

// The next 32-bit draw.
inline uint32_t drawMT()
{
    if (--NewRand::left < 0) return reloadMT();
    return NewRand::Temper(*NewRand::next++);
}
