// The editor-state machine: the five mouse handlers of the views, the middle-button drags, Cancel, the
// cursors, the two-step state history and the mode commands that switch states.

#include "shell/Interface.h"

#include "platform/KeyState.h"
#include "scene/UndoAction.h"
#include "scene/World.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/PerspectiveView.h"
#include "shell/ViewInfo.h"
#include "windows/TerrainDlg.h"

namespace {

// The top bit of GetAsyncKeyState is set while the key is held. It tells the state at the moment
// of the call, not at the time of the mouse message, so a key released in between counts as up.
bool KeyDown(int vk)
{
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

}  // namespace

// ----- state history and cursors ------------------------------------------------------------------------

void CInterface::SetEditorState(uint32_t state)
{
    // The order matters: the older slot must take the old state before that is overwritten. With
    // ES_NONE as the old state and ES_SELECTED as the current one, a switch to ES_ROTATE leaves
    // old at ES_SELECTED and older at ES_NONE. Handlers that assign editor_state directly leave
    // this history as it was.
    older_editor_state = old_editor_state;
    old_editor_state = editor_state;
    editor_state = state;
}

// Steps back one state. The older slot is kept rather than emptied, so a history of current C, old
// B, older A gives B, then A, and further calls stay at A.
void CInterface::ResetEditorState()
{
    editor_state = old_editor_state;
    old_editor_state = older_editor_state;
}

HICON CInterface::GetCursor() const
{
    switch (editor_state) {
        case ES_NONE:
        case ES_CREATE_BRUSH:
        case ES_BOX_SELECT:
        case ES_VERTEX:
        case ES_VERTEX_MOVE:
            return arrow_cursor;
        case ES_PAN:
            return pan_cursor;
        case ES_SELECTED:
        case ES_EDIT:
            // Shearing is a flag beside the state, not a state of its own, so these two states
            // have to ask for it.
            return shearing ? shear_cursor : arrow_cursor;
        case ES_EXTRUDABLE:
            return extrudable_cursor;
        case ES_ROTATE:
        case ES_ROTATING:
            return rotate_cursor;
        case ES_PICK_TEXTURE:
            return pick_cursor;
        case ES_DECAL:
            return decal_cursor;
        case ES_TERRAIN:
            return terrain_cursor;
        default:
            return 0;
    }
}

// The cursor is derived from editor_state and shearing, so call this after both have their new
// values. Only the window of the active view is touched.
void CInterface::ChangeCursor()
{
    if (ViewWindow* window = GetViewWindow(active_view)) window->SetCursor(GetCursor());
}

// ----- helpers shared by the editing files ----------------------------------------------------------------

void CInterface::MarkModified()
{
    project_file_need_save = 1;
    CBrackenhold2Doc::MarkFileAsDirty(true);
}

// Discards the shared vertices and builds them again, so that they follow brushes that were just
// moved, turned or created. With the selection wireframe off this does nothing, which is why
// callers need no test of their own.
void CInterface::RebuildSharedVertices()
{
    if (!show_sel_wire || !world) return;
    world->DestroySOVertices();
    world->InitSOVertices();
}

void CInterface::ReleaseViewCapture()
{
    if (ViewWindow* window = GetViewWindow(active_view)) window->ReleaseCapture();
}

void CInterface::SetPickViewport(unsigned long view)
{
    // SetMatrices refreshes the view's rectangles and sets the viewport to its window rectangle, so the
    // scene's pick ray and projections match the picture; the ray starts at the perspective camera.
    SetMatrices(view);
    if (view == 3 && world && thePerspectiveView) world->camera_position = thePerspectiveView->viewinfo.camera_position;
}

// The left button passes 1 for `up` and the right button 0. A stroke is a series of these calls,
// one for the press and one for each mouse move with the button down.
void CInterface::ModifyTerrainAt(CPoint point, unsigned char up)
{
    if (!world) return;
    SetPickViewport(3);
    world->ModifyTerrain(terrain_modifier, point, up);
    MarkModified();
}

// Call this after BoxHide, once the clip box has taken its effect. States that do not work on a
// brush or entity selection, such as panning or the terrain tool, are left running.
void CInterface::ClearedByClipBox()
{
    switch (editor_state) {
        case ES_SELECTED:
        case ES_EDIT:
        case ES_ROTATE:
        case ES_ROTATING:
        case ES_VERTEX:
        case ES_VERTEX_MOVE:
            break;
        default:
            return;
    }
    // The clip box emptied the selection: a state that edits a selection would go on with nothing.
    if (world && !show_sel_wire) world->DestroySOVertices();
    editor_state = ES_NONE;
    shearing = 0;
    selection_box_active = 0;
    SetSizeText();
    ChangeCursor();
}

// ----- the left button --------------------------------------------------------------------------------------

void CInterface::MouseLeftButtonDown(uint32_t flags, CPoint point)
{
    left_button_pressed = 1;
    SetPositionText(point);
    // The axis pointing into the screen is zeroed: y in view 0, z in view 1, x in view 2. In the
    // perspective view the point stays as it is.
    starting_mouse_point = DepthCleared(world_position);
    const bool shift = (flags & MK_SHIFT) != 0;
    const bool ctrl = (flags & MK_CONTROL) != 0;
    // The mouse message flags carry Shift and Ctrl but not Alt, so Alt is asked from the keyboard.
    const bool alt = KeyDown(VK_MENU);
    const bool perspective = active_view == 3;
    const bool ortho = active_view <= 2;

    // From here on the first test that matches takes the press and returns, so the order is a
    // priority list. A cordon drag with the right button is still running here, and a second drag
    // must not start on top of it.
    if (editing_cordon_box) return;
    // Shift is needed for the press itself. During a drag MouseMove looks only at the button, so
    // Shift may be let go once the stroke has begun.
    if (perspective && editor_state == ES_TERRAIN && shift) {
        ModifyTerrainAt(point, 1);
        return;
    }
    if (perspective && editor_state == ES_DECAL) {
        if (!world) return;
        SetPickViewport(3);
        // Shift is tested first and wins over Alt, with Ctrl then only changing the argument of
        // SelectDecal. Alt with Ctrl copies, Alt alone moves, and both a plain press and Ctrl
        // alone place a decal.
        if (shift)
            world->SelectDecal(point, ctrl ? 1 : 0);
        else if (alt && ctrl)
            world->CopyDecal(point);
        else if (alt)
            world->MoveDecal(point);
        else
            world->PlaceDecal(point);
        return;
    }
    if (edit_cordon_bounds && clip_active && ortho) {
        // While this flag is set MouseMove sends every move to EditCordon, whatever the editor
        // state is. The release of the left button clears it.
        editing_clip_box = 1;
        StartEditCordon(point);
        return;
    }
    if (perspective && editor_state == ES_PICK_TEXTURE) {
        SetPickViewport(3);
        if (world) world->PickTexture(point);
        // Only the current state goes back; the two history slots keep their values, unlike in
        // ResetEditorState.
        editor_state = old_editor_state;
        return;
    }
    // Alt with Shift must pass through to the box selection: MultiSelect is told on release
    // whether Alt is down, so that combination has a meaning of its own.
    if (alt && !KeyDown(VK_LSHIFT) && !KeyDown(VK_RSHIFT) && ortho) {
        JumpPerspectiveCamera();
        return;
    }
    if (perspective && shift) {
        // Decided anew at each selecting press: Ctrl extends the selection for this press only,
        // while multi_selection does so for as long as it is switched on.
        make_multi_selection = (ctrl || multi_selection) ? 1 : 0;
        if (editor_state == ES_VERTEX) {
            SelectSOVertex(point);
        } else {
            Select(point, 1);
            RedrawAllViews();
        }
        return;
    }
    // This comes before the surface selection below, so while a movie is edited Ctrl with a click
    // in the perspective view does not select a surface.
    if (movie_editing && ctrl && !shift) {
        InsertPathPoint(false);  // nothing in the perspective view
        return;
    }
    if (!ctrl && perspective && editor_state == ES_VERTEX) {
        last_world_position = GetCrossPlaneIntersection(point);
        editor_state = ES_VERTEX_MOVE;
        // The release puts tmp_move into the undo action, so a rest from an earlier drag would be
        // undone along with this one.
        tmp_move = _D3DVECTOR(0.0f, 0.0f, 0.0f);
        return;
    }
    // Shift with Ctrl was already taken above. Picking a surface ends the editing of brushes, so
    // the state, the shearing and the selection box are all reset.
    if (ctrl && perspective) {
        SetPickViewport(3);
        if (world) world->SurfaceSelection(point);
        editor_state = ES_NONE;
        shearing = 0;
        selection_box_active = 0;
        RedrawAllViews();
        return;
    }
    LeftButtonDownByState(shift, ctrl, point);
}

// Handles the presses that no special mode or key combination claimed in MouseLeftButtonDown. In
// the perspective view `shift` is therefore false here, and states without a case ignore the
// press.
void CInterface::LeftButtonDownByState(bool shift, bool ctrl, CPoint point)
{
    const auto start_box_selection = [&] {
        make_multi_selection = (ctrl || multi_selection) ? 1 : 0;
        StartMultiSelection();
    };
    switch (editor_state) {
        case ES_NONE:
            if (shift)
                start_box_selection();
            else if (active_brush_template == BRUSH_EXTRUDABLE)
                StartExtrudable();
            else
                StartBrushCreation();
            break;
        case ES_SELECTED:
            if (shift) {
                start_box_selection();
            } else {
                // The start of the whole drag, which CloneDuringMove subtracts from the current
                // position to get the full offset. StartEdit sets last_world_position for the
                // single steps, and that one advances with each mouse move.
                original_world_position = world_position;
                StartEdit(point);
            }
            break;
        case ES_EXTRUDABLE:
            NextExtrudableSegment();
            break;
        case ES_ROTATE:
            // Enters ES_ROTATING, in which each mouse move turns the selection a little further.
            // The release returns to ES_ROTATE and records all the steps as one undo action.
            StartRotationDrag();
            break;
        case ES_VERTEX:
            if (shift) {
                start_box_selection();
            } else if (active_view <= 2) {
                original_world_position = world_position;
                editor_state = ES_VERTEX_MOVE;
                tmp_move = _D3DVECTOR(0.0f, 0.0f, 0.0f);
            }
            break;
        default:
            break;
    }
}

// Moves the camera within the plane of the view and keeps its depth. With the camera at (10, 20,
// 30), a click in view 0 at x 100 and z -50 puts it at (100, 20, -50).
void CInterface::JumpPerspectiveCamera()
{
    const _D3DVECTOR p = GetWorldMousePosition();
    if (thePerspectiveView) {
        // A reference, so the assignments below change the camera of the view itself.
        _D3DVECTOR& camera = thePerspectiveView->viewinfo.camera_position;
        if (active_view == 0) camera.x = p.x, camera.z = p.z;
        if (active_view == 1) camera.x = p.x, camera.y = p.y;
        if (active_view == 2) camera.y = p.y, camera.z = p.z;
    }
    RedrawAllViews();
}

void CInterface::MouseLeftButtonUp(uint32_t flags, CPoint point)
{
    (void)flags;
    left_button_pressed = 0;
    // The clip box drag ran beside the editor state, so it is finished before the switch and the
    // state gets no release of its own. BoxHide must come before ClearedByClipBox, which resets
    // what the hiding left without a selection.
    if (editing_clip_box) {
        editing_clip_box = 0;
        if (world) world->BoxHide(clip_box);
        ClearedByClipBox();
        RedrawAllViews();
        return;
    }
    switch (editor_state) {
        case ES_CREATE_BRUSH:
            CreateBrush();
            RebuildSharedVertices();
            RedrawAllViews();
            break;
        case ES_EDIT:
            // An edit_state of 0 means a move; scale and shear drags have side bits set and add no
            // action here. Edit subtracts each step from tmp_move, so steps of 16 and 32 along x
            // arrive as -48, the offset that takes the selection back.
            if (edit_state == 0 && world) {
                CUndoActionMove* action = new CUndoActionMove(tmp_move, 0);
                world->AddSelectionToUndo(action);
                world->AddUndoAction(action);
            }
            editor_state = ES_SELECTED;
            RedrawAllViews();
            break;
        case ES_ROTATING:
            editor_state = ES_ROTATE;
            // Uses the angle and the tracked point gathered during the drag, so it has to run
            // before another drag resets them. The selection box was hidden when the drag started
            // and comes back below.
            RecordRotationDrag();
            selection_box_active = 1;
            RedrawAllViews();
            break;
        case ES_BOX_SELECT:
            // The 1 marks a box drawn with the left button; the right button passes 0. Alt counts
            // as it is at the release, not at the press.
            MultiSelect(point, 1, KeyDown(VK_MENU) ? 1 : 0);
            break;
        case ES_VERTEX:
            // Shift must still be held at the release, otherwise the box picks no vertices.
            if (flags & MK_SHIFT) SOVertexMultiSelect(point);
            break;
        case ES_VERTEX_MOVE:
            editor_state = ES_VERTEX;
            // The second argument is 1 for a move of vertices and 0 for a move of the selection.
            // No selection is added to this action.
            if (world) world->AddUndoAction(new CUndoActionMove(tmp_move, 1));
            break;
        default:
            break;
    }
}

// ----- moves of the mouse ---------------------------------------------------------------------------------

void CInterface::MouseMove(uint32_t flags, CPoint point)
{
    SetPositionText(point);  // refreshes the active view's rectangles too
    mouse_point = DepthCleared(world_position);
    const bool perspective = active_view == 3;
    // Both box drags share EditCordon; the two flags tell which box is meant and which button ends
    // the drag.
    if (editing_cordon_box || editing_clip_box) {
        EditCordon();
    } else if (perspective && editor_state == ES_TERRAIN) {
        // Without a button the modifier's outline follows the mouse; with one the terrain is painted.
        if (flags & MK_LBUTTON)
            ModifyTerrainAt(point, 1);
        else if (flags & MK_RBUTTON)
            ModifyTerrainAt(point, 0);
        else
            RedrawView(3);
    } else if (perspective && editor_state == ES_VERTEX) {
        // The perspective view needs its own handling of the two vertex states, so they are caught
        // before MouseMoveByState, whose cases for them serve the orthographic views.
        TestCrossEdgeSelection(point);
    } else if (perspective && editor_state == ES_VERTEX_MOVE) {
        MoveSOVertexInPerspective(point);
    } else {
        MouseMoveByState(point);
    }
    // Updated last, because the handlers above work with the difference to the previous move; done
    // earlier, each step would be zero. A move from y 200 to y 197 with a rotation grid of 5 turns
    // the selection by 15 degrees.
    last_position = point;
    last_world_position = world_position;
}

void CInterface::MouseMoveByState(CPoint point)
{
    switch (editor_state) {
        case ES_PAN:
            if (VIEWINFO* info = GetViewInfo(active_view); info && active_view <= 2) {
                // The view position moves against the mouse, in pixels, so the picture follows the
                // hand: from x 100 to x 110 a position of 40 becomes 30.
                info->view_position.x -= point.x - last_position.x;
                info->view_position.y -= point.y - last_position.y;
                RedrawView(active_view);
                SetPositionText(last_position);
            }
            break;
        case ES_CREATE_BRUSH:
            DragCreationBox();
            break;
        case ES_EDIT:
            Edit();
            RebuildSharedVertices();
            break;
        case ES_EXTRUDABLE:
            // The last point follows the mouse until a click fixes it. With no points yet the
            // index would be -1.
            if (ex_point_count > 0) {
                ex_point[ex_point_count - 1] = ExtrudablePoint();
                RedrawView(active_view);
            }
            break;
        case ES_ROTATING:
            RotateByDrag(point);
            break;
        case ES_BOX_SELECT:
        case ES_VERTEX:
            DragSelectionBox();
            break;
        case ES_VERTEX_MOVE:
            SOVertexMove();
            break;
        default:
            break;
    }
}

// ----- the right button -------------------------------------------------------------------------------------

void CInterface::MouseRightButtonDown(uint32_t flags, CPoint point)
{
    right_button_pressed = 1;
    SetPositionText(point);
    starting_mouse_point = DepthCleared(world_position);
    const bool shift = (flags & MK_SHIFT) != 0;
    const bool ctrl = (flags & MK_CONTROL) != 0;
    const bool perspective = active_view == 3;
    const bool ortho = active_view <= 2;

    // Shift separates this from cancelling: a right press without Shift or Ctrl falls through to
    // the last line, where Cancel closes the terrain tool.
    if (perspective && editor_state == ES_TERRAIN && shift) {
        ModifyTerrainAt(point, 0);
        return;
    }
    if (editing_clip_box) return;
    if (movie_editing && ctrl && !shift) {
        InsertPathPoint(true);  // nothing in the perspective view
        return;
    }
    if (editor_state == ES_EXTRUDABLE) {
        left_button_pressed = 0;
        mouse_release = 1;
        // Cancel has no case for ES_EXTRUDABLE, so the state is changed first to make it take the
        // path that drops the selection.
        editor_state = ES_SELECTED;
        Cancel();
        RedrawAllViews();
        return;
    }
    // The cordon box belongs to the right button and the clip box to the left one, so both can be
    // edited in the same mode.
    if (edit_cordon_bounds && cordon_active && ortho) {
        editing_cordon_box = 1;
        StartEditCordon(point);
        return;
    }
    if (shift && perspective) {
        make_multi_selection = (ctrl || multi_selection) ? 1 : 0;
        SetPickViewport(3);
        if (world && world->EntityPointSelection(point, 3, make_multi_selection)) {
            editor_state = ES_SELECTED;
            selection_box_active = 1;
            UpdateSelectionBox();
            SetSizeText();
        } else {
            editor_state = ES_NONE;
        }
        RedrawAllViews();
        return;
    }
    if (shift && ortho) {
        make_multi_selection = (ctrl || multi_selection) ? 1 : 0;
        StartMultiSelection();
        return;
    }
    if (!movie_editing && ctrl) {
        PlaceEntity();  // nothing in the perspective view
        return;
    }
    // With ES_NONE, Cancel would deselect the surfaces, so a plain right click in that state is
    // kept away from it.
    if (editor_state != ES_NONE) Cancel();
}

void CInterface::MouseRightButtonUp(uint32_t flags, CPoint point)
{
    (void)flags;
    right_button_pressed = 0;
    if (editing_cordon_box) {
        editing_cordon_box = 0;
        RedrawOrthoViews();
        return;
    }
    if (editor_state == ES_BOX_SELECT) MultiSelect(point, 0, KeyDown(VK_MENU) ? 1 : 0);
}

// ----- the middle button of the orthographic views -----------------------------------------------------------

void CInterface::MouseMiddleButtonDown(uint32_t flags, CPoint point)
{
    const bool brushes_only =
        world && world->GetBrushSelectionCount() > 0 && world->GetEntitySelection()->GetItemCount() == 0;
    // Panning measures from here; with an older position the first move would make the view jump.
    last_position = point;
    if ((flags & MK_SHIFT) && brushes_only) {
        SetEditorState(ES_EDIT);
        // Set to a move directly, without testing for grabbed sides as StartEdit does, so the drag
        // moves the brushes from anywhere in the view.
        edit_state = 0;
        tmp_move = _D3DVECTOR(0.0f, 0.0f, 0.0f);
        original_world_position = world_position;
        last_world_position = world_position;
    } else {
        // Goes through the history, so that the release can return to whatever state was
        // interrupted.
        SetEditorState(ES_PAN);
    }
}

void CInterface::MouseMiddleButtonUp(uint32_t flags, CPoint point)
{
    (void)point;
    // With Ctrl held at the release the state stays. ES_PAN does not check the button, so the view
    // keeps following the mouse until a release without Ctrl.
    if (flags & MK_CONTROL) return;
    if (editor_state == ES_EDIT) {
        SetEditorState(ES_SELECTED);
        RedrawAllViews();
    } else {
        ResetEditorState();
    }
}

// ----- Cancel -------------------------------------------------------------------------------------------------

void CInterface::Cancel()
{
    // True means that only picked vertices or edges were dropped. Vertex mode goes on then, and
    // the shared vertices must not be destroyed as they are below.
    if (CancelByState()) {
        ReleaseViewCapture();
        return;
    }
    ReleaseViewCapture();
    if (show_sel_wire && world) {
        world->DestroySOVertices();
        RedrawAllViews();
    }
}

bool CInterface::CancelByState()
{
    switch (editor_state) {
        case ES_NONE:
            if (world) world->DeselectSurface();
            RedrawView(3);
            break;
        case ES_CREATE_BRUSH:
            selection_box_active = 0;
            editor_state = ES_NONE;
            mouse_release = 1;
            RedrawAllViews();
            ChangeCursor();
            break;
        case ES_SELECTED:
        case ES_EDIT:
            // While shearing, the first Cancel only leaves that mode and a second one drops the
            // selection. During a shear drag nothing is changed.
            if (!shearing) {
                selection_box_active = 0;
                editor_state = ES_NONE;
                if (world) {
                    CUndoActionDeselect* action = new CUndoActionDeselect(0);
                    // The selection has to be stored in the action before ClearSelection empties
                    // it, or the undo would have nothing to select again.
                    world->AddSelectionToUndo(action);
                    world->AddUndoAction(action);
                    world->ClearSelection();
                }
                mouse_release = 1;
                RedrawAllViews();
                SetSizeText();
                ChangeCursor();
            } else if (editor_state == ES_SELECTED) {
                shearing = 0;
                ChangeCursor();
            }
            break;
        case ES_ROTATE:
        case ES_ROTATING:
            editor_state = ES_SELECTED;
            selection_box_active = 1;
            ChangeCursor();
            RedrawAllViews();
            break;
        case ES_PICK_TEXTURE:
            editor_state = old_editor_state;
            ChangeCursor();
            break;
        case ES_BOX_SELECT:
            drag_box_active = 0;
            editor_state = ES_NONE;
            mouse_release = 1;
            RedrawAllViews();
            ChangeCursor();
            break;
        case ES_VERTEX:
            return CancelVertexPicks();
        case ES_DECAL:
            // Works in two steps: the first Cancel empties the decal selection, the next one
            // leaves the decal tool.
            if (world && world->GetDecalSelection()->GetItemCount() > 0) {
                world->GetDecalSelection()->ClearList();
                RedrawView(3);
            } else {
                editor_state = old_editor_state;
                ChangeCursor();
            }
            break;
        case ES_TERRAIN:
            editor_state = old_editor_state;
            old_editor_state = older_editor_state;
            delete terrain_modifier_dlg;
            // Cleared after the delete so that the pointer does not dangle; a later delete of a
            // null pointer does nothing.
            terrain_modifier_dlg = nullptr;
            ChangeCursor();
            RedrawView(3);  // the modifier's ring goes with the tool
            break;
        default:
            break;
    }
    return false;
}

// Undoes one level per call: first the picked vertices, then the picked edges, then vertex mode
// itself. With both vertices and edges picked it takes three calls to get out, and only the last
// returns false.
bool CInterface::CancelVertexPicks()
{
    if (!world) return false;
    SO_VERTEX* vertices = world->GetSoVertexPtr();
    SO_EDGE* edges = world->GetSoEdgePtr();
    bool any = false;
    for (int i = 0; i < world->GetSOVertexCount(); ++i) any = any || vertices[i].selected;
    if (any) {
        for (int i = 0; i < world->GetSOVertexCount(); ++i) vertices[i].selected = 0;
        RedrawAllViews();
        return true;
    }
    // `any` is still false at this point, since picked vertices would have returned above, so it
    // can be used again for the edges.
    for (int i = 0; i < world->GetSOEdgeCount(); ++i) any = any || edges[i].selected;
    if (any) {
        for (int i = 0; i < world->GetSOEdgeCount(); ++i) edges[i].selected = 0;
        RedrawAllViews();
        return true;
    }
    world->DestroySOVertices();
    editor_state = ES_SELECTED;
    selection_box_active = 1;
    ChangeCursor();
    RedrawAllViews();
    return false;
}

// ----- mode commands ------------------------------------------------------------------------------------------

void CInterface::ToggleRotationMode()
{
    if (editor_state == ES_SELECTED) {
        // Rotation and shearing exclude each other: this switches shearing off, and ToggleShearing
        // in turn leaves ES_ROTATE.
        shearing = 0;
        SetEditorState(ES_ROTATE);
    } else if (editor_state == ES_ROTATE) {
        SetEditorState(ES_SELECTED);
    } else {
        return;
    }
    ChangeCursor();
}

void CInterface::ToggleTexturePicker()
{
    if (editor_state == ES_VERTEX) return;
    if (editor_state == ES_PICK_TEXTURE) {
        ResetEditorState();
    } else {
        SetEditorState(ES_PICK_TEXTURE);
        ChangeCursor();
    }
}

void CInterface::ToggleVertexMode()
{
    if (!world || world->GetBrushSelectionCount() == 0) return;
    if (editor_state == ES_VERTEX) {
        ResetEditorState();
        world->DestroySOVertices();
    } else {
        SetEditorState(ES_VERTEX);
        ChangeCursor();
        // Clears a set that may already exist for the selection wireframe before the new one is
        // built from the selected brushes.
        world->DestroySOVertices();
        world->InitSOVertices();
    }
    RedrawAllViews();
}

void CInterface::ToggleDecalMode()
{
    if (editor_state == ES_DECAL) {
        // Since Cancel first empties a decal selection, the command has to be given twice to leave
        // the mode while decals are selected.
        Cancel();
    } else {
        SetEditorState(ES_DECAL);
        ChangeCursor();
    }
}
