#include "objects/Brush.h"

#include <gtest/gtest.h>

#include "objects/BrushTestSetup.h"
#include "renderer/gx.h"

#include <cmath>
#include <vector>

using namespace brush_test;

namespace {

struct Point2 {
    float h, v;
};

std::unique_ptr<Brush> MakeExtrudable(const std::vector<Point2>& outline, _D3DVECTOR lo, _D3DVECTOR hi,
                                      uint32_t view = VIEW_TOP, uint32_t count = 0)
{
    _D3DVECTOR box[8];
    BoxCorners(lo, hi, box);
    std::vector<_D3DVECTOR> points;
    for (const Point2& p : outline) points.push_back({p.h, p.v, 0.0f});
    uint32_t segments = count != 0 ? count : uint32_t(outline.size());
    _D3DVECTOR pivot = Centre(lo, hi);
    _D3DCOLORVALUE color = {1.0f, 1.0f, 1.0f, 1.0f};
    return std::make_unique<Brush>(BRUSH_EXTRUDABLE, box, pivot, color, segments, view,
                                   points.empty() ? nullptr : points.data(), nullptr, nullptr, 0, 0.0f, nullptr);
}

// Six times the enclosed volume by the divergence theorem: positive and exact only when every triangle of
// the closed solid is wound outward.
double SixVolume(const Brush& b)
{
    double sum = 0.0;
    ForEachTriangle(b, [&](const _D3DVECTOR& p0, const _D3DVECTOR& p1, const _D3DVECTOR& p2) {
        const _D3DVECTOR c = CrossProduct(p1, p2);
        sum += double(p0.x) * c.x + double(p0.y) * c.y + double(p0.z) * c.z;
    });
    return sum;
}

// Every triangle of surface s faces along `dir`.
void ExpectCapFaces(const Brush& b, int s, const _D3DVECTOR& dir)
{
    for (int t = 0; t < b.surface_tri_count[s]; t++) {
        SCOPED_TRACE(t);
        const TRIANGLE& tri = b.surface_tri_indices[s][t];
        const std::vector<_D3DVECTOR>& v = b.surface_vertices[s];
        const _D3DVECTOR face = CrossProduct(v[tri.i[1]] - v[tri.i[0]], v[tri.i[2]] - v[tri.i[0]]);
        EXPECT_GT(DotProduct(face, dir), 0.0f);
    }
}

// Sum of the unsigned areas of a cap's triangles.
double CapArea(const Brush& b, int s)
{
    double area = 0.0;
    for (int t = 0; t < b.surface_tri_count[s]; t++) {
        const TRIANGLE& tri = b.surface_tri_indices[s][t];
        const std::vector<_D3DVECTOR>& v = b.surface_vertices[s];
        area += std::sqrt(double(SquareMagnitude(CrossProduct(v[tri.i[1]] - v[tri.i[0]], v[tri.i[2]] - v[tri.i[0]])))) /
                2.0;
    }
    return area;
}

std::vector<Point2> Reversed(std::vector<Point2> o)
{
    return {o.rbegin(), o.rend()};
}

const std::vector<Point2> SQUARE = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
// An L of area 64 x 32 + 32 x 32 = 3,072: the notch is the square (32..64, 32..64).
const std::vector<Point2> ELL = {{0, 0}, {64, 0}, {64, 32}, {32, 32}, {32, 64}, {0, 64}};

}  // namespace

TEST_F(BrushTest, ExtrudedSquareFacesOutwardWhicheverWayItWasClicked)
{
    for (const auto& outline : {SQUARE, Reversed(SQUARE)}) {
        SCOPED_TRACE(outline[1].h);
        auto b = MakeExtrudable(outline, {0, 0, 0}, {64, 32, 64});
        ASSERT_EQ(b->surface_count, 6);
        EXPECT_EQ(b->surface_tri_count[0], 2);
        EXPECT_EQ(b->surface_tri_count[1], 2);
        for (int s = 2; s < 6; s++) {
            EXPECT_EQ(b->surface_vertex_count[s], 4);
            EXPECT_EQ(b->surface_tri_count[s], 2);
        }
        // 64 x 64 x 32 = 131,072.
        EXPECT_DOUBLE_EQ(SixVolume(*b), 6.0 * 131072.0);
        EXPECT_EQ(CountInwardTriangles(*b, b->pivot), 0);
        ExpectCapFaces(*b, 0, {0, -1, 0});
        ExpectCapFaces(*b, 1, {0, 1, 0});
        for (int s = 0; s < 6; s++)
            for (const _D3DVECTOR& n : b->surface_normal[s]) EXPECT_FLOAT_EQ(SquareMagnitude(n), 1.0f);
    }
}

