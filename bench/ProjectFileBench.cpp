// Saving and loading a generated level of 10,000 box brushes (every fourth a cylinder) and 2,000 entities.
#include <benchmark/benchmark.h>

#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "objects/Brush.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/ProjectFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Three parameters of different types, a float, a colour and a flag, so that the entities copied
// from this template do not all carry one kind of value.
const char* const DEFINITIONS =
    "#Lights\\Omni\n#Type <POINT_LIGHT>\n#TraceType <Trace>\n#EntityLocation <Anywhere>\n#EditorImage\n{\n"
    "    MODEL BOX\n    COLOR 255 255 0\n}\n#Parameters\n{\n    FLOAT range = 100.0; // reach\n"
    "    COLOR color = 255 255 255 255; // colour\n    BOOL dynamic = FALSE; // moves\n}\n\n";

// The fixture both benchmarks share. The constructor fills the global world and writes the project
// file once, so loading has a file to read even when the save benchmark is filtered out.
struct Level {
    std::string folder;
    std::string project;
    std::unique_ptr<EntityParser> parser;
    // theInterface points at this member, so a Level must stay at one address while it is in use;
    // TheLevel keeps it in a static.
    CInterface controller;

    Level()
    {
        char pattern[] = "/tmp/bh_project_bench_XXXXXX";
        folder = mkdtemp(pattern);
        project = folder + "/level.bhp";
        const std::string def = folder + "/entities.def";
        FILE* f = std::fopen(def.c_str(), "wb");
        std::fputs(DEFINITIONS, f);
        // Closing flushes the text to disk, which has to happen before the parser opens the same
        // path.
        std::fclose(f);
        parser = std::make_unique<EntityParser>(def.c_str());
        theInterface = &controller;
        world = new World;
        for (int i = 0; i < 10000; i++) {
            // Rows of 100 on an 80-unit pitch: i = 250 gives x = 50 * 80 = 4000 and z = 2 * 80 =
            // 160.
            const float x = float(i % 100) * 80.0f, z = float(i / 100) * 80.0f;
            _D3DVECTOR box[8] = {{x, 64, z + 64}, {x + 64, 64, z + 64}, {x + 64, 64, z}, {x, 64, z},
                                 {x, 0, z + 64},  {x + 64, 0, z + 64},  {x + 64, 0, z},  {x, 0, z}};
            _D3DVECTOR pivot(x + 32.0f, 32.0f, z + 32.0f);
            _D3DCOLORVALUE color = {1.0f, 1.0f, 1.0f, 1.0f};
            uint32_t segments = 4;
            Brush* b = new Brush(i % 4 == 3 ? BRUSH_CYLINDER : BRUSH_BOX, box, pivot, color, segments, VIEW_TOP,
                                 nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
            // The scene's selection stays empty, and the brush's own flag has to agree with it.
            b->is_selected = 0;
            world->AddBrush(b);
            b->GenerateNewObjectID();
        }
        Entity* source = parser->GetTemplate("Omni", 0);
        for (int i = 0; i < 2000; i++) {
            Entity* e = new Entity;
            *e = *source;
            // 40 rows of 50 at a height of 96, above the brushes, whose tops are at 64.
            e->SetPosition({float(i % 50) * 160.0f, 96.0f, float(i / 50) * 160.0f});
            world->NewEntityCreated(e, 0);
        }
        ProjectControllerState state;
        if (!WriteProjectFile(project.c_str(), *world, state, false)) std::abort();
    }
    ~Level()
    {
        // Deletes through the global, so it is whatever world points to at program exit that goes,
        // while theInterface is still set.
        delete world;
        world = nullptr;
        theInterface = nullptr;
        std::remove(project.c_str());
        std::remove((folder + "/entities.def").c_str());
        rmdir(folder.c_str());
    }
};

// Built on the first call, which both benchmarks make ahead of their timed loop, so the set-up is
// not measured.
Level& TheLevel()
{
    static Level level;
    return level;
}

void BM_SaveProject(benchmark::State& state)
{
    Level& level = TheLevel();
    ProjectControllerState views;
    for (auto _ : state)
        if (!WriteProjectFile(level.project.c_str(), *world, views, false)) state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

void BM_LoadProject(benchmark::State& state)
{
    Level& level = TheLevel();
    ProjectLoadContext context;
    context.entities = level.parser.get();
    for (auto _ : state) {
        // Fresh for each pass, so no load starts with views or an error text left by the one
        // before.
        ProjectControllerState views;
        std::string error;
        if (!LoadProjectFile(level.project.c_str(), context, views, error)) state.SkipWithError(error.c_str());
    }
    // Read after the last load, so the counts describe the world as loading left it.
    state.counters["brushes"] = world->brush_count;
    state.counters["entities"] = world->entity_count;
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

}  // namespace
