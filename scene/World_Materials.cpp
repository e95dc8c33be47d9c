/*
 * Keeps the scene's material table, a set of parallel columns in which one index names a material,
 * and edits the TEX_INFO records of brush surfaces that store such an index. Index 0 stands for no
 * material, so searches and loops over the table begin at 1. Edits reach their target through the
 * one selected surface, which SurfaceSelection sets from a ray pick, or through the brush
 * selection. New materials enter by AddMaterial. Removing or replacing across the scene ends in
 * FlushUnusedMaterials, which closes the gaps, renumbers the surface records and releases
 * textures, so an index held across that call may name something else.
 */
#include "scene/World.h"

#include "foundation/FileObject.h"
#include "foundation/TGAClass.h"
#include "objects/Brush.h"
#include "platform/CaseCompare.h"
#include "platform/Paths.h"
#include "renderer/gx_Texture.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"
#include "windows/TextureDlg.h"

#include "entities/DecalTemplate.h"
#include "platform/DialogHost.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Append mode keeps earlier entries. When the log cannot be opened the message is dropped and the
// caller goes on.
void LogMissingTexture(const std::string& folder, const char* name)
{
    std::FILE* file = std::fopen(bh::ResolvePath("Brackenhold\\texture.log").c_str(), "ab");
    if (!file) return;
    std::fprintf(file, "Missing texture: %s\\%s\n", folder.c_str(), name);
    std::fclose(file);
}

// The strict comparison leaves room for the terminator: in a 32-byte column 31 characters fit and
// 32 do not. Null fits because CopyColumn stores it as an empty text.
bool FitsColumn(const char* text)
{
    return text == nullptr || std::strlen(text) < sizeof(World::material_name[0]);
}

// Taking the array by reference makes sizeof the full 32 bytes rather than a pointer's size.
// Longer text would be cut and still terminated; AddMaterial rules that out beforehand with
// FitsColumn.
void CopyColumn(char (&column)[32], const char* text)
{
    std::snprintf(column, sizeof(column), "%s", text ? text : "");
}

// Null without an interface or without its texture dialog, so each caller tests the result and the
// table can be edited with no dialog present.
TextureDlg* Page()
{
    return theInterface ? theInterface->texture_dlg : nullptr;
}

void MarkDirty()
{
    if (!theInterface) return;
    theInterface->project_file_need_save = 1;
    CBrackenhold2Doc::MarkFileAsDirty(true);
}

bool Confirm(const char* question)
{
    return ShowMessageBox(question, "Brackenhold 2000", MB_YESNO | MB_ICONWARNING) == IDYES;
}

// Every flat and then every curved surface record of a brush.
template <typename F>
void ForEachSurface(Brush* b, F&& f)
{
    // Both the count and the array size bound the loop, so a count that runs ahead of its array
    // reads nothing past the end.
    for (int s = 0; s < b->surface_count && s < int(b->surface_texture.size()); s++) f(b->surface_texture[s]);
    for (int s = 0; s < b->curved_surface_count && s < int(b->curved_surface_texture.size()); s++)
        f(b->curved_surface_texture[s]);
}

// The pixel size of a renderer texture; 0 x 0 when the handle names none.
UVVector TextureTexels(uint32_t handle)
{
    // The range test has to come first, because the handle is then used to index the renderer's
    // table.
    if (handle >= GX_TEXTURE_COUNT || gxvTTable[handle] == nullptr) return {0.0f, 0.0f};
    return {float(gxvTTable[handle]->width), float(gxvTTable[handle]->height)};
}

}  // namespace

// Matches class and name together, ignoring case, and returns the first such index or -1. Since 0
// is never returned, a positive result means found.
int World::FindMaterial(const char* mc, const char* mn) const
{
    if (mc == nullptr || mn == nullptr) return -1;
    for (int i = 1; i < material_count; i++)
        if (bh::EqualsIgnoreCase(material_class[i], mc) && bh::EqualsIgnoreCase(material_name[i], mn)) return i;
    return -1;
}

// Stricter than SelectedSurfaceTexInfo, which also accepts a surface with no material.
// ReplaceTextureOnSurface needs the nonzero index: an old index of 0 would match every untextured
// surface.
bool World::HasSurfaceTexture() const
{
    if (selected_surface_brush < 0 || selected_surface_brush >= brush_count) return false;
    const Brush* b = brush[selected_surface_brush];
    const int s = b->selected_surface;
    if (s < 0) return false;
    if (b->selected_surface_curved) return s < b->curved_surface_count && b->curved_surface_texture[s].index != 0;
    return s < b->surface_count && b->surface_texture[s].index != 0;
}

