// The main frame's commands with procedures of their own: the path clipboard (copy, paste), the timing of
// paths, new object ids for the whole scene, the movie files, decals from another project, selection by
// object id and the colour command; with them the table entries of these and the other commands of the
// controller's movie, connection and report operations.

#include "shell/PathCommands.h"

#include "compiler/WorldSubdivide.h"
#include "entities/Entity.h"
#include "objects/Brush.h"
#include "platform/DialogHost.h"
#include "platform/FileDialog.h"
#include "scene/World.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"
#include "shell/MainFrame.h"
#include "windows/SmallDialogs.h"

#include <cmath>
#include <filesystem>
#include <unordered_map>

namespace {

// Stands in where a key has no id or owner of its own: on the clipboard copies made by
// OnEditCopypath, and as the path parent of an entity whose old parent id matched nothing during
// reindexing.
constexpr uint32_t DETACHED_KEY_ID = 0xFFFFFFFE;

// Dereferences the global controller without a check, so theInterface must be set before any
// command that reaches it runs.
CInterface& C()
{
    return *theInterface;
}

// Gives null both for an id that names no object and for an object that yields no entity, so
// callers can skip stale path ids with one test.
Entity* LiveEntity(uint32_t id)
{
    BaseObject* object = BaseObject::GetObjectFromID(id);
    return object ? object->GetEntity() : nullptr;
}

// The path owner of a key, or null when it has none.
BaseObject* PathOwner(Entity* e)
{
    return BaseObject::GetObjectFromID(e->GetPathParent());
}

// A missing parameter, a value that is not finite and a type other than float or int all read as
// 0. For "speed", AlignPaths takes that 0 to mean the path's default speed.
float FloatOf(Entity* key, const char* name)
{
    const EntityParameter* p = key->GetParameterStr(name);
    if (p == nullptr) return 0.0f;
    if (p->type == EPT_FLOAT) return std::isfinite(p->p_float) ? p->p_float : 0.0f;
    if (p->type == EPT_INT) return float(p->p_int);
    return 0.0f;
}

// Writes only to a float parameter. A speed stored as an int is readable through FloatOf but stays
// unchanged here, so a caller must not assume that the new value took effect.
void SetSpeed(Entity* key, float speed)
{
    EntityParameter* p = key->GetParameterStr("speed");
    if (p == nullptr) return;
    if (p->type == EPT_FLOAT) p->p_float = speed;
}

// Keeps the order of the ids and drops those that no longer name an entity, so later keys move up
// and AlignPaths pairs live keys by position. A null list gives an empty vector.
std::vector<Entity*> LiveKeys(const SimpleList<uint32_t>* ids)
{
    std::vector<Entity*> keys;
    for (int k = 0; ids && k < ids->GetCount(); k++)
        if (Entity* e = LiveEntity(ids->Get(k))) keys.push_back(e);
    return keys;
}

// A movie or project dialog; the working directory is the same afterwards. False on Cancel.
bool RunFileDialog(bool open, const char* extension, const char* filter, const char* folder, std::string& path)
{
    FileDialogModel dialog;
    dialog.is_open = open;
    dialog.overwrite_prompt = false;
    dialog.default_extension = extension;
    dialog.filter = filter;
    dialog.initial_folder = folder;
    std::error_code code;
    // Remembered because a file dialog may change the process's working directory, which relative
    // paths depend on. It is put back only if it could be read, and before the answer is examined,
    // so Cancel restores it as well.
    const std::filesystem::path directory = std::filesystem::current_path(code);
    const int answer = DoModal(dialog);
    if (!code) std::filesystem::current_path(directory, code);
    if (answer != IDOK || dialog.path.empty()) return false;
    path = dialog.path;
    return true;
}

constexpr char MOVIE_FILTER[] = "Movie files (*.mvi)|*.mvi|All files (*.*)|*.*||";
constexpr char MOVIE_EXTENSION[] = ".mvi";
constexpr char MOVIE_FOLDER[] = "Anim\\";

// Load and Merge Movie: the open dialog, then the load; the views redrawn in every case.
void LoadMovieCommand(bool clear, bool for_selection)
{
    std::string path;
    if (RunFileDialog(true, MOVIE_EXTENSION, MOVIE_FILTER, MOVIE_FOLDER, path)) {
        // Clearing waits until a file has been picked, so Cancel keeps the current animation.
        // Merging passes clear as false and loads on top of what is there.
        if (clear) C().ClearAnimation(0xFFFFFFFF);
        // Zero means success for both loaders. Only then does the picked path become the movie
        // name, which SaveMovie later writes to without asking; this holds for a merge too.
        const int result = for_selection ? C().LoadMovieForSelection(path.c_str()) : C().LoadMovie(path.c_str());
        if (result != 0)
            ShowMessageBox("File not found or error opening file.", "Error", MB_OK);
        else
            world->SetMovieName(path.c_str());
    }
    C().RedrawAllViews();
}

// Adds the object to the current selection instead of replacing it. Entities are searched before
// brushes and the first match ends the search; an id that matches nothing leaves selection, editor
// state and views as they were.
void SelectByID(uint32_t id)
{
    World& w = *world;
    bool found = false;
    for (int i = 0; i < w.entity_count && !found; i++) {
        if (w.entity[i]->GetObjectID() != id) continue;
        // A negative TestItem result means that the index is not in the list yet; the test keeps
        // an object that is already selected from being added twice.
        if (w.entity_selection.TestItem(i) < 0) w.entity_selection.AddItem(i);
        found = true;
    }
    for (int i = 0; i < w.brush_count && !found; i++) {
        if (w.brush[i]->GetObjectID() != id) continue;
        if (w.brush_selection.TestItem(i) < 0) w.brush_selection.AddItem(i);
        // A brush's selection is held twice, in brush_selection and in this flag. The path
        // commands below read the flag, so both have to be set together.
        w.brush[i]->is_selected = 1;
        found = true;
    }
    if (!found) return;
    C().SetEditorState(ES_SELECTED);
    C().ChangeCursor();
    C().RedrawAllViews();
}

// The entered id of the object id prompt; false on anything but OK.
bool AskObjectID(uint32_t& id)
{
    DlgObjectID dialog;
    // Text that is no id (or one past 32 bits) is refused rather than read as another id.
    if (DoModal(dialog) != IDOK || !dialog.OnOK()) return false;
    id = dialog.obj_id;
    return true;
}

// State function for the table entries that report themselves enabled whatever the selection or
// the editor state.
CommandState EnabledState()
{
    CommandState s;
    s.enabled = true;
    return s;
}

}  // namespace

