#pragma once
// CInterface: the editor controller, reached through the global `theInterface`. It holds the editor
// settings (read from the settings store when it is constructed, written back by its destructor), the tool
// windows and definition parsers it owns, the state of the four views, the editor state, the selection,
// drag, cordon and clip boxes, the brush template, the display filters, playback, the terrain modifier, the
// cursors and the project's name and modified flag. It draws the views into the renderer's back buffer and
// writes the status-bar texts through the main frame. Qt-free: tests construct it directly.
//
// Sources: Interface.cpp (members, construction, settings, Init, actor groups, destruction),
// Interface_Draw.cpp (view drawing, grid, active view), Interface_Navigation.cpp (zoom, grid size,
// centring, status texts, new scene), Interface_Camera.cpp (view matrices, camera vectors, box outlines),
// Interface_Mouse.cpp (editor states, the five mouse handlers, Cancel, the middle button and the mode
// commands), Interface_Create.cpp (brush creation by dragging and extrudable outlines),
// Interface_Selection.cpp (picks, box selection, hiding, groups), Interface_Edit.cpp (move, scale, shear,
// rotate, flip, clone), Interface_Cordon.cpp (cordon and clip boxes), Interface_Vertex.cpp (vertex mode).

#include "foundation/SimpleList.h"
#include "foundation/SpecialMath.h"
#include "foundation/StringListClass.h"
#include "objects/TerrainModifier.h"
#include "platform/Point.h"
#include "platform/Rect.h"
#include "shell/ViewWindow.h"

#include <cstdint>
#include <string>

class TextureDlg;
class PreferencesDlg;
class EntityDlg;
class PrefabDlg;
class AIDlg;
class CConsole;
class TerrainModifierDlg;
class EntityParser;
class CScriptSyntax;
class World;
class Brush;
class Entity;
class BaseObject;
class ActorDefGroup;
struct VIEWINFO;
namespace bh::sw {
class SwClipper;
}

// Editor states; value 8 is never entered. The transitions are the mouse dispatch's (Interface_Mouse.cpp).
enum : uint32_t {
    ES_NONE = 0,
    ES_PAN = 1,
    ES_CREATE_BRUSH = 2,
    ES_SELECTED = 3,
    ES_EDIT = 4,
    ES_EXTRUDABLE = 5,
    ES_ROTATE = 6,
    ES_ROTATING = 7,
    ES_PICK_TEXTURE = 9,
    ES_BOX_SELECT = 10,
    ES_VERTEX = 11,
    ES_VERTEX_MOVE = 12,
    ES_DECAL = 13,
    ES_TERRAIN = 14,
};

// The sides of the selection box an edit drag grabbed (`edit_state`), as seen on the screen of the view; 0 is
// a move.
enum : uint32_t {
    EDIT_LEFT = 1,
    EDIT_TOP = 2,
    EDIT_RIGHT = 4,
    EDIT_BOTTOM = 8,
};

// Settings key of the editor in the settings store.
constexpr const char* BH_SETTINGS_KEY = "Software\\Tallowin\\Brackenhold";

class CInterface {
public:
    // Sets every member to its start value and reads the settings (defaults stay where the store has no
    // value). Numbers outside what the editor can use are brought into range (see ClampSettings).
    CInterface();
    // Releases the view clippers and the "brush" and "border" textures, deletes the tool windows, the scene
    // it created and the parsers, and writes the settings back.
    virtual ~CInterface();
    CInterface(const CInterface&) = delete;
    CInterface& operator=(const CInterface&) = delete;

    // Once, after the renderer is up: clippers, drawing defaults, boxes, brush template, textures, the
    // entity definitions, script syntaxes, actor groups and weapons. `is_initialized` is true afterwards.
    void Init();
    // Reads the settings values that exist into their members, then clamps them.
    void ReadSettings();
    // True when a settings file exists (only then can a value be stored).
    static bool HasStoredSettings();
    // Writes every settings value; false when the store could not be opened or written.
    bool WriteSettings();
    // Brings stored numbers the editor cannot use into range: lighting method and lightmap detail 0..2, undo
    // states 0..100, rotation angle 1..360, voxel size 16..4096.
    void ClampSettings();

