/*
 * Builds brushes through the creating constructor, by hand and by copying, and checks the state
 * they end up with: colours, defaults, curve detail, arrays, boxes, materials and decals. Filling
 * one by hand follows a fixed order: type and surface counts, AllocMemoryForBrushData, per-surface
 * counts, AllocMemoryForSurfaceData. A new brush takes its curve detail from the fixture's scene,
 * so tests set scene.curve_detail before building one, while a copy takes it from its source. A
 * brush owns its decals and a copy starts without them, which the counting decal makes visible.
 */
#include "objects/Brush.h"

#include <gtest/gtest.h>

#include "entities/Decal.h"
#include "objects/BrushTestSetup.h"
#include "objects/PhysicsData.h"

#include <cstring>
#include <optional>

using namespace brush_test;

namespace {

const _D3DVECTOR LO(0.0f, 0.0f, 0.0f);
// Three different extents, so that mixed-up axes show; the centre is (32, 8, 16).
const _D3DVECTOR HI(64.0f, 16.0f, 32.0f);

// A decal that counts its destructions, to see who deletes the pieces.
struct CountedDecal : Decal {
    explicit CountedDecal(int* deleted_count) : deleted(deleted_count) {}
    // The counter lives in the test, so it can still be read once the decal is gone.
    ~CountedDecal() override { ++*deleted; }
    int* deleted;
};

}  // namespace

