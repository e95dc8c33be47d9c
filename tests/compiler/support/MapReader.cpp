/*
 * Reads a map file back into a MapContents and gathers what breaks the format as texts in its
 * problems list, instead of stopping at the first fault. Reader loads the chunks, hands each by
 * name to a method that takes its byte arrays in order through Arrays, and then checks ids and
 * indices across chunks. All of these write to the one map_. A brush's "BrushInfo" has to come
 * before its "BrushData", because the counts in the first give the array lengths of the second.
 * The order of the chunks is checked separately, by MapChunkOrderProblems on the finished
 * contents.
 */
#include "compiler/support/MapReader.h"

#include "foundation/UChunkFile.h"
#include "platform/ByteOrder.h"
#include "support/ChunkList.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace bh_test {

namespace {

using Bytes = std::vector<uint8_t>;

// A chunk as loaded, its arrays still plain bytes. Nothing about their number or lengths is known
// to be right until Arrays::Take has checked it.
struct RawChunk {
    std::string name;
    uint32_t id = 0;
    std::vector<Bytes> arrays;
};

// The arrays of one chunk in order; each Take names what it expects, so a problem says where it is.
class Arrays {
public:
    // Both references must outlive this object. The parse methods keep it as a local and pass
    // map_.problems, so its messages land in the same list as Reader's own.
    Arrays(const RawChunk& chunk, std::vector<std::string>& problems) : chunk_(chunk), problems_(problems) {}

    bool More() const { return next_ < chunk_.arrays.size(); }
    // The next array when it has exactly `length` bytes (any length when length is -1), else null.
    const Bytes* Take(const char* what, int64_t length = -1)
    {
        if (!More()) {
            Problem(std::string("missing ") + what);
            return nullptr;
        }
        // The position moves on before the length is checked. An array of the wrong size is used
        // up, and the next Take still gets the array meant for it.
        const Bytes& a = chunk_.arrays[next_++];
        if (length >= 0 && int64_t(a.size()) != length) {
            Problem(std::string(what) + " has " + std::to_string(a.size()) + " bytes, expected " +
                    std::to_string(length));
            return nullptr;
        }
        // Points into the chunk's own storage, so it stays valid while the chunk does.
        return &a;
    }
    // A text with its NUL as the last byte and no NUL before it.
    bool TakeText(const char* what, std::string& out)
    {
        const Bytes* a = Take(what);
        if (!a) return false;
        // The empty case is tested first because back() and size() - 1 need at least one byte. A
        // lone NUL is a valid empty text: the search then covers 0 bytes.
        if (a->empty() || a->back() != 0 || std::memchr(a->data(), 0, a->size() - 1)) {
            Problem(std::string(what) + " is not one text ending in its NUL");
            return false;
        }
        out.assign(a->begin(), a->end() - 1);
        return true;
    }
    // Called once a chunk's layout has been followed to its end. Methods that give up early skip
    // it, since the arrays they left unread would be reported as surplus.
    void End()
    {
        if (More()) Problem(std::to_string(chunk_.arrays.size() - next_) + " arrays too many");
    }
    void Problem(const std::string& text)
    {
        // The prefix locates the fault, for example "CellData" 3: missing portal sides.
        problems_.push_back("\"" + chunk_.name + "\" " + std::to_string(chunk_.id) + ": " + text);
    }

private:
    const RawChunk& chunk_;
    std::vector<std::string>& problems_;
    size_t next_ = 0;
};

float F(const Bytes& a, size_t at)
{
    return bh::ReadF32LE(a.data() + at);
}
int32_t I(const Bytes& a, size_t at)
{
    return bh::ReadI32LE(a.data() + at);
}
uint32_t U(const Bytes& a, size_t at)
{
    return bh::ReadU32LE(a.data() + at);
}

// Floats and Ints ignore 1 to 3 bytes left over at the end, so 10 bytes would give 2 values.
// Callers rule that out by the length they ask for.
std::vector<float> Floats(const Bytes& a)
{
    std::vector<float> v(a.size() / 4);
    for (size_t k = 0; k < v.size(); k++) v[k] = F(a, 4 * k);
    return v;
}

std::vector<int32_t> Ints(const Bytes& a)
{
    std::vector<int32_t> v(a.size() / 4);
    for (size_t k = 0; k < v.size(); k++) v[k] = I(a, 4 * k);
    return v;
}

// A count that arrays of `unit` bytes each are sized from: 0 .. 16 M, so a wrong one cannot ask for memory.
bool SaneCount(Arrays& in, int64_t count, const char* what)
{
    // The limit itself, 16777216, is allowed. Taking the count as int64_t keeps an unsigned value
    // above 2^31 positive, so it is refused as too large instead of turning negative.
    if (count >= 0 && count <= (int64_t(1) << 24)) return true;
    in.Problem(std::string(what) + " " + std::to_string(count) + " is out of range");
    return false;
}

MapLightmapRecord LightmapRecord(const Bytes& a)
{
    // Filled by position, so the members of MapLightmapRecord must stay in file order: an unsigned
    // number, four floats, a signed number, 24 bytes in all.
    return {U(a, 0), F(a, 4), F(a, 8), F(a, 12), F(a, 16), I(a, 20)};
}

MapTexRecord TexRecord(const Bytes& a)
{
    MapTexRecord t;
    // The three pairs lie one after another: shift at 0 and 4, scale at 8 and 12, size at 16 and
    // 20.
    for (int k = 0; k < 2; k++) t.shift[k] = F(a, 4 * k), t.scale[k] = F(a, 8 + 4 * k), t.size[k] = F(a, 16 + 4 * k);
    t.rotation = F(a, 24);
    // Three single bytes put the index at the odd offset 31 and the last flag at 35, which makes
    // the 36 bytes that SurfaceData asks for.
    t.flip_u = a[28], t.flip_v = a[29], t.locked = a[30];
    t.index = I(a, 31);
    t.fitted = a[35];
    return t;
}

// Good for one Read, which moves map_ out at the end.
class Reader {
public:
    explicit Reader(const std::string& path) : path_(path) {}
    MapContents Read();

private:
    void Load();
    void BrushInfo(const RawChunk& c);
    void BrushData(const RawChunk& c);
    bool SurfaceInfos(Arrays& in, MapBrush& b);
    void SurfaceData(Arrays& in, MapSurface& s, bool custom_mesh);
    void Physics(Arrays& in, MapBrush& b);
    void Entity(const RawChunk& c);
    void Portal(const RawChunk& c);
    void Cell(const RawChunk& c);
    void OctalTree(const RawChunk& c);
    void MPGames(const RawChunk& c);
    void AIGroups(const RawChunk& c);
    void SceneChunk(const RawChunk& c);
    void CheckIds();
    void CheckIndices();
    void Problem(const std::string& text) { map_.problems.push_back(text); }

