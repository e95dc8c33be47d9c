// The command table's operations and update rules: one entry per command id that this build carries out.
// An id without an entry is disabled (menu item greyed, key ignored), which is also how commands whose
// windows or operations are not built yet show. Routing view, document, frame, application collapses into
// this one table: the perspective view's commands check that it is the active view.

#include "compiler/ProblemSolver.h"
#include "foundation/RegistryClass.h"
#include "platform/DialogHost.h"
#include "platform/KeyState.h"
#include "platform/NumberText.h"
#include "renderer/gx.h"
#include "scene/World.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"
#include "shell/MainFrame.h"
#include "shell/PathCommands.h"
#include "shell/PerspectiveView.h"
#include "shell/RecentFileList.h"
#include "windows/DlgExtendedSelect.h"
#include "windows/DlgNamedObjList.h"
#include "windows/DlgSpecialSelection.h"
#include "windows/SmallDialogs.h"
#include "windows/TerrainDlg.h"
#include "windows/TextureDlg.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace {

constexpr int VKEY_NUMPAD0_CODE = 0x60;

using Run = void (*)(CMainFrame&);
using Update = CommandState (*)();

// One command's operation and its update rule. Both are plain function pointers, so the table's
// lambdas may not capture anything: an operation gets the frame as its argument, an update rule
// gets nothing and reads the global state.
struct Entry {
    Run run;
    Update update;  // null: enabled
};

// A default CommandState is disabled, so a rule has to start from here to show its command as
// available.
CommandState Enabled()
{
    CommandState s;
    s.enabled = true;
    return s;
}

// The result is enabled whatever the check mark says. Rules that can also grey their command
// overwrite `enabled` afterwards, as ClipperState and EditBoundsState do.
CommandState Checked(bool on)
{
    CommandState s = Enabled();
    s.checkable = true;
    s.checked = on;
    return s;
}

// Dereferences without a test. This relies on OnCommand and OnUpdateCommand returning early while
// theInterface is null, so the helpers here must be reached only through those two.
CInterface& C()
{
    return *theInterface;
}

// Any nonzero value counts as on and becomes 0, so after a toggle the flag is exactly 0 or 1.
void Toggle(unsigned char& flag)
{
    flag = flag ? 0 : 1;
}

void ToggleAndRedraw(unsigned char& flag)
{
    Toggle(flag);
    C().RedrawAllViews();
}

// A start-up flag written at once as its DWORD value.
void ToggleStored(unsigned char& flag, const char* name)
{
    // The flag flips in memory first, so the setting takes effect for this run even when the
    // registry key cannot be opened and nothing is stored.
    Toggle(flag);
    RegistryClass registry;
    // The flag is a single byte; the int gives SetKeyValue the address of a full DWORD holding 0
    // or 1.
    const int value = flag ? 1 : 0;
    if (registry.OpenKeyDirectory(HKEY_CURRENT_USER, BH_SETTINGS_KEY)) registry.SetKeyValue(name, &value);
}

// Sets the controller's flag, which CMainFrame::OnClose tests before it asks to save, together
// with the document's own dirty mark.
void Changed()
{
    C().project_file_need_save = 1;
    CBrackenhold2Doc::MarkFileAsDirty(true);
}

// The three link commands differ only in these arguments: (0, 0), (1, 0) and (1, 1). The project
// is marked changed before the link is made, whatever Link then finds to do.
void LinkCommand(unsigned char first, unsigned char method)
{
    Changed();
    world->Link(first, method);
    C().RedrawAllViews();
}

void UndoRedo(bool redo)
{
    if (redo)
        world->Redo();
    else
        world->Undo();
    // The undo display, the counts and the views are refreshed after the world has taken the step,
    // so they show the resulting scene and not the one before it.
    C().UpdateUndoBuffer();
    C().SetCountText();  // an undone creation or deletion changes the counts shown in the status bar
    C().RedrawAllViews();
}

void BrushTemplate(unsigned long value)
{
    // Choosing the active template again leaves the current brush alone instead of rebuilding it.
    if (C().active_brush_template == value) return;
    C().SetActiveBrushTemplate(value);
    C().RebuildBrush();
}

