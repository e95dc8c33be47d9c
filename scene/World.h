#pragma once
// World: the one scene of the editor, reached through the global `world`. It owns every brush, entity and
// group of the level, the selections, the material and texture columns, the lightmap pages, the
// shared-vertex lists and the undo and redo buffers.
//
// The implementation is split by topic:
//   World.cpp            lifetime, adding, removing and finding objects, object ids, room checks
//   World_Selection.cpp  picking, box selection, select all, invert, clear, hiding, the selection box
//   World_Groups.cpp     groups: create, destroy, find, correct, tidy, copy for cloning
//   World_Edit.cpp       brush editing: create, delete, move, scale, rotate, flip, shear, clone, collapse,
//                        curve detail, brush properties
//   World_Undo.cpp       recording undo actions (the actions themselves are scene/UndoAction.h)
//   World_Materials.cpp  the material table, the selected surface, putting on and dropping materials
//   World_Entities.cpp   entity look-ups, the camera's focus, old scripts, random actor models
//   World_Links.cpp      link commands, selected paths, the movie name
//   World_Decals.cpp     decal templates and their pieces: placing, projecting, picking, editing, flushing
//   World_Draw.cpp       drawing brushes per view, the camera marker, circles, the spot light cone
//   World_Paths.cpp      drawing movie paths and the playback marker
//   World_SharedVertices.cpp  vertex mode: shared vertex and edge lists, moving them
//   World_EntityDraw.cpp entity drawing, click and drag-box picking of entities
//   World_Terrain.cpp    terrain generation, seam normals, neighbour vertices
//
// Invariants between operations: brush slots 0..brush_count-1 and entity slots 0..entity_count-1 hold live
// objects; every live object is registered under its id (kind 1 brush, 2 entity); selections and groups
// hold valid array indices (groups keep at least one member); the group table has no gaps. Every removal
// goes through RemoveObjects, which keeps groups, selections, the shared-vertex lists and the selected
// surface in step. Appending is refused as a whole, with the "Warning" box, when it would pass a capacity.
//
// Qt-free; constructing it needs no window and no renderer device.

#include "foundation/Selection.h"
#include "foundation/SimpleList.h"
#include "foundation/SpecialMath.h"
#include "objects/Brush.h"
#include "objects/TerrainModifier.h"
#include "platform/Point.h"
#include "platform/Types.h"
#include "scene/UndoBuffer.h"

#include <cstdint>
#include <vector>

class CActorGroup;
class CUndoAction;
class BaseObject;
class DecalTemplate;
class Entity;
struct LightmapStore;
struct EntityParameter;
struct EntityParameter;

// One shared vertex of vertex mode: a flat vertex or a control point of a selected brush.
struct SO_VERTEX {
    _D3DVECTOR v;
    int vertex;  // index in its surface's vertex or control-point array
    int object;  // brush array index
    int surface;
    unsigned char curved;
    unsigned char selected;
};

// One shared edge: two indices into the shared-vertex list.
struct SO_EDGE {
    EDGE e;
    int edge;
    int object;
    int surface;
    unsigned char curved;
    unsigned char selected;
};

// The fixed undo-level table CreateUndoLevel serves.
struct UNDO {
    Brush** brush;
    Selection* brush_list;
    int brush_count;
    uint32_t operation;
};

class World {
public:
    static constexpr int MAX_BRUSHES = 32768;
    static constexpr int MAX_ENTITIES = 16384;
    static constexpr int MAX_GROUPS = 8192;
    static constexpr int MAX_MATERIALS = 2047;
    static constexpr int MAX_DECAL_TEMPLATES = 8192;
    static constexpr int MAX_MP_GAMES = 8;
    static constexpr int MAX_UNDO_LEVELS = 16;

    // An empty scene: no objects, the AI groups "Player" and "Bots", material and texture counts 1, map file
    // "Default", map name "No Name", curve detail 2, render mode 1. Creates no renderer objects.
    World();
    // Deletes every object, group, decal template, AI group and undo action it owns.
    virtual ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ----- construction helpers ----------------------------------------------------------------------
    void ClearAllDecals();
    // Appends "Player" (ally of itself, enemy of "Bots") and "Bots" (enemy of "Player", ally of itself).
    void AddDefaultGroups();
    // Deletes every AI group; the list is empty afterwards.
    void ClearActorGroups();

