/*
 * Turns one brush into the records of a chunk file, and packs and unpacks the fixed little-endian
 * layouts among them. Writing takes two passes over the same surfaces, flat ones before curved:
 * WriteMapBrushInfo puts the brush head, its texts and a record of counts per surface, and
 * WriteMapBrushData puts the arrays those counts measure, then the physics. The data pass stores
 * no counts for its surfaces, so both passes need the same keep_all and an unchanged brush between
 * them. Both take their numbers from the same counting helpers, which hold each stored count down
 * to what the arrays contain.
 */
#include "compiler/MapBrushRecord.h"

#include "entities/Entity.h"
#include "foundation/UChunkFile.h"
#include "objects/PhysicsData.h"
#include "platform/ByteOrder.h"
#include "scene/World.h"
#include "shell/ProjectBrushRecord.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Any one of these bits is enough to keep a brush's untextured surfaces.
constexpr uint32_t KEEP_ALL_PROPERTIES = BRUSH_PROP_PLAYER_CLIP | BRUSH_PROP_LADDER | BRUSH_PROP_BOT_CLIP;
// The control point counts that CurvedType recognises; each stands for one kind of curved surface.
constexpr int FAN_POINTS = 4, STRIP_POINTS = 6, PATCH_POINTS = 9;

void Put(UChunkFile& chunk, const bh::ByteWriter& w)
{
    chunk.WriteArray(w.Bytes().data(), uint32_t(w.Size()));
}

// A per-surface count, never more than the records the brush holds (a missing entry counts 0).
int32_t Count(const std::vector<int32_t>& counts, int s, size_t held)
{
    // A stored count of 5 with 3 entries held gives 3; a zero or negative count gives 0, so the
    // write loops never see a negative number.
    if (size_t(s) >= counts.size() || counts[s] <= 0) return 0;
    return int32_t(std::min(size_t(counts[s]), held));
}

// A surface with no inner array holds 0 entries, which makes Count return 0 for it whatever its
// stored count says.
template <typename T>
size_t Held(const std::vector<std::vector<T>>& arrays, int s)
{
    return size_t(s) < arrays.size() ? arrays[s].size() : 0;
}

// The elements are read without a check, so count must already be bounded by the size of v.
// FlatCounts, CurvedCounts and ControlPoints do that for the callers here; the same holds for the
// two functions below.
void PutVectors(UChunkFile& chunk, const std::vector<_D3DVECTOR>& v, int32_t count)
{
    bh::ByteWriter w;
    for (int32_t k = 0; k < count; k++) w.WriteF32(v[k].x), w.WriteF32(v[k].y), w.WriteF32(v[k].z);
    Put(chunk, w);
}

void PutUVs(UChunkFile& chunk, const std::vector<UVVector>& v, int32_t count)
{
    bh::ByteWriter w;
    for (int32_t k = 0; k < count; k++) w.WriteF32(v[k].u), w.WriteF32(v[k].v);
    Put(chunk, w);
}

// Three 16-bit vertex indices per triangle, 6 bytes in all.
void PutTriangles(UChunkFile& chunk, const std::vector<TRIANGLE>& t, int32_t count)
{
    bh::ByteWriter w;
    for (int32_t k = 0; k < count; k++) w.WriteU16(t[k].i[0]), w.WriteU16(t[k].i[1]), w.WriteU16(t[k].i[2]);
    Put(chunk, w);
}

void PutTexInfo(UChunkFile& chunk, const TEX_INFO& tex)
{
    uint8_t b[TEX_INFO_FILE_SIZE];
    PackTexInfo(tex, b);
    chunk.WriteArray(b, sizeof b);
}

void PutLightmapInfo(UChunkFile& chunk, const LIGHTMAP_INFO& info)
{
    uint8_t b[MAP_LIGHTMAP_INFO_SIZE];
    PackLightmapInfo(info, b);
    chunk.WriteArray(b, sizeof b);
}

void PutSurfaceInfo(UChunkFile& chunk, const NEW_SURFACE_INFO& info)
{
    uint8_t b[MAP_SURFACE_INFO_SIZE];
    PackSurfaceInfo(info, b);
    chunk.WriteArray(b, sizeof b);
}

// Portals and occluders are never lit (whatever a lighting stage left in their records): their surfaces
// carry a record of no lightmap and no dynamic maps.
bool IsLit(const Brush& b)
{
    return b.type != BRUSH_PORTAL && b.type != BRUSH_OCCLUDER;
}

