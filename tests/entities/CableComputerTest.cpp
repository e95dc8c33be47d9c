/*
 * Exercises a simulated cable, a row of points joined by springs between two ends. The constructor
 * turns a CableProperties into a point count, bounded detail levels and a settled shape.
 * ComputeMovement advances speeds and positions by one step, Compute cuts a time span into such
 * steps and then refreshes the box, and Render draws the points as a line. The tests build their
 * properties with Props; those about forces overwrite the points with Place before a single step,
 * so that their numbers do not depend on the settled shape.
 */
#include "entities/CableComputer.h"

#include <gtest/gtest.h>

#include "objects/BrushRenderSetup.h"

#include <cmath>
#include <memory>

namespace {

CableProperties Props(_D3DVECTOR begin, _D3DVECTOR end, int bits = 5, float lenght = -10.0f)
{
    CableProperties p = {};
    p.rigidity = 1.0f;
    p.elasticity = 1.0f;
    p.dampening = 0.5f;
    p.gravity = 10.0f;
    p.lenght = lenght;
    p.size = 1.5f;
    p.begin = begin;
    p.end = end;
    p.min_lod = 4;
    p.max_lod = 8;
    p.bits = bits;
    p.precision = 3;
    p.texture_repeat_count = 2;
    return p;
}

bool Finite(const _D3DVECTOR& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Puts the points where the test wants them and stops every one of them.
void Place(CCableComputer& c, std::initializer_list<_D3DVECTOR> points)
{
    // Points go to the indices from 0 upwards, and later points of the cable would keep their
    // place and speed. The lists of three used here suit cables made with bits 0, which have three
    // points.
    int i = 0;
    for (const _D3DVECTOR& p : points) c.positions[i] = p, c.speeds[i] = _D3DVECTOR(0.0f), i++;
}

}  // namespace

// The count is 2^bits + 2 with bits held to 0..10: 5 gives 32 + 2 = 34, while 10, 11 and 40 all
// give 1026. Negative values count as 0 and give 3 points, the two ends and one between.
TEST(CCableComputerTest, TheGranularityGivesThePointCountHeldToItsRange)
{
    struct Case {
        int bits, points;
    };
    // The smallest int is written as a difference because 2147483648, without its sign, does not
    // fit an int.
    const Case cases[] = {{5, 34}, {0, 3}, {1, 4}, {10, 1026}, {11, 1026}, {40, 1026}, {-1, 3}, {-2147483647 - 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        CableProperties p = Props({0, 0, 0}, {100, 0, 0}, c.bits);
        CCableComputer cable(p);
        EXPECT_EQ(cable.len, c.points);
        for (int i = 0; i < cable.len; i++) ASSERT_TRUE(Finite(cable.positions[i]));
    }
}

TEST(CCableComputerTest, LevelsOfDetailAndPrecisionAreBounded)
{
    CableProperties p = Props({0, 0, 0}, {10, 0, 0}, 0);
    // Both levels are raised to 3, which leaves a single level, and the precision is cut to 7.
    p.min_lod = 1, p.max_lod = 2, p.precision = 9;
    CCableComputer a(p);
    EXPECT_EQ(a.min_tessel, 3);
    EXPECT_EQ(a.max_tessel, 3);
    EXPECT_EQ(a.lod_count, 1);
    EXPECT_EQ(a.tgt_precision, 7);
    p.min_lod = 4, p.max_lod = 9, p.precision = 5;
    CCableComputer b(p);
    EXPECT_EQ(b.min_tessel, 4);
    EXPECT_EQ(b.max_tessel, 9);
    // Both bounds count: 9 - 4 + 1 = 6.
    EXPECT_EQ(b.lod_count, 6);
    EXPECT_EQ(b.tgt_precision, 5);
    EXPECT_EQ(b.ID_1, 0xFFFFFFFFu);
    EXPECT_EQ(b.ID_2, 0xFFFFFFFFu);
    EXPECT_EQ(b.valid, 1);
    EXPECT_EQ(b.comp_flag, 1);
    EXPECT_EQ(b.timeout, 3.0f);
    EXPECT_EQ(b.texture_repeat_count, 2);
}

TEST(CCableComputerTest, SegmentsAtTheirRestLengthExertNoForce)
{
    // "lenght" -10 over ends 100 apart: a rope of 110, so two segments of 55 are at rest.
    CableProperties p = Props({0, 0, 0}, {100, 0, 0}, 0);
    CCableComputer c(p);
    // Gravity is removed after construction, so it still shaped the settled cable but plays no
    // part in the step below.
    c.gravity = 0.0f;
    // The last point is put at 110 and not at the cable's end, 100, so that both segments are
    // exactly 55 long.
    Place(c, {{0, 0, 0}, {55, 0, 0}, {110, 0, 0}});
    c.ComputeMovement(0.01f);
    for (int i = 0; i < 3; i++) EXPECT_EQ(c.speeds[i], _D3DVECTOR(0, 0, 0)) << i;
    // The held ends are put back exactly.
    EXPECT_EQ(c.positions[0], _D3DVECTOR(0, 0, 0));
    EXPECT_EQ(c.positions[2], _D3DVECTOR(100, 0, 0));
}

TEST(CCableComputerTest, ASegmentLongerThanTwiceItsRestLengthPullsAsOneOfTwice)
{
    CableProperties p = Props({0, 0, 0}, {100, 0, 0}, 0);
    CCableComputer c(p);
    c.gravity = 0.0f;
    // Without dampening, the speeds after one step are the spring pull alone.
    c.dampening = 0.0f;
    Place(c, {{0, 0, 0}, {200, 0, 0}, {255, 0, 0}});
    c.ComputeMovement(0.01f);
    // s = 55, L cut to 110: f = 10 (1/55 - 1/110) = 1/11, times dt and the uncut d = (200, 0, 0).
    const float pull = 0.01f * (10.0f / 110.0f) * 200.0f;
    EXPECT_NEAR(c.speeds[0].x, pull, 1e-5f);
    // The pull of about 0.18 acts on both points of the segment with opposite signs; the segment
    // from 200 to 255 is 55 long and adds nothing.
    EXPECT_NEAR(c.speeds[1].x, -pull, 1e-5f);
    EXPECT_EQ(c.speeds[2].x, 0.0f);  // its own segment is at rest
}

TEST(CCableComputerTest, CoincidentNeighboursLeaveTheFirstOnesSpeedAlone)
{
    CableProperties p = Props({0, 0, 0}, {100, 0, 0}, 0);
    CCableComputer c(p);
    // The first segment has length zero, for which the 1 / L in the pull has no value; the second
    // is at rest.
    Place(c, {{0, 0, 0}, {0, 0, 0}, {55, 0, 0}});
    c.speeds[0] = _D3DVECTOR(1, 2, 3);
    c.ComputeMovement(0.01f);
    EXPECT_EQ(c.speeds[0], _D3DVECTOR(1, 2, 3));  // not even gravity
    EXPECT_NEAR(c.speeds[1].y, -0.01f * 10.0f, 1e-6f);
}

TEST(CCableComputerTest, CoincidentOrMissingEndsGiveAStraightCable)
{
    struct Case {
        const char* name;
        _D3DVECTOR begin, end;
        float lenght;
    };
    // A coordinate of 1e11 or more in size marks an end as missing, whatever its sign or axis.
    const Case cases[] = {
        {"ends in one place", {5, 5, 5}, {5, 5, 5}, -10.0f},
        {"end missing", {3, 4, 5}, {1e11f, 0, 0}, -10.0f},
        {"begin missing", {0, -2e11f, 0}, {3, 4, 5}, -10.0f},
        {"both missing", {1e12f, 0, 0}, {0, 0, -1e11f}, -10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CableProperties p = Props(c.begin, c.end, 3, c.lenght);
        CCableComputer cable(p);
        cable.Compute(0.05f);
        // The ends are read back from the cable because a missing one has been replaced there.
        // With one end missing both are (3, 4, 5), and the expected line shrinks to a point.
        const _D3DVECTOR from = cable.begin, to = cable.end;
        for (int i = 0; i < cable.len; i++) {
            ASSERT_TRUE(Finite(cable.positions[i])) << i;
            const _D3DVECTOR want = from + (to - from) * (float(i) / float(cable.len - 1));
            EXPECT_NEAR(cable.positions[i].x, want.x, 1e-4f);
            EXPECT_NEAR(cable.positions[i].y, want.y, 1e-4f);
            EXPECT_NEAR(cable.positions[i].z, want.z, 1e-4f);
        }
        ASSERT_TRUE(Finite(cable.vmin));
        ASSERT_TRUE(Finite(cable.vmax));
    }
    // A missing end is taken at the present one and is not held.
    CableProperties p = Props({3, 4, 5}, {1e11f, 0, 0});
    CCableComputer cable(p);
    EXPECT_EQ(cable.is_begin, 1.0f);
    EXPECT_EQ(cable.is_end, 0.0f);
    EXPECT_EQ(cable.end, _D3DVECTOR(3, 4, 5));
}

TEST(CCableComputerTest, ASettledCableSagsWithSlopesGrowingAlongIt)
{
    CableProperties p = Props({0, 50, 0}, {100, 50, 0}, 4);
    CCableComputer c(p);
    const int n = c.len;
    EXPECT_EQ(c.positions[0], _D3DVECTOR(0, 50, 0));
    EXPECT_EQ(c.positions[n - 1], _D3DVECTOR(100, 50, 0));
    // Minus infinity lets the first slope pass the comparison.
    float previous = -INFINITY;
    for (int i = 0; i + 1 < n; i++) {
        const _D3DVECTOR d = c.positions[i + 1] - c.positions[i];
        // Asserted before the division, so the slope has a positive divisor.
        ASSERT_GT(d.x, 0.0f) << i;
        const float slope = d.y / d.x;
        // Slopes that rise from point to point mean a single hanging curve without waves.
        EXPECT_GT(slope, previous) << i;
        previous = slope;
        EXPECT_NEAR(c.positions[i].y, c.positions[n - 1 - i].y, 1e-2f) << i;  // symmetric
        EXPECT_NEAR(c.positions[i].z, 0.0f, 1e-6f);
        EXPECT_EQ(c.speeds[i], _D3DVECTOR(0, 0, 0));
    }
    EXPECT_LT(c.positions[n / 2].y, 50.0f - 10.0f);  // a rope 10 % longer than its span hangs well down
}

TEST(CCableComputerTest, ComputeStepsAtMostAHundredthOfASecond)
{
    CableProperties p = Props({0, 0, 0}, {100, 0, 0}, 3);
    CCableComputer a(p), b(p);
    // Both cables start from identical speeds, so equal steps must give identical positions, and
    // the comparisons need no tolerance.
    for (int i = 0; i < a.len; i++) a.speeds[i] = b.speeds[i] = _D3DVECTOR(0, 3, 0);
    a.Compute(0.0005f);
    for (int i = 0; i < a.len; i++) EXPECT_EQ(a.positions[i], b.positions[i]);
    EXPECT_EQ(a.vmin, _D3DVECTOR(0, 0, 0));  // not even the box was computed

    a.Compute(0.2f);  // cut to 0.05: five steps of 0.01
    for (int k = 0; k < 5; k++) b.ComputeMovement(0.01f);
    b.ComputeBBox();
    for (int i = 0; i < a.len; i++) EXPECT_EQ(a.positions[i], b.positions[i]) << i;
    EXPECT_EQ(a.vmin, b.vmin);
}

TEST(CCableComputerTest, TheBoxHoldsEveryPointGrownByTwiceTheSize)
{
    CableProperties p = Props({0, 0, 0}, {100, 0, 0}, 0);
    CCableComputer c(p);
    Place(c, {{-1, 2, 3}, {4, -5, 6}, {7, 8, -9}});
    c.ComputeBBox();
    // The smallest coordinates are (-1, -5, -9) and the largest (7, 8, 6); twice the size of 1.5
    // moves each outwards by 3.
    EXPECT_EQ(c.vmin, _D3DVECTOR(-4, -8, -12));
    EXPECT_EQ(c.vmax, _D3DVECTOR(10, 11, 9));
}

class CableDrawTest : public brush_render::BrushRenderTest {};

TEST_F(CableDrawTest, RenderDrawsThePolylineInWhite)
{
    CableProperties p = Props({-50, 10, 0}, {50, 10, 0}, 2, 0.0f);  // as long as its span: at rest
    p.gravity = 0.0f;
    CCableComputer c(p);
    BeginFrame(false);
    // The colour comes from the second argument, the diffuse colour of the vertices, so no texture
    // affects the pixels.
    gxColorOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
    c.Render();
    EndFrame();
    EXPECT_EQ(c.rend_flag, 1);
    // The front view puts (x, y) on pixel (128 + x, 128 - y).
    EXPECT_EQ(brush_render::ColourAt(128, 118), 0xFFFFFFu);
    EXPECT_EQ(brush_render::ColourAt(90, 118), 0xFFFFFFu);
    // The line at y = 10 covers row 118 from column 78 to 178, so row 117 and column 60 stay
    // black.
    EXPECT_EQ(brush_render::ColourAt(128, 117), 0u);
    EXPECT_EQ(brush_render::ColourAt(60, 118), 0u);
}

TEST(CCableComputerTest, TheGlobalListHoldsTheControllersCables)
{
    // The list is global and may already hold cables, so the checks are relative to its present
    // size.
    const int before = AllCables.Size();
    CableProperties p = Props({0, 0, 0}, {10, 0, 0}, 0);
    auto cable = std::make_unique<CCableComputer>(p);
    AllCables.Insert(cable.get());
    EXPECT_EQ(AllCables.Size(), before + 1);
    EXPECT_EQ(AllCables[before], cable.get());
    // The list was given a bare pointer, so it is emptied before the cable is destroyed at the end
    // of the test.
    AllCables.Clear();
}
