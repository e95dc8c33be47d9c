#include "foundation/NewRand.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// Back to the state of a fresh run: never seeded.
void FreshRun()
{
    NewRand::left = -1;
}

// The 1998 seeding, written out plainly: x = 4357 | 1, then x *= 69069 per word.
std::mt19937 ReferenceSeededLikeTheEditor()
{
    std::ostringstream words;
    uint32_t x = 4357u | 1u;
    for (int i = 0; i < 624; ++i) {
        words << x << ' ';
        x *= 69069u;
    }
    // The stream form of an engine is its 624 state words and then the position, 624 meaning "refill
    // next".
    words << 624;
    std::mt19937 reference;
    std::istringstream in(words.str());
    in >> reference;
    return reference;
}

TEST(NewRandTest, FirstDrawsOfARunAreFixed)
{
    FreshRun();
    const uint32_t want[] = {3510405877u, 4290933890u, 2191955339u, 564929546u, 152112058u};
    for (uint32_t w : want) EXPECT_EQ(drawMT(), w);
}

TEST(NewRandTest, TenThousandDrawsAgreeWithTheStandardTwister)
{
    FreshRun();
    std::mt19937 reference = ReferenceSeededLikeTheEditor();
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(drawMT(), reference()) << "draw " << i + 1;
}

TEST(NewRandTest, SeedsOnlyOnTheFirstDrawAndRefillsEvery624)
{
    FreshRun();
    drawMT();
    EXPECT_EQ(NewRand::left, 623);
    for (int i = 2; i <= 624; ++i) drawMT();
    EXPECT_EQ(NewRand::left, 0);  // the 624th draw refilled nothing
    drawMT();
    EXPECT_EQ(NewRand::left, 623);  // the 625th did, without seeding again
}

TEST(NewRandTest, SeedMTRestartsTheSequence)
{
    FreshRun();
    const uint32_t first = drawMT();
    drawMT();
    seedMT(4357);
    EXPECT_EQ(drawMT(), first);
    seedMT(4356);  // the seed is made odd: 4356 | 1 = 4357
    EXPECT_EQ(drawMT(), first);

    // The standard constructor's seeding is a different routine: its first draw is not the editor's.
    EXPECT_NE(std::mt19937(4357)(), first);
}

}  // namespace
