/*
 * Scans the material scripts on disk into a table of classes, shows one class or the used
 * materials as a list beside a tree, and answers look-ups by class and material name. Classes and
 * materials are referred to by index, so a scan makes earlier indices and pointers stale; the
 * scans carry the used list across by name. That list is spread over three parallel vectors
 * (class, material, thumbnail) which have to change together. A full scan must come before the
 * tree and the list are built, since both are filled from its tables.
 */
#include "windows/TextureDlg.h"

#include "foundation/DefFileObject.h"
#include "foundation/FileFindObject.h"
#include "foundation/FileObject.h"
#include "foundation/TGAClass.h"
#include "platform/CaseCompare.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"
#include "platform/WindowMessages.h"
#include "renderer/gx.h"
#include "renderer/gx_Texture.h"
#include "scene/World.h"
#include "shell/Interface.h"
#include "shell/MainFrame.h"
#include "windows/DupMatName.h"
#include "windows/MaterialCache.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* CACHE_FILE = "Brackenhold\\Cache\\Materials.cache";
constexpr const char* GROUPS_FILE = "Brackenhold\\dir_groups.def";
constexpr int STATUS_PANE = 1;          // the main frame's pane of the material status
constexpr uint32_t VKEY_TOGGLE = 0xC0;  // the key left of 1: the tool window

bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    // A strict "less than", as the standard sort requires; names that differ only in case count as
    // equal and keep their listing order.
    return bh::StrICmp(a.c_str(), b.c_str()) < 0;
}

// The names a listing finds, in its order.
std::vector<std::string> List(const std::string& directory, const char* pattern, FFOSearchType type)
{
    std::vector<std::string> names;
    FileFindObject find(directory.c_str(), pattern, type, true);
    while (FFOInfo* info = find.FindNext()) names.emplace_back(info->name);
    return names;
}

void LogMissingMaterial(const char* material_class, const char* material_name)
{
    // Opened for appending, so earlier lines stay. A log that cannot be opened is passed over in
    // silence.
    std::FILE* file = std::fopen(bh::ResolvePath("Brackenhold\\texture.log").c_str(), "ab");
    if (!file) return;
    std::fprintf(file, "Missing material: %s\\%s\n", material_class, material_name);
    std::fclose(file);
}

// Writes a default script for every texture of class folder `name` that has none.
void CreateMissingScripts(const std::string& name)
{
    const std::string textures = "Textures\\" + name;
    // Once the .tga pass has written a script, a .dds of the same name is skipped by the exists
    // test below.
    for (const char* pattern : {"*.tga", "*.dds"}) {
        for (const std::string& file : List(textures, pattern, FFO_FileFind)) {
            // For a shorter name the unsigned `file.size() - 4` would wrap round to a huge length.
            if (file.size() < 4) continue;
            const std::string script = "Scripts\\Materials\\" + name + "\\" + file.substr(0, file.size() - 4) + ".mtl";
            // A script already on disk is left as it is, so edits made to it survive a rescan.
            if (FileObject::FileExists(script.c_str())) continue;
            // A header that cannot be read says nothing of the texture: it gets no script.
            TGAInfoStruct info;
            if (TGAClass::GetImageInfo((textures + "\\" + file).c_str(), &info) != TGA_OK) continue;
            // Images of 8 bits per pixel get no script, nor do those six times as high as they are
            // wide, such as 64 x 384.
            if (info.pixel_size == 8 || int(info.height) == 6 * int(info.width)) continue;
            TextureDlg::CreateMaterial(script.c_str());
        }
    }
}

}  // namespace

TextureDlg::TextureDlg() = default;

TextureDlg::~TextureDlg()
{
    if (host) host->TextureDlgGone();
}

void TextureDlg::SetHost(TextureDlgHost* page_host)
{
    host = page_host;
}

void TextureDlg::Changed()
{
    if (host) host->TextureDlgChanged();
}

bool TextureDlg::PreTranslateMessage(uint32_t message, uint32_t virtual_key)
{
    if (message == WM_KEYDOWN && virtual_key == VKEY_TOGGLE && theInterface) theInterface->Console();
    // False in each case, so the toggle key still goes on to its normal handling.
    return false;
}