    // Creates the tool window and its pages, which the controller then owns; `selected_tab` becomes 0.
    void InitConsole();
    // --- the tool window (nothing without one)
    // Toggles it: hidden, it is shown on page `selected_tab` and `console_onscreen` set; shown, it is
    // hidden and `console_onscreen` cleared.
    void Console();
    // `selected_tab` becomes the page (0 texture, 2 prefab, 4 preferences, 5 AI), the window is shown if
    // hidden and the page selected.
    void ShowTextureWindow();
    void ShowPrefabWindow();
    void ShowPreferencesWindow();
    void ShowAIWindow();
    // Page 1; when the window already shows the entity page, it is hidden instead.
    void ShowEntityWindow();
    // The window with page id 6 selected: the page shown before is hidden and none takes its place.
    void ShowUndoWindow();
    void ParseActorDefGroups();
    // The group named `name` (ignoring case); none: with `create` a new group appended, else the first
    // group, or null when there are none.
    ActorDefGroup* GetActorDefGroup(const char* name, bool create);
    ActorDefGroup* GetActorDefGroup(int index);
    int GetActorDefGroupCount() const { return actor_def_groups.GetCount(); }
    StringListClass* GetWeaponDefList() { return &weapon_defs; }

    // --- view drawing
    // Draws view 0..3 into its rectangle of the back buffer and shows it; nothing while compiling, without a
    // scene or without a front buffer, or when the view's window is under 2 pixels wide or high.
    void RedrawView(unsigned long view);
    void RedrawAllViews();
    void RedrawOrthoViews();
    // Between BeginViewUpdate and the matching EndViewUpdate (they nest) a redraw only marks its view; the
    // last EndViewUpdate draws every marked view once, in view order. For one step of input that redraws a
    // view more than once (a mouse move followed by a redraw of all views): what is shown at the end is the
    // same, as nothing is shown between the draws.
    void BeginViewUpdate();
    void EndViewUpdate();
    // Grid lines of an orthographic view into `rectangle` of the back buffer (screen pixels).
    void DrawGrid(RECT rectangle, CPoint position, int step);
    void SetActiveView(unsigned long view);

    // --- cameras and view matrices
    void SetMatrices(unsigned long view);
    void SetCameraMatrix(_D3DVECTOR position, _D3DVECTOR rotation);
    void SetCameraMatrix(_D3DVECTOR position, _D3DVECTOR target, float rotation);
    // Direction, up (`normal`) and right vectors of a camera. A direction straight up or down keeps the
    // right vector of the last camera that had one (there is no horizontal direction to derive it from).
    void ComputeCameraVectors(_D3DVECTOR position, _D3DVECTOR rotation, _D3DVECTOR& direction, _D3DVECTOR& normal,
                              _D3DVECTOR& right);
    void RenderDragBox(unsigned long view, float scale, unsigned long color, _D3DVECTOR* box);

    // --- navigation and status texts
    void GridSize(int delta);
    void ZoomView(int delta);
    void CenterWorld(bool all);
    void SetInfoText();
    void SetCountText();
    void SetPositionText(CPoint point);
    void SetSizeText();
    void SelectionLock();
    // Replaces the scene with a new empty one, lays the views out and centres them.
    void InitEditor();
    // The grid-snapped world value of screen coordinate `s` in `info`'s zoom.
    int SnappedValue(const VIEWINFO& info, int s) const;
    _D3DVECTOR GetWorldMousePosition();