TEST_F(BrushTest, PortalsAndOccludersTakeTheirFixedColoursAndKeepTheirAlpha)
{
    struct Case {
        const char* name;
        uint32_t type;
        _D3DCOLORVALUE want;
        // The top byte is 0 even though the alpha of 0.5 survives in color_vector; SetColor, by
        // contrast, packs the alpha.
        uint32_t packed;
    };
    const Case cases[] = {
        {"occluder", BRUSH_OCCLUDER, {1.0f, 1.0f, 0.0f, 0.5f}, 0x00FFFF00u},
        {"portal", BRUSH_PORTAL, {0.0f, 1.0f, 0.0f, 0.5f}, 0x0000FF00u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = MakeBrush(c.type, LO, HI, Centre(LO, HI), 0, VIEW_TOP, {0.2f, 0.4f, 0.6f, 0.5f});
        EXPECT_EQ(b->color, c.packed);
        EXPECT_EQ(b->color_vector.r, c.want.r);
        EXPECT_EQ(b->color_vector.g, c.want.g);
        EXPECT_EQ(b->color_vector.b, c.want.b);
        EXPECT_EQ(b->color_vector.a, c.want.a);
        EXPECT_EQ(b->surface_count, 6);
    }
}

TEST_F(BrushTest, SetColorPacksTruncatedChannelsAsArgb)
{
    Brush b;
    // 0.5 * 255 = 127.5 becomes 7F and 0.25 * 255 = 63.75 becomes 3F; rounding would give 80 and
    // 40.
    b.SetColor({1.0f, 0.5f, 0.25f, 1.0f});
    EXPECT_EQ(b.color, 0xFFFF7F3Fu);
}

TEST_F(BrushTest, TerrainAndUnknownTypesBuildNothingAndKeepTheCreationBox)
{
    for (uint32_t type : {uint32_t(BRUSH_TERRAIN), 15u}) {
        SCOPED_TRACE(type);
        // The pivot is off the box centre, so a recalculated box would show by moving it to (32,
        // 8, 16).
        auto b = MakeBrush(type, LO, HI, {5.0f, 5.0f, 5.0f});
        EXPECT_EQ(b->surface_count, 0);
        EXPECT_EQ(b->curved_surface_count, 0);
        ExpectBox(*b, LO, HI, 0.0f);
        EXPECT_EQ(b->pivot, _D3DVECTOR(5.0f, 5.0f, 5.0f));
    }
}

TEST_F(BrushTest, CreatingConstructorSetsTheDefaultsAndIgnoresTheMass)
{
    _D3DVECTOR box[8];
    BoxCorners(LO, HI, box);
    _D3DVECTOR pivot = Centre(LO, HI);
    _D3DCOLORVALUE color = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t segments = 0;
    scene.curve_detail = 3;  // not the brush's own default (2)
    Brush b(BRUSH_BOX, box, pivot, color, segments, VIEW_TOP, nullptr, nullptr, "crate", 40, 0.0f, "sparks.par");
    EXPECT_EQ(b.mass, 1.0f);
    EXPECT_EQ(b.weight, 100);
    EXPECT_EQ(b.energy, 40);
    EXPECT_FLOAT_EQ(b.elasticity, 0.2f);
    EXPECT_FLOAT_EQ(b.static_friction, 0.5f);
    EXPECT_FLOAT_EQ(b.dynamic_friction, 0.9f);
    EXPECT_EQ(b.time_scale, 1.0f);
    EXPECT_EQ(b.rotation_factor, 1.0f);
    EXPECT_EQ(b.is_selected, 1);
    EXPECT_EQ(b.render_group, -1);
    // -1 means that no surface is selected, since 0 is a valid surface index.
    EXPECT_EQ(b.selected_surface, -1);
    EXPECT_EQ(b.GetGroupID(), 1u);
    EXPECT_STREQ(b.name, "crate");
    EXPECT_STREQ(b.death_particle, "sparks.par");
    ASSERT_NE(b.physics_data, nullptr);
    EXPECT_FLOAT_EQ(b.physics_data->static_friction_coef, 1.1f);
    EXPECT_EQ(b.CURVE_DETAIL, 3u);  // the scene's level
    EXPECT_EQ(b.CURVE_SEGMENTS, 2u);
    // Half the box diagonal, and half the smallest extent.
    EXPECT_FLOAT_EQ(b.bound_sphere, std::sqrt(32.0f * 32.0f + 8.0f * 8.0f + 16.0f * 16.0f));
    EXPECT_FLOAT_EQ(b.bind_sphere, 8.0f);
}

TEST_F(BrushTest, NewBrushesTakeTheScenesCurveDetailOrTheDefaultTwo)
{
    struct Case {
        const char* name;
        int scene_detail;  // NO_SCENE: no scene at all
        uint32_t detail;
        uint32_t segments;
        float delta;
    };
    // Must differ from the real levels and from -1, which tests the range check with a scene
    // present.
    constexpr int NO_SCENE = -100;
    // Segments are 16 halved once per detail level, and the delta is 1 / segments: level 1 gives 8
    // and 0.125. A level outside 0 to 3 falls back to 2 and is not clamped to the nearest end, so
    // 4 does not become 3 and -1 does not become 0.
    const Case cases[] = {
        {"finest", 0, 0, 16, 0.0625f},       {"fine", 1, 1, 8, 0.125f},           {"coarse", 2, 2, 4, 0.25f},
        {"coarsest", 3, 3, 2, 0.5f},         {"above the range", 4, 2, 4, 0.25f}, {"below", -1, 2, 4, 0.25f},
        {"no scene", NO_SCENE, 2, 4, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the brush, so it outlives it: locals are destroyed in reverse order, and
        // the brush is built and destroyed while the scene is gone.
        std::optional<bh_test::GlobalState> without_scene;
        if (c.scene_detail == NO_SCENE)
            without_scene.emplace(bh_test::GlobalState::EMPTY);
        else
            scene.curve_detail = c.scene_detail;
        auto b = MakeBrush(BRUSH_CYLINDER, LO, HI, Centre(LO, HI), 8);
        EXPECT_EQ(b->CURVE_DETAIL, c.detail);
        EXPECT_EQ(b->CURVE_SEGMENTS, c.segments);
        EXPECT_EQ(b->CURVE_DELTA, c.delta);
    }
}

TEST_F(BrushTest, NewSurfaceArraysStartZeroWithUnitTextureScale)
{
    Brush b;
    b.type = BRUSH_PATCH;
    b.surface_count = 2;
    b.curved_surface_count = 1;
    // The zeros checked below come from here, as the test has filled in nothing yet. The scale is
    // the exception, since a scale of 0 would flatten the texture axes.
    b.AllocMemoryForBrushData();
    for (int s = 0; s < 2; s++) {
        SCOPED_TRACE(s);
        EXPECT_EQ(b.surface_vertex_count[s], 0);
        EXPECT_EQ(b.surface_texture[s].scale.u, 1.0f);
        EXPECT_EQ(b.surface_texture[s].scale.v, 1.0f);
        EXPECT_EQ(b.surface_texture[s].size.u, 0.0f);
        EXPECT_EQ(b.surface_texture[s].index, 0);
        EXPECT_EQ(b.surface_lightmap_info[s].lightmap, 0u);
        EXPECT_EQ(b.surface_lightmap_size[s].cx, 0);
        EXPECT_EQ(b.surface_light_count[s], 0);
        EXPECT_EQ(b.dynamic_lightmap_count[s], 0);
        EXPECT_EQ(b.texture_space[s].ts_x, _D3DVECTOR(0.0f));
    }
    EXPECT_EQ(b.curved_surface_cp_count[0], 0);
    EXPECT_EQ(b.curved_surface_texture[0].scale.u, 1.0f);
    EXPECT_TRUE(b.curved_surface_extra_diffuse.empty());  // only the custom mesh brush has them

    b.surface_vertex_count[0] = 3, b.surface_tri_count[0] = 1, b.surface_edge_count[0] = 2;
    b.AllocMemoryForSurfaceData();
    ASSERT_EQ(b.surface_vertices[0].size(), 3u);
    ASSERT_EQ(b.surface_diffuse[0].size(), 3u);
    EXPECT_EQ(b.surface_uv[0][2], (UVVector{0.0f, 0.0f}));
    EXPECT_EQ(b.surface_tri_indices[0][0].i[2], 0);
}

TEST_F(BrushTest, CopyHasTheSurfacesButNoDecalsNoIdAndItsPivotAtTheBoxCentre)
{
    // The pivot is off the centre, so the copy's (32, 8, 16) shows that it was recomputed and not
    // copied.
    auto src = MakeBrush(BRUSH_BOX, LO, HI, {1.0f, 2.0f, 3.0f});
    src->properties = BRUSH_PROP_LADDER | BRUSH_PROP_NO_SHADOWS;
    src->is_frozen = 1;
    src->surface_texture[2].index = 12;
    src->surface_texture[2].shift = {3.0f, 4.0f};
    int deleted = 0;
    src->decal_list.Add(new CountedDecal(&deleted));
    // If the copy took the id over, the lookup below would no longer find the source.
    src->SetObjectID(41);

    std::unique_ptr<BaseObject> copy_object(src->GetCopy());
    Brush* copy = copy_object->GetBrush();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetObjectID(), BH_NONE);
    EXPECT_EQ(BaseObject::GetObjectFromID(41), src.get());
    EXPECT_EQ(copy->decal_list.GetCount(), 0);
    EXPECT_EQ(copy->type, uint32_t(BRUSH_BOX));
    EXPECT_EQ(copy->properties, src->properties);
    EXPECT_EQ(copy->is_frozen, 1);
    EXPECT_EQ(copy->color, src->color);
    ASSERT_EQ(copy->surface_count, 6);
    for (int s = 0; s < 6; s++) {
        SCOPED_TRACE(s);
        EXPECT_EQ(copy->surface_vertices[s], src->surface_vertices[s]);
        EXPECT_EQ(copy->surface_normal[s], src->surface_normal[s]);
        EXPECT_EQ(copy->surface_diffuse[s], src->surface_diffuse[s]);
    }
    EXPECT_EQ(copy->surface_texture[2].index, 12);
    EXPECT_EQ(copy->surface_texture[2].shift, (UVVector{3.0f, 4.0f}));
    EXPECT_EQ(copy->pivot, Centre(LO, HI));
    // Frees the copy while the source still lives: a shared decal would be deleted here and again
    // with the source.
    copy_object.reset();
    EXPECT_EQ(deleted, 0);
}

TEST_F(BrushTest, CreateFromCopyRegistersTheCopyUnderTheGivenId)
{
    auto src = MakeBrush(BRUSH_BOX, LO, HI, Centre(LO, HI));
    std::unique_ptr<BaseObject> copy(src->CreateFromCopy(7));
    EXPECT_EQ(BaseObject::GetObjectFromID(7), copy.get());
    EXPECT_EQ(copy->GetGroupID(), 1u);
}

TEST_F(BrushTest, CopyTessellatesAtTheSourcesCurveDetail)
{
    scene.curve_detail = 3;
    auto patch = MakeBrush(BRUSH_PATCH, LO, {100.0f, 10.0f, 200.0f}, {50.0f, 5.0f, 100.0f});
    // Changing the scene between building and copying tells the two sources apart: level 0 would
    // mean 16 segments.
    scene.curve_detail = 0;
    Brush copy(*patch);
    EXPECT_EQ(copy.CURVE_DETAIL, 3u);
    EXPECT_EQ(copy.CURVE_SEGMENTS, 2u);
    // A 6-point strip at 2 segments per side has 2 x 3 vertices (at the scene's 16 it would have 34).
    EXPECT_EQ(copy.curved_surface_vertex_count[0], 6);
    EXPECT_EQ(copy.curved_surface_vertices[0], patch->curved_surface_vertices[0]);
}

TEST_F(BrushTest, AssigningABrushToItselfKeepsIt)
{
    auto b = MakeBrush(BRUSH_PYRAMID, LO, HI, Centre(LO, HI), 5);
    b->SetName("spire");
    // A separate vector to compare with, because an assignment that freed its arrays before
    // copying would lose the data it is about to read.
    const std::vector<_D3DVECTOR> before = b->surface_vertices[1];
    Brush& self = *b;
    *b = self;
    EXPECT_EQ(b->surface_count, 6);
    EXPECT_EQ(b->surface_vertices[1], before);
    EXPECT_STREQ(b->name, "spire");
}

TEST_F(BrushTest, RecalcBBoxGivesAFlatRectangleEightUnitsOfThicknessDownwards)
{
    // Height 0 would give a box without volume, so y 10..10 becomes 2..10 and the centre drops to
    // 6.
    auto b = MakeBrush(BRUSH_RECTANGLE, {0.0f, 10.0f, 0.0f}, {64.0f, 10.0f, 32.0f}, {32.0f, 10.0f, 16.0f});
    b->RecalcBBox();
    ExpectBox(*b, {0.0f, 2.0f, 0.0f}, {64.0f, 10.0f, 32.0f}, 0.0f);
    EXPECT_EQ(b->pivot, _D3DVECTOR(32.0f, 6.0f, 16.0f));
    EXPECT_EQ(b->cache_surface_id, BRUSH_CACHE_EMPTY);
}

TEST_F(BrushTest, ThinBoxesGrowTowardsPlusXMinusYAndMinusZ)
{
    // A front rectangle lies across z and grows towards -z; a left one across x grows towards +x.
    auto front =
        MakeBrush(BRUSH_RECTANGLE, {0.0f, 0.0f, 5.0f}, {64.0f, 32.0f, 5.0f}, {32.0f, 16.0f, 5.0f}, 0, VIEW_FRONT);
    front->RecalcBBox();
    ExpectBox(*front, {0.0f, 0.0f, -3.0f}, {64.0f, 32.0f, 5.0f}, 0.0f);
    // Here x 7 grows to 7 + 8 = 15, whereas the front one ends at z 5 - 8 = -3.
    auto left =
        MakeBrush(BRUSH_RECTANGLE, {7.0f, 0.0f, 0.0f}, {7.0f, 32.0f, 64.0f}, {7.0f, 16.0f, 32.0f}, 0, VIEW_LEFT);
    left->RecalcBBox();
    ExpectBox(*left, {7.0f, 0.0f, 0.0f}, {15.0f, 32.0f, 64.0f}, 0.0f);
}

TEST_F(BrushTest, InitializeRepairsMaterialIndicesOutsideTheTable)
{
    auto b = MakeBrush(BRUSH_BOX, LO, HI, Centre(LO, HI));
    b->surface_texture[0].index = -1;
    b->surface_texture[1].index = 5000;
    b->surface_texture[2].index = 12;
    // 2047 already counts as outside and is reset to material 0; 12 is inside and is kept.
    b->surface_texture[3].index = 2047;
    b->Initialize();
    EXPECT_EQ(b->surface_texture[0].index, 0);
    EXPECT_EQ(b->surface_texture[1].index, 0);
    EXPECT_EQ(b->surface_texture[2].index, 12);
    EXPECT_EQ(b->surface_texture[3].index, 0);
}

TEST_F(BrushTest, IsTransparentFollowsTheSceneTableExceptForPortals)
{
    scene.transparent_material[5] = 1;
    auto box = MakeBrush(BRUSH_BOX, LO, HI, Centre(LO, HI));
    EXPECT_FALSE(box->IsTransparent());
    // One surface out of six is enough, while the portal below has all six set and still counts as
    // opaque.
    box->surface_texture[4].index = 5;
    EXPECT_TRUE(box->IsTransparent());
    auto portal = MakeBrush(BRUSH_PORTAL, LO, HI, Centre(LO, HI));
    for (int s = 0; s < 6; s++) portal->surface_texture[s].index = 5;
    EXPECT_FALSE(portal->IsTransparent());
}

TEST_F(BrushTest, DeletingABrushDeletesItsDecals)
{
    // The inner block ends the brush's life before the count is read.
    int deleted = 0;
    {
        auto b = MakeBrush(BRUSH_BOX, LO, HI, Centre(LO, HI));
        b->decal_list.Add(new CountedDecal(&deleted));
        b->decal_list.Add(new CountedDecal(&deleted));
    }
    EXPECT_EQ(deleted, 2);
}

TEST_F(BrushTest, DistanceFromCameraIsThePivotsViewDepth)
{
    auto b = MakeBrush(BRUSH_BOX, LO, HI, {1.0f, 2.0f, 3.0f});
    // Points are row vectors: depth is the dot product with the third column plus -7, here 0.5 +
    // 0.5 + 6 - 7 = 0. The box centre would give 43, so the result tells pivot and centre apart.
    _D3DMATRIX view = {1, 0, 0.5f, 0, 0, 1, 0.25f, 0, 0, 0, 2.0f, 0, 0, 0, -7.0f, 1};
    b->ComputeDistanceFromCamera(view);
    EXPECT_FLOAT_EQ(b->GetDistanceFromCamera(), 1.0f * 0.5f + 2.0f * 0.25f + 3.0f * 2.0f - 7.0f);
}

TEST_F(BrushTest, CopyOfACustomMeshKeepsItsMeshAndAPlaceholderControlPoint)
{
    Brush src;
    // Has to come before AllocMemoryForBrushData, which looks at the type to decide on the extra
    // diffuse arrays.
    src.type = BRUSH_CUSTOM;
    src.curved_surface_count = 1;
    src.AllocMemoryForBrushData();
    // A placeholder: the mesh below is filled in directly and not tessellated from control points.
    src.curved_surface_cp_count[0] = 1;
    src.curved_surface_vertex_count[0] = 3;
    src.curved_surface_tri_count[0] = 1;
    src.curved_surface_edge_count[0] = 1;
    src.AllocMemoryForSurfaceData();
    src.AllocMemoryForCustomBrush(0);
    src.curved_surface_vertices[0] = {{0, 0, 0}, {0, 0, 8}, {8, 0, 0}};
    src.curved_surface_uv[0] = {{0, 0}, {0, 1}, {1, 0}};
    src.curved_surface_extra_diffuse[0] = {1, 2, 3};
    src.curved_surface_tri_indices[0] = {{{0, 1, 2}}};
    src.curved_surface_edge_indices[0] = {{{1, 2}}};

    Brush copy(src);
    EXPECT_EQ(copy.curved_surface_cp_count[0], 1);
    EXPECT_EQ(copy.curved_surface_vertices[0], src.curved_surface_vertices[0]);
    EXPECT_EQ(copy.curved_surface_uv[0][1], (UVVector{0.0f, 1.0f}));
    EXPECT_EQ(copy.curved_surface_extra_diffuse[0], (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(copy.curved_surface_edge_indices[0][0].i[1], 2);
    // The mesh is not re-tessellated; its normals and box come from its own vertices.
    ExpectNear(copy.curved_surface_normal[0][0], {0, 1, 0}, 0.0f);
    // The face vector (0, 0, 8) x (8, 0, 0) = (0, 64, 0) gives the +y normal; the mesh is flat in
    // y, so its box gets 8 units of thickness downwards.
    ExpectBox(copy, {0, -8, 0}, {8, 0, 8}, 0.0f);
}

TEST_F(BrushTest, ChangeColorRedoesThePreviewShading)
{
    auto b = MakeBrush(BRUSH_BOX, LO, HI, Centre(LO, HI));
    EXPECT_EQ(b->surface_diffuse[0][0], 0x007F7F7Fu);  // white, facing up: light 0.5
    b->ChangeColor({0.0f, 1.0f, 0.0f, 1.0f});
    // The packed colour keeps alpha FF while the shaded colours have 0 there. Green on surface 0
    // is int(0.5 * 255) = 127 = 7F; red and blue stay 0.
    EXPECT_EQ(b->color, 0xFF00FF00u);
    EXPECT_EQ(b->surface_diffuse[0][0], 0x00007F00u);
    EXPECT_EQ(b->surface_diffuse[4][0], 0x0000BF00u);  // facing +z: light 0.75 -> 191
}
