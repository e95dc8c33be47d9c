// Texture fitting and remapping against hand-worked values. A face along an axis of a box 100 x 60 x 200
// fitted 2 x 3 with a 64 x 32 texture: the face measures w x h in its own plane, so scale = (2 * 64 / w,
// 3 * 32 / h), and the shift moves the smallest coordinate to 0; its coordinates then span exactly 2 x 3.
#include "objects/Brush.h"

#include "objects/BrushTestSetup.h"
#include "windows/TextureDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace brush_test;

namespace {

class BrushMappingTest : public BrushTest {
protected:
    // The window is attached after the base set-up has run, so nothing done there can replace the
    // pointer. The tests read the t_ fields of this window to see what FitTexture reports.
    void SetUp() override
    {
        BrushTest::SetUp();
        controller.texture_dlg = &texture_dlg;
    }
    // GoogleTest builds a new fixture object for each test, so values one test writes here do not
    // reach the next.
    TextureDlg texture_dlg;
};

// Bounds in texture repeats, not texels. The order is u0, u1, v0, v1, so the expected {0, 2, 0, 3}
// means u runs 0 to 2 and v runs 0 to 3.
struct Span {
    float u0, u1, v0, v1;
};

// Reads the first `count` entries, so `uv` must hold at least that many. With a count of 0 the
// bounds stay inverted at 1e30 and -1e30, which ExpectSpan then rejects.
Span UVSpan(const std::vector<UVVector>& uv, int count)
{
    Span s{1e30f, -1e30f, 1e30f, -1e30f};
    for (int k = 0; k < count; k++) {
        s.u0 = std::min(s.u0, uv[k].u), s.u1 = std::max(s.u1, uv[k].u);
        s.v0 = std::min(s.v0, uv[k].v), s.v1 = std::max(s.v1, uv[k].v);
    }
    return s;
}

void ExpectSpan(const Span& got, const Span& want, float tolerance)
{
    EXPECT_NEAR(got.u0, want.u0, tolerance);
    EXPECT_NEAR(got.u1, want.u1, tolerance);
    EXPECT_NEAR(got.v0, want.v0, tolerance);
    EXPECT_NEAR(got.v1, want.v1, tolerance);
}

// The first flat surface whose first vertex normal is `n`, or -1.
int FlatFacing(const Brush& b, const _D3DVECTOR& n)
{
    // The distance is squared, so 1e-6 accepts normals within 0.001 of each other. Normal 0 is
    // read unconditionally, so each surface needs at least one.
    for (int s = 0; s < b.surface_count; s++)
        if (SquareMagnitude(b.surface_normal[s][0] - n) < 1e-6f) return s;
    return -1;
}

// The first fan (four control points) whose first vertex normal is `n`, or -1.
int FanFacing(const Brush& b, const _D3DVECTOR& n)
{
    // The control point count is tested first, so a curved surface with another count is passed
    // over even when its first normal matches.
    for (int s = 0; s < b.curved_surface_count; s++)
        if (b.curved_surface_cp_count[s] == 4 && SquareMagnitude(b.curved_surface_normal[s][0] - n) < 1e-6f) return s;
    return -1;
}

// Three different side lengths make a swapped axis visible: fitting 2 repeats of 64 texels gives a
// scale of 1.28 over 100, 0.64 over 200 and 2.13 over 60.
std::unique_ptr<Brush> Box100x60x200()
{
    return MakeBrush(BRUSH_BOX, {0, 0, 0}, {100, 60, 200}, {50, 30, 100});
}

}  // namespace

