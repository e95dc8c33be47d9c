/*
 * Gives a brush its life cycle and its measurements: building from a creation box, deep copying,
 * release, array allocation, bounding box, pivot, spheres and colour. Create sets the scalar
 * defaults and zero surface counts, after which a builder or CopySurfacesFrom fills the
 * per-surface arrays. Allocation runs in two levels, because the vertex and index counts live in
 * arrays that must exist before the arrays they describe can be sized. Destroy frees the strings,
 * physics data, arrays and decals and leaves the brush empty, so assignment and the destructor
 * share it.
 */
#include "objects/Brush.h"

#include "entities/Decal.h"
#include "foundation/CommonUtility.h"
#include "objects/PhysicsData.h"
#include "scene/World.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float BOX_START = 1000000.0f;  // the box search starts at +-1e6 on every axis
constexpr float MIN_EXTENT = 1.0f;       // a box thinner than this on an axis ...
constexpr float THIN_EXTENT = 8.0f;      // ... is given this thickness

// The scene's level when a brush is made without a scene (tests, tools).
constexpr int DEFAULT_CURVE_DETAIL = 2;

// Packed colour 0x00RRGGBB of portals (green) and occluders (yellow); their alpha byte is 0.
constexpr uint32_t PORTAL_PACKED = 0x0000FF00u;
constexpr uint32_t OCCLUDER_PACKED = 0x00FFFF00u;

// Counts are signed, so a negative one is taken as 0; cast directly to size_t it would ask for an
// enormous array.
size_t CountOf(int32_t n)
{
    return n > 0 ? size_t(n) : 0;
}

// Replaces the whole array with `count` value-initialised elements. Old contents are lost, so
// geometry must be written after the allocation, not before.
template <typename T>
void Fill(std::vector<T>& array, int32_t count)
{
    array.assign(CountOf(count), T{});
}

// Truncation toward zero as the original's float-to-int conversion; shifted without masking.
uint32_t Channel(float c)
{
    return uint32_t(int32_t(c * 255.0f));
}

}  // namespace

// Packs as 0xAARRGGBB. Components are expected in 0..1: {r 1, g 0.5, b 0, a 1} gives 255, 127, 0
// and 255, so 0xFFFF7F00. A component above 1 carries into the neighbouring channel, since nothing
// is clamped or masked.
uint32_t PackBrushColor(const _D3DCOLORVALUE& c)
{
    return (Channel(c.a) << 24) | (Channel(c.r) << 16) | (Channel(c.g) << 8) | Channel(c.b);
}

// ---------------------------------------------------------------------------------------------------------
// Construction and copies

Brush::Brush()
{
    Create();
}

// The unnamed parameters are ignored; the mass stays at the 1.0 that Create sets.
Brush::Brush(uint32_t new_type, _D3DVECTOR* bb, _D3DVECTOR& p, _D3DCOLORVALUE& new_color, uint32_t& segment_count,
             uint32_t view, _D3DVECTOR* /*ex_points*/, char* /*custom*/, const char* new_name, uint16_t new_energy,
             float /*new_mass*/, const char* new_death_particle)
{
    Create();
    SetName(new_name);
    SetDeathParticle(new_death_particle);
    energy = new_energy;
    type = new_type;
    // `bb` must hold eight corners in the order of WriteBoxCorners, because the spheres are
    // derived from corners 1 and 7.
    for (int i = 0; i < 8; i++) bbox[i] = bb[i];
    ComputeBrushSpheres();
    pivot = p;
    // Must precede the build: portals and occluders overwrite this colour with their fixed one.
    SetColor(new_color);
    is_selected = 1;

    // The segment count is passed on by value: builders never change the caller's.
    BuildFromCreationBox(view, segment_count);
    delete physics_data;
    physics_data = new CPhysicsData;
}