void TextureDlg::OnCancel()
{
    if (theInterface) theInterface->Console();
}

const ThumbnailCell* TextureDlg::ListItemCell(int item) const
{
    if (item < 0 || item >= int(list_items.size())) return nullptr;
    // What the image number means depends on the view: in the used view it is a place in the used
    // list, otherwise a material number in the active class. A class whose image list has not been
    // made yet gives null.
    const size_t image = size_t(list_items[size_t(item)].image);
    if (used_materials_only)
        return image < used_materials_imagelist.size() ? &used_materials_imagelist[image] : nullptr;
    if (active_material_class < 0 || active_material_class >= material_class_count) return nullptr;
    const auto& cells = classes[size_t(active_material_class)].texture_imagelist;
    return cells && image < cells->size() ? &(*cells)[image] : nullptr;
}

const LibraryMaterial* TextureDlg::ActiveMaterial() const
{
    // The flag is cleared when SetMaterial finds nothing, and both indices may lie outside the
    // tables, for example 0 in an empty library. The returned pointer goes stale at the next scan.
    if (!material_initialized || active_material_class < 0 || active_material_class >= material_class_count)
        return nullptr;
    const MaterialClass& mclass = classes[size_t(active_material_class)];
    if (active_material < 0 || active_material >= int(mclass.materials.size())) return nullptr;
    return &mclass.materials[size_t(active_material)];
}

void TextureDlg::OnInitDialog()
{
    const ChangeNote note{this};
    ResetMappingValues();
    // The order matters: the scan fills the classes, the tree gives each class its row, and
    // SelectFirstTreeItem reads those rows. That last call moves the tree's highlight only; the
    // list keeps showing class 0 even when a group row is highlighted.
    ParseTextures();
    UpdateTreeView();
    UpdateListView(0);
    SelectFirstTreeItem();
    active_material_class = 0;
    active_material = 0;
    updating = 0;
    mask_enabled = 1;
    used_materials_only = 0;
    used_materials_class.clear();
    used_materials_name.clear();
    used_materials_imagelist.clear();
    UpdateSelTexturesState();
}

// --- Library scan ------------------------------------------------------------------------------------

void TextureDlg::ParseTextures()
{
    const ChangeNote note{this};
    // Each texture folder gets its script folder before the script folders are listed, so a new
    // texture folder shows up as a class in the same scan.
    for (const std::string& name : List("Textures", "*", FFO_DirectoryFind))
        CreatePath("Scripts\\Materials\\" + name + "\\");
    std::vector<std::string> names = List("Scripts\\Materials", "*", FFO_DirectoryFind);
    // Default scripts are written before the classes are scanned, so that the scan finds them too.
    for (const std::string& name : names) CreateMissingScripts(name);
    std::stable_sort(names.begin(), names.end(), LessIgnoringCase);

    // The used list names its materials by index: keep them by name across the new tables.
    std::vector<std::pair<std::string, std::string>> used;
    for (size_t k = 0; k < used_materials_class.size(); k++)
        used.emplace_back(
            classes[size_t(used_materials_class[k])].material_class,
            classes[size_t(used_materials_class[k])].materials[size_t(used_materials_name[k])].material_name);

    classes.clear();
    // The image list starts unset and the tree row starts at -1 until UpdateTreeView assigns one.
    for (const std::string& name : names) classes.push_back({name, {}, std::nullopt, -1});
    material_class_count = int(classes.size());
    // One cache object serves all classes and is saved once, after the last of them has added its
    // new entries.
    MaterialCache cache(CACHE_FILE);
    for (int c = 0; c < material_class_count; c++) ScanClassMaterials(c, cache);
    CreatePath(CACHE_FILE);
    cache.Save(CACHE_FILE);

    used_materials_class.clear();
    used_materials_name.clear();
    for (const auto& [mc, mn] : used) {
        int c = -1, m = -1;
        // A material that is gone is entered as -1 for now, to keep the places in step with the
        // thumbnails. With A, B, C used and B gone, the list reads A, -1, C until the loop below
        // takes place 1 out of all three vectors.
        if (!FindMaterial(mc.c_str(), mn.c_str(), c, m)) c = m = -1;
        if (c >= 0) classes[size_t(c)].materials[size_t(m)].used_material = 1;
        used_materials_class.push_back(c);
        used_materials_name.push_back(m);
    }
    // An entry whose material went away leaves the list, so the rest keep their places relative to it.
    for (size_t k = used_materials_class.size(); k-- > 0;)
        if (used_materials_class[k] < 0) {
            // Going from the end to the start, an erase shifts only entries that were already
            // visited.
            used_materials_class.erase(used_materials_class.begin() + long(k));
            used_materials_name.erase(used_materials_name.begin() + long(k));
            if (k < used_materials_imagelist.size())
                used_materials_imagelist.erase(used_materials_imagelist.begin() + long(k));
        }
}

