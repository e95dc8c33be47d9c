/*
 * Checks the geometry that the flat brush builders produce from a creation box, a pivot, a segment
 * count and a view. MakeBrush runs a builder, and the tests then read the surface arrays:
 * vertices, normals, triangle and edge indices. Exact index order is compared as well as shape.
 * Surfaces come in a fixed order, caps or base before the sides, and the view decides which way a
 * shape points. Box and rectangle corners are compared exactly, while most points that involve
 * sine and cosine get a tolerance.
 */
#include "objects/Brush.h"

#include <gtest/gtest.h>

#include "objects/BrushTestSetup.h"
#include "renderer/gx.h"

#include <cmath>

using namespace brush_test;

namespace {

struct Counts {
    int surfaces, vertices, triangles, edges;
};

// Sums the counts over the surfaces and, on the way, checks that the stored counts agree with the
// sizes of the arrays they describe.
Counts CountFlat(const Brush& b)
{
    Counts c = {b.surface_count, 0, 0, 0};
    for (int s = 0; s < b.surface_count; s++) {
        c.vertices += b.surface_vertex_count[s];
        c.triangles += b.surface_tri_count[s];
        c.edges += b.surface_edge_count[s];
        EXPECT_EQ(b.surface_vertices[s].size(), size_t(b.surface_vertex_count[s]));
        EXPECT_EQ(b.surface_tri_indices[s].size(), size_t(b.surface_tri_count[s]));
        EXPECT_EQ(b.surface_edge_indices[s].size(), size_t(b.surface_edge_count[s]));
    }
    return c;
}

// Compares the indices in order, so a triangle that starts at another corner fails even if it
// winds the same way.
void ExpectTriangle(const TRIANGLE& t, int a, int b, int c)
{
    EXPECT_EQ(t.i[0], a);
    EXPECT_EQ(t.i[1], b);
    EXPECT_EQ(t.i[2], c);
}

void ExpectEdge(const EDGE& e, int a, int b)
{
    EXPECT_EQ(e.i[0], a);
    EXPECT_EQ(e.i[1], b);
}

// A quad is split along the diagonal from corner 0 to corner 2. Its edges run round the outline:
// 0-1, 1-2, 2-3, 3-0.
void ExpectQuadTopology(const Brush& b, int s)
{
    ExpectTriangle(b.surface_tri_indices[s][0], 0, 1, 2);
    ExpectTriangle(b.surface_tri_indices[s][1], 0, 2, 3);
    for (int k = 0; k < 4; k++) ExpectEdge(b.surface_edge_indices[s][k], k, (k + 1) % 4);
}

const _D3DVECTOR CUBE_LO(0.0f, 0.0f, 0.0f);
const _D3DVECTOR CUBE_HI(64.0f, 64.0f, 64.0f);
// As pivot this gives a ring radius of 32 along both base axes, so the ring just touches the sides
// of the cube.
const _D3DVECTOR CUBE_MID(32.0f, 32.0f, 32.0f);

}  // namespace

TEST_F(BrushTest, TopViewRectangleIsTheTopFaceFacingUp)
{
    auto b = MakeBrush(BRUSH_RECTANGLE, {0.0f, 0.0f, 0.0f}, {64.0f, 16.0f, 32.0f}, {32.0f, 8.0f, 16.0f});
    ASSERT_EQ(b->surface_count, 1);
    // The four corners lie at the top height of 16, starting at low x and high z.
    const std::vector<_D3DVECTOR> want = {{0, 16, 32}, {64, 16, 32}, {64, 16, 0}, {0, 16, 0}};
    EXPECT_EQ(b->surface_vertices[0], want);
    for (const _D3DVECTOR& n : b->surface_normal[0]) EXPECT_EQ(n, _D3DVECTOR(0.0f, 1.0f, 0.0f));
    ExpectQuadTopology(*b, 0);
    // The rectangle keeps the creation box and pivot.
    ExpectBox(*b, {0.0f, 0.0f, 0.0f}, {64.0f, 16.0f, 32.0f}, 0.0f);
    EXPECT_EQ(b->pivot, _D3DVECTOR(32.0f, 8.0f, 16.0f));
}

