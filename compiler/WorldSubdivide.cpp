/*
 * Drives one compile from the settings snapshot to the saved map, calling the portal, cell, sound
 * and render group steps in the order they depend on each other. The results pass from step to
 * step through the member tables of the one shared object, so a step may only run once the tables
 * it reads are filled. Progress text, bar and stop flag go through the global window and problem
 * records through the global solver; both may be null, and the work then goes on without them.
 * SaveMap ends the compile and empties the tables.
 */
#include "compiler/WorldSubdivide.h"

#include "compiler/ProblemSolver.h"
#include "compiler/ProgressDlg.h"
#include "entities/Entity.h"
#include "objects/Brush.h"
#include "platform/CaseCompare.h"
#include "platform/NumberText.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Interface.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

WorldSubdivide the_compiler;

}  // namespace

WorldSubdivide* ws = &the_compiler;
uint32_t traceing_id = 0xFFFFFFFF;
unsigned char do_log_trace = 0;

WorldSubdivide::WorldSubdivide()
{
    node_selection.CreateStaticList(NODE_SELECTION_SIZE);
}

WorldSubdivide::~WorldSubdivide()
{
    node_selection.DestroyStaticList();
}

// ---------------------------------------------------------------------------------------------------------
// Settings and clip box

void WorldSubdivide::TakeSettings()
{
    settings = COMPILE_SETTINGS{};
    if (!theInterface) return;
    const CInterface& ci = *theInterface;
    settings.lighting_method = ci.lighting_method;
    settings.lightmap_detail = ci.lightmap_detail;
    settings.voxel_size = ci.voxel_size;
    settings.smooth_shadows = ci.smooth_shadows;
    settings.save_finalmap = ci.save_finalmap;
    settings.subdivide_world = ci.subdivide_world;
    settings.clip_box_compilation = ci.clip_box_compilation;
    settings.create_render_groups = ci.create_render_groups;
    // The corners' order is the box convention's, but an edited box may be turned inside out: take the
    // extremes of all eight.
    settings.clip_min = settings.clip_max = ci.clip_box[0];
    for (const _D3DVECTOR& c : ci.clip_box) {
        settings.clip_min = {std::min(settings.clip_min.x, c.x), std::min(settings.clip_min.y, c.y),
                             std::min(settings.clip_min.z, c.z)};
        settings.clip_max = {std::max(settings.clip_max.x, c.x), std::max(settings.clip_max.y, c.y),
                             std::max(settings.clip_max.z, c.z)};
    }
}

int WorldSubdivide::ClampVoxelSize(int voxel_size)
{
    // For example 5 becomes 16, 128 stays and 5000 becomes 2048.
    return std::clamp(voxel_size, MIN_VOXEL_SIZE, MAX_VOXEL_SIZE);
}

bool WorldSubdivide::IsBrushOutsideClipBox(Brush& brush) const
{
    _D3DVECTOR lo = brush.bbox[0], hi = brush.bbox[0];
    for (const _D3DVECTOR& c : brush.bbox) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
    }
    const _D3DVECTOR& cmin = settings.clip_min;
    const _D3DVECTOR& cmax = settings.clip_max;
    // The boxes are apart as soon as one axis separates them. The comparisons are strict: a brush
    // spanning 10..20 in x against a clip box starting at 20 is not outside on that axis, while
    // one ending at 19 is.
    return hi.x < cmin.x || hi.y < cmin.y || hi.z < cmin.z || lo.x > cmax.x || lo.y > cmax.y || lo.z > cmax.z;
}

bool WorldSubdivide::IsEntityOutsideClipBox(Entity& entity) const
{
    const _D3DVECTOR& p = entity.GetPosition();
    const _D3DVECTOR& cmin = settings.clip_min;
    const _D3DVECTOR& cmax = settings.clip_max;
    return p.x < cmin.x || p.y < cmin.y || p.z < cmin.z || p.x > cmax.x || p.y > cmax.y || p.z > cmax.z;
}

