// The light model: the lightmaps of flat, terrain and curved surfaces and the vertex colours of custom
// meshes, with the blur and the packing into texels.
#include "compiler/Lighting.h"

#include "objects/Brush.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// The per-surface arrays one illumination writes: the same for flat and curved surfaces.
struct SurfaceSlots {
    // The reference members point at one element of the brush's per-surface arrays and of the
    // output maps, so those outer vectors must not be resized while a SurfaceLighter uses them.
    const TEX_INFO& tex;
    LIGHTMAP_INFO& info;
    uint32_t& has_lightmap;
    tagSIZE& size;
    std::vector<LIGHTMAP_INFO>& dynamic_info;
    // Kept equal to dynamic_info.size(); whoever adds to or clears one must update the other.
    int32_t& dynamic_count;
    std::vector<UVVector>& lightmap_uv;
    LightmapTexels& texels;
    std::vector<LightmapTexels>& dynamic_texels;
    const _D3DVECTOR* normals;  // per sample; null: `normal` for every sample
    _D3DVECTOR normal;
};

// The light model's factor at point p with normal n, without the light's intensity, or false when the light
// adds nothing there. `double_sided` drops the facing test and takes the cosine's magnitude.
bool LightFactor(const LIGHT& l, const _D3DVECTOR& p, const _D3DVECTOR& n, bool double_sided, float& factor)
{
    const _D3DVECTOR v = l.position - p;
    const float r = l.range;
    const _D3DVECTOR from_light = p - l.position;
    // A point light reaches a sphere of radius r, while a spotlight is limited by depth along its
    // axis, so its far end is a plane. The tests are negated so that a NaN counts as out of reach.
    if (l.spotlight) {
        if (!(DotProduct(from_light, l.spotlight_direction) * r <= r * r)) return false;
    } else if (!(SquareMagnitude(v) <= r * r)) {
        return false;
    }
    float facing = DotProduct(n, v);
    if (double_sided) facing = std::fabs(facing);
    if (!(facing >= 0.0f)) return false;
    const float d = Magnitude(v);
    // A sample on the light has no direction to it.
    if (!(d > 0.0f)) return false;
    // The normal is not normalised here: only a unit normal makes this a true cosine, and a zero
    // normal gives a factor of 0.
    const float cos_theta = facing / d;
    if (!l.spotlight) {
        // Linear falloff to nothing at the range. A surface squarely facing a light of range 100
        // from 25 away gets 1 * (1 - 0.25) = 0.75.
        factor = cos_theta * (1.0f - d / r);
        return true;
    }
    const float cos_phi = DotProduct(from_light / d, l.spotlight_direction);
    // Already the cosine of half the cone angle (see PrepareLight), so a smaller cos_phi means
    // outside the cone.
    const float c = l.spotlight_angle;
    if (cos_phi < c) return false;
    // Fades from 1 on the axis to 0 at the cone's edge. With c = 0.866 (a 60 degree cone) and
    // cos_phi = 0.933, s = 1 - 0.067 / 0.134 = 0.5.
    const float s = 1.0f - (1.0f - cos_phi) / (1.0f - c);
    const float t = DotProduct(from_light, l.spotlight_direction) / r;
    // Depth falls off with the cube, so a spotlight stays bright for longer than a point light: at
    // half the range the last term is still 1 - 0.125 = 0.875.
    factor = cos_theta * s * (1.0f - t * t * t);
    return true;
}

// Turns an entity into the form LightFactor expects. The entity's spotlight angle is the full cone
// in degrees; the result holds the cosine of its half, so 90 degrees becomes cos(45) = 0.707.
LIGHT PrepareLight(const LightEntity& e)
{
    LIGHT l{};
    l.position = e.position;
    l.color = e.color;
    l.intensity = e.intensity;
    l.range = e.range;
    l.spotlight = e.spotlight ? 1 : 0;
    l.spotlight_direction = e.spotlight_direction;
    l.spotlight_angle = e.spotlight ? std::cos(e.spotlight_angle * 0.5f * DEGREES_TO_RADIANS) : 0.0f;
    return l;
}

