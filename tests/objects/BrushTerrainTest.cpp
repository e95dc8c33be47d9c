/*
 * Builds terrain grids from small height maps and checks them against values worked out by hand,
 * then reshapes such grids with the terrain modifiers. A Segment holds the arguments of one
 * GenerateTerrainSegment call, so a test changes just what it is about. The grid is one surface
 * with its vertices in rows: x grows along a row and z falls from row to row, so vertex (x, y) is
 * number y * cx + x. Raise, lower, flatten and noise change the heights at once, while smoothing
 * stages them in temporary_terrain_height until UpdateTerrainHeights commits them.
 */
#include "objects/Brush.h"

#include <gtest/gtest.h>

#include "objects/BrushTestSetup.h"

#include <cmath>
#include <vector>

using namespace brush_test;

namespace {

// The defaults give 2 x 2 cells of 10 units, hence 3 x 3 vertices, one on each map pixel from (0,
// 0) to (2, 2).
struct Segment {
    std::vector<unsigned char> map;
    int sx = 4, sy = 4;
    float tpu_x = 10, tpu_y = 10;
    _D3DVECTOR origin = {0, 0, 0};
    _D3DVECTOR start = {0, 0, 0};
    // ts_h is the height of byte 255, so with 51 one byte step is 0.2 units.
    float ts_sx = 20, ts_sy = 20, ts_h = 51;
    int detail = 10;

    bool Generate(Brush& b)
    {
        return b.GenerateTerrainSegment(map.empty() ? nullptr : map.data(), sx, sy, tpu_x, tpu_y, origin, start, ts_sx,
                                        ts_sy, ts_h, detail);
    }
};

// The 4 x 4 map whose only non-zero byte is 255 at pixel (1, 0).
Segment PeakSegment()
{
    Segment s;
    s.map.assign(16, 0);
    s.map[1] = 255;
    return s;
}

// A flat segment of `cells` x `cells` cells of `cell` units from the origin.
std::unique_ptr<Brush> FlatTerrain(int cells, float cell)
{
    Segment s;
    s.map.assign(16, 0);
    // Extent over detail must come back as `cells`, so `cell` has to be a whole number: 12.5 would
    // truncate to a detail of 12.
    s.ts_sx = s.ts_sy = float(cells) * cell;
    s.detail = int(cell);
    auto b = std::make_unique<Brush>();
    EXPECT_TRUE(s.Generate(*b));
    return b;
}

float Height(const Brush& b, int x, int y)
{
    return b.surface_vertices[0][size_t(y * b.terrain_vertex_size.cx + x)].y;
}

TERRAIN_MODIFIER Modifier(int type, float radius, float intensity)
{
    return {type, radius, intensity, 0, 0};
}

}  // namespace

