/*
 * Checks how a brush's curved surfaces become vertices, triangles, edges and texture coordinates.
 * Apart from the custom mesh case, the plain tests build one brush holding a nine-point patch, a
 * six-point strip and a four-point fan, edit its fields, call ChangeCurveDetail to tessellate it,
 * and compare the arrays with a reference evaluation or hand-written index lists. The fixture
 * tests make patch brushes from a box instead and look at the control points laid on one of its
 * faces. Inputs have to be in place before the tessellating call, since its results are read
 * straight after it.
 */
#include "objects/Brush.h"

#include <gtest/gtest.h>

#include "objects/BrushTestSetup.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace brush_test;

namespace {

// Reference evaluation written plainly: de Casteljau's construction on three points.
_D3DVECTOR Lerp(const _D3DVECTOR& a, const _D3DVECTOR& b, float t)
{
    return a + (b - a) * t;
}

_D3DVECTOR DeCasteljau(const _D3DVECTOR& p0, const _D3DVECTOR& p1, const _D3DVECTOR& p2, float t)
{
    return Lerp(Lerp(p0, p1, t), Lerp(p1, p2, t), t);
}

// Patch point (r, c) of S segments: each row evaluated along c, then across the rows along r.
_D3DVECTOR PatchPoint(const _D3DVECTOR* cp, int r, int c, int S)
{
    // The divisions are done in float; in integers either parameter would stay 0 until its index
    // reached S. Callers run r and c from 0 to S inclusive, so both ends are sampled.
    const float tc = float(c) / float(S), tr = float(r) / float(S);
    // Control points lie row by row, three to a row, matching the r * n + c order in which the
    // vertices are read.
    const _D3DVECTOR row0 = DeCasteljau(cp[0], cp[1], cp[2], tc);
    const _D3DVECTOR row1 = DeCasteljau(cp[3], cp[4], cp[5], tc);
    const _D3DVECTOR row2 = DeCasteljau(cp[6], cp[7], cp[8], tc);
    return DeCasteljau(row0, row1, row2, tr);
}

// Control points with few binary digits, so that every sample at 2 segments is exact in single precision.
const _D3DVECTOR PATCH_CP[9] = {{-2.0f, 0.5f, 1.25f},  {0.25f, 1.5f, -0.75f}, {1.75f, -0.5f, 0.0f},
                                {-1.5f, 1.0f, 0.5f},   {0.0f, 2.0f, 0.25f},   {1.25f, 0.75f, -1.0f},
                                {-1.0f, -1.25f, 1.5f}, {0.5f, -0.25f, 2.0f},  {2.0f, 0.0f, -1.75f}};
// The first three points are the curve of one side of the strip, the last three that of the other
// side.
const _D3DVECTOR STRIP_CP[6] = {{-1.0f, 0.0f, 0.0f},  {0.5f, 1.5f, 0.25f},  {1.5f, -0.5f, 1.0f},
                                {-1.25f, 1.0f, 2.0f}, {0.0f, 0.75f, 1.75f}, {1.0f, 1.0f, -0.5f}};
// Three curve points, then the fan's centre, which the tessellation is expected to move to the
// front as vertex 0.
const _D3DVECTOR FAN_CP[4] = {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};

// Returns a brush with its control points filled in but not yet tessellated, so a test can still
// change sizes, textures or counts before it calls ChangeCurveDetail. Surface counts are set
// before the first allocation and control point counts before the second; the points themselves
// are assigned last.
std::unique_ptr<Brush> ThreeCurvedSurfaces()
{
    auto b = std::make_unique<Brush>();
    b->type = BRUSH_PATCH;
    b->curved_surface_count = 3;
    b->AllocMemoryForBrushData();
    b->curved_surface_cp_count[0] = 9, b->curved_surface_cp_count[1] = 6, b->curved_surface_cp_count[2] = 4;
    b->AllocMemoryForSurfaceData();
    b->curved_surface_cp[0].assign(std::begin(PATCH_CP), std::end(PATCH_CP));
    b->curved_surface_cp[1].assign(std::begin(STRIP_CP), std::end(STRIP_CP));
    b->curved_surface_cp[2].assign(std::begin(FAN_CP), std::end(FAN_CP));
    return b;
}

// Exact comparison is for samples without rounding; otherwise 1e-5 absorbs the differences between
// two ways of evaluating the same curve.
void ExpectSample(const _D3DVECTOR& got, const _D3DVECTOR& want, bool exact)
{
    if (exact)
        EXPECT_EQ(got, want);
    else
        ExpectNear(got, want, 1e-5f);
}

// The size assertion returns from this helper on a mismatch, which keeps the loop from indexing
// past the shorter list. The calling test still carries on.
void ExpectTriangles(const std::vector<TRIANGLE>& got, const std::vector<std::array<int, 3>>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); k++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(got[k].i[j], want[k][size_t(j)]) << "triangle " << k;
}

