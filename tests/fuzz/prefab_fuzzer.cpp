// Places the input as a prefab into a small open level. A refused prefab must leave the level as it was; a
// placed one must give a level whose every index is in range, whose ids are held once and whose placed
// objects are exactly the selection.
//
// Inputs starting with an odd byte are patches of a sound prefab saved at start-up (pairs of a 16-bit offset
// and a byte XORed in, the last pair's offset also cutting the file there), so the fuzzer reaches the deep
// records without a seed corpus; the others are whole files.
#include "entities/Entity.h"
#include "entities/EntityParser.h"
#include "objects/Brush.h"
#include "platform/DialogHost.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "tests/fuzz/FuzzDefinitions.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/support/MaterialLibraryFake.h"
#include "windows/TextureDlg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

class QuietDialogs : public DialogHost {
public:
    int MessageBox(const char*, const char*, uint32_t type) override { return DefaultMessageBoxAnswer(type); }
    int DoModal(DialogModel&) override { return IDCANCEL; }
};

Brush* Box(float x)
{
    _D3DVECTOR box[8] = {{x, 16, 16}, {x + 16, 16, 16}, {x + 16, 16, 0}, {x, 16, 0},
                         {x, 0, 16},  {x + 16, 0, 16},  {x + 16, 0, 0},  {x, 0, 0}};
    _D3DVECTOR pivot(x + 8, 8, 8);
    _D3DCOLORVALUE color = {0.5f, 0.5f, 0.5f, 1.0f};
    uint32_t segments = 4;
    Brush* b = new Brush(BRUSH_BOX, box, pivot, color, segments, VIEW_TOP, nullptr, nullptr, nullptr, 0, 1.0f, nullptr);
    b->GenerateNewObjectID();
    return b;
}

// The open level: two linked boxes with materials, a light linked to the first, all three in one group.
World* BaseLevel(TextureDlg& page, EntityParser& parser)
{
    World* w = new World;
    world = w;
    page.Reset();
    const int stone = page.GetNewMaterial("walls", "stone");
    const int glass = page.GetNewMaterial("walls", "glass");
    Brush* a = Box(0.0f);
    Brush* b = Box(32.0f);
    for (int s = 0; s < a->surface_count; s++) a->surface_texture[s].index = s % 2 ? glass : stone;
    w->AddBrush(a), w->AddBrush(b);
    Entity* light = new Entity;
    *light = *parser.GetTemplate("Omni", 0);
    w->NewEntityCreated(light, 0);
    a->AddLinkedObjectID(b->GetObjectID());
    a->AddLinkedObjectID(light->GetObjectID());
    light->AddLinkedObjectID(a->GetObjectID());
    Selection* gb = new Selection;
    Selection* ge = new Selection;
    gb->AddItem(0), gb->AddItem(1), ge->AddItem(0);
    w->AddGroup(gb, ge);
    return w;
}

std::string Dump(const World& w)
{
    // Materials are left out: a prefab of materials alone adds them and nothing else.
    std::string s =
        std::to_string(w.brush_count) + " " + std::to_string(w.entity_count) + " " + std::to_string(w.group_count);
    for (int i = 0; i < w.brush_count; i++) s += " " + std::to_string(w.brush[i]->GetObjectID());
    for (int i = 0; i < w.entity_count; i++) s += " " + std::to_string(w.entity[i]->GetObjectID());
    return s;
}

void CheckPlaced(World& w, int old_brushes, int old_entities)
{
    for (int i = 0; i < w.brush_count; i++) {
        const Brush* b = w.brush[i];
        for (int s = 0; s < b->surface_count; s++)
            Check(b->surface_texture[s].index >= 0 && b->surface_texture[s].index < w.material_count);
        for (int s = 0; s < b->curved_surface_count; s++)
            Check(b->curved_surface_texture[s].index >= 0 && b->curved_surface_texture[s].index < w.material_count);
        for (int k = 0; k < b->GetLinkedObjectsCount(); k++)
            Check(BaseObject::GetObjectFromID(b->GetLinkedObjectID(k)) != nullptr);
    }
    for (int g = 0; g < w.group_count; g++) {
        for (int k = 0; k < w.group[g][0]->GetItemCount(); k++)
            Check(w.group[g][0]->list[k] >= 0 && w.group[g][0]->list[k] < w.brush_count);
        for (int k = 0; k < w.group[g][1]->GetItemCount(); k++)
            Check(w.group[g][1]->list[k] >= 0 && w.group[g][1]->list[k] < w.entity_count);
    }
    Check(w.brush_selection.GetItemCount() == w.brush_count - old_brushes);
    for (int k = 0; k < w.brush_selection.GetItemCount(); k++) Check(w.brush_selection.list[k] == old_brushes + k);
    Check(w.entity_selection.GetItemCount() == w.entity_count - old_entities);
    Check(!w.ValidateIDs());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QuietDialogs dialogs;
    static CInterface controller;
    static TextureDlg page;
    static EntityParser* parser = [] {
        InstallDialogHost(&dialogs);
        bh_test::AddLibraryMaterial(page, "walls", "stone");
        bh_test::AddLibraryMaterial(page, "walls", "glass");
        return bh_fuzz::OmniLightDefinitions(".bhk");
    }();
    theInterface = &controller;
    controller.texture_dlg = &page;
    controller.entity_parser = parser;
    static const std::vector<uint8_t> sound = [] {
        World* w = BaseLevel(page, *parser);
        w->brush_selection.AddItem(0), w->brush_selection.AddItem(1), w->entity_selection.AddItem(0);
        w->group_selection.AddItem(0);
        const std::string path = bh_fuzz::WriteInput(nullptr, 0, ".bhk") + ".seed";
        w->SavePrefab(path.c_str(), "seed");
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        delete w;
        world = nullptr;
        Check(bytes.size() > 100);
        return bytes;
    }();

    const std::vector<uint8_t> file = bh_fuzz::PatchedOrWhole(data, size, sound);
    const std::string path = bh_fuzz::WriteInput(file.data(), file.size(), ".bhk");
    if (path.empty()) return 0;

    // One open level for every input (a scene is large to make): what a placement added is removed again.
    static World* w = BaseLevel(page, *parser);
    static const std::string base = Dump(*w);
    world = w;
    const int brushes = w->brush_count, entities = w->entity_count;
    w->PlacePrefab(path.c_str(), _D3DVECTOR(8.0f, 0.0f, -8.0f));
    if (w->brush_count == brushes && w->entity_count == entities) {
        Check(Dump(*w) == base);
        if (w->material_count != 3) w->FlushUnusedMaterials();  // a prefab of materials alone
        return 0;
    }
    CheckPlaced(*w, brushes, entities);
    std::vector<char> brush_gone(size_t(w->brush_count), 0), entity_gone(size_t(w->entity_count), 0);
    for (int i = brushes; i < w->brush_count; i++) brush_gone[size_t(i)] = 1;
    for (int i = entities; i < w->entity_count; i++) entity_gone[size_t(i)] = 1;
    w->ClearSelection();
    w->RemoveObjects(brush_gone, entity_gone);
    w->FlushUnusedMaterials();
    if (Dump(*w) != base || w->material_count != 3) {
        delete w;
        w = BaseLevel(page, *parser);
    }
    return 0;
}
