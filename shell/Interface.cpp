/*
 * Brings the editor controller up in stages and takes it down again. The constructor gives a
 * usable object with stored settings but no renderer resources; Init adds clippers, textures,
 * parsers and the actor and weapon lists; InitConsole then builds the tool windows, whose entity
 * page needs the definitions Init parsed. One settings table drives both reading and writing. Two
 * ownership flags record whether the parsers and windows were made here, and the destructor
 * deletes them only in that case, windows before parsers.
 */
#include "shell/Interface.h"

#include "entities/ActorDefGroup.h"
#include "entities/EntityParser.h"
#include "entities/ScriptSyntax.h"
#include "foundation/FileFindObject.h"
#include "foundation/RegistryClass.h"
#include "objects/Brush.h"
#include "platform/CaseCompare.h"
#include "platform/SettingsStore.h"
#include "platform/sw/SwClipper.h"
#include "platform/sw/SwDirectDraw.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/ConnectionLines.h"
#include "shell/MainFrame.h"
#include "shell/OrthoView.h"
#include "shell/PerspectiveView.h"
#include "windows/AIDlg.h"
#include "windows/Console.h"
#include "windows/EntityDlg.h"
#include "windows/PrefabDlg.h"
#include "windows/PreferencesDlg.h"
#include "windows/TerrainDlg.h"
#include "windows/TextureDlg.h"

#include <sys/stat.h>
#include <algorithm>
#include <cstring>
#include <vector>

CInterface* theInterface = nullptr;

// The first three flags have no row in SettingsTable, so ReadSettings and WriteSettings leave them
// alone.
unsigned char reload_last_project = 0;
unsigned char create_prj_backup = 0;
unsigned char multiple_entity_selection = 1;
// This flag, bkp_before_compile and show_links are in SettingsTable although they are globals:
// constructing a controller overwrites them with the stored values.
unsigned char show_sel_wire = 0;
unsigned char bkp_before_compile = 1;
unsigned char show_links = 1;
unsigned char movie_editing = 0;

namespace {

// An eight-corner box of half size `s` about the origin, in the controller's corner order.
void MakeCube(_D3DVECTOR* box, float s)
{
    // Corners 0..3 lie at y = +s and 4..7 at y = -s, each of the second four straight below one of
    // the first. With s = 32, corner 0 is (-32, 32, 32) and corner 6, diagonally opposite, is (32,
    // -32, -32).
    const float xs[8] = {-s, s, s, -s, -s, s, s, -s};
    const float ys[8] = {s, s, s, s, -s, -s, -s, -s};
    const float zs[8] = {s, s, -s, -s, s, s, -s, -s};
    for (int i = 0; i < 8; ++i) box[i] = _D3DVECTOR(xs[i], ys[i], zs[i]);
}

// One stored DWORD setting: its value name and where it lives. A flag is stored as 0 or 1.
struct DwordSetting {
    // Each row of the table sets exactly one of the three pointers; the other two are null, which
    // is how the read and write loops choose the conversion.
    const char* name;
    int* number;          // an int setting, or
    unsigned char* flag;  // a flag
    uint32_t* colour;     // or a colour
};

// The rows point into `c` and into globals, so the table must not outlive the controller. A row
// added here is both read and written. The names are the stored keys and need not match the
// member: "LightmapRefinement" holds clip_box_compilation. Changing a name orphans the value
// already stored under it.
std::vector<DwordSetting> SettingsTable(CInterface& c)
{
    // clang-format off
    return {
        {"LightingMethod", &c.lighting_method, nullptr, nullptr},
        {"LightmapDetail", &c.lightmap_detail, nullptr, nullptr},
        {"VoxelSize", &c.voxel_size, nullptr, nullptr},
        {"LightmapRefinement", nullptr, &c.clip_box_compilation, nullptr},
        {"SmoothShadows", nullptr, &c.smooth_shadows, nullptr},
        {"RenderGroups", nullptr, &c.create_render_groups, nullptr},
        {"SubdivideWorld", nullptr, &c.subdivide_world, nullptr},
        {"SaveFinalMap", nullptr, &c.save_finalmap, nullptr},
        {"UseMetricUnits", nullptr, &c.use_metric_units, nullptr},
        {"MultiSelectionAsDefault", nullptr, &c.multiselection_as_default, nullptr},
        {"UndoStates", &c.undo_states, nullptr, nullptr},
        {"BgColor_3DView", nullptr, nullptr, &c.bg_color_3D_view},
        {"BgColor_WireView", nullptr, nullptr, &c.bg_color_vire_view},
        {"WiredSelection", nullptr, &show_sel_wire, nullptr},
        {"BkpBeforeCompile", nullptr, &bkp_before_compile, nullptr},
        {"ShowLinks", nullptr, &show_links, nullptr},
        {"RotationAngle", &c.rotation_angle, nullptr, nullptr},
    };
    // clang-format on
}

// The most bytes read for "UpdateDir". The buffer has one more, zeroed beforehand, so the text
// stays terminated even when all 260 are filled.
constexpr uint32_t UPDATE_DIR_BYTES = 260;

// Cuts the last four characters, which suits a dot and a three-letter extension: "rifle.def" has
// 9, so the first 5 remain, "rifle". A name shorter than four characters gives an empty string.
std::string WithoutExtension(const char* name)
{
    const size_t length = std::strlen(name);
    return std::string(name, length >= 4 ? length - 4 : 0);
}

}  // namespace

