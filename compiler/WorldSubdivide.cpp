#include "compiler/WorldSubdivide.h"

#include "entities/Entity.h"
#include "objects/Brush.h"
#include "shell/Interface.h"

#include <algorithm>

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
// Subdivision driver

bool WorldSubdivide::SubdivideWorld(float bs)
{
    BUFFER_SIZE = float(ClampVoxelSize(int(bs)));
    return true;
}

bool WorldSubdivide::SubdivideEntities()
{
    return true;
}

bool WorldSubdivide::SaveMap()
{
    const bool written = SaveFinalMap();
    ReleaseCompileData();
    return written;
}