void MovieStep(float seconds)
{
    // Playback ends before the time moves, so the view stays at the stepped time. Negative seconds
    // step backwards: -0.02 at 1.00 gives 0.98.
    C().playing = 0;
    C().anim_time += seconds;
    C().RedrawAllViews();
}

void ToggleMovieEditing()
{
    Toggle(movie_editing);
    if (movie_editing) {
        // The clip, cordon and edit-bounds commands are all disabled while movies are edited.
        // Bounds editing left on here could not be switched off by its own command until movie
        // editing ended.
        C().edit_cordon_bounds = 0;
        C().SetGridColor(0x444444, 0x666666, 0x888888);
    } else {
        // Leaving the mode sets the other set of three grid colours, so the grid itself shows
        // which mode is active. The redraw below serves both branches.
        C().SetGridColor(0x64, 0x96, 0xC8);
    }
    C().RedrawAllViews();
}

void Validate()
{
    // The result picks the message: true means that ids were shared and have been replaced, false
    // that nothing needed doing.
    if (world->ValidateIDs())
        ShowMessageBox("Some objects have assigned same ID. IDs were be re-generated.", "Same IDs detected.", MB_OK);
    else
        ShowMessageBox("Scene OK.", "No errors detected.", MB_OK);
}

void ComputeTime()
{
    // The time is only computed and shown; this command neither marks the project changed nor
    // redraws a view.
    const float seconds = world->ComputePathTimeForSelection();
    const std::string text = bh::Format("Total time for selected path is %f seconds.", double(seconds));
    ShowMessageBox(text.c_str(), "Brackenhold2", MB_OK);
}

void ToggleSelectionWire()
{
    Toggle(show_sel_wire);
    // The selection's vertices exist only while the flag is on. They are built or destroyed before
    // the redraw, so the views never draw with the flag and the vertices out of step.
    if (show_sel_wire)
        world->InitSOVertices();
    else
        world->DestroySOVertices();
    C().RedrawAllViews();
}

// Shift step of the texture keys: 1 for the first ten repeats, then one more every two, at most 10.
float ShiftStep(int& repeat)
{
    // The counter is raised before it is used, so the first press sees 1. Presses 1 to 11 give 1,
    // since (11 - 10) / 2 is 0 in integer division; press 12 gives 2, press 14 gives 3, and from
    // press 28 on the step stays at 10. OnTimer restarts the count once both keys of the axis are
    // up.
    const int n = ++repeat;
    return float(n <= 10 ? 1 : std::min((n - 10) / 2 + 1, 10));
}

// A texture key on the material page, then the perspective view redrawn; `redraw` false for the calls that
// go through the page's apply step or draw the view themselves, so each key draws it once.
template <typename F>
void TextureKey(F call, bool redraw = true)
{
    TextureDlg* page = C().texture_dlg;
    // Without a material page the callback does not run at all, so a shift key pressed then does
    // not raise its repeat counter either.
    if (!page) return;
    call(*page);
    if (redraw) C().RedrawView(3);
}

bool KeypadZeroHeld()
{
    // The high bit of the 16-bit key state means that the key is down now. The low bit, which can
    // be set for an earlier press, is masked out, and the cast keeps the sign of the returned
    // value out of the test.
    return (uint16_t(GetAsyncKeyState(VKEY_NUMPAD0_CODE)) & 0x8000) != 0;
}

void PerspectiveCommand(void (CPerspectiveView::*command)())
{
    // The camera keys act only while view 3, the perspective view, is active. In another view the
    // command does nothing, yet OnCommand still reports it as taken, because this test is part of
    // the operation and not of an update rule.
    if (thePerspectiveView && C().active_view == 3) (thePerspectiveView->*command)();
}

CommandState PlayState()
{
    CommandState s = Checked(C().playing != 0);
    // The text names what the command would do next, so it reads Pause during playback. The part
    // after the tab is the shortcut shown beside it.
    s.text = C().playing ? "Pause\tM" : "Play\tM";
    return s;
}

// Clip and cordon state: not while movies are edited; checked while on.
CommandState ClipperState(bool on)
{
    CommandState s = Checked(on);
    // Replaces the enabled state that Checked has set. The check mark stays, so a clip or cordon
    // that is on still shows as on while its command is greyed.
    s.enabled = !movie_editing;
    return s;
}

