#pragma once
// Levels built by hand for the map file tests: brushes, entities, materials and the compiler's tables,
// with every value a test compares set here, in the game folder of a TempDir.

#include <gtest/gtest.h>

#include "compiler/WorldSubdivide.h"
#include "entities/Entity.h"
#include "foundation/UChunkFile.h"
#include "objects/Brush.h"
#include "objects/PhysicsData.h"
#include "platform/ByteOrder.h"
#include "scene/World.h"
#include "support/ChunkList.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace map_test {

using Bytes = std::vector<uint8_t>;

// Bytes typed out field by field, little-endian.
struct Out {
    Bytes b;
    Out& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    Out& u16(uint16_t v)
    {
        b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
        return *this;
    }
    Out& u32(uint32_t v)
    {
        for (int k = 0; k < 4; k++) b.push_back(uint8_t(v >> (8 * k)));
        return *this;
    }
    Out& i32(int32_t v) { return u32(uint32_t(v)); }
    Out& f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Out& vec(const _D3DVECTOR& v) { return f32(v.x).f32(v.y).f32(v.z); }
    // The text's bytes, then NULs up to `field` bytes (0: one NUL).
    Out& text(const std::string& s, size_t field = 0)
    {
        b.insert(b.end(), s.begin(), s.end());
        b.resize(b.size() + (field ? field - s.size() : 1), 0);
        return *this;
    }
    Out& raw(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

using Chunk = bh_test::Chunk;
using bh_test::ReadChunks;
using bh_test::WriteChunks;

inline Chunk* Find(std::vector<Chunk>& chunks, const std::string& name, uint32_t id)
{
    for (Chunk& c : chunks)
        if (c.name == name && c.id == id) return &c;
    return nullptr;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class MapLevelTest : public bh_test::GlobalStateTest {
protected:
    World& Scene() { return *world; }
    WorldSubdivide& State() { return *ws; }
    // The map of the scene's map file name, as a path of the test's file system.
    std::string MapPath() const { return std::string("Maps/") + world->map_file + ".hxm"; }
    std::string BackupPath() const { return std::string("Maps/") + world->map_file + ".bkp"; }

    // A box lo..hi with material materials[s] on face s.
    Brush& AddBox(_D3DVECTOR lo, _D3DVECTOR hi, std::vector<int> materials = {1, 1, 1, 1, 1, 1})
    {
        _D3DVECTOR box[8] = {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                             {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}};
        _D3DVECTOR pivot = (lo + hi) * 0.5f;
        _D3DCOLORVALUE colour = {1.0f, 1.0f, 1.0f, 1.0f};
        uint32_t segments = 0;
        auto b = std::make_unique<Brush>(BRUSH_BOX, box, pivot, colour, segments, VIEW_TOP, nullptr, nullptr, nullptr,
                                         0, 0.0f, nullptr);
        EXPECT_EQ(b->surface_count, 6);
        for (int s = 0; s < b->surface_count && s < int(materials.size()); s++)
            b->surface_texture[s].index = materials[size_t(s)];
        return Add(std::move(b));
    }

    Brush& Add(std::unique_ptr<Brush> b)
    {
        b->GenerateNewObjectID();
        Brush* raw = b.release();
        EXPECT_TRUE(world->AddBrush(raw));
        return *raw;
    }

    // A brush of curved surfaces with the given control-point counts (points (k, s, 0) for point k).
    Brush& AddCurved(std::vector<int> counts, int material = 1)
    {
        auto b = std::make_unique<Brush>();
        b->type = BRUSH_PATCH;
        b->curved_surface_count = int32_t(counts.size());
        b->AllocMemoryForBrushData();
        for (size_t s = 0; s < counts.size(); s++) b->curved_surface_cp_count[s] = counts[s];
        b->AllocMemoryForSurfaceData();
        for (size_t s = 0; s < counts.size(); s++) {
            for (int k = 0; k < counts[s]; k++) b->curved_surface_cp[s][size_t(k)] = {float(k), float(s), 0.0f};
            b->curved_surface_texture[s].index = material;
        }
        return Add(std::move(b));
    }

    // A custom mesh of one triangle with per-vertex colours.
    Brush& AddMesh()
    {
        auto b = std::make_unique<Brush>();
        b->type = BRUSH_CUSTOM;
        b->curved_surface_count = 1;
        b->AllocMemoryForBrushData();
        b->curved_surface_vertex_count[0] = 3, b->curved_surface_tri_count[0] = 1;
        b->AllocMemoryForSurfaceData();
        b->AllocMemoryForCustomBrush(0);
        b->curved_surface_vertices[0] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
        b->curved_surface_uv[0] = {{0, 0}, {1, 0}, {0, 1}};
        b->curved_surface_tri_indices[0] = {{{0, 1, 2}}};
        b->curved_surface_extra_diffuse[0] = {0xFF102030, 0xFF405060, 0xFF708090};
        b->curved_surface_texture[0].index = 1;
        return Add(std::move(b));
    }

    Entity& AddEntity(const char* type, _D3DVECTOR position)
    {
        auto e = std::make_unique<Entity>();
        e->SetStrType(type);
        e->SetPosition(position);
        e->GenerateNewObjectID();
        Entity* raw = e.release();
        EXPECT_TRUE(world->AddEntity(raw));
        return *raw;
    }

    // Materials 1 "walls\stone" and 2 "walls\fog".
    void AddMaterials()
    {
        World& w = Scene();
        w.material_count = 3;
        std::strcpy(w.material_class[1], "walls"), std::strcpy(w.material_name[1], "stone");
        std::strcpy(w.material_class[2], "walls"), std::strcpy(w.material_name[2], "fog");
    }

    // What the compile's physics stage leaves before the map is written.
    void BuildPhysics()
    {
        for (int i = 0; i < world->brush_count; i++) world->brush[i]->ComputePhysicsData(1);
    }

    bh_test::TempDir game_folder_;
};

}  // namespace map_test
