// Reads the input's first chunk as an entity record, both ways the editor does: a placed entity rebuilt
// from its template (the parameters applied to a copy) and the record alone (Load). A refused record must
// leave the entity exactly as it was; an accepted one must keep the parameter names unique.
#include "entities/Entity.h"
#include "foundation/CommonUtility.h"
#include "foundation/UChunkFile.h"
#include "shell/Interface.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Entity* LightTemplate()
{
    Entity* temp = new Entity;
    temp->SetName("omni");
    const char* const names[] = {"enabled", "intensity", "mode", "color", "watch_enemy_type", "orientation"};
    const EntityParameterType types[] = {EPT_BOOL, EPT_FLOAT, EPT_CONSTANT, EPT_COLOR, EPT_CONSTANT, EPT_FLOAT};
    for (int k = 0; k < 6; k++) {
        EntityParameter par;
        par.name = CopyString(names[k]);
        par.type = types[k];
        if (par.IsText())
            par.p_string = CopyString("slow");
        else
            par.p_color = COLOR{0, 0.0f, 0.0f, 0.0f, 0.0f};
        temp->AddParameter(par, "help");
    }
    return temp;
}

// The parameter list as text, to compare before and after.
std::string Describe(Entity& e)
{
    std::string out = std::string(e.GetVariableName()) + "|" + std::to_string(e.GetLinkedObjectsCount());
    for (int k = 0; k < e.GetParameterCount(); k++) {
        const EntityParameter* par = e.GetParameter(k);
        out += "|" + std::string(par->name) + ":" + std::to_string(par->type) + "=";
        if (par->IsText())
            out += par->p_string ? par->p_string : "(null)";
        else
            out += std::to_string(par->p_color.dw_color);
        for (int c = 0; c < par->constant_count; c++) out += std::string(",") + par->constant[c];
    }
    return out;
}

void CheckUnique(Entity& e)
{
    for (int a = 0; a < e.GetParameterCount(); a++)
        for (int b = a + 1; b < e.GetParameterCount(); b++)
            if (std::strcmp(e.GetParameter(a)->name, e.GetParameter(b)->name) == 0) std::abort();
}

void ReadBoth(const std::string& path, Entity& temp, int version)
{
    {
        UChunkFile file(path.c_str(), CFM_Open);
        if (!file.OpenChunk(nullptr, CHUNK_ANY_ID, COT_One)) return;
        uint8_t skip[8192];
        if (!file.GetNextArray(skip, sizeof skip)) return;
        Entity e(temp);
        const std::string before = Describe(e);
        if (!e.Load(file, version)) {
            if (Describe(e) != before) std::abort();
        } else {
            CheckUnique(e);
        }
    }
    UChunkFile file(path.c_str(), CFM_Open);
    if (!file.OpenChunk(nullptr, CHUNK_ANY_ID, COT_One)) return;
    uint8_t skip[8192];
    for (int k = 0; k < 4; k++)
        if (!file.GetNextArray(skip, sizeof skip)) return;
    Entity e(temp);
    const std::string before = Describe(e);
    if (!e.LoadParameters(file)) {
        if (Describe(e) != before) std::abort();
    } else {
        CheckUnique(e);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Entity* temp = LightTemplate();
    static CInterface controller;
    theInterface = &controller;
    std::string path = bh_fuzz::WriteInput(data, size, ".bhe");
    if (path.empty()) return 0;
    ReadBoth(path, *temp, size > 0 && (data[size - 1] & 1) ? 0x101 : 0x200);
    return 0;
}
