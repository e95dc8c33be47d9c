#pragma once
// Scenes for the lighting tests: brushes made of hand-placed surfaces or built boxes, light entities with
// their parameters, materials in a library without scripts, and a plain reference of the light model and
// the blur written here from the rules, not from the code under test.

#include <gtest/gtest.h>

#include "compiler/Lighting.h"
#include "entities/Entity.h"
#include "objects/Brush.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "support/EntityParameters.h"
#include "support/GlobalState.h"
#include "support/MaterialLibraryFake.h"
#include "windows/TextureDlg.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace lighting_test {

struct LightSpec {
    _D3DVECTOR position = {0.0f, 0.0f, 0.0f};
    float range = 400.0f;
    float intensity = 1.0f;
    COLOR color = {0, 1.0f, 1.0f, 1.0f, 0.0f};
    bool spot = false;
    float angle = 60.0f;
    bool dynamic = false;
    bool dynamic_lightmap = false;
};

// The fixture on any base that gives `globals` (a plain test, or one with a running renderer).
template <class Base>
class LightingTestOn : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        scene = &this->globals.Scene();
        this->globals.Controller().texture_dlg = &library;
        lighting_thread_count = 1;
        AddMaterial("plain");
    }
    void TearDown() override
    {
        lighting_thread_count = 0;
        Base::TearDown();
    }

    // Empties the scene and the library; material 1 "plain" again.
    void GlobalReset()
    {
        scene->RemoveObjects(std::vector<char>(size_t(scene->GetBrushCount()), 1),
                             std::vector<char>(size_t(scene->GetEntityCount()), 1));
        scene->material_count = 1;
        library.classes.clear();
        library.material_class_count = 0;
        AddMaterial("plain");
    }

    // A material of class "test" in the library and the scene; its scene index.
    int AddMaterial(const char* name, uint8_t lamp = 0, COLOR self = {0, 0.0f, 0.0f, 0.0f, 0.0f}, float ambient = 1.0f)
    {
        bh_test::AddLibraryMaterial(library, "test", name);
        LibraryMaterial& m = library.classes.back().materials.back();
        m.light_illumination = lamp;
        m.self_illumination = self;
        m.ambient_intensity = ambient;
        const int index = scene->material_count++;
        std::strcpy(scene->material_class[index], "test");
        std::strcpy(scene->material_name[index], name);
        return index;
    }

    // One flat surface through `points` (a convex polygon, fanned from point 0), every vertex normal `n`.
    Brush* AddPolygon(std::initializer_list<_D3DVECTOR> points, _D3DVECTOR n, int material = 1,
                      uint32_t type = BRUSH_BOX)
    {
        Brush* b = new Brush;
        b->type = type;
        b->surface_count = 1;
        b->AllocMemoryForBrushData();
        const int count = int(points.size());
        b->surface_vertex_count[0] = count;
        b->surface_tri_count[0] = count - 2;
        b->surface_edge_count[0] = 0;
        b->AllocMemoryForSurfaceData();
        b->surface_vertices[0].assign(points.begin(), points.end());
        b->surface_normal[0].assign(size_t(count), n);
        b->surface_uv[0].assign(size_t(count), UVVector{0.0f, 0.0f});
        b->surface_lightmap_uv[0].assign(size_t(count), UVVector{0.0f, 0.0f});
        b->surface_tri_indices[0].clear();
        for (int k = 1; k + 1 < count; k++)
            b->surface_tri_indices[0].push_back(TRIANGLE{{0, uint16_t(k), uint16_t(k + 1)}});
        b->surface_texture[0].index = material;
        b->RecalcBBox();
        Brush::PivotFromBBox(b->bbox, b->pivot);
        EXPECT_TRUE(scene->AddBrush(b));
        b->GenerateNewObjectID();
        return b;
    }

    // A floor of side `size` at height y facing up, its corner at (x0, z0).
    Brush* AddFloor(float x0, float z0, float size, float y = 0.0f, int material = 1)
    {
        return AddPolygon({{x0, y, z0}, {x0, y, z0 + size}, {x0 + size, y, z0 + size}, {x0 + size, y, z0}},
                          {0.0f, 1.0f, 0.0f}, material);
    }

    // A box brush (or another built shape: a cylinder, a cone of `segments` sides) filling lo..hi, every face
    // of `material`.
    Brush* AddBox(_D3DVECTOR lo, _D3DVECTOR hi, int material = 1, uint32_t type = BRUSH_BOX, uint32_t segments = 4)
    {
        _D3DVECTOR box[8] = {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                             {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}};
        _D3DVECTOR pivot = (lo + hi) * 0.5f;
        _D3DCOLORVALUE color = {1, 1, 1, 1};
        Brush* b = new Brush(type, box, pivot, color, segments, VIEW_TOP, nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
        for (TEX_INFO& t : b->surface_texture) t.index = material;
        for (TEX_INFO& t : b->curved_surface_texture) t.index = material;
        EXPECT_TRUE(scene->AddBrush(b));
        b->GenerateNewObjectID();
        return b;
    }

    Entity* AddEntity(const char* type, _D3DVECTOR position)
    {
        Entity* e = new Entity;
        e->SetStrType(type);
        e->SetPosition(position);
        EXPECT_TRUE(scene->NewEntityCreated(e, 0));
        return e;
    }

    static void SetBool(Entity& e, const char* name, bool value)
    {
        EntityParameter p = bh_test::MakeParameter(name, EPT_BOOL);
        p.p_bool = value ? 1 : 0;
        e.AddParameter(p, nullptr);
    }
    static void SetFloat(Entity& e, const char* name, float value)
    {
        EntityParameter p = bh_test::MakeParameter(name, value);
        e.AddParameter(p, nullptr);
    }
    static void SetColor(Entity& e, const char* name, COLOR c)
    {
        EntityParameter p = bh_test::MakeParameter(name, EPT_COLOR);
        p.p_color = c;
        e.AddParameter(p, nullptr);
    }

    Entity* AddLight(const LightSpec& s)
    {
        Entity* e = AddEntity("POINT_LIGHT", s.position);
        SetColor(*e, "color", s.color);
        SetFloat(*e, "intensity", s.intensity);
        SetFloat(*e, "range", s.range);
        SetBool(*e, "dynamic", s.dynamic);
        SetBool(*e, "dynamic_lightmap", s.dynamic_lightmap);
        SetBool(*e, "spotlight_enable", s.spot);
        SetFloat(*e, "spotlight_angle", s.angle);
        return e;
    }

    // Lights one brush as a run would, without paging: its maps stay in the returned slot, its samples in
    // `work` (the last surface's).
    BrushLightmaps LightOne(Brush* b, int method, int detail = 0, unsigned char smooth = 0)
    {
        scene->CreateLightBrushList();
        snapshot.Capture(*scene, nullptr);
        work = std::make_unique<LightingWork>(snapshot);
        BrushLightmaps out;
        work->out = &out;
        b->CalculateLightmap(detail, smooth, method, scene->GetBrushIndex(b), *work);
        work->out = nullptr;
        return out;
    }

    // Runs the lighting of the whole scene.
    bool Light(int method, int detail = 0, unsigned char smooth = 0)
    {
        return scene->CalculateLightmaps(detail, smooth, method) != 0;
    }

    // The texel (x, y) of a placed surface's map read back from its page.
    uint32_t PageTexel(const LIGHTMAP_INFO& info, int x, int y) const
    {
        const auto& page = scene->lightmaps.at(info.lightmap);
        const int px = int(std::lround(info.u_start * 256.0f)) + x, py = int(std::lround(info.v_start * 256.0f)) + y;
        return page.at(size_t(py) * 256 + size_t(px));
    }

    World* scene = nullptr;
    TextureDlg library;
    LightingScene snapshot;
    std::unique_ptr<LightingWork> work;
};