// Dispatch on the type: the builder of each kind (portals and occluders are boxes in fixed colours).
void Brush::BuildFromCreationBox(uint32_t view, uint32_t segments)
{
    // `type` must be set before this call. A type without a case builds nothing, so a brush fresh
    // from Create keeps its zero surface counts.
    switch (type) {
        case BRUSH_RECTANGLE:
            CreateRect(view);
            break;
        case BRUSH_BOX:
            CreateBox();
            break;
        case BRUSH_PYRAMID:
            CreatePyramid(view, segments);
            break;
        case BRUSH_PRISM:
            CreatePrism(view, segments);
            break;
        case BRUSH_PATCH:
            CreatePatch(int(view), segments);
            break;
        case BRUSH_CYLINDER:
            CreateCylinder(view, segments);
            break;
        case BRUSH_CONE:
            CreateCone(view, segments);
            break;
        case BRUSH_SFT_BLOCK:
            CreateSFTBlock(view);
            break;
        case BRUSH_Q_BLOCK:
            CreateQCylinder(view);
            break;
        case BRUSH_ELASTIC_BOX:
            CreateElasticBox(view, segments);
            break;
        case BRUSH_PORTAL:
            // Written directly rather than through SetColor, which would also pack the alpha of
            // color_vector into the top byte.
            color = PORTAL_PACKED;
            color_vector.r = 0.0f, color_vector.g = 1.0f, color_vector.b = 0.0f;
            CreateBox();
            break;
        case BRUSH_OCCLUDER:
            color = OCCLUDER_PACKED;
            color_vector.r = 1.0f, color_vector.g = 1.0f, color_vector.b = 0.0f;
            CreateBox();
            break;
        default:
            break;  // extrudable and custom brushes have builders of their own; terrain is generated
    }
}

// The base constructor copies class id, kind and lists but no object id. Create then gives values
// to the fields that the assignment does not take from the source, such as render_group.
Brush::Brush(const Brush& src) : BaseObject(src)
{
    Create();
    *this = src;
}

// Copies the brush's own data only. The BaseObject part (id, links, paths) is left alone, since
// assigning it is deleted; the copy constructor and InitFromCopy handle it separately.
Brush& Brush::operator=(const Brush& src)
{
    // Without this test Destroy would free the very arrays and strings about to be copied.
    if (this == &src) return *this;
    Destroy();
    for (int i = 0; i < 8; i++) bbox[i] = src.bbox[i];
    pivot = src.pivot;
    bound_sphere = src.bound_sphere, bind_sphere = src.bind_sphere;
    coll_dmg = src.coll_dmg, touch_dmg = src.touch_dmg;
    // The counts here and `type` below must be in place before CopySurfacesFrom, which sizes its
    // arrays from the counts and chooses the custom or control-point path by the type.
    surface_count = src.surface_count, curved_surface_count = src.curved_surface_count;
    SetColor(src.color_vector);
    type = src.type, properties = src.properties;
    SetName(src.name);
    SetDeathParticle(src.death_particle);
    energy = src.energy, weight = src.weight;
    elasticity = src.elasticity, static_friction = src.static_friction, dynamic_friction = src.dynamic_friction;
    mass = src.mass, time_scale = src.time_scale, rotation_factor = src.rotation_factor;
    link_action = src.link_action;
    CopySurfacesFrom(src);

    // The copy tessellates at the source's detail: taking it only after the tessellation would leave the
    // copy's meshes at another detail than its fields say.
    CURVE_DETAIL = src.CURVE_DETAIL, CURVE_SEGMENTS = src.CURVE_SEGMENTS, CURVE_DELTA = src.CURVE_DELTA;
    RebuildAfter(Change::COPY);
    texelpoints = nullptr, texelnormals = nullptr;
    // Destroy left this pointer null. The copy gets physics data of its own instead of sharing the
    // source's, which both destructors would delete.
    physics_data = new CPhysicsData;

    index = src.index;
    selected_surface = src.selected_surface, selected_surface_curved = src.selected_surface_curved;
    distance_from_camera = src.distance_from_camera;
    group_index = src.group_index;
    terrain_vertex_size = src.terrain_vertex_size;
    light_list = src.light_list;
    is_selected = src.is_selected, is_hidden = src.is_hidden, is_frozen = src.is_frozen;
    assigned_to_cell = src.assigned_to_cell;
    return *this;
}

