#pragma once
// Brush: one solid of the world, made of flat surfaces (polygon meshes given directly) and curved surfaces
// (quadratic Bezier control points turned into meshes by tessellation at the brush's curve detail). Every
// per-surface quantity lives in a parallel array indexed by surface number: one set for flat, one for curved
// surfaces. The custom mesh brush (type 12) keeps its ready meshes in the curved slots.
//
// The per-surface owner arrays and the arrays they hold are std::vectors: a surface's array always holds
// exactly as many value-initialised records as its count says once the allocation operations ran, and the
// brush frees them all by itself. The counts (surface_vertex_count, ...) stay the fields the rest of the
// system reads; the Alloc* operations size the arrays from them.
//
// The implementation is split by topic:
//   Brush.cpp             lifetime, copies, allocation, box and pivot, colour, decals
//   Brush_Surfaces.cpp    normals, texture spaces, flat and fan texture coordinates, preview shading
//   Brush_Builders.cpp    rectangle, box, pyramid, prism
//   Brush_Extrudable.cpp  the extruded outline
//   Brush_Mesh.cpp        the custom mesh and its ".msh" file
//   Brush_Curves.cpp      tessellation, curve detail, patch builder
//   Brush_Primitives.cpp  elastic box, cone, cylinder, SFT-block, Q-block
//   Brush_Transforms.cpp  move, scale, rotate, transform, flip, snap
//   Brush_Rebuild.cpp     the rebuild steps after each kind of change, all in one place
//   Brush_Draw.cpp        wire, solid and identification drawing, the frustum test
//   Brush_Pick.cpp        wire, ray and box picking, stepping the selected surface
//   Brush_Mapping.cpp     remapping and fitting textures, the selected surface's record
//   Brush_Physics.cpp     the physics mesh's coefficients, mass and welded surfaces
//   Brush_Terrain.cpp     terrain segments: generation from a height map, modifier steps
// Every change of shape ends in one chain (re-tessellation, box and pivot, normals, texture spaces, flat
// texture coordinates, preview shading, decals); each operation takes its own part of it, in its own order.
//
// Matrix slots: the builders, transforms and flat texture projection use the renderer's GXM_USER1 as scratch
// and leave it current. Upward services: the scene (`world`: curve detail, material tables, decal
// re-placement), the controller (`theInterface`: the global texture lock) and LOG; every one of them may be
// absent (null), as in tests, and the brush then uses the scene's defaults.

#include "foundation/Selection.h"
#include "foundation/SimpleList.h"
#include "foundation/SpecialMath.h"
#include "objects/BaseObject.h"
#include "objects/TerrainModifier.h"
#include "platform/Point.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CPhysicsData;
class Decal;
class LightingWork;

// ---------------------------------------------------------------------------------------------------------
// Surface records. UVVector, TRIANGLE, EDGE and TEX_INFO are written into project, prefab and map files
// field by field, little-endian; the *_FILE_SIZE constants give their sizes there.

struct UVVector {
    float u, v;

