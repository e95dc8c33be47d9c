// A small pool of threads, started when first needed and kept until the program ends, for the parts of a
// view's drawing that run apart from the device.
#include "scene/World_DrawJobs.h"

#include "platform/sw/SwRenderQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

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
        if (helpers == 0) {
            for (size_t i = 0; i < count; ++i) job(i);
            return;
        }
        {
            std::unique_lock<std::mutex> lock(mutex);
            // A helper that woke late for the last run may still be inside it; it leaves at once (nothing was
            // left to take), and only then may the shared state change.
            done.wait(lock, [&] { return inside == 0; });
            while (workers.size() < helpers) workers.emplace_back([this] { Work(); });
            current = &job;
            total = count;
            wanted = helpers;
            next.store(0);
            ++generation;
        }
        wake.notify_all();
        Take(job, count);
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return inside == 0 && finished.load() == count; });
        finished.store(0);
        current = nullptr;
    }

private:
    void Take(const std::function<void(size_t)>& job, size_t count)
    {
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (i >= count) return;
            job(i);
            finished.fetch_add(1);
        }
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
            ++inside;
            const std::function<void(size_t)>* job = current;
            const size_t count = total;
            lock.unlock();
            Take(*job, count);
            lock.lock();
            --inside;
            done.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake, done;
    std::vector<std::thread> workers;
    const std::function<void(size_t)>* current = nullptr;
    size_t total = 0, wanted = 0, inside = 0;
    uint64_t generation = 0;
    bool stopping = false;
    std::atomic<size_t> next{0}, finished{0};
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
