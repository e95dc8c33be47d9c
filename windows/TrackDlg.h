#pragma once
// The Tracks window (`CTrackDlg`) around the time-line control: tracklist files, the total time, the zoom,
// scrolling, track lines, grid and snapping; and its two small dialogs, a new line's name and colour
// (`CTrackNewLine`) and a key point's properties (`CKeyPointProperties`). Only their state and commands are
// here; the widgets that show them live in windows/ui. Questions and messages go through the dialog host.

#include "platform/DialogHost.h"
#include "windows/Track.h"

#include <cstdint>
#include <string>

class CTrackNewLine : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 251;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "CTrackNewLine"; }

    std::string m_name;
    uint32_t m_color = 0;  // COLORREF
};

class CKeyPointProperties : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 253;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "CKeyPointProperties"; }

    uint32_t m_color = 0;
    std::string m_comment;
    std::string m_script;  // "\r\n" line ends, as scripts are stored
    uint8_t sync_required = 0;
};

// Run modally through the dialog host (the controller's OnTrackEdit); its window closes through Cancel.
class CTrackDlg : public DialogModel {
public:
    static constexpr int TEMPLATE_ID = 249;
    int GetTemplateID() const override { return TEMPLATE_ID; }
    const char* GetDialogName() const override { return "CTrackDlg"; }
    static constexpr int MIN_ZOOM = 30;
    static constexpr int MAX_ZOOM = 500;

    struct ScrollBar {
        int min = 0, max = 0, page = 0, pos = 0;
    };

    CTrackDlg();
    CTrackDlg(const CTrackDlg&) = delete;
    CTrackDlg& operator=(const CTrackDlg&) = delete;

    // The control's client size in pixels (the widget tells it before OnInitDialog and at every resize).
    void SetControlSize(int width, int height);
    // new_pos: a time in seconds, or negative to keep the time at the left edge.
    void SetTrackParams(float total_time, float resolution, float old_resolution, float new_pos);
    // Writes the tracklist to m_track_name. 0, or -1 (read-only file, file not created, a write that failed:
    // the previous file then stays as it was).
    int SaveTrack();

    void OnInitDialog();
    // Enter: the widget has put the fields into m_total_time and m_zoom.
    void OnOK();
    void OnZoomSpin(int new_position);
    // Scroll-bar requests: SB_* codes below; `position` for thumb requests.
    enum ScrollCode { SB_LINELEFT, SB_LINERIGHT, SB_PAGELEFT, SB_PAGERIGHT, SB_THUMBPOSITION, SB_THUMBTRACK };
    void OnHScroll(ScrollCode code, int position);
    void OnVScroll(ScrollCode code, int position);
    void OnNew();
    void OnLoad();
    // "Save": false when the tracklist was not saved (no name chosen, or the save failed).
    bool OnSave();
    bool OnSaveAs();
    void OnNewTrack();
    void OnDelTrack();
    void OnUp();
    void OnDown();
    void OnGrid();
    void OnSnap();
    void OnEngineUpdate();
    // Escape or the close box: true when the window may close (No, or Yes with a save that worked).
    bool OnClose();

    CTrack m_track;
    ScrollBar m_track_hscroll;
    ScrollBar m_track_vscroll;
    float m_total_time = 0.0f;
    int m_zoom = 0;
    float m_resolution = 0.1f;
    std::string m_track_name;
    std::string title;
    // The grid and snap bits, kept with the controller's flags.
    uint32_t flags = 0;

private:
    bool LoadFile(const std::string& path);
    void SetDefaults();
    void Untitled();
    void ClampScroll(ScrollBar& bar, ScrollCode code, int position);
    bool RunKeyPointProperties(SKeyPoint& key, bool& sync_required);

    int control_width = 0;
    int control_height = 0;
};
