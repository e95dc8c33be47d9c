#include "scene/World.h"

#include "foundation/FileObject.h"
#include "foundation/TGAClass.h"
#include "objects/Brush.h"
#include "platform/CaseCompare.h"
#include "platform/Paths.h"
#include "renderer/gx_Texture.h"
#include "shell/Interface.h"
#include "windows/TextureDlg.h"

#include <cstdio>
#include <cstring>

namespace {

void LogMissingTexture(const std::string& folder, const char* name)
{
    std::FILE* file = std::fopen(bh::ResolvePath("Brackenhold\\texture.log").c_str(), "ab");
    if (!file) return;
    std::fprintf(file, "Missing texture: %s\\%s\n", folder.c_str(), name);
    std::fclose(file);
}

bool FitsColumn(const char* text)
{
    return text == nullptr || std::strlen(text) < sizeof(World::material_name[0]);
}

void CopyColumn(char (&column)[32], const char* text)
{
    std::snprintf(column, sizeof(column), "%s", text ? text : "");
}

}  // namespace

int World::FindMaterial(const char* mc, const char* mn) const
{
    if (mc == nullptr || mn == nullptr) return -1;
    for (int i = 1; i < material_count; i++)
        if (bh::EqualsIgnoreCase(material_class[i], mc) && bh::EqualsIgnoreCase(material_name[i], mn)) return i;
    return -1;
}

bool World::HasSurfaceTexture() const
{
    if (selected_surface_brush < 0 || selected_surface_brush >= brush_count) return false;
    const Brush* b = brush[selected_surface_brush];
    const int s = b->selected_surface;
    if (s < 0) return false;
    if (b->selected_surface_curved) return s < b->curved_surface_count && b->curved_surface_texture[s].index != 0;
    return s < b->surface_count && b->surface_texture[s].index != 0;
}

int World::AddMaterial(const char* mc, const char* mn, const char* tc, const char* tn)
{
    if (mc == nullptr || mn == nullptr) return -1;
    // A name cut to the column would be another material's, or name another texture.
    if (!FitsColumn(mc) || !FitsColumn(mn) || !FitsColumn(tc) || !FitsColumn(tn)) return -1;
    const int found = FindMaterial(mc, mn);
    if (found > 0) return found;
    // Surface records hold the index; past the table it would index beyond every column.
    if (material_count >= MAX_MATERIALS) return -1;
    const std::string texture_folder = std::string("Textures\\") + (tc ? tc : "");
    const char* texture = tn ? tn : "";

    int shared = -1;
    for (int i = 1; i < material_count && shared < 0; i++)
        if (bh::EqualsIgnoreCase(texture_class[i], tc ? tc : "") && bh::EqualsIgnoreCase(texture_name[i], texture))
            shared = i;
    uint32_t handle = 0;
    if (shared > 0) {
        handle = texture_index[shared];
    } else {
        std::string path = texture_folder + "\\" + texture + ".tga";
        if (!FileObject::FileExists(path.c_str())) path = texture_folder + "\\" + texture + ".dds";
        TGAInfoStruct info;
        if (TGAClass::GetImageInfo(path.c_str(), &info) == TGA_OK && info.pixel_size == 8) return -1;
        handle = gxTGet(texture_folder.c_str(), texture, 4);
        if (handle == GX_NO_TEXTURE) LogMissingTexture(texture_folder, texture);
    }

    const int index = material_count;
    CopyColumn(material_class[index], mc);
    CopyColumn(material_name[index], mn);
    CopyColumn(texture_class[index], tc);
    CopyColumn(texture_name[index], texture);
    texture_index[index] = handle;
    TextureDlg* page = theInterface ? theInterface->texture_dlg : nullptr;
    transparent_material[index] = page && page->IsTransparent(mc, mn) ? 1 : 0;
    doublesided_material[index] = page && page->IsDoubleSided(mc, mn) ? 1 : 0;
    volumetric_fog_material[index] = page && page->IsVolumetricFog(mc, mn) ? 1 : 0;
    material_count++;
    return index;
}

void World::ChangeTexture(const char* /*mc*/, const char* /*mn*/, const char* /*tc*/, const char* /*tn*/) {}

void World::ChangeTextureToAll(const char* /*mc*/, const char* /*mn*/, const char* /*tc*/, const char* /*tn*/) {}

void World::RemapSurface(TEX_INFO /*ti*/) {}

void World::RemapSurfaceToAll(TEX_INFO /*ti*/) {}

void World::FitTextureOnSurface(float /*u*/, float /*v*/) {}

void World::ReplaceTextureOnSurface(const char* /*mc*/, const char* /*mn*/, const char* /*tc*/, const char* /*tn*/,
                                    unsigned char /*only_selected*/)
{
}