CInterface::CInterface()
{
    MakeCube(selection_box, 32.0f);
    MakeCube(drag_box, 32.0f);
    MakeCube(cordon_box, 128.0f);
    MakeCube(clip_box, 256.0f);
    std::fill(std::begin(ex_point), std::end(ex_point), _D3DVECTOR(0.0f, 0.0f, 0.0f));
    std::fill(std::begin(v), std::end(v), _D3DVECTOR(0.0f, 0.0f, 0.0f));
    // Comes last so that stored values replace the defaults of the member initializers.
    ReadSettings();
}

bool CInterface::HasStoredSettings()
{
    // Opening a key creates it: without a settings file there is nothing to read, and reading must not
    // leave a file behind.
    struct stat info;
    return ::stat(bh::SettingsFilePath().c_str(), &info) == 0;
}

void CInterface::ReadSettings()
{
    // Leaving here also skips the clamping, which is harmless because the member defaults already
    // lie within the ranges.
    if (!HasStoredSettings()) return;
    RegistryClass registry;
    if (registry.OpenKeyDirectory(HKEY_CURRENT_USER, BH_SETTINGS_KEY) == 0) return;
    for (const DwordSetting& s : SettingsTable(*this)) {
        uint32_t value = 0;
        // A missing value, or one that does not come back as exactly four bytes, keeps what the
        // member already holds.
        if (registry.GetKeyValue(s.name, &value, 4) != 4) continue;
        // The bits are taken as a signed number: a stored 0xFFFFFFFF becomes -1, which
        // ClampSettings then raises to the lower limit, 0 for the undo states.
        if (s.number) *s.number = int32_t(value);
        if (s.flag) *s.flag = value != 0 ? 1 : 0;
        if (s.colour) *s.colour = value;
    }
    char text[UPDATE_DIR_BYTES + 1] = {};
    if (registry.GetKeyValue("UpdateDir", text, UPDATE_DIR_BYTES) > 0) update_dir = text;
    ClampSettings();
}

void CInterface::ClampSettings()
{
    lighting_method = std::clamp(lighting_method, 0, 2);
    lightmap_detail = std::clamp(lightmap_detail, 0, 2);
    undo_states = std::clamp(undo_states, 0, 100);
    rotation_angle = std::clamp(rotation_angle, 1, 360);
    voxel_size = std::clamp(voxel_size, 16, 4096);
    // Colours are 0x00RRGGBB: a top byte would stop the views from being cleared.
    bg_color_3D_view &= 0x00FFFFFF;
    // For example, 0xFF203040 becomes 0x00203040.
    bg_color_vire_view &= 0x00FFFFFF;
}

