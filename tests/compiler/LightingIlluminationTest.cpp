// Illumination: lightmaps of hand-placed lights against a light model and blur written plainly in the
// test, the hand-worked cases of lamps, dynamic lights and white maps, the blur itself, and the vertex
// colours of custom meshes.
#include "compiler/LightingTestSetup.h"

#include <random>

using namespace lighting_test;

namespace {

class LightingIlluminationTest : public LightingTest {
protected:
    // The expected static map of a one-surface brush lit by `lights` (method 1, e = 1), from the samples
    // the layout placed, the reference light model and the reference blur.
    std::vector<uint32_t> ReferenceMap(const Brush& b, const std::vector<LightSpec>& lights,
                                       const std::vector<_D3DVECTOR>& axes, Rgb base = {})
    {
        const int cx = b.surface_lightmap_size[0].cx, cy = b.surface_lightmap_size[0].cy;
        std::vector<Rgb> image(size_t(cx * cy));
        for (int i = 0; i < cx * cy; i++) {
            const _D3DVECTOR p = work->texelpoints[size_t(i)];
            Rgb c;
            for (size_t k = 0; k < lights.size(); k++) {
                const double f = lights[k].intensity * ReferenceFactor(lights[k], p, b.surface_normal[0][0], axes[k]);
                c.r += lights[k].color.r * f, c.g += lights[k].color.g * f, c.b += lights[k].color.b * f;
            }
            image[size_t(i)] = {std::min(1.0, c.r + base.r), std::min(1.0, c.g + base.g), std::min(1.0, c.b + base.b)};
        }
        const std::vector<Rgb> blurred = ReferenceBlur(image, cx, cy);
        std::vector<uint32_t> out;
        for (const Rgb& c : blurred) out.push_back(uint32_t(Byte(c.r) << 16 | Byte(c.g) << 8 | Byte(c.b)));
        return out;
    }

    static void ExpectClose(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want)
    {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); i++)
            for (int shift = 0; shift <= 16; shift += 8)
                EXPECT_NEAR(int((got[i] >> shift) & 0xFF), int((want[i] >> shift) & 0xFF), 1) << "texel " << i;
    }
};

}  // namespace