// Cuts only at the top; negative values pass through and become 0 later in LightmapChannel.
float Limit1(float v)
{
    return v > 1.0f ? 1.0f : v;
}

// The shadow triangles of the brush in snapshot slot `slot` (0 for a brush outside the snapshot).
uint32_t TrianglesOfSlot(const LightingScene& scene, int slot)
{
    // The count serves only the cost estimates given to ForRowRanges, so a wrong value would not
    // change a colour.
    return slot >= 0 && size_t(slot) < scene.brushes.size() ? scene.brushes[size_t(slot)].count : 0;
}

// The cell's ambient light times the material's factor plus its self-illumination, each channel at most 1.
_D3DCOLORVALUE BaseColour(const LightingScene& scene, int slot, const LightingMaterial& m)
{
    _D3DCOLORVALUE base{0.0f, 0.0f, 0.0f, 0.0f};
    // A brush without a slot or without ambient light starts from black, leaving just the
    // self-illumination. ambient is indexed on the strength of has_ambient, so the two vectors
    // must be equally long.
    if (slot >= 0 && slot < int(scene.has_ambient.size()) && scene.has_ambient[size_t(slot)]) {
        const _D3DCOLORVALUE& a = scene.ambient[size_t(slot)];
        base = {a.r * m.ambient_intensity, a.g * m.ambient_intensity, a.b * m.ambient_intensity, 0.0f};
    }
    base.r = Limit1(base.r + m.self_illumination.r);
    base.g = Limit1(base.g + m.self_illumination.g);
    base.b = Limit1(base.b + m.self_illumination.b);
    return base;
}

// A lamp surface shows the light it is linked to: the index of that light entity, or -1.
int LampLight(const Brush& b, const LightingScene& scene, const LightingMaterial& m, bool any_type)
{
    // The first link that resolves to an acceptable light decides the result, even when that
    // result is -1; later links are then not looked at. With `any_type` the light also needs an
    // intensity, because the mesh code multiplies the lamp's colour by it.
    if (!m.light_illumination) return -1;
    for (int k = 0; k < b.GetLinkedObjectsCount(); k++) {
        const int e = scene.EntityIndexFromID(b.GetLinkedObjectID(k));
        if (e < 0) continue;
        const LightEntity& light = scene.entities[size_t(e)];
        if (!any_type && !light.is_point_light_nocase) continue;
        // A light without the colour the lamp shows leaves the surface lit normally.
        return light.has_color && (!any_type || light.has_intensity) ? e : -1;
    }
    return -1;
}

// Averages the e x e samples of each texel of lm_color (cx * e samples a row) into `texels` (cx x cy).
void DownsampleAndPack(const WorkArray<_D3DCOLORVALUE>& lm, int cx, int cy, int e, std::vector<uint32_t>& texels)
{
    texels.assign(size_t(cx) * size_t(cy), 0);
    const size_t row = size_t(cx) * size_t(e);
    for (int y = 0; y < cy; y++) {
        for (int x = 0; x < cx; x++) {
            float r = 0.0f, g = 0.0f, b = 0.0f;
            if (e == 1) {
                const _D3DCOLORVALUE& s = lm[size_t(y) * row + size_t(x)];
                r = s.r, g = s.g, b = s.b;
            } else {
                for (int j = 0; j < e; j++)
                    for (int i = 0; i < e; i++) {
                        // With cx = 4 and e = 2 a row has 8 samples, so texel (1, 1) averages
                        // samples 18, 19, 26 and 27.
                        const _D3DCOLORVALUE& s = lm[size_t(y * e + j) * row + size_t(x * e + i)];
                        r += s.r, g += s.g, b += s.b;
                    }
                const float inv = 1.0f / float(e * e);
                r *= inv, g *= inv, b *= inv;
            }
            texels[size_t(y) * size_t(cx) + size_t(x)] = PackLightmapTexel(r, g, b);
        }
    }
}

