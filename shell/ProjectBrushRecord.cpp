/*
 * Turns one brush into the arrays of an open chunk and back again. WriteBrushRecord emits a fixed
 * head, the link ids, a counts record per surface, the surface data and a tail of single values,
 * and ReadBrushRecord walks them in the same order. Position alone tells one array from another,
 * so a change on one side needs the same change on the other. Reading goes in two passes: a Reader
 * takes the head, links and counts and compares the lengths of the surface arrays still ahead, and
 * only then is the brush resized and filled.
 */
#include "shell/ProjectBrushRecord.h"

#include "foundation/CommonUtility.h"
#include "foundation/UChunkFile.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Stands for "no object id" when the trailing id item is absent.
constexpr uint32_t NO_ID = 0xFFFFFFFF;
// The highest type the reader accepts; a type added above it is refused on loading until this
// limit moves too.
constexpr uint32_t MAX_BRUSH_TYPE = BRUSH_TERRAIN;
// Triangles and edges hold 16-bit vertex indices.
constexpr int32_t MAX_SURFACE_VERTICES = 65536;
// A brush's texts (name, death particle).
constexpr uint32_t MAX_TEXT = 4096;

uint8_t kEmpty = 0;  // a non-null pointer for arrays of length 0

// An empty writer still adds an array, of length 0, so that the arrays behind it keep their place.
// A surface without edges, for example, has an edge array of 0 bytes.
void Put(UChunkFile& chunk, const bh::ByteWriter& w)
{
    chunk.WriteArray(w.Size() ? w.Bytes().data() : &kEmpty, uint32_t(w.Size()));
}

void PutU32(UChunkFile& chunk, uint32_t v)
{
    uint8_t b[4];
    bh::WriteU32LE(b, v);
    chunk.WriteArray(b, 4);
}

void PutF32(UChunkFile& chunk, float v)
{
    uint8_t b[4];
    bh::WriteF32LE(b, v);
    chunk.WriteArray(b, 4);
}

// Stores the length as an array of its own and then the bytes without their NUL. A null or empty
// text is the length 0 alone, with no second array, and ReadText relies on that.
void PutText(UChunkFile& chunk, const char* text)
{
    const uint32_t length = text ? uint32_t(std::strlen(text)) : 0;
    PutU32(chunk, length);
    if (length) chunk.WriteArray(text, length);
}

// Writes exactly count entries of 12 bytes, whatever the vector holds: surplus entries are left
// out and absent ones become zeros. The array length therefore agrees with the stored count, which
// the reader insists on. With count 4 and three vectors the array is 48 bytes and its last 12 are
// zeros.
void PutVectors(UChunkFile& chunk, const std::vector<_D3DVECTOR>& v, int32_t count)
{
    bh::ByteWriter w;
    for (int32_t k = 0; k < count; k++) {
        const _D3DVECTOR p = size_t(k) < v.size() ? v[k] : _D3DVECTOR(0.0f, 0.0f, 0.0f);
        w.WriteF32(p.x), w.WriteF32(p.y), w.WriteF32(p.z);
    }
    Put(chunk, w);
}

// Cuts and pads as PutVectors does, at 8 bytes an entry.
void PutUVs(UChunkFile& chunk, const std::vector<UVVector>& v, int32_t count)
{
    bh::ByteWriter w;
    for (int32_t k = 0; k < count; k++) {
        const UVVector p = size_t(k) < v.size() ? v[k] : UVVector{0.0f, 0.0f};
        w.WriteF32(p.u), w.WriteF32(p.v);
    }
    Put(chunk, w);
}

// Three 16-bit indices make 6 bytes a triangle. A missing triangle is written as 0, 0, 0, which
// ReadTriangles accepts as long as the surface has a vertex.
void PutTriangles(UChunkFile& chunk, const std::vector<TRIANGLE>& t, int32_t count)
{
    bh::ByteWriter w;
    for (int32_t k = 0; k < count; k++)
        for (int c = 0; c < 3; c++) w.WriteU16(size_t(k) < t.size() ? t[k].i[c] : 0);
    Put(chunk, w);
}