TEST_F(LightingIlluminationTest, PointAndSpotLightsMatchThePlainLightModel)
{
    struct Case {
        const char* name;
        LightSpec light;
        _D3DVECTOR axis;
    };
    const Case cases[] = {
        {"point light 100 above the middle", {{128, 100, 128}, 400, 1.0f, {0, 1.0f, 0.5f, 0.25f, 0}}, {0, -1, 0}},
        {"bright point light near a corner", {{10, 30, 20}, 200, 3.0f, {0, 0.2f, 1.0f, 0.6f, 0}}, {0, -1, 0}},
        {"spot light with a 60 degree cone",
         {{128, 100, 128}, 400, 1.0f, {0, 1, 1, 1, 0}, true, 60.0f},
         {0, -0.999f, 0.001f}},
        {"wide spot light", {{64, 150, 200}, 300, 2.0f, {0, 1, 1, 1, 0}, true, 120.0f}, {0, -0.999f, 0.001f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalReset();
        Brush* floor = AddFloor(0, 0, 256);
        AddLight(c.light);
        const BrushLightmaps out = LightOne(floor, 1, 0);
        ASSERT_EQ(floor->surface_lightmap_size[0].cx, 8);
        ExpectClose(out.flat[0].texels, ReferenceMap(*floor, {c.light}, {c.axis}));
    }
}

TEST_F(LightingIlluminationTest, UniformMapsCollapseAndLampsShowTheirLight)
{
    const int glow = AddMaterial("glow", 0, {0, 0.2f, 0.4f, 0.6f, 0});
    const int lamp = AddMaterial("lamp", 1);

    // No light, self-illumination only: a uniform map of that colour, kept as 4 x 4.
    Brush* floor = AddFloor(0, 0, 256, 0, glow);
    BrushLightmaps out = LightOne(floor, 1);
    EXPECT_EQ(out.flat[0].texels, std::vector<uint32_t>(16, 0x00336699));
    EXPECT_EQ(floor->surface_lightmap_size[0].cx, 4);
    EXPECT_EQ(floor->surface_lightmap_info[0].u_size, 4.0f);
    EXPECT_EQ(floor->surface_lightmap[0], 1u);

    // A static light of intensity 0, and one of negative intensity, add nothing (and never wrap a byte).
    for (float intensity : {0.0f, -3.0f}) {
        GlobalReset();
        Brush* f = AddFloor(0, 0, 256);
        LightSpec s;
        s.position = {128, 50, 128};
        s.intensity = intensity;
        AddLight(s);
        EXPECT_EQ(LightOne(f, 1).flat[0].texels, std::vector<uint32_t>(16, 0)) << intensity;
    }

    // A lamp surface linked to a point light of colour (1, 0.5, 0): every texel 0x00FF7F00.
    GlobalReset();
    const int lamp2 = AddMaterial("lamp", 1);
    Brush* panel = AddFloor(0, 0, 256, 0, lamp2);
    LightSpec s;
    s.position = {0, 500, 0};
    s.color = {0, 1.0f, 0.5f, 0.0f, 0};
    Entity* light = AddLight(s);
    panel->AddLinkedObjectID(light->GetObjectID());
    EXPECT_EQ(LightOne(panel, 1).flat[0].texels, std::vector<uint32_t>(16, 0x00FF7F00));
    (void)lamp;

    // The same lamp on a dynamic light with lightmap: the static map black, the light's own map white.
    GlobalReset();
    const int lamp3 = AddMaterial("lamp", 1);
    Brush* panel2 = AddFloor(0, 0, 256, 0, lamp3);
    s.dynamic = s.dynamic_lightmap = true;
    s.position = {128, 50, 128};
    Entity* dyn = AddLight(s);
    panel2->AddLinkedObjectID(dyn->GetObjectID());
    BrushLightmaps lit = LightOne(panel2, 1);
    EXPECT_EQ(lit.flat[0].texels, std::vector<uint32_t>(16, 0));
    ASSERT_EQ(panel2->dynamic_lightmap_count[0], 1);
    EXPECT_EQ(lit.flat_dynamic[0][0].texels, std::vector<uint32_t>(16, 0x00FFFFFF));
    EXPECT_EQ(panel2->dynamic_lightmap_info[0][0].light_index, scene->GetEntityIndex(dyn));
}

TEST_F(LightingIlluminationTest, DynamicLightsGetGreyMapsOnlyWhereTheyReach)
{
    Brush* near = AddFloor(0, 0, 256);
    // The same floor turned away from the light: in the light's list, but no sample faces it.
    Brush* away = AddPolygon({{0, 0, 0}, {256, 0, 0}, {256, 0, 256}, {0, 0, 256}}, {0, -1, 0});
    LightSpec s;
    s.position = {128, 100, 128};
    s.range = 1000;
    s.color = {0, 1.0f, 0.0f, 0.0f, 0};
    s.dynamic = s.dynamic_lightmap = true;
    AddLight(s);
    BrushLightmaps a = LightOne(near, 1);
    ASSERT_EQ(near->dynamic_lightmap_count[0], 1);
    EXPECT_EQ(a.flat[0].texels, std::vector<uint32_t>(16, 0));  // no static light at all
    // The dynamic map is grey: the intensity-1 model, whatever the light's colour.
    for (uint32_t t : a.flat_dynamic[0][0].texels) EXPECT_EQ(t & 0xFF, (t >> 16) & 0xFF);
    EXPECT_GT(a.flat_dynamic[0][0].texels.size(), 16u);
    EXPECT_EQ(near->light_list.GetItemCount(), 1);
    LightOne(away, 1);
    EXPECT_EQ(away->light_list.GetItemCount(), 1);
    EXPECT_EQ(away->dynamic_lightmap_count[0], 0);

    // A purely dynamic light is in no list and makes no map.
    GlobalReset();
    Brush* f = AddFloor(0, 0, 256);
    s.dynamic_lightmap = false;
    AddLight(s);
    LightOne(f, 1);
    EXPECT_EQ(f->light_list.GetItemCount(), 0);
    EXPECT_EQ(f->dynamic_lightmap_count[0], 0);
}

TEST_F(LightingIlluminationTest, LightsThatWouldDivideByZeroAddNothing)
{
    // No range, no cone, a missing parameter, a sample exactly at the light: every texel stays a number
    // and the map stays black.
    struct Case {
        const char* name;
        LightSpec light;
        const char* drop;  // a parameter removed from the entity
    };
    LightSpec at_sample;
    at_sample.position = {2.5f, 0.0f, 2.5f};
    LightSpec no_range;
    no_range.position = {5, 20, 5}, no_range.range = 0;
    LightSpec negative_range = no_range;
    negative_range.range = -50;
    LightSpec no_cone;
    no_cone.position = {5, 20, 5}, no_cone.spot = true, no_cone.angle = 0;
    LightSpec whole = no_range;
    whole.range = 400;
    const Case cases[] = {
        {"range 0", no_range, nullptr},          {"negative range", negative_range, nullptr},
        {"spot angle 0", no_cone, nullptr},      {"no range parameter", whole, "range"},
        {"no colour parameter", whole, "color"}, {"no dynamic parameter", whole, "dynamic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalReset();
        Brush* floor = AddFloor(0, 0, 10);
        Entity* e = AddLight(c.light);
        if (c.drop) e->RemoveParameter(e->GetParameterIndex(c.drop));
        EXPECT_EQ(LightOne(floor, 1).flat[0].texels, std::vector<uint32_t>(16, 0));
    }
    // A light on the surface lights the samples around it, but not the one it sits on with a NaN.
    GlobalReset();
    Brush* floor = AddFloor(0, 0, 10);
    AddLight(at_sample);
    const BrushLightmaps near_light = LightOne(floor, 1, 1);
    for (uint32_t t : near_light.flat[0].texels) EXPECT_EQ(t & 0xFF000000u, 0u);
}

TEST_F(LightingIlluminationTest, WhiteMapsForMethodZeroAndEnvironmentBrushes)
{
    Brush* floor = AddFloor(0, 0, 256);
    LightSpec s;
    s.position = {128, 100, 128};
    AddLight(s);
    floor->surface_lightmap_uv[0].assign(4, UVVector{0.5f, 0.5f});
    BrushLightmaps out = LightOne(floor, 0);
    EXPECT_EQ(out.flat[0].texels, std::vector<uint32_t>(16, 0xFFFFFFFF));
    EXPECT_EQ(floor->surface_lightmap_info[0].u_size, 4.0f);
    for (const UVVector& uv : floor->surface_lightmap_uv[0]) EXPECT_EQ(uv, (UVVector{0, 0}));

    floor->properties |= BRUSH_PROP_ENVIRONMENT;
    out = LightOne(floor, 2);
    EXPECT_EQ(out.flat[0].texels, std::vector<uint32_t>(16, 0xFFFFFFFF));

    // No material: no lightmap at all.
    Brush* bare = AddFloor(0, 0, 256, 0, 0);
    LightOne(bare, 1);
    EXPECT_EQ(bare->surface_lightmap_info[0].lightmap, LIGHTMAP_NONE);
    EXPECT_EQ(bare->surface_lightmap[0], LIGHTMAP_NONE);
}

TEST_F(LightingIlluminationTest, BlurIsThePlainMeanOfTheFourEdgeNeighbours)
{
    LightingScene empty;
    LightingWork w(empty);
    std::mt19937 random(20);
    std::uniform_real_distribution<float> value(0.0f, 1.6f);
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{37, 23}, Size{4, 4}, Size{3, 9}, Size{2, 2}, Size{256, 256}}) {
        std::vector<Rgb> image;
        for (int y = 0; y < size.h; y++)
            for (int x = 0; x < size.w; x++) {
                const _D3DCOLORVALUE c{value(random), value(random), value(random), 0.0f};
                w.lm_color[size_t(y) * size_t(size.w) + size_t(x)] = c;
                image.push_back({c.r, c.g, c.b});
            }
        w.FilterLightmap(w.lm_color.data(), size.w, size.h);
        const std::vector<Rgb> want = ReferenceBlur(image, size.w, size.h);
        for (int y = 0; y < size.h; y++)
            for (int x = 0; x < size.w; x++) {
                const _D3DCOLORVALUE& got = w.lm_color[size_t(y) * size_t(size.w) + size_t(x)];
                const Rgb& c = want[size_t(y * size.w + x)];
                ASSERT_NEAR(got.r, c.r, 1e-6) << x << "," << y;
                ASSERT_NEAR(got.g, c.g, 1e-6);
                ASSERT_NEAR(got.b, c.b, 1e-6);
            }
    }
    // One bright sample of a black map vanishes and lights its four neighbours by a quarter.
    // The map's rows follow each other (8 samples a row); what lies past its 64 samples stays as it was.
    for (auto& c : w.lm_color) c = {0.5f, 0.5f, 0.5f, 0};
    for (size_t k = 0; k < 64; k++) w.lm_color[k] = {0, 0, 0, 0};
    w.lm_color[3 * 8 + 3] = {1, 1, 1, 0};
    w.FilterLightmap(w.lm_color.data(), 8, 8);
    EXPECT_EQ(w.lm_color[3 * 8 + 3].r, 0.0f);
    for (int k : {3 * 8 + 2, 3 * 8 + 4, 2 * 8 + 3, 4 * 8 + 3}) EXPECT_EQ(w.lm_color[size_t(k)].g, 0.25f);
    for (size_t k = 64; k < 8 * 512; k++) ASSERT_EQ(w.lm_color[k].g, 0.5f) << k;
}

TEST_F(LightingIlluminationTest, CustomMeshVerticesGetPackedColours)
{
    auto mesh_with = [&](std::vector<_D3DVECTOR> vertices, _D3DVECTOR normal) {
        Brush* b = new Brush;
        b->type = BRUSH_CUSTOM;
        b->curved_surface_count = 1;
        b->AllocMemoryForBrushData();
        b->curved_surface_vertex_count[0] = int(vertices.size());
        b->curved_surface_vertices[0] = vertices;
        b->curved_surface_normal[0].assign(vertices.size(), normal);
        b->curved_surface_texture[0].index = 1;
        b->RecalcBBox();
        EXPECT_TRUE(scene->AddBrush(b));
        b->GenerateNewObjectID();
        return b;
    };
    // 100 units straight below a light of range 400, facing it: 0.75, alpha 255. A vertex facing away: black.
    Brush* mesh = mesh_with({{0, 0, 0}, {0, 0, 0}}, {0, 1, 0});
    mesh->curved_surface_normal[0][1] = {0, -1, 0};
    LightSpec s;
    s.position = {0, 100, 0};
    s.color = {0, 1.0f, 1.0f, 0.2f, 0};
    AddLight(s);
    LightOne(mesh, 1);
    EXPECT_EQ(mesh->curved_surface_extra_diffuse[0][0], 0xFFBFBF26u);
    EXPECT_EQ(mesh->curved_surface_extra_diffuse[0][1], 0x00000000u);
    EXPECT_EQ(mesh->curved_surface_lightmap[0], 1u);
    LightOne(mesh, 0);
    EXPECT_EQ(mesh->curved_surface_extra_diffuse[0][0], 0xFFFFFFFFu);

    // A lamp vertex: its linked entity's colour times intensity, limited to 1, alpha 0.
    GlobalReset();
    const int lamp = AddMaterial("lamp", 1);
    Brush* lit = mesh_with({{0, 0, 0}}, {0, 1, 0});
    lit->curved_surface_texture[0].index = lamp;
    Entity* e = AddEntity("ANYTHING", {0, 0, 0});
    SetColor(*e, "color", {0, 1.0f, 0.5f, 0.0f, 0});
    SetFloat(*e, "intensity", 2.0f);
    lit->AddLinkedObjectID(e->GetObjectID());
    LightOne(lit, 1);
    EXPECT_EQ(lit->curved_surface_extra_diffuse[0][0], 0x00FFFF00u);

    // A double-sided material lights a vertex facing away as if it faced the light.
    GlobalReset();
    const int two_sided = AddMaterial("two sided");
    scene->doublesided_material[two_sided] = 1;
    Brush* back = mesh_with({{0, 0, 0}}, {0, -1, 0});
    back->curved_surface_texture[0].index = two_sided;
    LightSpec white;
    white.position = {0, 100, 0};
    AddLight(white);
    LightOne(back, 1);
    EXPECT_EQ(back->curved_surface_extra_diffuse[0][0], 0xFFBFBFBFu);

    // A light with a lightmap of its own never changes the colours.
    GlobalReset();
    Brush* dark = mesh_with({{0, 0, 0}}, {0, 1, 0});
    s.dynamic = s.dynamic_lightmap = true;
    AddLight(s);
    LightOne(dark, 1);
    EXPECT_EQ(dark->curved_surface_extra_diffuse[0][0], 0x00000000u);
}

TEST_F(LightingIlluminationTest, CurvedSamplesAreLitWithTheirOwnNormals)
{
    // An arch along x, bulging up: a 9-point patch whose middle column of control points is lifted. Its
    // samples face up at the top and sideways near the feet; a light above the top lights them by their own
    // normals, as the plain model says.
    Brush* arch = new Brush;
    arch->type = BRUSH_PATCH;
    arch->curved_surface_count = 1;
    arch->AllocMemoryForBrushData();
    for (int j = 0; j < 3; j++)
        for (float x : {0.0f, 128.0f, 256.0f})
            arch->curved_surface_cp[0].push_back({x, x == 128.0f ? 256.0f : 0.0f, 96.0f * float(j)});
    arch->curved_surface_cp_count[0] = 9;
    arch->curved_surface_texture[0].index = 1;
    arch->ChangeCurveDetail(0);
    arch->ComputeNormals();
    arch->RecalcBBox();
    ASSERT_TRUE(scene->AddBrush(arch));
    arch->GenerateNewObjectID();
    LightSpec s;
    s.position = {128, 400, 96};
    s.range = 800;
    AddLight(s);
    const BrushLightmaps out = LightOne(arch, 1);
    const tagSIZE size = arch->curved_surface_lightmap_size[0];
    ASSERT_GT(size.cx, 4);
    std::vector<Rgb> image(size_t(size.cx * size.cy));
    for (int i = 0; i < size.cx * size.cy; i++) {
        const _D3DVECTOR n = work->texelnormals[size_t(i)];
        ASSERT_NEAR(Magnitude(n), 1.0f, 1e-5f);
        const double f = ReferenceFactor(s, work->texelpoints[size_t(i)], n, {0, -1, 0});
        image[size_t(i)] = {std::min(1.0, f), std::min(1.0, f), std::min(1.0, f)};
    }
    const std::vector<Rgb> blurred = ReferenceBlur(image, size.cx, size.cy);
    ASSERT_EQ(out.curved[0].texels.size(), blurred.size());
    for (size_t i = 0; i < blurred.size(); i++)
        EXPECT_NEAR(int(out.curved[0].texels[i] & 0xFF), Byte(blurred[i].b), 1) << i;
    // The top of the arch is brighter than the samples near its feet.
    const int row = size.cy / 2;
    const uint32_t top = out.curved[0].texels[size_t(row * size.cx + size.cx / 2)] & 0xFF;
    const uint32_t foot = out.curved[0].texels[size_t(row * size.cx + 1)] & 0xFF;
    EXPECT_GT(top, foot + 20);
}

TEST_F(LightingIlluminationTest, ASampleAtAConeApexIsLitByTheFirstVertexNormal)
{
    // A flat three-cornered patch on the ground whose first row of control points is one point, as a cone's
    // apex is: the tangent along that row vanishes there, and the samples of the apex row would get no
    // direction (zero, or whatever rounding leaves). They take the surface's first vertex normal instead.
    for (int cp_count : {9, 6}) {
        SCOPED_TRACE(cp_count);
        GlobalReset();
        Brush* fan = new Brush;
        fan->type = BRUSH_PATCH;
        fan->curved_surface_count = 1;
        fan->AllocMemoryForBrushData();
        const float rows = cp_count == 9 ? 3.0f : 2.0f;
        for (int j = 0; j < int(rows); j++) {
            const float z = 192.0f * float(j) / (rows - 1.0f), half = 128.0f * float(j) / (rows - 1.0f);
            for (float x : {-half, 0.0f, half}) fan->curved_surface_cp[0].push_back({128.0f + x, 0.0f, z});
        }
        fan->curved_surface_cp_count[0] = cp_count;
        fan->curved_surface_texture[0].index = 1;
        fan->ChangeCurveDetail(0);
        fan->ComputeNormals();
        fan->RecalcBBox();
        ASSERT_TRUE(scene->AddBrush(fan));
        fan->GenerateNewObjectID();
        ASSERT_FALSE(fan->curved_surface_normal[0].empty());
        ASSERT_NEAR(fan->curved_surface_normal[0][0].y, 1.0f, 1e-4f);
        LightSpec s;
        s.position = {128, 300, 96};
        s.range = 900;
        AddLight(s);
        const BrushLightmaps out = LightOne(fan, 1);
        const tagSIZE size = fan->curved_surface_lightmap_size[0];
        ASSERT_GT(size.cx * size.cy, 0);
        // Row 0 takes its normal from beyond the apex, where the patch continues turned over; from row 1
        // (the apex itself) on, the normals lie on the patch and all face up.
        ASSERT_GT(size.cy, 2);
        for (int r = 1; r < size.cy; r++)
            for (int c = 0; c < size.cx; c++) {
                SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
                const _D3DVECTOR n = work->texelnormals[size_t(r * size.cx + c)];
                EXPECT_NEAR(n.x, 0.0f, 1e-3f);
                EXPECT_NEAR(n.y, 1.0f, 1e-3f);
                EXPECT_NEAR(n.z, 0.0f, 1e-3f);
                // No dark apex row: lit from above.
                EXPECT_GT(out.curved[0].texels[size_t(r * size.cx + c)] & 0xFF, 40u);
            }
    }
}
