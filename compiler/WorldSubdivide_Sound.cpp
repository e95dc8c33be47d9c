// Sound tracing data: for every pair of cells the shortest way through the portals from one to the other,
// its length and its first and last portal, for the game's sound propagation.
//
// The table is indexed by cells, so it is sized by them: N = the cell count, at most MAX_SOUND_CELLS, gives
// N x (N - 1) / 2 entries, the pair (a, b), b < a, at a x (a - 1) / 2 + b. Cells past the cap get no
// entries; a message says so, as another does when portal numbers pass 255 (the table's 8-bit fields keep
// their low 8 bits).
//
// One search from a start cell finds the shortest paths to every cell at once, and what a search finds
// does not depend on the end cell: the table therefore runs one search per start cell and reads all its
// end cells from it, with the very results a search per pair would give.
#include "compiler/WorldSubdivide.h"

#include "compiler/ProgressDlg.h"
#include "platform/DialogHost.h"
#include "platform/NumberText.h"
#include "renderer/gx.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

constexpr uint16_t NO_PORTAL = 65535;
constexpr uint16_t NO_CELL = 65535;
constexpr float UNREACHABLE_LENGTH = 10000000.0f;  // lengths from here up are never expanded
constexpr int MAX_SOUND_PORTAL_NUMBER = 255;

void AddProgressText(const char* text)
{
    if (progress_dlg) progress_dlg->AddText(text);
}

std::string ElapsedText(const char* prefix, uint32_t elapsed_ms)
{
    const uint32_t seconds = elapsed_ms / 1000;
    return bh::Format("%s-> [%02dh %02dm %02ds]\r\n", prefix, int(seconds / 3600), int(seconds / 60 % 60),
                      int(seconds % 60));
}

// One shortest-path search over the portals, from the portals of one cell; the work arrays are the
// caller's (`info` one entry per portal, `dist` a portal count x portal count cache of pivot distances,
// entries below 0 not computed yet, or null).
class PortalSearch {
public:
    PortalSearch(WorldSubdivide& compiler, float* dist, PortalInfoItem* info)
        : ws_(compiler), portals_(compiler.GetPortalCount()), dist_(dist), info_(info), in_open_(size_t(portals_), 0)
    {
    }

    void Run(int cell_start)
    {
        for (int p = 0; p < portals_; p++) info_[p] = PortalInfoItem{};
        open_.clear();
        std::fill(in_open_.begin(), in_open_.end(), 0);
        const CELL& start = ws_.cell[size_t(cell_start)];
        for (size_t k = 0; k < start.portals.size(); k++) {
            const int p = start.portals[k];
            if (!IsUsable(p)) continue;
            Reach(p, 0.0f, NO_PORTAL, start.portalside[k]);
        }
        for (int selected = Select(); selected >= 0; selected = Select()) {
            info_[selected].is_checked = 1;
            const int x = info_[selected].cell_to;
            if (x == NO_CELL) continue;  // the portal's far side lies in no cell: a dead end
            const CELL& next = ws_.cell[size_t(x)];
            for (size_t k = 0; k < next.portals.size(); k++) {
                const int q = next.portals[k];
                if (q == selected || !IsUsable(q)) continue;
                const float d = Distance(selected, q) + info_[selected].path_len;
                if (in_open_[size_t(q)] && !(d < info_[q].path_len)) continue;
                Reach(q, d, uint16_t(selected), next.portalside[k]);
            }
        }
    }

    // The end cell's portal with the shortest path (the first of equals in the cell's list), and the path
    // from it back to the start cell's portal into `output`; -1 and nothing when none was reached.
    float PathTo(int cell_end, SimpleList<int>& output) const
    {
        const CELL& end = ws_.cell[size_t(cell_end)];
        int best = -1;
        for (int p : end.portals)
            if (IsUsable(p) && info_[p].path_len >= 0.0f && (best < 0 || info_[p].path_len < info_[best].path_len))
                best = p;
        if (best < 0) return -1.0f;
        // A chain never repeats a portal; the bound only guards against a cycle of equal lengths.
        int steps = 0;
        for (int p = best; p != NO_PORTAL && steps <= portals_; p = info_[p].portal_from, steps++) output.Add(p);
        return info_[best].path_len;
    }

private:
    // Portal numbers travel in 16 bits in the work records.
    bool IsUsable(int p) const { return p >= 0 && p < portals_ && p < NO_PORTAL; }

    uint16_t FarCell(int p, int side) const
    {
        const int far = ws_.portal[size_t(p)].cell[side == 0 ? 1 : 0];
        return far >= 0 && far < ws_.GetCellCount() && far < NO_CELL ? uint16_t(far) : NO_CELL;
    }