    // a + (b - a) * t, per component.
    static UVVector interpolate(const UVVector& a, const UVVector& b, float t)
    {
        return {a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
    }
    bool operator==(const UVVector& o) const { return u == o.u && v == o.v; }
};

// One triangle of a surface; a surface therefore holds at most 65,536 vertices.
struct TRIANGLE {
    uint16_t i[3];
};

// One drawn edge of a surface (wire views, vertex editing).
struct EDGE {
    uint16_t i[2];
};

// A surface's texture mapping. `index` is the material index into the scene's table (0 = none).
struct TEX_INFO {
    UVVector shift;
    UVVector scale;
    UVVector size;
    float rotation;  // degrees
    uint8_t flip_u;
    uint8_t flip_v;
    uint8_t locked;
    int32_t index;
    uint8_t fitted;
};

constexpr size_t UVVECTOR_FILE_SIZE = 8;
constexpr size_t TRIANGLE_FILE_SIZE = 6;
constexpr size_t EDGE_FILE_SIZE = 4;
constexpr size_t TEX_INFO_FILE_SIZE = 36;  // packed: shift 0, scale 8, size 16, rotation 24, flips 28/29,
                                           // locked 30, index 31, fitted 35

// A surface's texture frame: ts_s holds the offset (x = -shift.u, y = shift.v), ts_x and ts_y the u and v
// axes (lengths scale.u and scale.v), ts_z the normal.
struct TEXTURE_SPACE {
    _D3DVECTOR ts_s, ts_x, ts_y, ts_z;
};

// A surface's place in a lightmap page. `lightmap` is the page number once the pages are made, 0xFFFFFFFF
// for a surface without lightmap until then; while lighting runs the texels wait beside the brushes in the
// lighting's own store (compiler/Lighting.h), never behind this record.
struct LIGHTMAP_INFO {
    uint32_t lightmap;
    float u_start, v_start, u_size, v_size;
    int32_t light_index;
};

// A surface's lightmap frame: origin and the two texel axes.
struct LIGHTMAP_VECTOR {
    _D3DVECTOR s, u, v;
};

// Win32's SIZE: two signed 32-bit values, cx then cy.
struct tagSIZE {
    int32_t cx, cy;
};

// ---------------------------------------------------------------------------------------------------------
// Brush types (field `type`) and property bits (field `properties`).

enum : uint32_t {
    BRUSH_RECTANGLE = 0,
    BRUSH_BOX = 1,
    BRUSH_PYRAMID = 2,
    BRUSH_PRISM = 3,
    BRUSH_PATCH = 4,
    BRUSH_CYLINDER = 5,
    BRUSH_CONE = 6,
    BRUSH_SFT_BLOCK = 7,
    BRUSH_Q_BLOCK = 8,
    BRUSH_ELASTIC_BOX = 9,
    BRUSH_EXTRUDABLE = 10,
    BRUSH_PORTAL = 11,
    BRUSH_CUSTOM = 12,
    BRUSH_OCCLUDER = 13,
    BRUSH_TERRAIN = 14,
};

enum : uint32_t {
    BRUSH_PROP_DYNAMIC = 0x1,
    BRUSH_PROP_PLAYER_CLIP = 0x2,
    BRUSH_PROP_LADDER = 0x4,
    BRUSH_PROP_ENVIRONMENT = 0x8,
    BRUSH_PROP_PLAYER_NO_CLIP = 0x10,
    BRUSH_PROP_HIDDEN = 0x20,
    BRUSH_PROP_DESTROYABLE = 0x40,
    BRUSH_PROP_SEE_THROUGH = 0x80,
    BRUSH_PROP_NO_SHADOWS = 0x100,
    BRUSH_PROP_ALWAYS_VISIBLE = 0x200,
    BRUSH_PROP_BOT_SEE_THROUGH = 0x400,
    BRUSH_PROP_BULLET_NO_CLIP = 0x800,
    BRUSH_PROP_CORONA_NO_CLIP = 0x1000,
    BRUSH_PROP_CROSS_PORTALS = 0x2000,
    BRUSH_PROP_BOT_CLIP = 0x4000,
    BRUSH_PROP_TRIGGER_ACTIVATOR = 0x8000,
    BRUSH_PROP_BOT_NO_CLIP = 0x10000,
    BRUSH_PROP_FAST_TRANSFORM = 0x20000,
    BRUSH_PROP_GRENADE_NO_CLIP = 0x40000,
    BRUSH_PROP_NO_PROJECTOR = 0x80000,
};

// The views a creation box can be drawn in.
enum : uint32_t { VIEW_TOP = 0, VIEW_FRONT = 1, VIEW_LEFT = 2, VIEW_PERSPECTIVE = 3 };

// Hit caches of the compiler's ray tests hold this when empty.
constexpr int32_t BRUSH_CACHE_EMPTY = 0x7FFFFFFF;

// Wire lines of many brushes gathered into as few batches as the renderer takes (one per surface would cost
// the device a draw call each). Lines keep the order they were added in, so the frame is the same as when
// every surface is drawn on its own. Flush draws what is gathered; anything else drawn in between must
// come after a Flush.
class WireBatch {
public:
    WireBatch() = default;
    WireBatch(const WireBatch&) = delete;
    WireBatch& operator=(const WireBatch&) = delete;
    ~WireBatch();
    // Room for this many vertices and line indices in one batch; a surface that fits the batch but not what
    // is left of it starts a new one.
    static constexpr size_t MAX_VERTICES = 65536, MAX_INDICES = 65536;
    // Sets the wire states and draws the gathered lines as one batch; nothing when empty.
    void Flush();
    // The surface's edges in `colour`; false (nothing taken) when they do not fit even an empty batch.
    bool Add(const std::vector<_D3DVECTOR>& vertices, int32_t vertex_count, const std::vector<EDGE>& edges,
             int32_t edge_count, uint32_t colour);
    bool Empty() const { return indices.empty(); }