// The light model as the rules state it, in double precision: the factor without the light's intensity.
inline double ReferenceFactor(const LightSpec& l, _D3DVECTOR p, _D3DVECTOR n, _D3DVECTOR axis)
{
    const double vx = double(l.position.x) - p.x, vy = double(l.position.y) - p.y, vz = double(l.position.z) - p.z;
    const double d = std::sqrt(vx * vx + vy * vy + vz * vz);
    const double along = -(vx * axis.x + vy * axis.y + vz * axis.z);
    if (l.spot ? along > l.range : d > l.range) return 0.0;
    const double facing = n.x * vx + n.y * vy + n.z * vz;
    if (facing < 0.0 || d == 0.0) return 0.0;
    const double cos_theta = facing / d;
    if (!l.spot) return cos_theta * (1.0 - d / l.range);
    const double c = std::cos(l.angle * 0.5 * M_PI / 180.0);
    const double cos_phi = along / d;
    if (cos_phi < c) return 0.0;
    const double s = 1.0 - (1.0 - cos_phi) / (1.0 - c);
    const double t = along / l.range;
    return cos_theta * s * (1.0 - t * t * t);
}

struct Rgb {
    double r = 0.0, g = 0.0, b = 0.0;
};

// The blur as a plain 4-neighbour mean of the unblurred image, interior samples only, limited to 1.
inline std::vector<Rgb> ReferenceBlur(const std::vector<Rgb>& in, int w, int h)
{
    std::vector<Rgb> out = in;
    if (w < 3 || h < 3) return out;
    for (int y = 1; y < h - 1; y++)
        for (int x = 1; x < w - 1; x++) {
            const Rgb &l = in[size_t(y * w + x - 1)], &r = in[size_t(y * w + x + 1)], &u = in[size_t((y - 1) * w + x)],
                      &d = in[size_t((y + 1) * w + x)];
            out[size_t(y * w + x)] = {std::min(1.0, (l.r + r.r + u.r + d.r) / 4),
                                      std::min(1.0, (l.g + r.g + u.g + d.g) / 4),
                                      std::min(1.0, (l.b + r.b + u.b + d.b) / 4)};
        }
    return out;
}

