#include "windows/DlgExtendedSelect.h"

#include "entities/Entity.h"
#include "platform/CaseCompare.h"
#include "scene/World.h"

#include <cstring>

DlgExtendedSelect* extended_sel_dlg = nullptr;

void DlgExtendedSelect::UpdateETypesAdd(const char* type)
{
    if (type == nullptr) return;
    for (const EntityType& t : types)
        if (bh::EqualsIgnoreCase(t.text, type)) return;
    std::string upper(type);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    types.push_back({upper, false});
}

void DlgExtendedSelect::UpdateETypesRemove(const char* type)
{
    if (type == nullptr) return;
    if (world) {
        for (int i = 0; i < world->GetEntityCount(); i++) {
            const char* own = world->GetEntity(i)->GetTypeStr();
            if (own && bh::EqualsIgnoreCase(own, type)) return;
        }
    }
    for (size_t k = 0; k < types.size(); k++) {
        if (types[k].text == type) {
            types.erase(types.begin() + k);
            return;
        }
    }
}

void DlgExtendedSelect::MarkETypesInSelection()
{
    for (EntityType& t : types) t.marked = false;
    if (!world) return;
    Selection* selection = world->GetEntitySelection();
    for (int i = 0; i < selection->GetItemCount(); i++) {
        const char* own = world->GetEntity(selection->GetItem(i))->GetTypeStr();
        if (own == nullptr) continue;
        for (EntityType& t : types)
            if (t.text == own) t.marked = true;
    }
}