    struct Vertex {
        float x, y, z;
        uint32_t colour;
    };
    // Lines gathered away from the device (on any thread, see Brush::GatherWire): brushes one after
    // another, each brush's indices counted from its own first point.
    struct Lines {
        std::vector<Vertex> points;
        std::vector<uint16_t> indices;
    };
    // One brush's gathered lines: `count` points and `index_count` indices counted from the first point,
    // no more than one batch holds. Starts a new batch when they do not fit what is left of this one.
    void Append(const Vertex* first, size_t count, const uint16_t* first_index, size_t index_count);

private:
    std::vector<Vertex> points;
    std::vector<uint16_t> indices;
};

// Solid surfaces drawn in the same states (untextured, or one texture) gathered into one triangle batch, for
// a brush and for brushes drawn one after another. Triangles keep the order they were added in and draw in
// the states their surfaces set, so the frame is the same as when every surface is drawn on its own.
// Anything else drawn, and any state set for it, must come after a Flush.
class SolidBatch {
public:
    SolidBatch() = default;
    SolidBatch(const SolidBatch&) = delete;
    SolidBatch& operator=(const SolidBatch&) = delete;
    ~SolidBatch();
    // The raw batch's limits: 1 MiB of these vertices, 65,536 indices.
    static constexpr size_t MAX_VERTICES = 43690, MAX_INDICES = 65536;
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    // Draws what is gathered as one batch, in the states in force; nothing when empty.
    void Flush();
    // Flush, then the state a brush leaves when it has drawn (no depth test), where the gathered surfaces'
    // brush left it on for the brushes after it.
    void Close();
    bool Empty() const { return indices.empty(); }
    // Flushes unless a surface of `vertices` and `indices` needing the states `key` stands for can join
    // what is gathered (`joins`: it fits an empty batch at all).
    void FlushUnlessJoins(bool joins, uint64_t key, size_t vertices, size_t indices);
    // A surface's first `count` vertices, coloured `forced` or, where that is 0, each by `colours`, and its
    // triangles that name only those vertices; `key` stands for the states it is drawn in. The caller has
    // made room by FlushUnlessJoins.
    void Add(uint64_t key, int count, const _D3DVECTOR* vertices, const UVVector* uv, const uint32_t* colours,
             uint32_t forced, const TRIANGLE* triangles, int triangle_count);

    // A surface gathered by Gathered below: its `count` points and `index_count` indices counted from its
    // first point. The caller has made room by FlushUnlessJoins.
    void Append(uint64_t key, const Vertex* first, size_t count, const uint16_t* first_index, size_t index_count);

    // Flat surfaces of brushes gathered away from the device (Brush::GatherSolid, on any thread), for
    // RenderSolid to add in drawing order: per surface whether it joins, its key and what it gathered (its
    // indices counted from its own first point).
    struct Gathered {
        struct Surface {
            uint64_t key;
            uint32_t points, indices;
            bool joins;
        };
        std::vector<Surface> surfaces;
        std::vector<Vertex> points;
        std::vector<uint16_t> indices;
        // Where RenderSolid goes on reading.
        size_t next_surface = 0, next_point = 0, next_index = 0;
        void Clear();
    };

private:
    friend class Brush;
    // What the gathered surfaces need besides the common states (see Brush_Draw.cpp).
    uint64_t key = 0;
    bool depth_owed = false;
    std::vector<Vertex> points;
    std::vector<uint16_t> indices;
};

class Brush : public BaseObject {
public:
    // ----- construction and copies -------------------------------------------------------------------
    // The loaders' constructor: defaults (Create), no surfaces. The caller sets counts, calls the
    // allocation operations and fills the arrays.
    Brush();
    // The creating constructor: `bb` is the creation box (eight corners in the bbox order), `p` the pivot,
    // `view` the view the box was drawn in (0 top, 1 front, 2 left, 3 perspective). `new_mass` is not kept
    // (a new brush has mass 1.0). Types 14 and above build nothing.
    Brush(uint32_t new_type, _D3DVECTOR* bb, _D3DVECTOR& p, _D3DCOLORVALUE& new_color, uint32_t& segment_count,
          uint32_t view, _D3DVECTOR* ex_points, char* custom, const char* new_name, uint16_t new_energy, float new_mass,
          const char* new_death_particle);
    // A detached copy (no id, not registered, no decals); its pivot is its box centre.
    Brush(const Brush& src);
    Brush& operator=(const Brush& src);
    ~Brush() override;

    Brush* GetBrush() override { return this; }
    void InitFromCopy(const BaseObject& src) override;
    BaseObject* CreateFromCopy(uint32_t id) override;
    BaseObject* GetCopy() override;

    // Sets every default of a brush without surfaces.
    void Create();
    // Frees everything the brush owns (surfaces, physics mesh, decals, name texts).
    void Destroy();

    // ----- allocation (after the counts are set) ------------------------------------------------------
    void AllocMemoryForBrushData();
    void AllocMemoryForSurfaceData();
    void AllocMemoryForCustomBrush(int s);

    // ----- box, pivot, colour -------------------------------------------------------------------------
    // The box around every flat and curved vertex into `bb` (each extent at least 1 unit); then the sphere
    // radii from `bbox` and empty hit caches. A brush without vertices leaves `bb` as it was.
    void BBoxFromVertices(_D3DVECTOR* bb);
    void RecalcBBox();
    static void PivotFromBBox(const _D3DVECTOR* bb, _D3DVECTOR& p);
    void ComputeBrushSpheres();
    void SetColor(const _D3DCOLORVALUE& c);
    void ChangeColor(const _D3DCOLORVALUE& c);

