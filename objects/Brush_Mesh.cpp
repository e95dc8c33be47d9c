// The custom mesh brush: ready-made triangle meshes read from a ".msh" chunk file into the curved-surface
// slots (one placeholder control point each, never tessellated), turned for the view they were placed in
// and centred on the pivot.
//
// A mesh file is outside input. Every surface is read and checked completely (array lengths against the
// counts, every triangle index against the vertex count) into a staging list before the brush or the
// scene's material table is touched, so a damaged file leaves the brush without surfaces and enters no
// material.
#include "objects/Brush.h"

#include "foundation/UChunkFile.h"
#include "platform/ByteOrder.h"
#include "platform/CaseCompare.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/Log.h"
#include "windows/TextureDlg.h"

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr size_t MESH_INFO_SIZE = 16;         // four signed 32-bit values: [1] vertices, [2] triangles
constexpr size_t MESH_MATERIAL_SIZE = 260;    // the material name's field, NUL-terminated
constexpr int64_t MESH_MAX_VERTICES = 65536;  // what 16-bit triangle indices can reach
constexpr size_t VERTEX_FILE_SIZE = 12;

struct MeshSurface {
    std::string material;
    std::vector<_D3DVECTOR> vertices;
    std::vector<UVVector> uv;
    std::vector<TRIANGLE> triangles;
};

bool IsSystemChunk(const char* name)
{
    return name != nullptr && bh::EqualsIgnoreCase(name, "system");
}

// The next array of the current chunk, refused unless it is exactly `expected` bytes long (any length up
// to `expected` when `up_to` is set).
bool ReadArray(UChunkFile& file, std::vector<uint8_t>& bytes, size_t expected, bool up_to = false)
{
    const int length = file.GetCurrentArrayLength();
    if (length < 0 || (up_to ? size_t(length) > expected : size_t(length) != expected)) return false;
    bytes.assign(size_t(length), 0);
    if (length == 0) {
        // GetNextArray reads nothing for an empty array but still has to step past it.
        uint8_t none = 0;
        return file.GetNextArray(&none, 0);
    }
    return file.GetNextArray(bytes.data(), bytes.size());
}

bool ReadVectors(UChunkFile& file, std::vector<_D3DVECTOR>& out, size_t count)
{
    std::vector<uint8_t> bytes;
    if (!ReadArray(file, bytes, count * VERTEX_FILE_SIZE)) return false;
    bh::ByteCursor in(bytes.data(), bytes.size());
    out.resize(count);
    for (_D3DVECTOR& v : out) in.ReadF32(v.x), in.ReadF32(v.y), in.ReadF32(v.z);
    return true;
}

// A position that is not a finite number has no place in the world (its box and centre would be NaN).
bool AllFinite(const std::vector<_D3DVECTOR>& vertices)
{
    for (const _D3DVECTOR& v : vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    return true;
}

bool ReadUVs(UChunkFile& file, std::vector<UVVector>& out, size_t count)
{
    std::vector<uint8_t> bytes;
    if (!ReadArray(file, bytes, count * UVVECTOR_FILE_SIZE)) return false;
    bh::ByteCursor in(bytes.data(), bytes.size());
    out.resize(count);
    for (UVVector& uv : out) in.ReadF32(uv.u), in.ReadF32(uv.v);
    return true;
}

// Triangles whose every index lies below the vertex count.
bool ReadTriangles(UChunkFile& file, std::vector<TRIANGLE>& out, size_t count, size_t vertex_count)
{
    std::vector<uint8_t> bytes;
    if (!ReadArray(file, bytes, count * TRIANGLE_FILE_SIZE)) return false;
    bh::ByteCursor in(bytes.data(), bytes.size());
    out.resize(count);
    for (TRIANGLE& t : out)
        for (uint16_t& i : t.i) {
            in.ReadU16(i);
            if (i >= vertex_count) return false;
        }
    return true;
}

// One surface chunk into `s`; a text naming what is wrong, or null.
const char* ReadMeshSurface(UChunkFile& file, MeshSurface& s)
{
    std::vector<uint8_t> bytes;
    if (!ReadArray(file, bytes, MESH_INFO_SIZE)) return "no info array of 16 bytes";
    const int64_t vertex_count = bh::ReadI32LE(bytes.data() + 4), tri_count = bh::ReadI32LE(bytes.data() + 8);
    if (vertex_count < 0 || vertex_count > MESH_MAX_VERTICES) return "vertex count outside 0 to 65,536";
    if (tri_count < 0) return "negative triangle count";
    if (!ReadArray(file, bytes, MESH_MATERIAL_SIZE, true) || std::memchr(bytes.data(), 0, bytes.size()) == nullptr)
        return "material name not terminated within 260 bytes";
    s.material = reinterpret_cast<const char*>(bytes.data());
    std::vector<_D3DVECTOR> normals;  // read, then replaced by recomputed normals
    if (!ReadVectors(file, s.vertices, size_t(vertex_count))) return "vertex array does not match the vertex count";
    if (!AllFinite(s.vertices)) return "vertex coordinate that is not a finite number";
    if (!ReadUVs(file, s.uv, size_t(vertex_count))) return "texture coordinates do not match the vertex count";
    if (!ReadVectors(file, normals, size_t(vertex_count))) return "normal array does not match the vertex count";
    // The array's length is checked against the count before anything is allocated for it.
    if (int64_t(file.GetCurrentArrayLength()) != tri_count * int64_t(TRIANGLE_FILE_SIZE))
        return "triangle array does not match the triangle count";
    if (!ReadTriangles(file, s.triangles, size_t(tri_count), size_t(vertex_count)))
        return "triangle index beyond the vertex count";
    return nullptr;
}

// Every surface chunk of the file, in file order; false (logged) when the file cannot be opened or a
// surface is damaged.
bool ReadMeshFile(const char* path, std::vector<MeshSurface>& surfaces)
{
    UChunkFile file(path, CFM_Open);
    if (!file.IsValid()) {
        LOG("Custom brush: cannot open the mesh file %s", path);
        return false;
    }
    for (bool open = file.OpenChunk(nullptr, CHUNK_ANY_ID, COT_Any); open; open = file.OpenNextChunk()) {
        if (IsSystemChunk(file.GetChunkName())) continue;
        surfaces.emplace_back();
        if (const char* fault = ReadMeshSurface(file, surfaces.back())) {
            LOG("Custom brush: mesh file %s, surface %d: %s", path, int(surfaces.size()) - 1, fault);
            surfaces.clear();
            return false;
        }
    }
    return true;
}

// Each side of each triangle, in order, unless the same two vertices (either way round) are an edge already.
std::vector<EDGE> DeriveEdges(const std::vector<TRIANGLE>& triangles)
{
    std::vector<EDGE> edges;
    std::unordered_set<uint32_t> seen;
    for (const TRIANGLE& t : triangles)
        for (int k = 0; k < 3; k++) {
            const uint16_t a = t.i[k], b = t.i[(k + 1) % 3];
            const uint32_t key = a < b ? (uint32_t(a) << 16) | b : (uint32_t(b) << 16) | a;
            if (seen.insert(key).second) edges.push_back({{a, b}});
        }
    return edges;
}

// The scene's index of the named material through the texture window; 0 (no material) without one or when
// the library lacks it.
int32_t MaterialIndex(const std::string& name)
{
    if (theInterface == nullptr || theInterface->texture_dlg == nullptr) return 0;
    const int index = theInterface->texture_dlg->GetNewMaterial("brushes", name.c_str());
    return index > 0 && index < World::MAX_MATERIALS ? int32_t(index) : 0;
}

// p x M in GXM_USER1 for the turn of the view: top (x, -z, y), left (-z, y, x), others unchanged.
D3DMATRIX ViewTurn(uint32_t view)
{
    gxMCurrent(GXM_USER1);
    gxMSetIdentity();
    D3DMATRIX m = gxMGet();
    if (view == VIEW_TOP) {
        m._22 = 0.0f, m._23 = 1.0f, m._32 = -1.0f, m._33 = 0.0f;
    } else if (view == VIEW_LEFT) {
        m._11 = 0.0f, m._13 = 1.0f, m._31 = -1.0f, m._33 = 0.0f;
    }
    gxMSet(m);
    return m;
}

}  // namespace