    std::string path_;
    std::vector<RawChunk> chunks_;
    MapContents map_;
    std::map<std::string, std::vector<uint32_t>> ids_;  // per chunk name, the ids in file order
    // Counts the "BrushData" chunks that found their brush; CheckIds compares it with the number
    // of brushes.
    size_t brush_data_read_ = 0;
};

void Reader::Load()
{
    for (Chunk& c : ReadChunks(path_)) chunks_.push_back({std::move(c.name), c.id, std::move(c.arrays)});
    // This does not stop the reading: the caller still gets a MapContents, with this entry among
    // its problems.
    if (chunks_.empty()) Problem("not a chunk file, or one without chunks: " + path_);
}

// Reads one header per surface, with the control points right behind it when the surface has them.
// False means the array sequence can no longer be followed; the surfaces read up to then stay in
// the brush.
bool Reader::SurfaceInfos(Arrays& in, MapBrush& b)
{
    bool seen_curved = false;
    for (int32_t s = 0; s < b.surface_count; s++) {
        const Bytes* a = in.Take("NEW_SURFACE_INFO", 20);
        if (!a) return false;
        MapSurface surface;
        surface.vertex_count = I(*a, 0), surface.cp_count = I(*a, 4), surface.triangle_count = I(*a, 8);
        surface.dynamic_count = I(*a, 12), surface.type = U(*a, 16);
        const bool custom = b.type == 12;
        // In a custom mesh every surface is a mesh kept in the curved slots.
        surface.curved = custom || (surface.type != 1 && surface.type != 5);
        if (surface.curved) seen_curved = true;
        // Flat surfaces come first and curved ones after them, so one flat surface behind a curved
        // one breaks the order.
        if (!surface.curved && seen_curved) in.Problem("a flat surface after a curved one");
        if (surface.type == 5 && b.type != 14)
            in.Problem("a terrain surface in a brush of type " + std::to_string(b.type));
        if (!custom && surface.type == 1 && b.type == 14) in.Problem("a terrain brush's flat surface of type 1");
        // Checked before anything is sized from them. The control point count is used just below,
        // the other three when SurfaceData reads the matching "BrushData".
        if (!SaneCount(in, surface.vertex_count, "vertex count") || !SaneCount(in, surface.cp_count, "cp count") ||
            !SaneCount(in, surface.triangle_count, "triangle count") ||
            !SaneCount(in, surface.dynamic_count, "dynamic lightmap count"))
            return false;
        if (surface.curved && !custom) {
            // Types 2, 3 and 4 have exactly 4, 6 and 9 control points, and type 0 takes the counts
            // that have no type of their own. Type 0 with 5 points passes, type 0 with 9 or type 3
            // with 4 does not. For other types -1 matches nothing, as negative counts were refused
            // above.
            const int32_t expected = surface.type == 2 ? 4 : surface.type == 3 ? 6 : surface.type == 4 ? 9 : -1;
            const bool other =
                surface.type == 0 && surface.cp_count != 4 && surface.cp_count != 6 && surface.cp_count != 9;
            if (surface.cp_count != expected && !other)
                in.Problem("surface type " + std::to_string(surface.type) + " with " +
                           std::to_string(surface.cp_count) + " control points");
            // A curved surface is stored by its control points alone, which is why SurfaceData
            // looks for no vertex arrays in it.
            if (surface.vertex_count != 0 || surface.triangle_count != 0) in.Problem("a curved surface with vertices");
            // Three floats to a point, so 4 points take 48 bytes.
            const Bytes* cp = in.Take("control points", int64_t(surface.cp_count) * 12);
            if (!cp) return false;
            surface.control_points = Floats(*cp);
        } else if (surface.cp_count != 0) {
            in.Problem("a mesh surface with control points");
        }
        b.surfaces.push_back(std::move(surface));
    }
    return true;
}

void Reader::BrushInfo(const RawChunk& c)
{
    Arrays in(c, map_.problems);
    MapBrush b;
    // 73 bytes: fields of four bytes up to offset 71, then the single byte link_action.
    const Bytes* h = in.Take("NEW_BRUSH_SAVE_STRUCT", 73);
    if (!h) return;
    b.type = U(*h, 0), b.properties = U(*h, 4), b.color = U(*h, 8);
    for (int k = 0; k < 4; k++) b.color_vector[k] = F(*h, 12 + 4 * k);
    b.surface_count = I(*h, 28), b.linked_object_count = I(*h, 32);
    b.id = U(*h, 36), b.energy = U(*h, 40);
    b.mass = F(*h, 44), b.collision_damage = F(*h, 48), b.touch_damage = F(*h, 52);
    b.terrain_vertex_size[0] = I(*h, 56), b.terrain_vertex_size[1] = I(*h, 60);
    b.name_len = U(*h, 64), b.death_particle_len = U(*h, 68), b.link_action = (*h)[72];
    if (b.type > 14) in.Problem("brush type " + std::to_string(b.type));
    // The file gives energy 32 bits, but only values up to 65535 are accepted.
    if (b.energy > 0xFFFF) in.Problem("energy wider than 16 bits");
    // A brush with an unusable count is stored all the same, so that the brushes after it keep the
    // position that equals their chunk id. BrushData looks them up by that position.
    if (!SaneCount(in, b.surface_count, "surface count") || !SaneCount(in, b.linked_object_count, "link count") ||
        !SaneCount(in, b.name_len, "name length") || !SaneCount(in, b.death_particle_len, "death particle length")) {
        map_.brushes.push_back(b);
        return;
    }
    // The link, name and particle arrays exist only when their count is above 0. Taking one
    // regardless would use up the array that follows, for a brush without any of them the first
    // surface header.
    if (b.linked_object_count > 0)
        if (const Bytes* a = in.Take("linked ids", int64_t(b.linked_object_count) * 4))
            for (int32_t k = 0; k < b.linked_object_count; k++) b.links.push_back(U(*a, 4 * k));
    // These texts have their length in the header and no NUL at the end, so TakeText would refuse
    // them.
    if (b.name_len > 0)
        if (const Bytes* a = in.Take("name", b.name_len)) b.name.assign(a->begin(), a->end());
    if (b.death_particle_len > 0)
        if (const Bytes* a = in.Take("death particle", b.death_particle_len))
            b.death_particle.assign(a->begin(), a->end());
    if (b.name.find('\0') != std::string::npos || b.death_particle.find('\0') != std::string::npos)
        in.Problem("a brush text holds a NUL");
    // End is only asked when all surfaces were read. The brush is stored in either case.
    if (SurfaceInfos(in, b)) in.End();
    map_.brushes.push_back(std::move(b));
}

void Reader::SurfaceData(Arrays& in, MapSurface& s, bool custom_mesh)
{
    const int64_t v = s.vertex_count, t = s.triangle_count;
    // Flat surfaces and custom meshes bring vertex data. The two differ in one array: a flat
    // surface has lightmap coordinates before its triangles, a custom mesh has vertex colours
    // after them. Arrays for 0 vertices must still be there, with 0 bytes.
    if (!s.curved || custom_mesh) {
        if (const Bytes* a = in.Take("positions", v * 12)) s.positions = Floats(*a);
        if (const Bytes* a = in.Take("texture coordinates", v * 8)) s.uvs = Floats(*a);
        if (!custom_mesh)
            if (const Bytes* a = in.Take("lightmap coordinates", v * 8)) s.lightmap_uvs = Floats(*a);
        // Three 16-bit vertex numbers make 6 bytes per triangle. Each must be below the vertex
        // count, so with 4 vertices 3 is the highest allowed.
        if (const Bytes* a = in.Take("triangles", t * 6)) {
            for (size_t k = 0; k < a->size() / 2; k++) {
                s.triangles.push_back(bh::ReadU16LE(a->data() + 2 * k));
                if (s.triangles.back() >= v)
                    in.Problem("a triangle names vertex " + std::to_string(s.triangles.back()));
            }
        }
        if (custom_mesh)
            if (const Bytes* a = in.Take("vertex colours", v * 4))
                for (size_t k = 0; k < a->size() / 4; k++) s.colours.push_back(U(*a, 4 * k));
    }
    // Both records follow for every surface, curved ones included, and then as many dynamic
    // records as the "BrushInfo" header announced.
    if (const Bytes* a = in.Take("TEX_INFO", 36)) s.tex = TexRecord(*a);
    if (const Bytes* a = in.Take("LIGHTMAP_INFO", 24)) s.lightmap = LightmapRecord(*a);
    for (int32_t k = 0; k < s.dynamic_count; k++)
        if (const Bytes* a = in.Take("dynamic LIGHTMAP_INFO", 24)) s.dynamic.push_back(LightmapRecord(*a));
}

// Reads the last part of a "BrushData" chunk: a header of 108 bytes ending in three counts, then
// one array for each count. The arrays are taken even for a count of 0.
void Reader::Physics(Arrays& in, MapBrush& b)
{
    const Bytes* h = in.Take("DummyData", 108);
    if (!h) return;
    b.physics_mass = F(*h, 0);
    for (int k = 0; k < 3; k++) b.center[k] = F(*h, 4 + 4 * k);
    b.static_friction = F(*h, 16), b.dynamic_friction = F(*h, 20), b.elasticity = F(*h, 24), b.time_scale = F(*h, 28);
    for (int k = 0; k < 16; k++) b.inertia[k] = F(*h, 32 + 4 * k);
    b.point_count = I(*h, 96), b.edge_count = I(*h, 100), b.face_count = I(*h, 104);
    if (!SaneCount(in, b.point_count, "point count") || !SaneCount(in, b.edge_count, "edge count") ||
        !SaneCount(in, b.face_count, "face count"))
        return;
    if (const Bytes* a = in.Take("physics points", int64_t(b.point_count) * 12)) b.points = Floats(*a);
    if (const Bytes* a = in.Take("physics edges", int64_t(b.edge_count) * 8)) b.edges = Ints(*a);
    if (const Bytes* a = in.Take("physics faces", int64_t(b.face_count) * 24)) b.faces = Ints(*a);
    for (int32_t e : b.edges)
        if (e < 0 || e >= b.point_count) in.Problem("a physics edge names point " + std::to_string(e));
    // A face is six numbers, first three points and then three edges. Entry 7 is 7 % 6 = 1 and is
    // held against the points, entry 10 gives 4 and is held against the edges.
    for (size_t k = 0; k < b.faces.size(); k++) {
        const int32_t limit = k % 6 < 3 ? b.point_count : b.edge_count;
        if (b.faces[k] < 0 || b.faces[k] >= limit) in.Problem("a physics face index " + std::to_string(b.faces[k]));
    }
}

void Reader::BrushData(const RawChunk& c)
{
    Arrays in(c, map_.problems);
    // The chunk id is the brush's position among the "BrushInfo" chunks read so far, so a brush
    // whose info has not come yet cannot be filled.
    if (c.id >= map_.brushes.size()) {
        in.Problem("no \"BrushInfo\" for this brush");
        return;
    }
    MapBrush& b = map_.brushes[c.id];
    // The surfaces are visited in the order SurfaceInfos stored them; nothing in this chunk says
    // which surface an array belongs to.
    for (MapSurface& s : b.surfaces) SurfaceData(in, s, b.type == 12);
    Physics(in, b);
    in.End();
    brush_data_read_++;
}

void Reader::Entity(const RawChunk& c)
{
    Arrays in(c, map_.problems);
    MapEntity e;
    // Keeps a raw copy of the arrays without the last one, which in this layout is the object id.
    for (const Bytes& a : c.arrays) e.arrays.push_back(a);
    if (!e.arrays.empty()) e.arrays.pop_back();
    in.TakeText("type text", e.type);
    if (const Bytes* a = in.Take("position", 12))
        for (int k = 0; k < 3; k++) e.position[k] = F(*a, 4 * k);
    in.TakeText("variable name", e.variable_name);
    const Bytes* links = in.Take("link count", 4);
    // The id array is there only when the count is above 0.
    if (links && U(*links, 0) > 0 && SaneCount(in, U(*links, 0), "link count"))
        if (const Bytes* a = in.Take("linked ids", int64_t(U(*links, 0)) * 4))
            for (size_t k = 0; k < a->size() / 4; k++) e.links.push_back(U(*a, 4 * k));
    const Bytes* count = in.Take("parameter count", 4);
    if (count) e.parameter_count = U(*count, 0);
    if (!count || !SaneCount(in, e.parameter_count, "parameter count")) return;
    // Nine entries for the types 0 to 8, so a type must be checked before it is used as an index.
    // Type 4, for example, needs a value of 12 bytes, and types 6 to 8 are texts of their own
    // length.
    static const int64_t VALUE_LENGTH[] = {1, 4, 4, 8, 12, 20, -1, -1, -1};  // by type; -1 a text
    // Each parameter is four arrays: name, checksum, type and value. Only their form is checked
    // here; the values are not stored one by one.
    for (uint32_t p = 0; p < e.parameter_count; p++) {
        std::string name;
        in.TakeText("parameter name", name);
        in.Take("parameter checksum", 4);
        const Bytes* type = in.Take("parameter type", 4);
        // Without a known type the length of the value is unknown too, so the reading of this
        // entity ends here and it is not stored.
        if (!type || U(*type, 0) > 8) {
            in.Problem("a parameter type outside 0..8");
            return;
        }
        std::string text;
        if (VALUE_LENGTH[U(*type, 0)] < 0)
            in.TakeText("parameter text", text);
        else
            in.Take("parameter value", VALUE_LENGTH[U(*type, 0)]);
    }
    if (const Bytes* a = in.Take("hidden flag", 1)) e.hidden = (*a)[0];
    if (const Bytes* a = in.Take("object id", 4)) e.object_id = U(*a, 0);
    in.End();
    map_.entities.push_back(std::move(e));
}

void Reader::Portal(const RawChunk& c)
{
    Arrays in(c, map_.problems);
    // 136 bytes: twelve floats of bounds, three of pivot, twelve 16-bit indices from 60, six
    // floats of normal from 84, and from 108 the fields that come per side, with the owner among
    // them.
    const Bytes* a = in.Take("PORTAL", 136);
    if (!a) return;
    MapPortal p;
    for (int k = 0; k < 12; k++) p.bounds[k] = F(*a, 4 * k);
    for (int k = 0; k < 3; k++) p.pivot[k] = F(*a, 48 + 4 * k);
    for (int k = 0; k < 12; k++) p.partindices[k] = bh::ReadU16LE(a->data() + 60 + 2 * k);
    for (int k = 0; k < 6; k++) p.normal[k] = F(*a, 84 + 4 * k);
    // The per-side fields are stored as pairs: side 0 reads offsets 108, 116 and 128, side 1 reads
    // 112, 120 and 132. The owner lies between the counts and the cells, at 124.
    for (int k = 0; k < 2; k++) {
        p.pvp_address[k] = U(*a, 108 + 4 * k);
        p.pvp_count[k] = I(*a, 116 + 4 * k);
        p.cell[k] = I(*a, 128 + 4 * k);
    }
    p.portalowner = I(*a, 124);
    // The four corners as two triangles, 0 1 2 and 0 2 3, followed by the same two the other way
    // round.
    static const uint16_t PARTS[12] = {0, 1, 2, 0, 2, 3, 2, 1, 0, 3, 2, 0};
    if (std::memcmp(p.partindices, PARTS, sizeof PARTS) != 0) in.Problem("partindices are not the two fixed windings");
    for (int side = 0; side < 2; side++) {
        // Each side has a list array even when its count is 0. Every entry in it is four numbers,
        // 16 bytes.
        if (!SaneCount(in, p.pvp_count[side], "PVPcount")) return;
        const Bytes* list = in.Take("visible list", int64_t(p.pvp_count[side]) * 16);
        if (!list) continue;
        for (int32_t k = 0; k < p.pvp_count[side]; k++)
            p.visible[side].push_back(
                {I(*list, 16 * k), I(*list, 16 * k + 4), I(*list, 16 * k + 8), I(*list, 16 * k + 12)});
    }
    in.End();
    map_.portals.push_back(std::move(p));
}

void Reader::Cell(const RawChunk& c)
{
    Arrays in(c, map_.problems);
    const Bytes* a = in.Take("CELL", 45);
    if (!a) return;
    MapCell cell;
    // Each count is followed by an address word for the list it sizes. The portal count has two,
    // at 20 and 24, because it sizes two lists. The single byte at 36 moves the last count to 37
    // and its address to 41, which ends the record at 45.
    cell.objectcount = I(*a, 0), cell.addresses[0] = U(*a, 4);
    cell.entitycount = I(*a, 8), cell.addresses[1] = U(*a, 12);
    cell.portalcount = I(*a, 16), cell.addresses[2] = U(*a, 20), cell.addresses[3] = U(*a, 24);
    cell.occludercount = I(*a, 28), cell.addresses[4] = U(*a, 32);
    cell.can_see_outside = (*a)[36];
    cell.render_group_count = I(*a, 37), cell.addresses[5] = U(*a, 41);
    // The lists follow the header in this order, all present even when empty. The portal count
    // stands in the table twice, as portals and sides run in parallel. The entries point into
    // `cell`, so it may only be moved once the loop is done.
    struct List {
        int32_t count;
        std::vector<int32_t>* out;
        const char* what;
    } lists[] = {{cell.objectcount, &cell.objects, "brush indices"},
                 {cell.entitycount, &cell.entities, "entity indices"},
                 {cell.portalcount, &cell.portals, "portal numbers"},
                 {cell.portalcount, &cell.portal_sides, "portal sides"},
                 {cell.occludercount, &cell.occluders, "occluder numbers"},
                 {cell.render_group_count, &cell.render_groups, "render group numbers"}};
    for (const List& l : lists) {
        if (!SaneCount(in, l.count, l.what)) return;
        if (const Bytes* list = in.Take(l.what, int64_t(l.count) * 4)) *l.out = Ints(*list);
    }
    // A side is an index into the two cells of a portal, so only 0 and 1 make sense.
    for (int32_t side : cell.portal_sides)
        if (side != 0 && side != 1) in.Problem("a portal side " + std::to_string(side));
    in.End();
    map_.cells.push_back(std::move(cell));
}

void Reader::OctalTree(const RawChunk& c)
{
    Arrays in(c, map_.problems);
    // Set before anything is checked, so it says that the chunk was there and not that its leaves
    // were readable.
    map_.has_octal_tree = true;
    const Bytes* n = in.Take("leaf count", 4);
    if (!n || !SaneCount(in, I(*n, 0), "leaf count")) return;
    for (int32_t k = 0; k < I(*n, 0); k++) {
        const Bytes* a = in.Take("OCTAL_LEAF", 88);
        if (!a) return;
        MapOctalLeaf l;
        l.type = U(*a, 0);
        for (int j = 0; j < 3; j++)
            l.min[j] = F(*a, 4 + 4 * j), l.max[j] = F(*a, 16 + 4 * j), l.half[j] = F(*a, 28 + 4 * j);
        l.size = F(*a, 40), l.parent = I(*a, 44);
        // The eight child numbers fill offsets 48 to 79; the brush count and an address word
        // complete the 88 bytes.
        for (int j = 0; j < 8; j++) l.child[j] = I(*a, 48 + 4 * j);
        l.brush_count = I(*a, 80), l.brush_list_address = U(*a, 84);
        if (l.type > 2) in.Problem("leaf type " + std::to_string(l.type));
        // Only leaves of type 2 carry brushes. Type 0 is a node with children, as CheckIndices
        // treats it.
        if (l.type != 2 && l.brush_count != 0) in.Problem("a node or empty leaf with brushes");
        if (!SaneCount(in, l.brush_count, "leaf brush count")) return;
        // A leaf without brushes has no list array at all, unlike the lists of a cell, so the next
        // array is already the next leaf.
        if (l.brush_count > 0)
            if (const Bytes* list = in.Take("leaf brushes", int64_t(l.brush_count) * 4)) l.brushes = Ints(*list);
        map_.octal_tree.push_back(std::move(l));
    }
    in.End();
}

void Reader::MPGames(const RawChunk& c)
{
    Arrays in(c, map_.problems);
    in.TakeText("map name", map_.map_name);
    const Bytes* n = in.Take("game count", 4);
    if (!n) return;
    if (U(*n, 0) > 8) in.Problem("more than 8 games");
    // Stops at 8 names whatever the count says. With 9 games there are two problems: the count
    // itself, and one array left over for End.
    for (uint32_t k = 0; k < U(*n, 0) && k < 8; k++) {
        std::string name;
        if (in.TakeText("game name", name)) map_.mp_games.push_back(name);
    }
    in.End();
}

void Reader::AIGroups(const RawChunk& c)
{
    Arrays in(c, map_.problems);
    const Bytes* n = in.Take("group count", 4);
    if (!n || !SaneCount(in, U(*n, 0), "group count")) return;
    const uint32_t groups = U(*n, 0);
    // Every group has its name and then one relation to each group, itself included. Three groups
    // therefore take 1 + 3 x (1 + 3) = 13 arrays.
    for (uint32_t g = 0; g < groups; g++) {
        // The name may have any length and is stored without a NUL, so the array's size alone ends
        // it.
        const Bytes* name = in.Take("group name");
        if (!name) return;
        MapAIGroup group;
        group.name.assign(name->begin(), name->end());
        if (group.name.find('\0') != std::string::npos) in.Problem("a group name holds a NUL");
        for (uint32_t j = 0; j < groups; j++) {
            const Bytes* r = in.Take("SGroupRelation", 8);
            if (!r) return;
            MapRelation relation{I(*r, 0), (*r)[4], {(*r)[5], (*r)[6], (*r)[7]}};
            if (relation.type < 0 || relation.type > 2) in.Problem("a relation type " + std::to_string(relation.type));
            group.relations.push_back(relation);
        }
        map_.ai_groups.push_back(std::move(group));
    }
    in.End();
}

// Handles the chunks with short layouts and is also where unknown names end up, so a new kind of
// chunk is reported until it gets a branch here or in Read.
void Reader::SceneChunk(const RawChunk& c)
{
    Arrays in(c, map_.problems);
    const std::string& n = c.name;
    if (n == "FileID") {
        in.TakeText("file id", map_.file_id);
        in.End();
    } else if (n == "BrushInitialCount") {
        const Bytes* s = in.Take("surface total", 4);
        const Bytes* p = in.Take("control point total", 4);
        if (s) map_.initial_surfaces = U(*s, 0);
        if (p) map_.initial_control_points = U(*p, 0);
        in.End();
    } else if (n == "LightmapData") {
        // One page to a chunk, 256 x 256 pixels of 3 bytes, or 196608 bytes. Surfaces refer to a
        // page by its position in this list.
        if (const Bytes* a = in.Take("page", 256 * 256 * 3)) map_.lightmap_pages.push_back(*a);
        in.End();
    } else if (n == "MaterialData") {
        const Bytes* a = in.Take("material", 64);
        if (!a) return;
        const char* p = reinterpret_cast<const char*>(a->data());
        // Two fields of 32 bytes, each of which should contain a NUL. strnlen below keeps the copy
        // inside its field when one does not.
        if (!std::memchr(p, 0, 32) || !std::memchr(p + 32, 0, 32)) in.Problem("a material field without its NUL");
        map_.materials.emplace_back(std::string(p, strnlen(p, 32)), std::string(p + 32, strnlen(p + 32, 32)));
        in.End();
    } else if (n == "RenderGroup") {
        const Bytes* count = in.Take("brush count", 4);
        if (!count || !SaneCount(in, I(*count, 0), "brush count")) return;
        if (const Bytes* a = in.Take("brush indices", int64_t(I(*count, 0)) * 4))
            map_.render_groups.push_back(Ints(*a));
        in.End();
    } else if (n == "OccluderData") {
        const Bytes* a = in.Take("OCCLUDER", 68);
        if (!a) return;
        MapOccluder o;
        for (int k = 0; k < 12; k++) o.bounds[k] = F(*a, 4 * k);
        for (int k = 0; k < 3; k++) o.normal[k] = F(*a, 48 + 4 * k);
        o.d = F(*a, 60), o.owner = I(*a, 64);
        map_.occluders.push_back(o);
        in.End();
    } else if (n == "SoundTraceData") {
        // Like has_octal_tree, this records that the chunk exists even if its table is missing.
        map_.has_sound = true;
        const Bytes* a = in.Take("sound table");
        if (!a) return;
        if (a->size() % 4) in.Problem("a sound table of " + std::to_string(a->size()) + " bytes");
        // Four bytes to an entry: a 16-bit number and two single bytes. The condition leaves out
        // an incomplete entry at the end, which the check above has reported.
        for (size_t k = 0; k + 4 <= a->size(); k += 4)
            map_.sound.push_back({bh::ReadU16LE(a->data() + k), (*a)[k + 2], (*a)[k + 3]});
        in.End();
    } else if (n == "Decals") {
        const Bytes* count = in.Take("decal count", 4);
        if (!count || !SaneCount(in, U(*count, 0), "decal count")) return;
        for (uint32_t k = 0; k < U(*count, 0); k++)
            if (const Bytes* a = in.Take("decal record", 124)) map_.decals.push_back(*a);
        in.End();
    } else {
        in.Problem("a chunk no map holds");
    }
}

// Chunk ids are array positions: 0, 1, 2, ... in file order (materials from 1); the one-off chunks have their
// fixed ids.
void Reader::CheckIds()
{
    static const std::map<std::string, uint32_t> FIXED = {
        {"FileID", 0xFFFFFFFF},  {"BrushInitialCount", 0}, {"OctalTree", 0},        {"SoundTraceData", 0},
        {"MPGames", 0xFFFFFFFF}, {"Decals", 0xFFFFFFFF},   {"AIGroups", 0xFFFFFFFF}};
    // Only names that occurred are in ids_, so a chunk that is absent goes unnoticed here;
    // MapChunkOrderProblems looks for those.
    for (const auto& [name, ids] : ids_) {
        auto fixed = FIXED.find(name);
        if (fixed != FIXED.end()) {
            if (ids.size() != 1 || ids[0] != fixed->second) Problem("\"" + name + "\" must be one chunk with its id");
            continue;
        }
        // Materials count from 1, so the third material chunk must have id 3 while the third brush
        // has id 2.
        const uint32_t first = name == "MaterialData" ? 1 : 0;
        for (size_t k = 0; k < ids.size(); k++)
            if (ids[k] != first + k)
                Problem("\"" + name + "\" chunk " + std::to_string(k) + " has id " + std::to_string(ids[k]));
    }
    if (brush_data_read_ != map_.brushes.size()) Problem("\"BrushInfo\" and \"BrushData\" counts differ");
    // Adds up surfaces and control points again to compare them with the totals in the file. The
    // control points of custom meshes (type 12) are left out of the sum.
    uint32_t surfaces = 0, points = 0;
    for (const MapBrush& b : map_.brushes) {
        surfaces += uint32_t(b.surfaces.size());
        for (const MapSurface& s : b.surfaces) points += b.type == 12 ? 0 : uint32_t(s.cp_count);
    }
    if (surfaces != map_.initial_surfaces || points != map_.initial_control_points)
        Problem("\"BrushInitialCount\" does not sum the brushes");
}

// Has to run after all chunks are read, because some refer to later ones: portals name cells, and
// cells name render groups, whose chunks follow theirs.
void Reader::CheckIndices()
{
    const int64_t brushes = int64_t(map_.brushes.size()), entities = int64_t(map_.entities.size());
    const int64_t portals = int64_t(map_.portals.size()), cells = int64_t(map_.cells.size());
    const int64_t occluders = int64_t(map_.occluders.size()), groups = int64_t(map_.render_groups.size());
    const int64_t leaves = int64_t(map_.octal_tree.size()), pages = int64_t(map_.lightmap_pages.size());
    // Only reports. Code that goes on to index with the value has to test the range itself, as the
    // portal owner check does.
    auto within = [this](int64_t v, int64_t limit, const std::string& what) {
        if (v < 0 || v >= limit)
            Problem(what + " " + std::to_string(v) + " names nothing (limit " + std::to_string(limit) + ")");
    };
    for (size_t p = 0; p < map_.portals.size(); p++) {
        const MapPortal& portal = map_.portals[p];
        within(portal.portalowner, brushes, "portal owner");
        if (portal.portalowner >= 0 && portal.portalowner < brushes && map_.brushes[portal.portalowner].type != 11)
            Problem("portal " + std::to_string(p) + " is owned by a brush that is no portal");
        for (int side = 0; side < 2; side++) {
            // -1 is allowed and means there is no cell on that side.
            if (portal.cell[side] != -1) within(portal.cell[side], cells, "portal cell");
            for (const MapPortalLeaf& l : portal.visible[side]) within(l.portal, portals, "visible portal");
        }
    }
    for (const MapCell& c : map_.cells) {
        for (int32_t v : c.objects) within(v, brushes, "cell brush");
        for (int32_t v : c.entities) within(v, entities, "cell entity");
        for (int32_t v : c.portals) within(v, portals, "cell portal");
        for (int32_t v : c.occluders) within(v, occluders, "cell occluder");
        for (int32_t v : c.render_groups) within(v, groups, "cell render group");
    }
    for (const auto& g : map_.render_groups)
        for (int32_t v : g) within(v, brushes, "render group brush");
    for (const MapOccluder& o : map_.occluders) within(o.owner, brushes, "occluder owner");
    for (size_t k = 0; k < map_.octal_tree.size(); k++) {
        const MapOctalLeaf& l = map_.octal_tree[k];
        // The first leaf is the root and must have parent -1. Every other leaf needs a parent that
        // exists.
        if (k == 0 ? l.parent != -1 : (l.parent < 0 || l.parent >= leaves))
            Problem("leaf parent " + std::to_string(l.parent));
        // Children are only checked for nodes; what leaves of other types hold in those fields is
        // ignored.
        if (l.type == 0)
            for (int32_t child : l.child) within(child, leaves, "leaf child");
        for (int32_t v : l.brushes) within(v, brushes, "leaf brush");
    }
    for (const MapBrush& b : map_.brushes)
        for (const MapSurface& s : b.surfaces) {
            // The upper limit is included because material ids start at 1, and 0 is accepted as
            // well. With 5 materials the valid numbers are 0 to 5.
            if (s.tex.index < 0 || s.tex.index > int64_t(map_.materials.size()))
                Problem("a surface names material " + std::to_string(s.tex.index));
            const uint32_t page = s.lightmap.lightmap;
            // 0xFFFFFFFF is accepted as a page number that refers to no page. Page 0 passes even
            // in a map without pages, since the limit is never less than 1.
            if (page != 0xFFFFFFFF && int64_t(page) >= std::max<int64_t>(pages, 1))
                Problem("a surface names lightmap page " + std::to_string(page));
        }
}

MapContents Reader::Read()
{
    Load();
    for (const RawChunk& c : chunks_) {
        // Names and ids are kept in file order for the checks that follow: CheckIds uses ids_, and
        // MapChunkOrderProblems later uses chunk_names.
        map_.chunk_names.push_back(c.name);
        map_.chunk_ids.push_back(c.id);
        ids_[c.name].push_back(c.id);
        if (c.name == "BrushInfo")
            BrushInfo(c);
        else if (c.name == "BrushData")
            BrushData(c);
        else if (c.name == "EntityData")
            Entity(c);
        else if (c.name == "PortalData")
            Portal(c);
        else if (c.name == "CellData")
            Cell(c);
        else if (c.name == "OctalTree")
            OctalTree(c);
        else if (c.name == "MPGames")
            MPGames(c);
        else if (c.name == "AIGroups")
            AIGroups(c);
        else
            SceneChunk(c);
    }
    if (map_.file_id != "Ironwhistle World v2.1") Problem("the file id is \"" + map_.file_id + "\"");
    CheckIds();
    CheckIndices();
    // map_ is a member, so without the explicit move it would be copied.
    return std::move(map_);
}

}  // namespace

