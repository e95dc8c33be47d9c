#include "windows/TextureDlg.h"

#include "platform/CaseCompare.h"
#include "platform/Paths.h"

#include <cstdio>

void TextureDlg::AddLibraryMaterial(const char* material_class, const char* material_name)
{
    library.push_back({material_class ? material_class : "", material_name ? material_name : ""});
}

namespace {

void LogMissingMaterial(const char* material_class, const char* material_name)
{
    std::FILE* file = std::fopen(bh::ResolvePath("Brackenhold\\texture.log").c_str(), "ab");
    if (!file) return;
    std::fprintf(file, "Missing material: %s\\%s\n", material_class, material_name);
    std::fclose(file);
}

}  // namespace

int TextureDlg::GetNewMaterial(const char* material_class, const char* material_name)
{
    const char* group = material_class ? material_class : "";
    const char* name = material_name ? material_name : "";
    const bool any_group = bh::EqualsIgnoreCase(group, "brushes");
    for (const Material& m : library) {
        if (!bh::EqualsIgnoreCase(m.name, name) || (!any_group && !bh::EqualsIgnoreCase(m.material_class, group)))
            continue;
        for (size_t k = 0; k < scene_materials.size(); k++)
            if (bh::EqualsIgnoreCase(scene_materials[k].material_class, m.material_class) &&
                bh::EqualsIgnoreCase(scene_materials[k].name, m.name))
                return int(k + 1);
        scene_materials.push_back(m);
        return int(scene_materials.size());
    }
    LogMissingMaterial(group, name);
    return -1;
}

void TextureDlg::UpdateControls(TEX_INFO info)
{
    m_shown = info;
    m_fit_u = 1.0f;
    m_fit_v = 1.0f;
}