void TextureDlg::ParseClass(int mc)
{
    const ChangeNote note{this};
    if (mc < 0 || mc >= material_class_count) return;
    // This reference stays good through the scan, which refills the materials of the class but
    // does not resize `classes`.
    MaterialClass& mclass = classes[size_t(mc)];
    // Names of this class's used entries, in list order. Entries of other classes keep their
    // indices, because their tables are not touched.
    std::vector<std::string> used;
    for (size_t k = 0; k < used_materials_class.size(); k++)
        if (used_materials_class[k] == mc)
            used.push_back(mclass.materials[size_t(used_materials_name[k])].material_name);
    CreateMissingScripts(mclass.material_class);
    // The cells are numbered like the materials, and the scan may shift those numbers, so the old
    // images cannot be kept.
    mclass.texture_imagelist.reset();
    MaterialCache cache(CACHE_FILE);
    ScanClassMaterials(mc, cache);
    CreatePath(CACHE_FILE);
    cache.Save(CACHE_FILE);
    // Walks both lists backwards in step. If entries 0 and 2 belong to this class, `used` holds
    // two names: entry 2 takes the second, entry 1 is skipped without using a name, and entry 0
    // takes the first.
    for (size_t k = used_materials_class.size(), u = used.size(); k-- > 0;) {
        if (used_materials_class[k] != mc) continue;
        int c = -1, m = -1;
        if (FindMaterial(mclass.material_class.c_str(), used[--u].c_str(), c, m)) {
            used_materials_name[k] = m;
            mclass.materials[size_t(m)].used_material = 1;
            continue;
        }
        // The material is gone, so its entry leaves all three vectors, and later entries move down
        // one place.
        used_materials_class.erase(used_materials_class.begin() + long(k));
        used_materials_name.erase(used_materials_name.begin() + long(k));
        if (k < used_materials_imagelist.size())
            used_materials_imagelist.erase(used_materials_imagelist.begin() + long(k));
    }
}

void TextureDlg::ScanClassMaterials(int mc, MaterialCache& cache)
{
    MaterialClass& mclass = classes[size_t(mc)];
    mclass.materials.clear();
    std::vector<std::string> names = List("Scripts\\Materials\\" + mclass.material_class, "*.mtl", FFO_FileFind);
    // Compared without the extension, since the dot would take part in the order: "wood-2.mtl"
    // sorts before "wood.mtl" because '-' comes before '.', while "wood" sorts before "wood-2".
    // The min() keeps the length from wrapping for names under four characters.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return bh::StrICmp(a.substr(0, a.size() - std::min<size_t>(4, a.size())).c_str(),
                           b.substr(0, b.size() - std::min<size_t>(4, b.size())).c_str()) < 0;
    });
    for (const std::string& file : names) {
        // A file called just ".mtl" would leave an empty material name.
        if (file.size() <= 4) continue;
        // The reference is used up within this round; the next emplace_back may move the elements.
        LibraryMaterial& material = mclass.materials.emplace_back();
        material.material_name = file.substr(0, file.size() - 4);
        ReadMaterial(mclass, material, cache);
    }
}

