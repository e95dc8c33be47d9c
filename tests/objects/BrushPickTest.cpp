// Picking against hand-worked hits: pick rays through chosen pixels of the perspective view (the hit point
// is where the ray through the pixel meets the face's plane, worked out from the projection formula of
// BrushRenderSetup.h), the 3-pixel wire tolerance in the orthographic front view, box touches and the
// order of surface stepping.
#include "objects/Brush.h"

#include "objects/BrushRenderSetup.h"

#include <gtest/gtest.h>

#include <vector>

using namespace brush_render;
using brush_test::MakeBrush;

namespace {

class BrushPickTest : public BrushRenderTest {};

// A brush of one flat surface holding the given points and edges, without triangles.
std::unique_ptr<Brush> Lines(const std::vector<_D3DVECTOR>& points, const std::vector<EDGE>& edges)
{
    auto b = std::make_unique<Brush>();
    b->surface_count = 1;
    b->AllocMemoryForBrushData();
    b->surface_vertex_count[0] = int(points.size());
    b->surface_edge_count[0] = int(edges.size());
    b->AllocMemoryForSurfaceData();
    b->surface_vertices[0] = points;
    b->surface_edge_indices[0] = edges;
    return b;
}

// Where the ray from the eye through pixel (x, y) meets the plane z = depth.
_D3DVECTOR PixelAtDepth(float x, float y, float depth)
{
    return {(x / 128.0f - 1.0f) * depth, (1.0f - y / 128.0f) * depth, depth};
}

constexpr float FAR_AWAY = 1e30f;

}  // namespace