    // --- mouse dispatch (Interface_Mouse.cpp): the views call these with the active view already set, the
    // mouse-message flags (MK_SHIFT, MK_CONTROL) and the client point in device pixels. Alt is read from the
    // key state when a handler runs.
    void MouseMove(uint32_t flags, CPoint point);
    void MouseLeftButtonDown(uint32_t flags, CPoint point);
    void MouseLeftButtonUp(uint32_t flags, CPoint point);
    void MouseRightButtonDown(uint32_t flags, CPoint point);
    void MouseRightButtonUp(uint32_t flags, CPoint point);
    // The middle button of an orthographic view without Ctrl: a Shift drag with brushes and no entity
    // selected moves the selection, any other drag pans. The view captures and releases the mouse.
    void MouseMiddleButtonDown(uint32_t flags, CPoint point);
    void MouseMiddleButtonUp(uint32_t flags, CPoint point);
    // Leaves the current state (Escape, the decal toggle, deleting, movie loading); releases the capture.
    void Cancel();
    // The cursor of the current editor state; null (0) for state 8 and any value above 14.
    HICON GetCursor() const;
    uint32_t GetEditorState() const { return editor_state; }
    uint32_t GetEditState() const { return edit_state; }
    // Pushes the state onto the two-step history; ResetEditorState pops it.
    void SetEditorState(uint32_t state);
    void ResetEditorState();
    // Makes the active view show the cursor of the current state.
    void ChangeCursor();
    // The mode commands: rotation mode (R), texture picker (I), vertex mode (V, with brushes selected),
    // decals (D).
    void ToggleRotationMode();
    void ToggleTexturePicker();
    void ToggleVertexMode();
    void ToggleDecalMode();

    // --- brush creation (Interface_Create.cpp)
    // Flat and curved templates keep separate segment counts.
    void SetActiveBrushTemplate(unsigned long abt);
    void StartBrushCreation();
    void DragCreationBox();
    // Builds the brush of the dragged box (an extent under 1.0 grows by 32) and selects it.
    void CreateBrush();
    // Puts the eight corners of any box into the corner layout (min and max over the corners).
    static void ValidateBBox(_D3DVECTOR* box);
    // The centre of a box in the corner layout.
    static _D3DVECTOR BoxPivot(const _D3DVECTOR* box);
    // Starts an extrudable outline at the clicked point.
    void StartExtrudable();
    // The click that fixes the outline's last point: refused when it repeats an earlier point, makes two
    // segments cross or would pass the 256 points; on the first point it closes the outline and builds it.
    void NextExtrudableSegment();
    void MakeBBoxForExtrudable(_D3DVECTOR* final_box);

    // --- selection (Interface_Selection.cpp)
    void Select(CPoint point, unsigned char brush_selection);
    void StartMultiSelection();
    void DragSelectionBox();
    void MultiSelect(CPoint point, unsigned char brush_selection, unsigned char select_all);
    void InvertSelection();
    void SelectAll();
    void HideSelected();
    void HideUnselected();
    void UnhideAll();
    void CreateGroup();
    void DestroyGroup();
    void SelectSurface(CPoint point);
    // The selection box and pivot from the scene's selection.
    void UpdateSelectionBox();

    // --- move, scale, shear, rotate, flip, clone (Interface_Edit.cpp)
    // The step that brings `point` to the next grid line in the direction of `change`, per axis; a step
    // under one unit has the change added.
    _D3DVECTOR AlignToGrid(const _D3DVECTOR& point, const _D3DVECTOR& change) const;
    void StartEdit(CPoint point);
    void Edit();
    void ToggleShearing();
    // Wheel and command rotation of the selection about the active view's axis (radians).
    void RotateBrush(float angle);
    void FlipHorizontally();
    void FlipVertically();
    // One copy a grid step away; during a move drag, the copies the copy dialog asks for.
    void Clone();

    // --- cordon and clip boxes (Interface_Cordon.cpp)
    void StartEditCordon(CPoint point);
    void EditCordon();
    // The edit-bounds, cordon-state and clip-state commands.
    void ToggleEditBounds();
    void ToggleCordonState();
    void ToggleClipState();

    // --- vertex mode (Interface_Vertex.cpp)
    // Shared vertices and edges of the selection in every view, after the scene's objects.
    void RenderSOVertices(unsigned long view, float scale);
    void SelectSOVertex(CPoint point);
    void SOVertexMultiSelect(CPoint point);
    void SOVertexMove();
    // Highlights the axis handle of a selected vertex under the mouse (perspective view).
    void TestCrossEdgeSelection(CPoint point);
    // The grid-snapped point where the mouse ray meets the plane through the highlighted vertex; (0, 0, 0)
    // for a ray parallel to it.
    _D3DVECTOR GetCrossPlaneIntersection(CPoint point);
    void MoveSOVertexInPerspective(CPoint point);

