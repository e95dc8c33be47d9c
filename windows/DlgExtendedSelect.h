#pragma once
// DlgExtendedSelect: the extended-selection window's model, reached through the global `extended_sel_dlg`
// (null while the window does not exist). Only what the scene calls is here so far: the list of entity
// types with their marks.

#include <string>
#include <vector>

class DlgExtendedSelect {
public:
    DlgExtendedSelect() = default;
    virtual ~DlgExtendedSelect() = default;

    // Adds `type` upper-cased unless the list has it already (ignoring case).
    void UpdateETypesAdd(const char* type);
    // Removes `type` from the list when no remaining entity of the scene has that type (ignoring case).
    void UpdateETypesRemove(const char* type);
    // Unmarks every type, then marks the type of each selected entity.
    void MarkETypesInSelection();

    struct EntityType {
        std::string text;
        bool marked = false;
    };
    std::vector<EntityType> types;
};

extern DlgExtendedSelect* extended_sel_dlg;