// The list owns its copies, so they go with it.
EntityCopies::~EntityCopies()
{
    Clear();
}

// Deletes the copies first and then empties the list, so no pointer to a deleted entity stays
// behind and the list can be filled again.
void EntityCopies::Clear()
{
    for (int k = 0; k < GetCount(); k++) delete Get(k);
    Reset();
}

// Replaces the keys in path with fresh copies of source, all owned by owner_id. The old keys are
// deleted from the world first, so an empty source simply leaves the object without a path. The
// source entities are only read, which lets one clipboard serve several receivers.
void CopyPath(uint32_t owner_id, SimpleList<uint32_t>& path, SimpleList<Entity*>& source)
{
    if (world == nullptr) return;
    // A path may list its own owner as a key; deleting that one would destroy the object that is
    // receiving the path.
    for (int k = 0; k < path.GetCount(); k++)
        if (path.Get(k) != owner_id) world->DeleteEntityByID(path.Get(k));
    path.Reset();
    for (int k = 0; k < source.GetCount(); k++) {
        auto* key = new Entity;
        *key = *source.Get(k);
        // Until the world accepts the key it belongs to this function, which therefore deletes it
        // on refusal. The keys added before that point stay, so the path can end up shorter than
        // the source.
        if (!world->NewEntityCreated(key, 1)) {
            delete key;
            world->HasRoom(0, 1, 0);  // says which array is full
            return;
        }
        // The id is read only after the world has accepted the key, because the clipboard copy it
        // was assigned from carries DETACHED_KEY_ID.
        path.Add(key->GetObjectID());
        key->SetPathParent(owner_id);
    }
}