    // ----- other operations ---------------------------------------------------------------------------
    // Material indices outside the scene's table (below 0, or 2,047 and up) become 0.
    void Initialize();
    bool IsTransparent() const;
    void ComputeDistanceFromCamera(const _D3DMATRIX& m);
    float GetDistanceFromCamera() const { return distance_from_camera; }
    void ResetDecals();
    void ReplaceDecals();

    // ----- flat builders ------------------------------------------------------------------------------
    void CreateRect(uint32_t view);
    void CreateBox();
    // Pyramids and prisms take 3 to 65,535 segments (a cap's vertices must fit 16-bit indices); counts
    // outside are brought to the nearer limit.
    void CreatePyramid(uint32_t view, uint32_t segments);
    void CreatePrism(uint32_t view, uint32_t segments);
    // The prism over the outline of `segments` points (h, v) in `ex_points` (first two coordinates read;
    // the array is not changed), extruded through the creation box across the view. 3 to 256 points; with
    // fewer, more or no points the brush stays without surfaces (logged).
    void CreateExtrudable(uint32_t view, uint32_t segments, const _D3DVECTOR* ex_points);

    // ----- custom mesh (Brush_Mesh.cpp) ---------------------------------------------------------------
    // Reads the mesh file `file` (".msh") into the curved slots, turned for the view and centred on the
    // pivot. A file that cannot be opened or holds a damaged surface leaves the brush without surfaces
    // (logged); the file is checked completely before anything is built or any material entered.
    void CreateCustomBrush(uint32_t view, const char* file);

    // ----- curved surfaces ----------------------------------------------------------------------------
    // Patches, cones and cylinders take 0 to 1,024 segments; larger counts are brought down to 1,024.
    void CreatePatch(int view, uint32_t segment_count);
    void CreateElasticBox(uint32_t view, uint32_t segment_count);
    void CreateCone(uint32_t view, uint32_t segment_count);
    void CreateCylinder(uint32_t view, uint32_t segment_count);
    void CreateSFTBlock(uint32_t view);
    void CreateQCylinder(uint32_t view);
    // Rebuilds every curved surface from its control points and re-places the decals; nothing for type 12.
    void TesselateCurves();
    // Detail 0..3 (16, 8, 4, 2 segments per side); any other value keeps the current one. Re-tessellates.
    void ChangeCurveDetail(int detail);
    void CalculateUV4CurveT1(const _D3DVECTOR& normal, int surface);
    // Lightmap coordinates of a fan for a tx x ty lightmap (compiler/Brush_Lighting.cpp): the fan turned
    // flat by the lighting's rotation for `normal`, one texel of border. Sizes below 3 give coordinate 0.
    void MapLightmapUV4CurveT1(_D3DVECTOR normal, int surface, int tx, int ty);

    // ----- surface derivations ------------------------------------------------------------------------
    void ComputeNormals();
    // Fills `ts` from the unit normal `z` and `tex_info`. A zero normal gives zero axes.
    static void ComputeTextureSpace(const _D3DVECTOR& z, TEXTURE_SPACE& ts, const TEX_INFO& tex_info);
    void GenerateTextureSpaces();
    // Texture coordinates of one flat surface; a texture size of 0 gives coordinate 0.
    void CalculateUV(const _D3DVECTOR& normal, int surface);
    void SurfaceLight();

    // ----- transforms ---------------------------------------------------------------------------------
    void Move(_D3DVECTOR move);
    void Scale(const _D3DVECTOR* new_box, const _D3DVECTOR* old_box);
    // Rotates about the axis of view 0, 1 or 2 through `center`; the perspective view has no axis and
    // nothing happens.
    void Rotate(float angle, uint32_t view, _D3DVECTOR center);
    // The rotation axis of view 0, 1 or 2 (what Rotate turns about); false for the perspective view or any other.
    static bool RotationAxis(uint32_t view, _D3DVECTOR& axis);
    void Transform(const _D3DMATRIX& matrix, unsigned char remap);
    void FlipNormals();
    void AlignVertices();