void WorldSubdivide::ReleaseCompileData()
{
    portal.clear();
    occluder.clear();
    cell.clear();
    cell_eye.clear();
    render_group.clear();
    leaf.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Progress and problems

void WorldSubdivide::AddText(const char* text)
{
    if (progress_dlg) progress_dlg->AddText(text);
}

void WorldSubdivide::InitProgress(int n)
{
    if (progress_dlg) progress_dlg->InitProgress(n);
}

void WorldSubdivide::IncrementProgress(int n)
{
    if (progress_dlg) progress_dlg->IncrementProgress(n);
}

bool WorldSubdivide::IsStopRequested()
{
    // Without a window nobody can press stop, so the answer is false.
    return progress_dlg && progress_dlg->CompilationCancelled();
}

void WorldSubdivide::ReportBadBrushShape(Brush* brush, const char* kind)
{
    // A null brush is still reported in the text, under the id 4294967295, but gets no problem
    // entry because there is nothing to select.
    const uint32_t id = brush ? brush->GetObjectID() : 0xFFFFFFFF;
    AddText((std::string(kind) + " brush #" + std::to_string(id) +
             " is not a box of six four-sided faces; it was left out.\r\n")
                .c_str());
    if (problem_solver && brush) problem_solver->AddWrongBrush(id);
}

void WorldSubdivide::ReportPortalSeen(uint32_t portal_id, int side, int c, uint32_t eye_id)
{
    if (problem_solver) problem_solver->AddPortalInfo(int(portal_id), side, c, eye_id);
}

// ---------------------------------------------------------------------------------------------------------
// Subdivision driver

namespace {

uint32_t Now()
{
    // Callers subtract two of these as uint32_t, so a duration stays right across a wrap of the
    // 32-bit counter: 0x10 - 0xFFFFFFF0 is 0x20, or 32 ms.
    return gxvTickCount();
}

// "<prefix>%02dh %02dm %02ds<suffix>" for a duration in milliseconds.
std::string TimeLine(const char* prefix, uint32_t elapsed_ms, const char* suffix)
{
    int hours = 0, minutes = 0, seconds = 0;
    CInterface::ConvertTime(elapsed_ms, hours, minutes, seconds);
    return bh::Format("%s%02dh %02dm %02ds%s", prefix, hours, minutes, seconds, suffix);
}

bool IsCorona(const Entity& e)
{
    // The type string may be null, so it is tested before the comparison, which ignores case.
    return e.GetTypeStr() && bh::StrICmp(e.GetTypeStr(), "CORONA") == 0;
}

}  // namespace

void WorldSubdivide::PrepareBrushesAndEntities()
{
    // Cell -1 means that no cell has taken the entity yet; ReportWrongEntities later looks for
    // those still at -1. The brush index must equal the array position, since the cell and group
    // lists hold such positions.
    for (int b = 0; b < world->brush_count; b++) world->brush[b]->index = b;
    for (int i = 0; i < world->entity_count; i++) world->entity[i]->SetCell(-1);
}

void WorldSubdivide::CreatePortalsAndOccluders()
{
    // Both tables restart empty because a portal's or occluder face's number is its position. A
    // refused brush leaves no gap: if brushes 3, 5 and 9 are portal brushes and 5 is refused, 3
    // becomes portal 0 and 9 becomes portal 1.
    portal.clear();
    occluder.clear();
    for (int b = 0; b < world->brush_count; b++) {
        Brush* brush = world->brush[b];
        if (brush->type == BRUSH_PORTAL)
            CreateNewPortal(brush, b);
        else if (brush->type == BRUSH_OCCLUDER)
            CreateNewOccluder(brush, b);
    }
}

// Returns false without a world, after a stop or a failed cell, and when problems were found.
// Tables filled up to that point stay as they are until the next compile clears them here.
bool WorldSubdivide::SubdivideWorld(float bs)
{
    brush_detection_ms = entity_detection_ms = 0;
    if (!world) return false;
    for (int b = 0; b < world->brush_count; b++) world->brush[b]->RecalcBBox();
    // Has to come before the portals are made, because refused brushes are recorded in the solver
    // from then on.
    if (problem_solver) problem_solver->Reset();
    removed_brush_list.ClearList();
    removed_entity_list.ClearList();
    ReleaseCompileData();
    AddText("Creating Cells...");
    // Converting NaN or an out-of-range float to int is undefined, so NaN becomes 0 and the rest
    // is clamped before the cast. NaN and -5 both end as 16, 100.7 as 100 and 9999 as 2048.
    BUFFER_SIZE = float(ClampVoxelSize(std::isnan(bs) ? 0 : int(std::clamp(bs, 0.0f, float(MAX_VOXEL_SIZE)))));
    PrepareBrushesAndEntities();
    const uint32_t start = Now();
    if (!settings.subdivide_world) {
        CreateWorldCell();
        AddText(TimeLine("\t\t-> [", Now() - start, "]\r\n\r\n").c_str());
        AddText("1 Cell(s) created\r\n\r\n");
        AddText("Creating Render Groups...\r\n");
        // The sound table is indexed by pairs of cells, so one left from an earlier compile would
        // not fit the single world cell.
        ReleaseSoundTraceData();
        BuildRenderGroups(false);
        return true;
    }
    CreatePortalsAndOccluders();
    PrepareCellEyes();
    // ReleaseCompileData emptied the cell list, so the cells counted here are those set up by the
    // calls just above.
    InitProgress(GetCellCount());
    for (int c = 0; c < GetCellCount(); c++) {
        if (!CreateCell(c)) return false;
        IncrementProgress(1);
        // The stop flag is set while messages are handled, so the drain comes before the test; the
        // other way round a press would be noticed one cell later.
        CheckMessages();
        if (IsStopRequested()) return false;
    }
    AddText(TimeLine("\t\t-> [", Now() - start, "]\r\n").c_str());
    AddText(TimeLine("....detection of brushes took ", brush_detection_ms, "\r\n").c_str());
    AddText(TimeLine("....detection of entities took ", entity_detection_ms, "\r\n").c_str());
    FindPortalVisibility();
    AddText((std::to_string(GetCellCount()) + " Cell(s) created\r\n").c_str());
    // Must come before ShowProblems, which judges only what has been recorded by then.
    ReportWrongEntities();
    if (!settings.clip_box_compilation) {
        // A clip-box compilation skips this check and the sound table, so its recorded problems
        // neither open the window nor stop the compile.
        if (problem_solver && problem_solver->ShowProblems()) {
            AddText("\r\n!!!! Compilation problems found !!!!\r\n\r\n");
            ReleaseSoundTraceData();
            return false;
        }
        if (!PrepareSoundTraceData()) return false;
    } else {
        // The sides no cell saw open onto the empty cell SaveMap appends after the removed objects.
        for (PORTAL& p : portal)
            for (int32_t& side_cell : p.cell)
                if (side_cell == -1) side_cell = GetCellCount() + 1;
        ReleaseSoundTraceData();
    }
    AddText("Creating Render Groups...\r\n");
    BuildRenderGroups(true);
    return true;
}

void WorldSubdivide::FindPortalVisibility()
{
    AddText("Portal Visibility...");
    // Two steps per portal, one for each side: 15 portals give a range of 30.
    InitProgress(2 * GetPortalCount());
    const uint32_t start = Now();
    for (int p = 0; p < GetPortalCount(); p++) {
        for (int side = 0; side < 2; side++) {
            IncrementProgress(1);
            PortalVisibility(p, side);
        }
    }
    AddText(TimeLine("\t\t-> [", Now() - start, "]\r\n\r\n").c_str());
}

void WorldSubdivide::ReportWrongEntities()
{
    if (!problem_solver) return;
    for (int i = 0; i < world->entity_count; i++) {
        Entity& e = *world->entity[i];
        // The tests run from left to right, so TraceEntity is asked only about entities that are
        // no corona and that no cell took.
        if (!IsCorona(e) && e.GetCell() == -1 && e.TraceEntity()) problem_solver->AddWrongEntity(int(e.GetObjectID()));
    }
}

// The groups of every cell, then of the brushes several cells share (with subdivision) and of the
// Environment brushes, and each brush's group number. Every brush starts without a group, so nothing of an
// earlier compile stays.
void WorldSubdivide::BuildRenderGroups(bool subdivided)
{
    for (int b = 0; b < world->brush_count; b++) {
        world->brush[b]->multi_cell = 0;
        world->brush[b]->render_group = -1;
    }
    render_group.clear();
    if (!subdivided) {
        // A single world cell cannot share a brush with another, so marking and multi-cell groups
        // are left out and multi_cell stays 0.
        CreateRenderGroups(0);
        CreateEnvironmentRenderGroups();
        AssignRenderGroups(false);
        return;
    }
    InitProgress(GetCellCount());
    // Has to follow the reset above, which zeroes multi_cell, and precede
    // CreateMultiCellRenderGroups, which works from the marks.
    MarkMultiCellBrushes();
    for (int c = 0; c < GetCellCount(); c++) {
        CreateRenderGroups(c);
        IncrementProgress(1);
    }
    CreateMultiCellRenderGroups();
    CreateEnvironmentRenderGroups();
    // Runs last because a group's number is its position in render_group, and groups are still
    // being appended until here.
    AssignRenderGroups(true);
}

// Fills only the entity and occluder lists of the cells; no cell is rendered, so the brush lists
// are not built here.
bool WorldSubdivide::SubdivideEntities()
{
    if (!world) return true;
    for (int b = 0; b < world->brush_count; b++) world->brush[b]->index = b;
    if (!settings.subdivide_world) {
        CreateWorldCell();
        AddText("1 Cell(s) created\r\n\r\n");
        return true;
    }
    PrepareBrushesAndEntities();
    CreatePortalsAndOccluders();
    PrepareCellEyes();
    InitProgress(GetCellCount());
    for (int c = 0; c < GetCellCount(); c++) {
        Selection entity_list;
        GetEntitiesForCell(entity_list, c);
        // The selection lives for one turn of the loop, so its indices are copied into the cell.
        cell[size_t(c)].entities.assign(entity_list.list, entity_list.list + entity_list.count);
        cell[size_t(c)].occluders = OccludersOfCell(c);
        IncrementProgress(1);
    }
    return true;
}

bool WorldSubdivide::SaveMap()
{
    // The order of the two appended cells matters, because SubdivideWorld pointed unseen portal
    // sides at GetCellCount() + 1. With 12 cells, the removed objects become cell 12 and the empty
    // cell becomes 13, the number those sides hold. A cell added in between would shift both.
    if (settings.clip_box_compilation) {
        CELL removed;
        removed.entities.assign(removed_entity_list.list, removed_entity_list.list + removed_entity_list.count);
        removed.objects.assign(removed_brush_list.list, removed_brush_list.list + removed_brush_list.count);
        cell.push_back(removed);
        cell.emplace_back();
    }
    // The result is kept because the tables are released whether or not the write succeeded;
    // saving again therefore needs a new subdivision.
    const bool written = SaveFinalMap();
    ReleaseCompileData();
    return written;
}