// True for an empty vector, but Collapse then reads texels[0], so callers must pass at least one
// texel.
bool AllEqual(const std::vector<uint32_t>& texels)
{
    return std::all_of(texels.begin(), texels.end(), [&](uint32_t t) { return t == texels[0]; });
}

// The result for surfaces that get no lighting calculation. One white 4 x 4 map serves the whole
// surface, so every coordinate can point at the same corner, and dynamic maps left from an earlier
// run are dropped.
void WhiteMap(SurfaceSlots& s)
{
    s.info.u_size = s.info.v_size = 4.0f;
    s.info.lightmap = 0;
    s.info.light_index = -1;
    s.texels.state = LightmapState::TEXELS;
    s.texels.texels.assign(16, 0xFFFFFFFF);
    for (UVVector& uv : s.lightmap_uv) uv = {0.0f, 0.0f};
    s.has_lightmap = 1;
    s.dynamic_info.clear();
    s.dynamic_count = 0;
    s.dynamic_texels.clear();
}

// Lights one surface in Run: lights with their own lightmap are split off, each gets a map, and
// the rest are summed into the static map. Each map goes through the same steps in the shared
// work.lm_color (fill, blur, average down to texels), so maps must be made one after the other.
class SurfaceLighter {
public:
    // `smooth` takes two samples per texel in each direction. The brush's texelpoints, and its
    // normals if given per sample, must already be filled at that density, cx * e to a row.
    SurfaceLighter(Brush& brush, int slot, SurfaceSlots& slots, unsigned char smooth, unsigned char raytrace,
                   LightingWork& work)
        : b(brush),
          slot(slot),
          s(slots),
          e(smooth ? 2 : 1),
          raytrace(raytrace != 0),
          work(work),
          scene(work.scene),
          material(scene.Material(slots.tex.index))
    {
    }

    void Run()
    {
        // Leaves before PrepareLights, so the brush's light list is untouched on this path.
        if (work.method == 0 || (b.properties & BRUSH_PROP_ENVIRONMENT)) {
            WhiteMap(s);
            return;
        }
        // Both sides are kept within 4 to 128 texels, so smoothing needs at most 256 x 256
        // samples; the work arrays and texelpoints must cover that. The copies also keep the
        // dimensions steady when StaticMap shrinks s.size.
        cx = std::clamp(s.size.cx, 4, 128), cy = std::clamp(s.size.cy, 4, 128);
        base = BaseColour(scene, slot, material);
        PrepareLights();
        lamp = LampLight(b, scene, material, false);
        s.dynamic_info.clear();
        s.dynamic_count = 0;
        s.dynamic_texels.clear();
        for (size_t k = 0; k < dynamic_lights.size(); k++) DynamicMap(k);
        StaticMap();
        // Puts back what PrepareLights removed; without this the brush's next surface would miss
        // its dynamic lights.
        for (const int light : dynamic_lights) b.light_list.AddItem(light);
    }

private:
    _D3DVECTOR SampleNormal(int i) const { return s.normals ? s.normals[i] : s.normal; }
    uint32_t OwnTriangles() const { return TrianglesOfSlot(scene, slot); }

    // Dynamic lights with lightmap leave the brush's list for the time of this surface.
    void PrepareLights()
    {
        dynamic_lights.clear();
        work.light.clear();
        Selection& list = b.light_list;
        // The index stays put after a removal, because the next item has moved into that place;
        // advancing would skip it.
        for (int i = 0; i < list.GetItemCount();) {
            const int index = list.GetItem(i);
            const LightEntity& e = scene.entities[size_t(index)];
            if (e.IsDynamicWithLightmap()) {
                dynamic_lights.push_back(index);
                list.RemoveIndex(i);
            } else {
                i++;
            }
        }
        for (int i = 0; i < list.GetItemCount(); i++)
            work.light.push_back(PrepareLight(scene.entities[size_t(list.GetItem(i))]));
        // Runs parallel to dynamic_lights: entry k of both describes the same light. The table is
        // not cleared first, so an object is good for one Run.
        for (const int index : dynamic_lights) dynamic_table.push_back(PrepareLight(scene.entities[size_t(index)]));
    }

