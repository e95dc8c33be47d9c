// Shadow segments: the octal tree walk and the brushes it tests against a brute-force test of every
// triangle written here, the brushes that never cast shadows, the self-shadow distance, and the tint of
// see-through texels.
#include "compiler/LightingTestSetup.h"

#include "compiler/WorldSubdivide.h"

#include <cstring>
#include <random>
#include <string>

using namespace lighting_test;

namespace {

using LightingShadowsTest = LightingTest;

// A tree of a root cube and its eight children, every child listing every brush.
void FlatTree(LightingScene& s, float half_side, int brushes)
{
    s.tree.assign(9, ShadowLeaf{});
    ShadowLeaf& root = s.tree[0];
    root.type = 0;
    root.min = _D3DVECTOR(-half_side), root.max = _D3DVECTOR(half_side), root.half = _D3DVECTOR(0.0f);
    for (int k = 0; k < 8; k++) {
        root.child[k] = k + 1;
        ShadowLeaf& c = s.tree[size_t(k + 1)];
        c.type = 2;
        const bool high_x = k == 1 || k == 2 || k == 5 || k == 6, high_y = k < 4,
                   high_z = k == 0 || k == 1 || k == 4 || k == 5;
        c.min = {high_x ? 0.0f : -half_side, high_y ? 0.0f : -half_side, high_z ? 0.0f : -half_side};
        c.max = {high_x ? half_side : 0.0f, high_y ? half_side : 0.0f, high_z ? half_side : 0.0f};
        c.half = (c.min + c.max) * 0.5f;
        for (int b = 0; b < brushes; b++) c.brushes.push_back(b);
    }
    s.PrepareTree();
}

struct D3 {
    double x, y, z;
};
D3 D(const _D3DVECTOR& v)
{
    return {v.x, v.y, v.z};
}
D3 Sub(D3 a, D3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 Cross(D3 a, D3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(D3 a, D3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// What the brute force says of one segment: 1 blocked, 0 free, -1 too close to an edge to tell.
int BruteForce(const World& scene, const _D3DVECTOR& light, const _D3DVECTOR& sample)
{
    const D3 a = D(light), b = D(sample), dir = Sub(b, a);
    int verdict = 0;
    for (int i = 0; i < scene.GetBrushCount(); i++) {
        const Brush& br = *scene.GetBrush(i);
        if (br.type == BRUSH_PORTAL || br.type == BRUSH_OCCLUDER || (br.properties & BRUSH_PROP_NO_SHADOWS)) continue;
        for (int s = 0; s < br.surface_count; s++)
            for (const TRIANGLE& t : br.surface_tri_indices[size_t(s)]) {
                const D3 p0 = D(br.surface_vertices[size_t(s)][t.i[0]]), p1 = D(br.surface_vertices[size_t(s)][t.i[1]]),
                         p2 = D(br.surface_vertices[size_t(s)][t.i[2]]);
                const D3 n = Cross(Sub(p1, p0), Sub(p2, p0));
                const double denom = Dot(dir, n);
                if (denom >= 0.0) continue;  // only the front side blocks
                const double t_hit = Dot(Sub(p0, a), n) / denom;
                if (t_hit < 0.0 || t_hit > 1.0) continue;
                const D3 hit = {a.x + dir.x * t_hit, a.y + dir.y * t_hit, a.z + dir.z * t_hit};
                const D3 to_sample = Sub(hit, b);
                const double dist2 = Dot(to_sample, to_sample);
                // Barycentric edge functions, scaled by the edge length: distance to each edge.
                const double nn = std::sqrt(Dot(n, n));
                const double e0 =
                    Dot(Cross(Sub(p1, p0), Sub(hit, p0)), n) / nn / std::sqrt(Dot(Sub(p1, p0), Sub(p1, p0)));
                const double e1 =
                    Dot(Cross(Sub(p2, p1), Sub(hit, p1)), n) / nn / std::sqrt(Dot(Sub(p2, p1), Sub(p2, p1)));
                const double e2 =
                    Dot(Cross(Sub(p0, p2), Sub(hit, p2)), n) / nn / std::sqrt(Dot(Sub(p0, p2), Sub(p0, p2)));
                const double edge = std::min({std::fabs(e0), std::fabs(e1), std::fabs(e2)});
                const bool inside = e0 >= 0 && e1 >= 0 && e2 >= 0;
                if (edge < 0.01 || std::fabs(std::sqrt(dist2) - 8.0) < 0.01 || t_hit < 1e-4 || t_hit > 1 - 1e-4) {
                    if (inside || edge < 0.01) verdict = -1;
                    continue;
                }
                if (inside && dist2 >= 64.0) return 1;
            }
    }
    return verdict;
}

}  // namespace

TEST_F(LightingShadowsTest, SegmentsAgreeWithATestOfEveryTriangle)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-400.0f, 400.0f), extent(4.0f, 120.0f);
    for (int k = 0; k < 40; k++) {
        const _D3DVECTOR lo(coordinate(random), coordinate(random), coordinate(random));
        AddBox(lo, lo + _D3DVECTOR(extent(random), extent(random), extent(random)));
    }
    LightingScene s;
    s.Capture(*scene, nullptr);
    FlatTree(s, 1024.0f, scene->GetBrushCount());
    SeeThroughHits hits;
    ShadowScratch leaves;
    int blocked = 0, free = 0;
    for (int k = 0; k < 4000; k++) {
        const _D3DVECTOR a(coordinate(random), coordinate(random), coordinate(random));
        const _D3DVECTOR b(coordinate(random), coordinate(random), coordinate(random));
        const int want = BruteForce(*scene, a, b);
        if (want < 0) continue;
        const bool got = s.RayTraceFast(b, a, b - a, hits, leaves);
        ASSERT_EQ(got, want == 1) << "segment " << k;
        (got ? blocked : free)++;
    }
    // Both outcomes were met often enough to mean something.
    EXPECT_GT(blocked, 500);
    EXPECT_GT(free, 500);
}

TEST_F(LightingShadowsTest, SomeBrushesNeverCastShadows)
{
    // A wall between light (y 100) and sample (y -100), facing the light; each case changes the wall.
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t properties;
        const char* linked_type;
        bool blocks;
    };
    const Case cases[] = {
        {"plain wall", BRUSH_BOX, 0, nullptr, true},
        {"portal", BRUSH_PORTAL, 0, nullptr, false},
        {"occluder", BRUSH_OCCLUDER, 0, nullptr, false},
        {"No Shadows", BRUSH_BOX, BRUSH_PROP_NO_SHADOWS, nullptr, false},
        {"trigger volume", BRUSH_BOX, 0, "BOX_TRIGGER", false},
        {"environment", BRUSH_BOX, 0, "ENVIRONMENT", false},
        {"other case of trigger", BRUSH_BOX, 0, "box_trigger", true},
        {"no material", BRUSH_BOX, 0, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalReset();
        Brush* wall = AddBox({-50, -10, -50}, {50, 10, 50}, std::strcmp(c.name, "no material") ? 1 : 0);
        wall->type = c.type;
        wall->properties = c.properties;
        if (c.linked_type) wall->AddLinkedObjectID(AddEntity(c.linked_type, {0, 0, 0})->GetObjectID());
        LightingScene s;
        s.Capture(*scene, nullptr);
        FlatTree(s, 512.0f, 1);
        SeeThroughHits hits;
        ShadowScratch leaves;
        const _D3DVECTOR light(3, 100, 4), sample(-2, -100, 1);
        EXPECT_EQ(s.RayTraceFast(sample, light, sample - light, hits, leaves), c.blocks);
        // From below, the bottom face is the front one: it blocks the other way round as well; a single
        // face seen from behind never does.
        EXPECT_EQ(s.RayTraceFast(light, sample, light - sample, hits, leaves), c.blocks);
    }
    GlobalReset();
    AddPolygon({{-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}}, {0, 1, 0});
    LightingScene s;
    s.Capture(*scene, nullptr);
    FlatTree(s, 512.0f, 1);
    SeeThroughHits hits;
    ShadowScratch leaves;
    const _D3DVECTOR up(0, 100, 0), down(0, -100, 0);
    EXPECT_TRUE(s.RayTraceFast(down, up, down - up, hits, leaves));
    EXPECT_FALSE(s.RayTraceFast(up, down, up - down, hits, leaves));
    // A sample whose segment ends outside the tree is never blocked.
    EXPECT_FALSE(s.RayTraceFast(_D3DVECTOR(0, -600, 0), up, _D3DVECTOR(0, -700, 0), hits, leaves));
}

TEST_F(LightingShadowsTest, CrossingsNearTheSampleAreItsOwnSurface)
{
    AddPolygon({{-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}}, {0, 1, 0});
    LightingScene s;
    s.Capture(*scene, nullptr);
    FlatTree(s, 512.0f, 1);
    SeeThroughHits hits;
    ShadowScratch leaves;
    const _D3DVECTOR light(0, 100, 0);
    for (const auto& [depth, blocks] : {std::pair{7.9f, false}, std::pair{8.0f, true}, std::pair{0.0f, false}}) {
        const _D3DVECTOR sample(0, -depth, 0);
        EXPECT_EQ(s.RayTraceFast(sample, light, sample - light, hits, leaves), blocks) << depth;
    }
}

TEST_F(LightingShadowsTest, SeeThroughTexelsTintTheLightFromTheLightTowardsTheSample)
{
    // Two panes between light and sample, each a see-through material with a one-texel texture: red glass
    // near the light, blue glass near the sample, both half opaque, and a clear pane that changes nothing.
    const int red = AddMaterial("red"), blue = AddMaterial("blue"), clear = AddMaterial("clear");
    const int opaque_texel = AddMaterial("solid texel");
    AddPolygon({{-50, 50, -50}, {-50, 50, 50}, {50, 50, 50}, {50, 50, -50}}, {0, 1, 0}, red);
    AddPolygon({{-50, -50, -50}, {-50, -50, 50}, {50, -50, 50}, {50, -50, -50}}, {0, 1, 0}, blue);
    AddPolygon({{-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}}, {0, 1, 0}, clear);
    LightingScene s;
    s.Capture(*scene, nullptr);
    FlatTree(s, 512.0f, 3);
    auto glass = [&](int m, uint32_t argb) {
        LightingMaterial& g = s.materials[size_t(m)];
        g.transparent = g.has_texture = true;
        g.width = g.height = 1;
        g.texels = {argb};
    };
    glass(red, 0x80FF0000), glass(blue, 0x800000FF), glass(clear, 0x00FFFFFF), glass(opaque_texel, 0xFF808080);
    LightingWork w(s);
    // The segment crosses two leaves that both list every pane: each hit is recorded, and applied, twice.
    const _D3DVECTOR light(10, 100, -20), sample(10, -100, -20);
    ASSERT_FALSE(s.RayTraceFast(sample, light, sample - light, w.hits, w.shadow));
    ASSERT_EQ(w.hits.rt_count, 6);
    float r = 1, g = 1, b = 1;
    w.CalculateFilteredColor(r, g, b);
    const float k = 127.0f / 255.0f;  // 255 - alpha 128
    // Towards red twice (r stays, g and b fall to k^2), then towards blue twice.
    EXPECT_NEAR(r, k * k, 1e-5f);
    EXPECT_NEAR(g, k * k * k * k, 1e-5f);
    EXPECT_NEAR(b, k * k * k * k - k * k + 1, 1e-5f);
    EXPECT_GT(b, r);
    for (int i = 0; i < 6; i++) EXPECT_EQ(w.hits.rt_param[size_t(i)], -1.0f);

    // A texel of full alpha blocks like an opaque surface.
    scene->GetBrush(2)->surface_texture[0].index = opaque_texel;
    LightingScene t;
    t.Capture(*scene, nullptr);
    FlatTree(t, 512.0f, 3);
    t.materials = s.materials;
    EXPECT_TRUE(t.RayTraceFast(sample, light, sample - light, w.hits, w.shadow));
}

TEST_F(LightingShadowsTest, TexelCoordinatesWrapAtTheTextureEdge)
{
    // A 4 x 1 texture: columns 0 opaque, 1 to 3 clear. A hit whose wrapped u rounds to column 4 reads
    // column 0 again (addressing wraps), never the texel past the row.
    const int m = AddMaterial("strip");
    Brush* pane = AddPolygon({{-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}}, {0, 1, 0}, m);
    // u runs 0.5 .. 1.0 across the pane in x; the hit at x = 49 has u = 0.995, column trunc(4 x 0.99 + 0.5) = 4.
    pane->surface_uv[0] = {{0.5f, 0}, {0.5f, 0}, {1.0f, 0}, {1.0f, 0}};
    LightingScene s;
    s.Capture(*scene, nullptr);
    FlatTree(s, 512.0f, 1);
    LightingMaterial& g = s.materials[size_t(m)];
    g.transparent = g.has_texture = true;
    g.width = 4, g.height = 1;
    g.texels = {0xFF000000, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF};
    SeeThroughHits hits;
    ShadowScratch leaves;
    const _D3DVECTOR light(49, 100, 0), sample(49, -100, 0);
    EXPECT_TRUE(s.RayTraceFast(sample, light, sample - light, hits, leaves));
    const _D3DVECTOR light2(10, 100, 0), sample2(10, -100, 0);  // u = 0.8: column 3, clear
    EXPECT_FALSE(s.RayTraceFast(sample2, light2, sample2 - light2, hits, leaves));
}

TEST_F(LightingShadowsTest, TheFrozenTreeIsWalkedLikeTheCompilersAndRaysAgreeWithEveryTriangle)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-600.0f, 600.0f), extent(8.0f, 90.0f);
    for (int k = 0; k < 120; k++) {
        const _D3DVECTOR lo(coordinate(random), coordinate(random), coordinate(random));
        AddBox(lo, lo + _D3DVECTOR(extent(random), extent(random), extent(random)));
    }
    WorldSubdivide& compile = globals.Subdivide();
    compile.BuildOctalTree();
    ASSERT_GT(compile.GetOctalLeafCount(), 9);
    LightingScene s;
    s.Capture(*scene, &compile);
    SeeThroughHits hits;
    ShadowScratch scratch;
    std::vector<int> mine;
    int blocked = 0;
    for (int k = 0; k < 3000; k++) {
        _D3DVECTOR a(coordinate(random), coordinate(random), coordinate(random));
        _D3DVECTOR b(coordinate(random), coordinate(random), coordinate(random));
        s.TraceOctalTree(a, b, mine);
        const Selection* theirs = compile.TraceOctalTree(a, b);
        ASSERT_EQ(int(mine.size()), theirs->GetItemCount()) << k;
        for (size_t i = 0; i < mine.size(); i++) ASSERT_EQ(mine[i], theirs->GetItem(int(i)));
        const int want = BruteForce(*scene, a, b);
        if (want < 0) continue;
        const bool got = s.RayTraceFast(b, a, b - a, hits, scratch);
        ASSERT_EQ(got, want == 1) << "segment " << k;
        blocked += got;
    }
    EXPECT_GT(blocked, 300);
}