// Steps 3 and 4 of a copy: counts, arrays, geometry and texture records of every surface.
void Brush::CopySurfacesFrom(const Brush& src)
{
    // Creates the outer arrays, one slot per surface, so that the per-surface counts below have
    // somewhere to go.
    AllocMemoryForBrushData();
    for (int s = 0; s < surface_count; s++) {
        surface_vertex_count[s] = src.surface_vertex_count[s];
        surface_tri_count[s] = src.surface_tri_count[s];
        surface_edge_count[s] = src.surface_edge_count[s];
    }
    const bool custom = type == BRUSH_CUSTOM;
    for (int s = 0; s < curved_surface_count; s++) {
        // A custom brush has its mesh copied as it stands, so the mesh counts are needed. For the
        // other types they stay 0 here and only the control points come across; their mesh is left
        // to the rebuild that operator= runs next.
        if (custom) {
            curved_surface_vertex_count[s] = src.curved_surface_vertex_count[s];
            curved_surface_tri_count[s] = src.curved_surface_tri_count[s];
            curved_surface_edge_count[s] = src.curved_surface_edge_count[s];
            curved_surface_cp_count[s] = 1;
        } else {
            curved_surface_cp_count[s] = src.curved_surface_cp_count[s];
        }
    }
    // Has to come after the count loops, as it reads those counts to size the inner arrays.
    AllocMemoryForSurfaceData();
    for (int s = 0; s < surface_count; s++) {
        surface_vertices[s] = src.surface_vertices[s];
        surface_uv[s] = src.surface_uv[s];
        surface_tri_indices[s] = src.surface_tri_indices[s];
        surface_edge_indices[s] = src.surface_edge_indices[s];
        surface_texture[s] = src.surface_texture[s];
    }
    for (int s = 0; s < curved_surface_count; s++) {
        if (custom) {
            // AllocMemoryForSurfaceData gives curved surfaces control points only, so the mesh
            // arrays of a custom surface are sized here, from the counts copied above.
            AllocMemoryForCustomBrush(s);
            curved_surface_vertices[s] = src.curved_surface_vertices[s];
            curved_surface_normal[s] = src.curved_surface_normal[s];
            curved_surface_uv[s] = src.curved_surface_uv[s];
            curved_surface_diffuse[s] = src.curved_surface_diffuse[s];
            curved_surface_extra_diffuse[s] = src.curved_surface_extra_diffuse[s];
            curved_surface_tri_indices[s] = src.curved_surface_tri_indices[s];
            curved_surface_edge_indices[s] = src.curved_surface_edge_indices[s];
        } else {
            curved_surface_cp[s] = src.curved_surface_cp[s];
        }
        curved_surface_texture[s] = src.curved_surface_texture[s];
    }
}

Brush::~Brush()
{
    Destroy();
}

void Brush::InitFromCopy(const BaseObject& src)
{
    BaseObject::InitFromCopy(src);
    // For a source that is not a brush the cast yields null and only the base part is copied.
    if (const Brush* brush = dynamic_cast<const Brush*>(&src)) *this = *brush;
}

BaseObject* Brush::CreateFromCopy(uint32_t id)
{
    Brush* copy = new Brush(*this);
    copy->SetObjectID(id);
    return copy;
}

BaseObject* Brush::GetCopy()
{
    return new Brush(*this);
}

