// Writing the compiled map of a generated level of 10,000 brushes (every fourth a cylinder) and 2,000
// entities in 100 cells, and the entity-only update of that map.
#include <benchmark/benchmark.h>

#include "compiler/WorldSubdivide.h"
#include "entities/Entity.h"
#include "objects/Brush.h"
#include "scene/World.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Brush and entity numbers are dealt to cells modulo CELLS, so each cell gets 100 brushes and 20
// entities. As 100 is a multiple of 4, a cell holds one shape only: cell 3 gets brushes 3, 103,
// 203 and so on, all cylinders.
constexpr int BRUSHES = 10000, ENTITIES = 2000, CELLS = 100;

struct Level {
    std::string folder;

    Level()
    {
        char pattern[] = "/tmp/bh_map_bench_XXXXXX";
        folder = mkdtemp(pattern);
        // Files named by relative path now land in the temporary folder; going on without the move
        // would leave them in the caller's directory.
        if (chdir(folder.c_str()) != 0) std::abort();
        world = new World;
        ws = new WorldSubdivide;
        world->material_count = 2;
        std::strcpy(world->material_class[1], "walls"), std::strcpy(world->material_name[1], "stone");
        ws->cell.resize(CELLS);
        for (int i = 0; i < BRUSHES; i++) {
            // Brush 205 is column 5, row 2, so x = 400 and z = 160. Boxes 64 wide at a step of 80
            // leave gaps of 16, so no two touch.
            const float x = float(i % 100) * 80.0f, z = float(i / 100) * 80.0f;
            _D3DVECTOR box[8] = {{x, 64, z + 64}, {x + 64, 64, z + 64}, {x + 64, 64, z}, {x, 64, z},
                                 {x, 0, z + 64},  {x + 64, 0, z + 64},  {x + 64, 0, z},  {x, 0, z}};
            _D3DVECTOR pivot(x + 32.0f, 32.0f, z + 32.0f);
            _D3DCOLORVALUE color = {1.0f, 1.0f, 1.0f, 1.0f};
            uint32_t segments = 4;
            Brush* b = new Brush(i % 4 == 3 ? BRUSH_CYLINDER : BRUSH_BOX, box, pivot, color, segments, VIEW_TOP,
                                 nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
            // 1 is the material slot named above.
            for (TEX_INFO& t : b->surface_texture) t.index = 1;
            for (TEX_INFO& t : b->curved_surface_texture) t.index = 1;
            world->AddBrush(b);
            b->GenerateNewObjectID();
            // Cells refer to brushes by number, so i must match the order in which they were added
            // to the world.
            ws->cell[size_t(i % CELLS)].objects.push_back(i);
        }
        for (int i = 0; i < ENTITIES; i++) {
            Entity* e = new Entity;
            e->SetStrType("ITEM");
            e->SetPosition({float(i % 50) * 160.0f, 96.0f, float(i / 50) * 160.0f});
            e->GenerateNewObjectID();
            world->AddEntity(e);
            ws->cell[size_t(i % CELLS)].entities.push_back(i);
        }
    }

    ~Level()
    {
        delete world;
        world = nullptr;
        delete ws;
        ws = nullptr;
        std::filesystem::remove_all(folder);
    }

    // What the physics stage leaves for the writer, which empties it.
    void BuildPhysics()
    {
        for (int i = 0; i < world->brush_count; i++) world->brush[i]->ComputePhysicsData(1);
    }
};

// Built on the first call, outside the timed loops, then shared by both benchmarks until the
// process exits.
Level& TheLevel()
{
    static Level level;
    return level;
}

void BM_SaveFinalMap(benchmark::State& state)
{
    Level& level = TheLevel();
    for (auto _ : state) {
        // Each save uses up the physics data, so it is rebuilt every pass with the clock stopped.
        state.PauseTiming();
        level.BuildPhysics();
        state.ResumeTiming();
        if (!ws->SaveFinalMap()) state.SkipWithError("the map was not written");
    }
}
BENCHMARK(BM_SaveFinalMap)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveFinalMapEntitiesUpdate(benchmark::State& state)
{
    Level& level = TheLevel();
    level.BuildPhysics();
    // The update needs a map on disk, and this benchmark may be run without the other one.
    if (!ws->SaveFinalMap()) state.SkipWithError("the map was not written");
    for (auto _ : state)
        if (!ws->SaveFinalMapEntitiesUpdate(nullptr, 1)) state.SkipWithError("the map was not updated");
}
BENCHMARK(BM_SaveFinalMapEntitiesUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