TEST_F(LightingShadowsTest, ABrushInALeafTheSegmentCutsAcrossByLessThanAUnitStillBlocks)
{
    // The compiler's tree of a 164-unit cube cut once at 50: the outer box and the little boxes at the
    // centre reach every leaf, the blocker only the leaf of high x, low y and high z.
    AddBox({0, 0, 0}, {100, 100, 100});
    for (int k = 0; k < 20; k++) AddBox({49, 49, 49}, {51, 51, 51});
    AddBox({50.1f, 30, 55}, {70, 49.9f, 65});
    WorldSubdivide& compile = globals.Subdivide();
    compile.BuildOctalTree();
    ASSERT_EQ(compile.GetOctalLeafCount(), 9);
    LightingScene s;
    s.Capture(*scene, &compile);
    SeeThroughHits hits;
    ShadowScratch scratch;
    // The segment passes x = 50 at y = 49.5 and y = 50 at x = 50.5, through the blocker's corner.
    const _D3DVECTOR light(40, 39.5f, 60), sample(60, 59.5f, 60);
    ASSERT_EQ(BruteForce(*scene, light, sample), 1);
    EXPECT_TRUE(s.RayTraceFast(sample, light, sample - light, hits, scratch));
    // Just above the blocker's top face the light comes through.
    const _D3DVECTOR sample2(60, 60.1f, 60), light2(40, 40.1f, 60);
    ASSERT_EQ(BruteForce(*scene, light2, sample2), 0);
    EXPECT_FALSE(s.RayTraceFast(sample2, light2, sample2 - light2, hits, scratch));
}