TEST_F(BrushTest, RectangleTakesTheFaceOfItsView)
{
    struct Case {
        const char* name;
        uint32_t view;
        // Indices into the eight corners from BoxCorners, in the order of the rectangle's
        // vertices. The three rows are also the first three faces of the box.
        int corners[4];
        _D3DVECTOR normal;
    };
    const Case cases[] = {
        {"top", VIEW_TOP, {0, 1, 2, 3}, {0, 1, 0}},
        {"front", VIEW_FRONT, {3, 2, 6, 7}, {0, 0, -1}},
        {"left", VIEW_LEFT, {2, 1, 5, 6}, {1, 0, 0}},
    };
    _D3DVECTOR c[8];
    BoxCorners(CUBE_LO, CUBE_HI, c);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto b = MakeBrush(BRUSH_RECTANGLE, CUBE_LO, CUBE_HI, CUBE_MID, 0, k.view);
        for (int v = 0; v < 4; v++) EXPECT_EQ(b->surface_vertices[0][v], c[k.corners[v]]);
        for (const _D3DVECTOR& n : b->surface_normal[0]) EXPECT_EQ(n, k.normal);
    }
}

// Faces do not share vertices, because a corner needs a different normal on each face it belongs
// to. So 6 * 4 = 24 vertices, and the 12 edges of the box are counted twice.
TEST_F(BrushTest, BoxHasSixOutwardQuadsInTheirFixedOrder)
{
    auto b = MakeBrush(BRUSH_BOX, {0.0f, 0.0f, 0.0f}, {64.0f, 16.0f, 32.0f}, {32.0f, 8.0f, 16.0f});
    const Counts counts = CountFlat(*b);
    EXPECT_EQ(counts.surfaces, 6);
    EXPECT_EQ(counts.vertices, 24);
    EXPECT_EQ(counts.triangles, 12);
    EXPECT_EQ(counts.edges, 24);
    // Face order: top, low z, high x, bottom, high z, low x. The normals below follow the same
    // order.
    const int corners[6][4] = {{0, 1, 2, 3}, {3, 2, 6, 7}, {2, 1, 5, 6}, {7, 6, 5, 4}, {4, 5, 1, 0}, {7, 4, 0, 3}};
    const _D3DVECTOR normals[6] = {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}};
    for (int s = 0; s < 6; s++) {
        SCOPED_TRACE(s);
        for (int v = 0; v < 4; v++) EXPECT_EQ(b->surface_vertices[s][v], b->bbox[corners[s][v]]);
        for (const _D3DVECTOR& n : b->surface_normal[s]) EXPECT_EQ(n, normals[s]);
        ExpectQuadTopology(*b, s);
    }
    // The pivot lies inside the box, so a triangle that faces it is wound the wrong way.
    EXPECT_EQ(CountInwardTriangles(*b, b->pivot), 0);
}

TEST_F(BrushTest, FourSidedPyramidPlacesItsBaseOnTheEllipseAndItsApexAbove)
{
    auto b = MakeBrush(BRUSH_PYRAMID, CUBE_LO, CUBE_HI, CUBE_MID, 4);
    ASSERT_EQ(b->surface_count, 5);
    // Vertex 0 is the centre of the base and the ring follows from vertex 1. It starts towards
    // high x and turns towards high z, a quarter turn per vertex here.
    const std::vector<_D3DVECTOR>& base = b->surface_vertices[0];
    ASSERT_EQ(base.size(), 5u);
    ExpectNear(base[0], {32, 0, 32});
    ExpectNear(base[1], {64, 0, 32});
    ExpectNear(base[2], {32, 0, 64});
    ExpectNear(base[3], {0, 0, 32});
    ExpectNear(base[4], {32, 0, 0});
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        const std::vector<_D3DVECTOR>& side = b->surface_vertices[k + 1];
        ExpectNear(side[0], {32, 64, 32});
        // Compared exactly: the sides have to reuse the ring points bit for bit, or cracks could
        // open between side and base.
        EXPECT_EQ(side[1], base[k + 1]);
        // The last side closes the ring: for k = 3 the index is (3 + 1) % 4 + 1 = 1.
        EXPECT_EQ(side[2], base[(k + 1) % 4 + 1]);
    }
    ExpectBox(*b, CUBE_LO, CUBE_HI);
    ExpectNear(b->pivot, CUBE_MID);
}