// Returns the index of the existing or new material, or -1 when it is refused. A material already
// in the table is returned as it stands, even if tc and tn name a different texture.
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

    // A texture some other material already uses lends its handle, so the table asks the renderer
    // for it once. FlushUnusedMaterials relies on this when it releases each handle once.
    int shared = -1;
    for (int i = 1; i < material_count && shared < 0; i++)
        if (bh::EqualsIgnoreCase(texture_class[i], tc ? tc : "") && bh::EqualsIgnoreCase(texture_name[i], texture))
            shared = i;
    uint32_t handle = 0;
    if (shared > 0) {
        handle = texture_index[shared];
    } else {
        std::string path = texture_folder + "\\" + texture + ".tga";
        // The path serves only the check of the pixel size below; gxTGet receives the folder and
        // the bare name.
        if (!FileObject::FileExists(path.c_str())) path = texture_folder + "\\" + texture + ".dds";
        TGAInfoStruct info;
        // Only an image whose header was read and says 8 bits is refused. If the header cannot be
        // read, the load is still tried.
        if (TGAClass::GetImageInfo(path.c_str(), &info) == TGA_OK && info.pixel_size == 8) return -1;
        handle = gxTGet(texture_folder.c_str(), texture, 4);
        // A missing texture does not refuse the material: the entry is still made, with
        // GX_NO_TEXTURE as its handle, so surfaces can refer to it.
        if (handle == GX_NO_TEXTURE) LogMissingTexture(texture_folder, texture);
    }

    // The new entry goes just past the last one and stays out of reach of the table's loops until
    // material_count is raised at the end.
    const int index = material_count;
    CopyColumn(material_class[index], mc);
    CopyColumn(material_name[index], mn);
    CopyColumn(texture_class[index], tc);
    CopyColumn(texture_name[index], texture);
    texture_index[index] = handle;
    // The three flags are asked of the dialog once, here, and stored with the entry; without a
    // dialog they are 0.
    TextureDlg* page = Page();
    transparent_material[index] = page && page->IsTransparent(mc, mn) ? 1 : 0;
    doublesided_material[index] = page && page->IsDoubleSided(mc, mn) ? 1 : 0;
    volumetric_fog_material[index] = page && page->IsVolumetricFog(mc, mn) ? 1 : 0;
    material_count++;
    return index;
}

// Returns a renderer handle without making a material entry. Materials are searched first, so a
// texture the table holds costs no further request to the renderer.
uint32_t World::AddTexture(const char* tc, const char* tn)
{
    if (tc == nullptr || tn == nullptr) return GX_NO_TEXTURE;
    for (int i = 1; i < material_count; i++)
        if (bh::EqualsIgnoreCase(texture_class[i], tc) && bh::EqualsIgnoreCase(texture_name[i], tn))
            return texture_index[i];
    // The renderer hands an already loaded texture to every later caller, so it is loaded once.
    const uint32_t handle = gxTGet((std::string("Textures\\") + tc).c_str(), tn, 4);
    if (handle != GX_NO_TEXTURE) texture_count++;
    return handle;
}

// ----- the selected surface ------------------------------------------------------------------------------

World::SurfaceHit World::PickSurface(CPoint point) const
{
    SurfaceHit hit;
    const _D3DVECTOR direction = SpecialMath::GetSelectionRay(point.x, point.y, camera_position);
    PLANE planes[6];
    gxGetClipPlanes(planes);
    // Each later hit overwrites the earlier one, so the result is the closest surface only as long
    // as TestSurfaceSelection reports nothing farther than `nearest` and lowers it on a hit.
    float nearest = 1000000.0f;
    for (int i = 0; i < brush_count; i++) {
        Brush* b = brush[i];
        if (b->is_hidden || !b->Visible(planes)) continue;
        unsigned char curved = 0;
        const int s = b->TestSurfaceSelection(camera_position, direction, nearest, curved);
        if (s >= 0) hit = {i, s, curved};
    }
    return hit;
}

// The pointer leads into the brush's own array: writing through it edits the surface, and it must
// not be kept once the selection or the array changes. Null means no valid surface is selected; a
// record with index 0 is still returned.
TEX_INFO* World::SelectedSurfaceTexInfo()
{
    if (selected_surface_brush < 0 || selected_surface_brush >= brush_count) return nullptr;
    Brush* b = brush[selected_surface_brush];
    const int s = b->selected_surface;
    if (s < 0) return nullptr;
    if (b->selected_surface_curved)
        return s < b->curved_surface_count && s < int(b->curved_surface_texture.size()) ? &b->curved_surface_texture[s]
                                                                                        : nullptr;
    return s < b->surface_count && s < int(b->surface_texture.size()) ? &b->surface_texture[s] : nullptr;
}