// One failed value does not stop the others from being written; it only makes the result false.
bool CInterface::WriteSettings()
{
    RegistryClass registry;
    if (registry.OpenKeyDirectory(HKEY_CURRENT_USER, BH_SETTINGS_KEY) == 0) return false;
    bool written = true;
    for (const DwordSetting& s : SettingsTable(*this)) {
        int value = 0;
        if (s.number) value = *s.number;
        if (s.flag) value = *s.flag != 0 ? 1 : 0;
        if (s.colour) value = int32_t(*s.colour);
        // The store call stands left of && on purpose: the other way round, the first failure
        // would skip every later write. The return below keeps the same order.
        written = registry.SetKeyValue(s.name, &value) != 0 && written;
    }
    return registry.SetKeyValue("UpdateDir", update_dir.c_str()) != 0 && written;
}

void CInterface::Init()
{
    // A view without a window, or a missing DirectDraw object, leaves its slot null, which the
    // release code accepts. Existing clippers are kept, so running Init again does not leak them.
    for (unsigned long view = 0; view < 4; ++view) {
        ViewWindow* window = GetViewWindow(view);
        if (!gxvDDraw || !window || clipper[view]) continue;
        if (gxvDDraw->CreateClipper(0, &clipper[view]) != bh::sw::SW_OK) {
            clipper[view] = nullptr;
            continue;
        }
        clipper[view]->SetHWnd(0, window->GetWindowId());
    }
    view_background_color = 0;
    // Minor, major and axis lines, in that order: three blues of rising brightness, as only the
    // lowest byte is set.
    SetGridColor(0x64, 0x96, 0xC8);
    active_view = 3;
    full_view = 0;
    selection_locked = 0;
    editor_state = ES_NONE;
    grid_size = 8;
    rotation_grid_size = 1;
    selection_box_active = 0;
    show_texture_border = 0;
    MakeCube(selection_box, 32.0f);
    MakeCube(cordon_box, 128.0f);
    MakeCube(clip_box, 256.0f);
    // The active count starts equal to normal_segments; the curved count is kept apart.
    active_brush_segments = 6, normal_segments = 6, curved_segments = 1, active_brush_template = 1;
    std::strcpy(active_custom_brush, "test.msh");
    active_brush_color = {1.0f, 1.0f, 1.0f, 1.0f};
    mouse_release = 1;
    selected_cross_vertex = -1;
    project_file_need_save = 0;

    gxBgColor(view_background_color);
    gxvTryRestore = 1;
    gxiSetStageValue(0, bh::sw::SW_TSS_MINFILTER, 2);
    gxiSetStageValue(0, bh::sw::SW_TSS_MAGFILTER, 2);
    gxiSetStageValue(0, bh::sw::SW_TSS_MIPFILTER, 3);
    gxiSetStageValue(1, bh::sw::SW_TSS_MINFILTER, 2);
    gxiSetStageValue(1, bh::sw::SW_TSS_MAGFILTER, 2);
    gxiSetStageValue(1, bh::sw::SW_TSS_MIPFILTER, 1);
    gxTextureAddress(TA_WRAP, TA_WRAP, 0);
    gxTextureAddress(TA_CLAMP, TA_CLAMP, 1);
    // Loaded only when not yet held: a second gxTGet would take another hold, while
    // ReleaseRendererObjects gives up just one for each texture.
    if (brush_texture == BH_NONE) brush_texture = gxTGet("Brackenhold\\", "brush", 1);
    if (border_texture == BH_NONE) border_texture = gxTGet("Brackenhold\\", "border", 1);
    gxTextureAddress(TA_WRAP, TA_WRAP, 0);

    // The pointers are about to be overwritten, so parsers of an earlier Init go first. Parsers
    // set from outside are replaced without being deleted.
    DeleteOwnedParsers();
    entity_parser = new EntityParser("Brackenhold\\entities.def");
    command_syntax = new CScriptSyntax("Scripts\\ScriptSyntax\\commands.def");
    condition_syntax = new CScriptSyntax("Scripts\\ScriptSyntax\\conditions.def");
    owns_parsers = true;
    if (multiselection_as_default && theMainFrame) theMainFrame->OnMultiselect();
    ParseActorDefGroups();
    // Emptied first, so that a repeated Init starts the weapon names afresh; each name is a
    // definition's file name without its extension.
    weapon_defs.ResetList();
    FileFindObject weapons("Scripts\\Weapons", "*.def", FFO_FileFind, true);
    while (FFOInfo* found = weapons.FindNext()) weapon_defs.AddString(WithoutExtension(found->name).c_str());
    is_initialized = 1;
}