// The order of the two ends counts as well: {4, 3} does not match {3, 4}.
void ExpectEdges(const std::vector<EDGE>& got, const std::vector<std::array<int, 2>>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); k++)
        for (int j = 0; j < 2; j++) EXPECT_EQ(got[k].i[j], want[k][size_t(j)]) << "edge " << k;
}

// Runs in a temporary working directory holding a "Brackenhold" folder, so the trace log can be read.
class TraceLogDir {
public:
    // The process id in the folder name keeps test processes running side by side apart. The old
    // working directory has to be saved before the switch, or the destructor could not return to
    // it.
    TraceLogDir()
    {
        dir = std::filesystem::temp_directory_path() / ("brush_trace_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "Brackenhold");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    // Leaves the folder before deleting it, so the process is not left in a working directory that
    // no longer exists.
    ~TraceLogDir()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }
    // Opens the file afresh on each call and reads it in binary, so line ends arrive unchanged. If
    // the file cannot be opened the result is an empty string.
    std::string Read() const
    {
        std::ifstream in(dir / "Brackenhold" / "trace.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path dir, previous;
};

}  // namespace

TEST(BrushCurvesTest, TessellationMatchesDeCasteljauAtEveryCurveDetail)
{
    auto b = ThreeCurvedSurfaces();
    for (int detail = 0; detail <= 3; detail++) {
        SCOPED_TRACE(detail);
        b->ChangeCurveDetail(detail);
        // Details 0 to 3 give S = 16, 8, 4 and 2 segments, hence 17, 9, 5 and 3 points along a
        // curve.
        const int S = 16 >> detail, n = S + 1;
        // With two segments t is only 0, 0.5 or 1, so the weights are quarters along a curve and
        // sixteenths over the patch.
        const bool exact = detail == 3;
        // This and the later count assertions stop the test before the loops index a vertex array
        // of the wrong size.
        ASSERT_EQ(b->curved_surface_vertex_count[0], n * n);
        for (int r = 0; r < n; r++)
            for (int c = 0; c < n; c++)
                ExpectSample(b->curved_surface_vertices[0][r * n + c], PatchPoint(PATCH_CP, r, c, S), exact);
        // A strip holds two rows of n points: row one at 0 to n - 1, row two from n on.
        ASSERT_EQ(b->curved_surface_vertex_count[1], 2 * n);
        for (int k = 0; k < n; k++) {
            const float t = float(k) / float(S);
            ExpectSample(b->curved_surface_vertices[1][k], DeCasteljau(STRIP_CP[0], STRIP_CP[1], STRIP_CP[2], t),
                         exact);
            ExpectSample(b->curved_surface_vertices[1][n + k], DeCasteljau(STRIP_CP[3], STRIP_CP[4], STRIP_CP[5], t),
                         exact);
        }
        // One centre plus S + 1 curve points; curve point k therefore sits at index k + 1.
        ASSERT_EQ(b->curved_surface_vertex_count[2], S + 2);
        EXPECT_EQ(b->curved_surface_vertices[2][0], FAN_CP[3]);
        for (int k = 0; k <= S; k++)
            ExpectSample(b->curved_surface_vertices[2][k + 1],
                         DeCasteljau(FAN_CP[0], FAN_CP[1], FAN_CP[2], float(k) / float(S)), exact);
        // S * S quads of two triangles and four edges each. An edge between two quads is stored
        // twice, so S = 2 gives 8 triangles and 16 edges.
        EXPECT_EQ(b->curved_surface_tri_count[0], 2 * S * S);
        EXPECT_EQ(b->curved_surface_edge_count[0], 4 * S * S);
        EXPECT_EQ(b->curved_surface_tri_count[1], 2 * S);
        // S edges along each of the two sides and S + 1 across: 7 at S = 2.
        EXPECT_EQ(b->curved_surface_edge_count[1], 3 * S + 1);
        EXPECT_EQ(b->curved_surface_tri_count[2], S);
        EXPECT_EQ(b->curved_surface_edge_count[2], S - 1);
    }
}

// Each quad is cut from its top left corner to the opposite one. Quad (1, 1) has top = 3 and next
// = 6, which gives {4, 7, 8} and {4, 8, 5}.
TEST(BrushCurvesTest, PatchQuadsAreSplitAndEdgedRowByRow)
{
    auto b = ThreeCurvedSurfaces();
    b->ChangeCurveDetail(3);
    // n = 3: quads (r, c) with top = 3r, next = 3r + 3.
    ExpectTriangles(b->curved_surface_tri_indices[0],
                    {{0, 3, 4}, {0, 4, 1}, {1, 4, 5}, {1, 5, 2}, {3, 6, 7}, {3, 7, 4}, {4, 7, 8}, {4, 8, 5}});
    const std::vector<EDGE>& e = b->curved_surface_edge_indices[0];
    // Sixteen edges must be there before the iterators are moved by four from either end; only the
    // first and last quads' edges are then compared.
    ASSERT_EQ(e.size(), 16u);
    ExpectEdges({e.begin(), e.begin() + 4}, {{0, 3}, {4, 3}, {4, 1}, {0, 1}});
    ExpectEdges({e.end() - 4, e.end()}, {{4, 7}, {8, 7}, {8, 5}, {4, 5}});
}

TEST(BrushCurvesTest, FanAtDetailThreeHasTwoTrianglesAndOneEdge)
{
    auto b = ThreeCurvedSurfaces();
    b->ChangeCurveDetail(3);
    EXPECT_EQ(b->curved_surface_vertex_count[2], 4);
    ExpectTriangles(b->curved_surface_tri_indices[2], {{0, 1, 2}, {0, 2, 3}});
    ExpectEdges(b->curved_surface_edge_indices[2], {{1, 2}});
}

// With 8 texels one texel is 0.125, so u runs from 0.125 to 0.875 with the middle sample at 0.5,
// and the two rows take the two extreme v values.
TEST(BrushCurvesTest, StripLightmapCoordinatesStayOneTexelInside)
{
    auto b = ThreeCurvedSurfaces();
    b->curved_surface_lightmap_size[1] = {8, 8};
    b->ChangeCurveDetail(3);
    const std::vector<UVVector>& lm = b->curved_surface_lightmap_uv[1];
    const float u[3] = {0.125f, 0.5f, 0.875f};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(lm[k], (UVVector{u[k], 0.125f}));
        EXPECT_EQ(lm[3 + k], (UVVector{u[k], 0.875f}));
    }
}

TEST(BrushCurvesTest, StripTextureCoordinatesAreShiftedRotatedFlippedAndScaled)
{
    auto b = ThreeCurvedSurfaces();
    TEX_INFO& t = b->curved_surface_texture[1];
    t.shift = {0.5f, 0.25f};
    t.scale = {2.0f, 3.0f};
    t.size = {4.0f, 5.0f};
    t.rotation = 30.0f;
    t.flip_u = 1;
    b->ChangeCurveDetail(3);
    // Vertex 0 is the sample at t = 0, so it sits on the first control point, (-1, 0, 0). The
    // tolerance fits expected values given to four decimals.
    EXPECT_NEAR(b->curved_surface_uv[1][0].u, -0.1665f, 5e-5f);
    EXPECT_NEAR(b->curved_surface_uv[1][0].v, 0.3174f, 5e-5f);
}

// The finiteness checks would catch a division by a texture size of zero. Surface 0 also has a
// shift of (3, 4), which must not show up in its first coordinate.
TEST(BrushCurvesTest, NewSurfacesWithoutTextureOrLightmapGetZeroCoordinates)
{
    auto b = ThreeCurvedSurfaces();
    b->curved_surface_texture[0].shift = {3.0f, 4.0f};  // no size yet
    b->ChangeCurveDetail(2);
    for (int s = 0; s < 3; s++) {
        SCOPED_TRACE(s);
        for (const UVVector& uv : b->curved_surface_lightmap_uv[s]) EXPECT_EQ(uv, (UVVector{0.0f, 0.0f}));
        for (const UVVector& uv : b->curved_surface_uv[s]) {
            EXPECT_TRUE(std::isfinite(uv.u));
            EXPECT_TRUE(std::isfinite(uv.v));
        }
    }
    EXPECT_EQ(b->curved_surface_uv[0][0], (UVVector{0.0f, 0.0f}));
}

TEST(BrushCurvesTest, UnsupportedControlPointCountsEmptyTheSurfaceAndLogOnce)
{
    // Declared first, so the folder exists before tessellation can write to the log, and is
    // removed only after the brush is gone.
    TraceLogDir log_dir;
    auto b = ThreeCurvedSurfaces();
    // Surfaces 0 and 2 get counts that fit none of the three shapes, while surface 1 keeps its 6
    // to show that the pass goes on after a bad surface.
    b->curved_surface_cp_count[0] = 5;
    b->curved_surface_cp_count[2] = 7;
    b->ChangeCurveDetail(3);
    for (int s : {0, 2}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(b->curved_surface_vertex_count[s], 0);
        EXPECT_EQ(b->curved_surface_tri_count[s], 0);
        EXPECT_EQ(b->curved_surface_edge_count[s], 0);
        // The vertex array keeps its room although the count is 0, so the count and not the array
        // size tells how many vertices are valid.
        EXPECT_EQ(b->curved_surface_vertices[s].size(), 4u);  // room for a fan: S + 2
    }
    EXPECT_EQ(b->curved_surface_vertex_count[1], 6);
    const std::string text = log_dir.Read();
    const std::string line = "\nQZ correcting brush with id = -1 (this = 0x";
    // Position 0 means the message opens the log; the second search, starting at 1, finds no
    // repeat although two surfaces were bad.
    EXPECT_EQ(text.find(line), 0u);
    EXPECT_EQ(text.find(line, 1), std::string::npos);
}

TEST(BrushCurvesTest, CurveDetailOutsideTheTableKeepsTheDetailButReTessellates)
{
    auto b = ThreeCurvedSurfaces();
    b->ChangeCurveDetail(1);
    // Moves a control point between the two calls. Vertex 0 equals that point at t = 0, so it
    // reads (8, 8, 8) only if the rejected detail still led to a new tessellation.
    b->curved_surface_cp[1][0] = {8.0f, 8.0f, 8.0f};
    b->ChangeCurveDetail(7);
    EXPECT_EQ(b->CURVE_DETAIL, 1u);
    EXPECT_EQ(b->CURVE_SEGMENTS, 8u);
    EXPECT_EQ(b->CURVE_DELTA, 0.125f);
    EXPECT_EQ(b->curved_surface_vertices[1][0], _D3DVECTOR(8.0f, 8.0f, 8.0f));
}

// A custom mesh brings its own vertices instead of control points to evaluate, so the segment
// count goes to 16 while the three vertices stay as they were.
TEST(BrushCurvesTest, CustomMeshBrushesChangeOnlyTheirDetailFields)
{
    Brush b;
    b.type = BRUSH_CUSTOM;
    b.curved_surface_count = 1;
    b.AllocMemoryForBrushData();
    b.curved_surface_cp_count[0] = 1;
    // Vertex and triangle counts are given by hand before the allocations, since no tessellation
    // will work them out.
    b.curved_surface_vertex_count[0] = 3;
    b.curved_surface_tri_count[0] = 1;
    b.AllocMemoryForSurfaceData();
    b.AllocMemoryForCustomBrush(0);
    b.curved_surface_vertices[0] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    b.curved_surface_tri_indices[0] = {{{0, 1, 2}}};
    ASSERT_EQ(b.curved_surface_extra_diffuse[0].size(), 3u);
    b.ChangeCurveDetail(0);
    EXPECT_EQ(b.CURVE_SEGMENTS, 16u);
    EXPECT_EQ(b.curved_surface_vertex_count[0], 3);
    EXPECT_EQ(b.curved_surface_vertices[0][1], _D3DVECTOR(1.0f, 0.0f, 0.0f));
}

// The box is 100 wide and 200 deep, so both curves run along z, one at x = 0 and one at x = 100,
// with all points on the top at y = 40. The bounds still have to be those of the whole box, not of
// the flat sheet.
TEST_F(BrushTest, StripPatchLiesAlongTheLongerSideOfTheTopFace)
{
    // Set before the brush is made, because making it already tessellates the patch.
    scene.curve_detail = 3;
    auto b = MakeBrush(BRUSH_PATCH, {0, 0, 0}, {100, 40, 200}, {50, 20, 100});
    ASSERT_EQ(b->curved_surface_count, 1);
    ASSERT_EQ(b->curved_surface_cp_count[0], 6);
    const std::vector<_D3DVECTOR> want = {{0, 40, 200},   {0, 40, 100},   {0, 40, 0},
                                          {100, 40, 200}, {100, 40, 100}, {100, 40, 0}};
    EXPECT_EQ(b->curved_surface_cp[0], want);
    EXPECT_EQ(b->curved_surface_vertex_count[0], 6);
    ExpectTriangles(b->curved_surface_tri_indices[0], {{0, 3, 4}, {0, 4, 1}, {1, 4, 5}, {1, 5, 2}});
    ExpectEdges(b->curved_surface_edge_indices[0], {{0, 1}, {1, 2}, {3, 4}, {4, 5}, {0, 3}, {1, 4}, {2, 5}});
    for (const _D3DVECTOR& n : b->curved_surface_normal[0]) EXPECT_EQ(n, _D3DVECTOR(0.0f, 1.0f, 0.0f));
    ExpectBox(*b, {0, 0, 0}, {100, 40, 200}, 0.0f);
}

TEST_F(BrushTest, SegmentedPatchSplitsTheLongerSideIntoNinePointSurfaces)
{
    scene.curve_detail = 3;
    auto b = MakeBrush(BRUSH_PATCH, {0, 0, 0}, {100, 40, 200}, {50, 20, 100}, 2);
    ASSERT_EQ(b->curved_surface_count, 2);
    for (int s = 0; s < 2; s++) {
        SCOPED_TRACE(s);
        ASSERT_EQ(b->curved_surface_cp_count[s], 9);
        EXPECT_EQ(b->curved_surface_vertex_count[s], 9);
        EXPECT_EQ(b->curved_surface_tri_count[s], 8);
        EXPECT_EQ(b->curved_surface_edge_count[s], 16);
        // Each surface covers 100 units of z. Surface 0 has rows at 200, 150 and 100 and surface 1
        // at 100, 50 and 0, so neighbours share a row and leave no gap.
        const float q0 = 200.0f - 100.0f * float(s);
        for (int r = 0; r < 3; r++) {
            const float q = q0 - 50.0f * float(r);
            EXPECT_EQ(b->curved_surface_cp[s][3 * r], _D3DVECTOR(100, 40, q));
            EXPECT_EQ(b->curved_surface_cp[s][3 * r + 1], _D3DVECTOR(50, 40, q));
            EXPECT_EQ(b->curved_surface_cp[s][3 * r + 2], _D3DVECTOR(0, 40, q));
        }
    }
}

TEST_F(BrushTest, PatchRowsAdvanceByAnAccumulatedStep)
{
    // Three surfaces over 200 units of z: step = 200 / 6 in single precision, each surface starting where
    // the one before ended (q0 -= 2 step), its rows at q0, q0 - step and q0 - 2 step. The third surface's
    // start differs from 200 - 4 step in the last bit, so only the accumulated start matches.
    auto b = MakeBrush(BRUSH_PATCH, {0, 0, 0}, {100, 40, 200}, {50, 20, 100}, 3);
    ASSERT_EQ(b->curved_surface_count, 3);
    const float step = 200.0f / 6.0f;
    float q0 = 200.0f;
    for (int s = 0; s < 3; s++) {
        SCOPED_TRACE(s);
        const float rows[3] = {q0, q0 - step, q0 - 2.0f * step};
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) EXPECT_EQ(b->curved_surface_cp[s][3 * r + c].z, rows[r]);
        q0 -= 2.0f * step;
    }
}

