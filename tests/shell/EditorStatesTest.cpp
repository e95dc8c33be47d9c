// The editor-state machine: cursors, the state history, Cancel in every state, the modifier rules of the
// mouse handlers, the middle-button drags and the mode commands.

#include "support/MouseFixture.h"

namespace shelltest {
namespace {

class EditorStatesTest : public MouseTest {};

// Besides the plain rows, the table proves two rules: shearing changes the cursor in states 3 and
// 4 only, and a number without a cursor of its own (8, 15, 1000) gives a null handle, not the
// arrow.
TEST_F(EditorStatesTest, EveryStateHasItsCursorAndUnknownStatesNone)
{
    struct Case {
        uint32_t state;
        // Rows 6 and 10 set this although their cursor does not depend on it; they would fail if
        // the shear cursor leaked out of states 3 and 4.
        bool shearing;
        HICON cursor;
    };
    // clang-format off
    const Case cases[] = {
        {0, false, CURSOR_ARROW},   {1, false, CURSOR_PAN},     {2, false, CURSOR_ARROW},
        {3, false, CURSOR_ARROW},   {3, true, CURSOR_SHEAR},    {4, false, CURSOR_ARROW},
        {4, true, CURSOR_SHEAR},    {5, false, CURSOR_EXTRUDABLE}, {6, true, CURSOR_ROTATE},
        {7, false, CURSOR_ROTATE},  {8, false, 0},              {9, false, CURSOR_PICK},
        {10, true, CURSOR_ARROW},   {11, false, CURSOR_ARROW},  {12, false, CURSOR_ARROW},
        {13, false, CURSOR_DECAL},  {14, false, CURSOR_TERRAIN}, {15, false, 0}, {1000, false, 0},
    };
    // clang-format on
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "state " << k.state << " shearing " << k.shearing);
        // The fields are written directly, not through SetEditorState, so a row can hold a number
        // that is no state at all and the state history stays out of the test.
        c->editor_state = k.state;
        c->shearing = k.shearing;
        EXPECT_EQ(c->GetCursor(), k.cursor);
    }
}

TEST_F(EditorStatesTest, TheHistoryKeepsTwoStepsBack)
{
    c->SetEditorState(ES_SELECTED);
    c->SetEditorState(ES_VERTEX);
    c->SetEditorState(ES_PICK_TEXTURE);
    EXPECT_EQ(c->editor_state, ES_PICK_TEXTURE);
    EXPECT_EQ(c->old_editor_state, ES_VERTEX);
    EXPECT_EQ(c->older_editor_state, ES_SELECTED);
    // The reset shifts the history down by one: ES_VERTEX goes from old to current, and
    // ES_SELECTED from older to old. What the older slot holds afterwards is not checked.
    c->ResetEditorState();
    EXPECT_EQ(c->editor_state, ES_VERTEX);
    EXPECT_EQ(c->old_editor_state, ES_SELECTED);
}