    // ----- adding and removing single objects ----------------------------------------------------------
    // Appends the brush (the scene owns it) and sets its index to its slot. False, and nothing taken over,
    // when the brush array is full (no box is shown: the caller checked the room of its whole operation).
    bool AddBrush(Brush* b);
    bool AddEntity(Entity* e);
    // Removes and deletes one object: its id leaves every link, groups lose it (and are renumbered, a group
    // left with fewer than 2 members goes), selections lose it and are renumbered, the shared-vertex lists
    // and the selected surface follow. The later objects move down one slot and keep their `index` fields.
    // A bad index does nothing.
    void DeleteBrush(int index);
    void DeleteEntity(int index);
    // The same for the entity whose id is `id`; false when there is none.
    bool DeleteEntityByID(uint32_t id);
    // The one removal routine: deletes the brushes and entities whose slots are flagged (vectors of
    // brush_count and entity_count flags), in one pass over the arrays, with the bookkeeping above.
    void RemoveObjects(const std::vector<char>& brush_gone, const std::vector<char>& entity_gone);

    // ----- capacity -------------------------------------------------------------------------------------
    // Whether `brushes`, `entities` and `groups` more fit. HasRoom shows the "Warning" box naming the
    // first full array when they do not; callers refuse their whole operation then.
    bool Fits(int brushes, int entities, int groups) const;
    bool HasRoom(int brushes, int entities, int groups) const;
    bool HasRoomForEntities(int count) const { return count >= 0 && count <= MAX_ENTITIES - entity_count; }

    // ----- look-ups ---------------------------------------------------------------------------------
    Brush* GetBrushFromID(uint32_t id) const;
    Entity* GetEntityFromID(uint32_t id) const;
    int GetBrushIndex(const Brush* b) const;
    int GetEntityIndex(const Entity* e) const;
    // The first entity whose variable name equals `name` exactly (case-sensitive), or null.
    Entity* GetEntityFromName(const char* name) const;

    // ----- object ids -------------------------------------------------------------------------------
    // A new id for every brush and then entity whose id is unset.
    void GenerateIDs();
    // Gives a new id to every object whose id is not registered to itself; true when one of them was
    // registered to another object (a duplicate).
    bool ValidateIDs();

    // ----- entities (the least the entity operations ask) ---------------------------------------------
    // Appends `ent` (the scene owns it from now on) and gives it a new object id; with bit 0 of `flags` it
    // becomes the only selected entity and the anchor of linking. False, and nothing taken over, when the
    // entity array is full: the caller still owns `ent`.
    bool NewEntityCreated(Entity* ent, uint32_t flags);
    // Every selected entity moves by `move` (Entity::SetPosition).
    void MoveEntity(_D3DVECTOR move);

    // ----- selection, hiding, the selection box (World_Selection.cpp) ----------------------------------
    void ClearSelection();
    // Picks the brush under `point` (viewport pixels) in `view` (0..2 wire outline, highest index wins; 3 the
    // ray from `camera_position`, the nearest hit) and selects it or its newest group, recording undo.
    // True when brushes are selected afterwards.
    unsigned char PointSelection(CPoint point, uint32_t view, unsigned char additive, unsigned char ignore_groups);
    unsigned char DragBoxSelection(_D3DVECTOR* box, uint32_t view, unsigned char additive, unsigned char ignore_groups);
    unsigned char IsSomethingSelected() const;
    void ComputeSelectionBox(_D3DVECTOR* box) const;
    unsigned char InvertSelection();
    unsigned char SelectAll();
    void HideSelected();
    void HideUnselected();
    void UnhideAll();
    void BoxHide(_D3DVECTOR* box);
    // The perspective camera's position the view-3 pick starts from (the controller keeps it current).
    _D3DVECTOR camera_position = {0.0f, 0.0f, 0.0f};

    // ----- groups (World_Groups.cpp) -----------------------------------------------------------------
    // A group of the selection when it holds at least 2 objects; refused with the "Warning" box when the
    // table is full.
    void CreateGroup();
    void DestroyGroup();
    // The newest group whose brush half holds brsh_indx, else whose entity half holds ent_indx, else -1.
    int CheckGroups(int brsh_indx, int ent_indx) const;
    void CorrectGroup(int group_id);
    void OptimizeGroups();
    void MakeGroupsCopy(int old_brush_count, int old_entity_count);
    int GetGroupCount() const { return group_count; }
    Selection* GetGroup(int g, int half) { return group[g][half]; }
    // Appends a group of the two selections (taken over). False, and nothing taken over, when full.
    bool AddGroup(Selection* brushes, Selection* entities);