    // --- controller commands (Interface_Commands.cpp)
    // Deletes the selection (decals only in decal mode, nothing in vertex modes), recording an undo action
    // with copies of the deleted objects unless undo is off; marks the project changed and redraws.
    void DeleteSelection();
    // Cycles the scene's render mode and redraws the perspective view.
    void ChangeRenderMode();
    // Colours the selected brushes with `active_brush_color`; marks the project changed.
    void ChangeBrushColor();
    // The scene's curve detail one step lower (0) or higher (1), every curve re-tessellated.
    void ChangeCurveDetail(unsigned char higher);
    // Called by the brush-template commands; there is nothing to rebuild.
    void RebuildBrush() {}
    // Appends a loaded brush to the scene; false when the scene is full (the brush stays the caller's).
    bool AddBrushToWorld(Brush* b);
    // Grows the selection by every object linked to or from it, pass after pass until nothing new turns up
    // (with ignore_triggers, triggers and what only they reach stay out; a selection of eyes grows by eyes
    // only), and by the other keys of each selected path key's path.
    void SelectRelevant(bool ignore_triggers);
    // For each selected brush without a linked "pivot" entity: a "target_position" entity 50 above its pivot
    // and a "pivot" entity at it, linked brush -> pivot -> target. The last pivot ends up selected.
    void CreatePivotForSelection();
    // The terrain modifier tool (Shift+T). On: unless terrain editing is on already, the modifier window is
    // opened (kept in terrain_modifier_dlg), the state goes to ES_TERRAIN through the history, the active
    // view's cursor is set again and the perspective view redrawn. Off: leaves terrain editing as Escape does
    // (Cancel deletes the window).
    void EnableTerrainModifier(bool enable);
    // Runs the Tracks window on the tracklist edited last; the file it ends on is the next one it opens.
    void OnTrackEdit();
    // A project load replaced `world`, deleting `old_world`: when that was the scene this controller made,
    // the loaded scene is the one it now owns.
    void WorldReplaced(World* old_world);

    // Services the lower layers call.
    void UpdateUndoBuffer() {}
    void ShowPortals(unsigned char show);
    // After a project load and after an AI group was created or renamed: the AI page reads the scene's groups
    // again (choosing its entry again) and shows them, and the entity page shows them in a group list it
    // shows.
    void RefreshAIDlg();
    // One line in the view being drawn, in whatever state is current.
    void DrawLine3D(_D3DVECTOR start, _D3DVECTOR end, unsigned long start_color, unsigned long end_color);
    // --- connection lines and 3D utilities (Interface_Connections.cpp)
    // In the view being drawn (with show_links on): an arrow for every link of a shown brush or entity to a
    // shown object, the ropes of linked cable entities (built, updated or dropped on the way), and arrows
    // from each selected trigger to the brushes and entities its commands name.
    void RenderConnectionLines();
    // The unsnapped world point of pixel (point_x, point_y) of flat view 0..2, depth 0; (0, 0, 0) for the
    // perspective view. GetWorldMousePosition is the point of the last mouse position in the active view.
    _D3DVECTOR GetWorldPositionAtPoint(unsigned long view, int point_x, int point_y);
    // Pans flat view 0..2 so that `center` is in its middle (a view without width or height is left).
    void CenterViewToPoint(_D3DVECTOR& center, unsigned long view);
    // The top, left and front views centred on the selection box; all views redrawn.
    void CenterToSelection();

    // --- path points and entity placement by mouse (Interface_Placement.cpp)
    // The Ctrl click of movie editing in a flat view: a new "object_point" (target false) or "target_point"
    // key inserted into the path or target path of the selected object's path owner, after the selected key
    // (at the front when the owner itself is selected). No undo action.
    void InsertPathPoint(bool target);
    // Ctrl and the right button in a flat view outside movie editing: a copy of the entity page's template
    // at the clicked grid point (keeping the depth of the last placement), selected, with a create undo
    // action. Nothing without a chosen template.
    void PlaceEntity();