// The parser asks for its groups by name through the callback. As `create` is true it gets a group
// every time, and names differing only in case share one.
void CInterface::ParseActorDefGroups()
{
    ActorDefGroup::ParseActorDefinitions("Scripts\\Actors",
                                         [this](const char* name) { return GetActorDefGroup(name, true); });
}

// The first match in list order wins. A null name matches nothing, so with `create` each such call
// appends another group named "". The list owns the groups, so callers must not delete them.
ActorDefGroup* CInterface::GetActorDefGroup(const char* name, bool create)
{
    for (int i = 0; i < actor_def_groups.GetCount(); ++i) {
        ActorDefGroup* group = actor_def_groups.Get(i);
        if (name && group->GetName() && bh::StrICmp(group->GetName(), name) == 0) return group;
    }
    if (create) {
        auto* group = new ActorDefGroup;
        group->SetName(name ? name : "");
        actor_def_groups.Add(group);
        return group;
    }
    // The fallback looks like a hit to the caller: to learn whether the name exists, compare the
    // returned group's name.
    return actor_def_groups.GetCount() > 0 ? actor_def_groups.Get(0) : nullptr;
}

ActorDefGroup* CInterface::GetActorDefGroup(int index)
{
    if (index < 0 || index >= actor_def_groups.GetCount()) return nullptr;
    return actor_def_groups.Get(index);
}

World* CInterface::GetWorld() const
{
    return world;
}

void CInterface::ReleaseRendererObjects()
{
    // Taken by reference so that the member itself is nulled; a second call then finds nothing to
    // release.
    for (bh::sw::SwClipper*& c : clipper) {
        if (c) c->Release();
        c = nullptr;
    }
    // Both textures came through gxTGet at level 1: give up that hold on each.
    if (brush_texture != BH_NONE) gxTRelease(brush_texture, 1);
    if (border_texture != BH_NONE) gxTRelease(border_texture, 1);
    brush_texture = border_texture = BH_NONE;
}

// The order matters: the tool windows go while the scene, parsers and actor groups still exist,
// and the settings are written while their members are alive.
CInterface::~CInterface()
{
    ReleaseRendererObjects();
    DeleteOwnedWindows();
    // The terrain modifier window is the controller's whatever made the tool windows.
    delete terrain_modifier_dlg;
    terrain_modifier_dlg = nullptr;
    DeleteAllCables();
    if (write_settings_back) WriteSettings();
    // Cleared before the scene is deleted, so that `world` does not dangle. A scene this
    // controller did not create is left to its owner.
    if (created_world && world == created_world) world = nullptr;
    delete created_world;
    created_world = nullptr;
    DeleteOwnedParsers();
    for (int i = 0; i < actor_def_groups.GetCount(); ++i) delete actor_def_groups.Get(i);
    actor_def_groups.Reset();
}

// The switch is remembered even without a scene. With one, is_hidden of every portal brush is
// overwritten, so showing portals also reveals one that was hidden individually.
void CInterface::ShowPortals(unsigned char show)
{
    show_portals = show;
    if (!world) return;
    for (int i = 0; i < world->GetBrushCount(); i++) {
        Brush* b = world->GetBrush(i);
        if (b->GetType() == BRUSH_PORTAL) b->is_hidden = show ? 0 : 1;
    }
}