// Resets the scalar state. On entry `name`, `death_particle` and `physics_data` must be null or
// owned, because they are deleted first. The surface arrays are not freed here, only their counts
// go to 0; releasing them is the work of Destroy.
void Brush::Create()
{
    link_action = 0;
    render_group = -1;
    selected_surface = -1;
    selected_surface_curved = 0;
    SetGroupID(1);
    is_selected = is_hidden = is_frozen = assigned_to_cell = 0;
    properties = 0;
    delete[] name, name = nullptr;
    delete[] death_particle, death_particle = nullptr;
    energy = 0;
    weight = 100;
    elasticity = 0.2f, static_friction = 0.5f, dynamic_friction = 0.9f;
    mass = 1.0f, time_scale = 1.0f, rotation_factor = 1.0f;
    coll_dmg = 0.0f, touch_dmg = 0.0f;
    const int detail = world ? world->GetCurveDetail() : DEFAULT_CURVE_DETAIL;
    // A scene detail outside 0..3 falls back to the default, as SetCurveDetailFields indexes its
    // tables unchecked.
    SetCurveDetailFields(detail >= 0 && detail <= 3 ? uint32_t(detail) : uint32_t(DEFAULT_CURVE_DETAIL));
    delete physics_data;
    physics_data = new CPhysicsData;
    surface_count = 0, curved_surface_count = 0;
    cache_surface_id = cache_curved_surface_id = BRUSH_CACHE_EMPTY;
}

// `detail` must be 0..3, where 0 is the finest. Segments times delta is 1 in every row, so the
// steps cover the parameter range exactly: detail 2 gives 4 segments of 0.25. Change both tables
// together.
void Brush::SetCurveDetailFields(uint32_t detail)
{
    static constexpr uint32_t SEGMENTS[4] = {16, 8, 4, 2};
    static constexpr float DELTA[4] = {0.0625f, 0.125f, 0.25f, 0.5f};
    CURVE_DETAIL = detail;
    CURVE_SEGMENTS = SEGMENTS[detail];
    CURVE_DELTA = DELTA[detail];
}

namespace {

// Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
template <typename... Arrays>
void ClearAll(Arrays&... arrays)
{
    (std::vector<typename Arrays::value_type>().swap(arrays), ...);
}

}  // namespace

// May run repeatedly, as when an assigned brush is later destroyed: each pointer is nulled after
// its delete, and the arrays and decal list end empty. Scalars such as type and colour keep their
// values.
void Brush::Destroy()
{
    delete[] name, name = nullptr;
    delete[] death_particle, death_particle = nullptr;
    delete physics_data, physics_data = nullptr;
    // Lightmap texels referred to by LIGHTMAP_INFO belong to the lighting code and stay.
    ClearAll(surface_vertex_count, surface_tri_count, surface_edge_count, surface_vertices, surface_uv,
             surface_lightmap_uv, surface_normal, surface_diffuse, surface_tri_indices, surface_edge_indices,
             surface_texture, surface_lightmap_info, surface_lightmap_vector, texture_space, surface_lightmap_size,
             surface_lightmap, surface_light_count, surface_light, dynamic_lightmap_info, dynamic_lightmap_count);
    ClearAll(curved_surface_cp_count, curved_surface_cp, curved_surface_vertex_count, curved_surface_tri_count,
             curved_surface_edge_count, curved_surface_vertices, curved_surface_normal, curved_surface_uv,
             curved_surface_lightmap_uv, curved_surface_diffuse, curved_surface_extra_diffuse,
             curved_surface_tri_indices, curved_surface_edge_indices, curved_surface_texture,
             curved_surface_lightmap_info, curved_surface_lightmap_vector, curved_texture_space,
             curved_surface_lightmap_size, curved_surface_lightmap, curved_surface_light_count, curved_surface_light,
             curved_dynamic_lightmap_info, curved_dynamic_lightmap_count);
    // The counts must drop along with the arrays, since the loops over surfaces index the arrays
    // by these counts alone.
    surface_count = 0, curved_surface_count = 0;
    ResetDecals();
}

// ---------------------------------------------------------------------------------------------------------
// Allocation

