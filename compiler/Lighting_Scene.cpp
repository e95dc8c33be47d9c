// The frozen picture of the scene one lighting run reads (see compiler/Lighting.h).
#include "compiler/Lighting.h"

#include "compiler/WorldSubdivide.h"
#include "entities/Entity.h"
#include "objects/Brush.h"
#include "platform/sw/SwSurface.h"
#include "renderer/gx.h"
#include "renderer/gx_Texture.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

// A missing name and a parameter of another type both give null, so a caller treats a mistyped
// parameter as an absent one. The type check has to come before the value is read, since each type
// keeps its value in its own field (p_bool, p_color and so on).
const EntityParameter* Parameter(Entity& e, const char* name, EntityParameterType type)
{
    const int i = e.GetParameterIndex(name);
    const EntityParameter* p = i >= 0 ? e.GetParameter(i) : nullptr;
    return p && p->type == type ? p : nullptr;
}

// A FLOAT parameter; an INT one is taken as its value.
bool FloatParameter(Entity& e, const char* name, float& value)
{
    const int i = e.GetParameterIndex(name);
    const EntityParameter* p = i >= 0 ? e.GetParameter(i) : nullptr;
    if (!p) return false;
    if (p->type == EPT_FLOAT)
        value = p->p_float;
    else if (p->type == EPT_INT)
        value = float(p->p_int);
    else
        return false;
    // The value is already written when this answers false for an infinity or a NaN, so a caller
    // must go by the result and not by what it finds in `value`.
    return std::isfinite(value);
}

// `value` stays as the caller set it when the parameter is absent or of another type;
// ReadLightEntity counts on this, starting its spot flag at false.
bool BoolParameter(Entity& e, const char* name, bool& value)
{
    const EntityParameter* p = Parameter(e, name, EPT_BOOL);
    if (p) value = p->p_bool != 0;
    return p != nullptr;
}

bool ColorParameter(Entity& e, const char* name, COLOR& value)
{
    const EntityParameter* p = Parameter(e, name, EPT_COLOR);
    if (!p) return false;
    value = p->p_color;
    // Alpha is not checked: a colour with a broken alpha still passes. As with the floats, `value`
    // is written even when the answer is false.
    return std::isfinite(value.r) && std::isfinite(value.g) && std::isfinite(value.b);
}

bool TypeIs(const Entity& e, const char* type)
{
    return e.str_type && std::strcmp(e.str_type, type) == 0;
}

bool TypeIsNoCase(const Entity& e, const char* type)
{
    return e.str_type && strcasecmp(e.str_type, type) == 0;
}

// The axis of a spot light: towards its first linked "TARGET_POSITION" entity.
_D3DVECTOR SpotDirection(World& scene, Entity& light)
{
    for (int k = 0; k < light.GetLinkedObjectsCount(); k++) {
        Entity* target = scene.GetEntityFromID(light.GetLinkedObjectID(k));
        // A link to an id the scene doesn't know is skipped, like a link to an entity of another
        // type, and the search goes on to the next link.
        if (!target || !TypeIsNoCase(*target, "TARGET_POSITION")) continue;
        const _D3DVECTOR d = target->GetPosition() - light.GetPosition();
        const float length = Magnitude(d);
        // A target on the light gives no direction: the light keeps the default axis.
        if (length > 0.0f && std::isfinite(length)) return d / length;
        // The first target settles the matter: when it gives no direction, later targets are not
        // tried.
        break;
    }
    // Nearly along negative y. The length is about 0.999, so unlike the axis returned from the
    // loop it is not exactly a unit vector.
    return {0.0f, -0.999f, 0.001f};
}

