// The scene's part of the compile driver: the entry data of the progress text.

#include "compiler/ProgressDlg.h"
#include "objects/Brush.h"
#include "platform/NumberText.h"
#include "scene/World.h"

// Sorts the brushes into three groups and prints the totals: with ten brushes of which one is a
// portal and two are occluders, the text says "7 Brushes".
void World::StartCompilation()
{
    int brushes = 0, surfaces = 0, curved_surfaces = 0, portals = 0, occluders = 0;
    for (int i = 0; i < brush_count; i++) {
        const Brush& b = *brush[i];
        if (b.GetType() == BRUSH_PORTAL) {
            portals++;
        } else if (b.GetType() == BRUSH_OCCLUDER) {
            occluders++;
        } else {
            // Custom brushes count here too. Surfaces are summed in this branch alone, so those of
            // portals and occluders are missing from the totals.
            brushes++;
            surfaces += b.GetSurfaceCount();
            curved_surfaces += b.GetCurvedSurfaceCount();
        }
    }
    // The totals have no other reader, so without a progress window the work ends here.
    if (!progress_dlg) return;
    // Entry 0 of the material table is "none".
    progress_dlg->AddText(bh::Format("Map compilation started...\r\n\r\nEntry data:\r\n"
                                     "%d Brushes\r\n%d Surfaces\r\n%d Curved Surfaces\r\n%d Portals\r\n"
                                     "%d Occluders\r\n%d Entities\r\n%d Materials\r\n\r\n",
                                     brushes, surfaces, curved_surfaces, portals, occluders, entity_count,
                                     material_count - 1)
                              .c_str());
}