// What one surface writes; vertices and triangles bounded by every array they are read from.
struct SurfaceCounts {
    int32_t vertices = 0, triangles = 0, dynamic_maps = 0;
};

// One vertex count governs positions, texture coordinates and lightmap coordinates, so the
// shortest of the three arrays bounds it: with 8, 8 and 6 entries, a stored count of 8 becomes 6.
// Triangles are bounded by their own array.
SurfaceCounts FlatCounts(const Brush& b, int s)
{
    const size_t held = std::min({Held(b.surface_vertices, s), Held(b.surface_uv, s), Held(b.surface_lightmap_uv, s)});
    SurfaceCounts c;
    c.vertices = Count(b.surface_vertex_count, s, held);
    c.triangles = Count(b.surface_tri_count, s, Held(b.surface_tri_indices, s));
    c.dynamic_maps = IsLit(b) ? Count(b.dynamic_lightmap_count, s, Held(b.dynamic_lightmap_info, s)) : 0;
    return c;
}

// Only a BRUSH_CUSTOM brush gets vertices and triangles here, bounded by its colours as well since
// one is written per vertex. For other types both stay 0, because their curved surfaces are
// written as control points.
SurfaceCounts CurvedCounts(const Brush& b, int s)
{
    SurfaceCounts c;
    if (b.type == BRUSH_CUSTOM) {
        const size_t held = std::min({Held(b.curved_surface_vertices, s), Held(b.curved_surface_uv, s),
                                      Held(b.curved_surface_extra_diffuse, s)});
        c.vertices = Count(b.curved_surface_vertex_count, s, held);
        c.triangles = Count(b.curved_surface_tri_count, s, Held(b.curved_surface_tri_indices, s));
    }
    if (IsLit(b)) c.dynamic_maps = Count(b.curved_dynamic_lightmap_count, s, Held(b.curved_dynamic_lightmap_info, s));
    return c;
}

int32_t ControlPoints(const Brush& b, int s)
{
    return Count(b.curved_surface_cp_count, s, Held(b.curved_surface_cp, s));
}

// The type follows from the number of control points alone: 4 is a fan, 6 a strip, 9 a patch. Any
// other number, 0 included, gets the no-type value.
uint32_t CurvedType(int32_t control_points)
{
    switch (control_points) {
        case FAN_POINTS:
            return MAP_SURFACE_FAN;
        case STRIP_POINTS:
            return MAP_SURFACE_STRIP;
        case PATCH_POINTS:
            return MAP_SURFACE_PATCH;
        default:
            return MAP_SURFACE_NO_TYPE;
    }
}

// Texture index 0 marks a surface that is left out unless keep_all is set. The surface total and
// both writing passes ask this same question, so a changed condition here stays consistent across
// them; CurvedWritten does the same for curved surfaces.
bool FlatWritten(const Brush& b, int s, bool keep_all)
{
    return keep_all || b.surface_texture[s].index != 0;
}

bool CurvedWritten(const Brush& b, int s, bool keep_all)
{
    return keep_all || b.curved_surface_texture[s].index != 0;
}

// This total goes into the brush head and has to equal the number of surface records that
// WriteMapBrushInfo puts after it.
int32_t WrittenSurfaces(const Brush& b, bool keep_all)
{
    int32_t n = 0;
    for (int s = 0; s < b.surface_count; s++) n += FlatWritten(b, s, keep_all);
    for (int s = 0; s < b.curved_surface_count; s++) n += CurvedWritten(b, s, keep_all);
    return n;
}

// True when at least one linked object is an entity whose type string equals a or c. Links whose
// id finds no object, objects that are not entities and entities without a type string are passed
// over.
bool LinkedToEntityOfType(const Brush& b, const char* a, const char* c)
{
    for (int k = 0; k < b.GetLinkedObjectsCount(); k++) {
        BaseObject* o = BaseObject::GetObjectFromID(b.GetLinkedObjectID(k));
        const Entity* e = o ? o->GetEntity() : nullptr;
        const char* type = e ? e->GetTypeStr() : nullptr;
        if (type && (std::strcmp(type, a) == 0 || std::strcmp(type, c) == 0)) return true;
    }
    return false;
}