// Walks both paths key by key, keeping the running times tp and tt, and retimes the segments that
// arrive at a selected key so that both paths reach that pair of keys together. Only speeds
// change; positions and delays stay. Fewer than two live keys on either side leaves nothing to
// align.
void AlignPaths(SimpleList<uint32_t>* path, SimpleList<uint32_t>* target_path)
{
    if (world == nullptr) return;
    const std::vector<Entity*> P = LiveKeys(path), T = LiveKeys(target_path);
    if (P.size() < 2 || T.size() < 2) return;
    Entity* p = P[0];
    Entity* t = T[0];
    float Sp = FloatOf(p, "speed"), St = FloatOf(t, "speed");
    // The first key's speed, or 100, stands in for keys without one, the same rule that
    // ComputePathPos plays by. The loop starts at the second key, so this default is settled
    // before any speed is changed.
    if (Sp == 0.0f) Sp = 100.0f;
    if (St == 0.0f) St = 100.0f;
    float tp = 0.0f, tt = 0.0f;
    // Travel time uses the speed of the key being arrived at, not of the one being left.
    const auto duration = [](Entity* from, Entity* to, float default_speed) {
        float s = FloatOf(to, "speed");
        if (s == 0.0f) s = default_speed;
        return Magnitude(to->GetPosition() - from->GetPosition()) / s;
    };
    // Ends with the shorter path; surplus keys of the longer one have no partner to be timed
    // against.
    for (size_t i = 1; i < T.size() && i < P.size(); i++) {
        Entity* P1 = P[i];
        Entity* T1 = T[i];
        // The delay belongs to the key being left, so from here on tp and tt are the moments at
        // which each side starts its segment.
        tp += FloatOf(p, "delay");
        tt += FloatOf(t, "delay");
        float dp = duration(p, P1, Sp), dt = duration(t, T1, St);
        if (world->IsEntitySelected(P1->GetObjectID()) || world->IsEntitySelected(T1->GetObjectID())) {
            // The later of the two waits: its segment is slowed so both arrive together. A divisor of 0 (both
            // at the same time on a segment without length) has nothing to time.
            if (tp < tt) {
                const float length = Magnitude(P1->GetPosition() - p->GetPosition());
                // The time left until the other side arrives. With tp = 1, tt = 3, dt = 2 and a
                // length of 200, the divisor is 2 + 3 - 1 = 4 and the speed becomes 50; then dp =
                // 4, and both sides arrive at 5.
                const float divisor = dt + tt - tp;
                if (length > 0.0f && divisor > 0.0f && std::isfinite(length / divisor)) SetSpeed(P1, length / divisor);
                // Measured again instead of taken from the divisor, because SetSpeed may have been
                // skipped or may have found no float parameter to write.
                dp = duration(p, P1, Sp);
            } else {
                const float length = Magnitude(T1->GetPosition() - t->GetPosition());
                // Equal starting times come here too, so then the target path adapts to the
                // object's path: with tp = tt, dp = 2 and a length of 300, the target key gets
                // speed 150.
                const float divisor = dp + tp - tt;
                if (length > 0.0f && divisor > 0.0f && std::isfinite(length / divisor)) SetSpeed(T1, length / divisor);
                dt = duration(t, T1, St);
            }
        }
        // Advanced by the durations at the speeds now set, so both running times agree at an aligned key.
        tp += dp;
        tt += dt;
        p = P1;
        t = T1;
    }
}

// Fills the clipboard with detached copies of one object's path and target path. The first
// selected brush takes precedence; entities are considered only when no brush is selected.
void CMainFrame::OnEditCopypath()
{
    if (world == nullptr) return;
    World& w = *world;
    BaseObject* source = nullptr;
    for (int i = 0; i < w.brush_count && !source; i++)
        if (w.brush[i]->is_selected) source = w.brush[i];
    if (source == nullptr)
        for (int i = 0; i < w.entity_count; i++) {
            if (w.entity_selection.TestItem(i) < 0) continue;
            // A selected key stands for the object whose path it belongs to. The loop does not
            // stop at a match, so among several selected entities the last one in index order
            // decides.
            BaseObject* owner = PathOwner(w.entity[i]);
            source = owner ? owner : w.entity[i];
        }
    // Nothing selected copies nothing: the clipboard keeps the path it holds.
    if (source == nullptr) return;
    // Both lists are replaced together, so the clipboard never mixes the path of one object with
    // the target path of another.
    m_object_path.Clear();
    m_target_path.Clear();
    const struct {
        SimpleList<uint32_t>* ids;
        EntityCopies& into;
    } lists[2] = {{source->GetPath(), m_object_path}, {source->GetTargetPath(), m_target_path}};
    for (const auto& l : lists)
        for (int k = 0; k < l.ids->GetCount(); k++) {
            Entity* key = LiveEntity(l.ids->Get(k));
            if (key == nullptr) continue;
            auto* copy = new Entity;
            *copy = *key;
            // The plain assignment also copied the live key's id; the copy must not go on naming
            // an entity that is still in the scene.
            copy->SetObjectID(DETACHED_KEY_ID);
            l.into.Add(copy);
        }
}

