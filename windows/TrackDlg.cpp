/*
 * Runs the tracklist dialog around one `CTrack`: it turns zoom, total time and window size into
 * scroll ranges, scroll positions back into times, and handles loading, saving and the buttons.
 * Almost every change of time range, zoom or line count ends in `SetTrackParams`, which refits
 * both scroll bars and hands the new range to the control. `m_resolution` is the seconds per
 * horizontal scroll unit and has to follow `m_zoom` as 10 / zoom. The grid and snap flags live in
 * a copy here, which `m_track` reads through a pointer and the buttons mirror to the interface.
 */
#include "windows/TrackDlg.h"

#include "foundation/UChunkFile.h"
#include "platform/CaseCompare.h"
#include "platform/FileDialog.h"
#include "platform/Paths.h"
#include "shell/Interface.h"
#include "shell/Log.h"
#include "windows/SmallDialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float DEFAULT_TOTAL_TIME = 10.0f;
// Must agree with `DEFAULT_ZOOM`: 10 / 100 = 0.1 seconds per scroll unit.
constexpr float DEFAULT_RESOLUTION = 0.1f;
constexpr int DEFAULT_ZOOM = 100;
constexpr const char* TRACK_FILTER_OPEN = "Track Files (*.trk)|*.trk|All Files (*.*)|*.*||";
constexpr const char* TRACK_FILTER_SAVE = "Tracklist Files (*.trk)|*.trk|All Files (*.*)|*.*||";

// Without an interface the result is 0, so grid and snap start switched off.
uint32_t ControllerFlags()
{
    return theInterface ? theInterface->GetFlags() : 0;
}

}  // namespace

CTrackDlg::CTrackDlg()
{
    // The control keeps this pointer and the lambda below keeps `this`, so the dialog has to stay
    // at one address while `m_track` is in use.
    m_track.flags = &flags;
    m_track.edit_key_point = [this](SKeyPoint& key, bool& sync_required) {
        return RunKeyPointProperties(key, sync_required);
    };
    m_track.rename_line = [](std::string& name) {
        CRenameDlg rename;
        rename.SetName(name);
        if (DoModal(rename) != IDOK) return false;
        name = rename.GetName();
        return true;
    };
}

// `SetTrackParams` takes its page sizes and visible time from the size stored here, so a size has
// to be set before those come out right.
void CTrackDlg::SetControlSize(int width, int height)
{
    control_width = width;
    control_height = height;
    m_track.SetClientSize(width, height);
}

// Refits both scroll bars and the control's time range. One horizontal unit is `resolution`
// seconds and 10 pixels wide: with 10 s, resolution 0.1 and a time area of 650 pixels, the maximum
// is 100, the page 65 and the visible time 6.5 s.
void CTrackDlg::SetTrackParams(float total_time, float resolution, float old_resolution, float new_pos)
{
    const int w = m_track.TimeAreaWidth(), h = control_height;
    ScrollBar& bar = m_track_hscroll;
    bar.min = 0;
    // The cap of 1.0e9 keeps the quotient inside the range of int before the conversion.
    bar.max = resolution > 0.0f ? int(std::clamp(total_time / resolution, 0.0f, 1.0e9f)) : 0;
    bar.page = std::max(w / 10, 0);
    // A `new_pos` of 0 or more is a time in seconds to scroll to. A negative one keeps the time at
    // the left edge across a zoom: position 40 at 0.1 is 4 s, and at 0.05 becomes 80. An
    // `old_resolution` of 0 therefore returns to the start.
    if (new_pos >= 0.0f)
        bar.pos = resolution > 0.0f ? int(std::min(new_pos / resolution, 1.0e9f)) : 0;
    else if (resolution > 0.0f)
        bar.pos = int(std::clamp(float(bar.pos) * old_resolution / resolution, 0.0f, 1.0e9f));
    m_track.SetInfo(0.0f, total_time, 0.1f, 10.0f, float(w) * resolution * 0.1f);
    m_track_vscroll.min = 0;
    m_track_vscroll.max = m_track.LineCount() - 1;
    // Counts whole rows below the ruler: a height of 230 gives (230 - 30) / 20 = 10.
    m_track_vscroll.page = std::max((h - CTrack::RULER_HEIGHT) / CTrack::ROW_HEIGHT, 0);
    m_track_vscroll.pos = m_track.m_line_pos;
}

int CTrackDlg::SaveTrack()
{
    if (bh::IsReadOnlyFile(m_track_name)) {
        ShowMessageBox("Track file is read only! Check it out from vaultrun.", "Warning", MB_OK | MB_ICONWARNING);
        return -1;
    }
    UChunkFile file(m_track_name.c_str(), CFM_Create);
    // The chunk file is written beside the old one and put in its place by the last close only.
    if (!file.IsValid() || m_track.Save(file) != 0 || !file.CloseChunkFile()) {
        LOG("Tracklist %s could not be written", m_track_name.c_str());
        return -1;
    }
    return 0;
}

