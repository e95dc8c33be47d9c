// The scene's physics stage of the compile and the check behind "Select wrong objects": every brush's
// physics mesh built at the coarsest curve detail.

#include "compiler/ProgressDlg.h"
#include "compiler/WorldSubdivide.h"
#include "objects/Brush.h"
#include "platform/NumberText.h"
#include "renderer/gx.h"
#include "scene/World.h"

namespace {

constexpr int PHYSICS_CURVE_DETAIL = 3;  // 2 segments per patch side

}  // namespace

void World::CalculatePhysicsData(unsigned char compute)
{
    const uint32_t start = gxvTickCount();
    if (progress_dlg) {
        progress_dlg->AddText("Calculating Physics...  ");
        progress_dlg->InitProgress(brush_count);
    }
    for (int i = 0; i < brush_count; i++) {
        if (progress_dlg) progress_dlg->IncrementProgress(1);
        Brush& b = *brush[i];
        b.ChangeCurveDetail(PHYSICS_CURVE_DETAIL);
        // A dynamic brush moves in the game: it needs its mesh whatever the setting says.
        b.ComputePhysicsData((b.GetProperties() & BRUSH_PROP_DYNAMIC) ? 1 : compute);
        if (ws) ws->CheckMessages();
    }
    if (!progress_dlg) return;
    const uint32_t seconds = (gxvTickCount() - start) / 1000;
    progress_dlg->AddText(
        bh::Format("\t-> [%02dh %02dm %02ds]\r\n\r\n", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60))
            .c_str());
}

void World::CheckPhysicsSelectWrong()
{
    ClearSelection();
    for (int i = 0; i < brush_count; i++) {
        Brush& b = *brush[i];
        b.ChangeCurveDetail(PHYSICS_CURVE_DETAIL);
        if (b.CheckPhysics()) continue;
        brush_selection.AddItem(i);
        b.is_selected = 1;
    }
}