TEST_F(BrushTest, ASegmentOfThePeakMapHasTheGridTrianglesEdgesAndPivotWorkedOutByHand)
{
    Segment s = PeakSegment();
    Brush b;
    ASSERT_TRUE(s.Generate(b));
    EXPECT_EQ(b.type, BRUSH_TERRAIN);
    EXPECT_EQ(b.color, 0xFFFFFFFFu);
    EXPECT_EQ(b.color_vector.r, 1.0f);
    EXPECT_EQ(b.color_vector.a, 1.0f);
    ASSERT_EQ(b.surface_count, 1);
    EXPECT_EQ(b.curved_surface_count, 0);
    EXPECT_EQ(b.terrain_vertex_size.cx, 3);
    EXPECT_EQ(b.terrain_vertex_size.cy, 3);
    ASSERT_EQ(b.surface_vertex_count[0], 9);
    ASSERT_EQ(b.surface_tri_count[0], 8);
    ASSERT_EQ(b.surface_edge_count[0], 12);
    // Vertex 1 stands at x 10, which is pixel 1 at 10 units a pixel, so it gets the full 51; the
    // other vertices fall on zero pixels.
    for (int k = 0; k < 9; k++) {
        SCOPED_TRACE(k);
        const _D3DVECTOR want = {float(k % 3) * 10, k == 1 ? 51.0f : 0.0f, -float(k / 3) * 10};
        ExpectNear(b.surface_vertices[0][size_t(k)], want, 0.0f);
    }
    // A cell gives (far right, far left, near left) and (near right, far right, near left), near
    // being the row of lower number. Both wind the same way, so on flat ground their face vectors
    // point up; swapping two indices would turn one down.
    const int tris[8][3] = {{4, 3, 0}, {1, 4, 0}, {5, 4, 1}, {2, 5, 1}, {7, 6, 3}, {4, 7, 3}, {8, 7, 4}, {5, 8, 4}};
    for (int t = 0; t < 8; t++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(b.surface_tri_indices[0][size_t(t)].i[j], tris[t][j]) << t;
    // Edges along the rows come first, then those down the columns; the diagonal that splits a
    // cell, such as 0 to 4, is not an edge.
    const int edges[12][2] = {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {6, 7}, {7, 8},
                              {0, 3}, {3, 6}, {1, 4}, {4, 7}, {2, 5}, {5, 8}};
    for (int e = 0; e < 12; e++)
        for (int j = 0; j < 2; j++) EXPECT_EQ(b.surface_edge_indices[0][size_t(e)].i[j], edges[e][j]) << e;
    ExpectNear(b.pivot, {10, 25.5f, -10}, 0.0f);
    ExpectBox(b, {0, 0, -20}, {20, 51, 0}, 0.0f);
}

// Vertex 0 lies in triangles (4, 3, 0), face vector (0, 100, 0), and (1, 4, 0) with the peak:
// (p4 - p1) x (p0 - p1) = (0, -51, -10) x (-10, -51, 0) = (-510, 100, -510). The far corner 8 only touches
// the flat triangle (8, 7, 4).
TEST_F(BrushTest, TerrainNormalsShadingAndTextureSpaceComeFromTheGrid)
{
    Segment s = PeakSegment();
    Brush b;
    ASSERT_TRUE(s.Generate(b));
    const _D3DVECTOR sum = {-510, 200, -510};
    // The face vectors are added before normalising, which gives about (-0.681, 0.267, -0.681);
    // averaging unit normals would weigh the small flat triangle as much as the larger steep one.
    ExpectNear(b.surface_normal[0][0], sum / std::sqrt(SquareMagnitude(sum)), 1e-5f);
    ExpectNear(b.surface_normal[0][8], {0, 1, 0}, 0.0f);
    EXPECT_EQ(b.surface_diffuse[0][8], 0x007F7F7Fu);                       // light 0.5 of white
    for (const _D3DVECTOR& n : b.surface_normal[0]) EXPECT_GT(n.y, 0.0f);  // every normal points up
    // A terrain's texture space uses the normal (0, 1, 0), whatever the first vertex normal is.
    ExpectNear(b.texture_space[0].ts_x, {1, 0, 0}, 0.0f);
    ExpectNear(b.texture_space[0].ts_y, {0, 0, 1}, 0.0f);
    ExpectNear(b.texture_space[0].ts_z, {0, 1, 0}, 0.0f);
}

TEST_F(BrushTest, SegmentCountsTruncateAndStretchTheCells)
{
    struct Case {
        const char* name;
        float ts_sx, ts_sy;
        int cx, cy;
        float dx, dz;
    };
    // The cells along a side are extent / detail, truncated but at least 1, and they then stretch
    // to fill the extent: 39 / 10 gives 3 cells of 13 units, and 4 / 10 gives 0, raised to 1 cell
    // of 4.
    const Case cases[] = {
        {"25 by 20 at detail 10", 25, 20, 3, 3, 12.5f, 10},
        {"39 by 10", 39, 10, 4, 2, 13, 10},
        {"narrower than the detail: one cell", 4, 20, 2, 3, 4, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Segment s = PeakSegment();
        s.ts_sx = c.ts_sx, s.ts_sy = c.ts_sy;
        Brush b;
        ASSERT_TRUE(s.Generate(b));
        const int xs = c.cx - 1, ys = c.cy - 1;
        EXPECT_EQ(b.terrain_vertex_size.cx, c.cx);
        EXPECT_EQ(b.terrain_vertex_size.cy, c.cy);
        EXPECT_EQ(b.surface_vertex_count[0], c.cx * c.cy);
        EXPECT_EQ(b.surface_tri_count[0], 2 * xs * ys);
        EXPECT_EQ(b.surface_edge_count[0], c.cx * ys + c.cy * xs);
        const _D3DVECTOR& last = b.surface_vertices[0].back();
        EXPECT_FLOAT_EQ(last.x, float(xs) * c.dx);
        EXPECT_FLOAT_EQ(last.z, -float(ys) * c.dz);
        EXPECT_FLOAT_EQ(b.surface_vertices[0][1].x, c.dx);
    }
}

// A 2 x 2 map of heights 51 102 / 153 204 (bytes 51..204 with ts_h 255), 10 units a pixel.
TEST_F(BrushTest, HeightsAreBilinearAndExtrapolateLeftOfAndAboveTheMap)
{
    struct Case {
        const char* name;
        _D3DVECTOR origin;
        float height;
    };
    // Vertex 0 stays at world (0, 0, 0) and the map moves under it: u = (start.x - origin.x) / 10
    // and v = (origin.z - start.z) / 10. A negative u or v still blends pixels 0 and 1, with a
    // negative fraction, so the slope runs on past that side of the map.
    const Case cases[] = {
        {"at pixel (0, 0)", {0, 0, 0}, 51},
        {"half way along x: u 0.5", {-5, 0, 0}, 76.5f},            // 51 + 51 * 0.5
        {"half way along both", {-5, 0, 5}, 127.5f},               // 76.5 + (178.5 - 76.5) * 0.5
        {"left of the map: u -0.5", {5, 0, 0}, 25.5f},             // 51 + 51 * -0.5
        {"above the map: v -0.5", {0, 0, -5}, 0.0f},               // 51 + 102 * -0.5
        {"beyond the last pixel stays on it", {-30, 0, 30}, 204},  // u = v = 3, clamped to pixel 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Segment s;
        s.map = {51, 102, 153, 204};
        s.sx = s.sy = 2;
        s.ts_h = 255;
        s.origin = c.origin;
        Brush b;
        ASSERT_TRUE(s.Generate(b));
        EXPECT_FLOAT_EQ(b.surface_vertices[0][0].y, c.height);
    }
}

TEST_F(BrushTest, BadSegmentInputIsRefusedAndLeavesTheBrushAsItWas)
{
    struct Case {
        const char* name;
        void (*damage)(Segment&);
    };
    // Both ends of the overflow case are finite, but 3e38 + 3e38 exceeds the float range, so
    // testing the inputs alone would miss it. 1e10 cells do not fit a 32-bit int, so the limit has
    // to be applied before a conversion that would be undefined. An ordered comparison with NaN is
    // false, so a test such as extent <= 0 would let it through.
    const Case cases[] = {
        {"no map", [](Segment& s) { s.map.clear(); }},
        {"map width 0", [](Segment& s) { s.sx = 0; }},
        {"map height negative", [](Segment& s) { s.sy = -4; }},
        {"units per pixel 0", [](Segment& s) { s.tpu_x = 0; }},
        {"units per pixel negative", [](Segment& s) { s.tpu_y = -10; }},
        {"detail 0", [](Segment& s) { s.detail = 0; }},
        {"detail negative", [](Segment& s) { s.detail = -10; }},
        {"extent 0", [](Segment& s) { s.ts_sx = 0; }},
        {"extent negative", [](Segment& s) { s.ts_sy = -20; }},
        {"extent not a number", [](Segment& s) { s.ts_sx = std::nanf(""); }},
        {"infinite height", [](Segment& s) { s.ts_h = INFINITY; }},
        {"corner not finite", [](Segment& s) { s.start.z = INFINITY; }},
        {"origin not a number", [](Segment& s) { s.origin.x = std::nanf(""); }},
        {"map placed so far off that u overflows", [](Segment& s) { s.origin.x = -3e38f, s.start.x = 3e38f; }},
        {"257 x 257 vertices", [](Segment& s) { s.ts_sx = s.ts_sy = 256, s.detail = 1; }},
        {"a billion cells", [](Segment& s) { s.ts_sx = 1e10f, s.detail = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Segment s = PeakSegment();
        c.damage(s);
        // A finished box as the target exposes a write made before the refusal: type, counts and
        // grid size must still be those of the box.
        auto b = MakeBrush(BRUSH_BOX, {0, 0, 0}, {2, 2, 2}, {1, 1, 1});
        EXPECT_FALSE(s.Generate(*b));
        EXPECT_EQ(b->type, BRUSH_BOX);
        EXPECT_EQ(b->surface_count, 6);
        EXPECT_EQ(b->surface_vertex_count[0], 4);
        EXPECT_EQ(b->terrain_vertex_size.cx, 0);
    }
}

TEST_F(BrushTest, TheLargestGridIs256By256Vertices)
{
    Segment s = PeakSegment();
    s.ts_sx = s.ts_sy = 255;
    // 255 cells a side; 257 x 257 vertices would need index 66048, more than 16 bits hold.
    s.detail = 1;
    Brush b;
    ASSERT_TRUE(s.Generate(b));
    EXPECT_EQ(b.surface_vertex_count[0], 65536);
    EXPECT_EQ(b.surface_tri_indices[0].back().i[1], 65535);  // the last cell's far corner
}

// Raise on 25-unit cells around vertex (0, 0), radius 100, intensity 10: d 25 gives 10 cos(pi/8)
// = 9.2388, d 50 gives 10 cos(pi/4) = 7.0711, d 100 and beyond nothing.
TEST_F(BrushTest, RaiseAndLowerFollowTheCosineOfTheDistanceOverTheRadius)
{
    for (unsigned char up : {1, 0}) {
        SCOPED_TRACE(int(up));
        auto b = FlatTerrain(5, 25);
        _D3DVECTOR centre = {0, 0, 0};
        b->ModifyTerrain(centre, Modifier(TERRAIN_MODIFIER_RAISE, 100, 10), up, nullptr);
        const float sign = up ? 1.0f : -1.0f;
        EXPECT_FLOAT_EQ(Height(*b, 0, 0), sign * 10.0f);
        EXPECT_NEAR(Height(*b, 1, 0), sign * 9.238795f, 1e-5f);
        EXPECT_NEAR(Height(*b, 2, 0), sign * 7.071068f, 1e-5f);
        EXPECT_NEAR(Height(*b, 0, 2), sign * 7.071068f, 1e-5f);
        EXPECT_EQ(Height(*b, 4, 0), 0.0f);            // exactly at the radius
        // This vertex is 141.4 units away, where the cosine is negative: without the cut-off,
        // raising would dig it about 6.1 units down.
        EXPECT_EQ(Height(*b, 4, 4), 0.0f);            // beyond it
        EXPECT_NEAR(b->pivot.y, sign * 5.0f, 1e-5f);  // the box follows the heights
    }
}

TEST_F(BrushTest, FlattenIncludesVerticesExactlyAtTheRadius)
{
    auto b = FlatTerrain(4, 25);
    _D3DVECTOR centre = {0, 7, 0};
    // Distance is measured in the ground plane: (2, 0) lies exactly 50 away and is flattened,
    // though counting the 7 units of height would make it 50.5. (2, 1) at 55.9 stays. The target
    // height is the centre's y.
    b->ModifyTerrain(centre, Modifier(TERRAIN_MODIFIER_FLATTEN, 50, 1), 1, nullptr);
    struct Case {
        int x, y;
        float height;
    };
    const Case cases[] = {{0, 0, 7}, {2, 0, 7}, {0, 2, 7}, {1, 1, 7}, {2, 1, 0}, {3, 0, 0}, {4, 4, 0}};
    for (const Case& c : cases) EXPECT_EQ(Height(*b, c.x, c.y), c.height) << c.x << "," << c.y;
    EXPECT_EQ(b->surface_normal[0][0].y, 1.0f);  // the flattened plateau has upright normals
}

// Noise around the grid's middle vertex (50, -50), radius 50: a = (x - 50) / 50 + 1 and
// b = (z + 50) / 50 + 1; column 25 a and row 25 b, each at most 49; field value k / 2500 at index k.
TEST_F(BrushTest, NoiseReadsTheFieldCellUnderEachVertex)
{
    std::vector<float> field(2500);
    // A ramp gives each cell its own value, so a wrong row or column shows in the height.
    for (size_t k = 0; k < field.size(); k++) field[k] = float(k) / 2500.0f;
    auto b = FlatTerrain(4, 25);
    _D3DVECTOR centre = {50, 0, -50};
    b->ModifyTerrain(centre, Modifier(TERRAIN_MODIFIER_NOISE, 50, 10), 1, field.data());
    struct Case {
        const char* name;
        int x, y;
        int cell;  // -1: outside the radius
    };
    const Case cases[] = {
        {"centre: a 1, b 1", 2, 2, 25 * 50 + 25},
        {"x 75: a 1.5", 3, 2, 25 * 50 + 37},
        {"x 100: a 2, column limited to 49", 4, 2, 25 * 50 + 49},
        {"z -25: b 1.5", 2, 1, 37 * 50 + 25},
        {"z 0: b 2, row limited to 49", 2, 0, 49 * 50 + 25},
        {"x 0: a 0", 0, 2, 25 * 50 + 0},
        {"(75, -75): a 1.5, b 0.5", 3, 3, 12 * 50 + 37},
        {"corner outside the radius", 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The field is centred on 0.5: the middle vertex reads 1275 / 2500 = 0.51 and rises 0.1,
        // while (3, 3) reads cell 637, 0.2548, and sinks 2.452.
        const float want = c.cell < 0 ? 0.0f : (float(c.cell) / 2500.0f - 0.5f) * 10.0f;
        EXPECT_NEAR(Height(*b, c.x, c.y), want, 1e-5f);
    }
    auto unchanged = FlatTerrain(4, 25);
    unchanged->ModifyTerrain(centre, Modifier(TERRAIN_MODIFIER_NOISE, 50, 10), 1, nullptr);
    EXPECT_EQ(Height(*unchanged, 2, 2), 0.0f);  // no field, no noise
}

// Heights 6 k on the 3 x 3 grid. Middle: (2*24 + 6 + 42 + 18 + 30) / 6 = 24. Corner 0, whose missing
// neighbours are itself: (0 + 0 + 18 + 0 + 6) / 6 = 4. Corner 8: (96 + 30 + 48 + 42 + 48) / 6 = 44.
// Vertex 1 reads vertex 0's old height: (12 + 6 + 24 + 0 + 12) / 6 = 9.
TEST_F(BrushTest, SmoothingStagesHeightsFromTheUnchangedGridUntilTheyAreCommitted)
{
    auto b = FlatTerrain(2, 10);
    for (int k = 0; k < 9; k++) b->surface_vertices[0][size_t(k)].y = float(6 * k);
    _D3DVECTOR centre = {0, 0, 0};
    // Smoothing in place would feed vertex 0's new height of 4 into vertex 1 and give 58 / 6 =
    // 9.67 instead of 9.
    b->ModifyTerrain(centre, Modifier(TERRAIN_MODIFIER_SMOOTH, 1000, 1), 1, nullptr);
    EXPECT_EQ(Height(*b, 1, 1), 24.0f);  // nothing moves before the commit
    EXPECT_EQ(Height(*b, 0, 0), 0.0f);
    ASSERT_EQ(b->temporary_terrain_height.size(), 9u);
    b->UpdateTerrainHeights();
    EXPECT_TRUE(b->temporary_terrain_height.empty());
    EXPECT_FLOAT_EQ(Height(*b, 0, 0), 4.0f);
    EXPECT_FLOAT_EQ(Height(*b, 1, 0), 9.0f);
    EXPECT_FLOAT_EQ(Height(*b, 1, 1), 24.0f);
    EXPECT_FLOAT_EQ(Height(*b, 2, 2), 44.0f);
    EXPECT_FLOAT_EQ(b->bbox[1].y, 44.0f);  // box recomputed on commit

    // A smaller radius keeps the copies of the vertices outside it.
    auto c = FlatTerrain(2, 10);
    for (int k = 0; k < 9; k++) c->surface_vertices[0][size_t(k)].y = float(6 * k);
    c->ModifyTerrain(centre, Modifier(TERRAIN_MODIFIER_SMOOTH, 10, 1), 1, nullptr);
    c->UpdateTerrainHeights();
    EXPECT_FLOAT_EQ(Height(*c, 0, 0), 4.0f);
    EXPECT_FLOAT_EQ(Height(*c, 1, 0), 9.0f);   // at the radius
    EXPECT_FLOAT_EQ(Height(*c, 1, 1), 24.0f);  // beyond it: its own height
    // Corner 8 is the telling one: 48 is its old height and 44 the smoothed one, while the middle
    // vertex is 24 either way.
    EXPECT_FLOAT_EQ(Height(*c, 2, 2), 48.0f);
}

TEST_F(BrushTest, ModifiersLeaveADamagedGridOrAZeroRadiusAlone)
{
    struct Case {
        const char* name;
        tagSIZE size;
        float radius;
    };
    // A 5 x 5 grid would run past the 9 vertices. -3 x -3 also makes 9, so comparing the product
    // with the vertex count is not enough; the signs matter too. A zero radius would be a zero
    // divisor in distance over radius.
    const Case cases[] = {
        {"grid larger than the surface", {5, 5}, 100},
        {"grid smaller", {2, 2}, 100},
        {"negative grid", {-3, -3}, 100},
        {"radius 0", {3, 3}, 0},
        {"radius not a number", {3, 3}, std::nanf("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int type = 0; type <= 4; type++) {
            auto b = FlatTerrain(2, 10);
            b->terrain_vertex_size = c.size;
            // These inputs would leave a trace: the field makes noise add (1 - 0.5) * 10 = 5, and
            // the centre's height of 5 would show after flattening.
            std::vector<float> field(2500, 1.0f);
            _D3DVECTOR centre = {0, 5, 0};
            b->ModifyTerrain(centre, Modifier(type, c.radius, 10), 1, field.data());
            b->UpdateTerrainHeights();
            for (const _D3DVECTOR& v : b->surface_vertices[0]) EXPECT_EQ(v.y, 0.0f) << type;
        }
    }
}

TEST_F(BrushTest, CommittingWithoutStagedHeightsChangesNothing)
{
    auto b = FlatTerrain(2, 10);
    b->surface_vertices[0][4].y = 3.0f;
    b->UpdateTerrainHeights();
    EXPECT_EQ(Height(*b, 1, 1), 3.0f);
    b->temporary_terrain_height.assign(4, 9.0f);  // staged for another grid
    // Four heights do not fit nine vertices, so they are dropped rather than applied in part, and
    // the stale list is cleared.
    b->UpdateTerrainHeights();
    EXPECT_EQ(Height(*b, 1, 1), 3.0f);
    EXPECT_TRUE(b->temporary_terrain_height.empty());
}

TEST_F(BrushTest, ACopiedSegmentKeepsItsGridAndCanBeModified)
{
    auto b = FlatTerrain(2, 10);
    Brush copy(*b);
    EXPECT_EQ(copy.type, BRUSH_TERRAIN);
    EXPECT_EQ(copy.terrain_vertex_size.cx, 3);
    EXPECT_EQ(copy.terrain_vertex_size.cy, 3);
    _D3DVECTOR centre = {10, 0, -10};
    // Radius 1 reaches the middle vertex alone. This first call flattens to y 0 and moves nothing;
    // the second lifts the copy to 2, and the source staying at 0 shows that the two do not share
    // vertices.
    copy.ModifyTerrain(centre, Modifier(TERRAIN_MODIFIER_FLATTEN, 1, 1), 1, nullptr);
    centre.y = 2;
    copy.ModifyTerrain(centre, Modifier(TERRAIN_MODIFIER_FLATTEN, 1, 1), 1, nullptr);
    EXPECT_EQ(Height(copy, 1, 1), 2.0f);
    EXPECT_EQ(Height(*b, 1, 1), 0.0f);
}