    // ----- brush editing (World_Edit.cpp) ----------------------------------------------------------
    // Builds a brush, appends it, adds it to the selection and records its creation. Null (with the
    // "Warning" box) when the brush array is full.
    Brush* CreateBrush(uint32_t brush_template, uint32_t brush_segments, _D3DCOLORVALUE& brush_color, _D3DVECTOR* bb,
                       _D3DVECTOR& p, uint32_t view, _D3DVECTOR* ex_points, char* custom, const char* new_name,
                       uint16_t new_energy, float new_mass, const char* new_death_particle);
    void RebuildBrush(uint32_t brush_template, uint32_t brush_segments, _D3DCOLORVALUE& brush_color, _D3DVECTOR* bb,
                      _D3DVECTOR& p, uint32_t view, _D3DVECTOR* ex_points, char* custom, const char* new_name,
                      uint16_t new_energy, float new_mass, const char* new_death_particle);
    // Deletes the selected brushes and entities (with a surface selected: only that surface's material).
    void DeleteSelection();
    void ChangeBrushColor(_D3DCOLORVALUE color);
    void MoveBrush(_D3DVECTOR move);
    void ScaleBrush(_D3DVECTOR* new_box, _D3DVECTOR* old_box);
    // Turns the selected brushes and entities by `angle` radians about the axis of `view` through the
    // controller's selection pivot.
    void RotateBrush(float angle, uint32_t view);
    // Turns the brushes and entities named by `ids` about `pivot` (undo of a rotation).
    void RotateObjects(const SimpleList<uint32_t>& ids, float angle, uint32_t view, const _D3DVECTOR& pivot);
    // Moves the brushes and entities named by `ids` (undo of a move).
    void MoveObjects(const SimpleList<uint32_t>& ids, const _D3DVECTOR& move);
    void ChangeCurveDetail(unsigned char higher);
    _D3DVECTOR GetSpecialRotationCenter() const;
    // Mirror about the selection pivot; the perspective view and unknown views do nothing.
    void FlipHorizontally(int view);
    void FlipVertically(int view);
    void FlipNormals();
    // Shears the selected brushes so that the dragged edge (activeshearpoint 0..3) of the view's rectangle
    // moves from old_box to new_box. An axis without extent is left as it is; other views do nothing.
    void ShearBrush(_D3DVECTOR* new_box, _D3DVECTOR* old_box, int view, int activeshearpoint);
    // Copies the selected brushes and entities (links among them mirrored, groups copied unless the
    // controller ignores groups) and selects the copies. Refused as a whole when they do not fit.
    void Clone();
    void MakeBrushCopy(Brush* src, Brush* dst);
    // Merges the textured surfaces of the selected brushes into one new brush.
    void Collapse();
    // Runs the brush properties dialog for the selected brushes and applies what the user changed.
    void BrushProperties();

    // ----- undo (World_Undo.cpp) ----------------------------------------------------------------------
    // Takes `action` over: appended to the undo buffer (redo emptied) unless empty, else deleted.
    void AddUndoAction(CUndoAction* action);
    // AddObject of every selected brush, then every selected entity.
    void AddSelectionToUndo(CUndoAction* action);
    // Undo and redo: false when there is nothing to undo.
    bool Undo();
    bool Redo();
    void CreateUndoLevel(uint32_t operation);
    CUndoBuffer* GetUndoBuffer() { return &undo_buffer; }
    CUndoBuffer* GetRedoBuffer() { return &redo_buffer; }