    // --- movies (Interface_Movie.cpp)
    // Writes every object's path and target path as a movie file (through a temporary file: a failed write
    // keeps the previous file). 0 on success, -1 for no name or a failed write.
    int SaveMovie(const char* filename);
    // Adds the paths of a movie file to the scene's objects (a path of an object that no longer exists goes
    // to a new "dummy" entity) and selects their owners. 0 on success; -1 for a file that cannot be opened
    // or has no "General" chunk, -2 for another signature: the scene unchanged.
    int LoadMovie(const char* filename);
    // The first path of a movie file onto the one selected object; 0 after refusing any other selection.
    int LoadMovieForSelection(const char* filename);
    // Deletes the keys of every path but those of the object `dont_delete_id`.
    void ClearAnimation(unsigned long dont_delete_id);

    // --- reports (Interface_Reports.cpp)
    // Brush counts by property, entity counts by type, items by class and type, actors by model script.
    void GetLevelSummary(std::string& summary);
    // Every entity's parameters (or only its script parameters) into "Brackenhold\entity_params.log".
    void LogEntities(bool scripts_only);
    // Advances `anim_time` by the ticks since `last_tick` (unsigned 32-bit difference, in seconds) while
    // `playing` is set; the idle handler calls it.
    void ProcessAnimation();

    // --- compiling (compiler/CompileDriver.cpp)
    // The full compile into "Maps\<map file>.hxm" with the progress window and the compile log. Refused
    // (nothing happens) while a compile runs; GetLastCompileResult says how it ended.
    void Compile();
    // The entity-only compile: rewrites the entity data of the map compiled before; with
    // `update_ent_visibility` also the cells' entity and occluder lists. Refused while a compile runs.
    void CompileEntities(unsigned char update_ent_visibility);
    // Splits a duration in milliseconds into whole hours, minutes and seconds.
    static void ConvertTime(uint32_t tickcount, int& hours, int& minutes, int& seconds);

    // --- plain accessors
    unsigned long GetActiveView() const { return active_view; }
    bool IsFullView() const { return full_view != 0; }
    void SetFullView(bool on) { full_view = on; }
    uint32_t GetFlags() const { return flags; }
    void SetFlags(uint32_t f) { flags = f; }
    void SetGridColor(uint32_t minor, uint32_t major, uint32_t axis)
    {
        view_grid_color[0] = minor, view_grid_color[1] = major, view_grid_color[2] = axis;
    }
    bool IsMultiSelection() const { return multi_selection != 0; }
    void SetMultiSelection(bool on) { multi_selection = on; }
    unsigned long GetActiveBrushTemplate() const { return active_brush_template; }
    _D3DCOLORVALUE GetActiveBrushColor() const { return active_brush_color; }
    void SetActiveBrushColor(_D3DCOLORVALUE c) { active_brush_color = c; }
    unsigned long GetActiveBrushSegments() const { return active_brush_segments; }
    bool GetIgnoreGroups() const { return ignore_groups != 0; }
    void SetIgnoreGroups(bool on) { ignore_groups = on; }
    World* GetWorld() const;
    TextureDlg* GetTextureWindow() const { return texture_dlg; }
    EntityDlg* GetEntityWindow() const { return entity_dlg; }
    PreferencesDlg* GetPreferencesWindow() const { return preferences_dlg; }
    PrefabDlg* GetPrefabWindow() const { return prefab_dlg; }
    AIDlg* GetAIWindow() const { return ai_dlg; }
    TerrainModifierDlg* GetTerrainModifierWindow() const { return terrain_modifier_dlg; }
    EntityParser* GetEntityParser() const { return entity_parser; }
    CScriptSyntax* GetCommandSyntax() const { return command_syntax; }
    CScriptSyntax* GetConditionSyntax() const { return condition_syntax; }
    bool NeedSave() const { return project_file_need_save != 0; }
    void SetNeedSave(bool on) { project_file_need_save = on; }
    bool IsInitialized() const { return is_initialized != 0; }
    bool IsTextureLock() const { return texture_lock != 0; }
    void SetTextureLock(bool on) { texture_lock = on; }
    void ShowBrushes(unsigned char on) { show_brushes = on; }
    bool BrushesShown() const { return show_brushes != 0; }
    bool PortalsShown() const { return show_portals != 0; }
    void ShowOccluders(unsigned char on) { show_occluders = on; }
    bool OccludersShown() const { return show_occluders != 0; }
    void ShowEntities(unsigned char on) { show_entities = on; }
    bool EntitiesShown() const { return show_entities != 0; }
    void ShowLights(unsigned char on) { show_lights = on; }
    bool LightsShown() const { return show_lights != 0; }
    void ShowEyes(unsigned char on) { show_eyes = on; }
    bool EyesShown() const { return show_eyes != 0; }
    void ShowParticles(unsigned char on) { show_particles = on; }
    bool ParticlesShown() const { return show_particles != 0; }
    void ShowNonBoxEntities(unsigned char on) { show_nonbox_entities = on; }
    bool NonBoxEntitiesShown() const { return show_nonbox_entities != 0; }
    float GetAnimTime() const { return anim_time; }
    bool IsAnimPlaying() const { return playing != 0; }
    uint32_t Get3DViewBgColor() const { return bg_color_3D_view; }
    void Set3DViewBgColor(uint32_t c) { bg_color_3D_view = c; }
    uint32_t GetWireViewBgColor() const { return bg_color_vire_view; }
    void SetWireViewBgColor(uint32_t c) { bg_color_vire_view = c; }
    int GetRotationAngle() const { return rotation_angle; }
    void SetRotationAngle(int a) { rotation_angle = a; }
    TERRAIN_MODIFIER GetTerrainModifier() const { return terrain_modifier; }
    void SetTerrainModifier(const TERRAIN_MODIFIER& t) { terrain_modifier = t; }
    int GetSelectedCrossEdge() const { return selected_cross_edge; }
    void SetSelectedCrossEdge(int e) { selected_cross_edge = e; }
    void SetLastEntityPos(const _D3DVECTOR& p) { last_entity_position = p; }
    _D3DVECTOR GetSelectionPivot() const { return selection_pivot; }

