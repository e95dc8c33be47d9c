// The controller's own commands: deleting, render mode, brush colour, curve detail, loaded brushes and the
// scene a load put in place.

#include "scene/UndoAction.h"
#include "scene/World.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"
#include "shell/ViewWindow.h"

void CInterface::DeleteSelection()
{
    if (!world || editor_state == ES_VERTEX || editor_state == ES_VERTEX_MOVE) return;
    if (editor_state == ES_DECAL) {
        world->DeleteDecalSelection();
        RedrawView(3);
        return;
    }
    if (undo_states != 0) {
        auto* action = new CUndoActionDelete;
        world->AddSelectionToUndo(action);
        world->AddUndoAction(action);
    }
    world->DeleteSelection();
    selection_box_active = 0;
    editor_state = ES_NONE;
    ChangeCursor();
    SetCountText();
    RedrawAllViews();
    // What cancelling in the idle state does: no surface stays selected, no view keeps the mouse.
    world->DeselectSurface();
    if (ViewWindow* window = GetViewWindow(active_view)) window->ReleaseCapture();
    project_file_need_save = 1;
    CBrackenhold2Doc::MarkFileAsDirty(true);
    if (show_sel_wire) world->DestroySOVertices();
}

void CInterface::ChangeRenderMode()
{
    if (!world) return;
    world->ChangeRenderMode();
    RedrawView(3);
}

void CInterface::ChangeBrushColor()
{
    if (!world) return;
    world->ChangeBrushColor(active_brush_color);
    RedrawAllViews();
    project_file_need_save = 1;
    CBrackenhold2Doc::MarkFileAsDirty(true);
}

void CInterface::ChangeCurveDetail(unsigned char higher)
{
    if (!world) return;
    world->ChangeCurveDetail(higher);
    RedrawAllViews();
}

bool CInterface::AddBrushToWorld(Brush* b)
{
    return world && b && world->AddBrush(b);
}

void CInterface::WorldReplaced(World* old_world)
{
    if (created_world && created_world == old_world) created_world = world;
}
