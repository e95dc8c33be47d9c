#pragma once
// TextureDlg: the texture window's model (material library, current material, the scene's material list),
// reached through the controller's `texture_dlg`.
//
// Only what the lower subsystems call is here so far: finding a material of the library by name and
// entering it into the scene's material list, the mask switch of the solid view and the display of a
// surface's mapping. The library, its groups and the window itself join this class with the tool windows'
// own code; until then the library is filled through AddLibraryMaterial.

#include "objects/Brush.h"

#include <cstdint>
#include <string>
#include <vector>

class TextureDlg {
public:
    TextureDlg() = default;
    virtual ~TextureDlg() = default;

    // Adds a material of group `material_class` to the library (stands in for reading the material scripts).
    void AddLibraryMaterial(const char* material_class, const char* material_name);

    // Looks `material_name` up ignoring case: in every group when `material_class` is "brushes" (ignoring
    // case), else in that group only. Found: enters it into the scene's list (once) and returns its index
    // there, counted from 1 (0 is "no material"). Not found: appends "Missing material: <class>\<name>" to
    // "Brackenhold\texture.log" and returns -1.
    int GetNewMaterial(const char* material_class, const char* material_name);

    struct Material {
        std::string material_class;
        std::string name;
    };
    std::vector<Material> library;
    std::vector<Material> scene_materials;  // entry k is the scene's material k + 1

    // Shows a surface's mapping (shift, scale, rotation, flips, lock, size) in the window's fields and
    // resets the two fit fields to 1.0.
    void UpdateControls(TEX_INFO info);

    // While set, the solid view draws the selected surface of a brush in 0xFF00FFFF.
    uint8_t mask_enabled = 0;

    // The mapping the fields show, and the fit fields (how many times across and along a fit repeats).
    TEX_INFO m_shown = {};
    float m_fit_u = 1.0f;
    float m_fit_v = 1.0f;
};