    // `w`: the buffers of the worker running the row (its hits and shadow scratch).
    bool Blocked(const _D3DVECTOR& p, const LIGHT& l, LightingWork& w) const
    {
        // Without raytrace nothing is blocked and w.hits is not refreshed, so callers must check
        // raytrace before reading the hits.
        return raytrace && scene.RayTraceFast(p, l.position, p - l.position, w.hits, w.shadow);
    }

    void DynamicMap(size_t k)
    {
        const int W = cx * e, H = cy * e;
        const int light_entity = dynamic_lights[k];
        // A lamp surface is fully white in the map of its own light and black in those of the
        // others, which are then discarded below as empty. Identity goes by entity id.
        const bool lamp_of_this =
            lamp >= 0 && scene.entities[size_t(lamp)].id == scene.entities[size_t(light_entity)].id;
        const LIGHT& l = dynamic_table[k];
        work.ForRowRanges(H, W, lamp >= 0 ? 1 : LightmapSampleCost(1, raytrace, OwnTriangles()),
                          [&](int first, int end, LightingWork& w) {
                              for (int r = first; r < end; r++) {
                                  for (int c = 0; c < W; c++) {
                                      // Samples go to the array of `work`, shared by all rows,
                                      // while scratch data comes from the worker's own `w`. This
                                      // relies on the row ranges not overlapping; mixing up the
                                      // two objects would lose samples or let workers overwrite
                                      // each other's hits.
                                      _D3DCOLORVALUE& out = work.lm_color[size_t(r) * size_t(W) + size_t(c)];
                                      out = {0.0f, 0.0f, 0.0f, 0.0f};
                                      if (lamp >= 0) {
                                          if (lamp_of_this) out = {1.0f, 1.0f, 1.0f, 0.0f};
                                          continue;
                                      }
                                      const int i = r * W + c;
                                      const _D3DVECTOR& p = b.texelpoints[i];
                                      float f = 0.0f;
                                      // The light model comes first because it is cheap and spares
                                      // a ray for samples the light cannot reach.
                                      if (!LightFactor(l, p, SampleNormal(i), false, f) || Blocked(p, l, w)) continue;
                                      // The light's colour and intensity are left out on purpose
                                      // of this map: it holds only the grey geometric factor.
                                      const float v = Limit1(f);
                                      out = {v, v, v, 0.0f};
                                  }
                              }
                          });
        work.FilterLightmap(work.lm_color.data(), W, H);
        LightmapTexels texels;
        DownsampleAndPack(work.lm_color, cx, cy, e, texels.texels);
        // A light that adds nothing visible gets no entry at all. Factors below 1/255 pack to 0
        // and count as nothing too.
        if (std::all_of(texels.texels.begin(), texels.texels.end(), [](uint32_t t) { return t == 0; })) return;
        LIGHTMAP_INFO info{};
        info.lightmap = 0;
        // An index into scene.entities; the static map carries -1 here instead.
        info.light_index = light_entity;
        Collapse(texels.texels, info);
        texels.state = LightmapState::TEXELS;
        s.dynamic_info.push_back(info);
        s.dynamic_count = int32_t(s.dynamic_info.size());
        // Pushed together with the info above, so that entry i of dynamic_info and of
        // dynamic_texels belong to the same light.
        s.dynamic_texels.push_back(std::move(texels));
    }