    void Reach(int p, float length, uint16_t from, int side)
    {
        PortalInfoItem& item = info_[p];
        item.path_len = length;
        item.portal_from = from;
        item.cell_to = FarCell(p, side);
        item.is_checked = 0;
        if (!in_open_[size_t(p)]) {
            in_open_[size_t(p)] = 1;
            open_.push_back(p);
        }
    }

    int Select() const
    {
        int selected = -1;
        for (int p : open_) {
            const PortalInfoItem& item = info_[p];
            if (item.is_checked || !(item.path_len < UNREACHABLE_LENGTH)) continue;
            if (selected < 0 || item.path_len < info_[selected].path_len) selected = p;
        }
        return selected;
    }

    float Distance(int p, int q)
    {
        float* cached = dist_ ? &dist_[size_t(p) * size_t(portals_) + size_t(q)] : nullptr;
        if (cached && *cached >= 0.0f) return *cached;
        const float d = Magnitude(ws_.portal[size_t(p)].pivot - ws_.portal[size_t(q)].pivot);
        if (cached) *cached = d;
        return d;
    }

    WorldSubdivide& ws_;
    const int portals_;
    float* dist_;
    PortalInfoItem* info_;
    std::vector<int> open_;
    std::vector<char> in_open_;
};

SoundTraceData EntryOf(float length, const SimpleList<int>& path)
{
    SoundTraceData entry;
    if (length < 0.0f || path.GetCount() == 0) return entry;
    entry.distance = length >= 65535.0f ? uint16_t(65535) : uint16_t(length);
    entry.portal_start = uint8_t(path.Get(path.GetCount() - 1) & 0xFF);
    entry.portal_end = uint8_t(path.Get(0) & 0xFF);
    return entry;
}

}  // namespace

bool WorldSubdivide::PrepareSoundTraceData()
{
    if (GetPortalCount() > MAX_SOUND_PORTAL_NUMBER)
        ShowMessageBox("There are more portals than 255. Please, reduce them to have proper sound tracing\n", "Error",
                       MB_OK | MB_ICONERROR);
    if (GetCellCount() > MAX_SOUND_CELLS)
        ShowMessageBox("There are more cells than 256. Please, reduce them to have proper sound tracing\n", "Error",
                       MB_OK | MB_ICONERROR);
    ReleaseSoundTraceData();
    const size_t n = size_t(std::min(GetCellCount(), MAX_SOUND_CELLS));
    snd_trace_data.assign(n > 0 ? n * (n - 1) / 2 : 0, SoundTraceData{});

    const uint32_t start = gxvTickCount();
    AddProgressText("Sound tracing...");
    if (progress_dlg) progress_dlg->InitProgress(GetSoundTraceCount());
    CountSoundData(progress_dlg);
    AddProgressText(ElapsedText("\t\t", gxvTickCount() - start).c_str());
    return !(progress_dlg && progress_dlg->CompilationCancelled());
}

void WorldSubdivide::CountSoundData(CProgressDlg* dlg)
{
    const size_t portals = size_t(GetPortalCount());
    std::vector<PortalInfoItem> info(portals);
    PortalSearch search(*this, nullptr, info.data());
    const int cells = std::min(GetCellCount(), MAX_SOUND_CELLS);
    SimpleList<int> path;
    size_t k = 0;
    for (int a = 1; a < cells; a++) {
        search.Run(a);
        for (int b = 0; b < a && k < snd_trace_data.size(); b++, k++) {
            path.Reset();
            snd_trace_data[k] = EntryOf(search.PathTo(b, path), path);
            if (dlg) dlg->IncrementProgress(1);
        }
        CheckMessages();
        if (dlg && dlg->CompilationCancelled()) return;
    }
}

float WorldSubdivide::FindPathThroughPortals(unsigned short cell_start, unsigned short cell_end,
                                             SimpleList<int>& output_list, float* portal_dist,
                                             PortalInfoItem* portal_info)
{
    if (cell_start >= GetCellCount() || cell_end >= GetCellCount() || !portal_info) return -1.0f;
    const size_t portals = size_t(GetPortalCount());
    if (portal_dist) std::fill(portal_dist, portal_dist + portals * portals, -1.0f);
    PortalSearch search(*this, portal_dist, portal_info);
    search.Run(cell_start);
    return search.PathTo(cell_end, output_list);
}

void WorldSubdivide::ReleaseSoundTraceData()
{
    std::vector<SoundTraceData>().swap(snd_trace_data);
}
