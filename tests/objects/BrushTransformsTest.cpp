#include "objects/Brush.h"

#include <gtest/gtest.h>

#include "objects/BrushTestSetup.h"
#include "renderer/gx.h"

#include <cmath>
#include <functional>

using namespace brush_test;

namespace {

const _D3DVECTOR CUBE_LO(0, 0, 0);
const _D3DVECTOR CUBE_HI(64, 64, 64);
const _D3DVECTOR CUBE_MID(32, 32, 32);
constexpr float HALF_PI = 1.57079633f;

// Material 3 of the scene draws with texture handle 5, a 64 x 32 texture in the renderer's table.
class BrushTransformsTest : public BrushTest {
protected:
    void SetUp() override
    {
        BrushTest::SetUp();
        texture = {};
        texture.width = 64;
        texture.height = 32;
        globals.PlantTexture(5, &texture);
        scene.texture_index[3] = 5;
    }

    // Gives surface s of b material 3 with its texture's size and a shift, and maps it.
    static void Texture(Brush& b, int s, bool locked)
    {
        TEX_INFO& t = b.surface_texture[s];
        t.index = 3;
        t.size = {64.0f, 32.0f};
        t.shift = {5.0f, 7.0f};
        t.locked = locked ? 1 : 0;
        b.GenerateTextureSpaces();
        b.CalculateUV(b.surface_normal[s][0], s);
    }

    GXTexture texture;
};

std::vector<_D3DVECTOR> AllFlatVertices(const Brush& b)
{
    std::vector<_D3DVECTOR> all;
    for (int s = 0; s < b.surface_count; s++)
        all.insert(all.end(), b.surface_vertices[s].begin(), b.surface_vertices[s].end());
    return all;
}

void ExpectUVNear(const std::vector<UVVector>& got, const std::vector<UVVector>& want, float tolerance)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); k++) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(got[k].u, want[k].u, tolerance);
        EXPECT_NEAR(got[k].v, want[k].v, tolerance);
    }
}

}  // namespace

TEST_F(BrushTransformsTest, MoveCarriesBoxPivotAndLockedTexturesOnly)
{
    auto b = MakeBrush(BRUSH_BOX, CUBE_LO, CUBE_HI, CUBE_MID);
    Texture(*b, 0, false);
    Texture(*b, 2, true);
    const TEXTURE_SPACE locked_ts = b->texture_space[2];
    const std::vector<UVVector> locked_uv = b->surface_uv[2];
    const std::vector<UVVector> free_uv = b->surface_uv[0];
    b->assigned_to_cell = 1;

    b->Move({16.0f, 0.0f, 0.0f});
    ExpectBox(*b, {16, 0, 0}, {80, 64, 64}, 0.0f);
    EXPECT_EQ(b->pivot, _D3DVECTOR(48, 32, 32));
    EXPECT_EQ(b->assigned_to_cell, 0);
    // The unlocked top face keeps its shift; its texture stays in the world, so u moves by 16 / 64.
    EXPECT_EQ(b->surface_texture[0].shift, (UVVector{5.0f, 7.0f}));
    for (size_t k = 0; k < 4; k++) EXPECT_FLOAT_EQ(b->surface_uv[0][k].u, free_uv[k].u + 16.0f / 64.0f);
    // The locked face shifts along its axes and keeps its coordinates.
    EXPECT_FLOAT_EQ(b->surface_texture[2].shift.u, 5.0f + 16.0f * locked_ts.ts_x.x);
    EXPECT_FLOAT_EQ(b->surface_texture[2].shift.v, 7.0f + 16.0f * locked_ts.ts_y.x);
    ExpectUVNear(b->surface_uv[2], locked_uv, 1e-6f);
}

TEST_F(BrushTransformsTest, OwnLockShiftsAlongTheTextureAxesOfTheFace)
{
    // The top face maps with u along +x and v along +z (unit scale): a move by (16, 0, 24) adds 16 to
    // shift.u and 24 to shift.v, and every texture coordinate stays where it was.
    auto b = MakeBrush(BRUSH_BOX, CUBE_LO, CUBE_HI, CUBE_MID);
    Texture(*b, 0, true);
    const std::vector<UVVector> uv = b->surface_uv[0];
    b->Move({16.0f, 0.0f, 24.0f});
    EXPECT_EQ(b->surface_texture[0].shift, (UVVector{21.0f, 31.0f}));
    EXPECT_EQ(b->surface_uv[0], uv);
    // The texture space follows the new shift: origin (-shift.u, shift.v).
    EXPECT_EQ(b->texture_space[0].ts_s, _D3DVECTOR(-21.0f, 31.0f, 0.0f));
}

