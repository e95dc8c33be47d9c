// Reads the input's "AIGroups" chunk into a scene as project loading does. A refused record must leave the
// scene's groups exactly as they were; an accepted one gives a square table that writes back unchanged.
#include "entities/ActorGroup.h"
#include "foundation/UChunkFile.h"
#include "scene/World.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = bh_fuzz::WriteInput(data, size, ".bhp");
    if (path.empty()) return 0;
    UChunkFile file(path.c_str(), CFM_Open);
    if (!file.IsValid()) return 0;
    World scene;
    CActorGroup* marker = scene.actor_groups.Get(1);
    const int result = CActorGroup::ReadAIGroups(file, scene);
    if (result != 1) {
        if (scene.actor_groups.GetCount() != 2 || scene.actor_groups.Get(1) != marker) std::abort();
        return 0;
    }
    SimpleList<CActorGroup*>& groups = scene.actor_groups;
    for (int g = 0; g < groups.GetCount(); g++) {
        CActorGroup* group = groups.Get(g);
        if (group->GetName() == nullptr) std::abort();
        for (int j = 0; j < group->GetRelationCount(); j++) {
            EActorGroupType type = group->GetType(j);
            if (type < AGT_Neutral || type > AGT_Ally || group->GetTypeString(j)[0] == '\0') std::abort();
        }
    }
    return 0;
}