    // ----- materials (World_Materials.cpp) -------------------------------------------------------------
    // The index of the scene material of class `mc` and name `mn` (ignoring case), appending it with its
    // texture Textures\<tc>\<tn> (".tga", else ".dds") loaded through the renderer and its flags asked from
    // the texture page. -1, and nothing added, for an 8-bit texture, a full table, a null name or a name of
    // 32 characters or more (the columns hold 31).
    int AddMaterial(const char* mc, const char* mn, const char* tc, const char* tn);
    // The index of the scene material of that class and name (ignoring case), or -1.
    int FindMaterial(const char* mc, const char* mn) const;
    // True when a surface is selected and has a material.
    bool HasSurfaceTexture() const;
    // A texture of the scene's own (no editor operation asks for one): the handle of a material's texture of
    // that class and name, else Textures\<tc>\<tn> loaded at level 4.
    uint32_t AddTexture(const char* tc, const char* tn);
    // Picks the surface under `point` in the perspective view (ray from `camera_position`) as the selected
    // surface, clearing the brush selection, and shows it in the texture page.
    void SurfaceSelection(CPoint point);
    void DeselectSurface();
    // The next surface of the selected surface's brush.
    void CycleSurfaces();
    // The material of the surface under `point` becomes the texture page's active material.
    void PickTexture(CPoint point);
    // The surface under `point` takes the selected surface's whole record (mapping and material).
    void CopySurfaceTexture(CPoint point);
    // The page's mapping on the selected surface (its material and size stay); without one only the lock
    // flag goes onto every surface of the selected brushes.
    void RemapSurface(TEX_INFO ti);
    // The mapping on every surface of the selected brushes (their materials and sizes stay).
    void RemapSurfaceToAll(TEX_INFO ti);
    void FitTextureOnSurface(float u, float v);
    // Puts the material on the selected surface (or every surface of the selected brushes) with its
    // texture's size; a refused material leaves no material.
    void ChangeTexture(const char* mc, const char* mn, const char* tc, const char* tn);
    void ChangeTextureToAll(const char* mc, const char* mn, const char* tc, const char* tn);
    // Removes a material: the selected surface's, else every surface of the selected brushes, else (asked
    // first) material (mc, mn) from every surface, dropping it from the table.
    void RemoveTextureFromSurface(const char* mc, const char* mn);
    // The selected surface's material, on every surface (or those of selected brushes), becomes (mc, mn).
    void ReplaceTextureOnSurface(const char* mc, const char* mn, const char* tc, const char* tn,
                                 unsigned char only_selected);
    // Drops every material no surface uses; later entries and surface indices move down. A dropped texture
    // is released by the scene unless another entry or a decal template still draws with it.
    void FlushUnusedMaterials();
    unsigned char IsMaterialTransparent(int i) const { return transparent_material[i]; }
    unsigned char IsMaterialDoublesided(int i) const { return doublesided_material[i]; }
    unsigned char IsMaterialVolumetricFog(int i) const { return volumetric_fog_material[i]; }
    const char* GetMaterialClass(int i) const { return material_class[i]; }
    const char* GetMaterialName(int i) const { return material_name[i]; }
    uint32_t GetTextureIndex(int i) const { return texture_index[i]; }
    const char* GetTextureClass(int i) const { return texture_class[i]; }
    const char* GetTextureName(int i) const { return texture_name[i]; }

    // ----- entity edits of the entity page (World_EntityEdits.cpp) --------------------------------------
    // Copies `ep`'s value into the parameter of the same name and type of every selected entity (only those
    // whose type text equals `entity_str_type` ignoring case, when it is not null). With `update_views` the
    // views are redrawn and the project is marked modified (also with nothing selected).
    void ChangeEntityParameter(EntityParameter* ep, const char* entity_str_type, bool update_views);
    void ChangeEntityVariableName(const char* name);
    // The first selected entity's variable name, or null.
    const char* GetEntityVariableName() const;
    // Every selected entity becomes a copy of `t`, keeping its position, variable name and every parameter
    // `t` has with the same name and type (a constant only when `t`'s constants hold it).
    void ConvertSelectedEntities(Entity* t);

    // ----- entity operations (World_Entities.cpp) ----------------------------------------------------
    // The object when it is one of the scene's entities, else null.
    Entity* GetEntity(BaseObject* object) const;
    // With exactly one entity and no brush selected: its position into `position`, true.
    unsigned char CenterCameraToEntity(_D3DVECTOR& position) const;
    // "script", "commands" and "conditions" of every entity rewritten from the old script spelling.
    void ConvertOldScripts();
    // Selected actors get a random model script of their class's actor definition group.
    void RandomizeBotModels();

    // ----- links and paths (World_Links.cpp) ---------------------------------------------------------
    // "Link First To All" (1, 0), "Link All To First" (1, 1), "Link Chain" (0, 0).
    void Link(unsigned char link_first, unsigned char link_method_2);
    // Removes every link between two selected objects.
    void Unlink();
    // Reverses every link between two selected objects.
    void Changelink();
    unsigned char IsEntitySelected(uint32_t id) const;
    // True when the object or a key of its paths is selected.
    unsigned char IsPathSelected(uint32_t object_id) const;
    void SetMovieName(const char* name);
    // The duration of the path of the selection (a selected key stands for its path's owner); 0 without one.
    float ComputePathTimeForSelection();

