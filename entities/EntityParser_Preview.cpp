// The preview loaders: preview mesh files and actor definitions with their models.
//
// Both files are outside input. A surface chunk is read whole and checked before any of it is kept: the info
// array exactly 16 bytes with n >= 0 vertices and t >= 0 triangles, a material text of at most 259 characters
// ending in its NUL, exactly n x 12 bytes of positions, n x 8 of texture coordinates, n x 12 of normals and
// t x 6 of triangles, every index below n. A surface that fails is dropped (logged); the others stay.
#include "entities/EntityParser.h"

#include "entities/Mesh.h"
#include "foundation/DefFileObject.h"
#include "foundation/UChunkFile.h"
#include "platform/ByteOrder.h"
#include "platform/CaseCompare.h"
#include "renderer/gx_Texture.h"
#include "shell/Log.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SHOWN_SURFACE_FLAG = 4;  // actor models: the surfaces that are shown
constexpr int INFO_SIZE = 16;
constexpr int MATERIAL_ARRAY_MAX = 260;  // 259 characters and the NUL
constexpr int SURFACE_ARRAYS = 6;
constexpr uint32_t PREVIEW_TEXTURE_LEVEL = 0;
constexpr size_t DEF_TEXT_SIZE = DFO_MAX_LINE + 1;

struct SurfaceInfo {
    uint32_t flags = 0;
    int32_t vertex_count = 0;
    int32_t tri_count = 0;
};

struct SurfaceData {
    std::string material;
    std::vector<_D3DVECTOR> vertices;
    std::vector<UVVector> uv;
    std::vector<_D3DVECTOR> normals;
    std::vector<TRIANGLE> triangles;
};

bool IsSystemChunk(const UChunkFile& file)
{
    const char* name = file.GetChunkName();
    return name != nullptr && bh::EqualsIgnoreCase(name, "system");
}

bool ReadInfo(UChunkFile& file, SurfaceInfo& info)
{
    uint8_t bytes[INFO_SIZE];
    if (file.GetArrayLength(0) != INFO_SIZE || !file.GetArray(0, bytes, sizeof bytes)) return false;
    info.flags = bh::ReadU32LE(bytes);
    info.vertex_count = bh::ReadI32LE(bytes + 4);
    info.tri_count = bh::ReadI32LE(bytes + 8);
    return true;
}

// Array `index` of the current chunk into `out`, which must be exactly `count` records of `record_size` bytes.
template <typename Record, typename Decode>
bool ReadRecords(UChunkFile& file, int index, int32_t count, size_t record_size, std::vector<Record>& out,
                 Decode decode)
{
    if (count < 0 || uint64_t(file.GetArrayLength(index)) != uint64_t(count) * record_size) return false;
    int length = 0;
    std::unique_ptr<uint8_t[]> bytes = count > 0 ? file.GetArrayAlloc(index, &length) : nullptr;
    if (count > 0 && (bytes == nullptr || uint64_t(length) != uint64_t(count) * record_size)) return false;
    out.resize(size_t(count));
    for (size_t k = 0; k < out.size(); k++) out[k] = decode(bytes.get() + k * record_size);
    return true;
}

_D3DVECTOR DecodeVector(const uint8_t* p)
{
    return {bh::ReadF32LE(p), bh::ReadF32LE(p + 4), bh::ReadF32LE(p + 8)};
}
UVVector DecodeUV(const uint8_t* p)
{
    return {bh::ReadF32LE(p), bh::ReadF32LE(p + 4)};
}
TRIANGLE DecodeTriangle(const uint8_t* p)
{
    return {{bh::ReadU16LE(p), bh::ReadU16LE(p + 2), bh::ReadU16LE(p + 4)}};
}

// The material array: a text with its NUL, at most 259 characters.
bool ReadMaterial(UChunkFile& file, std::string& material)
{
    char text[MATERIAL_ARRAY_MAX];
    const int length = file.GetArrayLength(1);
    if (length < 1 || length > MATERIAL_ARRAY_MAX || !file.GetArray(1, text, sizeof text)) return false;
    const void* end = std::memchr(text, 0, size_t(length));
    if (end == nullptr) return false;
    material.assign(text, size_t(static_cast<const char*>(end) - text));
    return true;
}

