// The entity-only map update over a previous map it did not write: either the input itself (when it is a
// chunk file) or the map of a small compiled level edited by the input (arrays cut, grown, dropped or
// repeated, bytes and counts changed, chunk ids changed), so that the update's checks are reached in depth.
// A refused map must be left byte for byte as it was; an accepted one must give a map that the update
// accepts again.
#include "compiler/WorldSubdivide.h"
#include "entities/Entity.h"
#include "foundation/UChunkFile.h"
#include "objects/Brush.h"
#include "objects/PhysicsData.h"
#include "platform/ByteOrder.h"
#include "platform/DialogHost.h"
#include "scene/World.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Chunk {
    std::string name;
    uint32_t id;
    std::vector<Bytes> arrays;
};

constexpr char MAP[] = "Maps/Default.hxm";

void Check(bool ok)
{
    if (!ok) std::abort();
}

// Answers every message box at once and keeps nothing.
class QuietHost : public DialogHost {
public:
    int MessageBox(const char*, const char*, uint32_t type) override { return DefaultMessageBoxAnswer(type); }
    int DoModal(DialogModel&) override { return IDCANCEL; }
};

std::vector<Chunk> ReadChunks(const char* path)
{
    std::vector<Chunk> chunks;
    UChunkFile file(path, CFM_Open);
    for (bool ok = file.OpenChunk(nullptr, CHUNK_ANY_ID, COT_Any); ok; ok = file.OpenNextChunk()) {
        Chunk c{file.GetChunkName(), file.GetChunkID(), {}};
        for (int k = 0; k < file.GetArraysCountInChunk(); k++) {
            int length = 0;
            auto data = file.GetArrayAlloc(k, &length);
            c.arrays.emplace_back(data.get(), data.get() + (data ? length : 0));
        }
        chunks.push_back(std::move(c));
    }
    return chunks;
}

bool WriteChunks(const char* path, const std::vector<Chunk>& chunks)
{
    UChunkFile file(path, CFM_Create);
    for (const Chunk& c : chunks) {
        file.CreateChunk(c.name.c_str(), c.id);
        for (const Bytes& a : c.arrays) file.WriteArray(a.data(), uint32_t(a.size()));
        file.CloseChunk();
    }
    return file.CloseChunkFile();
}

std::string ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Brush* Box(float x, int untextured_face)
{
    _D3DVECTOR box[8] = {{x, 10, 10}, {x + 10, 10, 10}, {x + 10, 10, 0}, {x, 10, 0},
                         {x, 0, 10},  {x + 10, 0, 10},  {x + 10, 0, 0},  {x, 0, 0}};
    _D3DVECTOR pivot = {x + 5, 5, 5};
    _D3DCOLORVALUE colour = {1, 1, 1, 1};
    uint32_t segments = 0;
    Brush* b = new Brush(BRUSH_BOX, box, pivot, colour, segments, VIEW_TOP, nullptr, nullptr, nullptr, 0, 0, nullptr);
    for (int s = 0; s < b->surface_count; s++) b->surface_texture[s].index = s == untextured_face ? 0 : 1;
    return b;
}