    // ----- decals (World_Decals.cpp) -----------------------------------------------------------------
    // Picks in the perspective view (ray from `camera_position`). Places a new decal with the texture page's
    // active material (sizes half its texture's; those of the selected decal, with its rotation and colour,
    // when one is selected) onto every brush it covers, and selects it alone.
    void PlaceDecal(CPoint point);
    // Projects template `id` again (after it or a brush changed), then drops templates left without pieces.
    void ReplaceDecal(uint32_t id);
    // Deletes every template no brush shows; the selection loses their ids.
    void FlushDecalTemplates();
    // Takes a complete template (id set) over, appends and projects it (deleted when the table is full).
    void AddNewDecal(DecalTemplate* dt);
    void SelectDecal(CPoint point, unsigned char additive);
    void DeleteDecalSelection();
    void SetDecalColor(COLOR c);
    // Moving and copying need exactly one selected decal.
    void MoveDecal(CPoint point);
    void RotateDecal(float rotation);
    // Adds to the sizes of the selected decals (not below 0).
    void ScaleDecal(float xs, float ys);
    void CopyDecal(CPoint point);
    int GetDecalTemplateCount() const { return decal_template_count; }
    DecalTemplate* GetDecalTemplate(int i) const { return decal_template[i]; }
    Selection* GetDecalSelection() { return &decal_selection; }
    COLOR GetCurrentDecalColor() const { return decal_color; }

    // ----- drawing (World_Draw.cpp, World_Paths.cpp), inside an open frame of the view ------------------
    // The brushes of view 0..3: solid (perspective, render mode 1 or 2) opaque brushes with their decals, then
    // portals, occluders and transparent brushes far to near; wire: unselected brushes (with the paths of
    // those whose key is selected), portals and occluders, then the selected brushes with their paths.
    void RenderBrushes(uint32_t view);
    // The perspective camera's marker in the views 0..2.
    void RenderCameraPosition(int view);
    // render_mode 0 -> 1 -> 2 -> 0.
    void ChangeRenderMode();
    // A circle in the plane of view 0, 1 or 2 (other views, or no segments, draw nothing).
    void DrawCircle(_D3DVECTOR center, float radius, int segments, uint32_t color, int view);
    // The light cone of a spot light, towards its linked "TARGET_POSITION" entity (else almost straight down).
    void DrawSpotlight(Entity* spot, uint32_t color, int view);
    // Orders a list of brush indices far to near from the current view camera (equal depths keep their order).
    void DistanceSort(Selection* list);
    // True when brush a lies farther from the camera than b: the strict order of the far-to-near pass.
    static bool BrushSort(const Brush* a, const Brush* b);
    // The renderer state of single-coloured lines and markers.
    static void SetFlatLineState();
    static void DrawLine3D(const _D3DVECTOR& a, const _D3DVECTOR& b, uint32_t color_a, uint32_t color_b);
    // One Hermite curve as line strips of one point per 10 units; shorter than 10 units draws nothing.
    static void DrawHermitSegment(const _D3DVECTOR& a, const _D3DVECTOR& b, const _D3DVECTOR& na, const _D3DVECTOR& nb,
                                  uint32_t color);
    // Draws one path (ids naming no entity are removed from it) and returns the position of the controller's
    // playback time on it, or the first key's position when no segment holds that time; (0, 0, 0) when empty.
    _D3DVECTOR RenderPath(int view, SimpleList<uint32_t>* path, uint32_t color);
    // The object's path and target path, joined by a red line when the target path has keys.
    void RenderObjectPaths(int view, BaseObject* object);

    // ----- vertex mode (World_SharedVertices.cpp) ----------------------------------------------------------
    // The shared vertices and edges of the selected brushes (not custom brushes, portals, occluders); the
    // caller frees old lists first. DestroySOVertices frees them.
    void InitSOVertices();
    void DestroySOVertices();
    // Moves the selected shared vertices, and the ends of selected edges with the corners of the brush that
    // coincide with them, writes them back and rebuilds the touched brushes.
    void SOVertexMove(_D3DVECTOR move);
    // The outline of every selected brush but custom brushes, in its own colour.
    void RenderCurveEdges();
    // Every vertex and control point of the selected brushes truncated to whole units.
    void AlignVertices();

    // ----- entity drawing and picking (World_EntityDraw.cpp) -----------------------------------------------
    // Draws every entity the display switches show: paths, wire box / bitmap cube / mesh, the range marks of
    // selected entities and the facing line of actors and respawn points.
    void RenderEntities(int view);
    // Picks by a ray through the mouse (views 0..2 from the controller's world mouse position across the
    // view, view 3 from `camera_position`, the nearest in front); true when entities are selected after.
    unsigned char EntityPointSelection(CPoint point, uint32_t view, unsigned char additive);
    // Selects the box and mesh entities overlapping the drag box (corner 1 largest, corner 7 smallest; open
    // along the view's depth axis); without all_entities only the display switches' kinds and the type of
    // the first selected entity.
    unsigned char EntityDragBoxSelection(_D3DVECTOR* box, uint32_t view, unsigned char additive,
                                         unsigned char all_entities);
    void MakeEntityCopy(Entity* src, Entity* dst);
    static unsigned char IsMovieModeEntity(const char* entity_type_name);