inline int Byte(double v)
{
    return v <= 0.0 ? 0 : v >= 1.0 ? 255 : int(v * 255.0);
}

// Everything of a lighting run the map is written from: the pages, every record, lightmap coordinate and
// size of flat and curved surfaces with their dynamic maps, and the vertex colours of custom meshes.
inline std::vector<uint32_t> LightingResult(const World& w)
{
    std::vector<uint32_t> out;
    auto put = [&](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        out.push_back(u);
    };
    auto info = [&](const LIGHTMAP_INFO& i) {
        out.push_back(i.lightmap);
        put(i.u_start), put(i.v_start), put(i.u_size), put(i.v_size);
        out.push_back(uint32_t(i.light_index));
    };
    for (const auto& page : w.lightmaps) out.insert(out.end(), page.begin(), page.end());
    for (int i = 0; i < w.brush_count; i++) {
        const Brush& b = *w.brush[i];
        for (int s = 0; s < b.surface_count; s++) {
            info(b.surface_lightmap_info[size_t(s)]);
            for (const LIGHTMAP_INFO& d : b.dynamic_lightmap_info[size_t(s)]) info(d);
            for (const UVVector& uv : b.surface_lightmap_uv[size_t(s)]) put(uv.u), put(uv.v);
            out.push_back(uint32_t(b.surface_lightmap_size[size_t(s)].cx));
            out.push_back(uint32_t(b.surface_lightmap_size[size_t(s)].cy));
        }
        for (int s = 0; s < b.curved_surface_count; s++) {
            if (size_t(s) < b.curved_surface_lightmap_info.size()) info(b.curved_surface_lightmap_info[size_t(s)]);
            if (size_t(s) < b.curved_dynamic_lightmap_info.size())
                for (const LIGHTMAP_INFO& d : b.curved_dynamic_lightmap_info[size_t(s)]) info(d);
            if (size_t(s) < b.curved_surface_lightmap_uv.size())
                for (const UVVector& uv : b.curved_surface_lightmap_uv[size_t(s)]) put(uv.u), put(uv.v);
            if (size_t(s) < b.curved_surface_extra_diffuse.size())
                out.insert(out.end(), b.curved_surface_extra_diffuse[size_t(s)].begin(),
                           b.curved_surface_extra_diffuse[size_t(s)].end());
        }
    }
    return out;
}

using LightingTest = LightingTestOn<bh_test::GlobalStateTest>;

}  // namespace lighting_test
