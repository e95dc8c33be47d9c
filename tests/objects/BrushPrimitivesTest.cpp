/*
 * Curved primitives are built by MakeBrush inside one common box, and their control points are
 * compared with coordinates worked out by hand. The earlier tests read curved_surface_cp directly,
 * where both the order of the surfaces and the order of the points within each one matter. Later
 * tests look at what the tessellation makes of those points: vertex and triangle counts, and the
 * side each triangle faces. The last one feeds in huge segment counts and checks that the builders
 * limit them and still reach the end of the box.
 */
#include "objects/Brush.h"

#include <gtest/gtest.h>

#include "objects/BrushTestSetup.h"

using namespace brush_test;

namespace {

// The box measures 100, 60 and 200 along x, y and z. With three different sizes, a builder that
// mixes up two axes cannot pass by chance.
const _D3DVECTOR LO(0, 0, 0);
const _D3DVECTOR HI(100, 60, 200);
const _D3DVECTOR MID(50, 30, 100);

// Points are compared one by one in order, so the same set in another order fails. A wrong size
// ends only this helper, not the test that called it.
void ExpectPoints(const std::vector<_D3DVECTOR>& got, const std::vector<_D3DVECTOR>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); k++) {
        SCOPED_TRACE(k);
        ExpectNear(got[k], want[k], 1e-4f);
    }
}

}  // namespace

TEST_F(BrushTest, ConeWithoutSegmentsHasFourBaseFansAndFourStripsToTheApex)
{
    // With no segments, surfaces 0 to 3 are the quarters of the base and 4 to 7 the sides above
    // them.
    auto b = MakeBrush(BRUSH_CONE, LO, HI, MID, 0);
    ASSERT_EQ(b->curved_surface_count, 8);
    EXPECT_EQ(b->surface_count, 0);
    // A fan lists its arc first, from the middle of one box edge over the corner to the middle of
    // the next, and the centre of the base last.
    ExpectPoints(b->curved_surface_cp[0], {{50, 0, 200}, {0, 0, 200}, {0, 0, 100}, {50, 0, 100}});
    const std::vector<_D3DVECTOR>& strip = b->curved_surface_cp[4];
    ASSERT_EQ(strip.size(), 6u);
    ExpectPoints({strip.begin(), strip.begin() + 3}, {{50, 0, 200}, {0, 0, 200}, {0, 0, 100}});
    // The second row of the strip is the apex three times over, which keeps the layout of two rows
    // of three points.
    for (int k = 3; k < 6; k++) EXPECT_EQ(strip[k], _D3DVECTOR(50, 60, 100));
}

TEST_F(BrushTest, SegmentedConeShrinksEachRingTowardsTheApex)
{
    auto b = MakeBrush(BRUSH_CONE, LO, HI, MID, 1);
    ASSERT_EQ(b->curved_surface_count, 8);
    // A ring is three rows of three points, starting at the apex. The middle row lies halfway: (0,
    // 0, 100) and the apex (50, 60, 100) give (25, 30, 100). The arc runs the opposite way to that
    // of the base fan.
    ExpectPoints(b->curved_surface_cp[4], {{50, 60, 100},
                                           {50, 60, 100},
                                           {50, 60, 100},
                                           {25, 30, 100},
                                           {25, 30, 150},
                                           {50, 30, 150},
                                           {0, 0, 100},
                                           {0, 0, 200},
                                           {50, 0, 200}});
    // Four base fans and four surfaces a ring: 4 + 4 * 3 = 16.
    EXPECT_EQ(MakeBrush(BRUSH_CONE, LO, HI, MID, 3)->curved_surface_count, 16);
}

TEST_F(BrushTest, OffCentreConeCentresItsRingsOnThePivotButKeepsTheBoxCornersForItsBase)
{
    // Pivot at (20, 30, 50): radii 20 on x and 150 on z, measured from the (x min, z max) corner.
    auto b = MakeBrush(BRUSH_CONE, LO, HI, {20, 30, 50}, 1);
    ExpectPoints(b->curved_surface_cp[0], {{20, 0, 200}, {0, 0, 200}, {0, 0, 50}, {20, 0, 50}});
    // Halfway up, the offsets from the pivot are halved: x is 20 - 20/2 = 10 and z is 50 + 150/2 =
    // 125, at height 30.
    const std::vector<_D3DVECTOR>& ring = b->curved_surface_cp[4];
    ExpectNear(ring[3], {10, 30, 50});   // B of quarter 0 shrunk by 1/2
    ExpectNear(ring[4], {10, 30, 125});  // K
    ExpectNear(ring[7], {0, 0, 200});    // the lowest row: the box corner itself
}