    // Adds up the lights that reach sample i, then the base colour. The sum is limited only at the
    // end, so lights of 0.7 and 0.2 with a base of 0.3 give 1.
    void StaticSample(int i, _D3DCOLORVALUE& out, LightingWork& w) const
    {
        const _D3DVECTOR& p = b.texelpoints[i];
        const _D3DVECTOR n = SampleNormal(i);
        for (const LIGHT& l : work.light) {
            if (l.intensity == 0.0f) continue;
            float f = 0.0f;
            if (!LightFactor(l, p, n, false, f)) continue;
            const float intensity = l.intensity * f;
            if (Blocked(p, l, w)) continue;
            float cr = l.color.r, cg = l.color.g, cb = l.color.b;
            // Uses the hits that Blocked has just left in w, so no other trace may come between.
            // The colour is changed in local copies, since the light table is shared by all rows.
            if (raytrace && w.hits.rt_count != 0) w.CalculateFilteredColor(cr, cg, cb);
            out.r += cr * intensity, out.g += cg * intensity, out.b += cb * intensity;
        }
        out.r = Limit1(out.r + base.r), out.g = Limit1(out.g + base.g), out.b = Limit1(out.b + base.b);
    }

    void StaticMap()
    {
        const int W = cx * e, H = cy * e;
        _D3DCOLORVALUE lamp_colour{0.0f, 0.0f, 0.0f, 0.0f};
        // A lamp whose light has its own lightmap stays black here, because DynamicMap already
        // gives it a white map for that light.
        if (lamp >= 0 && !scene.entities[size_t(lamp)].IsDynamicWithLightmap()) {
            const COLOR& c = scene.entities[size_t(lamp)].color;
            lamp_colour = {c.r, c.g, c.b, 0.0f};
        }
        work.ForRowRanges(H, W, lamp >= 0 ? 1 : LightmapSampleCost(work.light.size(), raytrace, OwnTriangles()),
                          [&](int first, int end, LightingWork& w) {
                              for (int r = first; r < end; r++) {
                                  for (int c = 0; c < W; c++) {
                                      _D3DCOLORVALUE& out = work.lm_color[size_t(r) * size_t(W) + size_t(c)];
                                      out = {0.0f, 0.0f, 0.0f, 0.0f};
                                      if (lamp >= 0)
                                          out = lamp_colour;
                                      else
                                          StaticSample(r * W + c, out, w);
                                  }
                              }
                          });
        work.FilterLightmap(work.lm_color.data(), W, H);
        DownsampleAndPack(work.lm_color, cx, cy, e, s.texels.texels);
        s.texels.state = LightmapState::TEXELS;
        s.info.lightmap = 0;
        s.info.light_index = -1;
        // Only the static map changes the surface's stored size; a dynamic map that collapses
        // records its size in its own info alone.
        if (Collapse(s.texels.texels, s.info)) s.size = {4, 4};
        s.has_lightmap = 1;
    }

    // A map whose texels are all equal keeps 4 x 4 of them.
    bool Collapse(std::vector<uint32_t>& texels, LIGHTMAP_INFO& info)
    {
        if (AllEqual(texels)) {
            texels.assign(16, texels[0]);
            info.u_size = info.v_size = 4.0f;
            return true;
        }
        info.u_size = float(cx), info.v_size = float(cy);
        return false;
    }

    Brush& b;
    int slot;
    SurfaceSlots& s;
    int e;
    bool raytrace;
    LightingWork& work;
    const LightingScene& scene;
    const LightingMaterial& material;
    int cx = 4, cy = 4;
    _D3DCOLORVALUE base{};
    // An index into scene.entities, or -1 when the surface is lit normally.
    int lamp = -1;
    std::vector<int> dynamic_lights;
    std::vector<LIGHT> dynamic_table;
};

}  // namespace

// Under AddressSanitizer the arrays come from calloc, so that a read or write past their end is caught.
#if defined(__SANITIZE_ADDRESS__)
#define BH_ZEROED_PAGES_FROM_CALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BH_ZEROED_PAGES_FROM_CALLOC 1
#endif
#endif

void* TakeZeroedPages(size_t bytes)
{
    // mmap refuses a length of 0, so an empty request takes one byte; ReleaseZeroedPages makes the
    // same substitution.
    if (bytes == 0) bytes = 1;
#if defined(BH_ZEROED_PAGES_FROM_CALLOC)
    void* p = std::calloc(bytes, 1);
    if (!p) throw std::bad_alloc();
#else
    // Anonymous mappings start zeroed and normally take up memory only once touched. Failure is
    // reported as MAP_FAILED, not as null.
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#endif
    return p;
}