// Edit bounds: greyed (and ended) while neither the cordon nor the clip is on.
CommandState EditBoundsState()
{
    // This update rule also writes: merely asking for the state ends bounds editing once its basis
    // is gone. With clip and cordon both 0 and edit_cordon_bounds at 1, the flag becomes 0 and the
    // item shows unchecked and disabled. OnCommand asks for the state before it runs a command, so
    // the same holds when a key is pressed without a menu having been opened.
    if (!C().cordon_active && !C().clip_active) C().edit_cordon_bounds = 0;
    CommandState s = Checked(C().edit_cordon_bounds != 0);
    s.enabled = (C().cordon_active || C().clip_active) && !movie_editing;
    return s;
}

CommandState RecentState()
{
    // An empty list greys the recent-file commands; the default CommandState is the disabled one.
    return recent_file_list.GetSize() > 0 ? Enabled() : CommandState{};
}

// A macro, because the member's name has to be written into both lambdas: passing it as a value
// would need a capture, and a capturing lambda does not convert to the function pointers in Entry.
// The member must belong to CInterface and be an unsigned char. show_links is a global, so its
// entry is written out by hand.
#define SHOW_TOGGLE(member)                                                                       \
    {                                                                                             \
        [](CMainFrame&) { ToggleAndRedraw(C().member); }, [] { return Checked(C().member != 0); } \
    }
// The template number is written into both lambdas for the same reason as above. Template 12 has
// its own entry in the table because it also opens the prefab window, even when it is already the
// active template.
#define TEMPLATE(value)                                                                                         \
    {                                                                                                           \
        [](CMainFrame&) { BrushTemplate(value); }, [] { return Checked(C().active_brush_template == (value)); } \
    }

