#pragma once
// TextureDlg: the texture page of the tool window, reached through the controller's `texture_dlg`.
//
// It holds the material library (every class folder of "Scripts\Materials" and the ".mtl" scripts in it),
// the used list that mirrors the scene's material table (used entry i is scene material i + 1), the class
// tree, the material list the page shows, its status text and the texture-mapping values. It is Qt-free:
// the scene, the project loader and the compiler use it without a window, and windows/ui shows it.
//
// Paths are the system's relative backslash paths under the working directory (the game folder).

#include "foundation/SpecialMath.h"
#include "objects/Brush.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class MaterialCache;

// A pixel size of a texture (the original's SIZE).
struct TextureSize {
    int cx = 0;
    int cy = 0;
};

// One thumbnail cell: 64 x 64 pixels 0x00RRGGBB, rows top first.
struct ThumbnailCell {
    static constexpr int SIZE = 64;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(SIZE * SIZE, 0x404040u);
};

// One material of the library.
struct LibraryMaterial {
    std::string material_name;  // the script's file name without ".mtl"
    std::string texture_class;  // the texture its DIFFUSE_MAP names
    std::string texture_name;
    uint8_t transparent_material = 0;  // the texture has alpha bits
    uint8_t doublesided_material = 0;
    uint8_t light_illumination = 0;
    uint8_t volumetric_fog = 0;
    float ambient_intensity = 1.0f;
    COLOR self_illumination = {0, 0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t default_material = 1;  // chooses the library frame of the thumbnail (dark grey, else yellow)
    uint8_t used_material = 0;
    TextureSize texture_size;  // 0 x 0 until its thumbnail has been built
};

// One class of the library: a folder of "Scripts\Materials".
struct MaterialClass {
    std::string material_class;
    std::vector<LibraryMaterial> materials;  // sorted by name ignoring case
    // The thumbnails of the class, cell m for material m; built on first display, none before.
    std::optional<std::vector<ThumbnailCell>> texture_imagelist;
    int class_tree_handle = -1;  // the class's item in `class_tree`
};

// One item of the class tree: a group (material_class -1) or a class.
struct ClassTreeItem {
    std::string text;
    int parent = -1;          // -1 for a root item
    int material_class = -1;  // the class it shows, -1 for a group
    bool is_expanded = false;
};

// One item of the material list the page shows.
struct MaterialListItem {
    std::string label;  // "<name> - <width>x<height>"
    int image = 0;      // cell of the list's image list
};

// The fields of the texture-mapping controls, each an edit with its spin.
enum MappingField : int {
    MAPPING_USCALE = 0,
    MAPPING_VSCALE,
    MAPPING_USHIFT,
    MAPPING_VSHIFT,
    MAPPING_ROTATION,
    MAPPING_UFIT,
    MAPPING_VFIT,
    MAPPING_FIELD_COUNT
};

// The most characters a mapping field holds.
constexpr size_t MAPPING_TEXT_MAX = 8;

// The check boxes of the texture-mapping controls.
enum MappingBox : int { MAPPING_FLIP_U = 0, MAPPING_FLIP_V, MAPPING_LOCK_UV, MAPPING_AUTO_APPLY };

// The window of the texture page.
class TextureDlgHost {
public:
    virtual ~TextureDlgHost() = default;
    // Something the page shows changed (tree, list, thumbnails, fields, boxes): show the model as it is.
    virtual void TextureDlgChanged() = 0;
    // The model is being deleted: the window forgets it.
    virtual void TextureDlgGone() = 0;
};

class TextureDlg {
public:
    TextureDlg();
    virtual ~TextureDlg();
    TextureDlg(const TextureDlg&) = delete;
    TextureDlg& operator=(const TextureDlg&) = delete;

    // Builds the page's state: default mapping values, the library scan, the class tree, class 0 shown
    // with its thumbnails, the first group (or class) selected, the used list empty, `mask_enabled` 1.
    void OnInitDialog();

    // --- Library -------------------------------------------------------------------------------------
    // Scans "Scripts\Materials" and "Textures" (file layer: mounted libraries count), writing a default
    // script for each TGA/DDS texture without one (not for 8-bit textures and 1 x 6 cube strips), then
    // reads every material's properties from "Brackenhold\Cache\Materials.cache" or its script and saves
    // the cache. Thumbnail lists are dropped; the used list keeps its materials.
    void ParseTextures();
    // The same for class `mc` only (its thumbnails are dropped first).
    void ParseClass(int mc);
    // Reads "Brackenhold\dir_groups.def" and builds the class tree.
    void UpdateTreeView();
    // Shows class `selected_class` in the list (building its thumbnails); the active material becomes 0.
    void UpdateListView(int selected_class);
    // The tree's selection moved to item `item`: a class item different from the active class is shown.
    void OnSelectTreeItem(int item);
    // The list's selection moved to item `item` (-1 none): it becomes the active material.
    void OnSelectListItem(int item);
    // Makes the material of class `mc` and name `mn` active and shows it; names the library lacks leave the
    // page without an active material and the list empty.
    void SetMaterial(const char* mc, const char* mn);
    // The window that shows the page; null for none (batch runs, tests).
    void SetHost(TextureDlgHost* page_host);
    // A key-down reaching the page: the grave-accent key (0xC0) toggles the tool window. Never uses the
    // message up.
    bool PreTranslateMessage(uint32_t message, uint32_t virtual_key);
    // Enter does nothing; Escape toggles the tool window.
    void OnOK() {}
    void OnCancel();