    // The view record and window of view 0..3 (through the view globals); null when that view does not
    // exist.
    static VIEWINFO* GetViewInfo(unsigned long view);
    static ViewWindow* GetViewWindow(unsigned long view);

    // ---------------------------------------------------------------------------------------------------
    // Settings (stored)
    int lighting_method = 1;
    int lightmap_detail = 0;
    int voxel_size = 128;
    unsigned char clip_box_compilation = 0;
    unsigned char smooth_shadows = 0;
    unsigned char subdivide_world = 0;
    unsigned char save_finalmap = 0;
    unsigned char create_render_groups = 0;
    unsigned char use_metric_units = 0;
    unsigned char multiselection_as_default = 0;
    int undo_states = 20;
    uint32_t bg_color_3D_view = 0;
    uint32_t bg_color_vire_view = 0;
    int rotation_angle = 90;
    std::string update_dir;

    // Owned objects and parsers
    CConsole* console = nullptr;
    TextureDlg* texture_dlg = nullptr;
    PreferencesDlg* preferences_dlg = nullptr;
    EntityDlg* entity_dlg = nullptr;
    PrefabDlg* prefab_dlg = nullptr;
    AIDlg* ai_dlg = nullptr;
    TerrainModifierDlg* terrain_modifier_dlg = nullptr;
    EntityParser* entity_parser = nullptr;
    CScriptSyntax* command_syntax = nullptr;
    CScriptSyntax* condition_syntax = nullptr;
    SimpleList<ActorDefGroup*> actor_def_groups;
    StringListClass weapon_defs{true, false};
    bh::sw::SwClipper* clipper[4] = {};
    uint32_t brush_texture = 0xFFFFFFFF;
    uint32_t border_texture = 0xFFFFFFFF;

    // View and drawing state
    unsigned long active_view = 3;
    unsigned char full_view = 0;
    uint32_t view_background_color = 0;
    uint32_t view_grid_color[3] = {0x00000064, 0x00000096, 0x000000C8};
    int grid_size = 8;
    int rotation_grid_size = 1;
    unsigned char selection_locked = 0;
    unsigned char show_texture_border = 0;
    unsigned char show_brushes = 1;
    unsigned char show_portals = 1;
    unsigned char show_occluders = 1;
    unsigned char show_entities = 1;
    unsigned char show_lights = 1;
    unsigned char show_eyes = 1;
    unsigned char show_particles = 1;
    unsigned char show_nonbox_entities = 1;