// The view numbers here also index `clipper` and are the values of active_view. The pointer leads
// into the view object, so it must not be kept beyond that view's life.
VIEWINFO* CInterface::GetViewInfo(unsigned long view)
{
    switch (view) {
        case 0:
            return theTopView ? &theTopView->viewinfo : nullptr;
        case 1:
            return theFrontView ? &theFrontView->viewinfo : nullptr;
        case 2:
            return theLeftView ? &theLeftView->viewinfo : nullptr;
        case 3:
            return thePerspectiveView ? &thePerspectiveView->viewinfo : nullptr;
        default:
            return nullptr;
    }
}

// Null can also mean that the view exists but has no window yet, so a valid GetViewInfo does not
// guarantee a window.
ViewWindow* CInterface::GetViewWindow(unsigned long view)
{
    switch (view) {
        case 0:
            return theTopView ? theTopView->window : nullptr;
        case 1:
            return theFrontView ? theFrontView->window : nullptr;
        case 2:
            return theLeftView ? theLeftView->window : nullptr;
        case 3:
            return thePerspectiveView ? thePerspectiveView->window : nullptr;
        default:
            return nullptr;
    }
}

void CInterface::DeleteOwnedParsers()
{
    // Only the parsers Init read: a test may point these members at parsers of its own.
    if (!owns_parsers) return;
    delete entity_parser;
    delete command_syntax;
    delete condition_syntax;
    entity_parser = nullptr, command_syntax = nullptr, condition_syntax = nullptr;
    owns_parsers = false;
}

void CInterface::InitConsole()
{
    // A second call would overwrite the pointers and lose the windows they own.
    if (owns_tool_windows) return;
    // The pages first (texture, preferences, entity, prefab, AI: those whose models exist in this build).
    texture_dlg = new TextureDlg;
    // Creating the page builds it as its window would: the library scan, the class tree, the first class.
    texture_dlg->OnInitDialog();
    preferences_dlg = new PreferencesDlg;
    preferences_dlg->OnInitDialog();
    entity_dlg = new EntityDlg;
    // The entity tree and the first "POINT_LIGHT" template, from the definitions Init read.
    entity_dlg->OnInitDialog();
    prefab_dlg = new PrefabDlg;
    prefab_dlg->OnInitDialog();
    ai_dlg = new AIDlg;
    ai_dlg->OnInitDialog();
    // The tool window comes after its pages; created hidden, with no page shown until the first SelectTab.
    console = new CConsole;
    console->OnInitDialog();
    // The preferences page shows the current settings each time it is shown.
    PreferencesDlg* preferences = preferences_dlg;
    // The callback keeps the page's pointer, so the console must not outlive the preferences page.
    console->SetPageRefill(CONSOLE_PAGE_PREFERENCES, [preferences] { preferences->InitData(); });
    selected_tab = CONSOLE_PAGE_TEXTURE;
    owns_tool_windows = true;
}

// Either page may be absent. The groups are reloaded before UpdateData(false), so that the page
// shows the new list and not the old one.
void CInterface::RefreshAIDlg()
{
    if (ai_dlg) {
        ai_dlg->LoadGroups();
        ai_dlg->UpdateData(false);
    }
    if (entity_dlg) {
        entity_dlg->RefreshGroupList();
        entity_dlg->UpdateData(false);
    }
}

void CInterface::DeleteOwnedWindows()
{
    // Only the windows InitConsole made: a test may point a member at a window of its own.
    if (!owns_tool_windows) return;
    // The console goes first, because its refill callback refers to the preferences page deleted
    // further down.
    delete console;
    console = nullptr;
    delete ai_dlg;
    ai_dlg = nullptr;
    delete prefab_dlg;
    prefab_dlg = nullptr;
    delete preferences_dlg;
    preferences_dlg = nullptr;
    delete texture_dlg;
    texture_dlg = nullptr;
    // Destroy is a member call and needs the null check; the delete after it accepts null by
    // itself.
    if (entity_dlg) entity_dlg->Destroy();
    delete entity_dlg;
    entity_dlg = nullptr;
    owns_tool_windows = false;
}