// Null for index 0 and for indices outside the table, which SetSelSurfaceMaterial is given when
// there is no material to show. The text lies in the table itself, so a flush can change it.
const char* World::MaterialNameOf(int index) const
{
    return index > 0 && index < material_count ? material_name[index] : nullptr;
}

void World::SurfaceSelection(CPoint point)
{
    ClearSelection();
    // The selected surface is kept in two places, here and in the brush. The old brush is reset
    // before the pick so that two brushes never both carry a selection.
    if (selected_surface_brush >= 0 && selected_surface_brush < brush_count) {
        brush[selected_surface_brush]->selected_surface = -1;
        brush[selected_surface_brush]->selected_surface_curved = 0;
    }
    selected_surface_brush = -1;
    const SurfaceHit hit = PickSurface(point);
    TextureDlg* page = Page();
    if (hit.brush < 0) {
        // A zeroed record would show a scale of 0, so the neutral state sent to the dialog gets a
        // scale of 1.
        TEX_INFO none = {};
        none.scale = {1.0f, 1.0f};
        if (page) {
            page->UpdateControls(none);
            page->SetSelSurfaceMaterial(nullptr);
        }
        return;
    }
    // These three fields have to be set before SelectedSurfaceTexInfo is called, as it finds the
    // record through them.
    selected_surface_brush = hit.brush;
    brush[hit.brush]->selected_surface = hit.surface;
    brush[hit.brush]->selected_surface_curved = hit.curved;
    const TEX_INFO* ti = SelectedSurfaceTexInfo();
    if (page && ti) {
        page->UpdateControls(*ti);
        page->SetSelSurfaceMaterial(MaterialNameOf(ti->index));
    }
}

void World::DeselectSurface()
{
    if (selected_surface_brush >= 0 && selected_surface_brush < brush_count) {
        brush[selected_surface_brush]->selected_surface = -1;
        brush[selected_surface_brush]->selected_surface_curved = 0;
    }
    selected_surface_brush = -1;
    if (TextureDlg* page = Page()) page->SetSelSurfaceMaterial(nullptr);
}

void World::CycleSurfaces()
{
    if (SelectedSurfaceTexInfo() == nullptr) return;
    brush[selected_surface_brush]->SelectNextSurface();
    // The record is looked up again because the brush now has another surface selected.
    const TEX_INFO* ti = SelectedSurfaceTexInfo();
    if (TextureDlg* page = Page(); page && ti) {
        page->UpdateControls(*ti);
        page->SetSelSurfaceMaterial(MaterialNameOf(ti->index));
    }
}

// Loads the material under the cursor into the dialog and leaves the selection and the surfaces
// alone. A surface without a material changes nothing.
void World::PickTexture(CPoint point)
{
    const SurfaceHit hit = PickSurface(point);
    if (hit.brush < 0) return;
    Brush* b = brush[hit.brush];
    const int index = hit.curved ? b->curved_surface_texture[hit.surface].index : b->surface_texture[hit.surface].index;
    if (index <= 0 || index >= material_count) return;
    if (TextureDlg* page = Page()) {
        page->SetMaterial(material_class[index], material_name[index]);
        page->UpdateSelTexturesState();
    }
}

void World::CopySurfaceTexture(CPoint point)
{
    const TEX_INFO* source = SelectedSurfaceTexInfo();
    if (source == nullptr) return;
    // The whole record is taken, so the target receives the mapping values along with the material
    // index and texture size.
    const TEX_INFO copy = *source;
    const SurfaceHit hit = PickSurface(point);
    if (hit.brush < 0) return;
    Brush* b = brush[hit.brush];
    (hit.curved ? b->curved_surface_texture[hit.surface] : b->surface_texture[hit.surface]) = copy;
    // The surface is named explicitly because the target is usually not the selected surface of
    // its brush.
    b->Remap(hit.surface, hit.curved);
    if (theInterface) theInterface->RedrawView(3);
    MarkDirty();
}

// ----- mapping ----------------------------------------------------------------------------------------------

