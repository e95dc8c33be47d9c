// Stand-in bodies of compiler stages that are not in the tree yet, so that everything links. Each block is
// removed by the change that brings the real stage.
#include "compiler/ProgressDlg.h"
#include "compiler/WorldSubdivide.h"
#include "scene/World.h"

// mapfile -------------------------------------------------------------------------------------------------

bool WorldSubdivide::SaveFinalMap()
{
    return false;
}

bool WorldSubdivide::SaveFinalMapEntitiesUpdate(CProgressDlg* /*dlg*/, unsigned char /*update_ent_visibility*/)
{
    return false;
}