void CTrackDlg::SetDefaults()
{
    m_total_time = DEFAULT_TOTAL_TIME;
    m_zoom = DEFAULT_ZOOM;
    m_resolution = DEFAULT_RESOLUTION;
}

void CTrackDlg::Untitled()
{
    title = "Tracklist - Untitled";
    m_track_name.clear();
}

// Appends the file's lines to those already in `m_track`, so a caller replacing a tracklist
// empties it first. On failure the dialog's own values stay as they were, and the caller chooses
// the defaults and title.
bool CTrackDlg::LoadFile(const std::string& path)
{
    UChunkFile file(path.c_str(), CFM_Open);
    if (!file.IsValid() || m_track.Load(file) != 0) return false;
    m_total_time = m_track.m_max;
    m_resolution = DEFAULT_RESOLUTION;
    m_zoom = DEFAULT_ZOOM;
    title = "Tracklist - " + path;
    return true;
}

void CTrackDlg::OnInitDialog()
{
    if (m_track_name.empty()) {
        SetDefaults();
        Untitled();
    } else if (!LoadFile(m_track_name)) {
        SetDefaults();
        ShowMessageBox("Error reading from file while loading last used tracklist.", "Tracks", MB_OK | MB_ICONWARNING);
        Untitled();
    }
    flags = ControllerFlags();
    SetTrackParams(m_total_time, m_resolution, 0.0f, -1.0f);
}

void CTrackDlg::OnOK()
{
    if (!std::isfinite(m_total_time) || m_total_time < 0.0f) m_total_time = 0.0f;
    // Clamped before the division below, so that only a zoom within the limits sets the
    // resolution.
    m_zoom = std::clamp(m_zoom, MIN_ZOOM, MAX_ZOOM);
    const float old_resolution = m_resolution;
    m_resolution = 10.0f / float(m_zoom);
    SetTrackParams(m_total_time, m_resolution, old_resolution, -1.0f);
}

void CTrackDlg::OnZoomSpin(int new_position)
{
    // The zoom the spin moved to, not the one it left.
    m_zoom = std::clamp(new_position, MIN_ZOOM, MAX_ZOOM);
    const float old_resolution = m_resolution;
    m_resolution = 10.0f / float(m_zoom);
    SetTrackParams(m_total_time, m_resolution, old_resolution, -1.0f);
}

void CTrackDlg::ClampScroll(ScrollBar& bar, ScrollCode code, int position)
{
    int pos = bar.pos;
    switch (code) {
        case SB_LINELEFT:
            pos -= 1;
            break;
        case SB_LINERIGHT:
            pos += 1;
            break;
        case SB_PAGELEFT:
            pos -= bar.page;
            break;
        case SB_PAGERIGHT:
            pos += bar.page;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            pos = position;
            break;
    }
    // The last position still shows a full page: maximum 100 and page 65 give 36. When the page
    // exceeds the range, or the maximum is -1 because there are no lines, the outer max wins and
    // the position is `bar.min`.
    bar.pos = std::max(bar.min, std::min(pos, bar.max - std::max(bar.page, 1) + 1));
}

void CTrackDlg::OnHScroll(ScrollCode code, int position)
{
    ClampScroll(m_track_hscroll, code, position);
    const int range = m_track_hscroll.max - m_track_hscroll.min;
    // A range of nothing (no total time) keeps the time line at its start.
    const float time = range > 0 ? float(m_track_hscroll.pos) / float(range) * m_total_time : 0.0f;
    m_track.SetXPosition(time, 1);
}

void CTrackDlg::OnVScroll(ScrollCode code, int position)
{
    ClampScroll(m_track_vscroll, code, position);
    m_track.SetYPosition(m_track_vscroll.pos, 1);
}