TEST_F(BrushTest, PyramidWithAnOffCentrePivotEndsWithItsPivotAtTheNewBoxCentre)
{
    // The pivot is 16 from the low x side, so the ring reaches from 0 to 32 in x and the far half
    // of the creation box stays empty. Height and depth keep their full range.
    auto b = MakeBrush(BRUSH_PYRAMID, CUBE_LO, CUBE_HI, {16.0f, 32.0f, 32.0f}, 4);
    ExpectBox(*b, CUBE_LO, {32.0f, 64.0f, 64.0f});
    ExpectNear(b->pivot, {16.0f, 32.0f, 32.0f});
}

// Runs the same index rules for several segment counts. Surface k + 1 of a pyramid and surface k +
// 2 of a prism belong to segment k.
TEST_F(BrushTest, PyramidAndPrismTopologyFollowsTheSegmentCount)
{
    for (uint32_t n : {3u, 5u, 8u}) {
        SCOPED_TRACE(n);
        auto pyramid = MakeBrush(BRUSH_PYRAMID, CUBE_LO, CUBE_HI, CUBE_MID, n);
        ASSERT_EQ(pyramid->surface_count, int(n + 1));
        EXPECT_EQ(pyramid->surface_vertex_count[0], int(n + 1));
        for (uint32_t k = 0; k < n; k++) {
            // Ring vertices are numbered from 1, so the step after the last one leads back to 1.
            // With n = 5, k = 0 gives 2 and k = 4 gives 1.
            const int next = k + 1 < n ? int(k + 2) : 1;
            ExpectTriangle(pyramid->surface_tri_indices[0][k], 0, int(k + 1), next);
            ExpectEdge(pyramid->surface_edge_indices[0][k], int(k + 1), next);
            ExpectTriangle(pyramid->surface_tri_indices[k + 1][0], 2, 1, 0);
            ExpectEdge(pyramid->surface_edge_indices[k + 1][2], 2, 0);
        }

        auto prism = MakeBrush(BRUSH_PRISM, CUBE_LO, CUBE_HI, CUBE_MID, n);
        const Counts counts = CountFlat(*prism);
        EXPECT_EQ(counts.surfaces, int(n + 2));
        // The two caps have n + 1 vertices, centre included, and the n sides have four. For n = 3
        // that is 8 + 12 = 20.
        EXPECT_EQ(counts.vertices, int(2 * (n + 1) + 4 * n));
        EXPECT_EQ(counts.triangles, int(2 * n + 2 * n));
        for (uint32_t k = 0; k < n; k++) {
            const int next = k + 1 < n ? int(k + 2) : 1;
            // The top cap lists its indices the other way round from the base fan, since it has to
            // face the opposite way.
            ExpectTriangle(prism->surface_tri_indices[1][k], next, int(k + 1), 0);
            ExpectEdge(prism->surface_edge_indices[1][k], int(k + 1), next);
            ExpectQuadTopology(*prism, int(k + 2));
            // A side quad: top k, top k + 1, base k + 1, base k.
            EXPECT_EQ(prism->surface_vertices[k + 2][3], prism->surface_vertices[0][k + 1]);
            EXPECT_EQ(prism->surface_vertices[k + 2][2], prism->surface_vertices[0][next]);
            EXPECT_EQ(prism->surface_vertices[k + 2][0], prism->surface_vertices[1][k + 1]);
        }
    }
}