TEST_F(BrushTest, ExtrudedOutlineKeepsItsPointOrderOnCapsAndSides)
{
    auto b = MakeExtrudable(SQUARE, {0, 0, 0}, {64, 32, 64});
    ASSERT_EQ(b->surface_count, 6);
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        const _D3DVECTOR base(SQUARE[k].h, 0.0f, SQUARE[k].v), top(SQUARE[k].h, 32.0f, SQUARE[k].v);
        EXPECT_EQ(b->surface_vertices[0][k], base);
        EXPECT_EQ(b->surface_vertices[1][k], top);
        EXPECT_EQ(b->surface_edge_indices[0][k].i[0], k);
        EXPECT_EQ(b->surface_edge_indices[0][k].i[1], (k + 1) % 4);
        // Side k: top k, top k + 1, base k + 1, base k.
        const int next = (k + 1) % 4;
        const std::vector<_D3DVECTOR>& side = b->surface_vertices[k + 2];
        EXPECT_EQ(side[0], _D3DVECTOR(SQUARE[k].h, 32.0f, SQUARE[k].v));
        EXPECT_EQ(side[1], _D3DVECTOR(SQUARE[next].h, 32.0f, SQUARE[next].v));
        EXPECT_EQ(side[2], _D3DVECTOR(SQUARE[next].h, 0.0f, SQUARE[next].v));
        EXPECT_EQ(side[3], base);
        for (int e = 0; e < 4; e++) {
            EXPECT_EQ(b->surface_edge_indices[k + 2][e].i[0], e);
            EXPECT_EQ(b->surface_edge_indices[k + 2][e].i[1], (e + 1) % 4);
        }
    }
}

TEST_F(BrushTest, ExtrudedEllCoversItsAreaAndLeavesTheNotchOpen)
{
    for (const auto& outline : {ELL, Reversed(ELL)}) {
        auto b = MakeExtrudable(outline, {0, 0, 0}, {64, 16, 64});
        ASSERT_EQ(b->surface_count, 8);
        for (int s = 0; s < 2; s++) {
            SCOPED_TRACE(s);
            ASSERT_EQ(b->surface_tri_count[s], 4);
            EXPECT_DOUBLE_EQ(CapArea(*b, s), 3072.0);
            // No triangle reaches into the notch: every centroid lies outside (32..64, 32..64).
            for (int t = 0; t < 4; t++) {
                const TRIANGLE& tri = b->surface_tri_indices[s][t];
                const std::vector<_D3DVECTOR>& v = b->surface_vertices[s];
                const _D3DVECTOR c = (v[tri.i[0]] + v[tri.i[1]] + v[tri.i[2]]) * (1.0f / 3.0f);
                EXPECT_FALSE(c.x > 32.0f && c.z > 32.0f) << c.x << " " << c.z;
            }
        }
        EXPECT_DOUBLE_EQ(SixVolume(*b), 6.0 * 3072.0 * 16.0);
        ExpectCapFaces(*b, 0, {0, -1, 0});
        ExpectCapFaces(*b, 1, {0, 1, 0});
    }
}

