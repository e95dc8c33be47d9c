#pragma once
// WorldSubdivide: everything one compile builds besides lightmaps and physics, reached through the global
// `ws`: portals and occluders taken from the portal and occluder brushes, the cells found from the
// visibility eyes and their eye groups, the octal tree, the sound tracing table and the render groups.
//
// One compile: TakeSettings -> BuildOctalTree -> SubdivideWorld -> lighting (queries cells and tree) ->
// SaveMap. The entity-only compile: TakeSettings -> BuildOctalTree -> SubdivideEntities ->
// SaveFinalMapEntitiesUpdate. Every stage reads the settings snapshot `settings`, never the controller, so
// a setting changed while a compile runs takes effect at the next one. Each stage replaces what an earlier
// (also a failed or stopped) compile left; nothing of one compile leaks into the next.
//
// The tables are growable; a number bound by the map format is refused with a message instead of
// overflowing (portal numbers below PORTAL_NUMBER_LIMIT because the cell renders carry them in 22 bits of
// the colour; 16-bit indices where a record holds them).
//
// Files: WorldSubdivide.cpp (state, settings, clip box, subdivision driver, SaveMap),
// WorldSubdivide_Portals.cpp, WorldSubdivide_Cells.cpp, Brush_Visibility.cpp (the eye visibility tests of
// Brush); the octal tree, sound tracing, render groups and entities of a cell, the map writers and the
// message drain live in files of their own.

#include "compiler/OctalTreeWalk.h"
#include "foundation/Selection.h"
#include "foundation/SimpleList.h"
#include "foundation/SpecialMath.h"

#include <cstdint>
#include <vector>

class Brush;
class CProgressDlg;
class Entity;

// An entry of a portal side's list of potentially visible portals. Only `portal` carries meaning; the
// other fields are written as 0.
struct PORTALLEAF {
    int32_t portal = 0;
    int32_t parent = 0;
    int32_t cell = 0;
    int32_t depth = 0;
};

// One compiled portal: a quad halfway through its portal brush, with one face per side. The file record's
// PVPcount of a side is PVP[side].size().
struct PORTAL {
    _D3DVECTOR bounds[4] = {};
    _D3DVECTOR pivot = {0.0f, 0.0f, 0.0f};
    // Per side two triangles of corner indices into `bounds`: side 0 (0,1,2) (0,2,3), side 1 the same
    // triangles with the opposite winding.
    uint16_t partindices[2][6] = {{0, 1, 2, 0, 2, 3}, {2, 1, 0, 3, 2, 0}};
    _D3DVECTOR normal[2] = {};
    std::vector<PORTALLEAF> PVP[2];
    int32_t portalowner = -1;  // index of the portal brush in the scene's brush array
    int32_t cell[2] = {-1, -1};
};

// One face of an occluder brush: its four corners and plane (normal . p + d = 0 on the face).
struct OCCLUDER {
    _D3DVECTOR bounds[4] = {};
    PLANE plane = {};
    int32_t owner = -1;  // index of the occluder brush
};

// A cell: what can be seen from inside one group of visibility eyes. The counts of the file record are the
// sizes of the lists; `portalside` runs parallel to `portals` (the side, 0 or 1, facing the cell).
struct CELL {
    std::vector<int32_t> objects;   // brush indices
    std::vector<int32_t> entities;  // entity indices
    std::vector<int32_t> portals;   // portal numbers
    std::vector<int32_t> portalside;
    std::vector<int32_t> occluders;  // occluder face numbers
    uint8_t can_see_outside = 0;
    std::vector<int32_t> render_group_list;  // render group numbers
};

enum : uint32_t {
    OCTAL_NODE = 0,      // has eight children
    OCTAL_EMPTY = 1,     // no brush
    OCTAL_TERMINAL = 2,  // brushes, not split further
};