// The surface of the current chunk after its info array: every array checked against the counts. Null
// when the surface is sound, else what is wrong with it.
const char* ReadSurface(UChunkFile& file, const SurfaceInfo& info, SurfaceData& s)
{
    if (info.vertex_count < 0 || info.tri_count < 0) return "a negative count";
    if (file.GetArraysCountInChunk() < SURFACE_ARRAYS) return "arrays missing";
    if (!ReadMaterial(file, s.material)) return "no material text of at most 259 characters";
    const int32_t n = info.vertex_count;
    if (!ReadRecords(file, 2, n, 12, s.vertices, DecodeVector)) return "positions not n x 12 bytes";
    if (!ReadRecords(file, 3, n, 8, s.uv, DecodeUV)) return "texture coordinates not n x 8 bytes";
    if (!ReadRecords(file, 4, n, 12, s.normals, DecodeVector)) return "normals not n x 12 bytes";
    if (!ReadRecords(file, 5, info.tri_count, 6, s.triangles, DecodeTriangle)) return "triangles not t x 6 bytes";
    for (const TRIANGLE& t : s.triangles)
        for (uint16_t i : t.i)
            if (int32_t(i) >= n) return "a triangle names a vertex past the count";
    return nullptr;
}

// A texture name that stays inside the folder it is looked up in.
bool StaysInFolder(const std::string& name)
{
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

uint32_t GetTexture(const char* folder, const std::string& name)
{
    if (!StaysInFolder(name)) return GX_NO_TEXTURE;
    return gxTGet(folder, name.c_str(), PREVIEW_TEXTURE_LEVEL);
}

void LogDropped(const char* filename, int chunk, const char* reason)
{
    LOG("Preview %s: surface chunk %d dropped: %s", filename, chunk, reason);
}

// The texture an actor material file names: the first "diffuse_map" of its "Basic Material Properties".
std::string DiffuseMap(const std::string& material_file)
{
    DefFileObject def(material_file.c_str());
    char text[DEF_TEXT_SIZE] = {};
    if (!def.IsValid() || !def.OpenSection("Basic Material Properties")) return "";
    while (def.OpenNextCommand()) {
        const char* command = def.GetCommandName();
        if (command != nullptr && bh::EqualsIgnoreCase(command, "diffuse_map")) {
            def.GetCommandParam(DFO_String, 0, text, sizeof text);
            return text;
        }
    }
    return "";
}

// What an actor definition names: the model file, the folders its materials are found in, the skins.
struct ActorDefinition {
    std::string model_path, model_file, model_dir;
    std::string head, body, legs;
};

std::string Param(DefFileObject& def)
{
    char text[DEF_TEXT_SIZE] = {};
    def.GetCommandParam(DFO_String, 0, text, sizeof text);
    return text;
}

void ReadActorDefinition(DefFileObject& def, ActorDefinition& a)
{
    if (def.OpenSection("General"))
        while (def.OpenNextCommand()) {
            const char* command = def.GetCommandName();
            if (command == nullptr) continue;
            if (bh::EqualsIgnoreCase(command, "ModelPath")) {
                a.model_path = Param(def);
                if (a.model_path.empty() || a.model_path.back() != '\\') a.model_path += '\\';
            } else if (bh::EqualsIgnoreCase(command, "Model")) {
                a.model_file = "Models\\" + a.model_path + Param(def);
                a.model_dir = a.model_file.substr(0, a.model_file.rfind('\\') + 1);
            }
        }
    if (def.OpenSection("Skin"))
        while (def.OpenNextCommand()) {
            const char* command = def.GetCommandName();
            if (command == nullptr) continue;
            if (bh::EqualsIgnoreCase(command, "Head")) a.head = Param(def);
            if (bh::EqualsIgnoreCase(command, "Body")) a.body = Param(def);
            if (bh::EqualsIgnoreCase(command, "Legs")) a.legs = Param(def);
        }
}

// The material file of an actor model's surface chunk: the skin of a head, body or legs chunk, else the file
// the chunk's material names beside the model.
std::string ActorMaterialFile(const ActorDefinition& a, const char* chunk, const std::string& material)
{
    if (bh::EqualsIgnoreCase(chunk, "head")) return a.head;
    if (bh::EqualsIgnoreCase(chunk, "body")) return a.body;
    if (bh::EqualsIgnoreCase(chunk, "legs")) return a.legs;
    return a.model_dir + a.model_path + material + ".mtl";
}

// Moves every vertex so that the box around all of them is centred on the origin.
void CentreOnOrigin(Mesh& mesh)
{
    _D3DVECTOR lo(1e10f), hi(-1e10f);
    for (const std::vector<_D3DVECTOR>& surface : mesh.vertices)
        for (const _D3DVECTOR& v : surface)
            for (int k = 0; k < 3; k++) {
                lo[k] = std::min(lo[k], v[k]);
                hi[k] = std::max(hi[k], v[k]);
            }
    if (lo.x > hi.x) return;  // no vertex at all
    const _D3DVECTOR centre = (lo + hi) * 0.5f;
    for (std::vector<_D3DVECTOR>& surface : mesh.vertices)
        for (_D3DVECTOR& v : surface) v -= centre;
}

// Every chunk of the file but "system" ones (with `shown_only`, only those whose flags hold the shown bit;
// the others are passed over without reading more than their info) that passes its checks becomes a surface of
// `mesh`, in file order, its texture from texture_of(chunk name, material name).
template <typename TextureOf>
void ReadSurfaces(UChunkFile& file, const char* filename, bool shown_only, Mesh& mesh, TextureOf texture_of)
{
    int chunk = 0;
    for (bool open = file.OpenChunk(nullptr, CHUNK_ANY_ID, COT_Any); open; open = file.OpenNextChunk(), chunk++) {
        if (IsSystemChunk(file)) continue;
        SurfaceInfo info;
        if (!ReadInfo(file, info)) {
            LogDropped(filename, chunk, "no info array of 16 bytes");
            continue;
        }
        if (shown_only && (info.flags & SHOWN_SURFACE_FLAG) == 0) continue;
        SurfaceData s;
        if (const char* fault = ReadSurface(file, info, s)) {
            LogDropped(filename, chunk, fault);
            continue;
        }
        const uint32_t tex = texture_of(file.GetChunkName(), s.material);
        mesh.AddSurface(std::move(s.vertices), std::move(s.uv), std::move(s.normals), std::move(s.triangles), tex);
    }
}

}  // namespace

Mesh* EntityParser::LoadMesh(const char* filename)
{
    if (filename == nullptr) return nullptr;
    UChunkFile file(filename, CFM_Open);
    if (!file.IsValid()) return nullptr;
    auto mesh = std::make_unique<Mesh>();
    ReadSurfaces(file, filename, false, *mesh, [](const char* /*chunk*/, const std::string& material) {
        return GetTexture("entities_textures\\", material);
    });
    return mesh.release();
}

Mesh* EntityParser::LoadActor(const char* filename)
{
    if (filename == nullptr) return nullptr;
    DefFileObject def(filename);
    if (!def.IsValid()) return nullptr;
    ActorDefinition actor;
    ReadActorDefinition(def, actor);
    UChunkFile file(actor.model_file.c_str(), CFM_Open);
    if (!file.IsValid()) return nullptr;
    auto mesh = std::make_unique<Mesh>();
    ReadSurfaces(file, actor.model_file.c_str(), true, *mesh, [&actor](const char* chunk, const std::string& material) {
        return GetTexture("Textures\\", DiffuseMap(ActorMaterialFile(actor, chunk, material)));
    });
    CentreOnOrigin(*mesh);
    return mesh.release();
}