TEST_F(BrushTransformsTest, GlobalLockActsInMoveAndRotateButNotInTransformOrFlip)
{
    controller.texture_lock = 1;
    auto b = MakeBrush(BRUSH_BOX, CUBE_LO, CUBE_HI, CUBE_MID);
    Texture(*b, 0, false);
    const std::vector<UVVector> uv = b->surface_uv[0];
    b->Move({8.0f, 0.0f, 24.0f});
    ExpectUVNear(b->surface_uv[0], uv, 1e-5f);
    b->Rotate(HALF_PI, VIEW_TOP, b->pivot);
    ExpectUVNear(b->surface_uv[0], uv, 1e-4f);

    const _D3DMATRIX shift = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 32, 0, 32, 1};
    b->Transform(shift, 1);
    EXPECT_NEAR(std::fabs(b->surface_uv[0][0].u - uv[0].u), 0.5f, 1e-4f);  // remapped in world space
}

TEST_F(BrushTransformsTest, ScaleMapsTheOldBoxOntoTheNewOne)
{
    auto b = MakeBrush(BRUSH_PYRAMID, CUBE_LO, CUBE_HI, CUBE_MID, 5);
    const std::vector<_D3DVECTOR> before = AllFlatVertices(*b);
    _D3DVECTOR old_box[8], new_box[8];
    BoxCorners(CUBE_LO, CUBE_HI, old_box);
    BoxCorners({0, 0, 0}, {128, 64, 64}, new_box);
    b->Scale(new_box, old_box);
    const std::vector<_D3DVECTOR> after = AllFlatVertices(*b);
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < before.size(); k++) {
        SCOPED_TRACE(k);
        ExpectNear(after[k], {2.0f * before[k].x, before[k].y, before[k].z}, 1e-4f);
    }
}

TEST_F(BrushTransformsTest, ScaleFromABoxWithoutThicknessLeavesThatAxisUnscaled)
{
    // The old box is flat on y: x doubles about the centres (x' = 64 + 2 (x - 32)), z stays, and y only
    // follows the centre from 0 to 5 instead of becoming infinite.
    auto b = MakeBrush(BRUSH_BOX, CUBE_LO, CUBE_HI, CUBE_MID);
    const std::vector<_D3DVECTOR> before = AllFlatVertices(*b);
    _D3DVECTOR old_box[8], new_box[8];
    BoxCorners({0, 0, 0}, {64, 0, 64}, old_box);
    BoxCorners({0, 0, 0}, {128, 10, 64}, new_box);
    b->Scale(new_box, old_box);
    const std::vector<_D3DVECTOR> after = AllFlatVertices(*b);
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < before.size(); k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(after[k], _D3DVECTOR(2.0f * before[k].x, before[k].y + 5.0f, before[k].z));
    }
    ExpectBox(*b, {0, 5, 0}, {128, 69, 64}, 0.0f);
}

TEST_F(BrushTransformsTest, RotationFollowsTheAxisOfEachFlatView)
{
    struct Case {
        const char* name;
        uint32_t view;
        std::function<_D3DVECTOR(const _D3DVECTOR&, float, float)> rotate;  // offset, cos, sin
    };
    // Hand-derived rotations of a row vector about the views' axes: y for the top view, -z for the front
    // view and x for the left view, right-handed.
    const Case cases[] = {
        {"top", VIEW_TOP,
         [](const _D3DVECTOR& p, float c, float s) { return _D3DVECTOR(p.x * c - p.z * s, p.y, p.x * s + p.z * c); }},
        {"front", VIEW_FRONT,
         [](const _D3DVECTOR& p, float c, float s) { return _D3DVECTOR(p.x * c - p.y * s, p.x * s + p.y * c, p.z); }},
        {"left", VIEW_LEFT,
         [](const _D3DVECTOR& p, float c, float s) { return _D3DVECTOR(p.x, p.y * c + p.z * s, p.z * c - p.y * s); }},
    };
    const float angle = 0.4f;
    const _D3DVECTOR centre(10.0f, -4.0f, 7.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = MakeBrush(BRUSH_PRISM, {0, 0, 0}, {40, 20, 90}, {20, 10, 45}, 5);
        const std::vector<_D3DVECTOR> before = AllFlatVertices(*b);
        b->Rotate(angle, c.view, centre);
        const std::vector<_D3DVECTOR> after = AllFlatVertices(*b);
        for (size_t k = 0; k < before.size(); k++)
            ExpectNear(after[k], centre + c.rotate(before[k] - centre, std::cos(angle), std::sin(angle)), 1e-4f);
        EXPECT_EQ(CountInwardTriangles(*b, b->pivot), 0);
    }
}

