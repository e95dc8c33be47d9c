// Coverage of triangles and lines against plain geometry written in the test.
#include "platform/sw/SwDevice.h"

#include "SwTestSetup.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace bh::sw {
namespace {

using test::ScreenVertex;
using test::SwTestDevice;

// Twice the signed area of (a, b, p) in doubles: > 0 when p lies right of a->b on a y-down screen.
double Side(double ax, double ay, double bx, double by, double px, double py)
{
    // For a = (0, 0), b = (4, 0) and p = (0, 2) this is 4 * 2 - 0 = 8, so p below a rightward edge
    // counts as right. The coordinates used here are small multiples of 1/16, so the result is
    // exact and 0 means precisely on the line.
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Blending ONE/ONE with a colour of 1 per channel turns the target into a counter: a gap along the
// shared diagonal reads 0 and a pixel drawn by both triangles reads 2.
TEST(SwRasterizerTest, AdditiveQuadCoversEveryInnerPixelOnceAndNothingOutside)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(64, 64));
    t.FlatColourState();
    t.device->SetRenderState(SW_RS_ALPHABLENDENABLE, 1);
    t.device->SetRenderState(SW_RS_SRCBLEND, SW_BLEND_ONE);
    t.device->SetRenderState(SW_RS_DESTBLEND, SW_BLEND_ONE);
    t.device->SetRenderState(SW_RS_ZENABLE, 0);
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    // The fixed seed repeats the same quads on every run, although another standard library may
    // map the numbers to different offsets.
    std::mt19937 random(12345);
    // Corners on a 1/16 grid, often exactly on pixel centres and edges, around a centre point so the quad
    // is convex; both diagonals are tried.
    std::uniform_int_distribution<int> offset(-24 * 16, 24 * 16);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(t.device->Clear(0, nullptr, SW_CLEAR_TARGET, 0, 1.0f, 0), SW_OK);
        double cx = 32, cy = 32;
        double xs[4], ys[4];
        // Corners in clockwise order on screen: one per quadrant.
        const int sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
            // Offsets reach at most 24 pixels from the centre at 32, so corners stay within 8 to
            // 56 and the target's border never cuts the quad.
            xs[k] = cx + sx[k] * std::abs(offset(random)) / 16.0;
            ys[k] = cy + sy[k] * std::abs(offset(random)) / 16.0;
        }
        bool convex = true;
        // Each turn must be strictly clockwise. A result of 0, from coinciding or collinear
        // corners, also rejects the quad, since the inside test below needs a real convex shape.
        for (int k = 0; k < 4; ++k)
            convex =
                convex && Side(xs[k], ys[k], xs[(k + 1) % 4], ys[(k + 1) % 4], xs[(k + 2) % 4], ys[(k + 2) % 4]) > 0;
        if (!convex) continue;
        ScreenVertex q[4];
        for (int k = 0; k < 4; ++k) q[k] = ScreenVertex{float(xs[k]), float(ys[k]), 0.5f, 1.0f, 0xFF010101};
        ScreenVertex tris[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
        // Odd rounds split the quad from corner 1 to corner 3, even rounds from corner 0 to corner
        // 2.
        if (round % 2) {
            const ScreenVertex other[6] = {q[1], q[2], q[3], q[1], q[3], q[0]};
            std::copy(other, other + 6, tris);
        }
        ASSERT_EQ(t.device->BeginScene(), SW_OK);
        ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLELIST, test::FVF_SCREEN, tris, 6, 0), SW_OK);
        ASSERT_EQ(t.device->EndScene(), SW_OK);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                uint32_t count = t.Pixel(x, y) & 0xFF;
                ASSERT_LE(count, 1u) << "pixel " << x << "," << y << " drawn twice";
                double inside = 1e9;
                // The smallest of the four values decides: positive is strictly inside, negative
                // is outside. At 0 the centre lies on the outline, where the fill rule may go
                // either way, so only the limit of one draw applies.
                for (int k = 0; k < 4; ++k)
                    inside = std::min(inside, Side(xs[k], ys[k], xs[(k + 1) % 4], ys[(k + 1) % 4], x, y));
                if (inside > 0) {
                    EXPECT_EQ(count, 1u) << "gap at " << x << "," << y;
                } else if (inside < 0) {
                    EXPECT_EQ(count, 0u) << "outside pixel " << x << "," << y << " drawn";
                }
            }
        }
    }
}

