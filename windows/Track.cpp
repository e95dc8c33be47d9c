/*
 * Keeps a timeline of lines with timed key points, reads and writes it as chunks, and lets the
 * mouse edit it. A button press runs FindMouseValues, which records the selected line and the key
 * point or segment under the cursor; moves and double clicks act on that record. XOfTime and
 * TimeOfX convert between seconds and pixels from the scroll position and visible span. Nothing is
 * painted here: changes go to a repaint callback, and ticks, segments, markers and grid lines are
 * handed out as lists. Much of the code relies on the key points of a line being in ascending
 * time.
 */
#include "windows/Track.h"

#include "foundation/FileObject.h"
#include "foundation/UChunkFile.h"
#include "objects/BaseObject.h"
#include "platform/ByteOrder.h"
#include "platform/NumberText.h"
#include "shell/Log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr const char* GENERAL_CHUNK = "General";
constexpr const char* TRACK_CHUNK = "Track";
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLACK = 0x000000;
// Stays in place when no duration can be found for the movie or speech.
constexpr float NEXT_KEY_STEP = 1.0f;  // seconds after the last key point for a key point sizing appends

bool ReadU32(UChunkFile& file, int index, uint32_t& value)
{
    uint8_t bytes[4];
    // An array of another length is refused, so a damaged file cannot supply part of a number;
    // `value` is then unchanged.
    if (file.GetArrayLength(index) != 4 || !file.GetArray(index, bytes, sizeof(bytes))) return false;
    value = bh::ReadU32LE(bytes);
    return true;
}

bool ReadF32(UChunkFile& file, int index, float& value)
{
    uint32_t bits = 0;
    if (!ReadU32(file, index, bits)) return false;
    // The bits are copied, not converted: the file holds the float's own pattern as a
    // little-endian word.
    std::memcpy(&value, &bits, 4);
    return true;
}

bool ReadText(UChunkFile& file, int index, std::string& text)
{
    int length = 0;
    // Tells a missing array, which is an error, from an empty one, which gives an empty text.
    if (index >= file.GetArraysCountInChunk()) return false;
    std::unique_ptr<uint8_t[]> bytes = file.GetArrayAlloc(index, &length);
    if (length > 0 && !bytes) return false;
    text.assign(reinterpret_cast<const char*>(bytes.get()), size_t(length));
    // A NUL inside the array would cut the text short wherever it is used as a C string.
    text.resize(std::strlen(text.c_str()));
    return true;
}

void WriteU32(UChunkFile& file, uint32_t value)
{
    uint8_t bytes[4];
    bh::WriteU32LE(bytes, value);
    file.WriteArray(bytes, 4);
}

void WriteF32(UChunkFile& file, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    WriteU32(file, bits);
}

// One line of a "Track" chunk, read whole before anything is kept.
std::unique_ptr<STrackLine> ReadTrackChunk(UChunkFile& file)
{
    uint32_t n = 0;
    if (!ReadU32(file, 0, n)) return nullptr;
    const int arrays = file.GetArraysCountInChunk();
    // A line is a count, four arrays per key point, a colour and a name, so 11 arrays must mean n
    // = 2. The division comes first because 4 * n can wrap: with 3 arrays, a count of 0x40000000
    // would pass the second test alone.
    if (n > uint32_t(std::max(arrays - 3, 0)) / 4 || int(4 * n + 3) != arrays) return nullptr;
    auto line = std::make_unique<STrackLine>();
    float last_time = -INFINITY;
    for (uint32_t k = 0; k < n; ++k) {
        auto key = std::make_unique<SKeyPoint>();
        const int at = 1 + int(4 * k);
        if (!ReadU32(file, at, key->m_color) || !ReadF32(file, at + 1, key->m_time) ||
            !ReadText(file, at + 2, key->m_comment) || !ReadText(file, at + 3, key->m_script))
            return nullptr;
        // Equal times are allowed, falling ones are not. NaN needs its own test, as it would slip
        // through the comparison.
        if (!std::isfinite(key->m_time) || key->m_time < last_time) return nullptr;
        last_time = key->m_time;
        // From here the line owns the key point, and its destructor frees it if a later array
        // turns out to be bad.
        line->m_keyPoints.Add(key.release());
    }
    const int tail = 1 + int(4 * n);
    if (!ReadU32(file, tail, line->m_default_color) || !ReadText(file, tail + 1, line->m_name)) return nullptr;
    return line;
}