// The end of every surface's data: texture record, lightmap record, then the dynamic lightmap
// records. dynamic_count must be the number written in the surface's info record, as nothing here
// marks where the list ends.
void PutSurfaceTail(UChunkFile& chunk, const Brush& b, const TEX_INFO& tex, const LIGHTMAP_INFO& map,
                    const std::vector<LIGHTMAP_INFO>& dynamic_maps, int32_t dynamic_count)
{
    PutTexInfo(chunk, tex);
    if (!IsLit(b)) {
        // Same offsets as PackLightmapInfo: the lightmap at 0 is all ones, the light index at 20
        // is -1, and the four floats between them stay 0. No dynamic records follow, which agrees
        // with the count of 0 that FlatCounts and CurvedCounts give an unlit brush.
        uint8_t none[MAP_LIGHTMAP_INFO_SIZE] = {};
        bh::WriteU32LE(none, 0xFFFFFFFFu);
        bh::WriteI32LE(none + 20, -1);
        chunk.WriteArray(none, sizeof none);
        return;
    }
    PutLightmapInfo(chunk, map);
    for (int32_t k = 0; k < dynamic_count; k++) PutLightmapInfo(chunk, dynamic_maps[k]);
}

const std::vector<LIGHTMAP_INFO>& DynamicMaps(const std::vector<std::vector<LIGHTMAP_INFO>>& maps, int s)
{
    // Static, so the returned reference outlives the call. A surface without an entry also has a
    // dynamic count of 0, so the empty list is never indexed.
    static const std::vector<LIGHTMAP_INFO> none;
    return size_t(s) < maps.size() ? maps[s] : none;
}

// Header first, then the points, edges and faces whose numbers it carries. The brush must have
// physics data, which is dereferenced without a check.
void WritePhysics(UChunkFile& chunk, Brush& b)
{
    CPhysicsData& p = *b.physics_data;
    DummyData h;
    // Only a dynamic brush writes its computed mass; any other gets the fixed static mass here,
    // while the brush head still carries b.mass.
    h.mass = (b.properties & BRUSH_PROP_DYNAMIC) ? p.mass : MAP_STATIC_MASS;
    h.center = p.center;
    h.static_friction_coef = p.static_friction_coef;
    h.dynamic_friction_coef = p.dynamic_friction_coef;
    h.elasticity = p.elasticity;
    h.time_scale = p.time_scale;
    // The 4 x 4 matrix is flattened row by row: I(1, 2) lands in h.I[6].
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) h.I[r * 4 + c] = p.I(r, c);
    h.point_count = p.points.Size();
    h.edge_count = p.edges.Size();
    h.face_count = p.faces.Size();
    uint8_t header[MAP_PHYSICS_HEADER_SIZE];
    PackPhysicsHeader(h, header);
    chunk.WriteArray(header, sizeof header);

    bh::ByteWriter points, edges, faces;
    // The loops run on the header's own counts, so the arrays and the header cannot disagree.
    for (int k = 0; k < h.point_count; k++) {
        const _D3DVECTOR& v = p.points[k]->pos;
        points.WriteF32(v.x), points.WriteF32(v.y), points.WriteF32(v.z);
    }
    for (int k = 0; k < h.edge_count; k++) edges.WriteI32(p.edges[k]->beg_index), edges.WriteI32(p.edges[k]->end_index);
    for (int k = 0; k < h.face_count; k++) {
        // Each face is six 32-bit indices: its three points, then its three edges.
        const CPhyFace& f = *p.faces[k];
        for (int v : {f.p0_index, f.p1_index, f.p2_index, f.e0_index, f.e1_index, f.e2_index}) faces.WriteI32(v);
    }
    Put(chunk, points);
    Put(chunk, edges);
    Put(chunk, faces);
    // The physics data is cleared once written, which is why the brush is not const and why this
    // pass is meant to run once per brush.
    p.Clear();
}

}  // namespace

