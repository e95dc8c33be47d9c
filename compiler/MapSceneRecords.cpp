/*
 * Turns the compiler's scene structures into fixed-size records, each function writing its fields
 * at fixed offsets into a buffer the caller supplies. No function checks that buffer's length, so
 * it must hold the record size given by the matching MAP_ constant. Cells take an extra step:
 * CellCounts reduces a CELL to its counts, PackCell stores those, and UnpackCell reads them back
 * from the same offsets.
 */
#include "compiler/MapSceneRecords.h"

#include "platform/ByteOrder.h"

namespace {

void PutVector(uint8_t* out, const _D3DVECTOR& v)
{
    bh::WriteF32LE(out + 0, v.x);
    bh::WriteF32LE(out + 4, v.y);
    bh::WriteF32LE(out + 8, v.z);
}

// Four corners of 12 bytes fill 48 bytes, which is why the field after a quad starts at offset 48.
void PutQuad(uint8_t* out, const _D3DVECTOR* corners)
{
    for (int k = 0; k < 4; k++) PutVector(out + 12 * k, corners[k]);
}

}  // namespace

void PackPortal(const PORTAL& p, uint8_t* out)
{
    PutQuad(out, p.bounds);
    PutVector(out + 48, p.pivot);
    // Side 1, k 5 lands at 60 + 12 + 10 = 82 and ends at 84, where the normals begin.
    for (int side = 0; side < 2; side++)
        for (int k = 0; k < 6; k++) bh::WriteU16LE(out + 60 + 12 * side + 2 * k, p.partindices[side][k]);
    PutVector(out + 84, p.normal[0]);
    PutVector(out + 96, p.normal[1]);
    // Each pair is stored together rather than side by side: side 1 goes to 112, 120 and 132. The
    // owner at 124 sits between the pairs.
    for (int side = 0; side < 2; side++) {
        bh::WriteU32LE(out + 108 + 4 * side, 0);
        bh::WriteI32LE(out + 116 + 4 * side, int32_t(p.PVP[side].size()));
        bh::WriteI32LE(out + 128 + 4 * side, p.cell[side]);
    }
    bh::WriteI32LE(out + 124, p.portalowner);
}

void PackPortalLeaf(const PORTALLEAF& leaf, uint8_t* out)
{
    bh::WriteI32LE(out + 0, leaf.portal);
    bh::WriteI32LE(out + 4, 0);
    bh::WriteI32LE(out + 8, 0);
    bh::WriteI32LE(out + 12, 0);
}

void PackCell(const MapCellCounts& c, uint8_t* out)
{
    bh::WriteI32LE(out + 0, c.objectcount);
    bh::WriteU32LE(out + 4, 0);
    bh::WriteI32LE(out + 8, c.entitycount);
    bh::WriteU32LE(out + 12, 0);
    bh::WriteI32LE(out + 16, c.portalcount);
    bh::WriteU32LE(out + 20, 0);
    bh::WriteU32LE(out + 24, 0);
    bh::WriteI32LE(out + 28, c.occludercount);
    bh::WriteU32LE(out + 32, 0);
    // This single byte leaves the later fields unaligned, at 37 and 41, so they can only be
    // reached bytewise.
    out[36] = c.can_see_outside;
    bh::WriteI32LE(out + 37, c.render_group_count);
    bh::WriteU32LE(out + 41, 0);
}

MapCellCounts UnpackCell(const uint8_t* in)
{
    MapCellCounts c;
    c.objectcount = bh::ReadI32LE(in + 0);
    c.entitycount = bh::ReadI32LE(in + 8);
    c.portalcount = bh::ReadI32LE(in + 16);
    c.occludercount = bh::ReadI32LE(in + 28);
    c.can_see_outside = in[36];
    c.render_group_count = bh::ReadI32LE(in + 37);
    return c;
}

MapCellCounts CellCounts(const CELL& cell)
{
    MapCellCounts c;
    c.objectcount = int32_t(cell.objects.size());
    c.entitycount = int32_t(cell.entities.size());
    c.portalcount = int32_t(cell.portals.size());
    c.occludercount = int32_t(cell.occluders.size());
    c.can_see_outside = cell.can_see_outside;
    c.render_group_count = int32_t(cell.render_group_list.size());
    return c;
}

void PackOccluder(const OCCLUDER& o, uint8_t* out)
{
    PutQuad(out, o.bounds);
    PutVector(out + 48, o.plane.normal);
    bh::WriteF32LE(out + 60, o.plane.D);
    bh::WriteI32LE(out + 64, o.owner);
}

void PackOctalLeaf(const OCTAL_LEAF& l, int32_t brush_count, uint8_t* out)
{
    bh::WriteU32LE(out + 0, l.type);
    PutVector(out + 4, l.min);
    PutVector(out + 16, l.max);
    PutVector(out + 28, l.half);
    bh::WriteF32LE(out + 40, l.size);
    bh::WriteI32LE(out + 44, l.parent);
    // Child 7 is written at 48 + 28 = 76 and ends at 80, where the brush count starts.
    for (int k = 0; k < 8; k++) bh::WriteI32LE(out + 48 + 4 * k, l.child[k]);
    bh::WriteI32LE(out + 80, brush_count);
    bh::WriteU32LE(out + 84, 0);
}

void PackSoundEntry(const SoundTraceData& e, uint8_t* out)
{
    bh::WriteU16LE(out + 0, e.distance);
    out[2] = e.portal_start;
    out[3] = e.portal_end;
}