TEST_F(EditorStatesTest, CancelLeavesEachStateAsItsTableSays)
{
    struct Case {
        const char* name;
        // old_state is where Cancel returns from the pick, decal and terrain states. The rotation
        // rows leave it at ES_NONE and still expect ES_SELECTED, so that target is fixed and not
        // taken from the history.
        uint32_t state, old_state;
        bool shearing;
        uint32_t after;
        // A recorded deselection goes with a lost selection and a hidden box. That happens only
        // for ES_SELECTED and ES_EDIT without shearing; with shearing on, the same two states keep
        // everything.
        bool selection_stays, box_shown, deselect_recorded;
    };
    // clang-format off
    const Case cases[] = {
        {"none",               ES_NONE,          ES_NONE,     false, ES_NONE,         true,  true,  false},
        {"selected",           ES_SELECTED,      ES_NONE,     false, ES_NONE,         false, false, true},
        {"selected, shearing", ES_SELECTED,      ES_NONE,     true,  ES_SELECTED,     true,  true,  false},
        {"edit",               ES_EDIT,          ES_NONE,     false, ES_NONE,         false, false, true},
        {"edit, shearing",     ES_EDIT,          ES_NONE,     true,  ES_EDIT,         true,  true,  false},
        {"rotate",             ES_ROTATE,        ES_NONE,     false, ES_SELECTED,     true,  true,  false},
        {"rotating",           ES_ROTATING,      ES_NONE,     false, ES_SELECTED,     true,  true,  false},
        {"pick texture",       ES_PICK_TEXTURE,  ES_SELECTED, false, ES_SELECTED,     true,  true,  false},
        {"decal",              ES_DECAL,         ES_SELECTED, false, ES_SELECTED,     true,  true,  false},
        {"terrain",            ES_TERRAIN,       ES_SELECTED, false, ES_SELECTED,     true,  true,  false},
        {"pan",                ES_PAN,           ES_NONE,     false, ES_PAN,          true,  true,  false},
        {"extrudable",         ES_EXTRUDABLE,    ES_NONE,     false, ES_EXTRUDABLE,   true,  true,  false},
        {"vertex move",        ES_VERTEX_MOVE,   ES_NONE,     false, ES_VERTEX_MOVE,  true,  true,  false},
    };
    // clang-format on
    AddBrush({0, 0, 0}, {16, 16, 16});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Earlier rows may have cleared the selection of the one shared brush, so each row selects
        // it again. This comes before undo_before is read, so that only what Cancel records is
        // counted.
        scene->SelectAll();
        c->selection_box_active = 1;
        c->editor_state = k.state;
        c->old_editor_state = k.old_state;
        c->shearing = k.shearing;
        // The capture is faked on the window of the active view. Cancel has to release it in every
        // row, also where the state itself does not change.
        windows[0]->captured = true;
        c->active_view = 0;
        const int undo_before = UndoCount();
        c->Cancel();
        EXPECT_EQ(c->editor_state, k.after);
        EXPECT_EQ(scene->GetBrushSelectionCount(), k.selection_stays ? 1 : 0);
        EXPECT_EQ(c->selection_box_active != 0, k.box_shown);
        EXPECT_EQ(UndoCount(), undo_before + (k.deselect_recorded ? 1 : 0));
        if (k.deselect_recorded) EXPECT_EQ(LastUndo()->GetType(), CUndoAction::UA_DESELECT);
        EXPECT_FALSE(windows[0]->captured);
    }
}

// Cancel works in layers: the first call uses itself up on shearing and leaves the selection, and
// only the second one deselects. A single undo then brings back both the selection and
// ES_SELECTED.
TEST_F(EditorStatesTest, EscapeWithShearingFirstEndsShearingThenClearsTheSelection)
{
    AddBrush({0, 0, 0}, {16, 16, 16});
    c->ToggleShearing();
    EXPECT_TRUE(c->shearing);
    c->Cancel();
    EXPECT_FALSE(c->shearing);
    EXPECT_EQ(scene->GetBrushSelectionCount(), 1);
    c->Cancel();
    EXPECT_EQ(scene->GetBrushSelectionCount(), 0);
    EXPECT_EQ(c->editor_state, ES_NONE);
    ASSERT_TRUE(scene->Undo());  // the deselection is undone: selected again
    EXPECT_EQ(scene->GetBrushSelectionCount(), 1);
    EXPECT_EQ(c->editor_state, ES_SELECTED);
}

TEST_F(EditorStatesTest, ARightClickDoesNothingWithoutAStateAndClearsASelection)
{
    RightDown(0, 0, 100, 100);
    RightUp(0, 0, 100, 100);
    EXPECT_EQ(c->editor_state, ES_NONE);
    EXPECT_EQ(UndoCount(), 0);

    AddBrush({0, 0, 0}, {16, 16, 16});
    // Counted after AddBrush, so that anything the creation records is left out and the one new
    // action must be the deselection.
    const int undo_before = UndoCount();
    // Only the press is sent: the deselection has to happen on button down, without waiting for
    // the release.
    RightDown(0, 0, 100, 100);
    EXPECT_EQ(c->editor_state, ES_NONE);
    EXPECT_EQ(scene->GetBrushSelectionCount(), 0);
    ASSERT_EQ(UndoCount(), undo_before + 1);
    EXPECT_EQ(LastUndo()->GetType(), CUndoAction::UA_DESELECT);
}