    // ----- drawing (through the renderer's batches and state caches; matrices are the caller's) -------
    // Every edge as lines, in red when selected, else in the brush colour.
    void RenderWire();
    // The same lines gathered into `batch`, drawn at its Flush.
    void RenderWire(WireBatch& batch);
    // The lines RenderWire(batch) adds, appended to `out` without the device, so that many brushes can be
    // gathered at once; false (nothing appended) when a surface fits no batch or the brush's lines are more
    // than one batch holds: such a brush must go through RenderWire(batch).
    bool GatherWire(WireBatch::Lines& out) const;
    // Every surface shaded or textured (lightmapped in render mode 2); portals and occluders as
    // translucent colour. Leaves ZENABLE off, except after a portal or occluder.
    void RenderSolid();
    // The same, joining surfaces into `batch` where their states allow, also with the surfaces of brushes
    // drawn before and after; the caller closes the batch before drawing anything else.
    void RenderSolid(SolidBatch& batch);
    // With the brush's flat surfaces taken from `gathered` (GatherSolid of this brush, next in it).
    void RenderSolid(SolidBatch& batch, SolidBatch::Gathered& gathered);
    // What RenderSolid(batch) would join of the flat surfaces, appended to `out` without the device. Not for
    // portals and occluders.
    void GatherSolid(SolidBatch::Gathered& out) const;
    // Every surface in the flat colour `index` (a portal in the colours of its compiled portal); nothing for
    // occluders and player-clip or ladder brushes.
    void RenderIndex(int index);
    // Flat surface s in index + s * 0x10000, curved surface c in index + 0x800000 + c * 0x10000.
    void RenderSurfaceIndex(int index);
    // False when the box lies wholly outside one of the near and side planes (planes[0..5] as the renderer
    // gives them: near, far, then the sides; the far plane is not tested).
    bool Visible(PLANE* planes);

    // ----- picking -------------------------------------------------------------------------------------
    // Whether an edge passes within 3 pixels of `mouse` (viewport pixels) in the view of the renderer's
    // GXM_VIEW and GXM_PROJ slots; leaves GXM_USER1 current, holding view x projection.
    bool TestWireSelection(CPoint mouse);
    // The nearest triangle hit from its front by the ray, if nearer than `p` (in and out: the ray
    // parameter of the best hit so far). The outputs may be null; they are written only when p improves.
    bool TestSolidSelection(_D3DVECTOR position, _D3DVECTOR direction, float& p, _D3DVECTOR* i_position,
                            _D3DVECTOR* i_normal, int* i_surface, unsigned char* i_curved);
    // The surface holding the nearest hit nearer than `p`, or -1 (always -1 for portals, custom meshes and
    // occluders); `is_curved` tells which kind the index counts.
    int TestSurfaceSelection(_D3DVECTOR position, _D3DVECTOR direction, float& p, unsigned char& is_curved);
    // Whether a triangle of the brush touches the box min..max (bounds included).
    bool IsInVoxel(_D3DVECTOR& min, _D3DVECTOR& max);
    // Steps the selected surface through all flat, then all curved surfaces, and around.
    void SelectNextSurface();

    // ----- eye visibility of the cell builder (compiler/Brush_Visibility.cpp) -------------------------
    // eye_counter_limit = 1 whatever the side of the cell renders.
    void ComputeEyeCounterLimit(int buffer_detail);
    void ResetEyeCounter() { eye_counter = 0; }
    // Counts one more pixel; true once the brush has shown more pixels than its limit.
    bool IncrementEyeCounter() { return ++eye_counter > eye_counter_limit; }
    // Whether some triangle of the brush can be seen directly from `position` (portals by their compiled
    // quad; never for a brush linked to an "ENVIRONMENT" entity).
    bool TestEyeVisibility(_D3DVECTOR position);
    // Whether the triangle v[0..2] of this brush is hidden from `position` by another brush or a portal;
    // `n` is not used.
    bool TriangleVisibility(_D3DVECTOR* v, _D3DVECTOR& n, _D3DVECTOR& position);
    // Whether the segment position .. position + direction meets this brush from the front of one of its
    // triangles (end point included). Writes the hit caches.
    bool RayIntersectVisibility(_D3DVECTOR& position, _D3DVECTOR& direction);

    // ----- lighting (compiler/Brush_Lighting.cpp, compiler/Lighting_Illumination.cpp) -----------------
    // Lights every surface of brush array index `slot` with lighting method 0..2 into `work.out`. Called by
    // one worker thread per brush; reads the frozen scene of `work` and writes only this brush.
    void CalculateLightmap(int detail, unsigned char smooth, int method, int slot, LightingWork& work);
    // Layouts: the size of the surface's lightmap, its vertices' lightmap coordinates (flat surfaces) and the
    // positions (and normals) of its samples in `texelpoints` (`texelnormals`), which must be allocated.
    void CalculateLightmapUV(int detail, unsigned char smooth, int surface);
    // With `work` (a lighting run's worker), the terrain's sample rows may be shared among the run's workers.
    void CalculateLightmapUV4Terrain(int detail, unsigned char smooth, int surface, LightingWork* work = nullptr);
    void CalculateLightmapUV4CurvesT1(int detail, unsigned char smooth, int surface);
    void CalculateLightmapUV4CurvesT2(int detail, unsigned char smooth, int surface);
    void CalculateLightmapUV4CurvesT3(int detail, unsigned char smooth, int surface);
    void CalculateLightmapUV4CurvesT4(int detail, unsigned char smooth, int surface);
    // The lightmaps of one laid-out surface (static map, dynamic-light maps); the texels go to `work.out`.
    void CalculateNormalIllumination(int surface, unsigned char smooth, unsigned char raytrace, int slot,
                                     LightingWork& work);
    void CalculateNormalIllumination4Curves(int surface, unsigned char smooth, unsigned char raytrace, int slot,
                                            LightingWork& work);
    // One packed colour per vertex of a custom mesh's surface (curved_surface_extra_diffuse).
    void CalculateNormalIlluminationPerVertex(int surface, unsigned char raytrace, int slot, LightingWork& work);

