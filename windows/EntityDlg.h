#pragma once
// EntityDlg: the entity window's model, reached through the controller's `entity_dlg`. Only what the scene
// calls is here so far.

class Entity;

class EntityDlg {
public:
    EntityDlg() = default;
    virtual ~EntityDlg() = default;

    // Stores whether an entity selection exists.
    void IsSelection(unsigned char selected) { is_selection = selected; }
    // Empties the parameter list and the two text fields.
    void Clear() { cleared++; }

    unsigned char is_selection = 0;
    int cleared = 0;
};