void Brush::AllocMemoryForBrushData()
{
    // A group whose count is 0 is skipped and keeps whatever arrays it had; operator= has already
    // emptied them through Destroy.
    if (surface_count > 0) {
        const int32_t n = surface_count;
        Fill(surface_vertex_count, n), Fill(surface_tri_count, n), Fill(surface_edge_count, n);
        Fill(surface_vertices, n), Fill(surface_uv, n), Fill(surface_lightmap_uv, n), Fill(surface_normal, n);
        Fill(surface_diffuse, n), Fill(surface_tri_indices, n), Fill(surface_edge_indices, n);
        Fill(surface_texture, n), Fill(surface_lightmap_info, n), Fill(surface_lightmap_vector, n);
        Fill(texture_space, n), Fill(surface_lightmap_size, n), Fill(surface_lightmap, n);
        Fill(surface_light_count, n), Fill(surface_light, n);
        Fill(dynamic_lightmap_info, n), Fill(dynamic_lightmap_count, n);
        for (TEX_INFO& tex : surface_texture) tex.scale = {1.0f, 1.0f};
    }
    if (curved_surface_count > 0) {
        const int32_t n = curved_surface_count;
        Fill(curved_surface_cp_count, n), Fill(curved_surface_cp, n);
        Fill(curved_surface_vertex_count, n), Fill(curved_surface_tri_count, n), Fill(curved_surface_edge_count, n);
        Fill(curved_surface_vertices, n), Fill(curved_surface_normal, n), Fill(curved_surface_uv, n);
        Fill(curved_surface_lightmap_uv, n), Fill(curved_surface_diffuse, n);
        // Sized for custom brushes only. For any other type the outer array is empty, so code must
        // check the type before indexing it by surface.
        Fill(curved_surface_extra_diffuse, type == BRUSH_CUSTOM ? n : 0);
        Fill(curved_surface_tri_indices, n), Fill(curved_surface_edge_indices, n);
        Fill(curved_surface_texture, n), Fill(curved_surface_lightmap_info, n);
        Fill(curved_surface_lightmap_vector, n), Fill(curved_texture_space, n);
        Fill(curved_surface_lightmap_size, n), Fill(curved_surface_lightmap, n);
        Fill(curved_surface_light_count, n), Fill(curved_surface_light, n);
        Fill(curved_dynamic_lightmap_info, n), Fill(curved_dynamic_lightmap_count, n);
        for (TEX_INFO& tex : curved_surface_texture) tex.scale = {1.0f, 1.0f};
    }
}

// Second level of allocation: needs the outer arrays from AllocMemoryForBrushData and the final
// per-surface counts. Running it again wipes flat geometry and control points, because Fill
// discards old contents.
void Brush::AllocMemoryForSurfaceData()
{
    for (int s = 0; s < surface_count; s++) {
        Fill(surface_tri_indices[s], surface_tri_count[s]);
        Fill(surface_edge_indices[s], surface_edge_count[s]);
        const int32_t n = surface_vertex_count[s];
        Fill(surface_vertices[s], n), Fill(surface_uv[s], n), Fill(surface_lightmap_uv[s], n);
        Fill(surface_normal[s], n), Fill(surface_diffuse[s], n);
    }
    for (int s = 0; s < curved_surface_count; s++) Fill(curved_surface_cp[s], curved_surface_cp_count[s]);
}

// Sizes the mesh arrays of one curved surface from its vertex, triangle and edge counts, which
// must be set beforehand.
void Brush::AllocMemoryForCustomBrush(int s)
{
    Fill(curved_surface_tri_indices[s], curved_surface_tri_count[s]);
    Fill(curved_surface_edge_indices[s], curved_surface_edge_count[s]);
    const int32_t n = curved_surface_vertex_count[s];
    Fill(curved_surface_vertices[s], n), Fill(curved_surface_normal[s], n), Fill(curved_surface_diffuse[s], n);
    if (type == BRUSH_CUSTOM) Fill(curved_surface_extra_diffuse[s], n);
    Fill(curved_surface_uv[s], n), Fill(curved_surface_lightmap_uv[s], n);
}

