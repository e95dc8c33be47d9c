// The geometric visibility tests of brushes: segments against brushes and portals, and what an eye sees.
#include "compiler/CompilerFixture.h"

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace {

using compiler_test::CompilerTest;

// Asks single brushes directly, through RayIntersectVisibility and TestEyeVisibility, without
// building an octal tree; EyeSightTest further down covers sight through the tree. Tests that need
// a portal to count call CreateNewPortal themselves, since a portal brush alone is no obstacle.
class EyeVisibilityTest : public CompilerTest {
protected:
    // Returns the brush itself rather than its index, so a test can change its faces, properties
    // or counts after it has joined the scene.
    Brush& Box(_D3DVECTOR lo, _D3DVECTOR hi, uint32_t type = BRUSH_BOX) { return *scene.brush[AddBox(lo, hi, type)]; }
    // Gives every flat face the same material. Eye tests need this, because faces without a
    // material are not tested.
    static void SetMaterial(Brush& b, int material)
    {
        for (TEX_INFO& t : b.surface_texture) t.index = material;
    }
};

// A segment meets a triangle when it reaches the triangle's plane from the side the normal (b - a) x (c - a)
// points to, within 0 <= t <= 1, inside the triangle. Written out plainly, with the margin `eps` by which
// a case must clear every boundary to count (cases closer to one are left out of the comparison).
enum class Ref { HIT, MISS, UNSURE };
// Takes the signed distances of start and direction along the unnormalised normal n. For
// a=(0,0,0), b=(1,0,0), c=(0,1,0), s=(0.25,0.25,2) and d=(0,0,-4): n=(0,0,1), approach=-4,
// height=2, t=0.5, p=(0.25,0.25,0) and w={0.25,0.5,0.25}, so the answer is HIT.
Ref ReferenceHit(const _D3DVECTOR& s, const _D3DVECTOR& d, const _D3DVECTOR& a, const _D3DVECTOR& b,
                 const _D3DVECTOR& c, float eps)
{
    const _D3DVECTOR n = CrossProduct(b - a, c - a);
    const float approach = DotProduct(d, n);
    const float height = DotProduct(s - a, n);
    // Also keeps the division below away from zero: a segment nearly parallel to the plane leaves
    // here.
    if (std::fabs(approach) < eps || std::fabs(height) < eps) return Ref::UNSURE;
    // Past this line approach is negative and height positive, so t is positive and only its upper
    // end can still fail.
    if (approach > 0.0f || height < 0.0f) return Ref::MISS;
    const float t = -height / approach;
    if (std::fabs(t) < eps || std::fabs(t - 1.0f) < eps) return Ref::UNSURE;
    if (t < 0.0f || t > 1.0f) return Ref::MISS;
    const _D3DVECTOR p = s + d * t;
    const float area = Magnitude(n);
    // Each value is an edge's length times the signed distance of p from that edge, positive on
    // the inner side. All three must be positive for p to lie in the triangle.
    const float w[3] = {DotProduct(CrossProduct(b - a, p - a), n) / area,
                        DotProduct(CrossProduct(c - b, p - b), n) / area,
                        DotProduct(CrossProduct(a - c, p - c), n) / area};
    // A separate loop ahead of the sign test, so that a point near one edge's line is UNSURE even
    // when it is clearly outside another edge.
    for (float wi : w)
        if (std::fabs(wi) < eps) return Ref::UNSURE;
    for (float wi : w)
        if (wi < 0.0f) return Ref::MISS;
    return Ref::HIT;
}

TEST_F(EyeVisibilityTest, SegmentsMeetBrushesAsAPlainFrontFaceTestSays)
{
    Brush& box = Box({-40, -10, -25}, {30, 20, 35});
    // The fixed seed repeats the same engine output on each run, so a failing k can be looked at
    // again.
    std::mt19937 random(20261219);
    std::uniform_real_distribution<float> coordinate(-80.0f, 80.0f);
    int hits = 0, compared = 0;
    for (int k = 0; k < 4000; k++) {
        _D3DVECTOR s = {coordinate(random), coordinate(random), coordinate(random)};
        // The second random point minus the first, so t = 1 in ReferenceHit is the segment's end.
        _D3DVECTOR d = _D3DVECTOR{coordinate(random), coordinate(random), coordinate(random)} - s;
        Ref expected = Ref::MISS;
        // Combines the answers of all triangles: UNSURE sticks once seen, and HIT replaces MISS
        // but is never turned back into it.
        brush_test::ForEachTriangle(box, [&](const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& c) {
            const Ref r = ReferenceHit(s, d, a, b, c, 0.01f);
            if (r == Ref::UNSURE || expected == Ref::UNSURE)
                expected = Ref::UNSURE;
            else if (r == Ref::HIT)
                expected = Ref::HIT;
        });
        if (expected == Ref::UNSURE) continue;
        // Both cache ids are emptied before each query, so no answer can depend on what an earlier
        // segment left in them.
        box.cache_surface_id = box.cache_curved_surface_id = BRUSH_CACHE_EMPTY;
        SCOPED_TRACE(k);
        EXPECT_EQ(box.RayIntersectVisibility(s, d), expected == Ref::HIT);
        compared++;
        hits += expected == Ref::HIT;
    }
    // Without these two floors the test could pass with nearly every segment skipped, or with
    // hardly a hit among them.
    EXPECT_GT(compared, 3000);
    EXPECT_GT(hits, 500);
}

TEST_F(EyeVisibilityTest, SegmentEndingOnAFaceIsBlockedAndOneFromBehindIsNot)
{
    Brush& box = Box({0, 0, 0}, {10, 10, 10});
    // The direction spans the whole segment and is not a unit vector. From x = -5, a length of 5
    // ends at x = 0, on the face, and blocks; 4.5 ends at -0.5 and does not. From x = 5 inside,
    // the segment meets the +x face from behind.
    const struct {
        const char* name;
        _D3DVECTOR from, direction;
        bool blocked;
    } cases[] = {
        {"ends exactly on the -x face", {-5, 5, 5}, {5, 0, 0}, true},
        {"stops short", {-5, 5, 5}, {4.5f, 0, 0}, false},
        {"from inside outwards", {5, 5, 5}, {10, 0, 0}, false},
        {"through the box", {-5, 5, 5}, {20, 0, 0}, true},
        {"passes beside", {-5, 15, 5}, {20, 0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _D3DVECTOR from = c.from, direction = c.direction;
        box.cache_surface_id = BRUSH_CACHE_EMPTY;
        EXPECT_EQ(box.RayIntersectVisibility(from, direction), c.blocked);
    }
}

TEST_F(EyeVisibilityTest, SeeThroughMaterialsLetSegmentsPass)
{
    Brush& box = Box({0, 0, 0}, {10, 10, 10});
    scene.transparent_material[3] = 1;
    _D3DVECTOR from = {-5, 5, 5}, through = {20, 0, 0};
    SetMaterial(box, 3);
    EXPECT_FALSE(box.RayIntersectVisibility(from, through));
    // One solid face is enough, because the segment meets it from the front; the opposite face,
    // still see-through, is met from behind.
    box.surface_texture[5].index = 2;  // the -x face becomes solid
    EXPECT_TRUE(box.RayIntersectVisibility(from, through));
}

TEST_F(EyeVisibilityTest, MissedBoxIsTracedWhileAnEntityIsTraced)
{
    Brush& box = Box({0, 0, 0}, {10, 10, 10});
    // At y = 50 the segment passes far above the box, whose top is at 10, so it fails the bounding
    // box test that the log line names.
    _D3DVECTOR from = {-5, 50, 5}, away = {20, 0, 0};
    globals.ClearLog();
    EXPECT_FALSE(box.RayIntersectVisibility(from, away));
    EXPECT_TRUE(globals.LogLines().empty());
    do_log_trace = 1;
    EXPECT_FALSE(box.RayIntersectVisibility(from, away));
    // Cleared before the ASSERT, which would leave the test on failure with the flag still set.
    do_log_trace = 0;
    ASSERT_EQ(globals.LogLines().size(), 1u);
    EXPECT_EQ(globals.LogLines()[0], "....RayIntersectVisibility - s_math.BoxRayIntersectFast (brush id = " +
                                         std::to_string(box.GetObjectID()) + ") returned false");
}

TEST_F(EyeVisibilityTest, PortalBrushesBlockByTheirCompiledQuadFromBothSides)
{
    Brush& portal_brush = Box({-8, 0, -32}, {8, 96, 32}, BRUSH_PORTAL);
    _D3DVECTOR from_a = {-50, 40, 0}, to_b = {100, 0, 0};
    _D3DVECTOR from_b = {50, 40, 0}, to_a = {-100, 0, 0};
    EXPECT_FALSE(portal_brush.RayIntersectVisibility(from_a, to_b)) << "no compiled portal: no obstacle";
    ASSERT_TRUE(compiler.CreateNewPortal(&portal_brush, portal_brush.index));
    EXPECT_TRUE(portal_brush.RayIntersectVisibility(from_a, to_b));
    EXPECT_TRUE(portal_brush.RayIntersectVisibility(from_b, to_a));
    // Ends at x = -10, before the portal brush begins at -8, while the full segments cross x = 0
    // halfway.
    _D3DVECTOR short_of_it = {40, 0, 0};
    EXPECT_FALSE(portal_brush.RayIntersectVisibility(from_a, short_of_it));
    Brush& occluder = Box({20, 0, -32}, {30, 96, 32}, BRUSH_OCCLUDER);
    EXPECT_FALSE(occluder.RayIntersectVisibility(from_a, to_b)) << "occluders are no obstacle here";
}

TEST_F(EyeVisibilityTest, EyeSeesBrushesByTheirMaterialSurfacesOnly)
{
    Brush& plain = Box({0, 0, 0}, {10, 10, 10});
    const _D3DVECTOR eye = {-50, 5, 5};
    EXPECT_FALSE(plain.TestEyeVisibility(eye)) << "surfaces without material are not tested";
    SetMaterial(plain, 1);
    EXPECT_TRUE(plain.TestEyeVisibility(eye));
    // The material stays in place, so the link alone explains the change from visible to not
    // visible.
    const int env = AddEntity({0, 0, 0}, "ENVIRONMENT");
    Link(plain, *scene.entity[env]);
    EXPECT_FALSE(plain.TestEyeVisibility(eye)) << "never visible when linked to an environment";

    Brush& portal_brush = Box({-8, 0, -32}, {8, 96, 32}, BRUSH_PORTAL);
    EXPECT_FALSE(portal_brush.TestEyeVisibility(eye)) << "judged by a compiled portal it does not have";
    ASSERT_TRUE(compiler.CreateNewPortal(&portal_brush, portal_brush.index));
    EXPECT_TRUE(portal_brush.TestEyeVisibility(eye));
    EXPECT_FALSE(Box({20, 0, 0}, {30, 10, 10}, BRUSH_OCCLUDER).TestEyeVisibility(eye));
}

TEST_F(EyeVisibilityTest, EyeCounterLimitIsOnePixelWhateverTheRenderSize)
{
    Brush& b = Box({0, 0, 0}, {10, 10, 10});
    for (int side : {16, 64, 512, 2048}) {
        b.ComputeEyeCounterLimit(side);
        EXPECT_EQ(b.eye_counter_limit, 1);
    }
    b.ResetEyeCounter();
    // With a limit of 1, the first count after the reset is not enough and the second is.
    EXPECT_FALSE(b.IncrementEyeCounter());
    EXPECT_TRUE(b.IncrementEyeCounter()) << "seen from the second pixel on";
}

TEST_F(EyeVisibilityTest, PortalsAreTakenOnlyFromSixFaceBoxes)
{
    // Faces 1 and 4 (min and max z) are the largest: the quad lies halfway between them.
    Brush& slab = Box({0, 0, 0}, {100, 80, 10}, BRUSH_PORTAL);
    // The owner is an arbitrary 7 rather than the brush's index, which shows that the argument is
    // stored as given.
    ASSERT_TRUE(compiler.CreateNewPortal(&slab, 7));
    const PORTAL& p = compiler.portal[0];
    EXPECT_EQ(p.portalowner, 7);
    EXPECT_FLOAT_EQ(p.normal[0].z, -1.0f) << "face 1's normal";
    EXPECT_FLOAT_EQ(p.normal[1].z, 1.0f);
    // Halfway between the faces at z = 0 and z = 10. Those measure 100 x 80, against 100 x 10 and
    // 80 x 10 for the others.
    for (const _D3DVECTOR& c : p.bounds) EXPECT_FLOAT_EQ(c.z, 5.0f);
    EXPECT_EQ(p.cell[0], -1);
    EXPECT_EQ(p.cell[1], -1);
    // A cube: every face measures the same and face 0 (top) wins.
    Brush& cube = Box({0, 0, 0}, {10, 10, 10}, BRUSH_PORTAL);
    ASSERT_TRUE(compiler.CreateNewPortal(&cube, 8));
    EXPECT_FLOAT_EQ(compiler.portal[1].normal[0].y, 1.0f);
    for (const _D3DVECTOR& c : compiler.portal[1].bounds) EXPECT_FLOAT_EQ(c.y, 5.0f);

    const struct {
        const char* name;
        std::function<void(Brush&)> damage;
    } cases[] = {
        {"five faces", [](Brush& b) { b.surface_count = 5; }},
        {"a triangle face", [](Brush& b) { b.surface_vertex_count[3] = 3; }},
        {"a curved surface", [](Brush& b) { b.curved_surface_count = 1; }},
        {"vertex arrays shorter than the counts", [](Brush& b) { b.surface_vertices[4].resize(2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Brush& b = Box({0, 0, 0}, {10, 10, 10}, BRUSH_PORTAL);
        // Damaged only after Box has added it, so the scene receives a whole brush and just the
        // two create calls meet the broken one.
        c.damage(b);
        // Compared with a count taken here, because the slab and the cube have already made
        // portals; no occluder has been made, so that count stays 0.
        const int before = compiler.GetPortalCount();
        EXPECT_FALSE(compiler.CreateNewPortal(&b, b.index));
        EXPECT_FALSE(compiler.CreateNewOccluder(&b, b.index));
        EXPECT_EQ(compiler.GetPortalCount(), before);
        EXPECT_EQ(compiler.GetOccluderCount(), 0);
        b.curved_surface_count = 0;  // back to what the arrays hold, so the brush is destroyed cleanly
        b.surface_count = 6;
    }
}

}  // namespace

namespace {

// What an eye sees along the octal tree: brushes and portals in the way hide a triangle, see-through and
// door brushes do not.
class EyeSightTest : public compiler_test::CompilerTest {
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        target = AddBox({200, 0, -20}, {210, 60, 20});
        // Without a material the target's faces would not be tested and it could never be seen.
        for (TEX_INFO& t : scene.brush[target]->surface_texture) t.index = 1;
    }
    bool Sees(const _D3DVECTOR& eye)
    {
        // Rebuilt on each call, because the tests add brushes and change properties and links
        // between calls.
        compiler.BuildOctalTree();
        return scene.brush[target]->TestEyeVisibility(eye);
    }
    int target = -1;
};

TEST_F(EyeSightTest, BrushesInTheWayHideButSeeThroughAndDoorBrushesDoNot)
{
    const _D3DVECTOR eye = {0, 30, 0};
    EXPECT_TRUE(Sees(eye));
    // Halfway to the target, at x = 100, the sight lines from the eye lie within y 15..45 and z
    // -10..10, so the wall covers all of them.
    Brush& wall = *scene.brush[AddBox({100, -50, -200}, {110, 150, 200})];
    EXPECT_FALSE(Sees(eye));
    wall.properties = BRUSH_PROP_SEE_THROUGH;
    EXPECT_TRUE(Sees(eye));
    // Takes the see-through property away again, so that only the door link can make the target
    // visible next.
    wall.properties = 0;
    const int door_entity = AddEntity({105, 0, 0}, "BASIC_DOOR");
    Link(wall, *scene.entity[door_entity]);
    EXPECT_TRUE(Sees(eye)) << "doors do not occlude";
}

TEST_F(EyeSightTest, APortalHidesWhatLiesBehindIt)
{
    const _D3DVECTOR eye = {0, 30, 0};
    const int portal_brush = AddBox({100, 0, -32}, {110, 96, 32}, BRUSH_PORTAL);
    EXPECT_TRUE(Sees(eye)) << "a portal brush the compile made no portal of hides nothing";
    ASSERT_TRUE(compiler.CreateNewPortal(scene.brush[portal_brush], portal_brush));
    EXPECT_FALSE(Sees(eye));
    // The portal's quad lies at x = 105, halfway through its brush, so a segment starting at x =
    // 150 never crosses it.
    EXPECT_TRUE(Sees({150, 30, 0})) << "on the target's side of the portal";
}

}  // namespace
