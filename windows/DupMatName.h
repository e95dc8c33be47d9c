#pragma once
// DupMatName: the "Duplicated material name" dialog of the texture page's "Clone Mat." button. It copies a
// material's script under a new class and name and can give the copy its own diffuse, bump, gloss and
// reflection textures by copying those files under new names.
//
// Slots: 0 the material, 1 DIFFUSE_MAP, 2 BUMP_MAP, 3 GLOSS_MAP, 4 REFLECTION_MAP. The widget shows the
// lists and fields and calls OnOK when the user presses OK; the model runs through the dialog host.

#include "platform/DialogHost.h"

#include <string>
#include <vector>

class DupMatName : public DialogModel {
public:
    static constexpr int SLOTS = 5;
    static constexpr int TEMPLATE_ID = 241;

    DupMatName() = default;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "DupMatName"; }

    // Fills the source slots from "Scripts\Materials\<material_dir>\<material_name>.mtl".
    void ParseMaterial(const char* material_dir, const char* material_name);
    // Lists the class folders and puts the source slots into the fields: each class list selects its
    // first entry that begins with the source class (ignoring case; the first entry for an empty class).
    void OnInitDialog();
    // Writes the copy from the fields. True when the dialog closes (the copy is written, or a material of
    // that name already exists: nothing is written); false, after a message, when it stays open.
    bool OnOK();
    // Copies Textures\<src_dir>\<src_file>.tga (then .dds) to Textures\<tgt_dir>\<tgt_file> of the same
    // extension when the classes or names differ, the source is a disk file and the target does not exist.
    static void CopyIfDifferent(const char* src_dir, const char* src_file, const char* tgt_dir, const char* tgt_file);

    std::string org_dirs[SLOTS];
    std::string org_names[SLOTS];
    std::string new_dirs[SLOTS];
    std::string new_names[SLOTS];
    std::vector<std::string> tex_dirs;  // sub-folders of "Textures", sorted
    std::vector<std::string> mat_dirs;  // sub-folders of "Scripts\Materials", sorted
    bool maps_enabled = true;           // the map controls; off for a procedural-shader material
};