// A leaf of the octal tree. The file record's brush_count is brush_list.size() (empty for nodes once the
// tree is complete).
struct OCTAL_LEAF {
    uint32_t type = OCTAL_NODE;
    _D3DVECTOR min = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR max = {0.0f, 0.0f, 0.0f};
    _D3DVECTOR half = {0.0f, 0.0f, 0.0f};  // the centre
    float size = 0.0f;
    int32_t parent = -1;
    int32_t child[8] = {};  // octant order; nodes only
    std::vector<int32_t> brush_list;
};

// An entry of the sound tracing table, for the cell pair (a, b), b < a, at a * (a - 1) / 2 + b.
struct SoundTraceData {
    uint16_t distance = 65535;  // 65535: no path, or 65,535 units and more
    uint8_t portal_start = 0;   // the path's portal in cell a (low 8 bits)
    uint8_t portal_end = 0;     // the path's portal in cell b (low 8 bits)
};

// Work record of one portal in a path search.
struct PortalInfoItem {
    uint8_t is_checked = 0;
    float path_len = -1.0f;        // -1: no path known yet
    uint16_t portal_from = 65535;  // previous portal on the path; 65535 for a start portal
    uint16_t cell_to = 0;          // the cell the path enters through this portal
};

// The controller settings a compile reads, taken once at its start.
struct COMPILE_SETTINGS {
    int lighting_method = 1;
    int lightmap_detail = 0;
    int voxel_size = 128;  // as stored; the cell renders use ClampVoxelSize of it
    unsigned char smooth_shadows = 0;
    unsigned char save_finalmap = 0;
    unsigned char subdivide_world = 0;
    unsigned char clip_box_compilation = 0;
    unsigned char create_render_groups = 0;
    _D3DVECTOR clip_min = {0.0f, 0.0f, 0.0f};  // the clip box's minimum and maximum corners
    _D3DVECTOR clip_max = {0.0f, 0.0f, 0.0f};
};

class WorldSubdivide {
public:
    // Portal numbers travel in the low 22 bits of a cell render's colour.
    static constexpr int PORTAL_NUMBER_LIMIT = 0x400000;
    static constexpr uint32_t PORTAL_COLOR_FLAG = 0x800000;
    static constexpr uint32_t PORTAL_SIDE1_FLAG = 0x400000;
    static constexpr uint32_t PORTAL_NUMBER_MASK = 0x3FFFFF;
    static constexpr uint32_t BACKGROUND_COLOR = 0xFFFFFF;
    static constexpr int MIN_VOXEL_SIZE = 16;
    static constexpr int MAX_VOXEL_SIZE = 2048;
    static constexpr int MAX_OCTAL_TREE_SIZE = 131072;
    static constexpr int NODE_SELECTION_SIZE = 2048;
    // The sound table's cell indices are 8-bit portal numbers and 16-bit cells; it covers this many cells.
    static constexpr int MAX_SOUND_CELLS = 256;
    static constexpr float RG_VOXEL_SIZE = 256.0f;

    // Gives node_selection its fixed list; no sound data.
    WorldSubdivide();
    virtual ~WorldSubdivide();
    WorldSubdivide(const WorldSubdivide&) = delete;
    WorldSubdivide& operator=(const WorldSubdivide&) = delete;

    // ----- compile state (WorldSubdivide.cpp) ----------------------------------------------------------
    // Copies the controller's compile settings into `settings` (defaults without a controller).
    void TakeSettings();
    // The side of the cell renders for a stored voxel size: held to MIN_VOXEL_SIZE..MAX_VOXEL_SIZE.
    static int ClampVoxelSize(int voxel_size);
    // Clip-box tests of a clip-box compilation (touching counts as inside).
    bool IsBrushOutsideClipBox(Brush& brush) const;
    bool IsEntityOutsideClipBox(Entity& entity) const;
    // Releases portals, occluders, cells, eye groups and render groups (not the octal tree, not the sound
    // table).
    void ReleaseCompileData();