TEST_F(BrushTransformsTest, QuarterTurnOfACubeAboutItsCentreKeepsBoxAndPivot)
{
    auto b = MakeBrush(BRUSH_BOX, CUBE_LO, CUBE_HI, CUBE_MID);
    b->Rotate(HALF_PI, VIEW_TOP, CUBE_MID);
    ExpectBox(*b, CUBE_LO, CUBE_HI, 1e-4f);
    ExpectNear(b->pivot, CUBE_MID, 1e-4f);
}

TEST_F(BrushTransformsTest, RotationInThePerspectiveViewDoesNothing)
{
    auto b = MakeBrush(BRUSH_PRISM, CUBE_LO, CUBE_HI, CUBE_MID, 5);
    Texture(*b, 0, true);
    const std::vector<_D3DVECTOR> before = AllFlatVertices(*b);
    const TEX_INFO tex = b->surface_texture[0];
    b->assigned_to_cell = 1;
    b->Rotate(1.0f, VIEW_PERSPECTIVE, CUBE_MID);
    EXPECT_EQ(AllFlatVertices(*b), before);
    EXPECT_EQ(b->surface_texture[0].rotation, tex.rotation);
    EXPECT_EQ(b->surface_texture[0].shift, tex.shift);
    EXPECT_EQ(b->assigned_to_cell, 1);
}

TEST_F(BrushTransformsTest, LockedTextureTurnsWithTheBrush)
{
    struct Case {
        const char* name;
        int surface;
        uint32_t view;
    };
    // A face turned about its own normal keeps every texture coordinate; a face carried onto another
    // plane keeps them too, since its whole frame turns with it.
    const Case cases[] = {
        {"top face, top view", 0, VIEW_TOP},
        {"side face, top view", 2, VIEW_TOP},
        {"top face, left view", 0, VIEW_LEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = MakeBrush(BRUSH_BOX, CUBE_LO, CUBE_HI, CUBE_MID);
        Texture(*b, c.surface, true);
        const std::vector<UVVector> uv = b->surface_uv[c.surface];
        b->Rotate(0.3f, c.view, {5.0f, 6.0f, 7.0f});
        ExpectUVNear(b->surface_uv[c.surface], uv, 1e-4f);
    }
}

TEST_F(BrushTransformsTest, TransformAppliesTheMatrixToRowVectors)
{
    auto b = MakeBrush(BRUSH_PRISM, CUBE_LO, CUBE_HI, CUBE_MID, 4);
    const std::vector<_D3DVECTOR> before = AllFlatVertices(*b);
    // A shear of x by y plus a translation: x' = x + 0.5 y + 3, y' = y - 2, z' = 2 z + 1.
    const _D3DMATRIX m = {1, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0, 2, 0, 3, -2, 1, 1};
    b->Transform(m, 0);
    const std::vector<_D3DVECTOR> after = AllFlatVertices(*b);
    for (size_t k = 0; k < before.size(); k++) {
        const _D3DVECTOR& p = before[k];
        ExpectNear(after[k], {p.x + 0.5f * p.y + 3.0f, p.y - 2.0f, 2.0f * p.z + 1.0f}, 1e-4f);
    }
}

TEST_F(BrushTransformsTest, TransformRemapsOnlyWhenAskedAndNeverAFaceWithItsOwnLock)
{
    // Two moves by 32 along x, the first without a remap: the top face maps u = (x - 5) / 64, so after
    // the remap its u has grown by exactly 64 / 64; the back face (u along -x) would have lost 1, but its
    // own lock keeps it.
    const _D3DMATRIX along_x = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 32, 0, 0, 1};
    auto b = MakeBrush(BRUSH_BOX, CUBE_LO, CUBE_HI, CUBE_MID);
    Texture(*b, 0, false);
    Texture(*b, 4, true);
    const std::vector<UVVector> top = b->surface_uv[0], back = b->surface_uv[4];
    b->Transform(along_x, 0);
    EXPECT_EQ(b->surface_uv[0], top);
    b->Transform(along_x, 1);
    for (size_t k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(b->surface_uv[0][k].u, top[k].u + 1.0f);
        EXPECT_EQ(b->surface_uv[0][k].v, top[k].v);
    }
    EXPECT_EQ(b->surface_uv[4], back);
}

