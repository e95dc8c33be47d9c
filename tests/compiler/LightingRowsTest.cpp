// The rows of a large map shared among the workers of a lighting run: every row done once, by whichever
// worker is free, with the trace-log lines in row order as if one worker had done them all.
#include "compiler/Lighting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Ranges of a fixed cost for the tests below, the run's own put back afterwards.
struct ItemCost {
    explicit ItemCost(int64_t cost) : saved(lighting_row_item_cost) { lighting_row_item_cost = cost; }
    ~ItemCost() { lighting_row_item_cost = saved; }
    int64_t saved;
};

struct Crew {
    explicit Crew(int workers) : board(workers, stop)
    {
        for (int k = 0; k < workers; k++) {
            work.push_back(std::make_unique<LightingWork>(scene));
            work.back()->board = &board;
        }
        // Every worker but the first (the owner, on the test's thread) only helps.
        for (int k = 1; k < workers; k++) helpers.emplace_back([this, k] { board.HelpToTheEnd(*work[size_t(k)]); });
    }
    // The owner is done: the helpers end once they see no brush can post more rows.
    void Finish()
    {
        board.HelpToTheEnd(*work[0]);
        for (std::thread& t : helpers) t.join();
        helpers.clear();
    }
    ~Crew()
    {
        if (!helpers.empty()) Finish();
    }
    LightingScene scene;
    std::atomic<bool> stop{false};
    LightingRowBoard board;
    std::vector<std::unique_ptr<LightingWork>> work;
    std::vector<std::thread> helpers;
};

// A range of a test map: on a shared map the owner's first range waits until another worker has taken a
// range; then each row is counted done and logged by the worker running it.
void DoRows(int first, int end, LightingWork& w, bool owner_waits, const std::atomic<int>& elsewhere,
            std::vector<std::atomic<int>>& done)
{
    if (owner_waits) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (elsewhere.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (int r = first; r < end; r++) {
        done[size_t(r)]++;
        w.shadow.log.push_back("row " + std::to_string(r));
    }
}

}  // namespace

TEST(LightingRowsTest, EveryRowIsDoneOnceAndTheLogLinesComeInRowOrder)
{
    const ItemCost item(16384);
    Crew crew(4);
    LightingWork& owner = *crew.work[0];
    owner.shadow.log = {"a line from before"};
    crew.work[1]->shadow.log = {"a helper's own line"};
    const std::thread::id owner_thread = std::this_thread::get_id();

    // A map of 300 rows of 64 samples with one shadowed light, a mesh of 5,000 vertices (rows of one sample)
    // with two, a large map lit without shadows, and maps with too little work to share (one range, on the
    // owner).
    struct Case {
        int rows, width;
        int64_t cost;
        bool shared;
    };
    const int64_t one = LightmapSampleCost(1, true), two = LightmapSampleCost(2, true);
    const int little = int((2 * lighting_row_item_cost - 1) / (64 * one));
    for (const Case c :
         {Case{300, 64, one, true}, Case{5000, 1, two, true}, Case{256, 256, LightmapSampleCost(4, false), true},
          Case{little, 64, one, false}, Case{100, 100, 1, false}, Case{1, 100000, one, false}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows of " << c.width << " at " << c.cost);
        std::vector<std::atomic<int>> done(size_t(c.rows));
        std::atomic<int> ranges{0}, elsewhere{0};
        std::mutex mutex;
        std::set<LightingWork*> buffers;
        owner.ForRowRanges(c.rows, c.width, c.cost, [&](int first, int end, LightingWork& w) {
            ranges++;
            // A range holds about one item's work, or one row where a row holds more.
            if (c.shared)
                EXPECT_LE(int64_t(end - first) * c.width * c.cost, std::max(lighting_row_item_cost, c.width * c.cost));
            {
                std::lock_guard<std::mutex> lock(mutex);
                buffers.insert(&w);
            }
            const bool on_owner = std::this_thread::get_id() == owner_thread;
            EXPECT_EQ(on_owner, &w == &owner) << "a range gets the buffers of the worker running it";
            if (!on_owner) elsewhere++;
            DoRows(first, end, w, c.shared && on_owner, elsewhere, done);
        });
        for (int r = 0; r < c.rows; r++) ASSERT_EQ(done[size_t(r)].load(), 1) << "row " << r;
        if (c.shared) {
            EXPECT_GT(elsewhere.load(), 0) << "no other worker took a range";
            EXPECT_GT(ranges.load(), 1);
        } else {
            EXPECT_EQ(ranges.load(), 1);
            EXPECT_EQ(elsewhere.load(), 0);
        }
        std::vector<std::string> expected = {"a line from before"};
        for (int r = 0; r < c.rows; r++) expected.push_back("row " + std::to_string(r));
        EXPECT_EQ(owner.shadow.log, expected);
        owner.shadow.log = {"a line from before"};
    }
    EXPECT_EQ(crew.work[1]->shadow.log, std::vector<std::string>{"a helper's own line"});
    for (size_t k = 2; k < crew.work.size(); k++) EXPECT_TRUE(crew.work[k]->shadow.log.empty());
    crew.Finish();
}

TEST(LightingRowsTest, WithoutABoardOrWithOneWorkerEveryRowIsTheOwners)
{
    const ItemCost item(16384);
    LightingScene scene;
    LightingWork alone(scene);
    std::atomic<bool> stop{false};
    LightingRowBoard one(1, stop);
    for (LightingRowBoard* board : {static_cast<LightingRowBoard*>(nullptr), &one}) {
        alone.board = board;
        std::vector<std::pair<int, int>> ranges;
        alone.ForRowRanges(256, 256, LightmapSampleCost(8, true), [&](int first, int end, LightingWork& w) {
            EXPECT_EQ(&w, &alone);
            ranges.emplace_back(first, end);
        });
        EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 256}}));
    }
    alone.ForRowRanges(0, 256, LightmapSampleCost(8, true),
                       [&](int, int, LightingWork&) { ADD_FAILURE() << "no rows, no call"; });
}