// Built on the first call and never changed afterwards, so pointers to its entries stay valid for
// the rest of the run. Each id must appear once: a map keeps a single entry per key, and a
// repeated id would be dropped without any message. A null update rule makes a command available
// whenever the controller and the world exist.
const std::unordered_map<uint32_t, Entry>& Table()
{
    // clang-format off
    static const std::unordered_map<uint32_t, Entry> table = {
        // File
        {57600, {[](CMainFrame&) { theDocument->OnFileNew(); }, nullptr}},
        {57601, {[](CMainFrame&) { theDocument->OnFileOpen(); }, nullptr}},
        {57603, {[](CMainFrame&) { theDocument->OnFileSave(); }, nullptr}},
        {57604, {[](CMainFrame&) { theDocument->OnFileSaveAs(); }, nullptr}},
        {32772, {[](CMainFrame&) { theDocument->OnSaveplus(); }, nullptr}},
        {57616, {[](CMainFrame&) { theDocument->OnOpenDocument(recent_file_list.Get(0).c_str()); }, RecentState}},
        {57617, {[](CMainFrame&) { theDocument->OnOpenDocument(recent_file_list.Get(1).c_str()); }, RecentState}},
        {57618, {[](CMainFrame&) { theDocument->OnOpenDocument(recent_file_list.Get(2).c_str()); }, RecentState}},
        {57619, {[](CMainFrame&) { theDocument->OnOpenDocument(recent_file_list.Get(3).c_str()); }, RecentState}},
        // Edit
        {57643, {[](CMainFrame&) { UndoRedo(false); }, nullptr}},
        {57644, {[](CMainFrame&) { UndoRedo(true); }, nullptr}},
        {32788, {[](CMainFrame&) { UndoRedo(false); }, nullptr}},  // the toolbar's undo and redo buttons
        {32773, {[](CMainFrame&) { UndoRedo(true); }, nullptr}},
        {32786, {[](CMainFrame&) { C().Clone(); }, nullptr}},
        {32787, {[](CMainFrame&) { C().DeleteSelection(); }, nullptr}},
        {32977, {[](CMainFrame&) { LinkCommand(0, 0); }, nullptr}},
        {32978, {[](CMainFrame&) { LinkCommand(1, 0); }, nullptr}},
        {33014, {[](CMainFrame&) { LinkCommand(1, 1); }, nullptr}},
        {33001, {[](CMainFrame&) { Changed(); world->Changelink(); C().RedrawAllViews(); }, nullptr}},
        {32979, {[](CMainFrame&) { Changed(); world->Unlink(); C().RedrawAllViews(); }, nullptr}},
        // Brush templates
        {32799, TEMPLATE(0)}, {32800, TEMPLATE(1)}, {32801, TEMPLATE(2)}, {32802, TEMPLATE(3)},
        {32803, TEMPLATE(10)}, {32804, TEMPLATE(4)}, {32805, TEMPLATE(9)}, {32806, TEMPLATE(6)},
        {32807, TEMPLATE(5)}, {32808, TEMPLATE(8)}, {32809, TEMPLATE(7)}, {32811, TEMPLATE(11)},
        {32911, TEMPLATE(13)},
        {32810, {[](CMainFrame&) { BrushTemplate(12); C().ShowPrefabWindow(); },
                 [] { return Checked(C().active_brush_template == 12); }}},
        {32813, {[](CMainFrame&) { RunSegmentsDialog(); }, nullptr}},
        {32984, {[](CMainFrame&) { RunRotAngleDialog(); }, nullptr}},
        {32971, {[](CMainFrame&) { if (RunTerrainGenerator()) C().SetCountText(); }, nullptr}},
        {32987, {[](CMainFrame&) { C().EnableTerrainModifier(true); }, nullptr}},
        // Advanced selection
        {32986, {[](CMainFrame&) { RunSpecialBrushSelection(); }, nullptr}},
        {33021, {[](CMainFrame&) { RunSpecialEntitySelection(); }, nullptr}},
        {33011, {[](CMainFrame&) { ToggleExtendedSelectWindow(); }, nullptr}},
        {33013, {[](CMainFrame&) { OpenNamedObjectsWindow(); }, nullptr}},
        // Tools
        {32972, {[](CMainFrame&) {
                     world->SmoothTerrainEdgeNormals();
                     CBrackenhold2Doc::MarkFileAsDirty(true);
                     C().RedrawAllViews();
                 }, nullptr}},
        {32856, {[](CMainFrame&) { world->FlipNormals(); C().RedrawAllViews(); }, nullptr}},
        {32819, {[](CMainFrame&) { C().ToggleRotationMode(); }, nullptr}},
        {32851, {[](CMainFrame&) { C().ToggleShearing(); }, nullptr}},
        {32857, {[](CMainFrame&) { C().ToggleVertexMode(); }, nullptr}},
        {32845, {[](CMainFrame&) { C().ToggleTexturePicker(); }, nullptr}},
        {32900, {[](CMainFrame&) { C().ToggleDecalMode(); }, nullptr}},
        {32793, {[](CMainFrame&) { C().ToggleClipState(); }, [] { return ClipperState(C().clip_active != 0); }}},
        {32780, {[](CMainFrame&) { C().ToggleCordonState(); }, [] { return ClipperState(C().cordon_active != 0); }}},
        {32781, {[](CMainFrame&) { C().ToggleEditBounds(); }, EditBoundsState}},
        {32905, {[](CMainFrame&) { Toggle(C().texture_lock); }, [] { return Checked(C().texture_lock != 0); }}},
        {32918, {[](CMainFrame&) { ToggleMovieEditing(); }, [] {
                     CommandState s = Checked(movie_editing != 0);
                     return s;
                 }}},
        {32782, {[](CMainFrame& f) { f.OnCompile(); }, nullptr}},
        {32967, {[](CMainFrame&) { C().CompileEntities(0); }, nullptr}},
        {32969, {[](CMainFrame&) { C().CompileEntities(1); }, nullptr}},
        {32989, {[](CMainFrame&) { C().CreatePivotForSelection(); C().RedrawAllViews(); }, nullptr}},
        {32995, {[](CMainFrame&) { C().OnTrackEdit(); }, nullptr}},
        {32964, {[](CMainFrame&) { C().SelectRelevant(false); }, nullptr}},
        {33004, {[](CMainFrame&) {
                     world->CheckPhysicsSelectWrong();
                     C().RedrawAllViews();
                 }, nullptr}},
        {32901, {[](CMainFrame&) { C().ShowPrefabWindow(); }, nullptr}},
        {32915, {[](CMainFrame&) { world->BrushProperties(); }, nullptr}},
        // A try of the file picker on the models; the choice is not used.
        {33024, {[](CMainFrame&) {
                     MyFileDialog picker("Models", "Models\\Items\\MP_Bag", "*");
                     DoModal(picker);
                 }, nullptr}},
        {33012, {[](CMainFrame&) { C().SelectRelevant(true); }, nullptr}},
        {33008, {[](CMainFrame&) { world->ConvertOldScripts(); }, nullptr}},
        {33009, {[](CMainFrame&) { world->RandomizeBotModels(); }, nullptr}},
        {32783, {[](CMainFrame& f) { f.OnGamemode(); }, nullptr}},
        {32980, {[](CMainFrame&) { Validate(); }, nullptr}},
        {32985, {[](CMainFrame&) { if (problem_solver) problem_solver->ShowProblems(); }, nullptr}},
        // Selection
        {32826, {[](CMainFrame&) { C().SelectAll(); }, nullptr}},
        {32827, {[](CMainFrame&) { C().InvertSelection(); }, nullptr}},
        {32792, {[](CMainFrame&) { C().Cancel(); }, nullptr}},
        {32777, {[](CMainFrame&) { C().HideSelected(); }, nullptr}},
        {32778, {[](CMainFrame&) { C().HideUnselected(); }, nullptr}},
        {32779, {[](CMainFrame&) { C().UnhideAll(); }, nullptr}},
        {32774, {[](CMainFrame&) { C().CreateGroup(); }, nullptr}},
        {32775, {[](CMainFrame&) { C().DestroyGroup(); }, nullptr}},
        {256, {[](CMainFrame&) { ToggleStored(multiple_entity_selection, "MultiEntSel"); },
               [] { return Checked(multiple_entity_selection != 0); }}},
        {32907, SHOW_TOGGLE(show_brushes)},
        {32908, SHOW_TOGGLE(show_entities)},
        {32909, {[](CMainFrame&) { C().ShowPortals(C().show_portals ? 0 : 1); C().RedrawAllViews(); },
                 [] { return Checked(C().show_portals != 0); }}},
        {32912, SHOW_TOGGLE(show_occluders)},
        {32973, SHOW_TOGGLE(show_nonbox_entities)},
        {33006, {[](CMainFrame&) { ToggleAndRedraw(show_links); }, [] { return Checked(show_links != 0); }}},
        {32963, SHOW_TOGGLE(show_particles)},
        {32962, SHOW_TOGGLE(show_eyes)},
        {32961, SHOW_TOGGLE(show_lights)},
        {32776, {[](CMainFrame&) { Toggle(C().ignore_groups); }, [] { return Checked(C().ignore_groups != 0); }}},
        // View: the tool window and its pages
        {32828, {[](CMainFrame&) { C().Console(); }, nullptr}},
        {32844, {[](CMainFrame&) { C().ShowTextureWindow(); }, nullptr}},
        {32894, {[](CMainFrame&) { C().ShowEntityWindow(); }, nullptr}},
        {32878, {[](CMainFrame&) { C().ShowPrefabWindow(); }, nullptr}},
        {32879, {[](CMainFrame&) { C().ShowPreferencesWindow(); }, nullptr}},
        {32976, {[](CMainFrame&) { C().ShowAIWindow(); }, nullptr}},
        {32975, {[](CMainFrame&) { C().ShowUndoWindow(); }, nullptr}},
        // Movie
        {32927, {[](CMainFrame&) {
                     // One command both starts and pauses. Pausing keeps anim_time, so playback
                     // goes on from the same place, while the stop command that follows also sets
                     // the time back to 0.
                     if (C().playing) {
                         C().playing = 0;
                     } else {
                         // Renewed before playing is set, so playback does not begin with the tick
                         // count left over from an earlier run.
                         C().last_tick = gxvTickCount();
                         C().playing = 1;
                     }
                 }, PlayState}},
        {32928, {[](CMainFrame&) { C().playing = 0; C().anim_time = 0.0f; C().RedrawAllViews(); }, nullptr}},
        {32951, {[](CMainFrame&) { MovieStep(0.02f); }, nullptr}},
        {32952, {[](CMainFrame&) { MovieStep(-0.02f); }, nullptr}},
        {32955, {[](CMainFrame&) { MovieStep(1.0f); }, nullptr}},
        {32956, {[](CMainFrame&) { MovieStep(-1.0f); }, nullptr}},
        {33002, {[](CMainFrame&) { ComputeTime(); }, nullptr}},
        // Settings
        {32917, {[](CMainFrame&) { ToggleStored(reload_last_project, "AutoLoadProject"); },
                 [] { return Checked(reload_last_project != 0); }}},
        {32968, {[](CMainFrame&) { ToggleStored(create_prj_backup, "ProjectBackup"); },
                 [] { return Checked(create_prj_backup != 0); }}},
        {33005, {[](CMainFrame&) { Toggle(bkp_before_compile); }, [] { return Checked(bkp_before_compile != 0); }}},
        {32982, {[](CMainFrame& f) { f.OnSet3dviewbgcolor(); }, nullptr}},
        {32981, {[](CMainFrame& f) { f.OnSetWireviewbgcolor(); }, nullptr}},
        {32983, {[](CMainFrame&) { ToggleSelectionWire(); }, [] { return Checked(show_sel_wire != 0); }}},
        // Keys and buttons without a menu item
        {32771, {[](CMainFrame& f) { f.OnAutocenter(); }, nullptr}},
        {32990, {[](CMainFrame& f) { f.OnView1(); }, nullptr}},
        {32991, {[](CMainFrame& f) { f.OnView2(); }, nullptr}},
        {32992, {[](CMainFrame& f) { f.OnView3(); }, nullptr}},
        {32993, {[](CMainFrame& f) { f.OnView4(); }, nullptr}},
        {32789, {[](CMainFrame&) { C().CenterWorld(false); }, nullptr}},
        {32790, {[](CMainFrame&) { C().CenterWorld(true); }, nullptr}},
        {32791, {[](CMainFrame&) { C().SelectionLock(); }, nullptr}},
        {32795, {[](CMainFrame&) { C().ChangeRenderMode(); }, nullptr}},
        {32824, {[](CMainFrame&) { C().ChangeCurveDetail(0); }, nullptr}},
        {32825, {[](CMainFrame&) { C().ChangeCurveDetail(1); }, nullptr}},
        {32846, {[](CMainFrame&) { PerspectiveCommand(&CPerspectiveView::OnCameraRotation); }, nullptr}},
        {32847, {[](CMainFrame&) { PerspectiveCommand(&CPerspectiveView::OnRotateLeft); }, nullptr}},
        {32848, {[](CMainFrame&) { PerspectiveCommand(&CPerspectiveView::OnRotateRight); }, nullptr}},
        {32849, {[](CMainFrame&) { PerspectiveCommand(&CPerspectiveView::OnRotateUp); }, nullptr}},
        {32850, {[](CMainFrame&) { PerspectiveCommand(&CPerspectiveView::OnRotateDown); }, nullptr}},
        {32921, {[](CMainFrame&) { world->Collapse(); C().RedrawAllViews(); }, nullptr}},
        {32997, {[](CMainFrame&) { if (C().editor_state == ES_VERTEX) world->AlignVertices(); }, nullptr}},
        {32853, {[](CMainFrame&) { C().RotateBrush(2.0f * float(M_PI) * (1.0f / 360.0f) * 90.0f); }, nullptr}},
        {32852, {[](CMainFrame&) { C().RotateBrush(2.0f * float(M_PI) * (1.0f / 360.0f) * -90.0f); }, nullptr}},
        {32854, {[](CMainFrame&) { C().FlipVertically(); }, nullptr}},
        {32855, {[](CMainFrame&) { C().FlipHorizontally(); }, nullptr}},
        {33023, {[](CMainFrame&) { Toggle(C().show_texture_border); C().RedrawView(3); }, nullptr}},
        {32784, {[](CMainFrame& f) { f.OnMultiselect(); }, [] { return Checked(C().multi_selection != 0); }}},
        // Texture keys
        {32831, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeFit(1, 1); }); }, nullptr}},
        {32832, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeFit(0, 1); }); }, nullptr}},
        {32833, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeFit(0, -1); }); }, nullptr}},
        {32834, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeFit(1, 0); }); }, nullptr}},
        {32835, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeFit(-1, 0); }); }, nullptr}},
        {32830, {[](CMainFrame&) { world->CycleSurfaces(); C().RedrawView(3); }, nullptr}},
        {32836, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeShift(ShiftStep(ushift_repeat), 0); }, false); }, nullptr}},
        {32837, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeShift(-ShiftStep(ushift_repeat), 0); }, false); }, nullptr}},
        {32838, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeShift(0, ShiftStep(vshift_repeat)); }, false); }, nullptr}},
        {32839, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeShift(0, -ShiftStep(vshift_repeat)); }, false); }, nullptr}},
        {32840, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeScale(0.05f, 0); }, false); }, nullptr}},
        {32841, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeScale(-0.05f, 0); }, false); }, nullptr}},
        {32842, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeScale(0, 0.05f); }, false); }, nullptr}},
        {32843, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeScale(0, -0.05f); }, false); }, nullptr}},
        {32937, {[](CMainFrame&) { TextureKey([](TextureDlg& p) {
                     // Turns by 1, or by 90 while keypad 0 is held; the second argument is 1 only
                     // for the large turn. TextureKey gets false, so it does not redraw the view a
                     // second time.
                     if (KeypadZeroHeld()) p.ChangeRotation(90, 1); else p.ChangeRotation(1, 0); }, false); }, nullptr}},
        {32934, {[](CMainFrame&) { TextureKey([](TextureDlg& p) {
                     // The same two steps in the opposite direction.
                     if (KeypadZeroHeld()) p.ChangeRotation(-90, 1); else p.ChangeRotation(-1, 0); }, false); }, nullptr}},
        {32932, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeUFlip(); }, false); }, nullptr}},
        {32933, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ChangeVFlip(); }, false); }, nullptr}},
        {32970, {[](CMainFrame&) { TextureKey([](TextureDlg& p) { p.ToggleMask(); }, false); }, nullptr}},
        {32936, {[](CMainFrame&) {
                     // The command needs keypad 0 together with its own key. Without it nothing
                     // happens, though OnCommand still returns true.
                     if (GetAsyncKeyState(VKEY_NUMPAD0_CODE) == 0) return;
                     TextureKey([](TextureDlg& p) { p.ShowCurMaterialScript(); });
                 }, nullptr}},
    };
    // clang-format on
    return table;
}