void CTrackDlg::OnNew()
{
    const int answer =
        ShowMessageBox("Contens of all tracks will be deleted. Do you want to delete individual track too?", "Tracks",
                       MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    // Yes frees the lines themselves; No keeps their names and colours and frees only their key
    // points.
    m_track.NewTrack(answer == IDYES ? 1 : 0);
    SetDefaults();
    Untitled();
    SetTrackParams(m_total_time, m_resolution, 0.0f, -1.0f);
}

void CTrackDlg::OnLoad()
{
    FileDialogModel dialog;
    dialog.is_open = true;
    dialog.default_extension = "*.trk";
    dialog.filter = TRACK_FILTER_OPEN;
    if (DoModal(dialog) != IDOK) return;
    m_track_name = dialog.path;
    // Has to come before `LoadFile`, which appends. After a failed load the tracklist is thus
    // empty and untitled.
    m_track.NewTrack(1);
    if (!LoadFile(m_track_name)) {
        ShowMessageBox(("Error reading from file " + m_track_name).c_str(), "Tracks", MB_OK | MB_ICONWARNING);
        SetDefaults();
        Untitled();
    }
    SetTrackParams(m_total_time, m_resolution, m_resolution, 0.0f);
}

// True only when the file was written; `OnClose` relies on this to decide whether the window may
// go.
bool CTrackDlg::OnSave()
{
    if (m_track_name.empty()) return OnSaveAs();
    return SaveTrack() == 0;
}

bool CTrackDlg::OnSaveAs()
{
    FileDialogModel dialog;
    dialog.is_open = false;
    dialog.default_extension = "*.trk";
    dialog.filter = TRACK_FILTER_SAVE;
    dialog.path = m_track_name;
    if (DoModal(dialog) != IDOK) return false;
    if (dialog.path.empty()) {
        ShowMessageBox("Name could not be empty string.", "Tracks", MB_OK | MB_ICONWARNING);
        return false;
    }
    // Saving under the current name, in whatever letter case, skips the overwrite question.
    if (!m_track_name.empty() && bh::EqualsIgnoreCase(dialog.path, m_track_name)) return SaveTrack() == 0;
    if (bh::IsRegularFile(dialog.path) && ShowMessageBox("Tracklist with this name already exists. Overwrite?",
                                                         "Tracks", MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2) != IDYES)
        return false;
    const std::string previous = m_track_name;
    // `SaveTrack` writes to `m_track_name`, so the new name is set before the call.
    m_track_name = dialog.path;
    if (SaveTrack() != 0) {
        m_track_name = previous;  // the tracklist still belongs to the file it came from
        return false;
    }
    title = "Tracks - " + m_track_name;
    return true;
}

void CTrackDlg::OnNewTrack()
{
    CTrackNewLine dialog;
    dialog.m_name = "Track " + std::to_string(m_track.LineCount() + 1);
    const uint32_t blue = uint32_t(std::rand() % 256), green = uint32_t(std::rand() % 256),
                   red = uint32_t(std::rand() % 256);
    // COLORREF order, red in the lowest byte: red 255, green 128, blue 0 gives 0x0080FF.
    dialog.m_color = red | (green << 8) | (blue << 16);
    if (DoModal(dialog) != IDOK) return;
    m_track.CreateTrackLine(dialog.m_name.c_str(), dialog.m_color);
    SetTrackParams(m_total_time, m_resolution, m_resolution, -1.0f);
}

void CTrackDlg::OnDelTrack()
{
    m_track.DeleteSelectedLine();
    // The line count sets the vertical range, so it is refreshed here; equal resolutions mean no
    // zoom change.
    SetTrackParams(m_total_time, m_resolution, m_resolution, -1.0f);
}

void CTrackDlg::OnUp()
{
    m_track.MoveUp();
}

void CTrackDlg::OnDown()
{
    m_track.MoveDown();
}

void CTrackDlg::OnGrid()
{
    flags ^= CTrack::GRID_FLAG;
    // Replaces only the grid bit, leaving the interface's other flags as they are now, not as they
    // were when the dialog copied them.
    if (theInterface)
        theInterface->SetFlags((theInterface->GetFlags() & ~CTrack::GRID_FLAG) | (flags & CTrack::GRID_FLAG));
    m_track.SetXPosition(std::trunc(m_track.m_pos), 1);
}

void CTrackDlg::OnSnap()
{
    flags ^= CTrack::SNAP_FLAG;
    if (theInterface)
        theInterface->SetFlags((theInterface->GetFlags() & ~CTrack::SNAP_FLAG) | (flags & CTrack::SNAP_FLAG));
}

void CTrackDlg::OnEngineUpdate()
{
    const std::string folder = theInterface ? theInterface->update_dir : std::string();
    // Without a folder the marker would land at the root of the file system.
    if (folder.empty()) {
        ShowMessageBox("No update folder is set (\"UpdateDir\"): the engine was not told.", "Tracks",
                       MB_OK | MB_ICONWARNING);
        return;
    }
    const std::string path = folder + "\\pokus.dat";
    UChunkFile file(path.c_str(), CFM_Create);
    // The close is checked too, since the file reaches its final name only then; nothing is
    // written into it in between.
    if (!file.IsValid() || !file.CloseChunkFile())
        ShowMessageBox(("The engine update file " + path + " could not be written.").c_str(), "Tracks",
                       MB_OK | MB_ICONWARNING);
}

bool CTrackDlg::OnClose()
{
    const int answer = ShowMessageBox("Do you want to save your changes?", "Tracks", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) return OnSave();  // a save that did not happen keeps the window open
    return true;
}

// The dialog edits copies, so on cancel both `key` and `sync_required` keep their values.
bool CTrackDlg::RunKeyPointProperties(SKeyPoint& key, bool& sync_required)
{
    CKeyPointProperties dialog;
    dialog.m_color = key.m_color;
    dialog.m_comment = key.m_comment;
    dialog.m_script = key.m_script;
    if (DoModal(dialog) != IDOK) return false;
    key.m_color = dialog.m_color;
    key.m_comment = dialog.m_comment;
    key.m_script = dialog.m_script;
    sync_required = dialog.sync_required != 0;
    return true;
}
