// Render groups: the sets of brushes the game draws together. Each cell is cut into a grid of voxels whose
// small brushes form one group per voxel; large brushes, brushes with some properties (and every brush
// when grouping is off) get a group of their own; a brush seen from several cells gets one group that all
// of them list; Environment brushes get groups that no cell lists.
#include "compiler/WorldSubdivide.h"

#include "objects/Brush.h"
#include "platform/DialogHost.h"
#include "scene/World.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr float GROUPED_SIZE_LIMIT = 2.0f * WorldSubdivide::RG_VOXEL_SIZE;
constexpr uint32_t OWN_GROUP_PROPERTIES = BRUSH_PROP_ALWAYS_VISIBLE | BRUSH_PROP_CROSS_PORTALS | BRUSH_PROP_DESTROYABLE;
constexpr float FAR_AWAY = 1000000.0f;

// The size measure of an extent along one axis: its length times the square root of 3.
float SizeMeasure(float extent)
{
    return std::sqrt(3.0f * extent * extent);
}

void BoxOf(const Brush& brush, _D3DVECTOR& lo, _D3DVECTOR& hi)
{
    lo = hi = brush.bbox[0];
    for (const _D3DVECTOR& c : brush.bbox) {
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
    }
}

bool IsBrushIndex(int32_t b)
{
    return world && b >= 0 && b < world->GetBrushCount();
}

// The voxel grid of one cell: `count` voxels of `step` per axis from `origin`, numbered with z outermost,
// then y, then x.
struct VoxelGrid {
    _D3DVECTOR origin;
    int64_t count[3];
    float step[3];

    VoxelGrid(const _D3DVECTOR& lo, const _D3DVECTOR& hi) : origin(lo)
    {
        for (int a = 0; a < 3; a++) {
            const float span = SizeMeasure(hi[a] - lo[a]);
            const float voxels = std::floor(span / WorldSubdivide::RG_VOXEL_SIZE);
            count[a] = voxels >= 1.0f ? int64_t(voxels) : 1;
            step[a] = span / float(count[a]);
        }
    }
    void Corners(const int64_t ix[3], _D3DVECTOR& min, _D3DVECTOR& max) const
    {
        min = origin + _D3DVECTOR{float(ix[0]) * step[0], float(ix[1]) * step[1], float(ix[2]) * step[2]};
        max = min + _D3DVECTOR{step[0], step[1], step[2]};
    }
    int64_t Number(const int64_t ix[3]) const { return (ix[2] * count[1] + ix[1]) * count[0] + ix[0]; }
    // The voxels along axis a that may touch lo..hi: a voxel more on each side than the box reaches, so
    // that rounding never leaves one out (the exact test is the brush's own).
    void Range(int a, float lo, float hi, int64_t& first, int64_t& last) const
    {
        const double f = std::floor(double(lo - origin[a]) / double(step[a])) - 1.0;
        const double l = std::floor(double(hi - origin[a]) / double(step[a])) + 1.0;
        first = int64_t(std::clamp(f, 0.0, double(count[a] - 1)));
        last = int64_t(std::clamp(l, 0.0, double(count[a] - 1)));
    }
};

// The number of the first voxel, in grid order, that the brush touches; -1 when it touches none. Equal to
// walking every voxel in order and offering it every brush still free, since a voxel's brushes are taken
// in the cell's order and a brush is taken by the first voxel it touches.
int64_t FirstVoxelOf(Brush& brush, const VoxelGrid& grid)
{
    _D3DVECTOR lo, hi;
    BoxOf(brush, lo, hi);
    int64_t first[3], last[3];
    for (int a = 0; a < 3; a++) grid.Range(a, lo[a], hi[a], first[a], last[a]);
    int64_t ix[3];
    for (ix[2] = first[2]; ix[2] <= last[2]; ix[2]++)
        for (ix[1] = first[1]; ix[1] <= last[1]; ix[1]++)
            for (ix[0] = first[0]; ix[0] <= last[0]; ix[0]++) {
                _D3DVECTOR min, max;
                grid.Corners(ix, min, max);
                if (brush.IsInVoxel(min, max)) return grid.Number(ix);
            }
    return -1;
}

}  // namespace

void WorldSubdivide::MarkMultiCellBrushes()
{
    const int brush_count = world ? world->GetBrushCount() : 0;
    std::vector<int> cells_listing(size_t(brush_count), 0), last_cell(size_t(brush_count), -1);
    for (int c = 0; c < GetCellCount(); c++)
        for (int32_t b : cell[size_t(c)].objects)
            if (IsBrushIndex(b) && last_cell[size_t(b)] != c) {
                last_cell[size_t(b)] = c;
                cells_listing[size_t(b)]++;
            }
    for (int b = 0; b < brush_count; b++) {
        Brush& brush = *world->GetBrush(b);
        brush.multi_cell = cells_listing[size_t(b)] >= 2 ? 1 : 0;
        brush.render_group = -1;
    }
}