TEST_F(LightingShadowsTest, TheHitListGrowsPastItsFirstThousandAndAFullListBlocks)
{
    // One clear see-through pane whose triangles the segment crosses, repeated: 1,500 see-through hits go
    // on the list (past the 1,024 of a fixed list) and leave the light as it was; past the list's limit
    // the segment counts as blocked.
    const int clear = AddMaterial("clear glass");
    AddPolygon({{-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}}, {0, 1, 0}, clear);
    LightingScene s;
    s.Capture(*scene, nullptr);
    FlatTree(s, 512.0f, 1);
    LightingMaterial& g = s.materials[size_t(clear)];
    g.transparent = g.has_texture = true;
    g.width = g.height = 1;
    g.texels = {0x00FFFFFF};
    ASSERT_EQ(s.brushes.size(), 1u);
    const std::vector<ShadowTriangle> pane(s.triangles.begin(), s.triangles.end());
    auto repeat = [&](size_t times) {
        s.triangles.clear();
        for (size_t k = 0; k < times; k++) s.triangles.insert(s.triangles.end(), pane.begin(), pane.end());
        s.brushes[0].first = 0, s.brushes[0].count = uint32_t(s.triangles.size());
    };
    LightingWork w(s);
    // Away from the pane's diagonal, so that one triangle of each copy is crossed.
    const _D3DVECTOR light(30, 100, -20), sample(30, -100, -20);
    int per_copy = 0;
    repeat(1);
    ASSERT_FALSE(s.RayTraceFast(sample, light, sample - light, w.hits, w.shadow));
    per_copy = w.hits.rt_count;
    ASSERT_GT(per_copy, 0);

    repeat(1500);
    ASSERT_FALSE(s.RayTraceFast(sample, light, sample - light, w.hits, w.shadow));
    EXPECT_EQ(w.hits.rt_count, 1500 * per_copy);
    float r = 0.25f, gr = 0.5f, b = 0.75f;
    w.CalculateFilteredColor(r, gr, b);
    EXPECT_EQ(r, 0.25f);
    EXPECT_EQ(gr, 0.5f);
    EXPECT_EQ(b, 0.75f);

    repeat(size_t(SEE_THROUGH_HIT_LIMIT / per_copy) + 1);
    EXPECT_TRUE(s.RayTraceFast(sample, light, sample - light, w.hits, w.shadow));
}

namespace {

// One brush against a segment by the rule, one triangle at a time in single precision: the segment's box
// against the brush's grown box, the line against the brush's box, then each triangle crossed from its
// front inside the segment, away from the sample, inside its edges; an opaque one blocks, a see-through
// texel adds a hit (a fully opaque texel, an unreadable texture or a full list blocks).
bool PlainBrush(const LightingScene& s, int index, const _D3DVECTOR& b, const _D3DVECTOR& a, const _D3DVECTOR& ray,
                SeeThroughHits& hits)
{
    const ShadowBrush& brush = s.brushes[size_t(index)];
    if (!brush.casts) return false;
    const _D3DVECTOR e = a + ray;
    if (std::max(a.x, e.x) < brush.lo.x || std::min(a.x, e.x) > brush.hi.x || std::max(a.y, e.y) < brush.lo.y ||
        std::min(a.y, e.y) > brush.hi.y || std::max(a.z, e.z) < brush.lo.z || std::min(a.z, e.z) > brush.hi.z)
        return false;
    const _D3DVECTOR d = a - brush.pivot, r = brush.half;
    const float ax = std::fabs(ray.x), ay = std::fabs(ray.y), az = std::fabs(ray.z);
    if (std::fabs(ray.y * d.z - ray.z * d.y) > r.y * az + r.z * ay) return false;
    if (std::fabs(d.x * ray.z - d.z * ray.x) > r.x * az + r.z * ax) return false;
    if (std::fabs(d.y * ray.x - d.x * ray.y) > r.x * ay + r.y * ax) return false;
    for (uint32_t k = brush.first; k < brush.first + brush.count; k++) {
        const ShadowTriangle& tri = s.triangles[k];
        const float den = DotProduct(ray, tri.n);
        float t = DotProduct(tri.p0 - a, tri.n);
        if (!(den <= 1e-5f && den != 0.0f) || t > 0.0f || t < den) continue;
        t /= den;
        const _D3DVECTOR pt = a + ray * t;
        if (SquareMagnitude(pt - b) < 64.0f) continue;
        const float d1 = DotProduct(CrossProduct(pt - tri.p2, tri.p0 - tri.p2), tri.n);
        const float d2 = DotProduct(CrossProduct(pt - tri.p0, tri.p1 - tri.p0), tri.n);
        const float d3 = DotProduct(CrossProduct(pt - tri.p1, tri.p2 - tri.p1), tri.n);
        if (!((d1 <= 0 && d2 <= 0 && d3 <= 0) || (d1 >= 0 && d2 >= 0 && d3 >= 0))) continue;
        const LightingMaterial& m = s.Material(tri.material);
        if (tri.material == 0 || !m.transparent || !m.has_texture) return true;
        float t1 = 0.0f, t2 = 0.0f;
        SpecialMath::GetBarycentricCoordinates(tri.p0, tri.p1, tri.p2, pt, tri.n, t1, t2);
        const float u = tri.u0 + (tri.u1 - tri.u0) * t2 + (tri.u2 - tri.u0) * t1;
        const float v = tri.v0 + (tri.v1 - tri.v0) * t2 + (tri.v2 - tri.v0) * t1;
        auto texel = [](float c, uint32_t size) {
            float f = std::isfinite(c) ? c - std::trunc(c) : 0.0f;
            if (f < 0.0f) f += 1.0f;
            return uint32_t(std::trunc(float(size) * f + 0.5f)) % size;
        };
        const uint32_t argb = m.texels[size_t(texel(v, m.height)) * m.width + texel(u, m.width)];
        if ((argb >> 24) == 255) return true;
        hits.Add(t, ((255 - (argb >> 24)) << 24) | (argb & 0x00FFFFFF));
        if (hits.overflowed) return true;
    }
    return false;
}

// The shadow rule written out plainly: the leaves the compiler's walk meets in order, the brushes of each
// leaf in list order, a brush found neither blocking nor see-through not tested again.
bool PlainTrace(const LightingScene& s, WorldSubdivide& compile, const _D3DVECTOR& b, const _D3DVECTOR& a,
                const _D3DVECTOR& ray, SeeThroughHits& hits)
{
    hits.Clear();
    if (SquareMagnitude(ray) == 0.0f) return false;
    _D3DVECTOR from = a, to = b;
    const Selection* leaves = compile.TraceOctalTree(from, to);
    std::vector<char> clear(s.brushes.size(), 0);
    for (int i = 0; i < leaves->GetItemCount(); i++)
        for (const int32_t index : s.tree[size_t(leaves->GetItem(i))].brushes) {
            if (index < 0 || index >= int(s.brushes.size()) || clear[size_t(index)]) continue;
            const int before = hits.rt_count;
            if (PlainBrush(s, index, b, a, ray, hits)) return true;
            if (hits.rt_count == before) clear[size_t(index)] = 1;
        }
    return false;
}

// Texture coordinates across several repeats on every surface, so that a crossing may read any texel.
void RandomTextureCoordinates(World& scene, std::mt19937& random)
{
    std::uniform_real_distribution<float> uv(-2.0f, 3.0f);
    for (int i = 0; i < scene.GetBrushCount(); i++) {
        Brush& b = *scene.GetBrush(i);
        for (int f = 0; f < b.surface_count; f++)
            for (UVVector& t : b.surface_uv[size_t(f)]) t = UVVector{uv(random), uv(random)};
    }
}

// 4 x 4 see-through textures: of every `period` texels one opaque, one clear, the others in between.
void GlassTextures(LightingScene& s, const std::vector<int>& glass, int period, std::mt19937& random)
{
    for (const int m : glass) {
        LightingMaterial& g = s.materials[size_t(m)];
        g.transparent = g.has_texture = true;
        g.width = g.height = 4;
        g.texels.clear();
        for (int t = 0; t < 16; t++) {
            const uint32_t alpha = t % period == 0 ? 255u : t % period == 1 ? 0u : uint32_t(random() % 256);
            g.texels.push_back((alpha << 24) | (uint32_t(random()) & 0x00FFFFFF));
        }
    }
}

// The lighting's walk meets the leaves of the compiler's walk, in its order; `leaves` gets them.
testing::AssertionResult SameLeaves(const LightingScene& s, WorldSubdivide& compile, const _D3DVECTOR& a,
                                    const _D3DVECTOR& b, std::vector<int>& leaves)
{
    _D3DVECTOR from = a, to = b;
    const Selection* theirs = compile.TraceOctalTree(from, to);
    s.TraceOctalTree(a, b, leaves);
    if (int(leaves.size()) != theirs->GetItemCount())
        return testing::AssertionFailure()
               << leaves.size() << " leaves, the compiler's walk " << theirs->GetItemCount();
    for (size_t i = 0; i < leaves.size(); i++)
        if (leaves[i] != theirs->GetItem(int(i)))
            return testing::AssertionFailure()
                   << "leaf " << i << ": " << leaves[i] << ", not " << theirs->GetItem(int(i));
    return testing::AssertionSuccess();
}

}  // namespace