TEST_F(EditorStatesTest, ShiftLeftInASelectionStartsABoxSelectionAdditiveOnlyWithCtrlOrTheToggle)
{
    struct Case {
        uint32_t flags;
        bool multi_selection;
        // The value expected in make_multi_selection: 0 replaces the selection, 1 adds to it. Ctrl
        // in the flags or the multi_selection toggle is enough alone, as the second and third rows
        // show.
        unsigned char additive;
    };
    const Case cases[] = {{MK_SHIFT, false, 0}, {MK_SHIFT | MK_CONTROL, false, 1}, {MK_SHIFT, true, 1}};
    AddBrush({0, 0, 0}, {16, 16, 16});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        c->editor_state = ES_SELECTED;
        c->multi_selection = k.multi_selection;
        LeftDown(0, k.flags, 8, 8);  // inside the selection box: without Shift this would be a move
        EXPECT_EQ(c->editor_state, ES_BOX_SELECT);
        EXPECT_TRUE(c->drag_box_active);
        EXPECT_EQ(c->make_multi_selection, k.additive);
        // Ends the box selection just started, so that the next row's press does not arrive in the
        // middle of a drag.
        c->Cancel();
    }
}

// A view sets only the two coordinates it shows and keeps the third. The top view turns (1, 77, 3)
// into (40, 77, 24); the front view then makes it (-16, 8, 24), with z left from the first click.
TEST_F(EditorStatesTest, AltClickMovesThePerspectiveCameraUnlessAShiftKeyIsHeld)
{
    perspective->viewinfo.camera_position = _D3DVECTOR(1.0f, 77.0f, 3.0f);
    // Alt is set as key state, because the click's flags (0 here) do not carry it. It is still
    // down for the last click, where the right Shift key alone makes the difference.
    bh::SetKeyDown(VK_MENU, true);
    LeftClick(0, 0, 40, 24);
    EXPECT_EQ(perspective->viewinfo.camera_position.x, 40.0f);
    EXPECT_EQ(perspective->viewinfo.camera_position.y, 77.0f);
    EXPECT_EQ(perspective->viewinfo.camera_position.z, 24.0f);
    EXPECT_EQ(c->editor_state, ES_NONE);
    EXPECT_EQ(scene->brush_count, 0);

    LeftClick(1, 0, -16, 8);  // the front view replaces x and y
    EXPECT_EQ(perspective->viewinfo.camera_position.x, -16.0f);
    EXPECT_EQ(perspective->viewinfo.camera_position.y, 8.0f);
    EXPECT_EQ(perspective->viewinfo.camera_position.z, 24.0f);

    bh::SetKeyDown(VK_RSHIFT, true);  // falls through to brush creation
    LeftClick(0, 0, 40, 24);
    EXPECT_EQ(scene->brush_count, 1);
}

TEST_F(EditorStatesTest, AShiftMiddleDragMovesTheSelectionAndOnlyALeftReleaseRecordsIt)
{
    Brush* b = AddBrush({0, 0, 0}, {16, 16, 16});
    const int undo_before = UndoCount();
    Move(0, 0, 8, 8);
    top->OnMButtonDown(MK_MBUTTON | MK_SHIFT, Pixel(8, 8));
    EXPECT_EQ(c->editor_state, ES_EDIT);
    EXPECT_EQ(c->edit_state, 0u);
    EXPECT_TRUE(windows[0]->captured);
    Move(0, MK_MBUTTON, 24, 8);
    top->OnMButtonUp(0, Pixel(24, 8));
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    EXPECT_FALSE(windows[0]->captured);
    // The drag from 8 to 24 moves the box by 16 along x. The view's vertical axis is the world's
    // z, so the second drag changes z from 0..16 to 16..32.
    ExpectBox(b->GetBBox(), {16, 0, 0}, {32, 16, 16}, 1e-4f);
    // The middle release keeps the brush where it was dragged but adds nothing to the undo
    // history.
    EXPECT_EQ(UndoCount(), undo_before);

    top->OnMButtonDown(MK_MBUTTON | MK_SHIFT, Pixel(24, 8));
    Move(0, MK_MBUTTON, 24, 24);
    // The same kind of drag, ended by a left release while the flags still report the middle
    // button as down. This path records the move.
    top->OnLButtonUp(MK_MBUTTON, Pixel(24, 24));
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    ExpectBox(b->GetBBox(), {16, 0, 16}, {32, 16, 32}, 1e-4f);
    ASSERT_EQ(UndoCount(), undo_before + 1);
    EXPECT_EQ(LastUndo()->GetType(), CUndoAction::UA_MOVE);
    // Undo takes back the second drag only. The box returns to x 16..32 and not to the origin,
    // because the first drag was never recorded.
    ASSERT_TRUE(scene->Undo());
    ExpectBox(b->GetBBox(), {16, 0, 0}, {32, 16, 16}, 1e-4f);
}