TEST_F(BrushTest, ExtrudedOutlineWithCollinearPointsStillTriangulates)
{
    // Point 1 lies on the edge from 0 to 2: its angle is exactly pi, so it is not an ear until a neighbour
    // is clipped; no cap triangle may collapse onto the straight edge.
    const std::vector<Point2> outline = {{0, 0}, {32, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (const auto& o : {outline, Reversed(outline)}) {
        auto b = MakeExtrudable(o, {0, 0, 0}, {64, 8, 64});
        ASSERT_EQ(b->surface_count, 7);
        ASSERT_EQ(b->surface_tri_count[1], 3);
        EXPECT_DOUBLE_EQ(CapArea(*b, 1), 4096.0);
        for (int t = 0; t < 3; t++) {
            const TRIANGLE& tri = b->surface_tri_indices[1][t];
            const std::vector<_D3DVECTOR>& v = b->surface_vertices[1];
            EXPECT_GT(SquareMagnitude(CrossProduct(v[tri.i[1]] - v[tri.i[0]], v[tri.i[2]] - v[tri.i[0]])), 0.0f);
        }
        EXPECT_DOUBLE_EQ(SixVolume(*b), 6.0 * 4096.0 * 8.0);
    }
}

TEST_F(BrushTest, ExtrudedCapsLieOnTheBoxPlanesOfTheirView)
{
    struct Case {
        const char* name;
        uint32_t view;
        int axis;
        float base, top;
    };
    const _D3DVECTOR lo(-40.0f, 10.0f, 20.0f), hi(90.0f, 70.0f, 120.0f);
    const Case cases[] = {
        {"top", VIEW_TOP, 1, lo.y, hi.y},
        {"front", VIEW_FRONT, 2, hi.z, lo.z},
        {"left", VIEW_LEFT, 0, lo.x, hi.x},
    };
    for (const Case& c : cases) {
        for (const auto& outline : {ELL, Reversed(ELL)}) {
            SCOPED_TRACE(c.name);
            auto b = MakeExtrudable(outline, lo, hi, c.view);
            ASSERT_EQ(b->surface_count, 8);
            for (const _D3DVECTOR& p : b->surface_vertices[0]) EXPECT_EQ(p[c.axis], c.base);
            for (const _D3DVECTOR& p : b->surface_vertices[1]) EXPECT_EQ(p[c.axis], c.top);
            _D3DVECTOR out(0.0f);
            out[c.axis] = c.top > c.base ? 1.0f : -1.0f;
            ExpectCapFaces(*b, 0, -out);
            ExpectCapFaces(*b, 1, out);
            EXPECT_NEAR(SixVolume(*b), 6.0 * 3072.0 * std::fabs(double(c.top) - c.base), 1e-6);
        }
    }
}

TEST_F(BrushTest, ExtrudedOutlinePutsTheLeftViewCoordinatesOnZAndY)
{
    // Left view: h is world z, v is world y; the base plane is min x.
    auto b = MakeExtrudable({{10, 20}, {50, 20}, {50, 60}}, {0, 0, 0}, {100, 100, 100}, VIEW_LEFT);
    ASSERT_EQ(b->surface_count, 5);
    EXPECT_EQ(b->surface_vertices[0][1], _D3DVECTOR(0.0f, 20.0f, 50.0f));
    EXPECT_EQ(b->surface_vertices[1][2], _D3DVECTOR(100.0f, 60.0f, 50.0f));
    // Front view: h is x, v is y; the base plane is max z.
    auto f = MakeExtrudable({{10, 20}, {50, 20}, {50, 60}}, {0, 0, 0}, {100, 100, 100}, VIEW_FRONT);
    EXPECT_EQ(f->surface_vertices[0][1], _D3DVECTOR(50.0f, 20.0f, 100.0f));
    EXPECT_EQ(f->surface_vertices[1][2], _D3DVECTOR(50.0f, 60.0f, 0.0f));
}

TEST_F(BrushTest, ExtrudedBrushEndsWithTheTightBoxAndItsCentreAsPivot)
{
    // The outline covers x 10..50 and z 20..80 of a creation box 0..100: the solid keeps the box's height.
    auto b = MakeExtrudable({{10, 20}, {50, 20}, {50, 80}, {10, 80}}, {0, 0, 0}, {100, 100, 100});
    ExpectBox(*b, {10, 0, 20}, {50, 100, 80}, 0.0f);
    EXPECT_EQ(b->pivot, _D3DVECTOR(30.0f, 50.0f, 50.0f));
    EXPECT_EQ(gxMCurrent(GXM_WORLD), uint32_t(GXM_USER1));
}

TEST_F(BrushTest, ExtrudableWithoutAUsableOutlineBuildsNothing)
{
    struct Case {
        const char* name;
        std::vector<Point2> outline;
        uint32_t count;
    };
    std::vector<Point2> many(257);
    for (size_t k = 0; k < many.size(); k++) {
        const float a = float(k) * 6.2831855f / 257.0f;
        many[k] = {100.0f * std::cos(a), 100.0f * std::sin(a)};
    }
    const Case cases[] = {
        {"no points", {}, 4},
        {"two points", {{0, 0}, {10, 0}}, 2},
        {"257 points", many, 257},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = MakeExtrudable(c.outline, {0, 0, 0}, {64, 64, 64}, VIEW_TOP, c.count);
        EXPECT_EQ(b->surface_count, 0);
        ExpectBox(*b, {0, 0, 0}, {64, 64, 64}, 0.0f);
    }
    // 256 points is the limit and builds.
    many.resize(256);
    EXPECT_EQ(MakeExtrudable(many, {-100, 0, -100}, {100, 64, 100})->surface_count, 258);
}

TEST_F(BrushTest, ExtrudableOutlineWithoutAnyEarStillEnds)
{
    // Every point on one line: no angle is below pi, so no ear is ever found. The caps are closed as a fan
    // of n - 2 flat triangles instead of scanning for ever.
    auto b = MakeExtrudable({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, {0, 0, 0}, {64, 64, 64});
    ASSERT_EQ(b->surface_count, 6);
    EXPECT_EQ(b->surface_tri_count[0], 2);
    EXPECT_EQ(b->surface_tri_count[1], 2);
    for (int s = 0; s < 2; s++)
        for (const TRIANGLE& t : b->surface_tri_indices[s])
            for (uint16_t i : t.i) EXPECT_LT(i, 4);
}

TEST_F(BrushTest, ExtrudedOutlineWithARepeatedPointStillClosesItsCaps)
{
    // A double click leaves the same point twice: the caps still cover the square, and every index stays
    // within the outline.
    const std::vector<Point2> outline = {{0, 0}, {64, 0}, {64, 0}, {64, 64}, {0, 64}};
    for (const auto& o : {outline, Reversed(outline)}) {
        auto b = MakeExtrudable(o, {0, 0, 0}, {64, 8, 64});
        ASSERT_EQ(b->surface_count, 7);
        for (int s = 0; s < 2; s++) {
            SCOPED_TRACE(s);
            EXPECT_EQ(b->surface_tri_count[s], 3);
            EXPECT_DOUBLE_EQ(CapArea(*b, s), 4096.0);
            for (const TRIANGLE& t : b->surface_tri_indices[s])
                for (uint16_t i : t.i) EXPECT_LT(i, 5);
        }
        EXPECT_DOUBLE_EQ(SixVolume(*b), 6.0 * 4096.0 * 8.0);
    }
}
