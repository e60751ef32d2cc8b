// The points of a sweep on every core.
//
// The points of a sweep are independent of each other: each one sets its own
// per-point cells on a copy of the run's system and solves it. They are split
// into contiguous chunks that run on oneTBB's worker threads, each chunk with
// a working copy of its own (the system and, where the model has one, the
// solver's once-per-run state), so every point gets exactly the operations it
// would get in a plain loop and the results are the same bits for any number
// of threads.
//
// A point that faults (an arithmetic fault, say) ends the sweep as a plain
// loop would have ended it: every point before the first faulty one is
// computed, and the fault reported is that of the first faulty point. Points
// beyond it may or may not have been computed; callers keep only the ones
// before it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <vector>

#include <functional>

namespace engine {

struct SweepOptions {
  int threads = 0;  // 0: every core; 1: a plain loop on the calling thread
};

struct SweepOutcome {
  std::int32_t completed = 0;  // points 0 .. completed-1 were computed
  std::exception_ptr fault;    // what point `completed` raised, when one did
};

// The number of cores a sweep with threads = 0 uses.
int HardwareThreads();

// Runs runChunk(0 .. chunks-1) on oneTBB's worker threads: on `threads`
// threads, or with threads = 0 in whatever arena the caller runs in, so that
// sweeps inside a parallel scan share the cores instead of oversubscribing
// them. (oneTBB stays out of this header: its names clash with Qt's macros.)
void RunChunks(std::int32_t chunks, int threads, const std::function<void(std::int32_t)>& runChunk);

// Evaluates points 0 .. count-1: evaluate(workspace, k) for each, where every
// chunk of points has a workspace made by make(). evaluate raises to report a
// fault of point k.
template <class MakeWorkspace, class Evaluate>
SweepOutcome ParallelSweep(std::int32_t count, const SweepOptions& options, MakeWorkspace&& make,
                           Evaluate&& evaluate) {
  SweepOutcome outcome;
  if (count <= 0) return outcome;
  // A chunk should be worth the copy of the workspace it starts with. A sweep
  // of a single chunk stays on the calling thread and never starts the
  // thread pool (whose start costs more than a short sweep).
  constexpr std::int32_t kSmallestChunk = 32;
  const std::int32_t most = (count + kSmallestChunk - 1) / kSmallestChunk;
  const int threads = options.threads == 1 || most <= 1 ? 1 : options.threads > 0 ? options.threads : HardwareThreads();
  const std::int32_t chunks = std::min<std::int32_t>(4 * threads, most);
  if (threads == 1 || chunks <= 1) {
    auto workspace = make();
    for (std::int32_t k = 0; k < count; ++k) {
      try {
        evaluate(workspace, k);
      } catch (...) {
        outcome.completed = k;
        outcome.fault = std::current_exception();
        return outcome;
      }
    }
    outcome.completed = count;
    return outcome;
  }

  // The first faulty point so far only ever moves down: a chunk stops at a
  // point beyond it, so every point below the final one has been computed.
  std::atomic<std::int32_t> firstFault{count};
  struct Fault {
    std::int32_t point = -1;
    std::exception_ptr error;
  };
  std::vector<Fault> faults(static_cast<std::size_t>(chunks));
  const auto runChunk = [&](std::int32_t chunk) {
    const auto begin = static_cast<std::int32_t>(std::int64_t{count} * chunk / chunks);
    const auto end = static_cast<std::int32_t>(std::int64_t{count} * (chunk + 1) / chunks);
    if (begin >= firstFault.load(std::memory_order_relaxed)) return;
    auto workspace = make();
    for (std::int32_t k = begin; k < end; ++k) {
      if (k >= firstFault.load(std::memory_order_relaxed)) return;
      try {
        evaluate(workspace, k);
      } catch (...) {
        faults[static_cast<std::size_t>(chunk)] = {k, std::current_exception()};
        std::int32_t seen = firstFault.load();
        while (k < seen && !firstFault.compare_exchange_weak(seen, k)) {
        }
        return;
      }
    }
  };
  RunChunks(chunks, options.threads, runChunk);

  outcome.completed = firstFault.load();
  for (const Fault& fault : faults) {
    if (fault.point == outcome.completed) outcome.fault = fault.error;
  }
  return outcome;
}

}  // namespace engine