TEST_F(LightingShadowsTest, EverySegmentGivesTheAnswerAndTheHitsOfThePlainRuleBitForBit)
{
    // Boxes and panes of opaque, see-through and non-casting kinds under the compiler's tree; segments at
    // random, in rows from one light (as a surface's samples are lit), on the tree's centre planes, ending
    // outside the tree and of no length. Every one must give the plain rule's answer and, when it is not
    // blocked, the same see-through hits (parameter and colour) in the same order.
    std::mt19937 random(29);
    std::uniform_real_distribution<float> coordinate(-600.0f, 600.0f), extent(8.0f, 160.0f), unit(0.0f, 1.0f);
    std::vector<int> glass;
    for (int k = 0; k < 4; k++) glass.push_back(AddMaterial(("glass " + std::to_string(k)).c_str()));
    for (int k = 0; k < 160; k++) {
        const _D3DVECTOR lo(coordinate(random), coordinate(random), coordinate(random));
        const int material = k % 3 == 0 ? glass[size_t(k % 4)] : 1;
        Brush* box = AddBox(lo, lo + _D3DVECTOR(extent(random), extent(random), extent(random)), material);
        if (k % 11 == 5) box->properties |= BRUSH_PROP_NO_SHADOWS;
    }
    for (int k = 0; k < 30; k++) {
        const float x = coordinate(random), y = coordinate(random), z = coordinate(random), e = extent(random);
        AddPolygon({{x, y, z}, {x, y, z + e}, {x + e, y, z + e}, {x + e, y, z}}, {0, 1, 0}, glass[size_t(k % 4)]);
    }
    // Slanted panes, opaque and see-through, both ways up: a segment may end just before one or start just
    // after one, its box reaching the pane's.
    for (int k = 0; k < 40; k++) {
        const _D3DVECTOR p(coordinate(random), coordinate(random), coordinate(random));
        const _D3DVECTOR u(extent(random) - 80.0f, extent(random) - 80.0f, extent(random) - 80.0f);
        const _D3DVECTOR v(extent(random) - 80.0f, extent(random) - 80.0f, extent(random) - 80.0f);
        AddPolygon({p, p + u, p + u + v, p + v}, Normalize(CrossProduct(u, v)), k % 2 ? glass[size_t(k % 4)] : 1);
    }
    // Stacks of see-through panes: four in one plane (hits at equal parameters keep the order they were
    // found in) and six a little apart, with a pane whose texture could not be read among them.
    std::vector<int> tinted_glass;
    for (int k = 0; k < 4; k++) tinted_glass.push_back(AddMaterial(("tinted glass " + std::to_string(k)).c_str()));
    const int unreadable = AddMaterial("unreadable glass");
    for (int k = 0; k < 4; k++)
        AddPolygon({{-300, 250, -300}, {-300, 250, -200}, {-200, 250, -200}, {-200, 250, -300}}, {0, 1, 0},
                   tinted_glass[size_t(k)]);
    for (int k = 0; k < 6; k++) {
        const float y = 270.0f + 3.0f * float(k);
        AddPolygon({{-300, y, -300}, {-300, y, -200}, {-200, y, -200}, {-200, y, -300}}, {0, 1, 0},
                   tinted_glass[size_t(k % 4)]);
    }
    AddPolygon({{-300, 290, -300}, {-300, 290, -200}, {-250, 290, -200}, {-250, 290, -300}}, {0, 1, 0}, unreadable);
    RandomTextureCoordinates(*scene, random);
    WorldSubdivide& compile = globals.Subdivide();
    compile.BuildOctalTree();
    ASSERT_GT(compile.GetOctalLeafCount(), 9);
    LightingScene s;
    s.Capture(*scene, &compile);
    GlassTextures(s, glass, 5, random);
    for (const int m : tinted_glass) {
        LightingMaterial& g = s.materials[size_t(m)];
        g.transparent = g.has_texture = true;
        g.width = 2, g.height = 3;
        g.texels.clear();
        for (int t = 0; t < 6; t++)
            g.texels.push_back((uint32_t(random() % 255) << 24) | (uint32_t(random()) & 0xFFFFFF));
    }
    s.materials[size_t(unreadable)].transparent = true;
    std::vector<std::pair<_D3DVECTOR, _D3DVECTOR>> segments;
    for (int k = 0; k < 3000; k++)
        segments.push_back({{coordinate(random), coordinate(random), coordinate(random)},
                            {coordinate(random), coordinate(random), coordinate(random)}});
    for (int light = 0; light < 60; light++) {
        const _D3DVECTOR a(coordinate(random), coordinate(random), coordinate(random));
        const _D3DVECTOR row(coordinate(random), coordinate(random), coordinate(random));
        const _D3DVECTOR step(unit(random) * 8.0f, 0.0f, unit(random) * 8.0f);
        for (int k = 0; k < 40; k++) segments.push_back({a, row + step * float(k)});
    }
    // Three lights taking turns along a row of samples, as a surface's samples are lit by each light.
    for (int row = 0; row < 40; row++) {
        _D3DVECTOR lights[3];
        for (_D3DVECTOR& l : lights) l = {coordinate(random), coordinate(random), coordinate(random)};
        const _D3DVECTOR start(coordinate(random), coordinate(random), coordinate(random));
        const _D3DVECTOR step(unit(random) * 6.0f, unit(random) * 2.0f, unit(random) * 6.0f);
        for (int k = 0; k < 50; k++)
            for (const _D3DVECTOR& l : lights) segments.push_back({l, start + step * float(k)});
    }
    const _D3DVECTOR centre = s.tree[0].half;
    for (int k = 0; k < 300; k++) {
        _D3DVECTOR a(coordinate(random), coordinate(random), coordinate(random));
        _D3DVECTOR b(coordinate(random), coordinate(random), coordinate(random));
        (k % 3 == 0 ? a.x : k % 3 == 1 ? b.y : a.z) = k % 2 ? centre.x : centre.y;
        if (k % 7 == 0) b.x = a.x, b.z = a.z;  // straight down or up
        segments.push_back({a, b});
    }
    segments.push_back({{0, 0, 0}, {0, 0, 0}});
    segments.push_back({{10, 20, 30}, {5000, 20, 30}});
    segments.push_back({{-5000, 20, 30}, {10, 20, 30}});
    // Along one axis and in a plane of two.
    for (int k = 0; k < 600; k++) {
        const _D3DVECTOR a(coordinate(random), coordinate(random), coordinate(random));
        _D3DVECTOR b = a;
        if (k % 3 != 1) b.x = coordinate(random);
        if (k % 3 != 2 && k % 2) b.y = coordinate(random);
        if (k % 3 == 0 || k % 3 == 2) b.z = coordinate(random);
        segments.push_back({a, b});
    }
    // Through every node's centre (the corner of its eight children) along the diagonals, along the axes and
    // in its centre planes, starting or ending at the centre, and across the node's faces.
    for (int n = 0; n < compile.GetOctalLeafCount(); n++) {
        const OCTAL_LEAF& node = *compile.GetOctalLeaf(n);
        if (node.type != OCTAL_NODE) continue;
        const _D3DVECTOR c = node.half;
        const float h = node.size * 0.5f;
        for (int d = 0; d < 8; d++) {
            const _D3DVECTOR v((d & 1 ? 1.0f : -1.0f) * h, (d & 2 ? 1.0f : -1.0f) * h, (d & 4 ? 1.0f : -1.0f) * h);
            segments.push_back({c - v, c + v});
            segments.push_back({c, c + v * 0.7f});
            segments.push_back({c + v * 0.4f, c});
        }
        for (int axis = 0; axis < 3; axis++) {
            _D3DVECTOR v(0.0f);
            (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = h;
            segments.push_back({c - v, c + v});
            _D3DVECTOR a(coordinate(random), coordinate(random), coordinate(random)), b = a + v * 2.0f;
            (axis == 0 ? a.y : axis == 1 ? a.z : a.x) = axis == 0 ? c.y : axis == 1 ? c.z : c.x;
            (axis == 0 ? b.y : axis == 1 ? b.z : b.x) = axis == 0 ? c.y : axis == 1 ? c.z : c.x;
            segments.push_back({a, b});
            segments.push_back({node.min + v * 0.3f, node.max - v * 0.2f});
        }
        segments.push_back({node.min, node.max});
        segments.push_back({{node.min.x, c.y, node.max.z}, {node.max.x, c.y, node.min.z}});
    }
    // From outside the tree into it, down through the stacks of panes, and up through them.
    for (int k = 0; k < 300; k++) {
        const _D3DVECTOR b(coordinate(random), coordinate(random), coordinate(random));
        const _D3DVECTOR a = b + _D3DVECTOR(coordinate(random), coordinate(random), coordinate(random)) * 9.0f;
        segments.push_back({a, b});
        const _D3DVECTOR above(-300.0f + 100.0f * unit(random), 400.0f, -300.0f + 100.0f * unit(random));
        const _D3DVECTOR below(-300.0f + 100.0f * unit(random), 100.0f, -300.0f + 100.0f * unit(random));
        segments.push_back({above, below});
        segments.push_back({above, {above.x, 100.0f, above.z}});
        segments.push_back({below, above});
    }
    SeeThroughHits fast, plain;
    ShadowScratch scratch;
    std::vector<int> leaves;
    int blocked = 0, tinted = 0, free = 0, stacked = 0;
    for (size_t k = 0; k < segments.size(); k++) {
        const auto& [a, b] = segments[k];
        // The same leaves as the compiler's walk, in the same order.
        ASSERT_TRUE(SameLeaves(s, compile, a, b, leaves)) << "segment " << k;
        const bool want = PlainTrace(s, compile, b, a, b - a, plain);
        const bool got = s.RayTraceFast(b, a, b - a, fast, scratch);
        ASSERT_EQ(got, want) << "segment " << k;
        if (got) {
            blocked++;
            continue;
        }
        ASSERT_EQ(fast.rt_count, plain.rt_count) << "segment " << k;
        ASSERT_EQ(fast.overflowed, plain.overflowed) << "segment " << k;
        for (int i = 0; i < plain.rt_count; i++) {
            ASSERT_EQ(std::memcmp(&fast.rt_param[size_t(i)], &plain.rt_param[size_t(i)], sizeof(float)), 0)
                << "segment " << k << " hit " << i;
            ASSERT_EQ(fast.rt_color[size_t(i)], plain.rt_color[size_t(i)]) << "segment " << k << " hit " << i;
        }
        (plain.rt_count ? tinted : free)++;
        stacked += plain.rt_count >= 8;
    }
    // Every outcome was met often enough to mean something, and many blocked segments were answered by the
    // brush that blocked the last segment from their light.
    EXPECT_GT(blocked, 500);
    EXPECT_GT(tinted, 300);
    EXPECT_GT(free, 300);
    EXPECT_GT(stacked, 50);
    EXPECT_GT(scratch.answered_by_last_blocker, 300u);
    EXPECT_LT(scratch.answered_by_last_blocker, uint64_t(blocked));
}

TEST_F(LightingShadowsTest, ADeepTreeIsWalkedLikeTheCompilersAndGivesThePlainRulesAnswers)
{
    // Two clusters of small boxes and one box far away: the root cube is wide and the clusters' leaves
    // split down many levels, so the walk's stack holds the waiting pieces of many nodes at once.
    std::mt19937 random(41);
    std::uniform_real_distribution<float> near(-60.0f, 60.0f), size(1.0f, 12.0f);
    AddBox({30000, 30000, 30000}, {30010, 30010, 30010});
    for (int k = 0; k < 120; k++) {
        const _D3DVECTOR lo(near(random) + (k % 2 ? 400.0f : 0.0f), near(random), near(random));
        AddBox(lo, lo + _D3DVECTOR(size(random), size(random), size(random)));
    }
    WorldSubdivide& compile = globals.Subdivide();
    compile.BuildOctalTree();
    int deepest = 0;
    std::vector<int> depth(size_t(compile.GetOctalLeafCount()), 0), nodes;
    for (int n = 0; n < compile.GetOctalLeafCount(); n++) {
        const OCTAL_LEAF& leaf = *compile.GetOctalLeaf(n);
        if (leaf.type != OCTAL_NODE) continue;
        nodes.push_back(n);
        for (const int32_t child : leaf.child) depth[size_t(child)] = depth[size_t(n)] + 1;
        deepest = std::max(deepest, depth[size_t(n)]);
    }
    ASSERT_GE(deepest, 7);
    LightingScene s;
    s.Capture(*scene, &compile);
    std::vector<std::pair<_D3DVECTOR, _D3DVECTOR>> segments;
    std::uniform_real_distribution<float> around(-100.0f, 500.0f), unit(-1.0f, 1.0f);
    for (int k = 0; k < 3000; k++)
        segments.push_back(
            {{around(random), near(random), near(random)}, {around(random), near(random), near(random)}});
    // From the far box down every level into the clusters, and back.
    for (int k = 0; k < 300; k++) {
        const _D3DVECTOR far(30005.0f + unit(random), 29990.0f + unit(random), 30005.0f + unit(random));
        const _D3DVECTOR in(around(random), near(random), near(random));
        segments.push_back({far, in});
        segments.push_back({in, far});
    }
    for (const int n : nodes) {
        const OCTAL_LEAF& node = *compile.GetOctalLeaf(n);
        const float h = node.size * 0.5f;
        for (int k = 0; k < 6; k++) {
            const _D3DVECTOR v(unit(random) * h, unit(random) * h, unit(random) * h);
            segments.push_back({node.half - v, node.half + v});
            segments.push_back({node.half - v * 3.0f, node.half});
        }
        segments.push_back({node.min, node.max});
        segments.push_back({{node.min.x, node.half.y, node.half.z}, {node.max.x, node.half.y, node.half.z}});
    }
    SeeThroughHits fast, plain;
    ShadowScratch scratch;
    std::vector<int> leaves;
    int blocked = 0, several = 0;
    for (size_t k = 0; k < segments.size(); k++) {
        const auto& [a, b] = segments[k];
        ASSERT_TRUE(SameLeaves(s, compile, a, b, leaves)) << "segment " << k;
        several += leaves.size() >= 4;
        const bool got = s.RayTraceFast(b, a, b - a, fast, scratch);
        ASSERT_EQ(got, PlainTrace(s, compile, b, a, b - a, plain)) << "segment " << k;
        blocked += got;
    }
    EXPECT_GT(blocked, 300);
    EXPECT_GT(several, 300);
}

namespace {

// Traces every segment twice, with the hierarchy of brush boxes answering what it can and with the walk
// alone, each with its own scratch kept from segment to segment (as a worker's is): the answers, the
// see-through hits of the segments that are not blocked (parameter bits, colour, order) and the trace log
// must be the same. Counts the outcomes of the hierarchy's run.
// The walk alone also tests every triangle block of a brush, not only those of its hierarchy of blocks; the
// first run may leave out the hierarchy of brushes but keep the blocks' (`brushes_first` false).
struct BothWays {
    int blocked = 0, tinted = 0, free = 0;
    bool brushes_first = true;
    ShadowScratch with, without;
    testing::AssertionResult Trace(LightingScene& s, const std::vector<std::pair<_D3DVECTOR, _D3DVECTOR>>& segments)
    {
        SeeThroughHits h1, h2;
        for (size_t k = 0; k < segments.size(); k++) {
            const auto& [a, b] = segments[k];
            s.use_brush_hierarchy = brushes_first;
            s.use_triangle_hierarchy = true;
            const bool got = s.RayTraceFast(b, a, b - a, h1, with);
            s.use_brush_hierarchy = s.use_triangle_hierarchy = false;
            const bool want = s.RayTraceFast(b, a, b - a, h2, without);
            s.use_brush_hierarchy = s.use_triangle_hierarchy = true;
            if (got != want)
                return testing::AssertionFailure() << "segment " << k << ": blocked " << got << ", the walk " << want;
            if (with.log != without.log) return testing::AssertionFailure() << "segment " << k << ": log differs";
            if (got) {
                blocked++;
                continue;
            }
            if (h1.rt_count != h2.rt_count || h1.overflowed != h2.overflowed)
                return testing::AssertionFailure()
                       << "segment " << k << ": " << h1.rt_count << " hits, the walk " << h2.rt_count;
            for (int i = 0; i < h1.rt_count; i++)
                if (std::memcmp(&h1.rt_param[size_t(i)], &h2.rt_param[size_t(i)], sizeof(float)) != 0 ||
                    h1.rt_color[size_t(i)] != h2.rt_color[size_t(i)])
                    return testing::AssertionFailure() << "segment " << k << " hit " << i;
            (h1.rt_count ? tinted : free)++;
        }
        return testing::AssertionSuccess();
    }
};

// Segments that pass exactly through the edges and corners of triangles, lie in their planes or run along
// their edges, from points near and far.
void GrazingSegments(const LightingScene& s, std::mt19937& random, float spread,
                     std::vector<std::pair<_D3DVECTOR, _D3DVECTOR>>& segments)
{
    std::uniform_real_distribution<float> away(-spread, spread), unit(0.0f, 1.0f), beyond(1.05f, 2.5f);
    std::uniform_int_distribution<size_t> pick(0, s.triangles.size() - 1);
    for (int k = 0; k < 3000; k++) {
        const ShadowTriangle& t = s.triangles[pick(random)];
        const _D3DVECTOR corners[3] = {t.p0, t.p1, t.p2};
        const _D3DVECTOR& p = corners[k % 3];
        const _D3DVECTOR& q = corners[(k + 1) % 3];
        const _D3DVECTOR on_edge = p + (q - p) * unit(random);
        const _D3DVECTOR light(away(random), away(random), away(random));
        switch (k % 6) {
            case 0:  // through a point of an edge
                segments.push_back({light, light + (on_edge - light) * beyond(random)});
                break;
            case 1:  // through a corner, which the neighbouring triangles share
                segments.push_back({light, light + (p - light) * beyond(random)});
                break;
            case 2:  // ending on the edge or the corner
                segments.push_back({light, k % 4 ? on_edge : p});
                break;
            case 3:  // along the edge line, past both corners
                segments.push_back({p + (p - q) * 0.5f, q + (q - p) * 0.5f});
                break;
            case 4: {  // in the triangle's plane, across it
                const _D3DVECTOR r = corners[(k + 2) % 3];
                segments.push_back({on_edge + (on_edge - r) * 2.0f, r + (r - on_edge) * 0.5f});
                break;
            }
            default: {  // along an axis through the edge point
                _D3DVECTOR a = on_edge, b = on_edge;
                (k % 4 == 0 ? a.x : k % 4 == 1 ? a.y : a.z) += away(random);
                (k % 4 == 0 ? b.x : k % 4 == 1 ? b.y : b.z) -= away(random);
                segments.push_back({a, b});
                break;
            }
        }
    }
}

// Every segment traced by RayTraceFast (one scratch kept across them, as a worker's is) gives the plain
// rule's answer and, when it is not blocked, the same see-through hits (parameter bits, colour, order).
testing::AssertionResult AgreesWithThePlainRule(LightingScene& s, WorldSubdivide& compile,
                                                const std::vector<std::pair<_D3DVECTOR, _D3DVECTOR>>& segments)
{
    ShadowScratch scratch;
    SeeThroughHits fast, plain;
    for (size_t k = 0; k < segments.size(); k++) {
        const auto& [a, b] = segments[k];
        const bool got = s.RayTraceFast(b, a, b - a, fast, scratch);
        if (got != PlainTrace(s, compile, b, a, b - a, plain))
            return testing::AssertionFailure() << "segment " << k << ": blocked " << got;
        if (got) continue;
        if (fast.rt_count != plain.rt_count)
            return testing::AssertionFailure()
                   << "segment " << k << ": " << fast.rt_count << " hits, not " << plain.rt_count;
        for (int i = 0; i < fast.rt_count; i++)
            if (std::memcmp(&fast.rt_param[size_t(i)], &plain.rt_param[size_t(i)], sizeof(float)) != 0 ||
                fast.rt_color[size_t(i)] != plain.rt_color[size_t(i)])
                return testing::AssertionFailure() << "segment " << k << " hit " << i;
    }
    return testing::AssertionSuccess();
}

}  // namespace

TEST_F(LightingShadowsTest, TheBrushHierarchyGivesTheWalksAnswersHitsAndLog)
{
    // Opaque, see-through and non-casting boxes, panes at all angles, zero-area and needle triangles (fans
    // with repeated and collinear corners) under the compiler's tree; segments at random, in rows from one
    // light, through triangle edges and shared corners, in triangle planes, along the axes and ending on
    // box faces.
    std::mt19937 random(53);
    std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f), extent(4.0f, 140.0f), unit(0.0f, 1.0f);
    std::vector<int> glass;
    for (int k = 0; k < 3; k++) glass.push_back(AddMaterial(("glass " + std::to_string(k)).c_str()));
    std::vector<std::pair<_D3DVECTOR, _D3DVECTOR>> boxes;
    for (int k = 0; k < 140; k++) {
        const _D3DVECTOR lo(coordinate(random), coordinate(random), coordinate(random));
        const _D3DVECTOR hi = lo + _D3DVECTOR(extent(random), extent(random), extent(random));
        Brush* box = AddBox(lo, hi, k % 4 == 0 ? glass[size_t(k % 3)] : 1);
        if (k % 13 == 7) box->properties |= BRUSH_PROP_NO_SHADOWS;
        boxes.push_back({lo, hi});
    }
    // Boxes sharing faces and edges: a row of cubes side by side.
    for (int k = 0; k < 8; k++) {
        const _D3DVECTOR lo(-100.0f + 25.0f * float(k), -240.0f, 300.0f);
        AddBox(lo, lo + _D3DVECTOR(25.0f), k % 3 ? 1 : glass[0]);
        boxes.push_back({lo, lo + _D3DVECTOR(25.0f)});
    }
    for (int k = 0; k < 50; k++) {
        const _D3DVECTOR p(coordinate(random), coordinate(random), coordinate(random));
        const _D3DVECTOR u(extent(random) - 70.0f, extent(random) - 70.0f, extent(random) - 70.0f);
        const _D3DVECTOR v(extent(random) - 70.0f, extent(random) - 70.0f, extent(random) - 70.0f);
        const int material = k % 2 ? glass[size_t(k % 3)] : 1;
        switch (k % 5) {
            case 0:  // a repeated corner: the first triangle has no area
                AddPolygon({p, p, p + u, p + u + v}, Normalize(CrossProduct(u, v)), material);
                break;
            case 1:  // collinear corners: a zero-area triangle between two real ones
                AddPolygon({p, p + u * 0.5f, p + u, p + u + v}, Normalize(CrossProduct(u, v)), material);
                break;
            case 2:  // a needle, nearly collinear
                AddPolygon({p, p + u, p + u * 2.0f + v * 1e-5f}, Normalize(CrossProduct(u, v)), material);
                break;
            default:
                AddPolygon({p, p + u, p + u + v, p + v}, Normalize(CrossProduct(u, v)), material);
                break;
        }
    }
    RandomTextureCoordinates(*scene, random);
    WorldSubdivide& compile = globals.Subdivide();
    compile.BuildOctalTree();
    LightingScene s;
    s.Capture(*scene, &compile);
    GlassTextures(s, glass, 4, random);
    std::vector<std::pair<_D3DVECTOR, _D3DVECTOR>> segments;
    for (int k = 0; k < 4000; k++)
        segments.push_back({{coordinate(random), coordinate(random), coordinate(random)},
                            {coordinate(random), coordinate(random), coordinate(random)}});
    for (int light = 0; light < 50; light++) {
        const _D3DVECTOR a(coordinate(random), coordinate(random), coordinate(random));
        const _D3DVECTOR row(coordinate(random), coordinate(random), coordinate(random));
        const _D3DVECTOR step(unit(random) * 8.0f, unit(random) * 2.0f, unit(random) * 8.0f);
        for (int k = 0; k < 40; k++) segments.push_back({a, row + step * float(k)});
    }
    GrazingSegments(s, random, 600.0f, segments);
    // Ending on a box's face (the sample on its surface), and along the face's plane.
    for (size_t k = 0; k < boxes.size(); k++) {
        const auto& [lo, hi] = boxes[k];
        const _D3DVECTOR on_top(lo.x + (hi.x - lo.x) * unit(random), hi.y, lo.z + (hi.z - lo.z) * unit(random));
        const _D3DVECTOR light(coordinate(random), 600.0f, coordinate(random));
        segments.push_back({light, on_top});
        segments.push_back({{lo.x - 50.0f, hi.y, on_top.z}, {hi.x + 50.0f, hi.y, on_top.z}});
        segments.push_back({{lo.x, lo.y - 30.0f, lo.z}, {lo.x, hi.y + 30.0f, lo.z}});  // along an edge
    }
    // From far outside the tree and ending outside it.
    for (int k = 0; k < 200; k++) {
        const _D3DVECTOR b(coordinate(random), coordinate(random), coordinate(random));
        const _D3DVECTOR far = b + _D3DVECTOR(coordinate(random), coordinate(random), coordinate(random)) * 40.0f;
        segments.push_back({far, b});
        segments.push_back({b, far});
    }
    BothWays both;
    ASSERT_TRUE(both.Trace(s, segments));
    EXPECT_GT(both.blocked, 2000);
    EXPECT_GT(both.tinted, 500);
    EXPECT_GT(both.free, 1000);
    // The hierarchy answered many segments either way, and left many to the walk.
    EXPECT_GT(both.with.answered_clear_by_hierarchy, 500u);
    EXPECT_GT(both.with.answered_blocked_by_hierarchy, 1000u);
    EXPECT_EQ(both.without.answered_clear_by_hierarchy + both.without.answered_blocked_by_hierarchy, 0u);
    const uint64_t answered = both.with.answered_clear_by_hierarchy + both.with.answered_blocked_by_hierarchy +
                              both.with.answered_by_last_blocker;
    EXPECT_LT(answered, uint64_t(both.blocked + both.free));

    // Brushes whose triangles no longer match the layout (changed without PrepareTree) are left to the walk.
    for (size_t i = 0; i < s.brushes.size(); i += 3)
        if (s.brushes[i].count > 1) s.brushes[i].count--;
    BothWays stale;
    ASSERT_TRUE(stale.Trace(s, segments));
    EXPECT_GT(stale.blocked, 1000);
}