// The fields fill bytes 0 to 72, so out needs at least 73 bytes. The four colour floats sit at 12,
// 16, 20 and 24, and link_action is the single byte at the end. UnpackBrushSaveStruct reads the
// same offsets, so the two must change together.
void PackBrushSaveStruct(const NEW_BRUSH_SAVE_STRUCT& r, uint8_t* out)
{
    bh::WriteU32LE(out + 0, r.type);
    bh::WriteU32LE(out + 4, r.properties);
    bh::WriteU32LE(out + 8, r.color);
    for (int k = 0; k < 4; k++) bh::WriteF32LE(out + 12 + 4 * k, r.color_vector[k]);
    bh::WriteI32LE(out + 28, r.surface_count);
    bh::WriteI32LE(out + 32, r.linked_object_count);
    bh::WriteU32LE(out + 36, r.id);
    bh::WriteU32LE(out + 40, r.energy);
    bh::WriteF32LE(out + 44, r.mass);
    bh::WriteF32LE(out + 48, r.collision_damage);
    bh::WriteF32LE(out + 52, r.touch_damage);
    bh::WriteI32LE(out + 56, r.terrain_vertex_size[0]);
    bh::WriteI32LE(out + 60, r.terrain_vertex_size[1]);
    bh::WriteU32LE(out + 64, r.name_len);
    bh::WriteU32LE(out + 68, r.death_particle_len);
    out[72] = r.link_action;
}

// Restores the fixed fields only: name_len and death_particle_len are lengths, and the texts
// themselves lie after the record, behind the linked object ids.
NEW_BRUSH_SAVE_STRUCT UnpackBrushSaveStruct(const uint8_t* in)
{
    NEW_BRUSH_SAVE_STRUCT r;
    r.type = bh::ReadU32LE(in + 0);
    r.properties = bh::ReadU32LE(in + 4);
    r.color = bh::ReadU32LE(in + 8);
    for (int k = 0; k < 4; k++) r.color_vector[k] = bh::ReadF32LE(in + 12 + 4 * k);
    r.surface_count = bh::ReadI32LE(in + 28);
    r.linked_object_count = bh::ReadI32LE(in + 32);
    r.id = bh::ReadU32LE(in + 36);
    r.energy = bh::ReadU32LE(in + 40);
    r.mass = bh::ReadF32LE(in + 44);
    r.collision_damage = bh::ReadF32LE(in + 48);
    r.touch_damage = bh::ReadF32LE(in + 52);
    r.terrain_vertex_size[0] = bh::ReadI32LE(in + 56);
    r.terrain_vertex_size[1] = bh::ReadI32LE(in + 60);
    r.name_len = bh::ReadU32LE(in + 64);
    r.death_particle_len = bh::ReadU32LE(in + 68);
    r.link_action = in[72];
    return r;
}

// Five 32-bit values, 20 bytes; UnpackSurfaceInfo mirrors the offsets.
void PackSurfaceInfo(const NEW_SURFACE_INFO& info, uint8_t* out)
{
    bh::WriteI32LE(out + 0, info.vertex_count);
    bh::WriteI32LE(out + 4, info.cp_count);
    bh::WriteI32LE(out + 8, info.triangle_count);
    bh::WriteI32LE(out + 12, info.dynamic_lightmap_count);
    bh::WriteU32LE(out + 16, info.type);
}

NEW_SURFACE_INFO UnpackSurfaceInfo(const uint8_t* in)
{
    NEW_SURFACE_INFO info;
    info.vertex_count = bh::ReadI32LE(in + 0);
    info.cp_count = bh::ReadI32LE(in + 4);
    info.triangle_count = bh::ReadI32LE(in + 8);
    info.dynamic_lightmap_count = bh::ReadI32LE(in + 12);
    info.type = bh::ReadU32LE(in + 16);
    return info;
}

// The header takes 108 bytes: the matrix occupies 32 to 95, its last element h.I[15] being at 92,
// and the three counts follow from 96.
void PackPhysicsHeader(const DummyData& h, uint8_t* out)
{
    bh::WriteF32LE(out + 0, h.mass);
    bh::WriteF32LE(out + 4, h.center.x), bh::WriteF32LE(out + 8, h.center.y), bh::WriteF32LE(out + 12, h.center.z);
    bh::WriteF32LE(out + 16, h.static_friction_coef);
    bh::WriteF32LE(out + 20, h.dynamic_friction_coef);
    bh::WriteF32LE(out + 24, h.elasticity);
    bh::WriteF32LE(out + 28, h.time_scale);
    for (int k = 0; k < 16; k++) bh::WriteF32LE(out + 32 + 4 * k, h.I[k]);
    bh::WriteI32LE(out + 96, h.point_count);
    bh::WriteI32LE(out + 100, h.edge_count);
    bh::WriteI32LE(out + 104, h.face_count);
}