void World::RemapSurface(TEX_INFO ti)
{
    // Index and size belong to the material already on the surface, so they are put back into the
    // incoming record before it overwrites the mapping. `ti` is a by-value copy, so the caller's
    // record stays as it was.
    if (TEX_INFO* own = SelectedSurfaceTexInfo()) {
        ti.index = own->index;
        ti.size = own->size;
        *own = ti;
        brush[selected_surface_brush]->Remap();
        MarkDirty();
        if (ti.index != 0)
            if (TextureDlg* page = Page()) page->SetSelSurfaceMaterial(MaterialNameOf(ti.index));
        return;
    }
    // With no surface selected, only the lock flag is passed on, to each surface of the selected
    // brushes; their other mapping values stay.
    for (int i = 0; i < brush_selection.GetItemCount(); i++)
        ForEachSurface(brush[brush_selection.GetItem(i)], [&](TEX_INFO& t) { t.locked = ti.locked; });
    MarkDirty();
}

void World::RemapSurfaceToAll(TEX_INFO ti)
{
    for (int i = 0; i < brush_selection.GetItemCount(); i++) {
        Brush* b = brush[brush_selection.GetItem(i)];
        ForEachSurface(b, [&](TEX_INFO& t) {
            // Each surface starts from a fresh copy of `ti`, because index and size differ between
            // surfaces. The fitted flag is cleared since the shared values were not computed to
            // fit this surface.
            TEX_INFO next = ti;
            next.index = t.index;
            next.size = t.size;
            next.fitted = 0;
            t = next;
        });
        b->RemapAll();
    }
    // The mapping of every selected surface changed: the project has to be saved like after any edit.
    if (brush_selection.GetItemCount() > 0) MarkDirty();
}

void World::FitTextureOnSurface(float u, float v)
{
    if (SelectedSurfaceTexInfo()) brush[selected_surface_brush]->FitTexture(u, v);
    MarkDirty();
}

// ----- putting materials on, replacing and removing them --------------------------------------------------

void World::PutMaterial(TEX_INFO& ti, const char* mc, const char* mn, const char* tc, const char* tn)
{
    const int index = AddMaterial(mc, mn, tc, tn);
    if (index < 0) {
        // Refused (an 8-bit texture, a name too long, a full table): no material; the size stays.
        ti.index = 0;
        return;
    }
    // Only index and size change; scale and the other mapping values stay. The size is read anew
    // because another texture may have other dimensions.
    ti.index = index;
    ti.size = TextureTexels(texture_index[index]);
}

void World::ChangeTexture(const char* mc, const char* mn, const char* tc, const char* tn)
{
    if (TEX_INFO* ti = SelectedSurfaceTexInfo()) PutMaterial(*ti, mc, mn, tc, tn);
    MarkDirty();
}

void World::ChangeTextureToAll(const char* mc, const char* mn, const char* tc, const char* tn)
{
    for (int i = 0; i < brush_selection.GetItemCount(); i++) {
        // PutMaterial runs once per surface, but only the first call can add an entry; later ones
        // find it by name. If the material is refused, each of these surfaces ends with index 0.
        ForEachSurface(brush[brush_selection.GetItem(i)], [&](TEX_INFO& t) { PutMaterial(t, mc, mn, tc, tn); });
        MarkDirty();
    }
}

// Works on the first scope that applies: the selected surface, then the selected brushes, then the
// whole scene after a question. Only the last uses mc and mn and shrinks the table; the other two
// leave the entry in place even if no surface uses it any more.
void World::RemoveTextureFromSurface(const char* mc, const char* mn)
{
    if (TEX_INFO* ti = SelectedSurfaceTexInfo()) {
        ti->index = 0;
        MarkDirty();
        if (TextureDlg* page = Page()) page->SetSelSurfaceMaterial(nullptr);
        return;
    }
    if (selected_surface_brush >= 0) selected_surface_brush = -1;  // a stale surface selection names nothing
    if (brush_selection.GetItemCount() > 0) {
        for (int i = 0; i < brush_selection.GetItemCount(); i++)
            ForEachSurface(brush[brush_selection.GetItem(i)], [](TEX_INFO& t) { t.index = 0; });
        MarkDirty();
        return;
    }
    if (!Confirm("Do you really want to remove this material?")) return;
    const int index = FindMaterial(mc, mn);
    if (index < 0) return;
    // The index has to be cleared from the surfaces first, because the flush keeps any material a
    // surface still refers to.
    for (int i = 0; i < brush_count; i++)
        ForEachSurface(brush[i], [&](TEX_INFO& t) {
            if (t.index == index) t.index = 0;
        });
    FlushUnusedMaterials();
    MarkDirty();
}