TEST_F(BrushTransformsTest, MirroringTurnsSurfacesInsideOutUntilFlipped)
{
    auto b = MakeBrush(BRUSH_BOX, CUBE_LO, CUBE_HI, CUBE_MID);
    const _D3DMATRIX mirror_x = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    b->Transform(mirror_x, 1);
    EXPECT_EQ(CountInwardTriangles(*b, b->pivot), 12);
    b->FlipNormals();
    EXPECT_EQ(CountInwardTriangles(*b, b->pivot), 0);
    ExpectBox(*b, {-64, 0, 0}, {0, 64, 64}, 0.0f);
}

TEST_F(BrushTransformsTest, FlipRemapsFacesWithoutAnOwnLockEvenUnderTheGlobalLock)
{
    // The top face turned downwards maps with u along +x and v along -z: u = (x - 5) / 64 as before,
    // v = (7 + z) / 32 instead of (7 - z) / 32. A face with its own lock keeps its coordinates.
    controller.texture_lock = 1;
    auto b = MakeBrush(BRUSH_BOX, CUBE_LO, CUBE_HI, CUBE_MID);
    Texture(*b, 0, false);
    Texture(*b, 4, true);
    const std::vector<UVVector> locked_uv = b->surface_uv[4];
    b->FlipNormals();
    for (size_t k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        const _D3DVECTOR& p = b->surface_vertices[0][k];
        EXPECT_FLOAT_EQ(b->surface_uv[0][k].u, (p.x - 5.0f) / 64.0f);
        EXPECT_FLOAT_EQ(b->surface_uv[0][k].v, (7.0f + p.z) / 32.0f);
    }
    EXPECT_EQ(b->surface_uv[4], locked_uv);
}

TEST_F(BrushTransformsTest, FlippingTwiceRestoresTrianglesAndFlipSwapsPatchColumns)
{
    auto box = MakeBrush(BRUSH_BOX, CUBE_LO, CUBE_HI, CUBE_MID);
    const std::vector<TRIANGLE> tris = box->surface_tri_indices[3];
    box->FlipNormals();
    EXPECT_EQ(box->surface_tri_indices[3][0].i[0], tris[0].i[2]);
    EXPECT_EQ(box->surface_tri_indices[3][0].i[2], tris[0].i[0]);
    box->FlipNormals();
    for (size_t k = 0; k < tris.size(); k++)
        for (int j = 0; j < 3; j++) EXPECT_EQ(box->surface_tri_indices[3][k].i[j], tris[k].i[j]);

    auto patch = MakeBrush(BRUSH_PATCH, CUBE_LO, CUBE_HI, CUBE_MID, 1);
    const std::vector<_D3DVECTOR> cp = patch->curved_surface_cp[0];
    const _D3DVECTOR normal = patch->curved_surface_normal[0][0];
    patch->FlipNormals();
    const int order[9] = {2, 1, 0, 5, 4, 3, 8, 7, 6};
    for (int k = 0; k < 9; k++) EXPECT_EQ(patch->curved_surface_cp[0][k], cp[order[k]]);
    ExpectNear(patch->curved_surface_normal[0][0], -normal, 1e-6f);
}

TEST_F(BrushTransformsTest, AlignVerticesTruncatesTowardZero)
{
    auto b = MakeBrush(BRUSH_PATCH, CUBE_LO, CUBE_HI, CUBE_MID, 0);
    b->curved_surface_cp[0][0] = {1.9f, -1.9f, 0.5f};
    b->curved_surface_cp[0][1] = {-2.7f, 64.2f, 3.0f};
    b->AlignVertices();
    EXPECT_EQ(b->curved_surface_cp[0][0], _D3DVECTOR(1.0f, -1.0f, 0.0f));
    EXPECT_EQ(b->curved_surface_cp[0][1], _D3DVECTOR(-2.0f, 64.0f, 3.0f));
}

TEST_F(BrushTransformsTest, MovingACurvedBrushMovesItsControlPointsAndRebuildsTheMesh)
{
    auto b = MakeBrush(BRUSH_CYLINDER, CUBE_LO, CUBE_HI, CUBE_MID, 1);
    const std::vector<_D3DVECTOR> cp = b->curved_surface_cp[9];
    const int vertices = b->curved_surface_vertex_count[9];
    b->Move({0.0f, 0.0f, -10.0f});
    for (size_t k = 0; k < cp.size(); k++) EXPECT_EQ(b->curved_surface_cp[9][k], cp[k] + _D3DVECTOR(0, 0, -10));
    EXPECT_EQ(b->curved_surface_vertex_count[9], vertices);
    ExpectBox(*b, {0, 0, -10}, {64, 64, 54}, 1e-4f);
    EXPECT_EQ(CountInwardTriangles(*b, b->pivot), 0);
}
