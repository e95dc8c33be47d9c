// The tracklist: its file, its line operations, segment sizing from scripts, and the time-line control's
// geometry, hit test and mouse editing, without a window.

#include "windows/Track.h"

#include "foundation/UChunkFile.h"
#include "support/ChunkList.h"
#include "support/GlobalState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bh_test::Bytes;

// Writes the low byte first whatever the machine's own order: 0x00336699 becomes 99 66 33 00. The
// braces list four characters, so zero bytes stay in the string. Tests that bring in bh_test::U32
// get Bytes instead and hide this one.
std::string U32(uint32_t v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
std::string F32(float f)
{
    uint32_t bits;
    // Copies the bits, since a cast would convert the value: 12.5f is 0x41480000 and comes out as
    // 00 00 48 41.
    std::memcpy(&bits, &f, 4);
    return U32(bits);
}
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
Bytes B(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

void SaveTo(CTrack& track, const std::string& path)
{
    UChunkFile file(path.c_str(), CFM_Create);
    ASSERT_TRUE(file.IsValid());
    ASSERT_EQ(track.Save(file), 0);
    ASSERT_TRUE(file.CloseChunkFile());
}

// Gives -2 when the file cannot be opened and otherwise what Load returns, so a test that expects
// -1 cannot pass on a missing file.
int LoadFrom(CTrack& track, const std::string& path)
{
    UChunkFile file(path.c_str(), CFM_Open);
    if (!file.IsValid()) return -2;
    return track.Load(file);
}

// Makes a key point and hands it to the line, which must exist. The returned pointer is not the
// caller's to delete and is good just as long as the line keeps the key point.
SKeyPoint* AddKey(CTrack& track, int line, float time, uint32_t color = 0x00FF00, const char* comment = "",
                  const char* script = "")
{
    auto* key = new SKeyPoint;
    key->m_time = time;
    key->m_color = color;
    key->m_comment = comment;
    key->m_script = script;
    track.Line(line)->InsertKeyPoint(key, time);
    return key;
}

std::vector<float> Times(const CTrack& track, int line)
{
    std::vector<float> times;
    for (int k = 0; k < track.Line(line)->KeyCount(); ++k) times.push_back(track.Line(line)->Key(k)->m_time);
    return times;
}

class TrackTest : public ::testing::Test {
protected:
    bh_test::GlobalState state;
    bh_test::TempDir dir;
};

TEST_F(TrackTest, OneEmptyLineIsWrittenByteForByteAsTheLayoutGivesIt)
{
    CTrack track;
    track.m_min = 0.0f;
    track.m_max = 12.5f;
    track.CreateTrackLine("Intro", 0x00336699);
    SaveTo(track, "one.trk");
    // "General": two f32 (type 0, one length); "Track": n = 0, the default colour, the name's five bytes.
    const std::string expected = "<Tallowin Chunk File>" + U32(1) + F32(0.0f) + F32(12.5f) + U32(0) + U32(0x00336699) +
                                 "Intro" + U32(0xCDD44DDC) + U32(14) + U32(2) + std::string("General\0Track\0", 14) +
                                 U32(28 + 36) + U32(2) + U32(0) + U32(0xFFFFFFFF) + U32(0) + U32(25) + U32(2) + U32(0) +
                                 U32(4) + U32(1) + U32(0xFFFFFFFF) + U32(0x01000000) + U32(33) + U32(3) + U32(0) +
                                 U32(4) + U32(4) + U32(5) + U32(46);
    // The offsets add up: 21 bytes of header text and a four-byte number put General at 25, its
    // two floats end at 33 where Track starts, and 4 + 4 + 5 bytes later is 46, the last number
    // written. The two chunk entries are seven and nine four-byte values, hence 28 + 36. The names
    // are built with an explicit length of 14 because a plain literal would stop at the first
    // zero.
    EXPECT_EQ(FileBytes("one.trk"), expected);
}

TEST_F(TrackTest, LinesAndKeyPointsComeBackAsSavedAndAreAppended)
{
    CTrack track;
    track.m_max = 30.0f;
    track.CreateTrackLine("Camera", 0x0000FF);
    track.CreateTrackLine("Speech", 0xFF0000);
    AddKey(track, 0, 1.5f, 0x112233, "pan left", "StartMovie intro");
    AddKey(track, 0, 4.0f, 0x445566, "", "");  // no comment: an empty array, an empty comment back
    AddKey(track, 1, 2.25f, 0x778899, "hello", "ActorTalk guard \"speech\\g.wav\"");
    SaveTo(track, "two.trk");

    auto chunks = bh_test::ReadChunks("two.trk");
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].name, "General");
    EXPECT_EQ(chunks[1].name, "Track");
    EXPECT_EQ(chunks[1].id, 0xFFFFFFFFu);
    // One count, then colour, time, comment and script for both key points, then the line's colour
    // and name: 11 arrays. The second key point's four are at 5 to 8, which puts its comment at 7.
    ASSERT_EQ(chunks[1].arrays.size(), 1u + 4 * 2 + 2);
    EXPECT_TRUE(chunks[1].arrays[7].empty());  // the second key point's comment

    CTrack loaded;
    // A line already there shows that Load appends: "Kept" stays at 0 and the file's lines follow
    // at 1 and 2, while the time range is taken from the file.
    loaded.CreateTrackLine("Kept", 0);
    ASSERT_EQ(LoadFrom(loaded, "two.trk"), 0);
    EXPECT_EQ(loaded.m_max, 30.0f);
    ASSERT_EQ(loaded.LineCount(), 3);
    EXPECT_EQ(loaded.Line(0)->m_name, "Kept");
    const STrackLine& camera = *loaded.Line(1);
    EXPECT_EQ(camera.m_name, "Camera");
    EXPECT_EQ(camera.m_default_color, 0x0000FFu);
    ASSERT_EQ(camera.KeyCount(), 2);
    EXPECT_EQ(camera.Key(0)->m_time, 1.5f);
    EXPECT_EQ(camera.Key(0)->m_color, 0x112233u);
    EXPECT_EQ(camera.Key(0)->m_comment, "pan left");
    EXPECT_EQ(camera.Key(0)->m_script, "StartMovie intro");
    EXPECT_EQ(camera.Key(1)->m_comment, "");
    EXPECT_EQ(loaded.Line(2)->Key(0)->m_script, "ActorTalk guard \"speech\\g.wav\"");
}

