// Stand-in bodies of compiler stages that are not in the tree yet, so that everything links. Each block is
// removed by the change that brings the real stage.
#include "compiler/WorldSubdivide.h"

// cellrest ------------------------------------------------------------------------------------------------

void WorldSubdivide::BuildOctalTree()
{
    octal_tree.clear();
}

void WorldSubdivide::ChildLeafRecursive(int /*parent*/, _D3DVECTOR& /*min*/, _D3DVECTOR& /*max*/) {}

int WorldSubdivide::FindLeafRecursive(_D3DVECTOR& /*point*/, int parent)
{
    return parent;
}

float WorldSubdivide::ProjectVectorInOctalLeaf(const _D3DVECTOR& /*from*/, const _D3DVECTOR& /*inv_dir*/, float /*eps*/,
                                               int /*octal_leaf*/)
{
    return 1000000.0f;
}

Selection* WorldSubdivide::TraceOctalTree(_D3DVECTOR& /*start*/, _D3DVECTOR& /*end*/)
{
    node_selection.ClearListCount();
    return &node_selection;
}

void WorldSubdivide::ReleaseOctalTree()
{
    octal_tree.clear();
}

bool WorldSubdivide::PrepareSoundTraceData()
{
    snd_trace_data.clear();
    return true;
}

void WorldSubdivide::CountSoundData(CProgressDlg* /*progress_dlg*/) {}

float WorldSubdivide::FindPathThroughPortals(unsigned short /*cell_start*/, unsigned short /*cell_end*/,
                                             SimpleList<int>& /*output_list*/, float* /*portal_dist*/,
                                             PortalInfoItem* /*portal_info*/)
{
    return -1.0f;
}

void WorldSubdivide::ReleaseSoundTraceData()
{
    snd_trace_data.clear();
}

void WorldSubdivide::MarkMultiCellBrushes() {}
void WorldSubdivide::CreateRenderGroups(int /*c*/) {}
void WorldSubdivide::CreateMultiCellRenderGroups() {}
void WorldSubdivide::CreateEnvironmentRenderGroups() {}
void WorldSubdivide::AssignRenderGroups(bool /*warn_duplicates*/) {}

void WorldSubdivide::GetEntitiesForCell(Selection& /*entity_list*/, int /*c*/) {}

Entity* WorldSubdivide::GetAmbientFromCell(int /*brush_index*/)
{
    return nullptr;
}

// mapfile -------------------------------------------------------------------------------------------------

bool WorldSubdivide::SaveFinalMap()
{
    return false;
}

bool WorldSubdivide::SaveFinalMapEntitiesUpdate(CProgressDlg* /*dlg*/, unsigned char /*update_ent_visibility*/)
{
    return false;
}

// driver --------------------------------------------------------------------------------------------------

void WorldSubdivide::CheckMessages() {}