    // ----- terrain (World_Terrain.cpp) --------------------------------------------------------------
    // A terrain of seg_x x seg_y segments, size_x x size_z units centred on the origin, heights up to size_y
    // from the 8-bit grey height map `hmap`, grouped and not selected. False, with an "Error" box and the
    // scene unchanged, for a map that cannot be read or is not 8-bit, no segments or no size.
    bool GenerateTerrain(const char* hmap, float size_x, float size_y, float size_z, int seg_x, int seg_y, int detail);
    // Rebuilds every terrain brush's neighbour list and gives coinciding edge vertices their averaged normal.
    void SmoothTerrainEdgeNormals();
    // The vertex `sx` columns and `sy` rows away from the edge vertex of another terrain brush of `b_list`
    // that coincides with `origin`; `origin` itself when there is none.
    _D3DVECTOR* GetNeighbourTerrainVertex(_D3DVECTOR& origin, Brush* origin_ptr, int sx, int sy);
    // The terrain modifier at the ground under `point` in the perspective view (the ray from
    // `camera_position` through the renderer's current view, which the caller sets up as the perspective
    // view's): types 0 to 3 sculpt the terrain brushes within its radius (`up` chooses raising or lowering),
    // DECORATE scatters turned copies of the selection over the ground. A point over no terrain changes
    // nothing; sculpting redraws the perspective view.
    void ModifyTerrain(TERRAIN_MODIFIER tm, CPoint point, unsigned char up);
    // The modifier's circle lying on the ground under `point`, in the render states the view has set.
    void RenderTerrainBrush(TERRAIN_MODIFIER tm, CPoint point);
    // The ground pick: the nearest visible brush hit by the perspective ray through `point`; true, with the
    // hit point, only when that brush is a terrain brush.
    bool PickTerrainCenter(CPoint point, _D3DVECTOR& center);
    // b_list: the terrain brushes whose boxes overlap center +- radius, in array order.
    void CollectTerrainNear(const _D3DVECTOR& center, float radius);
    // DECORATE around `center` on the terrain brushes of b_list.
    void Decorate(const TERRAIN_MODIFIER& tm, const _D3DVECTOR& center);

    // ----- the scene's compile stages (compiler/) ------------------------------------------------------
    // Counts the scene and appends the "Entry data:" block to the progress text.
    void StartCompilation();
    // Every brush at curve detail 3 with its physics coefficients; its mesh rebuilt when `compute` (the
    // "Calculate Physics" setting) is set or the brush is Dynamic (compiler/World_Physics.cpp).
    void CalculatePhysicsData(unsigned char compute);
    // "Select wrong objects": the selection becomes the brushes whose mesh does not weld cleanly; every
    // brush is left at curve detail 3 with an empty mesh.
    void CheckPhysicsSelectWrong();

    // ----- lighting (compiler/World_Lighting.cpp, compiler/Lightmap_Pages.cpp) ---------------------------
    // The light-range stage of a compile: progress text, bar over the entities, time line. The argument is
    // not used.
    void ComputeLightRange(int voxel_size);
    // Every brush's `light_list`: the listed lights whose box of influence touches the brush's box.
    void CreateLightBrushList();
    // Lights every brush with lightmap detail 0..2, smooth shadows and lighting method 0..2 (on every
    // core), makes the pages and switches to lightmapped drawing. False when the user stopped it (then
    // ResetLightmaps belongs next).
    unsigned char CalculateLightmaps(int detail, unsigned char smooth, int method);
    // Forgets what a stopped run made: records cleared, dynamic records dropped, no pages.
    void ResetLightmaps();
    // The lighting properties of scene material `index` from the material library: false, 1.0 and a zero
    // colour for a material the library lacks (or without a library).
    unsigned char IsLightIllumination(int index);
    float GetAmbientIntensity(int index);
    COLOR GetSelfIllumination(int index);
    // Packs the lightmaps of a finished run into pages, halves and combines them and uploads the textures.
    // `store` holds the texels of the run; it is emptied.
    void BatchLightmaps(LightmapStore& store);
    // The first free block of sx x sy texels (multiples of 4) in a 64 x 64 sector map, marked used;
    // `sector` = its top-left sector (row * 64 + column) or -1 when none.
    static unsigned char FindFreeLightmapSector(unsigned char* ptr, int sx, int sy, int& sector);
    void RescaleLightmapPages();
    // One texture (level bits 8, no mip levels) per page into `lightmap_index`.
    void UploadLightmapPages();
    // Page i as 256 x 256 texels of blue, green, red bytes, rows in order (196,608 bytes); nothing for a
    // page that does not exist.
    void GetLightmapData(int i, unsigned char* ptr);

