// Reads the input's "Path" chunk as the movie loader does: its duration, then its keys into a scene. A
// damaged chunk must be refused without making a single entity; an accepted one makes exactly its keys.
#include "entities/Entity.h"
#include "foundation/CommonUtility.h"
#include "foundation/UChunkFile.h"
#include "objects/Brush.h"
#include "platform/ByteOrder.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

Entity* KeyTemplate()
{
    static const char* const names[] = {"delay",   "speed",     "tension",  "continuity", "bias",
                                        "ease_to", "ease_from", "rotation", "fov",        "time_scale"};
    Entity* temp = new Entity;
    EntityParameter trigger;
    trigger.name = CopyString("trigger");
    trigger.type = EPT_STRING;
    trigger.p_string = CopyString("");
    temp->AddParameter(trigger, nullptr);
    for (int k = 0; k < 10; k++) {
        EntityParameter par;
        par.name = CopyString(names[k]);
        par.type = k == 7 ? EPT_INT : (k == 8 ? EPT_STRING : EPT_FLOAT);  // a text one must never take a value
        if (par.type == EPT_STRING)
            par.p_string = CopyString("x");
        else
            par.p_int = 0;
        temp->AddParameter(par, nullptr);
    }
    return temp;
}

bool OpenPath(UChunkFile& file)
{
    uint8_t id[4];
    return file.OpenChunk("Path", CHUNK_ANY_ID, COT_One) && file.GetNextArray(id, sizeof id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Entity* temp = KeyTemplate();
    static CInterface controller;
    std::string path = bh_fuzz::WriteInput(data, size, ".mvi");
    if (path.empty()) return 0;
    World* scene = new World;
    world = scene;
    theInterface = &controller;
    scene->NewEntityCreated(new Entity, 0);  // a trigger target
    {
        UChunkFile file(path.c_str(), CFM_Open);
        Brush owner;
        owner.GenerateNewObjectID();
        if (file.IsValid() && OpenPath(file)) owner.ComputeMovieTime(&file, 0);
        if (file.IsValid() && OpenPath(file)) {
            const int before = scene->entity_count;
            const int result = owner.LoadPath(&file, temp, temp, 0);
            const int made = owner.GetPath()->GetCount() + owner.GetTargetPath()->GetCount();
            if ((result != 0 && scene->entity_count != before) || (result == 0 && scene->entity_count != before + made))
                std::abort();
            owner.ComputePathTime(0);
            owner.ComputePathTime(1);
        }
    }
    delete scene;
    world = nullptr;
    return 0;
}