    // ----- texture mapping -----------------------------------------------------------------------------
    // Texture space and coordinates of the selected surface (or of surface s, curved when c is non-zero)
    // after its TEX_INFO changed. Nothing without such a surface.
    void Remap();
    void Remap(int s, int c);
    // Every textured flat surface of a brush without curved surfaces; a brush with curved surfaces is
    // re-tessellated only. RemapAllInit is the same for loading and prefab placement.
    void RemapAll();
    void RemapAllInit();
    // Fits the selected surface's texture fu times across and fv times along it and shows the new record
    // in the texture window. A surface without width or height in its own plane is left as it was.
    void FitTexture(float fu, float fv);
    void FitTexture4CurveT1(float fu, float fv);
    // The selected surface's record; a default record (scale 1, no material) when none is selected.
    TEX_INFO GetSelectedSurfaceTexInfo();
    // Nothing when no surface is selected.
    void SetSelectedSurfaceTexInfo(TEX_INFO info);

    // ----- physics mesh -------------------------------------------------------------------------------
    // Hands the coefficients and the mass (the brush's own when Dynamic, else 1e9) to the physics mesh and,
    // when `compute` is set and the brush is no portal or occluder, rebuilds the mesh from the textured
    // surfaces with its centre and inertia. The mesh stays built until its next Clear.
    void ComputePhysicsData(unsigned char compute);
    // Whether the textured surfaces weld into a clean mesh (1; always for portals and occluders). Leaves
    // the mesh empty and the coefficients, mass and inertia as they were.
    unsigned char CheckPhysics();

    // ----- terrain segments (type 14) -----------------------------------------------------------------
    // Makes the brush one terrain segment: a grid of cells of about `detail` units over the extent ts_sx
    // (along x) by ts_sy (along -z) from the corner `ts_start`, heights sampled bilinearly from the
    // hmap_sx x hmap_sy bytes `hmap` (byte 255 = ts_h) placed with its corner at `t_origin`, hmap_tpu_x and
    // hmap_tpu_y world units per pixel. An extent below `detail` gives one cell. Returns false, logs and
    // leaves the brush as it was for a missing or empty map, sizes or scales that are not positive and
    // finite, positions or heights that come out not finite, or a grid beyond 65,536 vertices (the
    // surface's 16-bit indices).
    bool GenerateTerrainSegment(unsigned char* hmap, int hmap_sx, int hmap_sy, float hmap_tpu_x, float hmap_tpu_y,
                                _D3DVECTOR& t_origin, _D3DVECTOR& ts_start, float ts_sx, float ts_sy, float ts_h,
                                int detail);
    // One modifier step around `center` (types 0 to 3; others change nothing); `up` raises, else lowers.
    // `random_field` is the scene's 50 x 50 field for the noise tool (50 * 50 floats; null: noise does
    // nothing). Smoothing only stages its heights: UpdateTerrainHeights commits them. A brush whose grid
    // does not match its first surface, or a radius that is not positive, is left alone.
    void ModifyTerrain(_D3DVECTOR& center, TERRAIN_MODIFIER tm, unsigned char up, float* random_field);
    // Commits the heights staged by a smoothing step; without staged heights for this grid, does nothing.
    void UpdateTerrainHeights();