void World::ReplaceTextureOnSurface(const char* mc, const char* mn, const char* tc, const char* tn,
                                    unsigned char only_selected)
{
    if (!HasSurfaceTexture()) return;
    // Taken by value before the loop, which overwrites this very record. AddMaterial only appends,
    // so the number still names the same material afterwards.
    const int old_index = SelectedSurfaceTexInfo()->index;
    if (!Confirm("Do you really want to replace this material?")) {
        MarkDirty();
        return;
    }
    int new_index = AddMaterial(mc, mn, tc, tn);
    // A refused replacement becomes index 0, so the matching surfaces lose their material.
    if (new_index < 0) new_index = 0;
    for (int i = 0; i < brush_count; i++) {
        if (only_selected && !brush[i]->is_selected) continue;
        ForEachSurface(brush[i], [&](TEX_INFO& t) {
            if (t.index == old_index) t.index = new_index;
        });
    }
    FlushUnusedMaterials();
    MarkDirty();
}

// ----- dropping unused materials ------------------------------------------------------------------------

void World::FlushUnusedMaterials()
{
    // One pass over every surface: which materials are in use.
    std::vector<char> used(size_t(material_count), 0);
    for (int i = 0; i < brush_count; i++)
        ForEachSurface(brush[i], [&](TEX_INFO& t) {
            if (t.index > 0 && t.index < material_count) used[size_t(t.index)] = 1;
        });
    // Maps old indices to new ones; 0 marks a dropped entry. With five entries, of which 1 and 3
    // are used, 1 stays 1 and 3 becomes 2. The dialog is told to drop position 1 and then position
    // 2, each counted in its already shortened list, and material_count ends at 3.
    std::vector<int> new_index(size_t(material_count), 0);
    std::vector<uint32_t> dropped_textures;
    TextureDlg* page = Page();
    int kept = 1;
    for (int m = 1; m < material_count; m++) {
        if (!used[size_t(m)]) {
            // The entry now at position `kept` goes; the page's list has no entry for index 0.
            if (texture_index[m] != GX_NO_TEXTURE) dropped_textures.push_back(texture_index[m]);
            if (page) page->FlushMaterial(kept - 1);
            continue;
        }
        new_index[size_t(m)] = kept;
        // `kept` never exceeds m, so entries only move down and none is overwritten before it has
        // been read.
        if (kept != m) {
            std::memcpy(material_class[kept], material_class[m], sizeof material_class[0]);
            std::memcpy(material_name[kept], material_name[m], sizeof material_name[0]);
            std::memcpy(texture_class[kept], texture_class[m], sizeof texture_class[0]);
            std::memcpy(texture_name[kept], texture_name[m], sizeof texture_name[0]);
            texture_index[kept] = texture_index[m];
            transparent_material[kept] = transparent_material[m];
            doublesided_material[kept] = doublesided_material[m];
            volumetric_fog_material[kept] = volumetric_fog_material[m];
        }
        kept++;
    }
    // Nothing was dropped, so no index moved and no texture needs releasing.
    if (kept == material_count) return;
    for (int m = kept; m < material_count; m++) {
        material_class[m][0] = material_name[m][0] = texture_class[m][0] = texture_name[m][0] = 0;
        texture_index[m] = 0;
        transparent_material[m] = doublesided_material[m] = volumetric_fog_material[m] = 0;
    }
    // Surface records still use the old numbering, so their range is checked against the old
    // count, which is also the length of new_index.
    const int old_count = material_count;
    material_count = kept;
    for (int i = 0; i < brush_count; i++)
        ForEachSurface(brush[i], [&](TEX_INFO& t) {
            if (t.index > 0 && t.index < old_count) t.index = new_index[size_t(t.index)];
        });

    // The scene gives up its hold of a texture no remaining entry draws with. Decal templates hold theirs
    // under the same level, so a texture one of them shows stays; other owners (previews) keep their own.
    std::set<uint32_t> in_use;
    for (int m = 1; m < material_count; m++) in_use.insert(texture_index[m]);
    for (int d = 0; d < decal_template_count; d++)
        if (decal_template[d]) in_use.insert(decal_template[d]->GetTexture());
    std::set<uint32_t> released;
    // Two dropped materials may share one handle. The `released` set lets only the first of them
    // release it, matching the single request in AddMaterial.
    for (uint32_t handle : dropped_textures)
        if (!in_use.count(handle) && released.insert(handle).second) gxTRelease(handle, 4);
}
