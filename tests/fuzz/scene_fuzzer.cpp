// Runs the scene's editing operations as the input chooses them (see tests/scene/SceneEditRun.h) and checks
// the scene's invariants after every step; a run of only undoable steps must undo back to the empty scene.
//
// The scene is held to 16 objects, so a run stays fast however often it clones.
//
// Input: byte 0 picks the mode (bit 0: undoable steps only) and the undo bound (bits 1..7: 0..127, so
// damaged settings beyond 100 are tried too); then each step reads its operation and arguments.
#include "tests/scene/SceneEditRun.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

constexpr int MAX_STEPS = 48;
constexpr int MAX_OBJECTS = 16;

void Check(const std::string& fault, const char* what)
{
    if (fault.empty()) return;
    std::fprintf(stderr, "%s: %s\n", what, fault.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A fresh controller for every input (it cannot be copied); the one before writes no settings back.
    static CInterface* fresh = nullptr;
    if (size == 0) return 0;
    if (fresh) fresh->write_settings_back = 0;
    delete fresh;
    fresh = new CInterface;
    CInterface& controller = *fresh;
    theInterface = &controller;
    const bool undoable = data[0] & 1;
    controller.undo_states = undoable ? 100 : (data[0] >> 1) - 8;
    // One block for every input: a scene is over a megabyte of fixed arrays, and mapping it afresh each time
    // would cost more than the run.
    alignas(World) static unsigned char storage[sizeof(World)];
    World* scene = new (storage) World;
    world = scene;
    {
        scene_run::Choices choices(data + 1, size - 1);
        scene_run::EditRun run(*scene, controller, undoable, MAX_OBJECTS);
        for (int step = 0; step < MAX_STEPS && !choices.Done(); step++) {
            const char* op = run.Step(choices);
            Check(scene_run::CheckInvariants(*scene), op);
        }
        if (undoable) {
            while (scene->Undo()) Check(scene_run::CheckInvariants(*scene), "undo");
            Check(scene_run::CompareDumps(scene_run::DumpScene(*scene), {}, 1e-3f), "undone to the start");
        }
    }
    scene->~World();
    world = nullptr;
    theInterface = nullptr;
    return 0;
}