// The smallest prism: a cap has its centre plus three ring vertices and a fan of three triangles.
TEST_F(BrushTest, ThreeSidedPrismHasTwoCapsOfFourVerticesAndThreeQuads)
{
    auto b = MakeBrush(BRUSH_PRISM, CUBE_LO, CUBE_HI, CUBE_MID, 3);
    ASSERT_EQ(b->surface_count, 5);
    for (int s = 0; s < 2; s++) {
        EXPECT_EQ(b->surface_vertex_count[s], 4);
        EXPECT_EQ(b->surface_tri_count[s], 3);
    }
    for (int s = 2; s < 5; s++) EXPECT_EQ(b->surface_vertex_count[s], 4);
}

TEST_F(BrushTest, RingAnglesAreSummedSingleStepsOfSinglePrecisionTwoPi)
{
    // The reference of the ring: 2 pi as the float 6.2831855, one float step 2 pi / n, and the angle
    // summed step by step. At 12 sides six of the summed angles differ from k x step, and 2 pi in double
    // precision moves most points: the base must match this arithmetic to the last bit.
    const uint32_t n = 12;
    auto b = MakeBrush(BRUSH_PRISM, CUBE_LO, CUBE_HI, CUBE_MID, n);
    const float step = 6.2831855f / float(n);
    float theta = 0.0f;
    for (uint32_t k = 0; k < n; k++) {
        SCOPED_TRACE(k);
        // The comparison is exact, so cosine and sine are taken of the float angle as well. Index
        // k + 1 skips the centre vertex.
        const _D3DVECTOR want(32.0f + 32.0f * std::cos(theta), 0.0f, 32.0f + 32.0f * std::sin(theta));
        EXPECT_EQ(b->surface_vertices[0][k + 1], want);
        theta += step;
    }
}

// Counts of 0, 1 and 2 are raised to 3, which gives 3 + 1 surfaces for the pyramid and 3 + 2 for
// the prism.
TEST_F(BrushTest, PyramidsAndPrismsTakeAtLeastThreeSegments)
{
    for (uint32_t n : {0u, 1u, 2u}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(MakeBrush(BRUSH_PYRAMID, CUBE_LO, CUBE_HI, CUBE_MID, n)->surface_count, 4);
        auto prism = MakeBrush(BRUSH_PRISM, CUBE_LO, CUBE_HI, CUBE_MID, n);
        EXPECT_EQ(prism->surface_count, 5);
        EXPECT_EQ(CountInwardTriangles(*prism, prism->pivot), 0);
    }
}

TEST_F(BrushTest, PrismCapsKeepTheirIndicesWithinSixteenBits)
{
    // 70,000 sides would give caps of 70,001 vertices, beyond what 16-bit indices reach; the count stops
    // at 65,535 sides, whose caps hold 65,536 vertices and close with the triangle (0, 65535, 1).
    auto b = MakeBrush(BRUSH_PRISM, CUBE_LO, CUBE_HI, CUBE_MID, 70000);
    ASSERT_EQ(b->surface_count, 65535 + 2);
    for (int s = 0; s < 2; s++) {
        SCOPED_TRACE(s);
        ASSERT_EQ(b->surface_vertex_count[s], 65536);
        // Counts the bad indices and checks the total once, which avoids a separate check for each
        // of the 196,605 indices in a cap.
        int out_of_range = 0;
        for (const TRIANGLE& t : b->surface_tri_indices[s])
            for (int j = 0; j < 3; j++) out_of_range += t.i[j] >= b->surface_vertex_count[s];
        EXPECT_EQ(out_of_range, 0);
    }
    ExpectTriangle(b->surface_tri_indices[0][65534], 0, 65535, 1);
}