TEST_F(BrushPickTest, WireTestHitsWithinThreePixelsOfAnEdgeBetweenItsEnds)
{
    SetFrontCamera();
    // A horizontal edge on pixel row 98 from x 78 to 178 (world y 30); one 0.01 pixel lower (y 29.99).
    auto edge = Lines({{-50, 30, 5}, {50, 30, 5}}, {{{0, 1}}});
    auto lower = Lines({{-50, 29.99f, 5}, {50, 29.99f, 5}}, {{{0, 1}}});
    struct Case {
        const char* name;
        const Brush* brush;
        CPoint mouse;
        bool hit;
    };
    const Case cases[] = {
        {"on the edge", edge.get(), {128, 98}, true},
        {"3 pixels above", edge.get(), {128, 95}, true},
        {"3 pixels below", edge.get(), {128, 101}, true},
        {"3.01 pixels away", lower.get(), {128, 95}, false},
        {"4 pixels away", edge.get(), {128, 94}, false},
        {"at an end", edge.get(), {178, 98}, true},
        {"on the line beyond an end", edge.get(), {182, 98}, false},
        {"beside an end", edge.get(), {78, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(const_cast<Brush*>(c.brush)->TestWireSelection(c.mouse), c.hit);
        EXPECT_EQ(cur_matrix, uint32_t(GXM_USER1));
    }
    // Two ends on one pixel (they differ only in depth, which the front view drops) make no edge.
    auto point = Lines({{0, 0, 5}, {0, 0, 50}}, {{{0, 1}}});
    EXPECT_FALSE(point->TestWireSelection(CPoint(128, 128)));
    // An edge naming a vertex the surface does not have is passed over.
    auto damaged = Lines({{-50, 30, 5}, {50, 30, 5}}, {{{0, 7}}, {{7, 1}}});
    EXPECT_FALSE(damaged->TestWireSelection(CPoint(128, 98)));
}

TEST_F(BrushPickTest, WireTestFindsTheEdgesOfABoxSeenInTheFrontView)
{
    SetFrontCamera();
    // x -50..50, y -30..30: the outline of pixels 78..178 x 98..158.
    auto box = MakeBrush(BRUSH_BOX, {-50, -30, 10}, {50, 30, 60}, {0, 0, 35});
    EXPECT_TRUE(box->TestWireSelection(CPoint(80, 130)));    // 2 pixels right of the left side
    EXPECT_TRUE(box->TestWireSelection(CPoint(130, 160)));   // 2 pixels below the bottom
    EXPECT_FALSE(box->TestWireSelection(CPoint(128, 128)));  // the middle
    EXPECT_FALSE(box->TestWireSelection(CPoint(70, 128)));   // 8 pixels left
}

TEST_F(BrushPickTest, PickRayThroughAPixelHitsTheFrontFaceWhereItIsDrawn)
{
    BeginFrame(true);
    EndFrame();
    // Front face pixels 97..160 x 81..144 at depth 8.
    _D3DVECTOR lo, hi;
    BoxOnScreen(96, 160, 80, 144, 8.0f, 12.0f, lo, hi);
    auto box = MakeBrush(BRUSH_BOX, lo, hi, brush_test::Centre(lo, hi));
    const _D3DVECTOR eye(0, 0, 0);
    struct Case {
        const char* name;
        int x, y;
        bool hit;
    };
    const Case cases[] = {
        {"middle", 128, 112, true},
        {"near a corner", 98, 82, true},
        {"left of the face", 90, 112, false},
        {"below the face", 128, 150, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const _D3DVECTOR ray = SpecialMath::GetSelectionRay(c.x, c.y, eye);
        float p = FAR_AWAY;
        _D3DVECTOR point(0.0f), normal(0.0f);
        int surface = -1;
        unsigned char curved = 9;
        EXPECT_EQ(box->TestSolidSelection(eye, ray, p, &point, &normal, &surface, &curved), c.hit);
        unsigned char is_curved = 9;
        float q = FAR_AWAY;
        const int picked = box->TestSurfaceSelection(eye, ray, q, is_curved);
        if (!c.hit) {
            EXPECT_EQ(p, FAR_AWAY);
            EXPECT_EQ(surface, -1) << "outputs stay untouched without a better hit";
            EXPECT_EQ(picked, -1);
            continue;
        }
        const _D3DVECTOR want = PixelAtDepth(float(c.x), float(c.y), 8.0f);
        brush_test::ExpectNear(point, want, 1e-4f);
        EXPECT_NEAR(p, Magnitude(want), 1e-4f) << "the ray's unit direction measures distance";
        EXPECT_EQ(curved, 0);
        ASSERT_GE(surface, 0);
        EXPECT_LT(box->surface_normal[surface][0].z, -0.99f) << "the face towards the eye";
        EXPECT_LT(normal.z, 0.0f);
        EXPECT_EQ(picked, surface);
        EXPECT_EQ(is_curved, 0);
        EXPECT_EQ(q, p);
        // A nearer hit found before keeps its place.
        float nearer = 1.0f;
        EXPECT_FALSE(box->TestSolidSelection(eye, ray, nearer, &point, nullptr, nullptr, nullptr));
        EXPECT_EQ(nearer, 1.0f);
    }
}

TEST_F(BrushPickTest, RaysFromInsideOrBehindAFaceDoNotPickIt)
{
    auto box = MakeBrush(BRUSH_BOX, {-10, -10, -10}, {10, 10, 10}, {0, 0, 0});
    float p = FAR_AWAY;
    // From the centre every face is seen from behind.
    EXPECT_FALSE(box->TestSolidSelection({0, 0, 0}, {0, 0, 1}, p, nullptr, nullptr, nullptr, nullptr));
    // From outside, pointing away.
    EXPECT_FALSE(box->TestSolidSelection({0, 0, -20}, {0, 0, -1}, p, nullptr, nullptr, nullptr, nullptr));
    // From outside towards it: the near face at z = -10, ten units on.
    _D3DVECTOR point;
    EXPECT_TRUE(box->TestSolidSelection({1, 2, -20}, {0, 0, 1}, p, &point, nullptr, nullptr, nullptr));
    EXPECT_FLOAT_EQ(p, 10.0f);
    brush_test::ExpectNear(point, {1, 2, -10});
}

TEST_F(BrushPickTest, OfTwoTrianglesAtOneDistanceTheFirstKeepsTheHit)
{
    // Two surfaces with the same triangle in the plane z = 0, facing -z.
    auto b = std::make_unique<Brush>();
    b->surface_count = 2;
    b->AllocMemoryForBrushData();
    for (int s = 0; s < 2; s++) {
        b->surface_vertex_count[s] = 3;
        b->surface_tri_count[s] = 1;
    }
    b->AllocMemoryForSurfaceData();
    for (int s = 0; s < 2; s++) {
        b->surface_vertices[s] = {{-5, 5, 0}, {5, 5, 0}, {5, -5, 0}};
        b->surface_tri_indices[s] = {{{0, 1, 2}}};
    }
    b->RecalcBBox();
    float p = FAR_AWAY;
    int surface = -1;
    EXPECT_TRUE(b->TestSolidSelection({2, 1, -5}, {0, 0, 1}, p, nullptr, nullptr, &surface, nullptr));
    EXPECT_EQ(surface, 0);
    unsigned char curved = 0;
    p = FAR_AWAY;
    EXPECT_EQ(b->TestSurfaceSelection({2, 1, -5}, {0, 0, 1}, p, curved), 0);
}

TEST_F(BrushPickTest, SurfacePickingPassesOverPortalsCustomMeshesAndOccluders)
{
    for (uint32_t type : {uint32_t(BRUSH_PORTAL), uint32_t(BRUSH_OCCLUDER)}) {
        SCOPED_TRACE(type);
        auto box = MakeBrush(type, {-10, -10, -10}, {10, 10, 10}, {0, 0, 0});
        float p = FAR_AWAY;
        unsigned char curved = 0;
        EXPECT_EQ(box->TestSurfaceSelection({0, 0, -20}, {0, 0, 1}, p, curved), -1);
        EXPECT_EQ(p, FAR_AWAY);
        EXPECT_TRUE(box->TestSolidSelection({0, 0, -20}, {0, 0, 1}, p, nullptr, nullptr, nullptr, nullptr));
    }
}

TEST_F(BrushPickTest, CurvedSurfacesArePickedWithTheirCurvedIndex)
{
    // A cylinder along y: its curved side at radius 10 faces the ray coming from -z.
    auto cylinder = MakeBrush(BRUSH_CYLINDER, {-10, 0, -10}, {10, 40, 10}, {0, 20, 0}, 4);
    float p = FAR_AWAY;
    unsigned char curved = 0;
    int surface = -1;
    _D3DVECTOR point;
    EXPECT_TRUE(cylinder->TestSolidSelection({0, 20, -50}, {0, 0, 1}, p, &point, nullptr, &surface, &curved));
    EXPECT_EQ(curved, 1);
    EXPECT_GE(surface, 0);
    EXPECT_GT(point.z, -10.01f) << "the side lies on or inside the circle of radius 10";
    EXPECT_LT(point.z, -7.0f);
    p = FAR_AWAY;
    curved = 0;
    EXPECT_EQ(cylinder->TestSurfaceSelection({0, 20, -50}, {0, 0, 1}, p, curved), surface);
    EXPECT_EQ(curved, 1);
}

TEST_F(BrushPickTest, BoxTestNeedsATriangleTouchingTheBox)
{
    auto box = MakeBrush(BRUSH_BOX, {0, 0, 0}, {100, 100, 100}, {50, 50, 50});
    struct Case {
        const char* name;
        _D3DVECTOR min, max;
        bool touches;
    };
    const Case cases[] = {
        {"around a corner", {-5, -5, -5}, {5, 5, 5}, true},
        {"touching a face from outside", {100, 40, 40}, {110, 60, 60}, true},
        {"inside, clear of every face", {40, 40, 40}, {60, 60, 60}, false},
        {"beside the box", {101, 40, 40}, {110, 60, 60}, false},
        {"enclosing it", {-10, -10, -10}, {110, 110, 110}, true},
        {"through one face", {40, 40, -5}, {60, 60, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _D3DVECTOR min = c.min, max = c.max;
        EXPECT_EQ(box->IsInVoxel(min, max), c.touches);
    }
}

TEST_F(BrushPickTest, SurfaceSteppingRunsThroughFlatThenCurvedSurfaces)
{
    // Six flat and two curved surfaces; stepping needs no geometry.
    auto b = std::make_unique<Brush>();
    b->surface_count = 6;
    b->curved_surface_count = 2;
    b->AllocMemoryForBrushData();
    struct Step {
        int surface;
        unsigned char curved;
    };
    b->selected_surface = 5, b->selected_surface_curved = 0;
    const Step expected[] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (const Step& s : expected) {
        b->SelectNextSurface();
        EXPECT_EQ(b->selected_surface, s.surface);
        EXPECT_EQ(b->selected_surface_curved, s.curved);
    }
    b->selected_surface = -1, b->selected_surface_curved = 0;
    b->SelectNextSurface();
    EXPECT_EQ(b->selected_surface, 0);
    EXPECT_EQ(b->selected_surface_curved, 0);

    // One kind only: wraps within it.
    auto flat = std::make_unique<Brush>();
    flat->surface_count = 2;
    flat->AllocMemoryForBrushData();
    flat->selected_surface = 1;
    flat->SelectNextSurface();
    EXPECT_EQ(flat->selected_surface, 0);
    EXPECT_EQ(flat->selected_surface_curved, 0);

    // No flat surfaces: from "none" to the first curved one, never to a flat surface that is not there.
    auto curved_only = std::make_unique<Brush>();
    curved_only->curved_surface_count = 3;
    curved_only->AllocMemoryForBrushData();
    curved_only->SelectNextSurface();
    EXPECT_EQ(curved_only->selected_surface, 0);
    EXPECT_EQ(curved_only->selected_surface_curved, 1);
    curved_only->selected_surface = 2;
    curved_only->SelectNextSurface();
    EXPECT_EQ(curved_only->selected_surface, 0);
    EXPECT_EQ(curved_only->selected_surface_curved, 1);

    Brush empty;
    empty.SelectNextSurface();
    EXPECT_EQ(empty.selected_surface, -1);
}