    // ----- accessors ----------------------------------------------------------------------------------
    uint32_t GetType() const { return type; }
    void SetType(uint32_t t) { type = t; }
    const _D3DVECTOR* GetBBox() const { return bbox; }
    _D3DVECTOR* GetBBox() { return bbox; }
    const _D3DVECTOR& GetPivot() const { return pivot; }
    void SetPivot(const _D3DVECTOR& p) { pivot = p; }
    const _D3DCOLORVALUE& GetColorVector() const { return color_vector; }
    uint32_t GetColor() const { return color; }
    int GetSurfaceCount() const { return surface_count; }
    int GetCurvedSurfaceCount() const { return curved_surface_count; }
    TEX_INFO& GetTexInfo(int s) { return surface_texture[s]; }
    TEX_INFO& GetCurvedTexInfo(int s) { return curved_surface_texture[s]; }
    TEXTURE_SPACE& GetTextureSpace(int s) { return texture_space[s]; }
    TEXTURE_SPACE& GetCurvedTextureSpace(int s) { return curved_texture_space[s]; }
    uint32_t GetCurveDetail() const { return CURVE_DETAIL; }
    uint32_t GetProperties() const { return properties; }
    void SetProperties(uint32_t p) { properties = p; }
    const char* GetName() const { return name; }
    void SetName(const char* text);
    const char* GetDeathParticle() const { return death_particle; }
    void SetDeathParticle(const char* text);
    SimpleList<Decal*>& GetDecalList() { return decal_list; }
    CPhysicsData* GetPhysicsData() { return physics_data; }

    // ----- data, in the order of the record --------------------------------------------------------------
    uint32_t type = 0;
    char* name = nullptr;
    char* death_particle = nullptr;
    uint16_t energy = 0;
    uint16_t weight = 100;
    uint32_t properties = 0;
    float elasticity = 0.2f;
    float static_friction = 0.5f;
    float dynamic_friction = 0.9f;
    float time_scale = 1.0f;
    float rotation_factor = 1.0f;
    float mass = 1.0f;
    float coll_dmg = 0.0f;
    float touch_dmg = 0.0f;
    _D3DVECTOR bbox[8] = {};
    _D3DVECTOR pivot = {0.0f, 0.0f, 0.0f};
    float bound_sphere = 0.0f;
    float bind_sphere = 0.0f;
    uint32_t color = 0;
    _D3DCOLORVALUE color_vector = {0.0f, 0.0f, 0.0f, 0.0f};

    int32_t surface_count = 0;
    std::vector<int32_t> surface_vertex_count;
    std::vector<int32_t> surface_tri_count;
    std::vector<int32_t> surface_edge_count;
    std::vector<std::vector<_D3DVECTOR>> surface_vertices;
    std::vector<std::vector<UVVector>> surface_uv;
    std::vector<std::vector<UVVector>> surface_lightmap_uv;
    std::vector<std::vector<_D3DVECTOR>> surface_normal;
    std::vector<std::vector<uint32_t>> surface_diffuse;
    std::vector<std::vector<TRIANGLE>> surface_tri_indices;
    std::vector<std::vector<EDGE>> surface_edge_indices;
    std::vector<TEX_INFO> surface_texture;
    std::vector<LIGHTMAP_INFO> surface_lightmap_info;
    std::vector<LIGHTMAP_VECTOR> surface_lightmap_vector;
    std::vector<TEXTURE_SPACE> texture_space;
    std::vector<tagSIZE> surface_lightmap_size;
    std::vector<uint32_t> surface_lightmap;
    std::vector<int32_t> surface_light_count;
    std::vector<std::vector<int32_t>> surface_light;

    int32_t curved_surface_count = 0;
    std::vector<int32_t> curved_surface_cp_count;
    std::vector<std::vector<_D3DVECTOR>> curved_surface_cp;
    std::vector<int32_t> curved_surface_vertex_count;
    std::vector<int32_t> curved_surface_tri_count;
    std::vector<int32_t> curved_surface_edge_count;
    std::vector<std::vector<_D3DVECTOR>> curved_surface_vertices;
    std::vector<std::vector<_D3DVECTOR>> curved_surface_normal;
    std::vector<std::vector<UVVector>> curved_surface_uv;
    std::vector<std::vector<UVVector>> curved_surface_lightmap_uv;
    std::vector<std::vector<uint32_t>> curved_surface_diffuse;
    std::vector<std::vector<uint32_t>> curved_surface_extra_diffuse;  // type 12 only
    std::vector<std::vector<TRIANGLE>> curved_surface_tri_indices;
    std::vector<std::vector<EDGE>> curved_surface_edge_indices;
    std::vector<TEX_INFO> curved_surface_texture;
    std::vector<LIGHTMAP_INFO> curved_surface_lightmap_info;
    std::vector<LIGHTMAP_VECTOR> curved_surface_lightmap_vector;
    std::vector<TEXTURE_SPACE> curved_texture_space;
    std::vector<tagSIZE> curved_surface_lightmap_size;
    std::vector<uint32_t> curved_surface_lightmap;
    std::vector<int32_t> curved_surface_light_count;
    std::vector<std::vector<int32_t>> curved_surface_light;