    // The "R", "I" and "U" buttons.
    void OnRescanAll();
    void OnRescanClass();
    void OnShowUsed();
    // The "S" button: every renderer texture loaded from a file is loaded again from it at the same handle;
    // a file that no longer loads leaves its texture as it was.
    void OnReloadTextures();
    // The "Clone Mat." button: the duplication dialog for the active material; after OK the active class
    // is scanned again.
    void OnClonematerial();

    // The class and material index of class `mc` and material `mn` (ignoring case, first match in library
    // order); false when the library lacks it.
    bool FindMaterial(const char* mc, const char* mn, int& class_index, int& material_index) const;
    bool MaterialExist(const char* mc, const char* mn) const;
    bool IsTransparent(const char* mc, const char* mn) const;
    bool IsDoubleSided(const char* mc, const char* mn) const;
    bool IsLightIllumination(const char* mc, const char* mn) const;
    bool IsVolumetricFog(const char* mc, const char* mn) const;
    // 1.0 when the library lacks the material.
    float GetAmbientIntensity(const char* mc, const char* mn) const;
    // All fields 0 when the library lacks the material.
    COLOR GetSelfIllumination(const char* mc, const char* mn) const;
    // The scene's material index for the material (World::AddMaterial), counted from 1, which also joins the
    // used list. A class "brushes" searches every class. 0xFFFFFFFF as -1 when the library lacks it (the
    // line "Missing material: <mc>\<mn>" goes to "Brackenhold\texture.log") or the scene refuses it.
    int GetNewMaterial(const char* mc, const char* mn);

    // --- Material scripts ----------------------------------------------------------------------------
    // Writes the default script to `filename` ("Scripts\Materials\<class>\<name>.mtl") unless it exists.
    static void CreateMaterial(const char* filename);
    // Reads the script `filename` into `material` (only the keys it holds) and returns its diffuse texture.
    static void GetDiffuseMap(const char* filename, std::string& map_class, std::string& map_name,
                              LibraryMaterial& material);
    // Opens the active material's script in the user's text editor (a copy is written to disk first when
    // it lives only in a mounted library). Nothing without an active material.
    void ShowCurMaterialScript();
    // The program and arguments that open `path` (a Linux path) for editing: $VISUAL split into words, else
    // xdg-open, else $EDITOR. Empty when there is none.
    static std::vector<std::string> EditorCommand(const std::string& path);

    // --- Used list -----------------------------------------------------------------------------------
    // Marks library material (mc, mn) used; only while the scene holds the material (so the used list
    // keeps mirroring the scene's table) and only once.
    void AddUsedMaterial(int mc, int mn);
    // Project and prefab loading: the same by names; names the library lacks do nothing.
    void AddMaterialToUseList(const char* mc, const char* mn);
    // Drops used entry i (the scene dropped its material i + 1); outside 0 .. count - 1 nothing.
    void FlushMaterial(int i);
    // Empties the used list (new scene) and shows class 0.
    void Reset();
    int UsedMaterialsCount() const { return int(used_materials_class.size()); }

    // --- Status --------------------------------------------------------------------------------------
    // Remembers the selected surface's material name (null: none) and refreshes the status text.
    void SetSelSurfaceMaterial(const char* mat_name);
    void UpdateSelTexturesState();

    // --- Thumbnails ----------------------------------------------------------------------------------
    // Builds the thumbnail list of class `selected_class` when it has none and has materials.
    void CreateImageList(int selected_class);
    // Creates every missing folder of `sub_path` up to its last backslash.
    static void CreatePath(const std::string& sub_path);
    void DestroyImageLists();