// `bytes` must be the number given to TakeZeroedPages, since munmap needs the length. Null is
// accepted and ignored.
void ReleaseZeroedPages(void* pointer, size_t bytes) noexcept
{
    if (!pointer) return;
#if defined(BH_ZEROED_PAGES_FROM_CALLOC)
    (void)bytes;
    std::free(pointer);
#else
    ::munmap(pointer, bytes == 0 ? 1 : bytes);
#endif
}

uint32_t LightmapChannel(float value)
{
    // Negated so that NaN ends up as 0 together with negative values; converting it to an integer
    // would be undefined.
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    // Truncates instead of rounding: 0.5 gives 127.
    return uint32_t(value * 255.0f);
}

// Red is in the high colour byte and the top byte stays 0: (1, 0.5, 0) becomes 0x00FF7F00.
uint32_t PackLightmapTexel(float r, float g, float b)
{
    return (LightmapChannel(r) << 16) | (LightmapChannel(g) << 8) | LightmapChannel(b);
}

LightingWorkArrays::LightingWorkArrays()
    : lm_color(size_t(LIGHTMAP_WORK_SIDE) * LIGHTMAP_WORK_SIDE),
      blur_color(size_t(LIGHTMAP_WORK_SIDE) * LIGHTMAP_WORK_SIDE),
      texelpoints(size_t(LIGHTMAP_WORK_SIDE) * LIGHTMAP_WORK_SIDE),
      texelnormals(size_t(LIGHTMAP_WORK_SIDE) * LIGHTMAP_WORK_SIDE)
{
}

namespace {

// Guards work_arrays_pool; take it for any access, as sets are taken and returned by different
// workers.
std::mutex work_arrays_mutex;
std::vector<std::unique_ptr<LightingWorkArrays>> work_arrays_pool;
// More sets than this are not kept (more workers at once than any run has).
constexpr size_t WORK_ARRAYS_KEPT = 256;

}  // namespace

// Hands out the set returned last, or null when none is waiting; it never allocates a set.
std::unique_ptr<LightingWorkArrays> TakeWaitingLightingWorkArrays()
{
    std::lock_guard<std::mutex> lock(work_arrays_mutex);
    if (work_arrays_pool.empty()) return nullptr;
    std::unique_ptr<LightingWorkArrays> arrays = std::move(work_arrays_pool.back());
    work_arrays_pool.pop_back();
    return arrays;
}

// A reused set still holds the values of its last user, so samples must be written before they are
// read. A new set is made outside the lock, so other workers need not wait for the allocation.
std::unique_ptr<LightingWorkArrays> TakeLightingWorkArrays()
{
    if (std::unique_ptr<LightingWorkArrays> arrays = TakeWaitingLightingWorkArrays()) return arrays;
    return std::make_unique<LightingWorkArrays>();
}

void GiveBackLightingWorkArrays(std::unique_ptr<LightingWorkArrays> arrays) noexcept
{
    if (!arrays) return;
    std::lock_guard<std::mutex> lock(work_arrays_mutex);
    if (work_arrays_pool.size() < WORK_ARRAYS_KEPT) {
        // Growing the pool can throw, which must not leave a noexcept function called from a
        // destructor. The set is then simply freed, as it is when the pool is full.
        try {
            work_arrays_pool.push_back(std::move(arrays));
        } catch (...) {
        }
    }
}

// The array members are bound to the contents of `arrays`, so `arrays` has to be declared before
// them in the class.
LightingWork::LightingWork(const LightingScene& s)
    : scene(s),
      arrays(TakeLightingWorkArrays()),
      lm_color(arrays->lm_color),
      blur_color(arrays->blur_color),
      texelpoints(arrays->texelpoints),
      texelnormals(arrays->texelnormals)
{
}