MapContents ReadMap(const std::string& path)
{
    // A damaged map still gives a result, so callers have to look at its problems before relying
    // on the rest.
    return Reader(path).Read();
}

std::vector<std::string> MapChunkOrderProblems(const MapContents& map, bool entity_update)
{
    std::vector<std::string> order = {"FileID",       "BrushInfo",  "BrushInitialCount", "BrushData", "LightmapData",
                                      "MaterialData", "EntityData", "PortalData",        "CellData",  "RenderGroup",
                                      "OccluderData", "OctalTree",  "SoundTraceData",    "MPGames",   "Decals",
                                      "AIGroups"};
    // In a file written by an entity update these two kinds of chunk stand at the end, behind
    // "AIGroups", and no longer in their usual places.
    if (entity_update) {
        order.erase(std::find(order.begin(), order.end(), "EntityData"));
        order.erase(std::find(order.begin(), order.end(), "MPGames"));
        order.push_back("EntityData");
        order.push_back("MPGames");
    }
    std::vector<std::string> problems;
    // `at` only moves forward, so repeated chunks of one name and kinds that are left out both
    // pass. If "PortalData" follows "CellData", the search runs off the end, the chunk is
    // reported, and the search for the next one starts from the top again.
    size_t at = 0;
    for (size_t k = 0; k < map.chunk_names.size(); k++) {
        const std::string& name = map.chunk_names[k];
        while (at < order.size() && order[at] != name) at++;
        if (at == order.size()) {
            problems.push_back("chunk " + std::to_string(k) + " \"" + name + "\" is out of order");
            at = 0;
        }
    }
    // The walk above accepts gaps and repeats, so the chunks that must occur exactly once are
    // counted separately.
    for (const char* once :
         {"FileID", "BrushInitialCount", "OctalTree", "SoundTraceData", "MPGames", "Decals", "AIGroups"})
        if (std::count(map.chunk_names.begin(), map.chunk_names.end(), once) != 1)
            problems.push_back(std::string("\"") + once + "\" is not there exactly once");
    return problems;
}

}  // namespace bh_test