// The same rule with two indices, so 4 bytes an edge.
void PutEdges(UChunkFile& chunk, const std::vector<EDGE>& e, int32_t count)
{
    bh::ByteWriter w;
    for (int32_t k = 0; k < count; k++)
        for (int c = 0; c < 2; c++) w.WriteU16(size_t(k) < e.size() ? e[k].i[c] : 0);
    Put(chunk, w);
}

// The mapping is taken by value, so the file index replaces the scene index in this copy alone and
// the brush in the scene keeps its own.
void PutTexInfo(UChunkFile& chunk, TEX_INFO tex, const std::vector<int32_t>* material_map)
{
    // With a map of {0, 0, 1, 2}, scene index 3 is stored as 2, while 0, 4 and a negative index
    // are stored as 0. Without a map the index goes out unchanged.
    if (material_map)
        tex.index = tex.index > 0 && size_t(tex.index) < material_map->size() ? (*material_map)[tex.index] : 0;
    uint8_t b[TEX_INFO_FILE_SIZE];
    PackTexInfo(tex, b);
    chunk.WriteArray(b, sizeof b);
}

// Five 4-byte values make the 20 bytes of BRUSH_SURFACE_COUNTS_SIZE. The reader does not look at
// the closing 0.
void PutCounts(UChunkFile& chunk, int32_t vertices, int32_t tris, int32_t edges, int32_t cps)
{
    bh::ByteWriter w;
    w.WriteI32(vertices), w.WriteI32(tris), w.WriteI32(edges), w.WriteI32(cps), w.WriteI32(0);
    Put(chunk, w);
}

template <typename T>
T At(const std::vector<T>& v, int k, T fallback)
{
    // A negative k turns into a very large size_t and so gives the fallback too.
    return size_t(k) < v.size() ? v[k] : fallback;
}

// ----- reading ---------------------------------------------------------------------------------------------

struct SurfaceCounts {
    // For a curved surface that is not a mesh the reader uses cps alone; for flat and mesh
    // surfaces it uses the other three and ignores cps.
    int32_t vertices, tris, edges, cps;
};

// Steps through the arrays of one chunk by number. It holds references, so the chunk and the error
// text must outlive it. Lengths can be looked at ahead without taking anything, which makes it
// possible to check a whole record before memory is sized from it.
class Reader {
public:
    Reader(UChunkFile& chunk, std::string& error) : chunk_(chunk), error_(error) {}

    int Left() const { return chunk_.GetArraysCountInChunk() - next_; }
    // The length of the array `ahead` places after the next one, -1 when there is none.
    int64_t LengthAhead(int ahead) const
    {
        const int i = next_ + ahead;
        return i < chunk_.GetArraysCountInChunk() ? chunk_.GetArrayLength(i) : -1;
    }
    // Returns false so that a caller can record the reason and leave in one statement. A later
    // call overwrites the earlier reason.
    bool Fail(const char* what)
    {
        error_ = what;
        return false;
    }
    // The next array, which must hold exactly `size` bytes.
    bool Take(size_t size, std::vector<uint8_t>& out, const char* what)
    {
        // Past the last array LengthAhead gives -1, which matches no size asked for, so running
        // out of arrays fails here as well.
        if (LengthAhead(0) != int64_t(size)) return Fail(what);
        out.resize(size);
        // The data() of an empty vector may be null, so a zero-length array is read into kEmpty.
        if (!chunk_.GetArray(next_, size ? out.data() : &kEmpty, size)) return Fail(what);
        // Moves on only after success; after a failed take the same array is still the next one.
        next_++;
        return true;
    }
    bool TakeU32(uint32_t& v, const char* what)
    {
        std::vector<uint8_t> b;
        if (!Take(4, b, what)) return false;
        v = bh::ReadU32LE(b.data());
        return true;
    }
    // An optional 4-byte trailing item: false when the chunk has no further array.
    bool Optional(uint8_t* b, bool& damaged)
    {
        // A missing and a malformed value both return false and leave b as it was; damaged tells
        // them apart. The flag is set here but not cleared, so one bad item fails the record
        // although the later items are still tried.
        if (Left() <= 0) return false;
        std::vector<uint8_t> bytes;
        if (!Take(4, bytes, "a trailing value is not 4 bytes")) {
            damaged = true;
            return false;
        }
        std::memcpy(b, bytes.data(), 4);
        return true;
    }

private:
    UChunkFile& chunk_;
    std::string& error_;
    int next_ = 0;
};