TEST_F(TrackTest, AFileWithoutGeneralKeepsTheTimeRange)
{
    // One line with a count of 0, and no General chunk. U32 is qualified because the helper above
    // gives a string, not Bytes.
    bh_test::WriteChunks("nogeneral.trk", {{"Track", 0xFFFFFFFF, {bh_test::U32(0), bh_test::U32(7), B("L")}}});
    CTrack track;
    track.m_min = 2.0f;
    track.m_max = 40.0f;
    ASSERT_EQ(LoadFrom(track, "nogeneral.trk"), 0);
    EXPECT_EQ(track.m_min, 2.0f);
    EXPECT_EQ(track.m_max, 40.0f);
    ASSERT_EQ(track.LineCount(), 1);
    EXPECT_EQ(track.Line(0)->m_name, "L");
}

TEST_F(TrackTest, DamagedFilesLoadNothingAndKeepTheTracklist)
{
    using bh_test::Chunk;
    using bh_test::U32;
    const Bytes colour = U32(0xFF), time = bh_test::F32s({1.0f}), name = B("x");
    // A whole line with one key point: the count, four arrays for the key point, then the line's
    // colour and name. The cases below damage this pattern or put a damaged chunk beside it.
    const Chunk good{"Track", 0xFFFFFFFF, {U32(1), colour, time, B("c"), B("s"), colour, name}};
    struct Case {
        const char* what;
        std::vector<Chunk> chunks;
    };
    // A line with n key points needs 3 + 4n arrays. A count of 3 would need 15 where 7 are given.
    // For 0x40000000, 4n is 2^32, which wraps to 0 in 32 bits, so a check done in that width would
    // accept the three arrays given.
    std::vector<Case> cases = {
        {"a count beyond the arrays", {{"Track", 0xFFFFFFFF, {U32(3), colour, time, B(""), B(""), colour, name}}}},
        {"a huge count", {{"Track", 0xFFFFFFFF, {U32(0x40000000), colour, name}}}},
        {"arrays left over", {{"Track", 0xFFFFFFFF, {U32(0), colour, name, name}}}},
        {"a short colour", {{"Track", 0xFFFFFFFF, {U32(1), B("ab"), time, B(""), B(""), colour, name}}}},
        {"a long time", {{"Track", 0xFFFFFFFF, {U32(1), colour, B(std::string(8, '\0')), B(""), B(""), colour, name}}}},
        {"a time that is not a number",
         {{"Track", 0xFFFFFFFF, {U32(1), colour, bh_test::F32s({NAN}), B(""), B(""), colour, name}}}},
        {"times out of order",
         {{"Track",
           0xFFFFFFFF,
           {U32(2), colour, bh_test::F32s({3.0f}), B(""), B(""), colour, bh_test::F32s({1.0f}), B(""), B(""), colour,
            name}}}},
        {"no count", {{"Track", 0xFFFFFFFF, {}}}},
        {"a good line, then a damaged one", {good, {"Track", 0xFFFFFFFF, {U32(0), colour}}}},
        {"a damaged range", {{"General", 0xFFFFFFFF, {bh_test::F32s({0.0f}), bh_test::F32s({INFINITY})}}, good}},
        {"a range backwards", {{"General", 0xFFFFFFFF, {bh_test::F32s({5.0f}), bh_test::F32s({1.0f})}}, good}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bh_test::WriteChunks("bad.trk", c.chunks);
        CTrack track;
        track.m_max = 9.0f;
        track.CreateTrackLine("Mine", 1);
        EXPECT_EQ(LoadFrom(track, "bad.trk"), -1);
        // Loading is all or nothing: a good line before or after the damage is not added, and
        // neither the lines already held nor the range change.
        ASSERT_EQ(track.LineCount(), 1);
        EXPECT_EQ(track.Line(0)->m_name, "Mine");
        EXPECT_EQ(track.m_max, 9.0f);
    }
    // The good line alone loads.
    bh_test::WriteChunks("good.trk", {good});
    CTrack track;
    // Shows that `good` itself was not the reason for the refusals above.
    EXPECT_EQ(LoadFrom(track, "good.trk"), 0);
    EXPECT_EQ(track.LineCount(), 1);
}

TEST_F(TrackTest, LinesMoveDeleteAndClearOnlyWithASelection)
{
    CTrack track;
    for (const char* name : {"A", "B", "C"}) track.CreateTrackLine(name, 0);
    auto names = [&] {
        std::string s;
        for (int l = 0; l < track.LineCount(); ++l) s += track.Line(l)->m_name;
        return s;
    };
    track.MoveUp();  // nothing selected
    track.MoveDown();
    track.DeleteSelectedLine();
    EXPECT_EQ(names(), "ABC");
    track.m_selected = 1;
    // The selection follows the line: B goes from 1 to 2 and stays selected, so the second
    // MoveDown acts on B again.
    track.MoveDown();
    EXPECT_EQ(names(), "ACB");
    EXPECT_EQ(track.m_selected, 2);
    track.MoveDown();  // the last does not move down
    EXPECT_EQ(names(), "ACB");
    track.m_selected = 0;
    track.MoveUp();  // the first does not move up
    EXPECT_EQ(names(), "ACB");
    track.m_selected = 7;
    track.DeleteSelectedLine();
    EXPECT_EQ(names(), "ACB");
    track.m_selected = 1;
    track.DeleteSelectedLine();
    EXPECT_EQ(names(), "AB");
    // The selection is dropped with the line. If it stayed at 1, a repeated delete would take B,
    // which has moved up into that place.
    EXPECT_EQ(track.m_selected, -1);

    AddKey(track, 0, 1.0f);
    AddKey(track, 1, 2.0f);
    // 0 empties the lines but keeps them; 1 removes the lines too.
    track.NewTrack(0);
    EXPECT_EQ(names(), "AB");
    EXPECT_EQ(track.Line(0)->KeyCount() + track.Line(1)->KeyCount(), 0);
    track.NewTrack(1);
    EXPECT_EQ(track.LineCount(), 0);
}

// A movie file with a two-key path: 300 units at speed 100 and a half-second delay make 3.5 s.
void WriteMovie(const std::string& path)
{
    using bh_test::U32;
    Bytes key0 = bh_test::F32s({0, 0, 0}), key1 = bh_test::F32s({300, 0, 0});
    std::vector<Bytes> arrays = {U32(77), U32(2)};
    // Adds the 12 arrays of one path key: position, a zero, delay, speed and eight more zeros.
    auto add_key = [&](const Bytes& position, float delay, float speed) {
        arrays.push_back(position);
        arrays.push_back(U32(0));
        arrays.push_back(bh_test::F32s({delay}));
        arrays.push_back(bh_test::F32s({speed}));
        for (int v = 2; v < 10; ++v) arrays.push_back(U32(0));
    };
    // The speed sits on the first key and the delay on the second: 300 / 100 + 0.5 = 3.5 s, the
    // length that the sizing tests rely on.
    add_key(key0, 0.0f, 100.0f);
    add_key(key1, 0.5f, 0.0f);
    arrays.push_back(U32(0));  // no target keys
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    bh_test::WriteChunks(path, {{"General", 0, {U32(1), U32(3)}}, {"Path", 0, arrays}});
}

void WriteText(const std::string& path, const std::string& text)
{
    // The path must have a folder part, which is made first. Binary mode below keeps the line ends
    // as given.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(TrackTest, ScriptsSizeTheNextSegmentFromTheirMovieOrSpeech)
{
    // The file names differ in case from the scripts, which also use backslashes and .wav, so the
    // search must ignore case and look for the .txt of the same name.
    WriteMovie("Anim/INTRO SCENE.mvi");
    WriteMovie("Anim/short.mvi");
    WriteText("SPEECH/GUARD01.txt", "3.5\r\nrest of the text\r\n");
    WriteText("SPEECH/BAD.txt", "-4\r\n");
    struct Case {
        const char* script;
        std::vector<float> before;  // the line's times; sizing runs on the first key point
        std::vector<float> after;
    };
    // Start plus duration places the next key point: 10 + 3.5 = 13.5 and 2 + 3.5 = 5.5. In the
    // third case 13.5 would pass the key point at 12, so 12 is the limit. A missing movie still
    // gives 4 + 1 = 5.
    const std::vector<Case> cases = {
        {"startmovie \"intro scene\" now", {10.0f}, {10.0f, 13.5f}},         // appended, then sized
        {"  StartMovie   'short'", {10.0f, 11.0f}, {10.0f, 13.5f}},          // the next key point moves
        {"StartMovie short", {10.0f, 11.0f, 12.0f}, {10.0f, 12.0f, 12.0f}},  // held to the one after
        {"ActorTalk guard \"speech\\guard01.wav\"", {2.0f}, {2.0f, 5.5f}},
        {"actortalk \"the guard\" speech\\guard01.wav", {2.0f, 3.0f}, {2.0f, 5.5f}},
        {"ActorTalk guard speech\\bad.wav", {2.0f, 3.0f}, {2.0f, 3.0f}},  // a negative duration: kept
        {"StartMovie missing", {4.0f}, {4.0f, 5.0f}},                     // no file: at time + 1 s
        {"ActorTalk", {4.0f}, {4.0f}},                                    // no actor, no file: nothing
        {"ActorTalk guard ab", {4.0f}, {4.0f}},                           // too short to end in "txt"
        {"ActorTalkX", {4.0f}, {4.0f}},
        {"say hello", {4.0f, 5.0f}, {4.0f, 5.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        CTrack track;
        track.CreateTrackLine("L", 0);
        for (float t : c.before) AddKey(track, 0, t);
        track.Line(0)->Key(0)->m_script = c.script;
        track.SizeNextSegment(0, 0);
        // Whole vectors are compared, so an unwanted extra key point fails too. Plain equality
        // works because the expected times are multiples of a half, which a float holds exactly.
        EXPECT_EQ(Times(track, 0), c.after);
    }
}

// The control of the window's usual set-up: a 750 x 200 client, a 150-pixel name column, so W = 600.
class TrackControlTest : public TrackTest {
protected:
    void SetUp() override
    {
        // 750 - 150 leaves 600 pixels, and 6 s visible make that 100 pixels a second, the scale
        // behind the pixel numbers in the tests below.
        track.SetClientSize(750, 200);
        track.SetInfo(0.0f, 20.0f, 0.1f, 10.0f, 6.0f);
        // The control reads the flags through this pointer, so a test can switch snapping on later
        // by setting `flags`.
        track.flags = &flags;
        for (const char* name : {"One", "Two", "Three"}) track.CreateTrackLine(name, 0x00FFFF);
    }
    // Gives the mouse position for a time and a row, valid while the view starts at 0 and shows
    // 100 pixels a second. Adding 0.5 rounds to the nearest pixel: 2.37 s gives 150 + 237 = 387,
    // where a product just below 237 would otherwise be cut to 236.
    CPoint AtTime(float t, int line) const { return {150 + int(t * 100.0f + 0.5f), line * 20 + 10}; }
    CTrack track;
    uint32_t flags = 0;
};

TEST_F(TrackControlTest, TheRulerTicksEveryTenPixelsWithALabelEveryHundred)
{
    const auto ticks = track.RulerTicks();
    // 600 pixels at one tick per 10 make 60, the last at 740; the right edge has none of its own.
    ASSERT_EQ(ticks.size(), 60u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(ticks[i].x, 150 + int(i) * 10, 1);
        EXPECT_EQ(ticks[i].is_labelled, i % 10 == 0);
    }
    EXPECT_EQ(ticks[0].label, "0.00");
    EXPECT_EQ(ticks[10].label, "1.00");
    EXPECT_EQ(ticks[50].label, "5.00");
    // Scrolled to 2.35 s: the first tick is at 2.4 s, the first label at 3 s.
    track.SetXPosition(2.35f, 0);
    const auto scrolled = track.RulerTicks();
    ASSERT_FALSE(scrolled.empty());
    // 2.4 s is 0.05 s into the view, so 5 pixels right of the 150-pixel column. Six ticks later
    // comes 3.0 s, the first whole second and so the first label.
    EXPECT_NEAR(scrolled[0].x, 155, 1);
    EXPECT_FALSE(scrolled[0].is_labelled);
    EXPECT_EQ(scrolled[6].label, "3.00");
}

TEST_F(TrackControlTest, SegmentsShowTheirCommentsInAColourThatReads)
{
    AddKey(track, 0, 1.0f, 0x00FFFF, "yellow");
    AddKey(track, 0, 2.0f, 0x800000, "dark blue");
    const auto fills = track.Segments(0);
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].color, 0xFFFFFFu);  // before the first key point: white, no comment
    EXPECT_EQ(fills[0].comment, "");
    EXPECT_EQ(fills[1].x0, 250);
    EXPECT_EQ(fills[1].x1, 350);
    // Red is in the low byte: 0x00FFFF is yellow, light enough for black text, and 0x800000 a dark
    // blue that takes white.
    EXPECT_EQ(fills[1].text_color, 0x000000u);
    EXPECT_EQ(fills[2].text_color, 0xFFFFFFu);
    // 20 s lies at 150 + 2000 = 2150, far beyond the 750-pixel client, so the ends are not cut to
    // what is visible.
    EXPECT_EQ(fills[2].x1, track.XOfTime(20.0f));  // the last runs to the end of the tracklist
    EXPECT_EQ(track.Markers(0), (std::vector<int>{250, 350}));
}

TEST_F(TrackControlTest, HitsFindTheKeyPointWithinFourPixelsAndTheSegmentBeforeTheMouse)
{
    AddKey(track, 1, 1.0f);
    AddKey(track, 1, 2.0f);
    struct Case {
        CPoint point;
        int selected, key, segment;
    };
    // The key points are at x = 250 and 350, and y = 30 is row 1. A segment goes by the index of
    // the key point it starts at, with -1 for none. The walk stops at a hit, so a mouse on a key
    // point reports the segment before it.
    const std::vector<Case> cases = {
        {{253, 30}, 1, 0, -1},                            // 3 pixels from 1 s
        {{255, 30}, 1, -1, 0},                            // 5 pixels: the segment of 1 s
        {{347, 30}, 1, 1, 0},                             // the second key point; the walk ends there
        {{500, 30}, 1, -1, 1},   {{200, 10}, 0, -1, -1},  // line One has no key points
        {{100, 30}, 1, -1, -1},                           // the name column selects but hits nothing
        {{300, 90}, -1, -1, -1},                          // no fifth line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point.x * 1000 + c.point.y);
        track.FindMouseValues(c.point);
        EXPECT_EQ(track.m_selected, c.selected);
        EXPECT_EQ(track.m_mouse_key, c.key);
        EXPECT_EQ(track.m_mouse_segment, c.segment);
    }
    track.m_selected = 2;
    // The ruler lies below the rows. A point there sets the sync line, (300 - 150) / 100 = 1.5 s,
    // whereas the empty space under the last line cleared the selection above.
    track.FindMouseValues({300, 185});  // the ruler keeps the selection
    EXPECT_EQ(track.m_selected, 2);
    EXPECT_NEAR(track.m_syncline, 1.5f, 1e-5f);
}

TEST_F(TrackControlTest, DoubleClicksAddKeyPointsSnappedOrNotInTimeOrderAndRightDoubleClicksDelete)
{
    AddKey(track, 0, 2.05f);
    AddKey(track, 0, 2.3f);
    // The mouse is 7 pixels right of the key point at 2.3 s, out of the four-pixel reach, so this
    // adds a key point instead of editing one.
    track.OnLButtonDblClk(AtTime(2.37f, 0));  // snap off: at the mouse
    EXPECT_NEAR(Times(track, 0)[2], 2.37f, 1e-5f);
    EXPECT_EQ(track.Line(0)->Key(2)->m_color, 0x00FFFFu);  // the line's default colour
    flags = CTrack::SNAP_FLAG;
    track.OnLButtonDblClk(AtTime(2.62f, 0));  // snapped to 2.5 s
    // The mouse is at 395, five pixels from the key point at 2.5 s, so it misses that one.
    track.OnLButtonDblClk(AtTime(2.45f, 0));  // 2.45 s snaps to 2.5 s too: a second key point there
    track.OnLButtonDblClk(AtTime(2.12f, 0));  // snaps to 2.0: placed before 2.05, where the mouse was not
    const auto times = Times(track, 0);
    ASSERT_EQ(times.size(), 6u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_EQ(times[0], 2.0f);
    EXPECT_EQ(times[4], 2.5f);
    EXPECT_EQ(times[5], 2.5f);
    // The key point at 2.05 s is 5 pixels off, so the hit is on the one at 2.0 s and that one
    // goes.
    track.OnRButtonDblClk(AtTime(2.0f, 0));
    EXPECT_EQ(track.Line(0)->KeyCount(), 5);
    EXPECT_NEAR(Times(track, 0)[0], 2.05f, 1e-5f);
    track.OnRButtonDblClk(AtTime(4.0f, 0));  // no key point there
    EXPECT_EQ(track.Line(0)->KeyCount(), 5);
}

TEST_F(TrackControlTest, ADoubleClickOnAKeyPointEditsItAndOnANameRenamesTheLine)
{
    AddKey(track, 0, 1.0f, 0x10, "", "StartMovie short");
    AddKey(track, 0, 1.5f);
    WriteMovie("Anim/short.mvi");
    // Answers for the key point dialog: returning true means OK, and `sync` asks for the next
    // segment to be sized from the script.
    track.edit_key_point = [](SKeyPoint& key, bool& sync) {
        key.m_comment = "edited";
        sync = true;
        return true;
    };
    track.rename_line = [](std::string& name) {
        name += " renamed";
        return true;
    };
    track.OnLButtonDblClk(AtTime(1.0f, 0));
    EXPECT_EQ(track.Line(0)->Key(0)->m_comment, "edited");
    // 1 s plus the movie's 3.5 s moves the key point at 1.5 s to 4.5 s.
    EXPECT_EQ(Times(track, 0), (std::vector<float>{1.0f, 4.5f}));  // synced from the movie
    track.OnLButtonDblClk({40, 50});
    EXPECT_EQ(track.Line(2)->m_name, "Three renamed");
    track.rename_line = [](std::string&) { return false; };  // Cancel
    track.OnLButtonDblClk({40, 50});
    EXPECT_EQ(track.Line(2)->m_name, "Three renamed");
}

TEST_F(TrackControlTest, DraggingKeyPointsAndSegmentsKeepsEveryLineInOrder)
{
    AddKey(track, 0, 1.0f);
    AddKey(track, 0, 2.0f);
    AddKey(track, 0, 4.0f);
    AddKey(track, 1, 0.5f);
    AddKey(track, 1, 3.0f);

    // A key point dragged past its neighbour stops at the neighbour.
    track.OnLButtonDown(AtTime(2.0f, 0));
    track.OnMouseMove(AtTime(5.0f, 0));
    track.OnLButtonUp(AtTime(5.0f, 0));
    EXPECT_EQ(Times(track, 0), (std::vector<float>{1.0f, 4.0f, 4.0f}));

    // Right-dragging 1 s shifts it and every later key point of every line.
    track.OnRButtonDown(AtTime(1.0f, 0));
    track.OnMouseMove(AtTime(2.0f, 0));
    track.OnRButtonUp(AtTime(2.0f, 0));
    EXPECT_EQ(Times(track, 0), (std::vector<float>{2.0f, 5.0f, 5.0f}));
    EXPECT_EQ(Times(track, 1), (std::vector<float>{0.5f, 4.0f}));

    // Right-dragging left to the start of the time line.
    track.OnRButtonDown(AtTime(2.0f, 0));
    track.OnMouseMove(AtTime(0.0f, 0));
    track.OnRButtonUp(AtTime(0.0f, 0));
    EXPECT_EQ(Times(track, 0), (std::vector<float>{0.0f, 3.0f, 3.0f}));
    EXPECT_EQ(Times(track, 1), (std::vector<float>{0.5f, 2.0f}));
    for (int l = 0; l < 2; ++l) {
        const auto t = Times(track, l);
        EXPECT_TRUE(std::is_sorted(t.begin(), t.end())) << l;
    }

    // The last segment moves its key point only, never beyond the end.
    track.OnLButtonDown(AtTime(2.5f, 1));
    track.OnMouseMove(AtTime(60.0f, 1));
    EXPECT_EQ(Times(track, 1), (std::vector<float>{0.5f, 20.0f}));
    track.OnLButtonUp(AtTime(60.0f, 1));

    // A middle segment keeps its length and stops at the key point after it.
    track.OnLButtonDown(AtTime(1.0f, 0));
    track.OnMouseMove(AtTime(3.0f, 0));
    track.OnLButtonUp(AtTime(3.0f, 0));
    const auto t = Times(track, 0);
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end()));
    EXPECT_FLOAT_EQ(t[1] - t[0], 3.0f);
}

TEST_F(TrackControlTest, RightDraggingLeftStopsWhereAnotherLineWouldPassTheKeyPointItKeeps)
{
    AddKey(track, 0, 3.0f);
    // This one is before the dragged 3 s and stays put, while the 3.5 s below moves along; the 1.5
    // s between them limit the whole shift.
    AddKey(track, 1, 2.0f);
    AddKey(track, 1, 3.5f);
    track.OnRButtonDown(AtTime(3.0f, 0));
    track.OnMouseMove(AtTime(0.5f, 0));
    track.OnRButtonUp(AtTime(0.5f, 0));
    // Line Two's 3.5 s may come down to its 2 s, not below: 1.5 s of the 2.5 asked for.
    EXPECT_EQ(Times(track, 0), (std::vector<float>{1.5f}));
    EXPECT_EQ(Times(track, 1), (std::vector<float>{2.0f, 2.0f}));
}

TEST_F(TrackControlTest, NoWidthOrNoVisibleSpanDividesByNothing)
{
    AddKey(track, 0, 1.0f);
    // Widths of 150 and 100 leave a time area of 0 and -50 pixels, and the last pair has no
    // visible span, so converting between pixels and seconds has no valid scale in these rounds.
    for (auto [width, visible] : {std::pair{150, 6.0f}, {100, 6.0f}, {750, 0.0f}}) {
        track.SetClientSize(width, 200);
        track.SetInfo(0.0f, 20.0f, 0.1f, 10.0f, visible);
        track.OnLButtonDown({300, 10});
        track.OnMouseMove({320, 10});
        track.OnLButtonUp({320, 10});
        track.OnLButtonDblClk({300, 10});
        EXPECT_TRUE(track.RulerTicks().empty());
        std::vector<int> quarters, seconds;
        track.GridLines(quarters, seconds);
        EXPECT_TRUE(quarters.empty());
        // The count is read afresh because the clicks may have changed it. A division by zero
        // would show here as an infinite or NaN time.
        for (int k = 0; k < track.Line(0)->KeyCount(); ++k) EXPECT_TRUE(std::isfinite(track.Line(0)->Key(k)->m_time));
    }
}

TEST_F(TrackControlTest, TheGridHasQuarterAndWholeSecondLines)
{
    std::vector<int> quarters, seconds;
    track.SetXPosition(0.9f, 0);
    track.GridLines(quarters, seconds);
    // 0.9 .. 6.9 s: whole seconds 1..6, quarters 1.25 .. 6.75 without the whole ones.
    EXPECT_EQ(seconds.size(), 6u);
    EXPECT_EQ(seconds.front(), track.XOfTime(1.0f));
    // Three for each of the six seconds that start at 1 to 6, since 6.25, 6.5 and 6.75 still lie
    // before the view's end at 6.9: 6 x 3 = 18.
    EXPECT_EQ(quarters.size(), 18u);
    EXPECT_EQ(quarters.front(), track.XOfTime(1.25f));
}

}  // namespace