void Brush::CreateCustomBrush(uint32_t view, const char* file)
{
    std::vector<MeshSurface> mesh;
    if (file == nullptr || !ReadMeshFile(file, mesh)) return;
    if (mesh.empty()) {  // like a file that cannot be opened: box and pivot stay as the constructor set them
        LOG("Custom brush: the mesh file %s holds no surface", file);
        return;
    }

    curved_surface_count = int32_t(mesh.size());
    AllocMemoryForBrushData();
    for (int s = 0; s < curved_surface_count; s++) curved_surface_cp_count[s] = 1;
    AllocMemoryForSurfaceData();
    for (int s = 0; s < curved_surface_count; s++) {
        MeshSurface& m = mesh[size_t(s)];
        std::vector<EDGE> edges = DeriveEdges(m.triangles);
        curved_surface_vertex_count[s] = int32_t(m.vertices.size());
        curved_surface_tri_count[s] = int32_t(m.triangles.size());
        curved_surface_edge_count[s] = int32_t(edges.size());
        AllocMemoryForCustomBrush(s);
        curved_surface_vertices[s] = std::move(m.vertices);
        curved_surface_uv[s] = std::move(m.uv);
        curved_surface_tri_indices[s] = std::move(m.triangles);
        curved_surface_edge_indices[s] = std::move(edges);
        curved_surface_texture[s].index = MaterialIndex(m.material);
        curved_surface_texture[s].locked = 1;
    }
    PlaceMeshOnPivot(view);
    RecalcBBox();
    ComputeNormals();
    SurfaceLight();
}

// Turns the mesh for the view, then moves the centre of its box onto the pivot (translation by -c, then by
// the pivot, composed in GXM_USER1, which is left current).
void Brush::PlaceMeshOnPivot(uint32_t view)
{
    const D3DMATRIX turn = ViewTurn(view);
    for (int s = 0; s < curved_surface_count; s++)
        for (_D3DVECTOR& v : curved_surface_vertices[s]) {
            D3DVECTOR out;
            gxMTransform(turn, v, out);
            v = out;
        }
    _D3DVECTOR scratch[8];
    for (int i = 0; i < 8; i++) scratch[i] = bbox[i];
    BBoxFromVertices(scratch);
    _D3DVECTOR centre;
    PivotFromBBox(scratch, centre);

    gxMSetIdentity();
    D3DMATRIX to_origin = gxMGet(), to_pivot = gxMGet(), move;
    to_origin._41 = -centre.x, to_origin._42 = -centre.y, to_origin._43 = -centre.z;
    to_pivot._41 = pivot.x, to_pivot._42 = pivot.y, to_pivot._43 = pivot.z;
    gxMMultiply(to_origin, to_pivot, move);
    gxMSet(move);
    for (int s = 0; s < curved_surface_count; s++)
        for (_D3DVECTOR& v : curved_surface_vertices[s]) {
            D3DVECTOR out;
            gxMTransform(move, v, out);
            v = out;
        }
}