// Called for every entity of the scene, not just lights: id, position, colour and intensity are
// filled for all of them, the rest only when the type reads POINT_LIGHT in some mix of cases. An
// exact match sets both type flags, a match in other case only the second.
void ReadLightEntity(World& scene, Entity& e, LightEntity& light)
{
    light.id = e.GetObjectID();
    light.position = e.GetPosition();
    light.is_point_light = TypeIs(e, "POINT_LIGHT");
    light.is_point_light_nocase = TypeIsNoCase(e, "POINT_LIGHT");
    light.has_color = ColorParameter(e, "color", light.color);
    light.has_intensity = FloatParameter(e, "intensity", light.intensity);
    if (!light.is_point_light && !light.is_point_light_nocase) return;
    bool spot = false;
    // The chain stops at the first parameter that is missing or of the wrong type, and the fields
    // after it keep their defaults. So range, angle and the flags can be relied on only when
    // has_parameters is true; `spot` may be true without it, when just the angle is missing.
    light.has_parameters =
        light.has_color && light.has_intensity && FloatParameter(e, "range", light.range) &&
        BoolParameter(e, "dynamic", light.dynamic) && BoolParameter(e, "dynamic_lightmap", light.dynamic_lightmap) &&
        BoolParameter(e, "spotlight_enable", spot) && FloatParameter(e, "spotlight_angle", light.spotlight_angle);
    light.spotlight = spot;
    if (spot) light.spotlight_direction = SpotDirection(scene, e);
}

// The top level of a texture as 0xAARRGGBB (alpha 255 unless the type has alpha); false when the slot is
// empty or its surface cannot be locked.
bool ReadTexture(uint32_t handle, LightingMaterial& m)
{
    if (handle >= GX_TEXTURE_COUNT || !gxvTTable[handle]) return false;
    GXTexture& texture = *gxvTTable[handle];
    if (!texture.surface || !texture.actformat) return false;
    bh::sw::SwSurfaceDesc desc{};
    // From here on the surface is locked, so any return added before the Unlock below would leave
    // it locked. The earlier failures leave the material's size and texels untouched.
    if (texture.surface->Lock(nullptr, &desc, 0) != bh::sw::SW_OK) return false;
    const GXTFormat& format = *texture.actformat;
    const uint32_t type = texture.type & 0xFF;
    const bool has_alpha = type == GX_TT_ALPHA || type == GX_TT_COLOR_ALPHA;
    // The smaller of the texture's and the surface's size, so that the loops stay inside the
    // surface when the two disagree.
    const uint32_t w = std::min(texture.width, uint32_t(desc.width));
    const uint32_t h = std::min(texture.height, uint32_t(desc.height));
    m.width = w, m.height = h;
    m.texels.assign(size_t(w) * h, 0);
    for (uint32_t y = 0; y < h; ++y) {
        // Rows are stepped by the pitch and not by width times pixel size, because a surface may
        // pad its rows.
        const uint8_t* row = desc.bits + size_t(y) * uint32_t(desc.pitch);
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t pixel = 0;
            // The bytes are joined lowest first: a two-byte pixel stored as 34 12 (hex) becomes
            // 0x1234. No more than four bytes go into the value, while the step from pixel to
            // pixel stays the format's full size.
            for (uint32_t b = 0; b < format.pixelsize && b < 4; ++b)
                pixel |= uint32_t(row[size_t(x) * format.pixelsize + b]) << (8 * b);
            m.texels[size_t(y) * w + x] = gxiTPixelToArgb(pixel, format, has_alpha);
        }
    }
    texture.surface->Unlock(nullptr);
    return w > 0 && h > 0;
}

// One link to a volume is enough to keep the brush from casting shadows (see CaptureGeometry). The
// type names must match in case here, unlike the spot target's.
bool LinkedToVolume(World& scene, Brush& b)
{
    for (int k = 0; k < b.GetLinkedObjectsCount(); k++) {
        Entity* e = scene.GetEntityFromID(b.GetLinkedObjectID(k));
        if (e && (TypeIs(*e, "BOX_TRIGGER") || TypeIs(*e, "ENVIRONMENT"))) return true;
    }
    return false;
}

// The triangles of a surface whose three corners are all vertices of it; the others are left out.
bool TriangleInSurface(const TRIANGLE& t, size_t vertices)
{
    return t.i[0] < vertices && t.i[1] < vertices && t.i[2] < vertices;
}

