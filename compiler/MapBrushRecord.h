#pragma once
// The brush records of the compiled map (".hxm"): one "BrushInfo" and one "BrushData" chunk per brush, id
// its scene index, and the "BrushInitialCount" totals between them. Every item is one array; numbers are
// little-endian, records packed without padding and written field by field.
//
//   "BrushInfo"   NEW_BRUSH_SAVE_STRUCT (73 bytes); the linked ids (u32 each, only with links); the name and
//                 the death-particle name (bytes without NUL, only when not empty); per written flat surface
//                 a NEW_SURFACE_INFO; per written curved surface a NEW_SURFACE_INFO, followed for surfaces
//                 that are not custom meshes by the control points (3 f32 each)
//   "BrushData"   per written flat surface: positions (3 f32), texture and lightmap coordinates (2 f32),
//                 triangles (3 u16), TEX_INFO (36), LIGHTMAP_INFO (24), one LIGHTMAP_INFO per dynamic map;
//                 per written curved surface: for a custom mesh its positions, texture coordinates,
//                 triangles and per-vertex colours (u32) first, then TEX_INFO, LIGHTMAP_INFO, dynamic maps;
//                 then the physics mesh: DummyData (108), points (3 f32), edges (2 i32), faces (6 i32)
//
// A brush drops its surfaces without material unless it keeps them all (MapKeepsAllSurfaces); the two
// chunks apply the same choice.

#include "objects/Brush.h"

#include <cstddef>
#include <cstdint>

class UChunkFile;
class World;

constexpr char MAP_FILE_ID[] = "Ironwhistle World v2.1";
constexpr size_t MAP_BRUSH_SAVE_STRUCT_SIZE = 73;
constexpr size_t MAP_SURFACE_INFO_SIZE = 20;
constexpr size_t MAP_LIGHTMAP_INFO_SIZE = 24;
constexpr size_t MAP_PHYSICS_HEADER_SIZE = 108;
// The mass the game reads for a brush that is not Dynamic: the single nearest 1e11 (bits 0x51BA43B7).
constexpr float MAP_STATIC_MASS = 99999997952.0f;

// NEW_SURFACE_INFO types.
enum : uint32_t {
    MAP_SURFACE_NO_TYPE = 0,  // a curved surface of another control-point count: the game has no mesh for it
    MAP_SURFACE_FLAT = 1,     // also every curved surface of a custom mesh
    MAP_SURFACE_FAN = 2,      // 4 control points
    MAP_SURFACE_STRIP = 3,    // 6 control points
    MAP_SURFACE_PATCH = 4,    // 9 control points
    MAP_SURFACE_TERRAIN = 5,  // a flat surface of a terrain brush
};

struct NEW_BRUSH_SAVE_STRUCT {
    uint32_t type = 0;
    uint32_t properties = 0;
    uint32_t color = 0;
    float color_vector[4] = {};
    int32_t surface_count = 0;
    int32_t linked_object_count = 0;
    uint32_t id = 0;
    uint32_t energy = 0;
    float mass = 0.0f;
    float collision_damage = 0.0f;
    float touch_damage = 0.0f;
    int32_t terrain_vertex_size[2] = {};
    uint32_t name_len = 0;
    uint32_t death_particle_len = 0;
    uint8_t link_action = 0;
};

struct NEW_SURFACE_INFO {
    int32_t vertex_count = 0;
    int32_t cp_count = 0;
    int32_t triangle_count = 0;
    int32_t dynamic_lightmap_count = 0;
    uint32_t type = 0;
};

// The physics header of "BrushData".
struct DummyData {
    float mass = 0.0f;
    _D3DVECTOR center = {0.0f, 0.0f, 0.0f};
    float static_friction_coef = 0.0f;
    float dynamic_friction_coef = 0.0f;
    float elasticity = 0.0f;
    float time_scale = 0.0f;
    float I[16] = {};  // row by row
    int32_t point_count = 0;
    int32_t edge_count = 0;
    int32_t face_count = 0;
};

void PackBrushSaveStruct(const NEW_BRUSH_SAVE_STRUCT& record, uint8_t* out);
NEW_BRUSH_SAVE_STRUCT UnpackBrushSaveStruct(const uint8_t* in);
void PackSurfaceInfo(const NEW_SURFACE_INFO& info, uint8_t* out);
NEW_SURFACE_INFO UnpackSurfaceInfo(const uint8_t* in);
void PackPhysicsHeader(const DummyData& header, uint8_t* out);
DummyData UnpackPhysicsHeader(const uint8_t* in);
void PackLightmapInfo(const LIGHTMAP_INFO& info, uint8_t* out);

// Whether the brush keeps its surfaces without material: portals and occluders, Player Clip, Ladder and Bot
// Clip brushes, brushes linked to a "BOX_TRIGGER" or "ENVIRONMENT" entity, and brushes with a flat surface
// whose material is volumetric fog in `scene`.
bool MapKeepsAllSurfaces(const Brush& brush, const World& scene);

// The head record of the brush as the map stores it, with `written_surfaces` surfaces.
NEW_BRUSH_SAVE_STRUCT MakeBrushSaveStruct(const Brush& brush, int32_t written_surfaces);

// Writes the brush's current linked ids, name and death-particle name (each only when present) as arrays
// of the open chunk; the counts are those of MakeBrushSaveStruct.
void WriteBrushTexts(UChunkFile& chunk, const Brush& brush);

// What the "BrushInitialCount" chunk sums over all brushes.
struct MapBrushTotals {
    uint32_t surfaces = 0;
    uint32_t control_points = 0;
};

// The arrays of "BrushInfo" for the brush, into the open chunk; adds its written surfaces and control points
// to `totals`.
void WriteMapBrushInfo(UChunkFile& chunk, const Brush& brush, bool keep_all, MapBrushTotals& totals);
// The arrays of "BrushData" for the brush, into the open chunk. The physics mesh is emptied afterwards (its
// next build is the next compile's).
void WriteMapBrushData(UChunkFile& chunk, Brush& brush, bool keep_all);