#undef SHOW_TOGGLE
#undef TEMPLATE

// The entry of command `id`: this table's, else that of the path, movie and object commands.
const Entry* FindEntry(uint32_t id)
{
    // The table above is searched first, so it wins if an object command should use the same id.
    const auto found = Table().find(id);
    if (found != Table().end()) return &found->second;
    // Converted once, on the first lookup that the main table cannot answer, and kept for the run.
    // That keeps the returned pointers valid, as with the main table.
    static const std::unordered_map<uint32_t, Entry> objects = [] {
        std::unordered_map<uint32_t, Entry> table;
        // The object commands come with an entry type of their own, so both function pointers are
        // copied into an Entry. emplace keeps the first entry when an id occurs twice.
        for (const auto& [command, entry] : ObjectCommandEntries())
            table.emplace(command, Entry{entry.run, entry.update});
        return table;
    }();
    const auto object = objects.find(id);
    return object != objects.end() ? &object->second : nullptr;
}

}  // namespace

bool CMainFrame::OnCommand(uint32_t id)
{
    // The operations and rules use the controller and the world without testing them, so this
    // check has to come before any of them runs. It also turns away commands that arrive after
    // OnClose has deleted the controller.
    if (!theInterface || !world) return false;
    const Entry* found = FindEntry(id);
    if (found == nullptr) return false;
    // The rule is asked again at this moment, because a key can send its id without a menu or
    // toolbar having been refreshed. Asking may also change state, as EditBoundsState does, so it
    // has to happen before the operation.
    if (!OnUpdateCommand(id).enabled) return false;
    found->run(*this);
    // True means that the command was taken, not that it changed anything: an operation may still
    // find nothing to do, as a texture key does without a material page.
    return true;
}

CommandState CMainFrame::OnUpdateCommand(uint32_t id) const
{
    // Without a controller or a world every command shows as disabled, and no rule is called. An
    // unknown id gets the same answer below, so menus can ask about any id.
    if (!theInterface || !world) return CommandState{};
    const Entry* found = FindEntry(id);
    if (found == nullptr) return CommandState{};
    // Although this method is const, a rule may write to the controller, which it reaches through
    // a global.
    return found->update ? found->update() : Enabled();
}