// Top and left patches lie on the high side of the box (y = 100, x = 300), front patches on the
// low side (z = 0), with normals pointing out of the box. Zero and non-zero segment counts are
// both tried for each view.
TEST_F(BrushTest, PatchFacesTheViewItWasDrawnIn)
{
    struct Case {
        const char* name;
        uint32_t view, segments;
        int axis;
        float plane;
        _D3DVECTOR normal;
    };
    const _D3DVECTOR lo(0, 0, 0), hi(300, 100, 60);  // wider than deep: the other control-point order
    const Case cases[] = {
        {"top", VIEW_TOP, 0, 1, 100, {0, 1, 0}},    {"top, 3", VIEW_TOP, 3, 1, 100, {0, 1, 0}},
        {"front", VIEW_FRONT, 0, 2, 0, {0, 0, -1}}, {"front, 2", VIEW_FRONT, 2, 2, 0, {0, 0, -1}},
        {"left", VIEW_LEFT, 0, 0, 300, {1, 0, 0}},  {"left, 2", VIEW_LEFT, 2, 0, 300, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = MakeBrush(BRUSH_PATCH, lo, hi, Centre(lo, hi), c.segments, c.view);
        for (int s = 0; s < b->curved_surface_count; s++) {
            for (const _D3DVECTOR& p : b->curved_surface_cp[s]) EXPECT_EQ(p[c.axis], c.plane);
            for (const _D3DVECTOR& n : b->curved_surface_normal[s]) ExpectNear(n, c.normal, 1e-6f);
        }
    }
}