// The caller sizes out beforehand, and b must hold 12 bytes for each of its entries.
void ReadVectors(const std::vector<uint8_t>& b, std::vector<_D3DVECTOR>& out)
{
    for (size_t k = 0; k < out.size(); k++)
        out[k] = {bh::ReadF32LE(&b[12 * k]), bh::ReadF32LE(&b[12 * k + 4]), bh::ReadF32LE(&b[12 * k + 8])};
}

void ReadUVs(const std::vector<uint8_t>& b, std::vector<UVVector>& out)
{
    for (size_t k = 0; k < out.size(); k++) out[k] = {bh::ReadF32LE(&b[8 * k]), bh::ReadF32LE(&b[8 * k + 4])};
}

void ReadDiffuse(const std::vector<uint8_t>& b, std::vector<uint32_t>& out)
{
    for (size_t k = 0; k < out.size(); k++) out[k] = bh::ReadU32LE(&b[4 * k]);
}

// Stops at the first index that is not below the vertex count, leaving out partly filled. A
// surface of 4 vertices accepts 0 to 3, and one without vertices accepts no triangle.
bool ReadTriangles(const std::vector<uint8_t>& b, std::vector<TRIANGLE>& out, int32_t vertices)
{
    for (size_t k = 0; k < out.size(); k++)
        for (int c = 0; c < 3; c++) {
            out[k].i[c] = bh::ReadU16LE(&b[6 * k + 2 * c]);
            if (out[k].i[c] >= vertices) return false;
        }
    return true;
}

bool ReadEdges(const std::vector<uint8_t>& b, std::vector<EDGE>& out, int32_t vertices)
{
    for (size_t k = 0; k < out.size(); k++)
        for (int c = 0; c < 2; c++) {
            out[k].i[c] = bh::ReadU16LE(&b[4 * k + 2 * c]);
            if (out[k].i[c] >= vertices) return false;
        }
    return true;
}

// Triangle and edge counts need no upper limit here because the length check that follows bounds
// them: 1000 triangles must be backed by an array of 6000 bytes.
bool SaneCounts(const SurfaceCounts& c)
{
    return c.vertices >= 0 && c.vertices <= MAX_SURFACE_VERTICES && c.tris >= 0 && c.edges >= 0;
}

// Replaces target only once the whole text has passed its checks; an absent or zero length leaves
// it as it was. The old text is released with delete[], so target must be null or come from new[].
bool ReadText(Reader& in, char*& target, bool& damaged)
{
    uint8_t b[4];
    if (!in.Optional(b, damaged)) return false;
    const uint32_t length = bh::ReadU32LE(b);
    if (length == 0) return true;
    std::vector<uint8_t> bytes;
    // The limit is tested first, so for an overlong length nothing is allocated or taken, and the
    // reason has to be set by hand below.
    if (length > MAX_TEXT || !in.Take(length, bytes, "a text of the brush does not match its length")) {
        if (length > MAX_TEXT) in.Fail("a text of the brush is too long");
        damaged = true;
        return false;
    }
    // The copy below is made from a C string and would end at the first NUL, so a zero byte inside
    // would silently shorten the text.
    if (std::memchr(bytes.data(), 0, length) != nullptr) {
        // Fail returns false, so this sets damaged to true.
        damaged = !in.Fail("a text of the brush holds a zero byte");
        return false;
    }
    std::string text(bytes.begin(), bytes.end());
    delete[] target;
    target = CopyString(text.c_str());
    return true;
}

}  // namespace