    // ----- subdivision driver (WorldSubdivide.cpp) -----------------------------------------------------
    // The subdivision stage; true when the compile may go on to lighting. `bs` is the stored voxel size.
    bool SubdivideWorld(float bs);
    // The entity and occluder lists of the cells for the entity-only compile; always true.
    bool SubdivideEntities();
    // Completes a clip-box compilation's cells, writes the map (SaveFinalMap) and releases the compile's
    // data; false when the map could not be written.
    bool SaveMap();
    // Lets the progress window breathe: handles pending window events (nothing headless).
    void CheckMessages();

    // Steps of the driver.
    void PrepareBrushesAndEntities();
    void CreatePortalsAndOccluders();
    void FindPortalVisibility();
    void ReportWrongEntities();
    void BuildRenderGroups(bool subdivided);

    // ----- portals and occluders (WorldSubdivide_Portals.cpp) ------------------------------------------
    // Appends one portal made from a portal brush; false (with a problem entry) when the brush is no
    // six-face box or the portal numbers are used up.
    bool CreateNewPortal(Brush* brush, int owner);
    // Appends six occluder faces; false (with a problem entry) when the brush is no six-face box.
    bool CreateNewOccluder(Brush* brush, int owner);
    // The first cell whose portal list holds the portal with this side (-1: either side); -1 when none.
    int GetPortalCell(int portal_number, int side) const;
    void PortalVisibility(int index, int side);

    // ----- cells (WorldSubdivide_Cells.cpp) ------------------------------------------------------------
    void PrepareCellEyes();
    // Builds cell c by index renders; false when stopped or when the renders failed.
    bool CreateCell(int c);
    void CreateWorldCell();
    // The first cell whose brush list holds the brush; -1 when none.
    int GetBrushCell(int brush_index) const;

    // Steps of CreateCell.
    bool RenderEye(int c, int eye, Selection& listed, bool& sees_outside);
    void DrawForCell(int b, const _D3DVECTOR& p, int view, PLANE* planes, Selection& listed);
    void CountPortalPixel(int c, uint32_t eye_id, uint32_t colour, Selection& listed, std::vector<char>& reported);
    void SplitListed(const Selection& listed, CELL& cl) const;
    std::vector<int32_t> OccludersOfCell(int c) const;

    // ----- octal tree (WorldSubdivide_OctalTree.cpp) ---------------------------------------------------
    void BuildOctalTree();
    void ChildLeafRecursive(int parent, _D3DVECTOR& min, _D3DVECTOR& max);
    int FindLeafRecursive(_D3DVECTOR& point, int parent);
    float ProjectVectorInOctalLeaf(const _D3DVECTOR& from, const _D3DVECTOR& inv_dir, float eps, int octal_leaf);
    // The terminal leaves the segment passes through, in order, each once, none skipped (OctalTreeWalk.h);
    // empty when `end` lies outside the root cube. The result is `node_selection`, overwritten by the next
    // call.
    Selection* TraceOctalTree(_D3DVECTOR& start, _D3DVECTOR& end);
    // Null outside the tree.
    OCTAL_LEAF* GetOctalLeaf(int i) { return i >= 0 && i < int(octal_tree.size()) ? &octal_tree[size_t(i)] : nullptr; }
    int GetOctalLeafCount() const { return int(octal_tree.size()); }
    void ReleaseOctalTree();

    // ----- sound tracing (WorldSubdivide_Sound.cpp) ----------------------------------------------------
    // Sizes the table by the cells and fills it (with its progress text); false when stopped.
    bool PrepareSoundTraceData();
    void CountSoundData(CProgressDlg* progress_dlg);
    float FindPathThroughPortals(unsigned short cell_start, unsigned short cell_end, SimpleList<int>& output_list,
                                 float* portal_dist, PortalInfoItem* portal_info);
    void ReleaseSoundTraceData();

    // ----- render groups (WorldSubdivide_RenderGroups.cpp) ---------------------------------------------
    // Every brush listed by two or more cells gets multi_cell = 1 (all others 0).
    void MarkMultiCellBrushes();
    void CreateRenderGroups(int c);
    // A group per multi-cell brush, listed by every cell that lists the brush.
    void CreateMultiCellRenderGroups();
    // A group per Environment brush, listed by no cell.
    void CreateEnvironmentRenderGroups();
    // Every brush of group g gets render_group = g; `warn_duplicates` reports a brush met in a second group.
    void AssignRenderGroups(bool warn_duplicates);