DummyData UnpackPhysicsHeader(const uint8_t* in)
{
    DummyData h;
    h.mass = bh::ReadF32LE(in + 0);
    h.center = {bh::ReadF32LE(in + 4), bh::ReadF32LE(in + 8), bh::ReadF32LE(in + 12)};
    h.static_friction_coef = bh::ReadF32LE(in + 16);
    h.dynamic_friction_coef = bh::ReadF32LE(in + 20);
    h.elasticity = bh::ReadF32LE(in + 24);
    h.time_scale = bh::ReadF32LE(in + 28);
    for (int k = 0; k < 16; k++) h.I[k] = bh::ReadF32LE(in + 32 + 4 * k);
    h.point_count = bh::ReadI32LE(in + 96);
    h.edge_count = bh::ReadI32LE(in + 100);
    h.face_count = bh::ReadI32LE(in + 104);
    return h;
}

// The record takes 24 bytes. PutSurfaceTail writes its unlit record by hand with offsets 0 and 20,
// so a change of layout here has to be made there too.
void PackLightmapInfo(const LIGHTMAP_INFO& info, uint8_t* out)
{
    bh::WriteU32LE(out + 0, info.lightmap);
    bh::WriteF32LE(out + 4, info.u_start);
    bh::WriteF32LE(out + 8, info.v_start);
    bh::WriteF32LE(out + 12, info.u_size);
    bh::WriteF32LE(out + 16, info.v_size);
    bh::WriteI32LE(out + 20, info.light_index);
}

// Decides for the whole brush: one reason is enough to keep every surface, untextured ones
// included. Only the flat surfaces are searched for a volumetric fog material.
bool MapKeepsAllSurfaces(const Brush& b, const World& scene)
{
    if (b.type == BRUSH_PORTAL || b.type == BRUSH_OCCLUDER || (b.properties & KEEP_ALL_PROPERTIES)) return true;
    if (LinkedToEntityOfType(b, "BOX_TRIGGER", "ENVIRONMENT")) return true;
    for (int s = 0; s < b.surface_count; s++) {
        const int32_t m = b.surface_texture[s].index;
        // The index is checked against both the scene's count and the fixed maximum before it is
        // used for the lookup; index 0, the untextured case, never counts as fog.
        if (m > 0 && m < scene.material_count && m < World::MAX_MATERIALS && scene.IsMaterialVolumetricFog(m))
            return true;
    }
    return false;
}

// written_surfaces comes from the caller because it depends on keep_all, so it can be lower than
// the brush's own flat and curved counts together.
NEW_BRUSH_SAVE_STRUCT MakeBrushSaveStruct(const Brush& b, int32_t written_surfaces)
{
    NEW_BRUSH_SAVE_STRUCT r;
    r.type = b.type;
    r.properties = b.properties;
    r.color = PackBrushColor(b.color_vector);
    r.color_vector[0] = b.color_vector.r, r.color_vector[1] = b.color_vector.g;
    r.color_vector[2] = b.color_vector.b, r.color_vector[3] = b.color_vector.a;
    r.surface_count = written_surfaces;
    r.linked_object_count = b.GetLinkedObjectsCount();
    r.id = b.GetObjectID();
    r.energy = b.energy;
    r.mass = b.mass;
    r.collision_damage = b.coll_dmg;
    r.touch_damage = b.touch_dmg;
    r.terrain_vertex_size[0] = b.terrain_vertex_size.cx;
    r.terrain_vertex_size[1] = b.terrain_vertex_size.cy;
    // A null name and an empty one both give length 0, and WriteBrushTexts writes no bytes for
    // either. The length leaves out the terminating zero, which is not written.
    r.name_len = b.name ? uint32_t(std::strlen(b.name)) : 0;
    r.death_particle_len = b.death_particle ? uint32_t(std::strlen(b.death_particle)) : 0;
    // The record has one byte for this, so only the low 8 bits are kept: 0x102 would be stored as
    // 2.
    r.link_action = uint8_t(b.link_action & 0xFF);
    return r;
}

// Ids, name, death particle, in that order and without separators: a reader splits them by
// linked_object_count, name_len and death_particle_len from the brush head. An absent part is
// simply skipped, its count or length there being 0.
void WriteBrushTexts(UChunkFile& chunk, const Brush& b)
{
    if (b.GetLinkedObjectsCount() > 0) {
        bh::ByteWriter ids;
        for (int k = 0; k < b.GetLinkedObjectsCount(); k++) ids.WriteU32(b.GetLinkedObjectID(k));
        Put(chunk, ids);
    }
    if (b.name && *b.name) chunk.WriteArray(b.name, uint32_t(std::strlen(b.name)));
    if (b.death_particle && *b.death_particle)
        chunk.WriteArray(b.death_particle, uint32_t(std::strlen(b.death_particle)));
}