// Seven floats fill bytes 0 to 27, three flags 28 to 30, the index 31 to 34 and the last flag byte
// 35, which makes 36 bytes without padding. The index starts at an odd offset, so the fields are
// written one by one and the struct cannot simply be copied.
void PackTexInfo(const TEX_INFO& tex, uint8_t* out)
{
    bh::WriteF32LE(out + 0, tex.shift.u), bh::WriteF32LE(out + 4, tex.shift.v);
    bh::WriteF32LE(out + 8, tex.scale.u), bh::WriteF32LE(out + 12, tex.scale.v);
    bh::WriteF32LE(out + 16, tex.size.u), bh::WriteF32LE(out + 20, tex.size.v);
    bh::WriteF32LE(out + 24, tex.rotation);
    out[28] = tex.flip_u, out[29] = tex.flip_v, out[30] = tex.locked;
    bh::WriteI32LE(out + 31, tex.index);
    out[35] = tex.fitted;
}

// Uses the same offsets as PackTexInfo. The index comes back as it was stored, not yet as a scene
// index.
TEX_INFO UnpackTexInfo(const uint8_t* in)
{
    TEX_INFO tex{};
    tex.shift = {bh::ReadF32LE(in + 0), bh::ReadF32LE(in + 4)};
    tex.scale = {bh::ReadF32LE(in + 8), bh::ReadF32LE(in + 12)};
    tex.size = {bh::ReadF32LE(in + 16), bh::ReadF32LE(in + 20)};
    tex.rotation = bh::ReadF32LE(in + 24);
    tex.flip_u = in[28], tex.flip_v = in[29], tex.locked = in[30];
    tex.index = bh::ReadI32LE(in + 31);
    tex.fitted = in[35];
    return tex;
}