void TextureDlg::ReadMaterial(const MaterialClass& mclass, LibraryMaterial& material, MaterialCache& cache)
{
    const char* dir = mclass.material_class.c_str();
    const char* name = material.material_name.c_str();
    // Cleared on both paths below; ParseTextures and ParseClass set it again for the materials
    // still in the used list.
    material.used_material = 0;
    material.default_material = 1;
    // A cache hit fills in the material without this method opening the script or the texture. A
    // miss reads both and adds the result, which the callers then save.
    if (const MaterialCacheItem* item = cache.GetFileData(dir, name)) {
        material.texture_class = item->tex_class;
        material.texture_name = item->tex_name;
        material.transparent_material = item->is_transparent;
        material.ambient_intensity = item->ambient_intensity;
        material.light_illumination = item->light_illumination;
        material.volumetric_fog = item->volumetric_fog;
        material.doublesided_material = item->double_sided;
        material.self_illumination = item->self_illumuniation;
        return;
    }
    const std::string script = "Scripts\\Materials\\" + mclass.material_class + "\\" + material.material_name + ".mtl";
    // Has to run first: the texture path below is put together from the class and name it fills
    // in.
    GetDiffuseMap(script.c_str(), material.texture_class, material.texture_name, material);
    std::string texture = "Textures\\" + material.texture_class + "\\" + material.texture_name;
    // The .tga is preferred when both exist. The .dds is assumed without a test, since a missing
    // file simply fails the header read below.
    texture += FileObject::FileExists((texture + ".tga").c_str()) ? ".tga" : ".dds";
    // A missing or unreadable texture says nothing of alpha: the material is not transparent.
    TGAInfoStruct info;
    material.transparent_material = TGAClass::GetImageInfo(texture.c_str(), &info) == TGA_OK && info.alpha_bits != 0;
    cache.AddFileData(dir, name, material.transparent_material, material.texture_class.c_str(),
                      material.texture_name.c_str(), material.ambient_intensity, material.light_illumination,
                      material.self_illumination, material.volumetric_fog, material.doublesided_material);
}

// --- Look-ups ----------------------------------------------------------------------------------------

bool TextureDlg::FindMaterial(const char* mc, const char* mn, int& class_index, int& material_index) const
{
    // Null names match nothing. The two indices are written only when a material is found, so
    // callers can preset them to -1 and test them afterwards.
    if (mc == nullptr || mn == nullptr) return false;
    for (size_t c = 0; c < classes.size(); c++) {
        if (!bh::EqualsIgnoreCase(classes[c].material_class, mc)) continue;
        const std::vector<LibraryMaterial>& materials = classes[c].materials;
        for (size_t m = 0; m < materials.size(); m++)
            if (bh::EqualsIgnoreCase(materials[m].material_name, mn)) {
                class_index = int(c);
                material_index = int(m);
                return true;
            }
        return false;  // the first class of that name is the one searched
    }
    return false;
}

const LibraryMaterial* TextureDlg::Lookup(const char* mc, const char* mn) const
{
    int c = 0, m = 0;
    // The pointer leads into the class tables and must not be kept across a rescan.
    return FindMaterial(mc, mn, c, m) ? &classes[size_t(c)].materials[size_t(m)] : nullptr;
}

bool TextureDlg::MaterialExist(const char* mc, const char* mn) const
{
    return Lookup(mc, mn) != nullptr;
}

bool TextureDlg::IsTransparent(const char* mc, const char* mn) const
{
    const LibraryMaterial* m = Lookup(mc, mn);
    return m && m->transparent_material;
}

bool TextureDlg::IsDoubleSided(const char* mc, const char* mn) const
{
    const LibraryMaterial* m = Lookup(mc, mn);
    return m && m->doublesided_material;
}

bool TextureDlg::IsLightIllumination(const char* mc, const char* mn) const
{
    const LibraryMaterial* m = Lookup(mc, mn);
    return m && m->light_illumination;
}

bool TextureDlg::IsVolumetricFog(const char* mc, const char* mn) const
{
    const LibraryMaterial* m = Lookup(mc, mn);
    return m && m->volumetric_fog;
}