TEST(LightingRowsTest, AStoppedRunPassesOverTheRowsNotStarted)
{
    const ItemCost item(16384);
    Crew crew(3);
    crew.stop = true;
    std::atomic<int> rows{0};
    crew.work[0]->ForRowRanges(400, 256, LightmapSampleCost(8, true),
                               [&](int first, int end, LightingWork&) { rows += end - first; });
    EXPECT_EQ(rows.load(), 0);
    crew.Finish();
}

// Once every brush of the run is taken, the workers left without a brush would wait idle for the last ones:
// maps too small to share before are then cut into smaller ranges, about a share of the map per worker,
// still every row once and the log in row order.
TEST(LightingRowsTest, OnceEveryBrushIsTakenSmallerMapsAreSharedInSmallerRanges)
{
    const int workers = 4;
    Crew crew(workers);
    LightingWork& owner = *crew.work[0];
    const std::thread::id owner_thread = std::this_thread::get_id();
    const int64_t one = LightmapSampleCost(1, true);
    struct Case {
        int rows, width;
        bool shared;
    };
    const Case cases[] = {{200, 16, true}, {300, 64, true}, {4, 16, false}, {1, 64, false}};
    for (const bool all_taken : {false, true}) {
        if (all_taken) crew.board.BrushesAllTaken();
        for (const Case& c : cases) {
            const int64_t row_cost = int64_t(c.width) * one, total = row_cost * c.rows;
            // Each of these is below two of the run's items: shared only once every brush is taken.
            ASSERT_LT(total, 2 * lighting_row_item_cost);
            const bool shared = all_taken && c.shared;
            SCOPED_TRACE(testing::Message() << c.rows << " rows of " << c.width << (all_taken ? ", all taken" : ""));
            EXPECT_EQ(crew.board.ItemCost(total),
                      all_taken ? std::max(LIGHTMAP_TAIL_ITEM_COST, total / (2 * workers)) : lighting_row_item_cost);
            std::vector<std::atomic<int>> done(size_t(c.rows));
            std::atomic<int> ranges{0}, elsewhere{0};
            owner.ForRowRanges(c.rows, c.width, one, [&](int first, int end, LightingWork& w) {
                ranges++;
                const bool on_owner = std::this_thread::get_id() == owner_thread;
                EXPECT_EQ(on_owner, &w == &owner);
                if (shared) {
                    EXPECT_LE(int64_t(end - first) * row_cost,
                              std::max(LIGHTMAP_TAIL_ITEM_COST, total / (2 * workers)));
                }
                if (!on_owner) elsewhere++;
                DoRows(first, end, w, shared && on_owner, elsewhere, done);
            });
            for (int r = 0; r < c.rows; r++) ASSERT_EQ(done[size_t(r)].load(), 1) << "row " << r;
            if (shared) {
                EXPECT_GT(elsewhere.load(), 0) << "no other worker took a range";
                EXPECT_GE(ranges.load(), 2 * workers - 1);
            } else {
                EXPECT_EQ(ranges.load(), 1);
                EXPECT_EQ(elsewhere.load(), 0);
            }
            std::vector<std::string> expected;
            for (int r = 0; r < c.rows; r++) expected.push_back("row " + std::to_string(r));
            EXPECT_EQ(owner.shadow.log, expected);
            owner.shadow.log.clear();
        }
    }
    crew.Finish();
}

// The owner returns only once every range is done, however long a helper's range takes after the owner has
// finished its own.
TEST(LightingRowsTest, TheOwnerWaitsForASlowHelpersRange)
{
    const ItemCost item(16384);
    Crew crew(2);
    LightingWork& owner = *crew.work[0];
    const std::thread::id owner_thread = std::this_thread::get_id();
    const int rows = 64;
    std::vector<std::atomic<int>> done(static_cast<size_t>(rows));
    std::atomic<int> elsewhere{0};
    owner.ForRowRanges(rows, 64, LightmapSampleCost(1, true), [&](int first, int end, LightingWork& w) {
        const bool on_owner = std::this_thread::get_id() == owner_thread;
        if (!on_owner && elsewhere.fetch_add(1) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        DoRows(first, end, w, on_owner, elsewhere, done);
    });
    EXPECT_GT(elsewhere.load(), 0);
    for (int r = 0; r < rows; r++) EXPECT_EQ(done[size_t(r)].load(), 1) << "row " << r;
    crew.Finish();
}