LightingWork::~LightingWork()
{
    // From here on the set may belong to another worker, so nothing may use the array references
    // any more.
    GiveBackLightingWorkArrays(std::move(arrays));
}

// Replaces each inner sample by the mean of its four neighbours, leaving out the sample itself: a
// lone 1 among zeros becomes 0 and its inner neighbours 0.25. The outermost rows and columns keep
// their values, and maps under 3 samples wide or high are left alone.
void LightingWork::FilterLightmap(_D3DCOLORVALUE* ptr, int sx, int sy)
{
    (void)ptr;  // always lm_color, as every caller passes it
    if (sx < 3 || sy < 3) return;
    const size_t row = size_t(sx);
    for (int y = 1; y <= sy - 2; y++) {
        for (int x = 1; x <= sx - 2; x++) {
            const size_t i = size_t(y) * row + size_t(x);
            const _D3DCOLORVALUE &l = lm_color[i - 1], &r = lm_color[i + 1], &u = lm_color[i - row],
                                 &d = lm_color[i + row];
            // Collected in a second array, because writing into lm_color now would feed blurred
            // values into the samples that follow.
            blur_color[i] = {0.25f * (l.r + r.r + u.r + d.r), 0.25f * (l.g + r.g + u.g + d.g),
                             0.25f * (l.b + r.b + u.b + d.b), 0.0f};
        }
    }
    for (int y = 1; y <= sy - 2; y++) {
        for (int x = 1; x <= sx - 2; x++) {
            const size_t i = size_t(y) * row + size_t(x);
            const _D3DCOLORVALUE& s = blur_color[i];
            lm_color[i] = {Limit1(s.r), Limit1(s.g), Limit1(s.b), s.a};
        }
    }
}

// Only terrain has a normal per sample; other surfaces use their first normal throughout. Without
// any normal it is zero, so lights add nothing and just the base colour remains. texelpoints, and
// texelnormals for terrain, must be filled for this surface beforehand.
void Brush::CalculateNormalIllumination(int surface, unsigned char smooth, unsigned char raytrace, int slot,
                                        LightingWork& work)
{
    const size_t s = size_t(surface);
    BrushLightmaps& out = *work.out;
    const std::vector<_D3DVECTOR>& normals = surface_normal[s];
    SurfaceSlots slots{surface_texture[s],
                       surface_lightmap_info[s],
                       surface_lightmap[s],
                       surface_lightmap_size[s],
                       dynamic_lightmap_info[s],
                       dynamic_lightmap_count[s],
                       surface_lightmap_uv[s],
                       out.flat[s],
                       out.flat_dynamic[s],
                       type == BRUSH_TERRAIN ? texelnormals : nullptr,
                       normals.empty() ? _D3DVECTOR(0.0f) : normals[0]};
    SurfaceLighter(*this, slot, slots, smooth, raytrace, work).Run();
}

// Differs from the flat version in its set of arrays and in taking a normal from texelnormals for
// every sample, so the constant normal passed here is never read.
void Brush::CalculateNormalIllumination4Curves(int surface, unsigned char smooth, unsigned char raytrace, int slot,
                                               LightingWork& work)
{
    const size_t s = size_t(surface);
    BrushLightmaps& out = *work.out;
    SurfaceSlots slots{curved_surface_texture[s],
                       curved_surface_lightmap_info[s],
                       curved_surface_lightmap[s],
                       curved_surface_lightmap_size[s],
                       curved_dynamic_lightmap_info[s],
                       curved_dynamic_lightmap_count[s],
                       curved_surface_lightmap_uv[s],
                       out.curved[s],
                       out.curved_dynamic[s],
                       texelnormals,
                       _D3DVECTOR(0.0f)};
    SurfaceLighter(*this, slot, slots, smooth, raytrace, work).Run();
}