// Gives every selected brush and every selected entity that is not itself a key its own copy of
// the clipboard. Pasting an empty clipboard removes the receivers' keys, since CopyPath deletes
// before it adds.
void CMainFrame::OnEditPastepath()
{
    if (world == nullptr) return;
    World& w = *world;
    // Every receiver is known before the first paste: each paste deletes keys and changes the selection.
    std::vector<uint32_t> receivers;
    for (int i = 0; i < w.brush_count; i++)
        if (w.brush[i]->is_selected) receivers.push_back(w.brush[i]->GetObjectID());
    for (int i = 0; i < w.entity_count; i++)
        if (w.entity_selection.TestItem(i) >= 0 && PathOwner(w.entity[i]) == nullptr)
            receivers.push_back(w.entity[i]->GetObjectID());
    for (uint32_t id : receivers) {
        // Looked up by id each time, because an earlier paste may have deleted this object, for
        // example as a key of another receiver's path. The same lookup is repeated between the two
        // lists for that reason.
        BaseObject* receiver = BaseObject::GetObjectFromID(id);
        if (receiver == nullptr) continue;
        CopyPath(id, *receiver->GetPath(), m_object_path);
        if ((receiver = BaseObject::GetObjectFromID(id)) != nullptr)
            CopyPath(id, *receiver->GetTargetPath(), m_target_path);
    }
    C().SetCountText();  // keys were deleted and made
    C().RedrawAllViews();
}

// Aligns the path of each selected brush and entity with its target path, a selected key standing
// for its owner. Since AlignPaths retimes only segments that end at a selected key, selecting just
// the owner changes no speed.
void CMainFrame::OnMovieAligntimeofpoints()
{
    if (world == nullptr) return;
    World& w = *world;
    for (int i = 0; i < w.brush_count; i++)
        if (w.brush[i]->is_selected) AlignPaths(w.brush[i]->GetPath(), w.brush[i]->GetTargetPath());
    for (int i = 0; i < w.entity_count; i++) {
        if (w.entity_selection.TestItem(i) < 0) continue;
        BaseObject* owner = PathOwner(w.entity[i]);
        BaseObject* object = owner ? owner : w.entity[i];
        AlignPaths(object->GetPath(), object->GetTargetPath());
    }
}

// Renumbers all entities and then all brushes, and carries the links, paths, path parents, first
// selected id and traced id over to the new numbers. The order matters: collect the old ids,
// generate the new ones, and only then translate references, because the map must be complete
// before it is used.
void CMainFrame::OnToolsReindexallobjectids()
{
    if (world == nullptr) return;
    World& w = *world;
    std::vector<BaseObject*> objects;
    for (int i = 0; i < w.entity_count; i++) objects.push_back(w.entity[i]);
    for (int i = 0; i < w.brush_count; i++) objects.push_back(w.brush[i]);
    std::vector<uint32_t> old_ids;
    for (BaseObject* o : objects) {
        old_ids.push_back(o->GetObjectID());
        // Every old id is given up before the counter restarts, so a new id cannot meet an old one
        // still in use by an object further down the list.
        o->SetObjectID(BH_NONE);
    }
    BaseObject::SetLastObjectID(0);
    std::unordered_map<uint32_t, uint32_t> map;  // a later holder of a repeated id wins, as before
    for (size_t k = 0; k < objects.size(); k++) {
        objects[k]->GenerateNewObjectID();
        map[old_ids[k]] = objects[k]->GetObjectID();
    }
    // Every reference goes through the same map; one that named no object would now name some other object,
    // so it is dropped.
    const auto remap = [&map](SimpleList<uint32_t>& ids) {
        SimpleList<uint32_t> kept;
        for (int k = 0; k < ids.GetCount(); k++) {
            const auto found = map.find(ids.Get(k));
            if (found != map.end()) kept.Add(found->second);
        }
        ids = kept;
    };
    for (BaseObject* o : objects) {
        // The links are copied out first, because RemoveAllLinkedObjectsID discards them before
        // the translated ones are added back.
        SimpleList<uint32_t> links;
        for (int k = 0; k < o->GetLinkedObjectsCount(); k++) links.Add(o->GetLinkedObjectID(k));
        remap(links);
        o->RemoveAllLinkedObjectsID();
        for (int k = 0; k < links.GetCount(); k++) o->AddLinkedObjectID(links.Get(k));
        remap(*o->GetPath());
        remap(*o->GetTargetPath());
        if (Entity* e = o->GetEntity()) {
            const auto found = map.find(e->GetPathParent());
            // An entity whose parent id named no object is marked as having none; keeping the old
            // number could attach it to an unrelated object.
            e->SetPathParent(found != map.end() ? found->second : DETACHED_KEY_ID);
        }
    }
    const auto first = map.find(w.first_selected_id);
    w.first_selected_id = first != map.end() ? first->second : BH_NONE;
    // Unlike the first selected id, a traced id that matched no object is left as it is.
    if (const auto traced = map.find(traceing_id); traced != map.end()) traceing_id = traced->second;
    // Undo records name objects by id; after new ids they would act on other objects.
    w.GetUndoBuffer()->Empty();
    w.GetRedoBuffer()->Empty();
    C().UpdateUndoBuffer();
    C().project_file_need_save = 1;
    CBrackenhold2Doc::MarkFileAsDirty(true);
    ShowMessageBox(
        "Reindexing done succesfully. Some external references (e.g. movies) may not function properly after "
        "reindexing.",
        "Brackenhold2", MB_OK);
}