    // Editor state
    uint32_t editor_state = ES_NONE;
    uint32_t old_editor_state = ES_NONE;
    uint32_t older_editor_state = ES_NONE;
    uint32_t edit_state = 0;
    unsigned char mouse_release = 1;
    unsigned char multi_selection = 0;
    unsigned char make_multi_selection = 0;
    unsigned char ignore_groups = 0;
    unsigned char shearing = 0;
    unsigned char texture_lock = 1;
    unsigned char left_button_pressed = 0;
    unsigned char right_button_pressed = 0;
    CPoint last_position;
    _D3DVECTOR mouse_point = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR starting_mouse_point = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR world_position = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR last_world_position = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR original_world_position = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR tmp_move = {0.0f, 0.0f, 0.0f};
    float tmp_rotate = 0.0f;
    int selected_cross_vertex = -1;
    int selected_cross_edge = -1;

    // Boxes (eight corners each)
    _D3DVECTOR selection_box[8];
    unsigned char selection_box_active = 0;
    _D3DVECTOR selection_pivot = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR drag_box[8];
    unsigned char drag_box_active = 0;
    _D3DVECTOR cordon_box[8];
    unsigned char cordon_active = 0;
    _D3DVECTOR clip_box[8];
    unsigned char clip_active = 0;
    unsigned char edit_cordon_bounds = 0;
    unsigned char editing_cordon_box = 0;
    unsigned char editing_clip_box = 0;

    // Brush template
    unsigned long active_brush_template = 1;
    unsigned long active_brush_segments = 6;
    unsigned long normal_segments = 6;
    unsigned long curved_segments = 1;
    char active_custom_brush[260] = "test.msh";
    _D3DCOLORVALUE active_brush_color = {1.0f, 1.0f, 1.0f, 1.0f};
    _D3DVECTOR ex_point[256];
    _D3DVECTOR v[256];
    int ex_point_count = 0;

    // Movie playback
    float anim_time = 0.0f;
    uint32_t last_tick = 0;
    unsigned char playing = 0;

    TERRAIN_MODIFIER terrain_modifier = {0, 256.0f, 2.0f, 32, 1};
    _D3DVECTOR last_entity_position = {0.0f, 0.0f, 0.0f};

    // Project
    unsigned char project_file_has_name = 0;
    unsigned char project_file_need_save = 0;
    char project_file_path[260] = {};
    char project_file_name[260] = {};
    unsigned char is_initialized = 0;

    // Tracklist
    std::string m_last_track_name;
    uint32_t flags = 0;

    // Tool window
    int selected_tab = 0;
    unsigned char console_onscreen = 0;

    // 1 while a full or entity-only compile runs: the views do not draw, and nothing may change the scene
    // or start another compile.
    unsigned char compilation_active = 0;
    // Cleared by the batch compile, which ends without writing the settings back.
    unsigned char write_settings_back = 1;

    HICON pan_cursor = CURSOR_PAN, arrow_cursor = CURSOR_ARROW, extrudable_cursor = CURSOR_EXTRUDABLE,
          wait_cursor = CURSOR_WAIT, pick_cursor = CURSOR_PICK, rotate_cursor = CURSOR_ROTATE,
          shear_cursor = CURSOR_SHEAR, decal_cursor = CURSOR_DECAL, terrain_cursor = CURSOR_TERRAIN;