    // --- Texture-mapping controls --------------------------------------------------------------------
    // The common apply step: with `texture` the active material goes on the surfaces, with `uv` the page's
    // mapping; then the perspective view is redrawn.
    void RemapSurface(unsigned char uv, unsigned char texture);
    // Shows a surface's mapping (shift, scale, rotation, flips, lock); both fit counts become 1.
    void UpdateControls(TEX_INFO info);
    void ChangeShift(float u, float v);
    void ChangeScale(float u, float v);
    // Adds to the rotation, kept in 0 .. 360; with `right_angle_justification` taken down to a right angle.
    void ChangeRotation(float angle_change, unsigned char right_angle_justification);
    // Adds to the fit counts (at or below 0 they become 1; equal steps fit once) and fits.
    void ChangeFit(float u, float v);
    void ChangeUFlip();
    void ChangeVFlip();
    void ToggleMask();
    // The user's input to the mapping controls (ignored while `updating`): a spin moved `delta` steps, an
    // edit's text changed, a check box changed. Scale, shift, rotation and the flip and lock boxes apply the
    // mapping at once; fit counts wait for "Fit"; "auto apply" only changes the page.
    void OnSpin(MappingField field, int delta);
    void OnEditChange(MappingField field, const char* text);
    void OnCheck(MappingBox box, bool checked);
    // The text of a field as the page writes it, and the box state as shown.
    const std::string& FieldText(MappingField field) const;
    bool BoxChecked(MappingBox box) const;

    // The buttons of the mapping controls.
    void OnApply();
    void OnResetMapping();
    void OnFit(bool inverse);
    void OnMapAll();
    void OnReplace(unsigned char only_selected);
    void OnRemove();
    // The page's mapping as the record handed to the scene (its size, index and fitted fields are 0).
    TEX_INFO GetTexInfo() const;
    // The thumbnail of list item `item` (from the class's cells, or the used list's in the used view); null
    // when the item or its cell does not exist.
    const ThumbnailCell* ListItemCell(int item) const;
    // The material the page applies; null without one.
    const LibraryMaterial* ActiveMaterial() const;

    // The library, in sorted class order.
    std::vector<MaterialClass> classes;
    int material_class_count = 0;

    // The used list: class and material index of each used material, in the order they became used.
    std::vector<int> used_materials_class;
    std::vector<int> used_materials_name;
    std::vector<ThumbnailCell> used_materials_imagelist;

    int active_material_class = 0;
    int active_material = 0;
    uint8_t material_initialized = 0;
    uint8_t used_materials_only = 0;
    std::string sel_surface_material;  // "" for none
    std::string status_text;           // pane 1 of the main frame's status bar

    std::vector<std::string> dir_groups_list;
    std::vector<std::string> expanded_groups_list;
    std::vector<int> dir_groups_htreeid;  // tree item of each group
    uint8_t create_misc_group = 0;
    std::vector<ClassTreeItem> class_tree;
    int tree_selection = -1;

    // The list the page shows, its image list (a class's, or the used list's while `used_materials_only`)
    // and its selection mark.
    std::vector<MaterialListItem> list_items;
    int list_selection = -1;

    // While set, the solid view draws the selected surface of a brush in 0xFF00FFFF.
    uint8_t mask_enabled = 1;
    uint8_t updating = 0;

    // Mapping values.
    float t_uscale = 1.0f;
    float t_vscale = 1.0f;
    float t_ushift = 0.0f;
    float t_vshift = 0.0f;
    float t_rotation = 0.0f;
    float t_ufit = 1.0f;
    float t_vfit = 1.0f;
    uint8_t t_uflip = 0;
    uint8_t t_vflip = 0;
    uint8_t t_uvlock = 0;
    uint8_t auto_apply = 0;
    // The texts of the fields as the page writes them.
    std::string m_uscale = "1.00", m_vscale = "1.00";
    std::string m_ushift = "0", m_vshift = "0", m_rotation = "0";
    std::string m_ufit = "1", m_vfit = "1";
    // Spin positions: scales x 100, the others whole numbers.
    int spin_uscale = 100, spin_vscale = 100, spin_ushift = 0, spin_vshift = 0, spin_rotation = 0;
    int spin_ufit = 1, spin_vfit = 1;
    // The check boxes as shown (a fit locks the texture while the boxes show cleared).
    uint8_t m_uflip = 0, m_vflip = 0, m_uvlock = 0, m_autoapply = 0;

private:
    // Tells the window, when the operation it guards ends, that the page changed.
    struct ChangeNote {
        TextureDlg* page;
        ~ChangeNote() { page->Changed(); }
    };
    void Changed();
    void RedrawPerspective();
    void ScanClassMaterials(int mc, MaterialCache& cache);
    void ReadMaterial(const MaterialClass& mclass, LibraryMaterial& material, MaterialCache& cache);
    void ListUsedMaterials();
    void InsertListItem(int mc, int mn, int image);
    void SelectFirstTreeItem();
    void RedrawFrame(int mc, int mn);
    void WriteMappingTexts();
    void ResetMappingValues();
    void ApplyMaterial();
    const LibraryMaterial* Lookup(const char* mc, const char* mn) const;
    void WriteBoxes();

    TextureDlgHost* host = nullptr;
};