    // ----- entities of a cell (WorldSubdivide_Entities.cpp) --------------------------------------------
    void GetEntitiesForCell(Selection& entity_list, int c);
    // The first "AMBIENT_LIGHT" of the first cell of the brush that has one; null when none.
    Entity* GetAmbientFromCell(int brush_index);

    // ----- map file (WorldSubdivide_MapFile.cpp, WorldSubdivide_MapUpdate.cpp) -------------------------
    // Writes "Maps\<map_file>.hxm" through a temporary file; false (with a message) when it fails, the
    // previous map then stays as it was.
    bool SaveFinalMap();
    bool SaveFinalMapEntitiesUpdate(CProgressDlg* dlg, unsigned char update_ent_visibility);

    // ----- progress and problems of the running compile (WorldSubdivide.cpp) --------------------------
    // Through the progress window when there is one; nothing otherwise.
    void AddText(const char* text);
    void InitProgress(int n);
    void IncrementProgress(int n);
    // True once the user pressed stop.
    bool IsStopRequested();
    // A portal or occluder brush that is no box of six four-corner faces: left out, with a problem entry.
    void ReportBadBrushShape(Brush* brush, const char* kind);
    // What an eye of cell c saw of a portal brush's side, for the problem check.
    void ReportPortalSeen(uint32_t portal_id, int side, int c, uint32_t eye_id);

    // ----- accessors -----------------------------------------------------------------------------------
    int GetPortalCount() const { return int(portal.size()); }
    // Null for a number outside the portals.
    PORTAL* GetPortal(int i) { return i >= 0 && i < int(portal.size()) ? &portal[size_t(i)] : nullptr; }
    int GetOccluderCount() const { return int(occluder.size()); }
    int GetCellCount() const { return int(cell.size()); }
    int GetRenderGroupCount() const { return int(render_group.size()); }
    int GetSoundTraceCount() const { return int(snd_trace_data.size()); }

    // ----- data, in the order of the compile ----------------------------------------------------------
    COMPILE_SETTINGS settings;
    std::vector<SoundTraceData> snd_trace_data;  // the sound table of the last compile
    std::vector<PORTALLEAF> leaf;                // work list of portal visibility
    float BUFFER_SIZE = 128.0f;                  // side of the cell renders (clamped voxel size)
    std::vector<PORTAL> portal;                  // portal number = position
    std::vector<OCCLUDER> occluder;              // occluder face number = position
    std::vector<CELL> cell;
    std::vector<Selection> cell_eye;         // per cell, the entity indices of its visibility eyes
    std::vector<OCTAL_LEAF> octal_tree;      // leaf 0 is the root; at most MAX_OCTAL_TREE_SIZE
    Selection node_selection;                // result of TraceOctalTree (a fixed list of NODE_SELECTION_SIZE)
    std::vector<OctalWalkPiece> walk_stack;  // TraceOctalTree's work list, kept from walk to walk
    Selection removed_brush_list;            // outside the clip box in a clip-box compilation
    Selection removed_entity_list;
    Selection separated_brush_list;                  // work list of render-group building
    std::vector<std::vector<int32_t>> render_group;  // brush indices per group
    // The two totals of the "....detection of" lines, in milliseconds: the eye renders with their
    // read-back, and the entity assignment of the cells.
    uint32_t brush_detection_ms = 0;
    uint32_t entity_detection_ms = 0;
};

// The compile state: the program's one instance, made at start and destroyed at exit. Tests install their
// own (and may leave it null).
extern WorldSubdivide* ws;

// Entity tracing: the object id of the entity whose assignment to cells is written to the trace log
// (0xFFFFFFFF none), and 1 while that entity is being tested.
extern uint32_t traceing_id;
extern unsigned char do_log_trace;