    // Sets the viewport and matrices of `view` (and, for the perspective view, the scene's pick camera) so
    // that the scene's picks under the mouse match the picture.
    void SetPickViewport(unsigned long view);

private:
    int view_update_depth = 0;
    unsigned views_to_redraw = 0;  // bit v: view v was asked for during the update
    // Shows the tool window if hidden and selects page `id` there (the show-window operations).
    void ShowConsolePage(int id);
    // Shared steps of the editing files.
    void MarkModified();
    void RebuildSharedVertices();
    void ReleaseViewCapture();
    // The terrain modifier at the ground under a point of the perspective view; `up` raises.
    void ModifyTerrainAt(CPoint point, unsigned char up);
    // Leaves a state that edits a selection after the clip box emptied it.
    void ClearedByClipBox();
    void LeftButtonDownByState(bool shift, bool ctrl, CPoint point);
    void JumpPerspectiveCamera();
    void MouseMoveByState(CPoint point);
    // True when Cancel stops before its closing steps.
    bool CancelByState();
    bool CancelVertexPicks();
    // The point with the depth axis of the active view set to 0 (the perspective view keeps it whole).
    _D3DVECTOR DepthCleared(_D3DVECTOR p) const;
    void SetBoxInPlane(_D3DVECTOR* box) const;
    void DragBoxCorners(_D3DVECTOR* box) const;
    void ClearEmptyDepth();
    _D3DVECTOR ExtrudablePoint() const;
    bool OutlineCrosses(int n);
    void CloseExtrudable();
    void FinishMultiSelect(bool selected, unsigned char brush_selection);
    // The sides of `box` (projected in the active view) the point lies beyond.
    uint32_t GrabbedSides(CPoint point, const _D3DVECTOR* box);
    // Moves every corner by the grid-aligned step of the leading corner; returns the step.
    _D3DVECTOR MoveBox(_D3DVECTOR* box, const _D3DVECTOR& move) const;
    // Moves the grabbed sides, each kept one grid step from the opposite side.
    void ScaleBox(_D3DVECTOR* box, const _D3DVECTOR& move, uint32_t sides) const;
    void ShearSelection(_D3DVECTOR* box, const _D3DVECTOR& move);
    void StartRotationDrag();
    void RotateByDrag(CPoint point);
    void RecordRotationDrag();
    bool CloneMoved(const _D3DVECTOR& offset);
    bool CloneDuringMove();
    _D3DVECTOR* EditedBoundsBox();
    void SetBoundsGridColors();
    void DeselectSOVerticesWithUndo();
    void DeselectSOEdges();
    bool SOVertexReference(_D3DVECTOR& reference) const;
    void ApplySOVertexMove(const _D3DVECTOR& change);

    // Connection lines: the display switches' verdict on an entity kind, and the arrows of one object.
    bool EntityKindShown(const Entity* e) const;
    void DrawLinksOf(BaseObject* source, const _D3DVECTOR& from, const Entity* source_entity);
    // Placement: the path owner of the selection and the key insertion shared by both clicks.
    BaseObject* FindPathOwner(BaseObject*& selected) const;
    bool InsertKeyIntoPath(Entity* key, bool target, bool clear_first);
    void FinishPlacement();
    // The end of a movie load: the selection box of the owners, the size and count texts, the views.
    void FinishMovieLoad();

    void ReleaseRendererObjects();
    void DeleteOwnedWindows();
    void DrawScene(unsigned long view, float scale);
    void DrawCaptionAndFrame(unsigned long view, VIEWINFO& info);
    void DrawOrthoLine(float x0, float y0, float x1, float y1, uint32_t color);
    void SetPaneText(int pane, const std::string& text);
    std::string CoordinateText(float value) const;

    void DeleteOwnedParsers();

    bool owns_tool_windows = false;
    bool owns_parsers = false;
    World* created_world = nullptr;  // the scene InitEditor made; deleted with the controller
    _D3DVECTOR last_camera_right = {1.0f, 0.0f, 0.0f};
    float last_aspect = 0.75f;  // height / width of the perspective client area last seen with a size
    // A rotation drag: the pivot it started about and where that point has been turned to since.
    _D3DVECTOR rotation_start_pivot = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR rotation_tracked_point = {0.0f, 0.0f, 0.0f};
};

extern CInterface* theInterface;

// Start-up flags kept in the settings store ("AutoLoadProject", "ProjectBackup", "MultiEntSel").
extern unsigned char reload_last_project;
extern unsigned char create_prj_backup;
extern unsigned char multiple_entity_selection;
// Settings globals of the controller ("WiredSelection", "BkpBeforeCompile", "ShowLinks").
extern unsigned char show_sel_wire;
extern unsigned char bkp_before_compile;
extern unsigned char show_links;
// Set while movies are edited.
extern unsigned char movie_editing;