float TextureDlg::GetAmbientIntensity(const char* mc, const char* mn) const
{
    const LibraryMaterial* m = Lookup(mc, mn);
    // An unknown material gives full ambient intensity, 1.0, where the yes/no queries above answer
    // false.
    return m ? m->ambient_intensity : 1.0f;
}

COLOR TextureDlg::GetSelfIllumination(const char* mc, const char* mn) const
{
    const LibraryMaterial* m = Lookup(mc, mn);
    return m ? m->self_illumination : COLOR{0, 0.0f, 0.0f, 0.0f, 0.0f};
}

int TextureDlg::GetNewMaterial(const char* mc, const char* mn)
{
    const ChangeNote note{this};
    const char* group = mc ? mc : "";
    const char* name = mn ? mn : "";
    int c = -1, m = -1;
    // "brushes" stands for any class: the classes are tried in table order and the first one with
    // a material of that name wins. If two classes both hold "stone", the one sorted earlier is
    // taken.
    if (bh::EqualsIgnoreCase(group, "brushes")) {
        for (int k = 0; k < material_class_count && c < 0; k++)
            if (FindMaterial(classes[size_t(k)].material_class.c_str(), name, c, m)) break;
    } else {
        FindMaterial(group, name, c, m);
    }
    if (c < 0) {
        LogMissingMaterial(group, name);
        return -1;
    }
    if (world == nullptr) return -1;
    const MaterialClass& mclass = classes[size_t(c)];
    const LibraryMaterial& material = mclass.materials[size_t(m)];
    // For "brushes" the scene is given the class in which the material was found; otherwise the
    // caller's own spelling is passed on.
    const char* scene_class = c >= 0 && bh::EqualsIgnoreCase(group, "brushes") ? mclass.material_class.c_str() : group;
    const int index =
        world->AddMaterial(scene_class, name, material.texture_class.c_str(), material.texture_name.c_str());
    // Scene materials count from 1, so 0 is a failure as well. The scene has to take the material
    // before the call below, because AddUsedMaterial asks the world for it and leaves it out when
    // it is not there.
    if (index <= 0) return -1;
    // Every material reaches the scene's table through the page, so the used list follows it here.
    AddUsedMaterial(c, m);
    return index;
}

// --- Used list ---------------------------------------------------------------------------------------

void TextureDlg::AddUsedMaterial(int mc, int mn)
{
    const ChangeNote note{this};
    if (mc < 0 || mc >= material_class_count || mn < 0 || mn >= int(classes[size_t(mc)].materials.size())) return;
    MaterialClass& mclass = classes[size_t(mc)];
    LibraryMaterial& material = mclass.materials[size_t(mn)];
    // The flag keeps a material from entering the used list twice.
    if (material.used_material) return;
    // Entry i stands for the scene's material i + 1: a material the scene did not take stays out.
    if (world == nullptr || world->FindMaterial(mclass.material_class.c_str(), material.material_name.c_str()) < 0)
        return;
    // The image list has to exist before the material's thumbnail can be copied from it further
    // down.
    CreateImageList(mc);
    material.used_material = 1;
    RedrawFrame(mc, mn);
    // The highlight follows the new material only while the list shows its class; in the used view
    // the row numbers mean something else.
    if (mc == active_material_class && !used_materials_only) list_selection = mn;
    // Without an image list an empty cell is stored, so the three vectors keep the same length.
    used_materials_imagelist.push_back(mclass.texture_imagelist ? (*mclass.texture_imagelist)[size_t(mn)]
                                                                : ThumbnailCell{});
    used_materials_class.push_back(mc);
    used_materials_name.push_back(mn);
}

void TextureDlg::AddMaterialToUseList(const char* mc, const char* mn)
{
    const ChangeNote note{this};
    int c = -1, m = -1;
    if (FindMaterial(mc, mn, c, m)) AddUsedMaterial(c, m);
}