// The stated count may be negative or larger than the array; the result is always a number of
// entries that can be read.
size_t SurfaceTriangles(const std::vector<TRIANGLE>& tris, int tri_count)
{
    return std::min(tris.size(), size_t(std::max(tri_count, 0)));
}

// Must skip exactly the triangles that AddSurfaceTriangles skips: the counts made here fix where
// each surface's slots start, so a difference would leave slots unwritten or run into the next
// surface's.
uint32_t SurfaceTriangleCount(const std::vector<_D3DVECTOR>& vertices, const std::vector<TRIANGLE>& tris, int tri_count)
{
    uint32_t count = 0;
    for (size_t k = 0, n = SurfaceTriangles(tris, tri_count); k < n; k++)
        count += TriangleInSurface(tris[k], vertices.size()) ? 1 : 0;
    return count;
}

// Writes the surface's shadow triangles from `out` on; returns the slot after the last one.
ShadowTriangle* AddSurfaceTriangles(ShadowTriangle* out, const std::vector<_D3DVECTOR>& vertices,
                                    const std::vector<UVVector>& uv, const std::vector<TRIANGLE>& tris, int tri_count,
                                    int material)
{
    for (size_t k = 0, n = SurfaceTriangles(tris, tri_count); k < n; k++) {
        const TRIANGLE& t = tris[k];
        if (!TriangleInSurface(t, vertices.size())) continue;
        ShadowTriangle& s = *out++;
        s.p0 = vertices[t.i[0]], s.p1 = vertices[t.i[1]], s.p2 = vertices[t.i[2]];
        // The normal is not scaled to length one: its length is twice the triangle's area, and
        // zero for a triangle without area. Its side follows the order of the corners.
        s.n = CrossProduct(s.p1 - s.p0, s.p2 - s.p0);
        const UVVector none{0.0f, 0.0f};
        // A corner without texture coordinates of its own gets 0, 0, so a short uv array doesn't
        // cost the surface its triangles.
        const UVVector a = t.i[0] < uv.size() ? uv[t.i[0]] : none, b = t.i[1] < uv.size() ? uv[t.i[1]] : none,
                       c = t.i[2] < uv.size() ? uv[t.i[2]] : none;
        s.u0 = a.u, s.v0 = a.v, s.u1 = b.u, s.v1 = b.v, s.u2 = c.u, s.v2 = c.v;
        s.material = material;
    }
    return out;
}

// Calls each(k) for k = 0..count-1, where item k's triangles start at first(k) (ascending, `total` in all),
// in runs of consecutive items of some thousands of triangles on every thread of the run; fewer triangles
// than two runs' worth stay on this thread (waking the others would cost more than it gives).
void ForRunsOfTriangles(size_t count, const std::function<uint32_t(size_t)>& first, uint32_t total,
                        const std::function<void(size_t)>& each)
{
    constexpr uint32_t RUN_TRIANGLES = 4096;
    std::vector<size_t> runs{0};
    // A run closes at the first item that starts 4096 or more triangles after the run's own start.
    // Items starting at 0, 3000, 5000 and 9500 with 12000 in all give the runs 0-1, 2 and 3. An
    // item is never split, so a large one makes a long run.
    if (total >= 2 * RUN_TRIANGLES)
        for (size_t k = 1; k < count; k++)
            if (first(k) - first(runs.back()) >= RUN_TRIANGLES) runs.push_back(k);
    // The closing bound of the last run. With no items the list is 0, 0: one run that calls
    // nothing.
    runs.push_back(count);
    // Runs may go at the same time and in any order, so each(k) may write only what belongs to
    // item k.
    LightingForEach(int(runs.size() - 1), [&](int run) {
        for (size_t k = runs[size_t(run)]; k < runs[size_t(run) + 1]; k++) each(k);
    });
}

}  // namespace