// Lights a mesh directly at its vertices, with no texels, blur or dynamic maps, and leaves the
// brush's light list as it is.
void Brush::CalculateNormalIlluminationPerVertex(int surface, unsigned char raytrace, int slot, LightingWork& work)
{
    const size_t s = size_t(surface);
    const LightingScene& scene = work.scene;
    curved_dynamic_lightmap_info[s].clear();
    curved_dynamic_lightmap_count[s] = 0;
    const std::vector<_D3DVECTOR>& vertices = curved_surface_vertices[s];
    const std::vector<_D3DVECTOR>& normals = curved_surface_normal[s];
    // The smaller of the stored count and the real vertex number, with a negative count taken as
    // 0, so the loop cannot read past the vertices.
    const size_t n = std::min(vertices.size(), size_t(std::max(curved_surface_vertex_count[s], 0)));
    std::vector<uint32_t>& colours = curved_surface_extra_diffuse[s];
    // White is also the final result when the method is 0 or the brush is an environment brush.
    colours.assign(n, 0xFFFFFFFF);
    curved_surface_lightmap[s] = 1;
    if (work.method == 0 || (properties & BRUSH_PROP_ENVIRONMENT)) return;

    const LightingMaterial& m = scene.Material(curved_surface_texture[s].index);
    const _D3DCOLORVALUE base = BaseColour(scene, slot, m);
    work.light.clear();
    for (int i = 0; i < light_list.GetItemCount(); i++) {
        const LightEntity& e = scene.entities[size_t(light_list.GetItem(i))];
        LIGHT l = PrepareLight(e);
        // Lights with a lightmap of their own never change a mesh's colours.
        if (e.dynamic_lightmap) l.intensity = 0.0f;
        work.light.push_back(l);
    }
    const int lamp = LampLight(*this, scene, m, true);
    // The vertices as rows of one sample each.
    work.ForRowRanges(
        int(n), 1, lamp >= 0 ? 1 : LightmapSampleCost(work.light.size(), raytrace != 0, TrianglesOfSlot(scene, slot)),
        [&](int first, int end, LightingWork& w) {
            for (size_t v = size_t(first); v < size_t(end); v++) {
                _D3DCOLORVALUE c{0.0f, 0.0f, 0.0f, 0.0f};
                if (lamp >= 0) {
                    const LightEntity& e = scene.entities[size_t(lamp)];
                    // Not limited here because LightmapChannel cuts at 255: a red of 0.8 at
                    // intensity 2 gives 1.6 and packs as 255. The alpha byte is 0.
                    c = {e.color.r * e.intensity, e.color.g * e.intensity, e.color.b * e.intensity, 0.0f};
                } else {
                    const _D3DVECTOR& p = vertices[v];
                    // A vertex without a normal gets a zero one, which leaves it with the base
                    // colour alone.
                    const _D3DVECTOR normal = v < normals.size() ? normals[v] : _D3DVECTOR(0.0f);
                    for (const LIGHT& l : work.light) {
                        if (l.intensity == 0.0f) continue;
                        float f = 0.0f;
                        if (!LightFactor(l, p, normal, m.double_sided, f)) continue;
                        const float intensity = l.intensity * f;
                        float cr = l.color.r, cg = l.color.g, cb = l.color.b;
                        if (raytrace) {
                            if (scene.RayTraceFast(p, l.position, p - l.position, w.hits, w.shadow)) continue;
                            if (w.hits.rt_count != 0) w.CalculateFilteredColor(cr, cg, cb);
                        }
                        c.r += cr * intensity, c.g += cg * intensity, c.b += cb * intensity;
                    }
                    c.r = Limit1(c.r + base.r), c.g = Limit1(c.g + base.g), c.b = Limit1(c.b + base.b);
                    // Alpha is twice the brightest limited channel, so it is full from a
                    // brightness of 0.5 upwards.
                    c.a = Limit1(2.0f * std::max(c.r, std::max(c.g, c.b)));
                }
                // Alpha takes the top byte that PackLightmapTexel leaves empty: a colour of (0.25,
                // 0, 0) has alpha 0.5 and packs to 0x7F3F0000.
                colours[v] = (LightmapChannel(c.a) << 24) | PackLightmapTexel(c.r, c.g, c.b);
            }
        });
}