void TextureDlg::FlushMaterial(int i)
{
    const ChangeNote note{this};
    if (i < 0 || i >= UsedMaterialsCount()) return;
    // Both numbers are taken before the entry is erased, since the redraw still needs them.
    // Entries after `i` move down one place, so their pairing with the scene's numbers holds only
    // if the scene's table closes up in the same way.
    const int mc = used_materials_class[size_t(i)];
    const int mn = used_materials_name[size_t(i)];
    classes[size_t(mc)].materials[size_t(mn)].used_material = 0;
    used_materials_class.erase(used_materials_class.begin() + i);
    used_materials_name.erase(used_materials_name.begin() + i);
    RedrawFrame(mc, mn);
    if (size_t(i) < used_materials_imagelist.size())
        used_materials_imagelist.erase(used_materials_imagelist.begin() + i);
    // Refilling a class list with used entries would label its cells wrongly: only the used view is refilled.
    if (used_materials_only) ListUsedMaterials();
}

void TextureDlg::Reset()
{
    const ChangeNote note{this};
    // The lists are copied and emptied first, so the redraws in the loop run with the used list
    // already empty.
    const std::vector<int> used_class = used_materials_class;
    const std::vector<int> used_name = used_materials_name;
    used_materials_class.clear();
    used_materials_name.clear();
    for (size_t k = 0; k < used_class.size(); k++) {
        classes[size_t(used_class[k])].materials[size_t(used_name[k])].used_material = 0;
        RedrawFrame(used_class[k], used_name[k]);
    }
    used_materials_imagelist.clear();
    active_material_class = 0;
    SelectFirstTreeItem();
    used_materials_only = 0;
    // Also needed to leave the used view: its rows would otherwise still name entries that are
    // gone.
    UpdateListView(0);
    active_material = 0;
}

void TextureDlg::OnShowUsed()
{
    const ChangeNote note{this};
    // With nothing used the current view stays as it is, and the first entry can be read below
    // without a further test.
    if (used_materials_class.empty()) return;
    used_materials_only = 1;
    active_material_class = used_materials_class[0];
    active_material = used_materials_name[0];
    ListUsedMaterials();
}

void TextureDlg::ListUsedMaterials()
{
    list_items.clear();
    // The image number is the place in the used list, not the material number: used entry 2 shows
    // cell 2 of the used thumbnails, even when it is material 17 of its class.
    for (size_t k = 0; k < used_materials_class.size(); k++)
        InsertListItem(used_materials_class[k], used_materials_name[k], int(k));
}

void TextureDlg::InsertListItem(int mc, int mn, int image)
{
    const LibraryMaterial& m = classes[size_t(mc)].materials[size_t(mn)];
    // The label reads like "brick - 256x128".
    list_items.push_back(
        {m.material_name + " - " + std::to_string(m.texture_size.cx) + "x" + std::to_string(m.texture_size.cy), image});
}

// --- Tree and list -----------------------------------------------------------------------------------