TEST_F(LightingShadowsTest, TheBrushHierarchyAgreesWithTheWalkOutsideTheTreeAndOnItsPlanes)
{
    // A small tree of a root and eight children over a field of boxes larger than it: brushes reaching out
    // of the root, brushes no leaf lists, segments along the children's shared planes and the root's faces.
    std::mt19937 random(61);
    std::uniform_real_distribution<float> coordinate(-400.0f, 400.0f), extent(4.0f, 100.0f), unit(0.0f, 1.0f);
    const int glass = AddMaterial("glass");
    for (int k = 0; k < 90; k++) {
        const _D3DVECTOR lo(coordinate(random), coordinate(random), coordinate(random));
        AddBox(lo, lo + _D3DVECTOR(extent(random), extent(random), extent(random)), k % 5 == 0 ? glass : 1);
    }
    // Boxes whose faces lie in the children's planes (x = 0, y = 0, z = 0).
    for (int k = 0; k < 6; k++) {
        const float o = 40.0f * float(k) - 120.0f;
        AddBox({0.0f, o, o}, {30.0f, o + 20.0f, o + 20.0f});
        AddBox({o, -30.0f, o}, {o + 20.0f, 0.0f, o + 20.0f});
    }
    LightingScene s;
    s.Capture(*scene, nullptr);
    FlatTree(s, 300.0f, scene->GetBrushCount());
    LightingMaterial& g = s.materials[size_t(glass)];
    g.transparent = g.has_texture = true;
    g.width = g.height = 2;
    g.texels = {0x80FF0000, 0x00FFFFFF, 0xFF000000, 0x4000FF00};
    // Every tenth brush listed by no leaf (the walk never tests it), and every tenth but one listed only by
    // the upper children (the walk tests it only where the segment passes through those).
    for (size_t i = 0; i < s.tree.size(); i++) {
        std::vector<int32_t>& listed = s.tree[i].brushes;
        const bool upper = s.tree[i].min.y >= 0.0f;
        listed.erase(std::remove_if(listed.begin(), listed.end(),
                                    [upper](int32_t index) { return index % 10 == 3 || (index % 10 == 6 && !upper); }),
                     listed.end());
    }
    s.PrepareTree();
    std::vector<std::pair<_D3DVECTOR, _D3DVECTOR>> segments;
    for (int k = 0; k < 3000; k++)
        segments.push_back({{coordinate(random), coordinate(random), coordinate(random)},
                            {coordinate(random), coordinate(random), coordinate(random)}});
    for (int k = 0; k < 1500; k++) {
        _D3DVECTOR a(coordinate(random), coordinate(random), coordinate(random));
        _D3DVECTOR b(coordinate(random), coordinate(random), coordinate(random));
        float* plane_a[3] = {&a.x, &a.y, &a.z};
        float* plane_b[3] = {&b.x, &b.y, &b.z};
        const float value = k % 4 == 3 ? (k % 8 == 3 ? 300.0f : -300.0f) : 0.0f;  // a child's plane or a root face
        *plane_a[k % 3] = *plane_b[k % 3] = value;
        if (k % 5 == 0) *plane_a[(k + 1) % 3] = *plane_b[(k + 1) % 3] = 0.0f;    // along the line of two planes
        if (k % 7 == 0) b = {unit(random) * 40.0f, unit(random) * -5.0f, 0.0f};  // ending on a plane
        segments.push_back({a, b});
    }
    GrazingSegments(s, random, 500.0f, segments);
    BothWays both;
    ASSERT_TRUE(both.Trace(s, segments));
    EXPECT_GT(both.blocked, 800);
    EXPECT_GT(both.tinted, 100);
    EXPECT_GT(both.free, 500);
    EXPECT_GT(both.with.answered_clear_by_hierarchy, 300u);
    EXPECT_GT(both.with.answered_blocked_by_hierarchy, 500u);
}