TEST_F(BrushTest, CylinderRingsAreStackedFromTheBase)
{
    auto b = MakeBrush(BRUSH_CYLINDER, LO, HI, MID, 2);
    ASSERT_EQ(b->curved_surface_count, 16);
    // Heights of the three rows of each ring, upper row first. The lowest row of ring 1 and the
    // top row of ring 0 are both at 30, so the rings meet without a gap.
    const float heights[2][3] = {{30, 15, 0}, {60, 45, 30}};
    for (int k = 0; k < 2; k++)
        for (int q = 0; q < 4; q++) {
            // Eight cap fans come first, then four quarters a ring; ring 1, quarter 3 is surface
            // 15, the last of the 16.
            const int s = 8 + 4 * k + q;
            SCOPED_TRACE(s);
            ASSERT_EQ(b->curved_surface_cp_count[s], 9);
            for (int r = 0; r < 3; r++)
                for (int j = 0; j < 3; j++) EXPECT_EQ(b->curved_surface_cp[s][3 * r + j].y, heights[k][r]);
        }
    // Quarter 0 of the top cap runs B, K, A; of the base cap A, K, B.
    ExpectPoints(b->curved_surface_cp[0], {{0, 60, 100}, {0, 60, 200}, {50, 60, 200}, {50, 60, 100}});
    ExpectPoints(b->curved_surface_cp[4], {{50, 0, 200}, {0, 0, 200}, {0, 0, 100}, {50, 0, 100}});
    EXPECT_EQ(MakeBrush(BRUSH_CYLINDER, LO, HI, MID, 0)->curved_surface_count, 12);
}