void TextureDlg::UpdateTreeView()
{
    // The tree is one flat vector in which a row names its parent by index. Group rows go in
    // first, then the row for ungrouped classes, then the classes, so a parent is already there
    // when a child refers to it.
    const ChangeNote note{this};
    dir_groups_list.clear();
    expanded_groups_list.clear();
    dir_groups_htreeid.clear();
    create_misc_group = 0;
    DefFileObject def(GROUPS_FILE);
    if (def.IsValid() && def.OpenSection("Groups")) {
        // One character more than the longest line, for the terminating zero.
        std::vector<char> text(DFO_MAX_LINE + 1);
        while (def.OpenNextCommand()) {
            const char* command = def.GetCommandName();
            if (command == nullptr) continue;
            const bool add = bh::StrICmp(command, "AddGroups") == 0;
            const bool expand = bh::StrICmp(command, "ExpandedGroups") == 0;
            if (add || expand) {
                for (int p = 0; p < def.GetCommandParamCount(); p++) {
                    def.GetCommandParam(DFO_String, p, text.data(), text.size());
                    (add ? dir_groups_list : expanded_groups_list).emplace_back(text.data());
                }
            } else if (bh::StrICmp(command, "CreateMiscGroup") == 0) {
                uint8_t value = 0;
                if (def.GetCommandParam(DFO_Bool, 0, &value, 1)) create_misc_group = value;
            }
        }
    }

    class_tree.clear();
    // Row numbers change with the rebuild, so the old selection is dropped; callers choose a new
    // one afterwards.
    tree_selection = -1;
    for (const std::string& group : dir_groups_list) {
        dir_groups_htreeid.push_back(int(class_tree.size()));
        class_tree.push_back({group, -1, -1, false});
    }
    int misc = -1;
    if (create_misc_group) {
        misc = int(class_tree.size());
        class_tree.push_back({"miscellaneous", -1, -1, false});
    }
    for (int c = 0; c < material_class_count; c++) {
        // A class that fits no group goes under "miscellaneous", or to the top level (-1) when
        // that row was not asked for.
        int parent = misc;
        // The first group whose name begins the class name wins, so the order in the groups file
        // counts: with "wall" listed before "wallpaper", the class "wallpaper_old" lands under
        // "wall".
        for (size_t g = 0; g < dir_groups_list.size(); g++) {
            const std::string& prefix = dir_groups_list[g];
            if (bh::StrNICmp(classes[size_t(c)].material_class.c_str(), prefix.c_str(), prefix.size()) == 0 &&
                classes[size_t(c)].material_class.size() >= prefix.size()) {
                parent = dir_groups_htreeid[g];
                break;
            }
        }
        // Taken before the push, when the size is still the index the new row will get.
        classes[size_t(c)].class_tree_handle = int(class_tree.size());
        class_tree.push_back({classes[size_t(c)].material_class, parent, c, false});
    }
    // Names that are not among the groups are passed over.
    for (const std::string& name : expanded_groups_list)
        for (size_t g = 0; g < dir_groups_list.size(); g++)
            if (bh::EqualsIgnoreCase(dir_groups_list[g], name)) {
                class_tree[size_t(dir_groups_htreeid[g])].is_expanded = true;
                break;
            }
}

void TextureDlg::SelectFirstTreeItem()
{
    // Prefers a group row to a class row, and gives -1 when there is neither. The rows must come
    // from the current tree, so UpdateTreeView has to run before this.
    if (!dir_groups_htreeid.empty())
        tree_selection = dir_groups_htreeid[0];
    else
        tree_selection = classes.empty() ? -1 : classes[0].class_tree_handle;
}

void TextureDlg::UpdateListView(int selected_class)
{
    const ChangeNote note{this};
    // The list is emptied and the numbers are stored before the range test, so a class that does
    // not exist leaves an empty list and an active class outside the table. Readers of
    // active_material_class therefore test its range.
    list_items.clear();
    active_material_class = selected_class;
    active_material = 0;
    list_selection = 0;
    if (selected_class < 0 || selected_class >= material_class_count) return;
    CreateImageList(selected_class);
    const int count = int(classes[size_t(selected_class)].materials.size());
    // In a class view the row, the material number and the image number are all the same.
    for (int m = 0; m < count; m++) InsertListItem(selected_class, m, m);
}

void TextureDlg::OnSelectTreeItem(int item)
{
    const ChangeNote note{this};
    if (item < 0 || item >= int(class_tree.size())) return;
    tree_selection = item;
    const int c = class_tree[size_t(item)].material_class;
    // A group row carries class -1 and only moves the highlight. So does the row of the class
    // already active, which keeps the material chosen in it.
    if (c < 0 || c == active_material_class) return;
    UpdateListView(c);
    active_material = 0;
    used_materials_only = 0;
}

void TextureDlg::OnSelectListItem(int item)
{
    const ChangeNote note{this};
    if (item < 0 || item >= int(list_items.size())) return;
    list_selection = item;
    // A row of the used view can belong to any class, so class and material both come from the
    // used list; in a class view the row is the material number.
    if (used_materials_only) {
        active_material_class = used_materials_class[size_t(item)];
        active_material = used_materials_name[size_t(item)];
    } else {
        active_material = item;
    }
    // The new choice is already stored when the surface is remapped. The first argument is 0 only
    // when there is a world and it reports a surface texture.
    if (auto_apply) RemapSurface(world && world->HasSurfaceTexture() ? 0 : 1, 1);
    material_initialized = 1;
    UpdateSelTexturesState();
}