void WorldSubdivide::CreateRenderGroups(int c)
{
    separated_brush_list.ClearList();
    if (c < 0 || c >= GetCellCount()) return;
    CELL& the_cell = cell[size_t(c)];
    _D3DVECTOR lo = {FAR_AWAY, FAR_AWAY, FAR_AWAY}, hi = {-FAR_AWAY, -FAR_AWAY, -FAR_AWAY};
    std::vector<int32_t> members;  // the cell's brushes, bad indices left out
    for (int32_t b : the_cell.objects) {
        if (!IsBrushIndex(b)) continue;
        members.push_back(b);
        Brush& brush = *world->GetBrush(b);
        if (brush.multi_cell) continue;
        _D3DVECTOR blo, bhi;
        BoxOf(brush, blo, bhi);
        lo = {std::min(lo.x, blo.x), std::min(lo.y, blo.y), std::min(lo.z, blo.z)};
        hi = {std::max(hi.x, bhi.x), std::max(hi.y, bhi.y), std::max(hi.z, bhi.z)};
    }

    size_t multi_cell_count = 0;
    for (int32_t b : members) {
        Brush& brush = *world->GetBrush(b);
        brush.assigned_to_render_group = 0;
        if (brush.multi_cell) {
            brush.separated = 0;
            multi_cell_count++;
            continue;
        }
        bool own_group = true;
        if (settings.create_render_groups) {
            _D3DVECTOR blo, bhi;
            BoxOf(brush, blo, bhi);
            const bool too_large = SizeMeasure(bhi.x - blo.x) > GROUPED_SIZE_LIMIT ||
                                   SizeMeasure(bhi.y - blo.y) > GROUPED_SIZE_LIMIT ||
                                   SizeMeasure(bhi.z - blo.z) > GROUPED_SIZE_LIMIT;
            own_group = too_large || (brush.GetProperties() & OWN_GROUP_PROPERTIES) != 0;
        }
        brush.separated = own_group ? 1 : 0;
        if (own_group) separated_brush_list.AddItem(b);
    }

    the_cell.render_group_list.clear();
    if (multi_cell_count == members.size()) {
        the_cell.render_group_list.reserve(multi_cell_count);
        return;
    }
    const size_t first = render_group.size();
    if (settings.create_render_groups) {
        const VoxelGrid grid(lo, hi);
        std::vector<std::pair<int64_t, int32_t>> placed;  // (voxel number, brush), in the cell's order
        for (int32_t b : members) {
            Brush& brush = *world->GetBrush(b);
            if (brush.separated || brush.multi_cell) continue;
            const int64_t voxel = FirstVoxelOf(brush, grid);
            if (voxel < 0) continue;
            brush.assigned_to_render_group = 1;
            placed.emplace_back(voxel, b);
        }
        std::stable_sort(placed.begin(), placed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (size_t i = 0; i < placed.size(); i++) {
            if (i == 0 || placed[i].first != placed[i - 1].first) render_group.emplace_back();
            render_group.back().push_back(placed[i].second);
        }
    }
    for (int i = 0; i < separated_brush_list.GetItemCount(); i++)
        render_group.push_back({separated_brush_list.GetItem(i)});

    the_cell.render_group_list.reserve(render_group.size() - first + multi_cell_count);
    for (size_t g = first; g < render_group.size(); g++) the_cell.render_group_list.push_back(int32_t(g));
}

void WorldSubdivide::CreateMultiCellRenderGroups()
{
    const int brush_count = world ? world->GetBrushCount() : 0;
    std::vector<std::vector<int>> cells_of(static_cast<size_t>(brush_count));
    for (int c = 0; c < GetCellCount(); c++)
        for (int32_t b : cell[size_t(c)].objects)
            if (IsBrushIndex(b) && (cells_of[size_t(b)].empty() || cells_of[size_t(b)].back() != c))
                cells_of[size_t(b)].push_back(c);
    for (int b = 0; b < brush_count; b++) {
        if (!world->GetBrush(b)->multi_cell) continue;
        const int32_t g = int32_t(render_group.size());
        render_group.push_back({b});
        for (int c : cells_of[size_t(b)]) cell[size_t(c)].render_group_list.push_back(g);
    }
}

void WorldSubdivide::CreateEnvironmentRenderGroups()
{
    const int brush_count = world ? world->GetBrushCount() : 0;
    for (int b = 0; b < brush_count; b++)
        if (world->GetBrush(b)->GetProperties() & BRUSH_PROP_ENVIRONMENT) render_group.push_back({b});
}

void WorldSubdivide::AssignRenderGroups(bool warn_duplicates)
{
    // A compile without subdivision must not keep the groups of an earlier compile either.
    const int brush_count = world ? world->GetBrushCount() : 0;
    for (int b = 0; b < brush_count; b++) world->GetBrush(b)->render_group = -1;
    for (size_t g = 0; g < render_group.size(); g++)
        for (int32_t b : render_group[g]) {
            if (!IsBrushIndex(b)) continue;
            Brush& brush = *world->GetBrush(b);
            if (warn_duplicates && brush.render_group != -1)
                ShowMessageBox("Brush in multiple groups", "Error", MB_OK | MB_ICONERROR);
            brush.render_group = int32_t(g);
        }
}