TEST_F(LightingShadowsTest, BrushesOfThousandsOfTrianglesGiveTheWalksAndThePlainRulesAnswers)
{
    // Tessellated cones and cylinders of many sides, opaque and see-through, one inside another, among a few
    // boxes under the compiler's tree; segments at random, in rows from lights around them (as their
    // samples are lit), through their triangles' edges and corners, along and in their planes, ending on
    // their surfaces and starting inside them. Each is traced with both hierarchies, with the walk testing
    // only the blocks of triangles it meets, and with every block: the same answers, hits and log, and the
    // plain rule's answers and hits.
    std::mt19937 random(71);
    std::uniform_real_distribution<float> coordinate(-300.0f, 300.0f), unit(0.0f, 1.0f);
    const int glass = AddMaterial("glass"), clear_glass = AddMaterial("clear glass");
    AddBox({-200, -60, -200}, {-40, 140, -40}, 1, BRUSH_CONE, 64);
    AddBox({40, -60, -200}, {200, 140, -40}, glass, BRUSH_CYLINDER, 48);
    AddBox({70, -30, -170}, {170, 110, -70}, 1, BRUSH_CONE, 40);  // inside the cylinder
    AddBox({-200, -60, 40}, {-40, 140, 200}, clear_glass, BRUSH_CONE, 44);
    AddBox({40, -60, 40}, {200, 140, 200}, 1, BRUSH_CYLINDER, 36);
    for (int k = 0; k < 12; k++) {
        const _D3DVECTOR lo(coordinate(random), coordinate(random), coordinate(random));
        AddBox(lo, lo + _D3DVECTOR(20.0f + 60.0f * unit(random)), k % 3 ? 1 : glass);
    }
    RandomTextureCoordinates(*scene, random);
    WorldSubdivide& compile = globals.Subdivide();
    compile.BuildOctalTree();
    LightingScene s;
    s.Capture(*scene, &compile);
    GlassTextures(s, {glass}, 4, random);
    GlassTextures(s, {clear_glass}, 16, random);
    uint32_t most = 0;
    int many = 0;
    for (const ShadowBrush& b : s.brushes) most = std::max(most, b.count), many += b.count > 1000;
    ASSERT_GT(most, 8000u);
    ASSERT_EQ(many, 5);

    std::vector<std::pair<_D3DVECTOR, _D3DVECTOR>> segments;
    for (int k = 0; k < 2000; k++)
        segments.push_back({{coordinate(random), coordinate(random), coordinate(random)},
                            {coordinate(random), coordinate(random), coordinate(random)}});
    std::uniform_int_distribution<size_t> pick(0, s.triangles.size() - 1);
    for (int light = 0; light < 40; light++) {
        const _D3DVECTOR a(coordinate(random), coordinate(random), coordinate(random));
        // A row of samples on the surface of one brush (a triangle's centre and its neighbours').
        const ShadowTriangle& t = s.triangles[pick(random)];
        const _D3DVECTOR on = (t.p0 + t.p1 + t.p2) * (1.0f / 3.0f), step = (t.p1 - t.p0) * 0.2f;
        for (int k = 0; k < 40; k++) segments.push_back({a, on + step * float(k - 20)});
    }
    for (int k = 0; k < 500; k++) {
        const ShadowTriangle& t = s.triangles[pick(random)];
        const float u = unit(random), v = unit(random) * (1.0f - u);
        const _D3DVECTOR on = t.p0 + (t.p1 - t.p0) * u + (t.p2 - t.p0) * v;
        const _D3DVECTOR far(coordinate(random), coordinate(random), coordinate(random));
        segments.push_back({far, on});                                        // ending on the surface
        segments.push_back({on - t.n * (5.0f + 20.0f * unit(random)), far});  // from inside, out through it
        segments.push_back({on + t.n * 30.0f, on - t.n * 30.0f});             // straight through it
    }
    GrazingSegments(s, random, 320.0f, segments);
    // Along the axes of the cones and cylinders, and across them on their caps' planes.
    for (const float x : {-120.0f, 120.0f})
        for (const float z : {-120.0f, 120.0f}) {
            segments.push_back({{x, 300, z}, {x, -300, z}});
            segments.push_back({{x + 1e-3f, -300, z}, {x, 300, z - 1e-3f}});
            segments.push_back({{-300, -60, z}, {300, -60, z}});
            segments.push_back({{x, 140, -300}, {x, 140, 300}});
        }

    BothWays both;
    ASSERT_TRUE(both.Trace(s, segments));
    BothWays walked;
    walked.brushes_first = false;
    ASSERT_TRUE(walked.Trace(s, segments));
    EXPECT_GT(both.blocked, 2500);
    EXPECT_GT(both.tinted, 800);
    EXPECT_GT(both.free, 2000);
    EXPECT_GT(both.with.answered_blocked_by_hierarchy, 1000u);

    EXPECT_TRUE(AgreesWithThePlainRule(s, compile, segments));
}