TEST_F(BrushTest, PyramidAxisFollowsTheView)
{
    struct Case {
        const char* name;
        uint32_t view;
        // Index of the coordinate along which the shape points: 0 for x, 1 for y, 2 for z.
        int axis;
        float base, apex;
    };
    // Sides of 40, 60 and 100 and a different low value per axis, so that mixed-up axes cannot
    // give the right numbers by chance.
    const _D3DVECTOR lo(0.0f, 10.0f, 20.0f), hi(40.0f, 70.0f, 120.0f);
    const Case cases[] = {
        {"top", VIEW_TOP, 1, 10.0f, 70.0f},
        {"perspective", VIEW_PERSPECTIVE, 1, 10.0f, 70.0f},
        {"front", VIEW_FRONT, 2, 120.0f, 20.0f},
        {"left", VIEW_LEFT, 0, 0.0f, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = MakeBrush(BRUSH_PYRAMID, lo, hi, Centre(lo, hi), 4, c.view);
        // The whole base, centre included, lies in one plane across the axis. In the front view
        // that plane is at high z and the apex points to low z.
        for (const _D3DVECTOR& p : b->surface_vertices[0]) EXPECT_EQ(p[c.axis], c.base);
        EXPECT_EQ(b->surface_vertices[1][0][c.axis], c.apex);
        ExpectBox(*b, lo, hi, 1e-3f);
        EXPECT_EQ(CountInwardTriangles(*b, b->pivot), 0);
    }
}

TEST_F(BrushTest, FlatBuildersWindEveryTriangleOutward)
{
    struct Case {
        const char* name;
        uint32_t type, segments;
    };
    // The rectangle is left out because a single face has no inside to measure against.
    const Case cases[] = {
        {"box", BRUSH_BOX, 0},           {"pyramid 3", BRUSH_PYRAMID, 3}, {"pyramid 12", BRUSH_PYRAMID, 12},
        {"prism 4", BRUSH_PRISM, 4},     {"prism 7", BRUSH_PRISM, 7},     {"portal", BRUSH_PORTAL, 0},
        {"occluder", BRUSH_OCCLUDER, 0},
    };
    const _D3DVECTOR lo(-30.0f, 5.0f, 8.0f), hi(50.0f, 45.0f, 100.0f);
    for (const Case& c : cases) {
        for (uint32_t view : {VIEW_TOP, VIEW_FRONT, VIEW_LEFT}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(view);
            auto b = MakeBrush(c.type, lo, hi, Centre(lo, hi), c.segments, view);
            // Without this an empty brush would pass the winding check below, having no triangle
            // to fail it.
            EXPECT_GT(TotalTriangles(*b), 0);
            EXPECT_EQ(CountInwardTriangles(*b, b->pivot), 0);
        }
    }
}

// Building a pyramid or prism leaves its view frame behind in GXM_USER1 with that matrix selected,
// and the test relies on this state.
TEST_F(BrushTest, BuildersLeaveGxmUser1CurrentWithTheViewFrame)
{
    auto b = MakeBrush(BRUSH_PRISM, CUBE_LO, CUBE_HI, CUBE_MID, 4, VIEW_FRONT);
    EXPECT_EQ(gxMCurrent(GXM_WORLD), uint32_t(GXM_USER1));
    // The check above read the previous selection by switching to GXM_WORLD, so the builder's
    // matrix has to be selected again before transforming.
    gxMCurrent(GXM_USER1);
    D3DVECTOR out;
    gxMTransform({1.0f, 2.0f, 3.0f}, out);
    EXPECT_EQ(out, _D3DVECTOR(1.0f, 3.0f, 2.0f));  // the front view exchanges y and z

    // No reselection is needed this time, since the new build has just made GXM_USER1 current.
    // Three different coordinates make the exchange of axes visible.
    b = MakeBrush(BRUSH_PYRAMID, CUBE_LO, CUBE_HI, CUBE_MID, 4, VIEW_LEFT);
    gxMTransform({1.0f, 2.0f, 3.0f}, out);
    EXPECT_EQ(out, _D3DVECTOR(2.0f, 3.0f, 1.0f));  // the left view reads (x, y, z) as (z, x, y)
}