// The per-surface vectors must have an entry for each surface, since the data loops index them
// directly. The Put helpers make up only for inner vectors that are shorter than their count.
void WriteBrushRecord(UChunkFile& chunk, const Brush& brush, const std::vector<int32_t>* material_map,
                      const uint32_t* stored_id)
{
    const int links = brush.GetLinkedObjectsCount();
    // 4 + 96 + 12 + 4 + 16 + 12 + 3 gives the 147 bytes of BRUSH_SAVE_STRUCT_SIZE. The reader
    // finds the fields by fixed offsets, so a field inserted here would shift those behind it.
    bh::ByteWriter head;
    head.WriteU32(brush.type);
    for (const _D3DVECTOR& c : brush.bbox) head.WriteF32(c.x), head.WriteF32(c.y), head.WriteF32(c.z);
    head.WriteF32(brush.pivot.x), head.WriteF32(brush.pivot.y), head.WriteF32(brush.pivot.z);
    head.WriteU32(PackBrushColor(brush.color_vector));
    const _D3DCOLORVALUE& cv = brush.color_vector;
    head.WriteF32(cv.r), head.WriteF32(cv.g), head.WriteF32(cv.b), head.WriteF32(cv.a);
    head.WriteI32(brush.surface_count), head.WriteI32(brush.curved_surface_count), head.WriteI32(links);
    head.WriteU8(0), head.WriteU8(brush.is_hidden), head.WriteU8(brush.is_frozen);
    Put(chunk, head);

    // Without links there is no id array at all, not even an empty one; the reader skips it on the
    // same condition.
    if (links) {
        bh::ByteWriter ids;
        for (int k = 0; k < links; k++) ids.WriteU32(brush.GetLinkedObjectID(k));
        Put(chunk, ids);
    }
    const bool custom = brush.type == BRUSH_CUSTOM;
    // The counts of all surfaces go out before the data of the first one, because the reader
    // checks the lengths of all surface arrays from them in one go.
    for (int s = 0; s < brush.surface_count; s++)
        PutCounts(chunk, At(brush.surface_vertex_count, s, 0), At(brush.surface_tri_count, s, 0),
                  At(brush.surface_edge_count, s, 0), 0);
    for (int s = 0; s < brush.curved_surface_count; s++)
        PutCounts(chunk, At(brush.curved_surface_vertex_count, s, 0), At(brush.curved_surface_tri_count, s, 0),
                  At(brush.curved_surface_edge_count, s, 0), At(brush.curved_surface_cp_count, s, 0));

    for (int s = 0; s < brush.surface_count; s++) {
        const int32_t vc = brush.surface_vertex_count[s];
        PutVectors(chunk, brush.surface_vertices[s], vc);
        // A flat surface stores only entry 0 of its normals and of its colours, and only entry 0
        // is set again on reading.
        PutVectors(chunk, brush.surface_normal[s], 1);
        PutUVs(chunk, brush.surface_uv[s], vc);
        bh::ByteWriter diffuse;
        diffuse.WriteU32(brush.surface_diffuse[s].empty() ? 0 : brush.surface_diffuse[s][0]);
        Put(chunk, diffuse);
        PutTriangles(chunk, brush.surface_tri_indices[s], brush.surface_tri_count[s]);
        PutEdges(chunk, brush.surface_edge_indices[s], brush.surface_edge_count[s]);
        PutTexInfo(chunk, brush.surface_texture[s], material_map);
    }
    for (int s = 0; s < brush.curved_surface_count; s++) {
        if (custom) {
            const int32_t vc = brush.curved_surface_vertex_count[s];
            PutVectors(chunk, brush.curved_surface_vertices[s], vc);
            PutVectors(chunk, brush.curved_surface_normal[s], vc);
            PutUVs(chunk, brush.curved_surface_uv[s], vc);
            bh::ByteWriter diffuse;
            // A mesh surface stores a colour for each vertex, where a flat one stores a single
            // colour.
            for (int32_t k = 0; k < vc; k++) diffuse.WriteU32(At(brush.curved_surface_diffuse[s], k, 0u));
            Put(chunk, diffuse);
            PutTriangles(chunk, brush.curved_surface_tri_indices[s], brush.curved_surface_tri_count[s]);
            PutEdges(chunk, brush.curved_surface_edge_indices[s], brush.curved_surface_edge_count[s]);
        } else {
            // The control points are the whole shape here; the vertices and triangles are not
            // stored and have to be built again after loading.
            PutVectors(chunk, brush.curved_surface_cp[s], brush.curved_surface_cp_count[s]);
        }
        PutTexInfo(chunk, brush.curved_surface_texture[s], material_map);
    }

    // The reader knows the items from here on by position and lets the record stop early. A new
    // item therefore belongs at the very end, where older records simply lack it.
    PutU32(chunk, stored_id ? *stored_id : brush.GetObjectID());
    PutU32(chunk, brush.properties);
    PutText(chunk, brush.name);
    PutU32(chunk, brush.energy);
    PutF32(chunk, brush.mass);
    PutText(chunk, brush.death_particle);
    PutF32(chunk, brush.elasticity);
    PutF32(chunk, brush.static_friction);
    PutF32(chunk, brush.dynamic_friction);
    bh::ByteWriter size;
    size.WriteI32(brush.terrain_vertex_size.cx), size.WriteI32(brush.terrain_vertex_size.cy);
    Put(chunk, size);
    PutF32(chunk, brush.coll_dmg);
    PutF32(chunk, brush.touch_dmg);
    PutF32(chunk, brush.time_scale);
    PutF32(chunk, brush.rotation_factor);
    bh::ByteWriter action;
    action.WriteI32(brush.link_action);
    Put(chunk, action);
}