void TextureDlg::SetMaterial(const char* mc, const char* mn)
{
    const ChangeNote note{this};
    material_initialized = 1;
    int c = -1, m = -1;
    if (!FindMaterial(mc, mn, c, m)) {
        // With the flag cleared, ActiveMaterial gives null although the active indices keep their
        // old values.
        material_initialized = 0;
        list_items.clear();
        tree_selection = -1;
        return;
    }
    tree_selection = classes[size_t(c)].class_tree_handle;
    used_materials_only = 0;
    UpdateListView(c);
    // Set after UpdateListView, which puts both numbers back to 0.
    list_selection = m;
    active_material = m;
}

void TextureDlg::OnRescanAll()
{
    const ChangeNote note{this};
    ParseTextures();
    // The scan replaced the classes and their row numbers with them, so the tree is rebuilt before
    // a row is read from it below.
    UpdateTreeView();
    UpdateListView(0);
    // Picks the row of class 0 itself, the class the list now shows, where SelectFirstTreeItem
    // would prefer a group row.
    tree_selection = classes.empty() ? -1 : classes[0].class_tree_handle;
    active_material_class = 0;
    active_material = 0;
    used_materials_only = 0;
}

void TextureDlg::OnRescanClass()
{
    const ChangeNote note{this};
    const int mc = active_material_class;
    ParseClass(mc);
    UpdateListView(mc);
    // The tree needs no rebuild here: rescanning one class leaves the number, order and rows of
    // the classes as they were.
    if (mc >= 0 && mc < material_class_count) tree_selection = classes[size_t(mc)].class_tree_handle;
    active_material = 0;
    used_materials_only = 0;
}

void TextureDlg::OnReloadTextures()
{
    for (uint32_t handle = 0; handle < GX_TEXTURE_COUNT; handle++) {
        const GXTexture* texture = gxvTTable[handle];
        // Empty slots, and textures without a path or name to load from, are skipped.
        if (texture == nullptr || texture->path == nullptr || texture->name == nullptr) continue;
        // The record is replaced by the load: its texts are taken first.
        const std::string path = texture->path, name = texture->name;
        // Loaded into the same handle, so whatever refers to the texture by its handle need not be
        // changed.
        gxTLoad(handle, path.c_str(), name.c_str());
    }
    if (theInterface) theInterface->RedrawView(3);
}

void TextureDlg::OnClonematerial()
{
    const ChangeNote note{this};
    if (active_material_class < 0 || active_material_class >= material_class_count) return;
    const MaterialClass& mclass = classes[size_t(active_material_class)];
    if (active_material < 0 || active_material >= int(mclass.materials.size())) return;
    DupMatName dialog;
    // The dialog is given its source material before OnInitDialog runs, and both come before the
    // loop so that a second round does not overwrite what the user typed.
    dialog.ParseMaterial(mclass.material_class.c_str(),
                         mclass.materials[size_t(active_material)].material_name.c_str());
    dialog.OnInitDialog();
    // A refusal keeps the dialog open with the user's input, as its OK button does in the window.
    for (;;) {
        if (DoModal(dialog) != IDOK) return;
        if (dialog.OnOK()) break;
    }
    // Reads the class from disk again. The choice goes back to the first material of the class,
    // not to the new name.
    OnRescanClass();
}

// --- Status ------------------------------------------------------------------------------------------

void TextureDlg::SetSelSurfaceMaterial(const char* mat_name)
{
    const ChangeNote note{this};
    sel_surface_material = mat_name ? mat_name : "";
    UpdateSelTexturesState();
}

void TextureDlg::UpdateSelTexturesState()
{
    const ChangeNote note{this};
    const LibraryMaterial* material = ActiveMaterial();
    const std::string active = material ? material->material_name : "-";
    // For a surface with "brick" and a dialog set to "wood" this gives "brick    [dlg: wood]"; a
    // dash stands for either one when it is absent. The text is kept even without a main frame to
    // show it.
    status_text =
        (sel_surface_material.empty() ? std::string("-") : sel_surface_material) + "    [dlg: " + active + "]";
    if (theMainFrame) theMainFrame->SetPaneText(STATUS_PANE, status_text);
}