// The first pass. It adds the surfaces and control points it writes to totals, which are
// accumulated and not reset, so one totals object can serve many brushes.
void WriteMapBrushInfo(UChunkFile& chunk, const Brush& b, bool keep_all, MapBrushTotals& totals)
{
    const int32_t written = WrittenSurfaces(b, keep_all);
    uint8_t head[MAP_BRUSH_SAVE_STRUCT_SIZE];
    PackBrushSaveStruct(MakeBrushSaveStruct(b, written), head);
    chunk.WriteArray(head, sizeof head);
    WriteBrushTexts(chunk, b);
    totals.surfaces += uint32_t(written);

    const uint32_t flat_type = b.type == BRUSH_TERRAIN ? MAP_SURFACE_TERRAIN : MAP_SURFACE_FLAT;
    for (int s = 0; s < b.surface_count; s++) {
        if (!FlatWritten(b, s, keep_all)) continue;
        const SurfaceCounts c = FlatCounts(b, s);
        PutSurfaceInfo(chunk, {c.vertices, 0, c.triangles, c.dynamic_maps, flat_type});
    }
    for (int s = 0; s < b.curved_surface_count; s++) {
        if (!CurvedWritten(b, s, keep_all)) continue;
        const SurfaceCounts c = CurvedCounts(b, s);
        // Curved surfaces of a custom brush already have vertices and triangles, so they are
        // recorded as flat ones with no control points.
        if (b.type == BRUSH_CUSTOM) {
            PutSurfaceInfo(chunk, {c.vertices, 0, c.triangles, c.dynamic_maps, MAP_SURFACE_FLAT});
            continue;
        }
        const int32_t points = ControlPoints(b, s);
        PutSurfaceInfo(chunk, {0, points, 0, c.dynamic_maps, CurvedType(points)});
        // Control points go directly after their surface's record, in this pass and not in the
        // data pass, so the surface records of such a brush are not evenly spaced.
        PutVectors(chunk, b.curved_surface_cp[s], points);
        totals.control_points += uint32_t(points);
    }
}

// The second pass. It skips the same surfaces as WriteMapBrushInfo and works out the same counts
// again, so each block matches its info record by position.
void WriteMapBrushData(UChunkFile& chunk, Brush& b, bool keep_all)
{
    for (int s = 0; s < b.surface_count; s++) {
        if (!FlatWritten(b, s, keep_all)) continue;
        const SurfaceCounts c = FlatCounts(b, s);
        PutVectors(chunk, b.surface_vertices[s], c.vertices);
        PutUVs(chunk, b.surface_uv[s], c.vertices);
        PutUVs(chunk, b.surface_lightmap_uv[s], c.vertices);
        PutTriangles(chunk, b.surface_tri_indices[s], c.triangles);
        PutSurfaceTail(chunk, b, b.surface_texture[s], b.surface_lightmap_info[s],
                       DynamicMaps(b.dynamic_lightmap_info, s), c.dynamic_maps);
    }
    for (int s = 0; s < b.curved_surface_count; s++) {
        if (!CurvedWritten(b, s, keep_all)) continue;
        const SurfaceCounts c = CurvedCounts(b, s);
        // Custom surfaces carry a 32-bit colour per vertex where flat ones carry lightmap
        // coordinates, and the colours come after the triangles. Curved surfaces of other brushes
        // write only the tail, their control points having gone out in the first pass.
        if (b.type == BRUSH_CUSTOM) {
            PutVectors(chunk, b.curved_surface_vertices[s], c.vertices);
            PutUVs(chunk, b.curved_surface_uv[s], c.vertices);
            PutTriangles(chunk, b.curved_surface_tri_indices[s], c.triangles);
            bh::ByteWriter colours;
            for (int32_t k = 0; k < c.vertices; k++) colours.WriteU32(b.curved_surface_extra_diffuse[s][k]);
            Put(chunk, colours);
        }
        PutSurfaceTail(chunk, b, b.curved_surface_texture[s], b.curved_surface_lightmap_info[s],
                       DynamicMaps(b.curved_dynamic_lightmap_info, s), c.dynamic_maps);
    }
    WritePhysics(chunk, b);
}