void CMainFrame::OnFileNewmovie()
{
    C().ClearAnimation(0xFFFFFFFF);
    C().RedrawAllViews();
}

void CMainFrame::OnFileLoadmovie()
{
    LoadMovieCommand(true, false);
}

void CMainFrame::OnFileMergemovie()
{
    LoadMovieCommand(false, false);
}

// Brushes and entities are counted together, so one of each is refused just like an empty
// selection.
void CMainFrame::OnFileLoadmovieforselection()
{
    World& w = *world;
    if (w.brush_selection.GetItemCount() + w.entity_selection.GetItemCount() != 1) {
        ShowMessageBox("Exactly one object must be selected.", "Brackenhold2", MB_OK);
        return;
    }
    LoadMovieCommand(true, true);
}

// Saves under the current movie name and asks for one only when there is none. False covers a
// cancelled dialog as well as a failed write, so true means that the movie was written.
bool CMainFrame::SaveMovie()
{
    if (world == nullptr || theInterface == nullptr) return false;
    const char* name = world->GetMovieName();
    if (name == nullptr || name[0] == 0) return SaveMovieAs();
    if (C().SaveMovie(name) == 0) return true;
    ShowMessageBox("Error writing to a file.", "Error", MB_OK);
    return false;
}

bool CMainFrame::SaveMovieAs()
{
    if (world == nullptr || theInterface == nullptr) return false;
    std::string path;
    if (!RunFileDialog(false, MOVIE_EXTENSION, MOVIE_FILTER, MOVIE_FOLDER, path)) return false;
    // The name is set before writing and remains set if the write fails, so the next SaveMovie
    // tries the same file without a dialog.
    world->SetMovieName(path.c_str());
    if (C().SaveMovie(world->GetMovieName()) == 0) return true;
    ShowMessageBox("Error writing to a file.", "Error", MB_OK);
    return false;
}

void CMainFrame::OnFileMergeDecals()
{
    std::string path;
    if (RunFileDialog(true, ".bhp", "Brackenhold project files (*.bhp)|*.bhp|All files (*.*)|*.*||",
                      "Brackenhold\\Projects\\", path))
        CBrackenhold2Doc::MergeDecals(path.c_str());
    C().RedrawAllViews();
}

void CMainFrame::OnSelectId()
{
    uint32_t id = 0;
    if (world && AskObjectID(id)) SelectByID(id);
}

// The id is stored without looking for an object, so an id that nothing carries yet can be traced.
void CMainFrame::OnTraceId()
{
    uint32_t id = 0;
    if (AskObjectID(id)) traceing_id = id;
}

