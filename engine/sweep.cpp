#include "engine/sweep.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

// Set on the threads of a parallel loop while they run it: a loop started
// there (the sweep of one run of a scan) finds the cores busy already and
// runs on the thread that started it.
thread_local bool insideParallelLoop = false;

}  // namespace

int HardwareThreads() {
  static const int threads = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
  }();
  return threads;
}

void RunChunks(std::int32_t chunks, int threads, const std::function<void(std::int32_t)>& runChunk) {
  if (threads <= 0) threads = HardwareThreads();
  const auto workers = static_cast<int>(std::min<std::int64_t>(threads, chunks));
  if (insideParallelLoop || workers <= 1) {
    for (std::int32_t chunk = 0; chunk < chunks; ++chunk) runChunk(chunk);
    return;
  }
  std::atomic<std::int32_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  const auto work = [&] {
    const bool outer = insideParallelLoop;
    insideParallelLoop = true;
    try {
      for (std::int32_t chunk; (chunk = next.fetch_add(1)) < chunks;) runChunk(chunk);
    } catch (...) {
      const std::lock_guard lock(failureMutex);
      if (!failure) failure = std::current_exception();
      next = chunks;  // the others stop at their next chunk
    }
    insideParallelLoop = outer;
  };
  {
    std::vector<std::jthread> helpers;
    helpers.reserve(static_cast<std::size_t>(workers - 1));
    for (int i = 1; i < workers; ++i) helpers.emplace_back(work);
    work();  // the calling thread takes part
  }  // and waits for the others here
  if (failure) std::rethrow_exception(failure);
}

}  // namespace engine
