/*
 * Exercises how a decal is laid on a brush. Create projects a rectangle, centred on a position and
 * turned by a rotation, along its normal onto the triangles of one surface, keeps the clipped
 * piece with its texture coordinates and enters the decal in the brush's decal_list. The geometry
 * tests build brushes from plain vertex lists and compare corners, counts or areas; the drawing
 * tests read back pixels. A listed decal belongs to the brush, so a test that keeps ownership
 * empties the list with Reset, and one that hands it over releases its own pointer.
 */
#include "entities/Decal.h"

#include <gtest/gtest.h>

#include "objects/BrushRenderSetup.h"
#include "objects/BrushTestSetup.h"
#include "renderer/GxTextureSupport.h"
#include "renderer/gx_Aux.h"
#include "renderer/gx_Texture.h"
#include "support/TempDir.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using brush_test::ExpectNear;

// Doubles keep the rounding of the reference far below the tolerance allowed for the float
// results.
struct V2 {
    double x, y;
};

// A reference written for the test: the convex polygon `poly` (counter-clockwise) clipped by the half-plane
// left of a -> b, one edge at a time (Sutherland and Hodgman).
std::vector<V2> ClipByEdge(const std::vector<V2>& poly, V2 a, V2 b)
{
    // Positive to the left of a -> b, zero on the line and negative to the right, growing in
    // proportion to the distance from the line.
    auto side = [&](V2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    std::vector<V2> out;
    for (size_t i = 0; i < poly.size(); i++) {
        const V2 p = poly[i], q = poly[(i + 1) % poly.size()];
        const double sp = side(p), sq = side(q);
        // A point on the line counts as inside, so a polygon that just touches the line keeps its
        // corner.
        if (sp >= 0) out.push_back(p);
        if ((sp >= 0) != (sq >= 0)) {
            // The side values shrink linearly along the edge, so their ratio gives the crossing:
            // sp = 3 and sq = -1 give t = 3 / 4.
            const double t = sp / (sp - sq);
            out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
    return out;
}

// Each pair of neighbours adds a cross product, and the sum is twice the signed area. The unit
// square gives 0 + 1 + 1 + 0 = 2 and so an area of 1; the absolute value makes the direction of
// the corners irrelevant.
double Area(const std::vector<V2>& poly)
{
    double twice = 0;
    for (size_t i = 0; i < poly.size(); i++) {
        const V2 p = poly[i], q = poly[(i + 1) % poly.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    return std::fabs(twice) * 0.5;
}

// Area of the rectangle [x0, x1] x [y0, y1] inside the triangle (a, b, c) of the x-y plane.
double ReferenceArea(double x0, double x1, double y0, double y1, V2 a, V2 b, V2 c)
{
    // ClipByEdge keeps what lies to the left of an edge, so a clockwise triangle is turned round
    // first; otherwise the cuts would throw away its inside.
    if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0) std::swap(b, c);
    std::vector<V2> poly = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    poly = ClipByEdge(poly, a, b);
    poly = ClipByEdge(poly, b, c);
    poly = ClipByEdge(poly, c, a);
    // Fewer than three points enclose no area. A polygon emptied by one cut passes through the
    // next ones still empty.
    return poly.size() < 3 ? 0.0 : Area(poly);
}

// Area of the piece's triangles seen along z (the x-y plane).
double PieceAreaAlongZ(const Decal& d)
{
    // The triangles are added one by one, so overlapping ones would show as too much area. Leaving
    // out z measures a tilted piece as the decal's projection sees it, which is what ReferenceArea
    // computes.
    double area = 0;
    for (int t = 0; t < d.GetTriangleCount(); t++) {
        const TRIANGLE& tri = d.GetTriangles()[t];
        const _D3DVECTOR a = d.GetXYZ()[tri.i[0]], b = d.GetXYZ()[tri.i[1]], c = d.GetXYZ()[tri.i[2]];
        area += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x)) * 0.5;
    }
    return area;
}

// A brush holding the given flat surfaces, each a list of vertices and triangles.
struct SurfaceSpec {
    std::vector<_D3DVECTOR> vertices;
    std::vector<TRIANGLE> triangles;
};

std::unique_ptr<Brush> MakeSurfaces(const std::vector<SurfaceSpec>& surfaces)
{
    // The lists run in parallel, entry i of each describing surface i, so they are filled together
    // and surface_count has to match their length.
    auto b = std::make_unique<Brush>();
    b->surface_count = int(surfaces.size());
    for (const SurfaceSpec& s : surfaces) {
        b->surface_vertex_count.push_back(int(s.vertices.size()));
        b->surface_tri_count.push_back(int(s.triangles.size()));
        b->surface_vertices.push_back(s.vertices);
        b->surface_tri_indices.push_back(s.triangles);
    }
    return b;
}

// One large triangle facing `normal` through the origin, far larger than the decals laid on it.
SurfaceSpec BigTriangle(const _D3DVECTOR& normal)
{
    // The helper axis must not be parallel to the normal, or the cross product would have no
    // length to normalise. Normals close to the y axis therefore start from x and the others from
    // y.
    _D3DVECTOR u = std::fabs(normal.y) > 0.9f ? _D3DVECTOR(1, 0, 0) : _D3DVECTOR(0, 1, 0);
    u = Normalize(CrossProduct(u, normal));
    const _D3DVECTOR w = CrossProduct(normal, u);  // u x w = normal: (a, b, c) below faces along normal
    const float r = 1000.0f;
    // In units of r the corners are (1, 0), (-1, 1) and (-1, -1) along u and w. The nearest edge
    // passes about 0.447 * 1000 = 447 units from the origin, so decals of a few dozen units laid
    // near it are not cut.
    return {{u * r, w * r - u * r, -(w * r) - u * r}, {{{0, 1, 2}}}};
}

const COLOR WHITE = {0xFFFFFFFF, 1.0f, 1.0f, 1.0f, 1.0f};

// Lays a decal without a texture on a flat surface; the 0 after the surface index would be 1 for a
// curved one. Position and normal are taken by value because Create writes the normalised normal
// back into its argument. The result is 1 when a piece was laid and 0 when nothing was covered or
// the request was refused.
unsigned char Lay(Decal& d, Brush& b, _D3DVECTOR position, _D3DVECTOR normal, float sx, float sy, float rotation = 0.0f,
                  int surface = 0)
{
    return d.Create(&b, surface, 0, 0xFFFFFFFF, WHITE, position, normal, sx, sy, rotation);
}

}  // namespace

TEST(DecalTest, ADecalInsideOneTriangleIsItsFourCornersInTheFrameOfItsNormal)
{
    // Axes worked out from the tangent rules: corners are P - hx X + hy Y, P + hx X + hy Y, ...
    struct Case {
        const char* name;
        _D3DVECTOR normal, x_axis, y_axis;
    };
    const Case cases[] = {
        {"wall facing +x", {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {"wall facing -x", {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"wall facing +z", {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {"wall facing -z", {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        {"floor", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},           {"ceiling", {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto brush = MakeSurfaces({BigTriangle(c.normal)});
        auto d = std::make_unique<Decal>();
        const _D3DVECTOR p = c.normal * 2.0f + c.x_axis * 5.0f;  // 2 units in front of the wall
        // The normal is three times too long and the position hangs off the wall, so correct
        // corners also show that Create normalises the one and brings the other down onto the
        // surface.
        ASSERT_EQ(Lay(*d, *brush, p, c.normal * 3.0f, 40.0f, 20.0f), 1);
        ASSERT_EQ(d->GetVertexCount(), 4);
        ASSERT_EQ(d->GetTriangleCount(), 2);
        const _D3DVECTOR on_wall = c.x_axis * 5.0f;
        const _D3DVECTOR want[4] = {on_wall - c.x_axis * 20 + c.y_axis * 10, on_wall + c.x_axis * 20 + c.y_axis * 10,
                                    on_wall + c.x_axis * 20 - c.y_axis * 10, on_wall - c.x_axis * 20 - c.y_axis * 10};
        // u runs along X, from 0 at -20 to 1 at +20, and v runs against Y, from 0 at +10 to 1 at
        // -10.
        const UVVector uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; k++) {
            SCOPED_TRACE(k);
            ExpectNear(d->GetXYZ()[k], want[k], 1e-3f);
            EXPECT_NEAR(d->GetUV()[k].u, uv[k].u, 1e-5f);
            EXPECT_NEAR(d->GetUV()[k].v, uv[k].v, 1e-5f);
        }
        for (int t = 0; t < 2; t++) {
            const TRIANGLE& tri = d->GetTriangles()[t];
            const _D3DVECTOR* v = d->GetXYZ();
            // The cross product of two edges points to the side a triangle faces, which must be
            // the side the wall faces.
            EXPECT_GT(DotProduct(CrossProduct(v[tri.i[1]] - v[tri.i[0]], v[tri.i[2]] - v[tri.i[0]]), c.normal), 0.0f);
        }
        EXPECT_EQ(brush->decal_list.GetCount(), 1);
        EXPECT_EQ(brush->decal_list.Get(0), d.get());
        // The unique_ptr owns the decal and destroys it before the brush goes, so the list has to
        // let go of the pointer first.
        brush->decal_list.Reset();
    }
}

TEST(DecalTest, CreateNormalisesTheCallersNormalAndKeepsThePlacement)
{
    auto brush = MakeSurfaces({BigTriangle({0, 0, 1})});
    Decal d;
    _D3DVECTOR normal(0, 0, 7);
    _D3DVECTOR position(1, 2, 0);
    ASSERT_EQ(d.Create(brush.get(), 0, 0, 0xFFFFFFFF, WHITE, position, normal, 8, 4, 30), 1);
    // The caller's variable itself is changed, from (0, 0, 7) to (0, 0, 1).
    ExpectNear(normal, {0, 0, 1}, 0);
    ExpectNear(d.GetNormal(), {0, 0, 1}, 0);
    ExpectNear(d.GetPosition(), position, 0);
    EXPECT_EQ(d.GetRotation(), 30.0f);
    EXPECT_EQ(d.GetXSize(), 8.0f);
    EXPECT_EQ(d.GetYSize(), 4.0f);
    EXPECT_EQ(d.owner, brush.get());
    brush->decal_list.Reset();
}

TEST(DecalTest, OnlyTrianglesNearTheDecalAndFacingItAreCovered)
{
    struct Case {
        const char* name;
        float distance;      // of the position in front of the wall
        float tilt_degrees;  // of the wall's triangle from the decal's normal
        int pieces;
    };
    // The distance limit applies on both sides of the wall, and 3.9 is within it while 5 is not.
    // The tilt limit lies between 55 and 70 degrees, where the cosine falls from about 0.57 to
    // 0.34.
    const Case cases[] = {
        {"on the wall", 0.0f, 0.0f, 1},        {"3.9 in front", 3.9f, 0.0f, 1}, {"3.9 behind", -3.9f, 0.0f, 1},
        {"5 in front", 5.0f, 0.0f, 0},         {"5 behind", -5.0f, 0.0f, 0},    {"tilted 55 degrees", 0.0f, 55.0f, 1},
        {"tilted 70 degrees", 0.0f, 70.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float a = c.tilt_degrees * 3.14159265f / 180.0f;
        // The wall turns about the y axis and still passes through the origin, so in the tilted
        // cases the angle alone decides.
        auto brush = MakeSurfaces({BigTriangle({std::sin(a), 0, std::cos(a)})});
        auto d = std::make_unique<Decal>();
        EXPECT_EQ(Lay(*d, *brush, {0, 0, c.distance}, {0, 0, 1}, 10, 10), c.pieces);
        // A decal that covers nothing is not entered in the list either, so the same number serves
        // for the result and the list.
        EXPECT_EQ(brush->decal_list.GetCount(), c.pieces);
        brush->decal_list.Reset();
    }
}

TEST(DecalTest, ARotationTurnsBothAxes)
{
    // On a floor X = (1, 0, 0) and Y = (0, 0, 1); turned by 90 degrees X becomes (0, 0, -1) and Y (1, 0, 0).
    auto brush = MakeSurfaces({BigTriangle({0, 1, 0})});
    Decal d;
    ASSERT_EQ(Lay(d, *brush, {0, 0, 0}, {0, 1, 0}, 40, 20, 90.0f), 1);
    ASSERT_EQ(d.GetVertexCount(), 4);
    ExpectNear(d.GetXYZ()[0], {10, 0, 20}, 1e-3f);   // -20 X + 10 Y
    ExpectNear(d.GetXYZ()[1], {10, 0, -20}, 1e-3f);  // +20 X + 10 Y
    ExpectNear(d.GetXYZ()[2], {-10, 0, -20}, 1e-3f);
    ExpectNear(d.GetXYZ()[3], {-10, 0, 20}, 1e-3f);
    brush->decal_list.Reset();
}

TEST(DecalTest, PiecesCoverWhatAPlainClipperGivesForRandomTriangles)
{
    // The fixed seed lets a failing run be repeated, and the traced n tells which triangle it was.
    std::mt19937 rng(20261219);
    std::uniform_real_distribution<float> coord(-60.0f, 60.0f), size(1.0f, 80.0f), height(-2.0f, 2.0f);
    int covered = 0;
    for (int n = 0; n < 2000; n++) {
        SCOPED_TRACE(n);
        SurfaceSpec s;
        for (int k = 0; k < 3; k++) s.vertices.push_back({coord(rng), coord(rng), height(rng)});
        const _D3DVECTOR& a = s.vertices[0];
        const _D3DVECTOR face = CrossProduct(s.vertices[1] - a, s.vertices[2] - a);
        // Swapping two corners turns the triangle towards +z, the way the decal faces. The sign of
        // face.z is out of date from here on, so just its size is used.
        if (face.z < 0) std::swap(s.vertices[1], s.vertices[2]);
        // face.z is twice the area seen along z, so this skips triangles under 25 square units in
        // that view. It also skips tilts beyond 60 degrees, whose cosine is 0.5, which keeps the
        // samples on the side of the tilt limit where a piece is due.
        if (std::fabs(face.z) < 50.0f || std::fabs(face.z) < 0.5f * Magnitude(face)) continue;
        s.triangles = {{{0, 1, 2}}};
        auto brush = MakeSurfaces({s});
        const _D3DVECTOR p(coord(rng), coord(rng), 0.0f);
        const float sx = size(rng), sy = size(rng);
        auto d = std::make_unique<Decal>();
        // Facing +z, X is (-1, 0, 0) and Y (0, 1, 0): the rectangle spans p.x -+ sx / 2, p.y -+ sy / 2.
        const bool laid = Lay(*d, *brush, p, {0, 0, 1}, sx, sy) == 1;
        const auto& v = s.vertices;
        const double want = ReferenceArea(p.x - sx / 2, p.x + sx / 2, p.y - sy / 2, p.y + sy / 2, {v[0].x, v[0].y},
                                          {v[1].x, v[1].y}, {v[2].x, v[2].y});
        const _D3DVECTOR m = Normalize(CrossProduct(v[1] - v[0], v[2] - v[0]));
        // The product with the unit normal m is the distance from the position to the triangle's
        // plane. It can pass 4 although the heights stay within 2, because a tilted plane climbs
        // further where the position lies beyond the triangle.
        const bool touching = std::fabs(DotProduct(m, p - v[0])) <= 4.0f;  // else no piece at all
        const double got = laid ? PieceAreaAlongZ(*d) : 0.0;
        // Here the reference area may well be positive, as a wide decal can reach the triangle
        // from afar, so it is not compared.
        if (!touching) {
            EXPECT_FALSE(laid);
            brush->decal_list.Reset();
            continue;
        }
        // The tolerance grows with the decal, about 6.4 for one of 80 x 80, and the fixed part
        // serves the small ones. When nothing was laid, got is 0 and the reference must be close
        // to 0 too.
        EXPECT_NEAR(got, want, 1e-3 * (sx * sy) + 1e-3);
        if (laid) {
            covered++;
            for (int k = 0; k < d->GetVertexCount(); k++) {
                const _D3DVECTOR q = d->GetXYZ()[k];
                EXPECT_LE(std::fabs(q.x - p.x), sx / 2 + 1e-2f);
                EXPECT_LE(std::fabs(q.y - p.y), sy / 2 + 1e-2f);
                EXPECT_GE(d->GetUV()[k].u, -1e-4f);
                EXPECT_LE(d->GetUV()[k].u, 1.0001f);
            }
        }
        brush->decal_list.Reset();
    }
    // Without this the test could pass although nearly all triangles were skipped or missed.
    EXPECT_GT(covered, 300);
}

TEST(DecalTest, CornersOnASharedDiagonalBelongToBothHalvesOfAFace)
{
    // A 128 x 128 face cut along its diagonal; the decal's corners (-32, -32) and (32, 32) lie on the cut.
    SurfaceSpec quad;
    quad.vertices = {{-64, -64, 0}, {64, -64, 0}, {64, 64, 0}, {-64, 64, 0}};
    // Both triangles use vertices 0 and 2, the ends of the diagonal from (-64, -64) to (64, 64).
    quad.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
    // A square turned by quarter turns covers the same ground, so the expected counts stay the
    // same while the order of the corners and their rounding change.
    for (float rotation : {0.0f, 90.0f, 180.0f}) {
        SCOPED_TRACE(rotation);
        auto brush = MakeSurfaces({quad});
        Decal d;
        ASSERT_EQ(Lay(d, *brush, {0, 0, 0}, {0, 0, 1}, 64, 64, rotation), 1);
        // A shared corner that rounding put outside one half would change this count or leave a
        // gap in the area below.
        EXPECT_EQ(d.GetVertexCount(), 6);  // two triangles of three points each
        EXPECT_NEAR(PieceAreaAlongZ(d), 64.0 * 64.0, 1e-2);
        brush->decal_list.Reset();
    }
}

TEST(DecalTest, OnABoxOnlyTheFaceAlongTheNormalTakesAPieceClippedToIt)
{
    auto box = brush_test::MakeBrush(BRUSH_BOX, {-64, -64, -64}, {64, 64, 64}, {0, 0, 0});
    int pieces = 0;
    double area = 0;
    // Each face of the box is offered the same decal; those that are turned away or stand at right
    // angles to the normal must refuse it.
    for (int s = 0; s < box->surface_count; s++) {
        // A decal that was refused is not in the list, so the unique_ptr deletes it at the end of
        // the pass.
        auto d = std::make_unique<Decal>();
        // Hangs 16 units over the box's edge at x = 64.
        if (Lay(*d, *box, {60, 0, 64}, {0, 0, 1}, 40, 32, 0.0f, s) == 1) {
            pieces++;
            area += PieceAreaAlongZ(*d);
            for (int k = 0; k < d->GetVertexCount(); k++) EXPECT_NEAR(d->GetXYZ()[k].z, 64.0f, 1e-3f);
            d.release();  // the box owns it now
        }
    }
    EXPECT_EQ(pieces, 1);
    EXPECT_EQ(box->decal_list.GetCount(), 1);
    // The decal reaches from x = 40 to 80 and from y = -16 to 16; the face ends at x = 64, which
    // leaves a width of 24 and the full height of 32.
    EXPECT_NEAR(area, 24.0 * 32.0, 1e-2);  // x from 40 to 64
}

TEST(DecalTest, DegenerateRequestsLayNothing)
{
    struct Case {
        const char* name;
        int surface;
        _D3DVECTOR normal;
        float sx, sy;
        _D3DVECTOR position;
    };
    const float inf = INFINITY;
    // The brush has a single surface, so index 1 is the first one past the end.
    const Case cases[] = {
        {"no such surface", 1, {0, 0, 1}, 10, 10, {0, 0, 0}},    {"negative surface", -1, {0, 0, 1}, 10, 10, {0, 0, 0}},
        {"zero normal", 0, {0, 0, 0}, 10, 10, {0, 0, 0}},        {"zero width", 0, {0, 0, 1}, 0, 10, {0, 0, 0}},
        {"negative height", 0, {0, 0, 1}, 10, -1, {0, 0, 0}},    {"endless width", 0, {0, 0, 1}, inf, 10, {0, 0, 0}},
        {"far off position", 0, {0, 0, 1}, 10, 10, {inf, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto brush = MakeSurfaces({BigTriangle({0, 0, 1})});
        Decal d;
        // Create takes the normal by reference and may rewrite it, so it gets a copy and the table
        // stays as it is.
        _D3DVECTOR normal = c.normal;
        EXPECT_EQ(d.Create(brush.get(), c.surface, 0, 0xFFFFFFFF, WHITE, *const_cast<_D3DVECTOR*>(&c.position), normal,
                           c.sx, c.sy, 0),
                  0);
        // A refused decal must not be listed, because it is destroyed at the end of the pass
        // before the brush is.
        EXPECT_EQ(brush->decal_list.GetCount(), 0);
    }
}

TEST(DecalTest, TrianglesNamingMissingVerticesTakeNoPart)
{
    SurfaceSpec s = BigTriangle({0, 0, 1});
    // Index 7 lies past the three vertices. The bad triangle is put first, so the four corners
    // found below show that the good one after it is still reached.
    s.triangles.insert(s.triangles.begin(), TRIANGLE{{0, 1, 7}});
    auto brush = MakeSurfaces({s});
    Decal d;
    ASSERT_EQ(Lay(d, *brush, {0, 0, 0}, {0, 0, 1}, 10, 10), 1);
    EXPECT_EQ(d.GetVertexCount(), 4);
    brush->decal_list.Reset();
}

TEST(DecalTest, CurvedSurfacesAreTakenWhenAskedFor)
{
    auto brush = MakeSurfaces({});
    const SurfaceSpec s = BigTriangle({0, 0, 1});
    brush->curved_surface_count = 1;
    brush->curved_surface_vertex_count = {3};
    brush->curved_surface_tri_count = {1};
    brush->curved_surface_vertices = {s.vertices};
    brush->curved_surface_tri_indices = {s.triangles};
    Decal flat, curved;
    // The brush has no flat surface, so index 0 finds nothing here. With the curved flag set to 1
    // in the next call, the same index counts within the curved surfaces.
    EXPECT_EQ(Lay(flat, *brush, {0, 0, 0}, {0, 0, 1}, 10, 10), 0);
    _D3DVECTOR p(0, 0, 0), n(0, 0, 1);
    EXPECT_EQ(curved.Create(brush.get(), 0, 1, 0xFFFFFFFF, WHITE, p, n, 10, 10, 0), 1);
    brush->decal_list.Reset();
}

TEST(DecalTest, PickingHitsAPieceOnlyFromItsFront)
{
    auto brush = MakeSurfaces({BigTriangle({0, 0, 1})});
    Decal d;
    ASSERT_EQ(Lay(d, *brush, {0, 0, 0}, {0, 0, 1}, 10, 10), 1);
    struct Case {
        const char* name;
        _D3DVECTOR from, ray;
        unsigned char hit;
    };
    // The decal reaches 5 units to each side. The slanted ray meets z = 0 at 10 - 14.9 = -4.9 in x
    // and y, just inside the corner, while the ray at x = 6 passes outside.
    const Case cases[] = {
        {"straight on", {0, 0, 50}, {0, 0, -1}, 1},
        {"slanted onto a corner", {10, 10, 10}, Normalize({-14.9f, -14.9f, -10}), 1},
        {"beside it", {6, 0, 50}, {0, 0, -1}, 0},
        {"from behind", {0, 0, -50}, {0, 0, 1}, 0},
        {"away from it", {0, 0, 50}, {0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _D3DVECTOR from = c.from, ray = c.ray;
        EXPECT_EQ(d.TestSelection(from, ray), c.hit);
    }
    brush->decal_list.Reset();
}

// A wall at depth 10 facing the camera (normal -z), drawn grey; a 4 x 4 decal at its centre covers the
// pixels of x, y in -2..2 at depth 10: 128 -+ 25.6.
class DecalDrawTest : public brush_render::BrushRenderTest {
protected:
    void SetUp() override
    {
        BrushRenderTest::SetUp();
        // The wall is moved before MakeSurfaces copies its vertices into the brush; a later move
        // would not reach the brush.
        for (_D3DVECTOR& v : wall.vertices) v.z += 10.0f;
        brush = MakeSurfaces({wall});
    }
    void TearDown() override
    {
        // The order matters: first the decals, then the textures they may use, and the base class
        // last.
        brush->ResetDecals();  // the pieces it owns
        gxtest::DestroyEveryTexture();
        BrushRenderTest::TearDown();
    }
    void DrawWall()
    {
        // The frame is left open so that the caller can draw the decal over the wall and then call
        // EndFrame.
        BeginFrame(true);
        // The wall enters the depth buffer at the depth of the decal, so the decal's own drawing
        // has to hold its place against the surface it lies on.
        gxiSetStateValue(GX_RS_ZENABLE, 1);
        // One and zero replace the frame's colour, so the wall comes out as exactly 0x808080, the
        // value the opaque decal is multiplied with.
        gxAlphaBlend(BM_ONE, BM_ZERO);
        gxColorOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
        gxAlphaOp(OP_SELECTARG2, ARG_TEXTURE, ARG_DIFFUSE, 0);
        gxBeginIndexed(VT_XYZ | VT_DIFFUSE, PT_TRI_LIST);
        for (const _D3DVECTOR& v : wall.vertices) {
            gxiDiffuse(0xFF808080);
            gxXYZ(v.x, v.y, v.z);
        }
        gxIndexFace(0, 1, 2);
        gxEnd(0);
    }
    // The decal's colour inside it, and the wall's beside it.
    void ExpectDecalColour(uint32_t inside)
    {
        EXPECT_EQ(brush_render::ColourAt(128, 128), inside);
        // The edge lies 25.6 pixels from the centre, so 24 is inside and 27 outside, with more
        // than a pixel to spare for rounding.
        EXPECT_EQ(brush_render::ColourAt(128 - 24, 128 + 24), inside);
        EXPECT_EQ(brush_render::ColourAt(128 - 27, 128), 0x808080u);
        EXPECT_EQ(brush_render::ColourAt(128, 128 + 27), 0x808080u);
    }

    bh_test::TempDir dir;
    // Each test gets its own fixture object, so the shift made in SetUp starts from this triangle
    // again.
    SurfaceSpec wall = BigTriangle({0, 0, -1});
    std::unique_ptr<Brush> brush;
};

TEST_F(DecalDrawTest, AnOpaqueDecalMultipliesTheFrameAndAnAlphaDecalIsBlendedOverIt)
{
    // Opaque: texture + diffuse (0) times the frame, (255, 0, 255) x 0x80 = (0x80, 0, 0x80). Alpha: the texture
    // alone, opaque red.
    gxtest::WriteTga("Textures/t/magenta.tga", 4, 4, 24, gxtest::Uniform(4, 4, {255, 0, 255}));
    // The bytes of a pixel run blue, green, red, alpha, which makes this an opaque red.
    gxtest::WriteTga("Textures/t/red.tga", 4, 4, 32, gxtest::Uniform(4, 4, {0, 0, 255, 255}));
    struct Case {
        const char* name;
        uint32_t want;
    };
    for (const Case& c : {Case{"magenta", 0x800080u}, Case{"red", 0xFF0000u}}) {
        SCOPED_TRACE(c.name);
        const uint32_t tex = gxTGet("Textures\\t", c.name, 4);
        ASSERT_NE(tex, GX_NO_TEXTURE);
        auto d = std::make_unique<Decal>();
        _D3DVECTOR p(0, 0, 10), n(0, 0, -1);
        ASSERT_EQ(d->Create(brush.get(), 0, 0, tex, COLOR{0, 0, 0, 0, 0}, p, n, 4, 4, 0), 1);
        // The kind of decal follows from the texture: the 32-bit red one sets the flag and the
        // 24-bit magenta one does not.
        EXPECT_EQ(d->alpha_decal, c.want == 0xFF0000u ? 1 : 0);
        DrawWall();
        d->Render();
        EndFrame();
        ExpectDecalColour(c.want);
        brush->ResetDecals();
        // The brush has just disposed of the decal, so the pointer is given up here to keep the
        // unique_ptr from deleting it a second time.
        d.release();
    }
}

TEST_F(DecalDrawTest, TheSelectionMaskCoversThePieceInFrontOfItsSurface)
{
    auto d = std::make_unique<Decal>();
    ASSERT_EQ(Lay(*d, *brush, {0, 0, 10}, {0, 0, -1}, 4, 4), 1);
    d.release();  // the brush owns it
    DrawWall();
    // Taken after the wall and just before the mask, so the comparison below covers what
    // RenderSelectionMask alone does to the matrix.
    const D3DMATRIX projection = gxvMatrices[GXM_PROJ];
    // The decal is reached through the list because d is empty after the release.
    brush->decal_list.Get(0)->RenderSelectionMask(0xFFFF0000);
    EndFrame();
    // The mask replaces the wall's grey with its own colour; the pixels are read back without the
    // alpha byte, so 0xFFFF0000 becomes 0xFF0000.
    ExpectDecalColour(0xFF0000u);
    // The projection is back as it was and depth writing on again.
    EXPECT_EQ(std::memcmp(&gxvMatrices[GXM_PROJ], &projection, sizeof projection), 0);
    EXPECT_EQ(gxvLastStateValues[GX_RS_ZWRITEENABLE], 1u);
}
