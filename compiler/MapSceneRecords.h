#pragma once
// The compiler's records as the compiled map stores them, written field by field (little-endian, packed):
//
//   PORTAL       136 bytes: bounds 4 x 3 f32, pivot 3 f32, partindices 12 u16, normal 2 x 3 f32, PVP 2 u32
//                (address slots, 0), PVPcount 2 i32, portalowner i32, cell 2 i32
//   PORTALLEAF   16 bytes: portal, parent, cell, depth (i32; the last three 0)
//   CELL         45 bytes: objectcount i32, objects u32, entitycount i32, entities u32, portalcount i32,
//                portals u32, portalside u32, occludercount i32, occluders u32, can_see_outside u8 at 36,
//                render_group_count i32 at 37, render_group_list u32 at 41 (the u32 slots are addresses: 0)
//   OCCLUDER     68 bytes: bounds 4 x 3 f32, plane normal 3 f32, plane d f32, owner i32
//   OCTAL_LEAF   88 bytes: type u32, min, max, half 3 f32 each, size f32, parent i32, child 8 i32,
//                brush_count i32, brush_list u32 (address slot, 0)
//   SoundTraceData 4 bytes: distance u16, portal_start u8, portal_end u8
//
// An address slot carries no meaning in the file; it is always written 0 so that one project gives the same
// bytes on every run.

#include "compiler/WorldSubdivide.h"

#include <cstddef>
#include <cstdint>

constexpr size_t MAP_PORTAL_SIZE = 136;
constexpr size_t MAP_PORTALLEAF_SIZE = 16;
constexpr size_t MAP_CELL_SIZE = 45;
constexpr size_t MAP_OCCLUDER_SIZE = 68;
constexpr size_t MAP_OCTAL_LEAF_SIZE = 88;
constexpr size_t MAP_SOUND_ENTRY_SIZE = 4;
constexpr size_t MAP_MATERIAL_RECORD_SIZE = 64;  // class char[32], name char[32]
constexpr size_t MAP_LIGHTMAP_PAGE_SIZE = 256 * 256 * 3;
constexpr int MAP_MAX_MP_GAMES = 8;

// The counts of a stored cell record (the address slots are not kept).
struct MapCellCounts {
    int32_t objectcount = 0;
    int32_t entitycount = 0;
    int32_t portalcount = 0;
    int32_t occludercount = 0;
    uint8_t can_see_outside = 0;
    int32_t render_group_count = 0;
};

void PackPortal(const PORTAL& portal, uint8_t* out);
void PackPortalLeaf(const PORTALLEAF& leaf, uint8_t* out);
void PackCell(const MapCellCounts& cell, uint8_t* out);
MapCellCounts UnpackCell(const uint8_t* in);
// The counts a cell of the compiler writes.
MapCellCounts CellCounts(const CELL& cell);
void PackOccluder(const OCCLUDER& occluder, uint8_t* out);
// `brush_count` is the number of brushes written after the record: 0 for nodes and empty leaves.
void PackOctalLeaf(const OCTAL_LEAF& leaf, int32_t brush_count, uint8_t* out);
void PackSoundEntry(const SoundTraceData& entry, uint8_t* out);