TEST_F(LightingShadowsTest, DegenerateTrianglesInABrushOfManyTrianglesAreNeverPassedOver)
{
    // A cone and a see-through cylinder of many sides whose triangles are then spoiled as a bad tessellation
    // or file could leave them: corners on one line (no area, the stored normal kept), needles (two corners
    // a hair apart), a repeated corner, normals far from the true one. The triangle tests still accept
    // crossings on such triangles, so the blocks holding them must be tested by every segment that comes
    // near: traced with the hierarchy of blocks and with every block, the answers, hits and log are the
    // same, and the plain rule agrees.
    std::mt19937 random(97);
    std::uniform_real_distribution<float> coordinate(-300.0f, 300.0f), unit(0.0f, 1.0f);
    const int glass = AddMaterial("glass");
    AddBox({-200, -60, -200}, {-40, 140, -40}, 1, BRUSH_CONE, 64);
    AddBox({40, -60, 40}, {200, 140, 200}, glass, BRUSH_CYLINDER, 48);
    RandomTextureCoordinates(*scene, random);
    WorldSubdivide& compile = globals.Subdivide();
    compile.BuildOctalTree();
    LightingScene s;
    s.Capture(*scene, &compile);
    GlassTextures(s, {glass}, 4, random);
    ASSERT_GT(s.triangles.size(), 4000u);

    std::uniform_int_distribution<size_t> pick(0, s.triangles.size() - 1);
    std::vector<size_t> spoiled;
    for (int k = 0; k < 240; k++) {
        const size_t i = pick(random);
        ShadowTriangle& t = s.triangles[i];
        switch (k % 4) {
            case 0:  // all three corners on one line, reaching well past the triangle
                t.p2 = t.p0 + (t.p1 - t.p0) * 3.0f;
                break;
            case 1:  // a needle: the third corner far away, the second a hair from the first
                t.p1 = t.p0 + _D3DVECTOR(1e-3f, 0.0f, 1e-3f);
                t.p2 = t.p0 + (t.p2 - t.p0) * 6.0f;
                break;
            case 2:  // a repeated corner
                t.p1 = t.p0;
                break;
            default:  // the normal turned far from the true one
                t.n = Normalize(t.n + _D3DVECTOR(unit(random), 1.0f, unit(random)) * 2.0f);
                break;
        }
        spoiled.push_back(i);
    }
    s.PrepareTree();

    std::vector<std::pair<_D3DVECTOR, _D3DVECTOR>> segments;
    for (const size_t i : spoiled) {
        const ShadowTriangle& t = s.triangles[i];
        const _D3DVECTOR corners[3] = {t.p0, t.p1, t.p2};
        for (int k = 0; k < 12; k++) {
            const _D3DVECTOR& p = corners[k % 3];
            const _D3DVECTOR& q = corners[(k + 1) % 3];
            const _D3DVECTOR on = p + (q - p) * unit(random);
            const _D3DVECTOR far(coordinate(random), coordinate(random), coordinate(random));
            segments.push_back({far, far + (on - far) * (1.05f + unit(random))});  // through an edge line
            segments.push_back({far, on});                                         // ending on it
        }
        segments.push_back({t.p0 + t.n * 40.0f, t.p0 - t.n * 40.0f});
    }
    GrazingSegments(s, random, 320.0f, segments);

    BothWays both;
    ASSERT_TRUE(both.Trace(s, segments));
    BothWays walked;
    walked.brushes_first = false;
    ASSERT_TRUE(walked.Trace(s, segments));
    EXPECT_GT(both.blocked, 500);
    EXPECT_GT(both.tinted + both.free, 500);

    EXPECT_TRUE(AgreesWithThePlainRule(s, compile, segments));
}
