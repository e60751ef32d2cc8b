#include "engine/sweep.h"

#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <map>
#include <memory>
#include <mutex>

namespace engine {

int HardwareThreads() {
  static const int threads = std::max(tbb::info::default_concurrency(), 1);
  return threads;
}

namespace {

// One arena per thread count, kept for the next sweep.
tbb::task_arena& ArenaOf(int threads) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<tbb::task_arena>> arenas;
  const std::lock_guard lock(mutex);
  auto& arena = arenas[threads];
  if (!arena) arena = std::make_unique<tbb::task_arena>(threads);
  return *arena;
}

}  // namespace

void RunChunks(std::int32_t chunks, int threads, const std::function<void(std::int32_t)>& runChunk) {
  const auto sweep = [&] { tbb::parallel_for(std::int32_t{0}, chunks, runChunk); };
  if (threads > 0) {
    ArenaOf(threads).execute(sweep);
  } else {
    sweep();
  }
}

}  // namespace engine
