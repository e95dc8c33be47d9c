// Sound tracing data: the table's shape (by cells), its entries in the cases a designer meets (adjacent
// cells, chains, no way, very long ways, portals leading nowhere), its limits, and every entry of random
// levels against a plain shortest-path search written here.

#include "compiler/ProgressDlg.h"
#include "compiler/WorldSubdivide.h"
#include "platform/DialogHost.h"
#include "renderer/gx.h"
#include "support/GlobalState.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <queue>
#include <random>
#include <tuple>
#include <vector>

namespace {

class SoundTraceTest : public bh_test::GlobalStateTest {
protected:
    WorldSubdivide& compiler = globals.Subdivide();

    void Cells(int n)
    {
        compiler.cell.assign(size_t(n), CELL{});
        compiler.portal.clear();
    }
    // A portal at `pivot` with cell a on side 0 and cell b on side 1 (-1: no cell on that side).
    int Join(int a, int b, _D3DVECTOR pivot)
    {
        PORTAL p;
        p.pivot = pivot;
        p.cell[0] = a;
        p.cell[1] = b;
        compiler.portal.push_back(p);
        const int n = compiler.GetPortalCount() - 1;
        const int cells[2] = {a, b};
        for (int side = 0; side < 2; side++)
            if (cells[side] >= 0) {
                compiler.cell[size_t(cells[side])].portals.push_back(n);
                compiler.cell[size_t(cells[side])].portalside.push_back(side);
            }
        return n;
    }
    SoundTraceData Entry(int a, int b) const { return compiler.snd_trace_data[size_t(a * (a - 1) / 2 + b)]; }
};

void ExpectEntry(const SoundTraceData& got, int distance, int portal_start, int portal_end)
{
    EXPECT_EQ(got.distance, distance);
    EXPECT_EQ(got.portal_start, portal_start);
    EXPECT_EQ(got.portal_end, portal_end);
}

TEST_F(SoundTraceTest, TheTableHoldsOneEntryPerPairOfCells)
{
    struct Case {
        int cells, portals;
        size_t entries;
    };
    const Case cases[] = {{0, 0, 0}, {1, 3, 0}, {2, 1, 1}, {3, 1, 3}, {5, 2, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cells << " cells, " << c.portals << " portals");
        Cells(c.cells);
        for (int p = 0; p < c.portals; p++) Join(-1, -1, {float(p), 0, 0});
        EXPECT_TRUE(compiler.PrepareSoundTraceData());
        EXPECT_EQ(compiler.snd_trace_data.size(), c.entries);
    }
}

TEST_F(SoundTraceTest, AChainOfCellsGivesEachPairItsLengthAndItsFirstAndLastPortal)
{
    Cells(4);
    const int p = Join(0, 1, {0, 0, 0});
    const int q = Join(1, 2, {300, 400, 0});
    Join(3, -1, {0, 0, 9000});  // cell 3 is shut off: its one portal leads nowhere
    ASSERT_TRUE(compiler.PrepareSoundTraceData());
    ASSERT_EQ(compiler.snd_trace_data.size(), 6u);
    ExpectEntry(Entry(1, 0), 0, p, p);    // adjacent cells share the portal
    ExpectEntry(Entry(2, 0), 500, q, p);  // from cell 2's portal q to cell 0's portal p
    ExpectEntry(Entry(2, 1), 0, q, q);
    for (int b = 0; b < 3; b++) ExpectEntry(Entry(3, b), 65535, 0, 0);
}

TEST_F(SoundTraceTest, AWayOf65535UnitsOrMoreIsStoredAs65535WithItsPortals)
{
    struct Case {
        float length;
        int distance;
    };
    const Case cases[] = {{65534.5f, 65534}, {65535.0f, 65535}, {70000.0f, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Cells(3);
        Join(0, 1, {0, 0, 0});
        Join(1, 2, {c.length, 0, 0});
        ASSERT_TRUE(compiler.PrepareSoundTraceData());
        ExpectEntry(Entry(2, 0), c.distance, 1, 0);
    }
}

TEST_F(SoundTraceTest, ASearchFromOrToACellThatDoesNotExistFindsNothing)
{
    Cells(2);
    Join(0, 1, {0, 0, 0});
    std::vector<PortalInfoItem> info(1);
    std::vector<float> dist(1);
    SimpleList<int> path;
    EXPECT_EQ(compiler.FindPathThroughPortals(0, 2, path, dist.data(), info.data()), -1.0f);
    EXPECT_EQ(compiler.FindPathThroughPortals(7, 0, path, dist.data(), info.data()), -1.0f);
    EXPECT_EQ(path.GetCount(), 0);
    EXPECT_EQ(compiler.FindPathThroughPortals(1, 0, path, dist.data(), info.data()), 0.0f);
    ASSERT_EQ(path.GetCount(), 1);
    EXPECT_EQ(path.Get(0), 0);
}

TEST_F(SoundTraceTest, PastTheLimitsTheTableCovers256CellsAndKeepsTheLow8BitsOfPortalNumbers)
{
    ScriptedDialogHost prompts;
    Cells(300);
    for (int p = 0; p < 260; p++) Join(-1, -1, {float(p), 0, 0});
    const int shared = Join(0, 1, {0, 0, 0});  // portal 260
    ASSERT_TRUE(compiler.PrepareSoundTraceData());
    EXPECT_EQ(compiler.snd_trace_data.size(), 32640u);
    ExpectEntry(Entry(1, 0), 0, shared & 0xFF, shared & 0xFF);
    ASSERT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(prompts.asked[0].caption, "Error");
    EXPECT_EQ(prompts.asked[0].text,
              "There are more portals than 255. Please, reduce them to have proper sound tracing\n");
    EXPECT_EQ(prompts.asked[1].caption, "Error");
    EXPECT_EQ(prompts.asked[1].text,
              "There are more cells than 256. Please, reduce them to have proper sound tracing\n");
}

uint32_t fake_ticks[2] = {1000, 1000 + 3723000};
int fake_tick_calls = 0;
uint32_t FakeTicks()
{
    return fake_ticks[std::min(fake_tick_calls++, 1)];
}

TEST_F(SoundTraceTest, TheStageReportsItsTimeMovesTheBarPerPairAndHonoursTheStopButton)
{
    Cells(4);
    Join(0, 1, {0, 0, 0});
    uint32_t (*saved_ticks)() = gxvTickCount;
    gxvTickCount = FakeTicks;
    fake_tick_calls = 0;
    {
        CProgressDlg dlg;
        EXPECT_TRUE(compiler.PrepareSoundTraceData());
        EXPECT_EQ(dlg.GetText(), "Sound tracing...\t\t-> [01h 02m 03s]\r\n");
        EXPECT_EQ(dlg.GetProgressRange(), 6);
        EXPECT_EQ(dlg.GetProgressPosition(), 6);
    }
    {
        CProgressDlg dlg;
        dlg.OnStopCompilation();
        EXPECT_FALSE(compiler.PrepareSoundTraceData());
        EXPECT_LT(dlg.GetProgressPosition(), 6);
    }
    gxvTickCount = saved_ticks;
}

// The shortest way written plainly: states are (portal, the cell it leads into); from a state every other
// portal of that cell can be reached at the distance between the pivots. A cell's distance is the shortest
// way to any of its portals, its end portal the first of its list with that distance, its start portal
// where that way began.
struct Way {
    float length = -1.0f;
    int start = -1, end = -1;
};

// The ways from cell a to every cell.
std::vector<Way> PlainShortestWays(const WorldSubdivide& compiler, int a)
{
    const int portals = compiler.GetPortalCount();
    auto other = [&](int p, int from_cell) {
        const PORTAL& portal = compiler.portal[size_t(p)];
        return portal.cell[0] == from_cell ? portal.cell[1] : portal.cell[0];
    };
    // best[p][0/1]: the way to portal p leading into portal.cell[0/1]; origin: the start portal.
    std::vector<std::array<float, 2>> best(size_t(portals), {INFINITY, INFINITY});
    std::vector<std::array<int, 2>> origin(size_t(portals), {-1, -1});
    using Item = std::tuple<float, int, int>;  // length, portal, side led into
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    for (int p : compiler.cell[size_t(a)].portals) {
        const int into = other(p, a) == compiler.portal[size_t(p)].cell[1] ? 1 : 0;
        best[size_t(p)][size_t(into)] = 0.0f;
        origin[size_t(p)][size_t(into)] = p;
        open.emplace(0.0f, p, into);
    }
    while (!open.empty()) {
        const auto [length, p, into] = open.top();
        open.pop();
        if (length > best[size_t(p)][size_t(into)]) continue;
        const int cell = compiler.portal[size_t(p)].cell[into];
        if (cell < 0) continue;
        for (int q : compiler.cell[size_t(cell)].portals) {
            if (q == p) continue;
            const float d = Magnitude(compiler.portal[size_t(p)].pivot - compiler.portal[size_t(q)].pivot) + length;
            const int q_into = other(q, cell) == compiler.portal[size_t(q)].cell[1] ? 1 : 0;
            if (d < best[size_t(q)][size_t(q_into)]) {
                best[size_t(q)][size_t(q_into)] = d;
                origin[size_t(q)][size_t(q_into)] = origin[size_t(p)][size_t(into)];
                open.emplace(d, q, q_into);
            }
        }
    }
    std::vector<Way> ways(compiler.cell.size());
    for (size_t b = 0; b < ways.size(); b++)
        for (int p : compiler.cell[b].portals) {
            const int side = best[size_t(p)][1] < best[size_t(p)][0] ? 1 : 0;
            const float length = best[size_t(p)][size_t(side)];
            if (std::isinf(length) || (ways[b].end >= 0 && !(length < ways[b].length))) continue;
            ways[b] = {length, origin[size_t(p)][size_t(side)], p};
        }
    return ways;
}

TEST_F(SoundTraceTest, EveryEntryOfRandomLevelsIsThePlainShortestWay)
{
    std::mt19937 rng(4357);
    std::uniform_real_distribution<float> jitter(-40.0f, 40.0f), chance(0.0f, 1.0f);
    for (int level = 0; level < 6; level++) {
        SCOPED_TRACE(level);
        // k x k rooms of 256 units; most neighbours are joined, some walls have two portals, a few portals
        // lead out of the level into no cell.
        const int k = 4 + level;
        Cells(k * k);
        for (int r = 0; r < k; r++)
            for (int c = 0; c < k; c++) {
                const int cell = r * k + c;
                const _D3DVECTOR centre = {float(c) * 256.0f, 0.0f, float(r) * 256.0f};
                if (c + 1 < k && chance(rng) < 0.7f)
                    for (int twice = chance(rng) < 0.15f ? 2 : 1; twice > 0; twice--)
                        Join(cell, cell + 1, centre + _D3DVECTOR{128.0f, jitter(rng), jitter(rng)});
                if (r + 1 < k && chance(rng) < 0.7f)
                    Join(cell + k, cell, centre + _D3DVECTOR{jitter(rng), jitter(rng), 128.0f});
                if (chance(rng) < 0.1f) Join(cell, -1, centre + _D3DVECTOR{jitter(rng), 100.0f, jitter(rng)});
            }
        ASSERT_TRUE(compiler.PrepareSoundTraceData());
        int joined = 0;
        for (int a = 1; a < k * k; a++) {
            const std::vector<Way> ways = PlainShortestWays(compiler, a);
            for (int b = 0; b < a; b++) {
                SCOPED_TRACE(::testing::Message() << "cells " << a << ", " << b);
                const Way& want = ways[size_t(b)];
                if (want.end < 0) {
                    ExpectEntry(Entry(a, b), 65535, 0, 0);
                    continue;
                }
                joined++;
                ExpectEntry(Entry(a, b), int(want.length), want.start & 0xFF, want.end & 0xFF);
            }
        }
        EXPECT_GT(joined, k * k);
    }
}

}  // namespace
