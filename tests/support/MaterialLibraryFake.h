#pragma once
// Fills a texture page's library without scripts on disk, for tests of the layers below the page that only
// need names to be found (a custom brush's materials, the scene's material table).

#include "windows/TextureDlg.h"

#include "platform/CaseCompare.h"

#include <string>

namespace bh_test {

// Appends material `name` to class `material_class` (a new class at the end when the page has none of
// that name), with the page's start values and the texture `texture_class`\`texture_name` (none by default).
inline void AddLibraryMaterial(TextureDlg& page, const std::string& material_class, const std::string& name,
                               const std::string& texture_class = "", const std::string& texture_name = "")
{
    MaterialClass* target = nullptr;
    for (MaterialClass& c : page.classes)
        if (bh::EqualsIgnoreCase(c.material_class, material_class)) target = &c;
    if (target == nullptr) {
        target = &page.classes.emplace_back();
        target->material_class = material_class;
        page.material_class_count = int(page.classes.size());
    }
    LibraryMaterial& material = target->materials.emplace_back();
    material.material_name = name;
    material.texture_class = texture_class;
    material.texture_name = texture_name;
}

}  // namespace bh_test
