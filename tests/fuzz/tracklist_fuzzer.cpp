// Loads the input as a tracklist (".trk") into a control that already holds one line. A refused file must
// leave the control as it was; a loaded one must give lines whose key points are finite and in ascending
// time, which saved and loaded again give the same tracklist, and the control's drawing and hit test must
// stay inside its numbers.
//
// Inputs starting with an odd byte are patches of a sound tracklist saved at start-up (pairs of a 16-bit
// offset and a byte XORed in, the last pair's offset also cutting the file there), so the fuzzer reaches the
// key point arrays without a seed corpus; the others are whole files.
#include "foundation/UChunkFile.h"
#include "shell/Log.h"
#include "tests/fuzz/FuzzInput.h"
#include "windows/Track.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

std::string Dump(const CTrack& track)
{
    std::string out = std::to_string(track.m_min) + "/" + std::to_string(track.m_max) + "\n";
    for (int l = 0; l < track.LineCount(); ++l) {
        const STrackLine& line = *track.Line(l);
        out += line.m_name + "|" + std::to_string(line.m_default_color) + ":";
        for (int k = 0; k < line.KeyCount(); ++k) {
            const SKeyPoint& key = *line.Key(k);
            out += std::to_string(key.m_time) + "," + std::to_string(key.m_color) + "," + key.m_comment + "," +
                   key.m_script + ";";
        }
        out += "\n";
    }
    return out;
}

std::vector<uint8_t> Saved(CTrack& track, const std::string& path)
{
    {
        UChunkFile file(path.c_str(), CFM_Create);
        Check(file.IsValid());
        Check(track.Save(file) == 0);
        Check(file.CloseChunkFile());
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

void Fill(CTrack& track)
{
    track.SetClientSize(750, 200);
    track.SetInfo(0.0f, 20.0f, 0.1f, 10.0f, 6.0f);
    track.CreateTrackLine("Kept", 0x123456);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Refusals are logged; kept in memory, they do not slow every input down with a write to stderr.
    static std::vector<std::string> log_lines;
    static const bool captured = bh::LogSetCapture(&log_lines) || true;
    (void)captured;
    log_lines.clear();
    static const std::vector<uint8_t> sound = [] {
        CTrack track;
        track.m_max = 30.0f;
        track.CreateTrackLine("Camera", 0xFF);
        track.CreateTrackLine("Speech", 0xFF00);
        for (float t : {0.5f, 2.0f, 7.25f}) {
            auto* key = new SKeyPoint;
            key->m_time = t;
            key->m_comment = "comment";
            key->m_script = "StartMovie intro";
            track.Line(0)->InsertKeyPoint(key, t);
        }
        auto* key = new SKeyPoint;
        key->m_time = 1.0f;
        track.Line(1)->InsertKeyPoint(key, 1.0f);
        std::vector<uint8_t> bytes = Saved(track, bh_fuzz::WriteInput(nullptr, 0, ".trk") + ".seed");
        Check(bytes.size() > 100);
        return bytes;
    }();

    const std::vector<uint8_t> file = bh_fuzz::PatchedOrWhole(data, size, sound);
    const std::string path = bh_fuzz::WriteInput(file.data(), file.size(), ".trk");
    if (path.empty()) return 0;

    CTrack track;
    Fill(track);
    const std::string before = Dump(track);
    int result = -2;
    {
        UChunkFile input(path.c_str(), CFM_Open);
        if (input.IsValid()) result = track.Load(input);
    }
    if (result != 0) {
        Check(Dump(track) == before);
        return 0;
    }
    Check(std::isfinite(track.m_min) && std::isfinite(track.m_max) && track.m_min <= track.m_max);
    for (int l = 0; l < track.LineCount(); ++l) {
        const STrackLine& line = *track.Line(l);
        for (int k = 0; k < line.KeyCount(); ++k) {
            Check(std::isfinite(line.Key(k)->m_time));
            if (k > 0) Check(line.Key(k - 1)->m_time <= line.Key(k)->m_time);
        }
    }
    // What was loaded saves and loads back the same, its range and the line it was added to included.
    CTrack again;
    const std::vector<uint8_t> resaved = Saved(track, path + ".again");
    const std::string again_path = bh_fuzz::WriteInput(resaved.data(), resaved.size(), ".trk");
    {
        UChunkFile input(again_path.c_str(), CFM_Open);
        Check(input.IsValid() && again.Load(input) == 0);
    }
    Check(Dump(again) == Dump(track));
    // Drawing and hits on every line stay finite and inside the range of pixels.
    track.SetInfo(track.m_min, track.m_max, 0.1f, 10.0f, 6.0f);
    for (int row = 0; row < track.LineCount(); ++row) {
        for (const CTrack::Segment& s : track.Segments(row)) Check(s.x0 >= -1000000 && s.x1 <= 1000000);
        track.FindMouseValues({400, row * CTrack::ROW_HEIGHT + 5});
        Check(track.m_mouse_key < track.Line(row)->KeyCount() && track.m_mouse_segment < track.Line(row)->KeyCount());
    }
    return 0;
}
