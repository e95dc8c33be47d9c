#pragma once
// The tracklist: named track lines of key points along a time axis in seconds, each key point starting a
// coloured segment that lasts until the next one, and `CTrack`, the time-line control that owns and edits
// them. The control's state, geometry, hit test and mouse editing are here; the widget that paints what
// `RulerTicks`, `Segments` and `Markers` give and forwards the mouse lives in windows/ui.

#include "foundation/SimpleList.h"
#include "platform/Point.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class UChunkFile;

struct SKeyPoint {
    float m_time = 0.0f;
    uint32_t m_color = 0xFFFFFF;  // COLORREF of the segment that starts here
    std::string m_comment;        // shown in the segment; empty for none
    std::string m_script;         // the event's script
};

struct STrackLine {
    STrackLine() = default;
    ~STrackLine();
    STrackLine(const STrackLine&) = delete;
    STrackLine& operator=(const STrackLine&) = delete;
    // Inserts an owned key point before the first key point whose time is later than `time`; returns its index.
    int InsertKeyPoint(SKeyPoint* key, float time);
    // Removes and frees key point `index` (an index out of range does nothing).
    void DeleteKeyPoint(int index);
    SKeyPoint* Key(int index) const { return m_keyPoints.Get(index); }
    int KeyCount() const { return m_keyPoints.GetCount(); }

    SimpleList<SKeyPoint*> m_keyPoints;  // owned, in ascending time
    std::string m_name;
    uint32_t m_default_color = 0xFFFFFF;
};

// The parts of the control a change asks to be painted again.
enum TrackRepaint { TR_ALL, TR_TIME_AREA, TR_ROW, TR_SYNC_STRIP };

class CTrack {
public:
    static constexpr int ROW_HEIGHT = 20;
    static constexpr int RULER_HEIGHT = 30;
    static constexpr int HIT_PIXELS = 4;
    static constexpr uint32_t GRID_FLAG = 1;  // bits of the controller's flags
    static constexpr uint32_t SNAP_FLAG = 2;

    CTrack() = default;
    ~CTrack();
    CTrack(const CTrack&) = delete;
    CTrack& operator=(const CTrack&) = delete;

    // Data.
    void CreateTrackLine(const char* name, unsigned long default_color);
    // Removes and frees the selected line and clears the selection; nothing without a selection.
    void DeleteSelectedLine();
    void MoveUp();
    void MoveDown();
    // del set: frees every line; otherwise keeps the lines (names, colours) and frees their key points.
    void NewTrack(unsigned char del);
    // Writes chunk "General" and one chunk "Track" per line into an open chunk file. 0, or -1 when a chunk
    // could not be written.
    int Save(UChunkFile& file);
    // Reads the chunks and appends their lines. The whole file is checked first (every array's length, the
    // counts, finite times in ascending order); a damaged file appends nothing, keeps the time range and
    // returns -1 (logged). 0 on success.
    int Load(UChunkFile& file);
    // Sizes the segment after key point `key` of line `line` from the event its script starts (a movie path's
    // length, or the seconds written in a speech text). The next key point is appended at time + 1 s when
    // `key` is the last one and the script names an event; durations are held to finite values >= 0 and to
    // the key point after the next one, so the order of the line stays.
    void SizeNextSegment(int line, int key);

    STrackLine* Line(int index) const { return m_track_lines.Get(index); }
    int LineCount() const { return m_track_lines.GetCount(); }

    // View.
    void SetClientSize(int width, int height);
    void SetInfo(float min, float max, float line, float page, float visible);
    void SetXPosition(float pos, unsigned char bPaint);
    void SetYPosition(int pos, unsigned char bPaint);
    // The width of the time area (the client width minus the name column) and the pixel of a time.
    int TimeAreaWidth() const { return client_width - m_fix_area_width; }
    int XOfTime(float t) const;
    // The time under pixel column x of the client; m_pos when the time area has no width.
    float TimeOfX(int x) const;
    void FindMouseValues(CPoint point);

    // Mouse, in client coordinates.
    void OnLButtonDown(CPoint point);
    void OnLButtonUp(CPoint point);
    void OnRButtonDown(CPoint point);
    void OnRButtonUp(CPoint point);
    void OnLButtonDblClk(CPoint point);
    void OnRButtonDblClk(CPoint point);
    void OnMouseMove(CPoint point);

    // What to paint. Ticks of the ruler from left to right; segment fills and markers of shown row `row`.
    struct Tick {
        int x;
        bool is_labelled;
        std::string label;  // "%1.2f" of the tick's time on labelled ticks
    };
    struct Segment {
        int x0, x1;
        uint32_t color;
        std::string comment;
        uint32_t text_color;  // white on dark fills, black on light ones
    };
    std::vector<Tick> RulerTicks() const;
    std::vector<Segment> Segments(int row) const;
    std::vector<int> Markers(int row) const;  // x of each key point shown
    // Grid lines of the time area: quarter seconds (light) and whole seconds (darker), as x positions.
    void GridLines(std::vector<int>& quarters, std::vector<int>& seconds) const;

    // Where the widget sends repaint requests; empty asks nothing.
    std::function<void(TrackRepaint, int row)> repaint;
    // The controller's flags (grid bit 0, snap bit 1); the window points it at the controller's.
    const uint32_t* flags = nullptr;
    // Runs the key point properties and the rename dialogs; the widget's window installs them. They return
    // true on OK. Empty: double-clicks on a key point or on a name change nothing.
    std::function<bool(SKeyPoint& key, bool& sync_required)> edit_key_point;
    std::function<bool(std::string& name)> rename_line;

    SimpleList<STrackLine*> m_track_lines;  // owned, display order
    float m_min = 0.0f;
    float m_max = 100.0f;
    float m_line = 5.0f;
    float m_page = 10.0f;
    float m_visible = 100.0f;
    float m_pos = 0.0f;
    float m_syncline = 0.0f;
    int m_fix_area_width = 150;
    int m_line_pos = 0;
    int m_selected = -1;
    int m_mouse_key = -1;
    int m_mouse_segment = -1;
    int m_mouse_x_orig = 0;
    uint8_t m_mouse_button[4] = {};

private:
    bool IsSnapOn() const { return flags && (*flags & SNAP_FLAG); }
    STrackLine* SelectedLine() const;
    void Repaint(TrackRepaint what, int row = -1) const;
    int ShownRow(int line) const { return line - m_line_pos; }
    void DragSegment(STrackLine& line, int x);
    void DragKeyPoint(STrackLine& line, float mouse_time);
    void ShiftLaterKeyPoints(float old_time, float delta);

    int client_width = 0;
    int client_height = 0;
};