// Only the exact spelling of the type is listed; a light that matched without regard to case is
// turned away here even when its parameters are complete.
bool LightEntity::IsListed() const
{
    if (!is_point_light || !has_parameters) return false;
    if (dynamic && !dynamic_lightmap) return false;
    // A light of no range or (for a spot) no cone lights nothing; their fall-off would divide by zero.
    if (!(range > 0.0f)) return false;
    // The angle is the full cone in degrees, halved and turned into radians. The cosine is tested
    // as well because a tiny angle passes the first test and still rounds to 1: at 0.01 degrees
    // the half angle is about 0.00009 radians, whose cosine is 1 in a float.
    if (spotlight && !(spotlight_angle > 0.0f && std::cos(spotlight_angle * 0.5f * 0.017453292f) < 1.0f)) return false;
    return true;
}

void SeeThroughHits::Add(float t, uint32_t color)
{
    // At the limit the hit is dropped and only the flag tells of it; the hits already stored and
    // the count stay valid.
    if (rt_count >= SEE_THROUGH_HIT_LIMIT) {
        overflowed = true;
        return;
    }
    // rt_count, not the vectors' size, says how many hits there are. The two arrays grow together,
    // to 1024 and then by doubling, so one size check serves both.
    if (size_t(rt_count) >= rt_param.size()) {
        const size_t room = std::max<size_t>(1024, rt_param.size() * 2);
        rt_param.resize(room), rt_color.resize(room);
    }
    rt_param[size_t(rt_count)] = t;
    rt_color[size_t(rt_count)] = color;
    rt_count++;
}

// Needs entity_by_id sorted with each id once, as CaptureLights leaves it. The -1 sorts before any
// real index, so the search lands on the id's own entry: with (3, 0) and (7, 2), id 7 finds index
// 2, while id 5 also lands on (7, 2), differs, and gives -1.
int LightingScene::EntityIndexFromID(uint32_t id) const
{
    auto it = std::lower_bound(entity_by_id.begin(), entity_by_id.end(), std::make_pair(id, -1));
    return it != entity_by_id.end() && it->first == id ? it->second : -1;
}

// Index 0, a negative index and one past the end all give the default material, so callers need no
// range check. The reference holds only until the next capture refills the list.
const LightingMaterial& LightingScene::Material(int index) const
{
    return index > 0 && index < int(materials.size()) ? materials[size_t(index)] : default_material;
}

void LightingScene::Capture(World& scene, WorldSubdivide* subdivide)
{
    CaptureLights(scene);
    CaptureMaterials(scene);
    CaptureGeometry(scene);
    CaptureCompileState(scene, subdivide);
    cordon_active = theInterface && theInterface->cordon_active;
    // Corner 7 is taken as the low corner and corner 1 as the high one, as for the brushes' half
    // sizes in CaptureGeometry. Without an active cordon both keep their old values, so
    // cordon_active has to be asked first.
    if (cordon_active) cordon_min = theInterface->cordon_box[7], cordon_max = theInterface->cordon_box[1];
}

