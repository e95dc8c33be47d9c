// A small pool of threads, started when first needed and kept until the program ends, for the parts of a
// view's drawing that run apart from the device.
#include "scene/World_DrawJobs.h"

#include "platform/sw/SwRenderQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Jobs are claimed from one counter that carries the run's number beside the next job's, so that a thread
// that wakes late, or is held up by the machine between two claims, never takes a job of another run; the
// caller waits for its jobs to be done, not for every thread to have looked.
class Pool {
public:
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : workers) t.join();
    }

    void Run(unsigned threads, size_t count, const std::function<void(size_t)>& job)
    {
        const size_t helpers = std::min<size_t>(threads > 1 ? threads - 1 : 0, count > 0 ? count - 1 : 0);
        if (helpers == 0 || count >= JOB_LIMIT) {
            for (size_t i = 0; i < count; ++i) job(i);
            return;
        }
        uint64_t run = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            while (workers.size() < helpers) workers.emplace_back([this] { Work(); });
            run = ++generation;
            current = &job;
            total = count;
            wanted = helpers;
            done_count = 0;
            claims.store(run << 32);
        }
        wake.notify_all();
        Take(run, job, count);
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return done_count == count; });
        current = nullptr;
        wanted = 0;
    }

private:
    static constexpr size_t JOB_LIMIT = size_t(1) << 31;

    // Claims and runs jobs of run `run` until none is left.
    void Take(uint64_t run, const std::function<void(size_t)>& job, size_t count)
    {
        size_t finished = 0;
        for (;;) {
            uint64_t claim = claims.load();
            for (;;) {
                if ((claim >> 32) != run || (claim & 0xFFFFFFFFu) >= count) break;
                if (claims.compare_exchange_weak(claim, claim + 1)) break;
            }
            if ((claim >> 32) != run || (claim & 0xFFFFFFFFu) >= count) break;
            job(size_t(claim & 0xFFFFFFFFu));
            ++finished;
        }
        if (finished == 0) return;
        std::lock_guard<std::mutex> lock(mutex);
        done_count += finished;
        if (done_count == count) done.notify_all();
    }

    void Work()
    {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping) return;
            seen = generation;
            if (wanted == 0 || !current) continue;
            --wanted;
            const std::function<void(size_t)>* job = current;
            const size_t count = total;
            const uint64_t run = generation;
            lock.unlock();
            Take(run, *job, count);
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable wake, done;
    std::vector<std::thread> workers;
    const std::function<void(size_t)>* current = nullptr;
    size_t total = 0, wanted = 0, done_count = 0;
    uint64_t generation = 0;
    bool stopping = false;
    std::atomic<uint64_t> claims{0};  // the run's number in the high half, the next job in the low half
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

}  // namespace

namespace draw_jobs {

unsigned Threads()
{
    return std::max(1u, bh::sw::SwRenderQueue::ThreadCount());
}

void Run(size_t count, const std::function<void(size_t)>& job)
{
    ThePool().Run(Threads(), count, job);
}

}  // namespace draw_jobs
