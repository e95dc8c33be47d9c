#pragma once
// TextureDlg: the texture window's model (material library, current material, the scene's material list).
//
// Only what the lower subsystems call is here so far: finding a material of the library by name and
// entering it into the scene's material list. The library, its groups and the window itself join this class
// with the tool windows' own code; until then the library is filled through AddLibraryMaterial.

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
};