    // ----- prefabs (shell/PrefabFile.cpp, beside the project file whose records they share) ----------------
    // Writes the selected brushes and entities, the materials their surfaces use and the selected groups,
    // relative to the controller's selection pivot, to the prefab file `name` ("FormatID" "Brackenhold2000
    // Prefab v2.0", "Description", "BrushData", "MaterialData", "EntityData", "GroupInfo"). Nothing selected
    // writes nothing. A failed write shows the "Error" box and keeps the file that was there.
    void SavePrefab(const char* name, const char* description);
    // Adds the objects of the prefab file `name` offset by `position`, with new ids, links renewed among
    // them, materials mapped onto the table and the stored groups; the placed objects become the whole
    // selection. A file that cannot be opened adds nothing; a damaged one, or one that does not fit the
    // scene, is refused as a whole with a box and changes nothing.
    void PlacePrefab(const char* name, _D3DVECTOR position);

    // ----- accessors ----------------------------------------------------------------------------------
    int GetBrushCount() const { return brush_count; }
    int GetEntityCount() const { return entity_count; }
    Brush* GetBrush(int i) const { return brush[i]; }
    Entity* GetEntity(int i) const { return entity[i]; }
    Brush** GetBrushPtr() { return brush; }
    Selection* GetBrushSelection() { return &brush_selection; }
    int GetBrushSelectionCount() const { return brush_selection.GetItemCount(); }
    Selection* GetEntitySelection() { return &entity_selection; }
    Selection* GetGroupSelection() { return &group_selection; }
    SimpleList<CActorGroup*>* GetActorGroups() { return &actor_groups; }
    const char* GetMapFile() const { return map_file; }
    const char* GetMapName() const { return map_name; }
    int GetMPGamesCount() const { return mp_games_count; }
    void SetMPGamesCount(int n) { mp_games_count = n; }
    char* GetMPGamePtr(int i) { return mp_games[i]; }
    const char* GetMovieName() const { return movie_name; }
    COLOR GetAmbientColor() const { return ambient_color; }
    int GetCurveDetail() const { return curve_detail; }
    int GetRenderMode() const { return render_mode; }
    int GetTextureCount() const { return texture_count; }
    int GetMaterialCount() const { return material_count; }
    _D3DVECTOR GetCBPivot() const { return cb_brush_pivot; }
    int GetSOVertexCount() const { return so_vertex_count; }
    SO_VERTEX* GetSoVertexPtr() { return so_vertex; }
    int GetSOEdgeCount() const { return so_edge_count; }
    SO_EDGE* GetSoEdgePtr() { return so_edge; }

