#pragma once
// Jobs of a view's drawing that need no device (gathering brushes' lines, for one) spread over the device's
// drawing threads. Only the thread that draws calls in; the jobs must not touch the renderer.

#include <cstddef>
#include <functional>

namespace draw_jobs {

// Runs job(0) .. job(count - 1), each once, on up to the device's thread count of threads (the caller's
// among them), and returns when all are done. With one thread they run in order on the caller's.
void Run(size_t count, const std::function<void(size_t)>& job);

// The threads Run uses: the device's drawing thread count.
unsigned Threads();

}  // namespace draw_jobs