// A box with a name, a plain box, a patch and a custom mesh, two entities, two cells; compiled once.
std::vector<Chunk> CompileLevel()
{
    World& w = *world;
    w.material_count = 2;
    std::strcpy(w.material_class[1], "walls"), std::strcpy(w.material_name[1], "stone");
    Brush* door = Box(0, 5);
    door->SetName("door");
    door->properties = BRUSH_PROP_DYNAMIC;
    w.AddBrush(door);
    w.AddBrush(Box(20, -1));
    Brush* patch = new Brush;
    patch->type = BRUSH_PATCH;
    patch->curved_surface_count = 1;
    patch->AllocMemoryForBrushData();
    patch->curved_surface_cp_count[0] = 9;
    patch->AllocMemoryForSurfaceData();
    patch->curved_surface_texture[0].index = 1;
    w.AddBrush(patch);
    Brush* mesh = new Brush;
    mesh->type = BRUSH_CUSTOM;
    mesh->curved_surface_count = 1;
    mesh->AllocMemoryForBrushData();
    mesh->curved_surface_vertex_count[0] = 3, mesh->curved_surface_tri_count[0] = 1;
    mesh->AllocMemoryForSurfaceData();
    mesh->AllocMemoryForCustomBrush(0);
    mesh->curved_surface_tri_indices[0] = {{{0, 1, 2}}};
    mesh->curved_surface_texture[0].index = 1;
    w.AddBrush(mesh);
    for (int i = 0; i < w.brush_count; i++) {
        w.brush[i]->GenerateNewObjectID();
        w.brush[i]->ComputePhysicsData(1);
    }
    for (int k = 0; k < 2; k++) {
        Entity* e = new Entity;
        e->SetStrType(k ? "POINT_LIGHT" : "ITEM");
        e->GenerateNewObjectID();
        w.AddEntity(e);
    }
    ws->cell.resize(2);
    ws->cell[0].objects = {0, 2}, ws->cell[0].entities = {0}, ws->cell[0].render_group_list = {0};
    ws->cell[1].objects = {1, 3}, ws->cell[1].entities = {1, 0};
    ws->render_group = {{0, 2}};
    ws->occluder.resize(1);
    Check(ws->SaveFinalMap());
    return ReadChunks(MAP);
}

// Reads the input as edits of the compiled map, four bytes or more each.
void Edit(std::vector<Chunk>& chunks, const uint8_t* data, size_t size)
{
    for (size_t at = 0; at + 4 <= size && !chunks.empty(); at += 4) {
        const uint8_t op = data[at], which = data[at + 1], index = data[at + 2], value = data[at + 3];
        Chunk& c = chunks[which % chunks.size()];
        if (op % 8 == 6) {
            c.id = value == 0xFF ? 0xFFFFFFFF : value % 8;
            continue;
        }
        if (op % 8 == 7) {
            if (value & 1)
                chunks.push_back(c);
            else
                chunks.erase(chunks.begin() + (which % chunks.size()));
            continue;
        }
        if (c.arrays.empty()) continue;
        Bytes& a = c.arrays[index % c.arrays.size()];
        switch (op % 8) {
            case 0:
                a.resize(a.empty() ? 0 : value % a.size());
                break;
            case 1:
                a.resize(a.size() + 1 + value % 24, value);
                break;
            case 2:
                c.arrays.erase(c.arrays.begin() + (index % c.arrays.size()));
                break;
            case 3:
                c.arrays.insert(c.arrays.begin() + (index % c.arrays.size()), a);
                break;
            case 4:
                if (!a.empty()) a[(size_t(op) * 131 + value) % a.size()] = value;
                break;
            case 5:  // a count or an index: a 32-bit field at a multiple of four
                if (a.size() >= 4) {
                    const size_t field = (size_t(value) * 4) % (a.size() - 3);
                    bh::WriteI32LE(a.data() + field, int32_t(int8_t(op)) * 37 + int8_t(value));
                }
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietHost host;
    static const std::vector<Chunk> compiled = [] {
        InstallDialogHost(&host);
        // The game folder: a fresh one in memory where there is such a file system.
        const char* tmp = std::getenv("TMPDIR");
        const std::string parent = tmp ? tmp : (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        static std::string folder = parent + "/bh_mapupdate_XXXXXX";
        Check(::mkdtemp(folder.data()) != nullptr && ::chdir(folder.c_str()) == 0);
        std::atexit([] { std::filesystem::remove_all(folder); });
        world = new World;
        ws = new WorldSubdivide;
        return CompileLevel();
    }();
    if (size == 0) return 0;
    const unsigned char cells = data[0] & 1;
    if (size >= 21 && std::memcmp(data, "<Tallowin Chunk File>", 21) == 0) {
        std::ofstream(MAP, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    } else {
        std::vector<Chunk> chunks = compiled;
        Edit(chunks, data + 1, size - 1);
        Check(WriteChunks(MAP, chunks));
    }
    const std::string before = ReadFile(MAP);
    if (!ws->SaveFinalMapEntitiesUpdate(nullptr, cells)) {
        Check(ReadFile(MAP) == before);
        return 0;
    }
    const std::string updated = ReadFile(MAP);
    Check(ws->SaveFinalMapEntitiesUpdate(nullptr, cells));
    Check(ReadFile(MAP) == updated);
    return 0;
}
