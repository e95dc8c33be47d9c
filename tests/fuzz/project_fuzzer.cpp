// Loads the input as a project over an open level. A refused file must leave the open scene and the material
// library's used list as they were; an accepted one must give a scene whose every index is in range, and the
// AI page must list the loaded scene's groups.
#include "entities/ActorGroup.h"
#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "objects/Brush.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/ProjectFile.h"
#include "tests/fuzz/FuzzDefinitions.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/MaterialLibraryFake.h"
#include "windows/AIDlg.h"
#include "windows/TextureDlg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

// Upper bounds are exclusive: with a material_count of 3 a surface may name materials 0 to 2, and
// a triangle corner must lie below the vertex count of its own surface.
void CheckScene(const World& w)
{
    for (int i = 0; i < w.brush_count; i++) {
        const Brush* b = w.brush[i];
        for (int s = 0; s < b->surface_count; s++) {
            Check(b->surface_texture[s].index >= 0 && b->surface_texture[s].index < w.material_count);
            for (const TRIANGLE& t : b->surface_tri_indices[s])
                for (uint16_t v : t.i) Check(v < b->surface_vertex_count[s]);
        }
        for (int s = 0; s < b->curved_surface_count; s++)
            Check(b->curved_surface_texture[s].index >= 0 && b->curved_surface_texture[s].index < w.material_count);
    }
    // Slot 0 of a group is checked as brush indices and slot 1 as entity indices, each against its
    // own count.
    for (int g = 0; g < w.group_count; g++) {
        for (int k = 0; k < w.group[g][0]->GetItemCount(); k++) Check(int(w.group[g][0]->list[k]) < w.brush_count);
        for (int k = 0; k < w.group[g][1]->GetItemCount(); k++) Check(int(w.group[g][1]->list[k]) < w.entity_count);
    }
    Check(w.mp_games_count >= 0 && w.mp_games_count <= World::MAX_MP_GAMES);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CInterface controller;
    static TextureDlg page;
    static AIDlg ai_page;
    // Runs on the first input only, and after `page` is constructed, because it puts two materials
    // into that page.
    static EntityParser* parser = [] {
        bh_test::AddLibraryMaterial(page, "walls", "stone");
        bh_test::AddLibraryMaterial(page, "walls", "glass");
        return bh_fuzz::OmniLightDefinitions(".bhp");
    }();
    // The context below is given the texture page and the parser but not the AI page; the checks
    // on ai_page count on the load reaching it through this controller.
    theInterface = &controller;
    controller.texture_dlg = &page;
    controller.ai_dlg = &ai_page;
    std::string path = bh_fuzz::WriteInput(data, size, ".bhp");
    if (path.empty()) return 0;
    if (!world) world = new World;
    // The page outlives each input, so it is reset before the used count is taken as the baseline
    // for a refusal.
    page.Reset();
    World* open = world;
    const int brushes = open->brush_count, materials = page.UsedMaterialsCount();
    ProjectLoadContext context;
    context.materials = &page;
    context.entities = parser;
    ProjectControllerState state;
    std::string error;
    if (LoadProjectFile(path.c_str(), context, state, error)) {
        CheckScene(*world);
        SimpleList<CActorGroup*>* groups = world->GetActorGroups();
        Check(int(ai_page.m_name.size()) == groups->GetCount());
        for (int g = 0; g < groups->GetCount(); g++) {
            const char* name = groups->Get(g)->GetName();
            // A group without a name must be listed as an empty string; the fallback also keeps a
            // null pointer out of the comparison.
            Check(ai_page.m_name[size_t(g)] == (name ? name : ""));
        }
        // -1 stands for no choice, and is the one value that passes when the scene has no groups.
        Check(ai_page.chosen >= -1 && ai_page.chosen < int(ai_page.m_name.size()));
        // The page counts one material fewer than the scene: a material_count of 3 needs 2 used
        // materials.
        Check(page.UsedMaterialsCount() == world->material_count - 1);
        delete world;
        world = new World;
    } else {
        // The pointer is compared first, so `open` is read only while it is still the current
        // world.
        Check(world == open && open->brush_count == brushes && page.UsedMaterialsCount() == materials);
    }
    return 0;
}