// ---------------------------------------------------------------------------------------------------------
// Box, pivot and colour

namespace {

// Fixes the corner order other methods rely on: 0 to 3 are the corners at high y, 4 to 7 those
// below them in the same x/z order. Corner 1 is the maximum and corner 7 the minimum, and corner 0
// is the low x, high y, high z one from which PivotFromBBox measures.
void WriteBoxCorners(_D3DVECTOR* bb, const _D3DVECTOR& lo, const _D3DVECTOR& hi)
{
    bb[0] = {lo.x, hi.y, hi.z};
    bb[1] = {hi.x, hi.y, hi.z};
    bb[2] = {hi.x, hi.y, lo.z};
    bb[3] = {lo.x, hi.y, lo.z};
    bb[4] = {lo.x, lo.y, hi.z};
    bb[5] = {hi.x, lo.y, hi.z};
    bb[6] = {hi.x, lo.y, lo.z};
    bb[7] = {lo.x, lo.y, lo.z};
}

// Grows the box to take in the points. The smaller of count and array size is used, so a count set
// ahead of its allocation cannot read past the end. A NaN coordinate fails both comparisons and
// leaves the box unchanged.
void Widen(_D3DVECTOR& lo, _D3DVECTOR& hi, const std::vector<_D3DVECTOR>& points, int32_t count)
{
    const size_t n = std::min(CountOf(count), points.size());
    for (size_t k = 0; k < n; k++) {
        const _D3DVECTOR& p = points[k];
        if (p.x < lo.x) lo.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
    }
}

}  // namespace

void Brush::BBoxFromVertices(_D3DVECTOR* bb)
{
    // Starting inverted lets the first vertex set both bounds: x = 5 is below 1e6 and above -1e6,
    // so lo.x and hi.x both become 5. This holds for coordinates within those limits.
    _D3DVECTOR lo(BOX_START), hi(-BOX_START);
    bool any = false;
    for (int s = 0; s < surface_count; s++) {
        Widen(lo, hi, surface_vertices[s], surface_vertex_count[s]);
        any = any || surface_vertex_count[s] > 0;
    }
    for (int s = 0; s < curved_surface_count; s++) {
        Widen(lo, hi, curved_surface_vertices[s], curved_surface_vertex_count[s]);
        any = any || curved_surface_vertex_count[s] > 0;
    }
    // With no vertices lo and hi are still inverted, so the caller's box is kept instead.
    if (any) {
        // Thickening moves hi on x but lo on y and z, which keeps corner 0 where it is. A flat
        // floor at y = 0 gets a box from -8 to 0; an extent of exactly 1 is left alone.
        if (hi.x - lo.x < MIN_EXTENT) hi.x = lo.x + THIN_EXTENT;
        if (hi.y - lo.y < MIN_EXTENT) lo.y = hi.y - THIN_EXTENT;
        if (hi.z - lo.z < MIN_EXTENT) lo.z = hi.z - THIN_EXTENT;
        WriteBoxCorners(bb, lo, hi);
    }
    ComputeBrushSpheres();
    // Surface and triangle ids remembered for earlier geometry may not fit the present one, so all
    // four are emptied.
    cache_surface_id = cache_triangle_id = BRUSH_CACHE_EMPTY;
    cache_curved_surface_id = cache_curved_triangle_id = BRUSH_CACHE_EMPTY;
}

void Brush::RecalcBBox()
{
    // The box comes first, as the pivot is read from its corners.
    BBoxFromVertices(bbox);
    PivotFromBBox(bbox, pivot);
}