// Edits the current decal colour in decal mode and the active brush colour otherwise, using the
// same dialog. Cancel leaves both untouched.
void CMainFrame::OnBrushColor()
{
    if (!theInterface || !world || !host) return;
    const bool decal = C().editor_state == ES_DECAL;
    const COLOR decal_color = world->GetCurrentDecalColor();
    const _D3DCOLORVALUE brush_color = C().active_brush_color;
    const float r = decal ? decal_color.r : brush_color.r, g = decal ? decal_color.g : brush_color.g,
                b = decal ? decal_color.b : brush_color.b;
    // Turns a channel into 0..255, cutting off the fraction: 0.5 gives 127.5 and so 127. The test
    // for finite values comes first because converting NaN to an integer is undefined; such a
    // channel becomes 0.
    const auto byte = [](float v) {
        const float scaled = v * 255.0f;
        return std::isfinite(scaled) ? uint32_t(std::clamp(scaled, 0.0f, 255.0f)) : 0u;
    };
    // The dialog's colour holds red in the lowest byte, so red 255, green 128, blue 0 is 0x0080FF.
    uint32_t gdi = byte(r) | (byte(g) << 8) | (byte(b) << 16);
    if (!host->ChooseColor(gdi, custom_colors)) return;
    const uint32_t R = gdi & 0xFF, G = (gdi >> 8) & 0xFF, B = (gdi >> 16) & 0xFF;
    if (decal) {
        COLOR c;
        c.r = float(R) / 255.0f, c.g = float(G) / 255.0f, c.b = float(B) / 255.0f, c.a = 0.0f;
        // The packed decal colour has red and blue the other way round from the dialog's value:
        // the same 255, 128, 0 becomes 0xFF8000 here. It must agree with the float channels set
        // just before.
        c.dw_color = (R << 16) | (G << 8) | B;
        world->SetDecalColor(c);
        return;
    }
    C().active_brush_color = {float(R) / 255.0f, float(G) / 255.0f, float(B) / 255.0f, 0.0f};
    C().ChangeBrushColor();
}

// Pairs each command id with the action to run and, where one is given, a function reporting its
// state. The table is built on the first call and shared afterwards; the actions capture nothing
// and work on the frame passed to them, so no entry is tied to one window.
const std::vector<std::pair<uint32_t, ObjectCommandEntry>>& ObjectCommandEntries()
{
    // clang-format off
    static const std::vector<std::pair<uint32_t, ObjectCommandEntry>> entries = {
        // File
        {32930, {[](CMainFrame& f) { f.OnFileNewmovie(); }, nullptr}},
        {32926, {[](CMainFrame& f) { f.OnFileLoadmovie(); }, nullptr}},
        {33018, {[](CMainFrame& f) { f.OnFileLoadmovieforselection(); }, nullptr}},
        {32931, {[](CMainFrame& f) { f.OnFileMergemovie(); }, nullptr}},
        {32925, {[](CMainFrame& f) { f.SaveMovie(); }, nullptr}},
        {32957, {[](CMainFrame& f) { f.SaveMovieAs(); }, nullptr}},
        {32938, {[](CMainFrame&) { if (theDocument) theDocument->OnFileExport(); }, EnabledState}},
        {33022, {[](CMainFrame& f) { f.OnFileMergeDecals(); }, nullptr}},
        // Edit
        {32958, {[](CMainFrame& f) { f.OnEditCopypath(); }, nullptr}},
        {32959, {[](CMainFrame& f) { f.OnEditPastepath(); }, nullptr}},
        // Brush
        {32812, {[](CMainFrame& f) { f.OnBrushColor(); }, EnabledState}},
        // Tools
        {257, {[](CMainFrame& f) { f.OnToolsReindexallobjectids(); }, nullptr}},
        {33019, {[](CMainFrame&) { C().LogEntities(false); }, nullptr}},
        {33020, {[](CMainFrame&) { C().LogEntities(true); }, nullptr}},
        // Selection
        {32914, {[](CMainFrame&) { C().CenterToSelection(); }, EnabledState}},
        // View
        {259, {[](CMainFrame&) {
                   std::string text;
                   C().GetLevelSummary(text);
                   DlgSummary dialog(text);
                   DoModal(dialog);
               }, nullptr}},
        // Movie
        {32965, {[](CMainFrame& f) { f.OnMovieAligntimeofpoints(); }, nullptr}},
        // Keys without a menu item
        {33007, {[](CMainFrame& f) { f.OnSelectId(); }, nullptr}},
        {33010, {[](CMainFrame& f) { f.OnTraceId(); }, nullptr}},
    };
    // clang-format on
    return entries;
}
