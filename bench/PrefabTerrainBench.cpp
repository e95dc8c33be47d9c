// Placing a prefab of 500 objects (400 brushes, every fourth a cylinder, and 100 linked entities in two
// groups) into a scene, and generating a terrain of 16 x 16 segments from a 256 x 256 height map.
#include <benchmark/benchmark.h>

#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "objects/Brush.h"
#include "platform/DialogHost.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Written to entities.def for the parser. The last part of the path, Omni, is the name that
// BM_PlacePrefab500 hands to GetTemplate, so the two must change together.
const char* const DEFINITIONS =
    "#Lights\\Omni\n#Type <POINT_LIGHT>\n#TraceType <Trace>\n#EntityLocation <Anywhere>\n#EditorImage\n{\n"
    "    MODEL BOX\n    COLOR 255 255 0\n}\n#Parameters\n{\n    FLOAT range = 100.0; // reach\n}\n\n";

std::string TempFolder()
{
    // mkdtemp overwrites the six X in place, so the pattern has to be a writable array and not a
    // pointer to a literal. The returned pointer points into this array; the std::string result
    // copies it before the array goes out of scope.
    char pattern[] = "/tmp/bh_prefab_bench_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return made;
}

void WriteFile(const std::string& path, const void* data, size_t size)
{
    // Binary mode keeps the bytes of the TGA as they are. A failed open or a short write aborts,
    // so that a benchmark cannot go on to time a damaged input.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// Removes every object from `first_brush` and `first_entity` on.
void RemoveFrom(World& w, int first_brush, int first_entity)
{
    // One flag per object, indexed as the scene's own arrays are; 1 marks an object for removal.
    // With 800 brushes and first_brush = 400, flags 400 to 799 are set.
    std::vector<char> brushes(size_t(w.brush_count), 0), entities(size_t(w.entity_count), 0);
    for (int i = first_brush; i < w.brush_count; i++) brushes[size_t(i)] = 1;
    for (int i = first_entity; i < w.entity_count; i++) entities[size_t(i)] = 1;
    // The selections hold indexes, which would no longer fit once the objects behind them are
    // gone, so they are emptied first.
    w.ClearSelection();
    w.RemoveObjects(brushes, entities);
}

// Builds the source objects once, saves them as a prefab and then times PlacePrefab alone. Each
// pass removes what it placed while the clock is paused, so every placement meets a scene of the
// same size.
void BM_PlacePrefab500(benchmark::State& state)
{
    const std::string folder = TempFolder();
    WriteFile(folder + "/entities.def", DEFINITIONS, std::char_traits<char>::length(DEFINITIONS));
    EntityParser parser((folder + "/entities.def").c_str());
    CInterface controller;
    // The global points at a local of this function, as does the controller's parser pointer, so
    // it must be cleared before the function returns.
    theInterface = &controller;
    controller.entity_parser = &parser;
    world = new World;
    for (int i = 0; i < 400; i++) {
        // Rows of 20 on an 80-unit pitch, which leaves 16 units between boxes 64 wide: i = 45
        // gives x = 5 * 80 = 400 and z = 2 * 80 = 160.
        const float x = float(i % 20) * 80.0f, z = float(i / 20) * 80.0f;
        _D3DVECTOR box[8] = {{x, 64, z + 64}, {x + 64, 64, z + 64}, {x + 64, 64, z}, {x, 64, z},
                             {x, 0, z + 64},  {x + 64, 0, z + 64},  {x + 64, 0, z},  {x, 0, z}};
        _D3DVECTOR pivot(x + 32.0f, 32.0f, z + 32.0f);
        _D3DCOLORVALUE color = {1.0f, 1.0f, 1.0f, 1.0f};
        uint32_t segments = 8;
        Brush* b = new Brush(i % 4 == 3 ? BRUSH_CYLINDER : BRUSH_BOX, box, pivot, color, segments, VIEW_TOP, nullptr,
                             nullptr, nullptr, 0, 1.0f, nullptr);
        world->AddBrush(b);
        b->GenerateNewObjectID();
    }
    for (int i = 0; i < 100; i++) {
        Entity* e = new Entity;
        *e = *parser.GetTemplate("Omni", 0);
        e->SetPosition({float(i % 10) * 160.0f, 96.0f, float(i / 10) * 160.0f});
        world->NewEntityCreated(e, 0);
        // Brush i links to entity i, and entity i to the one before it, so the prefab carries 100
        // brush-to-entity links and a chain of 99 entity-to-entity links.
        world->brush[i]->AddLinkedObjectID(e->GetObjectID());
        if (i > 0) e->AddLinkedObjectID(world->entity[i - 1]->GetObjectID());
    }
    for (int g = 0; g < 2; g++) {
        Selection* b = new Selection;
        Selection* e = new Selection;
        // Group 0 takes brushes and entities 0 to 49, group 1 takes 50 to 99; the other 300
        // brushes stay ungrouped.
        for (int k = 0; k < 50; k++) b->AddItem(g * 50 + k), e->AddItem(g * 50 + k);
        world->AddGroup(b, e);
    }
    // Everything is selected before SavePrefab, and the check in the loop relies on it: one
    // placement must double both counts.
    for (int i = 0; i < world->brush_count; i++) world->brush_selection.AddItem(i);
    for (int i = 0; i < world->entity_count; i++) world->entity_selection.AddItem(i);
    world->group_selection.AddItem(0), world->group_selection.AddItem(1);
    const std::string prefab = folder + "/room.bhk";
    world->SavePrefab(prefab.c_str(), "bench");
    // The baseline of 400 brushes, 100 entities and 2 groups. Placed objects come after these
    // indexes, which is what lets RemoveFrom tell the copies from the originals.
    const int brushes = world->brush_count, entities = world->entity_count, groups = world->group_count;
    for (auto _ : state) {
        world->ClearSelection();
        world->PlacePrefab(prefab.c_str(), _D3DVECTOR(2000.0f, 0.0f, 0.0f));
        state.PauseTiming();
        if (world->brush_count != 2 * brushes || world->entity_count != 2 * entities) std::abort();
        RemoveFrom(*world, brushes, entities);  // the placed groups go with their members
        if (world->group_count != groups) std::abort();
        state.ResumeTiming();
    }
    state.counters["objects"] = double(brushes + entities);
    delete world;
    world = nullptr;
    theInterface = nullptr;
    // rmdir removes only an empty folder, so both files have to go first.
    std::remove(prefab.c_str());
    std::remove((folder + "/entities.def").c_str());
    rmdir(folder.c_str());
}
BENCHMARK(BM_PlacePrefab500)->Unit(benchmark::kMillisecond);

void BM_GenerateTerrain16x16(benchmark::State& state)
{
    const std::string folder = TempFolder();
    // An uncompressed 8-bit grey TGA of rolling hills.
    const int side = 256;
    // An 18-byte header followed by 65,536 pixel bytes. The header fields left at zero mean no
    // image id and no colour map, so the pixels start right at byte 18.
    std::vector<uint8_t> tga(18 + size_t(side * side), 0);
    tga[2] = 3;  // grey, uncompressed
    // Width and height are 16-bit with the low byte first: 256 is stored as 0x00, 0x01.
    tga[12] = uint8_t(side & 0xFF), tga[13] = uint8_t(side >> 8);
    tga[14] = uint8_t(side & 0xFF), tga[15] = uint8_t(side >> 8);
    tga[16] = 8;
    // The product of sine and cosine lies within -1 to 1, so the value stays between 0.5 and 254.5
    // and fits a byte without wrapping.
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            tga[18 + size_t(y * side + x)] =
                uint8_t(127.5f + 127.0f * std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.07f));
    const std::string map = folder + "/hills.tga";
    WriteFile(map, tga.data(), tga.size());
    CInterface controller;
    theInterface = &controller;
    world = new World;
    for (auto _ : state) {
        if (!world->GenerateTerrain(map.c_str(), 4096.0f, 512.0f, 4096.0f, 16, 16, 32)) std::abort();
        state.PauseTiming();
        // 16 x 16 segments make one brush each. Emptying the scene afterwards keeps this count at
        // 256 on every pass instead of growing.
        if (world->brush_count != 256) std::abort();
        RemoveFrom(*world, 0, 0);
        if (world->group_count != 0) std::abort();
        state.ResumeTiming();
    }
    delete world;
    world = nullptr;
    theInterface = nullptr;
    std::remove(map.c_str());
    rmdir(folder.c_str());
}
BENCHMARK(BM_GenerateTerrain16x16)->Unit(benchmark::kMillisecond);

}  // namespace