void LightingScene::CaptureLights(World& scene)
{
    const int count = scene.GetEntityCount();
    // Slots follow the scene's own entity indices: an empty one keeps a default LightEntity, which
    // is never listed, and gets no entry in the id table.
    entities.assign(size_t(std::max(count, 0)), LightEntity{});
    entity_by_id.clear();
    for (int i = 0; i < count; i++) {
        Entity* e = scene.GetEntity(i);
        if (!e) continue;
        ReadLightEntity(scene, *e, entities[size_t(i)]);
        entity_by_id.emplace_back(e->GetObjectID(), i);
    }
    // The first entity of an id wins, as the scene's id table would answer.
    std::stable_sort(entity_by_id.begin(), entity_by_id.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Entries were added in index order and the stable sort keeps that order within an id, so of
    // (7, 1) and (7, 4) the first survives here.
    entity_by_id.erase(std::unique(entity_by_id.begin(), entity_by_id.end(),
                                   [](const auto& a, const auto& b) { return a.first == b.first; }),
                       entity_by_id.end());
}

void LightingScene::CaptureMaterials(World& scene)
{
    const int count = std::clamp(scene.GetMaterialCount(), 0, World::MAX_MATERIALS);
    materials.assign(size_t(count), LightingMaterial{});
    // Slot 0 is left at its defaults; Material() answers index 0 with the default material anyway.
    for (int m = 1; m < count; m++) {
        LightingMaterial& out = materials[size_t(m)];
        out.light_illumination = scene.IsLightIllumination(m) != 0;
        out.ambient_intensity = scene.GetAmbientIntensity(m);
        out.self_illumination = scene.GetSelfIllumination(m);
        out.transparent = scene.transparent_material[m] != 0;
        out.double_sided = scene.doublesided_material[m] != 0;
        // Texels are copied for transparent materials only. An opaque one never gets has_texture
        // set here, whatever its texture slot holds.
        if (out.transparent) out.has_texture = ReadTexture(scene.texture_index[m], out);
    }
}

void LightingScene::CaptureGeometry(World& scene)
{
    const int count = std::max(scene.GetBrushCount(), 0);
    brushes.assign(size_t(count), ShadowBrush{});
    // Each casting surface's place in the one triangle array first, brush after brush, flat surfaces before
    // curved ones; then the surfaces' triangles on every thread of the run, each into its own slots, and the
    // brushes' boxes: the same array as one surface after another.
    struct Piece {
        const Brush* brush;
        int surface;  // flat surfaces 0..surface_count-1, then the curved ones
        uint32_t first;
    };
    std::vector<Piece> pieces;
    uint32_t total = 0;
    for (int i = 0; i < count; i++) {
        Brush& b = *scene.GetBrush(i);
        ShadowBrush& s = brushes[size_t(i)];
        s.casts = b.type != BRUSH_PORTAL && b.type != BRUSH_OCCLUDER && !(b.properties & BRUSH_PROP_NO_SHADOWS) &&
                  !LinkedToVolume(scene, b);
        s.pivot = b.pivot;
        s.half = (b.bbox[1] - b.bbox[7]) * 0.5f;
        // Set for brushes that cast nothing too, which keeps the starts ascending for the runs
        // below. If brush 0 has 12 triangles and brush 1 casts none, the starts of brushes 0, 1
        // and 2 are 0, 12 and 12, and brush 1's count is 0.
        s.first = total;
        if (s.casts) {
            for (int f = 0; f < b.surface_count; f++) {
                pieces.push_back({&b, f, total});
                total += SurfaceTriangleCount(b.surface_vertices[size_t(f)], b.surface_tri_indices[size_t(f)],
                                              b.surface_tri_count[size_t(f)]);
            }
            for (int c = 0; c < b.curved_surface_count; c++) {
                pieces.push_back({&b, b.surface_count + c, total});
                total +=
                    SurfaceTriangleCount(b.curved_surface_vertices[size_t(c)], b.curved_surface_tri_indices[size_t(c)],
                                         b.curved_surface_tri_count[size_t(c)]);
            }
        }
        s.count = total - s.first;
    }
    // Every slot is written below: what an earlier capture left in the array is never read.
    triangles.resize(total);
    // No lock is needed: each piece writes from its own start, for as many slots as were counted
    // for it, and the array is not resized meanwhile.
    ForRunsOfTriangles(
        pieces.size(), [&](size_t k) { return pieces[k].first; }, total,
        [&](size_t k) {
            const Piece& piece = pieces[k];
            const Brush& b = *piece.brush;
            ShadowTriangle* out = triangles.data() + piece.first;
            if (piece.surface < b.surface_count) {
                const size_t f = size_t(piece.surface);
                AddSurfaceTriangles(out, b.surface_vertices[f], b.surface_uv[f], b.surface_tri_indices[f],
                                    b.surface_tri_count[f], b.surface_texture[f].index);
            } else {
                // Back to the curved surface's own number: with 6 flat surfaces, piece surface 7
                // is curved surface 1.
                const size_t c = size_t(piece.surface - b.surface_count);
                AddSurfaceTriangles(out, b.curved_surface_vertices[c], b.curved_surface_uv[c],
                                    b.curved_surface_tri_indices[c], b.curved_surface_tri_count[c],
                                    b.curved_surface_texture[c].index);
            }
        });
    // A second pass, as the boxes are read from the triangles the first one wrote.
    ForRunsOfTriangles(
        brushes.size(), [&](size_t i) { return brushes[i].first; }, total,
        [&](size_t i) {
            ShadowBrush& s = brushes[i];
            // Starting at the pivot gives a brush without triangles a small box around it instead
            // of an unset one, and means the pivot lies inside every box.
            s.lo = s.hi = s.pivot;
            for (uint32_t k = s.first; k < s.first + s.count; k++)
                for (const _D3DVECTOR* p : {&triangles[k].p0, &triangles[k].p1, &triangles[k].p2}) {
                    s.lo.x = std::min(s.lo.x, p->x), s.lo.y = std::min(s.lo.y, p->y), s.lo.z = std::min(s.lo.z, p->z);
                    s.hi.x = std::max(s.hi.x, p->x), s.hi.y = std::max(s.hi.y, p->y), s.hi.z = std::max(s.hi.z, p->z);
                }
            // The margin grows with the distance from the origin, since floats get coarser there:
            // 0.01 near zero, about 0.11 at a coordinate of 1000. Each axis has its own.
            const _D3DVECTOR margin(0.01f + 1e-4f * std::max(std::fabs(s.lo.x), std::fabs(s.hi.x)),
                                    0.01f + 1e-4f * std::max(std::fabs(s.lo.y), std::fabs(s.hi.y)),
                                    0.01f + 1e-4f * std::max(std::fabs(s.lo.z), std::fabs(s.hi.z)));
            s.lo = s.lo - margin, s.hi = s.hi + margin;
        });
}

void LightingScene::CaptureCompileState(World& scene, WorldSubdivide* subdivide)
{
    const int count = scene.GetBrushCount();
    // The per-brush arrays are reset before the test for a tree, so without one every brush has
    // cell -1 and no ambient light, and the arrays still have one entry per brush.
    brush_cell.assign(size_t(std::max(count, 0)), -1);
    has_ambient.assign(size_t(std::max(count, 0)), false);
    ambient.assign(size_t(std::max(count, 0)), _D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f});
    tree.clear();
    walk_nodes.clear();
    leaf_blocks.clear();
    walk_never_cut = false;
    if (!subdivide) {
        // No tree: nothing is ever traced, but nothing an earlier capture derived may stay either.
        PrepareTree();
        walk_never_cut = false;
        return;
    }
    for (int i = 0; i < count; i++) {
        brush_cell[size_t(i)] = subdivide->GetBrushCell(i);
        Entity* amb = subdivide->GetAmbientFromCell(i);
        COLOR c;
        float intensity = 0.0f;
        // An ambient light without its colour or intensity adds nothing.
        if (amb && ColorParameter(*amb, "color", c) && FloatParameter(*amb, "intensity", intensity)) {
            has_ambient[size_t(i)] = true;
            // The intensity is multiplied in here, so a reader must not apply it again: a red of
            // 0.5 at intensity 2 is stored as 1.
            ambient[size_t(i)] = {c.r * intensity, c.g * intensity, c.b * intensity, 0.0f};
        }
    }
    const int leaves = subdivide->GetOctalLeafCount();
    tree.resize(size_t(std::max(leaves, 0)));
    for (int i = 0; i < leaves; i++) {
        const OCTAL_LEAF& in = *subdivide->GetOctalLeaf(i);
        ShadowLeaf& out = tree[size_t(i)];
        out.type = in.type;
        out.min = in.min, out.max = in.max, out.half = in.half;
        // Leaves keep their indices and children their order, so the child links copied here mean
        // the same leaves in `tree` as in the subdivision.
        std::copy(std::begin(in.child), std::end(in.child), out.child);
        out.brushes.assign(in.brush_list.begin(), in.brush_list.end());
    }
    // Has to come after the loop, once every leaf is in place: whatever is derived from the tree
    // must be derived again when the leaves change.
    PrepareTree();
}
