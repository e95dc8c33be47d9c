#pragma once
// The brush record of project files and prefabs: one "BrushData" chunk per brush, each item one array.
//
//   147-byte head      u32 type, 8 x 3 f32 box, 3 f32 pivot, u32 packed colour, 4 f32 colour, i32 surfaces,
//                      i32 curved surfaces, i32 links (a count; before version 0x200 one entity index or -1),
//                      u8 selected (written 0), u8 hidden, u8 frozen
//   links              u32 ids, only when the count is not 0 (version 0x200 on)
//   counts             20 bytes per flat, then per curved surface: vertices, triangles, edges, control points,
//                      a reserved 0
//   flat surfaces      vertices, first normal, uvs, first diffuse, triangles, edges, 36-byte TEX_INFO
//   curved surfaces    custom brushes (12) the whole mesh, others the control points; then TEX_INFO
//   trailing items     id, properties, name (length, bytes), energy, mass, death particle (length, bytes),
//                      elasticity, static and dynamic friction, terrain size (2 i32), collision damage,
//                      touch damage, time scale, rotation factor, link action
//
// Reading is outside input: every array is checked against its expected length before anything is sized
// from a count, every triangle and edge index against its surface's vertex count; a damaged record fails
// with a reason and leaves the brush to be thrown away by the caller. The trailing items are optional (older
// files lack some) and take the defaults of the format when absent.

#include "objects/Brush.h"

#include <cstdint>
#include <string>

class UChunkFile;

constexpr size_t BRUSH_SAVE_STRUCT_SIZE = 147;
constexpr size_t BRUSH_SURFACE_COUNTS_SIZE = 20;
// The project version from which links are a count and an id array.
constexpr int PROJECT_VERSION_LINK_LIST = 0x200;

// Writes the arrays of `brush` into the open chunk. A surface's material index goes through `material_map`
// (scene index -> file index) when one is given; an index outside it is written as 0. The id field holds
// `*stored_id` when given (a prefab stores its detached copies under their sources' ids), else the brush's id.
void WriteBrushRecord(UChunkFile& chunk, const Brush& brush, const std::vector<int32_t>* material_map,
                      const uint32_t* stored_id = nullptr);

// Reads the arrays of the open chunk into `brush`, a default-constructed brush. Material indices stay as
// stored (the caller maps them once the material table is read). The stored id becomes the brush's own
// (registered) unless `stored_id` is given: it then receives the id (0xFFFFFFFF for none) and the brush keeps
// no id, so a placed copy never displaces the live object of that id. False, with `error` set, for a damaged
// record.
bool ReadBrushRecord(UChunkFile& chunk, int version, Brush& brush, std::string& error, uint32_t* stored_id = nullptr);

// The 36-byte stored form of a surface's texture mapping.
void PackTexInfo(const TEX_INFO& tex, uint8_t* out);
TEX_INFO UnpackTexInfo(const uint8_t* in);