std::string Upper(const std::string& text)
{
    std::string upper = text;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

size_t SkipBlanks(const std::string& text, size_t at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

// The word at `at`: a quoted text without its quotes, or the text up to white space. `end` is past the word
// (past its closing quote).
std::string Word(const std::string& text, size_t at, size_t& end)
{
    if (at < text.size() && IsQuote(text[at])) {
        // Either quote mark closes the word, whichever one opened it. Without a closing mark the
        // word runs to the end of the text.
        size_t close = at + 1;
        while (close < text.size() && !IsQuote(text[close])) ++close;
        end = std::min(close + 1, text.size());
        return text.substr(at + 1, close - at - 1);
    }
    size_t stop = at;
    while (stop < text.size() && !std::isspace(static_cast<unsigned char>(text[stop]))) ++stop;
    end = stop;
    return text.substr(at, stop - at);
}

// The movie file a script starts ("STARTMOVIE name"), empty for none.
std::string MovieFileOf(const std::string& upper)
{
    // Expects upper-case text, so scripts match in any case. "STARTMOVIE" has 10 letters, so the
    // name is sought right behind it: STARTMOVIE "INTRO" gives "Anim\INTRO.mvi".
    const size_t found = upper.find("STARTMOVIE");
    if (found == std::string::npos) return {};
    size_t end = 0;
    const std::string name = Word(upper, SkipBlanks(upper, found + 10), end);
    return name.empty() ? std::string() : "Anim\\" + name + ".mvi";
}

// The speech text a script plays ("ACTORTALK actor file"): the file with its last three characters made
// "txt"; empty for none, and for a name too short to have three.
std::string SpeechFileOf(const std::string& upper)
{
    const size_t found = upper.find("ACTORTALK");
    if (found == std::string::npos) return {};
    size_t end = 0;
    // "ACTORTALK" has 9 letters, so 10 also steps over the blank after it. At the end of the text
    // that would go out of range, and substr would throw; hence the min. This call only finds
    // where the actor's word ends: "ACTORTALK GUARD HELLO.WAV" gives "HELLO.txt".
    Word(upper, SkipBlanks(upper, std::min(found + 10, upper.size())), end);
    std::string name = Word(upper, SkipBlanks(upper, end), end);
    if (name.size() < 3) return {};
    name.replace(name.size() - 3, 3, "txt");
    return name;
}

// The length in seconds of the movie path stored in a movie file; negative when the file gives none.
float MovieDuration(const std::string& path)
{
    UChunkFile file(path.c_str(), CFM_Open);
    if (!file.IsValid()) return -1.0f;
    uint32_t version = 0;
    if (file.OpenChunk(GENERAL_CHUNK, CHUNK_ANY_ID, COT_One)) {
        // A file without a readable version counts as version 0.
        if (!ReadU32(file, 1, version)) version = 0;
        file.CloseChunk();
    }
    if (!file.OpenChunk("Path", CHUNK_ANY_ID, COT_One)) return -1.0f;
    uint8_t id[4];
    // Read only to step past it, so that ComputeMovieTime starts at the array that follows.
    if (!file.GetNextArray(id, sizeof(id))) return -1.0f;
    BaseObject reader;
    return reader.ComputeMovieTime(&file, version);
}

// The seconds written on the first line of a text file; negative when it cannot be read.
float SpeechDuration(const std::string& path)
{
    FileObject file(path.c_str(), FO_Open);
    if (!file.IsValid()) return -1.0f;
    std::string first;
    char piece[FO_LINE_BUFFER_SIZE + 1];
    int length = 0;
    // The whole first line, however long: a longer line comes in pieces.
    while ((length = file.ReadLine(piece, RLTF_TruncateNothing, 0)) > 0) {
        first.append(piece, size_t(length));
        if (first.back() == '\n') break;
    }
    return float(bh::Atof(first.c_str()));
}

uint32_t TextColorOn(uint32_t colorref)
{
    // Red is in the lowest byte here. Blue, 0xFF0000, weighs 0.11 * 255 = 28 and gets white text;
    // yellow, 0x00FFFF, weighs 224 and gets black.
    const double r = colorref & 0xFF, g = (colorref >> 8) & 0xFF, b = (colorref >> 16) & 0xFF;
    return 0.29 * r + 0.59 * g + 0.11 * b <= 128.0 ? WHITE : BLACK;
}

}  // namespace

STrackLine::~STrackLine()
{
    for (int k = 0; k < m_keyPoints.GetCount(); ++k) delete m_keyPoints.Get(k);
}

int STrackLine::InsertKeyPoint(SKeyPoint* key, float time)
{
    // The new key point goes behind those with an equal time: 2 put into 1, 2, 2, 3 lands at index
    // 3. The line owns `key` from then on.
    int at = 0;
    while (at < m_keyPoints.GetCount() && m_keyPoints.Get(at)->m_time <= time) ++at;
    m_keyPoints.Insert(key, at);
    return at;
}

// Later key points move down by one, so an index kept elsewhere, such as m_mouse_key, must be
// dropped or corrected by the caller.
void STrackLine::DeleteKeyPoint(int index)
{
    if (index < 0 || index >= m_keyPoints.GetCount()) return;
    delete m_keyPoints.Get(index);
    m_keyPoints.Remove(index);
}

CTrack::~CTrack()
{
    NewTrack(1);
}

void CTrack::CreateTrackLine(const char* name, unsigned long default_color)
{
    auto* line = new STrackLine;
    line->m_name = name ? name : "";
    line->m_default_color = uint32_t(default_color);
    m_track_lines.Add(line);
}

void CTrack::DeleteSelectedLine()
{
    if (m_selected < 0 || m_selected >= m_track_lines.GetCount()) return;
    delete m_track_lines.Get(m_selected);
    m_track_lines.Remove(m_selected);
    // The old index would now name the line that followed the deleted one.
    m_selected = -1;
    Repaint(TR_ALL);
}

void CTrack::MoveUp()
{
    if (m_selected <= 0 || m_selected >= m_track_lines.GetCount()) return;
    STrackLine* line = m_track_lines.Get(m_selected);
    m_track_lines.Remove(m_selected);
    // The selection changes with the line, so the same line stays selected and repeated calls
    // carry it further.
    m_track_lines.Insert(line, --m_selected);
    Repaint(TR_ALL);
}

void CTrack::MoveDown()
{
    if (m_selected < 0 || m_selected + 1 >= m_track_lines.GetCount()) return;
    STrackLine* line = m_track_lines.Get(m_selected);
    m_track_lines.Remove(m_selected);
    m_track_lines.Insert(line, ++m_selected);
    Repaint(TR_ALL);
}

// With `del` set the lines themselves go; otherwise they keep their names and colours and only
// lose their key points.
void CTrack::NewTrack(unsigned char del)
{
    for (int l = 0; l < m_track_lines.GetCount(); ++l) {
        STrackLine* line = m_track_lines.Get(l);
        if (del) {
            delete line;
            continue;
        }
        while (line->KeyCount() > 0) line->DeleteKeyPoint(line->KeyCount() - 1);
    }
    if (del) {
        m_track_lines.Reset();
        m_selected = -1;
    }
    // The remembered hit refers to key points that are gone in either case.
    m_mouse_key = m_mouse_segment = -1;
}

int CTrack::Save(UChunkFile& file)
{
    // The order of arrays written here is the one Load and ReadTrackChunk expect; a change on one
    // side needs the same on the other.
    if (!file.CreateChunk(GENERAL_CHUNK, CHUNK_ANY_ID)) return -1;
    WriteF32(file, m_min);
    WriteF32(file, m_max);
    if (!file.CloseChunk()) return -1;
    for (int l = 0; l < m_track_lines.GetCount(); ++l) {
        const STrackLine& line = *m_track_lines.Get(l);
        if (!file.CreateChunk(TRACK_CHUNK, CHUNK_ANY_ID)) return -1;
        // The count goes first so that the reader can check it against the number of arrays in the
        // chunk.
        WriteU32(file, uint32_t(line.KeyCount()));
        for (int k = 0; k < line.KeyCount(); ++k) {
            const SKeyPoint& key = *line.Key(k);
            WriteU32(file, key.m_color);
            WriteF32(file, key.m_time);
            // Texts are stored without a closing NUL; the array's length marks their end.
            file.WriteArray(key.m_comment.data(), uint32_t(key.m_comment.size()));
            file.WriteArray(key.m_script.data(), uint32_t(key.m_script.size()));
        }
        WriteU32(file, line.m_default_color);
        file.WriteArray(line.m_name.data(), uint32_t(line.m_name.size()));
        if (!file.CloseChunk()) return -1;
    }
    return 0;
}

int CTrack::Load(UChunkFile& file)
{
    // Everything is read into locals and kept only once all chunks are good, so a failure leaves
    // the track as it was. The current range is the starting value and stays in force when there
    // is no "General" chunk.
    float min = m_min, max = m_max;
    if (file.OpenChunk(GENERAL_CHUNK, CHUNK_ANY_ID, COT_One)) {
        const bool good = file.GetArraysCountInChunk() >= 2 && ReadF32(file, 0, min) && ReadF32(file, 1, max);
        file.CloseChunk();
        // An empty range, min equal to max, is accepted; a reversed one is not.
        if (!good || !std::isfinite(min) || !std::isfinite(max) || max < min) {
            LOG("Tracklist %s: damaged \"General\" chunk, nothing loaded", file.GetFilename());
            return -1;
        }
    }
    std::vector<std::unique_ptr<STrackLine>> lines;
    if (file.OpenChunk(TRACK_CHUNK, CHUNK_ANY_ID, COT_SameName)) {
        do {
            std::unique_ptr<STrackLine> line = ReadTrackChunk(file);
            if (!line) {
                LOG("Tracklist %s: damaged \"Track\" chunk %d, nothing loaded", file.GetFilename(),
                    int(lines.size()) + 1);
                return -1;
            }
            lines.push_back(std::move(line));
        } while (file.OpenNextChunk());
    }
    m_min = min;
    m_max = max;
    // Loaded lines are added behind those already there. To replace them, NewTrack(1) has to be
    // called first.
    for (auto& line : lines) m_track_lines.Add(line.release());
    return 0;
}

// Moves the next key point so that the segment from this one lasts as long as the movie or speech
// its script starts. Scripts that start neither are left alone.
void CTrack::SizeNextSegment(int line_index, int key_index)
{
    STrackLine* line = Line(line_index);
    if (!line || key_index < 0 || key_index >= line->KeyCount()) return;
    SKeyPoint& key = *line->Key(key_index);
    const std::string upper = Upper(key.m_script);
    const std::string movie = MovieFileOf(upper), speech = SpeechFileOf(upper);
    if (movie.empty() && speech.empty()) return;
    // The last key point has no end to move, so one is added. Its later time keeps the order, so
    // it can simply go at the end. `key` stays valid because the list holds pointers, not the key
    // points themselves.
    if (key_index + 1 == line->KeyCount()) {
        auto* next = new SKeyPoint;
        next->m_time = key.m_time + NEXT_KEY_STEP;
        next->m_color = WHITE;
        line->m_keyPoints.Add(next);
    }
    SKeyPoint& next = *line->Key(key_index + 1);
    const SKeyPoint* after = key_index + 2 < line->KeyCount() ? line->Key(key_index + 2) : nullptr;
    auto place = [&](float duration) {
        // A negative duration means none was found, and the next key point then stays where it is.
        if (!std::isfinite(duration) || duration < 0.0f) return;
        float time = key.m_time + duration;
        // The moved key point must not pass its follower. With key at 2, duration 5 and the one
        // after at 6, the wanted 7 becomes 6.
        if (after) time = std::min(time, after->m_time);
        next.m_time = std::max(time, key.m_time);
    };
    if (!movie.empty()) place(MovieDuration(movie));
    // Comes second, so a speech length that can be read overrides the movie's.
    if (!speech.empty()) place(SpeechDuration(speech));
    Repaint(TR_ROW, ShownRow(line_index));
}

void CTrack::SetClientSize(int width, int height)
{
    client_width = width;
    client_height = height;
}

void CTrack::SetInfo(float min, float max, float line, float page, float visible)
{
    m_min = min;
    m_max = max;
    m_line = line;
    m_page = page;
    m_visible = visible;
    Repaint(TR_ALL);
}

void CTrack::SetXPosition(float pos, unsigned char bPaint)
{
    // The inner max keeps the upper bound from falling below the lower one, for which std::clamp
    // is undefined.
    m_pos = std::clamp(pos, m_min, std::max(m_min, m_max));
    if (bPaint) Repaint(TR_TIME_AREA);
}

void CTrack::SetYPosition(int pos, unsigned char bPaint)
{
    m_line_pos = std::max(pos, 0);
    if (bPaint) Repaint(TR_ALL);
}

int CTrack::XOfTime(float t) const
{
    const int w = TimeAreaWidth();
    // Written as a negation so that NaN is caught along with zero and negative spans.
    if (w <= 0 || !(m_visible > 0.0f)) return m_fix_area_width;
    // With a fixed area of 100 pixels, 400 pixels for 20 seconds and m_pos 10, time 15 lies at 100
    // + 5 * 400 / 20 = 200.
    const double x = double(m_fix_area_width) + (double(t) - m_pos) * w / m_visible;
    // Far-off times are limited before the conversion, since turning a double too large for an int
    // into one is undefined.
    return int(std::clamp(x, -1.0e6, 1.0e6));
}

float CTrack::TimeOfX(int x) const
{
    const int w = TimeAreaWidth();
    if (w <= 0 || !(m_visible > 0.0f)) return m_pos;
    // The reverse of XOfTime: x = 200 in the same layout gives 100 * 20 / 400 + 10 = 15. Nothing
    // is clamped, so the time can fall outside m_min to m_max.
    return float(x - m_fix_area_width) * m_visible / float(w) + m_pos;
}

STrackLine* CTrack::SelectedLine() const
{
    // The index is checked at each use, so a selection that no longer fits the list reads as none.
    return m_selected >= 0 && m_selected < m_track_lines.GetCount() ? m_track_lines.Get(m_selected) : nullptr;
}

void CTrack::Repaint(TrackRepaint what, int row) const
{
    // The callback is optional; without one, changes still take effect and just go unreported.
    if (repaint) repaint(what, row);
}

void CTrack::FindMouseValues(CPoint point)
{
    const int w = TimeAreaWidth();
    if (point.x >= m_fix_area_width) m_syncline = TimeOfX(point.x);
    // A click in the ruler at the bottom moves the sync line but leaves the selection alone.
    if (point.y < client_height - RULER_HEIGHT) {
        const int line = m_line_pos + point.y / ROW_HEIGHT;
        m_selected = point.y >= 0 && line < m_track_lines.GetCount() ? line : -1;
    }
    m_mouse_key = m_mouse_segment = -1;
    // The starting point for DragSegment, which works from the distance moved since.
    m_mouse_x_orig = point.x;
    const STrackLine* line = SelectedLine();
    if (!line || point.x <= m_fix_area_width || w <= 0 || !(m_visible > 0.0f)) return;
    // The hit width is fixed in pixels and turned into seconds, so key points are equally easy to
    // hit at each zoom.
    const float t = TimeOfX(point.x), tolerance = m_visible * float(HIT_PIXELS) / float(w);
    for (int k = 0; k < line->KeyCount(); ++k) {
        const float time = line->Key(k)->m_time;
        // The first key point within reach wins. m_mouse_segment may already name the one before
        // it, so code using both must look at m_mouse_key first.
        if (std::fabs(time - t) < tolerance) {
            m_mouse_key = k;
            return;
        }
        // As times ascend, the last one set here is the key point that begins the segment under
        // the cursor.
        if (time < t) m_mouse_segment = k;
    }
}

void CTrack::OnLButtonDown(CPoint point)
{
    m_mouse_button[0] = 1;
    FindMouseValues(point);
}

void CTrack::OnLButtonUp(CPoint /*point*/)
{
    m_mouse_button[0] = 0;
}

void CTrack::OnRButtonDown(CPoint point)
{
    m_mouse_button[1] = 1;
    FindMouseValues(point);
}

void CTrack::OnRButtonUp(CPoint /*point*/)
{
    m_mouse_button[1] = 0;
}

void CTrack::OnRButtonDblClk(CPoint point)
{
    m_mouse_button[1] = 1;
    FindMouseValues(point);
    STrackLine* line = SelectedLine();
    if (!line || m_mouse_key < 0) return;
    line->DeleteKeyPoint(m_mouse_key);
    // The index would otherwise point at the key point that moved up into the gap.
    m_mouse_key = -1;
    Repaint(TR_ROW, ShownRow(m_selected));
}

void CTrack::OnLButtonDblClk(CPoint point)
{
    // A double click is not the start of a drag, so later moves must not see the left button as
    // held.
    m_mouse_button[0] = 0;
    FindMouseValues(point);
    STrackLine* line = SelectedLine();
    if (!line) return;
    if (m_mouse_key >= 0) {
        SKeyPoint& key = *line->Key(m_mouse_key);
        bool sync_required = false;
        // Sizing happens only if the edit was accepted and also asked for it.
        if (edit_key_point && edit_key_point(key, sync_required) && sync_required)
            SizeNextSegment(m_selected, m_mouse_key);
    } else if (point.x <= m_fix_area_width) {
        // The callback works on a copy, so a refused rename changes nothing.
        std::string name = line->m_name;
        if (rename_line && rename_line(name)) line->m_name = name;
    } else {
        const float t = TimeOfX(point.x);
        auto* key = new SKeyPoint;
        key->m_color = line->m_default_color;
        // Snapping rounds to quarter seconds: 1.3 gives floor(5.2 + 0.5) / 4 = 1.25.
        key->m_time = IsSnapOn() ? std::floor(t * 4.0f + 0.5f) / 4.0f : t;
        // Placed by the time it holds, so the line stays in ascending order whatever the snapping did.
        line->InsertKeyPoint(key, key->m_time);
    }
    Repaint(TR_ROW, ShownRow(m_selected));
}

void CTrack::OnMouseMove(CPoint point)
{
    if (!m_mouse_button[0] && !m_mouse_button[1]) return;
    if (point.x >= m_fix_area_width) {
        // The strip at the old place must be reported before m_syncline changes, or the old line
        // would stay on screen.
        Repaint(TR_SYNC_STRIP, XOfTime(m_syncline));
        m_syncline = TimeOfX(point.x);
        Repaint(TR_SYNC_STRIP, point.x);
    }
    STrackLine* line = SelectedLine();
    if (!line) {
        Repaint(TR_ALL);
        return;
    }
    // A hit key point takes precedence over a segment. The counts are checked again because the
    // line may have changed since the button went down.
    if (m_mouse_key < 0 && m_mouse_segment >= 0 && m_mouse_segment < line->KeyCount())
        DragSegment(*line, point.x);
    else if (m_mouse_key >= 0 && m_mouse_key < line->KeyCount())
        DragKeyPoint(*line, TimeOfX(point.x));
}

void CTrack::DragSegment(STrackLine& line, int x)
{
    const int w = TimeAreaWidth();
    if (w <= 0) return;
    const float dt = float(x - m_mouse_x_orig) * m_visible / float(w);
    // Each call applies only the movement since the one before.
    m_mouse_x_orig = x;
    const int k = m_mouse_segment;
    SKeyPoint& key = *line.Key(k);
    // The first key point has nothing before it, so no lower limit comes from this side.
    const float previous = k > 0 ? line.Key(k - 1)->m_time : -INFINITY;
    float n = key.m_time + dt;
    // The last segment has no end to carry along, so just its start moves. It is held between the
    // left edge of the view and m_max, but the key point before it has the final say.
    if (k + 1 == line.KeyCount()) {
        n = std::max(std::clamp(n, m_pos, std::max(m_pos, m_max)), previous);
        key.m_time = n;
    } else {
        SKeyPoint& next = *line.Key(k + 1);
        const float len = next.m_time - key.m_time;
        // The end moves too, so the limit is taken off by the length: a segment from 4 to 6 with
        // m_max 10 can start at 8 at the latest. If a key point follows at 9, the limit below
        // makes that 7.
        n = std::min(std::max(n, 0.0f), m_max - len);
        n = std::max(n, previous);
        if (k + 2 < line.KeyCount()) n = std::min(n, line.Key(k + 2)->m_time - len);
        // A segment with no room to move stays where it is.
        if (n < previous || n < 0.0f) n = key.m_time;
        key.m_time = n;
        next.m_time = n + len;
    }
    Repaint(TR_ROW, ShownRow(m_selected));
}

void CTrack::DragKeyPoint(STrackLine& line, float mouse_time)
{
    const int k = m_mouse_key;
    SKeyPoint& key = *line.Key(k);
    float n = IsSnapOn() ? std::floor(mouse_time * 4.0f + 0.5f) / 4.0f : mouse_time;
    n = std::clamp(n, m_pos, std::max(m_pos, m_max));
    // The neighbours are applied after the view's limits, so ascending order wins when they
    // conflict.
    if (k > 0) n = std::max(n, line.Key(k - 1)->m_time);
    if (k + 1 < line.KeyCount()) n = std::min(n, line.Key(k + 1)->m_time);
    if (n == key.m_time) return;
    // With the right button all later key points on every line move along; with the left just this
    // one. If both are held, the right one decides.
    if (m_mouse_button[1]) {
        // The dragged key point is not set here: its time equals `old_time`, so the shift moves it
        // with the rest.
        ShiftLaterKeyPoints(key.m_time, n - key.m_time);
        Repaint(TR_ALL);
    } else if (m_mouse_button[0]) {
        key.m_time = n;
        Repaint(TR_ROW, ShownRow(m_selected));
    }
}

void CTrack::ShiftLaterKeyPoints(float old_time, float delta)
{
    // Moving left, no line may have a shifted key point pass the last key point it keeps in place.
    if (delta < 0.0f) {
        for (int l = 0; l < m_track_lines.GetCount(); ++l) {
            const STrackLine& line = *m_track_lines.Get(l);
            for (int k = 0; k < line.KeyCount(); ++k) {
                if (line.Key(k)->m_time < old_time) continue;
                const float floor_time = k > 0 ? line.Key(k - 1)->m_time : m_min;
                // Only the first key point to be shifted on each line matters, as those behind it
                // keep their distance. With old_time 5 and delta -3, a line with 4 and 6 allows 4
                // - 6 = -2, so every line moves by -2.
                delta = std::max(delta, floor_time - line.Key(k)->m_time);
                break;
            }
        }
        // A key point already below m_min would make the allowance positive; a move to the left
        // must not turn into one to the right.
        delta = std::min(delta, 0.0f);
    }
    for (int l = 0; l < m_track_lines.GetCount(); ++l) {
        STrackLine& line = *m_track_lines.Get(l);
        for (int k = 0; k < line.KeyCount(); ++k)
            if (line.Key(k)->m_time >= old_time) line.Key(k)->m_time += delta;
    }
}

std::vector<CTrack::Tick> CTrack::RulerTicks() const
{
    std::vector<Tick> ticks;
    const int w = TimeAreaWidth();
    if (w <= 0 || !(m_visible > 0.0f) || !(m_line > 0.0f) || !(m_page > 0.0f)) return ticks;
    // Pixels per second, and from that the pixels between two ticks.
    const double pps = double(w) / m_visible, step = double(m_line) * pps;
    if (step < 1.0) return ticks;  // more ticks than pixels: the ruler would be solid
    // m_page counts in ticks: a label belongs to every m_page-th one.
    const double label_step = double(m_page) * m_line;
    // The first tick is the first multiple of m_line at or after the left edge: m_pos 2.3 with
    // m_line 0.5 gives ceil(4.6) * 0.5 = 2.5, which is 0.2 seconds in.
    double x = (std::ceil(double(m_pos) / m_line) * m_line - m_pos) * pps;
    double label_x = (std::ceil(double(m_pos) / label_step) * label_step - m_pos) * pps;
    for (; x < w; x += step) {
        const double t = m_pos + x / pps;
        // Both positions grow by repeated adding, so half a pixel is allowed for rounding;
        // otherwise a label could slip to the next tick.
        const bool is_labelled = x >= label_x - 0.5;
        if (is_labelled) label_x += label_step * pps;
        // Ticks outside the range are dropped only after label_x has moved on, so the labels that
        // follow stay on their ticks.
        if (t < m_min - 1e-4 || t > m_max + 1e-4) continue;
        Tick tick{m_fix_area_width + int(std::floor(x)), is_labelled, {}};
        if (is_labelled) {
            char text[48];
            bh::Snprintf(text, sizeof(text), "%1.2f", t);
            tick.label = text;
        }
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

std::vector<CTrack::Segment> CTrack::Segments(int row) const
{
    std::vector<Segment> fills;
    const STrackLine* line = Line(m_line_pos + row);
    if (!line || row < 0) return fills;
    // The stretch before the first key point starts at time 0, white and without a comment.
    float previous_time = 0.0f;
    uint32_t previous_color = WHITE;
    std::string previous_comment;
    auto fill = [&](float until) {
        fills.push_back(
            {XOfTime(previous_time), XOfTime(until), previous_color, previous_comment, TextColorOn(previous_color)});
    };
    for (int k = 0; k < line->KeyCount(); ++k) {
        const SKeyPoint& key = *line->Key(k);
        // Relies on ascending times: everything after this one lies beyond the right edge too.
        if (key.m_time >= m_pos + m_visible) break;
        // A stretch that ended before the left edge is left out. With m_pos 3 and key points at 2
        // and 5, the one from 0 to 2 is skipped and the one from 2 to 5 is kept, starting left of
        // the time area.
        if (previous_time >= m_pos || key.m_time >= m_pos) fill(key.m_time);
        previous_time = key.m_time;
        previous_color = key.m_color;
        previous_comment = key.m_comment;
    }
    // The last stretch runs to m_max, even past the right edge, so whoever draws these has to
    // clip.
    fill(m_max);
    return fills;
}

std::vector<int> CTrack::Markers(int row) const
{
    std::vector<int> xs;
    const STrackLine* line = Line(m_line_pos + row);
    if (!line || row < 0) return xs;
    for (int k = 0; k < line->KeyCount(); ++k) {
        const float t = line->Key(k)->m_time;
        // A key point exactly at the right edge is left out, one at the left edge is shown.
        if (t >= m_pos && t < m_pos + m_visible) xs.push_back(XOfTime(t));
    }
    return xs;
}

void CTrack::GridLines(std::vector<int>& quarters, std::vector<int>& seconds) const
{
    quarters.clear();
    seconds.clear();
    const int w = TimeAreaWidth();
    // More lines than pixel columns would only fill the area: such a zoom draws no grid.
    if (w <= 0 || !(m_visible > 0.0f) || m_visible * 4.0f > float(w)) return;
    const double end = double(m_pos) + m_visible;
    // Counts whole quarters and divides afterwards, so no rounding error builds up along the view.
    for (double q = std::ceil(double(m_pos) * 4.0); q / 4.0 < end; q += 1.0) {
        const double t = q / 4.0;
        // Whole seconds are left to the other list, so no line is drawn twice: from m_pos 0.9 the
        // first quarter is 4 / 4 = 1.0, which is skipped, and then 1.25 is added.
        if (std::fabs(t - std::round(t)) > 0.01) quarters.push_back(XOfTime(float(t)));
    }
    for (double t = std::ceil(double(m_pos)); t < end; t += 1.0) seconds.push_back(XOfTime(float(t)));
}