// The brush stays untouched until the counts and array lengths have been compared. A bad index or
// trailing item can still fail the read after that, with the brush partly filled.
bool ReadBrushRecord(UChunkFile& chunk, int version, Brush& brush, std::string& error, uint32_t* stored_id)
{
    Reader in(chunk, error);
    std::vector<uint8_t> b;
    if (!in.Take(BRUSH_SAVE_STRUCT_SIZE, b, "the brush head is not 147 bytes")) return false;
    const uint32_t type = bh::ReadU32LE(&b[0]);
    // Colour channels lie in 0..1; the packed colour is computed from them.
    auto channel = [](float c) { return std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.0f; };
    // 1.5 becomes 1, -0.2 becomes 0, and NaN or an infinity becomes 0; clamp alone would let NaN
    // through. Bytes 4 to 115 of the head, the box, pivot and packed colour, are not read.
    const _D3DCOLORVALUE color = {channel(bh::ReadF32LE(&b[116])), channel(bh::ReadF32LE(&b[120])),
                                  channel(bh::ReadF32LE(&b[124])), channel(bh::ReadF32LE(&b[128]))};
    const int32_t surfaces = bh::ReadI32LE(&b[132]);
    const int32_t curved = bh::ReadI32LE(&b[136]);
    const int32_t links = bh::ReadI32LE(&b[140]);
    const uint8_t hidden = b[145], frozen = b[146];
    if (type > MAX_BRUSH_TYPE) return in.Fail("the brush type is unknown");
    // Each surface needs at least its counts array and seven (flat) or two (curved) more.
    if (surfaces < 0 || curved < 0 || int64_t(surfaces) * 8 + int64_t(curved) * 3 > in.Left())
        return in.Fail("the surface counts do not match the arrays of the brush");

    std::vector<uint32_t> link_ids;
    // The same head field has two meanings: from this version on a count of ids, before it the
    // single link itself.
    if (version >= PROJECT_VERSION_LINK_LIST) {
        if (links < 0 || links > in.Left()) return in.Fail("the link count is damaged");
        if (links > 0) {
            if (!in.Take(size_t(links) * 4, b, "the link ids do not match their count")) return false;
            for (int32_t k = 0; k < links; k++) link_ids.push_back(bh::ReadU32LE(&b[4 * k]));
        }
    } else if (links != -1) {
        link_ids.push_back(uint32_t(links));  // an entity index, turned into its id once entities are read
    }

    // Flat surfaces come first, so curved surface s has its counts at surfaces + s. The test
    // against Left above keeps this size within what the chunk can back.
    std::vector<SurfaceCounts> counts(size_t(surfaces) + size_t(curved));
    for (SurfaceCounts& c : counts) {
        if (!in.Take(BRUSH_SURFACE_COUNTS_SIZE, b, "a surface counts record is not 20 bytes")) return false;
        c = {bh::ReadI32LE(&b[0]), bh::ReadI32LE(&b[4]), bh::ReadI32LE(&b[8]), bh::ReadI32LE(&b[12])};
    }
    // Check every array's length before anything is sized from a count.
    const bool custom = type == BRUSH_CUSTOM;
    // Each call of expect looks one array further without taking it, so the calls must name the
    // arrays in their stored order. A flat surface with 4 vertices, 2 triangles and 4 edges needs
    // the lengths 48, 12, 32, 4, 12, 16 and 36.
    int at = 0;
    auto expect = [&](int64_t size) { return in.LengthAhead(at++) == size; };
    for (int32_t s = 0; s < surfaces; s++) {
        const SurfaceCounts& c = counts[s];
        if (!SaneCounts(c)) return in.Fail("a surface count is out of range");
        // The products are formed in 64 bits, so a huge count cannot wrap round to a length that
        // happens to match.
        if (!expect(int64_t(c.vertices) * 12) || !expect(12) || !expect(int64_t(c.vertices) * 8) || !expect(4) ||
            !expect(int64_t(c.tris) * 6) || !expect(int64_t(c.edges) * 4) || !expect(TEX_INFO_FILE_SIZE))
            return in.Fail("a flat surface's arrays do not match its counts");
    }
    for (int32_t s = 0; s < curved; s++) {
        const SurfaceCounts& c = counts[size_t(surfaces) + s];
        if (custom) {
            if (!SaneCounts(c)) return in.Fail("a mesh surface count is out of range");
            if (!expect(int64_t(c.vertices) * 12) || !expect(int64_t(c.vertices) * 12) ||
                !expect(int64_t(c.vertices) * 8) || !expect(int64_t(c.vertices) * 4) || !expect(int64_t(c.tris) * 6) ||
                !expect(int64_t(c.edges) * 4))
                return in.Fail("a mesh surface's arrays do not match its counts");
        } else {
            if (c.cps != 4 && c.cps != 6 && c.cps != 9)
                return in.Fail("a curved surface has a bad control-point count");
            if (!expect(int64_t(c.cps) * 12)) return in.Fail("a curved surface's control points do not match");
        }
        if (!expect(TEX_INFO_FILE_SIZE)) return in.Fail("a surface's mapping is not 36 bytes");
    }

    brush.SetColor(color);
    brush.type = type;
    brush.surface_count = surfaces;
    brush.curved_surface_count = curved;
    brush.is_selected = 0;  // the scene's selection starts empty
    brush.is_hidden = hidden;
    brush.is_frozen = frozen;
    brush.RemoveAllLinkedObjectsID();
    for (uint32_t id : link_ids) brush.AddLinkedObjectID(id);
    // The surface numbers are set before this call and the counts of each surface before
    // AllocMemoryForSurfaceData, because the loops that follow fill the vectors these calls size.
    brush.AllocMemoryForBrushData();
    for (int32_t s = 0; s < surfaces; s++) {
        brush.surface_vertex_count[s] = counts[s].vertices;
        brush.surface_tri_count[s] = counts[s].tris;
        brush.surface_edge_count[s] = counts[s].edges;
    }
    for (int32_t s = 0; s < curved; s++) {
        const SurfaceCounts& c = counts[size_t(surfaces) + s];
        if (custom) {
            brush.curved_surface_vertex_count[s] = c.vertices;
            brush.curved_surface_tri_count[s] = c.tris;
            brush.curved_surface_edge_count[s] = c.edges;
            brush.curved_surface_cp_count[s] = 1;
        } else {
            brush.curved_surface_cp_count[s] = c.cps;
        }
    }
    brush.AllocMemoryForSurfaceData();

    for (int32_t s = 0; s < surfaces; s++) {
        const int32_t vc = counts[s].vertices;
        // These takes repeat the order and the sizes already compared through expect, which is why
        // they carry no message.
        in.Take(size_t(vc) * 12, b, ""), ReadVectors(b, brush.surface_vertices[s]);
        std::vector<_D3DVECTOR> normal(1);
        in.Take(12, b, ""), ReadVectors(b, normal);
        // A surface without vertices has no entry 0 to fill, yet its stored normal must still be
        // taken to reach the next array.
        if (vc > 0) brush.surface_normal[s][0] = normal[0];
        in.Take(size_t(vc) * 8, b, ""), ReadUVs(b, brush.surface_uv[s]);
        in.Take(4, b, "");
        if (vc > 0) brush.surface_diffuse[s][0] = bh::ReadU32LE(b.data());
        in.Take(size_t(counts[s].tris) * 6, b, "");
        // Index values can be checked only now that they have been read.
        if (!ReadTriangles(b, brush.surface_tri_indices[s], vc)) return in.Fail("a triangle index is past its surface");
        in.Take(size_t(counts[s].edges) * 4, b, "");
        if (!ReadEdges(b, brush.surface_edge_indices[s], vc)) return in.Fail("an edge index is past its surface");
        in.Take(TEX_INFO_FILE_SIZE, b, "");
        brush.surface_texture[s] = UnpackTexInfo(b.data());
    }
    for (int32_t s = 0; s < curved; s++) {
        const SurfaceCounts& c = counts[size_t(surfaces) + s];
        if (custom) {
            brush.AllocMemoryForCustomBrush(s);
            in.Take(size_t(c.vertices) * 12, b, ""), ReadVectors(b, brush.curved_surface_vertices[s]);
            in.Take(size_t(c.vertices) * 12, b, ""), ReadVectors(b, brush.curved_surface_normal[s]);
            in.Take(size_t(c.vertices) * 8, b, ""), ReadUVs(b, brush.curved_surface_uv[s]);
            in.Take(size_t(c.vertices) * 4, b, ""), ReadDiffuse(b, brush.curved_surface_diffuse[s]);
            in.Take(size_t(c.tris) * 6, b, "");
            if (!ReadTriangles(b, brush.curved_surface_tri_indices[s], c.vertices))
                return in.Fail("a mesh triangle index is past its surface");
            in.Take(size_t(c.edges) * 4, b, "");
            if (!ReadEdges(b, brush.curved_surface_edge_indices[s], c.vertices))
                return in.Fail("a mesh edge index is past its surface");
        } else {
            in.Take(size_t(c.cps) * 12, b, ""), ReadVectors(b, brush.curved_surface_cp[s]);
        }
        in.Take(TEX_INFO_FILE_SIZE, b, "");
        brush.curved_surface_texture[s] = UnpackTexInfo(b.data());
    }

    // The trailing items; an older file stops early and the rest keep their defaults.
    bool damaged = false;
    uint8_t v[4];
    uint32_t id = NO_ID;
    if (in.Optional(v, damaged)) id = bh::ReadU32LE(v);
    // For the brush's own id a value with the top bit set counts as none, so 0x80000005 becomes
    // NO_ID. The caller's stored_id receives the value unfiltered.
    if (stored_id)
        *stored_id = id;
    else
        brush.SetObjectID(id >= 0x80000000u ? NO_ID : id);
    brush.properties = in.Optional(v, damaged) ? bh::ReadU32LE(v) : 0;
    ReadText(in, brush.name, damaged);
    // Only the low 16 bits count: a stored 65537 reads as 1.
    brush.energy = in.Optional(v, damaged) ? uint16_t(bh::ReadU32LE(v) & 0xFFFF) : 0;
    brush.mass = in.Optional(v, damaged) ? bh::ReadF32LE(v) : 1.0f;
    ReadText(in, brush.death_particle, damaged);
    // An absent item takes over the value before it, so a record that ends after an elasticity of
    // 0.5 gives 0.5 for both frictions too.
    float friction = 0.0f;  // the three are read one after the other into one value
    if (in.Optional(v, damaged)) friction = bh::ReadF32LE(v);
    brush.elasticity = friction;
    if (in.Optional(v, damaged)) friction = bh::ReadF32LE(v);
    brush.static_friction = friction;
    if (in.Optional(v, damaged)) friction = bh::ReadF32LE(v);
    brush.dynamic_friction = friction;
    brush.terrain_vertex_size = {0, 0};
    // Optional handles 4-byte items only, so this one of 8 bytes is taken directly. Once the
    // record is damaged the next array may still be the one that failed, so nothing is taken.
    if (!damaged && in.Left() > 0) {
        if (in.Take(8, b, "the terrain size is not 8 bytes"))
            brush.terrain_vertex_size = {bh::ReadI32LE(&b[0]), bh::ReadI32LE(&b[4])};
        else
            damaged = true;
    }
    // 0.005 and negative values become 0, while 5.0 stays 5.0. NaN is not below 0.01, so the
    // isfinite test has to catch it.
    auto damage = [](float d) { return d < 0.01f || !std::isfinite(d) ? 0.0f : d; };
    brush.coll_dmg = in.Optional(v, damaged) ? damage(bh::ReadF32LE(v)) : 0.0f;
    brush.touch_dmg = in.Optional(v, damaged) ? damage(bh::ReadF32LE(v)) : 0.0f;
    brush.time_scale = in.Optional(v, damaged) ? bh::ReadF32LE(v) : 1.0f;
    brush.rotation_factor = in.Optional(v, damaged) ? bh::ReadF32LE(v) : 1.0f;
    brush.link_action = in.Optional(v, damaged) ? bh::ReadI32LE(v) : 0;
    return !damaged;
}