    // ----- data, in the order of the scene's record -------------------------------------------------------
    SimpleList<CActorGroup*> actor_groups;  // owned
    char* movie_name = nullptr;
    int brush_count = 0;
    int entity_count = 0;
    Brush* brush[MAX_BRUSHES] = {};
    Entity* entity[MAX_ENTITIES] = {};
    Selection brush_selection;
    Selection entity_selection;
    Selection group_selection;
    int render_mode = 1;   // perspective view: 0 wire, 1 solid, 2 lightmapped
    int curve_detail = 2;  // 0..3
    Selection b_list;
    Selection* group[MAX_GROUPS][2] = {};  // brush half, entity half; owned
    int group_count = 0;
    int selected_surface_brush = -1;
    char map_file[260] = "Default";
    SO_VERTEX* so_vertex = nullptr;
    int so_vertex_count = 0;
    SO_EDGE* so_edge = nullptr;
    int so_edge_count = 0;
    Brush* cb_brush[MAX_BRUSHES] = {};
    _D3DVECTOR cb_brush_pivot = {0.0f, 0.0f, 0.0f};
    int cb_brush_count = 0;
    UNDO undo[MAX_UNDO_LEVELS] = {};
    int undo_level_count = 0;
    int act_undo_level = -1;
    COLOR ambient_color = {0, 0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t first_selected_id = BH_NONE;
    int texture_count = 1;
    int material_count = 1;
    char texture_class[MAX_MATERIALS][32] = {};
    char texture_name[MAX_MATERIALS][32] = {};
    uint32_t texture_index[MAX_MATERIALS] = {};  // renderer texture handle of each material
    char material_class[MAX_MATERIALS][32] = {};
    char material_name[MAX_MATERIALS][32] = {};
    unsigned char transparent_material[MAX_MATERIALS] = {};
    unsigned char doublesided_material[MAX_MATERIALS] = {};
    unsigned char volumetric_fog_material[MAX_MATERIALS] = {};
    // The lightmap pages, each 256 x 256 texels 0x00RRGGBB; the table grows with the level.
    std::vector<std::vector<uint32_t>> lightmaps;
    int lightmap_count = 0;
    std::vector<uint32_t> lightmap_index;  // renderer texture handle of each lightmap page
    char mp_games[MAX_MP_GAMES][32] = {};
    int mp_games_count = 0;
    char map_name[260] = "No Name";
    DecalTemplate* decal_template[MAX_DECAL_TEMPLATES] = {};
    int decal_template_count = 0;
    uint32_t last_decal_id = 0;
    COLOR decal_color = {0, 0.0f, 0.0f, 0.0f, 0.0f};
    Selection decal_selection;
    CUndoBuffer undo_buffer;
    CUndoBuffer redo_buffer;

private:
    struct SurfaceHit {
        int brush = -1;
        int surface = -1;
        unsigned char curved = 0;
    };
    // The nearest surface under `point` in the perspective view; brush -1 when none.
    SurfaceHit PickSurface(CPoint point) const;
    struct DecalHit {
        int brush = -1;
        _D3DVECTOR position = {0.0f, 0.0f, 0.0f};
        _D3DVECTOR normal = {0.0f, 0.0f, 0.0f};
        _D3DVECTOR direction = {0.0f, 0.0f, 0.0f};
    };
    // The nearest solid hit under `point` in the perspective view.
    DecalHit PickDecalSurface(CPoint point) const;
    DecalTemplate* FindDecalTemplate(uint32_t id) const;
    // Pieces of `dt` on every flat and curved surface of every brush its cover box overlaps.
    void ProjectDecal(DecalTemplate* dt);
    std::vector<uint32_t> SelectedDecalIds() const;
    void RenderDecals(Brush* b);
    // Selects (or deselects, moving the last entity position there) entity i and its newest group.
    void SetEntityOrGroupSelected(int i, bool on);
    // The select action of the entities picked since `before`, the entity page, first_selected_id.
    unsigned char FinishEntityPick(const Selection& before);
    bool HasSelectedKey(SimpleList<uint32_t>* keys) const;
    // The selected brushes, then the selected entities.
    std::vector<BaseObject*> SelectedObjects() const;
    // The selected surface's record, or null.
    TEX_INFO* SelectedSurfaceTexInfo();
    const char* MaterialNameOf(int index) const;
    void PutMaterial(TEX_INFO& ti, const char* mc, const char* mn, const char* tc, const char* tn);
    void SelectBrushOrGroup(int index, unsigned char ignore_groups, Selection* added);
    void DeselectBrushOrGroup(int index, unsigned char ignore_groups);
    void RecordDeselectAndClear();
    unsigned char FinishPick(const Selection& old_selection);
    void MarkExtendedSelection();
    void RemoveFromGroups(const std::vector<int>& brush_map, const std::vector<int>& entity_map);
    void RemapSOVertices(const std::vector<int>& brush_map);
    void DeleteGroupSlot(int g);
    // Closes the gaps DeleteGroupSlot left, keeping the order of the groups.
    void CompactGroups();
    void TransformSelection(const _D3DMATRIX& m, bool flip);
    void RotateEntityParameters(Entity* e, float angle);
    void CollectSelectedGroups(std::vector<int>& groups) const;
    // The destructor's share of the renderer: the darkmap and every material texture and lightmap page when
    // this is the last scene alive; otherwise this scene's pages and the textures no other scene uses.
    void ReleaseTextures();
};

extern World* world;

// The scenes' black 4 x 4 texture, drawn where a lightmapped surface has no material: created in slot 2047
// at level 16 by a scene made while the renderer runs, shared by the scenes alive and destroyed with the
// last of them; 0xFFFFFFFF while there is none (no renderer).
extern uint32_t darkmap;
constexpr uint32_t DARKMAP_SLOT = 2047;
constexpr uint32_t DARKMAP_LEVEL = 16;
