// The rows of large maps shared among the workers of a lighting run.
#include "compiler/Lighting.h"

#include <algorithm>
#include <chrono>
#include <thread>

int64_t lighting_row_item_cost = LIGHTMAP_ROW_ITEM_COST;

LightingRowBoard::LightingRowBoard(int workers, const std::atomic<bool>& stop)
    : workers(workers), lighting(workers), stop(stop)
{
}

void LightingRowBoard::WakeWaiting()
{
    posts.fetch_add(1);
    posts.notify_all();
}

void LightingRowBoard::Run(Job& job, LightingWork& owner)
{
    job.logs.resize(size_t(job.items));
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(&job);
    }
    WakeWaiting();
    for (;;) {
        int item = -1;
        {
            std::lock_guard<std::mutex> lock(mutex);
            item = Take(job);
        }
        if (item < 0) break;
        RunItem(job, item, owner);
    }
    // The last items are short (about a millisecond at most, most far less): an owner put to sleep here
    // was woken tens of microseconds after the last one ended, at times milliseconds (its core given away
    // meanwhile), so it keeps its core a while first, yielding it to anything else ready to run there.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
    while (job.done.load() != job.items && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return job.done == job.items; });
}

bool LightingRowBoard::HelpOnce(LightingWork& w)
{
    Job* job = nullptr;
    int item = -1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (jobs.empty()) return false;
        job = jobs.front();
        item = Take(*job);
    }
    RunItem(*job, item, w);
    return true;
}

// Once no worker lights a brush the board is empty for good: only such a worker posts items, and it
// returns from Run only when every item of its job is done. So the waiting workers see the end by the
// count alone, without queueing on the lock one after another as they wake.
void LightingRowBoard::HelpToTheEnd(LightingWork& w)
{
    lighting.fetch_sub(1);
    WakeWaiting();
    for (;;) {
        const uint32_t seen = posts.load();
        if (lighting.load() <= 0) return;
        Job* job = nullptr;
        int item = -1;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!jobs.empty()) {
                job = jobs.front();
                item = Take(*job);
            }
        }
        if (job)
            RunItem(*job, item, w);
        else
            posts.wait(seen);
    }
}

int64_t LightingRowBoard::ItemCost(int64_t total) const
{
    const int64_t item = std::max<int64_t>(lighting_row_item_cost, 1);
    if (!all_taken.load(std::memory_order_relaxed)) return item;
    const int64_t smallest = std::min(item, LIGHTMAP_TAIL_ITEM_COST);
    return std::clamp<int64_t>(total / (2 * int64_t(workers)), smallest, item);
}

// The job's next item, the job leaving the board with its last one; -1 when all are taken. Under the lock.
int LightingRowBoard::Take(Job& job)
{
    if (job.next >= job.items) return -1;
    const int item = job.next++;
    if (job.next == job.items) jobs.erase(std::find(jobs.begin(), jobs.end(), &job));
    return item;
}

// Outside the lock. The job is not touched once its last item is counted: its owner may return at once.
void LightingRowBoard::RunItem(Job& job, int item, LightingWork& w)
{
    std::vector<std::string> own = std::move(w.shadow.log);
    w.shadow.log.clear();
    const int first = item * job.per_item, end = std::min(job.count, first + job.per_item);
    if (!stop.load()) (*job.rows)(first, end, w);
    job.logs[size_t(item)] = std::move(w.shadow.log);
    w.shadow.log = std::move(own);
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        last = ++job.done == job.items;
    }
    if (last) finished.notify_all();
}

void LightingWork::ForRowRanges(int count, int width, int64_t sample_cost,
                                const std::function<void(int, int, LightingWork&)>& rows)
{
    if (count <= 0) return;
    const int64_t row_cost = std::max<int64_t>(1, int64_t(std::max(width, 1)) * std::max<int64_t>(sample_cost, 1));
    const int64_t total = row_cost * count;
    const int64_t item_cost = board ? board->ItemCost(total) : std::max<int64_t>(lighting_row_item_cost, 1);
    const int per_item = int(std::clamp<int64_t>(item_cost / row_cost, 1, count));
    if (!board || board->workers < 2 || total < 2 * item_cost || per_item >= count) {
        rows(0, count, *this);
        return;
    }
    LightingRowBoard::Job job;
    job.rows = &rows;
    job.count = count;
    job.per_item = per_item;
    job.items = (count + per_item - 1) / per_item;
    board->Run(job, *this);
    for (std::vector<std::string>& lines : job.logs)
        for (std::string& line : lines) shadow.log.push_back(std::move(line));
}