// Yields the centre of the box, stepping half of each extent from corner 0. For a box from (0, 0,
// 0) to (64, 32, 16), corner 0 is (0, 32, 16) and the pivot (32, 16, 8).
void Brush::PivotFromBBox(const _D3DVECTOR* bb, _D3DVECTOR& p)
{
    p.x = bb[0].x + std::fabs(bb[1].x - bb[0].x) / 2.0f;
    p.y = bb[0].y - std::fabs(bb[0].y - bb[4].y) / 2.0f;
    p.z = bb[0].z - std::fabs(bb[0].z - bb[3].z) / 2.0f;
}

// `h` holds the half extents, maximum corner minus minimum corner, halved. bound_sphere is the
// half diagonal, enclosing the box, and bind_sphere the smallest half extent, fitting inside it. A
// 64 x 32 x 16 box has h = (32, 16, 8), giving about 36.7 and 8.
void Brush::ComputeBrushSpheres()
{
    const _D3DVECTOR h = (bbox[1] - bbox[7]) * 0.5f;
    bound_sphere = std::sqrt(SquareMagnitude(h));
    bind_sphere = std::min(h.x, std::min(h.y, h.z));
}

// Keeps the float colour and its packed form in step; setting one field alone would let them
// disagree.
void Brush::SetColor(const _D3DCOLORVALUE& c)
{
    color_vector = c;
    color = PackBrushColor(c);
}

void Brush::ChangeColor(const _D3DCOLORVALUE& c)
{
    SetColor(c);
    // SetColor changes only the two colour fields, so the surface lighting is run again here.
    SurfaceLight();
}

// The brush owns its copy of the text. `text` must not be the brush's current name, which is freed
// before the copying; the same holds for SetDeathParticle.
void Brush::SetName(const char* text)
{
    delete[] name;
    name = CopyString(text);
}

void Brush::SetDeathParticle(const char* text)
{
    delete[] death_particle;
    death_particle = CopyString(text);
}

// ---------------------------------------------------------------------------------------------------------
// Other operations

void Brush::Initialize()
{
    auto repair = [](TEX_INFO& tex) {
        // An index outside the material table becomes 0, which IsTransparent treats as opaque.
        if (tex.index < 0 || tex.index >= World::MAX_MATERIALS) tex.index = 0;
    };
    for (int s = 0; s < surface_count; s++) repair(surface_texture[s]);
    for (int s = 0; s < curved_surface_count; s++) repair(curved_surface_texture[s]);
}

// One transparent surface, flat or curved, is enough. Portals, and brushes tested without a scene,
// count as opaque.
bool Brush::IsTransparent() const
{
    if (type == BRUSH_PORTAL || !world) return false;
    auto transparent = [](const TEX_INFO& tex) {
        // The range test comes first, because the index is used directly in the scene's material
        // table.
        return tex.index > 0 && tex.index < World::MAX_MATERIALS && world->transparent_material[tex.index];
    };
    for (int s = 0; s < surface_count; s++)
        if (transparent(surface_texture[s])) return true;
    for (int s = 0; s < curved_surface_count; s++)
        if (transparent(curved_surface_texture[s])) return true;
    return false;
}

// The z of the pivot after transformation by `m` as a row vector: a signed depth, not a
// straight-line distance, so it can be negative. With no rotation and _43 = 10, a pivot at z = 3
// gives 13.
void Brush::ComputeDistanceFromCamera(const _D3DMATRIX& m)
{
    distance_from_camera = pivot.x * m._13 + pivot.y * m._23 + pivot.z * m._33 + m._43;
}

void Brush::ResetDecals()
{
    // The list owns its decals, so they are deleted before it drops the pointers.
    for (int i = 0; i < decal_list.GetCount(); i++) delete decal_list.Get(i);
    decal_list.Reset();
}

void Brush::ReplaceDecals()
{
    // Re-placing a decal changes this brush's list, so walk a copy of it.
    SimpleList<Decal*> decals = decal_list;
    if (!world) return;
    // Each pointer in the copied list is read only when its turn comes, so re-placing one decal
    // must not delete another that is still waiting.
    for (int i = 0; i < decals.GetCount(); i++) world->ReplaceDecal(decals.Get(i)->GetID());
}