    // Sample positions and normals of the surface being lit: the lighting's per-thread buffers while it
    // lights this brush, null otherwise.
    _D3DVECTOR* texelpoints = nullptr;
    _D3DVECTOR* texelnormals = nullptr;
    int32_t index = 0;
    uint32_t CURVE_DETAIL = 2;
    uint32_t CURVE_SEGMENTS = 4;
    float CURVE_DELTA = 0.25f;
    int32_t selected_surface = -1;
    uint8_t selected_surface_curved = 0;
    float distance_from_camera = 0.0f;
    int32_t group_index = 0;
    SimpleList<Decal*> decal_list;  // owned decals
    tagSIZE terrain_vertex_size = {0, 0};
    std::vector<float> temporary_terrain_height;
    int32_t link_action = 0;
    std::vector<std::vector<LIGHTMAP_INFO>> dynamic_lightmap_info;
    std::vector<int32_t> dynamic_lightmap_count;
    std::vector<std::vector<LIGHTMAP_INFO>> curved_dynamic_lightmap_info;
    std::vector<int32_t> curved_dynamic_lightmap_count;
    int32_t cache_surface_id = BRUSH_CACHE_EMPTY;
    int32_t cache_triangle_id = BRUSH_CACHE_EMPTY;
    _D3DVECTOR cache_normal = {0.0f, 0.0f, 0.0f};
    int32_t cache_curved_surface_id = BRUSH_CACHE_EMPTY;
    int32_t cache_curved_triangle_id = BRUSH_CACHE_EMPTY;
    _D3DVECTOR cache_curved_normal = {0.0f, 0.0f, 0.0f};
    Selection light_list;
    Selection tn_list;
    CPhysicsData* physics_data = nullptr;  // owned; always present
    uint8_t is_selected = 0;
    uint8_t is_hidden = 0;
    uint8_t is_frozen = 0;
    uint8_t assigned_to_cell = 0;
    uint8_t separated = 0;
    uint8_t assigned_to_render_group = 0;
    uint8_t multi_cell = 0;
    int32_t render_group = -1;
    int32_t eye_counter = 0;
    int32_t eye_counter_limit = 0;

private:
    // RenderSolid with the flat surfaces from `gathered` where it is not null.
    void RenderSolid(SolidBatch& batch, SolidBatch::Gathered* gathered);
    // The operations whose rebuild steps Brush_Rebuild.cpp lists.
    enum class Change {
        FLAT_BUILD,
        CURVED_BUILD,
        COPY,
        CURVE_DETAIL,
        MOVE,
        SCALE,
        ROTATE,
        TRANSFORM,
        TRANSFORM_REMAP,
        FLIP,
        RETEXTURE_CURVES,
        TERRAIN,
    };
    // Rebuilds the derived data after `change`, with that operation's own steps in their order.
    void RebuildAfter(Change change);

    void BuildFromCreationBox(uint32_t view, uint32_t segments, const _D3DVECTOR* ex_points, const char* custom);
    void SetCurveDetailFields(uint32_t detail);
    void CopySurfacesFrom(const Brush& src);
    void ReleaseCurvedSurfaceData(int s);
    void ReleaseAllCurvedSurfaceData();
    void SetSurfaceCounts(int s, int vertex_count, int tri_count, int edge_count);
    void SetQuadSurface(int s, const _D3DVECTOR& v0, const _D3DVECTOR& v1, const _D3DVECTOR& v2, const _D3DVECTOR& v3);
    void CreateElasticBoxStrips(uint32_t view);
    void CreateQuarterBlock(uint32_t view, bool bulge);
    void RetessellateAfterChange();
    bool IsSurfaceLocked(const TEX_INFO& tex, bool use_global_lock) const;
    void CalculateUVOnTexturedSurfaces(bool skip_locked);
    void TransformAllPoints(const _D3DMATRIX& m);
    void RotateLockedTexture(TEXTURE_SPACE& ts, TEX_INFO& tex, const _D3DVECTOR& first_vertex, const UVVector& first_uv,
                             const _D3DMATRIX& r, const _D3DMATRIX& m);
    void TesselatePatch(int s, std::vector<_D3DVECTOR>& scratch);
    void TesselateStrip(int s, std::vector<_D3DVECTOR>& scratch);
    void TesselateFan(int s, std::vector<_D3DVECTOR>& scratch);
    void EmptyCurvedSurface(int s);
    void PlaceMeshOnPivot(uint32_t view);
    void PlaceExtrudedSolid(uint32_t view, const std::vector<_D3DVECTOR>& outline, const std::vector<TRIANGLE>& ears,
                            bool winding_1);
    void WeldTexturedSurfaces();
    bool HasTerrainGrid() const;
    float SmoothedTerrainHeight(int x, int y);
    float TerrainNeighbourHeight(int x, int y, int dx, int dy);
};

// The brush colour packed as ARGB from its float channels, each truncated from channel x 255.
uint32_t PackBrushColor(const _D3DCOLORVALUE& c);