TEST_F(EditorStatesTest, AMiddleDragWithoutASelectionPansAndGoesBackToTheStateBefore)
{
    AddBrush({0, 0, 0}, {16, 16, 16});
    Move(0, 0, 100, 100);
    // The press at (100, 100) lies well outside the brush at 0..16, so Shift with a selection
    // starts a move wherever the pointer is. After Deselect the very same press pans.
    top->OnMButtonDown(MK_MBUTTON | MK_SHIFT, Pixel(100, 100));
    EXPECT_EQ(c->editor_state, ES_EDIT);  // Shift with brushes selected is a move
    top->OnMButtonUp(0, Pixel(100, 100));
    Deselect();
    top->OnMButtonDown(MK_MBUTTON | MK_SHIFT, Pixel(100, 100));
    EXPECT_EQ(c->editor_state, ES_PAN);
    EXPECT_EQ(c->GetCursor(), CURSOR_PAN);
    top->OnMButtonUp(0, Pixel(100, 100));
    EXPECT_EQ(c->editor_state, ES_NONE);
}

TEST_F(EditorStatesTest, TheModeCommandsSwitchOnlyFromTheirStates)
{
    c->ToggleRotationMode();
    EXPECT_EQ(c->editor_state, ES_NONE);
    c->ToggleVertexMode();  // needs a selected brush
    EXPECT_EQ(c->editor_state, ES_NONE);

    AddBrush({0, 0, 0}, {16, 16, 16});
    // Set by hand to show that entering rotation mode switches shearing off; otherwise the shear
    // flag would outlive the mode change.
    c->shearing = 1;
    c->ToggleRotationMode();
    EXPECT_EQ(c->editor_state, ES_ROTATE);
    EXPECT_FALSE(c->shearing);
    EXPECT_EQ(c->GetCursor(), CURSOR_ROTATE);
    c->ToggleRotationMode();
    EXPECT_EQ(c->editor_state, ES_SELECTED);

    c->ToggleVertexMode();
    EXPECT_EQ(c->editor_state, ES_VERTEX);
    EXPECT_EQ(scene->GetSOVertexCount(), 24);  // four corners on each of the six faces
    c->ToggleTexturePicker();                  // not in vertex mode
    EXPECT_EQ(c->editor_state, ES_VERTEX);
    // Leaving vertex mode must also empty the vertex list that entering it filled, hence the count
    // of 0 below.
    c->ToggleVertexMode();
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    EXPECT_EQ(scene->GetSOVertexCount(), 0);

    c->ToggleTexturePicker();
    EXPECT_EQ(c->editor_state, ES_PICK_TEXTURE);
    c->ToggleTexturePicker();
    EXPECT_EQ(c->editor_state, ES_SELECTED);

    c->ToggleDecalMode();
    EXPECT_EQ(c->editor_state, ES_DECAL);
    c->ToggleDecalMode();  // Cancel with no decal selected goes back
    EXPECT_EQ(c->editor_state, ES_SELECTED);
}

TEST_F(EditorStatesTest, ToggleShearingWorksFromTheSelectionAndRotationStatesOnly)
{
    // Nothing is selected yet, so the state is ES_NONE and the command must be refused.
    c->ToggleShearing();
    EXPECT_FALSE(c->shearing);
    AddBrush({0, 0, 0}, {16, 16, 16});
    c->ToggleRotationMode();
    // Called from ES_ROTATE, it turns shearing on and also goes back to ES_SELECTED, so rotation
    // and shearing are not active together.
    c->ToggleShearing();
    EXPECT_TRUE(c->shearing);
    EXPECT_EQ(c->editor_state, ES_SELECTED);
    // Looks at the cursor stored in the active view's window, so the command has to apply the new
    // cursor at once and not wait for a mouse move.
    EXPECT_EQ(windows[c->active_view]->cursor, CURSOR_SHEAR);
}

}  // namespace
}  // namespace shelltest