TEST_F(BrushMappingTest, FittingAFaceAlongAnAxisSpansTheTextureExactly)
{
    struct Case {
        const char* name;
        _D3DVECTOR normal;
        UVVector scale, shift;
    };
    // The two shifts act with opposite signs: u = (scaled u - shift.u) / 64, but v = (scaled v +
    // shift.v) / 32. That is why a smallest v of -96 needs shift.v = 96, while a smallest u of
    // -128 needs shift.u = -128.
    const Case cases[] = {
        // Top: 100 wide (x), 200 high (z); v = -0.48 z / 32 is smallest at z = 200: shift.v = 96.
        {"top", {0, 1, 0}, {1.28f, 0.48f}, {0, 96}},
        // x = 100: 200 wide (z), 60 high (y).
        {"side x max", {1, 0, 0}, {0.64f, 1.6f}, {0, 96}},
        // z = 200: 100 wide, 60 high; its u axis runs along -x, so u = -1.28 x is smallest at x = 100.
        {"side z max", {0, 0, 1}, {1.28f, 1.6f}, {-128, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = Box100x60x200();
        const int s = FlatFacing(*box, c.normal);
        ASSERT_GE(s, 0);
        TEX_INFO& tex = box->surface_texture[s];
        tex.size = {64, 32};
        tex.index = 3;
        // Every field the fit must reset starts with a value other than the expected one, so a
        // field left untouched fails the checks below. The index is the exception: it must
        // survive.
        tex.rotation = 30.0f, tex.locked = 1, tex.fitted = 1, tex.shift = {5, 7};
        box->selected_surface = s, box->selected_surface_curved = 0;
        // 4 differs from the 1 expected after the fit, which shows that the window's repeat counts
        // are set back.
        texture_dlg.t_ufit = texture_dlg.t_vfit = 4.0f;
        box->FitTexture(2.0f, 3.0f);
        EXPECT_NEAR(tex.scale.u, c.scale.u, 1e-5f);
        EXPECT_NEAR(tex.scale.v, c.scale.v, 1e-5f);
        EXPECT_NEAR(tex.shift.u, c.shift.u, 1e-3f);
        EXPECT_NEAR(tex.shift.v, c.shift.v, 1e-3f);
        EXPECT_EQ(tex.rotation, 0.0f);
        EXPECT_EQ(tex.locked, 0);
        EXPECT_EQ(tex.fitted, 0);
        EXPECT_EQ(tex.index, 3);
        ExpectSpan(UVSpan(box->surface_uv[s], box->surface_vertex_count[s]), {0, 2, 0, 3}, 1e-5f);
        EXPECT_EQ(texture_dlg.t_uscale, tex.scale.u) << "the window shows the new record";
        EXPECT_EQ(texture_dlg.t_vshift, tex.shift.v);
        EXPECT_EQ(texture_dlg.t_ufit, 1.0f);
        EXPECT_EQ(texture_dlg.t_vfit, 1.0f);
    }
}

// A span alone would also accept a mirrored mapping, so this test ties each corner to its own
// coordinates.
TEST_F(BrushMappingTest, FittingTheTopFaceGivesItsCornersTheTextureCorners)
{
    auto box = Box100x60x200();
    const int s = FlatFacing(*box, {0, 1, 0});
    box->surface_texture[s].size = {64, 32};
    box->selected_surface = s;
    box->FitTexture(2.0f, 3.0f);
    struct Corner {
        _D3DVECTOR p;
        UVVector uv;
    };
    // With scale (1.28, 0.48) and shift (0, 96), corner x = 100, z = 0 gives u = 128 / 64 = 2 and
    // v = (0 + 96) / 32 = 3. At z = 200, v = (-96 + 96) / 32 = 0.
    const Corner corners[] = {
        {{0, 60, 200}, {0, 0}}, {{100, 60, 200}, {2, 0}}, {{100, 60, 0}, {2, 3}}, {{0, 60, 0}, {0, 3}}};
    for (const Corner& c : corners) {
        SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.z);
        int found = 0;
        for (int k = 0; k < box->surface_vertex_count[s]; k++) {
            if (SquareMagnitude(box->surface_vertices[s][k] - c.p) > 1e-6f) continue;
            EXPECT_NEAR(box->surface_uv[s][k].u, c.uv.u, 1e-5f);
            EXPECT_NEAR(box->surface_uv[s][k].v, c.uv.v, 1e-5f);
            found++;
        }
        // Without this count, a corner that matches no vertex would pass unchecked. More than one
        // match is allowed, since a surface may store a corner twice.
        EXPECT_GE(found, 1);
    }
}

TEST_F(BrushMappingTest, FittingASlopedTriangleMeasuresItInItsOwnPlane)
{
    auto b = std::make_unique<Brush>();
    // The order matters: surface_count is set before the per-surface arrays are allocated, and the
    // vertex and triangle counts are set before the arrays that depend on them.
    b->surface_count = 1;
    b->AllocMemoryForBrushData();
    b->surface_vertex_count[0] = 3;
    b->surface_tri_count[0] = 1;
    b->AllocMemoryForSurfaceData();
    b->surface_vertices[0] = {{50, 60, 100}, {100, 0, 100}, {50, 0, 200}};
    b->surface_tri_indices[0] = {{{0, 1, 2}}};
    // The unit normal (6, 5, 3) / sqrt(70) = (0.7171, 0.5976, 0.3586) of the plane through the three points.
    b->surface_normal[0].assign(3, Normalize(_D3DVECTOR(6, 5, 3)));
    b->surface_texture[0].size = {64, 32};
    b->selected_surface = 0;
    b->FitTexture(2.0f, 3.0f);
    const TEX_INFO& tex = b->surface_texture[0];
    // The width is the edge from vertex 1 to vertex 2, sqrt(50² + 100²) = 111.80, so scale.u = 128
    // / 111.80 = 1.1449. Twice the area is 8366.6, so the height is 8366.6 / 111.80 = 74.83 and
    // scale.v = 96 / 74.83 = 1.2829.
    EXPECT_NEAR(tex.scale.u, 1.1449f, 2e-4f);
    EXPECT_NEAR(tex.scale.v, 1.2829f, 2e-4f);
    EXPECT_NEAR(tex.shift.u, 75.337f, 2e-3f);
    EXPECT_NEAR(tex.shift.v, 18.068f, 2e-3f);
    // Its plane frame need not match the texture axes, so the span is near 2 x 3 but not exactly.
    ExpectSpan(UVSpan(b->surface_uv[0], 3), {0, 1.9163f, 0, 3.1311f}, 2e-4f);
}

TEST_F(BrushMappingTest, FittingAFanOfAQBlockTopSpansTheTexture)
{
    auto q = MakeBrush(BRUSH_Q_BLOCK, {0, 0, 0}, {100, 60, 200}, {50, 30, 100});
    const int s = FanFacing(*q, {0, 1, 0});
    ASSERT_GE(s, 0);
    TEX_INFO& tex = q->curved_surface_texture[s];
    tex.size = {64, 32};
    tex.fitted = 1;
    // The curved flag makes the same index refer to the curved arrays instead of the flat ones.
    q->selected_surface = s, q->selected_surface_curved = 1;
    q->FitTexture(2.0f, 3.0f);
    // The fan covers the same 100 x 200 top as the box, so the numbers agree with the flat case:
    // 128 / 100 and 96 / 200.
    EXPECT_NEAR(tex.scale.u, 1.28f, 1e-5f);
    EXPECT_NEAR(tex.scale.v, 0.48f, 1e-5f);
    EXPECT_NEAR(tex.shift.u, 0.0f, 1e-3f);
    EXPECT_NEAR(tex.shift.v, 96.0f, 1e-3f);
    EXPECT_EQ(tex.fitted, 1) << "a fan's fit leaves the flag";
    ExpectSpan(UVSpan(q->curved_surface_uv[s], q->curved_surface_vertex_count[s]), {0, 2, 0, 3}, 1e-4f);
    EXPECT_EQ(texture_dlg.t_vscale, tex.scale.v);
}

TEST_F(BrushMappingTest, FittingAPatchScalesItsControlGridSquare)
{
    auto patch = MakeBrush(BRUSH_PATCH, {0, 0, 0}, {100, 10, 200}, {50, 5, 100}, 1);
    ASSERT_GT(patch->curved_surface_count, 0);
    TEX_INFO& tex = patch->curved_surface_texture[0];
    tex.shift = {3, 4};
    tex.rotation = 45.0f;
    patch->selected_surface = 0, patch->selected_surface_curved = 1;
    patch->FitTexture(2.0f, 3.0f);
    // A patch takes the repeat counts directly as its scale. Neither the texture size nor the
    // measured width and height enters, so no size is set here.
    EXPECT_EQ(tex.scale.u, 2.0f);
    EXPECT_EQ(tex.scale.v, 3.0f);
    EXPECT_EQ(tex.shift.u, 0.0f);
    EXPECT_EQ(tex.rotation, 0.0f);
    ExpectSpan(UVSpan(patch->curved_surface_uv[0], patch->curved_surface_vertex_count[0]), {0, 2, 0, 3}, 1e-5f);
    EXPECT_EQ(texture_dlg.t_uscale, 2.0f);
}

TEST_F(BrushMappingTest, FittingASurfaceWithoutWidthLeavesItsMappingAlone)
{
    // Three points on one line: no height in their own plane.
    auto b = std::make_unique<Brush>();
    b->surface_count = 1;
    b->AllocMemoryForBrushData();
    b->surface_vertex_count[0] = 3;
    b->AllocMemoryForSurfaceData();
    b->surface_vertices[0] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    b->surface_normal[0].assign(3, _D3DVECTOR(0, 1, 0));
    TEX_INFO& tex = b->surface_texture[0];
    tex.size = {64, 32};
    tex.shift = {5, 6};
    tex.scale = {2, 2};
    // These coordinates act as a marker: they do not follow from the record above, so any
    // remapping would change them.
    b->surface_uv[0].assign(3, UVVector{0.5f, 0.25f});
    b->selected_surface = 0;
    texture_dlg.t_ufit = 4.0f;
    b->FitTexture(2.0f, 3.0f);
    EXPECT_EQ(tex.scale.u, 2.0f);
    EXPECT_EQ(tex.shift.u, 5.0f);
    EXPECT_EQ(b->surface_uv[0][1].u, 0.5f);
    // The fit must give up before it touches the window, because a height of 0 leaves nothing to
    // divide 3 * 32 by.
    EXPECT_EQ(texture_dlg.t_ufit, 4.0f) << "nothing to show";
    // No surface selected at all: nothing happens either.
    b->selected_surface = -1;
    b->FitTexture(2.0f, 3.0f);
    EXPECT_EQ(tex.scale.u, 2.0f);
}

TEST_F(BrushMappingTest, RemapAllRecomputesTexturedFlatSurfacesOnly)
{
    auto box = Box100x60x200();
    const int top = FlatFacing(*box, {0, 1, 0});
    const int bottom = FlatFacing(*box, {0, -1, 0});
    // A non-zero index marks the surface as textured. The bottom gets a size but keeps index 0, so
    // the index alone decides that it is skipped.
    box->surface_texture[top].index = 1;
    box->surface_texture[top].size = {64, 32};
    box->surface_texture[bottom].size = {64, 32};  // untextured: skipped
    // RemapAll must leave the selection as it found it, whatever surfaces it visits on the way.
    box->selected_surface = 2;
    box->RemapAll();
    EXPECT_EQ(box->selected_surface, 2);
    // Top: u axis +x, v axis +z, no shift: u = x / 64, v = -z / 32.
    for (int k = 0; k < box->surface_vertex_count[top]; k++) {
        // At the far corner x = 100, z = 200 this gives u = 1.5625 and v = -6.25; coordinates may
        // be negative because no fit has shifted them.
        const _D3DVECTOR& p = box->surface_vertices[top][k];
        EXPECT_NEAR(box->surface_uv[top][k].u, p.x / 64.0f, 1e-5f);
        EXPECT_NEAR(box->surface_uv[top][k].v, -p.z / 32.0f, 1e-5f);
    }
    for (int k = 0; k < box->surface_vertex_count[bottom]; k++) {
        EXPECT_EQ(box->surface_uv[bottom][k].u, 0.0f);
        EXPECT_EQ(box->surface_uv[bottom][k].v, 0.0f);
    }
}

TEST_F(BrushMappingTest, RemapAllOfABrushWithCurvedSurfacesLeavesItsFlatOnesAlone)
{
    auto sft = MakeBrush(BRUSH_SFT_BLOCK, {0, 0, 0}, {100, 60, 200}, {50, 30, 100});
    ASSERT_GT(sft->surface_count, 0);
    ASSERT_GT(sft->curved_surface_count, 0);
    for (int s = 0; s < sft->surface_count; s++) {
        // Each flat surface is given a texture and a size, so a missing texture cannot be the
        // reason its coordinates stay the same.
        sft->surface_texture[s].index = 1;
        sft->surface_texture[s].size = {64, 32};
    }
    // This is a full copy taken before the call, and the comparison is exact, so even a rounding
    // difference would show.
    const auto before = sft->surface_uv;
    sft->RemapAllInit();
    EXPECT_EQ(sft->surface_uv, before);
}

TEST_F(BrushMappingTest, RemappingAFanShowsItsNewMappingAtOnce)
{
    auto q = MakeBrush(BRUSH_Q_BLOCK, {0, 0, 0}, {100, 60, 200}, {50, 30, 100});
    const int s = FanFacing(*q, {0, 1, 0});
    ASSERT_GE(s, 0);
    TEX_INFO& tex = q->curved_surface_texture[s];
    tex.size = {64, 32};
    // With a shift of 32 texels, x = 0 maps to u = -0.5 and x = 100 to u = 1.0625, so ignoring the
    // shift would fail at every vertex.
    tex.shift = {32, 0};
    q->selected_surface = s, q->selected_surface_curved = 1;
    q->Remap();
    // Normal up: u axis +x, so u = (x - 32) / 64 and v = -z / 32.
    for (int k = 0; k < q->curved_surface_vertex_count[s]; k++) {
        const _D3DVECTOR& p = q->curved_surface_vertices[s][k];
        EXPECT_NEAR(q->curved_surface_uv[s][k].u, (p.x - 32.0f) / 64.0f, 1e-5f);
        EXPECT_NEAR(q->curved_surface_uv[s][k].v, -p.z / 32.0f, 1e-5f);
    }
}

TEST_F(BrushMappingTest, SelectedSurfaceRecordIsReadAndWrittenOnlyWhenOneIsSelected)
{
    auto q = MakeBrush(BRUSH_Q_BLOCK, {0, 0, 0}, {100, 60, 200}, {50, 30, 100});
    // Both arrays get a different index at the same position 1, so the result shows which array
    // the curved flag picked.
    q->surface_texture[1].index = 11;
    q->curved_surface_texture[1].index = 22;
    q->selected_surface = 1, q->selected_surface_curved = 0;
    EXPECT_EQ(q->GetSelectedSurfaceTexInfo().index, 11);
    q->selected_surface_curved = 1;
    EXPECT_EQ(q->GetSelectedSurfaceTexInfo().index, 22);
    TEX_INFO info = {};
    info.index = 33;
    q->SetSelectedSurfaceTexInfo(info);
    EXPECT_EQ(q->curved_surface_texture[1].index, 33);
    EXPECT_EQ(q->surface_texture[1].index, 11);

    // One value lies below the valid range and one beyond it. The curved flag is still 1 from
    // above, so the curved arrays are the ones at stake.
    for (int selected : {-1, 99}) {
        SCOPED_TRACE(selected);
        q->selected_surface = selected;
        const TEX_INFO none = q->GetSelectedSurfaceTexInfo();
        // Without a valid selection the caller gets a neutral record: index 0 for no texture, and
        // scale 1 rather than 0.
        EXPECT_EQ(none.index, 0);
        EXPECT_EQ(none.scale.u, 1.0f);
        EXPECT_EQ(none.scale.v, 1.0f);
        info.index = 44;
        q->SetSelectedSurfaceTexInfo(info);
        q->Remap();
    }
    // 44 was written only while the selection was invalid, so finding it in a curved record would
    // mean the write landed somewhere.
    for (int s = 0; s < q->curved_surface_count; s++) EXPECT_NE(q->curved_surface_texture[s].index, 44);
}