TEST_F(BrushTest, ConesAndCylindersLieAlongTheAxisOfTheirView)
{
    struct Case {
        const char* name;
        uint32_t view;
        int axis;
        float base, far_end;
    };
    // The front view runs from z 200 down to 0, while the other two run from the low side of the
    // box to the high side.
    const Case cases[] = {
        {"top", VIEW_TOP, 1, 0, 60},
        {"front", VIEW_FRONT, 2, 200, 0},
        {"left", VIEW_LEFT, 0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cone = MakeBrush(BRUSH_CONE, LO, HI, MID, 0, c.view);
        for (int q = 0; q < 4; q++)
            for (const _D3DVECTOR& p : cone->curved_surface_cp[q]) EXPECT_EQ(p[c.axis], c.base);
        // The last point of the first side strip is the apex.
        EXPECT_EQ(cone->curved_surface_cp[4][5][c.axis], c.far_end);
        auto cylinder = MakeBrush(BRUSH_CYLINDER, LO, HI, MID, 0, c.view);
        // A cylinder lists its far cap first and its base cap from surface 4 on, whereas a cone
        // starts with its base.
        for (const _D3DVECTOR& p : cylinder->curved_surface_cp[0]) EXPECT_EQ(p[c.axis], c.far_end);
        for (const _D3DVECTOR& p : cylinder->curved_surface_cp[4]) EXPECT_EQ(p[c.axis], c.base);
    }
}

TEST_F(BrushTest, SegmentedElasticBoxIsTheSameSixPatchesInEveryView)
{
    auto top = MakeBrush(BRUSH_ELASTIC_BOX, LO, HI, MID, 2, VIEW_TOP);
    ASSERT_EQ(top->curved_surface_count, 6);
    EXPECT_EQ(top->surface_count, 0);
    // Each patch is a 3 by 3 grid of the corners, edge middles and centre of one box side. On the
    // top one, x falls along a row and z falls from row to row.
    ExpectPoints(top->curved_surface_cp[0], {{100, 60, 200},
                                             {50, 60, 200},
                                             {0, 60, 200},
                                             {100, 60, 100},
                                             {50, 60, 100},
                                             {0, 60, 100},
                                             {100, 60, 0},
                                             {50, 60, 0},
                                             {0, 60, 0}});
    ExpectPoints(top->curved_surface_cp[5], {{0, 60, 0},
                                             {0, 60, 100},
                                             {0, 60, 200},
                                             {0, 30, 0},
                                             {0, 30, 100},
                                             {0, 30, 200},
                                             {0, 0, 0},
                                             {0, 0, 100},
                                             {0, 0, 200}});
    for (uint32_t view : {VIEW_FRONT, VIEW_LEFT}) {
        SCOPED_TRACE(view);
        auto other = MakeBrush(BRUSH_ELASTIC_BOX, LO, HI, MID, 2, view);
        // The points are compared exactly, since the view must not alter them at all.
        for (int s = 0; s < 6; s++) EXPECT_EQ(other->curved_surface_cp[s], top->curved_surface_cp[s]);
    }
    // Without segments two sides become flat surfaces and the other four become strips of six
    // points.
    auto strips = MakeBrush(BRUSH_ELASTIC_BOX, LO, HI, MID, 0);
    EXPECT_EQ(strips->surface_count, 2);
    EXPECT_EQ(strips->curved_surface_count, 4);
    ExpectPoints(strips->curved_surface_cp[0],
                 {{0, 60, 0}, {0, 30, 0}, {0, 0, 0}, {100, 60, 0}, {100, 30, 0}, {100, 0, 0}});
}

TEST_F(BrushTest, QuarterBlocksShareTheirWallsAndDifferInTheArcsMiddlePoint)
{
    auto q = MakeBrush(BRUSH_Q_BLOCK, LO, HI, MID);
    ASSERT_EQ(q->surface_count, 2);
    ASSERT_EQ(q->curved_surface_count, 3);
    EXPECT_EQ(q->surface_vertices[0], (std::vector<_D3DVECTOR>{{0, 0, 0}, {0, 0, 200}, {0, 60, 200}, {0, 60, 0}}));
    ExpectPoints(q->curved_surface_cp[0], {{100, 60, 200}, {100, 60, 0}, {0, 60, 0}, {0, 60, 200}});
    auto sft = MakeBrush(BRUSH_SFT_BLOCK, LO, HI, MID);
    EXPECT_EQ(sft->surface_vertices[1], q->surface_vertices[1]);
    // The arc's middle point moves from the corner (100, 60, 0) to (0, 60, 200), where the two
    // walls meet. The arc therefore bends in towards the walls instead of bulging away from them.
    ExpectPoints(sft->curved_surface_cp[0], {{100, 60, 200}, {0, 60, 200}, {0, 60, 0}, {0, 60, 200}});
    ExpectPoints(sft->curved_surface_cp[2],
                 {{100, 60, 200}, {0, 60, 200}, {0, 60, 0}, {100, 0, 200}, {0, 0, 200}, {0, 0, 0}});
}

TEST_F(BrushTest, QuarterBlockWallsAndFansFollowTheView)
{
    // The fans close the block at both ends of the view's axis: fan 1 at the end where a cone has
    // its base, fan 0 at the far end. In the front view these are z 200 and z 0.
    auto front = MakeBrush(BRUSH_Q_BLOCK, LO, HI, MID, 0, VIEW_FRONT);
    for (const _D3DVECTOR& p : front->surface_vertices[0]) EXPECT_EQ(p.x, 0.0f);
    for (const _D3DVECTOR& p : front->surface_vertices[1]) EXPECT_EQ(p.y, 60.0f);
    for (const _D3DVECTOR& p : front->curved_surface_cp[1]) EXPECT_EQ(p.z, 200.0f);
    for (const _D3DVECTOR& p : front->curved_surface_cp[0]) EXPECT_EQ(p.z, 0.0f);
    auto left = MakeBrush(BRUSH_Q_BLOCK, LO, HI, MID, 0, VIEW_LEFT);
    for (const _D3DVECTOR& p : left->surface_vertices[0]) EXPECT_EQ(p.z, 0.0f);
    for (const _D3DVECTOR& p : left->surface_vertices[1]) EXPECT_EQ(p.y, 60.0f);
    for (const _D3DVECTOR& p : left->curved_surface_cp[1]) EXPECT_EQ(p.x, 0.0f);
    for (const _D3DVECTOR& p : left->curved_surface_cp[0]) EXPECT_EQ(p.x, 100.0f);
}

TEST_F(BrushTest, QuarterBlockTessellatesIntoTwoFansAndAStrip)
{
    // The detail has to be set before MakeBrush, which tessellates with it. An arc then has three
    // points: a fan adds its corner for 4 vertices and 2 triangles, and a strip has two rows of
    // three, so 6 vertices and 4 triangles.
    scene.curve_detail = 3;
    for (uint32_t type : {uint32_t(BRUSH_Q_BLOCK), uint32_t(BRUSH_SFT_BLOCK)}) {
        SCOPED_TRACE(type);
        auto b = MakeBrush(type, LO, HI, MID);
        for (int s = 0; s < 2; s++) {
            EXPECT_EQ(b->curved_surface_vertex_count[s], 4);
            EXPECT_EQ(b->curved_surface_tri_count[s], 2);
        }
        EXPECT_EQ(b->curved_surface_vertex_count[2], 6);
        EXPECT_EQ(b->curved_surface_tri_count[2], 4);
    }
}

TEST_F(BrushTest, ConvexCurvedPrimitivesWindEveryTriangleOutward)
{
    struct Case {
        const char* name;
        uint32_t type, segments;
    };
    // Outward is judged from the middle of the box, which works only for convex shapes with that
    // point inside. BRUSH_SFT_BLOCK is absent because its side curves inward.
    const Case cases[] = {
        {"cone", BRUSH_CONE, 0},
        {"cone 1", BRUSH_CONE, 1},
        {"cone 3", BRUSH_CONE, 3},
        {"cylinder", BRUSH_CYLINDER, 0},
        {"cylinder 2", BRUSH_CYLINDER, 2},
        {"elastic", BRUSH_ELASTIC_BOX, 0},
        {"elastic 1", BRUSH_ELASTIC_BOX, 1},
        {"q-block", BRUSH_Q_BLOCK, 0},
    };
    for (const Case& c : cases) {
        for (uint32_t view : {VIEW_TOP, VIEW_FRONT, VIEW_LEFT}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(view);
            auto b = MakeBrush(c.type, LO, HI, MID, c.segments, view);
            // Without this a brush with no triangles at all would pass the next check.
            EXPECT_GT(TotalTriangles(*b), 0);
            EXPECT_EQ(CountInwardTriangles(*b, MID), 0);
        }
    }
}

TEST_F(BrushTest, CurvedBuildersBringHugeSegmentCountsDownBeforeCountingSurfaces)
{
    // From 2^29 rings a 32-bit surface count wraps (4 + 4 * 2^30 is 4) and from 2^31 a patch count goes
    // negative; either way the builder wrote past its arrays. Counts stop at 1,024: the last ring or strip
    // must still end where the box ends.
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t segments;
        int surfaces;
        int last;  // the surface of the last ring's last quarter, or the patch's last strip
        int row;   // the row (three points) of it that lies at the box's end
        int axis;  // and the axis and value of that end
        float value;
    };
    // For the cone, 4 + 4 * 1024 gives 4100 surfaces, and the last quarter of the last ring is
    // surface 4099. Cone and cylinder rings start with their upper row, so row 0 is at y 60, while
    // the patch ends with row 2 at z 0.
    const Case CASES[] = {
        {"cone", BRUSH_CONE, 1u << 30, 4 + 4 * 1024, 4 + 4 * 1023 + 3, 0, 1, 60.0f},
        {"cylinder", BRUSH_CYLINDER, 0xFFFFFFFF, 8 + 4 * 1024, 8 + 4 * 1023 + 3, 0, 1, 60.0f},
        {"patch", BRUSH_PATCH, 1u << 31, 1024, 1023, 2, 2, 0.0f},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        auto b = MakeBrush(c.type, LO, HI, MID, c.segments);
        ASSERT_EQ(b->curved_surface_count, c.surfaces);
        ASSERT_EQ(b->curved_surface_cp.size(), size_t(c.surfaces));
        // The sizes are asserted so that the indexing below stays inside the arrays.
        for (int s = c.surfaces - 4; s < c.surfaces; s++) ASSERT_EQ(b->curved_surface_cp[size_t(s)].size(), 9u);
        // The tolerance is well below the height of one ring, 60 / 1024 or about 0.059, so a shape
        // that ended one ring short would still fail.
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(b->curved_surface_cp[size_t(c.last)][size_t(3 * c.row + k)][c.axis], c.value, 1e-2f);
    }
    // The limit itself is allowed and is not reduced.
    EXPECT_EQ(MakeBrush(BRUSH_PATCH, LO, HI, MID, 1024)->curved_surface_count, 1024);
}
