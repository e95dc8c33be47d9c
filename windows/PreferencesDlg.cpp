/*
 * Keeps the preferences page in step with two owners of data: the controller (`theInterface`) for
 * settings and the scene (`world`) for project texts and game types. OnInitDialog loads the
 * offered game types and then InitData copies the current values into the members; after that each
 * handler updates its member and writes the value on. Either owner may be null, in which case its
 * part is skipped. Scene texts go through ChangeSceneText, so the project is marked as changed
 * when the stored text really differs. The game list is edited in `selected_games` and written
 * back as a whole by WriteGames.
 */
#include "windows/PreferencesDlg.h"

#include "foundation/DefFileObject.h"
#include "platform/CaseCompare.h"
#include "platform/DialogHost.h"
#include "platform/NumberText.h"
#include "scene/World.h"
#include "shell/Brackenhold2Doc.h"
#include "shell/Interface.h"

#include <algorithm>
#include <cstring>

namespace {

// Maps a check to the controller's byte, so that InitData and OnCheck share one table. Both
// callers dereference the result untested: a new value before CHECK_COUNT needs a case here, or
// InitData would read through null.
unsigned char* CheckMember(CInterface& c, PreferencesDlg::Check check)
{
    switch (check) {
        case PreferencesDlg::CHECK_CLIP_BOX_COMPILATION:
            return &c.clip_box_compilation;
        case PreferencesDlg::CHECK_SMOOTH_SHADOWS:
            return &c.smooth_shadows;
        case PreferencesDlg::CHECK_SUBDIVIDE_WORLD:
            return &c.subdivide_world;
        case PreferencesDlg::CHECK_SAVE_FINALMAP:
            return &c.save_finalmap;
        case PreferencesDlg::CHECK_RENDER_GROUPS:
            return &c.create_render_groups;
        case PreferencesDlg::CHECK_METRIC_UNITS:
            return &c.use_metric_units;
        case PreferencesDlg::CHECK_MULTISELECTION:
            return &c.multiselection_as_default;
        default:
            return nullptr;
    }
}

// Copies text into a scene buffer of `size` bytes, cut to fit and terminated.
void CopyInto(char* buffer, size_t size, const std::string& text)
{
    // `size` must be at least 1, because `size - 1` is unsigned and leaves the room for the
    // terminator.
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Copies text into a scene buffer of the project (map file, map name); true when the buffer changed.
bool ChangeSceneText(char* buffer, size_t size, const std::string& text)
{
    // The comparison is made after the cut: a text that differs from the stored one only beyond
    // the buffer's end does not count as a change.
    const std::string before = buffer;
    CopyInto(buffer, size, text);
    return before != buffer;
}

// The map file, map name, movie name and games are saved with the project: a change to one of them is a
// change to save, so the close and New questions ask before it could be lost.
void MarkProjectChanged()
{
    // Without a controller neither the flag nor the document is marked.
    if (!theInterface) return;
    theInterface->project_file_need_save = 1;
    CBrackenhold2Doc::MarkFileAsDirty(true);
}

}  // namespace

void PreferencesDlg::OnInitDialog()
{
    available_mp_games.clear();
    DefFileObject def(GAMES_FILE);
    if (def.OpenSection("Multiplayer Games")) {
        // The size is tested first, so no further command is read once 64 names are stored.
        // Entries without a name are skipped and do not count.
        while (int(available_mp_games.size()) < MAX_AVAILABLE_GAMES && def.OpenNextCommand()) {
            const char* name = def.GetCommandName();
            if (!name || !*name) continue;
            std::string text(name);
            // 31 characters and the terminator fill the 32 bytes that WriteGames gives each game,
            // so a name taken from this list is stored uncut.
            if (text.size() > MAX_GAME_NAME) text.resize(MAX_GAME_NAME);
            available_mp_games.push_back(std::move(text));
        }
    }
    InitData();
}

// The two halves differ when their owner is missing: without a scene the texts and games are
// emptied, without a controller the settings keep their last values.
void PreferencesDlg::InitData()
{
    if (world) {
        m_mapname = world->GetMapFile();
        m_map_name = world->GetMapName();
        m_movie_name = world->GetMovieName() ? world->GetMovieName() : "";
        selected_games.clear();
        // The count is brought into 0..8 before it is used to index the scene's games.
        const int count = std::clamp(world->GetMPGamesCount(), 0, MAX_SELECTED_GAMES);
        for (int i = 0; i < count; i++) selected_games.emplace_back(world->GetMPGamePtr(i));
    } else {
        m_mapname.clear(), m_map_name.clear(), m_movie_name.clear();
        selected_games.clear();
    }
    if (theInterface) {
        CInterface& c = *theInterface;
        m_method = c.lighting_method;
        m_detail = c.lightmap_detail;
        for (int k = 0; k < CHECK_COUNT; k++) m_checks[k] = *CheckMember(c, Check(k)) != 0;
        m_voxel = std::to_string(c.voxel_size);
        m_undo_states = c.undo_states;
        m_update_dir = c.update_dir;
    }
    available_choice = available_mp_games.empty() ? -1 : 0;
    selected_choice = -1;
    add_enabled = int(selected_games.size()) < MAX_SELECTED_GAMES;
    remove_enabled = false;
}

void PreferencesDlg::OnMethod(int method)
{
    m_method = std::clamp(method, 0, 2);
    if (theInterface) theInterface->lighting_method = m_method;
}

void PreferencesDlg::OnDetail(int detail)
{
    m_detail = std::clamp(detail, 0, 2);
    if (theInterface) theInterface->lightmap_detail = m_detail;
}

void PreferencesDlg::OnCheck(Check check, bool checked)
{
    // Guards both the `m_checks` index and the dereference below, since CheckMember returns null
    // for other values.
    if (check < 0 || check >= CHECK_COUNT) return;
    m_checks[check] = checked;
    if (!theInterface) return;
    *CheckMember(*theInterface, check) = checked ? 1 : 0;
    // Called after the new unit flag is stored, and for this check alone.
    if (check == CHECK_METRIC_UNITS) theInterface->SetSizeText();
}

void PreferencesDlg::OnChangeVoxel(const std::string& text)
{
    std::string digits;
    // "1a2b3" becomes "123" and is stored as 123. With at most 8 digits the largest value is
    // 99999999, which fits a 32-bit int.
    for (char ch : text)
        if (ch >= '0' && ch <= '9' && digits.size() < MAX_VOXEL_DIGITS) digits += ch;
    m_voxel = digits;
    if (theInterface) theInterface->voxel_size = digits.empty() ? 0 : bh::Atoi(digits.c_str());
}

void PreferencesDlg::OnChangeMapFile(const std::string& text)
{
    // Cut to the 259 characters the scene's buffer can hold beside its terminator, so the page
    // shows what is stored.
    m_mapname = text.substr(0, MAX_SCENE_TEXT);
    if (world && ChangeSceneText(world->map_file, sizeof world->map_file, m_mapname)) MarkProjectChanged();
}

void PreferencesDlg::OnChangeMapName(const std::string& text)
{
    m_map_name = text.substr(0, MAX_SCENE_TEXT);
    if (world && ChangeSceneText(world->map_name, sizeof world->map_name, m_map_name)) MarkProjectChanged();
}

void PreferencesDlg::OnChangeMovieName(const std::string& text)
{
    m_movie_name = text;
    if (!world) return;
    // A copy is taken because the name is about to be replaced. The new name is read back rather
    // than compared with `text`, and a null name counts as empty on both sides.
    const std::string before = world->GetMovieName() ? world->GetMovieName() : "";
    world->SetMovieName(text.c_str());
    if (before != (world->GetMovieName() ? world->GetMovieName() : "")) MarkProjectChanged();
}

bool PreferencesDlg::OnChangeUndoStates(const std::string& text)
{
    int value = 0;
    if (!bh::ParseInt(text, value) || value < 0 || value > MAX_UNDO_STATES) {
        ShowMessageBox("Please enter an integer between 0 and 100.", "Brackenhold2", MB_OK | MB_ICONWARNING);
        // The page returns to the value still in force, so the refused text does not stay in the
        // member.
        if (theInterface) m_undo_states = theInterface->undo_states;
        return false;
    }
    m_undo_states = value;
    if (theInterface) theInterface->undo_states = value;
    return true;
}

void PreferencesDlg::OnChangeUpdateDir(const std::string& text)
{
    m_update_dir = text;
    if (theInterface) theInterface->update_dir = text;
}

void PreferencesDlg::OnUndoPurge()
{
    if (!world) return;
    world->GetUndoBuffer()->Empty();
    world->GetRedoBuffer()->Empty();
}

void PreferencesDlg::OnSelchangeAvailable(int index)
{
    // An index outside the list becomes -1, which OnButton1 takes as nothing chosen.
    available_choice = (index >= 0 && size_t(index) < available_mp_games.size()) ? index : -1;
}

void PreferencesDlg::OnSelchangeList1(int index)
{
    selected_choice = (index >= 0 && size_t(index) < selected_games.size()) ? index : -1;
    remove_enabled = selected_choice >= 0;
}

void PreferencesDlg::OnButton1()
{
    if (available_choice < 0 || size_t(available_choice) >= available_mp_games.size()) return;
    const std::string& game = available_mp_games[available_choice];
    // Games are compared without regard to case, so one already selected in another spelling is
    // not added twice.
    const bool present = std::any_of(selected_games.begin(), selected_games.end(),
                                     [&](const std::string& s) { return bh::EqualsIgnoreCase(s, game); });
    // The scene holds at most 8: a full list takes no more, whatever the button showed.
    if (!present && int(selected_games.size()) < MAX_SELECTED_GAMES) selected_games.push_back(game);
    add_enabled = int(selected_games.size()) < MAX_SELECTED_GAMES;
    // Runs even when nothing was added; WriteGames then finds no difference and leaves the project
    // unmarked.
    WriteGames();
}

void PreferencesDlg::OnButton15()
{
    if (selected_choice < 0 || size_t(selected_choice) >= selected_games.size()) return;
    selected_games.erase(selected_games.begin() + selected_choice);
    // After the erase the old index would point at the following game, so the choice is dropped
    // and a second press removes nothing.
    selected_choice = -1;
    add_enabled = int(selected_games.size()) < MAX_SELECTED_GAMES;
    remove_enabled = false;
    WriteGames();
}

void PreferencesDlg::WriteGames()
{
    if (!world) return;
    const int count = std::min(int(selected_games.size()), MAX_SELECTED_GAMES);
    bool changed = world->GetMPGamesCount() != count;
    world->SetMPGamesCount(count);
    // The call stands before `|| changed` on purpose: the other way round, a change already found
    // would skip the remaining copies. Removing the first of three games sets `changed` through
    // the count (3 to 2), and slots 0 and 1 must still be rewritten.
    for (int i = 0; i < count; i++) changed = ChangeSceneText(world->GetMPGamePtr(i), 32, selected_games[i]) || changed;
    if (changed) MarkProjectChanged();
}