// The fan's diagonal also runs through the centres (2, 2) to (5, 5), so these must be filled
// although they lie on an edge of both triangles. Centres on column 6 or row 6 lie on right or
// bottom edges and stay empty.
TEST(SwRasterizerTest, TopLeftRuleTakesTopAndLeftEdgesOnly)
{
    SwTestDevice t;
    ASSERT_TRUE(t.Create(16, 16));
    t.FlatColourState();
    t.device->SetRenderState(SW_RS_CULLMODE, SW_CULL_NONE);
    // A square with corners on pixel centres: (2,2)-(6,6) covers columns and rows 2..5.
    ScreenVertex quad[4] = {
        {2, 2, 0, 1, 0xFFFFFFFF}, {6, 2, 0, 1, 0xFFFFFFFF}, {6, 6, 0, 1, 0xFFFFFFFF}, {2, 6, 0, 1, 0xFFFFFFFF}};
    ASSERT_EQ(t.device->BeginScene(), SW_OK);
    ASSERT_EQ(t.device->DrawPrimitive(SW_PT_TRIANGLEFAN, test::FVF_SCREEN, quad, 4, 0), SW_OK);
    ASSERT_EQ(t.device->EndScene(), SW_OK);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(t.Pixel(x, y) != 0, x >= 2 && x < 6 && y >= 2 && y < 6) << x << "," << y;
}

// The pixels may be listed in any order, because they are sorted before the comparison.
struct LineCase {
    const char* name;
    float x0, y0, x1, y1;
    uint32_t last_pixel;
    std::vector<std::pair<int, int>> pixels;
};

TEST(SwRasterizerTest, LinesIncludeTheirLastPixelAndCoverTheSamePixelsReversed)
{
    // clang-format off
    const LineCase cases[] = {
        {"horizontal", 2, 3, 7, 3, 1, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}},
        {"horizontal without last pixel", 2, 3, 7, 3, 0, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        {"vertical", 4, 1, 4, 4, 1, {{4, 1}, {4, 2}, {4, 3}, {4, 4}}},
        {"diagonal", 1, 1, 4, 4, 1, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        // y = 1 + x / 4 rounds half up: 1, 1.25, 1.5 -> 2, 1.75 -> 2, 2.
        {"shallow", 0, 1, 4, 2, 1, {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}}},
        {"single point", 5, 5, 5, 5, 1, {{5, 5}}},
        {"sub-pixel ends", 1.4f, 2.2f, 3.6f, 2.2f, 1, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
    };
    // clang-format on
    for (const LineCase& c : cases) {
        for (int reverse = 0; reverse < 2; ++reverse) {
            // Without the last pixel the direction matters: drawn from 7 to 2, the horizontal line
            // would lose pixel 2 instead of 7, so the same list could not hold.
            if (reverse && c.last_pixel == 0) continue;
            SCOPED_TRACE(testing::Message() << c.name << (reverse ? " reversed" : ""));
            // A new device for each run keeps pixels of an earlier line out of the result.
            SwTestDevice t;
            ASSERT_TRUE(t.Create(10, 10));
            t.FlatColourState();
            t.device->SetRenderState(SW_RS_LASTPIXEL, c.last_pixel);
            ScreenVertex line[2] = {{c.x0, c.y0, 0, 1, 0xFFFFFFFF}, {c.x1, c.y1, 0, 1, 0xFFFFFFFF}};
            if (reverse) std::swap(line[0], line[1]);
            ASSERT_EQ(t.device->BeginScene(), SW_OK);
            ASSERT_EQ(t.device->DrawPrimitive(SW_PT_LINELIST, test::FVF_SCREEN, line, 2, 0), SW_OK);
            ASSERT_EQ(t.device->EndScene(), SW_OK);
            std::vector<std::pair<int, int>> lit;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    if (t.Pixel(x, y) != 0) lit.push_back({x, y});
            std::vector<std::pair<int, int>> want = c.pixels;
            // Sorts by row and then by column, the order in which the scan above collects lit
            // pixels, so comparing the lists reports missing and surplus pixels alike.
            std::sort(want.begin(), want.end(),
                      [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
            EXPECT_EQ(lit, want);
        }
    }
}

}  // namespace
}  // namespace bh::sw
